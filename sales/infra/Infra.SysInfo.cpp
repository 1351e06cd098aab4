/*
 * Gathers program and machine facts through replaceable source functions and stores them in the
 * global SystemInfo. InitSystemInfo runs GetInfo on that record and turns a standard exception
 * into the program's own type. The record has no lock, so it must be filled before other threads
 * read it.
 */
#include "Infra.SysInfo.h"

#include "Os.SystemInfo.h"
#include "Rtl.Exception.h"

#include <QFileInfo>

TSystemInfo SystemInfo;

namespace {

// Strips spaces and control characters (code 0x20 and below) from both ends; a text made only of
// these becomes empty.
QString TrimControl(const QString &s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && s.at(b).unicode() <= 0x20) ++b;
    while (e > b && s.at(e - 1).unicode() <= 0x20) --e;
    return s.mid(b, e - b);
}

}  // namespace

TSystemInfoSources TSystemInfoSources::Linux()
{
    TSystemInfoSources s;
    s.ExecutablePath = &Os::ExecutablePath;
    s.FileVersion = []() -> std::optional<std::array<uint16_t, 4>> {
        return std::array<uint16_t, 4>{TV_VERSION_MAJOR, TV_VERSION_MINOR, TV_VERSION_PATCH, TV_VERSION_TWEAK};
    };
    s.UserName = &Os::LoginUserName;
    s.HostName = &Os::HostName;
    s.OSVersion = &Os::OSVersionText;
    s.CpuCount = &Os::LogicalCpuCount;
    s.ProcessId = &Os::CurrentProcessId;
    return s;
}

QString FormatFileVersion(uint16_t major, uint16_t minor, uint16_t release, uint16_t build)
{
    if (release == 0 && build == 0)
        return QStringLiteral("%1.%2").arg(major).arg(minor);
    if (build == 0)
        return QStringLiteral("%1.%2.%3").arg(major).arg(minor).arg(release);
    return QStringLiteral("%1.%2.%3.%4").arg(major).arg(minor).arg(release).arg(build);
}

QString AppNameFromPath(const QString &exePath)
{
    QString name = QFileInfo(exePath).fileName();
    // Linux program names carry dots of their own ("App.Tarvondo"): only a Windows ".exe" goes.
    if (name.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive))
        name.chop(4);
    return name;
}

void TSystemInfo::GetInfo(const TSystemInfoSources &src)
{
    const QString exe = src.ExecutablePath();
    fAppName = AppNameFromPath(exe);
    if (const auto v = src.FileVersion())
        fAppVersion = FormatFileVersion((*v)[0], (*v)[1], (*v)[2], (*v)[3]);
    else
        fAppVersion.clear();
    fAppPath = QFileInfo(exe).absolutePath();
    // The root folder already ends in a slash; the test keeps it from being doubled, and callers
    // can append a file name directly.
    if (!fAppPath.endsWith(QLatin1Char('/')))
        fAppPath += QLatin1Char('/');
    // The cut to 253 characters comes before the trim, so the stored name may be shorter still.
    fUserName = TrimControl(src.UserName().left(253));
    const auto host = src.HostName();
    fHostName = host ? host->left(253) : QStringLiteral("Not detected!");
    fOSVersion = src.OSVersion();
    fCPUCores = src.CpuCount();
    fProcessId = src.ProcessId();
}

void InitSystemInfo(const TSystemInfoSources &sources)
{
    try {
        SystemInfo.GetInfo(sources);
    } catch (const std::exception &e) {
        throw Exception(QStringLiteral("Error getting SystemInfo: %1").arg(QString::fromUtf8(e.what())));
    }
}
