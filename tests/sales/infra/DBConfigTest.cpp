/*
 * Exercises one configuration interface over three sources: values held in memory, an ini file and
 * environment variables. The ini tests write through one object, then compare the file itself and
 * read it back through a second object, so setters are seen to reach the disk and getters to
 * follow it. The environment tests change variables under a live object, inside a fixture that
 * clears them before and after each test. File paths are resolved through the helpers of the
 * program folder fixture, and the password cases also check who may read the file.
 */
#include "Infra.DBConfig.EnvironmentVar.h"
#include "Infra.DBConfig.IniFile.h"
#include "Infra.DBConfig.Memory.h"
#include "Infra.DBEngine.h"
#include "ProgramFolderFixture.h"
#include <QFile>
#include <gtest/gtest.h>
#include <cstdlib>

TEST(DBConfigMemory, DefaultsAndChaining)
{
    IDbEngineConfigPtr cfg = TDBConfigFactory::CreateConfig(TTypeConfig::Memory, QStringLiteral("X_"));
    EXPECT_EQ(cfg->Driver(), TDBDriver::unknown);
    EXPECT_EQ(cfg->Port(), 0);
    EXPECT_FALSE(cfg->SaveTrace());
    EXPECT_FALSE(cfg->BuildDatabase());
    // Joining the seven strings lets one comparison prove that each of them is empty.
    EXPECT_EQ(cfg->Host() + cfg->Database() + cfg->CharSet() + cfg->User() + cfg->Password() + cfg->VendorHome() +
                  cfg->VendorLib(),
              "");
    // Each setter returns the object it was called on, which is what makes the chain work. Host is
    // set twice and the later value, "b", stays.
    IDbEngineConfig &same = cfg->Host(QStringLiteral("a")).Port(1).Host(QStringLiteral("b")).SaveTrace(true);
    EXPECT_EQ(&same, cfg.get());
    EXPECT_EQ(cfg->Host(), "b");
    EXPECT_EQ(cfg->Port(), 1);
    EXPECT_TRUE(cfg->SaveTrace());
    // A memory source has no file behind it, so asking for its name throws instead of returning an
    // empty string.
    EXPECT_THROW(cfg->FileName(), EAbstractError);
}

namespace {

// Adds nothing to the folder fixture but a suite name, and is the base of EnvConfigTest below.
class ConfigFileTest : public ProgramFolderTest {};

}  // namespace

TEST_F(ConfigFileTest, IniFileSource)
{
    // The prefix goes in front of the file name, so sources with different prefixes use different
    // files.
    EXPECT_EQ(TDBConfigIniFile::New(QStringLiteral("X_"))->FileName(), TempFile(QStringLiteral("X_App.Tarvondo.ini")));
    IDbEngineConfigPtr cfg = TDBConfigFactory::CreateConfig(TTypeConfig::IniFile);
    ASSERT_EQ(cfg->FileName(), TempFile(QStringLiteral("App.Tarvondo.ini")));
    EXPECT_EQ(cfg->Driver(), TDBDriver::unknown);  // no file yet: defaults
    EXPECT_EQ(cfg->Port(), 0);
    EXPECT_FALSE(cfg->BuildDatabase());

    cfg->Driver(TDBDriver::FirebirdEmbedded)
        .Host(QStringLiteral("srv"))
        .Port(3051)
        .Database(QStringLiteral("C:\\dados\\tarvondo.dat"))
        .CharSet(QStringLiteral("WIN1252"))
        .User(QStringLiteral("SYSDBA"))
        .Password(QStringLiteral("segredo"))
        .SaveTrace(true)
        .VendorHome(QStringLiteral("repositorio"))
        .VendorLib(QStringLiteral("fbclient.dll"))
        .BuildDatabase(true);
    // The whole text is compared, which fixes the CRLF line ends, booleans stored as 1,
    // backslashes left unescaped and the order of the keys. A change to any of these in the writer
    // breaks this check.
    EXPECT_EQ(ReadFile(QStringLiteral("App.Tarvondo.ini")),
              "[DBCONFIG]\r\nDBCONFIG_DRIVER=FirebirdEmbedded\r\nDBCONFIG_HOST=srv\r\nDBCONFIG_PORT=3051\r\n"
              "DBCONFIG_DATABASE=C:\\dados\\tarvondo.dat\r\nDBCONFIG_CHARSET=WIN1252\r\nDBCONFIG_USER=SYSDBA\r\n"
              "DBCONFIG_PASSWORD=segredo\r\nDBCONFIG_SAVETRACE=1\r\nDBCONFIG_VENDORHOME=repositorio\r\n"
              "DBCONFIG_VENDORLIB=fbclient.dll\r\nDBCONFIG_BUILD_DB=1\r\n");
    // The password is in the file: only its owner may read it.
    const QFileDevice::Permissions perms = QFile::permissions(cfg->FileName());
    EXPECT_TRUE(perms.testFlags(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    EXPECT_EQ(perms & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther),
              QFileDevice::Permissions());

    // A second object can have these values only from the file, not from the memory of the one
    // that wrote them.
    IDbEngineConfigPtr again = TDBConfigIniFile::New();
    EXPECT_EQ(again->Driver(), TDBDriver::FirebirdEmbedded);
    EXPECT_EQ(again->Port(), 3051);
    EXPECT_EQ(again->Password(), "segredo");
    EXPECT_TRUE(again->SaveTrace());
    EXPECT_TRUE(again->BuildDatabase());
    EXPECT_EQ(again->VendorLib(), "fbclient.dll");

    // The file changes under a live object, which must answer from the new text. Driver names are
    // case-sensitive here, so "firebirdembedded" reads as unknown, while 7 counts as true although
    // the setter writes 1.
    WriteFile(QStringLiteral("App.Tarvondo.ini"), "[DBCONFIG]\r\nDBCONFIG_DRIVER=firebirdembedded\r\nDBCONFIG_BUILD_DB=7\r\n");
    EXPECT_EQ(again->Driver(), TDBDriver::unknown);
    EXPECT_TRUE(again->BuildDatabase());
}

namespace {

// Names without the prefix. A variable that a test sets must be listed here, or its value would
// leak into the tests that follow.
const char *const kVars[] = {"DBCONFIG_DRIVER",   "DBCONFIG_HOST", "DBCONFIG_PORT",      "DBCONFIG_DATABASE",
                             "DBCONFIG_CHARSET",  "DBCONFIG_USER", "DBCONFIG_PASSWORD",  "DBCONFIG_SAVETRACE",
                             "DBCONFIG_BUILD_DB"};

class EnvConfigTest : public ConfigFileTest {
protected:
    void SetUp() override
    {
        ConfigFileTest::SetUp();
        Unset();
    }
    // The environment belongs to the process and outlives the fixture, so it is cleared here as
    // well as in SetUp, before the base class undoes its own part.
    void TearDown() override
    {
        Unset();
        ConfigFileTest::TearDown();
    }
    static void Unset()
    {
        for (const char *v : kVars) unsetenv((std::string("TVT_") + v).c_str());
    }
    // The final 1 tells setenv to overwrite, which the tests need because they set the same
    // variable several times.
    static void Set(const char *var, const char *value) { setenv((std::string("TVT_") + var).c_str(), value, 1); }
};

}  // namespace

TEST_F(EnvConfigTest, DefaultsWhenNothingIsSet)
{
    IDbEngineConfigPtr cfg = TDBConfigFactory::CreateConfig(TTypeConfig::EnvironmentVariable, QStringLiteral("TVT_"));
    EXPECT_EQ(cfg->Driver(), TDBDriver::Firebird);
    EXPECT_EQ(cfg->Host(), "127.0.0.1");
    EXPECT_EQ(cfg->Port(), 3053);
    // This must come before the call to Database(): asking for the default path is what creates
    // the data folder, as the check after it shows.
    EXPECT_FALSE(QFileInfo::exists(TempFile(QStringLiteral("data"))));
    EXPECT_EQ(cfg->Database(), TempFile(QStringLiteral("data/App.Tarvondo")));
    EXPECT_TRUE(QFileInfo(TempFile(QStringLiteral("data"))).isDir());
    EXPECT_EQ(cfg->CharSet(), "utf8");
    EXPECT_EQ(cfg->User(), "SYSDBA");
    EXPECT_EQ(cfg->Password(), "plumtiger");
    EXPECT_FALSE(cfg->SaveTrace());
    EXPECT_FALSE(cfg->BuildDatabase());
    EXPECT_EQ(cfg->VendorLib(), "");
    // This source is read-only through the interface: a setter throws instead of changing the
    // variable.
    EXPECT_THROW(cfg->Host(QStringLiteral("x")), EAbstractError);
    EXPECT_THROW(cfg->FileName(), EAbstractError);

    // The default password is a setting.
    TDBConfigEnvironmentVar::SetDefaultPassword(QStringLiteral("outra"));
    EXPECT_EQ(cfg->Password(), "outra");
    // The default is static and shared by the whole process, so it has to be taken back or later
    // tests would read "outra".
    TDBConfigEnvironmentVar::SetDefaultPassword(std::nullopt);
    EXPECT_EQ(cfg->Password(), "plumtiger");
}

TEST_F(EnvConfigTest, ValuesAsRead)
{
    IDbEngineConfigPtr cfg = TDBConfigEnvironmentVar::New(QStringLiteral("TVT_"));
    // Unlike the ini file, this source accepts "firebird" in lower case. "Unknown" yields the
    // default, Firebird, not TDBDriver::unknown.
    const struct {
        const char *Driver;
        TDBDriver Expected;
    } drivers[] = {{"firebird", TDBDriver::Firebird}, {"MySQL", TDBDriver::MySQL}, {"Unknown", TDBDriver::Firebird},
                   {"FirebirdEmbedded", TDBDriver::FirebirdEmbedded}};
    for (const auto &d : drivers) {
        Set("DBCONFIG_DRIVER", d.Driver);
        EXPECT_EQ(cfg->Driver(), d.Expected) << d.Driver;
    }
    // Text that is not a number gives the default port, 3053, instead of an error.
    Set("DBCONFIG_PORT", "abc");
    EXPECT_EQ(cfg->Port(), 3053);
    Set("DBCONFIG_PORT", "3050");
    EXPECT_EQ(cfg->Port(), 3050);
    // A value of blanks alone counts as unset, but one with text in it comes back untrimmed, as "
    // db " shows.
    Set("DBCONFIG_HOST", "   ");
    EXPECT_EQ(cfg->Host(), "127.0.0.1");
    Set("DBCONFIG_HOST", " db ");
    EXPECT_EQ(cfg->Host(), " db ");
    Set("DBCONFIG_PASSWORD", "s3nha");
    EXPECT_EQ(cfg->Password(), "s3nha");
    Set("DBCONFIG_DATABASE", "/srv/erp.fdb");
    EXPECT_EQ(cfg->Database(), "/srv/erp.fdb");
    // With an explicit path the default is never worked out, so no data folder appears.
    EXPECT_FALSE(QFileInfo::exists(TempFile(QStringLiteral("data"))));
    // Both words and numbers are read: "2" is true because it is not zero, and "sim" is false
    // because it is neither a known word nor a number.
    const std::pair<const char *, bool> bools[] = {{"TRUE", true}, {"false", false}, {"2", true}, {"0", false}, {"sim", false}};
    for (const auto &[text, value] : bools) {
        Set("DBCONFIG_SAVETRACE", text);
        Set("DBCONFIG_BUILD_DB", text);
        EXPECT_EQ(cfg->SaveTrace(), value) << text;
        EXPECT_EQ(cfg->BuildDatabase(), value) << text;
    }
}

// A file made by hand (or by an older version) with wider permissions is narrowed once a password
// goes into it.
TEST_F(ConfigFileTest, WritingAPasswordNarrowsAnExistingFile)
{
    const QString path = WriteFile(QStringLiteral("App.Tarvondo.ini"), "[DBCONFIG]\r\nDBCONFIG_HOST=srv\r\n");
    const QFileDevice::Permissions wide = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                          QFileDevice::ReadOther;
    // Asserted, because without the wide permissions the narrowing checked below would prove
    // nothing.
    ASSERT_TRUE(QFile::setPermissions(path, wide));
    IDbEngineConfigPtr cfg = TDBConfigIniFile::New();
    cfg->Host(QStringLiteral("outro"));
    EXPECT_EQ(QFile::permissions(path) & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
              QFileDevice::ReadGroup | QFileDevice::ReadOther);  // no secret yet: left as it was
    cfg->Password(QStringLiteral("segredo"));
    const QFileDevice::Permissions perms = QFile::permissions(path);
    EXPECT_TRUE(perms.testFlags(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    EXPECT_EQ(perms & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther),
              QFileDevice::Permissions());
    // The host was written before the password, so reading it back shows that the later write kept
    // the rest of the file.
    EXPECT_EQ(cfg->Host(), "outro");
    EXPECT_EQ(cfg->Password(), "segredo");
}
