// Sending an order to the loopback backend and reading its answer.
#include "PedidoFixture.h"
#include "Tarvondo.EnvioDoPedido.h"
#include "Tarvondo.Exceptions.h"
#include "Tarvondo.Pedido.Factory.h"
#include "LinhaTest.h"

namespace {

// Builds one line of the order file: the key padded with spaces to 11 characters, the order
// number, the separator and the value, ended by CR LF. For example, PED_P01 with 000002 and 0
// gives four spaces after the key and then "000002 : 0". The resize would cut a longer key, and
// the longest used here, such as IPED_PFEPED, have exactly 11 characters.
std::string L(const std::string &chave, const std::string &numero, const std::string &valor)
{
    std::string k = chave;
    k.resize(11, ' ');
    return k + numero + " : " + valor + "\r\n";
}

}  // namespace

// Starts every test with a stored order that has a payment form and two items, ready to be sent.
// Tests that need another order replace FPedido.
class EnvioDoPedidoTest : public PedidoTest {
protected:
    void SetUp() override
    {
        // The base SetUp must come first, since the order is stored through what it prepares.
        PedidoTest::SetUp();
        FPedido = NovoPedidoGravado();
        FormaPagamento(*FPedido, 5);
        FPedido->SetFormaDeEntrega(QStringLiteral("Transportadora"));
        // The line break inside the note would split a line of the file. Its two characters go out
        // as two spaces, so the test expects "portão 2  fundos".
        FPedido->SetObservacao1(QStringLiteral("portão 2\r\nfundos"));
        // The net price is the list price less 7.5 %: 33.33 becomes 30.83, and 100 becomes 92.5 on
        // the second item. The file shows the same rate as PED_PDC 7,5.
        TItemPedido &a = Item(*FPedido, 10, 2, 33.33, 30.83, Dia(12));
        a.SetAceitaSimilar(true);
        // The two reserves are added up in the file: 1 + 0.5 appears as IPED_QTD_RE 1,5.
        a.SetQuantidadeReservaInterna(1);
        a.SetQuantidadeReservaExterna(0.5);
        Item(*FPedido, 20, 1, 100, 92.5, Dia(12));
    }

    // Passes the fixture's clock to the sender, which is why DataEnvio can be compared exactly
    // with FAgora.
    bool Enviar() { return TEnvioDoPedido(Sessao(), Relogio()).Enviar(*FPedido); }

    std::unique_ptr<TPedidoDeVenda> FPedido;
};

// Follows one order all the way: the headers and the exact bytes of the file, then the answer on
// the order, then the send number and the first-send mark in the database.
TEST_F(EnvioDoPedidoTest, SynchronousSendPostsTheFileAndReadsTheAnswer)
{
    Responder("POST", "/pedido", 200, RespostaImportado());
    ASSERT_TRUE(Enviar());

    const auto pedidos = FBackend.Pedidos("POST", "/tarvondo/pedido");
    ASSERT_EQ(pedidos.size(), 1u);
    const HttpRecordedRequest &r = pedidos[0];
    // The name joins the seller as 005 and the send number as 0000001. That number is the counter
    // in PAR, not the number of the order.
    EXPECT_EQ(r.Header("fileName"), "r0050000001.PED");
    EXPECT_EQ(r.Header("Content-Type"), "text/plain");
    EXPECT_EQ(r.Header("X-App-Name"), "Tarvondo");
    // The order number padded to six digits, repeated on every line of the file except the closing
    // asterisk.
    const std::string n = "000001";
    // The order date is the real current day and not FAgora, so the expected text has to be worked
    // out at run time.
    const std::string hoje = Rtl::FormatDateTime(QStringLiteral("dd/mm/yyyy"), Rtl::Date()).toStdString();
    // The text is in a single-byte encoding, hence escapes such as \xC3 for Ã. Decimals use a
    // comma, and an unset date appears as 30/12/1899, day zero of TDateTime. Each item repeats the
    // block from IPED_KITCOD to IPED_ACS, and a line with an asterisk ends the file.
    const std::string esperado =
        L("PED_NUM", n, "1") + L("PED_WRKSP", n, "001") + L("PED_MVSCTR", n, "0") + L("PED_PACKID", n, "")
        + L("PED_ACRES", n, "0") + L("PED_DAT", n, hoje) + L("PED_HOR", n, "00:00:00") + L("PED_TIP", n, "PedidoTarvondo")
        + L("PED_OREST", n, "Sem Estoque") + L("PED_CANC", n, "NAO") + L("PED_VEN", n, "005") + L("PED_CLI", n, "345")
        + L("PED_CLIN", n, "OFICINA S\xC3O JO\xC3O") + L("PED_PDC", n, "7,5") + L("PED_PER", n, "4 - DESPACHAR MERCADORIA")
        + L("PED_STATUS", n, "") + L("PED_P01", n, "5") + L("PED_CONDP", n, "\xC0 vista") + L("PED_P04", n, "0")
        + L("PED_MODFRE", n, "") + L("PED_VFRCIF", n, "0") + L("PED_VFRFOB", n, "0") + L("PED_PMD", n, "30/12/1899")
        + L("PED_OBS1", n, "port\xE3o 2  fundos") + L("PED_OBS2", n, "") + L("PED_OBS3", n, "") + L("PED_PFE", n, "0")
        + L("IPED_KITCOD", n, "") + L("IPED_EH_KIT", n, "False") + L("IPED_COD", n, "10") + L("IPED_FAB", n, "F-10")
        + L("IPED_QTD", n, "2") + L("IPED_QTD_RE", n, "1,5") + L("IPED_QTD_VE", n, "0") + L("IPED_PVN", n, "33,33")
        + L("IPED_PDI", n, "30,83") + L("IPED_NUM", n, "") + L("IPED_PFEPED", n, "0") + L("IPED_OREST", n, "Sem Estoque")
        + L("IPED_ACS", n, "S") + L("IPED_KITCOD", n, "") + L("IPED_EH_KIT", n, "False") + L("IPED_COD", n, "20")
        + L("IPED_FAB", n, "F-20") + L("IPED_QTD", n, "1") + L("IPED_QTD_RE", n, "0") + L("IPED_QTD_VE", n, "0")
        + L("IPED_PVN", n, "100") + L("IPED_PDI", n, "92,5") + L("IPED_NUM", n, "") + L("IPED_PFEPED", n, "0")
        + L("IPED_OREST", n, "Sem Estoque") + L("IPED_ACS", n, "N") + "*\r\n";
    EXPECT_EQ(r.Body, esperado);

    EXPECT_EQ(FPedido->MvsControle(), 901);
    EXPECT_EQ(FPedido->DataEnvio(), FAgora);
    EXPECT_EQ(S(FPedido->Status()), "Criado");
    // The success message and the pending message of the answer are joined with CR LF.
    EXPECT_EQ(S(FPedido->MensagemStatus()), "Pedido importado\r\nSem pendências");
    // Raw() counts ten-thousandths, so 1234500 stands for 123.45.
    EXPECT_EQ(FPedido->TotalProdutosProcessado().Raw(), 1234500);
    EXPECT_EQ(FPedido->TotalICMSSTProcessado().Raw(), 312);  // 312.5 ten-thousandths: to even
    EXPECT_EQ(FPedido->TotalFreteProcessado().Raw(), 938);   // 937.5: to even
    EXPECT_DOUBLE_EQ(FPedido->Itens()[0]->QuantidadeAtendida(), 1.5);
    // The counter starts at 0, and this send used number 1, the same as in the file name.
    EXPECT_EQ(UltEnv(), 1);
    EXPECT_NE(Valor(QStringLiteral("SELECT PRIMEIRO_ENVIO_PED_CLIENTE FROM PAR")), QStringLiteral("<null>"));
    // A new sender is asked, so the answer cannot come from something the first object remembered.
    EXPECT_FALSE(TEnvioDoPedido(Sessao()).PrimeiroEnvio());
}

TEST_F(EnvioDoPedidoTest, AsynchronousSendKeepsTheProtocol)
{
    // This parameter moves the send from /pedido to /pedidoAssincrono; the calling code stays the
    // same.
    Sessao().ParametrosTarvondo().SetEnviarPedidoAssincrono(true);
    Responder("POST", "/pedidoAssincrono", 200, {{"protocolo", 77}});
    EXPECT_TRUE(TEnvioDoPedido(Sessao()).PrimeiroEnvio());
    ASSERT_TRUE(Enviar());
    EXPECT_EQ(Chamadas("POST", "/pedido"), 0);
    const auto pedidos = FBackend.Pedidos("POST", "/tarvondo/pedidoAssincrono");
    ASSERT_EQ(pedidos.size(), 1u);
    EXPECT_EQ(pedidos[0].Header("fileName"), "r0050000001.PED");
    // The first 20 characters are the padded key (11), the order number (6) and the separator (3),
    // enough to show that the same kind of file is posted.
    EXPECT_EQ(pedidos[0].Body.substr(0, 20), "PED_NUM    000001 : ");
    EXPECT_EQ(FPedido->ProtocoloEnvio(), 77);
    EXPECT_EQ(FPedido->DataEnvio(), FAgora);
    // The order counts as sent once it has a protocol, while the control number stays 0 because
    // this answer does not carry one.
    EXPECT_EQ(FPedido->MvsControle(), 0);
    EXPECT_FALSE(TEnvioDoPedido(Sessao()).PrimeiroEnvio());
}

TEST_F(EnvioDoPedidoTest, ServerErrorIsFalseWithTheStatusTextAndUsesTheNumber)
{
    // Starting from 41, the send must take 42 and keep it even though the server fails, so the
    // number is not given out again for another file.
    Exec({QStringLiteral("UPDATE PAR SET ULT_ENV = 41")});
    FBackend.Peer().Script("POST", "/tarvondo/pedido", {HttpReply{500, "falhou", "text/plain"}});
    EXPECT_FALSE(Enviar());
    EXPECT_EQ(S(FPedido->MensagemStatus()), "Internal Server Error");
    EXPECT_EQ(FPedido->DataEnvio(), 0);
    EXPECT_EQ(UltEnv(), 42);
    EXPECT_EQ(FBackend.Pedidos("POST", "/tarvondo/pedido")[0].Header("fileName"), "r0050000042.PED");
    // A failed request does not count as the first send, so the mark stays open.
    EXPECT_TRUE(TEnvioDoPedido(Sessao()).PrimeiroEnvio());
}

TEST_F(EnvioDoPedidoTest, AnswerWithoutServedItemsFailsAndLeavesTheOrder)
{
    nlohmann::json r = RespostaImportado();
    // Removes a member the parser requires from an otherwise good answer.
    r.erase("itensAtendidos");
    Responder("POST", "/pedido", 200, r);
    const std::string m = Mensagem([&] { Enviar(); });
    // Checks the start of the message and that it names the missing member, which leaves the rest
    // of the wording free.
    EXPECT_EQ(m.rfind("Não foi possível enviar o pedido. ", 0), 0u) << m;
    EXPECT_NE(m.find("itensAtendidos"), std::string::npos) << m;
    EXPECT_EQ(FPedido->MvsControle(), 0);
    EXPECT_EQ(FPedido->DataEnvio(), 0);
    EXPECT_TRUE(FPedido->Status().isEmpty());
    // The request did go out, so its send number stays used even though the answer could not be
    // read.
    EXPECT_EQ(UltEnv(), 1);
}

TEST_F(EnvioDoPedidoTest, ImportErrorWithoutControlNumberStillRecordsTheFirstSend)
{
    // A control number of 0 means that the backend created no order, although the HTTP status is
    // 200.
    nlohmann::json r = RespostaImportado(0);
    r["comErroNaImportacao"] = true;
    Responder("POST", "/pedido", 200, r);
    EXPECT_FALSE(Enviar());
    EXPECT_EQ(S(FPedido->Status()), "ErroProcessamento");
    // Without a control number the success message is left out and just the pending one is kept.
    EXPECT_EQ(S(FPedido->MensagemStatus()), "Sem pendências");
    EXPECT_EQ(FPedido->DataEnvio(), 0);
    // The mark depends on an answer having been read, not on the order being accepted: DataEnvio
    // is still 0 here.
    EXPECT_FALSE(TEnvioDoPedido(Sessao()).PrimeiroEnvio());
}

// Refusals before the request: raised as they are, no send number used, nothing posted.
TEST_F(EnvioDoPedidoTest, RefusalsBeforeTheRequest)
{
    // A good answer is ready, so if a check failed to stop the order the send would succeed and
    // reach ADD_FAILURE.
    Responder("POST", "/pedido", 200, RespostaImportado());
    struct Caso {
        const char *Nome;
        std::function<void()> Preparar;
        std::string Mensagem;
        // True where the refusal must be the dedicated exception about outdated prices, which
        // callers can tell apart from the general one.
        bool Stale = false;
    };
    const std::string atualize = "\r\nRealize a atualização de dados antes de enviar o pedido.";
    // With no product download the age is counted from day zero, 30/12/1899, which gives 46368
    // days up to 12/12/2026, plus the 10 minutes. In the last row just 20 minutes have passed, but
    // midnight lies between, so it counts as 1 day. The failed product download and the customer
    // download on 12/12 do not help, since a successful one of Produtos is needed.
    const std::vector<Caso> casos = {
        {"sem forma de pagamento", [this] { FPedido->SetFormaPagamento(nullptr); },
         "Pedido sem forma de pagamento informada."},
        {"vendedor de 4 digitos", [this] { Sessao().Usuario().SetCodigoVendedor(1234); },
         "Código do vendedor 1234 excede 3 dígitos e não pode ser enviado no pedido. Contacte o suporte ao sistema."},
        {"pedido de 7 digitos",
         [this] {
             // New orders take the next number, so a stored 1234566 makes the following one
             // 1234567, the first with seven digits that this row needs.
             Exec({QStringLiteral("INSERT INTO PED (PED_NUM, PED_CLI, PED_CLIN) VALUES (1234566, 345, 'X')")});
             FPedido = NovoPedidoGravado();
             FormaPagamento(*FPedido, 5);
         },
         "Número do pedido 1234567 excede 6 dígitos e não pode ser enviado. Contacte o suporte ao sistema."},
        {"sem download de produtos",
         [this] { FPedido->RecalcularTotais([] { return Dia(12, 0, 10); }); },
         "Pedido gerado a mais de 46368 dia(s) e 00:10:00 hora(s) após a última atualização de produtos." + atualize, true},
        {"download ontem 23:50",
         [this] {
             Exec({QStringLiteral("INSERT INTO SINCRONISMOS (NOMETABELA, STATUS, INICIO_EM) VALUES ('Produtos', 'Sucesso', '2026-12-11 23:50:00')"),
                     QStringLiteral("INSERT INTO SINCRONISMOS (NOMETABELA, STATUS, INICIO_EM) VALUES ('Produtos', 'Erro', '2026-12-12 00:05:00')"),
                     QStringLiteral("INSERT INTO SINCRONISMOS (NOMETABELA, STATUS, INICIO_EM) VALUES ('Clientes', 'Sucesso', '2026-12-12 00:05:00')")});
             FPedido->RecalcularTotais([] { return Dia(12, 0, 10); });
         },
         "Pedido gerado a mais de 1 dia(s) após a última atualização de produtos." + atualize, true},
    };
    for (const Caso &c : casos) TestLinha::Rodar(c.Nome, [&] {
        // Undoes what an earlier row may have left behind: its downloads, the four-digit seller
        // code and its changed order.
        Exec({QStringLiteral("DELETE FROM SINCRONISMOS")});
        Sessao().Usuario().SetCodigoVendedor(5);
        FPedido = NovoPedidoGravado();
        FormaPagamento(*FPedido, 5);
        // Runs after the reset, because several rows change the order that has just been created.
        c.Preparar();
        try {
            Enviar();
            ADD_FAILURE() << c.Nome;
        } catch (const EPedidoGeradoAposAtualizacaoPreco &e) {
            EXPECT_TRUE(c.Stale) << c.Nome;
            EXPECT_EQ(S(e.Message()), c.Mensagem) << c.Nome;
        } catch (const Exception &e) {
            EXPECT_FALSE(c.Stale) << c.Nome;
            EXPECT_EQ(S(e.Message()), c.Mensagem) << c.Nome;
        }
        // A refusal must cost nothing: the counter stays at 0 and no file is posted.
        EXPECT_EQ(UltEnv(), 0) << c.Nome;
        EXPECT_EQ(Chamadas("POST", "/pedido"), 0) << c.Nome;
    });
}

// Nearly 24 hours pass between download and recalculation, yet the order is accepted because both
// fall on the same day. The comparison is by calendar day, not by hours elapsed.
TEST_F(EnvioDoPedidoTest, PricesRecalculatedOnTheDayOfTheDownloadAreAccepted)
{
    Exec({QStringLiteral("INSERT INTO SINCRONISMOS (NOMETABELA, STATUS, INICIO_EM) VALUES ('Produtos', 'Sucesso', '2026-12-12 00:01:00')")});
    FPedido->RecalcularTotais([] { return Dia(12, 23, 59); });
    Responder("POST", "/pedido", 200, RespostaImportado());
    EXPECT_TRUE(Enviar());
}

TEST_F(EnvioDoPedidoTest, RetailOrderWithoutPaymentFormSendsCodeZero)
{
    // A retail order may go out without a payment form, where a normal one is refused. It carries
    // number 000002 because SetUp has already stored the first order.
    FPedido = NovoPedidoGravado(TTipoPedido::TarvondoVarejo);
    Responder("POST", "/pedido", 200, RespostaImportado());
    EXPECT_TRUE(Enviar());
    const std::string corpo = FBackend.Pedidos("POST", "/tarvondo/pedido")[0].Body;
    EXPECT_NE(corpo.find("PED_P01    000002 : 0\r\n"), std::string::npos);
    EXPECT_NE(corpo.find("PED_TIP    000002 : PedidoTarvondoVarejo\r\n"), std::string::npos);
}

TEST_F(EnvioDoPedidoTest, DispatchPriorityFromTheDeliveryText)
{
    Responder("POST", "/pedido", 200, RespostaImportado());
    // Upper case makes no difference, as TRANSPORTADORA gives the same priority as the
    // Transportadora of the first test. An unknown or empty text is not refused but goes out as
    // "Não definido".
    const std::vector<std::pair<QString, std::string>> casos = {
        {QStringLiteral("RetirarNaLoja"), "3 - CLIENTE VEM RETIRAR NA EMPRESA"},
        {QStringLiteral("Retirar no balcão (Urgente) - Grátis"), "1 - CLIENTE ESTA NO BALCAO (URGENTE)"},
        {QStringLiteral("TRANSPORTADORA"), "4 - DESPACHAR MERCADORIA"},
        {QStringLiteral("Correio"), "N\xE3o definido"},
        {QString(), "N\xE3o definido"},
    };
    for (const auto &[texto, prioridade] : casos) TestLinha::Rodar(S(texto), [&] {
        // Each row needs its own order, since an accepted one cannot be sent a second time.
        FPedido = NovoPedidoGravado();
        FormaPagamento(*FPedido, 5);
        FPedido->SetFormaDeEntrega(texto);
        ASSERT_TRUE(Enviar());
        // The posts of earlier rows are still in the list, so the last one is the one to read.
        const std::string corpo = FBackend.Pedidos("POST", "/tarvondo/pedido").back().Body;
        const std::string n = QStringLiteral("%1").arg(FPedido->IdPedido().NumeroPedido, 6, 10, QLatin1Char('0')).toStdString();
        EXPECT_NE(corpo.find(L("PED_PER", n, prioridade)), std::string::npos) << S(texto);
    });
}

// The second call throws before it takes a number or posts, so both counts stay at 1.
TEST_F(EnvioDoPedidoTest, AcceptedOrderIsNotSentAgain)
{
    Responder("POST", "/pedido", 200, RespostaImportado());
    ASSERT_TRUE(Enviar());
    EXPECT_EQ(Mensagem([&] { Enviar(); }), "Pedido já enviado anteriormente.");
    EXPECT_EQ(UltEnv(), 1);
    EXPECT_EQ(Chamadas("POST", "/pedido"), 1);
}

// Seller 5 is padded to 005, while 1234 is cut to its first three digits. The number is padded to
// seven digits but not cut, so 12345678 keeps all eight. A real send refuses a four-digit seller
// before it needs a name.
TEST(NomeArquivoEnvioTest, SellerPaddedOrCutAndNumberOfAtLeastSevenDigits)
{
    EXPECT_EQ(S(TEnvioDoPedido::NomeArquivoEnvio(5, 123)), "r0050000123.PED");
    EXPECT_EQ(S(TEnvioDoPedido::NomeArquivoEnvio(1234, 12345678)), "r12312345678.PED");
    EXPECT_EQ(S(TEnvioDoPedido::NomeArquivoEnvio(0, 0)), "r0000000000.PED");
}

// The answer parser, case by case, on an order sent at 12/12/2026 10:00.
TEST(ParseRespostaProcessamentoTest, Table)
{
    // Mudar edits a good answer, and the remaining members say what the order must then hold.
    struct Caso {
        const char *Nome;
        std::function<void(nlohmann::json &)> Mudar;
        std::string Status;
        int Mvs;
        std::string Mensagem;  // empty: the parse fails and the order stays as it was
    };
    // An import error wins over a customer under analysis, which wins over created; with none of
    // them the status becomes empty. A control number of zero or less is stored as 0 and drops the
    // success message. The rows with a missing member or a wrong type must fail as a whole, since
    // no value is converted: the text "901" is not taken for a number.
    const std::vector<Caso> casos = {
        {"importado", [](nlohmann::json &) {}, "Criado", 901, "ok\r\npend"},
        {"ja importado", [](nlohmann::json &j) { j["importadoComSucesso"] = false; j["jaImportadoAnteriormente"] = true; },
         "Criado", 901, "ok\r\npend"},
        {"em analise vence criado", [](nlohmann::json &j) { j["clienteComBloqueio"] = true; }, "EmAnalise", 901, "ok\r\npend"},
        {"pendencia financeira", [](nlohmann::json &j) { j["clienteComPendenciaFinanceira"] = true; }, "EmAnalise", 901, "ok\r\npend"},
        {"limite excedido", [](nlohmann::json &j) { j["clienteComLimiteDeCreditoExcedido"] = true; }, "EmAnalise", 901, "ok\r\npend"},
        {"erro vence analise",
         [](nlohmann::json &j) { j["clienteComBloqueio"] = true; j["comErroNaImportacao"] = true; }, "ErroProcessamento", 901, "ok\r\npend"},
        {"nada", [](nlohmann::json &j) { j["importadoComSucesso"] = false; }, "", 901, "ok\r\npend"},
        {"mvscontrole 0 com erro", [](nlohmann::json &j) { j["mvscontrole"] = 0; j["comErroNaImportacao"] = true; },
         "ErroProcessamento", 0, "pend"},
        {"mvscontrole negativo", [](nlohmann::json &j) { j["mvscontrole"] = -3; }, "Criado", 0, "pend"},
        {"sem itensAtendidos", [](nlohmann::json &j) { j.erase("itensAtendidos"); }, "", 0, ""},
        {"mvscontrole texto", [](nlohmann::json &j) { j["mvscontrole"] = "901"; }, "", 0, ""},
        {"total texto", [](nlohmann::json &j) { j["totalFrete"] = "1,5"; }, "", 0, ""},
        {"logico numero", [](nlohmann::json &j) { j["clienteComBloqueio"] = 1; }, "", 0, ""},
        {"mensagem nula", [](nlohmann::json &j) { j["mensagemSucesso"] = nullptr; }, "", 0, ""},
        {"itens objeto", [](nlohmann::json &j) { j["itensAtendidos"] = nlohmann::json::object(); }, "", 0, ""},
        {"item sem quantidade", [](nlohmann::json &j) { j["itensAtendidos"] = {{{"proCodigo", 10}}}; }, "", 0, ""},
        {"resposta lista", [](nlohmann::json &j) { j = nlohmann::json::array(); }, "", 0, ""},
    };
    for (const Caso &c : casos) TestLinha::Rodar(c.Nome, [&] {
        nlohmann::json j = RespostaImportado();
        j["totalProdutos"] = 0.03125;  // 312.5 ten-thousandths: to even
        j["totalICMSST"] = 0.09375;    // 937.5: to even
        j["totalFrete"] = 10.5;
        // 0.00006 is 0.6 of a ten-thousandth and rounds up to 1, the smallest amount that can be
        // held.
        j["totalOperacao"] = 0.00006;
        j["mensagemSucesso"] = "ok";
        j["mensagensPendencias"] = "pend";
        // Product 99 is not on the order and must be passed over, and product 20 comes third here
        // but second on the order.
        j["itensAtendidos"] = {{{"proCodigo", 10}, {"qtdeAtendida", 3}}, {{"proCodigo", 99}, {"qtdeAtendida", 1}},
                               {{"proCodigo", 20}, {"qtdeAtendida", 2.5}}};
        // Applied after the fixed values above, so that the change of the row is what remains.
        c.Mudar(j);
        std::unique_ptr<TPedidoDeVenda> p = TPedidoDeVendaFactory::Create();
        // A text no answer contains, which tells a field left alone from one that was overwritten
        // with an empty value.
        p->SetStatus(QStringLiteral("antes"));
        p->SetMensagemStatus(QStringLiteral("antes"));
        // Product 10 is on two lines, to show which of them receives the served quantity.
        for (int codigo : {10, 20, 10}) {
            auto l = std::make_unique<TItemPedido>();
            l->SetIdProduto(TIdProduto{codigo, QString()});
            p->Itens().push_back(std::move(l));
        }
        const TDateTime envio = Rtl::EncodeDate(2026, 12, 12) + Rtl::EncodeTime(10, 0, 0, 0);
        // A bad answer must change nothing, even when the faulty member is the last to be read.
        // The parser therefore has to check the whole answer before it writes to the order.
        if (c.Mensagem.empty()) {
            EXPECT_THROW(TEnvioDoPedido::ParseRespostaProcessamento(j, *p, envio), Exception) << c.Nome;
            EXPECT_EQ(S(p->Status()), "antes") << c.Nome;
            EXPECT_EQ(S(p->MensagemStatus()), "antes") << c.Nome;
            EXPECT_EQ(p->MvsControle(), 0) << c.Nome;
            EXPECT_EQ(p->DataEnvio(), 0) << c.Nome;
            EXPECT_EQ(p->Itens()[0]->QuantidadeAtendida(), 0) << c.Nome;
            return;
        }
        TEnvioDoPedido::ParseRespostaProcessamento(j, *p, envio);
        EXPECT_EQ(S(p->Status()), c.Status) << c.Nome;
        EXPECT_EQ(p->MvsControle(), c.Mvs) << c.Nome;
        EXPECT_EQ(S(p->MensagemStatus()), c.Mensagem) << c.Nome;
        if (c.Mvs > 0) {
            EXPECT_EQ(p->DataEnvio(), envio) << c.Nome;
            EXPECT_EQ(p->TotalProdutosProcessado().Raw(), 312) << c.Nome;
            EXPECT_EQ(p->TotalICMSSTProcessado().Raw(), 938) << c.Nome;
            EXPECT_EQ(p->TotalFreteProcessado().Raw(), 105000) << c.Nome;
            EXPECT_EQ(p->TotalOperacaoProcessado().Raw(), 1) << c.Nome;
            EXPECT_DOUBLE_EQ(p->Itens()[0]->QuantidadeAtendida(), 3) << c.Nome;
            // The line is found by product code, not by its position in the answer.
            EXPECT_DOUBLE_EQ(p->Itens()[1]->QuantidadeAtendida(), 2.5) << c.Nome;
            // The whole quantity of product 10 went to the first line that has it, so the second
            // stays at 0.
            EXPECT_DOUBLE_EQ(p->Itens()[2]->QuantidadeAtendida(), 0) << c.Nome;
        } else {
            // Without a control number the status and message are stored, but the send date,
            // totals and served quantities are not, so the order still counts as unsent.
            EXPECT_EQ(p->DataEnvio(), 0) << c.Nome;
            EXPECT_FALSE(p->TotaisInformados()) << c.Nome;
            EXPECT_EQ(p->Itens()[0]->QuantidadeAtendida(), 0) << c.Nome;
        }
    });
}

// Covers an order that the backend already had: the answer supplies the control number, but the
// date of the first send, 01/12, is not replaced by 12/12.
TEST(ParseRespostaProcessamentoTest, AnEarlierSendDateIsKept)
{
    std::unique_ptr<TPedidoDeVenda> p = TPedidoDeVendaFactory::Create();
    p->SetDataEnvio(Rtl::EncodeDate(2026, 12, 1));
    nlohmann::json j = RespostaImportado(5);
    j["importadoComSucesso"] = false;
    j["jaImportadoAnteriormente"] = true;
    TEnvioDoPedido::ParseRespostaProcessamento(j, *p, Rtl::EncodeDate(2026, 12, 12));
    EXPECT_EQ(p->DataEnvio(), Rtl::EncodeDate(2026, 12, 1));
    EXPECT_EQ(p->MvsControle(), 5);
    // A second answer with a control number cannot overwrite the first, and changes nothing.
    j["mvscontrole"] = 6;
    j["importadoComSucesso"] = true;
    j["clienteComBloqueio"] = true;
    // The status would turn to EmAnalise if the answer were applied. It stays Criado, so the
    // existing control number is checked before anything is written.
    EXPECT_THROW(TEnvioDoPedido::ParseRespostaProcessamento(j, *p, 0), Exception);
    EXPECT_EQ(S(p->Status()), "Criado");
    EXPECT_EQ(p->MvsControle(), 5);
}
