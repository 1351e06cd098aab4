// The keyboard after a new order, on a real display with openbox: Tab and Enter through "Novo pedido"
// and "Confirmar" of "Pedido", and a code typed at once on the products page that comes up lands in
// its search field.
#include "ClientesMenuFixture.h"

#include "LinhaTest.h"
#include "TelaTeste.h"
#include "TelaVirtual.h"
#include "UPED.h"

#include <QProcess>
#include <QScopeGuard>
#include <QTimer>
#include <QWindow>

namespace {

using TestUi::Xdotool;

class FocoAposPedidoTest : public ClientesMenuTest {};

// Tab pressed on the keyboard until the button has the focus (a few fields lie before it).
void TabAte(QWidget &aJanela, QWidget &aBotao)
{
    for (int vez = 0; vez < 12 && QApplication::focusWidget() != &aBotao; ++vez) {
        QWidget *antes = QApplication::focusWidget();
        ASSERT_TRUE(Xdotool({QStringLiteral("key"), QStringLiteral("Tab")}));
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() != antes; }, 20000)) << "Tab did not move the focus";
        ASSERT_TRUE(aJanela.isActiveWindow()) << "the window lost the focus";
    }
    ASSERT_EQ(QApplication::focusWidget(), &aBotao) << aBotao.objectName().toStdString() << " never got the focus";
}

}  // namespace

// Run by the test below on a display of its own, at the scale given.
TEST_F(FocoAposPedidoTest, TypedAfterConfirmarGiven)
{
    if (!qEnvironmentVariableIsSet("TV_TESTE_DISPLAY")) GTEST_SKIP() << "only on the display of ACodeTypedAfterConfirmarLandsInTheSearchField";
    Exec({QStringLiteral("INSERT INTO TPP (CODIGO, DESCRICAO) VALUES (5, 'BOLETO')")});
    // The order window dates the order by the machine's clock: the list's period must hold today.
    FAgora = Rtl::Now();
    TF_MENU &m = Iniciado();
    m.AtivarTabSheeet(TPaginaPrincipal::GuiaPedidosRegistrados);
    TestUi::Acionar(m, QStringLiteral("botaoNovoPedido"));
    ASSERT_EQ(m.PaginaAtiva(), TPaginaPrincipal::GuiaClientes);
    ASSERT_TRUE(m.CLI()->Locate(QStringLiteral("CODIGO"), 345, TLocateOption::loCaseInsensitive));
    m.DBCtrlGridClientes->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return m.DBCtrlGridClientes->hasFocus(); }, 20000));

    // "Pedido" comes up modal: its keys are pressed from inside its loop, by a timer that looks for it.
    bool confirmado = false;
    QTimer procura;
    procura.setInterval(50);
    QObject::connect(&procura, &QTimer::timeout, [&] {
        auto *pedido = qobject_cast<TFormPedido *>(QApplication::activeModalWidget());
        if (!pedido) return;
        procura.stop();
        // Whatever fails, the window goes and the test goes on.
        const auto fecha = qScopeGuard([&] {
            if (pedido->isVisible()) pedido->reject();
        });
        ASSERT_TRUE(QTest::qWaitForWindowActive(pedido, 20000)) << "\"Pedido\" did not get the focus";
        TabAte(*pedido, *pedido->BOTAONOVO);
        if (HasFatalFailure()) return;
        ASSERT_TRUE(Xdotool({QStringLiteral("key"), QStringLiteral("Return")}));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !pedido->BOTAONOVO->isEnabled(); }, 20000)) << "\"Novo pedido\" did not start the order";
        TabAte(*pedido, *pedido->BOTAOCONFIRMA);
        if (HasFatalFailure()) return;
        ASSERT_TRUE(Xdotool({QStringLiteral("key"), QStringLiteral("Return")}));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !pedido->isVisible(); }, 20000)) << "\"Confirmar\" did not close the window";
        confirmado = true;
    });
    procura.start();
    // Enter on the customer opens it.
    ASSERT_TRUE(Xdotool({QStringLiteral("key"), QStringLiteral("Return")}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return confirmado; }, 60000)) << "the order was not confirmed";
    ASSERT_GT(Valor(QStringLiteral("SELECT PED_NUM FROM PED")).toInt(), 0);
    ASSERT_EQ(m.PaginaAtiva(), TPaginaPrincipal::GuiaProdutos);

    // A code typed as soon as the window is back.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&m, 20000));
    const QString codigo = QStringLiteral("F-10");
    ASSERT_TRUE(Xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), codigo}));
    const bool chegou = QTest::qWaitFor([&] { return m.EditProLocaliza1()->text() == codigo; }, 20000);
    QWidget *foco = QApplication::focusWidget();
    EXPECT_TRUE(chegou) << "the search field holds '" << m.EditProLocaliza1()->text().toStdString() << "'; the focus is on "
                        << (foco ? foco->objectName().toStdString() + " (" + foco->metaObject()->className() + ")" : std::string("nothing"));
    EXPECT_EQ(foco, m.EditProLocaliza1());
}

TEST(FocoAposPedido, ACodeTypedAfterConfirmarLandsInTheSearchField)
{
    TestUi::TTelaVirtual tela(QStringLiteral("1366x768"), true);
    ASSERT_TRUE(tela.Valida()) << "no X display with openbox on it";
    for (const char *escala : {"1", "1.5"}) TestLinha::Rodar(std::string("at ") + escala, [&] {
        const TelaTeste::TResultado r =
            TelaTeste::Rodar(QStringLiteral("FocoAposPedidoTest.TypedAfterConfirmarGiven"), tela.Display(), QString::fromLatin1(escala));
        EXPECT_TRUE(r.Passou) << r.Saida.toStdString();
    });
}
