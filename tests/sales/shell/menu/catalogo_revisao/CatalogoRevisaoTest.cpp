// The catalogue pages as a user meets them: the product grid opens on its first columns, whatever
// layout it wears.
#include "../../catalogo/CatalogoFixture.h"

#include "Utils.SalvaDefinicaoComponentes.h"
#include "LinhaTest.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QPushButton>
#include <QScrollBar>

namespace {

// The field of the first column the grid shows, from the left.
QString PrimeiraColuna(const TDBGridVyr &g)
{
    const QHeaderView *h = g.horizontalHeader();
    // Walks visual positions, not logical ones, because moved columns keep their logical index.
    // The first position whose section is not hidden gives the answer; with no visible section the
    // result is a null string, which matches no expected field.
    for (int v = 0; v < h->count(); ++v)
        if (const int s = h->logicalIndex(v); !h->isSectionHidden(s))
            return g.DataSetModel()->ColumnField(s)->FieldName();
    return {};
}

// The grid scrolled to its left end, the given column first and the current cell in sight.
void NoInicio(TDBGridVyr &g, const QString &campo)
{
    // Pending events run first, so that posted layout and scroll work is done before positions are
    // read.
    QApplication::processEvents();
    EXPECT_EQ(g.horizontalScrollBar()->value(), g.horizontalScrollBar()->minimum());
    EXPECT_EQ(PrimeiraColuna(g), campo);
    const int secao = g.DataSetModel()->ColumnOf(campo);
    // The position is in viewport coordinates: 0 means the column's left edge lies on the
    // viewport's left edge, while a grid scrolled to the right would give a negative number.
    EXPECT_EQ(g.horizontalHeader()->sectionViewportPosition(secao), 0);
    // Only the top left corner of the current cell has to be in view, so a cell cut at its right
    // or bottom edge still passes.
    EXPECT_TRUE(g.viewport()->rect().contains(g.visualRect(g.currentIndex()).topLeft()));
}

}  // namespace

TEST_F(CatalogoTest, TheProductGridOpensOnItsFirstColumns)
{
    struct Caso {
        const char *Nome;
        QStringList Antes;  // fields moved to the front of a saved layout
        QString Primeira;
    };
    const std::vector<Caso> casos = {
        {"designed layout", {}, QStringLiteral("PRO_FAB")},
        {"saved layout, description first", {QStringLiteral("PRO_DES")}, QStringLiteral("PRO_DES")},
    };
    for (const Caso &c : casos) TestLinha::Rodar(c.Nome, [&] {
        // The menu of the previous case is destroyed before users and layout file are changed, so
        // the case opens its pages on the state prepared here.
        FMenu.reset();
        Exec({QStringLiteral("DELETE FROM USUARIO")});
        const QString arquivo = TSalvaDefinicaoComponentes::Pasta() + QStringLiteral("/DBGridPRORepresentante.columns");
        // Without this the designed layout case could pick up a saved file. The result is ignored
        // because a file that does not exist is fine too.
        QFile::remove(arquivo);
        if (!c.Antes.isEmpty()) {
            TLayoutColunas l;
            ASSERT_TRUE(TFrameGridProdutos::LerLayout(TSalvaDefinicaoComponentes::Pasta() + QStringLiteral("/DBGridPRORepresentantePadrao.columns"), l));
            // The partition is stable, so both groups keep their order: with PRO_DES in Antes that
            // one column goes to the front and the rest stay as in the Padrao file.
            std::stable_partition(l.begin(), l.end(), [&](const TColunaLayout &x) { return c.Antes.contains(x.Campo); });
            ASSERT_TRUE(TFrameGridProdutos::GravarLayout(arquivo, l));
        }
        TF_MENU &m = Pronto();
        m.AtivarTabSheeet(TPaginaPrincipal::GuiaProdutos);
        NoInicio(*GradeProdutos(m), c.Primeira);
        // Opened, the current cell is the first one shown.
        EXPECT_EQ(GradeProdutos(m)->currentIndex().column(), GradeProdutos(m)->DataSetModel()->ColumnOf(c.Primeira));
    });
}

TEST_F(CatalogoTest, TheProductGridStaysOnItsFirstColumnsWhenTheLayoutChanges)
{
    TF_MENU &m = Pronto();
    m.AtivarTabSheeet(TPaginaPrincipal::GuiaProdutos);
    QTest::mouseClick(m.labelImagemConfigProdutos, Qt::LeftButton);

    // Brand dragged to the front and saved.
    m.CheckBoxRedimensionarColunas->click();
    TDBGridVyr *g = GradeProdutos(m);
    QHeaderView *h = g->horizontalHeader();
    // moveSection takes visual positions, so the logical column of PRO_MAR is translated with
    // visualIndex first; 0 is the leftmost place.
    h->moveSection(h->visualIndex(g->DataSetModel()->ColumnOf(QStringLiteral("PRO_MAR"))), 0);
    m.botaoSalvarColunas->click();
    NoInicio(*GradeProdutos(m), QStringLiteral("PRO_MAR"));

    // Restored to the design, after the user had scrolled to the right end.
    m.CheckBoxRedimensionarColunas->click();
    // Gives the next check something to prove: the bar was at its minimum after the save, so a
    // restore that never scrolled back would otherwise pass.
    g->horizontalScrollBar()->setValue(g->horizontalScrollBar()->maximum());
    m.botaoCancelarEdicaoColunas->click();
    // PRO_MAR had been saved as first column, yet PRO_FAB is expected: this button goes back to
    // the design, not to the last saved layout.
    NoInicio(*GradeProdutos(m), QStringLiteral("PRO_FAB"));

    // The list opened again.
    m.PesquisaPadraoProdutos(true);
    NoInicio(*GradeProdutos(m), QStringLiteral("PRO_FAB"));
}

TEST_F(CatalogoTest, EveryTitleAndCaptionOfTheCataloguePagesIsWhole)
{
    TF_MENU &m = Pronto();
    m.AtivarTabSheeet(TPaginaPrincipal::GuiaProdutos);
    QTest::mouseClick(m.labelImagemConfigProdutos, Qt::LeftButton);
    m.CheckBoxRedimensionarColunas->click();
    std::vector<QWidget *> controles;
    // The casts give the braced list one element type; the loop could not deduce it from differing
    // pointer types.
    for (QWidget *w : {static_cast<QWidget *>(m.botaoConfigPrecos), static_cast<QWidget *>(m.OPCINATIVOS),
                       static_cast<QWidget *>(m.CheckBoxRedimensionarColunas), static_cast<QWidget *>(m.botaoSalvarColunas),
                       static_cast<QWidget *>(m.botaoCancelarEdicaoColunas)}) {
        SCOPED_TRACE(w->objectName().toStdString());
        EXPECT_GE(w->width(), w->sizeHint().width());
        // Each control is compared with those already passed, so the five controls make ten pairs,
        // each checked once. geometry() is relative to the parent, so the comparison has meaning
        // only between controls that share one.
        for (QWidget *antes : controles) EXPECT_FALSE(antes->geometry().intersects(w->geometry())) << antes->objectName().toStdString();
        controles.push_back(w);
    }
    // The second click switches column editing off again before the grids are measured.
    m.CheckBoxRedimensionarColunas->click();

    for (TDBGridVyr *g : {m.DBGRIDPROCO, m.DBGridAlternador, m.DBGridPRODUTOSPROMOCAO, m.DBGridPRODUTOSLACAMENTOS}) {
        const QFontMetrics fm(g->horizontalHeader()->font());
        for (int i = 0; i < g->ColumnCount(); ++i) {
            TCheckColumn *c = g->Columns(i);
            SCOPED_TRACE(g->objectName().toStdString() + " " + c->Title().toStdString());
            // Strictly greater, so that a title never fills its column completely: a text 60
            // pixels wide needs a width of at least 61. The metrics come from the header's font,
            // not the grid's.
            EXPECT_GT(c->Width(), fm.horizontalAdvance(c->Title()));
        }
    }
}

TEST_F(CatalogoTest, SimilarProductsAndSettingsOpenKeepTheWindowAndItsSideColumnApart)
{
    TF_MENU &m = Pronto();
    m.AtivarTabSheeet(TPaginaPrincipal::GuiaProdutos);
    // Taken before the settings and the similar products open, since the point is that neither may
    // make the window grow.
    const QSize tamanho = m.size();
    QTest::mouseClick(m.labelImagemConfigProdutos, Qt::LeftButton);
    QTest::keyClick(GradeProdutos(m), Qt::Key_F12);
    ASSERT_TRUE(m.painelSimilares->isVisible());
    QApplication::processEvents();
    EXPECT_EQ(m.size(), tamanho);
    EXPECT_LE(m.minimumSizeHint().height(), tamanho.height());
    // Top to bottom: picture, stock, legend, application text; none over another.
    EXPECT_LE(m.painelFoto->geometry().bottom(), m.painelSaldo->geometry().top());
    const QLabel *clique = m.painelFoto->findChild<QLabel *>(QStringLiteral("labelCliqueImagem"));
    // The label's position counts from its parent, so it is held against the panel's height and
    // not against the panel's own bottom edge.
    EXPECT_LE(clique->geometry().bottom(), m.painelFoto->height());
    // The panel must hold both parts: a caption wanting 20 pixels under a picture of 100 needs at
    // least 120. The check after it keeps a picture squeezed to nothing from passing.
    EXPECT_GE(m.painelFoto->height(), clique->sizeHint().height() + m.Image2->height());
    EXPECT_GT(m.Image2->height(), 0);
    EXPECT_LT(m.painelSaldo->geometry().bottom(), m.EditAplicacao()->geometry().top());
}

TEST_F(CatalogoTest, EachPriceColumnShowsItsOwnField)
{
    struct Caso {
        const char *Usuario;
        const char *MostrarPreco;
        std::vector<std::pair<const char *, const char *>> Celulas;  // title, text
    };
    const std::vector<Caso> casos = {
        {"representante", "", {{"Preço", "12,5"}, {"Preço pacote", "150"}, {"Código Quva", "10"}}},
        {"cliente", "COMPRA",
         {{"Preço à vista", "11"}, {"Preço a prazo", "12"}, {"Preço pct. à vista", "140"}, {"Preço pct. a prazo", "145"}}},
        {"cliente", "VENDA", {{"Preço venda", "16,25"}, {"Preço pacote", "195"}, {"Código Quva", "10"}}},
    };
    for (const Caso &c : casos) TestLinha::Rodar(std::string(c.Usuario) + " " + c.MostrarPreco, [&] {
        FMenu.reset();
        Exec({QStringLiteral("DELETE FROM USUARIO")});
        // Set anew in each case, so that a customer case does not leave its user to the next one.
        FUsuario = BackendPeer::Vendedor();
        TF_MENU &m = std::string(c.Usuario) == "cliente" ? ProntoCliente() : Pronto();
        // The eight prices all differ, so a column tied to the wrong field shows a wrong number:
        // 12.5 must appear as "12,5" under one title and 16.25 as "16,25" under another.
        Exec({QStringLiteral("UPDATE PRO SET PRO_PVN = 12.5, PRO_PACOTE = 150, PRO_PVN_AJUS = 16.25, PRO_PACOTE_AJUS = 195, "
                             "PRECO_LIQ_AVISTA = 11, PRECO_LIQ_APRAZO = 12, PRECO_PCT_LIQ_AVISTA = 140, PRECO_PCT_LIQ_APRAZO = 145 "
                             "WHERE CODIGO = 10"),
              QStringLiteral("UPDATE PAR SET MOSTRAR_PRECO_ABA_PRODUTO = '%1'").arg(QString::fromLatin1(c.MostrarPreco))});
        // Price setting and prices were written after the menu was up, so the grids are made again
        // to follow the setting and the search is repeated to read the new values.
        m.CriarGradesProdutos(true);
        m.PesquisaPadraoProdutos(true);
        ASSERT_TRUE(m.PRO()->Locate(QStringLiteral("PRO_FAB"), QStringLiteral("100")));
        TDBGridVyr *g = GradeProdutos(m);
        for (const auto &[titulo, texto] : c.Celulas) {
            // Stays as it is when no title matches, so a failure tells a missing column from a
            // wrong value.
            QString visto = QStringLiteral("no column");
            for (int i = 0; i < g->ColumnCount(); ++i)
                if (g->Columns(i)->Title() == QString::fromUtf8(titulo))
                    visto = g->model()->index(g->currentIndex().row(), g->SectionOf(g->Columns(i))).data().toString();
            EXPECT_EQ(visto, QString::fromUtf8(texto)) << titulo;
        }
    });
}

TEST_F(CatalogoTest, TabFromTheSearchGoesToTheProductGrid)
{
    TF_MENU &m = Pronto();
    m.AtivarTabSheeet(TPaginaPrincipal::GuiaProdutos);
    for (const QString &opcao : {QStringLiteral("Código fabrica"), QStringLiteral("Descrição + Aplicação")}) TestLinha::Rodar(opcao.toStdString(), [&] {
        Opcao(m, opcao);
        // Tab has to leave from the last search field in use: the application field where the
        // option shows it, otherwise the first field.
        QLineEdit *ultimo = m.EditPesquisaAplicacao()->isVisible() ? m.EditPesquisaAplicacao() : m.EditProLocaliza1();
        ultimo->setFocus();
        QTest::keyClick(ultimo, Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), GradeProdutos(m));
    });
    // Also for grids made again by the price settings.
    m.CriarGradesProdutos(false);
    // Tab passes over hidden widgets, so the new grid must be visible first. The grid is looked up
    // again on each try rather than held from before.
    ASSERT_TRUE(TestUi::WaitFor([&] { return GradeProdutos(m)->isVisible(); }));
    m.EditProLocaliza1()->setFocus();
    Opcao(m, QStringLiteral("Código fabrica"));
    QTest::keyClick(m.EditProLocaliza1(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), GradeProdutos(m));
}
