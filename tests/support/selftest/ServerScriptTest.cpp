// scripts/firebird-server.sh, which starts every private server of the suite and of `make ostravelkin`:
// a start must not fail because a port it drew is held by a client socket that does not listen.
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

    TExecucao Run(const QString &command, const QProcessEnvironment &extra)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const QString &k : extra.keys()) env.insert(k, extra.value(k));
        p.setProcessEnvironment(env);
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
    QProcessEnvironment all = QProcessEnvironment::systemEnvironment();
    for (const QString &k : env.keys()) all.insert(k, env.value(k));
    p.setProcessEnvironment(all);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("bash"), {Script(), QStringLiteral("start"), Servidor()});

    QElapsedTimer t;
    t.start();
    while (!QFile::exists(porta) && t.elapsed() < 60000 && p.state() != QProcess::NotRunning) QThread::msleep(20);
    ASSERT_TRUE(QFile::exists(porta)) << "the script never reached the server's start";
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
