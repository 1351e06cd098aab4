/*
 * Turns numbers, money, dates and times into text and back. Except for integers being parsed,
 * numbers travel as a TDecimal: ParseDecimal or DecimalOf builds it, RoundAt shortens it, and
 * GeneralFormat or ApplySection prints it. Dates are written by AppendDateTime, which interprets a
 * pattern and calls itself for nested formats, and read by ScanDate and ScanTime, which advance
 * one TScanner over the text. Separators and standard patterns come from the TFormatSettings
 * handed down. The Try and Def functions report bad text by their result, the plain StrTo
 * functions throw EConvertError.
 */
#include "Rtl.SysUtils.h"

#include "Rtl.Exception.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

// A decimal number as significant digits: value = 0.Digits * 10^Exp. Zero has no digits.
struct TDecimal {
    bool Neg = false;
    std::string Digits;
    // 123.45 is Digits "12345" with Exp 3; 0.05 is "5" with Exp -1.
    int Exp = 0;

    bool IsZero() const { return Digits.empty(); }
    // The digit that stands for 10^power.
    char DigitAt(int power) const
    {
        // For 123.45, power 0 is index 2, the '3', and power -1 is index 3, the '4'. Places
        // outside the stored digits read as '0', so callers may ask for any place.
        const int i = Exp - 1 - power;
        return i >= 0 && i < static_cast<int>(Digits.size()) ? Digits[static_cast<size_t>(i)] : '0';
    }
};

// Brings a value to its one canonical form, without zeros at either end: "00120" with Exp 5
// becomes "12" with Exp 3. IsZero relies on this, so whatever changes Digits must end here. Zero
// loses its sign as well.
void Normalize(TDecimal &d)
{
    size_t lead = 0;
    while (lead < d.Digits.size() && d.Digits[lead] == '0') ++lead;
    d.Digits.erase(0, lead);
    d.Exp -= static_cast<int>(lead);
    while (!d.Digits.empty() && d.Digits.back() == '0') d.Digits.pop_back();
    if (d.Digits.empty()) {
        d.Exp = 0;
        d.Neg = false;
    }
}

// The double rounded to `precision` significant digits; this drops the binary noise
// (0.285 is 0.28499999999999998) before any display rounding, as the general format does.
TDecimal DecimalOf(double v, int precision)
{
    // to_chars, unlike printf, never looks at the C locale that QCoreApplication sets from the environment.
    TDecimal d;
    // Scientific form has one digit before the point and precision - 1 after it, so the length is
    // bounded; one byte is held back for the terminator that atoi needs.
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf - 1, std::fabs(v), std::chars_format::scientific, precision - 1);
    *res.ptr = '\0';
    const char *p = buf;
    for (; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9') d.Digits.push_back(*p);
    // to_chars puts the point after the first digit and TDecimal puts it before, hence the + 1:
    // 2.85e-01 gets Exp 0.
    d.Exp = (*p == 'e' ? std::atoi(p + 1) : 0) + 1;
    d.Neg = v < 0;
    Normalize(d);
    return d;
}

// raw * 10^-scale, exactly.
TDecimal DecimalOf(int64_t raw, int scale)
{
    TDecimal d;
    // Negated as unsigned, because the magnitude of the smallest int64_t does not fit in int64_t.
    const uint64_t mag = raw < 0 ? 0 - static_cast<uint64_t>(raw) : static_cast<uint64_t>(raw);
    d.Digits = std::to_string(mag);
    // Raw 12345 at scale 4 has five digits and gets Exp 1, which is 1.2345; raw 5 gets Exp -3,
    // which is 0.0005.
    d.Exp = static_cast<int>(d.Digits.size()) - scale;
    d.Neg = raw < 0;
    Normalize(d);
    return d;
}

// Keeps the digits down to 10^-decimals, half away from zero.
void RoundAt(TDecimal &d, int decimals)
{
    // The number of leading digits that survive: 2.345 has Exp 1, so two decimals keep 3 digits,
    // and the '5' after them rounds it up to 2.35.
    const int keep = d.Exp + decimals;
    if (keep >= static_cast<int>(d.Digits.size())) return;
    // The value is below a tenth of the last place kept and cannot round up. At keep == 0 it still
    // can: 0.05 at one decimal becomes 0.1.
    if (keep < 0) {
        d.Digits.clear();
        Normalize(d);
        return;
    }
    const bool up = d.Digits[static_cast<size_t>(keep)] >= '5';
    d.Digits.resize(static_cast<size_t>(keep));
    if (up) {
        int i = keep - 1;
        while (i >= 0 && d.Digits[static_cast<size_t>(i)] == '9') d.Digits[static_cast<size_t>(i--)] = '0';
        // The kept digits were all nines, or there were none, so the carry makes a new leading
        // digit: 9.99 at one decimal becomes "100" with Exp 2, which is 10.
        if (i < 0) {
            d.Digits.insert(d.Digits.begin(), '1');
            ++d.Exp;
        } else {
            ++d.Digits[static_cast<size_t>(i)];
        }
    }
    Normalize(d);
}

// A number text: blanks around, a sign, digits with one decimal separator, an exponent.
bool ParseDecimal(const QString &s, QChar decSep, TDecimal &out)
{
    const qsizetype n = s.size();
    qsizetype i = 0;
    while (i < n && s[i] == QLatin1Char(' ')) ++i;
    TDecimal d;
    if (i < n && (s[i] == QLatin1Char('-') || s[i] == QLatin1Char('+'))) d.Neg = s[i++] == QLatin1Char('-');
    bool any = false, point = false;
    int intDigits = 0;
    for (; i < n; ++i) {
        const QChar c = s[i];
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            d.Digits.push_back(static_cast<char>(c.unicode()));
            if (!point) ++intDigits;
            any = true;
        } else if (c == decSep && !point) {
            point = true;
        } else {
            break;
        }
    }
    // One digit on either side of the separator is enough, so ",5" and "5," both pass with a comma
    // as separator, while a lone separator does not.
    if (!any) return false;
    long exp = 0;
    if (i < n && (s[i] == QLatin1Char('e') || s[i] == QLatin1Char('E'))) {
        ++i;
        bool neg = false;
        if (i < n && (s[i] == QLatin1Char('-') || s[i] == QLatin1Char('+'))) neg = s[i++] == QLatin1Char('-');
        bool expDigits = false;
        for (; i < n && s[i] >= QLatin1Char('0') && s[i] <= QLatin1Char('9'); ++i) {
            // Growth stops here while further digits are still consumed, so a very long exponent
            // cannot overflow.
            if (exp < 100000) exp = exp * 10 + (s[i].unicode() - '0');
            expDigits = true;
        }
        if (!expDigits) return false;
        if (neg) exp = -exp;
    }
    while (i < n && s[i] == QLatin1Char(' ')) ++i;
    // Anything left over refuses the text. That includes thousands separators: with a decimal
    // comma, "1.234,5" stops at the point.
    if (i != n) return false;
    // Leading zeros are counted here and taken off by Normalize: "007,5" starts as "0075" with Exp
    // 3 and ends as "75" with Exp 1.
    d.Exp = intDigits + static_cast<int>(exp);
    Normalize(d);
    out = d;
    return true;
}

// Val's integer rules: leading blanks, a sign, '$' / 'x' / '0x' for hexadecimal, nothing after the digits.
bool ParseInteger(const QString &s, int64_t &out, bool int32)
{
    const qsizetype n = s.size();
    qsizetype i = 0;
    while (i < n && s[i] == QLatin1Char(' ')) ++i;
    bool neg = false;
    if (i < n && (s[i] == QLatin1Char('-') || s[i] == QLatin1Char('+'))) neg = s[i++] == QLatin1Char('-');
    bool hex = false;
    if (i < n && (s[i] == QLatin1Char('$') || s[i] == QLatin1Char('x') || s[i] == QLatin1Char('X'))) {
        hex = true;
        ++i;
    } else if (i + 1 < n && s[i] == QLatin1Char('0') && (s[i + 1] == QLatin1Char('x') || s[i + 1] == QLatin1Char('X'))) {
        hex = true;
        i += 2;
    }
    // Decimal text may go one further when negative, so the minimum can be read; hexadecimal text
    // may fill the whole bit pattern.
    const uint64_t limit = hex ? (int32 ? 0xFFFFFFFFull : std::numeric_limits<uint64_t>::max())
                               : (int32 ? 2147483647ull : 9223372036854775807ull) + (neg ? 1 : 0);
    const unsigned base = hex ? 16 : 10;
    uint64_t mag = 0;
    const qsizetype start = i;
    for (; i < n; ++i) {
        const char16_t c = s[i].unicode();
        unsigned digit;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (hex && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        else return false;
        // Tested before the multiplication, so mag cannot wrap. At the 32-bit limit 2147483647,
        // mag 214748364 followed by an 8 is above 2147483639 / 10 = 214748363 and is refused.
        if (mag > (limit - digit) / base) return false;
        mag = mag * base + digit;
    }
    // A lone sign or hexadecimal prefix has no digits.
    if (i == start) return false;
    int64_t v;
    // The 32 bits are taken as a signed pattern, so "$FFFFFFFF" is -1.
    if (hex && int32) v = static_cast<int32_t>(static_cast<uint32_t>(mag));
    else v = static_cast<int64_t>(mag);  // two's complement wrap for 64-bit hex and for the minimum
    // Negated as unsigned, since negating the smallest int64_t would overflow.
    out = neg ? static_cast<int64_t>(0 - static_cast<uint64_t>(v)) : v;
    return true;
}

QString QuotedError(const QString &s, const char *tail)
{
    return QLatin1Char('\'') + s + QLatin1Char('\'') + QLatin1String(tail);
}

// ---- FormatFloat ----

std::vector<QString> SplitSections(const QString &mask)
{
    // Starts with one section, so FormatDecimal can count on index 0 even when it is empty. Quotes
    // stay in the text because ScanSection and ApplySection have to see them again; a ';' between
    // them does not split.
    std::vector<QString> out(1);
    QChar quote;
    for (const QChar c : mask) {
        if (!quote.isNull()) {
            if (c == quote) quote = QChar();
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
        } else if (c == QLatin1Char(';')) {
            // The sections serve positive, negative and zero values; what follows a third ';' is
            // ignored.
            if (out.size() == 3) break;
            out.emplace_back();
            continue;
        }
        out.back().append(c);
    }
    return out;
}

// Totals that must be known before the first character is written. "#,##0.00" gives IntPlaces 4,
// MinIntDigits 1, FracPlaces 2, MinFracDigits 2 and Thousands.
struct TSection {
    int IntPlaces = 0;     // '0'/'#' before the decimal point
    int MinIntDigits = 0;  // placeholders from the first integer '0' on
    int FracPlaces = 0;
    int MinFracDigits = 0; // up to the last fraction '0'
    bool Thousands = false;
    bool Scientific = false;
    int ExpDigits = 0;
};

TSection ScanSection(const QString &sec)
{
    TSection r;
    bool point = false, seenZero = false;
    QChar quote;
    for (qsizetype i = 0; i < sec.size(); ++i) {
        const QChar c = sec[i];
        if (!quote.isNull()) {
            if (c == quote) quote = QChar();
            continue;
        }
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
        } else if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
            if (point) {
                ++r.FracPlaces;
                if (c == QLatin1Char('0')) r.MinFracDigits = r.FracPlaces;
            } else {
                ++r.IntPlaces;
                if (c == QLatin1Char('0')) seenZero = true;
                // From the first '0' on, a '#' counts as a required digit too: "0##" asks for
                // three.
                if (seenZero) ++r.MinIntDigits;
            }
        } else if (c == QLatin1Char('.')) {
            point = true;
        } else if (c == QLatin1Char(',')) {
            // The comma switches grouping on wherever it stands before the point; its exact
            // position does not matter.
            if (!point) r.Thousands = true;
        } else if ((c == QLatin1Char('E') || c == QLatin1Char('e')) && i + 1 < sec.size() &&
                   (sec[i + 1] == QLatin1Char('+') || sec[i + 1] == QLatin1Char('-'))) {
            r.Scientific = true;
            i += 2;
            while (i < sec.size() && sec[i] == QLatin1Char('0')) {
                ++r.ExpDigits;
                ++i;
            }
            --i;
            if (r.ExpDigits > 4) r.ExpDigits = 4;
            break;
        }
    }
    return r;
}

// Second pass over a section, now writing it. The value f must come from the same text, and d must
// already be rounded to its places, because digits beyond the last fraction placeholder are
// dropped here without rounding. Characters that are not part of the mask language are copied as
// they stand.
QString ApplySection(const QString &sec, const TSection &f, const TDecimal &d, bool minus, const TFormatSettings &fs)
{
    QString out;
    if (minus) out.append(QLatin1Char('-'));

    int exponent = 0;
    int nInt = std::max(d.IsZero() ? 0 : d.Exp, 0);
    if (f.Scientific && !d.IsZero()) {
        // The exponent takes up what does not fit the integer placeholders: 12300 has Exp 5, so
        // "0.00E+00" gives exponent 4 and the text 1.23E+04 when the separator is a point.
        exponent = d.Exp - std::max(f.IntPlaces, 1);
        nInt = std::max(f.IntPlaces, 1);
    }
    nInt = std::max(nInt, f.MinIntDigits);
    // Adds the exponent, so the rest of the method can count places from the point that is shown.
    const auto digit = [&](int power) { return QLatin1Char(d.DigitAt(power + exponent)); };
    int shownFrac = f.MinFracDigits;
    // Optional fraction places are shown up to the last digit that is not zero: with "0.0##", 1.5
    // shows one decimal and 1.25 shows two.
    for (int j = f.FracPlaces; j > shownFrac; --j)
        if (digit(-j) != QLatin1Char('0')) {
            shownFrac = j;
            break;
        }

    const auto putInt = [&](int power) {
        out.append(digit(power));
        // The separator follows the digits for 10^3, 10^6 and so on, which leaves groups of three
        // to the right of it.
        if (f.Thousands && power > 0 && power % 3 == 0) out.append(fs.ThousandSeparator);
    };
    int intSeen = 0, fracSeen = 0;
    bool point = false, intDone = false;
    // Writes the integer digits for which the mask has no placeholder, so a large number is not
    // cut: 12345 with "0" writes 1234 here and the 5 at the placeholder.
    const auto flushLeading = [&] {
        for (int p = nInt - 1; p >= f.IntPlaces; --p) putInt(p);
        intDone = true;
    };
    QChar quote;
    for (qsizetype i = 0; i < sec.size(); ++i) {
        const QChar c = sec[i];
        if (!quote.isNull()) {
            if (c == quote) quote = QChar();
            else out.append(c);
            continue;
        }
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
        } else if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
            if (!point) {
                if (!intDone) flushLeading();
                // Counts placeholders from the left down to power 0. Those above the number's own
                // digits write nothing unless a '0' has raised nInt: 5 gives "5" with "###" and
                // "005" with "000".
                const int power = f.IntPlaces - 1 - intSeen++;
                if (power < nInt) putInt(power);
            } else {
                ++fracSeen;
                if (fracSeen <= shownFrac) out.append(digit(-fracSeen));
            }
        } else if (c == QLatin1Char('.')) {
            if (!point) {
                // A mask such as ".00" has no integer placeholder, so the integer digits are
                // written at the point.
                if (!intDone) flushLeading();
                point = true;
                // With no decimals to show the separator goes too: 5 with "0.##" is "5".
                if (shownFrac > 0) out.append(fs.DecimalSeparator);
            }
        } else if (c == QLatin1Char(',')) {
            // grouping is decided by ScanSection
        } else if (f.Scientific && (c == QLatin1Char('E') || c == QLatin1Char('e')) && i + 1 < sec.size() &&
                   (sec[i + 1] == QLatin1Char('+') || sec[i + 1] == QLatin1Char('-'))) {
            out.append(c);
            if (exponent < 0) out.append(QLatin1Char('-'));
            else if (sec[i + 1] == QLatin1Char('+')) out.append(QLatin1Char('+'));
            // Padded to the number of zeros after the sign, which ScanSection caps at four; a
            // longer exponent is written in full.
            out.append(QString::number(std::abs(exponent)).rightJustified(f.ExpDigits, QLatin1Char('0')));
            i += 2;
            while (i < sec.size() && sec[i] == QLatin1Char('0')) ++i;
            --i;
        } else {
            out.append(c);
        }
    }
    return out;
}

QString GeneralFormat(const TDecimal &d, int precision, const TFormatSettings &fs)
{
    if (d.IsZero()) return QStringLiteral("0");
    QString s;
    if (d.Neg) s.append(QLatin1Char('-'));
    const QString digits = QString::fromLatin1(d.Digits.data(), static_cast<qsizetype>(d.Digits.size()));
    // The exponent form starts above `precision` integer digits and below 0.0001: 0.0001 has Exp
    // -3 and stays plain, 0.00001 has Exp -4 and becomes 1E-5.
    if (d.Exp > precision || d.Exp < -3) {
        s.append(digits.at(0));
        if (digits.size() > 1) s.append(fs.DecimalSeparator).append(digits.mid(1));
        s.append(QLatin1Char('E'));
        // One digit stands before the separator here, none in TDecimal, so the printed exponent is
        // one lower.
        const int e = d.Exp - 1;
        if (e < 0) s.append(QLatin1Char('-'));
        s.append(QString::number(std::abs(e)));
    } else if (d.Exp <= 0) {
        s.append(QLatin1Char('0')).append(fs.DecimalSeparator).append(QString(-d.Exp, QLatin1Char('0'))).append(digits);
    } else if (digits.size() <= d.Exp) {
        // Normalize took the trailing zeros off, so they are put back: "12" with Exp 4 prints as
        // 1200.
        s.append(digits).append(QString(d.Exp - digits.size(), QLatin1Char('0')));
    } else {
        s.append(digits.left(d.Exp)).append(fs.DecimalSeparator).append(digits.mid(d.Exp));
    }
    return s;
}

QString FormatDecimal(const QString &mask, TDecimal d, const TFormatSettings &fs)
{
    const std::vector<QString> sections = SplitSections(mask);
    const auto pick = [&](int idx) {
        // A section that is absent or empty falls back to the first.
        return idx < static_cast<int>(sections.size()) && !sections[static_cast<size_t>(idx)].isEmpty() ? idx : 0;
    };
    int idx = pick(d.IsZero() ? 2 : d.Neg ? 1 : 0);
    TSection f = ScanSection(sections[static_cast<size_t>(idx)]);
    TDecimal r = d;
    if (f.Scientific) {
        const int sig = std::max(f.IntPlaces, 1) + f.FracPlaces;
        // RoundAt counts decimals, so taking Exp off leaves exactly sig digits, whatever the size
        // of the number.
        RoundAt(r, sig - r.Exp);
    } else {
        RoundAt(r, f.FracPlaces);
    }
    if (r.IsZero() && !d.IsZero()) {
        // Rounded away to nothing: shown as zero, through the zero section when there is one.
        idx = pick(2);
        // The zero section has placeholders of its own, so it is scanned afresh; r is zero by now
        // and needs no second rounding.
        f = ScanSection(sections[static_cast<size_t>(idx)]);
    }
    // A negative section brings its own sign, so -5 with "0;(0)" is "(5)". The automatic minus
    // belongs to the first section, and a value that rounded to zero gets none.
    const bool minus = !r.IsZero() && d.Neg && idx == 0;
    return ApplySection(sections[static_cast<size_t>(idx)], f, r, minus, fs);
}

// ---- dates ----

const char *const kShortDayNames[] = {"dom", "seg", "ter", "qua", "qui", "sex", "sáb"};
// Indexed from Sunday, as dow is counted; the tables are read as UTF-8.
const char *const kLongDayNames[] = {"domingo", "segunda-feira", "terça-feira", "quarta-feira",
                                     "quinta-feira", "sexta-feira", "sábado"};
const char *const kShortMonthNames[] = {"jan", "fev", "mar", "abr", "mai", "jun",
                                        "jul", "ago", "set", "out", "nov", "dez"};
const char *const kLongMonthNames[] = {"janeiro", "fevereiro", "março", "abril", "maio", "junho",
                                       "julho", "agosto", "setembro", "outubro", "novembro", "dezembro"};
// The quotes keep the d in " de " from being read as a day.
const char *const kLongDateFormat = "dddd, d' de 'mmmm' de 'yyyy";
const char *const kShortTimeFormat = "hh:nn";

bool StartsWithCi(const QString &s, qsizetype pos, const char *word)
{
    return s.mid(pos, static_cast<qsizetype>(std::strlen(word))).compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

// Walks the pattern letter by letter and appends to out. A pattern may name other patterns (ddddd,
// t, c), which are written by a nested call; at depth 2 those tokens write nothing, so a setting
// that refers to itself cannot recurse without end.
void AppendDateTime(QString &out, const QString &fmt, TDateTime dt, const TFormatSettings &fs, int depth)
{
    int y, mo, d, h, n, s, z;
    Rtl::DecodeDate(dt, y, mo, d);
    Rtl::DecodeTime(dt, h, n, s, z);
    // Qt numbers Monday 1 to Sunday 7; the modulo turns Sunday into 0.
    const int dow = static_cast<int>(QDate(y, mo, d).dayOfWeek() % 7);  // 0 = Sunday
    const auto num = [](int v, int width) { return QString::number(v).rightJustified(width, QLatin1Char('0')); };
    // 'h' reads as a 12-hour clock when the next 'a' outside quotes, before another 'h', starts an am/pm marker.
    const auto twelveHour = [&](qsizetype from) {
        bool quoted = false;
        for (qsizetype k = from; k < fmt.size(); ++k) {
            const QChar c = fmt[k].toUpper();
            if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
                quoted = !quoted;
            } else if (!quoted && c == QLatin1Char('A')) {
                return StartsWithCi(fmt, k, "am/pm") || StartsWithCi(fmt, k, "a/p") || StartsWithCi(fmt, k, "ampm");
            } else if (!quoted && c == QLatin1Char('H')) {
                return false;
            }
        }
        return false;
    };
    QChar lastToken;
    qsizetype i = 0;
    while (i < fmt.size()) {
        const QChar starter = fmt[i];
        QChar token = starter.toUpper();
        if (token >= QLatin1Char('A') && token <= QLatin1Char('Z')) {
            // An 'm' whose last preceding letter token is an hour means minutes, so "hh:mm" works
            // although the colon lies between. In "hh:nn dd/mm" the last letter is a 'd', so it
            // stays the month.
            if (token == QLatin1Char('M') && lastToken == QLatin1Char('H')) token = QLatin1Char('N');
            lastToken = token;
        }
        qsizetype count = 1;
        const auto countSame = [&] {
            while (i + count < fmt.size() && fmt[i + count].toUpper() == starter.toUpper()) ++count;
        };
        switch (token.unicode()) {
        case '"':
        case '\'': {
            // Quoted text is copied as it stands, up to the same quote character or, without one,
            // to the end of the pattern.
            qsizetype j = i + 1;
            while (j < fmt.size() && fmt[j] != starter) out.append(fmt[j++]);
            i = j + 1;
            continue;
        }
        case 'Y':
            countSame();
            out.append(count <= 2 ? num(y % 100, 2) : num(y, 4));
            break;
        case 'M':
            countSame();
            if (count == 1) out.append(QString::number(mo));
            else if (count == 2) out.append(num(mo, 2));
            else if (count == 3) out.append(QString::fromUtf8(kShortMonthNames[mo - 1]));
            else out.append(QString::fromUtf8(kLongMonthNames[mo - 1]));
            break;
        case 'D':
            countSame();
            // The length of the run picks the form: 5, 05, the short name, the full name, the
            // short date format for five, and the long one from six on.
            if (count == 1) out.append(QString::number(d));
            else if (count == 2) out.append(num(d, 2));
            else if (count == 3) out.append(QString::fromUtf8(kShortDayNames[dow]));
            else if (count == 4) out.append(QString::fromUtf8(kLongDayNames[dow]));
            else if (depth < 2) AppendDateTime(out, count == 5 ? fs.ShortDateFormat : QString::fromUtf8(kLongDateFormat), dt, fs, depth + 1);
            break;
        case 'H': {
            countSame();
            int hour = h;
            // The search starts behind this run of h, because an h met on the way ends it.
            if (twelveHour(i + count)) {
                // Hours 0 and 12 both show as 12, and 13 shows as 1.
                hour %= 12;
                if (hour == 0) hour = 12;
            }
            out.append(count == 1 ? QString::number(hour) : num(hour, 2));
            break;
        }
        case 'N':
            countSame();
            out.append(count == 1 ? QString::number(n) : num(n, 2));
            break;
        case 'S':
            countSame();
            out.append(count == 1 ? QString::number(s) : num(s, 2));
            break;
        case 'Z':
            countSame();
            out.append(count <= 2 ? QString::number(z) : num(z, 3));
            break;
        case 'T':
            countSame();
            if (depth < 2) AppendDateTime(out, count == 1 ? QString::fromLatin1(kShortTimeFormat) : fs.LongTimeFormat, dt, fs, depth + 1);
            break;
        case 'C':
            countSame();
            if (depth < 2) {
                AppendDateTime(out, fs.ShortDateFormat, dt, fs, depth + 1);
                // At exactly midnight 'c' writes the date alone.
                if (h != 0 || n != 0 || s != 0 || z != 0) {
                    out.append(QLatin1Char(' '));
                    AppendDateTime(out, fs.LongTimeFormat, dt, fs, depth + 1);
                }
            }
            break;
        case 'A':
            if (StartsWithCi(fmt, i, "am/pm")) {
                // The half is cut from the pattern itself, so its case is kept: "am/pm" writes pm
                // and "AM/PM" writes PM.
                const QString word = fmt.mid(i, 5);
                const QString pick = h >= 12 ? word.mid(3, 2) : word.left(2);
                out.append(pick);
                count = 5;
            } else if (StartsWithCi(fmt, i, "a/p")) {
                out.append(h >= 12 ? fmt[i + 2] : fmt[i]);
                count = 3;
            } else if (StartsWithCi(fmt, i, "ampm")) {
                out.append(h >= 12 ? QStringLiteral("PM") : QStringLiteral("AM"));
                count = 4;
            } else {
                // An 'a' that begins no marker is plain text, and count is still 1.
                out.append(starter);
            }
            break;
        case '/':
            out.append(fs.DateSeparator);
            break;
        case ':':
            out.append(fs.TimeSeparator);
            break;
        default:
            out.append(starter);
            break;
        }
        i += count;
    }
}

enum class TDateOrder { DMY, MDY, YMD };

// The first d, m or y in the short date format settles the order for reading: "dd/mm/yyyy" is day,
// month, year. Without any of them it is day first.
TDateOrder DateOrderOf(const QString &fmt)
{
    for (const QChar c : fmt) {
        const QChar u = c.toUpper();
        if (u == QLatin1Char('D')) return TDateOrder::DMY;
        if (u == QLatin1Char('M')) return TDateOrder::MDY;
        if (u == QLatin1Char('Y')) return TDateOrder::YMD;
    }
    return TDateOrder::DMY;
}

// A cursor over the text that ScanDate and ScanTime share. A failed match consumes nothing but
// blanks, so a caller can try the next alternative from the same place.
struct TScanner {
    // Held by reference, so the text must outlive the scanner.
    const QString &S;
    qsizetype Pos = 0;

    void Blanks()
    {
        while (Pos < S.size() && S[Pos] == QLatin1Char(' ')) ++Pos;
    }
    bool Number(int &value, int &len)
    {
        Blanks();
        qsizetype i = Pos;
        int v = 0;
        // Stops once the value has reached 1000, which bounds it to 9999: "20245" reads as 2024
        // and leaves the 5 for the next step to refuse.
        while (i < S.size() && S[i] >= QLatin1Char('0') && S[i] <= QLatin1Char('9') && v < 1000)
            v = v * 10 + (S[i++].unicode() - '0');
        if (i == Pos) return false;
        // The digits as typed, which lets ScanDate tell the year "05" from "0005".
        len = static_cast<int>(i - Pos);
        Pos = i;
        value = v;
        return true;
    }
    bool Char(QChar c)
    {
        Blanks();
        if (Pos < S.size() && S[Pos] == c) {
            ++Pos;
            return true;
        }
        return false;
    }
    bool Word(const char *w)
    {
        Blanks();
        if (StartsWithCi(S, Pos, w)) {
            Pos += static_cast<qsizetype>(std::strlen(w));
            return true;
        }
        return false;
    }
    bool AtEnd() const { return Pos >= S.size(); }
};

bool ScanDate(TScanner &sc, TDateTime &out, const TFormatSettings &fs)
{
    int n1, n2, n3 = 0, l1, l2, l3 = 0;
    if (!(sc.Number(n1, l1) && sc.Char(fs.DateSeparator) && sc.Number(n2, l2))) return false;
    const TDateOrder order = DateOrderOf(fs.ShortDateFormat);
    int y, m, d;
    if (sc.Char(fs.DateSeparator)) {
        if (!sc.Number(n3, l3)) return false;
        int yearLen;
        switch (order) {
        case TDateOrder::MDY: y = n3; yearLen = l3; m = n1; d = n2; break;
        case TDateOrder::YMD: y = n1; yearLen = l1; m = n2; d = n3; break;
        default: y = n3; yearLen = l3; m = n2; d = n1; break;
        }
        if (yearLen <= 2) {
            // Two-digit years fall within the 50 years before and after the current one.
            const int centuryBase = QDate::currentDate().year() - 50;
            // If the current year is 2030, the base is 1980: 85 becomes 1985, while 79 becomes
            // 1979, lies below the base and moves to 2079.
            y += centuryBase / 100 * 100;
            if (y < centuryBase) y += 100;
        }
    } else {
        y = QDate::currentDate().year();
        if (order == TDateOrder::MDY) { m = n1; d = n2; }
        else { d = n1; m = n2; }
    }
    sc.Char(fs.DateSeparator);
    // Blanks are used up here, so AtEnd holds after a date alone and ScanTime starts on the time.
    sc.Blanks();
    // Tested before EncodeDate, which would throw; the Try functions have to return false instead.
    if (y < 1 || y > 9999 || !QDate::isValid(y, m, d)) return false;
    out = Rtl::EncodeDate(y, m, d);
    return true;
}

bool ScanTime(TScanner &sc, TDateTime &out, const TFormatSettings &fs)
{
    // The marker may stand before or after the time; -1 means none was found and the hour is on
    // the 24-hour clock.
    int base = -1;
    if (sc.Word("AM")) base = 0;
    else if (sc.Word("PM")) base = 12;
    int h, n = 0, s = 0, z = 0, len;
    if (!sc.Number(h, len)) return false;
    // Minutes and seconds are optional, so "14" alone reads as 14:00.
    if (sc.Char(fs.TimeSeparator)) {
        if (!sc.Number(n, len)) return false;
        if (sc.Char(fs.TimeSeparator)) {
            if (!sc.Number(s, len)) return false;
            // The digits behind the decimal separator are a count of milliseconds, not a fraction
            // of a second: a 5 there is 5 ms.
            if (sc.Char(fs.DecimalSeparator) && !sc.Number(z, len)) return false;
        }
    }
    if (base < 0) {
        if (sc.Word("AM")) base = 0;
        else if (sc.Word("PM")) base = 12;
    }
    if (base >= 0) {
        // With a marker the hour must be 1 to 12. Twelve turns into 0 before the base is added, so
        // 12 AM is 0, 12 PM is 12 and 3 PM is 15.
        if (h == 0 || h > 12) return false;
        if (h == 12) h = 0;
        h += base;
    }
    sc.Blanks();
    // Number reads no sign, so the upper bounds are enough, and EncodeTime cannot throw after
    // them.
    if (h > 23 || n > 59 || s > 59 || z > 999) return false;
    out = Rtl::EncodeTime(h, n, s, z);
    return true;
}

}  // namespace

namespace Rtl {

const TFormatSettings &BrazilianFormat()
{
    static const TFormatSettings fs;
    return fs;
}

QString Trim(const QString &s)
{
    // Everything up to and including the space character is cut, so tabs and line ends go as well;
    // a no-break space stays.
    qsizetype b = 0, e = s.size();
    while (b < e && s[b].unicode() <= ' ') ++b;
    while (e > b && s[e - 1].unicode() <= ' ') --e;
    return s.mid(b, e - b);
}

QString TrimLeft(const QString &s)
{
    qsizetype b = 0;
    while (b < s.size() && s[b].unicode() <= ' ') ++b;
    return s.mid(b);
}

QString TrimRight(const QString &s)
{
    qsizetype e = s.size();
    while (e > 0 && s[e - 1].unicode() <= ' ') --e;
    return s.left(e);
}

QString QuotedStr(const QString &s)
{
    QString r = s;
    // Quotes inside are doubled before the outer pair is added, otherwise the outer pair would be
    // doubled too.
    r.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + r + QLatin1Char('\'');
}

int StrToIntDef(const QString &s, int def)
{
    int64_t v;
    // Parsed against the 32-bit limits, so "2147483648" gives def rather than a truncated number.
    return ParseInteger(s, v, true) ? static_cast<int>(v) : def;
}

int64_t StrToInt64Def(const QString &s, int64_t def)
{
    int64_t v;
    return ParseInteger(s, v, false) ? v : def;
}

int StrToInt(const QString &s)
{
    int64_t v;
    if (!ParseInteger(s, v, true)) throw EConvertError(QuotedError(s, " is not a valid integer value"));
    return static_cast<int>(v);
}

bool StrToBoolDef(const QString &s, bool def)
{
    double v;
    // Numbers are tried first and any but zero is true, so the "-1" that BoolToStr writes reads
    // back as true.
    if (TryStrToFloat(s, v)) return v != 0;
    if (s.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) return true;
    if (s.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) return false;
    return def;
}

QString BoolToStr(bool b, bool useBoolStrs)
{
    if (useBoolStrs) return b ? QStringLiteral("True") : QStringLiteral("False");
    return b ? QStringLiteral("-1") : QStringLiteral("0");
}

QString FloatToStr(double v, const TFormatSettings &fs)
{
    if (std::isnan(v)) return QStringLiteral("NAN");
    if (std::isinf(v)) return v < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    // Fifteen digits hide the binary noise: 0.1 + 0.2 shows as three tenths, not with a 4 in the
    // seventeenth decimal.
    return GeneralFormat(DecimalOf(v, 15), 15, fs);
}

bool TryStrToFloat(const QString &s, double &out, const TFormatSettings &fs)
{
    TDecimal d;
    if (!ParseDecimal(s, fs.DecimalSeparator, d)) return false;
    if (d.IsZero()) {
        out = 0;
        return true;
    }
    // The number is spelled again with a point, whatever separator the text used, because
    // from_chars accepts nothing else and does not look at the locale.
    const std::string text = (d.Neg ? "-0." : "0.") + d.Digits + "e" + std::to_string(d.Exp);
    double v = 0;
    const auto res = std::from_chars(text.data(), text.data() + text.size(), v);
    if (res.ec == std::errc::result_out_of_range) {
        // Both directions give the same error code. A positive Exp means too large, which is
        // refused; otherwise the value is too small and becomes zero.
        if (d.Exp > 0) return false;  // overflow
        v = d.Neg ? -0.0 : 0.0;       // underflow
    } else if (res.ec != std::errc()) {
        return false;
    }
    out = v;
    return true;
}

double StrToFloat(const QString &s, const TFormatSettings &fs)
{
    double v;
    if (!TryStrToFloat(s, v, fs)) throw EConvertError(QuotedError(s, " is not a valid floating point value"));
    return v;
}

double StrToFloatDef(const QString &s, double def, const TFormatSettings &fs)
{
    double v;
    return TryStrToFloat(s, v, fs) ? v : def;
}

QString CurrToStr(Currency v, const TFormatSettings &fs)
{
    // Precision 19 keeps money out of the exponent form: a raw value has at most 19 digits, and
    // the smallest, 0.0001, has Exp -3.
    return GeneralFormat(DecimalOf(v.Raw(), 4), 19, fs);
}

Currency StrToCurr(const QString &s, const TFormatSettings &fs)
{
    TDecimal d;
    if (!ParseDecimal(s, fs.DecimalSeparator, d)) throw EConvertError(QuotedError(s, " is not a valid floating point value"));
    if (d.IsZero()) return {};
    // Exact to the fourth decimal, half to even beyond it, as the FPU store does.
    const int keep = d.Exp + 4;
    // The raw value has keep digits, the first of them not zero, so more than 19 cannot fit in 64
    // bits.
    if (keep > 19) throw EConvertError(QuotedError(s, " is not a valid floating point value"));
    // Below 0.00001 the value is less than half of the last place and rounds to zero.
    if (keep < 0) return {};
    unsigned __int128 mag = 0;
    // DigitAt supplies zeros past the stored digits: "5" has Exp 1 and keep 5, and gives 50000.
    for (int i = 0; i < keep; ++i) mag = mag * 10 + static_cast<unsigned>(d.DigitAt(d.Exp - 1 - i) - '0');
    if (keep < static_cast<int>(d.Digits.size())) {
        const char next = d.Digits[static_cast<size_t>(keep)];
        const bool rest = d.Digits.find_first_not_of('0', static_cast<size_t>(keep) + 1) != std::string::npos;
        // An exact tie goes to the even neighbour: 0.00015 becomes 0.0002, while 0.00005 becomes
        // zero. Any further digit in rest breaks the tie upwards.
        if (next > '5' || (next == '5' && (rest || mag % 2 == 1))) ++mag;
    }
    const unsigned __int128 limit = static_cast<unsigned __int128>(std::numeric_limits<int64_t>::max()) + (d.Neg ? 1 : 0);
    // Tested after the rounding, which can itself push the value past the limit; the negative side
    // reaches one further.
    if (mag > limit) throw EConvertError(QuotedError(s, " is not a valid floating point value"));
    const int64_t raw = d.Neg ? static_cast<int64_t>(0 - static_cast<uint64_t>(mag)) : static_cast<int64_t>(mag);
    return Currency::FromRaw(raw);
}

QString FormatFloat(const QString &mask, double v, const TFormatSettings &fs)
{
    if (std::isnan(v)) return QStringLiteral("NAN");
    if (std::isinf(v)) return v < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    if (mask.isEmpty()) return FloatToStr(v, fs);
    // The first rounding, to 15 digits, decides ties as a reader expects: 0.285 enters as 0.285
    // and shows two decimals as 0.29, though the double lies just below it.
    return FormatDecimal(mask, DecimalOf(v, 15), fs);
}

QString FormatCurr(const QString &mask, Currency v, const TFormatSettings &fs)
{
    if (mask.isEmpty()) return CurrToStr(v, fs);
    // Goes from the raw integer straight to digits, without a double in between, so large amounts
    // keep all of them.
    return FormatDecimal(mask, DecimalOf(v.Raw(), 4), fs);
}

QString FormatLargeInt(const QString &mask, int64_t v, const TFormatSettings &fs)
{
    if (mask.isEmpty()) return QString::number(v);
    return FormatDecimal(mask, DecimalOf(v, 0), fs);
}

QString FormatDateTime(const QString &pattern, TDateTime dt, const TFormatSettings &fs)
{
    QString out;
    AppendDateTime(out, pattern.isEmpty() ? QStringLiteral("c") : pattern, dt, fs, 0);
    return out;
}

QString DateToStr(TDateTime dt, const TFormatSettings &fs) { return FormatDateTime(fs.ShortDateFormat, dt, fs); }

QString DateTimeToStr(TDateTime dt, const TFormatSettings &fs) { return FormatDateTime(QStringLiteral("c"), dt, fs); }

bool TryStrToDate(const QString &s, TDateTime &out, const TFormatSettings &fs)
{
    TScanner sc{s};
    TDateTime d;
    // The whole text must be used up, and out is written only on success.
    if (!ScanDate(sc, d, fs) || !sc.AtEnd()) return false;
    out = d;
    return true;
}

bool TryStrToDateTime(const QString &s, TDateTime &out, const TFormatSettings &fs)
{
    TScanner sc{s};
    TDateTime d = 0, t = 0;
    if (ScanDate(sc, d, fs)) {
        // Once a date has been read, a bad rest fails the whole text; it is not tried again as a
        // time.
        if (!sc.AtEnd() && !(ScanTime(sc, t, fs) && sc.AtEnd())) return false;
        // Before 1899-12-30 the time is subtracted, as Compose in Rtl.DateTime.cpp does: day -1
        // with 06:00 is -1.25.
        out = d < 0 ? d - t : d + t;
        return true;
    }
    // The first scanner has already moved over part of the text, so the attempt as a time alone
    // starts with a fresh one.
    TScanner timeOnly{s};
    if (ScanTime(timeOnly, t, fs) && timeOnly.AtEnd()) {
        out = t;
        return true;
    }
    return false;
}

TDateTime StrToDate(const QString &s, const TFormatSettings &fs)
{
    TDateTime v;
    if (!TryStrToDate(s, v, fs)) throw EConvertError(QuotedError(s, " is not a valid date"));
    return v;
}

TDateTime StrToDateTime(const QString &s, const TFormatSettings &fs)
{
    TDateTime v;
    if (!TryStrToDateTime(s, v, fs)) throw EConvertError(QuotedError(s, " is not a valid date and time"));
    return v;
}

}  // namespace Rtl
