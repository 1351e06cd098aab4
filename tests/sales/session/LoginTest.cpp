// Login, saved users, password reset and change against the loopback backend and a local file.
#include "SessaoFixture.h"

#include "Erp.Crypto.h"
#include "JwtIssuer.h"
#include "StreamPeer.h"
#include "LinhaTest.h"

#include <random>

namespace {
const QString Email = QStringLiteral("ana@loja.com.br");
const QString Senha = QStringLiteral("s3nha");
}  // namespace

class LoginTest : public SessaoTest {
protected:
    void SetUp() override
    {
        SessaoTest::SetUp();
        FBackend.AddUsuario(BackendPeer::Vendedor());
        CriarBanco();
    }
    QString Usuario(const char *coluna, const QString &email = Email)
    {
        return Valor(QStringLiteral("SELECT %1 FROM USUARIO WHERE EMAIL = '%2'").arg(QString::fromLatin1(coluna), email));
    }
    // A saved login as the login window hands it over.
    std::unique_ptr<TUsuario> Salvo(long long segundosAteExpirar, bool validado = true)
    {
        auto u = std::make_unique<TUsuario>();
        u->SetEmail(Email);
        u->SetSenha(Senha);
        u->SetNome(QStringLiteral("Ana"));
        u->SetAccessToken(Q(FBackend.EmitirToken(S(Email), segundosAteExpirar)));
        u->SetValidado(validado);
        u->SetTipo(TTipoUsuario::Vendedor);
        u->SetCodigoCadastro(1200);
        u->SetCodigoVendedor(34);
        u->SetCnpj(QStringLiteral("11.222.333/0001-81"));
        return u;
    }
};

TEST_F(LoginTest, FirstLoginIdentifiesStoresAndRecordsTheAccess)
{
    FAceitarRelogio = true;
    EXPECT_TRUE(Sessao().AcessarApp(Email, Senha, true, nullptr));
    const TUsuario &u = Sessao().Usuario();
    EXPECT_EQ(u.Nome(), QStringLiteral("Ana"));
    EXPECT_EQ(u.Tipo().Value(), TTipoUsuario::Vendedor);
    EXPECT_EQ(u.CodigoCadastro(), 1200);
    EXPECT_EQ(u.CodigoVendedor(), 34);
    EXPECT_EQ(u.NomeVendedor(), QStringLiteral("Ana Souza"));
    EXPECT_EQ(u.RazaoSocial(), QStringLiteral("Auto Peças Ltda"));
    EXPECT_TRUE(u.Permissoes().PermitePedidoVarejo());
    EXPECT_FALSE(u.Permissoes().Revalidar());
    EXPECT_EQ(u.Id(), 77);
    EXPECT_TRUE(u.Validado());
    EXPECT_FALSE(u.AceitouTermos());  // the column has no default

    EXPECT_EQ(FBackend.Contar("POST", "/auth/login"), 1);
    EXPECT_EQ(FBackend.Contar("GET", "/tarvondo/identificarUsuario"), 1);
    EXPECT_EQ(FBackend.Contar("GET", "/tarvondo/registrarAcesso"), 1);
    EXPECT_EQ(FBackend.Contar("GET", "/json"), 4);  // one per wrapper and one for the login request

    EXPECT_EQ(Usuario("CODIGO_CADASTRO"), QStringLiteral("1200"));
    EXPECT_EQ(Usuario("CODIGO_VENDEDOR"), QStringLiteral("34"));
    EXPECT_EQ(Usuario("NOME_VENDEDOR"), QStringLiteral("Ana Souza"));
    EXPECT_EQ(Usuario("NOME_USUARIO"), QStringLiteral("Ana"));
    EXPECT_EQ(Usuario("TIPO_USUARIO"), QStringLiteral("vendedor"));
    EXPECT_EQ(Usuario("CNPJ"), QStringLiteral("11.222.333/0001-81"));
    EXPECT_EQ(Usuario("RAZAO_SOCIAL"), QStringLiteral("Auto Peças Ltda"));
    EXPECT_EQ(Usuario("SENHA_CRIPT"), QStringLiteral("SIM"));
    EXPECT_EQ(Usuario("LOGIN_SALVO"), QStringLiteral("SIM"));
    EXPECT_EQ(Usuario("PERMITIRVENDAVAREJOTARVONDO"), QStringLiteral("SIM"));
    EXPECT_EQ(Usuario("VALIDADO"), QStringLiteral("SIM"));
    EXPECT_EQ(S(Usuario("TOKEN")), FBackend.UltimoToken());
    const QString senhaGuardada = Usuario("SENHA");
    EXPECT_NE(senhaGuardada, Senha);
    EXPECT_EQ(Erp::Descriptografar(senhaGuardada, ChaveTeste), Senha);
    EXPECT_NE(Valor(QStringLiteral("SELECT ULT_ACESSO FROM PAR")), QStringLiteral("<null>"));
}

// With the program's own clock setter, which refuses, a login does not wait on a time server that
// never answers: the server is not asked at all.
TEST_F(LoginTest, ALoginAsksNoTimeServerWhenTheClockIsNotSet)
{
    FSntp.SetModo(SntpPeer::Modo::Silencio);
    TTrueTime::Configurar({{Q(FSntp.Host())}, 30000, nullptr});
    EXPECT_TRUE(Sessao().AcessarApp(Email, Senha, true, nullptr));
    EXPECT_EQ(FSntp.Pedidos(), 0);
    EXPECT_EQ(Valor(QStringLiteral("SELECT ULT_ACESSO FROM PAR")), QStringLiteral("<null>"));
}

TEST_F(LoginTest, ASavedUserIsReadBackWithItsPassword)
{
    ASSERT_TRUE(Sessao().AcessarApp(Email, Senha, true, nullptr));
    TDadosSessao outra(QStringLiteral("001"), FConfig);
    const TUsuariosSalvos &salvos = outra.ObterUsuariosSalvos();
    ASSERT_EQ(salvos.size(), 1u);
    EXPECT_EQ(salvos[0].Email, Email);
    const TUsuario &u = *salvos[0].Usuario;
    EXPECT_GT(u.Id(), 0);
    EXPECT_EQ(u.Senha(), Senha);
    EXPECT_TRUE(u.SalvarLogin());
    EXPECT_EQ(S(u.AccessToken()), FBackend.UltimoToken());
    EXPECT_EQ(u.Tipo().Value(), TTipoUsuario::Vendedor);
    EXPECT_EQ(u.CodigoVendedor(), 34);
    EXPECT_EQ(u.Cnpj(), QStringLiteral("11.222.333/0001-81"));
    EXPECT_TRUE(u.Permissoes().PermitePedidoVarejo());
    EXPECT_FALSE(u.Permissoes().Revalidar());
    EXPECT_TRUE(u.Validado());

    // Each call appends every row again.
    EXPECT_EQ(outra.ObterUsuariosSalvos().size(), 2u);
}

TEST_F(LoginTest, ALoginNotToBeSavedKeepsNeitherPasswordNorToken)
{
    ASSERT_TRUE(Sessao().AcessarApp(Email, Senha, false, nullptr));
    EXPECT_TRUE(Usuario("SENHA") == QString() || Usuario("SENHA") == QStringLiteral("<null>"));
    EXPECT_EQ(Usuario("SENHA_CRIPT"), QStringLiteral("SIM"));
    EXPECT_EQ(Usuario("LOGIN_SALVO"), QStringLiteral("NAO"));
    EXPECT_TRUE(Usuario("TOKEN") == QString() || Usuario("TOKEN") == QStringLiteral("<null>"));
    const TUsuariosSalvos &salvos = Sessao().ObterUsuariosSalvos();
    ASSERT_EQ(salvos.size(), 1u);
    EXPECT_TRUE(salvos[0].Usuario->Senha().isEmpty());
    EXPECT_FALSE(salvos[0].Usuario->SalvarLogin());
}

TEST_F(LoginTest, WithoutAScramblerKeyTheSavedPasswordIsNotKept)
{
    FConfig->Gravar(Configuracoes::ChaveCriptografia, QString());
    ASSERT_TRUE(Sessao().AcessarApp(Email, Senha, true, nullptr));
    EXPECT_TRUE(Usuario("SENHA") == QString() || Usuario("SENHA") == QStringLiteral("<null>"));
    EXPECT_EQ(Usuario("LOGIN_SALVO"), QStringLiteral("SIM"));
    EXPECT_EQ(S(Usuario("TOKEN")), FBackend.UltimoToken());
}

TEST_F(LoginTest, ASavedLoginWithAValidTokenSkipsTheLoginService)
{
    std::unique_ptr<TUsuario> salvo = Salvo(3600);
    EXPECT_TRUE(Sessao().AcessarApp(QString(), QString(), false, salvo.get()));
    EXPECT_EQ(FBackend.Contar("POST", "/auth/login"), 0);
    EXPECT_EQ(FBackend.Contar("GET", "/tarvondo/identificarUsuario"), 0);
    EXPECT_NE(&Sessao().Usuario(), salvo.get());  // a copy
    EXPECT_EQ(Sessao().Usuario().AccessToken(), salvo->AccessToken());
    EXPECT_EQ(Usuario("LOGIN_SALVO"), QStringLiteral("NAO"));
    EXPECT_EQ(Usuario("NOME_USUARIO"), QStringLiteral("Ana"));
    // The access record goes with the saved token.
    const auto acesso = FBackend.Pedidos("GET", "/tarvondo/registrarAcesso");
    ASSERT_EQ(acesso.size(), 1u);
    EXPECT_EQ(acesso[0].Header("Authorization"), "Bearer " + S(salvo->AccessToken()));
}

TEST_F(LoginTest, ASavedLoginMarkedForRevalidationIsIdentifiedAgain)
{
    Exec({QStringLiteral("INSERT INTO USUARIO (EMAIL, CNPJ, TIPO_USUARIO, CODIGO_CADASTRO, CODIGO_VENDEDOR, VALIDADO, TOKEN, "
                         "PERMITIRVENDAVAREJOTARVONDO) VALUES ('%1', '11.222.333/0001-81', 'vendedor', 1200, 34, 'SIM', '%2', NULL)")
              .arg(Email, Q(FBackend.EmitirToken(S(Email), 3600)))});
    const TUsuariosSalvos &salvos = Sessao().ObterUsuariosSalvos();
    ASSERT_EQ(salvos.size(), 1u);
    ASSERT_TRUE(salvos[0].Usuario->Permissoes().Revalidar());
    EXPECT_TRUE(Sessao().AcessarApp(QString(), QString(), true, salvos[0].Usuario.get()));
    EXPECT_EQ(FBackend.Contar("POST", "/auth/login"), 0);
    EXPECT_EQ(FBackend.Contar("GET", "/tarvondo/identificarUsuario"), 1);
    EXPECT_EQ(Usuario("PERMITIRVENDAVAREJOTARVONDO"), QStringLiteral("SIM"));
    EXPECT_EQ(Usuario("NOME_USUARIO"), QStringLiteral("Ana"));
}

TEST_F(LoginTest, AnExpiredOrUnvalidatedSavedLoginTakesTheBackendRoad)
{
    const struct { long long Segundos; bool Validado; } casos[] = {{-60, true}, {3600, false}};
    for (const auto &c : casos) TestLinha::Rodar(c.Segundos, [&] {
        FBackend.Peer().ClearRequests();
        std::unique_ptr<TUsuario> salvo = Salvo(c.Segundos, c.Validado);
        EXPECT_TRUE(Sessao().AcessarApp(Email, Senha, true, salvo.get()));
        const auto login = FBackend.Pedidos("POST", "/auth/login");
        ASSERT_EQ(login.size(), 1u);
        EXPECT_EQ(nlohmann::json::parse(login[0].Body)["senha"], "s3nha");
        EXPECT_EQ(S(Sessao().Usuario().AccessToken()), FBackend.UltimoToken());
    });

    // A token without "exp" counts as expired; a text that is not a token fails.
    std::unique_ptr<TUsuario> semExp = Salvo(0);
    semExp->SetAccessToken(Q(TestJwt::Emitir({{"sub", "77"}})));
    FBackend.Peer().ClearRequests();
    EXPECT_TRUE(Sessao().AcessarApp(Email, Senha, true, semExp.get()));
    EXPECT_EQ(FBackend.Contar("POST", "/auth/login"), 1);
    std::unique_ptr<TUsuario> quebrado = Salvo(0);
    quebrado->SetAccessToken(QStringLiteral("isto-nao-e-token"));
    EXPECT_THROW(Sessao().AcessarApp(Email, Senha, true, quebrado.get()), Exception);
}

TEST_F(LoginTest, RefusedLoginStoresNothing)
{
    EXPECT_FALSE(Sessao().AcessarApp(Email, QStringLiteral("errada"), true, nullptr));
    EXPECT_EQ(Valor(QStringLiteral("SELECT COUNT(*) FROM USUARIO")), QStringLiteral("0"));
    EXPECT_EQ(FBackend.Contar("GET", "/tarvondo/registrarAcesso"), 0);
    EXPECT_THROW(Sessao().AcessarApp(QStringLiteral(" "), Senha, true, nullptr), Exception);
}

TEST_F(LoginTest, AnotherCompanysUserIsRefused)
{
    const struct { const char *Linha; const char *Terceiro; } casos[] = {
        {"'99.888.777/0001-66'", "99.888.777/0001-66"},
        {"NULL", ""},
        {"''", ""},
    };
    for (const auto &c : casos) TestLinha::Rodar(c.Linha, [&] {
        Exec({QStringLiteral("DELETE FROM USUARIO"),
              QStringLiteral("INSERT INTO USUARIO (EMAIL, CNPJ) VALUES ('outro@x', %1)").arg(QString::fromLatin1(c.Linha))});
        FBackend.Peer().ClearRequests();
        try {
            Sessao().AcessarApp(Email, Senha, true, nullptr);
            ADD_FAILURE() << c.Linha;
        } catch (const Exception &e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Usuário Ana(Cnpj: 11.222.333/0001-81) não pode acessar esta instalação do "
                                                  "aplicativo.\r\nO aplicativo foi instalado e configurado para o CNPJ: %1")
                                       .arg(QString::fromLatin1(c.Terceiro)));
        }
        EXPECT_EQ(Valor(QStringLiteral("SELECT COUNT(*) FROM USUARIO")), QStringLiteral("1"));
        EXPECT_EQ(FBackend.Contar("GET", "/tarvondo/registrarAcesso"), 0);
        // The backend login itself went through: the session user keeps the new token.
        EXPECT_EQ(S(Sessao().Usuario().AccessToken()), FBackend.UltimoToken());
    });
}

TEST_F(LoginTest, IdentificationThatNamesNoKnownUserStopsTheLogin)
{
    const nlohmann::json base = BackendPeer::Vendedor().Identificacao;
    std::vector<nlohmann::json> casos;
    for (const auto &[k, v] : std::vector<std::pair<std::string, nlohmann::json>>{
             {"tipoUsuario", "desconhecido"}, {"tipoUsuario", "gerente"}, {"codigoCadastro", 0}, {"codigoVendedor", 0}}) {
        nlohmann::json j = base;
        j[k] = v;
        casos.push_back(j);
    }
    nlohmann::json semCodigo = base;
    semCodigo.erase("codigoVendedor");
    casos.push_back(semCodigo);
    for (const nlohmann::json &j : casos) TestLinha::Rodar(j.dump(), [&] {
        BackendPeer::Usuario u = BackendPeer::Vendedor();
        u.Identificacao = j;
        FBackend.AddUsuario(u);
        try {
            Sessao().AcessarApp(Email, Senha, true, nullptr);
            ADD_FAILURE() << j.dump();
        } catch (const Exception &e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Não foi possível identificar o tipo de usuário.")) << j.dump();
        }
    });
    FBackend.Peer().Script("GET", "/tarvondo/identificarUsuario", {{500, "", "text/plain", {}}});
    EXPECT_THROW(Sessao().AcessarApp(Email, Senha, true, nullptr), Exception);
    EXPECT_EQ(Valor(QStringLiteral("SELECT COUNT(*) FROM USUARIO")), QStringLiteral("0"));
}

TEST_F(LoginTest, RowWithoutRetailFlagIsReadBackForRevalidation)
{
    Exec({QStringLiteral("INSERT INTO USUARIO (EMAIL, CNPJ, TIPO_USUARIO, SENHA, SENHA_CRIPT, PERMITIRVENDAVAREJOTARVONDO) "
                         "VALUES ('a@x', '1', 'cliente', 'claro', 'NAO', NULL)")});
    const TUsuariosSalvos &salvos = Sessao().ObterUsuariosSalvos();
    ASSERT_EQ(salvos.size(), 1u);
    EXPECT_TRUE(salvos[0].Usuario->Permissoes().Revalidar());
    EXPECT_FALSE(salvos[0].Usuario->Permissoes().PermitePedidoVarejo());
    EXPECT_EQ(salvos[0].Usuario->Senha(), QStringLiteral("claro"));  // not scrambled: as stored
    EXPECT_EQ(salvos[0].Usuario->Tipo().Value(), TTipoUsuario::Cliente);
}

// The one-time code was spliced into the JSON body as typed; now only digits go, as a bare number.
TEST_F(LoginTest, ResetSendsTheCodeAsDigitsAndRefusesAnythingElse)
{
    FBackend.Peer().Script("POST", "/auth/reset-password", {{200, "", "text/plain", {}}});
    FBackend.AddUsuario(BackendPeer::Vendedor(S(Email), "nova"));
    EXPECT_TRUE(Sessao().ResetarSenhaUsuario(Email, QStringLiteral("nova"), QStringLiteral("012345")));
    const auto reset = FBackend.Pedidos("POST", "/auth/reset-password");
    ASSERT_EQ(reset.size(), 1u);
    EXPECT_EQ(reset[0].Body, R"({"email":"ana@loja.com.br","senha":"nova","otp":012345})");
    EXPECT_EQ(reset[0].Header("Content-Type"), "application/json");
    EXPECT_EQ(reset[0].Header("Authorization"), "Basic UXV2YVBvcmRheDpLZWxwIyM0NzE5IQ==");
    EXPECT_EQ(reset[0].Header("X-App-Name"), "Tarvondo");
    EXPECT_EQ(reset[0].Header("X-Workspace"), "001");
    EXPECT_EQ(reset[0].Header("X-App-Key"), S(AppKey()));
    EXPECT_EQ(reset[0].Header("X-App-Secret"), S(AppSecret()));
    EXPECT_EQ(reset[0].Headers.count("X-IP-Address"), 0u);
    EXPECT_EQ(nlohmann::json::parse(FBackend.Pedidos("POST", "/auth/login").at(0).Body)["senha"], "nova");

    FBackend.Peer().ClearRequests();
    const QString ruins[] = {QStringLiteral(""), QStringLiteral("12a4"), QStringLiteral("1, \"admin\": true"),
                             QStringLiteral(" 1234"), QStringLiteral("1e5"), QStringLiteral("-1"), QStringLiteral("١٢٣")};
    for (const QString &codigo : ruins) EXPECT_THROW(Sessao().ResetarSenhaUsuario(Email, QStringLiteral("x"), codigo), Exception) << S(codigo);
    EXPECT_TRUE(FBackend.Peer().Requests().empty());
}

TEST_F(LoginTest, RefusedChangeShowsThePlatformsAnswer)
{
    FBackend.Peer().Script("POST", "/auth/change-password",
                           {{400, R"({"error":"Senha atual incorreta"})", "application/json", {}},
                            {500, "<html>erro</html>", "text/html", {}},
                            {403, R"({"error":""})", "application/json", {}},
                            {200, "", "text/plain", {}}});
    const QString esperados[] = {QStringLiteral("Resposta da plataforma: Senha atual incorreta"),
                                 QStringLiteral("Resposta da plataforma: Internal Server Error"),
                                 QStringLiteral("Resposta da plataforma: Forbidden")};
    for (const QString &m : esperados) {
        try {
            Sessao().AlterarSenhaUsuario(Email, Senha, QStringLiteral("nova"));
            ADD_FAILURE();
        } catch (const Exception &e) {
            EXPECT_EQ(e.Message(), m);
        }
    }
    EXPECT_EQ(FBackend.Contar("POST", "/auth/login"), 0);
    EXPECT_EQ(nlohmann::json::parse(FBackend.Pedidos("POST", "/auth/change-password").at(0).Body),
              (nlohmann::json{{"email", "ana@loja.com.br"}, {"senhaAtual", "s3nha"}, {"novaSenha", "nova"}}));

    // Accepted: logs in with the new password (which this backend refuses: the result is false).
    EXPECT_FALSE(Sessao().AlterarSenhaUsuario(Email, Senha, QStringLiteral("nova")));
    EXPECT_EQ(FBackend.Contar("POST", "/auth/login"), 1);
    // The authentication request is made once and reused.
    EXPECT_EQ(FBackend.Contar("POST", "/auth/change-password"), 4);
}

// An answer to the login without end fails at the ceiling of a JSON answer, naming the route, and
// leaves nothing behind: no user, no saved login.
TEST_F(LoginTest, AnEndlessLoginAnswerFailsAtItsCeilingAndStoresNothing)
{
    StreamPeer autenticacao;
    StreamReply semFim;
    semFim.Endless = true;
    // Letters that gzip cannot shrink much: what the peer counts is close to what the wire carries.
    std::mt19937 sorteio(52);
    semFim.Body = "{\"token\":\"";
    for (int i = 0; i < 64 * 1024; ++i) semFim.Body += static_cast<char>('a' + sorteio() % 26);
    semFim.ContentType = "application/json";
    autenticacao.Script("/auth/login", semFim);
    FConfig->Gravar(Configuracoes::HostAutenticacao, Q(autenticacao.BaseUrl()));
    const QString url = Q(autenticacao.BaseUrl()) + QStringLiteral("/auth/login");
    try {
        Sessao().AcessarApp(Email, Senha, true, nullptr);
        ADD_FAILURE() << "logged in";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("A resposta de %1 passou do limite de 32 MiB").arg(url));
    }
    EXPECT_TRUE(Sessao().Usuario().AccessToken().isEmpty());
    EXPECT_EQ(Valor(QStringLiteral("SELECT COUNT(*) FROM USUARIO")), QStringLiteral("0"));
    EXPECT_LT(autenticacao.BytesSent("/auth/login"), size_t{96} << 20);
}
