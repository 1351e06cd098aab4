#include "Tarvondo.Arredondamento.h"

#include <cmath>

double ArredondarABNT2(double value)
{
    // Long double keeps the intermediate products of the decimal digits exact enough for the half test.
    const long double absolute = std::fabs(static_cast<long double>(value));
    const long double tens = std::trunc(absolute / 10.0L);
    const long double rest = absolute - 10.0L * tens;  // 0 <= rest < 10
    const long double p = std::round(rest * 100.0L * 1e9L) / 1e9L;  // nine decimals, halves away from zero
    long double k = std::trunc(p);
    const long double f = std::trunc((p - k) * 100.0L);  // third and fourth decimals of the value
    if (f > 50.0L) {
        k += 1.0L;
    } else if (f == 50.0L) {
        const long double p10 = p * 10.0L;
        if (std::fmod(k, 2.0L) != 0.0L)
            k += 1.0L;
        else if (p10 - std::trunc(p10) > 0.00001L)
            k += 1.0L;
    }
    const long double result = 10.0L * tens + k / 100.0L;
    return static_cast<double>(value < 0 ? -result : result);
}

Currency SomarDouble(Currency sum, double value)
{
    const long double raw = static_cast<long double>(sum.Raw()) + static_cast<long double>(value) * 10000.0L;
    // nearbyint rounds halves to even in the default rounding mode.
    return Currency::FromRaw(static_cast<int64_t>(std::nearbyint(raw)));
}
