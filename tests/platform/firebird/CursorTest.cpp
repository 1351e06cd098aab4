// Reading a select one row at a time.
#include "Fb.Connection.h"
#include "Fb.Error.h"
#include "FbConnectedFixture.h"
#include <gtest/gtest.h>

using namespace Fb;

namespace {

// Each test gets its own database filled by these statements before Conn is made, so a test may
// delete rows or drop T without disturbing the others.
class FbCursorTest : public FbConnectedTest {
protected:
    std::vector<QString> Schema() const override
    {
        return {
            QStringLiteral("CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, NOME VARCHAR(20), V NUMERIC(13,4), "
                           "OBS BLOB SUB_TYPE TEXT)"),
            QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= 3000) DO BEGIN "
                           "INSERT INTO T VALUES (:I, 'Peça ' || :I, :I * 0.0001, IIF(MOD(:I, 1000) = 0, 'obs ' || :I, NULL)); "
                           "I = I + 1; END END"),
        };
    }
};

TEST_F(FbCursorTest, GivesTheRowsOfTheWholeResultOneByOne)
{
    const QString sql = QStringLiteral("SELECT ID, NOME, V, OBS, ID * 2 AS DOBRO FROM T WHERE ID > :DESDE ORDER BY ID");
    TFbParams p;
    p.Add(QStringLiteral("DESDE")).SetAsInteger(10);
    const TFbResult whole = Conn->OpenQuery(sql, p);
    // IDs 11 to 3000 pass the filter: 3000 - 10 = 2990.
    ASSERT_EQ(whole.Rows.size(), 2990u);

    TFbCursor cursor(*Conn, sql, p);
    ASSERT_EQ(cursor.Columns().size(), whole.Columns.size());
    for (size_t i = 0; i < whole.Columns.size(); ++i) {
        EXPECT_EQ(cursor.Columns()[i].Name, whole.Columns[i].Name);
        EXPECT_EQ(cursor.Columns()[i].Kind, whole.Columns[i].Kind);
        EXPECT_EQ(cursor.Columns()[i].Relation, whole.Columns[i].Relation);
    }
    TFbRow row;
    size_t n = 0;
    while (cursor.Next(row)) {
        // Stops the test before the index below runs past the end, should the cursor give too many
        // rows.
        ASSERT_LT(n, whole.Rows.size());
        EXPECT_EQ(row, whole.Rows[n]) << n;  // a NULL after a value is NULL again in the reused row
        ++n;
    }
    EXPECT_EQ(n, whole.Rows.size());
    EXPECT_FALSE(cursor.Next(row));
    // Index 0 is ID 11, so index 989 is ID 1000, the first one with a text in OBS.
    EXPECT_EQ(whole.Rows[989][3].AsString(), QStringLiteral("obs 1000"));
    EXPECT_EQ(whole.Rows[0][1].AsString(), QStringLiteral("Peça 11"));
    EXPECT_FALSE(Conn->InTransaction());
}

// The first cursor is destroyed with rows still unread, the second is read to its end and kept
// alive during the ALTER. The inner blocks set these lifetimes, so the DDL has to stay where it
// is.
TEST_F(FbCursorTest, OwnTransactionEndsWithTheLastRowOrTheCursor)
{
    {
        TFbCursor cursor(*Conn, QStringLiteral("SELECT ID FROM T ORDER BY ID"));
        TFbRow row;
        ASSERT_TRUE(cursor.Next(row));
        EXPECT_EQ(row[0].AsInt64(), 1);
    }  // left after one row
    {
        TFbCursor cursor(*Conn, QStringLiteral("SELECT ID FROM T"));
        TFbRow row;
        while (cursor.Next(row)) {
        }
        // Finished but still alive: nothing of it holds the table.
        Conn->ExecSQL(QStringLiteral("ALTER TABLE T ADD EXTRA INTEGER"));
    }
    // Neither cursor keeps a transaction that would block dropping the table.
    Conn->ExecSQL(QStringLiteral("DROP TABLE T"));
    EXPECT_TRUE(TestFb::QueryColumn(DbPath(), QStringLiteral(
                    "SELECT RDB$RELATION_NAME FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'T'")).empty());
}

TEST_F(FbCursorTest, ReadsInsideTheOpenTransaction)
{
    Conn->StartTransaction();
    Conn->ExecSQL(QStringLiteral("DELETE FROM T WHERE ID > 2"));
    {
        TFbCursor cursor(*Conn, QStringLiteral("SELECT COUNT(*) FROM T"));
        TFbRow row;
        ASSERT_TRUE(cursor.Next(row));
        // The count of 2 shows that the cursor sees the uncommitted DELETE, so it reads in the
        // connection's transaction and not in one of its own.
        EXPECT_EQ(row[0].AsInt64(), 2);
        EXPECT_FALSE(cursor.Next(row));
    }
    // A cursor that did not start the transaction must leave it open, both at its last row and
    // when destroyed; the rollback then brings back all 3000 rows.
    EXPECT_TRUE(Conn->InTransaction());
    Conn->Rollback();
    EXPECT_EQ(Conn->OpenQuery(QStringLiteral("SELECT COUNT(*) FROM T")).Rows[0][0].AsInt64(), 3000);
}

TEST_F(FbCursorTest, ReturningGivesItsRow)
{
    TFbParams p;
    p.Add(QStringLiteral("ID")).SetAsInteger(5000);
    TFbCursor cursor(*Conn, QStringLiteral("INSERT INTO T (ID, NOME) VALUES (:ID, 'x') RETURNING ID + 1"), p);
    TFbRow row;
    ASSERT_TRUE(cursor.Next(row));
    // ID + 1 differs from the inserted 5000, so 5001 can only come from the RETURNING clause.
    EXPECT_EQ(row[0].AsInt64(), 5001);
    EXPECT_FALSE(cursor.Next(row));
    // Looked up by database path instead of through Conn while the cursor is still alive: the
    // insert is already committed once Next has returned false.
    EXPECT_EQ(TestFb::QueryColumn(DbPath(), QStringLiteral("SELECT NOME FROM T WHERE ID = 5000")),
              std::vector<QString>{QStringLiteral("x")});
}

TEST_F(FbCursorTest, ErrorsOnOpenAndWhileFetching)
{
    const QString bad = QStringLiteral("SELECT NOPE FROM T");
    try {
        TFbCursor cursor(*Conn, bad);
        FAIL();
    } catch (const EFbError &e) {
        EXPECT_EQ(e.SQL(), bad);
        EXPECT_EQ(e.Kind(), TFbErrorKind::ObjectMissing);
    }
    try {
        TFbCursor cursor(*Conn, QStringLiteral("SELECT ID FROM T WHERE ID = :NOPE"));
        FAIL();
    } catch (const EFbError &) {
        // A missing parameter is reported as a plain Exception; this handler comes first so that
        // an EFbError fails the test.
        FAIL();
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Parameter [NOPE] not found"));
    }

    // Division by zero at row 2500: the rows before it arrive, then the error.
    {
        // The divisor is zero at ID 2500 only, so the statement opens normally and the error comes
        // out of Next.
        const QString failing = QStringLiteral("SELECT 1 / (ID - 2500) FROM T ORDER BY ID");
        TFbCursor cursor(*Conn, failing);
        TFbRow row;
        int got = 0;
        try {
            while (cursor.Next(row)) ++got;
            FAIL();
        } catch (const EFbError &e) {
            EXPECT_EQ(e.SQL(), failing);
            EXPECT_GE(got, 1);
            // At most 2499 rows precede the failing one; the test asks for at least one of them,
            // not an exact count.
            EXPECT_LT(got, 2500);
        }
        // After the error the cursor counts as finished: Next returns false and does not throw
        // again.
        EXPECT_FALSE(cursor.Next(row));
    }
    // The failed cursor's transaction is gone: the table can be dropped.
    Conn->ExecSQL(QStringLiteral("DROP TABLE T"));
}

}  // namespace
