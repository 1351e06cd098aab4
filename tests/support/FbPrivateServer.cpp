#include "FbPrivateServer.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <algorithm>
#include <utility>
#include <arpa/inet.h>
#include <csignal>
#include <vector>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace TestFb {

namespace {

QByteArray Script() { return qgetenv("TV_SOURCE_DIR") + "/scripts/firebird-server.sh"; }

bool Listening(int port)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return false;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0;
    ::close(fd);
    return ok;
}

const QFileDevice::Permissions kPassage = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                          QFileDevice::ExeGroup | QFileDevice::ExeOther;

}  // namespace

TPrivateServer::TPrivateServer(QString locale) : FVigia(Script()), FLocale(std::move(locale))
{
    if (!FDir.isValid()) return;
    if (!FVigia.Servidor(QFile::encodeName(FDir.filePath(QStringLiteral("server")))) || !FVigia.Pasta(QFile::encodeName(FDir.path()))) {
        FLog = QStringLiteral("no watcher to stop the server should the test program be cut");
        return;
    }
    // The server may run as its own user: it must reach the folders below, and write db, which
    // nobody else may (a start of the mail program creates databases only in such a folder).
    QFile::setPermissions(FDir.path(), kPassage);
    QDir(FDir.path()).mkpath(QStringLiteral("db"));
    if (!Run(QStringLiteral("start"))) return;
    struct stat server{};
    const QByteArray db = QFile::encodeName(FDir.filePath(QStringLiteral("db")));
    if (::stat(QFile::encodeName(FInfo.Root).constData(), &server) != 0 || ::chown(db.constData(), uid_t(-1), server.st_gid) != 0 ||
        ::chmod(db.constData(), 0770) != 0) {
        FInfo.Port = 0;  // not Started()
        FLog = QStringLiteral("the server's group cannot be given its data folder ") + QFile::decodeName(db);
    }
}

TPrivateServer::~TPrivateServer() { FVigia.Encerra(); }

QString TPrivateServer::DataPath(const QString &file) const { return FDir.filePath(QStringLiteral("db/") + file); }

bool TPrivateServer::Run(const QString &command)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (FInfo.Port != 0) {
        env.insert(QStringLiteral("TV_FB_PORT"), QString::number(FInfo.Port));
        env.insert(QStringLiteral("TV_FB_PASSWORD"), FInfo.Password);
    }
    if (!FLocale.isEmpty()) {
        env.insert(QStringLiteral("TV_FB_SCRIPT_TEST"), QStringLiteral("1"));
        env.insert(QStringLiteral("TV_FB_SERVER_LOCALE"), FLocale);
    }
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    // A start goes on to its end when the test program is cut (Ctrl-C reaches its group alone), and
    // the watcher's stop then finds what it started.
    p.setChildProcessModifier([] { ::setpgid(0, 0); });
    p.start(QStringLiteral("bash"), {QFile::decodeName(Script()), command, FDir.filePath(QStringLiteral("server"))});
    p.waitForFinished(60000);
    FLog = QString::fromLocal8Bit(p.readAll());
    if (command != QLatin1String("start")) return p.exitCode() == 0;
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) return false;
    if (!ReadServerState(FDir.filePath(QStringLiteral("server/state")), FInfo, &FPid)) return false;
    return FInfo.Port != 0;
}

namespace {

// The processes below `pid` (the server runs under runuser, in a process group of its own).
std::vector<int> Descendants(int pid)
{
    std::vector<int> out{pid};
    for (size_t i = 0; i < out.size(); ++i) {
        for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
            bool ok = false;
            const int child = entry.toInt(&ok);
            if (!ok) continue;
            QFile stat(QStringLiteral("/proc/%1/stat").arg(child));
            if (!stat.open(QIODevice::ReadOnly)) continue;
            const QByteArray text = stat.readAll();
            const qsizetype close = text.lastIndexOf(')');
            const QList<QByteArray> fields = text.mid(close + 2).split(' ');
            if (fields.size() > 1 && fields[1].toInt() == out[i]) out.push_back(child);
        }
    }
    return out;
}

}  // namespace

void TPrivateServer::Kill()
{
    if (FPid <= 0) return;
    const std::vector<int> processos = Descendants(FPid);
    for (int pid : processos) {
        ::kill(-pid, SIGKILL);
        ::kill(pid, SIGKILL);
    }
    // A killed process frees its memory before its sockets close: until every one has ended, the
    // old listener may still answer on the port a restart is about to take.
    auto vivo = [](int pid) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly)) return false;
        const QByteArray text = stat.readAll();
        const qsizetype close = text.lastIndexOf(')');
        return close >= 0 && text.mid(close + 2, 1) != "Z";
    };
    for (int i = 0; i < 1200 && std::any_of(processos.begin(), processos.end(), vivo); ++i) QThread::msleep(25);
    for (int i = 0; i < 200 && Listening(FInfo.Port); ++i) QThread::msleep(25);
}

bool TPrivateServer::Restart() { return Run(QStringLiteral("start")); }

bool TPrivateServer::LimitFileSize(rlim_t bytes)
{
    if (FPid <= 0) return false;
    bool all = true;
    for (int pid : Descendants(FPid)) {
        // Another user's process takes a limit only from a process of that user (no
        // CAP_SYS_RESOURCE needed): a child that becomes the server's user sets it.
        uid_t uid = 0;
        gid_t gid = 0;
        QFile status(QStringLiteral("/proc/%1/status").arg(pid));
        if (!status.open(QIODevice::ReadOnly)) continue;  // gone meanwhile
        for (const QByteArray &line : status.readAll().split('\n')) {
            const QList<QByteArray> f = line.simplified().split(' ');
            if (f.size() > 1 && f[0] == "Uid:") uid = static_cast<uid_t>(f[1].toUInt());
            if (f.size() > 1 && f[0] == "Gid:") gid = static_cast<gid_t>(f[1].toUInt());
        }
        const auto limits = [pid, bytes] {
            rlimit limit{};
            if (::prlimit(pid, RLIMIT_FSIZE, nullptr, &limit) != 0) return false;
            limit.rlim_cur = bytes;
            return ::prlimit(pid, RLIMIT_FSIZE, &limit, nullptr) == 0;
        };
        if (uid == ::getuid() && gid == ::getgid()) {
            all = limits() && all;
            continue;
        }
        const pid_t child = ::fork();
        if (child == 0) {
            // Only system calls between the fork and the exit: the test process runs threads.
            ::_exit(::setgid(gid) == 0 && ::setuid(uid) == 0 && limits() ? 0 : 1);
        }
        int result = -1;
        all = child > 0 && ::waitpid(child, &result, 0) == child && WIFEXITED(result) && WEXITSTATUS(result) == 0 && all;
    }
    return all;
}

}  // namespace TestFb
