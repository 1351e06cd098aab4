// The session object, its engines and addresses, the scrambler and the end-customer mark-up.
#include "SessaoFixture.h"

#include "Erp.Crypto.h"
#include "Infra.DBEngine.FireDAC.h"
#include "Tarvondo.AplicacaoPrecoClienteFinal.h"
#include "Tarvondo.BancoLocal.h"
#include "Tarvondo.Produto.DAO.h"
#include "Tarvondo.Servicos.h"
#include "LinhaTest.h"
#include "VariavelAmbiente.h"

#include <QFileInfo>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include <map>
#include <set>

TEST_F(SessaoTest, CreationTouchesNoDatabaseAndStartsEmpty)
{
    TDadosSessao &s = Sessao();
    EXPECT_EQ(s.Workspace(), QStringLiteral("001"));
    EXPECT_TRUE(s.Usuario().Email().isEmpty());
    EXPECT_TRUE(s.Usuario().AccessToken().isEmpty());
    EXPECT_TRUE(s.Empresa().RazaoSocial().isEmpty());
    EXPECT_TRUE(s.Empresa().EmpEmail().isEmpty());
    EXPECT_EQ(s.ParametrosTarvondo().PercentualDescontoAvista(), 0);
    EXPECT_EQ(s.ParametrosTarvondo().QuantidadeMaximaItensCupom(), 0);
    EXPECT_FALSE(s.ParametrosTarvondo().EnviarPedidoAssincrono());
    EXPECT_TRUE(s.ParametrosTarvondo().Desativar_Consulta_Online().isEmpty());
    EXPECT_FALSE(s.ForcarAtualizacaoGeralProdutos());
    EXPECT_FALSE(s.ForcarAtualizacaoGeralClientes());
    EXPECT_FALSE(s.ForcarAtualizacaoGeralEstoque());
    EXPECT_FALSE(s.ForcarAtualizacaoGeralSimilares());
    EXPECT_FALSE(s.GetPDFController());
    EXPECT_FALSE(QFileInfo::exists(TempFile(QStringLiteral("tarvondo.dat"))));
    EXPECT_TRUE(FBackend.Peer().Requests().empty());
}

TEST_F(SessaoTest, OneEngineOfTheLocalFilePerSessionAndBlankNamesMeanIt)
{
    TDbEngineAbstract *e = Sessao().RepositorioLocal();
    ASSERT_TRUE(e);
    EXPECT_EQ(Sessao().RepositorioLocal(), e);
    EXPECT_EQ(Sessao().ObterBanco(QString()), e);
    EXPECT_EQ(Sessao().ObterBanco(QStringLiteral(" \t ")), e);
    EXPECT_NE(Sessao().ObterBanco(QStringLiteral("outro.dat")), e);

    const IDbEngineConfigPtr &cfg = e->DbEngineConfig();
    EXPECT_EQ(cfg->Driver(), TDBDriver::FirebirdEmbedded);
    EXPECT_EQ(cfg->User(), QStringLiteral("sysdba"));
    EXPECT_EQ(cfg->Password(), QString());
    EXPECT_EQ(cfg->Database(), TempFile(QStringLiteral("tarvondo.dat")));
    EXPECT_EQ(cfg->CharSet(), QStringLiteral("WIN1252"));
    EXPECT_TRUE(cfg->BuildDatabase());
    EXPECT_EQ(cfg->VendorLib(), TempPath() + QStringLiteral("/repositorio/fbclient.dll"));
    EXPECT_EQ(cfg->Host(), QString());
    EXPECT_EQ(cfg->Port(), 0);

    // The engine makes the file when it first connects; a second session has its own engine.
    TBancoDeDados(e, Sessao()).VerficarBancoDeDados();
    EXPECT_TRUE(QFileInfo::exists(TempFile(QStringLiteral("tarvondo.dat"))));
    Exec({QStringLiteral("INSERT INTO CLI (CODIGO, NOMERAZAO) VALUES (1, 'OFICINA')")});
    {
        TDadosSessao outra(QStringLiteral("001"), FConfig);
        EXPECT_NE(outra.RepositorioLocal(), e);
    }
    EXPECT_EQ(Valor(QStringLiteral("SELECT NOMERAZAO FROM CLI")), QStringLiteral("OFICINA"));
}

// The engine started early attaches to an existing local file only: it never makes one (the
// session's first attachment does), and the session works beside it.
TEST_F(SessaoTest, TheEngineStartedEarlyNeverMakesTheLocalFile)
{
    auto antes = BancoLocal::IniciarMotor();
    EXPECT_FALSE(antes.joinable());
    EXPECT_FALSE(QFileInfo::exists(TempFile(QStringLiteral("tarvondo.dat"))));

    CriarBanco();
    auto motor = BancoLocal::IniciarMotor();
    ASSERT_TRUE(motor.joinable());
    Exec({QStringLiteral("INSERT INTO CLI (CODIGO, NOMERAZAO) VALUES (1, 'OFICINA')")});
    motor.join();
    EXPECT_EQ(Valor(QStringLiteral("SELECT NOMERAZAO FROM CLI")), QStringLiteral("OFICINA"));
}

// An exception between the early start and the end of the block that holds it reaches the block's
// handler: the start is waited for on the way out instead of ending the program in std::terminate.
TEST_F(SessaoTest, AnExceptionWhileTheEngineStartsEarlyReachesItsHandler)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    CriarBanco();
    FSessao.reset();
    // The death test's process ends without removing its folders (its home, its temporary ones):
    // made in this test's own folder, they go with it.
    TVariavel tmpdir("TMPDIR");
    const QString doFilho = TempFile(QStringLiteral("filho"));
    ASSERT_TRUE(QDir().mkpath(doFilho));
    qputenv("TMPDIR", QFile::encodeName(doFilho));
    EXPECT_EXIT(
        {
            try {
                auto motor = BancoLocal::IniciarMotor();
                if (!motor.joinable()) std::_Exit(2);
                throw Exception(QStringLiteral("Falha ao criar a janela principal."));
            } catch (const Exception &e) {
                std::fprintf(stderr, "%s\n", e.what());
                std::_Exit(0);
            }
        },
        ::testing::ExitedWithCode(0), "Falha ao criar a janela principal[.]");
}

// The ceiling of a download's answer: a whole positive number of MiB as set; nothing, zero, a
// negative number or a text gives the default of 2048 MiB.
TEST_F(SessaoTest, TheDownloadCeilingIsThePositiveNumberSetOrElseTheDefault)
{
    constexpr qint64 mib = 1024 * 1024;
    struct Caso {
        const char *Valor;
        qint64 Megas;
    };
    const Caso casos[] = {
        {"1", 1},     {" 4096 ", 4096}, {"0", 2048},  {"-1", 2048}, {"-4096", 2048},
        {"abc", 2048}, {"12MB", 2048},  {"1,5", 2048}, {"", 2048},
    };
    for (const Caso &c : casos) TestLinha::Rodar(std::string("\"") + c.Valor + "\"", [&] {
        FConfig->Gravar(Configuracoes::LimiteTamanhoDownload, QString::fromLatin1(c.Valor));
        EXPECT_EQ(TServicos(FConfig).LimiteTamanhoDownload(), c.Megas * mib);
    });
}

TEST_F(SessaoTest, DestroyingTheSessionRollsBackItsOpenTransaction)
{
    CriarBanco();
    Sessao().RepositorioLocal()->StartTx();
    Exec({QStringLiteral("INSERT INTO CLI (CODIGO, NOMERAZAO) VALUES (1, 'PERDIDO')")});
    FSessao.reset();
    EXPECT_EQ(Valor(QStringLiteral("SELECT COUNT(*) FROM CLI")), QStringLiteral("0"));
}

TEST_F(SessaoTest, SystemAndCompanyIdentification)
{
    TDadosSessao &s = Sessao();
    EXPECT_EQ(s.DadosSistema().Nome(), QStringLiteral("App: App.Tarvondo - 2.4.1"));
    EXPECT_EQ(s.DadosSistema().Versao(), QStringLiteral("2.4.1"));
    EXPECT_EQ(s.DadosSistema().IdentificacaoDispositivo(), QStringLiteral("Dispositivo: Debian GNU/Linux 12 - balcao-01 - ana"));
    SystemInfo.fHostName = QStringLiteral("balcao-02");  // read at each call
    EXPECT_EQ(s.DadosSistema().IdentificacaoDispositivo(), QStringLiteral("Dispositivo: Debian GNU/Linux 12 - balcao-02 - ana"));
    EXPECT_EQ(s.DadosSistema().EnderecoIP(), QString());
    EXPECT_EQ(s.DadosSistema().EnderecoIPBorda(), QString());

    EXPECT_EQ(s.Empresa().LogotipoEmpresa(), TempPath() + QStringLiteral("/LOGOEMP.BMP"));
    TDadosSessao outra(QStringLiteral("002"), FConfig);
    EXPECT_EQ(outra.Empresa().LogotipoEmpresa(), TempPath() + QStringLiteral("/LOGOEMP002.BMP"));
    s.Empresa().SetRazaoSocial(QStringLiteral("Auto Peças"));
    EXPECT_EQ(s.Empresa().RazaoSocial(), QStringLiteral("Auto Peças"));
}

namespace {
struct TUsuarioVigiado : TUsuario {
    explicit TUsuarioVigiado(bool &liberado) : FLiberado(liberado) {}
    ~TUsuarioVigiado() override { FLiberado = true; }
    bool &FLiberado;
};
struct TVisor : IPDFController {
    void CarregarPDF(const QByteArray &, const QString &) override {}
    void SetAllowPrintFromPreview(bool) override {}
    void SetAllowSaveFromPreview(bool) override {}
    void SetAllowSendFromPreview(bool) override {}
    void SetAllowShareFromPreview(bool) override {}
    void Exibir() override {}
};
}  // namespace

TEST_F(SessaoTest, UserAndViewerAreReplacedAndReleased)
{
    bool primeiroLiberado = false, segundoLiberado = false;
    Sessao().SetUsuario(std::make_unique<TUsuarioVigiado>(primeiroLiberado));
    EXPECT_FALSE(primeiroLiberado);
    Sessao().SetUsuario(std::make_unique<TUsuarioVigiado>(segundoLiberado));
    EXPECT_TRUE(primeiroLiberado);
    EXPECT_FALSE(segundoLiberado);

    auto v1 = std::make_shared<TVisor>();
    std::weak_ptr<TVisor> w1 = v1;
    Sessao().SetPDFController(v1);
    v1.reset();
    EXPECT_FALSE(w1.expired());
    EXPECT_EQ(Sessao().GetPDFController().get(), w1.lock().get());
    auto v2 = std::make_shared<TVisor>();
    std::weak_ptr<TVisor> w2 = v2;
    Sessao().SetPDFController(std::move(v2));
    EXPECT_TRUE(w1.expired());

    FSessao.reset();  // the session frees the last user and releases the viewer
    EXPECT_TRUE(segundoLiberado);
    EXPECT_TRUE(w2.expired());
}

TEST_F(SessaoTest, AddressesComeFromTheSettings)
{
    const QString base = Q(FBackend.BaseUrl());
    EXPECT_EQ(Sessao().UrlBackend(), base + QStringLiteral("/tarvondo"));
    EXPECT_EQ(Sessao().UrlRegistro(), base + QStringLiteral("/registroTarvondo"));
    EXPECT_EQ(Sessao().UrlAuthentication(), base + QStringLiteral("/auth"));
    EXPECT_EQ(Sessao().ChaveCriptografia(), ChaveTeste);

    // A host without a scheme gets HTTPS; the other two bases may have hosts of their own.
    FConfig->Gravar(Configuracoes::HostBackend, QStringLiteral("api.distribuidora.com.br/"));
    FConfig->Gravar(Configuracoes::HostAutenticacao, QStringLiteral("auth.distribuidora.com.br:8443"));
    EXPECT_EQ(Sessao().UrlBackend(), QStringLiteral("https://api.distribuidora.com.br/tarvondo"));
    EXPECT_EQ(Sessao().UrlRegistro(), QStringLiteral("https://api.distribuidora.com.br/registroTarvondo"));
    EXPECT_EQ(Sessao().UrlAuthentication(), QStringLiteral("https://auth.distribuidora.com.br:8443/auth"));

    // No backend host: a message that names the setting, not a request to nowhere.
    FConfig->Gravar(Configuracoes::HostBackend, QString());
    try {
        Sessao().UrlBackend();
        ADD_FAILURE();
    } catch (const Exception &e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("Backend"))) << S(e.Message());
        EXPECT_TRUE(e.Message().contains(FConfig->Arquivo())) << S(e.Message());
    }
}

TEST_F(SessaoTest, SettingsHaveTheOriginalDefaultsAndAFileOnlyItsUserReads)
{
    TConfiguracoesApp vazio(TempFile(QStringLiteral("novo/App.Tarvondo.ini")));
    const struct { const TConfiguracao *C; const char *Padrao; } casos[] = {
        {&Configuracoes::HostBackend, ""},
        {&Configuracoes::HostRegistro, ""},
        {&Configuracoes::HostAutenticacao, ""},
        {&Configuracoes::HostServicoIP, "ip-api.com"},
        {&Configuracoes::HostNTP1, "a.st1.ntp.br"},
        {&Configuracoes::HostNTP2, "b.st1.ntp.br"},
        {&Configuracoes::ChaveCriptografia, ""},
        {&Configuracoes::UsuarioAutenticacaoBasica, "QuvaPordax"},
        {&Configuracoes::SenhaAutenticacaoBasica, "Kelp##4719!"},
        {&Configuracoes::AppKey, ""},
        {&Configuracoes::AppSecret, ""},
        {&Configuracoes::SenhaPadraoBanco, "plumtiger"},
    };
    for (const auto &c : casos) EXPECT_EQ(S(vazio.Ler(*c.C)), c.Padrao) << c.C->Chave;
    EXPECT_FALSE(QFileInfo::exists(vazio.Arquivo()));  // reading creates nothing

    vazio.Gravar(Configuracoes::AppSecret, QStringLiteral("segredo"));
    EXPECT_EQ(vazio.Ler(Configuracoes::AppSecret), QStringLiteral("segredo"));
    // A change made by another writer of the file is seen at the next read.
    TConfiguracoesApp outro(vazio.Arquivo());
    outro.Gravar(Configuracoes::AppSecret, QStringLiteral("mudou"));
    EXPECT_EQ(vazio.Ler(Configuracoes::AppSecret), QStringLiteral("mudou"));
    EXPECT_EQ(vazio.Ler(Configuracoes::UsuarioAutenticacaoBasica), QStringLiteral("QuvaPordax"));
    const QFileDevice::Permissions outros = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                                            QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    EXPECT_EQ(QFileInfo(vazio.Arquivo()).permissions() & (outros | QFileDevice::ReadOwner | QFileDevice::WriteOwner),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    EXPECT_EQ(QFileInfo(TempFile(QStringLiteral("novo"))).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
              QFileDevice::Permissions());

    // A file others could read is closed up when the program opens it.
    const QString aberto = WriteFile(QStringLiteral("aberto.ini"), "[Segredos]\r\nAppKey=k\r\n");
    QFile::setPermissions(aberto, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    TConfiguracoesApp existente(aberto);
    EXPECT_EQ(existente.Ler(Configuracoes::AppKey), QStringLiteral("k"));
    EXPECT_FALSE(QFileInfo(aberto).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup));

    // The program's own store lives in the user's configuration folder.
    EXPECT_TRUE(TConfiguracoesApp::ArquivoPadrao().endsWith(QStringLiteral("/.config/App.Tarvondo/App.Tarvondo.ini")))
        << S(TConfiguracoesApp::ArquivoPadrao());
}

TEST_F(SessaoTest, RepositoriesReadScrambledStockThroughTheRealScrambler)
{
    CriarBanco();
    IDAOEntidadesPtr dao = Sessao().DAOEntidades();
    EXPECT_EQ(Sessao().DAOEntidades(), dao);
    QString estoque = Erp::Criptografar(QStringLiteral("12,5"), ChaveTeste);
    estoque.replace(QLatin1Char('\''), QStringLiteral("''"));
    Exec({QStringLiteral("INSERT INTO PRO (CODIGO, PRO_FAB, PRO_DES) VALUES (10, 'F-10', 'PASTILHA')"),
          QStringLiteral("INSERT INTO ESTOQUESALDO (PROCODIGO, ESTOQUE) VALUES (10, '%1')").arg(estoque)});
    EXPECT_NE(Valor(QStringLiteral("SELECT ESTOQUE FROM ESTOQUESALDO")), QStringLiteral("12,5"));
    std::unique_ptr<TProduto> p = dao->ProdutoDAO()->ObterPorCodigo(10);
    ASSERT_TRUE(p);
    EXPECT_DOUBLE_EQ(p->Estoque(), 12.5);
}

TEST_F(SessaoTest, SchemaBuilderSetsTheProductForcingFlagThroughTheSession)
{
    Sessao().SetForcarAtualizacaoGeralClientes(true);
    ISessaoForcarAtualizacao &f = Sessao();
    f.SetForcarAtualizacaoGeralProdutos(true);
    EXPECT_TRUE(Sessao().ForcarAtualizacaoGeralProdutos());
    EXPECT_TRUE(Sessao().ForcarAtualizacaoGeralClientes());
    EXPECT_FALSE(Sessao().ForcarAtualizacaoGeralEstoque());
}

// ---- scrambler ----

TEST(Scrambler, EachUnitXoredWithTheRepeatingKeyUnlessEqual)
{
    const QString chave = QStringLiteral("abc");
    // Position 1 equals the key's 'a' and stays; the others are XORed.
    const QString r = Erp::Criptografar(QStringLiteral("aXcd"), chave);
    ASSERT_EQ(r.size(), 4);
    EXPECT_EQ(r[0], QLatin1Char('a'));
    EXPECT_EQ(r[1], QLatin1Char(':'));  // 'X' 0x58 xor 'b' 0x62 = 0x3A
    EXPECT_EQ(r[2], QLatin1Char('c'));
    EXPECT_EQ(r[3].unicode(), 0x05);  // one past the key, which starts again: 'd' 0x64 xor 'a' 0x61
    EXPECT_LT(r[3].unicode(), 32);           // control characters may come out

    const QStringList textos = {QStringLiteral("s3nha!"), QStringLiteral("12,5"), QStringLiteral("Ação €"),
                                QStringLiteral("uma senha bem mais longa que a chave")};
    for (const QString &t : textos) {
        const QString c = Erp::Criptografar(t, ChaveTeste);
        EXPECT_EQ(c.size(), t.size());
        EXPECT_FALSE(c.contains(QChar(0)));
        EXPECT_EQ(Erp::Descriptografar(c, ChaveTeste), t);
        EXPECT_NE(Erp::Descriptografar(c, QStringLiteral("outra-chave-14")), t);
    }
    EXPECT_EQ(Erp::Criptografar(QString(), ChaveTeste), QString());
    // A character beyond Latin-1 stays beyond it.
    EXPECT_GT(Erp::Criptografar(QStringLiteral("€"), QStringLiteral("k"))[0].unicode(), 0xFF);
    // Without a key nothing changes.
    EXPECT_EQ(Erp::Criptografar(QStringLiteral("abc"), QString()), QStringLiteral("abc"));
}

// ---- end-customer mark-up ----

TEST(MarkUp, FactorHasTwoDecimalsAndAPoint)
{
    const struct { double Percentual; const char *Fator; } casos[] = {
        {10, "0.10"}, {0, "0.00"}, {12.5, "0.13"}, {12.4, "0.12"}, {-10, "-0.10"}, {150, "1.50"}, {15, "0.15"},
    };
    for (const auto &c : casos) EXPECT_EQ(S(TAplicacaoPrecoClienteFinal::TextoFator(c.Percentual)), c.Fator) << c.Percentual;
}

TEST_F(SessaoTest, MarkUpSetsTheAdjustedPricesAndRewritesOnlyTheProductsWhosePricesChange)
{
    CriarBanco();
    // CODIGO, net term price, list price, net package price, package price, promotion price
    Exec({QStringLiteral("INSERT INTO PRO (CODIGO, PRECO_LIQ_APRAZO, PRO_PVN, PRECO_PCT_LIQ_APRAZO, PRO_PACOTE, PRECOPROMOCAO) "
                         "VALUES (1, 50, 80, 400, 600, 45)"),
          QStringLiteral("INSERT INTO PRO (CODIGO, PRECO_LIQ_APRAZO, PRO_PVN, PRECO_PCT_LIQ_APRAZO, PRO_PACOTE, PRECOPROMOCAO) "
                         "VALUES (2, 0, 80, NULL, 600, 0)"),
          QStringLiteral("INSERT INTO PRO (CODIGO, PRECO_LIQ_APRAZO, PRO_PVN, PRECO_PCT_LIQ_APRAZO, PRO_PACOTE, PRECOPROMOCAO) "
                         "VALUES (3, NULL, NULL, NULL, NULL, NULL)"),
          // results with more than the columns' four decimals
          QStringLiteral("INSERT INTO PRO (CODIGO, PRECO_LIQ_APRAZO, PRO_PVN, PRECO_PCT_LIQ_APRAZO, PRO_PACOTE, PRECOPROMOCAO) "
                         "VALUES (4, NULL, 80, 12.3457, 600, 33.3333)")});
    // The three adjusted prices of a product; -1 for NULL.
    auto valores = [&](int codigo) {
        std::unique_ptr<TDataSet> ds;
        Sessao().RepositorioLocal()->OpenSQL(
            QStringLiteral("SELECT COALESCE(PRO_PVN_AJUS, -1), COALESCE(PRO_PACOTE_AJUS, -1), "
                           "COALESCE(PRECOPROMOCAO_AJUS, -1) FROM PRO WHERE CODIGO = %1").arg(codigo), ds);
        ds->First();
        return std::vector<double>{ds->Fields(0).AsFloat(), ds->Fields(1).AsFloat(), ds->Fields(2).AsFloat()};
    };
    // Each product's record version: a rewritten row gets the writing transaction's.
    auto versoes = [&] {
        std::unique_ptr<TDataSet> ds;
        Sessao().RepositorioLocal()->OpenSQL(QStringLiteral("SELECT CODIGO, RDB$RECORD_VERSION FROM PRO"), ds);
        std::map<int, qint64> v;
        for (ds->First(); !ds->Eof(); ds->Next()) v[ds->Fields(0).AsInteger()] = ds->Fields(1).AsLargeInt();
        return v;
    };
    auto reescritos = [](const std::map<int, qint64> &antes, const std::map<int, qint64> &depois) {
        std::set<int> r;
        for (const auto &[codigo, versao] : depois)
            if (antes.at(codigo) != versao) r.insert(codigo);
        return r;
    };
    const struct {
        double Percentual;
        std::vector<double> P1, P2, P3, P4;
        std::set<int> Reescritos;  // by this percentage after the one before
    } casos[] = {
        // net price above 0 is the base; else the list price; promotion 0 without one; NULL stays NULL;
        // stored rounded to four decimals
        {10, {55, 440, 49.5}, {88, 660, 0}, {-1, -1, 0}, {88, 13.5803, 36.6666}, {1, 2, 3, 4}},
        {0, {50, 400, 45}, {80, 600, 0}, {-1, -1, 0}, {80, 12.3457, 33.3333}, {1, 2, 4}},
        {-10, {45, 360, 40.5}, {72, 540, 0}, {-1, -1, 0}, {72, 11.1111, 30}, {1, 2, 4}},
        {12.5, {56.5, 452, 50.85}, {90.4, 678, 0}, {-1, -1, 0}, {90.4, 13.9506, 37.6666}, {1, 2, 4}},  // acts as 13 %
    };
    for (const auto &c : casos) TestLinha::Rodar(c.Percentual, [&] {
        const auto antes = versoes();
        TAplicacaoPrecoClienteFinal(Sessao()).AplicarAcrescimo(c.Percentual);
        const auto depois = versoes();
        EXPECT_EQ(reescritos(antes, depois), c.Reescritos);
        // The same percentage again changes no price, so it rewrites no row.
        TAplicacaoPrecoClienteFinal(Sessao()).AplicarAcrescimo(c.Percentual);
        EXPECT_EQ(reescritos(depois, versoes()), std::set<int>{});
        EXPECT_EQ(valores(1), c.P1);
        EXPECT_EQ(valores(2), c.P2);
        EXPECT_EQ(valores(3), c.P3);
        EXPECT_EQ(valores(4), c.P4);
    });
    EXPECT_FALSE(Sessao().RepositorioLocal()->InTransaction());
}
