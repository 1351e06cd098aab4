// An order sent to a backend that fails: refusals, a lost answer, malformed answers, a second send.
#include "../PedidoFixture.h"
#include "SampleBackend.h"
#include "TcpProxy.h"
#include "Tarvondo.PedidoDeVenda.UseCases.h"
#include "Tarvondo.RequisicaoBackend.h"
#include "LinhaTest.h"

#include <QTest>

class EnvioPedidoFalhasTest : public PedidoTest {
protected:
    void SetUp() override
    {
        PedidoTest::SetUp();
        // Products downloaded this morning: the prices recalculated for sending are current.
        Exec({QStringLiteral("INSERT INTO SINCRONISMOS (NOMETABELA, STATUS, INICIO_EM) VALUES ('Produtos', 'Sucesso', '2026-12-12 08:00:00')")});
        NovoPedidoPronto();
    }

    // A stored order of customer 345 with a payment form and one item, ready to be sent.
    void NovoPedidoPronto()
    {
        FPedido = NovoPedidoGravado();
        FormaPagamento(*FPedido, 5);
        Item(*FPedido, 10, 2, 33.33, 30.83, Dia(12));
        Sessao().DAOEntidades()->PedidoDeVendaDAO()->Atualizar(*FPedido);
    }

    IPedidoDeVendaUseCasesPtr UseCases() { return TPedidoDeVendaUseCases::New(Sessao(), nullptr, Relogio()); }
    // The backend imports as the sample one does: a seller's order number is imported once.
    void BackendDeVerdade()
    {
        Amostra::ServirPedidos(FBackend.Peer(), {{10, {QStringLiteral("F-10"), 33.33, 100}}},
                               {{345, QStringLiteral("OFICINA SÃO JOÃO")}});
    }
    // The order as the user sends it from the list: a fresh copy, then the send.
    bool EnviarDaLista()
    {
        auto casos = UseCases();
        std::unique_ptr<TPedidoDeVenda> copia = casos->ObterPedidoParaEnvio(FPedido->IdPedido());
        const bool enviado = casos->EnviarPedido(*copia);
        FMensagemStatus = copia->MensagemStatus();
        return enviado;
    }
    QString Ped(const char *coluna)
    {
        return Valor(QStringLiteral("SELECT %1 FROM PED WHERE CONTROLE = %2").arg(QString::fromLatin1(coluna)).arg(FPedido->IdPedido().Controle));
    }
    int PostsPedido() { return Chamadas("POST", "/pedido"); }

    std::unique_ptr<TPedidoDeVenda> FPedido;
    QString FMensagemStatus;
};

// A refusal shows the platform's own reason when it gives one, else the status text; the order
// stays unsent in the file and goes out again when the backend takes it.
TEST_F(EnvioPedidoFalhasTest, ARefusedSendTellsThePlatformsReasonAndTheOrderCanGoAgain)
{
    struct Caso {
        const char *Nome;
        HttpReply Resposta;
        QString Motivo;
    };
    const std::vector<Caso> casos = {
        {"500 com corpo de texto", {500, "falhou no banco", "text/plain"}, QStringLiteral("Internal Server Error")},
        {"400 com o texto da plataforma", {400, R"({"error":"Cliente 345 com pendência financeira: pedido não aceito."})", "application/json"},
         QStringLiteral("Cliente 345 com pendência financeira: pedido não aceito.")},
        {"422 com erro vazio", {422, R"({"error":""})", "application/json"}, QStringLiteral("Unprocessable Entity")},
    };
    for (const Caso &c : casos) TestLinha::Rodar(c.Nome, [&] {
        FBackend.Peer().Script("POST", "/tarvondo/pedido", {c.Resposta});
        EXPECT_FALSE(EnviarDaLista()) << c.Nome;
        EXPECT_EQ(FMensagemStatus, c.Motivo) << c.Nome;
        EXPECT_EQ(Ped("PED_DATENV"), QStringLiteral("<null>")) << c.Nome;
        EXPECT_EQ(Ped("MVSCONTROLE"), QStringLiteral("0")) << c.Nome;
        EXPECT_EQ(Ped("MSG_STATUS"), c.Motivo) << c.Nome;
        EXPECT_NE(Ped("PED_DATFIN"), QStringLiteral("<null>")) << c.Nome;
    });
    BackendDeVerdade();
    EXPECT_TRUE(EnviarDaLista());
    EXPECT_EQ(Ped("MVSCONTROLE"), QStringLiteral("9001"));
    EXPECT_EQ(Ped("PED_STATUS"), QStringLiteral("Criado"));
}

// The backend took the order and the answer never came back (the link dropped, or the answer could
// not be read): the user is told the order may have arrived, the file keeps it unsent, and sending
// it again gives the order its control number without a second import.
TEST_F(EnvioPedidoFalhasTest, ALostAnswerIsToldAsSuchAndTheResendDoesNotDuplicate)
{
    struct Caso {
        const char *Nome;
        std::function<void(TTcpProxy &)> Falhar;
        std::string Motivo;  // between the prefix and the hint, with the address in place of %1
        bool Roteiro = true;  // the failing answer replaced the backend's route
    };
    const std::string podeTerChegado =
        " O pedido pode ter sido recebido pela plataforma: envie-o de novo para confirmar; um pedido já recebido não é duplicado.";
    const std::vector<Caso> casos = {
        {"conexão caída depois de recebido", [](TTcpProxy &p) { p.CutOnNextClientData(true); },
         "A resposta de %1 não chegou: o servidor fechou a conexão sem responder.", false},
        {"resposta vazia", [this](TTcpProxy &) { FBackend.Peer().Script("POST", "/tarvondo/pedido", {HttpReply{200, "", "application/json"}}); },
         "Resposta inesperada de %1: o conteúdo não é JSON válido (byte 1)."},
        {"resposta que não é JSON", [this](TTcpProxy &) { FBackend.Peer().Script("POST", "/tarvondo/pedido", {HttpReply{200, "<html>ok</html>", "text/html"}}); },
         "Resposta inesperada de %1: o conteúdo não é JSON válido (byte 1)."},
    };
    for (const Caso &c : casos) TestLinha::Rodar(c.Nome, [&] {
        NovoPedidoPronto();
        BackendDeVerdade();
        TTcpProxy proxy(QStringLiteral("127.0.0.1"), FBackend.Peer().Port());
        FConfig->Gravar(Configuracoes::HostBackend, QStringLiteral("http://127.0.0.1:%1").arg(proxy.Port()));
        const int antes = PostsPedido();
        c.Falhar(proxy);
        const std::string url = "http://127.0.0.1:" + std::to_string(proxy.Port()) + "/tarvondo/pedido";
        std::string motivo = c.Motivo;
        motivo.replace(motivo.find("%1"), 2, url);
        EXPECT_EQ(Mensagem([&] { EnviarDaLista(); }), "Não foi possível enviar o pedido. " + motivo + podeTerChegado);
        ASSERT_TRUE(QTest::qWaitFor([&] { return PostsPedido() == antes + 1; }));
        EXPECT_EQ(Ped("PED_DATENV"), QStringLiteral("<null>"));
        EXPECT_EQ(Ped("MVSCONTROLE"), QStringLiteral("0"));

        if (c.Roteiro) BackendDeVerdade();
        EXPECT_TRUE(EnviarDaLista());
        EXPECT_EQ(PostsPedido(), antes + 2);
        // 9001: the sample imports the lost-answer order once and answers the resend with that
        // import; a second import would have been 9002.
        EXPECT_EQ(Ped("MVSCONTROLE"), QStringLiteral("9001"));
        EXPECT_EQ(Ped("PED_STATUS"), QStringLiteral("Criado"));
        EXPECT_NE(Ped("PED_DATENV"), QStringLiteral("<null>"));
    });
}

// A backend that cannot be reached never had the order: the user is told so in Portuguese, without
// the hint that it may have arrived, and the order is sent whole once the backend is back.
TEST_F(EnvioPedidoFalhasTest, AnUnreachableBackendIsToldAsSuchAndTheOrderGoesLater)
{
    BackendDeVerdade();
    const int fechada = PortaFechada();
    FConfig->Gravar(Configuracoes::HostBackend, QStringLiteral("http://127.0.0.1:%1").arg(fechada));
    const std::string url = "http://127.0.0.1:" + std::to_string(fechada) + "/tarvondo/pedido";
    EXPECT_EQ(Mensagem([&] { EnviarDaLista(); }),
              "Não foi possível enviar o pedido. Não foi possível conectar a " + url + ": conexão recusada ou servidor fora do ar");
    EXPECT_EQ(Ped("PED_DATENV"), QStringLiteral("<null>"));
    EXPECT_EQ(PostsPedido(), 0);

    FConfig->Gravar(Configuracoes::HostBackend, Q(FBackend.BaseUrl()));
    EXPECT_TRUE(EnviarDaLista());
    EXPECT_EQ(Ped("MVSCONTROLE"), QStringLiteral("9001"));
}

// Sent asynchronously, the answer with the protocol lost: the resend gets a protocol of its own, and
// the backend answers it with the import of the first send, not a second import.
TEST_F(EnvioPedidoFalhasTest, AnAsynchronousResendAfterALostProtocolIsNotASecondImport)
{
    Sessao().ParametrosTarvondo().SetEnviarPedidoAssincrono(true);
    BackendDeVerdade();
    TTcpProxy proxy(QStringLiteral("127.0.0.1"), FBackend.Peer().Port());
    FConfig->Gravar(Configuracoes::HostBackend, QStringLiteral("http://127.0.0.1:%1").arg(proxy.Port()));
    proxy.CutOnNextClientData(true);
    const std::string m = Mensagem([&] { EnviarDaLista(); });
    EXPECT_NE(m.find("O pedido pode ter sido recebido pela plataforma"), std::string::npos) << m;
    ASSERT_TRUE(QTest::qWaitFor([&] { return Chamadas("POST", "/pedidoAssincrono") == 1; }));
    EXPECT_EQ(Ped("PED_DATENV"), QStringLiteral("<null>"));
    EXPECT_EQ(Ped("PROTOCOLOENVIO"), QStringLiteral("0"));

    EXPECT_TRUE(EnviarDaLista());
    EXPECT_EQ(Ped("PROTOCOLOENVIO"), QStringLiteral("2"));
    EXPECT_NE(Ped("PED_DATENV"), QStringLiteral("<null>"));
    IRequisicaoBackendPtr r = TRequisicaoBackend::New(Sessao());
    r->Request().Resource(QStringLiteral("/pedidoAssincrono/2/status"));
    const nlohmann::json resposta = r->Get()->JSONObject();
    EXPECT_EQ(resposta.at("mvscontrole"), 9001);
    EXPECT_EQ(resposta.at("jaImportadoAnteriormente"), true);
}
