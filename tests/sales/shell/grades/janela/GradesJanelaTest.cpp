// The product grids, the price settings and the customer list as the main window shows them to a
// user: captions whole, prices set reaching the grids at once and after a restart, the wheel over
// the customers.
#include "../../catalogo/CatalogoFixture.h"
#include "../../clientes/ClientesMenuFixture.h"

#include "EditVyr.h"
#include "Tarvondo.ConfigPreco.View.h"
#include "Tarvondo.FrameGridProdutosCliente.h"
#include "Tarvondo.FrameGridProdutosVenda.h"
#include "LinhaTest.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QWheelEvent>
#include <qtestspontaneevent.h>

namespace {

// Every control the window shows lies inside it, as wide as its caption needs.
void TudoInteiro(QWidget &janela)
{
    for (QWidget *w : janela.findChildren<QWidget *>()) {
        if (!w->isVisibleTo(&janela) || w->parentWidget() != &janela) continue;
        SCOPED_TRACE(w->objectName().toStdString());
        EXPECT_TRUE(janela.rect().contains(w->geometry())) << w->geometry().x() << "," << w->geometry().width();
        if (qobject_cast<QLabel *>(w) || qobject_cast<QAbstractButton *>(w)) {
            EXPECT_GE(w->width(), w->sizeHint().width());
        }
    }
}

// The text a product grid shows in a field's column on the current row.
QString Celula(TDBGridVyr &g, const char *campo)
{
    const int secao = g.DataSetModel()->ColumnOf(QString::fromLatin1(campo));
    return g.model()->index(g.DataSet()->CurrentRow(), secao).data().toString();
}

}  // namespace

TEST_F(CatalogoTest, ThePriceSettingsWindowShowsItsCaptionsWhole)
{
    FUsuario = BackendPeer::Vendedor("caio@oficina.com.br");
    TF_MENU &m = ProntoCliente();
    TestUi::TModalScript script;
    int vezes = 0;
    script.On<TFormConfigPreco>([&](TFormConfigPreco &f) {
        ++vezes;
        {
            SCOPED_TRACE("purchase price");
            TudoInteiro(f);
        }
        QTest::mouseClick(f.rbMostrarPrecoVenda, Qt::LeftButton);
        ASSERT_TRUE(f.editPercentualAcrescimo->isVisible());
        {
            SCOPED_TRACE("sale price, with the surcharge");
            TudoInteiro(f);
        }
        // The label stands over its edit, the button clear of both.
        QWidget *rotulo = f.editPercentualAcrescimo->EditLabel();
        EXPECT_LE(rotulo->geometry().bottom(), f.editPercentualAcrescimo->geometry().top());
        EXPECT_FALSE(f.botaoAplicarAcrescimo->geometry().intersects(f.editPercentualAcrescimo->geometry()));
        EXPECT_FALSE(f.botaoAplicarAcrescimo->geometry().intersects(rotulo->geometry()));
        EXPECT_FALSE(f.botaoAplicarAcrescimo->geometry().intersects(f.botaoCancelar->geometry()));
        f.reject();
    });
    m.imagemConfigProdutos->click();
    m.botaoConfigPrecos->click();
    EXPECT_EQ(vezes, 1);
}

// The price chosen with the keyboard reaches the product grids at once, on the same product, and again
// at the next start.
TEST_F(CatalogoTest, PriceSettingsReachTheGridsAtOnceAndAfterARestart)
{
    FUsuario = BackendPeer::Vendedor("caio@oficina.com.br");
    TF_MENU &m = ProntoCliente();
    ASSERT_NE(dynamic_cast<TFrameGridProdutosCliente *>(m.GridProdutos()), nullptr);
    ASSERT_TRUE(m.PRO()->Locate(QStringLiteral("PRO_FAB"), QStringLiteral("130")));
    TestUi::TModalScript script;
    script.On<TFormConfigPreco>([](TFormConfigPreco &f) {
        QTest::mouseClick(f.rbMostrarPrecoVenda, Qt::LeftButton);
        f.editPercentualAcrescimo->setFocus();
        f.editPercentualAcrescimo->selectAll();
        QTest::keyClicks(f.editPercentualAcrescimo, QStringLiteral("30"));
        // Enter goes on to the apply button, and Enter there presses it.
        QTest::keyClick(f.editPercentualAcrescimo, Qt::Key_Return);
        ASSERT_EQ(f.focusWidget(), f.botaoAplicarAcrescimo);
        QTest::keyClick(f.botaoAplicarAcrescimo, Qt::Key_Return);
    });
    m.imagemConfigProdutos->click();
    m.botaoConfigPrecos->click();
    const QString ajustado = Valor(QStringLiteral("SELECT PRO_PVN_AJUS FROM PRO WHERE PRO_FAB = '130'"));
    {
        SCOPED_TRACE("at once");
        ASSERT_NE(dynamic_cast<TFrameGridProdutosVenda *>(m.GridProdutos()), nullptr);
        TDBGridVyr &g = *GradeProdutos(m);
        EXPECT_EQ(Atual(m), QStringLiteral("130"));
        EXPECT_EQ(g.currentIndex().row(), m.PRO()->CurrentRow());
        EXPECT_EQ(Celula(g, "PRO_PVN_AJUS"), ajustado);
        EXPECT_EQ(ajustado, QStringLiteral("52"));
    }

    FMenu.reset();
    Exec({QStringLiteral("DELETE FROM USUARIO")});
    TF_MENU &n = ProntoCliente();
    {
        SCOPED_TRACE("after a restart");
        ASSERT_NE(dynamic_cast<TFrameGridProdutosVenda *>(n.GridProdutos()), nullptr);
        ASSERT_NE(dynamic_cast<TFrameGridProdutosVenda *>(n.GridSimilares()), nullptr);
        ASSERT_TRUE(n.PRO()->Locate(QStringLiteral("PRO_FAB"), QStringLiteral("130")));
        EXPECT_EQ(Celula(*GradeProdutos(n), "PRO_PVN_AJUS"), ajustado);
    }
}

// Changing the prices while the columns are being resized leaves the resizing: the grids it was
// started on are gone.
TEST_F(CatalogoTest, PriceSettingsEndTheColumnResizing)
{
    FUsuario = BackendPeer::Vendedor("caio@oficina.com.br");
    TF_MENU &m = ProntoCliente();
    m.imagemConfigProdutos->click();
    m.CheckBoxRedimensionarColunas->click();
    ASSERT_TRUE(m.botaoSalvarColunas->isVisibleTo(m.painelConfigProdutos));
    TestUi::TModalScript script;
    script.On<TFormConfigPreco>([](TFormConfigPreco &f) {
        QTest::mouseClick(f.rbMostrarPrecoVenda, Qt::LeftButton);
        f.reject();
    });
    m.botaoConfigPrecos->click();
    ASSERT_NE(dynamic_cast<TFrameGridProdutosVenda *>(m.GridProdutos()), nullptr);
    EXPECT_TRUE(m.CheckBoxRedimensionarColunas->isEnabled());
    EXPECT_FALSE(m.CheckBoxRedimensionarColunas->isChecked());
    EXPECT_FALSE(m.botaoSalvarColunas->isVisibleTo(m.painelConfigProdutos));
    EXPECT_FALSE(m.botaoCancelarEdicaoColunas->isVisibleTo(m.painelConfigProdutos));
    EXPECT_EQ(GradeProdutos(m)->horizontalHeader()->sectionResizeMode(0), QHeaderView::Fixed);
    // Resizing again works on the new grids.
    m.CheckBoxRedimensionarColunas->click();
    EXPECT_TRUE(m.GridProdutos()->RedimensionandoColunas());
    EXPECT_EQ(GradeProdutos(m)->horizontalHeader()->sectionResizeMode(0), QHeaderView::Interactive);
}

namespace {
void Roda(QWidget *w, int delta)
{
    const QPointF p(w->width() / 2.0, w->height() / 2.0);
    QWheelEvent e(p, w->mapToGlobal(p), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    // As the window system delivers it: a wheel the widget under the mouse ignores goes to its parents.
    QSpontaneKeyEvent::setSpontaneous(&e);
    qApp->notify(w, &e);
}
}  // namespace

// The wheel turned over a customer's texts moves through the customers, one per notch.
TEST_F(ClientesMenuTest, TheWheelOverTheCustomersMovesOneCustomerPerNotch)
{
    TF_MENU &m = Iniciado();
    m.AtivarTabSheeet(TPaginaPrincipal::GuiaClientes);
    TDataSet &ds = *m.CLI();
    ds.First();
    auto *nome = m.DBCtrlGridClientes->Painel(1)->findChild<QLabel *>(QStringLiteral("DBTextNomeRazao"));
    ASSERT_NE(nome, nullptr);
    const std::pair<int, int> casos[] = {{-120, 2}, {-360, 3}, {120, 2}, {240, 1}, {120, 1}};
    for (const auto &[delta, registro] : casos) {
        Roda(nome, delta);
        EXPECT_EQ(ds.RecNo(), registro) << delta;
    }
}

// A click on a title does not reorder the product list: the search moves by the order its option set.
TEST_F(CatalogoTest, ATitleClickKeepsTheSearchOnItsOrder)
{
    TF_MENU &m = Pronto();
    TDBGridVyr &g = *GradeProdutos(m);
    QHeaderView *h = g.horizontalHeader();
    const int descricao = g.DataSetModel()->ColumnOf(QStringLiteral("PRO_DES"));
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(h->sectionViewportPosition(descricao) + 10, h->height() / 2));
    EXPECT_EQ(m.PRO()->IndexFieldNames(), QStringLiteral("PRO_FAB"));
    Digitar(m.EditProLocaliza1(), QStringLiteral("125"));
    EXPECT_EQ(Atual(m), QStringLiteral("125"));
    Enter(m.EditProLocaliza1());
    EXPECT_TRUE(Textos().empty());
}

// The lists reloaded after a download keep the customer the user was on, and the name typed.
TEST_F(ClientesMenuTest, AReloadKeepsTheCustomerAndTheSearch)
{
    TF_MENU &m = Iniciado();
    m.AtivarTabSheeet(TPaginaPrincipal::GuiaClientes);
    const struct {
        const char *Busca;
        int Codigo;
        int Mostrados;
    } casos[] = {{"", 90, 4}, {"pe", 90, 2}};
    for (const auto &c : casos) TestLinha::Rodar(c.Busca, [&] {
        m.EDITCLILOCALIZA->setText(QString::fromLatin1(c.Busca));
        ASSERT_TRUE(m.CLI()->Locate(QStringLiteral("CODIGO"), c.Codigo));
        m.CarregarListas();
        EXPECT_EQ(m.CLI()->RecordCount(), c.Mostrados);
        EXPECT_EQ(m.CLI()->FieldByName(QStringLiteral("CODIGO")).AsInteger(), c.Codigo);
        EXPECT_EQ(m.DBCtrlGridClientes->PanelIndex(), m.CLI()->RecNo() - 1);
    });
}

// A customer with every text as long as its column holds shows whole in its panel, each text clear
// of the next one.
TEST_F(ClientesMenuTest, ACustomerWithTheLongestTextsShowsWhole)
{
    Exec({QStringLiteral("INSERT INTO CLI (CODIGO, NOMERAZAO, CNPJ, CIDADE, UF, TELEFONE1, CELULAR, TELEFONE2, DESCRICAO_GRUPO, "
                         "ENDERECO_COMPLETO, CARTEIRA, STATUS) VALUES (1, 'COMERCIO DE AUTO PECAS E ACESSORIOS MECANICA DIESEL "
                         "BRASIL LTDA', '11.222.333/0001-81', 'SAO JOAO DA BOA VISTA DO NORTE', 'SP', '(019) 3232-1000', "
                         "'(019) 99999-000', '(019) 3232-1001', 'OFICINAS MECANICAS AUTORIZADAS', "
                         "'RUA DOUTOR JOAQUIM MARCONDES DE ALBUQUERQUE, 12345 - CENTRO', 'ZZZ', 'INATIVO')")});
    TF_MENU &m = Iniciado();
    m.resize(1024, 700);
    m.AtivarTabSheeet(TPaginaPrincipal::GuiaClientes);
    ASSERT_TRUE(m.CLI()->Locate(QStringLiteral("CODIGO"), 1));
    QApplication::processEvents();
    QWidget *painel = m.DBCtrlGridClientes->Painel(m.DBCtrlGridClientes->PanelIndex());
    std::vector<QLabel *> textos;
    for (QLabel *l : painel->findChildren<QLabel *>())
        if (l->isVisibleTo(painel)) textos.push_back(l);
    ASSERT_EQ(textos.size(), 17u);  // seven captions, nine texts and the status
    for (QLabel *l : textos) TestLinha::Rodar(l->objectName().toStdString() + " " + l->text().toStdString(), [&] {
        EXPECT_GE(l->width(), l->sizeHint().width());
        EXPECT_TRUE(painel->rect().contains(l->geometry()));
        for (QLabel *o : textos) {
            if (o == l) continue;
            EXPECT_FALSE(l->geometry().intersects(o->geometry())) << o->objectName().toStdString();
        }
    });
}
