// Exact decimal (FMTBcd) fields: conversions, order, searches, filters, the grid model's text and
// the data-set stream, all without passing through a double.
#include "Ds.DataSet.h"
#include "Ds.DataSetModel.h"
#include "Ds.Stream.h"
#include "QtPrinters.h"
#include <gtest/gtest.h>

namespace {

// Builds four rows that doubles cannot keep apart: V of rows 1 and 3 differs by one cent at 16
// integer digits, where neighbouring doubles lie 2 apart. The last argument of AddFieldDef is the
// number of decimals, and empty text becomes NULL in row 4.
void Make(TDataSet &ds)
{
    ds.AddFieldDef(QStringLiteral("ID"), TFieldType::ftInteger)
        .AddFieldDef(QStringLiteral("V"), TFieldType::ftFMTBcd, 2)
        .AddFieldDef(QStringLiteral("F"), TFieldType::ftFMTBcd, 6);
    ds.CreateDataSet();
    const struct {
        int Id;
        const char *V, *F;
    } rows[] = {
        {1, "9999999999999999,99", "123456789012,123456"},
        {2, "-9999999999999999,99", "-0,000001"},
        {3, "9999999999999999,98", "0"},
        {4, "", ""},
    };
    for (const auto &r : rows) {
        ds.Append();
        ds.FieldByName(QStringLiteral("ID")).SetAsInteger(r.Id);
        ds.FieldByName(QStringLiteral("V")).SetAsString(QString::fromLatin1(r.V));
        ds.FieldByName(QStringLiteral("F")).SetAsString(QString::fromLatin1(r.F));
        ds.Post();
    }
}

}  // namespace

TEST(DataSetBcdTest, ConversionsAreExactOrRaise)
{
    TDataSet ds;
    Make(ds);
    ds.First();
    TField &v = ds.FieldByName(QStringLiteral("V"));
    TField &f = ds.FieldByName(QStringLiteral("F"));
    EXPECT_EQ(FieldTypeName(v.DataType()), "FMTBcd");
    EXPECT_EQ(v.AsString(), "9999999999999999,99");
    // A TBcd is an unscaled integer with its count of decimals: 999999999999999999 and 2 give
    // 9999999999999999,99.
    EXPECT_EQ(v.AsBcd(), (TBcd{999999999999999999, 2}));
    EXPECT_EQ(v.AsLargeInt(), 10000000000000000);  // half to even
    // Currency keeps four decimals in 64 bits and ends near 922 trillion, far below this value; a
    // 32-bit integer ends sooner still. Both raise instead of truncating.
    EXPECT_THROW((void)v.AsCurrency(), ERangeError);
    EXPECT_THROW((void)v.AsInteger(), ERangeError);
    EXPECT_DOUBLE_EQ(f.AsFloat(), 123456789012.123456);
    // The variant keeps the exact value and still gives a double and the text.
    const QVariant var = f.AsVariant();
    EXPECT_EQ(var.value<TBcd>(), (TBcd{123456789012123456, 6}));
    EXPECT_DOUBLE_EQ(var.toDouble(), 123456789012.123456);
    EXPECT_EQ(var.toString(), "123456789012,123456");
    EXPECT_EQ(var.toLongLong(), 123456789012);

    // The field is written only while its record is in edit mode; Cancel at the end drops these
    // writes.
    ds.Edit();
    // Whatever the source, the value lands exact at the field's scale.
    const struct {
        QVariant In;
        const char *Out;
    } cases[] = {
        {QVariant(QStringLiteral(" -12,5 ")), "-12,5"},
        {QVariant(0.1), "0,1"},
        {QVariant(qlonglong(123456789012)), "123456789012"},
        {QVariant::fromValue(Currency::FromRaw(-15)), "-0,0015"},
        {QVariant::fromValue(TBcd{1, 18}), "0"},                   // below the scale: rounds
        {QVariant::fromValue(TBcd{5000000000005, 18}), "0,000005"},  // half to even
        {QVariant::fromValue(TBcd{15000000000005, 18}), "0,000015"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Out);
        f.SetAsVariant(c.In);
        EXPECT_EQ(f.AsString(), QString::fromLatin1(c.Out));
    }
    // Raw Currency counts ten-thousandths, hence the four decimals; the text omits the two
    // trailing zeros of a six-decimal field.
    f.SetAsCurrency(Currency::FromRaw(922337203685477));
    EXPECT_EQ(f.AsString(), "92233720368,5477");
    // Times 10^6 this is 9223372036854000000, just under the 64-bit limit of 9223372036854775807;
    // one more passes it.
    f.SetAsLargeInt(9223372036854);
    EXPECT_EQ(f.AsString(), "9223372036854");
    EXPECT_THROW(f.SetAsLargeInt(9223372036855), ERangeError);  // beyond 64 bits at six decimals
    // Text takes a decimal comma, but neither grouping dots nor an exponent.
    EXPECT_THROW(f.SetAsString(QStringLiteral("1.000,5")), EConvertError);
    EXPECT_THROW(f.SetAsString(QStringLiteral("1e5")), EConvertError);
    EXPECT_THROW(v.SetAsFloat(1e300), ERangeError);
    EXPECT_EQ(f.AsString(), "9223372036854");  // a refused value leaves the old one
    f.SetAsString(QStringLiteral("  "));
    EXPECT_TRUE(f.IsNull());
    ds.Cancel();
    EXPECT_THROW(TDataSet().AddFieldDef(QStringLiteral("X"), TFieldType::ftFMTBcd, 19), EDatabaseError);
}

TEST(DataSetBcdTest, OrderSearchesAndFiltersCompareExactly)
{
    TDataSet ds;
    Make(ds);
    ds.SetIndexFieldNames(QStringLiteral("V"));
    std::vector<int> ids;
    for (ds.First(); !ds.Eof(); ds.Next())
        ids.push_back(ds.FieldByName(QStringLiteral("ID")).AsInteger());
    EXPECT_EQ(ids, (std::vector<int>{4, 2, 3, 1}));  // null first; 16 digits apart by one cent
    // FindKey searches the current index, V here, while Locate names its own field. The key one
    // cent lower is in no row and must not settle for a neighbour.
    ASSERT_TRUE(ds.FindKey({QStringLiteral("9999999999999999,98")}));
    EXPECT_EQ(ds.FieldByName(QStringLiteral("ID")).AsInteger(), 3);
    EXPECT_FALSE(ds.FindKey({QStringLiteral("9999999999999999,97")}));
    ASSERT_TRUE(ds.Locate(QStringLiteral("F"), QVariant::fromValue(TBcd{-1, 6})));
    EXPECT_EQ(ds.FieldByName(QStringLiteral("ID")).AsInteger(), 2);
    ASSERT_TRUE(ds.Locate(QStringLiteral("F"), QStringLiteral("123456789012,123456")));
    EXPECT_EQ(ds.FieldByName(QStringLiteral("ID")).AsInteger(), 1);

    const struct {
        const char *Filter;
        int Count;
    } filters[] = {
        {"V > 9999999999999999.98", 1},   {"V >= 9999999999999999.98", 2}, {"V = 9999999999999999.990", 1},
        {"V < 0", 1},                      {"F = 0.000000", 1},             {"F < -0.0000005", 1},
        {"F > 123456789012.1234559", 1},   {"V < 100000000000000000000000", 3}, {"F = '-0,000001'", 1},
    };
    // Filter numbers use a point, the quoted value a comma. The NULL row passes none of these
    // filters, so even the limit of 10^23, itself beyond 64 bits, gives 3. F < -0.0000005 is finer
    // than the field and must not be rounded: -0,000001 lies below it.
    for (const auto &c : filters) {
        SCOPED_TRACE(c.Filter);
        ds.SetFilter(QString::fromLatin1(c.Filter));
        ds.SetFiltered(true);
        EXPECT_EQ(ds.RecordCount(), c.Count);
    }
}

// A key the field's scale cannot hold is in no row; FindNearest puts it between its neighbours.
TEST(DataSetBcdTest, AKeyBeyondTheFieldsScaleMatchesNoRow)
{
    TDataSet ds;
    ds.AddFieldDef(QStringLiteral("ID"), TFieldType::ftInteger).AddFieldDef(QStringLiteral("V"), TFieldType::ftFMTBcd, 2);
    ds.CreateDataSet();
    for (int i = 0; i < 3; ++i) {
        ds.Append();
        ds.FieldByName(QStringLiteral("ID")).SetAsInteger(i);
        ds.FieldByName(QStringLiteral("V")).SetAsString(QStringLiteral("1,0%1").arg(i));
        ds.Post();
    }
    auto at = [&] { return ds.FieldByName(QStringLiteral("V")).AsString(); };
    // None equals 1,00, 1,01 or 1,02, yet each would hit a row if rounded to two decimals first:
    // 1.0000001 would become 1,00.
    const QVariant inexact[] = {1.005, 1.015, 1.0000001, QStringLiteral("1,005"), QVariant::fromValue(TBcd{1015, 3})};
    // Runs without an index and then on V; FindKey needs an index, so it is tried only in the
    // second pass.
    for (const QString &index : {QString(), QStringLiteral("V")}) {
        SCOPED_TRACE(index.toStdString());
        ds.SetIndexFieldNames(index);
        ds.First();
        for (const QVariant &key : inexact) {
            EXPECT_FALSE(ds.Locate(QStringLiteral("V"), key)) << key.toString().toStdString();
            if (!index.isEmpty()) {
                EXPECT_FALSE(ds.FindKey({key})) << key.toString().toStdString();
            }
            // A failed search leaves the cursor where it was, on the first record.
            EXPECT_EQ(ds.RecNo(), 1);
        }
        // Equal values match whatever their form: the double 1.01, or 1,020 with its spare zero.
        ASSERT_TRUE(ds.Locate(QStringLiteral("V"), 1.01));
        EXPECT_EQ(at(), "1,01");
        ASSERT_TRUE(ds.Locate(QStringLiteral("V"), QStringLiteral("1,020")));
        EXPECT_EQ(at(), "1,02");
    }
    // The loop's last pass left the index on V.
    ASSERT_TRUE(ds.FindKey({QVariant::fromValue(TBcd{1010, 3})}));
    EXPECT_EQ(at(), "1,01");
    // Between the neighbours, in either direction, and whatever follows in the key.
    const struct {
        const char *Index;
        QVariantList Key;
        const char *Lands;
    } nearest[] = {
        {"V", {1.005}, "1,01"},         {"V", {1.015}, "1,02"},       {"V", {0.995}, "1"},
        {"V:D", {1.005}, "1"},          {"V:D", {1.015}, "1,01"},     {"V;ID", {1.005, 99}, "1,01"},
        {"V;ID", {1.015, -1}, "1,02"},  {"V:D;ID", {1.015, 99}, "1,01"},
    };
    // FindNearest lands on the first row not before the key in index order, so under V:D,
    // descending, 1.015 gives 1,01. Once V decides, ID must not count: with {1.005, 99}, rounding
    // V up to 1,01 would compare 99 with that row's ID 1 and move on to 1,02.
    for (const auto &c : nearest) {
        ds.SetIndexFieldNames(QString::fromLatin1(c.Index));
        ds.FindNearest(c.Key);
        EXPECT_EQ(at(), c.Lands) << c.Index << " " << c.Key.at(0).toString().toStdString();
    }
}

TEST(DataSetBcdTest, GridModelShowsEveryDigit)
{
    TDataSet ds;
    Make(ds);
    TDataSetModel model(&ds);
    const int col = model.ColumnOf(QStringLiteral("V"));
    // Passed through a double, this value would read 10000000000000000.
    EXPECT_EQ(model.data(model.index(0, col), Qt::DisplayRole).toString(), "9999999999999999,99");
    EXPECT_EQ(model.data(model.index(1, model.ColumnOf(QStringLiteral("F"))), Qt::DisplayRole).toString(), "-0,000001");
    EXPECT_EQ(model.data(model.index(0, col), Qt::TextAlignmentRole).toInt(), int(Qt::AlignRight | Qt::AlignVCenter));
    // A mask of up to four decimals is exact while the value fits Currency.
    ds.FieldByName(QStringLiteral("F")).SetDisplayFormat(QStringLiteral("#,##0.0000"));
    // The mask's comma and point stand for grouping and decimals, shown here as dot and comma.
    // Four decimals turn ,123456 into ,1235.
    EXPECT_EQ(model.data(model.index(0, model.ColumnOf(QStringLiteral("F"))), Qt::DisplayRole).toString(), "123.456.789.012,1235");
}

TEST(DataSetBcdTest, TheStreamCarriesExactDecimalsWithTheirScale)
{
    TDataSet src;
    Make(src);
    // The default options and those with both flags on must carry the same data.
    for (const TCborEncodeOptions opts : {TCborEncodeOptions{}, TCborEncodeOptions{true, true}}) {
        const QByteArray bytes = TCborDataSetEncoder::Encode(src, opts);
        auto dec = TCborDataSetDecoder::New(bytes);
        ASSERT_EQ(dec->Columns().size(), 3u);
        EXPECT_EQ(dec->Columns()[1].DataType, TFieldType::ftFMTBcd);
        EXPECT_EQ(dec->Columns()[2].Size, 6);
        TDataSet dst;
        // The count includes the NULL row. As all 4 rows arrive, ending the loop below on dst
        // still covers every source row.
        EXPECT_EQ(dec->ReadAll(dst), 4);
        src.First();
        // Both sets advance in step. AsVariant holds the exact decimal, so a lost last digit shows
        // where comparing doubles would hide it.
        for (dst.First(); !dst.Eof(); dst.Next(), src.Next())
            for (int i = 0; i < src.FieldCount(); ++i)
                EXPECT_EQ(dst.Fields(i).AsVariant(), src.Fields(i).AsVariant());
    }
}
