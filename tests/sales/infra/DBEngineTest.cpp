/*
 * Checks the database engine layer in two ways. The DBDriver, DbEngineFireDAC and DbEngineAbstract
 * tests build a configuration in memory and read back names, parameter lines and file names
 * without opening a connection. The InfraDbTest tests run SQL on a Firebird file through an
 * engine, then read the stored rows with Column, which gets the database path and not the engine,
 * so the counts show what was really committed. The order of calls matters in those tests: an
 * engine starts closed, opens at its first use and allows one open transaction at a time.
 */
#include "Fb.Connection.h"
#include "Fb.Error.h"
#include "InfraDbFixture.h"
#include "Infra.DBEngine.Error.h"
#include "LinhaTest.h"
#include <gtest/gtest.h>

// Matching is exact and case-sensitive: "firebird" and "FIREBIRD" give unknown, just as empty text
// does, and no exception is raised. A misspelt driver name therefore surfaces later, as the
// unknown driver.
TEST(DBDriver, NameTexts)
{
    const std::pair<const char *, TDBDriver> cases[] = {
        {"Firebird", TDBDriver::Firebird},   {"FirebirdEmbedded", TDBDriver::FirebirdEmbedded},
        {"firebird", TDBDriver::unknown},    {"FIREBIRD", TDBDriver::unknown},
        {"", TDBDriver::unknown},            {"Unknown", TDBDriver::unknown},
        {"PostgreSQL", TDBDriver::PostgreSQL}, {"MSAcc", TDBDriver::MSAcc},
    };
    for (const auto &[text, driver] : cases) EXPECT_EQ(StringToDBDriver(QString::fromUtf8(text)), driver) << text;
    EXPECT_EQ(DBDriverToString(TDBDriver::FirebirdEmbedded), "FirebirdEmbedded");
    EXPECT_EQ(DBDriverToString(TDBDriver::unknown), "Unknown");
}

namespace {

// Host, port and password are left unset on purpose of the expected lists below, where they appear
// as "Server=", "Port=0" and "Password=". The second constructor argument is the database name
// suffix, empty here.
std::shared_ptr<TDbEngineFireDAC> EngineFor(TDBDriver driver, bool build, const QString &charSet = QStringLiteral("WIN1252"))
{
    IDbEngineConfigPtr cfg = TDBConfigMemory::New();
    cfg->Driver(driver)
        .Database(QStringLiteral("tarvondo.dat"))
        .User(QStringLiteral("sysdba"))
        .CharSet(charSet)
        .BuildDatabase(build)
        .VendorLib(QStringLiteral("/opt/app/repositorio/fbclient.dll"));
    return std::make_shared<TDbEngineFireDAC>(cfg, QString());
}

}  // namespace

TEST(DbEngineFireDAC, ConnectionParameterLinesPerDriver)
{
    // Lines is compared as a whole list, so the order of the parameters counts as much as their
    // text.
    struct Case {
        TDBDriver Driver;
        bool Build;
        const char *DriverName;
        QStringList Lines;
    };
    // Embedded Firebird writes Embedded=True in place of the protocol, password, port and server
    // lines. The build flag picks OpenOrCreate or Open for Firebird; SQLite gets CreateUTF8 even
    // with the flag false, and MSSQL, PostgreSQL and unknown get no OpenMode even with it true.
    // Interbase has the lines of Firebird without GUIDEndian.
    const Case cases[] = {
        {TDBDriver::FirebirdEmbedded, true, "FB",
         {"Database=tarvondo.dat", "User_Name=sysdba", "Embedded=True", "CharacterSet=WIN1252", "DriverID=FB",
          "OpenMode=OpenOrCreate", "GUIDEndian=Big"}},
        {TDBDriver::Firebird, true, "FB",
         {"Database=tarvondo.dat", "User_Name=sysdba", "Protocol=TCPIP", "Password=", "Port=0", "Server=",
          "CharacterSet=WIN1252", "DriverID=FB", "OpenMode=OpenOrCreate", "GUIDEndian=Big"}},
        {TDBDriver::Firebird, false, "FB",
         {"Database=tarvondo.dat", "User_Name=sysdba", "Protocol=TCPIP", "Password=", "Port=0", "Server=",
          "CharacterSet=WIN1252", "DriverID=FB", "OpenMode=Open", "GUIDEndian=Big"}},
        {TDBDriver::Interbase, false, "IB",
         {"Database=tarvondo.dat", "User_Name=sysdba", "Protocol=TCPIP", "Password=", "Port=0", "Server=",
          "CharacterSet=WIN1252", "DriverID=IB", "OpenMode=Open"}},
        {TDBDriver::SQLite, false, "SQLite",
         {"Database=tarvondo.dat", "User_Name=sysdba", "Password=", "Port=0", "Server=", "CharacterSet=WIN1252",
          "DriverID=SQLite", "OpenMode=CreateUTF8"}},
        {TDBDriver::MSSQL, true, "MSSQL",
         {"Database=tarvondo.dat", "User_Name=sysdba", "Password=", "Port=0", "Server=", "CharacterSet=WIN1252",
          "DriverID=MSSQL"}},
        {TDBDriver::unknown, true, "Unknown",
         {"Database=tarvondo.dat", "User_Name=sysdba", "Password=", "Port=0", "Server=", "CharacterSet=WIN1252",
          "DriverID=Unknown"}},
        {TDBDriver::PostgreSQL, true, "PG",
         {"Database=tarvondo.dat", "User_Name=sysdba", "Password=", "Port=0", "Server=", "CharacterSet=WIN1252",
          "DriverID=PG"}},
    };
    for (const Case &c : cases) TestLinha::Rodar(DBDriverToString(c.Driver).toStdString(), [&] {
        auto engine = EngineFor(c.Driver, c.Build);
        // DriverName is not the configuration's name for the driver: PostgreSQL becomes "PG", and
        // both Firebird drivers become "FB".
        EXPECT_EQ(engine->DriverName(), c.DriverName) << DBDriverToString(c.Driver).toStdString();
        EXPECT_EQ(engine->ConnectionParams(), c.Lines) << DBDriverToString(c.Driver).toStdString();
        // The checks below dereference the optional, so a missing link has to end this case here.
        ASSERT_TRUE(engine->DriverLink().has_value());
        EXPECT_EQ(engine->DriverLink()->Embedded, c.Driver == TDBDriver::FirebirdEmbedded);
        EXPECT_EQ(engine->DriverLink()->VendorLib, "/opt/app/repositorio/fbclient.dll");
        EXPECT_EQ(engine->DriverLink()->VendorHome, "");
    });
    // An empty character set keeps its line, with nothing after the equals sign. The list's
    // contains compares whole entries, so "CharacterSet=WIN1252" would not satisfy this.
    EXPECT_TRUE(EngineFor(TDBDriver::FirebirdEmbedded, true, QString())->ConnectionParams().contains("CharacterSet="));

    IDbEngineConfigPtr noLib = TDBConfigMemory::New();
    noLib->Driver(TDBDriver::FirebirdEmbedded).Database(QStringLiteral("x.fdb"));
    // With no vendor library configured there is no driver link at all, so callers must test
    // has_value before using it.
    EXPECT_FALSE(TDbEngineFireDAC(noLib, QString()).DriverLink().has_value());
}

TEST(DbEngineAbstract, DatabaseNameSuffix)
{
    // The suffix goes before the last extension of the file name: "base.old.fdb" with "_2" gives
    // "base.old_2.fdb". A dot in a folder does not count, so "/data.v1/base" just gets the suffix
    // at its end. A suffix of blanks is ignored, but the leading space of " x" is kept.
    const struct {
        const char *Database, *Suffix, *Expected;
    } cases[] = {
        {"/data/base.fdb", "_2", "/data/base_2.fdb"},
        {"/data/base.fdb", "   ", "/data/base.fdb"},
        {"/data/base", "_2", "/data/base_2"},
        {"/data.v1/base", "_2", "/data.v1/base_2"},
        {"C:\\app\\tarvondo.dat", " x", "C:\\app\\tarvondo x.dat"},
        {"base.old.fdb", "_2", "base.old_2.fdb"},
    };
    for (const auto &c : cases) TestLinha::Rodar(std::string(c.Database) + "+" + c.Suffix, [&] {
        IDbEngineConfigPtr cfg = TDBConfigMemory::New();
        cfg->Driver(TDBDriver::FirebirdEmbedded).Database(QString::fromUtf8(c.Database));
        TDbEngineFireDAC engine(cfg, QString::fromUtf8(c.Suffix));
        EXPECT_EQ(engine.DBName(), c.Expected) << c.Database << "+" << c.Suffix;
        // The Database line comes first and carries the name with the suffix already applied.
        EXPECT_EQ(engine.ConnectionParams().at(0), QStringLiteral("Database=") + QString::fromUtf8(c.Expected));
    });
}

TEST_F(InfraDbTest, TransactionsAreOneLevelDeep)
{
    Exec({"CREATE TABLE T (ID INTEGER)"});
    auto engine = NewEngine();
    EXPECT_FALSE(engine->IsConnected());
    engine->StartTx();  // opens the closed connection first
    EXPECT_TRUE(engine->IsConnected());
    engine->ExecSQL(QStringLiteral("INSERT INTO T VALUES (1)"));
    try {
        // A second start is refused without harming the first: the transaction stays open and its
        // insert can still be committed below.
        engine->StartTx();
        FAIL();
    } catch (const EStartTransactionException &e) {
        EXPECT_EQ(e.Message(), "Necessário commit ou rollback da transação anterior para iniciar uma nova transação.");
    }
    EXPECT_TRUE(engine->InTransaction());
    engine->CommitTX();
    EXPECT_FALSE(engine->InTransaction());
    EXPECT_EQ(Column(QStringLiteral("SELECT COUNT(*) FROM T")), std::vector<QString>{QStringLiteral("1")});
}

TEST_F(InfraDbTest, DestroyingAnEngineRollsBackItsTransaction)
{
    Exec({"CREATE TABLE T (ID INTEGER)"});
    {
        // The engine goes away at the end of this block with its transaction still open, so the
        // insert is undone and the count is 0. Code that lets an engine go out of scope must call
        // CommitTX first if it wants its work kept.
        IDbEnginePtr engine = TDBEngineFactory::New(Config());
        engine->StartTx();
        engine->ExecSQL(QStringLiteral("INSERT INTO T VALUES (1)"));
    }
    EXPECT_EQ(Column(QStringLiteral("SELECT COUNT(*) FROM T")), std::vector<QString>{QStringLiteral("0")});
}

TEST_F(InfraDbTest, RowsAffectedAndResultDataSets)
{
    Exec({"CREATE TABLE T (ID INTEGER, NOME VARCHAR(10))", "INSERT INTO T VALUES (1, 'a')",
          "INSERT INTO T VALUES (2, 'b')", "INSERT INTO T VALUES (3, 'c')"});
    auto engine = NewEngine();
    EXPECT_EQ(engine->ExecSQL(QStringLiteral("UPDATE T SET NOME = NOME || 'x'")), 3);
    EXPECT_EQ(engine->RowsAffected(), 3);
    std::unique_ptr<TDataSet> ds = std::make_unique<TDataSet>();
    // OpenSQL returns the number of rows selected, here IDs 2 and 3, and leaves RowsAffected at
    // the 3 of the earlier UPDATE.
    EXPECT_EQ(engine->OpenSQL(QStringLiteral("SELECT * FROM T WHERE ID > 1 ORDER BY ID"), ds), 2);
    EXPECT_EQ(engine->RowsAffected(), 3);
    ASSERT_TRUE(ds);
    // The data set stands on its first row after opening: ID 2, whose 'b' became 'bx'.
    EXPECT_EQ(ds->FieldByName(QStringLiteral("NOME")).AsString(), "bx");
    // ExceSQL accepts both kinds of statement. A DELETE returns its affected rows and empties the
    // pointer; a SELECT fills the pointer but returns 0, not its row count, so callers have to
    // look at the data set.
    EXPECT_EQ(engine->ExceSQL(QStringLiteral("DELETE FROM T WHERE ID = 1"), ds), 1);
    EXPECT_FALSE(ds);  // no rows: no data set
    EXPECT_EQ(engine->ExceSQL(QStringLiteral("SELECT COUNT(*) AS N FROM T"), ds), 0);
    ASSERT_TRUE(ds);
    EXPECT_EQ(ds->FieldByName(QStringLiteral("N")).AsInteger(), 2);
    // Errors of the engine's own operations come from the Firebird layer unchanged.
    EXPECT_THROW(engine->ExecSQL(QStringLiteral("SELECT * FROM NOPE")), Fb::EFbError);
}

TEST_F(InfraDbTest, InjectedConnection)
{
    Exec({"CREATE TABLE T (ID INTEGER)"});
    auto engine = NewEngine();
    try {
        // A null connection is refused before anything changes: the engine still has a connection
        // component afterwards.
        engine->InjectConnection(nullptr, nullptr);
        FAIL();
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), "Invalid connection component instance for FireDAC. Infra.DBEngine.FireDAC");
    }
    EXPECT_NE(engine->ConnectionComponent(), nullptr);

    Fb::TFbConnectOptions o;
    o.Database = DbPath();
    // Declared after the engine, this connection would be destroyed before it. The reset near the
    // end releases the engine while the connection it points to still exists.
    Fb::TFbConnection other(o);
    engine->InjectConnection(&other, nullptr);
    EXPECT_EQ(engine->ConnectionComponent(), &other);
    engine->StartTx();
    EXPECT_TRUE(other.Connected());
    EXPECT_FALSE(engine->InTransaction());  // no transaction of its own

    // The transaction has to be started on the connection itself, because StartTx on the engine
    // just opened it. RollbackTx and CommitTX then differ: the first leaves the insert pending,
    // the second makes it permanent, which is why the final count is 1.
    other.StartTransaction();
    engine->ExecSQL(QStringLiteral("INSERT INTO T VALUES (1)"));
    engine->RollbackTx();  // nothing on an injected connection
    EXPECT_TRUE(other.InTransaction());
    engine->CommitTX();  // commits the injected connection's transaction
    EXPECT_FALSE(other.InTransaction());
    engine.reset();  // never frees or closes the injected connection
    EXPECT_TRUE(other.Connected());
    EXPECT_EQ(Column(QStringLiteral("SELECT COUNT(*) FROM T")), std::vector<QString>{QStringLiteral("1")});
}

TEST_F(InfraDbTest, OpenOrCreateMakesTheLocalFile)
{
    IDbEngineConfigPtr cfg = Config();
    cfg->Database(TempFile(QStringLiteral("tarvondo.dat")));
    auto engine = TDBEngineFactory::Create(cfg);
    // This first statement connects and thereby creates the file. WIN_PTBR is a collation of
    // WIN1252, so the column is accepted because the new database took the configured character
    // set as its default.
    engine->ExecSQL(QStringLiteral("CREATE TABLE X (NOME VARCHAR(10) COLLATE WIN_PTBR)"));
    EXPECT_TRUE(QFileInfo::exists(TempFile(QStringLiteral("tarvondo.dat"))));

    // The same configuration object is changed for a second engine. Creating that engine succeeds
    // even though the file is missing; the failure comes from Connect.
    cfg->BuildDatabase(false).Database(TempFile(QStringLiteral("missing.dat")));
    auto noBuild = TDBEngineFactory::Create(cfg);
    EXPECT_THROW(noBuild->Connect(), Fb::EFbError);
}
