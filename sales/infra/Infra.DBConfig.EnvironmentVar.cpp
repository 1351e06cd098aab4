/*
 * Answers database settings from the process environment, looking the variable up at each call so
 * that a changed variable takes effect without a new object. A getter passes its key to Read,
 * which puts the prefix in front, and then replaces an unusable value with a default. The
 * password's default comes from the one piece of state shared between instances, a process-wide
 * override, and after that from the program's settings.
 */
#include "Infra.DBConfig.EnvironmentVar.h"

#include "Infra.Configuracoes.h"
#include "Infra.SysInfo.h"
#include "Rtl.SysUtils.h"
#include <QDir>
#include <mutex>
#include <optional>

namespace {

std::mutex GLock;
// Set only by SetDefaultPassword; otherwise the program's settings decide.
std::optional<QString> GDefaultPassword;

bool Blank(const QString &s) { return Rtl::Trim(s).isEmpty(); }

}  // namespace

QString TDBConfigEnvironmentVar::DefaultPassword()
{
    {
        // The inner block releases GLock before the settings are consulted, so no file access
        // happens under it.
        std::lock_guard guard(GLock);
        if (GDefaultPassword) return *GDefaultPassword;
    }
    return TConfiguracoesApp::Padrao()->Ler(Configuracoes::SenhaPadraoBanco);
}

void TDBConfigEnvironmentVar::SetDefaultPassword(const std::optional<QString> &password)
{
    std::lock_guard guard(GLock);
    GDefaultPassword = password;
}

QString TDBConfigEnvironmentVar::Read(const char *key) const
{
    // Prefix "X_" and key "DBCONFIG_HOST" read X_DBCONFIG_HOST; an unset variable comes back
    // empty, like a blank one.
    return qEnvironmentVariable((FPrefixVariable + QString::fromLatin1(key)).toLocal8Bit().constData());
}

TDBDriver TDBConfigEnvironmentVar::Driver()
{
    const TDBDriver d = StringToDBDriver(Read("DBCONFIG_DRIVER"));
    // Driver names match by exact case, so "firebird" is unknown too and ends up as Firebird.
    return d == TDBDriver::unknown ? TDBDriver::Firebird : d;
}

QString TDBConfigEnvironmentVar::Host()
{
    const QString v = Read("DBCONFIG_HOST");
    return Blank(v) ? QStringLiteral("127.0.0.1") : v;
}

int TDBConfigEnvironmentVar::Port() { return Rtl::StrToIntDef(Read("DBCONFIG_PORT"), 3053); }

QString TDBConfigEnvironmentVar::Database()
{
    const QString v = Read("DBCONFIG_DATABASE");
    if (!Blank(v)) return v;
    // No separator is added here, so fAppPath must end with one: "/opt/app/" and "sales" give
    // "/opt/app/data/sales".
    const QString folder = SystemInfo.fAppPath + QStringLiteral("data");
    if (!QDir(folder).exists()) QDir().mkpath(folder);
    return folder + QLatin1Char('/') + SystemInfo.fAppName;
}

QString TDBConfigEnvironmentVar::CharSet()
{
    const QString v = Read("DBCONFIG_CHARSET");
    return Blank(v) ? QStringLiteral("utf8") : v;
}

QString TDBConfigEnvironmentVar::User()
{
    const QString v = Read("DBCONFIG_USER");
    return Blank(v) ? QStringLiteral("SYSDBA") : v;
}

QString TDBConfigEnvironmentVar::Password()
{
    const QString v = Read("DBCONFIG_PASSWORD");
    return Blank(v) ? DefaultPassword() : v;
}

bool TDBConfigEnvironmentVar::SaveTrace() { return Rtl::StrToBoolDef(Read("DBCONFIG_SAVETRACE"), false); }
bool TDBConfigEnvironmentVar::BuildDatabase() { return Rtl::StrToBoolDef(Read("DBCONFIG_BUILD_DB"), false); }
