// The catalogue pages as a user meets them: the product grid opens on its first columns, whatever
// layout it wears.
#include "../../catalogo/CatalogoFixture.h"

#include "Utils.SalvaDefinicaoComponentes.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QPushButton>
#include <QScrollBar>

namespace {

// The field of the first column the grid shows, from the left.
QString PrimeiraColuna(const TDBGridVyr &g)
{
    const QHeaderView *h = g.horizontalHeader();
    for (int v = 0; v < h->count(); ++v)
        if (const int s = h->logicalIndex(v); !h->isSectionHidden(s))
            return g.DataSetModel()->ColumnField(s)->FieldName();
    return {};
}

// The grid scrolled to its left end, the given column first and the current cell in sight.
void NoInicio(TDBGridVyr &g, const QString &campo)
{
    QApplication::processEvents();
    EXPECT_EQ(g.horizontalScrollBar()->value(), g.horizontalScrollBar()->minimum());
    EXPECT_EQ(PrimeiraColuna(g), campo);
    const int secao = g.DataSetModel()->ColumnOf(campo);
    EXPECT_EQ(g.horizontalHeader()->sectionViewportPosition(secao), 0);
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
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.Nome);
        FMenu.reset();
        Exec({QStringLiteral("DELETE FROM USUARIO")});
        const QString arquivo = TSalvaDefinicaoComponentes::Pasta() + QStringLiteral("/DBGridPRORepresentante.columns");
        QFile::remove(arquivo);
        if (!c.Antes.isEmpty()) {
            TLayoutColunas l;
            ASSERT_TRUE(TFrameGridProdutos::LerLayout(TSalvaDefinicaoComponentes::Pasta() + QStringLiteral("/DBGridPRORepresentantePadrao.columns"), l));
            std::stable_partition(l.begin(), l.end(), [&](const TColunaLayout &x) { return c.Antes.contains(x.Campo); });
            ASSERT_TRUE(TFrameGridProdutos::GravarLayout(arquivo, l));
        }
        TF_MENU &m = Pronto();
        m.AtivarTabSheeet(TPaginaPrincipal::GuiaProdutos);
        NoInicio(*GradeProdutos(m), c.Primeira);
        // Opened, the current cell is the first one shown.
        EXPECT_EQ(GradeProdutos(m)->currentIndex().column(), GradeProdutos(m)->DataSetModel()->ColumnOf(c.Primeira));
    }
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
    h->moveSection(h->visualIndex(g->DataSetModel()->ColumnOf(QStringLiteral("PRO_MAR"))), 0);
    m.botaoSalvarColunas->click();
    NoInicio(*GradeProdutos(m), QStringLiteral("PRO_MAR"));

    // Restored to the design, after the user had scrolled to the right end.
    m.CheckBoxRedimensionarColunas->click();
    g->horizontalScrollBar()->setValue(g->horizontalScrollBar()->maximum());
    m.botaoCancelarEdicaoColunas->click();
    NoInicio(*GradeProdutos(m), QStringLiteral("PRO_FAB"));

    // The list opened again.
    m.PesquisaPadraoProdutos(true);
    NoInicio(*GradeProdutos(m), QStringLiteral("PRO_FAB"));
}
