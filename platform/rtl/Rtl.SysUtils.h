#pragma once
// Text, number and date routines with the fixed Brazilian format settings; the machine's locale is never read.
#include "Rtl.Currency.h"
#include "Rtl.DateTime.h"
#include <QChar>
#include <QString>

struct TFormatSettings {
    QChar DecimalSeparator = QLatin1Char(',');
    QChar ThousandSeparator = QLatin1Char('.');
    QChar DateSeparator = QLatin1Char('/');
    QChar TimeSeparator = QLatin1Char(':');
    QString ShortDateFormat = QStringLiteral("dd/mm/yyyy");
    QString LongTimeFormat = QStringLiteral("hh:nn:ss");
    QString CurrencyString = QStringLiteral("R$");
};

namespace Rtl {

// The one set of settings every conversion uses unless given another.
const TFormatSettings &BrazilianFormat();

QString Trim(const QString &s);       // cuts characters <= space from both ends
QString TrimLeft(const QString &s);
QString TrimRight(const QString &s);
QString QuotedStr(const QString &s);  // 'text' with every quote doubled, for an SQL literal
int StrToIntDef(const QString &s, int def);
int64_t StrToInt64Def(const QString &s, int64_t def);
int StrToInt(const QString &s);                 // EConvertError "'x' is not a valid integer value"
bool StrToBoolDef(const QString &s, bool def);
QString BoolToStr(bool b, bool useBoolStrs = false);

QString FloatToStr(double v, const TFormatSettings &fs = BrazilianFormat());  // general format, 15 digits
double StrToFloat(const QString &s, const TFormatSettings &fs = BrazilianFormat());  // EConvertError
bool TryStrToFloat(const QString &s, double &out, const TFormatSettings &fs = BrazilianFormat());
double StrToFloatDef(const QString &s, double def, const TFormatSettings &fs = BrazilianFormat());
QString CurrToStr(Currency v, const TFormatSettings &fs = BrazilianFormat());
Currency StrToCurr(const QString &s, const TFormatSettings &fs = BrazilianFormat());

// Number masks: '0', '#', '.', ',', literals in quotes, 'E+' and up to three ';' sections.
QString FormatFloat(const QString &mask, double v, const TFormatSettings &fs = BrazilianFormat());
QString FormatCurr(const QString &mask, Currency v, const TFormatSettings &fs = BrazilianFormat());
// The same masks for a 64-bit integer, every digit exact (a double keeps only 15 of them).
QString FormatLargeInt(const QString &mask, int64_t v, const TFormatSettings &fs = BrazilianFormat());

// Date and time patterns (dd, mm, yyyy, hh, nn, ss, zzz, ...).
QString FormatDateTime(const QString &pattern, TDateTime dt, const TFormatSettings &fs = BrazilianFormat());
QString DateToStr(TDateTime dt, const TFormatSettings &fs = BrazilianFormat());
QString DateTimeToStr(TDateTime dt, const TFormatSettings &fs = BrazilianFormat());
TDateTime StrToDate(const QString &s, const TFormatSettings &fs = BrazilianFormat());       // EConvertError
TDateTime StrToDateTime(const QString &s, const TFormatSettings &fs = BrazilianFormat());   // EConvertError
bool TryStrToDate(const QString &s, TDateTime &out, const TFormatSettings &fs = BrazilianFormat());
bool TryStrToDateTime(const QString &s, TDateTime &out, const TFormatSettings &fs = BrazilianFormat());

}  // namespace Rtl
