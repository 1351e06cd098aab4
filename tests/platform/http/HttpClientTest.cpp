// The REST client against a real HTTP peer on 127.0.0.1.
#include "Http.Errors.h"
#include "Http.Json.h"
#include "Http.Request.h"
#include "HttpPeer.h"
#include "LinhaTest.h"
#include "RawHttpPeer.h"
#include "StreamPeer.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <thread>

namespace {

std::string S(const QString &s) { return s.toStdString(); }

std::string Gzip(const std::string &text)
{
    z_stream z{};
    deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    std::string out(text.size() + 128, '\0');
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(text.data()));
    z.avail_in = static_cast<uInt>(text.size());
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

class HttpClientTest : public ::testing::Test {
protected:
    IRequestPtr NovoPedido()
    {
        IRequestPtr r = TRequest::New();
        r->BaseURL(QString::fromStdString(FPeer.BaseUrl()));
        return r;
    }
    HttpRecordedRequest Unico()
    {
        const auto all = FPeer.Requests();
        EXPECT_EQ(all.size(), 1u);
        return all.empty() ? HttpRecordedRequest{} : all.front();
    }
    HttpPeer FPeer;
};

}  // namespace

TEST(HttpUrl, BaseResourceSuffixSegmentsAndParametersInOrder)
{
    const struct {
        const char *Base, *Resource, *Suffix;
        std::vector<std::pair<QString, QString>> Segments, Params;
        const char *Url;
    } casos[] = {
        {"https://h/tarvondo", "/pedido/{pedidoId}", "status", {{"pedidoId", "4711"}}, {}, "https://h/tarvondo/pedido/4711/status"},
        {"https://h/tarvondo", "/pedidoAssincrono/{protocolo}", "status", {{"PROTOCOLO", "9"}}, {}, "https://h/tarvondo/pedidoAssincrono/9/status"},
        {"https://h/registroTarvondo", "/cliente/cnpj/:cnpj/usuarios/:cpf", "", {{"cnpj", "11222333000181"}, {"cpf", "123"}}, {},
         "https://h/registroTarvondo/cliente/cnpj/11222333000181/usuarios/123"},
        // A segment stays one segment whatever it holds; an empty one stays empty.
        {"https://h/t", "/aceitarTermoDeUso/{md5}", "", {{"md5", "a/b?c"}}, {}, "https://h/t/aceitarTermoDeUso/a%2Fb%3Fc"},
        {"https://h/t", "/aceitarTermoDeUso/{md5}", "", {{"md5", ""}}, {}, "https://h/t/aceitarTermoDeUso/"},
        // ":cnpj" does not eat the start of a longer name.
        {"https://h", "/x/:cnpjx/:cnpj", "", {{"cnpj", "1"}}, {}, "https://h/x/:cnpjx/1"},
        {"https://h/t", "/reservaProduto/consultar", "", {}, {{"proCodigo", "10"}, {"venCodigo", "3"}, {"cliCodigo", "7"}},
         "https://h/t/reservaProduto/consultar?proCodigo=10&venCodigo=3&cliCodigo=7"},
        {"https://h/t", "/retorno/lista_arquivos?vencodigo=12", "", {}, {{"a b", "ç&="}},
         "https://h/t/retorno/lista_arquivos?vencodigo=12&a%20b=%C3%A7%26%3D"},
        {"https://h/t/", "login", "", {}, {}, "https://h/t/login"},
        {"https://h/t/", "/login", "", {}, {}, "https://h/t/login"},
        {"http://127.0.0.1:8080", "/json", "", {}, {}, "http://127.0.0.1:8080/json"},
    };
    for (const auto &c : casos) {
        IRequestPtr r = TRequest::New();
        r->BaseURL(QString::fromUtf8(c.Base)).Resource(QString::fromUtf8(c.Resource)).ResourceSuffix(QString::fromUtf8(c.Suffix));
        for (const auto &[n, v] : c.Segments) r->AddUrlSegment(n, v);
        for (const auto &[n, v] : c.Params) r->AddParam(n, v);
        EXPECT_EQ(S(r->FullUrl()), c.Url) << c.Resource;
    }
}

TEST_F(HttpClientTest, GetReachesThePathWithQueryOverHttp11)
{
    FPeer.Script("GET", "/t/pedido/5/status", {{200, R"({"ok":true})", "application/json", {}}});
    IResponsePtr r = NovoPedido()->Resource(QStringLiteral("/t/pedido/{id}")).ResourceSuffix(QStringLiteral("status"))
                         .AddUrlSegment(QStringLiteral("id"), QStringLiteral("5")).AddParam(QStringLiteral("x"), QStringLiteral("1")).Get();
    EXPECT_EQ(r->StatusCode(), 200);
    EXPECT_EQ(S(r->StatusText()), "OK");
    EXPECT_TRUE(r->JSONObject().at("ok").get<bool>());
    const HttpRecordedRequest req = Unico();
    EXPECT_EQ(req.Path, "/t/pedido/5/status");
    EXPECT_EQ(req.Query, "x=1");
    EXPECT_EQ(req.Version, "HTTP/1.1");
}

TEST_F(HttpClientTest, HeadersGoAsGivenWithBearerAndBasicAuthentication)
{
    FPeer.Script("GET", "/h", {{204, "", "text/plain", {}}});
    IRequestPtr r = NovoPedido();
    r->Resource(QStringLiteral("/h"))
        .AddHeader(QStringLiteral("X-App-Name"), QStringLiteral("Tarvondo"))
        .AddHeader(QStringLiteral("X-DataHora-Sincronismo"), QStringLiteral("30/12/1899 00:00:00"))
        .AddHeader(QStringLiteral("fileName"), QStringLiteral("PED 0001 ção.txt"))
        .AddHeader(QStringLiteral("X-Vazio"), QString())
        .Accept(QStringLiteral("*/*"))
        .TokenBearer(QStringLiteral("abc.def.ghi"));
    r->AddHeader(QStringLiteral("x-app-name"), QStringLiteral("Outro"));  // same name: replaces the value
    r->Get();
    HttpRecordedRequest req = Unico();
    EXPECT_EQ(req.Header("X-App-Name"), "Outro");
    EXPECT_EQ(req.Headers.count("X-App-Name"), 1u);
    EXPECT_EQ(req.Header("X-DataHora-Sincronismo"), "30/12/1899 00:00:00");
    EXPECT_EQ(req.Header("fileName"), "PED 0001 ção.txt");
    EXPECT_EQ(req.Headers.count("fileName"), 1u);  // the name keeps its letters
    EXPECT_EQ(req.Header("Accept"), "*/*");
    EXPECT_EQ(req.Header("Authorization"), "Bearer abc.def.ghi");

    FPeer.ClearRequests();
    IRequestPtr b = NovoPedido();
    b->Resource(QStringLiteral("/h")).BasicAuthentication(QStringLiteral("QuvaPordax"), QStringLiteral("Kelp##4719!")).Get();
    EXPECT_EQ(Unico().Header("Authorization"), "Basic UXV2YVBvcmRheDpLZWxwIyM0NzE5IQ==");

    // An empty bearer token sends no Authorization header at all.
    FPeer.ClearRequests();
    NovoPedido()->Resource(QStringLiteral("/h")).TokenBearer(QString()).Get();
    EXPECT_EQ(Unico().Headers.count("Authorization"), 0u);
}

TEST_F(HttpClientTest, LineBreaksInHeadersAreRefusedBeforeAnythingIsSent)
{
    const struct { QString Name, Value, Bearer; } casos[] = {
        {QStringLiteral("X-IP-Address"), QStringLiteral("1.2.3.4\r\nX-Admin: 1"), {}},
        {QStringLiteral("X-IP-Address"), QStringLiteral("1.2.3.4\nX-Admin: 1"), {}},
        {QStringLiteral("X-Bad\r\nX-Admin"), QStringLiteral("1"), {}},
        {QStringLiteral("X Bad"), QStringLiteral("1"), {}},
        {QStringLiteral("X-Ok"), QStringLiteral("1"), QStringLiteral("tok\r\nX-Admin: 1")},
    };
    for (const auto &c : casos) {
        IRequestPtr r = NovoPedido();
        r->Resource(QStringLiteral("/h")).AddHeader(c.Name, c.Value).TokenBearer(c.Bearer);
        try {
            r->Get();
            ADD_FAILURE() << "sent: " << S(c.Name);
        } catch (const EHttpInvalidRequest &e) {
            EXPECT_TRUE(e.Message().contains(QString::fromStdString(FPeer.BaseUrl()) + QStringLiteral("/h")));
            EXPECT_FALSE(e.Message().contains(QStringLiteral("X-Admin")));
        }
    }
    EXPECT_TRUE(FPeer.Requests().empty());
}

TEST_F(HttpClientTest, JsonTextBytesAndMultipartBodies)
{
    FPeer.Script("POST", "/b", {{200, "", "text/plain", {}}});
    FPeer.Script("PUT", "/b", {{200, "", "text/plain", {}}});

    NovoPedido()->Resource(QStringLiteral("/b")).AddBody(nlohmann::json{{"email", "ana@x"}, {"senha", "çã"}}).Post();
    HttpRecordedRequest req = Unico();
    EXPECT_EQ(req.Header("Content-Type"), "application/json");
    EXPECT_EQ(nlohmann::json::parse(req.Body), (nlohmann::json{{"email", "ana@x"}, {"senha", "çã"}}));

    FPeer.ClearRequests();
    NovoPedido()->Resource(QStringLiteral("/b")).ContentType(QStringLiteral("text/plain")).AddBody(QStringLiteral("L1\r\n*")).Post();
    req = Unico();
    EXPECT_EQ(req.Header("Content-Type"), "text/plain");
    EXPECT_EQ(req.Body, "L1\r\n*");

    FPeer.ClearRequests();
    NovoPedido()->Resource(QStringLiteral("/b")).AddBody(QByteArray("\x00\x01\x02", 3)).Put();
    req = Unico();
    EXPECT_EQ(req.Method, "PUT");
    EXPECT_EQ(req.Body, std::string("\x00\x01\x02", 3));

    // An empty POST is a body of length 0.
    FPeer.ClearRequests();
    NovoPedido()->Resource(QStringLiteral("/b")).Post();
    req = Unico();
    EXPECT_EQ(req.Header("Content-Length"), "0");
    EXPECT_EQ(req.Body, "");

    FPeer.ClearRequests();
    NovoPedido()
        ->Resource(QStringLiteral("/b"))
        .AddField(QStringLiteral("tipo"), QStringLiteral("FichaFinanceira"))
        .AddFile(QStringLiteral("arquivo"), QStringLiteral("ficha.txt"), QByteArray("conteúdo"), QStringLiteral("text/plain"))
        .Post();
    req = Unico();
    EXPECT_NE(req.Header("Content-Type").find("multipart/form-data; boundary="), std::string::npos);
    ASSERT_EQ(req.Parts.size(), 2u);
    std::sort(req.Parts.begin(), req.Parts.end(), [](const auto &a, const auto &b) { return a.Name < b.Name; });
    EXPECT_EQ(req.Parts[0].Name, "arquivo");
    EXPECT_EQ(req.Parts[0].FileName, "ficha.txt");
    EXPECT_EQ(req.Parts[0].ContentType, "text/plain");
    EXPECT_EQ(req.Parts[0].Content, "conteúdo");
    EXPECT_EQ(req.Parts[1].Name, "tipo");
    EXPECT_EQ(req.Parts[1].FileName, "");
    EXPECT_EQ(req.Parts[1].Content, "FichaFinanceira");
}

TEST_F(HttpClientTest, TimeOutIsItsOwnErrorWithTheUrlAndNoLimitWaits)
{
    // The reply waits for the test; the gate's own long limit lets it go when no time-out came.
    std::promise<void> solta;
    std::shared_future<void> portao = solta.get_future().share();
    FPeer.Handle("GET", "/lento", [portao](const HttpRecordedRequest &) {
        portao.wait_for(std::chrono::seconds(30));
        return HttpReply{200, "tarde", "text/plain", {}};
    });
    IRequestPtr r = NovoPedido();
    r->Resource(QStringLiteral("/lento")).Timeout(200);
    try {
        r->Get();
        ADD_FAILURE() << "no time-out";
    } catch (const EHttpTimeout &e) {
        EXPECT_EQ(S(e.Url()), FPeer.BaseUrl() + "/lento");
        EXPECT_TRUE(e.Message().contains(e.Url())) << S(e.Message());
    }
    EXPECT_EQ(FPeer.Requests().size(), 1u);  // it had reached the peer, whose reply still waits
    EXPECT_EQ(r->Timeout(), 200);  // the request is unchanged and can go again

    // Without a limit the call waits for a reply held until a call with a limit, sent meanwhile,
    // has timed out.
    std::promise<void> soltaSemLimite;
    std::shared_future<void> portaoSemLimite = soltaSemLimite.get_future().share();
    FPeer.Handle("GET", "/lento", [portaoSemLimite](const HttpRecordedRequest &) {
        portaoSemLimite.wait_for(std::chrono::seconds(30));
        return HttpReply{200, "tarde", "text/plain", {}};
    });
    solta.set_value();
    std::thread outra([&] {
        for (int i = 0; i < 3000 && FPeer.Requests().size() < 2; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_THROW(r->Get(), EHttpTimeout);
        soltaSemLimite.set_value();
    });
    IRequestPtr semLimite = NovoPedido();
    semLimite->Resource(QStringLiteral("/lento")).Timeout(-1);
    try {
        EXPECT_EQ(S(semLimite->Get()->Content()), "tarde");
    } catch (const std::exception &e) {
        ADD_FAILURE() << "the call without a limit failed: " << e.what();
    }
    outra.join();
    EXPECT_EQ(FPeer.Requests().size(), 3u);
    EXPECT_EQ(TRequest::New()->Timeout(), 30000);
}

// The stall limit counts the time without a byte, not the length of the call: a body that keeps
// coming slowly arrives whole, one that stops half way or never starts fails as a time-out.
TEST(HttpStallTest, ABodyThatStopsFailsAndOneThatKeepsComingArrives)
{
    StreamPeer peer;
    const std::string corpo(4000, 'x');
    StreamReply parado;
    parado.Body = corpo;
    parado.Piece = 500;
    parado.StallAfter = 1500;
    peer.Script("/parado", parado);
    StreamReply lento = parado;
    lento.StallAfter = std::string::npos;
    lento.PauseEachPieceMs = 300;  // 8 pieces: about 2.4 s in all, longer than the limit
    peer.Script("/lento", lento);

    auto pedido = [&](const char *caminho) {
        IRequestPtr r = TRequest::New();
        r->BaseURL(QString::fromStdString(peer.BaseUrl())).Resource(QString::fromLatin1(caminho)).Timeout(-1).StallTimeout(1000);
        return r;
    };
    const auto t0 = std::chrono::steady_clock::now();
    try {
        pedido("/parado")->Get();
        ADD_FAILURE() << "the stalled body arrived";
    } catch (const EHttpTimeout &e) {
        EXPECT_EQ(S(e.Url()), peer.BaseUrl() + "/parado");
        EXPECT_TRUE(e.Message().contains(QStringLiteral("1000 ms"))) << S(e.Message());
    }
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(10));
    EXPECT_EQ(peer.BytesSent("/parado"), 1500u);

    IRequestPtr r = pedido("/lento");
    EXPECT_EQ(r->StallTimeout(), 1000);
    EXPECT_EQ(r->Get()->Content().size(), 4000);
    EXPECT_EQ(TRequest::New()->StallTimeout(), 0);
}

// The floor rate: a body that trickles in below it fails as a time-out naming the address and the
// floor, whatever the other limits say; one that keeps above it arrives whole however long it takes,
// judged over window after window on the way.
TEST(HttpFloorTest, ABodyBelowTheFloorFailsAndOneAboveItArrives)
{
    StreamPeer peer;
    StreamReply gotejando;
    gotejando.Body = std::string(20000, 'x');
    gotejando.Piece = 1;
    gotejando.PauseEachPieceMs = 20;  // some 50 bytes a second at most: hours to the end
    peer.Script("/gotejando", gotejando);
    StreamReply lento;
    lento.Body = std::string(8000, 'x');
    lento.Piece = 500;
    lento.PauseEachPieceMs = 250;  // 16 pieces, 15 pauses: some 2000 bytes a second for nearly two windows
    peer.Script("/lento", lento);

    IRequestPtr r = TRequest::New();
    r->BaseURL(QString::fromStdString(peer.BaseUrl())).Resource(QStringLiteral("/gotejando")).Timeout(60000).StallTimeout(60000);
    r->LowSpeedLimit(1000, 2);
    EXPECT_EQ(r->LowSpeedBytesPerSecond(), 1000);
    EXPECT_EQ(r->LowSpeedSeconds(), 2);
    try {
        r->Get();
        ADD_FAILURE() << "the trickle arrived";
    } catch (const EHttpTimeout &e) {
        EXPECT_EQ(S(e.Url()), peer.BaseUrl() + "/gotejando");
        EXPECT_EQ(S(e.Message()), "A resposta de " + peer.BaseUrl() + "/gotejando ficou abaixo de 1000 bytes por segundo durante 2 segundos");
    }
    // It had begun to come and was cut off long before its end.
    EXPECT_GT(peer.BytesSent("/gotejando"), 0u);
    EXPECT_LT(peer.BytesSent("/gotejando"), 20000u);

    // Four times the floor, so only a floor that judges wrongly stops it; the peer's pauses alone
    // make it last longer than a window, so the floor has judged it by the end.
    IRequestPtr l = TRequest::New();
    l->BaseURL(QString::fromStdString(peer.BaseUrl())).Resource(QStringLiteral("/lento")).Timeout(-1).LowSpeedLimit(500, 2);
    const auto inicio = std::chrono::steady_clock::now();
    try {
        EXPECT_EQ(l->Get()->Content().size(), 8000);
    } catch (const std::exception &e) {
        ADD_FAILURE() << "the body above the floor failed: " << e.what();
    }
    EXPECT_GT(std::chrono::steady_clock::now() - inicio, std::chrono::seconds(2)) << "ended before a whole window";
    EXPECT_EQ(TRequest::New()->LowSpeedBytesPerSecond(), 0);
    EXPECT_EQ(TRequest::New()->LowSpeedSeconds(), 0);
}

// The floor's window starts at the first byte of the body that is the answer: a peer that thinks
// longer than a window before it answers is not below the floor, nor is the body after a redirect,
// however long ago the redirect's own body came. The peer answers only once the client has asked
// its floor, with no byte of that answer yet, more than a window after the request and after the
// redirect's body: a floor that counted from either has then already judged.
TEST(HttpFloorTest, TheWindowStartsAtTheFirstByteOfEachBody)
{
    using Relogio = std::chrono::steady_clock;
    constexpr auto janela = std::chrono::seconds(2);
    std::atomic<Relogio::rep> consulta{0};  // when the client last asked its floor
    std::atomic<int> chamadas{0};           // calls of the client that have ended
    std::atomic<int> respondidas{0};        // answers that waited for such a question
    const auto esperarConsulta = [&consulta, &chamadas, &respondidas, janela] {
        const auto chegada = Relogio::now();
        const int feitas = chamadas;
        const auto depois = [&] {
            return Relogio::time_point(Relogio::duration(consulta.load())) > chegada + janela + std::chrono::milliseconds(500);
        };
        // A client that gave up meanwhile waits for nothing more.
        while (!depois() && chamadas == feitas && Relogio::now() < chegada + std::chrono::seconds(30))
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (depois()) ++respondidas;
    };
    StreamPeer peer;
    StreamReply corpo;
    corpo.Body = std::string(6000, 'x');
    corpo.Piece = 500;
    corpo.PauseEachPieceMs = 200;  // some 2500 bytes a second, longer than a window
    corpo.BeforeAnswer = esperarConsulta;
    peer.Script("/pensando", corpo);
    peer.Script("/novo", corpo);
    StreamReply desvio = StreamReply::Text(302, "movido para /novo");  // a body the client counts
    desvio.Headers = {{"Location", "/novo"}};
    peer.Script("/velho", desvio);

    for (const char *caminho : {"/pensando", "/velho"}) TestLinha::Rodar(caminho, [&] {
        IRequestPtr r = TRequest::New();
        r->BaseURL(QString::fromStdString(peer.BaseUrl())).Resource(QString::fromLatin1(caminho)).Timeout(-1);
        r->LowSpeedLimit(1000, static_cast<int>(janela.count())).FollowRedirects(true);
        r->Interruption([&consulta] {
            consulta = Relogio::now().time_since_epoch().count();
            return false;
        });
        try {
            EXPECT_EQ(r->Get()->Content().size(), 6000);
        } catch (const std::exception &e) {
            ADD_FAILURE() << "the body above the floor failed: " << e.what();
        }
        ++chamadas;
    });
    EXPECT_EQ(respondidas, 2);
    EXPECT_EQ(peer.Requests("/novo").size(), 1u);
}

namespace {
std::atomic<bool> pararTodas{false};
bool PararTodas() { return pararTodas.load(); }
// The stop of every request, not asked yet, for the scope of a test.
struct TParadaGeral {
    TParadaGeral()
    {
        pararTodas = false;
        TRequest::InterruptAllWhen(&PararTodas);
    }
    ~TParadaGeral() { TRequest::InterruptAllWhen(nullptr); }
};
}  // namespace

// Another thread ends a call that waits for a body that no longer comes: it stops with its own
// error once asked, long before any limit of its own. Asked through the call's own request, or
// through every request at once, as a program's end asks a call that it does not hold.
TEST(HttpInterruptionTest, ACallWaitingForItsBodyStopsWhenAsked)
{
    for (const bool todas : {false, true}) TestLinha::Rodar(todas ? "every request" : "its request", [&] {
        StreamPeer peer;
        StreamReply parado;
        parado.Body = std::string(4000, 'x');
        parado.Piece = 100;
        parado.StallAfter = 100;
        peer.Script("/parado", parado);
        std::atomic<bool> parar{false};
        const TParadaGeral paradaGeral;
        std::thread pedir([&] {
            // Once the peer has sent what it will send, the call can only wait.
            for (int i = 0; i < 3000 && peer.BytesSent("/parado") < 100; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            (todas ? pararTodas : parar) = true;
        });
        IRequestPtr r = TRequest::New();
        r->BaseURL(QString::fromStdString(peer.BaseUrl())).Resource(QStringLiteral("/parado")).Timeout(-1).StallTimeout(60000);
        if (!todas) r->Interruption([&] { return parar.load(); });
        try {
            r->Get();
            ADD_FAILURE() << "the call ended without its body";
        } catch (const EHttpInterrupted &e) {
            EXPECT_EQ(S(e.Url()), peer.BaseUrl() + "/parado");
            EXPECT_EQ(S(e.Message()), "A chamada a " + peer.BaseUrl() + "/parado foi interrompida");
            EXPECT_TRUE(e.RequestSent());
        } catch (const std::exception &e) {
            ADD_FAILURE() << "not an interruption: " << e.what();
        }
        pedir.join();
        EXPECT_TRUE(parar || pararTodas);
    });
}

// A request with a stop of its own is left to whoever holds that stop (a thread that ends its run
// its own way): the stop of every request does not cut its call.
TEST(HttpInterruptionTest, ACallWithAStopOfItsOwnIsLeftToIt)
{
    StreamPeer peer;
    peer.Script("/pronto", StreamReply::Text(200, "pronto"));
    const TParadaGeral paradaGeral;
    pararTodas = true;
    IRequestPtr r = TRequest::New();
    r->BaseURL(QString::fromStdString(peer.BaseUrl())).Resource(QStringLiteral("/pronto"));
    r->Interruption([] { return false; });
    EXPECT_EQ(S(r->Get()->Content()), "pronto");
    EXPECT_THROW(TRequest::New()->BaseURL(QString::fromStdString(peer.BaseUrl())).Resource(QStringLiteral("/pronto")).Get(),
                 EHttpInterrupted);
}

TEST_F(HttpClientTest, ConnectionFailureIsItsOwnErrorWithTheUrl)
{
    const QString url = QStringLiteral("http://127.0.0.1:%1/tarvondo").arg(PortaFechada());
    IRequestPtr r = TRequest::New();
    r->BaseURL(url).Resource(QStringLiteral("/login"));
    try {
        r->Post();
        ADD_FAILURE() << "connected";
    } catch (const EHttpConnection &e) {
        EXPECT_EQ(e.Url(), url + QStringLiteral("/login"));
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Não foi possível conectar a %1/login: ").arg(url)))
            << S(e.Message());
    }
    EXPECT_THROW(TRequest::New()->BaseURL(QStringLiteral("ftp://127.0.0.1/x")).Get(), EHttpInvalidRequest);
}

// A peer that answered and then closed in the middle of the body was reached: the text says the
// reply broke off, not that no connection was made.
TEST(HttpCutTest, AReplyCutMidBodySaysSo)
{
    StreamPeer peer;
    StreamReply cortada;
    cortada.Body = std::string(20000, 'x');
    cortada.Piece = 1000;
    cortada.CloseAfter = 2000;
    peer.Script("/cortada", cortada);
    const QString url = QString::fromStdString(peer.BaseUrl()) + QStringLiteral("/cortada");
    try {
        TRequest::New()->BaseURL(QString::fromStdString(peer.BaseUrl())).Resource(QStringLiteral("/cortada")).Get();
        ADD_FAILURE() << "the cut body arrived";
    } catch (const EHttpConnection &e) {
        EXPECT_EQ(e.Url(), url);
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("A resposta de %1 foi interrompida: ").arg(url)))
            << S(e.Message());
    }
}

TEST_F(HttpClientTest, ReplyThatIsNotWhatTheCallerExpects)
{
    FPeer.Script("GET", "/html", {{200, "<html>proxy error</html>", "text/html", {}}});
    FPeer.Script("GET", "/lista", {{200, "[1,2]", "application/json", {}}});
    FPeer.Script("GET", "/obj", {{200, R"({"token":5,"n":1.5,"i":7,"b":true,"t":"x"})", "application/json", {}}});

    IResponsePtr html = NovoPedido()->Resource(QStringLiteral("/html")).Get();
    EXPECT_EQ(html->StatusCode(), 200);
    try {
        html->JSONValue();
        ADD_FAILURE();
    } catch (const EHttpReply &e) {
        EXPECT_TRUE(e.Message().contains(QString::fromStdString(FPeer.BaseUrl() + "/html"))) << S(e.Message());
        EXPECT_FALSE(e.Message().contains(QStringLiteral("proxy")));  // the body is not quoted
    }
    EXPECT_EQ(S(html->Content()), "<html>proxy error</html>");  // the answer itself is intact

    IResponsePtr lista = NovoPedido()->Resource(QStringLiteral("/lista")).Get();
    EXPECT_EQ(lista->JSONValue().size(), 2u);
    EXPECT_THROW(lista->JSONObject(), EHttpReply);

    IResponsePtr obj = NovoPedido()->Resource(QStringLiteral("/obj")).Get();
    const nlohmann::json &o = obj->JSONObject();
    EXPECT_EQ(HttpJson::Integer(o, "i", obj->Url()), 7);
    EXPECT_EQ(HttpJson::Number(o, "n", obj->Url()), 1.5);
    EXPECT_TRUE(HttpJson::Boolean(o, "b", obj->Url()));
    EXPECT_EQ(S(HttpJson::Text(o, "t", obj->Url())), "x");
    const struct { const char *Member; const char *Why; } erros[] = {
        {"ausente", "está ausente"}, {"token", "não é um texto"}};
    for (const auto &e : erros) {
        try {
            HttpJson::Text(o, e.Member, obj->Url());
            ADD_FAILURE() << e.Member;
        } catch (const EHttpReply &x) {
            EXPECT_TRUE(x.Message().contains(QString::fromUtf8(e.Member))) << S(x.Message());
            EXPECT_TRUE(x.Message().contains(QString::fromUtf8(e.Why))) << S(x.Message());
            EXPECT_TRUE(x.Message().contains(obj->Url()));
        }
    }
    EXPECT_THROW(HttpJson::Integer(o, "n", obj->Url()), EHttpReply);
    EXPECT_THROW(HttpJson::Boolean(o, "i", obj->Url()), EHttpReply);
}

TEST_F(HttpClientTest, GzipIsAskedForAndUndone)
{
    const std::string texto(5000, 'a');
    FPeer.Handle("GET", "/z", [&](const HttpRecordedRequest &r) {
        if (r.Header("Accept-Encoding") != "gzip") return HttpReply{400, "sem gzip", "text/plain", {}};
        return HttpReply{200, Gzip(texto), "text/plain", {{"Content-Encoding", "gzip"}}};
    });
    IResponsePtr r = NovoPedido()->Resource(QStringLiteral("/z")).AcceptEncoding(QStringLiteral("gzip")).Get();
    EXPECT_EQ(r->StatusCode(), 200);
    EXPECT_EQ(r->RawBytes().toStdString(), texto);
    EXPECT_EQ(S(r->Header(QStringLiteral("content-encoding"))), "gzip");
}

TEST_F(HttpClientTest, TextFollowsTheCharsetOfTheAnswerOrTheFallback)
{
    const QString acentos = QStringLiteral("Peças €");
    const struct { const char *Type; QByteArray Bytes; const char *Fallback; QString Text; } casos[] = {
        {"text/plain; charset=utf-8", acentos.toUtf8(), "", acentos},
        {"text/plain; charset=\"UTF-8\"", acentos.toUtf8(), "", acentos},
        {"text/plain; charset=windows-1252", QByteArray("Pe\xe7" "as \x80"), "", acentos},
        {"text/plain;charset=ISO-8859-1", QByteArray("Pe\xe7" "as"), "", QStringLiteral("Peças")},
        {"text/plain", acentos.toUtf8(), "", acentos},
        {"application/octet-stream", QByteArray("\xe7\x80"), "raw", QString(QChar(0xe7)) + QChar(0x80)},
    };
    int n = 0;
    for (const auto &c : casos) {
        const std::string path = "/c" + std::to_string(n++);
        FPeer.Script("GET", path, {{200, c.Bytes.toStdString(), c.Type, {}}});
        IResponsePtr r = NovoPedido()->Resource(QString::fromStdString(path)).FallbackCharsetEncoding(QString::fromUtf8(c.Fallback)).Get();
        EXPECT_EQ(r->Content(), c.Text) << c.Type;
        EXPECT_EQ(r->RawBytes(), c.Bytes) << c.Type;
        // The start of the text: a character that the limit cuts is left out, never half shown.
        for (qsizetype k = 0; k < c.Bytes.size(); ++k)
            EXPECT_TRUE(c.Text.startsWith(r->ContentStart(k))) << c.Type << ", " << k << " bytes";
        EXPECT_EQ(r->ContentStart(c.Bytes.size() - 1), c.Text.chopped(1)) << c.Type;
        EXPECT_EQ(r->ContentStart(c.Bytes.size()), c.Text) << c.Type;
    }
}

TEST_F(HttpClientTest, StatusTextAndHeadersOfTheAnswer)
{
    FPeer.Script("POST", "/s", {{401, R"({"error":"x"})", "application/json", {{"X-DataHora-Sincronismo", "13/12/2026 10:00:00"}}},
                               {404, "", "text/plain", {}},
                               {500, "", "text/plain", {}}});
    IRequestPtr r = NovoPedido();
    r->Resource(QStringLiteral("/s"));
    IResponsePtr a = r->Post();  // one request object sent three times
    IResponsePtr b = r->Post();
    IResponsePtr c = r->Post();
    EXPECT_EQ(a->StatusCode(), 401);
    EXPECT_EQ(S(a->StatusText()), "Unauthorized");
    EXPECT_EQ(S(a->Header(QStringLiteral("x-datahora-sincronismo"))), "13/12/2026 10:00:00");
    EXPECT_TRUE(a->HasHeader(QStringLiteral("Content-Type")));
    EXPECT_FALSE(a->HasHeader(QStringLiteral("X-Nada")));
    EXPECT_EQ(S(b->StatusText()), "Not Found");
    EXPECT_EQ(S(c->StatusText()), "Internal Server Error");
    EXPECT_EQ(FPeer.Requests().size(), 3u);
}

TEST_F(HttpClientTest, BodySinkTakesTheBodyChunkByChunk)
{
    const std::string grande(300000, 'x');
    FPeer.Script("GET", "/grande", {{200, grande, "application/octet-stream", {}}});
    std::string recebido;
    int pedacos = 0;
    IResponsePtr r = NovoPedido()
                         ->Resource(QStringLiteral("/grande"))
                         .BodySink([&](const char *d, size_t n) { recebido.append(d, n); ++pedacos; })
                         .Get();
    EXPECT_EQ(recebido, grande);
    EXPECT_GT(pedacos, 1);
    EXPECT_TRUE(r->RawBytes().isEmpty());

    // A sink that fails stops the transfer with a connection-side error naming the URL.
    EXPECT_THROW(NovoPedido()->Resource(QStringLiteral("/grande")).BodySink([](const char *, size_t) {
        throw std::runtime_error("disco cheio");
    }).Get(), EHttpConnection);
}

TEST_F(HttpClientTest, WorkerThreadsEachWithTheirOwnRequest)
{
    FPeer.Handle("GET", "/eco", [](const HttpRecordedRequest &r) { return HttpReply{200, r.Query, "text/plain", {}}; });
    std::atomic<int> certos{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 10; ++i) {
                IRequestPtr r = NovoPedido();
                const QString v = QString::number(t * 100 + i);
                if (r->Resource(QStringLiteral("/eco")).AddParam(QStringLiteral("v"), v).Get()->Content() == QStringLiteral("v=") + v)
                    ++certos;
            }
        });
    for (auto &th : threads) th.join();
    EXPECT_EQ(certos, 60);
}

TEST(HttpWire, HeaderLinesGoExactlyAsGivenAndInOrder)
{
    RawHttpPeer peer;
    IRequestPtr r = TRequest::New();
    r->BaseURL(QString::fromStdString(peer.BaseUrl()))
        .Resource(QStringLiteral("/w"))
        .AcceptEncoding(QStringLiteral("gzip"))
        .TokenBearer(QStringLiteral("t.o.k"))
        .AddHeader(QStringLiteral("X-App-Name"), QStringLiteral("Tarvondo"))
        .AddHeader(QStringLiteral("X-IP-Address"), QStringLiteral("Desconhecido"))
        .AddHeader(QStringLiteral("x-lower"), QStringLiteral("  a%41b ç  "))
        .AddHeader(QStringLiteral("X-App-Secret"), QStringLiteral("!#$%&'*+-.^_`|~9"))
        .AddBody(nlohmann::json{{"a", 1}});
    EXPECT_EQ(r->Post()->StatusCode(), 200);
    const auto reqs = peer.Requests();
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(reqs[0].RequestLine, "POST /w HTTP/1.1");
    std::vector<std::string> nossas;
    for (const std::string &l : reqs[0].HeaderLines)
        if (l.rfind("X-", 0) == 0 || l.rfind("x-", 0) == 0 || l.rfind("Authorization", 0) == 0 ||
            l.rfind("Accept-Encoding", 0) == 0 || l.rfind("Content-Type", 0) == 0)
            nossas.push_back(l);
    EXPECT_EQ(nossas, (std::vector<std::string>{"Accept-Encoding: gzip", "Content-Type: application/json",
                                                "Authorization: Bearer t.o.k", "X-App-Name: Tarvondo",
                                                "X-IP-Address: Desconhecido", "x-lower:   a%41b ç  ",
                                                "X-App-Secret: !#$%&'*+-.^_`|~9"}));
    EXPECT_EQ(reqs[0].Body, R"({"a":1})");
}

TEST_F(HttpClientTest, RedirectsAreTheAnswerUnlessFollowingIsSwitchedOn)
{
    FPeer.Script("GET", "/velho", {{302, "movido", "text/plain", {{"Location", "/novo"}}}});
    FPeer.Script("GET", "/novo", {{204, "", "text/plain", {}}});
    IRequestPtr r = NovoPedido();
    r->Resource(QStringLiteral("/velho"));
    EXPECT_FALSE(r->FollowRedirects());
    EXPECT_EQ(r->Get()->StatusCode(), 302);
    EXPECT_EQ(FPeer.Requests().size(), 1u);

    FPeer.ClearRequests();
    EXPECT_EQ(r->FollowRedirects(true).Get()->StatusCode(), 204);
    const auto pedidos = FPeer.Requests();
    ASSERT_EQ(pedidos.size(), 2u);
    EXPECT_EQ(pedidos[1].Path, "/novo");

    // A redirect to anything but http or https is refused, not followed.
    FPeer.Script("GET", "/arquivo", {{302, "", "text/plain", {{"Location", "file:///etc/passwd"}}}});
    r->Resource(QStringLiteral("/arquivo"));
    EXPECT_ANY_THROW(r->Get());
}

// A body without end fails at the request's ceiling, kept in the answer or handed to a sink, and the
// client stops taking it there: the peer gets rid of no more than the ceiling and what the sockets
// between them hold, far below what it would send a client that never stops.
TEST(HttpCeilingTest, AnEndlessBodyFailsAtTheCeilingAndIsNoLongerTaken)
{
    constexpr qint64 mib = 1024 * 1024;
    EXPECT_EQ(TRequest::New()->MaxBodySize(), 32 * mib);
    StreamPeer peer;
    StreamReply semFim;
    semFim.Endless = true;
    semFim.Body = std::string(64 * 1024, 'x');
    semFim.ContentType = "application/json";
    struct Caso {
        std::string Caminho;
        qint64 Teto;  // 0: the default
        bool Sink;
        QString Limite;
    };
    for (const Caso &c : {Caso{"/login", 0, false, QStringLiteral("32 MiB")}, Caso{"/clientes", mib, false, QStringLiteral("1 MiB")},
                          Caso{"/produtos", 3 * mib + 5, true, QStringLiteral("3145733 bytes")}}) {
        SCOPED_TRACE(c.Caminho);
        peer.Script(c.Caminho, semFim);
        IRequestPtr r = TRequest::New();
        r->BaseURL(QString::fromStdString(peer.BaseUrl())).Resource(QString::fromStdString(c.Caminho)).Timeout(-1);
        if (c.Teto) r->MaxBodySize(c.Teto);
        qint64 afundados = 0;
        if (c.Sink) r->BodySink([&](const char *, size_t n) { afundados += static_cast<qint64>(n); });
        const QString url = QString::fromStdString(peer.BaseUrl() + c.Caminho);
        try {
            r->Get();
            ADD_FAILURE() << "the endless body was taken";
        } catch (const EHttpTooLarge &e) {
            EXPECT_EQ(e.Url(), url);
            EXPECT_EQ(e.Message(), QStringLiteral("A resposta de %1 passou do limite de %2").arg(url, c.Limite));
        }
        EXPECT_LE(afundados, r->MaxBodySize());
        EXPECT_LT(peer.BytesSent(c.Caminho), static_cast<size_t>(r->MaxBodySize() + 64 * mib));
    }
}

// The ceiling counts the body as the caller gets it: a length exactly at it arrives, one byte more
// does not, and a small compressed body that grows past it when undone fails too.
TEST_F(HttpClientTest, TheCeilingCountsTheBodyAsTheCallerGetsIt)
{
    constexpr qint64 teto = 1024 * 1024;
    FPeer.Script("GET", "/justo", {{200, std::string(teto, 'a'), "text/plain", {}}});
    FPeer.Script("GET", "/passa", {{200, std::string(teto + 1, 'a'), "text/plain", {}}});
    FPeer.Script("GET", "/bomba", {{200, Gzip(std::string(20 * teto, 'a')), "text/plain", {{"Content-Encoding", "gzip"}}}});
    EXPECT_EQ(NovoPedido()->Resource(QStringLiteral("/justo")).MaxBodySize(teto).Get()->RawBytes().size(), teto);
    EXPECT_THROW(NovoPedido()->Resource(QStringLiteral("/passa")).MaxBodySize(teto).Get(), EHttpTooLarge);
    EXPECT_THROW(NovoPedido()->Resource(QStringLiteral("/bomba")).AcceptEncoding(QStringLiteral("gzip")).MaxBodySize(teto).Get(),
                 EHttpTooLarge);
}
