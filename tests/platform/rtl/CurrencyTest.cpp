/*
 * Pins down the arithmetic of Currency, a 64-bit count of ten-thousandths that the tests build
 * with FromRaw and inspect with Raw. Conversions from doubles and scaled integers come first, then
 * the operators. Two rules run through all of them: an exact half goes to the even neighbour, and
 * a result outside 64 bits raises ERangeError instead of wrapping.
 */
#include "Rtl.Currency.h"
#include "Rtl.Exception.h"

#include <gtest/gtest.h>
#include <limits>

namespace {

TEST(Currency, FromDoubleRoundsHalfToEvenAtTheFourthDecimal)
{
    // Fractions such as 0.03125 (1/32) are exact in binary, so they give real ties. A value such
    // as 1.23456 is no tie: 12345.6 simply goes to the nearest, 12346.
    const struct {
        double Value;
        int64_t Raw;
    } cases[] = {
        {0.0, 0},
        {1.0, 10000},
        {-1.0, -10000},
        {0.03125, 312},    // 312.5 ten-thousandths: to even, down
        {0.09375, 938},    // 937.5: to even, up
        {0.15625, 1562},
        {-0.03125, -312},
        {-0.09375, -938},
        {1.23456, 12346},
        {0.1, 1000},
        {0.7, 7000},
        {123.4567, 1234567},
        {19.99, 199900},
        {1234567.89, 12345678900},
        {0.00005, 1},      // the double is a hair above half; extended precision sees it
        {-0.00005, -1},
        {922337203685477.5, 9223372036854775000},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Currency::FromDouble(c.Value).Raw(), c.Raw) << c.Value;

    // 1e15 needs a raw value of 1e19, beyond the 64-bit limit of about 9.22e18. Infinity and NaN
    // have no raw value at all.
    for (double bad : {1e15, -1e15, std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()})
        EXPECT_THROW(Currency::FromDouble(bad), ERangeError) << bad;
}

TEST(Currency, ScaledIntegers)
{
    // Scale is the number of decimals in Value: 12345 with scale 2 is 123.45, so raw 1234500.
    // Scale 4 is the raw form itself, which is why both 64-bit limits pass through unchanged.
    const struct {
        int64_t Value;
        int Scale;
        int64_t Raw;
    } from[] = {
        {123456, 4, 123456},
        {-123456, 4, -123456},
        {12345, 2, 1234500},
        {7, 0, 70000},
        {std::numeric_limits<int64_t>::max(), 4, std::numeric_limits<int64_t>::max()},
        {std::numeric_limits<int64_t>::min(), 4, std::numeric_limits<int64_t>::min()},
        {1234565, 6, 12346},   // 12345.65 ten-thousandths: to even, up
        {1234550, 6, 12346},   // .50 with odd 12345: up
        {1234650, 6, 12346},   // .50 with even 12346: stays
        {-1234550, 6, -12346},
    };
    for (const auto &c : from)
        EXPECT_EQ(Currency::FromScaled(c.Value, c.Scale).Raw(), c.Raw) << c.Value << "e-" << c.Scale;

    EXPECT_EQ(Currency::FromRaw(123456).ToScaled(4), 123456);
    EXPECT_EQ(Currency::FromRaw(-123456).ToScaled(6), -12345600);
    EXPECT_EQ(Currency::FromRaw(123450).ToScaled(2), 1234);   // 1234.50 -> even
    EXPECT_EQ(Currency::FromRaw(123550).ToScaled(2), 1236);
    // -1235.51 lies past the half, so it goes to the nearest, -1236, and the even rule plays no
    // part.
    EXPECT_EQ(Currency::FromRaw(-123551).ToScaled(2), -1236);
    EXPECT_EQ(Currency::FromRaw(std::numeric_limits<int64_t>::min()).ToScaled(4), std::numeric_limits<int64_t>::min());

    // Going from two decimals to four multiplies by 100, which the largest 64-bit value cannot
    // take; the next line fails in the same way with a factor of 10.
    EXPECT_THROW(Currency::FromScaled(std::numeric_limits<int64_t>::max(), 2), ERangeError);
    EXPECT_THROW(Currency::FromRaw(std::numeric_limits<int64_t>::max()).ToScaled(5), ERangeError);
}

TEST(Currency, ArithmeticRoundsHalfToEvenAndRaisesOnOverflow)
{
    const auto c = [](int64_t raw) { return Currency::FromRaw(raw); };
    EXPECT_EQ((c(15000) + c(2500)).Raw(), 17500);
    EXPECT_EQ((c(15000) - c(25000)).Raw(), -10000);
    EXPECT_EQ((-c(5)).Raw(), -5);

    // All four numbers are raw. The product is A * B / 10000 and the quotient A * 10000 / B: 25000
    // and 30000 give 75000 and 8333. Negative ties mirror positive ones, so -5 * 5000 / 10000 =
    // -2.5 becomes -2.
    const struct {
        int64_t A, B, Product, Quotient;
    } cases[] = {
        {25000, 30000, 75000, 8333},      // 2.5 * 3 ; 2.5 / 3 = 0.83333
        {5, 5000, 2, 10},                 // 0.0005 * 0.5 = 0.00025 -> even 0.0002
        {15, 5000, 8, 30},                // 0.0015 * 0.5 = 0.00075 -> even 0.0008
        {-5, 5000, -2, -10},
        {10000, 30000, 30000, 3333},
        {20000, 30000, 60000, 6667},
        {-20000, 30000, -60000, -6667},
        {20000, -30000, -60000, -6667},
        {1, 20000, 2, 0},                 // 0.0001 / 2 = 0.00005 -> even 0
        {3, 20000, 6, 2},                 // 0.0003 / 2 = 0.00015 -> even 0.0002
    };
    for (const auto &t : cases) {
        EXPECT_EQ((c(t.A) * c(t.B)).Raw(), t.Product) << t.A << "*" << t.B;
        EXPECT_EQ((c(t.A) / c(t.B)).Raw(), t.Quotient) << t.A << "/" << t.B;
    }

    Currency sum = c(100);
    sum += c(50);
    sum -= c(25);
    EXPECT_EQ(sum.Raw(), 125);
    EXPECT_LT(c(-1), c(0));
    EXPECT_EQ(Currency::FromInt(12), c(120000));
    // Compared with a small tolerance, because 12.3456 has no exact binary form.
    EXPECT_DOUBLE_EQ(c(123456).ToDouble(), 12.3456);

    const Currency max = c(std::numeric_limits<int64_t>::max());
    const Currency min = c(std::numeric_limits<int64_t>::min());
    EXPECT_THROW(max + c(1), ERangeError);
    EXPECT_THROW(min - c(1), ERangeError);
    // The smallest 64-bit value has no positive counterpart, so even a negation can overflow.
    EXPECT_THROW(-min, ERangeError);
    EXPECT_THROW(max * Currency::FromInt(2), ERangeError);
    // Raw 5000 is 0.5, so this division doubles the largest value.
    EXPECT_THROW(max / c(5000), ERangeError);
    EXPECT_EQ((max * Currency::FromInt(1)).Raw(), max.Raw());  // the wide intermediate does not overflow
    // A zero divisor raises its own exception type, distinct from the range error of an
    // overflowing quotient.
    EXPECT_THROW(c(1) / c(0), EArgumentException);
}

}  // namespace
