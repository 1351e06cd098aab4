/*
 * Checks the functions that turn Brazilian-style text and doubles into SQL literals. The result is
 * meant to be placed in a statement as it is, so dates come back with their quotes, blank text
 * becomes the word NULL and text that is not a number raises EConvertError. Tables of input and
 * expected output drive several tests, and no database is needed.
 */
#include "U_DM.h"
#include <gtest/gtest.h>

namespace {

struct TCaso {
    const char *Entrada;
    const char *Saida;
};

QString U(const char *s) { return QString::fromUtf8(s); }

}  // namespace

TEST(FormataNumeroSQL, BrazilianPunctuationBecomesAnSqlNumber)
{
    // Points are dropped and the comma becomes a point, so 1.234,56 gives 1234.56. Spaces go too,
    // even inside: 12 345 gives 12345. The results 007 and .5 show that the text is rewritten and
    // not parsed and printed again.
    const TCaso casos[] = {
        {"1.234,56", "1234.56"}, {"1.234.567,89", "1234567.89"}, {"  12,5  ", "12.5"}, {"12 345", "12345"},
        {"", "NULL"}, {"   ", "NULL"}, {"\t\r\n", "NULL"}, {"-1.234,5", "-1234.5"}, {"0", "0"}, {",5", ".5"},
        {"1,5E+20", "1.5E+20"}, {"007", "007"},
    };
    for (const TCaso &c : casos)
        EXPECT_EQ(FormataNumeroSQL(U(c.Entrada)), U(c.Saida)) << c.Entrada;
}

// A text that is not a number used to be copied into the statement ("abc" gave abc, and
// "0)OR(1=1" changed what the statement does): now it is refused.
TEST(FormataNumeroSQL, RefusesWhatIsNotANumber)
{
    const char *recusados[] = {"abc", "0)OR(1=1", "1;DROP TABLE PRO", "1,2,3", "12-3", "--1", "1e", "+", "'1'",
                               "0x10", "1.234,56 OR 1=1"};
    for (const char *r : recusados) {
        try {
            const QString s = FormataNumeroSQL(U(r));
            // ADD_FAILURE does not leave the test, so the remaining inputs are still tried.
            ADD_FAILURE() << r << " gave " << s.toStdString();
        } catch (const EConvertError &e) {
            EXPECT_EQ(e.Message(), QStringLiteral("'%1' não é um valor numérico válido").arg(U(r)));
        }
    }
}

TEST(FormataFloatSQL, ShortestFormWithAPointAndZeroAsNull)
{
    EXPECT_EQ(FormataFloatSQL(0), QStringLiteral("NULL"));
    // Negative zero compares equal to zero, so it gives NULL as well.
    EXPECT_EQ(FormataFloatSQL(-0.0), QStringLiteral("NULL"));
    EXPECT_EQ(FormataFloatSQL(0.5), QStringLiteral("0.5"));
    EXPECT_EQ(FormataFloatSQL(-1234.5), QStringLiteral("-1234.5"));
    EXPECT_EQ(FormataFloatSQL(1000000), QStringLiteral("1000000"));
    // The sum is 0.30000000000000004 as a double, so the digits must be rounded before they are
    // printed.
    EXPECT_EQ(FormataFloatSQL(0.1 + 0.2), QStringLiteral("0.3"));
    EXPECT_EQ(FormataFloatSQL(1e20), QStringLiteral("1E20"));
    EXPECT_EQ(FormataFloatSQL(1.5e-7), QStringLiteral("1.5E-7"));
    EXPECT_THROW(FormataFloatSQL(std::numeric_limits<double>::quiet_NaN()), EConvertError);
    EXPECT_THROW(FormataFloatSQL(std::numeric_limits<double>::infinity()), EConvertError);
}

TEST(FormataDataSQL, DayMonthYearBecomesAQuotedMonthDayYear)
{
    // The time is left out of the result but still has to be valid: 10:30 is dropped, while 25:00
    // turns the whole value into NULL. An impossible day such as 31/02 gives NULL and does not
    // raise. 30/12/1899 is day zero of the Delphi calendar and counts as no date.
    const TCaso casos[] = {
        {"16/03/2021", "'03/16/2021'"}, {"01/02/2021 10:30", "'02/01/2021'"}, {"31/02/2021", "NULL"},
        {"", "NULL"}, {"30/12/1899", "NULL"}, {"abc", "NULL"}, {" 5/7/2020 ", "'07/05/2020'"},
        {"16/03/2021 25:00", "NULL"},
    };
    for (const TCaso &c : casos)
        EXPECT_EQ(FormataDataSQL(U(c.Entrada)), U(c.Saida)) << c.Entrada;
}

TEST(FormataDataHoraSQL, DateAndTimeOrMidnight)
{
    // Missing parts of the time are filled with zeros: 10:30 becomes 10:30:00, and a date alone
    // becomes midnight.
    const TCaso casos[] = {
        {"16/03/2021 15:51:16", "'03/16/2021 15:51:16'"}, {"01/02/2021", "'02/01/2021 00:00:00'"},
        {"01/02/2021 10:30", "'02/01/2021 10:30:00'"}, {"", "NULL"}, {"30/12/1899", "NULL"}, {"31/02/2021", "NULL"},
    };
    for (const TCaso &c : casos)
        EXPECT_EQ(FormataDataHoraSQL(U(c.Entrada)), U(c.Saida)) << c.Entrada;
}
