#pragma once
// Conversions the data set's units share: field messages, Delphi's rounding, times of day as text.
#include "Rtl.DateTime.h"
#include <QString>
#include <cstdint>

namespace Ds {
inline QString FieldMsg(const char *fmt, const QString &name) { return QString::fromLatin1(fmt).arg(name); }
// Delphi's Round: half to even; ERangeError outside the 64-bit range.
int64_t RoundEven(double v);
// "h:m", "h:m:s" or "h:m:s.z"; EConvertError otherwise.
TDateTime ParseTime(const QString &s);
}  // namespace Ds
