// Statements against an embedded file: exact numbers, RETURNING, array execution failures, error
// kinds, the client library and the file's permissions.
#include "Fb.Connection.h"
#include "Fb.Error.h"
#include "Fb.TestHooks.h"
#include "FbTestDb.h"
#include "Rtl.DateTime.h"
#include <QFile>
#include <gtest/gtest.h>

using namespace Fb;

namespace {

class FbStatementTest : public FbDatabaseTest {
protected:
    TFbConnectOptions Options() const
    {
        TFbConnectOptions o;
        o.Database = DbPath();
        o.UserName = QStringLiteral("SYSDBA");
        o.Embedded = true;
        return o;
    }
    void Exec(std::vector<QString> sql) { TestFb::Exec(DbPath(), sql); }
    std::vector<QString> Column(const QString &sql) { return TestFb::QueryColumn(DbPath(), sql); }
};

TFbParams One(const char *name, const TFbValue &v)
{
    TFbParams p;
    p.Add(QString::fromUtf8(name)).SetValue(v);
    return p;
}

}  // namespace

// Values beyond Currency's range and scales beyond four decimals travel as exact scaled integers.
TEST_F(FbStatementTest, NumericValuesAreExactAtAnyScale)
{
    Exec({"CREATE TABLE N (ID INTEGER, N2 NUMERIC(18,2), N4 NUMERIC(18,4), N6 NUMERIC(18,6), N8 NUMERIC(18,8))"});
    TFbConnection c(Options());
    struct Case {
        const char *Column;
        TFbValue In;
        const char *Stored;  // as the database casts it to text
    };
    const Case cases[] = {
        {"N2", TFbValue::FromString(QStringLiteral("92233720368547758.07")), "92233720368547758.07"},
        {"N2", TFbValue::FromString(QStringLiteral("-92233720368547758.08")), "-92233720368547758.08"},
        {"N2", TFbValue::FromInt(1234567890123456789LL, 2), "12345678901234567.89"},
        {"N2", TFbValue::FromInt(5, 3), "0.01"},  // half away from zero
        {"N4", TFbValue::FromString(QStringLiteral("922337203685477.5807")), "922337203685477.5807"},
        {"N6", TFbValue::FromString(QStringLiteral("123456789012.123456")), "123456789012.123456"},
        {"N6", TFbValue::FromInt(-9223372036854775807LL, 6), "-9223372036854.775807"},
        {"N6", TFbValue::FromCurrency(Currency::FromRaw(12345)), "1.234500"},
        {"N8", TFbValue::FromString(QStringLiteral("1234567890.12345678")), "1234567890.12345678"},
        {"N8", TFbValue::FromInt(-1, 0), "-1.00000000"},
        {"N8", TFbValue::FromDouble(0.125), "0.12500000"},
    };
    int id = 0;
    for (const Case &k : cases) {
        ++id;
        const QString col = QString::fromUtf8(k.Column);
        TFbParams p = One("ID", TFbValue::FromInt(id));
        p.Add(QStringLiteral("V")).SetValue(k.In);
        c.Execute(QStringLiteral("INSERT INTO N (ID, %1) VALUES (:ID, :V)").arg(col), p);
        EXPECT_EQ(Column(QStringLiteral("SELECT %1 FROM N WHERE ID = %2").arg(col).arg(id)),
                  std::vector<QString>{QString::fromUtf8(k.Stored)}) << k.Column << " " << id;
        // Read back through the layer: the whole select works and the text is exact.
        const TFbResult r = c.OpenQuery(QStringLiteral("SELECT %1 FROM N WHERE ID = %2").arg(col).arg(id));
        ASSERT_EQ(r.Rows.size(), 1u);
        const TFbValue &cell = r.Rows[0][0];
        if (cell.Kind() == TFbValueKind::Currency)  // within Currency's range
            EXPECT_EQ(cell.AsCurrency(), TFbValue::FromString(QString::fromUtf8(k.Stored)).AsCurrency()) << id;
        else
            EXPECT_EQ(cell.AsString(), QString::fromUtf8(k.Stored)) << k.Column << " " << id;
    }
    // A whole select over every row, with values past Currency's range among them.
    EXPECT_EQ(c.OpenQuery(QStringLiteral("SELECT * FROM N")).Rows.size(), std::size(cases));

    // Only a value the column cannot hold raises.
    for (const char *bad : {"92233720368547758.08", "99999999999999999999", "1e30"}) {
        TFbParams p = One("V", TFbValue::FromString(QString::fromUtf8(bad)));
        EXPECT_THROW(c.Execute(QStringLiteral("INSERT INTO N (N2) VALUES (:V)"), p), Exception) << bad;
    }
    EXPECT_THROW(c.Execute(QStringLiteral("INSERT INTO N (N6) VALUES (:V)"),
                           One("V", TFbValue::FromInt(9223372036854775807LL, 0))),
                 Exception);
}

TEST_F(FbStatementTest, ReturningThatMatchesNothingGivesNoRow)
{
    Exec({"CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, NOME VARCHAR(10))", "INSERT INTO T VALUES (1, 'a')"});
    TFbConnection c(Options());
    struct Case {
        const char *Sql;
        int64_t Id;
        size_t Rows;
    };
    const Case cases[] = {
        {"UPDATE T SET NOME = 'b' WHERE ID = :ID RETURNING ID, NOME", 99, 0},
        {"DELETE FROM T WHERE ID = :ID RETURNING ID", 98, 0},
        {"UPDATE T SET NOME = 'c' WHERE ID = :ID RETURNING ID, NOME", 1, 1},
        {"INSERT INTO T (ID, NOME) VALUES (:ID, 'd') RETURNING ID", 2, 1},
        {"UPDATE OR INSERT INTO T (ID, NOME) VALUES (:ID, 'e') MATCHING (ID) RETURNING ID", 3, 1},
        {"DELETE FROM T WHERE ID = :ID RETURNING ID", 2, 1},
    };
    for (const Case &k : cases) {
        TFbResult r;
        c.Execute(QString::fromUtf8(k.Sql), One("ID", TFbValue::FromInt(k.Id)), &r);
        EXPECT_EQ(r.Rows.size(), k.Rows) << k.Sql << " " << k.Id;
        if (k.Rows == 1) {
            EXPECT_EQ(r.Rows[0][0].AsInt64(), k.Id) << k.Sql;
        }
        if (k.Rows == 0) {  // the same through a cursor
            TFbCursor cursor(c, QString::fromUtf8(k.Sql), One("ID", TFbValue::FromInt(k.Id)));
            TFbRow row;
            EXPECT_FALSE(cursor.Next(row)) << k.Sql;
        }
    }
}

TEST_F(FbStatementTest, ArrayExecutionNamesTheFailingRow)
{
    for (TFbArrayMode mode : {TFbArrayMode::PerRow, TFbArrayMode::Block}) {
        SCOPED_TRACE(mode == TFbArrayMode::Block ? "block" : "per row");
        Exec({"RECREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, V NUMERIC(9,2), D DATE)"});
        TFbConnection c(Options());
        c.SetArrayMode(mode);
        const int n = 300;
        TFbParams p;
        p.Add(QStringLiteral("ID"));
        p.Add(QStringLiteral("V"));
        p.Add(QStringLiteral("D"));
        p.SetArraySize(n);
        for (int i = 0; i < n; ++i) {
            p[0].SetValue(TFbValue::FromInt(i + 1), i);
            p[1].SetValue(TFbValue::FromString(QStringLiteral("%1.25").arg(i)), i);
            p[2].SetValue(TFbValue::FromString(QStringLiteral("2025-01-02")), i);
        }
        const QString insert = QStringLiteral("INSERT INTO T (ID, V, D) VALUES (:ID, :V, :D)");
        // A value that cannot be converted, in row 137 of a number and in row 211 of a date.
        for (const auto &[row, param, text] : {std::tuple{137, 1, "12,5x"}, std::tuple{211, 2, "amanhã"}}) {
            TFbParams bad = p;
            bad[param].SetValue(TFbValue::FromString(QString::fromUtf8(text)), row);
            try {
                c.ExecuteArray(insert, bad);
                ADD_FAILURE() << row;
            } catch (const EFbError &e) {
                EXPECT_EQ(e.RowIndex(), row) << e.what();
                EXPECT_EQ(e.ParamName(), param == 1 ? "V" : "D");
                EXPECT_EQ(e.SQL(), insert);
            }
            EXPECT_EQ(Column(QStringLiteral("SELECT COUNT(*) FROM T")), std::vector<QString>{QStringLiteral("0")});
        }
        // A block whose text cannot be prepared (too many tables for one request) runs row by row,
        // which names the failing row.
        TFbParams ids;
        ids.Add(QStringLiteral("ID"));
        ids.SetArraySize(n);
        for (int i = 0; i < n; ++i) ids[0].SetValue(TFbValue::FromInt(i + 1), i);
        ids[0].SetValue(TFbValue::FromInt(1), 250);
        const QString wide = QStringLiteral(
            "INSERT INTO T (ID) SELECT CAST(:ID AS INTEGER) FROM RDB$DATABASE A CROSS JOIN RDB$DATABASE B "
            "CROSS JOIN RDB$DATABASE C CROSS JOIN RDB$DATABASE D CROSS JOIN RDB$DATABASE E");
        try {
            c.ExecuteArray(wide, ids);
            ADD_FAILURE();
        } catch (const EFbError &e) {
            EXPECT_EQ(e.RowIndex(), 250) << e.what();
            EXPECT_EQ(e.Kind(), TFbErrorKind::UniqueKey) << e.what();
        }
        ids[0].SetValue(TFbValue::FromInt(251), 250);
        EXPECT_EQ(c.ExecuteArray(wide, ids), n);
    }
}

TEST_F(FbStatementTest, ACommitFailureIsReportedWithoutARowAndLeavesTheTransactionOpen)
{
    Exec({"CREATE TABLE T (ID INTEGER, V INTEGER)", "INSERT INTO T VALUES (1, 5)", "INSERT INTO T VALUES (2, 5)"});
    TFbConnection c(Options());
    // A unique index over duplicates is built when its transaction commits: the commit fails.
    try {
        c.ExecuteArray(QStringLiteral("CREATE UNIQUE INDEX IX_T_V ON T (V)"), TFbParams());
        FAIL();
    } catch (const EFbError &e) {
        EXPECT_EQ(e.RowIndex(), -1) << e.what();
        EXPECT_EQ(e.Kind(), TFbErrorKind::UniqueKey) << e.what();
    }
    c.StartTransaction();
    c.ExecSQL(QStringLiteral("INSERT INTO T VALUES (3, 6)"));
    c.ExecSQL(QStringLiteral("CREATE UNIQUE INDEX IX_T_V ON T (V)"));
    EXPECT_THROW(c.Commit(), EFbError);
    EXPECT_TRUE(c.InTransaction());
    c.Rollback();
    EXPECT_FALSE(c.InTransaction());
    EXPECT_EQ(Column(QStringLiteral("SELECT COUNT(*) FROM T")), std::vector<QString>{QStringLiteral("2")});
}

TEST_F(FbStatementTest, AFailureWhileReadingMetadataLeavesTheStatementUnprepared)
{
    Exec({"CREATE TABLE T (ID INTEGER, NOME VARCHAR(10))"});
    TFbConnection c(Options());
    TFbStatement st(c, QStringLiteral("INSERT INTO T (ID, NOME) VALUES (:ID, :NOME) RETURNING ID"));
    TFbParams p = One("ID", TFbValue::FromInt(7));
    p.Add(QStringLiteral("NOME")).SetAsString(QStringLiteral("sete"));
    TestHooks::FailNextMetadataRead();
    EXPECT_THROW(st.Execute(p), Exception);
    TFbResult r;
    EXPECT_EQ(st.Execute(p, &r), 1);  // prepared again, with its metadata
    ASSERT_EQ(r.Rows.size(), 1u);
    EXPECT_EQ(r.Rows[0][0].AsInt64(), 7);
    EXPECT_EQ(Column(QStringLiteral("SELECT ID || NOME FROM T")), std::vector<QString>{QStringLiteral("7sete")});
}

TEST_F(FbStatementTest, AConfiguredClientLibraryThatDoesNotLoadRaises)
{
    TFbConnectOptions o = Options();
    struct Case {
        QString File;
        QByteArray Bytes;  // written when not empty
    };
    const Case cases[] = {
        {TempFile(QStringLiteral("libfbclient-broken.so")), QByteArray("not a shared object")},
        {QStringLiteral("/usr/lib/x86_64-linux-gnu/libz.so.1"), {}},  // loads, but is no client library
    };
    for (const Case &k : cases) {
        if (!k.Bytes.isEmpty()) WriteFile(QStringLiteral("libfbclient-broken.so"), k.Bytes);
        if (!QFile::exists(k.File)) continue;
        o.VendorLib = k.File;
        TFbConnection c(o);
        try {
            c.Open();
            ADD_FAILURE() << k.File.toStdString();
        } catch (const Exception &e) {
            EXPECT_TRUE(e.Message().contains(k.File)) << e.what();
        }
        EXPECT_FALSE(c.Connected());
    }
}

TEST_F(FbStatementTest, MissingObjectsAndTooManyRowsHaveTheirKinds)
{
    Exec({"CREATE TABLE T (ID INTEGER)", "INSERT INTO T VALUES (1)", "INSERT INTO T VALUES (2)"});
    TFbConnection c(Options());
    struct Case {
        const char *Sql;
        TFbErrorKind Kind;
        int64_t Code;
    };
    const Case cases[] = {
        {"SELECT GEN_ID(NO_SUCH_SEQ, 1) FROM RDB$DATABASE", TFbErrorKind::ObjectMissing, 335544463},
        {"DROP TABLE NO_SUCH_TABLE", TFbErrorKind::ObjectMissing, 336397206},
        {"ALTER TABLE NO_SUCH_TABLE ADD X INTEGER", TFbErrorKind::ObjectMissing, 336397206},
        {"SELECT NO_SUCH_FUNCTION(1) FROM RDB$DATABASE", TFbErrorKind::ObjectMissing, 335544586},
        {"DROP INDEX NO_SUCH_INDEX", TFbErrorKind::ObjectMissing, 336068656},
        {"SELECT (SELECT ID FROM T) FROM RDB$DATABASE", TFbErrorKind::TooManyRows, 335544652},
    };
    for (const Case &k : cases) {
        try {
            c.ExecSQL(QString::fromUtf8(k.Sql));
            ADD_FAILURE() << k.Sql;
        } catch (const EFbError &e) {
            EXPECT_EQ(e.Kind(), k.Kind) << k.Sql << " " << e.what();
            bool found = false;
            for (const TFbErrorItem &item : e.Items()) found = found || item.Code == k.Code;
            EXPECT_TRUE(found) << k.Sql << " " << e.what();
        }
    }
}

TEST_F(FbStatementTest, ACreatedLocalFileIsReadableByItsOwnerOnly)
{
    TFbConnectOptions o = Options();
    o.Database = TempFile(QStringLiteral("local.dat"));
    o.OpenOrCreate = true;
    TFbConnection c(o);
    c.Open();
    const QFileDevice::Permissions perms = QFile::permissions(o.Database);
    EXPECT_TRUE(perms.testFlags(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    EXPECT_EQ(perms & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther),
              QFileDevice::Permissions());
}

// NULL reaches the database as NULL for every parameter type: untyped, typed (a cleared value of a
// known kind), in a single execution and in both array modes.
TEST_F(FbStatementTest, NullForEveryParameterType)
{
    const std::vector<std::pair<const char *, TFbValue>> columns = {
        {"SM SMALLINT", TFbValue::FromInt(1)},
        {"IT INTEGER", TFbValue::FromInt(2)},
        {"BI BIGINT", TFbValue::FromInt(3)},
        {"N2 NUMERIC(9,2)", TFbValue::FromCurrency(Currency::FromInt(4))},
        {"N6 NUMERIC(18,6)", TFbValue::FromInt(5, 6)},
        {"DB DOUBLE PRECISION", TFbValue::FromDouble(6)},
        {"FL FLOAT", TFbValue::FromDouble(7)},
        {"CH CHAR(3)", TFbValue::FromString(QStringLiteral("x"))},
        {"VC VARCHAR(10)", TFbValue::FromString(QStringLiteral("y"))},
        {"OC VARCHAR(4) CHARACTER SET OCTETS", TFbValue::FromBytes(QByteArray("\x01", 1))},
        {"DT DATE", TFbValue::FromDate(Rtl::EncodeDate(2025, 1, 2))},
        {"TM TIME", TFbValue::FromTime(Rtl::EncodeTime(1, 2, 3, 0))},
        {"TS TIMESTAMP", TFbValue::FromTimestamp(Rtl::EncodeDate(2025, 1, 2))},
        {"BO BOOLEAN", TFbValue::FromBool(false)},
        {"TB BLOB SUB_TYPE TEXT", TFbValue::FromString(QStringLiteral("t"))},
        {"BB BLOB SUB_TYPE BINARY", TFbValue::FromBytes(QByteArray("b"))},
    };
    QStringList defs, names, markers, allNull;
    for (const auto &[def, value] : columns) {
        const QString name = QString::fromUtf8(def).section(QLatin1Char(' '), 0, 0);
        defs << QString::fromUtf8(def);
        names << name;
        markers << QLatin1Char(':') + name;
        allNull << name + QStringLiteral(" IS NULL");
    }
    Exec({QStringLiteral("CREATE TABLE T (ID INTEGER, %1)").arg(defs.join(QStringLiteral(", ")))});
    const QString insert =
        QStringLiteral("INSERT INTO T (ID, %1) VALUES (:ID, %2)").arg(names.join(QStringLiteral(", ")), markers.join(QStringLiteral(", ")));
    TFbConnection c(Options());

    // Row 1: untyped NULLs; row 2: typed NULLs; then arrays where every other row is NULL.
    for (bool typed : {false, true}) {
        TFbParams p = One("ID", TFbValue::FromInt(typed ? 2 : 1));
        for (size_t i = 0; i < columns.size(); ++i) {
            TFbParam &param = p.Add(names[qsizetype(i)]);
            if (typed) {
                param.SetValue(columns[i].second);
                param.Clear();
                EXPECT_EQ(param.DataType(), columns[i].second.Kind());
            }
        }
        EXPECT_EQ(c.Execute(insert, p), 1);
    }
    int nextId = 100;
    for (TFbArrayMode mode : {TFbArrayMode::PerRow, TFbArrayMode::Block}) {
        c.SetArrayMode(mode);
        const int n = 10;
        TFbParams p;
        p.Add(QStringLiteral("ID"));
        for (const QString &name : names) p.Add(name);
        p.SetArraySize(n);
        for (int r = 0; r < n; ++r) {
            p[0].SetValue(TFbValue::FromInt(nextId + r), r);
            if (r % 2 == 0) continue;  // NULL everywhere
            for (size_t i = 0; i < columns.size(); ++i) p[int(i) + 1].SetValue(columns[i].second, r);
        }
        EXPECT_EQ(c.ExecuteArray(insert, p), n);
        nextId += 100;
    }
    const QString where = allNull.join(QStringLiteral(" AND "));
    EXPECT_EQ(Column(QStringLiteral("SELECT LIST(ID, ',') FROM (SELECT ID FROM T WHERE %1 ORDER BY ID)").arg(where)),
              std::vector<QString>{QStringLiteral("1,2,100,102,104,106,108,200,202,204,206,208")});
    QStringList noneNull;
    for (const QString &name : names) noneNull << name + QStringLiteral(" IS NOT NULL");
    EXPECT_EQ(Column(QStringLiteral("SELECT COUNT(*) FROM T WHERE %1").arg(noneNull.join(QStringLiteral(" AND ")))),
              std::vector<QString>{QStringLiteral("10")});
    // And NULL comes back as NULL cells.
    const TFbResult r = c.OpenQuery(QStringLiteral("SELECT * FROM T WHERE ID = 2"));
    ASSERT_EQ(r.Rows.size(), 1u);
    for (size_t i = 1; i < r.Rows[0].size(); ++i) EXPECT_TRUE(r.Rows[0][i].IsNull()) << r.Columns[i].Name.toStdString();
}

// A UTF8 attachment sends and reads text as UTF-8, so characters outside CP1252 survive in UTF8
// columns and CP1252 ones in WIN1252 columns.
TEST_F(FbStatementTest, Utf8AttachmentKeepsEveryCharacter)
{
    Exec({"CREATE TABLE T (ID INTEGER, U VARCHAR(12) CHARACTER SET UTF8, W VARCHAR(12), "
          "UB BLOB SUB_TYPE TEXT CHARACTER SET UTF8)"});
    TFbConnectOptions o = Options();
    o.CharacterSet = QStringLiteral("UTF8");
    TFbConnection c(o);
    const QString wide = QStringLiteral("Ação ✓ 中文 ž€");
    const QString latin = QStringLiteral("Peça ‘€’ Ñ");
    for (TFbArrayMode mode : {TFbArrayMode::PerRow, TFbArrayMode::Block}) {
        c.SetArrayMode(mode);
        TFbParams p;
        p.Add(QStringLiteral("ID"));
        p.Add(QStringLiteral("U"));
        p.Add(QStringLiteral("W"));
        p.Add(QStringLiteral("UB"));
        p.SetArraySize(3);
        for (int r = 0; r < 3; ++r) {
            p[0].SetValue(TFbValue::FromInt(mode == TFbArrayMode::Block ? 10 + r : r), r);
            p[1].SetValue(TFbValue::FromString(wide + QStringLiteral("çççç")), r);  // cut at 12 characters
            p[2].SetValue(TFbValue::FromString(latin), r);
            p[3].SetValue(TFbValue::FromString(wide.repeated(1000)), r);
        }
        EXPECT_EQ(c.ExecuteArray(QStringLiteral("INSERT INTO T VALUES (:ID, :U, :W, :UB)"), p), 3);
    }
    const TFbResult r = c.OpenQuery(QStringLiteral("SELECT U, W, UB, CHAR_LENGTH(U), OCTET_LENGTH(U) FROM T"));
    ASSERT_EQ(r.Rows.size(), 6u);
    for (const TFbRow &row : r.Rows) {
        EXPECT_EQ(row[0].AsString(), wide.left(12));
        EXPECT_EQ(row[1].AsString(), latin);
        EXPECT_EQ(row[2].AsString(), wide.repeated(1000));
        EXPECT_EQ(row[3].AsInt64(), 12);
        EXPECT_EQ(row[4].AsInt64(), wide.left(12).toUtf8().size());
    }
    // What a WIN1252 attachment reads of the same rows: the CP1252 column unchanged.
    EXPECT_EQ(Column(QStringLiteral("SELECT FIRST 1 W FROM T")), std::vector<QString>{latin});
    // Parameters in the text's WHERE are compared as UTF-8 too.
    EXPECT_EQ(c.OpenQuery(QStringLiteral("SELECT COUNT(*) FROM T WHERE U = :U"), One("U", TFbValue::FromString(wide.left(12))))
                  .Rows[0][0].AsInt64(), 6);
}

// Blobs of any size (and NULL) in both array modes.
TEST_F(FbStatementTest, BlobsInArrayExecution)
{
    Exec({"CREATE TABLE T (ID INTEGER, TB BLOB SUB_TYPE TEXT, BB BLOB SUB_TYPE BINARY)"});
    TFbConnection c(Options());
    auto text = [](int r) { return QStringLiteral("Peça nº %1 ").arg(r).repeated(r % 3 == 0 ? 5000 : 1); };
    auto bytes = [](int r) {
        QByteArray b(r % 4 == 0 ? 100000 : 17, '\0');
        for (qsizetype i = 0; i < b.size(); ++i) b[i] = char((i * 7 + r) & 0xFF);
        return b;
    };
    const int n = 40;
    int first = 0;
    for (TFbArrayMode mode : {TFbArrayMode::PerRow, TFbArrayMode::Block}) {
        c.SetArrayMode(mode);
        TFbParams p;
        p.Add(QStringLiteral("ID"));
        p.Add(QStringLiteral("TB"));
        p.Add(QStringLiteral("BB"));
        p.SetArraySize(n);
        for (int r = 0; r < n; ++r) {
            p[0].SetValue(TFbValue::FromInt(first + r), r);
            if (r % 5 != 4) p[1].SetValue(TFbValue::FromString(text(r)), r);
            if (r % 5 != 3) p[2].SetValue(TFbValue::FromBytes(bytes(r)), r);
        }
        EXPECT_EQ(c.ExecuteArray(QStringLiteral("INSERT INTO T VALUES (:ID, :TB, :BB)"), p), n);
        first += 1000;
    }
    const TFbResult r = c.OpenQuery(QStringLiteral("SELECT ID, TB, BB FROM T ORDER BY ID"));
    ASSERT_EQ(r.Rows.size(), size_t(2 * n));
    for (const TFbRow &row : r.Rows) {
        const int id = int(row[0].AsInt64() % 1000);
        SCOPED_TRACE(row[0].AsInt64());
        if (id % 5 == 4) EXPECT_TRUE(row[1].IsNull());
        else EXPECT_EQ(row[1].AsString(), text(id));
        if (id % 5 == 3) EXPECT_TRUE(row[2].IsNull());
        else EXPECT_EQ(row[2].AsBytes(), bytes(id));
    }
}
