/*
 * Translates drivers to and from their names and derives the database name an engine works with.
 */
#include "Infra.DBEngine.Abstract.h"

#include "Rtl.SysUtils.h"

namespace {
// Indexed by the enum's value, so the order must follow TDBDriver; a new driver also needs the
// bound 9 raised in both functions below.
const char *const kNames[] = {"Unknown", "MSSQL",            "MSAcc",  "MySQL",     "Firebird",
                              "FirebirdEmbedded", "SQLite", "Interbase", "Oracle", "PostgreSQL"};
}

QString DBDriverToString(TDBDriver driver)
{
    const int i = static_cast<int>(driver);
    if (i < 0 || i > 9) return QStringLiteral("Unknown");
    return QString::fromLatin1(kNames[i]);
}

TDBDriver StringToDBDriver(const QString &name)
{
    for (int i = 1; i <= 9; ++i)
        if (name == QLatin1String(kNames[i])) return static_cast<TDBDriver>(i);
    return TDBDriver::unknown;
}

QString TDbEngineAbstract::ApplySuffix(const QString &database, const QString &suffix)
{
    if (Rtl::Trim(suffix).isEmpty()) return database;
    const qsizetype sep = std::max(database.lastIndexOf(QLatin1Char('/')), database.lastIndexOf(QLatin1Char('\\')));
    const qsizetype dot = database.lastIndexOf(QLatin1Char('.'));
    // A dot before the last separator belongs to a folder: "/data.d/base" with "_2" gives
    // "/data.d/base_2".
    if (dot <= sep) return database + suffix;
    return database.left(dot) + suffix + database.mid(dot);
}

TDbEngineAbstract::TDbEngineAbstract(IDbEngineConfigPtr ADbConfig, const QString &ASuffixDBName)
    : FDbEngineConfig(std::move(ADbConfig))
{
    // Without a configuration the driver stays unknown and the name empty.
    if (FDbEngineConfig) {
        FDbDriver = FDbEngineConfig->Driver();
        FDBName = ApplySuffix(FDbEngineConfig->Database(), ASuffixDBName);
    }
}
