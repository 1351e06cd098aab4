// scripts/firebird-server.sh, which starts every private server of the suite and of `make ostravelkin`:
// a start must not fail because a port it drew is held by a client socket that does not listen, nor
// wait without end; the settings meant for these tests count only here.
#include "LinhaTest.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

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

// A connected client socket whose local port is `port`, as an ephemeral one would be: it holds the
// port without listening on it, so nothing answers there.
class TPortaPresa {
public:
    explicit TPortaPresa(int port)
    {
        FListener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in any = Loopback(0);
        if (::bind(FListener, reinterpret_cast<sockaddr *>(&any), sizeof any) != 0 || ::listen(FListener, 1) != 0) return;
        socklen_t len = sizeof any;
        ::getsockname(FListener, reinterpret_cast<sockaddr *>(&any), &len);
        FClient = socket(AF_INET, SOCK_STREAM, 0);
        const sockaddr_in own = Loopback(port);
        if (::bind(FClient, reinterpret_cast<const sockaddr *>(&own), sizeof own) != 0) return;
        if (::connect(FClient, reinterpret_cast<sockaddr *>(&any), sizeof any) != 0) return;
        FAccepted = ::accept(FListener, nullptr, nullptr);
        FHeld = FAccepted >= 0;
    }
    ~TPortaPresa()
    {
        for (int fd : {FAccepted, FClient, FListener})
            if (fd >= 0) ::close(fd);
    }
    bool Held() const { return FHeld; }

private:
    int FListener = -1, FClient = -1, FAccepted = -1;
    bool FHeld = false;
};

// A port outside the ephemeral range that this process can hold.
int PortaLivre()
{
    const auto [lo, hi] = EphemeralRange();
    const int base = lo > 21024 ? 20000 : 1024;
    for (int i = 0; i < 500 && lo > base; ++i) {
        const int p = base + static_cast<int>(QRandomGenerator::global()->bounded(lo - base));
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        const sockaddr_in a = Loopback(p);
        const bool ok = ::bind(fd, reinterpret_cast<const sockaddr *>(&a), sizeof a) == 0;
        ::close(fd);
        if (ok) return p;
    }
    return 0;
}

struct TExecucao {
    int Codigo = -1;
    QString Saida;
};

class ServerScript : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FDir.isValid());
        // The server may run as its own user: it must reach its folder.
        QFile::setPermissions(FDir.path(), QFileDevice::Permissions(0x7777));
    }
    void TearDown() override { Run(QStringLiteral("stop"), {}); }

    QString Servidor() const { return FDir.filePath(QStringLiteral("server")); }

    // The script honours its test-only settings only when its own tests run it; `extra` may take
    // that mark away again.
    static QProcessEnvironment Ambiente(const QProcessEnvironment &extra)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TV_FB_SCRIPT_TEST"), QStringLiteral("1"));
        for (const QString &k : extra.keys()) env.insert(k, extra.value(k));
        return env;
    }

    TExecucao Run(const QString &command, const QProcessEnvironment &extra)
    {
        QProcess p;
        p.setProcessEnvironment(Ambiente(extra));
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QStringLiteral("bash"), {Script(), command, Servidor()});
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
};

}  // namespace

TEST_F(ServerScript, DrawsItsPortsOutsideTheSystemsEphemeralRange)
{
    const auto [lo, hi] = EphemeralRange();
    // Thirty draws: a range that overlaps the ephemeral one by half passes them all once in 10^9.
    for (int i = 0; i < 30; ++i) {
        const TExecucao r = Run(QStringLiteral("draw"), {});
        ASSERT_EQ(r.Codigo, 0) << r.Saida.toStdString();
        const int p = r.Saida.trimmed().toInt();
        EXPECT_TRUE(p >= 1024 && p <= 65535 && (p < lo || p > hi)) << p << " in " << lo << "-" << hi;
    }
}

TEST_F(ServerScript, APortHeldByAClientSocketIsNotGivenToTheServer)
{
    const int porta = PortaLivre();
    ASSERT_NE(porta, 0);
    TPortaPresa presa(porta);
    ASSERT_TRUE(presa.Held());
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

TEST_F(ServerScript, ANamedPortThatIsTakenFailsAtOnceSayingSo)
{
    const int porta = PortaLivre();
    ASSERT_NE(porta, 0);
    TPortaPresa presa(porta);
    ASSERT_TRUE(presa.Held());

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
    // Root can hold 1024, which no other start of the suite draws.
    const bool root = ::geteuid() == 0;
    const int porta = root ? 1024 : 65535;
    TPortaPresa presa(porta);
    ASSERT_TRUE(presa.Held());
    QProcessEnvironment env;
    env.insert(QStringLiteral("TV_FB_PORT_RANGE_FILE"),
               Arquivo(QStringLiteral("faixa"), root ? "1025 65535\n" : "1024 65534\n"));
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
    const int outra = PortaLivre();
    ASSERT_NE(outra, 0);
    const QString marca = FDir.filePath(QStringLiteral("movido"));
    QProcessEnvironment env;
    env.insert(QStringLiteral("TV_FB_LISTEN_WAIT"), QStringLiteral("1"));
    env.insert(QStringLiteral("TV_FB_BEFORE_SERVER"),
               QStringLiteral("sed -i 's/^RemoteServicePort = .*/RemoteServicePort = %1/' '%2/root/firebird.conf' && touch '%3'")
                   .arg(outra)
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
    const int porta = PortaLivre();
    ASSERT_NE(porta, 0);
    TPortaPresa presa(porta);
    ASSERT_TRUE(presa.Held());
    const QString gancho = FDir.filePath(QStringLiteral("gancho"));
    QProcessEnvironment env;
    env.insert(QStringLiteral("TV_FB_SCRIPT_TEST"), QString());
    env.insert(QStringLiteral("TV_FB_BEFORE_SERVER"), QStringLiteral("touch '%1'").arg(gancho));
    env.insert(QStringLiteral("TV_FB_TRY_PORTS"), QString::number(porta));
    env.insert(QStringLiteral("TV_FB_LISTEN_WAIT"), QStringLiteral("0"));
    // Honoured, this range would have every port drawn below 20000.
    env.insert(QStringLiteral("TV_FB_PORT_RANGE_FILE"), Arquivo(QStringLiteral("faixa"), "20000 65535\n"));

    const TExecucao sorteio = Run(QStringLiteral("draw"), env);
    ASSERT_EQ(sorteio.Codigo, 0) << sorteio.Saida.toStdString();
    EXPECT_GE(sorteio.Saida.trimmed().toInt(), 20000) << sorteio.Saida.toStdString();

    const TExecucao r = Run(QStringLiteral("start"), env);
    EXPECT_EQ(r.Codigo, 0) << r.Saida.toStdString();
    EXPECT_FALSE(QFile::exists(gancho));
    EXPECT_FALSE(r.Saida.contains(QStringLiteral("port %1 is taken").arg(porta))) << r.Saida.toStdString();
    EXPECT_TRUE(Answers(PortaDoEstado())) << r.Saida.toStdString();
}
