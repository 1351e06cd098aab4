#pragma once
// Facts about the running program and its machine, filled once at start-up and read-only afterwards.
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>

// Where GetInfo reads from; Linux by default, replaceable in tests.
struct TSystemInfoSources {
    std::function<QString()> ExecutablePath;
    std::function<std::optional<std::array<uint16_t, 4>>()> FileVersion;  // nothing: no version
    std::function<QString()> UserName;
    std::function<std::optional<QString>()> HostName;
    std::function<QString()> OSVersion;
    std::function<int()> CpuCount;
    std::function<uint32_t()> ProcessId;
    static TSystemInfoSources Linux();
};

struct TSystemInfo {
    QString fAppName;
    QString fAppVersion;
    QString fAppPath;
    QString fHostName;
    QString fUserName;
    QString fOSVersion;
    int fCPUCores = 0;
    uint32_t fProcessId = 0;

    void GetInfo(const TSystemInfoSources &sources = TSystemInfoSources::Linux());
};

// "major.minor", "major.minor.release" or "major.minor.release.build" (build != 0 shows all four).
QString FormatFileVersion(uint16_t major, uint16_t minor, uint16_t release, uint16_t build);

// The program file's name without folder and without a trailing ".exe".
QString AppNameFromPath(const QString &exePath);

// The one process-wide record.
extern TSystemInfo SystemInfo;

// Fills SystemInfo; a failure becomes "Error getting SystemInfo: <reason>". Call first in main.
void InitSystemInfo(const TSystemInfoSources &sources = TSystemInfoSources::Linux());
