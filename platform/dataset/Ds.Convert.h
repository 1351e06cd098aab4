#pragma once
// Conversions the data set's units share: field messages, rounding, times of day as text.
#include "Ds.Types.h"
#include "Rtl.DateTime.h"
#include <QStringView>
#include <QString>
#include <cstdint>

namespace Ds {
inline QString FieldMsg(const char *fmt, const QString &name) { return QString::fromLatin1(fmt).arg(name); }
// Rounds to the nearest integer, half to even; ERangeError outside the 64-bit range.
int64_t RoundEven(double v);
// "h:m", "h:m:s" or "h:m:s.z"; EConvertError otherwise.
TDateTime ParseTime(const QString &s);
// Exact decimals (value * 10^-scale, scale 0..18).
double ScaledToDouble(int64_t v, int scale);
// "-1234,5": the decimal separator of the fixed format, no thousands, trailing zeros cut.
QString ScaledToStr(int64_t v, int scale, QChar separator = QLatin1Char(','));
// v at `from` decimals brought to `to`: exact when widening, half to even when narrowing;
// false when the result leaves the 64-bit range. `rounded`, when given, gets 0 when the result is
// exact, 1 when it lies above v, -1 below.
bool Rescale(__int128 v, int from, int to, int64_t &out, int *rounded = nullptr);
// Plain decimal text ("-1234,56"; '.' also taken as the separator when `dotToo`) as digits and
// decimals; false for anything else or more than 36 digits.
bool ParseDecimal(QStringView s, QChar separator, bool dotToo, __int128 &digits, int &decimals);
// Text as a value of `scale` decimals: EConvertError for text that is not a number, ERangeError
// for a value beyond 64 bits at that scale (`what` names the field in the message).
int64_t StrToScaled(const QString &s, int scale, const QString &what, int *rounded = nullptr);
// A QVariant (TBcd, Currency, integer, double or text) as a value of `scale` decimals; `rounded`
// as for Rescale (a double counts by all the digits of its shortest text then).
int64_t VariantToScaled(const QVariant &v, int scale, const QString &what, int *rounded = nullptr);
void RegisterBcd();  // the QVariant converters of TBcd, once
}  // namespace Ds
