#include "Os.SystemInfo.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSysInfo>
#include <pwd.h>
#include <unistd.h>
#include <thread>

namespace Os {

QString ExecutablePath()
{
    char buf[4096];
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n > 0)
        return QString::fromLocal8Bit(buf, n);
    return QCoreApplication::applicationFilePath();
}

std::optional<QString> HostName()
{
    char buf[254] = {};  // the computer name was read into 253 characters
    if (gethostname(buf, 253) != 0)
        return std::nullopt;
    buf[253] = 0;
    return QString::fromLocal8Bit(buf);
}

QString LoginUserName()
{
    if (const passwd *pw = getpwuid(geteuid()); pw && pw->pw_name)
        return QString::fromLocal8Bit(pw->pw_name);
    return QString::fromLocal8Bit(qgetenv("USER"));
}

QString OSVersionText()
{
    return QStringLiteral("%1 (%2 %3)")
        .arg(QSysInfo::prettyProductName(), QSysInfo::kernelType(), QSysInfo::kernelVersion());
}

int LogicalCpuCount()
{
    const long n = sysconf(_SC_NPROCESSORS_ONLN);
    return n > 0 ? static_cast<int>(n) : static_cast<int>(std::thread::hardware_concurrency());
}

uint32_t CurrentProcessId() { return static_cast<uint32_t>(getpid()); }

}  // namespace Os
