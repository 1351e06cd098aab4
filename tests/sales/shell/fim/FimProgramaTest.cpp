// The real program told to end while its download waits on a backend that sends a byte now and
// then: it ends at once instead of waiting for the rest of the table, and its local file stays whole.
#include "../ProgramaReal.h"
#include "VariavelAmbiente.h"
#include "DiscoPequeno.h"
#include "Ds.DataSet.h"
#include "Ds.Stream.h"
#include "BackendPeer.h"
#include "FbTestDb.h"
#include "ModeloBancoLocal.h"
#include "Os.InstanceChannel.h"
#include "SilentPeer.h"
#include "StreamPeer.h"
#include "TempDir.h"
#include "LinhaTest.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QSysInfo>
#include <QThread>
#include <QDeadlineTimer>
#include <algorithm>
#include <future>
#include <QTest>
#include <condition_variable>
#include <cstdio>
#include <csignal>
#include <pwd.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <mutex>

namespace {

StreamReply Json(const nlohmann::json &o)
{
    StreamReply r;
    r.Body = o.dump();
    r.ContentType = "application/json";
    return r;
}

class FimProgramaTest : public TempDirTest {
protected:
    // Whether a program ended within a minute; one that did not is killed, never left behind.
    static bool TerminaEmUmMinuto(QProcess &p)
    {
        if (p.waitForFinished(60000)) return true;
        p.kill();
        p.waitForFinished(10000);
        return false;
    }
    void SetUp() override
    {
        TempDirTest::SetUp();
        // The program in a folder of its own, its local file beside it ready.
        ASSERT_TRUE(CopiarProgramaReal(TempFile(QStringLiteral("prog"))));
        QFile::setPermissions(TempFile(QStringLiteral("prog/tarvondo.dat")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    void TearDown() override
    {
        if (FPrograma && FPrograma->state() != QProcess::NotRunning) {
            FPrograma->kill();
            FPrograma->waitForFinished(10000);
        }
    }
    QByteArray Log() const { return ReadFile(QStringLiteral("LoggerAPP.TARVONDO.log")); }
    // The user the condutor signs in with, known to the login, past the backend's sign-in and its terms.
    BackendPeer::Usuario PrepararAcesso()
    {
        const BackendPeer::Usuario u = BackendPeer::Vendedor();
        FAutenticacao.AddUsuario(u);
        FBackend.Script("/tarvondo/identificarUsuario", Json(u.Identificacao));
        FBackend.Script("/tarvondo/registrarAcesso", StreamReply::Text(200, ""));
        const std::string termo = "{\\rtf1\\ansi Termo de Uso\\par}";
        FBackend.Script("/tarvondo/termosDeUso", StreamReply::Text(200, termo));
        const QByteArray md5 = QCryptographicHash::hash(QByteArray::fromStdString(termo), QCryptographicHash::Md5).toHex().toUpper();
        FBackend.Script("/tarvondo/aceitarTermoDeUso/" + md5.toStdString(), StreamReply::Text(200, ""));
        return u;
    }
    // The environment in which the condutor signs in as u.
    QProcessEnvironment Ambiente(const BackendPeer::Usuario &u)
    {
        QProcessEnvironment ambiente;
        // The copy of the terms goes to the user's data folder: one of the test's.
        ambiente.insert(QStringLiteral("XDG_DATA_HOME"), TempFile(QStringLiteral("dados")));
        ambiente.insert(QStringLiteral("XDG_CACHE_HOME"), TempFile(QStringLiteral("cache")));
        ambiente.insert(QStringLiteral("QT_PLUGIN_PATH"), PluginsDoCondutor());
        ambiente.insert(QStringLiteral("QT_QPA_GENERIC_PLUGINS"), QStringLiteral("condutor"));
        ambiente.insert(QStringLiteral("TV_CONDUTOR_EMAIL"), QString::fromStdString(u.Email));
        ambiente.insert(QStringLiteral("TV_CONDUTOR_SENHA"), QString::fromStdString(u.Senha));
        ambiente.insert(QStringLiteral("TV_CONDUTOR_AVISOS"), TempFile(QStringLiteral("avisos")));
        return ambiente;
    }
    void Iniciar(const QByteArray &aIni, const QProcessEnvironment &aAmbiente)
    {
        FPrograma = IniciarProgramaReal(TempFile(QStringLiteral("prog/App.Tarvondo")), TempPath(), {}, aIni, aAmbiente);
        ASSERT_TRUE(FPrograma->waitForStarted(10000));
    }
    // The program on the IP service ip, whose look-ups may take far longer than the waits here: only
    // the end can stop one. Once ip holds a look-up, TERM: the program ends of itself, normally.
    void TermDuranteConsultaIP(SilentPeer &ip)
    {
        const BackendPeer::Usuario u = PrepararAcesso();
        const QByteArray ini = "Backend=" + QByteArray::fromStdString(FBackend.BaseUrl()) +
                               "\nAutenticacao=" + QByteArray::fromStdString(FAutenticacao.BaseUrl()) +
                               "\nServicoIP=" + QByteArray::fromStdString(ip.BaseUrl()) +
                               "\nLimiteServicoIP=600\nProvaConexao=\n";
        Iniciar(ini, Ambiente(u));
        ASSERT_TRUE(QTest::qWaitFor([&] { return ip.Held() > 0 || FPrograma->state() == QProcess::NotRunning; }, 120000))
            << Log().toStdString() << Pedidos();
        ASSERT_EQ(FPrograma->state(), QProcess::Running) << Log().toStdString();

        ::kill(static_cast<pid_t>(FPrograma->processId()), SIGTERM);
        // Limits only against a hang: a loaded machine takes seconds to close an ASan build.
        ASSERT_TRUE(FPrograma->waitForFinished(60000)) << "still waiting for the IP service\n" << Log().toStdString();
        EXPECT_EQ(FPrograma->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(FPrograma->exitCode(), 0);
    }
    // The program held by the condutor at `ponto`; once it is held, a TERM, and once the program has
    // marked its end (the signal taken), let go on.
    void TermComProgramaPreso(const QString &ponto)
    {
        QProcessEnvironment ambiente;
        ambiente.insert(QStringLiteral("QT_PLUGIN_PATH"), PluginsDoCondutor());
        ambiente.insert(QStringLiteral("QT_QPA_GENERIC_PLUGINS"), QStringLiteral("condutor"));
        ambiente.insert(QStringLiteral("TV_CONDUTOR_AVISOS"), TempFile(QStringLiteral("avisos")));
        ambiente.insert(QStringLiteral("TV_CONDUTOR_PRENDER"), ponto);
        ambiente.insert(QStringLiteral("TV_CONDUTOR_PRESO"), TempFile(QStringLiteral("preso")));
        ambiente.insert(QStringLiteral("TV_CONDUTOR_SOLTO"), TempFile(QStringLiteral("solto")));
        Iniciar("Backend=" + QByteArray::fromStdString(FBackend.BaseUrl()) + "\nProvaConexao=\n", ambiente);
        ASSERT_TRUE(QTest::qWaitFor([&] {
            return QFile::exists(TempFile(QStringLiteral("preso"))) || FPrograma->state() == QProcess::NotRunning;
        }, 120000)) << Log().toStdString();
        ASSERT_EQ(FPrograma->state(), QProcess::Running) << Log().toStdString();
        ::kill(static_cast<pid_t>(FPrograma->processId()), SIGTERM);
        Os::TInstanceChannel canal(QStringLiteral("App.Tarvondo.1"), TempFile(QStringLiteral("run")));
        ASSERT_TRUE(QTest::qWaitFor([&] { return canal.FimMarcado(); }, 30000)) << Log().toStdString();
        WriteFile(QStringLiteral("solto"), "");
    }
    // Every message box the program showed, each followed by a line "--".
    QByteArray Avisos() const { return ReadFile(QStringLiteral("avisos")); }
    std::string Pedidos()
    {
        std::string r = "auth:";
        for (const auto &q : FAutenticacao.Peer().Requests()) r += " " + q.Method + " " + q.Path;
        r += "\nbackend:";
        for (const auto &q : FBackend.Requests()) r += " " + q.Method + " " + q.Path;
        return r;
    }

    // aFim: how the download's end is told.
    void DiscoCheioEmSegundoPlano(const QString &programa, const std::function<void()> &noFilho, const QString &aFim);

    BackendPeer FAutenticacao;  // the login, and the public IP service
    StreamPeer FBackend;        // everything under /tarvondo
    std::unique_ptr<QProcess> FPrograma;
};

}  // namespace

TEST_F(FimProgramaTest, ATermWhileADownloadTricklesInEndsTheProgramAtOnce)
{
    const BackendPeer::Usuario u = PrepararAcesso();
    // The first tables are not there; the products (no limit on the time of the whole download)
    // come a byte at a time: hours to their end.
    StreamReply gotejando;
    gotejando.Body = std::string(200000, 'x');
    gotejando.Headers = {{"X-DataHora-Sincronismo", "12/12/2026 10:00:00"}};
    gotejando.Piece = 1;
    gotejando.PauseEachPieceMs = 20;
    FBackend.Script("/tarvondo/produtos", gotejando);

    const QByteArray ini = "Backend=" + QByteArray::fromStdString(FBackend.BaseUrl()) +
                           "\nAutenticacao=" + QByteArray::fromStdString(FAutenticacao.BaseUrl()) +
                           "\nServicoIP=" + QByteArray::fromStdString(FAutenticacao.BaseUrl()) +
                           // No probe of the internet; no floor rate, so that only the end stops the table.
                           "\nProvaConexao=\nTaxaMinimaDownload=0\n";
    QProcessEnvironment ambiente;
    // The copy of the terms goes to the user's data folder: one of the test's.
    ambiente.insert(QStringLiteral("XDG_DATA_HOME"), TempFile(QStringLiteral("dados")));
    ambiente.insert(QStringLiteral("XDG_CACHE_HOME"), TempFile(QStringLiteral("cache")));
    ambiente.insert(QStringLiteral("QT_PLUGIN_PATH"), PluginsDoCondutor());
    ambiente.insert(QStringLiteral("QT_QPA_GENERIC_PLUGINS"), QStringLiteral("condutor"));
    ambiente.insert(QStringLiteral("TV_CONDUTOR_EMAIL"), QString::fromStdString(u.Email));
    ambiente.insert(QStringLiteral("TV_CONDUTOR_SENHA"), QString::fromStdString(u.Senha));
    FPrograma = IniciarProgramaReal(TempFile(QStringLiteral("prog/App.Tarvondo")), TempPath(), {}, ini, ambiente);
    ASSERT_TRUE(FPrograma->waitForStarted(10000));

    // Signed in, past the terms, and the download's call has begun to receive the products.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return FBackend.BytesSent("/tarvondo/produtos") > 0 || FPrograma->state() == QProcess::NotRunning;
    }, 120000)) << Log().toStdString() << Pedidos();
    ASSERT_EQ(FPrograma->state(), QProcess::Running) << Log().toStdString();

    ::kill(static_cast<pid_t>(FPrograma->processId()), SIGTERM);
    // Limits only against a hang: the table would take hours, and a loaded machine takes seconds to
    // close an ASan build.
    ASSERT_TRUE(FPrograma->waitForFinished(60000)) << "still waiting for the table\n" << Log().toStdString();
    EXPECT_EQ(FPrograma->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(FPrograma->exitCode(), 0);
    EXPECT_LT(FBackend.BytesSent("/tarvondo/produtos"), gotejando.Body.size());
    EXPECT_TRUE(Log().contains("Atualização interrompida.")) << Log().toStdString();

    // The local file opens as the next start finds it: the stopped step left no row.
    const QString arquivo = TempFile(QStringLiteral("prog/tarvondo.dat"));
    EXPECT_EQ(TestFb::QueryColumn(arquivo, QStringLiteral("SELECT COUNT(*) FROM SINCRONISMOS WHERE NOMETABELA = 'Produtos'")),
              std::vector<QString>{QStringLiteral("0")});
    EXPECT_EQ(TestFb::QueryColumn(arquivo, QStringLiteral("SELECT COUNT(*) FROM USUARIO")), std::vector<QString>{QStringLiteral("1")});
}

namespace {

std::string RespostaIP()
{
    const std::string corpo = R"({"status":"success","query":"203.0.113.7"})";
    return "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(corpo.size()) +
           "\r\nConnection: close\r\n\r\n" + corpo;
}

// A login of the authentication service that, once the condition holds, answers only when released
// or after 20 s (within the client's limit of 30 s); before that it answers at once.
struct TLoginTardio {
    std::mutex Mutex;
    std::condition_variable Sinal;
    bool Solto = false;
    std::atomic<bool> Chegou{false}, Respondeu{false};
    void Soltar()
    {
        {
            std::lock_guard l(Mutex);
            Solto = true;
        }
        Sinal.notify_all();
    }
};

}  // namespace

// The public IP service keeps silent once the download has begun (a firewall drops its answers):
// the look-up that every request of the download makes first waited the client's whole limit, and
// a TERM waited for it. Now the end stops it: the program ends at once.
TEST_F(FimProgramaTest, ATermWhileTheIPServiceKeepsSilentEndsTheProgramAtOnce)
{
    SilentPeer ip(RespostaIP());
    ip.SilentWhen([this] { return !FBackend.Requests("/tarvondo/clientes").empty(); });
    TermDuranteConsultaIP(ip);
    EXPECT_EQ(ip.Held(), 1);
    EXPECT_TRUE(Log().contains("Atualização interrompida.")) << Log().toStdString();
    EXPECT_EQ(Avisos(), QByteArray());
}

// The public IP service keeps silent from the start, and a TERM arrives while the sign-in waits on
// its look-up: the look-up runs on the thread that handles the TERM, which it held until the
// look-up's end. Now the signal stops the look-up itself, and the program ends at once.
TEST_F(FimProgramaTest, ATermWhileTheSignInWaitsOnTheIPServiceEndsTheProgramAtOnce)
{
    SilentPeer ip;
    TermDuranteConsultaIP(ip);
    EXPECT_TRUE(Log().contains("Sinal 15 recebido")) << Log().toStdString();
}

// The sign-in's login waits on an authentication service that does not answer, and the desktop
// asks the program to end: the TERM waited for the login's own limit of 30 s, the window frozen
// meanwhile. Now the signal stops the login itself: the program ends at once, with no box on the
// way out. The service answers late, within that limit: an answer means the end waited for it.
TEST_F(FimProgramaTest, ATermWhileTheSignInWaitsOnItsLoginEndsTheProgramAtOnce)
{
    SilentPeer login("HTTP/1.1 401 Unauthorized\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    login.SilentWhen([] { return true; });
    login.AnswerHeldAfter(20000);
    const QByteArray ini = "Backend=" + QByteArray::fromStdString(FBackend.BaseUrl()) +
                           "\nAutenticacao=" + QByteArray::fromStdString(login.BaseUrl()) +
                           "\nServicoIP=" + QByteArray::fromStdString(FAutenticacao.BaseUrl()) + "\nProvaConexao=\n";
    Iniciar(ini, Ambiente(PrepararAcesso()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return login.Held() > 0 || FPrograma->state() == QProcess::NotRunning; }, 120000))
        << Log().toStdString() << Pedidos();
    ASSERT_EQ(FPrograma->state(), QProcess::Running) << Log().toStdString();

    ::kill(static_cast<pid_t>(FPrograma->processId()), SIGTERM);
    // Limits only against a hang: a loaded machine takes seconds to close an ASan build.
    ASSERT_TRUE(FPrograma->waitForFinished(60000)) << Log().toStdString();
    EXPECT_EQ(FPrograma->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(FPrograma->exitCode(), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return login.Abandoned() > 0; }, 10000));
    EXPECT_EQ(login.Answered(), 0) << "the end waited for the login's answer";
    EXPECT_EQ(login.Held(), 1);
    EXPECT_TRUE(Log().contains("Sinal 15 recebido")) << Log().toStdString();
    EXPECT_EQ(Avisos(), QByteArray());
}

// A 401 in the middle of the download and a new login that answers late, and the user leaves by
// "Sair": the login was a call of its own that the end never reached, and the process stayed on
// without a window until the login answered, found by no later start, which then met the local file
// still open. Now the login stops with the download, and a later start is let in only once the file
// is closed.
TEST_F(FimProgramaTest, SairWhileTheDownloadLogsInAgainEndsTheProgramAtOnce)
{
    const BackendPeer::Usuario u = PrepararAcesso();
    FBackend.Script("/tarvondo/clientes", StreamReply::Text(401, "token expirado"));
    auto login = std::make_shared<TLoginTardio>();
    struct TSoltarAoSair {
        std::shared_ptr<TLoginTardio> L;
        ~TSoltarAoSair() { L->Soltar(); }
    } soltar{login};
    FAutenticacao.Peer().Handle("POST", "/auth/login", [this, login, u](const HttpRecordedRequest &) {
        const std::string token = FAutenticacao.EmitirToken(u.Email, 3600);
        const HttpReply resposta{200, nlohmann::json{{"token", token}}.dump(), "application/json", {}};
        // The sign-in is answered at once; the download's new login, only long after.
        if (FBackend.Requests("/tarvondo/clientes").empty()) return resposta;
        login->Chegou = true;
        std::unique_lock l(login->Mutex);
        if (!login->Sinal.wait_for(l, std::chrono::seconds(20), [&] { return login->Solto; })) login->Respondeu = true;
        return resposta;
    });
    const QByteArray ini = "Backend=" + QByteArray::fromStdString(FBackend.BaseUrl()) +
                           "\nAutenticacao=" + QByteArray::fromStdString(FAutenticacao.BaseUrl()) +
                           "\nServicoIP=" + QByteArray::fromStdString(FAutenticacao.BaseUrl()) + "\nProvaConexao=\n";
    QProcessEnvironment ambiente = Ambiente(u);
    ambiente.insert(QStringLiteral("TV_CONDUTOR_SAIR"), TempFile(QStringLiteral("sair")));
    Iniciar(ini, ambiente);

    ASSERT_TRUE(QTest::qWaitFor([&] { return login->Chegou || FPrograma->state() == QProcess::NotRunning; }, 120000))
        << Log().toStdString() << Pedidos();
    ASSERT_EQ(FPrograma->state(), QProcess::Running) << Log().toStdString();
    WriteFile(QStringLiteral("sair"), "");
    // A later start, meanwhile: the moment it may start, the local file is free, although the
    // process may still be ending.
    auto depois = std::async(std::launch::async, [&] {
        Os::TInstanceChannel canal(QStringLiteral("App.Tarvondo.1"), TempFile(QStringLiteral("run")));
        const QDeadlineTimer prazo(60000);
        while (canal.Reivindicar(0, 60000) != Os::TInstanceChannel::Dono && !prazo.hasExpired()) {
            canal.Desconectar();  // still running: found, as a later start finds it
            QThread::msleep(5);
        }
        QProcess isql;
        isql.setProcessChannelMode(QProcess::MergedChannels);
        isql.start(QStringLiteral("isql-fb"), {QStringLiteral("-user"), QStringLiteral("SYSDBA"), TempFile(QStringLiteral("prog/tarvondo.dat"))});
        isql.write("SELECT 'ANEXADO' FROM RDB$DATABASE;\nQUIT;\n");
        isql.closeWriteChannel();
        isql.waitForFinished(30000);
        return isql.readAll();
    });

    // Limits only against a hang; the login answers by itself within it.
    ASSERT_TRUE(FPrograma->waitForFinished(60000)) << Log().toStdString();
    EXPECT_FALSE(login->Respondeu) << "the end waited for the login's answer";
    ASSERT_EQ(depois.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    const QByteArray anexo = depois.get();
    EXPECT_TRUE(anexo.contains("ANEXADO")) << "a later start meets the file still open:\n" << anexo.toStdString();
    EXPECT_EQ(FPrograma->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(FPrograma->exitCode(), 0);
    EXPECT_TRUE(Log().contains("Atualização interrompida.")) << Log().toStdString();
    EXPECT_EQ(Avisos(), QByteArray());
}

namespace {

// An earlier run of the program that is still ending: its window gone, it still holds the instance
// lock and the local file (another process's attachment through the embedded engine, which lets go
// of the file when that process ends).
class TExecucaoAnterior {
public:
    TExecucaoAnterior(const QString &pastaRun, const QString &arquivo)
        : FCanal(QStringLiteral("App.Tarvondo.1"), pastaRun)
    {
        QDir().mkpath(pastaRun);
        QFile::setPermissions(pastaRun, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        if (FCanal.Reivindicar(0) != Os::TInstanceChannel::Dono) return;
        FCanal.Encerrar();
        FBanco.setProcessChannelMode(QProcess::MergedChannels);
        FBanco.start(QStringLiteral("isql-fb"), {QStringLiteral("-user"), QStringLiteral("SYSDBA"), arquivo});
        FBanco.write("SELECT 'ANEXADO' FROM RDB$DATABASE;\n");
        Valida = QTest::qWaitFor([&] {
            FSaida += FBanco.readAll();
            return FSaida.contains("ANEXADO") || FBanco.state() == QProcess::NotRunning;
        }, 30000) && FBanco.state() == QProcess::Running;
    }
    ~TExecucaoAnterior() { Terminar(); }
    void Terminar()
    {
        if (FBanco.state() != QProcess::NotRunning) {
            FBanco.write("QUIT;\n");
            FBanco.closeWriteChannel();
            if (!FBanco.waitForFinished(20000)) FBanco.kill();
            FBanco.waitForFinished(5000);
        }
        FCanal.Liberar();
    }
    bool Valida = false;
    QByteArray Saida() const { return FSaida; }

private:
    Os::TInstanceChannel FCanal;
    QProcess FBanco;
    QByteArray FSaida;
};

}  // namespace

// A start while an earlier run is still ending found no instance and opened the local file under
// it ("Database already opened with engine instance"). Now it waits for that run, and starts once
// the run is gone.
TEST_F(FimProgramaTest, AStartWhileTheLastRunIsStillEndingWaitsForIt)
{
    TExecucaoAnterior anterior(TempFile(QStringLiteral("run")), TempFile(QStringLiteral("prog/tarvondo.dat")));
    ASSERT_TRUE(anterior.Valida) << anterior.Saida().toStdString();
    QProcessEnvironment ambiente = Ambiente(BackendPeer::Vendedor());
    Iniciar("Backend=" + QByteArray::fromStdString(FBackend.BaseUrl()) + "\nProvaConexao=\n", ambiente);
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return Log().contains("A instância anterior do programa está terminando: aguardando.") ||
               FPrograma->state() == QProcess::NotRunning;
    }, 60000)) << Log().toStdString();
    ASSERT_EQ(FPrograma->state(), QProcess::Running) << Log().toStdString();
    anterior.Terminar();

    ASSERT_TRUE(QTest::qWaitFor([&] {
        return Log().contains("Janela de acesso exibida.") || FPrograma->state() == QProcess::NotRunning;
    }, 60000)) << Log().toStdString();
    EXPECT_EQ(FPrograma->state(), QProcess::Running) << Log().toStdString();
    EXPECT_EQ(Avisos(), QByteArray());
}

// An earlier run that takes too long to end: the start says so in plain words and ends, without
// touching the local file, instead of the engine's lock error.
TEST_F(FimProgramaTest, AStartWhileTheLastRunTakesLongToEndSaysSo)
{
    TExecucaoAnterior anterior(TempFile(QStringLiteral("run")), TempFile(QStringLiteral("prog/tarvondo.dat")));
    ASSERT_TRUE(anterior.Valida) << anterior.Saida().toStdString();
    Iniciar("Backend=" + QByteArray::fromStdString(FBackend.BaseUrl()) + "\nProvaConexao=\n", Ambiente(BackendPeer::Vendedor()));
    ASSERT_TRUE(FPrograma->waitForFinished(60000)) << Log().toStdString();
    EXPECT_EQ(FPrograma->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(FPrograma->exitCode(), 0);
    EXPECT_EQ(Avisos(), QByteArray("O programa ainda está sendo fechado. Aguarde alguns instantes e abra-o novamente.\n--\n"));
    anterior.Terminar();
}

// The sign-in's login waits on a backend that never answers, on the window's thread, and the user
// starts the program again as the window seems frozen: the second start got no answer in time and
// opened the local file under the first ("Database already opened with engine instance"). Now the
// first answers from a thread of its own, and the second ends without a word.
TEST_F(FimProgramaTest, ASecondStartWhileTheSignInWaitsOnTheBackendLeavesTheFirstAlone)
{
    const BackendPeer::Usuario u = PrepararAcesso();
    SilentPeer autenticacao;
    const QByteArray ini = "Backend=" + QByteArray::fromStdString(FBackend.BaseUrl()) +
                           "\nAutenticacao=" + QByteArray::fromStdString(autenticacao.BaseUrl()) +
                           "\nServicoIP=" + QByteArray::fromStdString(FAutenticacao.BaseUrl()) + "\nProvaConexao=\n";
    Iniciar(ini, Ambiente(u));
    ASSERT_TRUE(QTest::qWaitFor([&] { return autenticacao.Held() > 0 || FPrograma->state() == QProcess::NotRunning; }, 120000))
        << Log().toStdString() << Pedidos();
    ASSERT_EQ(FPrograma->state(), QProcess::Running) << Log().toStdString();

    QProcessEnvironment ambiente = Ambiente(u);
    ambiente.insert(QStringLiteral("TV_CONDUTOR_AVISOS"), TempFile(QStringLiteral("avisos-segunda")));
    auto segunda = IniciarProgramaReal(TempFile(QStringLiteral("prog/App.Tarvondo")), TempPath(), {}, ini, ambiente);
    ASSERT_TRUE(segunda->waitForStarted(10000));
    ASSERT_TRUE(TerminaEmUmMinuto(*segunda)) << Log().toStdString();
    // Still waiting on its login all along.
    ASSERT_EQ(autenticacao.Abandoned(), 0) << Log().toStdString();
    EXPECT_EQ(segunda->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(segunda->exitCode(), 0);
    EXPECT_EQ(ReadFile(QStringLiteral("avisos-segunda")), QByteArray());
    EXPECT_EQ(FPrograma->state(), QProcess::Running);
    EXPECT_EQ(Log().count("Janela de acesso exibida."), 1) << Log().toStdString();
    EXPECT_FALSE(Log().contains("already opened")) << Log().toStdString();
    EXPECT_EQ(Avisos(), QByteArray());
}

// The program held in its end, its window gone and its local file not yet closed: a later start
// finds it ending, not listening, and waits for it.
TEST_F(FimProgramaTest, TheProgramMarksItsEndUntilItHasLetGo)
{
    QProcessEnvironment ambiente;
    ambiente.insert(QStringLiteral("QT_PLUGIN_PATH"), PluginsDoCondutor());
    ambiente.insert(QStringLiteral("QT_QPA_GENERIC_PLUGINS"), QStringLiteral("condutor"));
    ambiente.insert(QStringLiteral("TV_CONDUTOR_FIM_VISTO"), TempFile(QStringLiteral("fim-visto")));
    ambiente.insert(QStringLiteral("TV_CONDUTOR_FIM_SOLTO"), TempFile(QStringLiteral("fim-solto")));
    ambiente.insert(QStringLiteral("TV_CONDUTOR_FIM_ARMADO"), TempFile(QStringLiteral("fim-armado")));
    Iniciar("Backend=" + QByteArray::fromStdString(FBackend.BaseUrl()) + "\nProvaConexao=\n", ambiente);
    // At the login window, the hold on the end armed: a TERM before it would end the program unheld.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return (Log().contains("Janela de acesso exibida.") && QFile::exists(TempFile(QStringLiteral("fim-armado")))) ||
               FPrograma->state() == QProcess::NotRunning;
    }, 120000)) << Log().toStdString();
    ASSERT_EQ(FPrograma->state(), QProcess::Running) << Log().toStdString();
    ::kill(static_cast<pid_t>(FPrograma->processId()), SIGTERM);
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return QFile::exists(TempFile(QStringLiteral("fim-visto"))) || FPrograma->state() == QProcess::NotRunning;
    }, 60000)) << Log().toStdString();
    ASSERT_EQ(FPrograma->state(), QProcess::Running) << Log().toStdString();

    Os::TInstanceChannel canal(QStringLiteral("App.Tarvondo.1"), TempFile(QStringLiteral("run")));
    EXPECT_EQ(canal.Reivindicar(3000, 0), Os::TInstanceChannel::Encerrando);
    canal.Desconectar();
    WriteFile(QStringLiteral("fim-solto"), "");
    ASSERT_TRUE(FPrograma->waitForFinished(60000)) << Log().toStdString();
    EXPECT_EQ(FPrograma->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(FPrograma->exitCode(), 0);
    EXPECT_EQ(canal.Reivindicar(0, 0), Os::TInstanceChannel::Dono);
}

namespace {

}  // namespace

// The user's runtime folder is someone else's, and so is the stand-in that Qt would make in the
// shared temporary folder: the lock, the socket and the engine's lock files went to that temporary
// folder itself (or to "/App.Tarvondo/firebird"), where anyone could put their own. Now they go to
// a folder of the user's own under the cache folder, said in the log, and the program starts on its
// local file and is found there by a later start; with no folder of its own at all, it starts
// without the guard, and nothing goes to the shared folders either.
TEST_F(FimProgramaTest, WithoutARuntimeFolderOfItsOwnTheProgramKeepsItsLocksInOneOfItsOwn)
{
    // What stands where the user's own folders would be: another user's folder (only root can give
    // one away), or what any user can put there, a link to a folder of the user's.
    enum class TPosto { Outro, Link };
    struct Caso {
        const char *Nome;
        TPosto Posto;
        bool RuntimeDeOutro;  // else unset
        bool CacheDeOutro;    // the cache's stand-in taken too
    };
    const Caso casos[] = {
        {"the runtime folder and its stand-in links to a folder of the user's", TPosto::Link, true, false},
        {"a runtime folder of another user's", TPosto::Outro, true, false},
        {"no runtime folder", TPosto::Outro, false, false},
        {"no runtime folder, and the stand-in in the cache another user's", TPosto::Outro, false, true},
    };
    const passwd *pw = ::getpwuid(::geteuid());
    ASSERT_NE(pw, nullptr);
    const QString usuario = QString::fromLocal8Bit(pw->pw_name);
    const QString canal = QStringLiteral("App.Tarvondo.1");
    const auto deOutro = [](const QString &pasta, int modo) {
        return QDir().mkpath(pasta) && ::chmod(QFile::encodeName(pasta).constData(), static_cast<mode_t>(modo)) == 0 &&
               ::chown(QFile::encodeName(pasta).constData(), 65534, 65534) == 0;
    };
    int volta = 0;
    for (const Caso &c : casos) TestLinha::Rodar(c.Nome, [&] {
        if (c.Posto == TPosto::Outro && ::geteuid() != 0) {
            std::printf("[  NOTE    ] row \"%s\" left out: only root can give a folder to another user\n", c.Nome);
            return;
        }
        const QString raiz = TempFile(QStringLiteral("caso%1").arg(++volta));
        const QString tmp = raiz + QStringLiteral("/tmp"), cache = raiz + QStringLiteral("/cache");
        const QString propria = cache + QStringLiteral("/execucao-") + QSysInfo::machineHostName();
        const QString alvo = raiz + QStringLiteral("/alvo"), standIn = tmp + QStringLiteral("/runtime-") + usuario;
        ASSERT_TRUE(QDir().mkpath(tmp));
        ASSERT_EQ(::chmod(QFile::encodeName(tmp).constData(), 01777), 0);
        ASSERT_TRUE(QDir().mkpath(alvo));
        ASSERT_EQ(::chmod(QFile::encodeName(alvo).constData(), 0700), 0);
        switch (c.Posto) {
        case TPosto::Outro:
            ASSERT_TRUE(deOutro(standIn, 0700));
            ASSERT_TRUE(deOutro(raiz + QStringLiteral("/run-outro"), 0700));
            if (c.CacheDeOutro) {
                ASSERT_TRUE(deOutro(propria, 0777));
            }
            break;
        case TPosto::Link:
            ASSERT_TRUE(QFile::link(alvo, standIn));
            ASSERT_TRUE(QFile::link(alvo, raiz + QStringLiteral("/run-outro")));
            break;
        }
        const QString lockMotor = raiz + QStringLiteral("/fblock");
        ASSERT_TRUE(QDir().mkpath(lockMotor));
        // The user's own whatever the umask (under 002 a new folder is the group's to write too).
        ASSERT_EQ(::chmod(QFile::encodeName(lockMotor).constData(), 0700), 0);

        QProcessEnvironment ambiente;
        ambiente.insert(QStringLiteral("QT_PLUGIN_PATH"), PluginsDoCondutor());
        ambiente.insert(QStringLiteral("QT_QPA_GENERIC_PLUGINS"), QStringLiteral("condutor"));
        ambiente.insert(QStringLiteral("TV_CONDUTOR_AVISOS"), TempFile(QStringLiteral("avisos")));
        ambiente.insert(QStringLiteral("TMPDIR"), tmp);
        ambiente.insert(QStringLiteral("XDG_CACHE_HOME"), cache);
        ambiente.insert(QStringLiteral("XDG_RUNTIME_DIR"), c.RuntimeDeOutro ? raiz + QStringLiteral("/run-outro") : QString());
        // The engine's lock folder is the program's to choose, unless there is none of the user's own.
        ambiente.insert(QStringLiteral("FIREBIRD_LOCK"), c.CacheDeOutro ? lockMotor : QString());
        QFile::remove(TempFile(QStringLiteral("avisos")));
        QFile::remove(TempFile(QStringLiteral("LoggerAPP.TARVONDO.log")));
        const QByteArray ini = "Backend=" + QByteArray::fromStdString(FBackend.BaseUrl()) + "\nProvaConexao=\n";
        Iniciar(ini, ambiente);
        ASSERT_TRUE(QTest::qWaitFor([&] {
            return (Log().contains("Banco de dados local verificado.") && Log().contains("Janela de acesso exibida.")) ||
                   FPrograma->state() == QProcess::NotRunning;
        }, 120000)) << Log().toStdString();
        ASSERT_EQ(FPrograma->state(), QProcess::Running) << Log().toStdString();
        EXPECT_EQ(Avisos(), QByteArray());

        // Nothing in the shared folder, nor in anyone else's.
        EXPECT_EQ(EntradasSob(tmp), QStringList{QStringLiteral("runtime-") + usuario});
        EXPECT_EQ(EntradasSob(raiz + QStringLiteral("/run-outro")), QStringList());
        EXPECT_EQ(EntradasSob(alvo), QStringList());
        if (c.CacheDeOutro) {
            EXPECT_EQ(EntradasSob(propria), QStringList());
            EXPECT_TRUE(Log().contains(": nenhuma própria dele.")) << Log().toStdString();
            EXPECT_TRUE(Log().contains("o programa inicia assim mesmo")) << Log().toStdString();
            FPrograma->kill();
            FPrograma->waitForFinished(10000);
            return;
        }
        EXPECT_TRUE(Log().contains("recusada (não é só do usuário); usada " + propria.toUtf8() + ".")) << Log().toStdString();
        const QStringList feitos = EntradasSob(propria);
        EXPECT_TRUE(feitos.contains(canal + QStringLiteral(".lock"))) << feitos.join(u' ').toStdString();
        EXPECT_TRUE(feitos.contains(canal + QStringLiteral(".sock"))) << feitos.join(u' ').toStdString();
        // The engine's own lock files.
        EXPECT_FALSE(EntradasSob(propria + QStringLiteral("/App.Tarvondo/firebird")).isEmpty()) << feitos.join(u' ').toStdString();
        EXPECT_EQ(EntradasSob(lockMotor), QStringList());

        // Found there by a later start, which hands its parameter over and ends.
        auto segunda = IniciarProgramaReal(TempFile(QStringLiteral("prog/App.Tarvondo")), TempPath(), {QStringLiteral("p")}, ini,
                                          ambiente);
        ASSERT_TRUE(segunda->waitForFinished(60000)) << Log().toStdString();
        EXPECT_EQ(segunda->exitCode(), 0);
        EXPECT_TRUE(QTest::qWaitFor([&] { return Log().contains("recebidos de outra instância do programa: 1"); }, 30000))
            << Log().toStdString();
        EXPECT_EQ(FPrograma->state(), QProcess::Running);
        FPrograma->kill();
        FPrograma->waitForFinished(10000);
    });
}

// The program is ending while its interface thread is still busy: a TERM that a call holding the
// thread has not seen yet, or "Sair" with something still running after the last window has gone.
// A later start in that moment was answered by a program that could no longer bring a window
// forward, and ended. Now the program marks its end at once: the later start waits for it, and
// finds it gone afterwards.
TEST_F(FimProgramaTest, AProgramThatIsEndingMarksItsEndAtOnce)
{
    struct Caso {
        const char *Nome;
        const char *Prender;  // where the condutor holds the interface thread
        bool Sair;            // by "Sair" once signed in; otherwise by TERM at the login window
    };
    const Caso casos[] = {
        {"a TERM while the interface thread is held", "login", false},
        {"Sair, and the thread held after the last window has closed", "ultima-janela", true},
    };
    for (const Caso &c : casos) TestLinha::Rodar(c.Nome, [&] {
        const QString pasta = TempFile(QString::fromLatin1(c.Prender));
        QDir().mkpath(pasta);
        ASSERT_TRUE(CopiarProgramaReal(pasta + QStringLiteral("/prog")));
        // Signed in only where it leaves by "Sair".
        QProcessEnvironment ambiente;
        if (c.Sair) {
            ambiente = Ambiente(PrepararAcesso());
        } else {
            ambiente.insert(QStringLiteral("QT_PLUGIN_PATH"), PluginsDoCondutor());
            ambiente.insert(QStringLiteral("QT_QPA_GENERIC_PLUGINS"), QStringLiteral("condutor"));
        }
        ambiente.insert(QStringLiteral("TV_CONDUTOR_PRENDER"), QString::fromLatin1(c.Prender));
        ambiente.insert(QStringLiteral("TV_CONDUTOR_PRESO"), pasta + QStringLiteral("/preso"));
        ambiente.insert(QStringLiteral("TV_CONDUTOR_SOLTO"), pasta + QStringLiteral("/solto"));
        ambiente.insert(QStringLiteral("TV_CONDUTOR_SAIR"), pasta + QStringLiteral("/sair"));
        const QByteArray ini = "Backend=" + QByteArray::fromStdString(FBackend.BaseUrl()) +
                               "\nAutenticacao=" + QByteArray::fromStdString(FAutenticacao.BaseUrl()) +
                               "\nServicoIP=" + QByteArray::fromStdString(FAutenticacao.BaseUrl()) + "\nProvaConexao=\n";
        FPrograma = IniciarProgramaReal(pasta + QStringLiteral("/prog/App.Tarvondo"), pasta, {}, ini, ambiente);
        ASSERT_TRUE(FPrograma->waitForStarted(10000));
        const auto log = [&] {
            QFile f(pasta + QStringLiteral("/LoggerAPP.TARVONDO.log"));
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        };
        if (c.Sair) {
            // Signed in: the download has begun.
            ASSERT_TRUE(QTest::qWaitFor([&] {
                return !FBackend.Requests("/tarvondo/clientes").empty() || FPrograma->state() == QProcess::NotRunning;
            }, 120000)) << log().toStdString() << Pedidos();
            QFile sair(pasta + QStringLiteral("/sair"));
            ASSERT_TRUE(sair.open(QIODevice::WriteOnly));
            sair.close();
        }
        ASSERT_TRUE(QTest::qWaitFor([&] {
            return QFile::exists(pasta + QStringLiteral("/preso")) || FPrograma->state() == QProcess::NotRunning;
        }, 120000)) << log().toStdString();
        ASSERT_EQ(FPrograma->state(), QProcess::Running) << log().toStdString();
        if (!c.Sair) ::kill(static_cast<pid_t>(FPrograma->processId()), SIGTERM);

        Os::TInstanceChannel canal(QStringLiteral("App.Tarvondo.1"), pasta + QStringLiteral("/run"));
        // Limits only against a hang: the thread stays held for a minute.
        EXPECT_TRUE(QTest::qWaitFor([&] { return canal.FimMarcado(); }, 30000)) << log().toStdString();
        EXPECT_EQ(canal.Reivindicar(3000, 0), Os::TInstanceChannel::Encerrando);
        canal.Desconectar();

        QFile solto(pasta + QStringLiteral("/solto"));
        ASSERT_TRUE(solto.open(QIODevice::WriteOnly));
        solto.close();
        ASSERT_TRUE(FPrograma->waitForFinished(60000)) << log().toStdString();
        EXPECT_EQ(FPrograma->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(FPrograma->exitCode(), 0);
        EXPECT_EQ(canal.Reivindicar(0, 0), Os::TInstanceChannel::Dono);
        canal.Liberar();
    });
}

// Started with a parameter, the program shows it in a box while its main window is made, before it
// listened: a second start with another parameter found nobody, waited, said "O programa já está
// aberto." and its parameter was never shown. Now the first listens before any box: the second
// hands its parameter over and ends at once, and the first shows it after its own.
TEST_F(FimProgramaTest, ASecondStartWhileTheFirstShowsItsOwnParameterIsShownAfterIt)
{
    const QByteArray ini = "Backend=" + QByteArray::fromStdString(FBackend.BaseUrl()) + "\nProvaConexao=\n";
    const auto ambiente = [this](const QString &avisos, const QString &soltas) {
        QProcessEnvironment a;
        a.insert(QStringLiteral("QT_PLUGIN_PATH"), PluginsDoCondutor());
        a.insert(QStringLiteral("QT_QPA_GENERIC_PLUGINS"), QStringLiteral("condutor"));
        a.insert(QStringLiteral("TV_CONDUTOR_AVISOS"), TempFile(avisos));
        // Each box stays open, as before a user who has not read it yet, until the test lets it go.
        a.insert(QStringLiteral("TV_CONDUTOR_CAIXAS_SOLTAS"), TempFile(soltas));
        return a;
    };
    FPrograma = IniciarProgramaReal(TempFile(QStringLiteral("prog/App.Tarvondo")), TempPath(), {QStringLiteral("primeiro")}, ini,
                                    ambiente(QStringLiteral("avisos"), QStringLiteral("caixas-soltas")));
    ASSERT_TRUE(FPrograma->waitForStarted(10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Avisos().isEmpty() || FPrograma->state() == QProcess::NotRunning; }, 120000))
        << Log().toStdString();
    ASSERT_EQ(Avisos(), QByteArray("primeiro\n--\n")) << Log().toStdString();

    // The second's boxes, should it show any, are let go at once.
    WriteFile(QStringLiteral("caixas-soltas-segunda"), "");
    auto segunda = IniciarProgramaReal(TempFile(QStringLiteral("prog/App.Tarvondo")), TempPath(), {QStringLiteral("segundo")}, ini,
                                       ambiente(QStringLiteral("avisos-segunda"), QStringLiteral("caixas-soltas-segunda")));
    ASSERT_TRUE(segunda->waitForStarted(10000));
    ASSERT_TRUE(TerminaEmUmMinuto(*segunda)) << Log().toStdString();
    EXPECT_EQ(segunda->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(segunda->exitCode(), 0);
    EXPECT_EQ(ReadFile(QStringLiteral("avisos-segunda")), QByteArray()) << Log().toStdString();
    EXPECT_TRUE(Log().contains("Parâmetros recebidos de outra instância do programa: 1")) << Log().toStdString();
    // Not over the first's own box: after it.
    EXPECT_EQ(Avisos(), QByteArray("primeiro\n--\n"));

    WriteFile(QStringLiteral("caixas-soltas"), "");
    EXPECT_TRUE(QTest::qWaitFor([&] { return Avisos().size() > 12 || FPrograma->state() == QProcess::NotRunning; }, 60000))
        << Log().toStdString();
    EXPECT_EQ(Avisos(), QByteArray("primeiro\n--\nsegundo\n--\n")) << Log().toStdString();
    EXPECT_EQ(FPrograma->state(), QProcess::Running);
}

// A TERM while a first start shows its own parameter in a box: the start went on past the box to the
// main window and the whole check of the local file before it ended. Now it ends at once: the local
// file is never checked, and a later start finds the program gone.
TEST_F(FimProgramaTest, ATermWhileTheStartShowsItsOwnParameterEndsItAtOnce)
{
    QProcessEnvironment ambiente;
    ambiente.insert(QStringLiteral("QT_PLUGIN_PATH"), PluginsDoCondutor());
    ambiente.insert(QStringLiteral("QT_QPA_GENERIC_PLUGINS"), QStringLiteral("condutor"));
    ambiente.insert(QStringLiteral("TV_CONDUTOR_AVISOS"), TempFile(QStringLiteral("avisos")));
    // The box stays open, as before a user who has not read it yet.
    ambiente.insert(QStringLiteral("TV_CONDUTOR_CAIXAS_SOLTAS"), TempFile(QStringLiteral("caixas-soltas")));
    const QByteArray ini = "Backend=" + QByteArray::fromStdString(FBackend.BaseUrl()) + "\nProvaConexao=\n";
    FPrograma = IniciarProgramaReal(TempFile(QStringLiteral("prog/App.Tarvondo")), TempPath(), {QStringLiteral("primeiro")}, ini,
                                    ambiente);
    ASSERT_TRUE(FPrograma->waitForStarted(10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Avisos().isEmpty() || FPrograma->state() == QProcess::NotRunning; }, 120000))
        << Log().toStdString();
    ASSERT_EQ(Avisos(), QByteArray("primeiro\n--\n")) << Log().toStdString();
    ASSERT_EQ(FPrograma->state(), QProcess::Running);

    ::kill(static_cast<pid_t>(FPrograma->processId()), SIGTERM);
    ASSERT_TRUE(TerminaEmUmMinuto(*FPrograma)) << Log().toStdString();
    EXPECT_EQ(FPrograma->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(FPrograma->exitCode(), 0);
    EXPECT_TRUE(Log().contains("Sinal 15 recebido")) << Log().toStdString();
    EXPECT_FALSE(Log().contains("Banco de dados local verificado.")) << Log().toStdString();
    EXPECT_EQ(Avisos(), QByteArray("primeiro\n--\n"));
    // Gone, its instance let go.
    Os::TInstanceChannel canal(QStringLiteral("App.Tarvondo.1"), TempFile(QStringLiteral("run")));
    EXPECT_EQ(canal.Reivindicar(0, 0), Os::TInstanceChannel::Dono);
    canal.Liberar();
}

// A TERM while the start checks a large local file (one of an older version, an index of its
// largest table still to make): the signal was logged at once and obeyed only once the whole check
// had ended, index included. Now the check stops at its next step: nothing more is made or shown,
// and the file is whole, as it was.
TEST_F(FimProgramaTest, ATermDuringTheLocalFilesCheckStopsTheCheckAtOnce)
{
    const QString arquivo = TempFile(QStringLiteral("prog/tarvondo.dat"));
    TestFb::Exec(arquivo, {QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 200000) DO BEGIN "
                                          "INSERT INTO PRO (PRO_FAB, PRO_DES) VALUES ('F' || :I, 'PRODUTO ' || :I); I = I + 1; END END"),
                           QStringLiteral("DROP INDEX PROI01")});
    const QString linhas = QStringLiteral("SELECT COUNT(*) || ' ' || SUM(CODIGO) || ' ' || MAX(PRO_FAB) FROM PRO");
    const QString indices = QStringLiteral("SELECT TRIM(RDB$INDEX_NAME) FROM RDB$INDICES WHERE RDB$SYSTEM_FLAG = 0 ORDER BY 1");
    const std::vector<QString> linhasAntes = TestFb::QueryColumn(arquivo, linhas), indicesAntes = TestFb::QueryColumn(arquivo, indices);
    ASSERT_EQ(linhasAntes, std::vector<QString>{QStringLiteral("200000 20000100000 F99999")});
    ASSERT_EQ(std::count(indicesAntes.begin(), indicesAntes.end(), QStringLiteral("PROI01")), 0);

    // Held at the check's first step, TERM taken; then the check goes on.
    TermComProgramaPreso(QStringLiteral("verificacao"));
    if (HasFatalFailure()) return;

    ASSERT_TRUE(TerminaEmUmMinuto(*FPrograma)) << Log().toStdString();
    EXPECT_EQ(FPrograma->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(FPrograma->exitCode(), 0);
    EXPECT_TRUE(Log().contains("Sinal 15 recebido")) << Log().toStdString();
    EXPECT_TRUE(Log().contains("Verificação do banco de dados local interrompida: o programa termina.")) << Log().toStdString();
    EXPECT_FALSE(Log().contains("Banco de dados local verificado.")) << Log().toStdString();
    EXPECT_FALSE(Log().contains("Janela de acesso exibida.")) << Log().toStdString();
    EXPECT_EQ(Avisos(), QByteArray());
    // Whole, as it was: it opens, with the same rows and indexes (the one still to make is not made).
    EXPECT_EQ(TestFb::QueryColumn(arquivo, linhas), linhasAntes);
    EXPECT_EQ(TestFb::QueryColumn(arquivo, indices), indicesAntes);
}

// No folder anywhere can be the user's own: the home lies under a file, or the runtime folder and
// the cache's stand-in are links (to folders of the user's). The engine's locks stayed in the
// engine's own lock folder, which only its account may write: "Permission denied" over the main
// window, and the program ended. Now they go to a folder made new for this run in the temporary
// folder, the user's alone, said in the log and removed at the end; the program starts on its local
// file. Nothing here needs a user of its own: it holds for any user, root too.
TEST_F(FimProgramaTest, WithNoFolderOfItsOwnAnywhereTheEngineKeepsItsLocksInOneMadeForTheRun)
{
    struct Caso {
        const char *Nome;
        bool Ligacoes;  // else under a file
    };
    const Caso casos[] = {
        {"no home, and the runtime folder's stand-in a file", false},
        {"the runtime folder, its stand-in and the cache's stand-in links to folders of the user's", true},
    };
    const passwd *pw = ::getpwuid(::geteuid());
    ASSERT_NE(pw, nullptr);
    const QString runtime = QStringLiteral("runtime-") + QString::fromLocal8Bit(pw->pw_name);
    const QString execucao = QStringLiteral("execucao-") + QSysInfo::machineHostName();
    int volta = 0;
    for (const Caso &c : casos) TestLinha::Rodar(c.Nome, [&] {
        const QString raiz = TempFile(QStringLiteral("sem-pasta%1").arg(++volta));
        const QString tmp = raiz + QStringLiteral("/tmp"), alvo = raiz + QStringLiteral("/alvo");
        const QString arquivo = raiz + QStringLiteral("/arquivo");
        ASSERT_TRUE(QDir().mkpath(tmp));
        ASSERT_EQ(::chmod(QFile::encodeName(tmp).constData(), 01777), 0);
        ASSERT_TRUE(QDir().mkpath(alvo));
        ASSERT_EQ(::chmod(QFile::encodeName(alvo).constData(), 0700), 0);
        const auto vazio = [](const QString &caminho) {
            QFile f(caminho);
            return f.open(QIODevice::WriteOnly);
        };
        ASSERT_TRUE(vazio(arquivo));

        QProcessEnvironment ambiente;
        ambiente.insert(QStringLiteral("QT_PLUGIN_PATH"), PluginsDoCondutor());
        ambiente.insert(QStringLiteral("QT_QPA_GENERIC_PLUGINS"), QStringLiteral("condutor"));
        ambiente.insert(QStringLiteral("TV_CONDUTOR_AVISOS"), TempFile(QStringLiteral("avisos")));
        ambiente.insert(QStringLiteral("TMPDIR"), tmp);
        ambiente.insert(QStringLiteral("FIREBIRD_LOCK"), QString());
        if (c.Ligacoes) {
            ASSERT_TRUE(QFile::link(alvo, raiz + QStringLiteral("/run")));
            ASSERT_TRUE(QFile::link(alvo, tmp + QLatin1Char('/') + runtime));
            ASSERT_TRUE(QDir().mkpath(raiz + QStringLiteral("/cache")));
            ASSERT_TRUE(QFile::link(alvo, raiz + QStringLiteral("/cache/") + execucao));
            ambiente.insert(QStringLiteral("HOME"), raiz);
            ambiente.insert(QStringLiteral("XDG_RUNTIME_DIR"), raiz + QStringLiteral("/run"));
            ambiente.insert(QStringLiteral("XDG_CACHE_HOME"), raiz + QStringLiteral("/cache"));
        } else {
            ASSERT_TRUE(vazio(tmp + QLatin1Char('/') + runtime));
            ambiente.insert(QStringLiteral("HOME"), arquivo + QStringLiteral("/home"));
            ambiente.insert(QStringLiteral("XDG_RUNTIME_DIR"), QString());
            ambiente.insert(QStringLiteral("XDG_CACHE_HOME"), QString());
        }
        const QStringList postos = EntradasSob(tmp);
        QFile::remove(TempFile(QStringLiteral("avisos")));
        QFile::remove(TempFile(QStringLiteral("LoggerAPP.TARVONDO.log")));
        Iniciar("Backend=" + QByteArray::fromStdString(FBackend.BaseUrl()) + "\nProvaConexao=\n", ambiente);
        ASSERT_TRUE(QTest::qWaitFor([&] {
            return (Log().contains("Banco de dados local verificado.") && Log().contains("Janela de acesso exibida.")) ||
                   FPrograma->state() == QProcess::NotRunning;
        }, 120000)) << Log().toStdString() << Avisos().toStdString();
        ASSERT_EQ(FPrograma->state(), QProcess::Running) << Log().toStdString();
        EXPECT_EQ(Avisos(), QByteArray());

        // One folder more in the temporary folder, the user's alone, with the engine's lock files.
        QStringList novas;
        for (const QString &e : EntradasSob(tmp))
            if (!postos.contains(e) && !e.contains(QLatin1Char('/'))) novas << e;
        ASSERT_EQ(novas.size(), 1) << EntradasSob(tmp).join(u' ').toStdString();
        const QString travas = tmp + QLatin1Char('/') + novas.first();
        struct stat st {};
        ASSERT_EQ(::lstat(QFile::encodeName(travas).constData(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_uid, ::geteuid());
        EXPECT_EQ(st.st_mode & 07777, 0700u);
        EXPECT_FALSE(EntradasSob(travas).isEmpty());
        EXPECT_TRUE(Log().contains("usada " + QFile::encodeName(travas) + ", feita para esta execução.")) << Log().toStdString();
        EXPECT_EQ(EntradasSob(alvo), QStringList());

        // Gone with the run.
        ::kill(static_cast<pid_t>(FPrograma->processId()), SIGTERM);
        ASSERT_TRUE(FPrograma->waitForFinished(60000)) << Log().toStdString();
        EXPECT_EQ(FPrograma->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(FPrograma->exitCode(), 0);
        EXPECT_EQ(EntradasSob(tmp), postos);
        EXPECT_EQ(EntradasSob(alvo), QStringList());
    });
}

// One TERM reached the end's callback twice (the database engine's handler passes the signal on,
// and its own shutdown reports it again): two lines "Sinal 15 recebido" 1-6 ms apart. The TERM comes
// while the interface thread is held, so that both would wait for it together.
TEST_F(FimProgramaTest, OneTermIsTakenOnce)
{
    TermComProgramaPreso(QStringLiteral("login"));
    if (HasFatalFailure()) return;
    ASSERT_TRUE(FPrograma->waitForFinished(60000)) << Log().toStdString();
    EXPECT_EQ(FPrograma->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(FPrograma->exitCode(), 0);
    EXPECT_EQ(Log().count("Sinal 15 recebido: o programa termina."), 1) << Log().toStdString();
    EXPECT_EQ(Avisos(), QByteArray());
}

namespace {

// A table of original codes in the download stream, large enough to need far more room than the
// disk has left: n rows, each with its code.
std::string CodigosOriginaisGrandes(int n)
{
    TDataSet ds;
    ds.AddFieldDef(QStringLiteral("PROCODIGO"), TFieldType::ftInteger);
    ds.AddFieldDef(QStringLiteral("CODIGOORIGINAL"), TFieldType::ftString);
    ds.CreateDataSet();
    ds.AppendRows([&](TRowWriter &w) {
        for (int i = 1; i <= n; ++i) {
            w.SetInt(0, i);
            w.SetString(1, QStringLiteral("ORIGINAL-%1-%2").arg(i).arg(QString(24, QLatin1Char('x'))));
            w.Post();
        }
    });
    return TCborDataSetEncoder::Encode(ds).toStdString();
}

}  // namespace

// The first download sent to the background ("Continuar atualização em segundo plano") on a disk
// that fills up under it, in the real program as a person starts it: `programa`, started with
// `noFilho` run in its process first. The program does not vanish: the download's end says why it did
// not finish (not that the update was done), the log says why, and the program goes on until the
// person leaves it. The large table is answered only once the window is in the background.
void FimProgramaTest::DiscoCheioEmSegundoPlano(const QString &programa, const std::function<void()> &noFilho, const QString &aFim)
{
    const BackendPeer::Usuario u = PrepararAcesso();
    const QString segundoPlano = TempFile(QStringLiteral("segundo-plano"));
    StreamReply grande;
    grande.Body = CodigosOriginaisGrandes(200000);
    grande.Headers = {{"X-DataHora-Sincronismo", "12/12/2026 10:00:00"}};
    grande.BeforeAnswer = [segundoPlano] {
        const QDeadlineTimer prazo(60000);
        while (!QFile::exists(segundoPlano) && !prazo.hasExpired()) QThread::msleep(10);
    };
    FBackend.Script("/tarvondo/produtosCodigosOriginais", grande);
    const QByteArray ini = "Backend=" + QByteArray::fromStdString(FBackend.BaseUrl()) +
                           "\nAutenticacao=" + QByteArray::fromStdString(FAutenticacao.BaseUrl()) +
                           "\nServicoIP=" + QByteArray::fromStdString(FAutenticacao.BaseUrl()) + "\nProvaConexao=\n";
    QProcessEnvironment ambiente = Ambiente(u);
    ambiente.insert(QStringLiteral("TV_CONDUTOR_SEGUNDO_PLANO"), segundoPlano);
    ambiente.insert(QStringLiteral("TV_CONDUTOR_SAIR"), TempFile(QStringLiteral("sair")));
    FPrograma = IniciarProgramaReal(programa, TempPath(), {}, ini, ambiente, [noFilho] {
        // Ended with the test, whatever ends it.
        if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) ::_exit(127);
        noFilho();
    });
    ASSERT_TRUE(FPrograma->waitForStarted(10000));

    const QByteArray semEspaco = aFim.toUtf8();
    // The run's end is told by one of these.
    const QByteArray fins[] = {semEspaco, QStringLiteral("Atualização concluída com erros.").toUtf8(),
                               QStringLiteral("Atualização do banco de dados concluída. A aplicação irá recarregar os dados.").toUtf8()};
    ASSERT_TRUE(QTest::qWaitFor([&] {
        const QByteArray avisos = Avisos();
        return std::any_of(std::begin(fins), std::end(fins), [&](const QByteArray &f) { return avisos.contains(f); }) ||
               FPrograma->state() == QProcess::NotRunning;
    }, 180000)) << Log().toStdString() << Avisos().toStdString() << Pedidos();
    ASSERT_EQ(FPrograma->state(), QProcess::Running) << "the program ended on the full disk\n" << Log().toStdString();
    EXPECT_TRUE(QFile::exists(segundoPlano)) << "the download's window was never sent to the background";
    EXPECT_TRUE(Avisos().startsWith(semEspaco + "\n--\n")) << Avisos().toStdString();
    EXPECT_FALSE(Avisos().contains(fins[2])) << Avisos().toStdString();
    EXPECT_TRUE(Log().contains("Download ended early")) << Log().toStdString();

    WriteFile(QStringLiteral("sair"), "");
    ASSERT_TRUE(TerminaEmUmMinuto(*FPrograma)) << Log().toStdString();
    EXPECT_EQ(FPrograma->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(FPrograma->exitCode(), 0);
}

// The disk is full as a file-size limit makes it (`ulimit -f`): the local file may grow by a little,
// far less than the large table needs. The limit's signal is at its default in the program, as a
// shell leaves it: the program itself must keep it from ending the run. The end says it is the limit,
// which freeing space does not help.
TEST_F(FimProgramaTest, UnderAFileSizeLimitADownloadInTheBackgroundSaysItIsTheLimitAndTheProgramGoesOn)
{
    const rlim_t limite = static_cast<rlim_t>(QFileInfo(TempFile(QStringLiteral("prog/tarvondo.dat"))).size()) + (1 << 20);
    DiscoCheioEmSegundoPlano(TempFile(QStringLiteral("prog/App.Tarvondo")), [limite] {
        std::signal(SIGXFSZ, SIG_DFL);
        const rlimit r{limite, limite};
        if (::setrlimit(RLIMIT_FSIZE, &r) != 0) ::_exit(127);
    }, QStringLiteral("Atualização não concluída: os dados passam do tamanho máximo de arquivo que este computador permite ao "
                      "programa (limite de tamanho de arquivo, ulimit -f). Liberar espaço em disco não resolve: aumente esse "
                      "limite e atualize novamente."));
}

// A disk that really fills: the program's folder on a small file system of its own, with room for a
// little more than the program and its local file.
TEST_F(FimProgramaTest, OnARealFullDiskADownloadInTheBackgroundSaysSoAndTheProgramGoesOn)
{
    const QString pasta = TempFile(QStringLiteral("disco"));
    qint64 tamanho = 1 << 20;
    for (const char *f : {"prog/App.Tarvondo", "prog/tarvondo.dat"})
        tamanho += (QFileInfo(TempFile(QString::fromLatin1(f))).size() + 4095) / 4096 * 4096;
    TDiscoPequeno disco(pasta, tamanho);
    if (!disco.Valido()) GTEST_SKIP() << disco.Motivo();
    for (const char *f : {"App.Tarvondo", "tarvondo.dat"})
        ASSERT_TRUE(QFile::copy(TempFile(QStringLiteral("prog/") + QString::fromLatin1(f)), pasta + QLatin1Char('/') + QString::fromLatin1(f)));
    ASSERT_TRUE(QFile::setPermissions(pasta + QStringLiteral("/tarvondo.dat"), QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    DiscoCheioEmSegundoPlano(pasta + QStringLiteral("/App.Tarvondo"), [] { std::signal(SIGXFSZ, SIG_DFL); },
                             QStringLiteral("Atualização não concluída: não há espaço livre no disco para gravar os dados. "
                                            "Libere espaço em disco e atualize novamente."));
}

namespace {

// What the start says where the engine cannot have its tables (in bytes, as the box gives them).
QByteArray TextoLimite(qint64 limite)
{
    return QStringLiteral("O programa não pode ser iniciado: este computador limita o tamanho dos arquivos que o programa "
                          "grava a %1 KB (limite de tamanho de arquivo, ulimit -f), e o banco de dados precisa de arquivos "
                          "de 1024 KB. Liberar espaço em disco não resolve: aumente esse limite e inicie o programa novamente.")
        .arg((limite + 1023) / 1024)
        .toUtf8();
}

}  // namespace

// Under a limit on the size of files below the engine's lock table (`ulimit -f` of 300 or 900 KiB, its
// signal at the default a shell leaves): the engine could not give its 1 MiB table its size, touched
// it all the same, and the program died of SIGBUS before any window, with no box and no line in the
// log. The start finds it before the engine maps anything, says so in a box, and ends normally.
TEST_F(FimProgramaTest, UnderAFileSizeLimitBelowTheEnginesLockTableTheStartSaysSoAndEnds)
{
    for (const rlim_t kib : {rlim_t(300), rlim_t(900)}) TestLinha::Rodar(std::to_string(kib) + " KiB", [&] {
        QFile::remove(TempFile(QStringLiteral("avisos")));
        QProcessEnvironment ambiente;
        ambiente.insert(QStringLiteral("QT_PLUGIN_PATH"), PluginsDoCondutor());
        ambiente.insert(QStringLiteral("QT_QPA_GENERIC_PLUGINS"), QStringLiteral("condutor"));
        ambiente.insert(QStringLiteral("TV_CONDUTOR_AVISOS"), TempFile(QStringLiteral("avisos")));
        const rlim_t limite = kib * 1024;
        FPrograma = IniciarProgramaReal(TempFile(QStringLiteral("prog/App.Tarvondo")), TempPath(), {},
                                        "Backend=" + QByteArray::fromStdString(FBackend.BaseUrl()) + "\nProvaConexao=\n", ambiente,
                                        [limite] {
                                            if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) ::_exit(127);
                                            std::signal(SIGXFSZ, SIG_DFL);
                                            const rlimit r{limite, limite};
                                            if (::setrlimit(RLIMIT_FSIZE, &r) != 0) ::_exit(127);
                                        });
        ASSERT_TRUE(FPrograma->waitForStarted(10000));
        ASSERT_TRUE(TerminaEmUmMinuto(*FPrograma)) << Log().toStdString();
        EXPECT_EQ(FPrograma->exitStatus(), QProcess::NormalExit) << "ended by a signal";
        EXPECT_EQ(FPrograma->exitCode(), 1);
        EXPECT_EQ(Avisos(), TextoLimite(qint64(limite)) + "\n--\n");
        EXPECT_TRUE(Log().contains("O programa não inicia: " + TextoLimite(qint64(limite)))) << Log().toStdString();
    });
}

// The engine's lock folder on a small disk that is full (a tmpfs of its own, filled): the engine's
// tables found no pages there. The start says where and what is missing, and ends normally.
TEST_F(FimProgramaTest, WithTheLockFolderOnAFullDiskTheStartSaysSoAndEnds)
{
    const QString pasta = TempFile(QStringLiteral("travas cheias"));
    TDiscoPequeno disco(pasta, 1 << 20);
    if (!disco.Valido()) GTEST_SKIP() << disco.Motivo();
    ASSERT_TRUE(disco.Encher());
    QProcessEnvironment ambiente;
    ambiente.insert(QStringLiteral("QT_PLUGIN_PATH"), PluginsDoCondutor());
    ambiente.insert(QStringLiteral("QT_QPA_GENERIC_PLUGINS"), QStringLiteral("condutor"));
    ambiente.insert(QStringLiteral("TV_CONDUTOR_AVISOS"), TempFile(QStringLiteral("avisos")));
    ambiente.insert(QStringLiteral("FIREBIRD_LOCK"), pasta);
    FPrograma = IniciarProgramaReal(TempFile(QStringLiteral("prog/App.Tarvondo")), TempPath(), {},
                                    "Backend=" + QByteArray::fromStdString(FBackend.BaseUrl()) + "\nProvaConexao=\n", ambiente,
                                    [] {
                                        if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) ::_exit(127);
                                    });
    ASSERT_TRUE(FPrograma->waitForStarted(10000));
    ASSERT_TRUE(TerminaEmUmMinuto(*FPrograma)) << Log().toStdString();
    EXPECT_EQ(FPrograma->exitStatus(), QProcess::NormalExit) << "ended by a signal";
    EXPECT_EQ(FPrograma->exitCode(), 1);
    const QByteArray texto = QStringLiteral("O programa não pode ser iniciado: não há espaço livre no disco da pasta %1, onde o "
                                            "banco de dados guarda suas travas (livres 0 KB, necessários 3072 KB). Libere espaço "
                                            "nesse disco e inicie o programa novamente.")
                                 .arg(pasta)
                                 .toUtf8();
    EXPECT_EQ(Avisos(), texto + "\n--\n");
    // Nothing of the engine's made there.
    EXPECT_EQ(QDir(pasta).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{QStringLiteral(".enchimento")});
}

// A log already past the limit on the size of files (one the program may still run under): every line
// of it was dropped with no word. The person is told once, in a box as the mail program tells a log it
// cannot write, and the program goes on to the sign-in.
TEST_F(FimProgramaTest, ALogAlreadyPastTheFileSizeLimitIsToldOnceAndTheProgramGoesOn)
{
    const qint64 limite = std::max<qint64>(QFileInfo(TempFile(QStringLiteral("prog/tarvondo.dat"))).size(), 1 << 20) + (1 << 20);
    // Past the limit, short of the size at which the log is moved aside.
    ASSERT_LT(limite + 4096, 5 << 20) << "the local file is too large for a limit below the log's size";
    WriteFile(QStringLiteral("LoggerAPP.TARVONDO.log"), QByteArray(limite + 4096, 'x') + '\n');
    QProcessEnvironment ambiente;
    ambiente.insert(QStringLiteral("QT_PLUGIN_PATH"), PluginsDoCondutor());
    ambiente.insert(QStringLiteral("QT_QPA_GENERIC_PLUGINS"), QStringLiteral("condutor"));
    ambiente.insert(QStringLiteral("TV_CONDUTOR_AVISOS"), TempFile(QStringLiteral("avisos")));
    ambiente.insert(QStringLiteral("TV_CONDUTOR_PRENDER"), QStringLiteral("login"));
    ambiente.insert(QStringLiteral("TV_CONDUTOR_PRESO"), TempFile(QStringLiteral("preso")));
    ambiente.insert(QStringLiteral("TV_CONDUTOR_SOLTO"), TempFile(QStringLiteral("solto")));
    FPrograma = IniciarProgramaReal(TempFile(QStringLiteral("prog/App.Tarvondo")), TempPath(), {},
                                    "Backend=" + QByteArray::fromStdString(FBackend.BaseUrl()) + "\nProvaConexao=\n", ambiente,
                                    [limite] {
                                        if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) ::_exit(127);
                                        std::signal(SIGXFSZ, SIG_DFL);
                                        const rlimit r{rlim_t(limite), rlim_t(limite)};
                                        if (::setrlimit(RLIMIT_FSIZE, &r) != 0) ::_exit(127);
                                    });
    ASSERT_TRUE(FPrograma->waitForStarted(10000));
    // At the sign-in, lines have been lost since the start's first.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return QFile::exists(TempFile(QStringLiteral("preso"))) || FPrograma->state() == QProcess::NotRunning;
    }, 120000)) << Avisos().toStdString();
    ASSERT_EQ(FPrograma->state(), QProcess::Running) << Avisos().toStdString();
    const QString arquivo = TempFile(QStringLiteral("LoggerAPP.TARVONDO.log"));
    const QByteArray texto = QStringLiteral("Não foi possível gravar o log do programa (%1).\r\nMotivo: o arquivo do log já tem o "
                                            "tamanho máximo de arquivo que este computador permite ao programa (limite de "
                                            "tamanho de arquivo, ulimit -f).\r\nAs próximas linhas do log serão perdidas.")
                                 .arg(QFileInfo(arquivo).canonicalFilePath())
                                 .toUtf8();
    EXPECT_EQ(Avisos(), texto + "\n--\n");
    WriteFile(QStringLiteral("solto"), "");
    const pid_t pid = static_cast<pid_t>(FPrograma->processId());
    ASSERT_GT(pid, 0) << "the program ended";
    ::kill(pid, SIGTERM);
    ASSERT_TRUE(TerminaEmUmMinuto(*FPrograma));
    EXPECT_EQ(FPrograma->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(FPrograma->exitCode(), 0);
    EXPECT_EQ(Avisos(), texto + "\n--\n");
    EXPECT_EQ(QFileInfo(arquivo).size(), limite + 4097);
}
