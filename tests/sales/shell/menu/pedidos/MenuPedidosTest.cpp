// The orders page of the main window: the list and its filters, the colours of the order numbers.
#include "PedidosMenuFixture.h"

// Three orders are told apart by date and by sending: one sent and dated 1 October, one sent and
// one pending both dated 10 December by the fixture. The old one falls outside the default period
// of 30 days, so its presence in the list shows whether the date condition was applied.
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
    // The comparison includes the order of the list: the later order comes first.
    EXPECT_EQ(NumerosDaLista(m), (std::vector<int>{novo, antigo}));
    EXPECT_TRUE(m.painelCorpoPedidos->isVisibleTo(m.GuiaPedidosRegistrados));
    // "Filtrar" with a start and no end asks for both.
    m.botaoPesquisarPedidos->click();
    EXPECT_EQ(FMsg->LastText(), QStringLiteral("Favor informar data inicial e final!"));
    // No start date: no date condition either.
    m.EditDataIni->clear();
    m.EditDataFin->SetDate(Dia(12));
    m.botaoPesquisarPedidos->click();
    // With only the end date filled, the old order is still listed; an end date used alone would
    // also have let it through, so the pending check below is separate from the period.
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
    // All three orders belong to 'OFICINA SÃO JOÃO', so an empty list is the right answer; the
    // quote in the text must not break the query. No button is pressed: changing the text is
    // enough to filter.
    EXPECT_TRUE(NumerosDaLista(m).empty());
    m.EDITPESCLIENTE->setText(QStringLiteral("SÃO"));
    EXPECT_EQ(NumerosDaLista(m).size(), 3u);
}

// An unsent order is stored first, so the empty result comes from the filter and not from an empty
// table.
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

// The colour does not follow from the status text alone: 'Criado' is white while unsent and black
// once sent with protocol 77 and no MVSCONTROLE.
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
        // Colours are kept by order number, so the check does not depend on the sequence in which
        // the list shows the orders.
        esperado[n] = c.Fundo;
    }
    // The window is made large so that the grid can hold six rows at once; the loop below asks for
    // the panels 0 to 5, which is why the wait is an ASSERT.
    m.resize(1280, 900);
    m.AtivarTabSheeet(TPaginaPrincipal::GuiaPedidosRegistrados);
    Filtro(m.rbTodosPedidos);
    ASSERT_TRUE(TestUi::WaitFor([&] { return m.DBCtrlGridPedidos->RowCount() >= 6; }));
    for (int i = 0; i < 6; ++i) {
        auto *num = m.DBCtrlGridPedidos->Painel(i)->findChild<QLabel *>(QStringLiteral("PED_NUMDBText"));
        const int n = num->text().toInt();
        ASSERT_TRUE(esperado.count(n)) << S(num->text());
        // The pixel lies two in from the bottom right corner, to read the background rather than a
        // digit.
        EXPECT_TRUE(TestUi::SameColor(TestUi::PixelAt(*num, {num->width() - 2, num->height() - 2}), esperado[n])) << n;
    }
}
