// Adding products to the selected order and deleting its items, from the orders page.
#include "../pedidos/PedidosMenuFixture.h"
#include "LinhaTest.h"

// The item window is replaced by a lambda that counts its calls, so each case is judged by two
// things: the message shown and whether the window was reached. A refused product must give its
// message with a count of 0, and an accepted one no message with a count of 1.
TEST_F(PedidosMenuTest, AddingAProductChecksTheProductAndTheRetailLimit)
{
    int janelas = 0;
    TDependenciasMenu d = Dependencias();
    d.ItemPedido = [&](QWidget *, TDadosSessao &, TPedidoDeVenda &, TProduto &, TItemPedido *) {
        ++janelas;
        return false;
    };
    TF_MENU &m = Iniciado(std::move(d));
    m.Sessao().ParametrosTarvondo().SetQuantidadeMaximaItensCupom(10);
    // Ten items sit exactly on the limit set above and twelve lie beyond it, so the limit has to
    // refuse at "equal" as well as "greater". Pedido goes through the main window's session, so
    // these calls must come after Iniciado.
    const int dez = Pedido(10, TTipoPedido::TarvondoVarejo), doze = Pedido(12, TTipoPedido::TarvondoVarejo), comum = Pedido(1);
    struct Caso {
        const char *Nome;
        int Pedido, Produto;
        QString Mensagem;
        int Janelas;
    };
    const QString limite = QStringLiteral("Esta modalidade de pedido permite acrescentar ao pedido somente 10 itens.");
    // The fixture stores products 10 to 130 in steps of 10: 999 does not exist and 130 is the
    // inactive one. Product 110 is new to the order of ten, while 130 - 10 = 120 is already in the
    // order of twelve, and both are refused alike.
    const std::vector<Caso> casos = {
        {"unknown product", comum, 999, QStringLiteral("Código de produto não encontrado ou inválido."), 0},
        {"inactive product", comum, 130, QStringLiteral("Este produto não esta mais ativo, portanto não pode ser incluído em novos pedidos."), 0},
        {"retail order with 10 items", dez, 110, limite, 0},
        {"retail order with 12 items", doze, 130 - 10, limite, 0},
        {"ordinary order", comum, 20, QString(), 1},
    };
    Filtro(m.rbPedidosPendentes);
    // The message and the counter are cleared after the order is selected and before the add, so
    // neither an earlier case nor the selection can supply the expected result.
    for (const Caso &c : casos) TestLinha::Rodar(c.Nome, [&] {
        m.CarregarPedidos(c.Pedido);
        FMsg->Clear();
        janelas = 0;
        m.AdicionarProdutoAoPedido(c.Produto);
        EXPECT_EQ(FMsg->LastText(), c.Mensagem);
        EXPECT_EQ(janelas, c.Janelas);
    });
}

// The order is found without being selected: the list is reloaded with 0 while the products page
// is showing, and the add must still reach the item window with a real order number, without
// entering order selection.
TEST_F(PedidosMenuTest, ACustomerUserWithOnePendingOrderGetsTheItemWindowAtOnce)
{
    FUsuario.Identificacao["tipoUsuario"] = "cliente";
    int janelas = 0;
    TDependenciasMenu d = Dependencias();
    d.ItemPedido = [&](QWidget *, TDadosSessao &, TPedidoDeVenda &p, TProduto &pr, TItemPedido *) {
        ++janelas;
        EXPECT_EQ(pr.IdProduto().Codigo, 20);
        EXPECT_GT(p.IdPedido().NumeroPedido, 0);
        return false;
    };
    TF_MENU &m = Iniciado(std::move(d));
    Pedido(1, TTipoPedido::Tarvondo, 1200);
    m.CarregarPedidos(0);
    ASSERT_EQ(m.PED()->RecordCount(), 1);
    // The add happens without a selected order, as from the catalogue after a reload.
    m.AtivarTabSheeet(TPaginaPrincipal::GuiaProdutos);
    m.CarregarPedidos(0);
    m.AdicionarProdutoAoPedido(20);
    EXPECT_EQ(janelas, 1);
    EXPECT_FALSE(m.SelecionandoPedido());

}

// One order goes through both refusals. With PED_DATFIN set and no sending date it counts as
// finished; Enviado then fills PED_DATENV and leaves PED_DATFIN alone, so the second message shows
// that "sent" is told in preference to "finished".
TEST_F(PedidosMenuTest, DeletingAnItemOfAFinishedUnsentOrderIsRefused)
{
    TF_MENU &m = Iniciado();
    const int n = Pedido(2);
    Exec({QStringLiteral("UPDATE PED SET PED_DATFIN = '2026-12-12 09:00:00' WHERE PED_NUM = %1").arg(n)});
    m.AtivarTabSheeet(TPaginaPrincipal::GuiaPedidosRegistrados);
    Filtro(m.rbPedidosPendentes);
    ASSERT_EQ(m.ItensPedido().RecordCount(), 2);
    QTest::keyClick(m.DBCtrlGridItens, Qt::Key_Delete);
    EXPECT_EQ(FMsg->LastText(), QStringLiteral("Pedido já finalizado, exclusão de itens não permitida"));
    // The whole table is counted, which works because this test makes a single order of two items.
    EXPECT_EQ(Valor(QStringLiteral("SELECT COUNT(*) FROM PEDI")), QStringLiteral("2"));
    Enviado(n, 0, 901);
    Filtro(m.rbPedidosEnviados);
    QTest::keyClick(m.DBCtrlGridItens, Qt::Key_Delete);
    EXPECT_EQ(FMsg->LastText(), QStringLiteral("Pedido já enviado, exclusão de itens não permitida"));
}
