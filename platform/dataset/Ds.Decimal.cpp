// Exact decimals of the data set: scaled 64-bit integers in and out of text, other scales and QVariants.
#include "Ds.Convert.h"
#include "Rtl.Exception.h"
#include "Rtl.SysUtils.h"
#include <QLocale>
#include <QMetaType>
#include <cmath>
#include <limits>

namespace {
// Exact up to n = 38, the largest power of ten a signed 128-bit integer holds; zero or a negative
// n gives 1.
constexpr __int128 Pow10(int n)
{
    __int128 p = 1;
    for (int i = 0; i < n; ++i)
        p *= 10;
    return p;
}
}  // namespace

double Ds::ScaledToDouble(int64_t v, int scale)
{
    if (scale == 0)
        return static_cast<double>(v);
    // Whole and fraction apart keep the nearest double for values beyond 2^53.
    const auto p = static_cast<int64_t>(Pow10(scale));
    // Division truncates toward zero, so both parts carry the sign: -150 at scale 2 is -1 + -0.5 =
    // -1.5. The divisor is a 64-bit integer, which limits the scale to 18.
    return static_cast<double>(v / p) + static_cast<double>(v % p) / static_cast<double>(p);
}

QString Ds::ScaledToStr(int64_t v, int scale, QChar separator)
{
    // Negated as unsigned, because the smallest int64_t has no positive counterpart.
    const uint64_t a = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
    QString s = QString::number(a);
    if (scale > 0) {
        // Pads until one digit is left before the separator: 5 at scale 2 becomes "005", then "0"
        // and "05".
        if (s.size() <= scale)
            s.prepend(QString(scale - s.size() + 1, QLatin1Char('0')));
        QString frac = s.right(scale);
        s.chop(scale);
        // Trailing zeros go, and the separator with them when nothing remains: at scale 2, 1050
        // gives "10" plus "5" and 1500 gives plain "15".
        while (!frac.isEmpty() && frac.endsWith(QLatin1Char('0')))
            frac.chop(1);
        if (!frac.isEmpty())
            s += separator + frac;
    }
    return v < 0 ? QLatin1Char('-') + s : s;
}

// Moves v from one number of decimals to another and returns false, leaving out untouched, when
// the result does not fit 64 bits. Fewer decimals round half to even. If given, rounded tells how
// the result lies to v: 1 above, -1 below, 0 exact.
bool Ds::Rescale(__int128 v, int from, int to, int64_t &out, int *rounded)
{
    if (rounded)
        *rounded = 0;
    if (to >= from) {
        const __int128 p = Pow10(to - from);
        const __int128 lim = std::numeric_limits<int64_t>::max();
        // Checked before multiplying, so the product cannot overflow 128 bits. The extra -1 lets
        // the lowest int64_t values through, and the final range check decides on them.
        if (v > lim / p || v < -lim / p - 1)
            return false;
        v *= p;
    } else {
        const __int128 p = Pow10(from - to);
        __int128 q = v / p, r = v % p;
        const __int128 twice = (r < 0 ? -r : r) * 2;
        // One decimal to none: 25 gives q = 2 with a remainder of exactly half and stays 2, being
        // even; 35 goes from 3 to 4, and -35 to -4.
        if (twice > p || (twice == p && (q % 2 != 0)))
            q += v < 0 ? -1 : 1;
        // Compares values and not magnitudes: -25 rounded to -2 counts as 1, because -2 is above
        // -2.5.
        if (rounded)
            *rounded = q * p > v ? 1 : (q * p < v ? -1 : 0);
        v = q;
    }
    if (v > std::numeric_limits<int64_t>::max() || v < std::numeric_limits<int64_t>::min())
        return false;
    out = static_cast<int64_t>(v);
    return true;
}

// Splits text into an integer and its number of decimals: "-1,25" with a comma separator gives
// -125 and 2. Digits may be missing on one side of the separator but not on both; exponents and
// grouping are refused. The outputs are overwritten even when it returns false.
bool Ds::ParseDecimal(QStringView s, QChar separator, bool dotToo, __int128 &digits, int &decimals)
{
    s = s.trimmed();
    qsizetype i = 0;
    bool neg = false;
    if (i < s.size() && (s[i] == QLatin1Char('-') || s[i] == QLatin1Char('+')))
        neg = s[i++] == QLatin1Char('-');
    digits = 0;
    decimals = 0;
    int count = 0, significant = 0;
    bool sep = false;
    for (; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c.unicode() >= '0' && c.unicode() <= '9') {
            // Leading zeros do not count, so long zero padding is accepted; 36 significant digits
            // stay well inside 128 bits.
            if (significant || c != QLatin1Char('0'))
                ++significant;
            if (significant > 36)
                return false;
            digits = digits * 10 + (c.unicode() - '0');
            ++count;
            if (sep)
                ++decimals;
        } else if (!sep && (c == separator || (dotToo && c == QLatin1Char('.')))) {
            sep = true;
        } else {
            return false;
        }
    }
    // The limit on decimals keeps the powers of ten in Rescale within range, which the digit limit
    // alone would not do for a long run of zeros after the separator.
    if (!count || decimals > 36)
        return false;
    if (neg)
        digits = -digits;
    return true;
}

int64_t Ds::StrToScaled(const QString &s, int scale, const QString &what, int *rounded)
{
    __int128 digits;
    int decimals;
    // Malformed or empty text raises EConvertError, while a readable number too large for the
    // scale raises ERangeError below. A dot is refused unless it is the format's own separator.
    if (!ParseDecimal(s, Rtl::BrazilianFormat().DecimalSeparator, false, digits, decimals))
        throw EConvertError(QStringLiteral("'%1' is not a valid BCD value").arg(s));
    int64_t out;
    if (!Rescale(digits, decimals, scale, out, rounded))
        throw ERangeError(QStringLiteral("%1 is not a valid value for field '%2'").arg(Rtl::Trim(s), what));
    return out;
}

int64_t Ds::VariantToScaled(const QVariant &v, int scale, const QString &what, int *rounded)
{
    int64_t out = 0;
    bool ok = true;
    // Cleared up front because the integer branches do not pass it on to Rescale.
    if (rounded)
        *rounded = 0;
    if (v.metaType() == QMetaType::fromType<TBcd>()) {
        const TBcd b = v.value<TBcd>();
        ok = Rescale(b.Value, b.Scale, scale, out, rounded);
    } else if (v.metaType() == QMetaType::fromType<Currency>()) {
        ok = Rescale(v.value<Currency>().Raw(), 4, scale, out, rounded);
    } else {
        switch (v.typeId()) {
        case QMetaType::QString: return StrToScaled(v.toString(), scale, what, rounded);
        case QMetaType::Double:
        case QMetaType::Float: {
            const double d = v.toDouble();
            // Through its shortest text, so 0.1 is 0.1 and not the double's binary neighbour (all
            // of it when asked whether the scale holds it).
            __int128 digits;
            int decimals;
            // Without rounded, three decimals beyond the scale are written, 18 at most: 0.1 at
            // scale 2 becomes "0.10000", which Rescale brings to 10.
            const QString text = rounded ? QString::number(d, 'f', QLocale::FloatingPointShortest)
                                         : QString::number(d, 'f', std::min(18, std::max(scale, 0) + 3));
            if (!std::isfinite(d) || !ParseDecimal(text, QLatin1Char('.'), false, digits, decimals))
                ok = false;
            else
                ok = Rescale(digits, decimals, scale, out, rounded);
            break;
        }
        case QMetaType::ULongLong:
            // Larger values would turn negative in the signed cast and be stored as wrong numbers.
            if (v.toULongLong() > static_cast<qulonglong>(std::numeric_limits<int64_t>::max()))
                ok = false;
            else
                ok = Rescale(static_cast<int64_t>(v.toULongLong()), 0, scale, out);
            break;
        default: {
            bool conv = false;
            // Takes whatever Qt can turn into a whole number, such as the smaller integer types;
            // an invalid variant fails here and raises EConvertError.
            const qlonglong n = v.toLongLong(&conv);
            if (!conv)
                throw EConvertError(QStringLiteral("Cannot convert a value of type %1 to field '%2'").arg(QString::fromLatin1(v.typeName()), what));
            ok = Rescale(n, 0, scale, out);
        }
        }
    }
    if (!ok)
        throw ERangeError(QStringLiteral("%1 is not a valid value for field '%2'").arg(v.toString(), what));
    return out;
}

void Ds::RegisterBcd()
{
    // The static initializer runs once however often this is called, since Qt refuses a second
    // converter for the same pair of types.
    static const bool done = [] {
        QMetaType::registerConverter<TBcd, double>([](const TBcd &b) { return ScaledToDouble(b.Value, b.Scale); });
        QMetaType::registerConverter<TBcd, QString>([](const TBcd &b) { return ScaledToStr(b.Value, b.Scale); });
        // Whole numbers round half to even, as AsLargeInt does.
        QMetaType::registerConverter<TBcd, qlonglong>([](const TBcd &b) {
            int64_t v = 0;
            Rescale(b.Value, b.Scale, 0, v);
            return static_cast<qlonglong>(v);
        });
        return true;
    }();
    (void)done;
}
