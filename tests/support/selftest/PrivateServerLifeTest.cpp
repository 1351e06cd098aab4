// A test's private server ends with the test program however it ends: killed (a time limit, a
// cancelled CI run), no destructor of it runs, yet its server stops and its folders go.
#include "FbPrivateServer.h"
#include "ProcessoDeTeste.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <vector>

namespace {

bool Answers(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = ::connect(fd, reinterpret_cast<const sockaddr *>(&a), sizeof a) == 0;
    ::close(fd);
    return ok;
}

// The engines whose FIREBIRD is `root` (the server's own account's, when root reads them).
std::vector<int> Engines(const QString &root)
{
    std::vector<int> r;
    const QByteArray want = "FIREBIRD=" + QFile::encodeName(root);
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool ok = false;
        const int pid = entry.toInt(&ok);
        if (!ok || !QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid)).startsWith(QStringLiteral("/usr/sbin/firebird")))
            continue;
        QFile env(QStringLiteral("/proc/%1/environ").arg(pid));
        if (env.open(QIODevice::ReadOnly) && env.readAll().split('\0').contains(want)) r.push_back(pid);
    }
    return r;
}

constexpr const char *kHold = "TV_SERVIDOR_PRIVADO_SEGURO";

}  // namespace

// Run by the test below as a program of its own: starts a private server, says where, and waits to be
// killed.
TEST(PrivateServerLife, HeldUntilKilled)
{
    if (qgetenv(kHold) != "1") GTEST_SKIP() << "run by PrivateServerLife.EndsWithATestProgramThatIsKilled";
    TestFb::TPrivateServer server;
    ASSERT_TRUE(server.Started()) << server.Log().toStdString();
    const QByteArray line = "port=" + QByteArray::number(server.Info().Port) + " root=" + QFile::encodeName(server.Info().Root) +
                            " db=" + QFile::encodeName(server.DataPath(QString())) + "\n";
    if (::write(1, line.constData(), size_t(line.size())) != line.size()) return;
    for (;;) ::pause();
}

// Killed alone, or with every process below it by parent as CTest ends a test at its time limit (a
// watcher among them would be ended too), the program leaves nothing: its server stops, its server's
// folder and its home go.
TEST(PrivateServerLife, EndsWithATestProgramThatIsKilled)
{
    const struct {
        const char *Nome;
        void (*Corta)(pid_t);
    } cortes[] = {
        {"killed alone", [](pid_t pid) { ASSERT_EQ(::kill(pid, SIGKILL), 0); }},
        {"killed with its tree, as CTest at a time limit", [](pid_t pid) { TesteProcessos::TerminaComoCTest(pid); }},
    };
    for (const auto &corte : cortes) {
        SCOPED_TRACE(corte.Nome);
        // Its temporary folders (its home, its server's folder) in one of this test's, which must be
        // empty once it ended. Passable by the engine's account, which the server runs as for root.
        QTemporaryDir pasta;
        ASSERT_TRUE(pasta.isValid());
        ASSERT_TRUE(QFile::setPermissions(pasta.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                                            QFileDevice::ExeGroup | QFileDevice::ExeOther));
        // Qt's folder of the user's session, which lasts beyond a program, elsewhere, as a desktop gives it.
        QTemporaryDir sessao;
        ASSERT_TRUE(sessao.isValid());
        TesteProcessos::TEsteProgramaDeNovo programa("PrivateServerLife.HeldUntilKilled",
                                                     {QByteArray(kHold) + "=1", "TMPDIR=" + QFile::encodeName(pasta.path()),
                                                      "XDG_RUNTIME_DIR=" + QFile::encodeName(sessao.path())});
        ASSERT_GT(programa.Pid, 0);
        QString root;
        // Whatever a failure leaves: its server.
        const auto cleanup = qScopeGuard([&] {
            if (root.isEmpty()) return;
            QProcess::execute(QStringLiteral("bash"), {QString::fromLocal8Bit(qgetenv("TV_SOURCE_DIR")) + QStringLiteral("/scripts/firebird-server.sh"),
                                                       QStringLiteral("stop"), QFileInfo(root).path()});
        });
        const auto told = [](const QByteArray &said) {
            const qsizetype at = said.indexOf("port=");
            return at >= 0 && said.indexOf('\n', at) > at;
        };
        ASSERT_TRUE(programa.LeAte(told, 300000)) << programa.Dito.toStdString();
        const QByteArray &said = programa.Dito;
        const qsizetype at = said.indexOf("port=");
        const QList<QByteArray> fields = said.mid(at, said.indexOf('\n', at) - at).split(' ');
        ASSERT_EQ(fields.size(), 3) << said.toStdString();
        const int port = fields[0].mid(5).toInt();
        root = QFile::decodeName(fields[1].mid(5));
        ASSERT_TRUE(Answers(port));
        ASSERT_FALSE(Engines(root).empty());
        ASSERT_TRUE(QFileInfo::exists(QFile::decodeName(fields[2].mid(3))));

        corte.Corta(programa.Pid);
        ASSERT_TRUE(programa.LeAteOFim(300000)) << "its output never ended";
        EXPECT_FALSE(Answers(port)) << "the server outlived the program";
        EXPECT_TRUE(Engines(root).empty()) << "the server outlived the program";
        EXPECT_EQ(QDir(pasta.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot), QStringList())
            << "left by the program (its home, its server's folder)";
    }
}
