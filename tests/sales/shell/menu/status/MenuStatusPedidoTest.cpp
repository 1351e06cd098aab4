// The status update of sent orders from the orders page, at the loopback backend.
#include "../pedidos/PedidosMenuFixture.h"
#include "LinhaTest.h"

// Judges an order's status update by two things: the requests the scripted peer counted and the
// row left in PED. An order with a control number is scripted at /pedido/901/status; one with only
// a protocol is asked for at /pedidoAssincrono, and that answer decides whether it is posted
// again. The first test updates one order per case over a single window and a growing request log,
// so it compares counts before and after. The second clicks the button for a whole list. Replies
// are registered before the update that needs them.
TEST_F(PedidosMenuTest, StatusUpdateAsksTheBackendAndSendsAgainOnlyWhenItMustAt)
{
    TF_MENU &m = Iniciado();
    struct Caso {
        const char *Nome;
        int Protocolo, Mvs;
        bool EnviadoAntes;
        int StatusAssincrono;  // 0: not scripted
        nlohmann::json Corpo;
        int ConsultasAssincronas, Envios;
        const char *StatusFinal;
    };
    nlohmann::json statusErp = {{"mvscontrole", 901}, {"status", "Faturado"}, {"dataAtualizacaoStatus", "11/12/2026"}, {"notaFiscal", 55}};
    nlohmann::json semControle = RespostaImportado(0);
    // A 404, or a 200 without a control number, leads to one new POST. 500 and 502 tell nothing
    // about the order, so it is asked once, not sent again, and stays "Criado".
    const std::vector<Caso> casos = {
        {"control number set: the status updater only", 0, 901, true, 0, {}, 0, 0, "Faturado"},
        {"async 200 with the control number", 77, 0, true, 200, RespostaImportado(902), 1, 0, nullptr},
        {"async 200 still without it", 77, 0, true, 200, semControle, 1, 1, "Criado"},
        {"async 404", 77, 0, true, 404, {{"error", "protocolo desconhecido"}}, 1, 1, "Criado"},
        {"async 500", 77, 0, true, 500, {{"error", "falha interna"}}, 1, 0, "Criado"},
        {"async 502", 77, 0, true, 502, {{"error", "gateway"}}, 1, 0, "Criado"},
        {"never sent", 0, 0, false, 0, {}, 0, 1, "Criado"},
    };
    Responder("GET", "/pedido/901/status", 200, statusErp);
    Responder("POST", "/pedido", 200, RespostaImportado());
    for (const Caso &c : casos) TestLinha::Rodar(c.Nome, [&] {
        const int n = Pedido();
        if (c.EnviadoAntes) Enviado(n, c.Protocolo, c.Mvs);
        // A zero registers nothing for the row. "never sent" shows by its count of 0 that the
        // address is not asked.
        if (c.StatusAssincrono) Responder("GET", "/pedidoAssincrono/77/status", c.StatusAssincrono, c.Corpo);
        Filtro(m.rbTodosPedidos);
        m.CarregarPedidos(n);
        ASSERT_NE(m.PedidoSelecionado(), nullptr);
        // The log is shared by the rows. At "async 404" two asynchronous queries are already
        // counted, so 3 - 2 gives the expected 1.
        const int consultas = Chamadas("GET", "/pedidoAssincrono/77/status"), envios = Chamadas("POST", "/pedido");
        FMsg->Clear();
        m.AtualizarStatusPedido(m.PedidoSelecionado());
        EXPECT_EQ(Chamadas("GET", "/pedidoAssincrono/77/status") - consultas, c.ConsultasAssincronas);
        EXPECT_EQ(Chamadas("POST", "/pedido") - envios, c.Envios);
        if (c.Envios) EXPECT_EQ(FMsg->LastText(), QStringLiteral("Pedido enviado com sucesso."));
        else EXPECT_EQ(FMsg->Count(), 0);
        // Null leaves the row unchecked. Otherwise PED_NUM comes first: after a resend has
        // reloaded the list, the status must still be read from this order.
        if (c.StatusFinal) {
            EXPECT_EQ(m.PED()->FieldByName(QStringLiteral("PED_NUM")).AsInteger(), n);
            EXPECT_EQ(m.PED()->FieldByName(QStringLiteral("PED_STATUS")).AsString(), QString::fromLatin1(c.StatusFinal));
        }
    });
}

// The resend reloads the list, which frees the order the update was given: the loop goes on safely.
TEST_F(PedidosMenuTest, UpdatingEverySentOrderSurvivesAResendInTheMiddle)
{
    TF_MENU &m = Iniciado();
    const int a = Pedido(), b = Pedido(), c = Pedido();
    Enviado(a, 71, 0);
    Enviado(b, 72, 0);
    Enviado(c, 73, 0);
    Responder("GET", "/pedidoAssincrono/71/status", 200, RespostaImportado(901));
    Responder("GET", "/pedidoAssincrono/72/status", 404, {{"error", "protocolo desconhecido"}});
    Responder("GET", "/pedidoAssincrono/73/status", 200, RespostaImportado(903));
    Responder("POST", "/pedido", 200, RespostaImportado(902));
    Filtro(m.rbPedidosEnviados);
    ASSERT_TRUE(m.BotaoAtualizarStatusPedido->isVisible() || m.BotaoAtualizarStatusPedido->isVisibleTo(m.GuiaPedidosRegistrados));
    m.BotaoAtualizarStatusPedido->click();
    EXPECT_EQ(Chamadas("POST", "/pedido"), 1);
    // One query per order shows that the reload caused by b neither skipped c nor started again at
    // a.
    for (const char *p : {"/pedidoAssincrono/71/status", "/pedidoAssincrono/72/status", "/pedidoAssincrono/73/status"})
        EXPECT_EQ(Chamadas("GET", p), 1) << p;
    EXPECT_EQ(Valor(QStringLiteral("SELECT MVSCONTROLE FROM PED WHERE PED_NUM = %1").arg(b)), QStringLiteral("902"));
    EXPECT_TRUE(m.BotaoAtualizarStatusPedido->isEnabled());
    EXPECT_TRUE(m.DBCtrlGridPedidos->isEnabled());
    EXPECT_EQ(m.PED()->RecNo(), 1);
}
