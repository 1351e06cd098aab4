#pragma once
// Money: a 64-bit count of ten-thousandths, exact in sums.
#include <QString>
#include <compare>
#include <cstdint>

class Currency {
public:
    constexpr Currency() = default;
    static constexpr Currency FromRaw(int64_t raw) { Currency c; c.FRaw = raw; return c; }
    // Rounds half to even at the fourth decimal.
    // NaN, infinities and values out of range raise ERangeError.
    static Currency FromDouble(double v);
    static constexpr Currency FromInt(int64_t v) { return FromRaw(v * 10000); }
    // A NUMERIC(n, scale) scaled integer (value * 10^-scale), exact when scale <= 4; rounds half to even otherwise.
    static Currency FromScaled(int64_t value, int scale);
    int64_t ToScaled(int scale) const;  // exact for scale >= 4; rounds half to even below; ERangeError on overflow
    constexpr int64_t Raw() const { return FRaw; }
    double ToDouble() const { return static_cast<double>(FRaw) / 10000.0; }

    // Sums, differences and products that leave the 64-bit range raise ERangeError.
    Currency operator+(Currency o) const;
    Currency operator-(Currency o) const;
    Currency operator-() const;
    Currency &operator+=(Currency o) { return *this = *this + o; }
    Currency &operator-=(Currency o) { return *this = *this - o; }
    Currency operator*(Currency o) const;  // rounds half to even
    Currency operator/(Currency o) const;  // rounds half to even; EArgumentException on division by zero
    auto operator<=>(const Currency &) const = default;

private:
    int64_t FRaw = 0;
};
