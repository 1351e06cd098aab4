/*
 * Keeps database settings in an ini file beside the program, with getters and setters working on
 * the same section and keys through one TIniFile. Text values pass through ReadStr and WriteStr,
 * while numbers and flags use the typed calls of the ini class. A missing key yields an empty
 * text, 0 or false, and no working default is put in its place, unlike in the environment source.
 * Setters return the object itself, so that calls can be chained.
 */
#include "Infra.DBConfig.IniFile.h"

#include "Infra.SysInfo.h"
#include <QFile>

namespace {
const QString kSection = QStringLiteral("DBCONFIG");
QString Key(const char *k) { return QString::fromLatin1(k); }
}  // namespace

TDBConfigIniFile::TDBConfigIniFile(const QString &APrefixVariable) : TDBConfigDef(APrefixVariable)
{
    // The prefix selects the file and not the keys: prefix "X_" with program name "sales" gives
    // "X_sales.ini", whose keys are still DBCONFIG_HOST and so on. Two prefixes therefore keep two
    // separate sets of settings.
    FFileName = SystemInfo.fAppPath + APrefixVariable + SystemInfo.fAppName + QStringLiteral(".ini");
    FIniFile = std::make_unique<TIniFile>(FFileName);
    // Set before any setter can run, because these permissions matter at the moment a write
    // creates the file.
    FIniFile->SetCreatePermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

QString TDBConfigIniFile::ReadStr(const char *key) { return FIniFile->ReadString(kSection, Key(key), QString()); }

IDbEngineConfig &TDBConfigIniFile::WriteStr(const char *key, const QString &v)
{
    FIniFile->WriteString(kSection, Key(key), v);
    return *this;
}

// A missing key reads as empty text, which matches no driver name and so gives TDBDriver::unknown.
TDBDriver TDBConfigIniFile::Driver() { return StringToDBDriver(ReadStr("DBCONFIG_DRIVER")); }
QString TDBConfigIniFile::Host() { return ReadStr("DBCONFIG_HOST"); }
int TDBConfigIniFile::Port() { return FIniFile->ReadInteger(kSection, Key("DBCONFIG_PORT"), 0); }
QString TDBConfigIniFile::Database() { return ReadStr("DBCONFIG_DATABASE"); }
QString TDBConfigIniFile::CharSet() { return ReadStr("DBCONFIG_CHARSET"); }
QString TDBConfigIniFile::User() { return ReadStr("DBCONFIG_USER"); }
QString TDBConfigIniFile::Password() { return ReadStr("DBCONFIG_PASSWORD"); }
bool TDBConfigIniFile::SaveTrace() { return FIniFile->ReadBool(kSection, Key("DBCONFIG_SAVETRACE"), false); }
QString TDBConfigIniFile::VendorHome() { return ReadStr("DBCONFIG_VENDORHOME"); }
QString TDBConfigIniFile::VendorLib() { return ReadStr("DBCONFIG_VENDORLIB"); }
bool TDBConfigIniFile::BuildDatabase() { return FIniFile->ReadBool(kSection, Key("DBCONFIG_BUILD_DB"), false); }

// Stored by name, not by number, in the spelling that StringToDBDriver accepts when the value is
// read back.
IDbEngineConfig &TDBConfigIniFile::Driver(TDBDriver v) { return WriteStr("DBCONFIG_DRIVER", DBDriverToString(v)); }
IDbEngineConfig &TDBConfigIniFile::Host(const QString &v) { return WriteStr("DBCONFIG_HOST", v); }
IDbEngineConfig &TDBConfigIniFile::Port(int v)
{
    FIniFile->WriteInteger(kSection, Key("DBCONFIG_PORT"), v);
    return *this;
}
IDbEngineConfig &TDBConfigIniFile::Database(const QString &v) { return WriteStr("DBCONFIG_DATABASE", v); }
IDbEngineConfig &TDBConfigIniFile::CharSet(const QString &v) { return WriteStr("DBCONFIG_CHARSET", v); }
IDbEngineConfig &TDBConfigIniFile::User(const QString &v) { return WriteStr("DBCONFIG_USER", v); }
IDbEngineConfig &TDBConfigIniFile::Password(const QString &v)
{
    // The write goes first so that the file exists by the time its permissions are tightened.
    WriteStr("DBCONFIG_PASSWORD", v);
    // A file that existed before (made by hand, or by an older version) may be open to others.
    QFile::setPermissions(FFileName, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return *this;
}
IDbEngineConfig &TDBConfigIniFile::SaveTrace(bool v)
{
    FIniFile->WriteBool(kSection, Key("DBCONFIG_SAVETRACE"), v);
    return *this;
}
IDbEngineConfig &TDBConfigIniFile::VendorHome(const QString &v) { return WriteStr("DBCONFIG_VENDORHOME", v); }
IDbEngineConfig &TDBConfigIniFile::VendorLib(const QString &v) { return WriteStr("DBCONFIG_VENDORLIB", v); }
IDbEngineConfig &TDBConfigIniFile::BuildDatabase(bool v)
{
    FIniFile->WriteBool(kSection, Key("DBCONFIG_BUILD_DB"), v);
    return *this;
}
