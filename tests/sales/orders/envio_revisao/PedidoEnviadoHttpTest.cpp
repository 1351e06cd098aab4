// Whether a failed call had reached the peer: what the sends above rely on to tell the user that an
// order or a return may have arrived although no answer said so.
#include "HttpPeer.h"
#include "Http.Errors.h"
#include "Http.Request.h"

#include <gtest/gtest.h>

#include <future>

namespace {

struct Desfecho {
    bool Tempo = false;      // EHttpTimeout rather than EHttpConnection
    bool Enviado = false;    // RequestSent()
    std::string Mensagem;
};

Desfecho Postar(const std::string &base, int timeoutMs)
{
    IRequestPtr r = TRequest::New();
    r->BaseURL(QString::fromStdString(base)).Resource(QStringLiteral("/pedido")).Timeout(timeoutMs);
    r->AddBody(QStringLiteral("PED_NUM    000001 : 1\r\n*\r\n"));
    try {
        r->Post();
    } catch (const EHttpTimeout &e) {
        return {true, e.RequestSent(), e.Message().toStdString()};
    } catch (const EHttpError &e) {
        return {false, e.RequestSent(), e.Message().toStdString()};
    }
    return {};
}

}  // namespace

// The peer holds the request past the call's time limit: the order had gone out.
TEST(PedidoEnviadoHttpTest, ATimeOutAfterTheRequestWentOutSaysItWentOut)
{
    HttpPeer peer;
    std::promise<void> solta;
    std::shared_future<void> liberada = solta.get_future().share();
    peer.Handle("POST", "/pedido", [liberada](const HttpRecordedRequest &) {
        liberada.wait();
        return HttpReply{200, "{}", "application/json"};
    });
    const Desfecho d = Postar(peer.BaseUrl(), 200);
    solta.set_value();
    EXPECT_TRUE(d.Tempo) << d.Mensagem;
    EXPECT_TRUE(d.Enviado) << d.Mensagem;
    EXPECT_EQ(d.Mensagem, "Tempo esgotado (200 ms) aguardando a resposta de " + peer.BaseUrl() + "/pedido");
    ASSERT_EQ(peer.Requests().size(), 1u);
    EXPECT_EQ(peer.Requests()[0].Body, "PED_NUM    000001 : 1\r\n*\r\n");
}

// Nobody listening: nothing went out.
TEST(PedidoEnviadoHttpTest, ARefusedConnectionSaysNothingWentOut)
{
    const std::string base = "http://127.0.0.1:" + std::to_string(PortaFechada());
    const Desfecho d = Postar(base, 5000);
    EXPECT_FALSE(d.Tempo);
    EXPECT_FALSE(d.Enviado);
    EXPECT_EQ(d.Mensagem, "Não foi possível conectar a " + base + "/pedido: conexão recusada ou servidor fora do ar");
}
