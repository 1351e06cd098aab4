// Statements against an embedded file: exact numbers, RETURNING, array execution failures, error
// kinds, the client library and the file's permissions.
#include "Fb.Connection.h"
#include "Fb.Error.h"
#include "Fb.TestHooks.h"
#include "FbTestDb.h"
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
