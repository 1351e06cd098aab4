/*
 * Exercises the Firebird connection layer against real databases, from the parsing of connection
 * options to the signal handlers left after attaching. A typical test creates its tables with
 * Exec, acts through a TFbConnection built from Options, and checks the outcome on that connection
 * or with Column. Exec and Column get only the database path, not the connection under test, so
 * Column shows what has been committed. A connection attaches on its first use, which is why many
 * tests never call Open. The signal tests at the end work differently: they swap process-wide
 * handlers and need the first attachment of their process.
 */
#include "Fb.Connection.h"
#include "Fb.Error.h"
#include "FbTestDb.h"
#include "Rtl.DateTime.h"
#include <QFile>
#include <QFileInfo>
#include <QDir>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <gtest/gtest.h>

using namespace Fb;

namespace {

class FbConnectionTest : public FbDatabaseTest {
protected:
    // Embedded access to the fixture's database, with no server and no password. The character set
    // matters to the text tests: what WIN1252 cannot represent is not stored as given. Lock tests
    // pass a smaller timeout to keep the wait short.
    TFbConnectOptions Options(int lockTimeout = 10) const
    {
        TFbConnectOptions o;
        o.Database = DbPath();
        o.UserName = QStringLiteral("SYSDBA");
        o.Embedded = true;
        o.CharacterSet = QStringLiteral("WIN1252");
        o.LockTimeout = lockTimeout;
        return o;
    }
    void Exec(std::vector<QString> sql) { TestFb::Exec(DbPath(), sql); }
    std::vector<QString> Column(const QString &sql) { return TestFb::QueryColumn(DbPath(), sql); }
};

// Builds a set with one value per name, added in list order. Tests that run arrays fill TFbParams
// by hand instead, because they need a size and a row index.
TFbParams Params(std::initializer_list<std::pair<const char *, TFbValue>> values)
{
    TFbParams p;
    for (const auto &[name, v] : values) p.Add(QString::fromUtf8(name)).SetValue(v);
    return p;
}

}  // namespace

// Keys that do not matter here, such as DriverID and GUIDEndian, are accepted without an error.
// Values keep their case: "sysdba" is not raised to capitals.
TEST(FbConnectOptions, FromEngineParameterLines)
{
    const TFbConnectOptions emb = TFbConnectOptions::FromParams(
        {"Database=/tmp/tarvondo.dat", "User_Name=sysdba", "Embedded=True", "CharacterSet=WIN1252",
         "DriverID=FB", "OpenMode=OpenOrCreate", "GUIDEndian=Big"});
    EXPECT_EQ(emb.Database, "/tmp/tarvondo.dat");
    EXPECT_EQ(emb.UserName, "sysdba");
    EXPECT_TRUE(emb.Embedded);
    EXPECT_TRUE(emb.OpenOrCreate);
    // With no server given, the connection string is the bare path.
    EXPECT_EQ(emb.ConnectionString(), "/tmp/tarvondo.dat");

    const TFbConnectOptions srv = TFbConnectOptions::FromParams(
        {"Database=/srv/erp.fdb", "User_Name=SYSDBA", "Protocol=TCPIP", "Password=pw=x", "Port=3051",
         "Server=db.local", "CharacterSet=", "DriverID=FB", "OpenMode=Open"});
    // Only the first equals sign separates key from value, so "Password=pw=x" gives "pw=x".
    EXPECT_EQ(srv.Password, "pw=x");
    EXPECT_FALSE(srv.OpenOrCreate);
    EXPECT_EQ(srv.ConnectionString(), "db.local/3051:/srv/erp.fdb");
    // Port 0 means no port was chosen: the "/3051" part is dropped and the host is followed
    // directly by the colon and the path.
    TFbConnectOptions noPort = srv;
    noPort.Port = 0;
    EXPECT_EQ(noPort.ConnectionString(), "db.local:/srv/erp.fdb");
}

// Sends one value of each column type through named parameters and reads it back, checking both
// the value and the kind it comes back as. A second row with only its key filled covers NULL in
// the other columns.
TEST_F(FbConnectionTest, TypedValuesRoundTrip)
{
    Exec({"CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, S SMALLINT, B BIGINT, F DOUBLE PRECISION, "
          "R FLOAT, C CHAR(5), V VARCHAR(20), N NUMERIC(13,4), N2 NUMERIC(15,2), N6 NUMERIC(18,6), "
          "D DATE, TM TIME, TS TIMESTAMP, BO BOOLEAN, TB BLOB SUB_TYPE TEXT, BB BLOB SUB_TYPE BINARY, "
          "O VARCHAR(4) CHARACTER SET OCTETS)"});
    TFbConnection c(Options());
    const TDateTime ts = Rtl::EncodeDate(2024, 2, 29) + Rtl::EncodeTime(13, 45, 30, 250);
    // The length is given explicitly because the data begins with a zero byte, at which a plain C
    // string would end.
    QByteArray bin("\x00\x01\xff\x80zz", 6);
    // Longer than the 65535 bytes one blob segment can hold, so the text has to survive being
    // written and read in pieces. The accented tail shows that the end arrives and is converted.
    const QString longText = QString(70000, QLatin1Char('x')) + QStringLiteral("ção €");
    // Several values are picked to expose a lossy path. 9007199254740993 is 2^53 + 1, which a
    // double cannot hold, so B must travel as an integer. The currency raw value 123456789 means
    // 12345.6789 at four decimals, and FromInt(1234567, 6) means 1.234567.
    TFbParams p = Params({{"ID", TFbValue::FromInt(1)},
                          {"S", TFbValue::FromInt(-7)},
                          {"B", TFbValue::FromInt(9007199254740993LL)},
                          {"F", TFbValue::FromDouble(1.5)},
                          {"R", TFbValue::FromDouble(0.25)},
                          {"C", TFbValue::FromString(QStringLiteral("ab"))},
                          {"V", TFbValue::FromString(QStringLiteral("Ação ‘€’"))},
                          {"N", TFbValue::FromCurrency(Currency::FromRaw(123456789))},
                          {"N2", TFbValue::FromString(QStringLiteral("10.005"))},
                          {"N6", TFbValue::FromInt(1234567, 6)},
                          {"D", TFbValue::FromDate(Rtl::EncodeDate(1850, 1, 1))},
                          {"TM", TFbValue::FromTime(Rtl::EncodeTime(23, 59, 59, 999))},
                          {"TS", TFbValue::FromTimestamp(ts)},
                          {"BO", TFbValue::FromBool(true)},
                          {"TB", TFbValue::FromString(longText)},
                          {"BB", TFbValue::FromBytes(bin)},
                          {"O", TFbValue::FromBytes(QByteArray("\x01\x02", 2))}});
    EXPECT_EQ(c.Execute(QStringLiteral("INSERT INTO T VALUES (:ID, :S, :B, :F, :R, :C, :V, :N, :N2, :N6, :D, "
                                       ":TM, :TS, :BO, :TB, :BB, :O)"),
                        p),
              1);
    c.Execute(QStringLiteral("INSERT INTO T (ID) VALUES (:ID)"), Params({{"ID", TFbValue::FromInt(2)}}));

    // The 17 table columns plus the computed HALF give the 18 columns expected below. HALF belongs
    // to no table, so it also shows how an expression is described.
    const TFbResult r = c.OpenQuery(QStringLiteral("SELECT T.*, ID + 0.5 AS HALF FROM T ORDER BY ID"));
    ASSERT_EQ(r.Rows.size(), 2u);
    ASSERT_EQ(r.Columns.size(), 18u);
    const auto &row = r.Rows[0];
    auto col = [&](const char *n) { return r.IndexOf(QString::fromUtf8(n)); };
    EXPECT_EQ(row[col("S")].AsInt64(), -7);
    EXPECT_EQ(row[col("B")].AsInt64(), 9007199254740993LL);
    EXPECT_EQ(row[col("F")].AsDouble(), 1.5);
    EXPECT_EQ(row[col("R")].AsDouble(), 0.25);
    EXPECT_EQ(row[col("C")].AsString(), "ab");  // CHAR padding cut
    EXPECT_EQ(row[col("V")].AsString(), QStringLiteral("Ação ‘€’"));
    // A NUMERIC with up to four decimals comes back as Currency. N6 has six, which Currency would
    // cut, so it stays an integer with a scale: 1234567 at scale 6 reads as "1.234567".
    EXPECT_EQ(row[col("N")].Kind(), TFbValueKind::Currency);
    EXPECT_EQ(row[col("N")].AsCurrency().Raw(), 123456789);
    // The column keeps 10.01, and Currency counts ten-thousandths, hence 100100.
    EXPECT_EQ(row[col("N2")].AsCurrency().Raw(), 100100);  // 10.005 rounds half away from zero, as Firebird does
    EXPECT_EQ(row[col("N6")].Kind(), TFbValueKind::Integer);
    EXPECT_EQ(row[col("N6")].Scale(), 6);
    EXPECT_EQ(row[col("N6")].AsString(), "1.234567");
    EXPECT_EQ(row[col("D")].Kind(), TFbValueKind::Date);
    EXPECT_EQ(row[col("D")].AsDateTime(), Rtl::EncodeDate(1850, 1, 1));
    EXPECT_EQ(row[col("TM")].AsDateTime(), Rtl::EncodeTime(23, 59, 59, 999));
    // Compared with a tolerance of a few units in the last place, since the value is a sum of a
    // day number and a day fraction and is rebuilt from the engine's own format.
    EXPECT_DOUBLE_EQ(row[col("TS")].AsDateTime(), ts);
    EXPECT_TRUE(row[col("BO")].AsBoolean());
    EXPECT_EQ(row[col("TB")].Kind(), TFbValueKind::String);
    EXPECT_EQ(row[col("TB")].AsString(), longText);
    EXPECT_EQ(row[col("BB")].AsBytes(), bin);
    // The OCTETS character set marks raw bytes, so this VARCHAR is returned as Bytes and not
    // decoded as text.
    EXPECT_EQ(row[col("O")].Kind(), TFbValueKind::Bytes);
    EXPECT_EQ(row[col("HALF")].Kind(), TFbValueKind::Currency);
    EXPECT_EQ(row[col("HALF")].AsDouble(), 1.5);

    // Skips the first column, the key, and the last, HALF, which is computed from the key and so
    // is not NULL (2 + 0.5). Indexes 1 to 16 are the columns the second insert left out.
    for (size_t i = 1; i < r.Columns.size() - 1; ++i) EXPECT_TRUE(r.Rows[1][i].IsNull()) << i;

    const TFbColumn &v = r.Columns[size_t(col("V"))];
    EXPECT_EQ(v.Relation, "T");
    EXPECT_EQ(v.Field, "V");
    EXPECT_EQ(v.Length, 20);
    EXPECT_EQ(v.Kind, TFbValueKind::String);
    EXPECT_TRUE(v.Nullable);
    EXPECT_FALSE(r.Columns[0].Nullable);
    // A column reports the scale with Firebird's sign, negative for decimals, while a value's
    // Scale() above is positive.
    EXPECT_EQ(r.Columns[size_t(col("N"))].Scale, -4);
    EXPECT_EQ(r.Columns[size_t(col("HALF"))].Relation, "");
}

// The layer shortens text to the declared length of the parameter; passed on whole, it would make
// Firebird raise a truncation error. The count is in characters: "ÁÉÍÓÚXYZ" keeps its first five.
TEST_F(FbConnectionTest, OverlongStringsAreCutToTheParameterLength)
{
    Exec({"CREATE TABLE T (ID INTEGER, V VARCHAR(5), C CHAR(3))"});
    TFbConnection c(Options());
    c.Execute(QStringLiteral("INSERT INTO T VALUES (1, :V, :C)"),
              Params({{"V", TFbValue::FromString(QStringLiteral("ÁÉÍÓÚXYZ"))}, {"C", TFbValue::FromString(QStringLiteral("abcdef"))}}));
    // The cut also applies to a parameter in a condition: "ÁÉÍÓÚ and more" becomes "ÁÉÍÓÚ" and
    // therefore finds the row.
    const TFbResult r = c.OpenQuery(QStringLiteral("SELECT V, C FROM T WHERE V = :V"),
                                    Params({{"V", TFbValue::FromString(QStringLiteral("ÁÉÍÓÚ and more"))}}));
    ASSERT_EQ(r.Rows.size(), 1u);
    EXPECT_EQ(r.Rows[0][0].AsString(), QStringLiteral("ÁÉÍÓÚ"));
    EXPECT_EQ(r.Rows[0][1].AsString(), "abc");
}

// Looks at conversion and cutting together, on the array path. A character outside Latin-1 must
// not spoil its neighbours, wherever it stands relative to the cut, and one without a WIN1252 form
// becomes a question mark while the rest of the text stays.
TEST_F(FbConnectionTest, TextParametersKeepEveryCharacterUpToTheCut)
{
    Exec({"CREATE TABLE T (ID INTEGER, V VARCHAR(5))"});
    TFbConnection c(Options());
    const struct {
        QString In, Stored;
    } cases[] = {
        {QStringLiteral("ab€cdefg"), QStringLiteral("ab€cd")},     // a CP1252-only character before the cut
        {QStringLiteral("abcde€ŁĀ"), QStringLiteral("abcde")},     // others only after it
        {QStringLiteral("çãõ ÿ!"), QStringLiteral("çãõ ÿ")},  // Latin-1 letters and a no-break space
        {QStringLiteral("aŁb"), QStringLiteral("a?b")},             // no CP1252 form
        {QStringLiteral(""), QStringLiteral("")},
    };
    TFbParams p;
    p.Add(QStringLiteral("ID"));
    p.Add(QStringLiteral("V"));
    // The size is set before the rows are filled, as each setter below addresses a row by index.
    p.SetArraySize(int(std::size(cases)));
    for (int i = 0; i < int(std::size(cases)); ++i) {
        // The row index doubles as the key, so ORDER BY ID returns the rows in the order of the
        // cases and both can be compared by position.
        p[0].SetAsIntegers(i, i);
        p[1].SetAsStrings(i, cases[i].In);
    }
    // The result is the total over the whole array, here one for each case.
    EXPECT_EQ(c.ExecuteArray(QStringLiteral("INSERT INTO T VALUES (:ID, :V)"), p), int64_t(std::size(cases)));
    const TFbResult r = c.OpenQuery(QStringLiteral("SELECT V FROM T ORDER BY ID"));
    ASSERT_EQ(r.Rows.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(r.Rows[i][0].AsString(), cases[i].Stored) << i;
}

// Parameter names ignore case, so :X and :x take the same 21 and the sum is 42. The colon inside
// the literal '10:00' must not be read as a marker, or the query would ask for a parameter that
// was not supplied.
TEST_F(FbConnectionTest, RepeatedNameSharesOneValueAndMissingParameterFails)
{
    TFbConnection c(Options());
    const TFbResult r = c.OpenQuery(
        QStringLiteral("SELECT CAST(:X AS INTEGER) + CAST(:x AS INTEGER) AS S FROM RDB$DATABASE WHERE '10:00' <> ''"),
        Params({{"X", TFbValue::FromInt(21)}}));
    EXPECT_EQ(r.Rows.at(0).at(0).AsInt64(), 42);
    try {
        // No parameters are passed, so the name in the text has nothing to bind to. The message
        // gives the name without its colon.
        c.OpenQuery(QStringLiteral("SELECT 1 FROM RDB$DATABASE WHERE 1 = :NOPE"));
        FAIL();
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), "Parameter [NOPE] not found");
    }
}

// Execute returns the affected count and also fills the result with the RETURNING row. The same
// result object is used in both rounds, so a row count of 1 in the second shows that it is
// replaced and not appended to.
TEST_F(FbConnectionTest, ReturningGivesOneRow)
{
    Exec({"CREATE TABLE T (CONTROLE INTEGER GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY, NOME VARCHAR(10))"});
    TFbConnection c(Options());
    TFbResult r;
    // The identity column of a new table counts from 1, so the round number is the key expected
    // back.
    for (int expected = 1; expected <= 2; ++expected) {
        EXPECT_EQ(c.Execute(QStringLiteral("INSERT INTO T (NOME) VALUES (:NOME) RETURNING CONTROLE"),
                            Params({{"NOME", TFbValue::FromString(QStringLiteral("a"))}}), &r),
                  1);
        ASSERT_EQ(r.Rows.size(), 1u);
        EXPECT_EQ(r.Columns.at(0).Name, "CONTROLE");
        EXPECT_EQ(r.Rows[0][0].AsInt64(), expected);
    }
}

// Each statement must be committed before the next can build on it: the UPDATE can use NOME only
// because the ALTER before it has been committed. A DDL statement reports 0 affected rows.
TEST_F(FbConnectionTest, StatementsOutsideATransactionCommitOneByOne)
{
    TFbConnection c(Options());
    EXPECT_EQ(c.ExecSQL(QStringLiteral("CREATE TABLE T (ID INTEGER)")), 0);
    c.ExecSQL(QStringLiteral("INSERT INTO T VALUES (1)"));
    c.ExecSQL(QStringLiteral("ALTER TABLE T ADD NOME VARCHAR(10)"));
    EXPECT_EQ(c.Execute(QStringLiteral("UPDATE T SET NOME = :N"), Params({{"N", TFbValue::FromString(QStringLiteral("x"))}})), 1);
    EXPECT_FALSE(c.InTransaction());
    EXPECT_EQ(Column(QStringLiteral("SELECT NOME FROM T")), std::vector<QString>{QStringLiteral("x")});
}

TEST_F(FbConnectionTest, ExplicitTransactionCommitRollbackAndDestruction)
{
    Exec({"CREATE TABLE T (ID INTEGER)"});
    {
        TFbConnection c(Options());
        // Starting a transaction is enough to attach; Open has not been called.
        c.StartTransaction();
        EXPECT_TRUE(c.Connected());
        // The refused second start must leave the first transaction running, because the insert
        // and commit below still belong to it.
        EXPECT_THROW(c.StartTransaction(), EFbError);  // the layer's own error, like every other of its failures
        EXPECT_TRUE(c.InTransaction());
        c.ExecSQL(QStringLiteral("INSERT INTO T VALUES (1)"));
        c.Commit();
        c.StartTransaction();
        c.ExecSQL(QStringLiteral("INSERT INTO T VALUES (2)"));
        c.Rollback();
        c.StartTransaction();
        c.ExecSQL(QStringLiteral("INSERT INTO T VALUES (3)"));
        // destroyed with the transaction open
    }
    // Row 1 was committed and row 2 rolled back. Row 3 is missing because destroying the
    // connection rolls back what was open.
    EXPECT_EQ(Column(QStringLiteral("SELECT ID FROM T")), std::vector<QString>{QStringLiteral("1")});
}

// Runs the same checks in both array modes, as callers must see the same counts, the same failing
// row index and the same leftovers whether rows are sent singly or in blocks.
TEST_F(FbConnectionTest, ArrayExecutionAndTheFailingRow)
{
  for (TFbArrayMode mode : {TFbArrayMode::PerRow, TFbArrayMode::Block}) {
    SCOPED_TRACE(mode == TFbArrayMode::Block ? "block" : "per row");
    // RECREATE drops the table of the previous round, so each mode starts empty. The previous
    // round's connection is already gone by then.
    Exec({"RECREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, NOME VARCHAR(20), V NUMERIC(13,4))"});
    TFbConnection c(Options());
    c.SetArrayMode(mode);
    const int n = 5000;
    TFbParams p;
    p.Add(QStringLiteral("ID"));
    p.Add(QStringLiteral("NOME"));
    p.Add(QStringLiteral("V"));
    p.SetArraySize(n);
    for (int i = 0; i < n; ++i) {
        p[0].SetValue(TFbValue::FromInt(i + 1), i);
        p[1].SetValue(TFbValue::FromString(QStringLiteral("nome %1").arg(i)), i);
        p[2].SetValue(TFbValue::FromDouble(i / 4.0), i);
    }
    // The table is empty on this run, so nothing matches and all 5000 rows are inserted.
    const QString sql = QStringLiteral("UPDATE OR INSERT INTO T (ID, NOME, V) VALUES (:ID, :NOME, :V) MATCHING (ID)");
    EXPECT_EQ(c.ExecuteArray(sql, p), n);
    // V holds i / 4 for i from 0 to 4999: 4999 * 5000 / 2 = 12497500, and a quarter of that is
    // 3124375, shown with the column's four decimals.
    EXPECT_EQ(Column(QStringLiteral("SELECT COUNT(*) || '/' || SUM(V) FROM T")),
              std::vector<QString>{QStringLiteral("5000/3124375.0000")});

    // A plain insert of new keys where row 3217 repeats an existing one: nothing of the batch stays.
    const QString insert = QStringLiteral("INSERT INTO T (ID, NOME, V) VALUES (:ID, :NOME, :V)");
    // The new keys run from 5001 to 10000 and collide with nothing. Only the row at index 3217 is
    // then given 17, a key stored by the first run.
    for (int i = 0; i < n; ++i) p[0].SetValue(TFbValue::FromInt(n + 1 + i), i);
    p[0].SetValue(TFbValue::FromInt(17), 3217);
    try {
        c.ExecuteArray(insert, p);
        FAIL();
    } catch (const EFbError &e) {
        // The index is zero-based and counts over the whole array, not within a block.
        EXPECT_EQ(e.RowIndex(), 3217);
        EXPECT_EQ(e.Kind(), TFbErrorKind::UniqueKey);
        EXPECT_EQ(e.SQL(), insert);
    }
    // With no transaction open, the batch is one unit: the rows inserted before the failure are
    // undone too.
    EXPECT_EQ(Column(QStringLiteral("SELECT COUNT(*) FROM T")), std::vector<QString>{QStringLiteral("5000")});

    // Inside an explicit transaction the rows before the failing one stay in it.
    c.StartTransaction();
    EXPECT_THROW(c.ExecuteArray(insert, p), EFbError);
    // Rows 0 to 3216 went in before the failure, which makes 3217 on top of the 5000 already
    // there. The count is read through the same connection, as the rows are not committed.
    EXPECT_EQ(c.OpenQuery(QStringLiteral("SELECT COUNT(*) FROM T")).Rows[0][0].AsInt64(), 5000 + 3217);
    // Takes those rows out again and ends the transaction, so the DELETE below runs and commits by
    // itself.
    c.Rollback();

    // Rows that carry text with markers and a trailing terminator; a DELETE by array.
    TFbParams d;
    d.Add(QStringLiteral("ID"));
    d.SetArraySize(3);
    for (int i = 0; i < 3; ++i) d[0].SetValue(TFbValue::FromInt(i + 1), i);
    // The colon in 'x:y' is part of a literal, so ID is the only parameter. The stored names all
    // start with "nome", so the second condition excludes none of the three rows.
    EXPECT_EQ(c.ExecuteArray(QStringLiteral("DELETE FROM T WHERE ID = :ID AND NOME <> 'x:y';"), d), 3);
  }
}

// Each case provokes one engine error and checks that the exception carries its kind, the object
// concerned and the statement text. The failing inserts store nothing, so the cases do not affect
// one another.
TEST_F(FbConnectionTest, ErrorsAreDecodedFromTheStatusVector)
{
    Exec({"CREATE TABLE P (ID INTEGER NOT NULL CONSTRAINT PK_P PRIMARY KEY)",
          "CREATE TABLE F (ID INTEGER, PID INTEGER CONSTRAINT FK_F_P REFERENCES P(ID))",
          "INSERT INTO P VALUES (1)"});
    TFbConnection c(Options());
    struct Case {
        const char *Sql;
        TFbErrorKind Kind;
        int64_t Code;  // the item that gives the kind
        const char *ObjName;
    };
    // P holds only the key 1: inserting 1 again breaks PK_P, and 99 has no parent row, which
    // breaks FK_F_P. Code 0 in the last case means that no particular code is looked for.
    const Case cases[] = {
        {"INSERT INTO P VALUES (1)", TFbErrorKind::UniqueKey, 335544665, "PK_P"},
        {"INSERT INTO F VALUES (1, 99)", TFbErrorKind::ForeignKey, 335544466, "FK_F_P"},
        {"SELECT * FROM NO_SUCH_TABLE", TFbErrorKind::ObjectMissing, 335544580, "NO_SUCH_TABLE"},
        {"SELECT NO_SUCH_COLUMN FROM P", TFbErrorKind::ObjectMissing, 335544578, "NO_SUCH_COLUMN"},
        {"SELECT 1 / 0 FROM RDB$DATABASE", TFbErrorKind::Other, 0, ""},
    };
    for (const Case &k : cases) {
        try {
            c.ExecSQL(QString::fromUtf8(k.Sql));
            // Records the failure without leaving the test, so the remaining cases still run.
            ADD_FAILURE() << k.Sql;
        } catch (const EFbError &e) {
            EXPECT_EQ(e.Kind(), k.Kind) << k.Sql;
            EXPECT_GE(e.Items().size(), 2u) << k.Sql;
            EXPECT_EQ(e.ObjName(), QString::fromUtf8(k.ObjName)) << k.Sql << " " << e.what();
            // The code that decides the kind may be any item of the status vector, not just the
            // first, so all are searched. A case with code 0 counts as found from the start.
            bool found = k.Code == 0;
            for (const TFbErrorItem &item : e.Items()) found = found || item.Code == k.Code;
            EXPECT_TRUE(found) << k.Sql;
            EXPECT_EQ(e.SQL(), QString::fromUtf8(k.Sql));
        }
    }
    try {
        c.ExecSQL(QStringLiteral("INSERT INTO P VALUES (1)"));
    } catch (const EFbError &e) {
        EXPECT_EQ(e.ErrorCode(), 335544665);
        // The item texts are joined by line breaks: the constraint first, then the key value that
        // broke it.
        EXPECT_EQ(e.Message(), QStringLiteral(
                                   "violation of PRIMARY or UNIQUE KEY constraint \"PK_P\" on table \"P\"\n"
                                   "Problematic key value is (\"ID\" = 1)"));
    }
}

TEST_F(FbConnectionTest, LockConflictBetweenTwoAttachmentsWaitsThenFails)
{
    Exec({"CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, V INTEGER)", "INSERT INTO T VALUES (1, 0)"});
    // The second attachment gets a timeout of 1 in place of 10, since it is the one that has to
    // wait until it fails.
    TFbConnection a(Options()), b(Options(1));
    a.StartTransaction();
    // The change is left uncommitted, which keeps the record locked for the other attachment.
    a.ExecSQL(QStringLiteral("UPDATE T SET V = 1 WHERE ID = 1"));
    try {
        b.ExecSQL(QStringLiteral("UPDATE T SET V = 2 WHERE ID = 1"));
        FAIL();
    } catch (const EFbError &e) {
        EXPECT_EQ(e.Kind(), TFbErrorKind::RecordLocked) << e.what();
    }
    a.Commit();
    // The failed update has not left the connection unusable. It runs again in a transaction of
    // its own, begun after the commit, and now gets the record.
    EXPECT_EQ(b.ExecSQL(QStringLiteral("UPDATE T SET V = 2 WHERE ID = 1")), 1);
    EXPECT_EQ(Column(QStringLiteral("SELECT V FROM T")), std::vector<QString>{QStringLiteral("2")});
}

// The same options are tried twice on a missing file, first without and then with OpenOrCreate.
// The failed attempt must come first, as the second one makes the file.
TEST_F(FbConnectionTest, OpenOrCreateMakesAMissingFileAndOpenDoesNot)
{
    TFbConnectOptions o = Options();
    o.Database = TempFile(QStringLiteral("new.fdb"));
    o.VendorLib = TempFile(QStringLiteral("no-such-libfbclient.so"));  // a missing client library is not fatal
    {
        TFbConnection c(o);
        try {
            c.Open();
            FAIL();
        } catch (const EFbError &e) {
            EXPECT_FALSE(e.Items().empty());
        }
        EXPECT_FALSE(c.Connected());
    }
    o.OpenOrCreate = true;
    TFbConnection c(o);
    c.Open();
    // An empty name says that the requested library file was not loaded; the connection opened
    // without it.
    EXPECT_EQ(c.ClientLibrary(), "");
    // A created database takes its default character set from the connection options and uses SQL
    // dialect 3. TRIM removes the padding of the system table's fixed-length name.
    const TFbResult r = c.OpenQuery(QStringLiteral(
        "SELECT TRIM(RDB$CHARACTER_SET_NAME), MON$SQL_DIALECT FROM RDB$DATABASE CROSS JOIN MON$DATABASE"));
    EXPECT_EQ(r.Rows.at(0).at(0).AsString(), "WIN1252");
    EXPECT_EQ(r.Rows.at(0).at(1).AsInt64(), 3);
    // WIN_PTBR is a collation of WIN1252, so this column can be declared only because that is the
    // database's default character set.
    c.ExecSQL(QStringLiteral("CREATE TABLE X (N VARCHAR(10) COLLATE WIN_PTBR)"));
}

// A local file opened only at its own name (the sales program's, in a folder others may share): a
// link at the name is refused before the engine sees it, whether it leads to a database of the user's
// or nowhere (where the create would have made the file); a plain file opens and is made as before.
TEST_F(FbConnectionTest, AFileOpenedOnlyAtItsNameIsNeverOpenedNorMadeThroughALink)
{
    const struct {
        const char *Nome;
        bool AlvoExiste;
        bool Criar;
    } casos[] = {
        {"a link to a database, opened", true, false},
        {"a link to a database, opened or made", true, true},
        {"a link that leads nowhere, opened or made", false, true},
    };
    int volta = 0;
    for (const auto &c : casos) {
        SCOPED_TRACE(c.Nome);
        // The counter gives each round its own link name, so links from earlier rounds do not get
        // in the way.
        const QString nome = TempFile(QStringLiteral("nome%1.fdb").arg(++volta));
        const QString alvo = c.AlvoExiste ? DbPath() : TempFile(QStringLiteral("alvo%1.fdb").arg(volta));
        ASSERT_TRUE(QFile::link(alvo, nome));
        const QFileInfo antes(alvo);
        TFbConnectOptions o = Options();
        o.Database = nome;
        o.OnlyAtItsName = true;
        o.OpenOrCreate = c.Criar;
        TFbConnection conexao(o);
        try {
            conexao.Open();
            FAIL() << "opened through the link";
        } catch (const EFbError &e) {
            // The message names the link that was asked for, not the file it leads to.
            EXPECT_EQ(QString::fromUtf8(e.what()),
                      QStringLiteral("The local file \"%1\" is a link to another file: it is opened and made only at its own name").arg(nome));
        }
        EXPECT_FALSE(conexao.Connected());
        // A target that existed is still there, and one that did not has not been made through the
        // link.
        EXPECT_EQ(QFileInfo::exists(alvo), c.AlvoExiste);
        if (c.AlvoExiste) {
            EXPECT_EQ(QFileInfo(alvo).lastModified(), antes.lastModified());
        }
    }
    // A plain file at the name: opened, and made where none is.
    TFbConnectOptions o = Options();
    o.OnlyAtItsName = true;
    {
        TFbConnection conexao(o);
        EXPECT_NO_THROW(conexao.Open());
        EXPECT_TRUE(conexao.Connected());
    }
    o.Database = TempFile(QStringLiteral("novo.fdb"));
    o.OpenOrCreate = true;
    TFbConnection conexao(o);
    EXPECT_NO_THROW(conexao.Open());
    EXPECT_TRUE(conexao.Connected());
    EXPECT_TRUE(QFileInfo(o.Database).isFile());
}

// A local file made where none is: whole under a name of its own beside it first, then given its name,
// so that a process cut while the engine writes it leaves nothing at the name. The file so renamed
// attaches as the file at its name (the engine's own name for it is the name), its owner's alone.
// What an earlier cut creation left beside it goes, unless an engine holds it (a creation going on).
TEST_F(FbConnectionTest, ALocalFileIsMadeWholeBesideItsNameAndOnlyThenGivenIt)
{
    // The folder name has a space and an accented letter, so the path must be encoded correctly
    // both for the system calls and for the engine.
    const QDir pasta(TempFile(QStringLiteral("Área de Trabalho")));
    ASSERT_TRUE(pasta.mkpath(QStringLiteral(".")));
    const auto escrever = [&](const QString &nome) {
        QFile f(pasta.filePath(nome));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(688128, 'x'));
    };
    // The first leftover has the temporary name pattern and no lock, so it must go. The second has
    // the pattern but is locked below, so it must stay. The third lacks the leading dot, so it is
    // not a leftover of this database and must stay too.
    escrever(QStringLiteral(".novo.fdb.criando-cortada"));
    escrever(QStringLiteral(".novo.fdb.criando-em-curso"));
    escrever(QStringLiteral("novo.fdb.criando-outra"));
    const int emCurso = ::open(QFile::encodeName(pasta.filePath(QStringLiteral(".novo.fdb.criando-em-curso"))).constData(),
                               O_RDWR | O_CLOEXEC);
    ASSERT_GE(emCurso, 0);
    // An flock belongs to the open file, not to the process, so the lock is seen by another open
    // of the same file even within this test. LOCK_NB makes a failure show at once instead of
    // hanging.
    ASSERT_EQ(::flock(emCurso, LOCK_EX | LOCK_NB), 0);

    TFbConnectOptions o = Options();
    o.Database = pasta.filePath(QStringLiteral("novo.fdb"));
    o.OnlyAtItsName = true;
    o.OpenOrCreate = true;
    {
        TFbConnection conexao(o);
        ASSERT_NO_THROW(conexao.Open());
        // Casting to OCTETS returns the name as raw bytes, so it can be compared with the encoded
        // path without a character set conversion in between.
        const TFbResult r = conexao.OpenQuery(
            QStringLiteral("SELECT CAST(MON$DATABASE_NAME AS VARCHAR(1024) CHARACTER SET OCTETS) FROM MON$DATABASE"));
        EXPECT_EQ(r.Rows.at(0).at(0).AsBytes(), QFile::encodeName(QFileInfo(o.Database).canonicalFilePath()));
        conexao.ExecSQL(QStringLiteral("CREATE TABLE X (N VARCHAR(10) COLLATE WIN_PTBR)"));
    }
    ::close(emCurso);
    // lstat looks at the name itself; stat would follow a link and report on its target.
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(o.Database).constData(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // The exact listing also proves that the temporary file of this creation is gone. Hidden
    // entries have to be asked for, because the leftovers start with a dot.
    EXPECT_EQ(pasta.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{QStringLiteral(".novo.fdb.criando-em-curso"), QStringLiteral("novo.fdb"),
                           QStringLiteral("novo.fdb.criando-outra")}));
    // Opened again as any database.
    o.OpenOrCreate = false;
    TFbConnection conexao(o);
    ASSERT_NO_THROW(conexao.Open());
    // Table X was created in the first session, so finding it, empty, shows that this is the same
    // database and not a new one.
    EXPECT_EQ(conexao.OpenQuery(QStringLiteral("SELECT COUNT(*) FROM X")).Rows.at(0).at(0).AsInt64(), 0);
}

TEST_F(FbConnectionTest, PreparedStatementAcrossReconnectAndAfterItsConnection)
{
    Exec({"CREATE TABLE T (ID INTEGER)"});
    // Held by pointer so that the connection can be destroyed while the statement is still alive.
    auto c = std::make_unique<TFbConnection>(Options());
    TFbStatement st(*c, QStringLiteral("INSERT INTO T VALUES (:ID)"));
    TFbParams p;
    p.Add(QStringLiteral("ID")).SetAsInteger(1);
    EXPECT_EQ(st.Execute(p), 1);
    // Closing ends the attachment the statement was prepared on but keeps the connection object,
    // so the next Execute can attach again.
    c->Close();
    EXPECT_EQ(st.Execute(p), 1);  // prepared again on the new attachment
    c.reset();
    try {
        // With the connection object gone there is nothing to attach through. The statement must
        // notice this and raise an error, not use a dangling reference.
        st.Execute(p);
        FAIL();
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), "The statement's connection no longer exists");
    }
    EXPECT_EQ(Column(QStringLiteral("SELECT COUNT(*) FROM T")), std::vector<QString>{QStringLiteral("2")});
}

// The library path is VendorHome and VendorLib joined by a slash, and it is reported back once
// loaded. The test is skipped on machines that lack the file.
TEST_F(FbConnectionTest, AnExistingClientLibraryFileIsUsed)
{
    TFbConnectOptions o = Options();
    o.VendorHome = QStringLiteral("/usr/lib/x86_64-linux-gnu");
    o.VendorLib = QStringLiteral("libfbclient.so.2");
    if (!QFileInfo::exists(o.VendorHome + QStringLiteral("/") + o.VendorLib)) GTEST_SKIP() << "no libfbclient.so.2 here";
    TFbConnection c(o);
    c.Open();
    EXPECT_EQ(c.ClientLibrary(), "/usr/lib/x86_64-linux-gnu/libfbclient.so.2");
    EXPECT_EQ(c.OpenQuery(QStringLiteral("SELECT 1 FROM RDB$DATABASE")).Rows.size(), 1u);
}

// A statement kept for reuse must not hold the table between runs, or an ALTER would be refused
// because the table is in use. It must also still run after the table has changed under it.
TEST_F(FbConnectionTest, PreparedStatementDoesNotBlockLaterDdl)
{
    Exec({"CREATE TABLE T (ID INTEGER)", "INSERT INTO T VALUES (1)"});
    TFbConnection c(Options());
    TFbStatement st(c, QStringLiteral("UPDATE T SET ID = ID + 1"));
    EXPECT_EQ(st.Execute(TFbParams()), 1);
    c.ExecSQL(QStringLiteral("ALTER TABLE T ADD NOME VARCHAR(10)"));
    c.ExecSQL(QStringLiteral("UPDATE T SET NOME = 'x'"));
    TFbConnection other(Options());  // DDL from another attachment while the statement stays prepared
    other.ExecSQL(QStringLiteral("ALTER TABLE T ADD OUTRO INTEGER"));
    EXPECT_EQ(st.Execute(TFbParams()), 1);
    // ID went from 1 to 2 on the first run and to 3 on the second; NOME was filled in between,
    // hence "3x".
    EXPECT_EQ(Column(QStringLiteral("SELECT ID || NOME FROM T")), std::vector<QString>{QStringLiteral("3x")});
}

namespace {

// Does nothing; the test only compares its address to see which handler is installed.
void Proprio(int) {}

enum class TAlvo { Local, Servidor };

// Each row runs alone in its process (a part of its own): the attachment below is the first there.
class FbEngineSignalsTest : public TempDirTest, public ::testing::WithParamInterface<TAlvo> {
protected:
    // Installs the marker handler before any attachment exists and keeps the previous actions so
    // TearDown can put them back.
    void SetUp() override
    {
        TempDirTest::SetUp();
        struct sigaction a {};
        a.sa_handler = &Proprio;
        sigemptyset(&a.sa_mask);
        for (std::size_t i = 0; i < std::size(Sinais); ++i) ASSERT_EQ(::sigaction(Sinais[i], &a, &FAntes[i]), 0);
    }
    void TearDown() override
    {
        for (std::size_t i = 0; i < std::size(Sinais); ++i) ::sigaction(Sinais[i], &FAntes[i], nullptr);
    }
    // Also sets the size of FAntes, so it has to be declared first. The two run in parallel: entry
    // i of FAntes is the old action of signal i here.
    static constexpr int Sinais[] = {SIGINT, SIGTERM};
    struct sigaction FAntes[std::size(Sinais)] {};
};

}  // namespace

// The client library's handlers would start, on a signal, a thread that stops the engine and that a
// program ending on the signal by itself races at its exit: the process's own handlers are the ones left.
TEST_P(FbEngineSignalsTest, TheProcessKeepsItsOwnHandlersAfterItsFirstAttachment)
{
    TFbConnectOptions o;
    o.UserName = QStringLiteral("SYSDBA");
    o.CharacterSet = QStringLiteral("WIN1252");
    o.OpenOrCreate = true;
    // Declared outside the branch and before the connection, so the folder is removed only after
    // the connection has been destroyed.
    std::unique_ptr<QTemporaryDir> pasta;
    if (GetParam() == TAlvo::Local) {
        o.Database = TempFile(QStringLiteral("sinais.fdb"));
        o.Embedded = true;
    } else {
        const auto server = TestFb::RunningServer();
        ASSERT_TRUE(server.has_value()) << "the loopback Firebird server is not running";
        // Made below the server's own root, because it is the server process, not this one, that
        // creates the database file.
        pasta = std::make_unique<QTemporaryDir>(server->Root + QStringLiteral("/data/fb-XXXXXX"));
        ASSERT_TRUE(pasta->isValid());
        // Qt's permission flags use one hexadecimal digit each for owner, user, group and others,
        // so this is 0x7777 and not an octal mode. It lets the server's account write into the
        // folder.
        QFile::setPermissions(pasta->path(), QFileDevice::Permissions(0x7777));
        o.Server = QStringLiteral("localhost");
        o.Port = server->Port;
        o.Password = server->Password;
        o.Database = pasta->filePath(QStringLiteral("sinais.fdb"));
    }
    TFbConnection c(o);
    c.Open();
    for (const int s : Sinais) {
        struct sigaction agora {};
        // A null new action only reads the current one, so the check itself changes nothing.
        ASSERT_EQ(::sigaction(s, nullptr, &agora), 0);
        EXPECT_EQ(agora.sa_handler, &Proprio) << "signal " << s;
    }
    c.Close();
}

// Runs the test once embedded and once through the server, with the target's name as the suffix of
// the test name.
INSTANTIATE_TEST_SUITE_P(Sinais, FbEngineSignalsTest, ::testing::Values(TAlvo::Local, TAlvo::Servidor),
                         [](const ::testing::TestParamInfo<TAlvo> &i) {
                             return std::string(i.param == TAlvo::Local ? "Local" : "Servidor");
                         });
