// A return request sent to a backend that refuses it or loses the answer, and a status answer that
// is about another order.
#include "../DevolucaoFixture.h"
#include "../PedidoFixture.h"
#include "TcpProxy.h"
#include "Tarvondo.AtualizacaoPedido.h"
#include "Tarvondo.Devolucao.UseCases.h"
#include "LinhaTest.h"

#include <QTest>

class DevolucaoFalhasTest : public DevolucaoTest {
protected:
    QString Csd(const TDevolucao &d, const char *coluna)
    {
        return Valor(QStringLiteral("SELECT %1 FROM CSD WHERE CONTROLE = %2").arg(QString::fromLatin1(coluna)).arg(d.Controle()));
    }
    // As the returns tab sends: a fresh copy for sending, then the send; the copy's status text.
    bool Enviar(int aControle, QString *aMensagemStatus = nullptr)
    {
        IDevolucaoUseCasesPtr casos = TDevolucaoUseCases::New(Sessao());
        std::unique_ptr<TDevolucao> copia = casos->ObterDevolucaoParaEnvio(aControle);
        const bool enviada = casos->EnviarDevolucao(*copia);
        if (aMensagemStatus) *aMensagemStatus = copia->MensagemStatus();
        return enviada;
    }
};

// A refusal shows the platform's reason when it gives one; the return stays unsent and goes out
// again later.
TEST_F(DevolucaoFalhasTest, ARefusalTellsThePlatformsReasonAndTheReturnCanGoAgain)
{
    std::unique_ptr<TDevolucao> d = NovaGravada();
    Linha(*d, 10, 2);
    struct Caso {
        const char *Nome;
        HttpReply Resposta;
        QString Motivo;
    };
    const std::vector<Caso> casos = {
        {"422 com o texto da plataforma", Json({{"error", "Solicitação fora do prazo de devolução."}}, 422),
         QStringLiteral("Solicitação fora do prazo de devolução.")},
        {"500 com corpo de texto", {500, "falhou", "text/plain", {}}, QStringLiteral("Internal Server Error")},
    };
    for (const Caso &c : casos) TestLinha::Rodar(c.Nome, [&] {
        Responder({c.Resposta});
        QString motivo;
        EXPECT_FALSE(Enviar(d->Controle(), &motivo)) << c.Nome;
        EXPECT_EQ(motivo, c.Motivo) << c.Nome;
        EXPECT_EQ(Csd(*d, "DATAENVIO"), QStringLiteral("<null>")) << c.Nome;
    });
    Responder({Json(Resposta(nlohmann::json::array({Elemento(10, nlohmann::json::array())})))});
    EXPECT_TRUE(Enviar(d->Controle()));
    EXPECT_NE(Csd(*d, "DATAENVIO"), QStringLiteral("<null>"));
}

// The answer lost after the backend had the request: the user is told it may have arrived, and
// nothing of it is stored.
TEST_F(DevolucaoFalhasTest, ALostAnswerIsToldAsSuchAndNothingIsStored)
{
    std::unique_ptr<TDevolucao> d = NovaGravada();
    Linha(*d, 10, 2);
    Responder({Json(Resposta(nlohmann::json::array({Elemento(10, nlohmann::json::array({{{"id", 1}}}))})))});
    TTcpProxy proxy(QStringLiteral("127.0.0.1"), FBackend.Peer().Port());
    FConfig->Gravar(Configuracoes::HostBackend, QStringLiteral("http://127.0.0.1:%1").arg(proxy.Port()));
    proxy.CutOnNextClientData(true);
    const std::string url = "http://127.0.0.1:" + std::to_string(proxy.Port()) + "/tarvondo/rma/autorizacao";
    EXPECT_EQ(Mensagem([&] { Enviar(d->Controle()); }),
              "Não foi possível enviar a devolução. A resposta de " + url
                  + " não chegou: o servidor fechou a conexão sem responder. A devolução pode ter sido recebida pela "
                    "plataforma: confira com a distribuidora antes de enviá-la de novo.");
    ASSERT_TRUE(QTest::qWaitFor([&] { return Envios() == 1; }));
    EXPECT_EQ(Csd(*d, "DATAENVIO"), QStringLiteral("<null>"));
    EXPECT_EQ(Linhas(QStringLiteral("CSDI_AUT")), 0);
}

class StatusDeOutroPedidoTest : public PedidoTest {};

// The backend answering the status of order 902 for order 901 changes nothing of 901.
TEST_F(StatusDeOutroPedidoTest, AStatusAnswerAboutAnotherOrderIsNotWrittenIntoThisOne)
{
    std::unique_ptr<TPedidoDeVenda> p = NovoPedidoGravado();
    p->SetDataEnvio(Dia(11));
    p->SetMvsControle(901);
    p->SetStatus(QStringLiteral("Criado"));
    Sessao().DAOEntidades()->PedidoDeVendaDAO()->Atualizar(*p);
    Responder("GET", "/pedido/901/status", 200,
              {{"mvscontrole", 902}, {"status", "Cancelado"}, {"dataAtualizacaoStatus", "12/12/2026 09:00"}, {"notaFiscal", 0}});
    TAtualizacaoStatusPedido(Sessao()).Atualizar(*p);
    EXPECT_EQ(S(p->Status()), "Criado");
    EXPECT_EQ(Valor(QStringLiteral("SELECT PED_STATUS FROM PED")), QStringLiteral("Criado"));
    EXPECT_EQ(Valor(QStringLiteral("SELECT MSG_STATUS FROM PED")), QString());
    EXPECT_EQ(Chamadas("GET", "/pedido/901/status"), 1);
}
