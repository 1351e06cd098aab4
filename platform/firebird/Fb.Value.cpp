/*
 * Holds one database value as a kind plus a variant, and converts it on reading. The From
 * functions set the kind and the matching alternative together; the readers switch on the kind and
 * call std::get, which throws if the two ever disagree. Date, Time and Timestamp share the double
 * alternative with Double, which is why the default branches can serve them. Several readers build
 * on others: AsBytes on AsString, and AsCurrency, AsDateTime and AsBoolean on AsDouble for the
 * kinds they don't handle themselves. NULL reads as zero, false or empty, so callers who care must
 * ask IsNull.
 */
#include "Fb.Value.h"

#include "Rtl.Cp1252.h"
#include "Rtl.Exception.h"
#include <QDateTime>
#include <cmath>

namespace Fb {

namespace {

// The result fits int64_t up to n = 18; zero or a negative n gives 1.
int64_t Pow10(int n)
{
    int64_t p = 1;
    while (n-- > 0) p *= 10;
    return p;
}

// value * 10^-scale as a double
double ScaledToDouble(int64_t v, int scale)
{
    // A value's scale counts decimals as a positive number, unlike TFbColumn::Scale: 12345 with
    // scale 2 is 123.45.
    return scale == 0 ? static_cast<double>(v) : static_cast<double>(v) / static_cast<double>(Pow10(scale));
}

EConvertError CannotConvert(const QString &what)
{
    return EConvertError(QStringLiteral("Could not convert value '%1'").arg(what));
}

TDateTime FromIso(const QString &s)
{
    // Forms are tried from the fullest to the barest: date with time, date alone, time alone. Text
    // that fits none raises EConvertError.
    QDateTime dt = QDateTime::fromString(s, Qt::ISODateWithMs);
    if (!dt.isValid()) dt = QDateTime::fromString(s, Qt::ISODate);
    if (dt.isValid()) return Rtl::FromQDateTime(dt);
    const QDate d = QDate::fromString(s, Qt::ISODate);
    if (d.isValid()) return Rtl::FromQDate(d);
    const QTime t = QTime::fromString(s, Qt::ISODateWithMs);
    if (t.isValid()) return Rtl::FromQTime(t);
    throw CannotConvert(s);
}

}  // namespace

TFbValue TFbValue::FromInt(int64_t v, int scale)
{
    TFbValue r;
    r.FKind = TFbValueKind::Integer;
    r.FScale = scale;
    r.FData = v;
    return r;
}

TFbValue TFbValue::FromDouble(double v)
{
    TFbValue r;
    r.FKind = TFbValueKind::Double;
    r.FData = v;
    return r;
}

TFbValue TFbValue::FromCurrency(Currency v)
{
    TFbValue r;
    r.FKind = TFbValueKind::Currency;
    r.FData = v;
    return r;
}

TFbValue TFbValue::FromString(QString v)
{
    TFbValue r;
    r.FKind = TFbValueKind::String;
    r.FData = std::move(v);
    return r;
}

TFbValue TFbValue::FromBytes(QByteArray v)
{
    TFbValue r;
    r.FKind = TFbValueKind::Bytes;
    r.FData = std::move(v);
    return r;
}

TFbValue TFbValue::FromDate(TDateTime v)
{
    // Stored as a plain double first, then given its own kind, so the number is the same and only
    // its meaning differs.
    TFbValue r = FromDouble(v);
    r.FKind = TFbValueKind::Date;
    return r;
}

TFbValue TFbValue::FromTime(TDateTime v)
{
    TFbValue r = FromDouble(v);
    r.FKind = TFbValueKind::Time;
    return r;
}

TFbValue TFbValue::FromTimestamp(TDateTime v)
{
    TFbValue r = FromDouble(v);
    r.FKind = TFbValueKind::Timestamp;
    return r;
}

TFbValue TFbValue::FromBool(bool v)
{
    TFbValue r;
    r.FKind = TFbValueKind::Boolean;
    r.FData = v;
    return r;
}

int64_t TFbValue::AsInt64() const
{
    switch (FKind) {
    case TFbValueKind::Null: return 0;
    case TFbValueKind::Integer: {
        const int64_t v = std::get<int64_t>(FData);
        if (FScale == 0) return v;
        const int64_t p = Pow10(FScale);
        const int64_t q = v / p, rem = v % p;
        // Rounds halves away from zero: 1250 with scale 2 has q 12 and rem 50, giving 13, and
        // -1250 gives -13. The sign is taken from v because q may be 0, as for -5 with scale 1,
        // which gives -1.
        if (std::llabs(rem) * 2 >= p) return v < 0 ? q - 1 : q + 1;
        return q;
    }
    case TFbValueKind::Currency: return std::get<Currency>(FData).ToScaled(0);
    case TFbValueKind::Boolean: return std::get<bool>(FData) ? 1 : 0;
    case TFbValueKind::String: {
        bool ok = false;
        const QString s = std::get<QString>(FData).trimmed();
        // Whole numbers are parsed as integers first, since a double would lose digits beyond
        // 2^53. Only then is text such as "2.5" or "1e3" read as a double, giving 3 and 1000.
        const qlonglong v = s.toLongLong(&ok);
        if (ok) return v;
        const double d = s.toDouble(&ok);
        // The bound lies just under the int64_t limit of about 9.22e18, so llround cannot
        // overflow.
        if (ok && std::isfinite(d) && std::fabs(d) < 9.2e18) return std::llround(d);
        throw CannotConvert(s);
    }
    case TFbValueKind::Bytes: throw CannotConvert(QStringLiteral("(blob)"));
    default: {
        // Reached by Double and the date kinds; a timestamp of 45000.75 rounds up to 45001.
        const double d = std::get<double>(FData);
        if (!std::isfinite(d) || std::fabs(d) >= 9.2e18) throw CannotConvert(QString::number(d));
        return std::llround(d);
    }
    }
}

double TFbValue::AsDouble() const
{
    switch (FKind) {
    case TFbValueKind::Null: return 0;
    case TFbValueKind::Integer: return ScaledToDouble(std::get<int64_t>(FData), FScale);
    case TFbValueKind::Currency: return std::get<Currency>(FData).ToDouble();
    case TFbValueKind::Boolean: return std::get<bool>(FData) ? 1 : 0;
    case TFbValueKind::String: {
        bool ok = false;
        const QString s = std::get<QString>(FData).trimmed();
        const double d = s.toDouble(&ok);
        if (!ok) throw CannotConvert(s);
        return d;
    }
    case TFbValueKind::Bytes: throw CannotConvert(QStringLiteral("(blob)"));
    default: return std::get<double>(FData);
    }
}

Currency TFbValue::AsCurrency() const
{
    switch (FKind) {
    case TFbValueKind::Null: return Currency();
    case TFbValueKind::Integer: return Currency::FromScaled(std::get<int64_t>(FData), FScale);
    case TFbValueKind::Currency: return std::get<Currency>(FData);
    case TFbValueKind::String: {
        const QString s = std::get<QString>(FData).trimmed();
        // Exact for decimal text: scale the digits rather than going through a double.
        const int dot = s.indexOf(QLatin1Char('.'));
        // "-12.345" becomes the digits -12345 with 3 decimals.
        const QString digits = dot < 0 ? s : s.left(dot) + s.mid(dot + 1);
        bool ok = false;
        const qlonglong v = digits.toLongLong(&ok);
        if (ok && (dot < 0 || s.size() - dot - 1 <= 18)) return Currency::FromScaled(v, dot < 0 ? 0 : int(s.size() - dot - 1));
        // Exponents, more than 18 decimals and digits too long for 64 bits end here; text that is
        // no number raises in AsDouble.
        return Currency::FromDouble(AsDouble());
    }
    default: return Currency::FromDouble(AsDouble());
    }
}

QString TFbValue::AsString() const
{
    switch (FKind) {
    case TFbValueKind::Null: return {};
    case TFbValueKind::Integer: {
        const int64_t v = std::get<int64_t>(FData);
        if (FScale == 0) return QString::number(v);
        const int64_t p = Pow10(FScale);
        // The magnitude is unsigned because the smallest int64_t has no positive counterpart. The
        // sign is written separately, or -5 with scale 2 would lose it: the whole part is 0 and
        // the text must be "-0.05".
        const uint64_t a = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
        return QStringLiteral("%1%2.%3")
            .arg(v < 0 ? QStringLiteral("-") : QString())
            .arg(a / static_cast<uint64_t>(p))
            .arg(a % static_cast<uint64_t>(p), FScale, 10, QLatin1Char('0'));
    }
    // Raw() counts ten-thousandths, so 1.5 is 15000 and reads "1.5000", with all four decimals.
    case TFbValueKind::Currency: return TFbValue::FromInt(std::get<Currency>(FData).Raw(), 4).AsString();
    // Fifteen significant digits hide binary noise: 0.1 + 0.2 reads "0.3".
    case TFbValueKind::Double: return QString::number(std::get<double>(FData), 'g', 15);
    case TFbValueKind::String: return std::get<QString>(FData);
    case TFbValueKind::Bytes: return Rtl::FromCp1252(std::get<QByteArray>(FData));
    case TFbValueKind::Boolean: return std::get<bool>(FData) ? QStringLiteral("True") : QStringLiteral("False");
    case TFbValueKind::Date: return Rtl::ToQDate(std::get<double>(FData)).toString(Qt::ISODate);
    case TFbValueKind::Time: {
        int h, m, s, ms;
        Rtl::DecodeTime(std::get<double>(FData), h, m, s, ms);
        return QTime(h, m, s, ms).toString(Qt::ISODateWithMs);
    }
    case TFbValueKind::Timestamp: return Rtl::ToQDateTime(std::get<double>(FData)).toString(Qt::ISODateWithMs);
    }
    return {};
}

QByteArray TFbValue::AsBytes() const
{
    if (FKind == TFbValueKind::Bytes) return std::get<QByteArray>(FData);
    if (FKind == TFbValueKind::Null) return {};
    // Other kinds give their text in code page 1252, not their binary form: the integer 12 gives
    // the two characters "12".
    return Rtl::ToCp1252(AsString());
}

TDateTime TFbValue::AsDateTime() const
{
    switch (FKind) {
    case TFbValueKind::Null: return 0;
    case TFbValueKind::String: return FromIso(std::get<QString>(FData).trimmed());
    // Numbers are taken as date values as they stand; Bytes raise in AsDouble.
    default: return AsDouble();
    }
}

bool TFbValue::AsBoolean() const
{
    switch (FKind) {
    case TFbValueKind::Null: return false;
    case TFbValueKind::Boolean: return std::get<bool>(FData);
    case TFbValueKind::String: {
        const QString s = std::get<QString>(FData).trimmed();
        if (s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) return true;
        if (s.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) return false;
        // Text other than true or false must be a number: "1" is true, "yes" raises EConvertError.
        return AsInt64() != 0;
    }
    default: return AsDouble() != 0;
    }
}

}  // namespace Fb
