/*
 * Turns filter text into a predicate that can be called for one record after another. The lexer
 * cuts the text into tokens on demand, and Parse walks them left to right, one condition per turn
 * of its loop, resolving field names and converting literals as it goes. Each condition becomes a
 * lambda holding its own copies of the field index and the converted literal, so the finished
 * predicate needs neither the text nor the lexer. Bad input is thus refused while parsing, before
 * the first record is tested.
 */
#include "Ds.Filter.h"
#include "Ds.Convert.h"
#include "Ds.DataSet.h"
#include "Rtl.SysUtils.h"
#include <vector>

namespace {

enum class TTok { End, Ident, Text, Number, LParen, RParen, Op };

// Text is the content without its quotes or square brackets; it stays empty for parentheses and
// for End. Kind alone tells 'AND' in quotes from the word AND.
struct TToken {
    TTok Kind = TTok::End;
    QString Text;
    int Pos = 0;
};

// Keeps a reference to the text, so the string must outlive the lexer. FPos only moves forward: a
// token once taken cannot be put back, which is why Parse hands its current token on from one step
// to the next.
class TLexer {
public:
    explicit TLexer(const QString &s) : FS(s) {}

    TToken Next()
    {
        while (FPos < FS.size() && FS.at(FPos).isSpace())
            ++FPos;
        TToken t;
        // Positions in messages count from 1, while FPos counts from 0.
        t.Pos = FPos + 1;
        if (FPos >= FS.size())
            return t;
        const QChar c = FS.at(FPos);
        if (c == QLatin1Char('\'')) {
            ++FPos;
            QString v;
            for (;;) {
                if (FPos >= FS.size())
                    Fail(t.Pos, QStringLiteral("unterminated text"));
                // A doubled quote stands for one quote and the text goes on; a single one ends it.
                // So 'it''s' gives it's, and '' gives an empty text.
                if (FS.at(FPos) == QLatin1Char('\'')) {
                    if (FPos + 1 < FS.size() && FS.at(FPos + 1) == QLatin1Char('\'')) {
                        v += QLatin1Char('\'');
                        FPos += 2;
                        continue;
                    }
                    ++FPos;
                    break;
                }
                v += FS.at(FPos++);
            }
            t.Kind = TTok::Text;
            t.Text = v;
            return t;
        }
        // Brackets allow names with spaces or signs. The name runs to the first ], so it cannot
        // contain one itself.
        if (c == QLatin1Char('[')) {
            const int end = FS.indexOf(QLatin1Char(']'), FPos);
            if (end < 0)
                Fail(t.Pos, QStringLiteral("unterminated field name"));
            t.Kind = TTok::Ident;
            t.Text = FS.mid(FPos + 1, end - FPos - 1);
            FPos = end + 1;
            return t;
        }
        if (c == QLatin1Char('(') || c == QLatin1Char(')')) {
            t.Kind = c == QLatin1Char('(') ? TTok::LParen : TTok::RParen;
            ++FPos;
            return t;
        }
        // A sign belongs to a number only when a digit follows at once: -5 is one token, while "-
        // 5" is refused as an unexpected character.
        if (c.isDigit() || ((c == QLatin1Char('-') || c == QLatin1Char('+')) && FPos + 1 < FS.size() && FS.at(FPos + 1).isDigit())) {
            const int start = FPos++;
            // Takes digits, points and commas in any mix; whether they form a number is decided
            // later by ParseNumber or Ds::ParseDecimal.
            while (FPos < FS.size() && (FS.at(FPos).isDigit() || FS.at(FPos) == QLatin1Char('.') || FS.at(FPos) == QLatin1Char(',')))
                ++FPos;
            t.Kind = TTok::Number;
            t.Text = FS.mid(start, FPos - start);
            return t;
        }
        if (c.isLetter() || c == QLatin1Char('_')) {
            const int start = FPos;
            while (FPos < FS.size() && (FS.at(FPos).isLetterOrNumber() || FS.at(FPos) == QLatin1Char('_') || FS.at(FPos) == QLatin1Char('$')))
                ++FPos;
            t.Kind = TTok::Ident;
            t.Text = FS.mid(start, FPos - start);
            return t;
        }
        // Two-character operators come first, otherwise "<=" would be read as "<" followed by a
        // stray "=". Both spellings of "not equal" leave as "<>", so the comparison needs to know
        // only one.
        for (const char *op : {"<>", "!=", "<=", ">=", "=", "<", ">"}) {
            const QString o = QString::fromLatin1(op);
            if (QStringView(FS).mid(FPos).startsWith(o)) {
                t.Kind = TTok::Op;
                t.Text = o == QStringLiteral("!=") ? QStringLiteral("<>") : o;
                FPos += static_cast<int>(o.size());
                return t;
            }
        }
        Fail(t.Pos, QStringLiteral("unexpected character '%1'").arg(c));
    }

    // Being noreturn, it lets Next end without a return value after the last refusal, and lets
    // Parse go on as if the token had the expected kind.
    [[noreturn]] void Fail(int pos, const QString &what) const
    {
        throw EDatabaseError(QStringLiteral("Filter expression not supported: %1 at position %2 in \"%3\"").arg(what).arg(pos).arg(FS));
    }

private:
    const QString &FS;
    int FPos = 0;
};

bool IsWord(const TToken &t, const char *w)
{
    return t.Kind == TTok::Ident && t.Text.compare(QString::fromLatin1(w), Qt::CaseInsensitive) == 0;
}

// Accepts a comma or a point as the decimal sign but no thousands separators: "1,5" gives 1.5,
// while "1.234,5" becomes "1.234.5" and is refused.
double ParseNumber(const QString &s)
{
    QString t = s;
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok)
        throw EDatabaseError(QStringLiteral("'%1' is not a valid number in the filter").arg(s));
    return v;
}

}  // namespace

// Runs in constant memory. With "%ab" against "abab", the first "ab" uses up the pattern too
// early, so the match returns to just after the % and lets it swallow one more character, until
// the last "ab" fits.
bool TFilterParser::Like(QStringView value, QStringView pattern)
{
    // Iterative wildcard match with one back-track point for the last %.
    qsizetype v = 0, p = 0, starP = -1, starV = 0;
    while (v < value.size()) {
        // The pattern's % is kept out of the literal comparison, so that a % in the value does not
        // use it up as an ordinary character.
        if (p < pattern.size() && (pattern[p] == QLatin1Char('_') || (pattern[p] != QLatin1Char('%') && pattern[p] == value[v]))) {
            ++v;
            ++p;
        } else if (p < pattern.size() && pattern[p] == QLatin1Char('%')) {
            starP = p++;
            starV = v;
        } else if (starP >= 0) {
            // Only the latest % needs retrying: whatever an earlier one could swallow, the later
            // one can swallow as well.
            p = starP + 1;
            v = ++starV;
        } else {
            return false;
        }
    }
    // The value is used up, so the rest of the pattern may only be % signs, each matching nothing.
    while (p < pattern.size() && pattern[p] == QLatin1Char('%'))
        ++p;
    return p == pattern.size();
}

TFilterParser::TPredicate TFilterParser::Parse(const QString &text, const TDataSet &ds)
{
    TLexer lex(text);
    std::vector<TPredicate> parts;
    TToken t = lex.Next();
    // Blank text gives an empty std::function, which must be tested before use: calling it throws
    // std::bad_function_call.
    if (t.Kind == TTok::End)
        return nullptr;
    for (;;) {
        // Operand: FIELD or UPPER(FIELD)
        bool upper = false;
        if (IsWord(t, "UPPER")) {
            TToken lp = lex.Next();
            if (lp.Kind != TTok::LParen)
                lex.Fail(lp.Pos, QStringLiteral("'(' expected after UPPER"));
            t = lex.Next();
            upper = true;
        }
        if (t.Kind != TTok::Ident)
            lex.Fail(t.Pos, QStringLiteral("field name expected"));
        TField *field = ds.FindField(t.Text);
        if (!field)
            throw EDatabaseError(QStringLiteral("Field '%1' not found").arg(t.Text));
        // The index is captured, not the field pointer, so the predicate reads from whichever data
        // set it is given. That data set must have the same field order as the one used here.
        const int fi = field->Index();
        const TFieldType type = field->DataType();
        if (upper) {
            TToken rp = lex.Next();
            if (rp.Kind != TTok::RParen)
                lex.Fail(rp.Pos, QStringLiteral("')' expected"));
        }
        TToken op = lex.Next();
        bool negate = false;
        // After NOT only LIKE is accepted, so negate can be true in the LIKE branch alone.
        if (IsWord(op, "NOT")) {
            negate = true;
            op = lex.Next();
            if (!IsWord(op, "LIKE"))
                lex.Fail(op.Pos, QStringLiteral("LIKE expected after NOT"));
        }
        if (IsWord(op, "IS")) {
            TToken n = lex.Next();
            bool isNot = false;
            if (IsWord(n, "NOT")) {
                isNot = true;
                n = lex.Next();
            }
            if (!IsWord(n, "NULL"))
                lex.Fail(n.Pos, QStringLiteral("NULL expected"));
            parts.push_back([fi, isNot](const TDataSet &d) { return d.Fields(fi).IsNull() != isNot; });
        } else if (IsWord(op, "LIKE")) {
            TToken pat = lex.Next();
            if (pat.Kind != TTok::Text)
                lex.Fail(pat.Pos, QStringLiteral("quoted pattern expected"));
            const QString pattern = pat.Text;
            parts.push_back([fi, upper, pattern, negate](const TDataSet &d) {
                const TField &f = d.Fields(fi);
                // A null value matches neither LIKE nor NOT LIKE, as in SQL, so this test must
                // come before negate is applied. The comparisons below treat null the same way,
                // "<>" included.
                if (f.IsNull())
                    return false;
                const QString v = upper ? f.AsString().toUpper() : f.AsString();
                return Like(v, pattern) != negate;
            });
        } else if (op.Kind == TTok::Op) {
            TToken lit = lex.Next();
            // The bare words become text, so a boolean field takes them through the same test as
            // 'True', and a text field compares with them as typed.
            if (IsWord(lit, "TRUE") || IsWord(lit, "FALSE"))
                lit.Kind = TTok::Text;
            if (lit.Kind != TTok::Text && lit.Kind != TTok::Number)
                lex.Fail(lit.Pos, QStringLiteral("value expected"));
            const QString o = op.Text;
            // Expects the sign of field minus literal. The lexer produces six operators, so what
            // is left after five tests is ">=".
            auto test = [o](int c) {
                if (o == QStringLiteral("="))
                    return c == 0;
                if (o == QStringLiteral("<>"))
                    return c != 0;
                if (o == QStringLiteral("<"))
                    return c < 0;
                if (o == QStringLiteral("<="))
                    return c <= 0;
                if (o == QStringLiteral(">"))
                    return c > 0;
                return c >= 0;
            };
            // UPPER forces a text comparison whatever the field type. The literal itself is not
            // changed, so with UPPER it has to be written in capitals to match letters.
            const bool textCompare = upper || type == TFieldType::ftString || type == TFieldType::ftMemo;
            if (textCompare) {
                const QString value = lit.Text;
                parts.push_back([fi, upper, value, test](const TDataSet &d) {
                    const TField &f = d.Fields(fi);
                    if (f.IsNull())
                        return false;
                    const QString v = upper ? f.AsString().toUpper() : f.AsString();
                    const int c = v.compare(value);
                    return test(c < 0 ? -1 : (c > 0 ? 1 : 0));
                });
            } else if (type == TFieldType::ftBoolean) {
                const QString s = lit.Text.trimmed();
                bool want;
                if (lit.Kind == TTok::Number)
                    want = ParseNumber(s) != 0;
                else if (!s.isEmpty() && QStringLiteral("True").startsWith(s, Qt::CaseInsensitive))
                    want = true;
                else if (!s.isEmpty() && QStringLiteral("False").startsWith(s, Qt::CaseInsensitive))
                    want = false;
                else
                    throw EDatabaseError(QStringLiteral("'%1' is not a valid boolean value in the filter").arg(s));
                parts.push_back([fi, want, test](const TDataSet &d) {
                    const TField &f = d.Fields(fi);
                    if (f.IsNull())
                        return false;
                    // False sorts before true, so FIELD < TRUE finds the false records.
                    const int a = f.AsBoolean() ? 1 : 0, b = want ? 1 : 0;
                    return test(a < b ? -1 : (a > b ? 1 : 0));
                });
            } else if (type == TFieldType::ftFMTBcd) {
                // Compared exactly: both sides at the larger scale in 128 bits.
                __int128 digits;
                int decimals;
                if (!Ds::ParseDecimal(lit.Text, QLatin1Char(','), true, digits, decimals) || decimals > 18)
                    throw EDatabaseError(QStringLiteral("'%1' is not a valid number in the filter").arg(lit.Text));
                // The limit is 10^20 at the literal's scale. With 18 decimals it reaches 10^38,
                // which still fits the signed 128-bit range of about 1.7 * 10^38; this is why more
                // decimals are refused above.
                __int128 limit = 1;
                for (int k = 0; k < 20 + decimals; ++k)
                    limit *= 10;
                const bool huge = digits >= limit || digits <= -limit;  // beyond every 64-bit value
                parts.push_back([fi, digits, decimals, huge, test](const TDataSet &d) {
                    const TField &f = d.Fields(fi);
                    if (f.IsNull())
                        return false;
                    // The literal lies beyond the field's range, so its sign alone decides: a huge
                    // positive one is greater than every value. This also keeps it out of the
                    // scaling below, where it could overflow.
                    if (huge)
                        return test(digits > 0 ? -1 : 1);
                    const TBcd b = f.AsBcd();
                    __int128 x = b.Value, y = digits;
                    // At most one of the two loops runs. A field of 12.50 (1250 at scale 2)
                    // against 12.5 (125 at scale 1) multiplies the literal once, and 1250 equals
                    // 1250.
                    for (int k = b.Scale; k < decimals; ++k)
                        x *= 10;
                    for (int k = decimals; k < b.Scale; ++k)
                        y *= 10;
                    return test(x < y ? -1 : (x > y ? 1 : 0));
                });
            } else {
                // Date and time fields are compared as the numbers AsFloat gives. Quoted text is
                // converted as a date, while a bare number is taken as such a value directly.
                const bool isDate = type == TFieldType::ftDate || type == TFieldType::ftTime || type == TFieldType::ftDateTime;
                double value;
                if (isDate && lit.Kind == TTok::Text)
                    value = Rtl::StrToDateTime(lit.Text);
                else
                    value = ParseNumber(lit.Text);
                parts.push_back([fi, value, test](const TDataSet &d) {
                    const TField &f = d.Fields(fi);
                    if (f.IsNull())
                        return false;
                    const double v = f.AsFloat();
                    return test(v < value ? -1 : (v > value ? 1 : 0));
                });
            }
        } else {
            lex.Fail(op.Pos, QStringLiteral("comparison expected"));
        }
        t = lex.Next();
        if (t.Kind == TTok::End)
            break;
        if (!IsWord(t, "AND"))
            lex.Fail(t.Pos, QStringLiteral("AND expected"));
        // Reads the start of the next condition; a trailing AND meets End here and is refused with
        // "field name expected".
        t = lex.Next();
    }
    if (parts.size() == 1)
        return parts.front();
    // Conditions are tested in the order written and stop at the first that fails. The list is
    // captured by value, so it lives as long as the predicate.
    return [parts](const TDataSet &d) {
        for (const auto &p : parts)
            if (!p(d))
                return false;
        return true;
    };
}
