/*
 * Does fixed-point money arithmetic on a 64-bit count of ten-thousandths. The operators and the
 * scale conversions widen to 128 bits, so the intermediate result is exact, round it half to even
 * where digits are lost, and narrow it back through Checked, which throws when the result does not
 * fit. The conversion from double takes another road, through long double and the floating-point
 * rounding mode.
 */
#include "Rtl.Currency.h"

#include "Rtl.Exception.h"

#include <cfenv>
#include <cmath>
#include <limits>

namespace {

using Int128 = __int128;

constexpr int64_t kPow10[] = {1,
                              10,
                              100,
                              1000,
                              10000,
                              100000,
                              1000000,
                              10000000,
                              100000000,
                              1000000000,
                              10000000000,
                              100000000000,
                              1000000000000,
                              10000000000000,
                              100000000000000,
                              1000000000000000,
                              10000000000000000,
                              100000000000000000,
                              1000000000000000000};

[[noreturn]] void Overflow() { throw ERangeError(QStringLiteral("Floating point overflow")); }

// The range test runs at 128 bits, because after the cast an overflow could no longer be seen.
int64_t Checked(Int128 v)
{
    if (v > std::numeric_limits<int64_t>::max() || v < std::numeric_limits<int64_t>::min())
        Overflow();
    return static_cast<int64_t>(v);
}

// num / den rounded half to even; den > 0.
Int128 DivHalfEven(Int128 num, Int128 den)
{
    // Division truncates towards zero and the remainder takes the sign of num, so a rounding step
    // moves q away from zero: -25 / 10 leaves q at -2 (a tie, already even), while -35 / 10 goes
    // from -3 to -4.
    Int128 q = num / den;
    Int128 r = num % den;
    if (r < 0) r = -r;
    const Int128 twice = r * 2;
    if (twice > den || (twice == den && (q % 2) != 0))
        q += num < 0 ? -1 : 1;
    return q;
}

int64_t Pow10(int n)
{
    // Eighteen is the last power of ten in the table, so FromScaled and ToScaled accept scales
    // from -14 to 22.
    if (n < 0 || n > 18)
        throw EArgumentException(QStringLiteral("Invalid numeric scale"));
    return kPow10[n];
}

}  // namespace

Currency Currency::FromDouble(double v)
{
    if (std::isnan(v))
        throw ERangeError(QStringLiteral("Invalid floating point operation"));
    // The product in 80-bit extended precision, rounded to nearest even, as the x87 FISTP does.
    const long double scaled = static_cast<long double>(v) * 10000.0L;
    // The bound is 2^63 tested on the magnitude, so infinities fail here too.
    if (!(std::fabs(scaled) < 9223372036854775808.0L))
        Overflow();
    // nearbyintl follows the thread's rounding mode, so nearest is forced and the caller's mode is
    // put back before anything can throw.
    const int old = std::fegetround();
    if (old != FE_TONEAREST) std::fesetround(FE_TONEAREST);
    const long double rounded = std::nearbyintl(scaled);
    if (old != FE_TONEAREST) std::fesetround(old);
    // Rounding itself can reach 2^63, for instance from 2^63 - 0.5, so the range is tested again.
    if (!(std::fabs(rounded) < 9223372036854775808.0L))
        Overflow();
    return FromRaw(static_cast<int64_t>(rounded));
}

Currency Currency::FromScaled(int64_t value, int scale)
{
    // With scale 2, 1234 becomes raw 123400; with scale 6, 1234567 is divided by 100 and becomes
    // raw 12346.
    if (scale <= 4)
        return FromRaw(Checked(static_cast<Int128>(value) * Pow10(4 - scale)));
    return FromRaw(Checked(DivHalfEven(value, Pow10(scale - 4))));
}

int64_t Currency::ToScaled(int scale) const
{
    if (scale >= 4)
        return Checked(static_cast<Int128>(FRaw) * Pow10(scale - 4));
    return Checked(DivHalfEven(FRaw, Pow10(4 - scale)));
}

Currency Currency::operator+(Currency o) const { return FromRaw(Checked(static_cast<Int128>(FRaw) + o.FRaw)); }

Currency Currency::operator-(Currency o) const { return FromRaw(Checked(static_cast<Int128>(FRaw) - o.FRaw)); }

Currency Currency::operator-() const { return FromRaw(Checked(-static_cast<Int128>(FRaw))); }

Currency Currency::operator*(Currency o) const
{
    // The product of two raw values counts units of 10^-8: 1.5 * 2.25 is 15000 * 22500 =
    // 337500000, and dividing by 10000 gives raw 33750.
    return FromRaw(Checked(DivHalfEven(static_cast<Int128>(FRaw) * o.FRaw, 10000)));
}

Currency Currency::operator/(Currency o) const
{
    if (o.FRaw == 0)
        throw EArgumentException(QStringLiteral("Floating point division by zero"));
    Int128 num = static_cast<Int128>(FRaw) * 10000;
    Int128 den = o.FRaw;
    // DivHalfEven needs a positive divisor, so the sign moves to the numerator; at 128 bits
    // neither negation can overflow.
    if (den < 0) { num = -num; den = -den; }
    return FromRaw(Checked(DivHalfEven(num, den)));
}
