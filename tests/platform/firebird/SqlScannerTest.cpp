/*
 * Checks how named parameters in SQL become positional ones: the scanner returns the names in
 * order of appearance and the text with a ? in place of each. A name used twice is listed twice,
 * one entry per ?. Colons inside quotes or backticks, or followed by a space, stay as they are,
 * and a double colon comes out as a single one.
 */
#include "Fb.SqlScanner.h"
#include <gtest/gtest.h>

using namespace Fb;

TEST(SqlScanner, NamesAndRewrittenText)
{
    struct Case {
        const char *Sql;
        QStringList Names;
        const char *Text;
    };
    // An unquoted name runs up to a space, comma, semicolon, closing parenthesis or line break; a
    // tab or + becomes part of it, hence X+1.
    const Case cases[] = {
        {"SELECT 1 FROM RDB$DATABASE", {}, "SELECT 1 FROM RDB$DATABASE"},
        {"WHERE A = :A AND B = :B", {"A", "B"}, "WHERE A = ? AND B = ?"},
        {"WHERE T = '10:30:00' AND X = :X", {"X"}, "WHERE T = '10:30:00' AND X = ?"},
        {"SELECT \"a:b\", `c:d` FROM T WHERE X=:X", {"X"}, "SELECT \"a:b\", `c:d` FROM T WHERE X=?"},
        {"SELECT A::B FROM T", {}, "SELECT A:B FROM T"},
        {"VALUES(:A,:B);", {"A", "B"}, "VALUES(?,?);"},
        {"WHERE (X = :X)", {"X"}, "WHERE (X = ?)"},
        {"WHERE X = :X\r\nAND Y = :Y\nAND Z = :Z", {"X", "Y", "Z"}, "WHERE X = ?\r\nAND Y = ?\nAND Z = ?"},
        {"WHERE X = :X\tAND Y = 1", {"X\tAND"}, "WHERE X = ? Y = 1"},
        {"WHERE X = :X+1", {"X+1"}, "WHERE X = ?"},
        {"WHERE X = :\"my name\" OR Y = :'other'", {"my name", "other"}, "WHERE X = ? OR Y = ?"},
        {"WHERE X = :X OR Z = :X", {"X", "X"}, "WHERE X = ? OR Z = ?"},
        {"SELECT 'it''s :no' FROM T WHERE A=:A", {"A"}, "SELECT 'it''s :no' FROM T WHERE A=?"},
        {"SELECT 'open :quote", {}, "SELECT 'open :quote"},
        {"A : B", {}, "A : B"},
        {"WHERE X = :X", {"X"}, "WHERE X = ?"},
    };
    for (const Case &c : cases) {
        const TFbScannedSql r = ScanSql(QString::fromUtf8(c.Sql));
        EXPECT_EQ(r.Names, c.Names) << c.Sql;
        EXPECT_EQ(r.Text, QString::fromUtf8(c.Text)) << c.Sql;
    }
}
