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
// Characters in UTF-8 whatever the locale names (its language and formats stay): the database
// engine's client takes file names in the locale's character set, and under one without UTF-8 (the
// POSIX locale of a session that sets none) a folder named with accented letters is refused.
// After QApplication, which sets the locale from the environment, and before any attachment.
void UsarCaracteresUtf8();
}  // namespace Os
