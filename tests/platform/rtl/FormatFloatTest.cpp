/*
 * Runs number masks through FormatFloat, FormatCurr and FormatLargeInt and compares the text
 * exactly. One table holds everyday masks and their rounding, the other the rules for sections,
 * quoted text, optional digits and exponents. The last test covers Currency and 64-bit integers,
 * whose digits would not all survive a trip through double.
 */
#include "Rtl.SysUtils.h"

#include <gtest/gtest.h>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

// A mask, a value and the exact text expected. The mask itself writes '.' for the decimals and ','
// for grouping, while the output has them the other way round: "#,##0.00" turns 1234.5 into
// "1.234,50".
struct TCase {
    QString Mask;
    double Value;
    QString Out;
};

// The masks the programs use, with the Brazilian separators.
const TCase kSystemMasks[] = {
    {u"#,##0.00"_s, 0, u"0,00"_s},
    {u"#,##0.00"_s, 1234.5, u"1.234,50"_s},
    {u"#,##0.00"_s, -1234.5, u"-1.234,50"_s},
    {u"#,##0.00"_s, 1234567.891, u"1.234.567,89"_s},
    {u"#,##0.00"_s, 0.005, u"0,01"_s},       // half away from zero
    {u"#,##0.00"_s, -0.005, u"-0,01"_s},
    {u"#,##0.00"_s, 0.285, u"0,29"_s},       // the double is 0.28499999999999998
    {u"#,##0.00"_s, 1.005, u"1,01"_s},
    {u"#,##0.00"_s, 2.675, u"2,68"_s},
    {u"#,##0.00"_s, 0.001, u"0,00"_s},
    {u"#,##0.00"_s, -0.001, u"0,00"_s},      // no minus on a value that shows as zero
    {u"#,##0.00"_s, 999.995, u"1.000,00"_s},
    {u"###,##0.00"_s, 5, u"5,00"_s},
    {u"###,##0.00"_s, 123456.789, u"123.456,79"_s},
    {u"###,##0.00"_s, 1234567, u"1.234.567,00"_s},
    {u"###,##0.00 %"_s, 5, u"5,00 %"_s},
    {u"###,##0.00 %"_s, 0, u"0,00 %"_s},
    {u"R$ ###,##0.00"_s, 1234.5, u"R$ 1.234,50"_s},
    {u"R$ ###,##0.00"_s, 0, u"R$ 0,00"_s},
    {u"R$ ###,##0.00"_s, -3, u"-R$ 3,00"_s},
    {u"R$ ###,###,##0.00"_s, 1234567.5, u"R$ 1.234.567,50"_s},
    {u"R$ ###,###,##0."_s, 99.9, u"R$ 100"_s},
    {u"#,##0"_s, 1234567, u"1.234.567"_s},
    {u"#,##0"_s, 0, u"0"_s},
    {u"#,##0"_s, 999.5, u"1.000"_s},
    {u"#,##0"_s, -0.4, u"0"_s},
    {u"#,##0"_s, -1.5, u"-2"_s},
    {u"#,##0."_s, 1234.5, u"1.235"_s},       // a point with no decimals writes no separator
    {u"#,##0.000"_s, 1234.5, u"1.234,500"_s},
    {u"#,###,###,##0."_s, 1234.4, u"1.234"_s},
    {u"#,###,###,##0.000"_s, 1234567890.1234, u"1.234.567.890,123"_s},
    {u"0."_s, 5.5, u"6"_s},
    {u"0."_s, -5.5, u"-6"_s},
    {u"0.00"_s, 0.125, u"0,13"_s},
    {u"0.00"_s, 0.124, u"0,12"_s},
    {u"0.000"_s, 1.0005, u"1,001"_s},
    {u"0000000"_s, 123, u"0000123"_s},
    {u"0000000"_s, 12345678, u"12345678"_s},
    {u"0000000"_s, 0, u"0000000"_s},
    {u"000000"_s, 42, u"000042"_s},
    {u"00000000000"_s, 12345, u"00000012345"_s},
    {u"#,###,##0.000;;#"_s, 1234.5, u"1.234,500"_s},
    {u"#,###,##0.000;;#"_s, 0, u""_s},              // the zero section "#" shows nothing
    {u"#,###,##0.000;;#"_s, -2.5, u"-2,500"_s},     // an empty negative section: positive with '-'
    {u"#,###,##0.000;;#"_s, 0.0001, u""_s},         // rounds to zero: the zero section
    {u"#,###,##0.00 %;;#"_s, 5, u"5,00 %"_s},
    {u"#,###,##0.00 %;;#"_s, 12.345, u"12,35 %"_s},
    {u"#,###,##0.00 %;;#"_s, 1234.5, u"1.234,50 %"_s}, // '%' is text: nothing is multiplied
    {u"#,###,##0.00 %;;#"_s, 0, u""_s},
};

// Sections are split by ';' into positive, negative and zero. A negative section supplies its own
// sign, so -5 gives "(5,00)" without a minus, and -0.001 rounds to zero first and so takes the
// third section. '0' forces a digit where '#' leaves it out: 0.5 under "#.##" is ",5". Other
// characters stay between the digits, so "00-00" makes 1234 into "12-34".
const TCase kMaskRules[] = {
    {u"0.00;(0.00);zero"_s, -5, u"(5,00)"_s},
    {u"0.00;(0.00);zero"_s, 0, u"zero"_s},
    {u"0.00;(0.00);zero"_s, 5, u"5,00"_s},
    {u"0.00;(0.00);zero"_s, -0.001, u"zero"_s},
    {u"\"Total: \"0.00"_s, 5, u"Total: 5,00"_s},
    {u"'#;'0"_s, 5, u"#;5"_s},
    {u"#.##"_s, 5, u"5"_s},
    {u"#.##"_s, 5.1, u"5,1"_s},
    {u"#.##"_s, 0.5, u",5"_s},
    {u"0.0#"_s, 1.5, u"1,5"_s},
    {u"0.0#"_s, 1.25, u"1,25"_s},
    {u"0.0#"_s, 1, u"1,0"_s},
    {u"#"_s, 0, u""_s},
    {u"0,000"_s, 5, u"0.005"_s},
    {u"00-00"_s, 1234, u"12-34"_s},
    {u"0.00E+00"_s, 12345, u"1,23E+04"_s},
    {u"0.00E+00"_s, 0.00012, u"1,20E-04"_s},
    {u"0.00E-00"_s, 12345, u"1,23E04"_s},
    {u""_s, 1.5, u"1,5"_s},
    {u"0.00"_s, std::numeric_limits<double>::quiet_NaN(), u"NAN"_s},
};

TEST(FormatFloat, SystemMasks)
{
    // Halves go by the decimal digits a value shows, not by its exact binary content. That is why
    // 0.285, 1.005 and 2.675 must all round up here; rounding the raw double would give 0,28 for
    // the first.
    for (const auto &c : kSystemMasks)
        EXPECT_EQ(Rtl::FormatFloat(c.Mask, c.Value), c.Out) << c.Mask.toStdString() << " " << c.Value;
}

TEST(FormatFloat, SectionsLiteralsAndPlaceholders)
{
    for (const auto &c : kMaskRules)
        EXPECT_EQ(Rtl::FormatFloat(c.Mask, c.Value), c.Out) << c.Mask.toStdString() << " " << c.Value;
}

TEST(FormatFloat, CurrencyAndLargeIntegersKeepEveryDigit)
{
    // A raw Currency counts ten-thousandths, so 12345 is 1.2345 and shows as "1,23", while 12350
    // is 1.235 and rounds up to "1,24".
    const auto raw = [](int64_t r) { return Currency::FromRaw(r); };
    EXPECT_EQ(Rtl::FormatCurr(u"#,##0.00"_s, raw(12345)), u"1,23"_s);
    EXPECT_EQ(Rtl::FormatCurr(u"#,##0.00"_s, raw(12350)), u"1,24"_s);    // half away from zero
    EXPECT_EQ(Rtl::FormatCurr(u"#,##0.00"_s, raw(-12350)), u"-1,24"_s);
    // -0.0049 rounds to zero, so the minus goes too.
    EXPECT_EQ(Rtl::FormatCurr(u"#,##0.00"_s, raw(-49)), u"0,00"_s);
    // This value has 19 digits, more than a double can hold, so the text has to come from the
    // integer itself.
    EXPECT_EQ(Rtl::FormatCurr(u"#,##0.0000"_s, raw(std::numeric_limits<int64_t>::max())),
              u"922.337.203.685.477,5807"_s);
    EXPECT_EQ(Rtl::FormatCurr(u"R$ ###,##0.00"_s, Currency::FromInt(1500)), u"R$ 1.500,00"_s);
    EXPECT_EQ(Rtl::FormatCurr(u"#,###,##0.00 %;;#"_s, Currency()), u""_s);
    // An empty mask drops trailing zeros: 1.5000 becomes "1,5".
    EXPECT_EQ(Rtl::FormatCurr(u""_s, raw(15000)), u"1,5"_s);

    const QString big = u"#,###,###,###,###,###,##0."_s;
    EXPECT_EQ(Rtl::FormatLargeInt(big, std::numeric_limits<int64_t>::max()), u"9.223.372.036.854.775.807"_s);
    // The lowest int64_t has no positive counterpart in the same type, so code that takes the
    // digits by plain negation would overflow on it.
    EXPECT_EQ(Rtl::FormatLargeInt(big, std::numeric_limits<int64_t>::min()), u"-9.223.372.036.854.775.808"_s);
    EXPECT_EQ(Rtl::FormatLargeInt(big, 0), u"0"_s);
    EXPECT_EQ(Rtl::FormatLargeInt(u"0000000"_s, 123), u"0000123"_s);
}

}  // namespace
