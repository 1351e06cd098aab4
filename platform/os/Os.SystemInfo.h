#pragma once
// Facts about the running process and its machine, read from Linux.
#include <QString>
#include <cstdint>
#include <optional>

namespace Os {
QString ExecutablePath();              // absolute path of the program file (/proc/self/exe)
std::optional<QString> HostName();     // nothing when the query fails
QString LoginUserName();               // the effective user's name; $USER when the passwd entry is missing
QString OSVersionText();               // e.g. "Debian GNU/Linux 12 (bookworm) (Linux 6.1.0)"
int LogicalCpuCount();
uint32_t CurrentProcessId();
}  // namespace Os
