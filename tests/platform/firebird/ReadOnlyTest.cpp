// Selects in read-only transactions of their own, and probe runs.
#include "Fb.Connection.h"
#include "Fb.Error.h"
#include "FbConnectedFixture.h"
#include <gtest/gtest.h>

using namespace Fb;

namespace {

class FbReadOnlyTest : public FbConnectedTest {
protected:
    std::vector<QString> Schema() const override
    {
        return {
            QStringLiteral("CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, NOME VARCHAR(20))"),
            QStringLiteral("CREATE TABLE LOG (N INTEGER)"),
            QStringLiteral("CREATE SEQUENCE SEQ"),
            QStringLiteral("INSERT INTO T VALUES (1, 'um')"),
            // A selectable procedure that writes: it cannot run read-only.
            QStringLiteral("CREATE PROCEDURE ANOTA RETURNS (N INTEGER) AS BEGIN INSERT INTO LOG VALUES (1); "
                           "N = 1; SUSPEND; END"),
            // One that writes after handing out its first row.
            QStringLiteral("CREATE PROCEDURE P2 RETURNS (X INTEGER) AS BEGIN X = 1; SUSPEND; INSERT INTO LOG VALUES (2); "
                           "X = 2; SUSPEND; X = 3; SUSPEND; END"),
            // One whose run before the write moves a sequence, which no rollback takes back.
            QStringLiteral("CREATE PROCEDURE P3 RETURNS (X INTEGER) AS BEGIN X = GEN_ID(SEQ, 1); SUSPEND; "
                           "INSERT INTO LOG VALUES (3); X = 0; SUSPEND; END"),
        };
    }
};

const QString kReadOnly = QStringLiteral(
    "SELECT MON$READ_ONLY FROM MON$TRANSACTIONS WHERE MON$TRANSACTION_ID = CURRENT_TRANSACTION");

}  // namespace

TEST_F(FbReadOnlyTest, ASelectOutsideATransactionReadsInAReadOnlyOne)
{
    EXPECT_EQ(Conn->OpenQuery(kReadOnly).Rows.at(0).at(0).AsInt64(), 1);
    {
        TFbCursor cursor(*Conn, kReadOnly);
        TFbRow row;
        ASSERT_TRUE(cursor.Next(row));
        EXPECT_EQ(row.at(0).AsInt64(), 1);
    }
    // Statements that write, and selects inside an explicit transaction, run read-write.
    EXPECT_EQ(Conn->Execute(QStringLiteral("UPDATE T SET NOME = 'uno'")), 1);
    Conn->StartTransaction();
    EXPECT_EQ(Conn->OpenQuery(kReadOnly).Rows.at(0).at(0).AsInt64(), 0);
    Conn->Rollback();
    // A sequence moves in a select of its own.
    EXPECT_EQ(Conn->OpenQuery(QStringLiteral("SELECT GEN_ID(SEQ, 1) FROM RDB$DATABASE")).Rows.at(0).at(0).AsInt64(), 1);
    EXPECT_EQ(Conn->OpenQuery(QStringLiteral("SELECT GEN_ID(SEQ, 1) FROM RDB$DATABASE")).Rows.at(0).at(0).AsInt64(), 2);
}

TEST_F(FbReadOnlyTest, ASelectThatWritesRunsAgainReadWrite)
{
    TFbStatement st(*Conn, QStringLiteral("SELECT N FROM ANOTA"));
    TFbResult r;
    for (int i = 0; i < 2; ++i) {
        st.Execute(TFbParams(), &r);
        ASSERT_EQ(r.Rows.size(), 1u);
    }
    {
        TFbCursor cursor(*Conn, QStringLiteral("SELECT N FROM ANOTA"));
        TFbRow row;
        EXPECT_TRUE(cursor.Next(row));
        EXPECT_FALSE(cursor.Next(row));
    }
    EXPECT_EQ(Conn->OpenQuery(QStringLiteral("SELECT COUNT(*) FROM LOG")).Rows.at(0).at(0).AsInt64(), 3);
}

// Rows once each and the write kept, whether the rows are held at once or read one by one, also
// from a procedure joined to a table.
TEST_F(FbReadOnlyTest, AProcedureThatWritesAfterItsFirstRowGivesEveryRowOnce)
{
    auto logRows = [&] { return Conn->OpenQuery(QStringLiteral("SELECT COUNT(*) FROM LOG")).Rows.at(0).at(0).AsInt64(); };
    const QString sql = QStringLiteral("SELECT X FROM P2");
    std::vector<int64_t> got;
    for (const TFbRow &row : Conn->OpenQuery(sql).Rows)
        got.push_back(row.at(0).AsInt64());
    EXPECT_EQ(got, (std::vector<int64_t>{1, 2, 3}));
    EXPECT_EQ(logRows(), 1);
    for (const QString &text : {sql, QStringLiteral("SELECT P2.X FROM T JOIN P2 ON P2.X >= T.ID")}) {
        got.clear();
        {
            TFbCursor cursor(*Conn, text);
            TFbRow row;
            while (cursor.Next(row))
                got.push_back(row.at(0).AsInt64());
        }
        EXPECT_EQ(got, (std::vector<int64_t>{1, 2, 3})) << text.toStdString();
    }
    EXPECT_EQ(logRows(), 3);
    // Run once, not tried read-only first: the sequence moves by one per select.
    for (int64_t n = 1; n <= 2; ++n) {
        const TFbResult r = Conn->OpenQuery(QStringLiteral("SELECT X FROM P3"));
        ASSERT_EQ(r.Rows.size(), 2u);
        EXPECT_EQ(r.Rows[0].at(0).AsInt64(), n);
    }
    // Selects from tables still read in read-only transactions.
    TFbCursor cursor(*Conn, kReadOnly);
    TFbRow row;
    ASSERT_TRUE(cursor.Next(row));
    EXPECT_EQ(row.at(0).AsInt64(), 1);
}

// A function that writes from the second row on: a cursor that gave the first row fails rather
// than give it again; opened read-write it gives every row.
TEST_F(FbReadOnlyTest, ACursorThatWroteAfterItsFirstRowFailsAndRunsReadWriteWhenAsked)
{
    Conn->ExecSQL(QStringLiteral("INSERT INTO T VALUES (2, 'dois')"));
    Conn->ExecSQL(QStringLiteral("CREATE FUNCTION ANOTA2 (N INTEGER) RETURNS INTEGER AS BEGIN IF (N > 1) THEN "
                                 "INSERT INTO LOG VALUES (:N); RETURN N; END"));
    const QString sql = QStringLiteral("SELECT ANOTA2(ID) FROM T ORDER BY ID");
    {
        TFbCursor cursor(*Conn, sql);
        TFbRow row;
        ASSERT_TRUE(cursor.Next(row));
        try {
            cursor.Next(row);
            FAIL();
        } catch (const EFbError &e) {
            EXPECT_TRUE(IsReadOnlyViolation(e)) << e.what();
        }
    }
    std::vector<int64_t> got;
    TFbCursor cursor(*Conn, sql, {}, true);
    TFbRow row;
    while (cursor.Next(row))
        got.push_back(row.at(0).AsInt64());
    EXPECT_EQ(got, (std::vector<int64_t>{1, 2}));
    EXPECT_EQ(Conn->OpenQuery(QStringLiteral("SELECT COUNT(*) FROM LOG")).Rows.at(0).at(0).AsInt64(), 1);
}

TEST_F(FbReadOnlyTest, AProbeRunReadsInOneReadOnlyTransactionAndKeepsItsStatements)
{
    const QString exists = QStringLiteral("SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = :NOME");
    auto name = [](const char *n) {
        TFbParams p;
        p.Add(QStringLiteral("NOME")).SetAsString(QString::fromUtf8(n));
        return p;
    };
    TFbProbeRun run(*Conn);
    EXPECT_TRUE(run.Exists(exists, name("T")));
    EXPECT_FALSE(run.Exists(exists, name("NOVA")));
    const TFbResult first = run.Query(kReadOnly);
    EXPECT_EQ(first.Rows.at(0).at(0).AsInt64(), 1);
    const int64_t tx = run.Query(QStringLiteral("SELECT CURRENT_TRANSACTION FROM RDB$DATABASE")).Rows.at(0).at(0).AsInt64();
    EXPECT_EQ(run.Query(QStringLiteral("SELECT CURRENT_TRANSACTION FROM RDB$DATABASE")).Rows.at(0).at(0).AsInt64(), tx);
    EXPECT_EQ(run.PreparedCount(), 3);

    // A change committed by the connection's own transaction is seen by the next probe.
    Conn->StartTransaction();
    Conn->ExecSQL(QStringLiteral("CREATE TABLE NOVA (ID INTEGER)"));
    EXPECT_FALSE(run.Exists(exists, name("NOVA")));
    Conn->Commit();
    EXPECT_TRUE(run.Exists(exists, name("NOVA")));
    EXPECT_EQ(run.Query(QStringLiteral("SELECT ID, NOME FROM T WHERE ID = :ID"), [] {
                     TFbParams p;
                     p.Add(QStringLiteral("ID")).SetAsInteger(1);
                     return p;
                 }()).Rows.at(0).at(1).AsString(),
              "um");
    try {
        run.Query(QStringLiteral("SELECT X FROM NADA"));
        FAIL();
    } catch (const EFbError &e) {
        EXPECT_EQ(e.Kind(), TFbErrorKind::ObjectMissing);
    }
    EXPECT_TRUE(run.Exists(exists, name("T")));  // a failed probe leaves the run usable

    // The connection closes and opens again: the run starts afresh.
    Conn->Close();
    EXPECT_TRUE(run.Exists(exists, name("T")));
    EXPECT_NE(run.Query(QStringLiteral("SELECT CURRENT_TRANSACTION FROM RDB$DATABASE")).Rows.at(0).at(0).AsInt64(), tx);

    // Once the connection is gone the run says so.
    Conn.reset();
    try {
        run.Exists(exists, name("T"));
        FAIL();
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), "The probe run's connection no longer exists");
    }
}

TEST_F(FbReadOnlyTest, AutoArrayModeIsPerRowOnAnEmbeddedFile)
{
    EXPECT_EQ(Conn->ArrayMode(), TFbArrayMode::Auto);
    Conn->Open();
    EXPECT_EQ(Conn->ArrayModeInUse(), TFbArrayMode::PerRow);
    Conn->SetArrayMode(TFbArrayMode::Block);
    EXPECT_EQ(Conn->ArrayModeInUse(), TFbArrayMode::Block);
}
