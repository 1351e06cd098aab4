// The backend request wrapper against the loopback backend: common headers, login, re-login on 401.
#include "SessaoFixture.h"

#include "Http.Errors.h"
#include "Http.Jwt.h"
#include "JwtIssuer.h"
#include "RawHttpPeer.h"
#include "Tarvondo.RequisicaoBackend.h"
#include "LinhaTest.h"

#include <future>

// Drives the request wrapper against a loopback HTTP peer and checks both ends: what the wrapper
// returns, throws or stores in the session, and what the peer recorded. The session user is the
// shared state: a login writes the token and password there, requests send that token, and the
// login after a 401 takes its credentials from there. Peer answers are set up before the request
// that needs them, and recorded requests or log lines are cleared before a count that must leave
// out earlier traffic. The later tests turn to the functions that pick a refusal's reason, some
// with responses built by hand and no traffic at all.
class RequisicaoBackendTest : public SessaoTest {
protected:
    void SetUp() override
    {
        // The override replaces the base SetUp, so it has to be called here, and first, because
        // the next line already uses the fixture's backend.
        SessaoTest::SetUp();
        FBackend.AddUsuario(BackendPeer::Vendedor());
    }
    // A session user logged in as the backend knows it, with its password.
    void Logar()
    {
        // ASSERT_TRUE on failure leaves only this helper, not the test that called it, so the
        // caller's own checks still run.
        ASSERT_TRUE(TRequisicaoBackend::New(Sessao())->Autenticar(QStringLiteral("ana@loja.com.br"), QStringLiteral("s3nha")));
        // The login that follows a 401 is given no arguments and reads the email from the session
        // user. Without this line it would find a blank email and throw instead of logging in.
        Sessao().Usuario().SetEmail(QStringLiteral("ana@loja.com.br"));
        // Drops the login just made, so that a later count of /auth/login sees only the logins the
        // wrapper makes on its own.
        FBackend.Peer().ClearRequests();
    }
};

TEST_F(RequisicaoBackendTest, RequestCarriesBaseTokenAndTheSixCommonHeaders)
{
    // The token is put in the session directly, with no login: the wrapper takes it as it stands
    // and does not check that it is a real JWT.
    Sessao().Usuario().SetAccessToken(QStringLiteral("tok.en.x"));
    FBackend.Peer().Script("GET", "/tarvondo/parametros", {{200, "{}", "application/json", {}}});
    IRequisicaoBackendPtr r = TRequisicaoBackend::New(Sessao());
    EXPECT_EQ(r->Request().BaseURL(), Sessao().UrlBackend());
    EXPECT_EQ(r->Request().Timeout(), 30000);
    // The resource is joined to the base URL, which already holds the /tarvondo part, so the peer
    // sees /tarvondo/parametros.
    r->Request().Resource(QStringLiteral("/parametros")).Accept(QStringLiteral("application/json"));
    EXPECT_EQ(r->Get()->StatusCode(), 200);

    const auto pedidos = FBackend.Pedidos("GET", "/tarvondo/parametros");
    // An ASSERT and not an EXPECT, because front() on an empty vector is undefined behaviour.
    ASSERT_EQ(pedidos.size(), 1u);
    const HttpRecordedRequest &p = pedidos.front();
    EXPECT_EQ(p.Header("Authorization"), "Bearer tok.en.x");
    EXPECT_EQ(p.Header("Accept-Encoding"), "gzip");
    EXPECT_EQ(p.Header("Accept"), "application/json");
    EXPECT_EQ(p.Header("X-App-Name"), "Tarvondo");
    EXPECT_EQ(p.Header("X-IP-Address"), "203.0.113.7");
    EXPECT_EQ(p.Header("X-Device-Name"), "balcao-01");
    EXPECT_EQ(p.Header("X-Workspace"), "001");
    EXPECT_EQ(p.Header("X-App-Key"), S(AppKey()));
    EXPECT_EQ(p.Header("X-App-Secret"), S(AppSecret()));
    EXPECT_EQ(AppKey().size(), 64);
    EXPECT_EQ(AppSecret().size(), 256);
    // Each wrapper asks the IP service once.
    TRequisicaoBackend::New(Sessao());
    // Two wrappers were made, r and the unnamed one above, which gives 2. The GET sent through r
    // added no lookup, so the address is asked for when the wrapper is created and then kept.
    EXPECT_EQ(FBackend.Contar("GET", "/json"), 2);
}

TEST_F(RequisicaoBackendTest, LoginReadsTheTokenClaimsIntoTheSessionUser)
{
    IRequisicaoBackendPtr r = TRequisicaoBackend::New(Sessao());
    EXPECT_TRUE(r->Autenticar(QStringLiteral("ana@loja.com.br"), QStringLiteral("s3nha")));
    const TUsuario &u = Sessao().Usuario();
    // The token is compared with the one the backend issued last, while the id and the validated
    // flag come from the claims inside that token.
    EXPECT_EQ(S(u.AccessToken()), FBackend.UltimoToken());
    EXPECT_EQ(u.Id(), 77);
    EXPECT_TRUE(u.Validado());
    EXPECT_EQ(u.Senha(), QStringLiteral("s3nha"));
    // The wrapper that logged in also takes the new token for its own request, so it can go on
    // being used without making another one.
    EXPECT_EQ(r->Request().TokenBearer(), u.AccessToken());

    const auto login = FBackend.Pedidos("POST", "/auth/login");
    ASSERT_EQ(login.size(), 1u);
    // Both sides are compared as parsed JSON, so member order and spacing in the body do not
    // matter.
    EXPECT_EQ(nlohmann::json::parse(login[0].Body), (nlohmann::json{{"email", "ana@loja.com.br"}, {"senha", "s3nha"}}));
    EXPECT_EQ(login[0].Header("Content-Type"), "application/json");
    EXPECT_EQ(login[0].Header("X-App-Name"), "Tarvondo");
    EXPECT_EQ(login[0].Header("X-IP-Address"), "203.0.113.7");
    // The login must go without the header altogether; counting the name checks its absence, where
    // comparing a value would not tell absent from empty.
    EXPECT_EQ(login[0].Headers.count("Authorization"), 0u);
}

TEST_F(RequisicaoBackendTest, RefusedLoginAndBlankCredentials)
{
    IRequisicaoBackendPtr r = TRequisicaoBackend::New(Sessao());
    // A login the backend refuses is an ordinary false, not an exception, and it stores neither
    // the token nor the password that was tried.
    EXPECT_FALSE(r->Autenticar(QStringLiteral("ana@loja.com.br"), QStringLiteral("errada")));
    EXPECT_TRUE(Sessao().Usuario().AccessToken().isEmpty());
    EXPECT_TRUE(Sessao().Usuario().Senha().isEmpty());

    // The refused login above did reach the backend. Without this the final count would be 1
    // instead of 0.
    FBackend.Peer().ClearRequests();
    // One blank value is enough to stop the login, and blank includes null and text made only of
    // spaces, tabs or line breaks.
    const std::pair<QString, QString> vazios[] = {{QStringLiteral(" "), QStringLiteral("x")},
                                                   {QStringLiteral("a@b"), QString()},
                                                   {QStringLiteral("a@b"), QStringLiteral("\t \n")}};
    for (const auto &[email, senha] : vazios) {
        try {
            r->Autenticar(email, senha);
            // Reached only when no exception came. One of a type outside Exception would leave the
            // test and fail it as well.
            ADD_FAILURE();
        } catch (const Exception &e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Email e senha não informados na autenticação."));
        }
    }
    EXPECT_EQ(FBackend.Contar("POST", "/auth/login"), 0);
}

TEST_F(RequisicaoBackendTest, LoginAnswerWithoutATokenOrWithABadOneLeavesTheUserAsItWas)
{
    // A token already in place shows that a failed login overwrites nothing; with an empty one, a
    // cleared token would look the same as an untouched one.
    Sessao().Usuario().SetAccessToken(QStringLiteral("antigo"));
    // JsonError tells which exception is due. An answer that is not JSON or has no "token" gives
    // EHttpReply. A token that is there but is no JWT, lacks "sub", or has "validated_user" as
    // text instead of a boolean gives EJwtInvalid.
    const struct { std::string Body; bool JsonError; } casos[] = {
        {R"({"semToken":1})", true},
        {"<html>ok</html>", true},
        {R"({"token":"nao-e-um-jwt"})", false},
        {nlohmann::json{{"token", TestJwt::Emitir({{"validated_user", true}})}}.dump(), false},
        {nlohmann::json{{"token", TestJwt::Emitir({{"sub", "7"}, {"validated_user", "sim"}})}}.dump(), false},
    };
    for (const auto &c : casos) TestLinha::Rodar(c.Body, [&] {
        FBackend.Peer().Script("POST", "/auth/login", {{200, c.Body, "application/json", {}}});
        IRequisicaoBackendPtr r = TRequisicaoBackend::New(Sessao());
        if (c.JsonError)
            EXPECT_THROW(r->Autenticar(QStringLiteral("ana@loja.com.br"), QStringLiteral("s3nha")), EHttpReply) << c.Body;
        else
            EXPECT_THROW(r->Autenticar(QStringLiteral("ana@loja.com.br"), QStringLiteral("s3nha")), EJwtInvalid) << c.Body;
        // The claims have to be read and accepted before anything is stored: all five answers come
        // with status 200, yet the old token stays and no password is kept.
        EXPECT_EQ(Sessao().Usuario().AccessToken(), QStringLiteral("antigo"));
        EXPECT_TRUE(Sessao().Usuario().Senha().isEmpty());
    });
}

TEST_F(RequisicaoBackendTest, A401LogsInAgainAndRepeatsWithTheNewToken)
{
    Logar();
    // A copy, not a reference, since the login inside Get replaces the token in the session and
    // both values are compared below.
    const QString antigo = Sessao().Usuario().AccessToken();
    // The session still holds its token, but the backend no longer takes it. The next GET
    // therefore runs the whole path: 401, login, the same GET again.
    FBackend.RevogarTokens();
    IRequisicaoBackendPtr r = TRequisicaoBackend::New(Sessao());
    r->Request().Resource(QStringLiteral("/identificarUsuario"));
    IResponsePtr resposta = r->Get();
    EXPECT_EQ(resposta->StatusCode(), 200);
    EXPECT_EQ(resposta->JSONObject().at("codigoVendedor").get<int>(), 34);

    const auto pedidos = FBackend.Pedidos("GET", "/tarvondo/identificarUsuario");
    ASSERT_EQ(pedidos.size(), 2u);
    // Two requests were recorded for one call to Get. The first carries the revoked token and the
    // second the one just issued, so the header has to be rebuilt before the repeat.
    EXPECT_EQ(pedidos[0].Header("Authorization"), "Bearer " + S(antigo));
    EXPECT_EQ(pedidos[1].Header("Authorization"), "Bearer " + FBackend.UltimoToken());
    EXPECT_EQ(S(Sessao().Usuario().AccessToken()), FBackend.UltimoToken());
    EXPECT_NE(Sessao().Usuario().AccessToken(), antigo);
    EXPECT_EQ(FBackend.Contar("POST", "/auth/login"), 1);
}

// A 401 that persists used to log in and repeat without end; now one new login and one repeat.
TEST_F(RequisicaoBackendTest, A401ThatPersistsEndsAfterOneLoginAndOneRepeat)
{
    Logar();
    // Logins still succeed here but the tokens they give are refused, which is the case that could
    // go round without end if the repeat were not limited to one.
    FBackend.SetRecusarTodosTokens(true);
    // Pointers to members run the same steps through both verbs, so the limit is shown to hold for
    // Post as well as Get.
    for (auto metodo : {&IRequisicaoBackend::Get, &IRequisicaoBackend::Post}) {
        // Clears what the previous verb left, so the counts of 2 requests and 1 login are for one
        // verb at a time.
        FBackend.Peer().ClearRequests();
        FBackend.Peer().Script("POST", "/tarvondo/identificarUsuario", {{401, "", "text/plain", {}}});
        IRequisicaoBackendPtr r = TRequisicaoBackend::New(Sessao());
        r->Request().Resource(QStringLiteral("/identificarUsuario"));
        IResponsePtr resposta = ((*r).*metodo)();
        EXPECT_EQ(resposta->StatusCode(), 401);
        const std::string metodoHttp = metodo == &IRequisicaoBackend::Get ? "GET" : "POST";
        EXPECT_EQ(FBackend.Contar(metodoHttp, "/tarvondo/identificarUsuario"), 2);
        EXPECT_EQ(FBackend.Contar("POST", "/auth/login"), 1);
    }
}

TEST_F(RequisicaoBackendTest, ARefusedReLoginStopsAtOnceWithThe401)
{
    Logar();
    FBackend.RevogarTokens();
    // Changes the password in the session only. The backend still expects the old one, so the
    // login after the 401 is refused.
    Sessao().RegistrarSenha(QStringLiteral("senha-trocada"));
    IRequisicaoBackendPtr r = TRequisicaoBackend::New(Sessao());
    r->Request().Resource(QStringLiteral("/registrarAcesso"));
    EXPECT_EQ(r->Get()->StatusCode(), 401);
    // One GET and one login: with no new token there is nothing to repeat with, so the caller gets
    // the first 401 back.
    EXPECT_EQ(FBackend.Contar("GET", "/tarvondo/registrarAcesso"), 1);
    EXPECT_EQ(FBackend.Contar("POST", "/auth/login"), 1);

    // A user whose login was not saved has no password: the repeat stops with the login's message.
    Sessao().RegistrarSenha(QString());
    FBackend.Peer().ClearRequests();
    IRequisicaoBackendPtr r2 = TRequisicaoBackend::New(Sessao());
    r2->Request().Resource(QStringLiteral("/registrarAcesso"));
    try {
        r2->Get();
        ADD_FAILURE();
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Email e senha não informados na autenticação."));
    }
    // The GET went out once and got its 401, then the blank password stopped the login before a
    // request was sent. Here the caller gets the exception in place of the 401 response.
    EXPECT_EQ(FBackend.Contar("GET", "/tarvondo/registrarAcesso"), 1);
    EXPECT_EQ(FBackend.Contar("POST", "/auth/login"), 0);
}

TEST_F(RequisicaoBackendTest, OtherStatusesAndTransportFailuresGoToTheCaller)
{
    Logar();
    FBackend.Peer().Script("POST", "/tarvondo/pedido", {{500, "falhou", "text/plain", {}}});
    IRequisicaoBackendPtr r = TRequisicaoBackend::New(Sessao());
    // The body has a CR LF inside and no line end after the asterisk. It must arrive byte for
    // byte, with no conversion of line ends and nothing added.
    r->Request().Resource(QStringLiteral("/pedido")).ContentType(QStringLiteral("text/plain")).AddBody(QStringLiteral("L1\r\n*"));
    IResponsePtr resposta = r->Post();
    EXPECT_EQ(resposta->StatusCode(), 500);
    EXPECT_EQ(resposta->StatusText(), QStringLiteral("Internal Server Error"));
    // Only a 401 starts a login; a 500 is handed over as it came, after a single request.
    EXPECT_EQ(FBackend.Contar("POST", "/auth/login"), 0);
    EXPECT_EQ(FBackend.Pedidos("POST", "/tarvondo/pedido").at(0).Body, "L1\r\n*");

    // The reply waits until the caller has given up; the gate's own long limit lets it go otherwise.
    std::promise<void> solta;
    // A shared_future can be copied into the handler and waited on more than once. The copy also
    // keeps the shared state alive if the handler outlasts this test's locals.
    std::shared_future<void> portao = solta.get_future().share();
    FBackend.Peer().Handle("GET", "/tarvondo/lento", [portao](const HttpRecordedRequest &) {
        portao.wait_for(std::chrono::seconds(30));
        return HttpReply{200, "", "text/plain", {}};
    });
    IRequisicaoBackendPtr lento = TRequisicaoBackend::New(Sessao());
    // Replaces the wrapper's default of 30000 for this request only, so the call gives up after
    // 100 ms while the peer is still holding its answer.
    lento->Request().Resource(QStringLiteral("/lento")).Timeout(100);
    EXPECT_THROW(lento->Get(), EHttpTimeout);
    // Opens the gate once the caller has its exception; until then the peer's handler stays
    // blocked, for up to 30 seconds.
    solta.set_value();
}

TEST_F(RequisicaoBackendTest, WrappersWorkFromAWorkerThread)
{
    Logar();
    FBackend.RevogarTokens();
    std::atomic<int> status{0};
    // The lambda works on this test's locals by reference, so the thread must be joined before
    // they go out of scope.
    std::thread t([&] {
        IRequisicaoBackendPtr r = TRequisicaoBackend::New(Sessao());
        r->Request().Resource(QStringLiteral("/registrarAcesso"));
        status = r->Get()->StatusCode();
    });
    // The main thread reads the credentials while the worker logs in again.
    for (int i = 0; i < 200; ++i) (void)Sessao().Credenciais();
    // The join comes before both checks: until the worker ends, neither the status nor the final
    // token is settled.
    t.join();
    EXPECT_EQ(status, 200);
    EXPECT_EQ(S(Sessao().Credenciais().AccessToken), FBackend.UltimoToken());
}

TEST_F(RequisicaoBackendTest, CommonHeadersGoOnTheWireInTheirOrder)
{
    // This peer keeps the header lines as they arrived, in order, which a lookup by name cannot
    // show.
    RawHttpPeer backend;
    // The address is written to the settings before the wrapper is made, because the wrapper takes
    // its base URL from the session when it is created.
    FConfig->Gravar(Configuracoes::HostBackend, Q(backend.BaseUrl()));
    // Punctuation that HTTP allows in a header value, with %41 among it: percent-decoding would
    // turn that into an A, so the text must go out untouched.
    FConfig->Gravar(Configuracoes::AppSecret, QStringLiteral("a%41b!#$&'*+-.^_`|~"));
    IRequisicaoBackendPtr r = TRequisicaoBackend::New(Sessao());
    r->Request().Resource(QStringLiteral("/x"));
    r->Get();
    const auto reqs = backend.Requests();
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(reqs[0].RequestLine, "GET /tarvondo/x HTTP/1.1");
    std::vector<std::string> comuns;
    for (const std::string &l : reqs[0].HeaderLines)
        if (l.rfind("X-", 0) == 0) comuns.push_back(l);
    EXPECT_EQ(comuns, (std::vector<std::string>{"X-App-Name: Tarvondo", "X-IP-Address: 203.0.113.7",
                                                "X-Device-Name: balcao-01", "X-Workspace: 001",
                                                "X-App-Key: " + S(AppKey()), "X-App-Secret: a%41b!#$&'*+-.^_`|~"}));
}

// Every reason a message shows goes through one rule: the platform's reason (the "error" of a JSON
// answer, the text of any other, the status of an empty one) or the service's (the "error", else the
// status), at most MaximoMotivo characters, a longer one cut with "…" and logged whole.
TEST_F(RequisicaoBackendTest, ARefusalsReasonIsShownByItsStartAndLoggedWhole)
{
    const QString mega = QString(1024 * 1024, QLatin1Char('m'));
    const QString longo = QStringLiteral("Saldo ") + QString(400, QLatin1Char('x'));
    // A character outside the basic plane across the cut goes whole after it.
    const QString emoji = QString(MaximoMotivo - 1, QLatin1Char('a')) + QStringLiteral("\U0001F600fim");
    // Exactly the maximum is not yet too long: it is shown without the "…" and nothing is logged.
    const QString limite = QString(MaximoMotivo, QLatin1Char('b'));
    QString linhas;  // 400 short lines
    for (int i = 1; i <= 400; ++i) linhas += QStringLiteral("linha %1\n").arg(i);
    // Removes the break after the last line. What is left has 3891 characters: 400 times 7 for
    // "linha " and the break, plus 1092 digits, less 1. That is the size the log line must state.
    linhas.chop(1);
    // The same, broken where a message box breaks too.
    const QString separadas = QString(linhas).replace(QLatin1Char('\n'), QChar(QChar::LineSeparator));
    const QString paragrafos = QString(linhas).replace(QLatin1Char('\n'), QChar(QChar::ParagraphSeparator));
    QString oitoLinhas;
    for (int i = 1; i <= MaximoLinhasMotivo; ++i) oitoLinhas += QStringLiteral("linha %1\r\n").arg(i);
    // Removes the last CR LF, one line break made of two characters. A CR LF counted as two breaks
    // would make these lines too many.
    oitoLinhas.chop(2);
    // 32 MiB of JSON whose "error" comes first and which breaks near its end, far past what is read.
    std::string grande = R"({"error": "Reserva em uso", "detalhes": [)";
    const std::string item = R"({"linha": 123456, "texto": "abcdefghij"}, )";
    while (grande.size() + item.size() < 32u * 1024 * 1024 - 64) grande += item;
    grande += "{quebrado";
    // 32 MiB of valid JSON whose "error" comes after everything that is read.
    std::string tardio = R"({"detalhes": [)";
    while (tardio.size() + item.size() < 32u * 1024 * 1024 - 64) tardio += item;
    // The items end in a comma, so an empty object is needed to close the array and keep the JSON
    // valid.
    tardio += R"({}], "error": "Reserva em uso"})";
    // An "error" longer than what is read of the body.
    const std::string abertura = R"({"error": ")";
    const std::string imenso = abertura + std::string(1024 * 1024, 'e') + "\"}";
    // The opening takes 11 bytes of what is read, so the part of the "error" that is known is
    // MaximoCorpoRecusa less 11 characters.
    const QString lidoDoImenso = QString(MaximoCorpoRecusa - static_cast<qsizetype>(abertura.size()), QLatin1Char('e'));
    // Control characters a box would draw as missing glyphs (NEL, VT, FF, other C0 and C1 ones, a
    // tab) beside the line breaks it keeps; as a box shows them, and a longer one cut and logged whole.
    const QString controles = QStringLiteral("Sem\u0085saldo\x0bno\x0c" "ERP\x01\x1b[2J\x7f\u009b\tfim\r\nlinha\x00" "2");
    const QString comEspacos = QStringLiteral("Sem saldo no ERP  [2J   fim\r\nlinha 2");
    const QString controlesLongo = controles + QString(400, QLatin1Char('x'));
    // The cut is made on the text with spaces, while the log keeps the control characters. As the
    // exchange is one for one, both have the same length.
    const QString controlesLongoNaCaixa = (comEspacos + QString(400, QLatin1Char('x'))).left(MaximoMotivo) + QStringLiteral("…");
    const struct {
        const char *Nome;
        HttpReply Resposta;
        QString Plataforma, Servico;  // MotivoDaPlataforma, MotivoRecusa
        QString Registrado;           // the reason in the log, empty when none
        // An exact count when the whole reason was read, and "mais de" with a number when the read
        // stopped before its end.
        QString Tamanho;              // its size as the log gives it
    } casos[] = {
        {"json error", {409, R"({"error": "Reserva 70005 já foi baixada no ERP."})", "application/json", {}},
         QStringLiteral("Reserva 70005 já foi baixada no ERP."), QStringLiteral("Reserva 70005 já foi baixada no ERP."), {}, {}},
        {"json error after other members", {409, R"({"status": 409, "detalhes": [{"a": [1, {"error": "interno"}]}], "error": "Sem saldo"})",
                                            "application/json", {}},
         QStringLiteral("Sem saldo"), QStringLiteral("Sem saldo"), {}, {}},
        {"json error named twice, the last not a text", {409, R"({"error": "Sem saldo", "error": null})", "application/json", {}},
         QStringLiteral("Conflict"), QStringLiteral("Conflict"), {}, {}},
        {"plain text", {409, "reserva em uso", "text/plain", {}}, QStringLiteral("reserva em uso"), QStringLiteral("Conflict"), {}, {}},
        {"invalid json", {409, R"({"error": "x"} e mais)", "application/json", {}}, QStringLiteral(R"({"error": "x"} e mais)"),
         QStringLiteral("Conflict"), {}, {}},
        {"empty", {503, "", "text/plain", {}}, QStringLiteral("Service Unavailable"), QStringLiteral("Service Unavailable"), {}, {}},
        {"json without error", {500, R"({"message": "falhou"})", "application/json", {}},
         QStringLiteral("Internal Server Error"), QStringLiteral("Internal Server Error"), {}, {}},
        {"exactly the limit", {400, limite.toStdString(), "text/plain", {}}, limite, QStringLiteral("Bad Request"), {}, {}},
        {"1 MB of text", {400, mega.toStdString(), "text/plain", {}}, mega.left(MaximoMotivo) + QStringLiteral("…"),
         QStringLiteral("Bad Request"), mega.left(MaximoMotivoLog), QStringLiteral("mais de %1").arg(MaximoCorpoRecusa)},
        {"long json error", {409, nlohmann::json({{"error", longo.toStdString()}}).dump(), "application/json", {}},
         longo.left(MaximoMotivo) + QStringLiteral("…"), longo.left(MaximoMotivo) + QStringLiteral("…"), longo,
         QString::number(longo.size())},
        {"surrogate pair at the cut", {400, emoji.toStdString(), "text/plain", {}},
         emoji.left(MaximoMotivo - 1) + QStringLiteral("…"), QStringLiteral("Bad Request"), emoji, QString::number(emoji.size())},
        {"400 short lines", {409, nlohmann::json({{"error", linhas.toStdString()}}).dump(), "application/json", {}},
         linhas.section(QLatin1Char('\n'), 0, MaximoLinhasMotivo - 1) + QStringLiteral("…"),
         linhas.section(QLatin1Char('\n'), 0, MaximoLinhasMotivo - 1) + QStringLiteral("…"), linhas, QString::number(linhas.size())},
        {"400 lines by U+2028", {409, nlohmann::json({{"error", separadas.toStdString()}}).dump(), "application/json", {}},
         separadas.section(QChar::LineSeparator, 0, MaximoLinhasMotivo - 1) + QStringLiteral("…"),
         separadas.section(QChar::LineSeparator, 0, MaximoLinhasMotivo - 1) + QStringLiteral("…"), separadas,
         QString::number(separadas.size())},
        {"400 lines by U+2029", {409, paragrafos.toStdString(), "text/plain", {}},
         paragrafos.section(QChar::ParagraphSeparator, 0, MaximoLinhasMotivo - 1) + QStringLiteral("…"), QStringLiteral("Conflict"),
         paragrafos, QString::number(paragrafos.size())},
        {"exactly the lines", {409, (oitoLinhas + QStringLiteral("\r\n \r\n")).toStdString(), "text/plain", {}}, oitoLinhas,
         QStringLiteral("Conflict"), {}, {}},
        {"32 MiB, error first", {409, grande, "application/json", {}}, QStringLiteral("Reserva em uso"),
         QStringLiteral("Reserva em uso"), {}, {}},
        {"32 MiB, error past what is read", {409, tardio, "application/json", {}}, QStringLiteral("Conflict"), QStringLiteral("Conflict"),
         {}, {}},
        {"error longer than what is read", {409, imenso, "application/json", {}}, lidoDoImenso.left(MaximoMotivo) + QStringLiteral("…"),
         lidoDoImenso.left(MaximoMotivo) + QStringLiteral("…"), lidoDoImenso.left(MaximoMotivoLog),
         QStringLiteral("mais de %1").arg(lidoDoImenso.size())},
        {"control characters", {409, nlohmann::json({{"error", controles.toStdString()}}).dump(), "application/json", {}}, comEspacos,
         comEspacos, {}, {}},
        {"control characters in a long text", {409, controlesLongo.toStdString(), "text/plain", {}}, controlesLongoNaCaixa,
         QStringLiteral("Conflict"), controlesLongo, QString::number(controlesLongo.size())},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.Nome);
        // Each case looks at all refusal lines in the log, so those of the case before must go
        // first.
        FLog->Limpar();
        FBackend.Peer().Script("POST", "/tarvondo/reservaProduto/baixar", {c.Resposta});
        IRequisicaoBackendPtr r = TRequisicaoBackend::New(Sessao());
        r->Request().Resource(QStringLiteral("/reservaProduto/baixar")).AddBody(nlohmann::json::object());
        IResponsePtr resposta = r->Post();
        // The response keeps the whole body, even 32 MiB of it; the limit applies only to the part
        // from which a reason is read.
        ASSERT_EQ(resposta->RawBytes().size(), static_cast<qsizetype>(c.Resposta.Body.size()));
        // Both readings run on the same response and each may log, which is why the number of
        // lines expected below depends on the case.
        EXPECT_EQ(MotivoDaPlataforma(*resposta), c.Plataforma);
        EXPECT_EQ(MotivoRecusa(*resposta), c.Servico);
        const QString url = QString::fromStdString(FBackend.BaseUrl()) + QStringLiteral("/tarvondo/reservaProduto/baixar");
        std::vector<std::string> registradas;
        for (const auto &[nivel, texto] : FLog->Linhas())
            if (texto.rfind("Recusa de ", 0) == 0) registradas.push_back(texto);
        // A reason that was not shortened leaves no line at all, so the log does not repeat what
        // the user already saw whole.
        if (c.Registrado.isEmpty()) {
            EXPECT_TRUE(registradas.empty());
            continue;
        }
        // The reason is filled in last, so a percent sign in it could not be taken for the place
        // of a later argument.
        const std::string linha = QStringLiteral("Recusa de %1 (status %2, motivo de %3 caracteres): %4")
                                      .arg(url)
                                      .arg(c.Resposta.Status)
                                      .arg(c.Tamanho)
                                      .arg(c.Registrado)
                                      .toStdString();
        // Once by each reading that found the long reason.
        const size_t vezes = c.Servico.endsWith(QStringLiteral("…")) ? 2 : 1;
        // For "1 MB of text" only the platform's reading finds the long text, as the service's
        // takes the status: one line. A long JSON "error" is found by both and gives two equal
        // lines.
        EXPECT_EQ(registradas, std::vector<std::string>(vezes, linha));
    }
}

TEST_F(RequisicaoBackendTest, TheStatusTextOfARefusalGoesThroughTheSameRule)
{
    const std::string status(96000, 'x');
    // A hand-written answer with no body, so the reason can only come from the status line. The
    // request is a plain TRequest, with no session or login involved.
    RawHttpPeer peer("HTTP/1.1 503 " + status + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    IRequestPtr r = TRequest::New();
    r->BaseURL(QString::fromStdString(peer.BaseUrl()));
    IResponsePtr resposta = r->Get();
    // The client keeps the status text whole. The shortening below is therefore done by the reason
    // functions and not while the answer is received.
    ASSERT_EQ(resposta->StatusText().size(), 96000);
    FLog->Limpar();
    EXPECT_EQ(MotivoStatus(*resposta), QString(MaximoMotivo, QLatin1Char('x')) + QStringLiteral("…"));
    EXPECT_EQ(MotivoRecusa(*resposta), QString(MaximoMotivo, QLatin1Char('x')) + QStringLiteral("…"));
    // The log line has its own, larger limit, so it holds the first MaximoMotivoLog characters but
    // states the real size of 96000. There is no "mais de", since the whole text is known.
    // MotivoStatus and MotivoRecusa log once each, hence 2.
    EXPECT_EQ(LinhasLog(spdlog::level::warn, QStringLiteral("Recusa de %1 (status 503, motivo de 96000 caracteres): %2")
                                                 .arg(resposta->Url(), QString::fromStdString(status.substr(0, MaximoMotivoLog)))
                                                 .toStdString()),
              2);
}

// An answer without a status text (HTTP/2 has no place for one; some servers send none) was named by
// its code, which the messages that show the code too then showed twice ("503 - 503"). Now the
// standard reason phrase of the code stands in; a code without one shows alone.
TEST_F(RequisicaoBackendTest, AnAnswerWithoutAStatusTextIsNamedByThePhraseOfItsCode)
{
    const struct {
        int Codigo;
        const char *Texto, *Motivo, *CodigoEMotivo;
    } casos[] = {
        {503, "", "Service Unavailable", "503 - Service Unavailable"},
        {404, "", "Not Found", "404 - Not Found"},
        {503, "Em manutencao", "Em manutencao", "503 - Em manutencao"},
        {599, "", "599", "599"},
    };
    const QString url = QStringLiteral("http://127.0.0.1:9/tarvondo/consultaSaldoEstoque/consultar");
    for (const auto &c : casos) {
        SCOPED_TRACE(std::to_string(c.Codigo) + " '" + c.Texto + "'");
        // The response is built by hand and nothing is sent to the address. With an empty body the
        // three reason functions must all fall back to the status.
        const TResponse r(url, c.Codigo, QString::fromLatin1(c.Texto), {}, {}, {});
        EXPECT_EQ(MotivoStatus(r), QString::fromLatin1(c.Motivo));
        EXPECT_EQ(MotivoRecusa(r), QString::fromLatin1(c.Motivo));
        EXPECT_EQ(MotivoDaPlataforma(r), QString::fromLatin1(c.Motivo));
        EXPECT_EQ(CodigoEMotivoStatus(r), QString::fromLatin1(c.CodigoEMotivo));
        // The second argument replaces the " - " between code and reason, giving "503 Service
        // Unavailable". For 599 there is no separator to replace, so it stays the bare code.
        EXPECT_EQ(CodigoEMotivoStatus(r, QStringLiteral(" ")), QString::fromLatin1(c.CodigoEMotivo).replace(QStringLiteral(" - "), QStringLiteral(" ")));
    }
}

TEST_F(RequisicaoBackendTest, AnErrorThatTheReadCutsIsTakenAsFarAsItWasRead)
{
    // Letters, accents, escapes and a character outside the basic plane, so that the end of the read
    // falls inside each kind of sequence as the padding before the error grows.
    const QString unidade = QStringLiteral("ação \"x\"\\ \t\U0001F600\u0001 ");
    QString erro;
    while (erro.size() < 20000) erro += unidade;
    const QString url = QStringLiteral("http://127.0.0.1:9/tarvondo/reservaProduto/reservar");
    for (const bool ascii : {false, true}) {
        const std::string texto = nlohmann::json(erro.toStdString()).dump(-1, ' ', ascii);
        // One unit takes 28 bytes as UTF-8 and 44 with escapes. Moving the start one byte at a
        // time for 44 steps puts the end of the read at every position of a unit.
        for (int folga = 0; folga < 44; ++folga) {  // a whole unit of either form
            SCOPED_TRACE(std::string(ascii ? "\\u escapes, " : "UTF-8, ") + std::to_string(folga));
            // The padding makes the error start a little under 4000 bytes before the read ends.
            // The error is at least 20000 characters long, so the read always stops inside it.
            const std::string inicio =
                R"({"detalhes": ")" + std::string(static_cast<size_t>(MaximoCorpoRecusa) - 4000 + folga, 'd') + R"(", "error": )";
            const TResponse r(url, 409, QStringLiteral("Conflict"), {}, QByteArray::fromStdString(inicio + texto + "}"), {});
            // What fits whole in the read: the characters whose escaped form ends before it does.
            qsizetype disponivel = MaximoCorpoRecusa - static_cast<qsizetype>(inicio.size()) - 1;
            qsizetype lidos = 0;
            while (lidos < erro.size()) {
                // A high surrogate is taken with the low one after it, since half a pair cannot be
                // turned into valid UTF-8.
                const qsizetype n = erro.at(lidos).isHighSurrogate() ? 2 : 1;
                // The length of the character as written in the body: its JSON form less the two
                // quotes around it. A "ç" gives 2 as UTF-8 and 6 as an escape; the emoji gives 4
                // and 12.
                const qsizetype bytes = static_cast<qsizetype>(nlohmann::json(erro.mid(lidos, n).toStdString()).dump(-1, ' ', ascii).size()) - 2;
                // A character whose bytes do not all fit is left out whole, and the count ends
                // there even if a shorter one would still fit.
                if (bytes > disponivel) break;
                disponivel -= bytes;
                lidos += n;
            }
            FLog->Limpar();
            // The box shows the tab and the U+0001 as spaces; the log has them as they came.
            EXPECT_EQ(MotivoRecusa(r), erro.left(MaximoMotivo).replace(QLatin1Char('\t'), QLatin1Char(' ')).replace(QChar(1), QLatin1Char(' ')) +
                                           QStringLiteral("…"));
            // The log states how many characters were recovered and that there were more, then
            // gives them all. Only MotivoRecusa was called, so there is one line.
            EXPECT_EQ(LinhasLog(spdlog::level::warn, QStringLiteral("Recusa de %1 (status 409, motivo de mais de %2 caracteres): %3")
                                                         .arg(url)
                                                         .arg(lidos)
                                                         .arg(erro.left(lidos))
                                                         .toStdString()),
                      1);
        }
    }
}
