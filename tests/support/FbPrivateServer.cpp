#include "FbPrivateServer.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <algorithm>
#include <arpa/inet.h>
#include <csignal>
#include <vector>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace TestFb {

namespace {

QString Script()
{
    const QByteArray src = qgetenv("TV_SOURCE_DIR");
    return QString::fromLocal8Bit(src) + QStringLiteral("/scripts/firebird-server.sh");
}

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

const QFileDevice::Permissions kOpen = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                       QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                                       QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;

}  // namespace

TPrivateServer::TPrivateServer()
{
    if (!FDir.isValid()) return;
    // The server may run as its own user: it must reach the folders below.
    QFile::setPermissions(FDir.path(), kOpen);
    QDir(FDir.path()).mkpath(QStringLiteral("db"));
    QFile::setPermissions(FDir.filePath(QStringLiteral("db")), kOpen);
    Run(QStringLiteral("start"));
}

TPrivateServer::~TPrivateServer()
{
    if (FDir.isValid()) Run(QStringLiteral("stop"));
}

QString TPrivateServer::DataPath(const QString &file) const { return FDir.filePath(QStringLiteral("db/") + file); }

bool TPrivateServer::Run(const QString &command)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (FInfo.Port != 0) {
        env.insert(QStringLiteral("TV_FB_PORT"), QString::number(FInfo.Port));
        env.insert(QStringLiteral("TV_FB_PASSWORD"), FInfo.Password);
    }
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("bash"), {Script(), command, FDir.filePath(QStringLiteral("server"))});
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

}  // namespace TestFb
