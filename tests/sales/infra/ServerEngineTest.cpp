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
    ASSERT_TRUE(server.has_value()) << "the loopback Firebird server is not running";
    QTemporaryDir dir(server->Root + QStringLiteral("/data/infra-XXXXXX"));
    ASSERT_TRUE(dir.isValid());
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
    q->Exec(true);
    EXPECT_EQ(q->DataSet().FieldByName(QStringLiteral("ID")).AsInteger(), 1);
    EXPECT_THROW(q->Exec(false), EDBEngineException);
    q->Reset().Add(QStringLiteral("SELECT NOME FROM T")).Open();
    EXPECT_EQ(q->DataSet().FieldByName(QStringLiteral("NOME")).AsString(), QStringLiteral("Coração"));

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
