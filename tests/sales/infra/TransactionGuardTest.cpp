/*
 * Checks on a real database who ends a transaction when TTransactionGuard is used. A guard made
 * with no transaction open starts and owns one, and rolls it back on leaving scope unless it was
 * committed. A guard made inside an open transaction only joins it, so its end and its Commit
 * leave the work to the caller.
 */
#include "InfraDbFixture.h"
#include "Infra.DBEngine.Transaction.h"
#include <gtest/gtest.h>

namespace {

class TransactionGuardTest : public InfraDbTest {
protected:
    // The base SetUp runs first because Exec and NewEngine rely on the fixture's database.
    void SetUp() override
    {
        InfraDbTest::SetUp();
        Exec({"CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY)"});
        FEngine = NewEngine();
    }
    void Insert(int id) { FEngine->ExecSQL(QStringLiteral("INSERT INTO T VALUES (%1)").arg(id)); }
    // LIST over no rows is null, so COALESCE turns an empty table into an empty text.
    QString Ids() { return Column(QStringLiteral("SELECT COALESCE(LIST(ID, ','), '') FROM (SELECT ID FROM T ORDER BY ID)")).at(0); }
    std::shared_ptr<TDbEngineAbstract> FEngine;
};

}  // namespace

TEST_F(TransactionGuardTest, OwnTransactionCommitsOrRollsBack)
{
    {
        TTransactionGuard tx(FEngine.get());
        EXPECT_TRUE(tx.Own());
        EXPECT_TRUE(FEngine->InTransaction());
        Insert(1);
        tx.Commit();
        EXPECT_FALSE(FEngine->InTransaction());
    }
    try {
        // The throw destroys the guard before the handler runs, so row 2 is already rolled back
        // there.
        TTransactionGuard tx(FEngine.get());
        Insert(2);
        throw Exception(QStringLiteral("falhou"));
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), "falhou");  // the failure itself reaches the caller
    }
    EXPECT_FALSE(FEngine->InTransaction());
    {
        TTransactionGuard tx(FEngine.get());
        Insert(3);  // no Commit: rolled back at the end
    }
    {
        TTransactionGuard tx(FEngine.get());
        Insert(4);
        tx.Rollback();
        EXPECT_FALSE(FEngine->InTransaction());
        tx.Commit();  // nothing left to commit
    }
    EXPECT_EQ(Ids(), "1");
}

TEST_F(TransactionGuardTest, JoinsTheCallersTransactionAndLeavesItToTheCaller)
{
    FEngine->StartTx();
    Insert(1);
    {
        TTransactionGuard tx(FEngine.get());
        EXPECT_FALSE(tx.Own());
        Insert(2);
        tx.Commit();
    }
    EXPECT_TRUE(FEngine->InTransaction());
    // The second 3 breaks the primary key. The guard does not own the transaction, so the first 3
    // survives and the caller's commit yields 1,2,3.
    EXPECT_THROW(
        {
            TTransactionGuard tx(FEngine.get());
            Insert(3);
            Insert(3);  // fails
        },
        Exception);
    EXPECT_TRUE(FEngine->InTransaction());  // the caller decides
    FEngine->CommitTX();
    EXPECT_EQ(Ids(), "1,2,3");
}

TEST_F(TransactionGuardTest, AFailedCommitIsRolledBackWhenTheGuardGoes)
{
    // The two equal values make the unique index below impossible to build.
    Exec({"CREATE TABLE D (V INTEGER)", "INSERT INTO D VALUES (5)", "INSERT INTO D VALUES (5)"});
    try {
        TTransactionGuard tx(FEngine.get());
        Insert(1);
        FEngine->ExecSQL(QStringLiteral("CREATE UNIQUE INDEX IX_D ON D (V)"));  // fails at commit
        tx.Commit();
        FAIL();
    } catch (const Exception &) {
    }
    EXPECT_FALSE(FEngine->InTransaction());
    // Row 1 was inserted without error, yet it goes too, since it shares the transaction whose
    // commit failed.
    EXPECT_EQ(Ids(), "");
}
