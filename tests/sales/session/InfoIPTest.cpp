// The public IP look-up and what of it reaches the backend headers.
#include "SessaoFixture.h"

#include "LinhaTest.h"
#include "SilentPeer.h"
#include "Tarvondo.RequisicaoBackend.h"
#include "Tarvondo.Servicos.h"

#include <QElapsedTimer>
#include <QTest>
#include <future>
#include <sys/socket.h>

TEST(InfoIP, ReadsTheMembersOfTheAnswer)
{
    TIPInfo i;
    EXPECT_TRUE(TMyIP::Ler(QStringLiteral(R"({"status":"success","query":"203.0.113.7","lat":-23.5,"lon":-46.6})"), i));
    EXPECT_EQ(i.IPAddress, QStringLiteral("203.0.113.7"));
    EXPECT_DOUBLE_EQ(i.lat, -23.5);
    EXPECT_DOUBLE_EQ(i.lon, -46.6);
    EXPECT_TRUE(i.city.isEmpty());
    EXPECT_TRUE(i.country.isEmpty());

    EXPECT_FALSE(TMyIP::Ler(QStringLiteral(R"({"status":"fail","message":"private range","query":"10.0.0.1"})"), i));
    EXPECT_EQ(i.IPAddress, QStringLiteral("10.0.0.1"));
    EXPECT_EQ(i.status, QStringLiteral("fail"));

    const QString completo = QStringLiteral(
        R"({"status":"success","country":"Brasil","countyCode":"BR","region":"SP","regionName":"São Paulo",)"
        R"("city":"Campinas","zip":"13000","lat":-22.9,"lon":-47.06,"timezone":"America/Sao_Paulo","isp":"ISP",)"
        R"("org":"Org","as":"AS123 X","query":"2001:db8::1"})");
    EXPECT_TRUE(TMyIP::Ler(completo, i));
    EXPECT_EQ(i.regionName, QStringLiteral("São Paulo"));
    EXPECT_EQ(i.countyCode, QStringLiteral("BR"));
    EXPECT_EQ(i.aAs, QStringLiteral("AS123 X"));
    EXPECT_EQ(i.Isp, QStringLiteral("ISP"));
    EXPECT_EQ(i.zip, QStringLiteral("13000"));
    EXPECT_EQ(i.timezone, QStringLiteral("America/Sao_Paulo"));
    EXPECT_EQ(i.IPAddress, QStringLiteral("2001:db8::1"));

    // Every token counts, nested ones included, the later value winning.
    EXPECT_TRUE(TMyIP::Ler(QStringLiteral(R"({"query":"1.1.1.1","x":{"query":"2.2.2.2"},"status":"success"})"), i));
    EXPECT_EQ(i.IPAddress, QStringLiteral("2.2.2.2"));
    // Names are case-sensitive.
    EXPECT_FALSE(TMyIP::Ler(QStringLiteral(R"({"Status":"success","query":"1.1.1.1"})"), i));
}

TEST(InfoIP, HostileOrBrokenAnswersAreAFailedLookUp)
{
    const QString ruins[] = {
        QStringLiteral("<html>502 Bad Gateway</html>"),
        QString(),
        QStringLiteral(R"({"status":"success","query":"1.2.3.4\r\nX-Admin: 1"})"),
        QStringLiteral(R"({"status":"success","query":"1.2.3.4 "})"),
        QStringLiteral(R"({"status":"success","query":"evil.example"})"),
        QStringLiteral(R"({"status":"success","query":"999.1.1.1"})"),
        QStringLiteral(R"({"status":"success","query":""})"),
        QStringLiteral(R"({"status":"success"})"),
        QStringLiteral(R"({"status":"success","query":7})"),
        QStringLiteral(R"({"status":"success","query":"fe80::1%eth0"})"),
        QStringLiteral(R"({"status":"success","query":"1.2.3.4"})") + QStringLiteral("lixo"),
    };
    for (const QString &r : ruins) {
        TIPInfo i;
        EXPECT_FALSE(TMyIP::Ler(r, i)) << S(r);
    }
    const QString bons[] = {QStringLiteral("203.0.113.7"), QStringLiteral("2001:db8::1"), QStringLiteral("::ffff:1.2.3.4")};
    for (const QString &b : bons) EXPECT_TRUE(TMyIP::EnderecoIPValido(b)) << S(b);
}

namespace {

std::string RespostaIPBruta(const std::string &corpo)
{
    return "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(corpo.size()) +
           "\r\nConnection: close\r\n\r\n" + corpo;
}

}  // namespace

class InfoIPPeerTest : public SessaoTest {
protected:
    QString Url() const { return Q(FBackend.BaseUrl()); }
    QString UrlMorta() const { return QStringLiteral("http://127.0.0.1:1"); }
    QString IPDoCabecalho()
    {
        FBackend.Peer().Script("GET", "/tarvondo/eco", {{200, "", "text/plain", {}}});
        FBackend.Peer().ClearRequests();
        IRequisicaoBackendPtr r = TRequisicaoBackend::New(Sessao());
        r->Request().Resource(QStringLiteral("/eco"));
        r->Get();
        const auto p = FBackend.Pedidos("GET", "/tarvondo/eco");
        return p.empty() ? QStringLiteral("<none>") : Q(p.front().Header("X-IP-Address"));
    }
};

TEST_F(InfoIPPeerTest, FallsBackOnTheLastAnswerOfTheRun)
{
    TIPInfo i;
    EXPECT_FALSE(TMyIP::GetInfo(i, UrlMorta()));  // never answered in this run
    EXPECT_TRUE(i.IPAddress.isEmpty());
    EXPECT_TRUE(TMyIP::GetInfo(i, Url()));
    EXPECT_EQ(i.IPAddress, QStringLiteral("203.0.113.7"));
    EXPECT_EQ(i.country, QStringLiteral("Brasil"));
    TIPInfo j;
    EXPECT_TRUE(TMyIP::GetInfo(j, UrlMorta()));  // the service went away: the last answer stands
    EXPECT_EQ(j.IPAddress, QStringLiteral("203.0.113.7"));

    // A status other than 200 still carries the answer that is read.
    FBackend.SetRespostaIP({429, R"({"status":"success","query":"198.51.100.2"})", "application/json", {}});
    EXPECT_TRUE(TMyIP::GetInfo(j, Url()));
    EXPECT_EQ(j.IPAddress, QStringLiteral("198.51.100.2"));
}

// An answer that was not JSON used to raise out of the wrapper's construction, and kept doing so
// for every later request of the run; now it is as no answer: it spoils nothing, the good answer of
// before stands, and the service is not asked again for a while.
TEST_F(InfoIPPeerTest, AnAnswerThatIsNotJsonNeverStopsARequest)
{
    TIPInfo i;
    EXPECT_TRUE(TMyIP::GetInfo(i, Url()));
    FBackend.SetRespostaIP({200, "<html>proxy</html>", "text/html", {}});
    EXPECT_TRUE(TMyIP::GetInfo(i, Url()));
    EXPECT_EQ(i.IPAddress, QStringLiteral("203.0.113.7"));
    EXPECT_EQ(IPDoCabecalho(), QStringLiteral("203.0.113.7"));
    EXPECT_EQ(FBackend.Contar("GET", "/json"), 0) << "asked again while resting";
    // The good answer of before is still the last one when the service goes away.
    EXPECT_TRUE(TMyIP::GetInfo(i, UrlMorta()));
    EXPECT_EQ(i.IPAddress, QStringLiteral("203.0.113.7"));
}

// A rest that never ended would put the last answer (or "Desconhecido") into every request until the
// program restarts: the service is asked again once the rest is over, on a clock of the test's.
// Whatever the reader does not take is no answer: JSON that carries no address (the service's
// "fail", a proxy's error page, an array) replaced the good address of before and never made the
// service rest; an answer nested a million deep did so too, read whole on every look-up.
TEST_F(InfoIPPeerTest, AServiceThatFailedIsAskedAgainOnceItsRestIsOver)
{
    auto agora = std::chrono::steady_clock::now();
    TMyIP::UsarRelogio([&agora] { return agora; });
    struct TRelogioDeVolta {
        ~TRelogioDeVolta() { TMyIP::UsarRelogio({}); }
    } deVolta;
    // An address the reader would take, were it not a million levels down.
    const std::string fundo = std::string(1000000, '[') + R"({"status":"success","query":"198.51.100.9"})" +
                              std::string(1000000, ']');
    const struct {
        const char *Nome;
        std::string Resposta;  // empty: it never answers
    } casos[] = {
        {"not JSON", RespostaIPBruta("<html>proxy</html>")},
        {"no answer", {}},
        {"the service's fail", RespostaIPBruta(R"({"status":"fail","message":"private range","query":"10.0.0.1"})")},
        {"a proxy's JSON error page", RespostaIPBruta(R"({"error":{"code":502,"message":"Bad Gateway"}})")},
        {"an array", RespostaIPBruta(R"(["success","198.51.100.9"])")},
        {"a million levels deep", RespostaIPBruta(fundo)},
    };
    for (const auto &c : casos) TestLinha::Rodar(c.Nome, [&] {
        TMyIP::LimparUltimaResposta();
        TIPInfo i;
        ASSERT_TRUE(TMyIP::GetInfo(i, Url()));
        SilentPeer ip(c.Resposta);
        const auto perguntas = [&ip] { return ip.Answered() + ip.Held(); };
        const QString url = Q(ip.BaseUrl());
        // Short where nothing answers; where something does, what it sent is read whatever the load.
        const int limite = c.Resposta.empty() ? 1000 : 60000;
        EXPECT_TRUE(TMyIP::GetInfo(i, url, limite));
        EXPECT_EQ(i.IPAddress, QStringLiteral("203.0.113.7"));
        EXPECT_EQ(perguntas(), 1);
        agora += std::chrono::milliseconds(TMyIP::PausaAposFalhaMs - 1);
        EXPECT_TRUE(TMyIP::GetInfo(i, url, limite));
        EXPECT_EQ(perguntas(), 1) << "asked while resting";
        agora += std::chrono::milliseconds(1);
        EXPECT_TRUE(TMyIP::GetInfo(i, url, limite));
        EXPECT_EQ(perguntas(), 2) << "not asked once the rest was over";
        EXPECT_EQ(i.IPAddress, QStringLiteral("203.0.113.7"));
        // Failing again, it rests again.
        EXPECT_TRUE(TMyIP::GetInfo(i, url, limite));
        EXPECT_EQ(perguntas(), 2);
    });
}

// The address went into a header as the service wrote it; now only an address literal does.
TEST_F(InfoIPPeerTest, HostileAddressesNeverReachTheHeader)
{
    const char *hostis[] = {
        R"({"status":"success","query":"1.2.3.4\r\nX-Admin: 1"})",
        R"({"status":"success","query":"1.2.3.4\nX-Admin: 1"})",
        R"({"status":"success","query":"<script>"})",
        R"({"status":"success","query":"203.0.113.7, 10.0.0.1"})",
    };
    for (const char *h : hostis) {
        TMyIP::LimparUltimaResposta();
        FBackend.SetRespostaIP({200, h, "application/json", {}});
        EXPECT_EQ(IPDoCabecalho(), QStringLiteral("Desconhecido")) << h;
        for (const auto &p : FBackend.Peer().Requests()) EXPECT_EQ(p.Headers.count("X-Admin"), 0u) << h;
    }
    // Each of them made the service rest, as a new run does not.
    TMyIP::LimparUltimaResposta();
    FBackend.SetRespostaIP({200, R"({"status":"success","query":"2001:db8::7"})", "application/json", {}});
    EXPECT_EQ(IPDoCabecalho(), QStringLiteral("2001:db8::7"));
}

TEST_F(InfoIPPeerTest, UnreachableServiceGivesDesconhecido)
{
    FConfig->Gravar(Configuracoes::HostServicoIP, UrlMorta());
    EXPECT_EQ(IPDoCabecalho(), QStringLiteral("Desconhecido"));
    // A host without a scheme is asked over plain HTTP on "/json".
    FConfig->Gravar(Configuracoes::HostServicoIP, Q(FBackend.BaseUrl()).mid(7));
    EXPECT_EQ(Sessao().Servicos().UrlServicoIP(), Q(FBackend.BaseUrl()));
    EXPECT_EQ(IPDoCabecalho(), QStringLiteral("203.0.113.7"));
}

TEST_F(InfoIPPeerTest, TheLookUpLimitIsASettingInSeconds)
{
    struct Caso {
        const char *Valor;
        int Ms;
    };
    for (const Caso &c : {Caso{nullptr, 3000}, Caso{"1", 1000}, Caso{" 7 ", 7000}, Caso{"600", 600000}, Caso{"0", 3000},
                          Caso{"601", 3000}, Caso{"-2", 3000}, Caso{"x", 3000}, Caso{"", 3000}}) {
        if (c.Valor) FConfig->Gravar(Configuracoes::LimiteServicoIP, QString::fromLatin1(c.Valor));
        EXPECT_EQ(Sessao().Servicos().LimiteServicoIP(), c.Ms) << (c.Valor ? c.Valor : "(not set)");
    }
}

// A service that takes the connection and never answers (a firewall that drops its packets): every
// backend request waited the client's 30 s for it first. Now a look-up waits its own short limit,
// the last answer goes into the header, and the service is not asked again for a while.
TEST_F(InfoIPPeerTest, AServiceThatStopsAnsweringIsAskedAgainOnlyAfterAWhile)
{
    SilentPeer ip(RespostaIPBruta(R"({"status":"success","query":"203.0.113.9"})"));
    const QString url = Q(ip.BaseUrl());
    TIPInfo i;
    ASSERT_TRUE(TMyIP::GetInfo(i, url));
    EXPECT_EQ(ip.Answered(), 1);

    ip.SilentWhen([] { return true; });
    QElapsedTimer relogio;
    relogio.start();
    EXPECT_TRUE(TMyIP::GetInfo(i, url, 1000));
    // Ended by its own limit of 1 s, far from the client's 30.
    EXPECT_LT(relogio.elapsed(), 15000);
    EXPECT_EQ(i.IPAddress, QStringLiteral("203.0.113.9"));
    EXPECT_EQ(ip.Held(), 1);

    // Resting: the requests that follow carry the last answer without asking.
    FConfig->Gravar(Configuracoes::HostServicoIP, url);
    FConfig->Gravar(Configuracoes::LimiteServicoIP, QStringLiteral("1"));
    for (int k = 0; k < 3; ++k) EXPECT_EQ(IPDoCabecalho(), QStringLiteral("203.0.113.9")) << k;
    EXPECT_TRUE(TMyIP::GetInfo(i, url, 1000));
    EXPECT_EQ(ip.Held(), 1) << "asked again while resting";
    EXPECT_EQ(ip.Answered(), 1);

    // A new run keeps nothing: it asks again, the header says that nothing answered, and the service
    // rests once more.
    TMyIP::LimparUltimaResposta();
    EXPECT_EQ(IPDoCabecalho(), QStringLiteral("Desconhecido"));
    EXPECT_EQ(ip.Held(), 2);
    EXPECT_EQ(IPDoCabecalho(), QStringLiteral("Desconhecido"));
    EXPECT_EQ(ip.Held(), 2);
}

// The caller stops a look-up that waits (the download told to end): it ends at once, and that is no
// failure of the service, which the next look-up asks again.
TEST_F(InfoIPPeerTest, ALookUpStopsWhenItsCallerAsks)
{
    SilentPeer ip;
    const QString url = Q(ip.BaseUrl());
    std::atomic<bool> parar{false};
    auto f = std::async(std::launch::async, [&] {
        TIPInfo i;
        return TMyIP::GetInfo(i, url, 30000, [&] { return parar.load(); });
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return ip.Held() == 1; }, 10000));
    parar = true;
    // Well under its limit of 30 s: only the stop ends it.
    ASSERT_EQ(f.wait_for(std::chrono::seconds(10)), std::future_status::ready) << "the look-up did not stop when asked";
    EXPECT_FALSE(f.get());
    TIPInfo i;
    EXPECT_FALSE(TMyIP::GetInfo(i, url, 500));
    EXPECT_EQ(ip.Held(), 2) << "a stopped look-up made the service rest";
}
