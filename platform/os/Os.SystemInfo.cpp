/*
 * Answers separate questions about the process and its host through system calls and Qt, with a
 * fallback in several of them. Only UsarCaracteresUtf8 changes anything: the character type
 * category of the process-wide locale.
 */
#include "Os.SystemInfo.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSysInfo>
#include <clocale>
#include <cstring>
#include <langinfo.h>
#include <pwd.h>
#include <strings.h>
#include <unistd.h>
#include <thread>

namespace Os {

QString ExecutablePath()
{
    char buf[4096];
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    // readlink writes no terminating zero, so the length goes along with the buffer.
    if (n > 0)
        return QString::fromLocal8Bit(buf, n);
    return QCoreApplication::applicationFilePath();
}

std::optional<QString> HostName()
{
    char buf[254] = {};  // the computer name was read into 253 characters
    if (gethostname(buf, 253) != 0)
        return std::nullopt;
    // A name cut to fit may come back without its terminating zero.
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
    // hardware_concurrency may itself answer 0, so callers cannot count on at least 1.
    return n > 0 ? static_cast<int>(n) : static_cast<int>(std::thread::hardware_concurrency());
}

uint32_t CurrentProcessId() { return static_cast<uint32_t>(getpid()); }

void UsarCaracteresUtf8()
{
    const auto utf8 = [] {
        const char *cs = nl_langinfo(CODESET);
        return cs && (strcasecmp(cs, "UTF-8") == 0 || strcasecmp(cs, "UTF8") == 0);
    };
    if (utf8()) return;
    // The same language with UTF-8 where the machine has it ("pt_BR.ISO-8859-1" → "pt_BR.UTF-8").
    QByteArray nome = std::setlocale(LC_CTYPE, nullptr);
    // Cuts the modifier and then the character set, so "de_DE.ISO-8859-15@euro" leaves "de_DE" to
    // take the new suffix.
    if (const qsizetype arroba = nome.indexOf('@'); arroba >= 0) nome.truncate(arroba);
    if (const qsizetype ponto = nome.indexOf('.'); ponto >= 0) nome.truncate(ponto);
    // A locale that the machine lacks makes setlocale return null and change nothing, so the next
    // is tried; if all are missing, the current one stays.
    for (const QByteArray &tentativa : {nome + ".UTF-8", QByteArray("C.UTF-8"), QByteArray("C.utf8")})
        if (std::setlocale(LC_CTYPE, tentativa.constData()) && utf8()) return;
}

}  // namespace Os
