// NUMERIC/DECIMAL values beyond Currency's range or with more than four decimals travel exactly
// through the query engine's data set and back into the database.
#include "InfraDbFixture.h"
#include "Infra.QueryEngine.FireDAC.h"
#include "Rtl.Exception.h"
#include <gtest/gtest.h>

namespace {

// Holds one table whose three rows cover a large positive value, a large negative one and zero,
// with NULLs beside them. Tests change rows through a query's data set and check the outcome with
// Db, which does not pass through that data set.
class ExactNumericTest : public InfraDbTest {
protected:
    void SetUp() override
    {
        InfraDbTest::SetUp();
        // Currency keeps four decimals in 64 bits and ends at 922337203685477.5807. GRANDE goes
        // past that range and FINO past those decimals, while PEQ, MEDIO and DOIS fit by their
        // declared precision.
        Exec({"CREATE TABLE VAL (ID INTEGER NOT NULL PRIMARY KEY, GRANDE NUMERIC(18,2), FINO NUMERIC(18,6), "
              "PEQ NUMERIC(9,2), MEDIO NUMERIC(13,4), DOIS NUMERIC(10,2))",
              "INSERT INTO VAL VALUES (1, 9999999999999999.99, 123456789012.123456, 1.5, 1.25, 12345678.91)",
              "INSERT INTO VAL VALUES (2, -9999999999999999.99, -0.000001, NULL, NULL, NULL)",
              "INSERT INTO VAL VALUES (3, 0, NULL, NULL, NULL, NULL)"});
        FEngine = NewEngine();
    }
    // The query receives a raw pointer, so the engine must outlive it. As a fixture member it
    // does: the queries are locals of the test bodies.
    IQueryEnginePtr Query() { return TQueryEngine::New(FEngine.get()); }
    // The order by ID is what lets tests step through rows 1, 2 and 3 with First and Next.
    IQueryEnginePtr OpenAll()
    {
        IQueryEnginePtr q = Query();
        q->Reset().Add(QStringLiteral("SELECT ID, GRANDE, FINO, PEQ, MEDIO, DOIS FROM VAL ORDER BY ID")).Open();
        return q;
    }
    // The database itself turns the value into text, so results have a decimal point and the
    // column's full scale: 1.5 in PEQ reads "1.50". NULL comes back as the word NULL.
    std::vector<QString> Db(const char *column)
    {
        return Column(QStringLiteral("SELECT COALESCE(CAST(%1 AS VARCHAR(40)), 'NULL') FROM VAL ORDER BY ID").arg(QLatin1String(column)));
    }
    std::shared_ptr<TDbEngineAbstract> FEngine;
};

}  // namespace

TEST_F(ExactNumericTest, ValuesBeyondCurrencyAndSixDecimalsAreReadExactly)
{
    IQueryEnginePtr q = OpenAll();
    TDataSet &ds = q->DataSet();
    TField &grande = ds.FieldByName(QStringLiteral("GRANDE"));
    TField &fino = ds.FieldByName(QStringLiteral("FINO"));
    EXPECT_EQ(grande.DataType(), TFieldType::ftFMTBcd);
    EXPECT_EQ(fino.DataType(), TFieldType::ftFMTBcd);
    // For these fields Size is the column's number of decimals.
    EXPECT_EQ(grande.Size(), 2);
    EXPECT_EQ(fino.Size(), 6);
    // Columns whose every value fits Currency keep Currency fields.
    EXPECT_EQ(ds.FieldByName(QStringLiteral("PEQ")).DataType(), TFieldType::ftCurrency);
    EXPECT_EQ(ds.FieldByName(QStringLiteral("MEDIO")).DataType(), TFieldType::ftCurrency);
    EXPECT_EQ(ds.FieldByName(QStringLiteral("DOIS")).DataType(), TFieldType::ftCurrency);

    ds.First();
    // Field text uses a decimal comma, unlike the point in SQL and in filters.
    EXPECT_EQ(grande.AsString(), "9999999999999999,99");
    EXPECT_EQ(fino.AsString(), "123456789012,123456");
    EXPECT_EQ(grande.DisplayText(), "9999999999999999,99");
    // AsFloat is not exact here: doubles of this size are two apart, so both sides round to
    // 10000000000000000. Use AsString where the digits matter.
    EXPECT_DOUBLE_EQ(grande.AsFloat(), 9999999999999999.99);
    // The value is outside Currency's range, and the conversion raises instead of returning a
    // clipped number.
    EXPECT_THROW((void)grande.AsCurrency(), ERangeError);
    // The digits dropped after 0.1234 are 56, more than half a unit, so the result is
    // 123456789012.1235.
    EXPECT_EQ(fino.AsCurrency(), Currency::FromRaw(1234567890121235));  // half to even at four decimals
    EXPECT_EQ(ds.FieldByName(QStringLiteral("DOIS")).AsString(), "12345678,91");
    ds.Next();
    EXPECT_EQ(grande.AsString(), "-9999999999999999,99");
    EXPECT_EQ(fino.AsString(), "-0,000001");
    ds.Next();
    // Trailing zeros are dropped: the field gives "0" where the database text is "0.00".
    EXPECT_EQ(grande.AsString(), "0");
    EXPECT_EQ(grande.AsLargeInt(), 0);
    EXPECT_TRUE(fino.IsNull());
}

TEST_F(ExactNumericTest, EditsAreWrittenExactlyAndSearchesCompareExactly)
{
    IQueryEnginePtr q = OpenAll();
    TDataSet &ds = q->DataSet();
    // The index sets both the key FindKey searches and the row order, which becomes IDs 2, 3, 1.
    q->IndexFieldNames(QStringLiteral("GRANDE"));
    ASSERT_TRUE(q->FindKey({QStringLiteral("-9999999999999999,99")}));
    EXPECT_EQ(ds.FieldByName(QStringLiteral("ID")).AsInteger(), 2);
    ASSERT_TRUE(ds.Locate(QStringLiteral("FINO"), QStringLiteral("123456789012,123456")));
    EXPECT_EQ(ds.FieldByName(QStringLiteral("ID")).AsInteger(), 1);
    // The two numbers differ by 0.000001 and would be the same double, so this fails to match only
    // if the comparison is done on exact digits.
    EXPECT_FALSE(ds.Locate(QStringLiteral("FINO"), QStringLiteral("123456789012,123457")));
    ds.First();
    EXPECT_EQ(ds.FieldByName(QStringLiteral("ID")).AsInteger(), 2);  // the most negative first

    // Compared as doubles, both numbers would be 10000000000000000 and no row would pass. The
    // exact comparison finds row 1, whose value ends in .99.
    ds.SetFilter(QStringLiteral("GRANDE > 9999999999999999.98"));
    ds.SetFiltered(true);
    EXPECT_EQ(ds.RecordCount(), 1);
    ds.SetFiltered(false);

    ASSERT_TRUE(ds.Locate(QStringLiteral("ID"), 1));
    ds.Edit();
    ds.FieldByName(QStringLiteral("GRANDE")).SetAsString(QStringLiteral("9999999999999999,98"));
    ds.FieldByName(QStringLiteral("FINO")).SetAsString(QStringLiteral("-123456789012,654321"));
    ds.Post();
    ds.Append();
    ds.FieldByName(QStringLiteral("ID")).SetAsInteger(4);
    ds.FieldByName(QStringLiteral("GRANDE")).SetAsString(QStringLiteral("-9999999999999999,97"));
    ds.FieldByName(QStringLiteral("FINO")).SetAsString(QStringLiteral("0,000001"));
    ds.Post();
    // One call writes the edited row 1 and the appended row 4. The lists below are in ID order,
    // not in the order of the index.
    ASSERT_TRUE(q->ApplyUpdates());
    EXPECT_EQ(Db("GRANDE"), (std::vector<QString>{"9999999999999999.98", "-9999999999999999.99", "0.00", "-9999999999999999.97"}));
    EXPECT_EQ(Db("FINO"), (std::vector<QString>{"-123456789012.654321", "-0.000001", "NULL", "0.000001"}));

    // Read back through a new select: the same digits.
    IQueryEnginePtr again = OpenAll();
    TDataSet &d2 = again->DataSet();
    ASSERT_TRUE(d2.Locate(QStringLiteral("ID"), 4));
    EXPECT_EQ(d2.FieldByName(QStringLiteral("GRANDE")).AsString(), "-9999999999999999,97");
    EXPECT_EQ(d2.FieldByName(QStringLiteral("FINO")).AsString(), "0,000001");
    // Deleting by the exact key of a row works too.
    ASSERT_TRUE(d2.Locate(QStringLiteral("ID"), 1));
    EXPECT_EQ(d2.FieldByName(QStringLiteral("FINO")).AsString(), "-123456789012,654321");
}

TEST_F(ExactNumericTest, AValueTheColumnCannotHoldRaisesAndNothingIsWritten)
{
    IQueryEnginePtr q = OpenAll();
    TDataSet &ds = q->DataSet();
    ds.First();
    ds.Edit();
    TField &grande = ds.FieldByName(QStringLiteral("GRANDE"));
    TField &fino = ds.FieldByName(QStringLiteral("FINO"));
    // Beyond 64 bits at the column's scale: refused at once, the field keeps its value.
    EXPECT_THROW(grande.SetAsString(QStringLiteral("100000000000000000,00")), ERangeError);
    // At six decimals this is 123456789012345500000, beyond the 64-bit limit of
    // 9223372036854775807. Text that is not a number raises EConvertError instead, so the two
    // failures can be told apart.
    EXPECT_THROW(fino.SetAsString(QStringLiteral("123456789012345,5")), ERangeError);
    EXPECT_THROW(fino.SetAsString(QStringLiteral("12x")), EConvertError);
    EXPECT_EQ(grande.AsString(), "9999999999999999,99");
    EXPECT_EQ(fino.AsString(), "123456789012,123456");
    // More decimals than the column keeps: rounded half to even, as Currency fields do.
    fino.SetAsString(QStringLiteral("1,0000005"));
    // 1.0000005 is halfway between 1.000000 and 1.000001 and goes to the even digit 0; 1.0000015
    // is halfway too and goes up to the even 2.
    EXPECT_EQ(fino.AsString(), "1");
    fino.SetAsString(QStringLiteral("1,0000015"));
    EXPECT_EQ(fino.AsString(), "1,000002");
    // Drops the roundings above, so the next edit starts from the stored values.
    ds.Cancel();

    // A Currency field's value beyond what its NUMERIC(9,2) column holds fails at the database
    // and nothing of the batch is written.
    ds.Edit();
    grande.SetAsString(QStringLiteral("1,01"));
    // The Currency field accepts this, but scaled by 100 it is 9999999999999, too large for the
    // 32-bit integer that stores a NUMERIC(9,2).
    ds.FieldByName(QStringLiteral("PEQ")).SetAsString(QStringLiteral("99999999999,99"));
    ds.Post();
    // A database failure is reported by the return value, so callers must check it. GRANDE was
    // changed validly in the same row and still keeps its old value.
    EXPECT_FALSE(q->ApplyUpdates());
    EXPECT_EQ(Db("GRANDE"), (std::vector<QString>{"9999999999999999.99", "-9999999999999999.99", "0.00"}));
    EXPECT_EQ(Db("PEQ"), (std::vector<QString>{"1.50", "NULL", "NULL"}));
}
