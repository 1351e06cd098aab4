#pragma once
// Rounding of commercial amounts as Brazilian documents expect it.
#include "Rtl.Currency.h"

// Rounds to aDecimais places (0 to 6) by ABNT NBR 5891: an exact half goes to the even last digit,
// anything above the half (by more than 0.00001 of a tenth of that digit) goes up. The sign is kept.
double ArredondarABNT(double value, int aDecimais);
inline double ArredondarABNT2(double value) { return ArredondarABNT(value, 2); }

// Adds a double to a fixed-point amount: value x 10000 is added to the count of ten-thousandths and the sum
// rounded to the nearest count, halves to even.
Currency SomarDouble(Currency sum, double value);
