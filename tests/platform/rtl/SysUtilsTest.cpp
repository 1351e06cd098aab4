/*
 * Exercises the text conversions of Rtl.SysUtils in both directions: integers, booleans, floats,
 * Currency, dates and times, plus trimming. Tables pair each input with its exact result, and
 * rejected input appears in them as a marker value or in a list of its own. Three ways of failing
 * are told apart: the Def functions return the caller's default, the Try functions return false,
 * and the plain ones raise EConvertError, often with the message checked. Decimal commas and
 * Brazilian date order are the defaults, and TFormatSettings changes the separator for a single
 * call.
 */
#include "Rtl.Exception.h"
#include "Rtl.SysUtils.h"

#include <gtest/gtest.h>
#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

TEST(SysUtils, TrimCutsControlCharactersAndBlanksOnly)
{
    // One row gives the result of all three functions. In the third, the trailing "\x01" is cut
    // along with the blank before it, so every control character counts, not just tabs and line
    // ends.
    const struct {
        QString In, Both, Left, Right;
    } cases[] = {
        {u""_s, u""_s, u""_s, u""_s},
        {u" \t\r\n"_s, u""_s, u""_s, u""_s},
        {u" \tabc \x01"_s, u"abc"_s, u"abc \x01"_s, u" \tabc"_s},
        {u"a b"_s, u"a b"_s, u"a b"_s, u"a b"_s},
        {u"\u00A0x\u00A0"_s, u"\u00A0x\u00A0"_s, u"\u00A0x\u00A0"_s, u"\u00A0x\u00A0"_s},  // no-break space stays
    };
    for (const auto &c : cases) {
        EXPECT_EQ(Rtl::Trim(c.In), c.Both) << c.In.toStdString();
        EXPECT_EQ(Rtl::TrimLeft(c.In), c.Left) << c.In.toStdString();
        EXPECT_EQ(Rtl::TrimRight(c.In), c.Right) << c.In.toStdString();
    }
}

TEST(SysUtils, StrToIntDefFollowsVal)
{
    // No accepted case yields -99, so D in the table means the text was rejected.
    constexpr int D = -99;
    // Decimal text must fit the signed range, so 2147483648 fails while -2147483648 passes.
    // Hexadecimal text is taken as a bit pattern: $FFFFFFFF fills 32 bits and reads as -1, and
    // $100000000 needs a 33rd bit and fails. The prefix may be '$', '0x' or 'x', after an optional
    // sign.
    const struct {
        QString In;
        int Out;
    } cases[] = {
        {u"12"_s, 12},
        {u"0012"_s, 12},
        {u"   12"_s, 12},      // leading blanks are skipped
        {u"12 "_s, D},         // trailing ones are not
        {u"\t12"_s, D},        // only the blank itself
        {u"+5"_s, 5},
        {u"  -7"_s, -7},
        {u"- 7"_s, D},
        {u"$1F"_s, 31},
        {u"$1f"_s, 31},
        {u"0x1F"_s, 31},
        {u"x10"_s, 16},
        {u"-$10"_s, -16},
        {u"$FFFFFFFF"_s, -1},  // hexadecimal covers the full 32 bits
        {u"$100000000"_s, D},
        {u"$"_s, D},
        {u"2147483647"_s, 2147483647},
        {u"2147483648"_s, D},
        {u"-2147483648"_s, std::numeric_limits<int>::min()},
        {u"-2147483649"_s, D},
        {u""_s, D},
        {u" "_s, D},
        {u"-"_s, D},
        {u"1.0"_s, D},
        {u"1,0"_s, D},
        {u"12a"_s, D},
        {u"\uFF11\uFF12"_s, D},  // full-width digits are not digits here
    };
    for (const auto &c : cases)
        EXPECT_EQ(Rtl::StrToIntDef(c.In, D), c.Out) << c.In.toStdString();

    EXPECT_EQ(Rtl::StrToInt64Def(u"9223372036854775807"_s, 0), std::numeric_limits<int64_t>::max());
    EXPECT_EQ(Rtl::StrToInt64Def(u"-9223372036854775808"_s, 0), std::numeric_limits<int64_t>::min());
    // One above the highest int64_t: the default comes back, not a wrapped number.
    EXPECT_EQ(Rtl::StrToInt64Def(u"9223372036854775808"_s, 3), 3);
    EXPECT_EQ(Rtl::StrToInt64Def(u"$FFFFFFFFFFFFFFFF"_s, 0), -1);
    // 2 to the power 32, which would read as zero if the value passed through 32 bits.
    EXPECT_EQ(Rtl::StrToInt64Def(u" 4294967296"_s, 0), 4294967296LL);

    EXPECT_EQ(Rtl::StrToInt(u" 42"_s), 42);
    try {
        Rtl::StrToInt(u"4x"_s);
        ADD_FAILURE();
    } catch (const EConvertError &e) {
        // The message quotes the text as it was given.
        EXPECT_EQ(e.Message(), u"'4x' is not a valid integer value"_s);
    }
}

TEST(SysUtils, StrToBoolDef)
{
    // The words match in any case but without blanks around them, so " True" falls to the default
    // while the number " 1 " is accepted. Numbers follow the float rules with a decimal comma:
    // "0,5" is non-zero and true, "0.5" is no number.
    const struct {
        QString In;
        int Out;  // -1: the default
    } cases[] = {
        {u"True"_s, 1}, {u"true"_s, 1}, {u"TRUE"_s, 1}, {u"False"_s, 0}, {u"fAlSe"_s, 0},
        {u"0"_s, 0},    {u"1"_s, 1},    {u"-1"_s, 1},   {u"2"_s, 1},      {u"0,0"_s, 0},
        {u"0,5"_s, 1},  {u" 1 "_s, 1},  {u"1E3"_s, 1},  {u"yes"_s, -1},   {u""_s, -1},
        {u"T"_s, -1},   {u"0.5"_s, -1}, {u" True"_s, -1},
    };
    // Each text runs with both defaults; with only one, a returned default could not be told from
    // a fixed answer.
    for (const auto &c : cases)
        for (bool def : {false, true})
            EXPECT_EQ(Rtl::StrToBoolDef(c.In, def), c.Out < 0 ? def : c.Out == 1) << c.In.toStdString() << " " << def;

    // Without the second argument, true is written as "-1", which StrToBoolDef reads back as true
    // because it is not zero.
    EXPECT_EQ(Rtl::BoolToStr(true), u"-1"_s);
    EXPECT_EQ(Rtl::BoolToStr(false), u"0"_s);
    EXPECT_EQ(Rtl::BoolToStr(true, true), u"True"_s);
    EXPECT_EQ(Rtl::BoolToStr(false, true), u"False"_s);
}

TEST(SysUtils, FloatToStrUsesFifteenDigitsAndTheGeneralExponentRule)
{
    // Fifteen significant digits hide binary noise, so 0.1 + 0.2 shows as "0,3". Plain notation
    // holds up to 999999999999999 and the exponent begins at 1E15; on the small side 0.0001 is
    // still plain and 0.00001 becomes "1E-5". The exponent has no plus sign and no padding, and
    // negative zero loses its minus.
    const struct {
        double In;
        QString Out;
    } cases[] = {
        {0.0, u"0"_s},
        {-0.0, u"0"_s},
        {1.5, u"1,5"_s},
        {-1.5, u"-1,5"_s},
        {0.1, u"0,1"_s},
        {0.1 + 0.2, u"0,3"_s},
        {1.0 / 3, u"0,333333333333333"_s},
        {2.0 / 3, u"0,666666666666667"_s},
        {100, u"100"_s},
        {1234.5678, u"1234,5678"_s},
        {1e14, u"100000000000000"_s},
        {999999999999999.0, u"999999999999999"_s},
        {1e15, u"1E15"_s},
        {9999999999999999.0, u"1E16"_s},
        {123456789012345678.0, u"1,23456789012346E17"_s},
        {-2.5e20, u"-2,5E20"_s},
        {0.0001, u"0,0001"_s},
        {0.00012, u"0,00012"_s},
        {0.00001, u"1E-5"_s},
        {0.000012345, u"1,2345E-5"_s},
        {std::numeric_limits<double>::quiet_NaN(), u"NAN"_s},
        {std::numeric_limits<double>::infinity(), u"INF"_s},
        {-std::numeric_limits<double>::infinity(), u"-INF"_s},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Rtl::FloatToStr(c.In), c.Out) << c.In;
}

TEST(SysUtils, StrToFloat)
{
    // Results are compared exactly, so the parser has to reach the very double the compiler makes
    // from the same digits, up to the largest finite one.
    const struct {
        QString In;
        double Out;
    } good[] = {
        {u"1,5"_s, 1.5},     {u" 1,5 "_s, 1.5}, {u"-0,25"_s, -0.25}, {u"+3"_s, 3},
        {u"1E3"_s, 1000},    {u"1,5e-3"_s, 0.0015}, {u",5"_s, 0.5},   {u"5,"_s, 5},
        {u"0"_s, 0},         {u"1234,5678"_s, 1234.5678},
        {u"0,1"_s, 0.1},     {u"1,7976931348623157E308"_s, std::numeric_limits<double>::max()},
        {u"1E-400"_s, 0},    // underflow reads as zero
    };
    for (const auto &c : good)
        EXPECT_EQ(Rtl::StrToFloat(c.In), c.Out) << c.In.toStdString();

    // A point is refused both as decimal and as thousands separator. Overflow such as 1e999 is an
    // error, although underflow in the table above reads as zero.
    const QString bad[] = {u"1.5"_s, u"1.000,5"_s, u""_s, u" "_s, u"abc"_s, u"1E"_s, u"1e999"_s,
                           u"--1"_s, u","_s, u"1,5,"_s, u"1 5"_s};
    for (const auto &s : bad) {
        // The preset 7 shows that a failed parse leaves the caller's variable untouched.
        double v = 7;
        EXPECT_FALSE(Rtl::TryStrToFloat(s, v)) << s.toStdString();
        EXPECT_EQ(v, 7);
        EXPECT_EQ(Rtl::StrToFloatDef(s, 8), 8);
    }
    try {
        Rtl::StrToFloat(u"1.5"_s);
        ADD_FAILURE();
    } catch (const EConvertError &e) {
        EXPECT_EQ(e.Message(), u"'1.5' is not a valid floating point value"_s);
    }

    // What FloatToStr writes reads back to the same number within its 15 digits.
    for (double v : {0.1, 1.0 / 3, 123456.789, -9.87654321e-7, 6.02214076e23, 1e15, 0.00001})
        EXPECT_NEAR(Rtl::StrToFloat(Rtl::FloatToStr(v)), v, std::fabs(v) * 1e-14) << v;

    // Another decimal separator comes only from explicit settings.
    TFormatSettings dot;
    // The setting lives in this object only; calls made without it still expect a comma.
    dot.DecimalSeparator = u'.';
    EXPECT_EQ(Rtl::StrToFloat(u"2.5"_s, dot), 2.5);
    EXPECT_EQ(Rtl::FloatToStr(2.5, dot), u"2.5"_s);
}

TEST(SysUtils, CurrencyText)
{
    // Raw counts ten-thousandths, and further digits round half to even: "1,23455" is 12345.5 and
    // goes to 12346, "1,23445" is 12344.5 and goes to 12344. Anything past the half rounds up, so
    // "1,234451" gives 12345. Both ends of the int64_t range must parse without losing a digit.
    const struct {
        QString In;
        int64_t Raw;
    } cases[] = {
        {u"1,23455"_s, 12346},   // half to even: 12345.5 -> 12346
        {u"1,23445"_s, 12344},   // 12344.5 -> 12344
        {u"1,234451"_s, 12345},
        {u"-1,23455"_s, -12346},
        {u"0,00001"_s, 0},
        {u"12"_s, 120000},
        {u"1,5E2"_s, 1500000},
        {u"922337203685477,5807"_s, std::numeric_limits<int64_t>::max()},
        {u"-922337203685477,5808"_s, std::numeric_limits<int64_t>::min()},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Rtl::StrToCurr(c.In).Raw(), c.Raw) << c.In.toStdString();
    // The first text is a single ten-thousandth above the maximum, so the range check has to be
    // exact.
    for (const QString &s : {u"922337203685477,5808"_s, u"1E20"_s, u"1.5"_s, u""_s})
        EXPECT_THROW(Rtl::StrToCurr(s), EConvertError) << s.toStdString();

    // Trailing zeros are dropped, and so is the comma when no decimals remain, as with "10" below.
    EXPECT_EQ(Rtl::CurrToStr(Currency::FromRaw(125000)), u"12,5"_s);
    EXPECT_EQ(Rtl::CurrToStr(Currency::FromInt(10)), u"10"_s);
    EXPECT_EQ(Rtl::CurrToStr(Currency::FromRaw(-1)), u"-0,0001"_s);
    EXPECT_EQ(Rtl::CurrToStr(Currency()), u"0"_s);
    EXPECT_EQ(Rtl::CurrToStr(Currency::FromRaw(std::numeric_limits<int64_t>::max())), u"922337203685477,5807"_s);
}

TEST(SysUtils, FormatDateTimePatterns)
{
    // The two stamps differ in what the patterns need: single-digit fields and a morning hour
    // here, a Monday at 19:00 in the other.
    const TDateTime sunday = Rtl::EncodeDate(2023, 3, 5) + Rtl::EncodeTime(7, 8, 9, 45);
    const TDateTime evening = Rtl::EncodeDate(2023, 3, 6) + Rtl::EncodeTime(19, 0, 0, 0);
    // The meaning of m depends on its place: "mm/hh:mm" gives the month first and the minutes
    // after the hour. An am/pm marker switches the hour before it to the 12-hour clock, so 19:00
    // becomes 7:00 PM. The pattern "c" leaves the time out when it is midnight.
    const struct {
        QString Pattern;
        TDateTime Value;
        QString Out;
    } cases[] = {
        {u"dd/mm/yyyy"_s, sunday, u"05/03/2023"_s},
        {u"d/m/yy"_s, sunday, u"5/3/23"_s},
        {u"hh:nn:ss"_s, sunday, u"07:08:09"_s},
        {u"hh:mm"_s, sunday, u"07:08"_s},        // mm right after hh is minutes
        {u"HH:MM:SS"_s, sunday, u"07:08:09"_s},
        {u"mm/hh:mm"_s, sunday, u"03/07:08"_s},
        {u"yyyy-mm-dd hh:nn:ss.zzz"_s, sunday, u"2023-03-05 07:08:09.045"_s},
        {u"yyyymmddhhnnss"_s, sunday, u"20230305070809"_s},
        {u"ddd dddd"_s, sunday, u"dom domingo"_s},
        {u"ddd dddd"_s, evening, u"seg segunda-feira"_s},
        {u"mmm mmmm"_s, sunday, u"mar março"_s},
        {u"ddddd"_s, sunday, u"05/03/2023"_s},
        {u"dddddd"_s, sunday, u"domingo, 5 de março de 2023"_s},
        {u"c"_s, sunday, u"05/03/2023 07:08:09"_s},
        {u"c"_s, Rtl::EncodeDate(2023, 3, 5), u"05/03/2023"_s},
        {u"t"_s, sunday, u"07:08"_s},
        {u"tt"_s, sunday, u"07:08:09"_s},
        {u"h:nn am/pm"_s, sunday, u"7:08 am"_s},
        {u"h:nn AM/PM"_s, evening, u"7:00 PM"_s},
        {u"hh a/p"_s, evening, u"07 p"_s},
        {u"hh \"am/pm\""_s, evening, u"19 am/pm"_s},      // a quoted marker is only text
        {u"hh:nn hh:nn am/pm"_s, evening, u"19:00 07:00 pm"_s},  // each h looks up to the next h
        {u"s,z zz zzz"_s, sunday, u"9,45 45 045"_s},
        {u"'Data:' dd \"de\" mmmm"_s, sunday, u"Data: 05 de março"_s},
        {u"dd/mm/yyyy hh:nn"_s, -1.25, u"29/12/1899 06:00"_s},
        {u"dd/mm/yyyy"_s, 0, u"30/12/1899"_s},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Rtl::FormatDateTime(c.Pattern, c.Value), c.Out) << c.Pattern.toStdString();

    // The fraction .75 is ignored, not rounded up to the next day.
    EXPECT_EQ(Rtl::DateToStr(45000.75), u"15/03/2023"_s);
    EXPECT_EQ(Rtl::DateTimeToStr(45000.5), u"15/03/2023 12:00:00"_s);
    EXPECT_EQ(Rtl::DateTimeToStr(45000), u"15/03/2023"_s);
}

TEST(SysUtils, StrToDateAndStrToDateTime)
{
    // Dates with a missing or two-digit year are completed from the current year, so these
    // expectations are worked out at run time.
    const int year = QDate::currentDate().year();
    // Pads to two digits, so 2005 gives "05" and not "5".
    const auto yy = [](int y) { return QString::number(y % 100).rightJustified(2, u'0'); };
    const struct {
        QString In;
        // Zero can serve as the marker because no row expects 1899-12-30. In the two-digit rows
        // the window reaches 49 years ahead and 50 back: if the current year is 2024, "73" means
        // 2073 and "74" means 1974.
        TDateTime Out;  // 0: invalid
    } dates[] = {
        {u"15/03/2023"_s, 45000},
        {u"1/2/2023"_s, Rtl::EncodeDate(2023, 2, 1)},
        {u" 15 / 03 / 2023 "_s, 45000},
        {u"15/03/2023/"_s, 45000},
        {u"15/03"_s, Rtl::EncodeDate(year, 3, 15)},
        {u"15/03/0023"_s, Rtl::EncodeDate(23, 3, 15)},        // four digits typed: taken as written
        {u"01/01/"_s + yy(year + 49), Rtl::EncodeDate(year + 49, 1, 1)},  // two digits: within 50 years
        {u"01/01/"_s + yy(year - 50), Rtl::EncodeDate(year - 50, 1, 1)},
        {u"29/12/1899"_s, -1},
        {u"31/02/2023"_s, 0},
        {u"15-03-2023"_s, 0},
        {u"15/03/2023x"_s, 0},
        {u"15/03/2023 10:00"_s, 0},
        {u"2023/03/15"_s, 0},
        {u""_s, 0},
        {u"15"_s, 0},
    };
    for (const auto &c : dates) {
        // As with floats, 123 must survive a failed parse.
        TDateTime v = 123;
        EXPECT_EQ(Rtl::TryStrToDate(c.In, v), c.Out != 0) << c.In.toStdString();
        EXPECT_EQ(v, c.Out != 0 ? c.Out : 123) << c.In.toStdString();
    }
    try {
        Rtl::StrToDate(u"31/02/2023"_s);
        ADD_FAILURE();
    } catch (const EConvertError &e) {
        EXPECT_EQ(e.Message(), u"'31/02/2023' is not a valid date"_s);
    }

    const struct {
        QString In;
        // Zero is a real result in this table ("12:00 AM"), and so are negative values, so the
        // marker is a number that no row produces.
        TDateTime Out;  // -9: invalid
    } stamps[] = {
        {u"15/03/2023 10:30"_s, 45000 + Rtl::EncodeTime(10, 30, 0, 0)},
        {u"15/03/2023 10:30:15"_s, 45000 + Rtl::EncodeTime(10, 30, 15, 0)},
        {u"15/03/2023 10:30:15,250"_s, 45000 + Rtl::EncodeTime(10, 30, 15, 250)},
        {u"15/03/2023"_s, 45000},
        {u"10:30"_s, Rtl::EncodeTime(10, 30, 0, 0)},
        {u"15/03/2023 10:30 PM"_s, 45000 + Rtl::EncodeTime(22, 30, 0, 0)},
        {u"12:00 AM"_s, 0},
        {u"29/12/1899 06:00"_s, -1.25},  // before day zero the time is subtracted
        {u"15/03/2023 25:00"_s, -9},
        {u"15/03/2023 10:60"_s, -9},
        {u"15/03/2023 10:"_s, -9},
        {u"15/03/2023 x"_s, -9},
        {u""_s, -9},
    };
    for (const auto &c : stamps) {
        TDateTime v = 123;
        EXPECT_EQ(Rtl::TryStrToDateTime(c.In, v), c.Out != -9) << c.In.toStdString();
        // The value is compared only after a successful parse, since -9 is a marker and not a
        // date.
        if (c.Out != -9) {
            EXPECT_DOUBLE_EQ(v, c.Out) << c.In.toStdString();
        }
    }
    try {
        Rtl::StrToDateTime(u"x"_s);
        ADD_FAILURE();
    } catch (const EConvertError &e) {
        EXPECT_EQ(e.Message(), u"'x' is not a valid date and time"_s);
    }

    // What the formatter writes, the parser reads.
    const TDateTime stamp = 45000 + Rtl::EncodeTime(23, 59, 59, 0);
    // The stamp has whole seconds because DateTimeToStr writes no milliseconds; with any, the
    // round trip could not return the same value.
    EXPECT_DOUBLE_EQ(Rtl::StrToDateTime(Rtl::DateTimeToStr(stamp)), stamp);
}

}  // namespace
