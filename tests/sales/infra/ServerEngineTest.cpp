/*
 * Runs the engine against a Firebird server over the network protocol instead of on an embedded
 * file. One test uses a server that is already running; the other starts a private one, because it
 * kills and restarts it. Both let the first ExecSQL create the database, then work through a query
 * engine, which reports failures as EDBEngineException with a Kind that tells a wrong login from a
 * lost server.
 */
#include "FbPrivateServer.h"
#include "FbTestDb.h"
#include "Infra.DBConfig.Memory.h"
#include "Infra.DBEngine.Error.h"
#include "Infra.DBEngine.h"
#include "Infra.QueryEngine.h"
#include <gtest/gtest.h>

// The engine with driver Firebird over the loopback server: host, port and password lines.
TEST(ServerEngine, QueriesThroughTheServer)
{
    const auto server = TestFb::RunningServer();
    // Without a running server this test fails; it does not skip itself.
    ASSERT_TRUE(server.has_value()) << "the loopback Firebird server is not running";
    QTemporaryDir dir(server->Root + QStringLiteral("/data/infra-XXXXXX"));
    ASSERT_TRUE(dir.isValid());
    // The server process creates the database file in this folder. If it runs under another
    // account, it needs the access given here to others.
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                          QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther);
    const QString path = dir.filePath(QStringLiteral("erp.fdb"));

    IDbEngineConfigPtr cfg = TDBConfigMemory::New();
    cfg->Driver(TDBDriver::Firebird)
        .Host(QStringLiteral("localhost"))
        .Port(server->Port)
        .Database(path)
        .User(QStringLiteral("SYSDBA"))
        .Password(server->Password)
        .CharSet(QStringLiteral("WIN1252"))
        .BuildDatabase(true);
    auto engine = TDBEngineFactory::Create(cfg);
    engine->ExecSQL(QStringLiteral("CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, NOME VARCHAR(20))"));
    IQueryEnginePtr q = TQueryEngine::New(engine.get());
    q->Reset().Add(QStringLiteral("INSERT INTO T VALUES (:ID, :NOME) RETURNING ID"));
    q->Params().ParamByName(QStringLiteral("ID")).SetAsInteger(1);
    q->Params().ParamByName(QStringLiteral("NOME")).SetAsString(QStringLiteral("Coração"));
    // Passing true keeps the row from RETURNING as the query's data set.
    q->Exec(true);
    EXPECT_EQ(q->DataSet().FieldByName(QStringLiteral("ID")).AsInteger(), 1);
    // The text and parameters are still in place, so this inserts ID 1 again and the primary key
    // refuses it.
    EXPECT_THROW(q->Exec(false), EDBEngineException);
    q->Reset().Add(QStringLiteral("SELECT NOME FROM T")).Open();
    EXPECT_EQ(q->DataSet().FieldByName(QStringLiteral("NOME")).AsString(), QStringLiteral("Coração"));

    // The change affects the engine created next. Neither creating it nor making a query on it
    // logs in; the wrong password shows up when the statement runs.
    cfg->Password(QStringLiteral("wrong"));
    auto badLogin = TDBEngineFactory::Create(cfg);
    IQueryEnginePtr q2 = TQueryEngine::New(badLogin.get());
    try {
        q2->Reset().Add(QStringLiteral("DELETE FROM T")).Exec(false);
        FAIL();
    } catch (const EDBEngineException &e) {
        EXPECT_EQ(e.Kind(), TDBEngineCommandExceptionKind::UserPwdInvalid) << e.what();
    }
    engine.reset();
}

// After the server went away the engine answers that it is not connected; Disconnect and Connect
// attach again once the server is back.
TEST(ServerEngine, LostServerAndReconnect)
{
    TestFb::TPrivateServer server;
    ASSERT_TRUE(server.Started()) << server.Log().toStdString();
    IDbEngineConfigPtr cfg = TDBConfigMemory::New();
    cfg->Driver(TDBDriver::Firebird)
        .Host(QStringLiteral("localhost"))
        .Port(server.Info().Port)
        .Database(server.DataPath(QStringLiteral("erp.fdb")))
        .User(QStringLiteral("SYSDBA"))
        .Password(server.Info().Password)
        .CharSet(QStringLiteral("WIN1252"))
        .BuildDatabase(true);
    auto engine = TDBEngineFactory::Create(cfg);
    engine->ExecSQL(QStringLiteral("CREATE TABLE T (ID INTEGER)"));
    // No transaction was started, so this insert is committed by itself and survives the kill
    // below.
    engine->ExecSQL(QStringLiteral("INSERT INTO T VALUES (1)"));
    EXPECT_TRUE(engine->IsConnected());
    server.Kill();
    IQueryEnginePtr q = TQueryEngine::New(engine.get());
    try {
        // The engine has not noticed the loss yet; this statement is what runs into it.
        q->Reset().Add(QStringLiteral("INSERT INTO T VALUES (2)")).Exec(false);
        FAIL();
    } catch (const EDBEngineException &e) {
        EXPECT_EQ(e.Kind(), TDBEngineCommandExceptionKind::ServerGone) << e.what();
    }
    EXPECT_FALSE(engine->IsConnected());
    ASSERT_TRUE(server.Restart()) << server.Log().toStdString();
    engine->Disconnect();
    // The configuration is unchanged, so this depends on the restarted server answering on the
    // same port with the same password.
    engine->Connect();
    EXPECT_TRUE(engine->IsConnected());
    // The query made before the loss works again on the reconnected engine. The count is 1: the
    // first row was kept and the second did not arrive.
    q->Reset().Add(QStringLiteral("SELECT COUNT(*) AS N FROM T")).Open();
    EXPECT_EQ(q->DataSet().FieldByName(QStringLiteral("N")).AsInteger(), 1);
}
