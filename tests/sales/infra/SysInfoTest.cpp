/*
 * Checks how TSystemInfo turns a set of source callables into its fields, and how InitSystemInfo
 * does so for the global SystemInfo. The tests before the last start from Fixed, whose answers are
 * constant, and replace one callable to reach a special case. The last passes no sources and
 * compares the global with the running process.
 */
#include "Infra.SysInfo.h"
#include "Rtl.Exception.h"

#include <QFileInfo>
#include <gtest/gtest.h>
#include <stdexcept>
#include <unistd.h>

namespace {
// The lambda for the path keeps its own copy of exe, because callers pass temporaries that are
// gone before GetInfo runs the sources.
TSystemInfoSources Fixed(const QString &exe)
{
    TSystemInfoSources s;
    s.ExecutablePath = [exe] { return exe; };
    s.FileVersion = []() -> std::optional<std::array<uint16_t, 4>> { return std::array<uint16_t, 4>{1, 2, 3, 4}; };
    s.UserName = [] { return QStringLiteral(" vendedor\n"); };
    s.HostName = []() -> std::optional<QString> { return QStringLiteral("balcao-01"); };
    s.OSVersion = [] { return QStringLiteral("Debian"); };
    s.CpuCount = [] { return 4; };
    s.ProcessId = [] { return 1234u; };
    return s;
}
}  // namespace

TEST(SystemInfo, NameAndFolderOfTheProgramFile)
{
    struct Case { const char *path, *name, *folder; };
    // Only a final .exe is cut, in either case: APP.TARVONDO.EXE gives APP.TARVONDO, while a.b.c
    // keeps all its dots. The folder keeps its closing slash.
    for (const Case &c : {Case{"/opt/tarvondo/App.Tarvondo", "App.Tarvondo", "/opt/tarvondo/"},
                          Case{"/opt/tarvondo/App.Tarvondo.exe", "App.Tarvondo", "/opt/tarvondo/"},
                          Case{"/opt/tarvondo/APP.TARVONDO.EXE", "APP.TARVONDO", "/opt/tarvondo/"},
                          Case{"/usr/bin/Ostravelkin", "Ostravelkin", "/usr/bin/"},
                          Case{"/x/a.b.c", "a.b.c", "/x/"}}) {
        TSystemInfo info;
        info.GetInfo(Fixed(QString::fromUtf8(c.path)));
        EXPECT_EQ(info.fAppName, QString::fromUtf8(c.name)) << c.path;
        EXPECT_EQ(info.fAppPath, QString::fromUtf8(c.folder)) << c.path;
    }
}

TEST(SystemInfo, VersionTexts)
{
    // Zero third and fourth parts are dropped only from the end: 1,2,3,0 gives 1.2.3, but 1,2,0,4
    // keeps its zero because a nonzero part follows.
    EXPECT_EQ(FormatFileVersion(1, 2, 0, 0), QStringLiteral("1.2"));
    EXPECT_EQ(FormatFileVersion(1, 2, 3, 0), QStringLiteral("1.2.3"));
    EXPECT_EQ(FormatFileVersion(1, 2, 3, 4), QStringLiteral("1.2.3.4"));
    EXPECT_EQ(FormatFileVersion(1, 2, 0, 4), QStringLiteral("1.2.0.4"));

    auto src = Fixed(QStringLiteral("/a/App.Tarvondo"));
    src.FileVersion = []() -> std::optional<std::array<uint16_t, 4>> { return std::nullopt; };
    TSystemInfo info;
    info.GetInfo(src);
    EXPECT_TRUE(info.fAppVersion.isEmpty());
}

TEST(SystemInfo, HostAndUserNames)
{
    auto src = Fixed(QStringLiteral("/a/App.Tarvondo"));
    TSystemInfo info;
    info.GetInfo(src);
    EXPECT_EQ(info.fUserName, QStringLiteral("vendedor"));  // blanks and the terminator cut
    EXPECT_EQ(info.fHostName, QStringLiteral("balcao-01"));
    EXPECT_EQ(info.fCPUCores, 4);
    EXPECT_EQ(info.fProcessId, 1234u);

    // The same info is filled again, so the fallback text must also replace the host name left by
    // the first GetInfo.
    src.HostName = []() -> std::optional<QString> { return std::nullopt; };
    info.GetInfo(src);
    EXPECT_EQ(info.fHostName, QStringLiteral("Not detected!"));
}

TEST(SystemInfo, FailureWrapsTheReason)
{
    auto src = Fixed(QStringLiteral("/a/App.Tarvondo"));
    src.OSVersion = []() -> QString { throw std::runtime_error("sem acesso"); };
    try {
        InitSystemInfo(src);
        FAIL() << "no exception";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Error getting SystemInfo: sem acesso"));
    }
}

TEST(SystemInfo, ReadsThisProcessFromLinux)
{
    InitSystemInfo();
    EXPECT_EQ(SystemInfo.fAppName, QStringLiteral("test_sales_infra"));
    // Joining the fields without a separator relies on fAppPath ending in a slash.
    EXPECT_TRUE(QFileInfo(SystemInfo.fAppPath + SystemInfo.fAppName).isExecutable());
    EXPECT_EQ(SystemInfo.fProcessId, static_cast<uint32_t>(getpid()));
    EXPECT_GE(SystemInfo.fCPUCores, 1);
    EXPECT_FALSE(SystemInfo.fUserName.isEmpty());
    EXPECT_FALSE(SystemInfo.fHostName.isEmpty());
    EXPECT_FALSE(SystemInfo.fOSVersion.isEmpty());
    EXPECT_FALSE(SystemInfo.fAppVersion.isEmpty());
}
