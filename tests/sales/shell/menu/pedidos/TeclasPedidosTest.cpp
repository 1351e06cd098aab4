// The orders page's keys: F3 and F4 act on the page only while it is shown, and the item search keeps
// the current item when the order does not hold the code typed.
#include "PedidosMenuFixture.h"

#include "DBGridVyr.h"
#include "Tarvondo.FrameGridProdutosBase.h"
#include "LinhaTest.h"

#include <QLineEdit>
#include <QTest>

class TeclasPedidosTest : public PedidosMenuTest {
protected:
    // Started and active, two orders of two customers listed.
    TF_MENU &ComPedidos()
    {
        TF_MENU &m = Iniciado();
        Pedido(3);
        Pedido(1, TTipoPedido::Tarvondo, 1200);
        m.CarregarPedidos(0);
        m.activateWindow();
        EXPECT_TRUE(TestUi::WaitFor([&] { return m.isActiveWindow(); }));
        return m;
    }
    // A key and then what the user goes on typing, wherever the focus went.
    static void TeclaEDigitar(QWidget *w, Qt::Key aTecla, const QString &aTexto)
    {
        w->setFocus();
        QApplication::processEvents();
        QTest::keyClick(w, aTecla);
        QApplication::processEvents();
        QTest::keyClicks(QApplication::focusWidget(), aTexto);
        QApplication::processEvents();
    }
    static QString ItemAtual(TF_MENU &m) { return m.ItensPedido().FieldByName(QStringLiteral("PED_FAB")).AsString(); }
};

TEST_F(TeclasPedidosTest, F3AndF4OnAnotherPageLeaveTheOrdersSearchesAlone)
{
    TF_MENU &m = ComPedidos();
    struct TCaso {
        const char *Nome;
        TPaginaPrincipal Pagina;
        QWidget *Controle;
    };
    const TCaso casos[] = {
        {"products search", TPaginaPrincipal::GuiaProdutos, m.EditProLocaliza1()},
        {"products grid", TPaginaPrincipal::GuiaProdutos, m.GridProdutos()->DBGrid()},
        {"promotions grid", TPaginaPrincipal::TabSheetPROMOCAO, m.DBGridPRODUTOSPROMOCAO},
    };
    for (const TCaso &c : casos)
        for (const Qt::Key tecla : {Qt::Key_F3, Qt::Key_F4}) TestLinha::Rodar(std::string(c.Nome) + (tecla == Qt::Key_F3 ? " F3" : " F4"), [&] {
            m.AtivarTabSheeet(c.Pagina);
            TeclaEDigitar(c.Controle, tecla, QStringLiteral("AUTO"));
            EXPECT_TRUE(c.Controle->hasFocus());
            EXPECT_TRUE(m.EDITPESCLIENTE->text().isEmpty());
            EXPECT_TRUE(m.EDITPESPRODUTO->text().isEmpty());
            EXPECT_EQ(NumerosDaLista(m).size(), 2u) << "the orders list is not filtered";
            m.EditProLocaliza1()->clear();
        });

    // On the orders page they move between its searches, and typing filters the list.
    m.AtivarTabSheeet(TPaginaPrincipal::GuiaPedidosRegistrados);
    TeclaEDigitar(m.DBCtrlGridPedidos, Qt::Key_F3, QStringLiteral("AUTO"));
    EXPECT_TRUE(m.EDITPESCLIENTE->hasFocus());
    EXPECT_EQ(NumerosDaLista(m).size(), 1u);
    TeclaEDigitar(m.EDITPESCLIENTE, Qt::Key_F4, QStringLiteral("F-1"));
    EXPECT_TRUE(m.EDITPESPRODUTO->hasFocus());
    EXPECT_EQ(m.EDITPESPRODUTO->text(), QStringLiteral("F-1"));
}

TEST_F(TeclasPedidosTest, TheItemSearchKeepsTheCurrentItemForACodeTheOrderDoesNotHold)
{
    TF_MENU &m = ComPedidos();
    m.AtivarTabSheeet(TPaginaPrincipal::GuiaPedidosRegistrados);
    // The order of customer 345 with the items F-10, F-20 and F-30.
    ASSERT_TRUE(m.PED()->Locate(QStringLiteral("PED_CLI"), 345));
    ASSERT_EQ(m.ItensPedido().RecordCount(), 3);
    const struct {
        const char *Digitado;
        const char *Atual;
    } casos[] = {
        {"f-20", "F-20"},
        {"F-99", "F-20"},
        {"", "F-20"},
        {"F-300000000000000000000", "F-20"},
        {"F-30", "F-30"},
        {"F-2", "F-30"},
        {"f-10", "F-10"},
    };
    for (const auto &c : casos) TestLinha::Rodar(c.Digitado, [&] {
        m.EDITPESPRODUTO->setText(QString::fromLatin1(c.Digitado));
        m.EDITPESPRODUTO->setFocus();
        QTest::keyClick(m.EDITPESPRODUTO, Qt::Key_Return);
        EXPECT_EQ(ItemAtual(m), QString::fromLatin1(c.Atual));
    });
}
