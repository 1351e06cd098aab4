#pragma once
// Rounding of commercial amounts as Brazilian documents expect it.
#include "Rtl.Currency.h"

// Rounds to two decimal places by ABNT NBR 5891: an exact half goes to the even hundredth, anything above
// the half (by more than 0.00001 of a hundredth's tenth) goes up. The sign is kept.
double ArredondarABNT2(double value);

// Adds a double to a fixed-point amount: value x 10000 is added to the count of ten-thousandths and the sum
// rounded to the nearest count, halves to even.
Currency SomarDouble(Currency sum, double value);
