// The orders page of the main window: the list and its filters, the colours of the order numbers,
// adding products and deleting items.
#include "PedidosMenuFixture.h"

TEST_F(PedidosMenuTest, FiltersAddThePeriodOnlyWithBothDates)
{
    TF_MENU &m = Iniciado();
    const int antigo = Pedido(), novo = Pedido(), pendente = Pedido();
    Exec({QStringLiteral("UPDATE PED SET PED_DAT = '2026-10-01' WHERE PED_NUM = %1").arg(antigo)});
    Enviado(antigo, 0, 901);
    Enviado(novo, 0, 902);
    m.AtivarTabSheeet(TPaginaPrincipal::GuiaPedidosRegistrados);
    Filtro(m.rbPedidosEnviados);
    EXPECT_EQ(NumerosDaLista(m), (std::vector<int>{novo}));
    EXPECT_EQ(m.LabelPedidos->text(), QStringLiteral("Pedidos enviados"));
    // "Data final" cleared: no date condition at all, not an empty list.
    m.EditDataFin->clear();
    Filtro(m.rbPedidosEnviados);
    EXPECT_EQ(NumerosDaLista(m), (std::vector<int>{novo, antigo}));
    EXPECT_TRUE(m.painelCorpoPedidos->isVisibleTo(m.GuiaPedidosRegistrados));
    // "Filtrar" with a start and no end asks for both.
    m.botaoPesquisarPedidos->click();
    EXPECT_EQ(FMsg->LastText(), QStringLiteral("Favor informar data inicial e final!"));
    // No start date: no date condition either.
    m.EditDataIni->clear();
    m.EditDataFin->SetDate(Dia(12));
    m.botaoPesquisarPedidos->click();
    EXPECT_EQ(NumerosDaLista(m), (std::vector<int>{novo, antigo}));
    Filtro(m.rbPedidosPendentes);
    EXPECT_EQ(NumerosDaLista(m), (std::vector<int>{pendente}));
    EXPECT_FALSE(m.BotaoAtualizarStatusPedido->isVisibleTo(m.GuiaPedidosRegistrados));
    // The title carries the minimum order value.
    m.Sessao().ParametrosTarvondo().SetValorMinimoFaturamento(1234.5);
    Filtro(m.rbTodosPedidos);
    EXPECT_EQ(m.LabelPedidos->text(), QStringLiteral("Todos os pedidos - Pedido mínimo: R$ 1.234,50"));
    // The customer-name filter, a quote included.
    m.EDITPESCLIENTE->setText(QStringLiteral("CENTER'"));
    EXPECT_TRUE(NumerosDaLista(m).empty());
    m.EDITPESCLIENTE->setText(QStringLiteral("SÃO"));
    EXPECT_EQ(NumerosDaLista(m).size(), 3u);
}

TEST_F(PedidosMenuTest, SentWithNoResultShowsTheNotFoundLabelAndNoStatusButton)
{
    TF_MENU &m = Iniciado();
    Pedido();
    m.AtivarTabSheeet(TPaginaPrincipal::GuiaPedidosRegistrados);
    Filtro(m.rbPedidosEnviados);
    EXPECT_TRUE(m.labelPedidosNaoEncontrados->isVisible());
    EXPECT_FALSE(m.painelCorpoPedidos->isVisible());
    EXPECT_FALSE(m.BotaoAtualizarStatusPedido->isVisible());
}

TEST_F(PedidosMenuTest, OrderNumbersArePaintedByStatus)
{
    TF_MENU &m = Iniciado();
    struct Caso {
        const char *Status;
        bool Enviado;
        int Protocolo, Mvs;
        QColor Fundo;
    };
    const std::vector<Caso> casos = {
        {"ErroProcessamento", false, 0, 0, QColor(128, 0, 0)}, {"Criado", false, 0, 0, QColor(255, 255, 255)},
        {"Criado", true, 77, 0, QColor(0, 0, 0)},              {"EmSeparacao", true, 0, 901, QColor(128, 128, 255)},
        {"Conferido", true, 0, 901, QColor(236, 118, 0)},      {"Faturado", true, 0, 901, QColor(0, 0, 255)},
    };
    std::map<int, QColor> esperado;
    for (const Caso &c : casos) {
        const int n = Pedido();
        if (c.Enviado) Enviado(n, c.Protocolo, c.Mvs, c.Status);
        else Exec({QStringLiteral("UPDATE PED SET PED_STATUS = '%1' WHERE PED_NUM = %2").arg(QLatin1String(c.Status)).arg(n)});
        esperado[n] = c.Fundo;
    }
    m.resize(1280, 900);
    m.AtivarTabSheeet(TPaginaPrincipal::GuiaPedidosRegistrados);
    Filtro(m.rbTodosPedidos);
    ASSERT_TRUE(TestUi::WaitFor([&] { return m.DBCtrlGridPedidos->RowCount() >= 6; }));
    for (int i = 0; i < 6; ++i) {
        auto *num = m.DBCtrlGridPedidos->Painel(i)->findChild<QLabel *>(QStringLiteral("PED_NUMDBText"));
        const int n = num->text().toInt();
        ASSERT_TRUE(esperado.count(n)) << S(num->text());
        EXPECT_TRUE(TestUi::SameColor(TestUi::PixelAt(*num, {num->width() - 2, num->height() - 2}), esperado[n])) << n;
    }
}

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
    const int dez = Pedido(10, TTipoPedido::TarvondoVarejo), doze = Pedido(12, TTipoPedido::TarvondoVarejo), comum = Pedido(1);
    struct Caso {
        const char *Nome;
        int Pedido, Produto;
        QString Mensagem;
        int Janelas;
    };
    const QString limite = QStringLiteral("Esta modalidade de pedido permite acrescentar ao pedido somente 10 itens.");
    const std::vector<Caso> casos = {
        {"unknown product", comum, 999, QStringLiteral("Código de produto não encontrado ou inválido."), 0},
        {"inactive product", comum, 130, QStringLiteral("Este produto não esta mais ativo, portanto não pode ser incluído em novos pedidos."), 0},
        {"retail order with 10 items", dez, 110, limite, 0},
        {"retail order with 12 items", doze, 130 - 10, limite, 0},
        {"ordinary order", comum, 20, QString(), 1},
    };
    Filtro(m.rbPedidosPendentes);
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.Nome);
        m.CarregarPedidos(c.Pedido);
        FMsg->Clear();
        janelas = 0;
        m.AdicionarProdutoAoPedido(c.Produto);
        EXPECT_EQ(FMsg->LastText(), c.Mensagem);
        EXPECT_EQ(janelas, c.Janelas);
    }
}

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
    EXPECT_EQ(Valor(QStringLiteral("SELECT COUNT(*) FROM PEDI")), QStringLiteral("2"));
    Enviado(n, 0, 901);
    Filtro(m.rbPedidosEnviados);
    QTest::keyClick(m.DBCtrlGridItens, Qt::Key_Delete);
    EXPECT_EQ(FMsg->LastText(), QStringLiteral("Pedido já enviado, exclusão de itens não permitida"));
}
