#include "Tarvondo.Arredondamento.h"

#include "Rtl.Exception.h"

#include <cmath>
#include <cstdint>

double ArredondarABNT(double value, int aDecimais)
{
    // The tens are split off so that the rest (below 10) can be held as an exact count of billionths of the
    // last kept digit: P rounded to nine decimals, halves away from zero.
    if (aDecimais < 0 || aDecimais > 6) throw Exception(QStringLiteral("Casas decimais fora do intervalo: %1").arg(aDecimais));
    long double escala = 1.0L;
    for (int i = 0; i < aDecimais; ++i) escala *= 10.0L;
    const long double absolute = std::fabs(static_cast<long double>(value));
    const long double tens = std::trunc(absolute / 10.0L);
    const long double rest = absolute - 10.0L * tens;
    constexpr int64_t Nano = 1000000000;
    const int64_t p = std::llround(rest * escala * Nano);
    int64_t k = p / Nano;
    const int64_t decimals = p % Nano;                 // fraction of P, in billionths
    const int64_t f = decimals / (Nano / 100);         // the two digits after the last kept one
    const int64_t fractionOfP10 = (decimals * 10) % Nano;
    if (f > 50)
        ++k;
    else if (f == 50 && (k % 2 != 0 || fractionOfP10 > Nano / 100000))  // tolerance 0.00001
        ++k;
    const long double result = 10.0L * tens + static_cast<long double>(k) / escala;
    return static_cast<double>(value < 0 ? -result : result);
}

Currency SomarDouble(Currency sum, double value)
{
    const long double raw = static_cast<long double>(sum.Raw()) + static_cast<long double>(value) * 10000.0L;
    // llrint rounds in the current mode, which the program never leaves: to nearest, halves to even.
    return Currency::FromRaw(static_cast<int64_t>(std::llrint(raw)));
}
