// A test's private server ends with the test program however it ends: killed (a time limit, a
// cancelled CI run), no destructor of it runs, yet its server stops and its folder goes.
#include "FbPrivateServer.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

extern char **environ;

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

TEST(PrivateServerLife, EndsWithATestProgramThatIsKilled)
{
    // The program's output read to its end: whatever still holds it (the server's watcher) is done then.
    int out[2];
    ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
    const QByteArray program = QFile::encodeName(QCoreApplication::applicationFilePath());
    const QByteArray filter = "--gtest_filter=PrivateServerLife.HeldUntilKilled";
    // Its temporary folders (its home, its server's folder) in one of this test's: whatever the kill
    // leaves of them goes with it. Passable by the engine's account, which the server runs as for root.
    QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());
    ASSERT_TRUE(QFile::setPermissions(pasta.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                                        QFileDevice::ExeGroup | QFileDevice::ExeOther));
    std::vector<QByteArray> env{QByteArray(kHold) + "=1", "TMPDIR=" + QFile::encodeName(pasta.path())};
    for (char **e = environ; *e; ++e)
        if (std::strncmp(*e, "TMPDIR=", 7) != 0) env.emplace_back(*e);
    std::vector<char *> envp, argv{const_cast<char *>(program.constData()), const_cast<char *>(filter.constData()), nullptr};
    for (QByteArray &e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::dup2(out[1], 1) != 1) ::_exit(127);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(out[1]);
    ASSERT_GT(pid, 0);
    QString root, db;
    int port = 0;
    // Whatever a failure leaves: the program, its server, its folder.
    const auto cleanup = qScopeGuard([&] {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        ::close(out[0]);
        if (root.isEmpty()) return;
        QProcess::execute(QStringLiteral("bash"), {QString::fromLocal8Bit(qgetenv("TV_SOURCE_DIR")) + QStringLiteral("/scripts/firebird-server.sh"),
                                                   QStringLiteral("stop"), QFileInfo(root).path()});
        QDir(QFileInfo(QDir::cleanPath(db)).path()).removeRecursively();
    });

    // A bound on a hang, not a measure.
    QByteArray said;
    const auto read = [&](int ms) {
        pollfd p{out[0], POLLIN, 0};
        if (::poll(&p, 1, ms) <= 0) return -1;
        char buf[4096];
        const ssize_t n = ::read(out[0], buf, sizeof buf);
        if (n > 0) said.append(buf, n);
        return int(n);
    };
    const auto told = [&] {
        const qsizetype at = said.indexOf("port=");
        return at >= 0 && said.indexOf('\n', at) > at;
    };
    while (!told() && read(300000) > 0) {
    }
    ASSERT_TRUE(told()) << said.toStdString();
    const qsizetype at = said.indexOf("port=");
    const QList<QByteArray> fields = said.mid(at, said.indexOf('\n', at) - at).split(' ');
    ASSERT_EQ(fields.size(), 3) << said.toStdString();
    port = fields[0].mid(5).toInt();
    root = QFile::decodeName(fields[1].mid(5));
    db = QFile::decodeName(fields[2].mid(3));
    ASSERT_TRUE(Answers(port));
    ASSERT_FALSE(Engines(root).empty());

    ASSERT_EQ(::kill(pid, SIGKILL), 0);
    while (read(300000) > 0) {
    }
    EXPECT_FALSE(Answers(port)) << "the server outlived the program";
    EXPECT_TRUE(Engines(root).empty()) << "the server outlived the program";
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(QDir::cleanPath(db)).path())) << "its folder is left: " << db.toStdString();
}
