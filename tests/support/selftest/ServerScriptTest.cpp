// scripts/firebird-server.sh, which starts every private server of the suite and of `make ostravelkin`:
// a start must not fail because a port it drew is held by a client socket that does not listen, nor
// wait without end; the settings meant for these tests count only here; its folder is none that
// another user could put another in place of, and its server is found after the engine's upgrade.
#include "DiretorioDeContas.h"
#include "FbTestDb.h"
#include "LinhaTest.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <grp.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace {

QString Script() { return QString::fromLocal8Bit(qgetenv("TV_SOURCE_DIR")) + QStringLiteral("/scripts/firebird-server.sh"); }

sockaddr_in Loopback(int port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

bool Answers(int port)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    const sockaddr_in a = Loopback(port);
    const bool ok = ::connect(fd, reinterpret_cast<const sockaddr *>(&a), sizeof a) == 0;
    ::close(fd);
    return ok;
}

std::pair<int, int> EphemeralRange()
{
    QFile f(QStringLiteral("/proc/sys/net/ipv4/ip_local_port_range"));
    if (!f.open(QIODevice::ReadOnly)) return {32768, 60999};
    const QList<QByteArray> parts = f.readAll().simplified().split(' ');
    return {parts.value(0).toInt(), parts.value(1).toInt()};
}

// A connected client socket whose local port is `port` (0: one the system gives), as an ephemeral
// one would be: it holds the port without listening on it, so nothing answers there.
class TPortaPresa {
public:
    explicit TPortaPresa(int port = 0)
    {
        FListener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in any = Loopback(0);
        if (::bind(FListener, reinterpret_cast<sockaddr *>(&any), sizeof any) != 0 || ::listen(FListener, 1) != 0) return;
        socklen_t len = sizeof any;
        ::getsockname(FListener, reinterpret_cast<sockaddr *>(&any), &len);
        FClient = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in own = Loopback(port);
        if (::bind(FClient, reinterpret_cast<const sockaddr *>(&own), sizeof own) != 0) return;
        if (::connect(FClient, reinterpret_cast<sockaddr *>(&any), sizeof any) != 0) return;
        len = sizeof own;
        if (::getsockname(FClient, reinterpret_cast<sockaddr *>(&own), &len) != 0) return;
        FPorta = ntohs(own.sin_port);
        FAccepted = ::accept(FListener, nullptr, nullptr);
        FHeld = FAccepted >= 0;
    }
    ~TPortaPresa()
    {
        for (int fd : {FAccepted, FClient, FListener})
            if (fd >= 0) ::close(fd);
    }
    bool Held() const { return FHeld; }
    int Porta() const { return FPorta; }

private:
    int FListener = -1, FClient = -1, FAccepted = -1, FPorta = 0;
    bool FHeld = false;
};

// `n` different ports that could be bound a moment ago, whatever the machine's ephemeral range:
// the system gives each, and all are held until the last is found.
std::vector<int> PortasLivres(int n)
{
    std::vector<int> fds, portas;
    for (int i = 0; i < n; ++i) {
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a = Loopback(0);
        socklen_t len = sizeof a;
        if (::bind(fd, reinterpret_cast<const sockaddr *>(&a), sizeof a) == 0 &&
            ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len) == 0)
            portas.push_back(ntohs(a.sin_port));
        fds.push_back(fd);
    }
    for (int fd : fds) ::close(fd);
    return portas;
}

struct TExecucao {
    int Codigo = -1;
    QString Saida;
};

// A user the script is run as, in place of the test's own.
struct TUsuario {
    uid_t Uid;
    gid_t Gid;
};

class ServerScript : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FDir.isValid());
        // The server may run as its own user: it must reach its folder; another user may make theirs
        // here. Sticky, as the system's temporary folder is: none may rename another's folder away.
        ASSERT_EQ(::chmod(QFile::encodeName(FDir.path()).constData(), 01777), 0);
    }
    void TearDown() override { Run(QStringLiteral("stop"), {}); }

    QString Servidor() const { return FDir.filePath(FServidor); }

    // The script honours its test-only settings only when its own tests run it; `extra` may take
    // that mark away again.
    static QProcessEnvironment Ambiente(const QProcessEnvironment &extra)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TV_FB_SCRIPT_TEST"), QStringLiteral("1"));
        for (const QString &k : extra.keys()) env.insert(k, extra.value(k));
        return env;
    }

    // `mascara`: the umask the script is started with, in place of the test's own.
    TExecucao Run(const QString &command, const QProcessEnvironment &extra, std::optional<TUsuario> como = {},
                  std::optional<mode_t> mascara = {})
    {
        QProcess p;
        p.setProcessEnvironment(Ambiente(extra));
        p.setProcessChannelMode(QProcess::MergedChannels);
        if (como || mascara)
            p.setChildProcessModifier([como, mascara] {
                if (mascara) ::umask(*mascara);
                if (como && (::setgroups(0, nullptr) != 0 || ::setgid(como->Gid) != 0 || ::setuid(como->Uid) != 0))
                    ::_exit(126);
            });
        p.start(QStringLiteral("bash"), {FScript, command, Servidor()});
        // The old script gave up only after a whole minute of the server's own retries.
        if (!p.waitForFinished(120000)) {
            p.kill();
            p.waitForFinished();
        }
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromLocal8Bit(p.readAll())};
    }

    int PortaDoEstado() const
    {
        QFile f(Servidor() + QStringLiteral("/state"));
        if (!f.open(QIODevice::ReadOnly)) return 0;
        for (const QByteArray &line : f.readAll().split('\n'))
            if (line.startsWith("port=")) return line.mid(5).toInt();
        return 0;
    }

    // Starts the script in the background and waits, a minute at the most, until its hook has left
    // the file `marca`.
    bool IniciaAteMarca(QProcess &p, const QProcessEnvironment &extra, const QString &marca)
    {
        p.setProcessEnvironment(Ambiente(extra));
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QStringLiteral("bash"), {Script(), QStringLiteral("start"), Servidor()});
        QElapsedTimer t;
        t.start();
        while (!QFile::exists(marca) && t.elapsed() < 60000 && p.state() != QProcess::NotRunning) QThread::msleep(20);
        return QFile::exists(marca);
    }

    // A file of the test's folder holding `text`, for the script to read in place of a system file.
    QString Arquivo(const QString &name, const QByteArray &text) const
    {
        const QString path = FDir.filePath(name);
        QFile f(path);
        if (f.open(QIODevice::WriteOnly)) f.write(text);
        return path;
    }

    QTemporaryDir FDir;
    QString FScript = Script();
    QString FServidor = QStringLiteral("server");  // the server's folder in FDir
};

}  // namespace

TEST_F(ServerScript, DrawsItsPortsOutsideTheSystemsEphemeralRange)
{
    struct TCaso {
        const char *Nome;
        QByteArray Faixa;  // the range file's text; empty: the system's own range
        int De, Ate;       // the range it gives
        int Sorteios;
    };
    // The system's own range, whatever it is, and ranges of other machines, each read from a file.
    // Thirty draws: a range that overlaps the ephemeral one by half passes them all once in 10^9. Each
    // file's rule shows in five.
    const auto [lo, hi] = EphemeralRange();
    const TCaso casos[] = {
        {"the system's own", {}, lo, hi, 30},
        {"Linux's default, with room above and below", "32768\t60999\n", 32768, 60999, 5},
        {"up to the last port", "49152 65535\n", 49152, 65535, 5},
        {"from the first port", "1024 60999\n", 1024, 60999, 5},
        {"little room above 20000, lent from below", "20000 64999\n", 20000, 64999, 5},
        {"nothing above 20000 outside it", "10000 65535\n", 10000, 65535, 5},
    };
    for (const TCaso &c : casos) TestLinha::Rodar(c.Nome, [&] {
        QProcessEnvironment env;
        if (!c.Faixa.isEmpty()) env.insert(QStringLiteral("TV_FB_PORT_RANGE_FILE"), Arquivo(QStringLiteral("faixa"), c.Faixa));
        // A range that leaves no port of 1024-65535 outside it has the whole of it drawn.
        const bool tudo = c.De <= 1024 && c.Ate >= 65535;
        for (int i = 0; i < c.Sorteios; ++i) {
            const TExecucao r = Run(QStringLiteral("draw"), env);
            ASSERT_EQ(r.Codigo, 0) << r.Saida.toStdString();
            const int p = r.Saida.trimmed().toInt();
            EXPECT_TRUE(p >= 1024 && p <= 65535 && (tudo || p < c.De || p > c.Ate)) << p << " in " << c.De << "-" << c.Ate;
        }
    });
}

TEST_F(ServerScript, APortHeldByAClientSocketIsNotGivenToTheServer)
{
    TPortaPresa presa;
    ASSERT_TRUE(presa.Held());
    const int porta = presa.Porta();
    ASSERT_FALSE(Answers(porta));

    QProcessEnvironment env;
    env.insert(QStringLiteral("TV_FB_TRY_PORTS"), QString::number(porta));
    const TExecucao r = Run(QStringLiteral("start"), env);
    ASSERT_EQ(r.Codigo, 0) << r.Saida.toStdString();
    EXPECT_TRUE(r.Saida.contains(QStringLiteral("firebird-server: port %1 is taken, drawing another").arg(porta)))
        << r.Saida.toStdString();
    EXPECT_FALSE(r.Saida.contains(QStringLiteral("before the server could listen"))) << r.Saida.toStdString();
    const int usada = PortaDoEstado();
    EXPECT_NE(usada, porta);
    EXPECT_TRUE(Answers(usada));
}

TEST_F(ServerScript, APortTakenJustBeforeTheServerListensIsLeftForAnother)
{
    // The hook reports the port the script chose and waits, the first time only, until the test has
    // taken it: the server then finds it held, as when another program takes it in that moment.
    const QString porta = FDir.filePath(QStringLiteral("porta"));
    const QString pronta = FDir.filePath(QStringLiteral("pronta"));
    QProcessEnvironment env;
    env.insert(QStringLiteral("TV_FB_BEFORE_SERVER"),
               QStringLiteral("[ -e '%1' ] && exit 0; echo \"$1\" > '%2.tmp' && mv '%2.tmp' '%2'; "
                              "for _ in $(seq 1 600); do [ -e '%1' ] && exit 0; sleep 0.05; done; exit 1")
                   .arg(pronta, porta));

    QProcess p;
    ASSERT_TRUE(IniciaAteMarca(p, env, porta)) << "the script never reached the server's start";
    QFile f(porta);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const int escolhida = f.readAll().trimmed().toInt();
    TPortaPresa presa(escolhida);
    ASSERT_TRUE(presa.Held());
    QFile marca(pronta);
    ASSERT_TRUE(marca.open(QIODevice::WriteOnly));
    marca.close();

    if (!p.waitForFinished(120000)) p.kill();
    p.waitForFinished();
    const QString saida = QString::fromLocal8Bit(p.readAll());
    ASSERT_EQ(p.exitCode(), 0) << saida.toStdString();
    EXPECT_TRUE(saida.contains(
        QStringLiteral("firebird-server: port %1 was taken before the server could listen; trying another").arg(escolhida)))
        << saida.toStdString();
    const int usada = PortaDoEstado();
    EXPECT_NE(usada, escolhida);
    EXPECT_TRUE(Answers(usada));
}

TEST_F(ServerScript, AStopMadeWhileAStartGoesOnWaitsForItAndEndsTheServerItStarted)
{
    // As a cut program's watcher stops its server while the program's start of it is still under way:
    // the start is held just before the server starts (its hook) until the stop waits at the folder's
    // lock, or has ended.
    const QString marca = FDir.filePath(QStringLiteral("no meio"));
    const QString solta = FDir.filePath(QStringLiteral("solta"));
    QProcessEnvironment env;
    env.insert(QStringLiteral("TV_FB_BEFORE_SERVER"),
               QStringLiteral("touch '%1'; for _ in $(seq 1 2400); do [ -e '%2' ] && exit 0; sleep 0.05; done; exit 1").arg(marca, solta));
    QProcess inicio;
    ASSERT_TRUE(IniciaAteMarca(inicio, env, marca)) << "the script never reached the server's start";

    QProcess parada;
    parada.setProcessEnvironment(Ambiente({}));
    parada.setProcessChannelMode(QProcess::MergedChannels);
    parada.start(QStringLiteral("bash"), {FScript, QStringLiteral("stop"), Servidor()});
    ASSERT_TRUE(parada.waitForStarted());
    // The stop waits at the lock: its shell runs flock.
    const auto esperaNaTrava = [&] {
        const QString pid = QString::number(parada.processId());
        QFile filhos(QStringLiteral("/proc/%1/task/%1/children").arg(pid));
        if (!filhos.open(QIODevice::ReadOnly)) return false;
        for (const QByteArray &f : filhos.readAll().split(' ')) {
            QFile linha(QStringLiteral("/proc/%1/cmdline").arg(QString::fromLatin1(f.trimmed())));
            if (!f.trimmed().isEmpty() && linha.open(QIODevice::ReadOnly) && linha.readAll().startsWith("flock\0"))
                return true;
        }
        return false;
    };
    QElapsedTimer t;
    t.start();
    while (parada.state() != QProcess::NotRunning && !esperaNaTrava() && t.elapsed() < 120000) QThread::msleep(20);
    QFile f(solta);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();

    for (QProcess *p : {&inicio, &parada})
        if (!p->waitForFinished(120000)) {
            p->kill();
            p->waitForFinished();
        }
    const QString saidaInicio = QString::fromLocal8Bit(inicio.readAll()), saidaParada = QString::fromLocal8Bit(parada.readAll());
    EXPECT_EQ(inicio.exitCode(), 0) << saidaInicio.toStdString();
    EXPECT_TRUE(saidaInicio.startsWith(QStringLiteral("firebird-server: running on 127.0.0.1:"))) << saidaInicio.toStdString();
    EXPECT_EQ(parada.exitCode(), 0) << saidaParada.toStdString();
    EXPECT_EQ(saidaParada, QStringLiteral("firebird-server: stopped\n"));
    // The server that start started is the one the stop ended.
    const int porta = saidaInicio.trimmed().section(QLatin1Char(':'), -1).toInt();
    ASSERT_GT(porta, 0) << saidaInicio.toStdString();
    EXPECT_FALSE(Answers(porta));
    EXPECT_FALSE(QFile::exists(Servidor() + QStringLiteral("/state")));
    EXPECT_FALSE(QFile::exists(Servidor() + QStringLiteral("/root")));
}

TEST_F(ServerScript, ANamedPortThatIsTakenFailsAtOnceSayingSo)
{
    TPortaPresa presa;
    ASSERT_TRUE(presa.Held());
    const int porta = presa.Porta();

    QProcessEnvironment env;
    env.insert(QStringLiteral("TV_FB_PORT"), QString::number(porta));
    const TExecucao r = Run(QStringLiteral("start"), env);
    EXPECT_EQ(r.Codigo, 1) << r.Saida.toStdString();
    EXPECT_TRUE(r.Saida.contains(
        QStringLiteral("firebird-server: port %1 on 127.0.0.1 is taken by another program; the server was not started")
            .arg(porta)))
        << r.Saida.toStdString();
    EXPECT_FALSE(QFile::exists(Servidor() + QStringLiteral("/state")));
}

TEST_F(ServerScript, WhereTheEphemeralRangeLeavesNoPortOutsideItTheWholeRangeIsDrawn)
{
    QProcessEnvironment env;
    env.insert(QStringLiteral("TV_FB_PORT_RANGE_FILE"), Arquivo(QStringLiteral("faixa"), "1024\t65535\n"));
    for (int i = 0; i < 10; ++i) {
        const TExecucao r = Run(QStringLiteral("draw"), env);
        ASSERT_EQ(r.Codigo, 0) << r.Saida.toStdString();
        const int p = r.Saida.trimmed().toInt();
        EXPECT_TRUE(p >= 1024 && p <= 65535) << p;
    }
    const TExecucao r = Run(QStringLiteral("start"), env);
    ASSERT_EQ(r.Codigo, 0) << r.Saida.toStdString();
    EXPECT_TRUE(Answers(PortaDoEstado())) << r.Saida.toStdString();
}

TEST_F(ServerScript, ADrawnPortThatCannotBeBoundIsNeverGivenToTheServer)
{
    // The range leaves one port outside it, and a client socket holds that one: every draw gives it.
    // Root can hold 1024, which no other start of the suite draws where the machine's range leaves
    // room above 20000; where its range takes in either end, a client of the machine may hold that
    // one, and the other is taken.
    const bool root = ::geteuid() == 0;
    const std::pair<int, QByteArray> pontas[] = {{1024, "1025 65535\n"}, {65535, "1024 65534\n"}};
    std::unique_ptr<TPortaPresa> presa;
    QByteArray faixa;
    for (const auto &[porta, texto] : {pontas[root ? 0 : 1], pontas[root ? 1 : 0]}) {
        presa = std::make_unique<TPortaPresa>(porta);
        faixa = texto;
        if (presa->Held()) break;
    }
    ASSERT_TRUE(presa->Held());
    const int porta = presa->Porta();
    QProcessEnvironment env;
    env.insert(QStringLiteral("TV_FB_PORT_RANGE_FILE"), Arquivo(QStringLiteral("faixa"), faixa));
    const TExecucao r = Run(QStringLiteral("start"), env);
    EXPECT_EQ(r.Codigo, 1) << r.Saida.toStdString();
    EXPECT_TRUE(r.Saida.contains(QStringLiteral("firebird-server: port %1 is taken, drawing another").arg(porta)))
        << r.Saida.toStdString();
    EXPECT_TRUE(r.Saida.contains(QStringLiteral("firebird-server: no free port"))) << r.Saida.toStdString();
    EXPECT_FALSE(r.Saida.contains(QStringLiteral("before the server could listen"))) << r.Saida.toStdString();
    EXPECT_FALSE(QFile::exists(Servidor() + QStringLiteral("/state")));
}

TEST_F(ServerScript, ANamedPortOutsideOneTo65535IsRefusedAtOnce)
{
    for (const char *porta : {"0", "abc", "70000", "65536", "-1", "3050x"}) TestLinha::Rodar(porta, [&] {
        QProcessEnvironment env;
        env.insert(QStringLiteral("TV_FB_PORT"), QString::fromLatin1(porta));
        const TExecucao r = Run(QStringLiteral("start"), env);
        EXPECT_EQ(r.Codigo, 1) << r.Saida.toStdString();
        EXPECT_EQ(r.Saida.trimmed(),
                  QStringLiteral("firebird-server: TV_FB_PORT=%1 is not a port from 1 to 65535; the server was not started")
                      .arg(QString::fromLatin1(porta)))
            << r.Saida.toStdString();
        EXPECT_FALSE(QFile::exists(Servidor() + QStringLiteral("/state")));
        EXPECT_FALSE(QFile::exists(Servidor() + QStringLiteral("/root")));
    });
}

TEST_F(ServerScript, TheWaitForTheServerToListenIsBoundedByTheClock)
{
    // The hook moves the server to another port and marks that it ran: the port the script watches
    // never answers while the server lives. Given one second, the script gives up by itself long
    // before the sixty seconds that six hundred looks of a tenth of a second each would take.
    // Of two free ports, the one the script did not choose.
    const std::vector<int> outras = PortasLivres(2);
    ASSERT_EQ(outras.size(), 2u);
    const QString marca = FDir.filePath(QStringLiteral("movido"));
    QProcessEnvironment env;
    env.insert(QStringLiteral("TV_FB_LISTEN_WAIT"), QStringLiteral("1"));
    env.insert(QStringLiteral("TV_FB_BEFORE_SERVER"),
               QStringLiteral("outra=%1; [ \"$1\" != %1 ] || outra=%2; "
                              "sed -i \"s/^RemoteServicePort = .*/RemoteServicePort = $outra/\" '%3/root/firebird.conf' && touch '%4'")
                   .arg(outras[0])
                   .arg(outras[1])
                   .arg(Servidor(), marca));
    QProcess p;
    ASSERT_TRUE(IniciaAteMarca(p, env, marca)) << "the script never reached the server's start";
    const bool terminou = p.waitForFinished(45000);
    if (!terminou) {
        p.kill();
        p.waitForFinished();
    }
    const QString saida = QString::fromLocal8Bit(p.readAll());
    ASSERT_TRUE(terminou) << "still waiting for the server to listen: " << saida.toStdString();
    EXPECT_EQ(p.exitCode(), 1) << saida.toStdString();
    const int porta = saida.section(QStringLiteral("listen on 127.0.0.1:"), 1).section(QLatin1Char(' '), 0, 0).toInt();
    EXPECT_TRUE(saida.contains(
        QStringLiteral("firebird-server: the server did not listen on 127.0.0.1:%1 within 1 s").arg(porta)))
        << saida.toStdString();
    EXPECT_FALSE(QFile::exists(Servidor() + QStringLiteral("/state")));
}

TEST_F(ServerScript, ItsTestOnlySettingsAreIgnoredOutsideItsOwnTests)
{
    // As make ostravelkin or a start script runs it: every test-only setting present, the mark not.
    const QString gancho = FDir.filePath(QStringLiteral("gancho"));
    QProcessEnvironment env;
    env.insert(QStringLiteral("TV_FB_SCRIPT_TEST"), QString());
    env.insert(QStringLiteral("TV_FB_BEFORE_SERVER"), QStringLiteral("touch '%1'").arg(gancho));
    // Honoured, port 0 would be tried first and said to be taken: no draw gives it.
    env.insert(QStringLiteral("TV_FB_TRY_PORTS"), QStringLiteral("0"));
    env.insert(QStringLiteral("TV_FB_LISTEN_WAIT"), QStringLiteral("0"));
    // Honoured, this range leaves one port outside it, and every draw gives that one. It is a port
    // of the system's range where either end lies in it: the system's draws avoid their range, or,
    // where it leaves nothing outside it, give that port once in 64512.
    const auto [lo, hi] = EphemeralRange();
    const bool abaixo = lo <= 1024 || hi < 65535;
    const int unica = abaixo ? 1024 : 65535;
    env.insert(QStringLiteral("TV_FB_PORT_RANGE_FILE"),
               Arquivo(QStringLiteral("faixa"), abaixo ? "1025 65535\n" : "1024 65534\n"));

    QStringList sorteios;
    for (int i = 0; i < 10; ++i) {
        const TExecucao r = Run(QStringLiteral("draw"), env);
        ASSERT_EQ(r.Codigo, 0) << r.Saida.toStdString();
        sorteios << r.Saida.trimmed();
    }
    EXPECT_NE(sorteios, QStringList(10, QString::number(unica))) << sorteios.join(QLatin1Char(' ')).toStdString();

    const TExecucao r = Run(QStringLiteral("start"), env);
    EXPECT_EQ(r.Codigo, 0) << r.Saida.toStdString();
    EXPECT_FALSE(QFile::exists(gancho));
    EXPECT_FALSE(r.Saida.contains(QStringLiteral("port 0 is taken"))) << r.Saida.toStdString();
    EXPECT_TRUE(Answers(PortaDoEstado())) << r.Saida.toStdString();
}

TEST_F(ServerScript, AnyUserStartsAServerThatLetsInItsSysdbaWithThePasswordOnly)
{
    // The system's security database is for the engine's account alone: the server's own is made,
    // for whoever starts it. The suite's own user, and, where that is root (whose server runs as the
    // engine's account), an ordinary user too. That one runs a copy of the script: the sources may
    // lie where only their owner can reach.
    struct TCaso {
        const char *Nome;
        std::optional<TUsuario> Como;
    };
    std::vector<TCaso> casos{{"the suite's own user", std::nullopt}};
    if (::geteuid() == 0) {
        const passwd *pw = ::getpwnam("nobody");
        ASSERT_NE(pw, nullptr) << "no user nobody to start a server as";
        casos.push_back({"an ordinary user", TUsuario{pw->pw_uid, pw->pw_gid}});
        FScript = FDir.filePath(QStringLiteral("firebird-server.sh"));
        ASSERT_TRUE(QFile::copy(Script(), FScript));
    }
    const QString senha = QStringLiteral("s3nh4Pr0pr1a");
    for (const TCaso &c : casos) TestLinha::Rodar(c.Nome, [&] {
        // Each in a server folder of its own, which that user makes; its name as a user's may be.
        FServidor = c.Como ? QStringLiteral("another user's") : QStringLiteral("the suite's own");
        QProcessEnvironment env;
        env.insert(QStringLiteral("TV_FB_PASSWORD"), senha);
        if (c.Como) env.insert(QStringLiteral("HOME"), FDir.path());
        const auto para = qScopeGuard([&] {
            const TExecucao fim = Run(QStringLiteral("stop"), env, c.Como);
            EXPECT_EQ(fim.Codigo, 0) << fim.Saida.toStdString();
        });
        const TExecucao r = Run(QStringLiteral("start"), env, c.Como);
        ASSERT_EQ(r.Codigo, 0) << r.Saida.toStdString();
        TestFb::ServerInfo info;
        ASSERT_TRUE(TestFb::ReadServerState(Servidor() + QStringLiteral("/state"), info));
        if (c.Como) {
            EXPECT_EQ(QFileInfo(info.Root + QStringLiteral("/security3.fdb")).ownerId(), c.Como->Uid);
        }
        const QString banco = info.Connection(info.Root + QStringLiteral("/data/t.fdb"));
        TestFb::CreateDatabase(banco, senha);
        EXPECT_EQ(TestFb::QueryColumn(banco, QStringLiteral("select current_user from rdb$database"), senha),
                  std::vector<QString>{QStringLiteral("SYSDBA")});
        EXPECT_EQ(TestFb::QueryColumn(banco, QStringLiteral("select trim(sec$plugin) from sec$users"), senha),
                  std::vector<QString>{QStringLiteral("Srp")});
        EXPECT_ANY_THROW(TestFb::QueryColumn(banco, QStringLiteral("select 1 from rdb$database"), QStringLiteral("outra")));
    });
}

TEST_F(ServerScript, APasswordWithQuotesIsTheServersPasswordAsItIs)
{
    // Before, the quotes ended the statement's text: the start failed, or another text became the
    // password.
    const QString senha = QStringLiteral("a'b''c' ; x");
    QProcessEnvironment env;
    env.insert(QStringLiteral("TV_FB_PASSWORD"), senha);
    const TExecucao r = Run(QStringLiteral("start"), env);
    ASSERT_EQ(r.Codigo, 0) << r.Saida.toStdString();
    TestFb::ServerInfo info;
    ASSERT_TRUE(TestFb::ReadServerState(Servidor() + QStringLiteral("/state"), info));
    EXPECT_EQ(info.Password, senha);
    const QString banco = info.Connection(info.Root + QStringLiteral("/data/t.fdb"));
    TestFb::CreateDatabase(banco, senha);
    EXPECT_EQ(TestFb::QueryColumn(banco, QStringLiteral("select current_user from rdb$database"), senha),
              std::vector<QString>{QStringLiteral("SYSDBA")});
    EXPECT_ANY_THROW(TestFb::QueryColumn(banco, QStringLiteral("select 1 from rdb$database"), QStringLiteral("a'b'c' ; x")));
}

namespace {

// The permission bits of `path` (the link itself for a link), or -1 when there is nothing there.
int Modo(const QString &path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return -1;
    return static_cast<int>(st.st_mode & 07777);
}

QString Octal(int modo) { return modo < 0 ? QStringLiteral("nothing") : QString::number(modo, 8); }

}  // namespace

TEST_F(ServerScript, WhatTheServerKeepsIsClosedToOtherUsers)
{
    // The state (the password), the security database (its hash) and the databases' folder are the
    // server's account's alone, even when the script is started with a umask that closes nothing, and
    // the state is so from the moment it is written: a chmod in the path before the system's notes the
    // mode of each file that the script changes as it finds it. The folders the script makes (the
    // server's and its parent) are listed and written by their owner alone. The suite's own user, also
    // where a state open to others lies in the folder already (a state chmod-ed by hand, or left by a
    // start killed as it wrote), and, where that is root (whose server runs as the engine's account),
    // an ordinary user too; then another user still tries to read and write them.
    struct TCaso {
        const char *Nome;
        std::optional<TUsuario> Como;
        bool EstadoAberto;  // a state file of mode 0644 in the folder before the start
    };
    std::vector<TCaso> casos{{"the suite's own user", std::nullopt, false},
                             {"the suite's own user, over a state open to others", std::nullopt, true}};
    const bool root = ::geteuid() == 0;
    if (root) {
        const passwd *pw = ::getpwnam("nobody");
        ASSERT_NE(pw, nullptr) << "no user nobody to start a server as";
        casos.push_back({"an ordinary user", TUsuario{pw->pw_uid, pw->pw_gid}, false});
        FScript = FDir.filePath(QStringLiteral("firebird-server.sh"));
        ASSERT_TRUE(QFile::copy(Script(), FScript));
    }
    const QString bin = FDir.filePath(QStringLiteral("bin"));
    ASSERT_TRUE(QDir().mkpath(bin));
    const QString chmod = QStandardPaths::findExecutable(QStringLiteral("chmod"));
    ASSERT_FALSE(chmod.isEmpty());
    const QString notas = FDir.filePath(QStringLiteral("chmod.log"));
    {
        QFile f(bin + QStringLiteral("/chmod"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("#!/bin/sh\nfor a; do f=$a; done\n"
                               "[ ! -e \"$f\" ] || echo \"$(stat -c %a \"$f\") $(basename \"$f\")\" >> '%1'\n"
                               "exec '%2' \"$@\"\n")
                    .arg(notas, chmod)
                    .toLocal8Bit());
    }
    for (const QString &c : {bin, bin + QStringLiteral("/chmod")}) QFile::setPermissions(c, QFileDevice::Permissions(0x7777));
    ASSERT_TRUE(QFile(notas).open(QIODevice::WriteOnly));
    QFile::setPermissions(notas, QFileDevice::Permissions(0x7777));

    for (const TCaso &c : casos) TestLinha::Rodar(c.Nome, [&] {
        const QString pasta = c.Como ? QStringLiteral("another user's") : c.EstadoAberto ? QStringLiteral("open state")
                                                                                           : QStringLiteral("the suite's own");
        FServidor = pasta + QStringLiteral("/servidor");
        if (c.EstadoAberto) {
            ASSERT_TRUE(QDir().mkpath(Servidor()));
            QFile::setPermissions(FDir.filePath(pasta), QFileDevice::Permissions(0x7711));
            QFile::setPermissions(Servidor(), QFileDevice::Permissions(0x7711));
            QFile antigo(Servidor() + QStringLiteral("/state"));
            ASSERT_TRUE(antigo.open(QIODevice::WriteOnly));
            antigo.write("port=1\n");
            antigo.close();
            ASSERT_EQ(::chmod(QFile::encodeName(antigo.fileName()).constData(), 0644), 0);
        }
        ASSERT_TRUE(QFile(notas).open(QIODevice::WriteOnly));  // emptied, its mode kept
        QProcessEnvironment env;
        env.insert(QStringLiteral("PATH"), bin + QLatin1Char(':') + QString::fromLocal8Bit(qgetenv("PATH")));
        if (c.Como) env.insert(QStringLiteral("HOME"), FDir.path());
        const auto para = qScopeGuard([&] {
            const TExecucao fim = Run(QStringLiteral("stop"), env, c.Como);
            EXPECT_EQ(fim.Codigo, 0) << fim.Saida.toStdString();
        });
        const TExecucao r = Run(QStringLiteral("start"), env, c.Como, mode_t{0});
        ASSERT_EQ(r.Codigo, 0) << r.Saida.toStdString();
        const QString raiz = Servidor() + QStringLiteral("/root");
        // The server has read its security database and made a database of its own.
        TestFb::ServerInfo info;
        ASSERT_TRUE(TestFb::ReadServerState(Servidor() + QStringLiteral("/state"), info));
        const QString banco = info.Connection(raiz + QStringLiteral("/data/t.fdb"));
        TestFb::CreateDatabase(banco, info.Password);

        // Nothing of these for the group or others; the databases' folder, written by none but its owner.
        const QString estado = Servidor() + QStringLiteral("/state");
        const QString seguranca = raiz + QStringLiteral("/security3.fdb");
        const QString dados = raiz + QStringLiteral("/data");
        for (const QString &f : {estado, seguranca}) {
            const int m = Modo(f);
            EXPECT_TRUE(m >= 0 && (m & 077) == 0) << f.toStdString() << ": " << Octal(m).toStdString();
        }
        const int m = Modo(dados);
        EXPECT_TRUE(m >= 0 && (m & 022) == 0) << dados.toStdString() << ": " << Octal(m).toStdString();
        // Others may pass through the folders the script made (the server may run as the engine's
        // account), never list or write them.
        if (!c.EstadoAberto)
            for (const QString &f : {FDir.filePath(pasta), Servidor()}) {
                const int d = Modo(f);
                EXPECT_TRUE(d >= 0 && (d & 066) == 0) << f.toStdString() << ": " << Octal(d).toStdString();
            }
        // Every change of mode the script made found the state closed already.
        QFile log(notas);
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        for (const QByteArray &linha : log.readAll().split('\n')) {
            if (!linha.endsWith(" state")) continue;
            EXPECT_EQ(linha.split(' ').value(0).toInt(nullptr, 8) & 077, 0) << "the state as it was written: " << linha.toStdString();
        }

        if (!root) return;
        // Another user: nobody, or, for nobody's own server, daemon.
        const passwd *outro = ::getpwnam(c.Como ? "daemon" : "nobody");
        ASSERT_NE(outro, nullptr);
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.setWorkingDirectory(Servidor());
        p.setChildProcessModifier([u = TUsuario{outro->pw_uid, outro->pw_gid}] {
            if (::setgroups(0, nullptr) != 0 || ::setgid(u.Gid) != 0 || ::setuid(u.Uid) != 0) ::_exit(126);
        });
        p.start(QStringLiteral("sh"), {QStringLiteral("-c"),
                                       QStringLiteral("for f in state root/security3.fdb; do head -c 1 \"$f\" >/dev/null 2>&1 && echo \"read $f\"; done; "
                                                      "( : > root/data/outro.fdb ) 2>/dev/null && echo 'wrote in root/data'; exit 0")});
        ASSERT_TRUE(p.waitForFinished(30000));
        EXPECT_EQ(p.exitCode(), 0);
        EXPECT_EQ(QString::fromLocal8Bit(p.readAll()), QString());
    });
}

namespace {

// Whether `pid` is a process that has not ended (a zombie has).
bool Vivo(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (::kill(static_cast<pid_t>(pid), 0) != 0 || !f.open(QIODevice::ReadOnly)) return false;
    const QByteArray text = f.readAll();
    return text.mid(text.lastIndexOf(')') + 2, 1) != "Z";
}

// The state file `path` with its pid= line naming `pid`, the rest as it was.
bool TrocaPid(const QString &path, qint64 pid)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return false;
    QByteArray text;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (!line.isEmpty()) text += (line.startsWith("pid=") ? "pid=" + QByteArray::number(pid) : line) + '\n';
    f.close();
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(text) == text.size();
}

}  // namespace

TEST_F(ServerScript, AStateNamingAnotherProcessNeverHasItEnded)
{
    // Whoever could write the state named a process of their choosing in it, or the server's pid was
    // taken again by another program: status and stop leave that process alone and say so, and stop
    // still ends the folder's own server. The process: another user's (where the suite runs as root),
    // else the suite's own user's; and the server of another folder.
    struct TCaso {
        const char *Nome;
        bool OutroServidor;
    };
    const TCaso casos[] = {{"a process of its writer's choosing", false}, {"another folder's server", true}};
    for (const TCaso &c : casos) TestLinha::Rodar(c.Nome, [&] {
        FServidor = QStringLiteral("own");
        const TExecucao r = Run(QStringLiteral("start"), {});
        ASSERT_EQ(r.Codigo, 0) << r.Saida.toStdString();
        const int porta = PortaDoEstado();
        ASSERT_TRUE(Answers(porta));

        QProcess sono;
        int outraPorta = 0;
        qint64 nomeado = 0;
        const auto fim = qScopeGuard([&] {
            FServidor = QStringLiteral("other");
            Run(QStringLiteral("stop"), {});
            FServidor = QStringLiteral("own");
            sono.kill();
            sono.waitForFinished();
        });
        if (c.OutroServidor) {
            FServidor = QStringLiteral("other");
            const TExecucao o = Run(QStringLiteral("start"), {});
            ASSERT_EQ(o.Codigo, 0) << o.Saida.toStdString();
            outraPorta = PortaDoEstado();
            TestFb::ServerInfo info;
            int pid = 0;
            ASSERT_TRUE(TestFb::ReadServerState(Servidor() + QStringLiteral("/state"), info, &pid));
            nomeado = pid;
            FServidor = QStringLiteral("own");
        } else {
            if (::geteuid() == 0) {
                const passwd *pw = ::getpwnam("nobody");
                ASSERT_NE(pw, nullptr) << "no user nobody to run a process as";
                sono.setChildProcessModifier([u = TUsuario{pw->pw_uid, pw->pw_gid}] {
                    if (::setgroups(0, nullptr) != 0 || ::setgid(u.Gid) != 0 || ::setuid(u.Uid) != 0) ::_exit(126);
                });
            }
            sono.start(QStringLiteral("sleep"), {QStringLiteral("600")});
            ASSERT_TRUE(sono.waitForStarted());
            nomeado = sono.processId();
        }
        ASSERT_TRUE(Vivo(nomeado));
        ASSERT_TRUE(TrocaPid(Servidor() + QStringLiteral("/state"), nomeado));
        const QString aviso =
            QStringLiteral("firebird-server: process %1 named in %2/state is not this folder's server; it is left alone")
                .arg(nomeado)
                .arg(QFileInfo(Servidor()).canonicalFilePath());

        const TExecucao s = Run(QStringLiteral("status"), {});
        EXPECT_EQ(s.Codigo, 0) << s.Saida.toStdString();
        EXPECT_TRUE(s.Saida.contains(aviso)) << s.Saida.toStdString();
        EXPECT_TRUE(s.Saida.contains(QStringLiteral("running on port %1").arg(porta))) << s.Saida.toStdString();
        const TExecucao p = Run(QStringLiteral("stop"), {});
        EXPECT_EQ(p.Codigo, 0) << p.Saida.toStdString();
        EXPECT_TRUE(p.Saida.contains(aviso)) << p.Saida.toStdString();
        EXPECT_TRUE(Vivo(nomeado));
        EXPECT_FALSE(Answers(porta)) << "the folder's own server was left running";
        if (c.OutroServidor) {
            EXPECT_TRUE(Answers(outraPorta)) << "the other folder's server was ended";
        }
        // Nothing runs for the folder now, and status says so.
        const TExecucao d = Run(QStringLiteral("status"), {});
        EXPECT_EQ(d.Codigo, 1) << d.Saida.toStdString();
        EXPECT_TRUE(Vivo(nomeado));
    });
}

TEST_F(ServerScript, AFolderOthersMayWriteIsRefused)
{
    // Whoever may write the server's folder could put a state or a root of theirs there.
    FServidor = QStringLiteral("open");
    ASSERT_TRUE(QDir(FDir.path()).mkdir(FServidor));
    ASSERT_EQ(::chmod(QFile::encodeName(Servidor()).constData(), 0777), 0);
    for (const char *comando : {"start", "status", "stop"}) {
        SCOPED_TRACE(comando);
        const TExecucao r = Run(QString::fromLatin1(comando), {});
        EXPECT_EQ(r.Codigo, 1) << r.Saida.toStdString();
        EXPECT_TRUE(r.Saida.contains(QStringLiteral("firebird-server: %1 may be written by others than its owner; "
                                                    "the server's folder must not")
                                         .arg(QFileInfo(Servidor()).canonicalFilePath())))
            << r.Saida.toStdString();
    }
    EXPECT_FALSE(QFile::exists(Servidor() + QStringLiteral("/state")));
    EXPECT_FALSE(QFile::exists(Servidor() + QStringLiteral("/root")));
}

TEST_F(ServerScript, AFolderAnotherCouldPutAnotherInPlaceOfIsRefused)
{
    // Whoever owns the server's folder, or owns or may write a folder above it without the sticky bit,
    // could rename it away and put one of theirs at its name, with a state or a root of their choosing
    // for the script to act on. Only root can make a folder another user's: those rows are root's.
    struct TCaso {
        const char *Nome;
        const char *Pasta;     // the folder made in FDir before the script runs
        int Modo;
        bool DeOutro;          // given to nobody
        const char *Servidor;  // the server's folder in FDir
        const char *Mensagem;  // %1: Pasta, %2: the server's folder, both as the script finds them
    };
    const TCaso casos[] = {
        {"a folder above it that others may write, without the sticky bit", "aberta", 0777, false, "aberta/servidor",
         "firebird-server: %1, above %2, may be written by others than its owner, who could put another folder at its "
         "name; the server's folder must not lie in such a folder"},
        {"a folder of another user's", "alheia", 0711, true, "alheia",
         "firebird-server: %2 is nobody's; the server's folder must be its starter's or root's"},
        {"a folder above it of another user's", "acima", 0755, true, "acima/servidor",
         "firebird-server: %1, above %2, is nobody's, who could put another folder at its name; the server's folder "
         "must lie in the starter's or root's"},
    };
    const passwd *nobody = ::getpwnam("nobody");
    const QString aqui = QFileInfo(FDir.path()).canonicalFilePath() + QLatin1Char('/');
    for (const TCaso &c : casos) TestLinha::Rodar(c.Nome, [&] {
        if (c.DeOutro && ::geteuid() != 0) {
            std::printf("row \"%s\" skipped: only root can give a folder to another user\n", c.Nome);
            return;
        }
        const QString pasta = FDir.filePath(QString::fromLatin1(c.Pasta));
        ASSERT_TRUE(QDir().mkpath(pasta));
        ASSERT_EQ(::chmod(QFile::encodeName(pasta).constData(), static_cast<mode_t>(c.Modo)), 0);
        if (c.DeOutro) {
            ASSERT_NE(nobody, nullptr) << "no user nobody to give the folder to";
            ASSERT_EQ(::chown(QFile::encodeName(pasta).constData(), nobody->pw_uid, nobody->pw_gid), 0);
        }
        FServidor = QString::fromLatin1(c.Servidor);
        const QString mensagem = QString::fromLatin1(c.Mensagem)
                                     .replace(QStringLiteral("%1"), aqui + QString::fromLatin1(c.Pasta))
                                     .replace(QStringLiteral("%2"), aqui + FServidor);
        for (const char *comando : {"start", "status", "stop"}) {
            SCOPED_TRACE(comando);
            const TExecucao r = Run(QString::fromLatin1(comando), {});
            EXPECT_EQ(r.Codigo, 1) << r.Saida.toStdString();
            EXPECT_EQ(r.Saida.trimmed(), mensagem);
        }
        EXPECT_FALSE(QFile::exists(Servidor() + QStringLiteral("/state")));
        EXPECT_FALSE(QFile::exists(Servidor() + QStringLiteral("/root")));
    });
}

namespace {

// The processes whose program /proc names `nome` (a program whose file was replaced: its path, then
// " (deleted)").
std::vector<qint64> Executando(const QString &nome)
{
    std::vector<qint64> r;
    const QByteArray alvo = QFile::encodeName(nome);
    for (const QString &e : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool ok = false;
        const qint64 pid = e.toLongLong(&ok);
        if (!ok) continue;
        char link[4096];
        const ssize_t n = ::readlink(QFile::encodeName(QStringLiteral("/proc/%1/exe").arg(pid)).constData(), link, sizeof link);
        if (n > 0 && QByteArray(link, static_cast<qsizetype>(n)) == alvo && Vivo(pid)) r.push_back(pid);
    }
    return r;
}

}  // namespace

TEST_F(ServerScript, AServerWhoseProgramWasReplacedUnderItIsStillTheFoldersServer)
{
    // The engine's package upgraded under a running server: its program's file replaced by a new one,
    // /proc names the running engine's "<path> (deleted)". status and start still find the folder's
    // server (start starts no second one beside it), and stop ends it before its root is taken away.
    // The engine is a copy of the system's, replaced as an upgrade replaces it.
    const QString bin = FDir.filePath(QStringLiteral("bin"));
    ASSERT_TRUE(QDir().mkpath(bin));
    const QString motor = bin + QStringLiteral("/firebird");
    const QString sistema = QStringLiteral("/usr/sbin/firebird");
    const auto poe = [&] {
        // Run by the engine's account too, where root starts it.
        return QFile::copy(sistema, motor) && QFile::setPermissions(motor, QFileDevice::Permissions(0x7755)) &&
               QFile::setPermissions(bin, QFileDevice::Permissions(0x7755));
    };
    ASSERT_TRUE(poe());
    const QString substituido = motor + QStringLiteral(" (deleted)");
    // Whatever the script did, no engine of the test's is left running.
    const auto fim = qScopeGuard([&] {
        for (const QString &n : {motor, substituido})
            for (qint64 pid : Executando(n)) ::kill(static_cast<pid_t>(pid), SIGKILL);
    });
    QProcessEnvironment env;
    env.insert(QStringLiteral("TV_FB_ENGINE"), motor);
    const TExecucao r = Run(QStringLiteral("start"), env);
    ASSERT_EQ(r.Codigo, 0) << r.Saida.toStdString();
    const int porta = PortaDoEstado();
    ASSERT_TRUE(Answers(porta));
    ASSERT_EQ(Executando(motor).size(), 1u);

    ASSERT_TRUE(QFile::remove(motor));
    ASSERT_TRUE(poe());
    const std::vector<qint64> antigo = Executando(substituido);
    ASSERT_EQ(antigo.size(), 1u) << "the running engine's program is not named as replaced";

    const TExecucao s = Run(QStringLiteral("status"), env);
    EXPECT_EQ(s.Codigo, 0) << s.Saida.toStdString();
    EXPECT_EQ(s.Saida.trimmed(), QStringLiteral("running on port %1").arg(porta));
    const TExecucao i = Run(QStringLiteral("start"), env);
    EXPECT_EQ(i.Codigo, 0) << i.Saida.toStdString();
    EXPECT_EQ(i.Saida.trimmed(), QStringLiteral("firebird-server: already running on port %1").arg(porta));
    EXPECT_TRUE(Executando(motor).empty()) << "a second engine was started";
    EXPECT_EQ(PortaDoEstado(), porta);
    const TExecucao p = Run(QStringLiteral("stop"), env);
    EXPECT_EQ(p.Codigo, 0) << p.Saida.toStdString();
    EXPECT_EQ(p.Saida.trimmed(), QStringLiteral("firebird-server: stopped"));
    EXPECT_FALSE(Vivo(antigo[0])) << "the engine was left running";
    EXPECT_FALSE(Answers(porta));
    EXPECT_FALSE(QFile::exists(Servidor() + QStringLiteral("/root")));
    const TExecucao d = Run(QStringLiteral("status"), env);
    EXPECT_EQ(d.Codigo, 1) << d.Saida.toStdString();
    EXPECT_EQ(d.Saida.trimmed(), QStringLiteral("not running"));
}

namespace {

// Whether no account but `uid` belongs to the group `gid`: no other member listed, no other account
// with it as its primary group (as the system's account database tells it).
bool GrupoSo(gid_t gid, uid_t uid)
{
    if (const group *g = ::getgrgid(gid))
        for (char **m = g->gr_mem; *m; ++m) {
            const passwd *pw = ::getpwnam(*m);
            if (!pw || pw->pw_uid != uid) return false;
        }
    bool so = true;
    ::setpwent();
    while (const passwd *pw = ::getpwent())
        if (pw->pw_gid == gid && pw->pw_uid != uid) so = false;
    ::endpwent();
    return so;
}

// A group number that no group and no account has: closed to all.
std::optional<gid_t> GrupoLivre()
{
    for (gid_t g = 60100; g < 60600; ++g) {
        if (::getgrgid(g)) continue;
        bool usado = false;
        ::setpwent();
        while (const passwd *pw = ::getpwent())
            if (pw->pw_gid == g) usado = true;
        ::endpwent();
        if (!usado) return g;
    }
    return std::nullopt;
}

// A POSIX ACL on `path` (`nome`: system.posix_acl_access, or system.posix_acl_default for what a
// folder hands down): its owner, group and others as `modo` has them, besides the named user `uid`
// with `perm` and a mask `mascara`. errno tells why it failed.
bool PoeAcl(const QString &path, const char *nome, mode_t modo, uid_t uid, int perm, int mascara)
{
    struct TEntrada {
        uint16_t Tag, Perm;
        uint32_t Id;
    };
    const TEntrada entradas[] = {{0x01, uint16_t((modo >> 6) & 7), 0xffffffffu}, {0x02, uint16_t(perm), uint32_t(uid)},
                                 {0x04, uint16_t((modo >> 3) & 7), 0xffffffffu}, {0x10, uint16_t(mascara), 0xffffffffu},
                                 {0x20, uint16_t(modo & 7), 0xffffffffu}};
    QByteArray a;
    const auto poe = [&a](auto v) {
        for (size_t i = 0; i < sizeof v; ++i) a.append(char((uint64_t(v) >> (8 * i)) & 0xff));
    };
    poe(uint32_t{2});
    for (const TEntrada &e : entradas) {
        poe(e.Tag);
        poe(e.Perm);
        poe(e.Id);
    }
    return ::setxattr(QFile::encodeName(path).constData(), nome, a.constData(), size_t(a.size()), 0) == 0;
}

}  // namespace

TEST_F(ServerScript, EveryFolderAboveTheServersIsLookedAtUpToTheRoot)
{
    // Each folder from the server's up to / is looked at, past a sticky one and past one of root's:
    // a group may write one where no account but its owner is in that group (a desktop's umask 002
    // with a group of the user's own), an ACL that lets another account write it opens it. A refused
    // start makes nothing: the folders below the refused one are not made. Paths as users have them.
    struct TPasta {
        const char *Nome;  // in FDir
        mode_t Modo;
    };
    enum TAcl { SemAcl, AclNaPasta, AclSemEscrita, AclHerdada };
    struct TCaso {
        const char *Nome;
        std::vector<TPasta> Pastas;  // made in this order, each with its mode
        const char *Servidor;        // the server's folder in FDir
        const char *Aberta;          // the folder the refusal names (nullptr: the start passes)
        TAcl Acl;                    // an ACL on the last folder of Pastas
        mode_t Mascara;              // the umask of the start
    };
    const TCaso casos[] = {
        {"umask 002, a group of the user's own",
         {{"Área de Trabalho", 0775}, {"Área de Trabalho/projetos", 0775}, {"Área de Trabalho/projetos/tarvondo", 0775},
          {"Área de Trabalho/projetos/tarvondo/build", 0775}},
         "Área de Trabalho/projetos/tarvondo/build/fbserver", nullptr, SemAcl, 002},
        {"a folder two levels up that others may write",
         {{"aberta", 0777}, {"aberta/a b", 0755}, {"aberta/a b/servidor", 0700}}, "aberta/a b/servidor", "aberta", SemAcl, 022},
        {"a folder three levels up that others may write",
         {{"aberta", 0777}, {"aberta/a", 0755}, {"aberta/a/b", 0755}, {"aberta/a/b/servidor", 0700}}, "aberta/a/b/servidor",
         "aberta", SemAcl, 022},
        {"a sticky folder below one that others may write",
         {{"aberta", 0777}, {"aberta/fixa", 01777}}, "aberta/fixa/servidor", "aberta", SemAcl, 022},
        {"a folder that others may write, above folders yet to be made",
         {{"aberta", 0777}}, "aberta/nova/mais uma/servidor", "aberta", SemAcl, 022},
        {"an ACL that lets another account write a folder above",
         {{"concedida", 0755}}, "concedida/servidor", "concedida", AclNaPasta, 022},
        {"an ACL that lets another account write the server's folder",
         {{"concedida/servidor", 0755}}, "concedida/servidor", "concedida/servidor", AclNaPasta, 022},
        {"an ACL whose mask lets the account it names no write",
         {{"mascarada", 0755}}, "mascarada/servidor", nullptr, AclSemEscrita, 022},
        {"an ACL a folder above hands down to the folders made in it",
         {{"herda", 0755}}, "herda/nova/servidor", "herda/nova/servidor", AclHerdada, 022},
    };
    const uid_t eu = ::geteuid();
    const passwd *nobody = ::getpwnam("nobody");
    const uid_t outro = nobody && nobody->pw_uid != eu ? nobody->pw_uid : 65534;
    const QString aqui = QFileInfo(FDir.path()).canonicalFilePath() + QLatin1Char('/');
    for (const TCaso &c : casos) TestLinha::Rodar(c.Nome, [&] {
        // The group of the user's folders, closed to others: the user's own where it is so; as root,
        // else, one that nobody has.
        gid_t grupo = ::getegid();
        if (!GrupoSo(grupo, eu)) {
            const std::optional<gid_t> livre = eu == 0 ? GrupoLivre() : std::nullopt;
            if (!livre) {
                std::printf("row \"%s\" skipped: the user's group has other accounts in it, and only root can give "
                            "a folder another\n", c.Nome);
                return;
            }
            grupo = *livre;
        }
        for (const TPasta &p : c.Pastas) {
            const QString pasta = FDir.filePath(QString::fromUtf8(p.Nome));
            ASSERT_TRUE(QDir().mkpath(pasta));
            ASSERT_EQ(::chown(QFile::encodeName(pasta).constData(), uid_t(-1), grupo), 0);
            ASSERT_EQ(::chmod(QFile::encodeName(pasta).constData(), p.Modo), 0);
        }
        if (c.Acl != SemAcl) {
            const QString pasta = FDir.filePath(QString::fromUtf8(c.Pastas.back().Nome));
            const mode_t modo = c.Pastas.back().Modo;
            const bool posta = c.Acl == AclNaPasta     ? PoeAcl(pasta, "system.posix_acl_access", modo, outro, 7, 7)
                               : c.Acl == AclSemEscrita ? PoeAcl(pasta, "system.posix_acl_access", modo, outro, 7, 5)
                                                        : PoeAcl(pasta, "system.posix_acl_default", modo, outro, 7, 7);
            if (!posta && (errno == EOPNOTSUPP || errno == ENOTSUP)) {
                std::printf("row \"%s\" skipped: the file system of %s keeps no ACLs\n", c.Nome, qPrintable(FDir.path()));
                return;
            }
            ASSERT_TRUE(posta) << std::strerror(errno);
        }
        FServidor = QString::fromUtf8(c.Servidor);
        const bool existia = QFileInfo::exists(Servidor());
        const auto para = qScopeGuard([&] { Run(QStringLiteral("stop"), {}); });
        const TExecucao r = Run(QStringLiteral("start"), {}, std::nullopt, c.Mascara);
        if (!c.Aberta) {
            ASSERT_EQ(r.Codigo, 0) << r.Saida.toStdString();
            EXPECT_TRUE(Answers(PortaDoEstado())) << r.Saida.toStdString();
            return;
        }
        EXPECT_EQ(r.Codigo, 1) << r.Saida.toStdString();
        const QString aberta = aqui + QString::fromUtf8(c.Aberta), servidor = aqui + FServidor;
        const QString mensagem =
            aberta == servidor
                ? QStringLiteral("firebird-server: %1 may be written by others than its owner; the server's folder must not").arg(servidor)
                : QStringLiteral("firebird-server: %1, above %2, may be written by others than its owner, who could put another "
                                 "folder at its name; the server's folder must not lie in such a folder")
                      .arg(aberta, servidor);
        EXPECT_EQ(r.Saida.trimmed(), mensagem);
        // Nothing made below the last folder the test made.
        if (!existia) {
            EXPECT_FALSE(QFileInfo::exists(Servidor())) << "the refused start made its folder";
            QString acima = FServidor;
            while (acima.contains(QLatin1Char('/'))) {
                acima = acima.section(QLatin1Char('/'), 0, -2);
                bool feita = false;
                for (const TPasta &p : c.Pastas) feita = feita || QString::fromUtf8(p.Nome) == acima;
                if (feita) break;
                EXPECT_FALSE(QFileInfo::exists(FDir.filePath(acima))) << "the refused start made " << acima.toStdString();
            }
        }
        EXPECT_FALSE(QFile::exists(Servidor() + QStringLiteral("/state")));
    });
}

TEST_F(ServerScript, FoldersOfOtherAccountsOrOfTheirGroupsAreRefusedBeforeAnythingIsMade)
{
    // Only root can give a folder another account or another account's group. A folder above the
    // server's may be written by its group only where no account but its owner is in it; a sticky
    // folder above is no end to the look where it is another account's (who may rename what is in
    // it), nor is a folder of root's; root's start in another user's folder makes nothing there.
    if (::geteuid() != 0) {
        std::printf("skipped: only root can give a folder another account or another account's group\n");
        return;
    }
    const passwd *nobody = ::getpwnam("nobody");
    ASSERT_NE(nobody, nullptr) << "no user nobody to give folders to";
    const uid_t ninguem = nobody->pw_uid;
    const gid_t grupoNinguem = nobody->pw_gid;
    // A group that lists a member other than root: the system's, or one made for the test.
    std::optional<gid_t> comMembro;
    ::setgrent();
    while (const group *g = ::getgrent()) {
        for (char **m = g->gr_mem; *m && !comMembro; ++m)
            if (const passwd *pw = ::getpwnam(*m); pw && pw->pw_uid != 0) comMembro = g->gr_gid;
        if (comMembro) break;
    }
    ::endgrent();
    const QString grupoTeste = QStringLiteral("tvsrv%1").arg(::getpid());
    bool feito = false;
    const auto apaga = qScopeGuard([&] {
        if (feito) QProcess::execute(QStringLiteral("groupdel"), {grupoTeste});
    });
    if (!comMembro) {
        ASSERT_EQ(QProcess::execute(QStringLiteral("groupadd"), {grupoTeste}), 0);
        feito = true;
        ASSERT_EQ(QProcess::execute(QStringLiteral("gpasswd"), {QStringLiteral("-a"), QStringLiteral("nobody"), grupoTeste}), 0);
        const group *g = ::getgrnam(grupoTeste.toLocal8Bit().constData());
        ASSERT_NE(g, nullptr);
        comMembro = g->gr_gid;
    }

    gid_t semGrupo = 4400000;
    while (::getgrgid(semGrupo)) ++semGrupo;

    struct TPasta {
        const char *Nome;
        mode_t Modo;
        uid_t Dono;
        gid_t Grupo;
    };
    struct TCaso {
        const char *Nome;
        std::vector<TPasta> Pastas;  // made in this order, each given its owner, group and mode
        const char *Servidor;        // the server's folder in FDir, not made by the test
        size_t Nomeada;              // the folder of Pastas that the refusal names
        const char *Mensagem;        // %1: that folder, %2: the server's folder
    };
    const char *const escrita = "firebird-server: %1, above %2, may be written by others than its owner, who could put another "
                                "folder at its name; the server's folder must not lie in such a folder";
    const char *const alheia = "firebird-server: %1, above %2, is nobody's, who could put another folder at its name; the "
                               "server's folder must lie in the starter's or root's";
    const TCaso casos[] = {
        {"a group another account has as its primary group", {{"grupo", 0775, 0, grupoNinguem}}, "grupo/servidor", 0, escrita},
        {"a group that lists another member", {{"membros", 0775, 0, *comMembro}}, "membros/servidor", 0, escrita},
        {"a group number no group has", {{"sem grupo", 0775, 0, semGrupo}}, "sem grupo/servidor", 0, escrita},
        {"root's folder below one that others may write", {{"aberta", 0777, 0, 0}, {"aberta/de root", 0755, 0, 0}},
         "aberta/de root/servidor", 0, escrita},
        {"a sticky folder of another account's",
         {{"fixa alheia", 01777, ninguem, grupoNinguem}, {"fixa alheia/minha", 0755, 0, 0}}, "fixa alheia/minha/servidor", 0,
         alheia},
        {"root's start in another user's folder", {{"de outro", 0755, ninguem, grupoNinguem}}, "de outro/projetos/servidor", 0,
         alheia},
    };
    const QString aqui = QFileInfo(FDir.path()).canonicalFilePath() + QLatin1Char('/');
    for (const TCaso &c : casos) TestLinha::Rodar(c.Nome, [&] {
        for (const TPasta &p : c.Pastas) {
            const QByteArray pasta = QFile::encodeName(FDir.filePath(QString::fromUtf8(p.Nome)));
            ASSERT_TRUE(QDir().mkpath(QFile::decodeName(pasta)));
            ASSERT_EQ(::chown(pasta.constData(), p.Dono, p.Grupo), 0);
            ASSERT_EQ(::chmod(pasta.constData(), p.Modo), 0);
        }
        FServidor = QString::fromUtf8(c.Servidor);
        const auto para = qScopeGuard([&] { Run(QStringLiteral("stop"), {}); });
        const QString mensagem = QString::fromLatin1(c.Mensagem)
                                     .replace(QStringLiteral("%1"), aqui + QString::fromUtf8(c.Pastas[c.Nomeada].Nome))
                                     .replace(QStringLiteral("%2"), aqui + FServidor);
        for (const char *comando : {"start", "status", "stop"}) {
            SCOPED_TRACE(comando);
            const TExecucao r = Run(QString::fromLatin1(comando), {});
            EXPECT_EQ(r.Codigo, 1) << r.Saida.toStdString();
            EXPECT_EQ(r.Saida.trimmed(), mensagem);
            EXPECT_FALSE(QFileInfo::exists(Servidor())) << "the refused start made its folder";
        }
        EXPECT_FALSE(QFileInfo::exists(FDir.filePath(QStringLiteral("de outro/projetos"))));
    });
}

TEST_F(ServerScript, TheOwnersOwnGroupIsOpenOnceAnotherAccountHasItAsItsOwn)
{
    // A person's folder of their own group, 0775 as under umask 002: closed while no other account
    // has that group as its own, open once one has (useradd -g). Only root makes accounts.
    if (::geteuid() != 0) {
        std::printf("skipped: only root makes accounts\n");
        return;
    }
    const QString dono = QStringLiteral("tvsd%1").arg(::getpid()), colega = QStringLiteral("tvsc%1").arg(::getpid());
    const auto apaga = qScopeGuard([&] {
        for (const QString &c : {colega, dono})
            if (::getpwnam(c.toLocal8Bit().constData())) QProcess::execute(QStringLiteral("userdel"), {c});
        if (::getgrnam(dono.toLocal8Bit().constData())) QProcess::execute(QStringLiteral("groupdel"), {dono});
    });
    ASSERT_EQ(QProcess::execute(QStringLiteral("useradd"), {QStringLiteral("-M"), QStringLiteral("-U"), dono}), 0);
    const passwd *d = ::getpwnam(dono.toLocal8Bit().constData());
    ASSERT_NE(d, nullptr);
    const TUsuario usuario{d->pw_uid, d->pw_gid};
    const QByteArray pasta = QFile::encodeName(FDir.filePath(QStringLiteral("propria")));
    ASSERT_EQ(::mkdir(pasta.constData(), 0700), 0);
    ASSERT_EQ(::chown(pasta.constData(), usuario.Uid, usuario.Gid), 0);
    ASSERT_EQ(::chmod(pasta.constData(), 0775), 0);
    FServidor = QStringLiteral("propria/servidor");
    const QString aqui = QFileInfo(FDir.path()).canonicalFilePath() + QLatin1Char('/');
    for (const bool comColega : {false, true}) TestLinha::Rodar(comColega ? "another account has it as its own" : "nobody else has it", [&] {
        if (comColega) {
            ASSERT_EQ(QProcess::execute(QStringLiteral("useradd"), {QStringLiteral("-M"), QStringLiteral("-N"), QStringLiteral("-g"), dono, colega}),
                      0);
        }
        // a home of its own the account may not read: none
        QProcessEnvironment casa;
        casa.insert(QStringLiteral("HOME"), QStringLiteral("/nonexistent"));
        const TExecucao r = Run(QStringLiteral("status"), casa, usuario);
        EXPECT_EQ(r.Codigo, 1) << r.Saida.toStdString();
        EXPECT_EQ(r.Saida.trimmed(), comColega ? QStringLiteral("firebird-server: %1propria, above %1propria/servidor, may be written by others than "
                                                                "its owner, who could put another folder at its name; the server's folder must not "
                                                                "lie in such a folder")
                                                     .arg(aqui)
                                               : QStringLiteral("not running"));
    });
}

TEST_F(ServerScript, ThePathAsGivenIsLookedAtThroughEveryLinkOnTheWay)
{
    // The folder a link on the way stands in could be swapped by whoever may write it, and so could a
    // link met where another leads; a link in a sticky folder by its owner. The server's folder is
    // then another's, wherever its real path lies. Only root can give a link to another account.
    struct TEntrada {
        const char *Nome;    // in FDir
        mode_t Modo;         // a folder's
        const char *Alvo;    // a link's (nullptr: a folder)
        bool DeOutro;        // a link given to nobody
    };
    struct TCaso {
        const char *Nome;
        std::vector<TEntrada> Entradas;  // made in this order
        const char *Servidor;            // the server's folder in FDir, as given
        const char *Mensagem;            // %1: FDir; nullptr: the look passes
    };
    const char *const aberta = "firebird-server: %1aberta, on the way to %1real/servidor, may be written by others than its owner, who "
                               "could lead the way elsewhere; the way to the server's folder must not go through such a folder";
    const TCaso casos[] = {
        {"a link in a folder others may write", {{"aberta", 0777, nullptr, false}, {"real", 0755, nullptr, false},
                                                 {"aberta/ligacao", 0, "../real", false}},
         "aberta/ligacao/servidor", aberta},
        {"a link in a folder others may write, the server's folder already there",
         {{"aberta", 0777, nullptr, false}, {"real", 0755, nullptr, false}, {"real/servidor", 0755, nullptr, false},
          {"aberta/ligacao", 0, "../real", false}},
         "aberta/ligacao/servidor", aberta},
        {"a link met where another leads, in a folder others may write",
         {{"aberta", 0777, nullptr, false}, {"real", 0755, nullptr, false}, {"aberta/segunda", 0, "../real", false},
          {"ligacao", 0, "aberta/segunda", false}},
         "ligacao/servidor", aberta},
        {"a link in a closed folder", {{"fechada", 0755, nullptr, false}, {"real", 0755, nullptr, false},
                                       {"fechada/ligacao", 0, "../real", false}},
         "fechada/ligacao/servidor", nullptr},
        {"the user's own link in a sticky folder", {{"fixa", 01777, nullptr, false}, {"real", 0755, nullptr, false},
                                                    {"fixa/ligacao", 0, "../real", false}},
         "fixa/ligacao/servidor", nullptr},
        {"another account's link in a sticky folder", {{"fixa", 01777, nullptr, false}, {"real", 0755, nullptr, false},
                                                       {"fixa/ligacao", 0, "../real", true}},
         "fixa/ligacao/servidor",
         "firebird-server: %1fixa/ligacao, a link on the way to %1real/servidor, is nobody's, who could put another at its name; the "
         "way to the server's folder must not go through such a link"},
    };
    const passwd *nobody = ::getpwnam("nobody");
    const QString aqui = QFileInfo(FDir.path()).canonicalFilePath() + QLatin1Char('/');
    for (const TCaso &c : casos) TestLinha::Rodar(c.Nome, [&] {
        bool deOutro = false;
        for (const TEntrada &e : c.Entradas) deOutro = deOutro || e.DeOutro;
        if (deOutro && (::geteuid() != 0 || !nobody)) {
            std::printf("row \"%s\" skipped: only root can give a link to another account (nobody)\n", c.Nome);
            return;
        }
        QDir(FDir.path()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(FDir.path()));
        ASSERT_EQ(::chmod(QFile::encodeName(FDir.path()).constData(), 01777), 0);
        for (const TEntrada &e : c.Entradas) {
            const QByteArray caminho = QFile::encodeName(FDir.filePath(QString::fromUtf8(e.Nome)));
            if (e.Alvo) {
                ASSERT_EQ(::symlink(e.Alvo, caminho.constData()), 0) << e.Nome;
                if (e.DeOutro) {
                    ASSERT_EQ(::lchown(caminho.constData(), nobody->pw_uid, uid_t(-1)), 0) << e.Nome;
                }
                continue;
            }
            ASSERT_EQ(::mkdir(caminho.constData(), 0700), 0) << e.Nome;
            ASSERT_EQ(::chmod(caminho.constData(), e.Modo), 0) << e.Nome;
        }
        // status looks as start does, and starts nothing
        FServidor = QString::fromUtf8(c.Servidor);
        const TExecucao r = Run(QStringLiteral("status"), {});
        EXPECT_EQ(r.Codigo, 1) << r.Saida.toStdString();
        EXPECT_EQ(r.Saida.trimmed(), c.Mensagem ? QString::fromUtf8(c.Mensagem).replace(QStringLiteral("%1"), aqui) : QStringLiteral("not running"));
    });
}

TEST_F(ServerScript, ADirectorysGroupThatNoListingHoldsIsLookedUpByItsNumber)
{
    // A company directory's group (sssd, winbind) is found by its number and listed nowhere, nor are
    // the accounts that have it as their own: a folder above that it may write is open, unless it is
    // its owner's own group.
    ASSERT_TRUE(QFile::exists(TDiretorioDeContas::Modulo())) << "no account service at \"" << qPrintable(TDiretorioDeContas::Modulo()) << "\"";
    TDiretorioDeContas diretorio;
    const QString impedimento = diretorio.Impedimento();
    if (!impedimento.isEmpty()) {
        std::printf("skipped: %s\n", qPrintable(impedimento));
        return;
    }
    const QString sufixo = QString::number(::getpid());
    const gid_t equipe = TDiretorioDeContas::GidLivre(4300000), membros = TDiretorioDeContas::GidLivre(equipe + 1),
                proprio = TDiretorioDeContas::GidLivre(membros + 1);
    const uid_t pessoa = TDiretorioDeContas::UidLivre(4300000), dono = TDiretorioDeContas::UidLivre(pessoa + 1);
    diretorio.Grupo(QStringLiteral("tvequipe") + sufixo, equipe);
    diretorio.Grupo(QStringLiteral("tvmembros") + sufixo, membros, {QStringLiteral("tvpessoa") + sufixo});
    diretorio.Grupo(QStringLiteral("tvdono") + sufixo, proprio);
    diretorio.Conta(QStringLiteral("tvpessoa") + sufixo, pessoa, equipe);
    diretorio.Conta(QStringLiteral("tvdono") + sufixo, dono, proprio);
    struct TCaso {
        const char *Nome;
        const char *Pasta;  // in FDir, its owner's
        uid_t Dono;         // who runs the script too
        gid_t Grupo;
        bool Aberta;
    };
    const QString aqui = QFileInfo(FDir.path()).canonicalFilePath() + QLatin1Char('/');
    for (const TCaso &c : {TCaso{"a team's group", "equipe", 0, equipe, true}, TCaso{"a group listing a member", "membros", 0, membros, true},
                           TCaso{"the owner's own group", "propria", dono, proprio, false}})
        TestLinha::Rodar(c.Nome, [&] {
            const QString pasta = FDir.filePath(QString::fromLatin1(c.Pasta));
            ASSERT_TRUE(QDir().mkpath(pasta));
            ASSERT_EQ(::chown(QFile::encodeName(pasta).constData(), c.Dono, c.Grupo), 0);
            ASSERT_EQ(::chmod(QFile::encodeName(pasta).constData(), 0775), 0);
            QProcess p;
            p.setProcessChannelMode(QProcess::MergedChannels);
            // a home of its own the account may not read: none
            QProcessEnvironment casa;
            casa.insert(QStringLiteral("HOME"), QStringLiteral("/nonexistent"));
            diretorio.Prepara(p, QStringLiteral("setpriv"),
                              {QStringLiteral("--reuid=%1").arg(c.Dono), QStringLiteral("--regid=%1").arg(c.Grupo), QStringLiteral("--clear-groups"),
                               QStringLiteral("bash"), FScript, QStringLiteral("status"), pasta + QStringLiteral("/servidor")},
                              casa);
            ASSERT_TRUE(p.waitForFinished(120000));
            const QString saida = QString::fromLocal8Bit(p.readAll()).trimmed();
            EXPECT_EQ(p.exitCode(), 1) << saida.toStdString();
            EXPECT_EQ(saida, c.Aberta ? QStringLiteral("firebird-server: %1%2, above %1%2/servidor, may be written by others than its owner, "
                                                       "who could put another folder at its name; the server's folder must not lie in such "
                                                       "a folder")
                                            .arg(aqui, QString::fromLatin1(c.Pasta))
                                      : QStringLiteral("not running"));
        });
}
