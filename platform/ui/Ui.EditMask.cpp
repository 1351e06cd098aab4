/*
 * Compiles a mask text into a list of positions and applies that list to edit texts. The mask
 * keeps no editing state: the caller holds the text, caret and selection, passes them in and takes
 * the new text and caret from the returned TEdit. Fit is the common step, because it makes a
 * string of exactly Length() characters, which lets the other methods index it by mask position.
 * EditTextOf brings a program's text into that form, TextOf takes it out again, and FirstInvalid
 * tells whether the entry is complete.
 */
#include "Ui.EditMask.h"

namespace Ui {

namespace {

[[noreturn]] void Invalid(const QString &maskText, const QString &why)
{
    // Both values go in through one arg call, so a "%2" inside the mask text is not mistaken for a
    // place marker.
    throw EEditMaskError(QStringLiteral("Máscara de edição inválida \"%1\": %2").arg(maskText, why));
}

// The fields of a mask text, split at the ";" that no "\" escapes.
QStringList Fields(const QString &maskText)
{
    QStringList out;
    QString cur;
    for (qsizetype i = 0; i < maskText.size(); ++i) {
        const QChar c = maskText[i];
        // The backslash stays in the field because Parse reads the escape again: "0\;0;1" splits
        // into "0\;0" and "1".
        if (c == QLatin1Char('\\') && i + 1 < maskText.size()) {
            cur += c;
            cur += maskText[++i];
        } else if (c == QLatin1Char(';')) {
            out << cur;
            cur.clear();
        } else {
            cur += c;
        }
    }
    // The last field is added even when empty, so the list has at least one entry and Parse may
    // read f[0] unchecked.
    out << cur;
    return out;
}

}  // namespace

QString MaskIncompleteMessage()
{
    return QStringLiteral("Valor de entrada inválido. Use a tecla Esc para abandonar as alterações.");
}

TEditMask TEditMask::Parse(const QString &maskText, const TFormatSettings &fs)
{
    TEditMask m;
    if (maskText.isEmpty()) return m;
    m.FMaskText = maskText;
    const QStringList f = Fields(maskText);
    if (f.size() > 3) Invalid(maskText, QStringLiteral("mais de três campos"));
    if (f.size() >= 2) {
        if (f[1] == QLatin1String("0")) m.FSaveLiterals = false;
        else if (f[1] == QLatin1String("1")) m.FSaveLiterals = true;
        else Invalid(maskText, QStringLiteral("o segundo campo deve ser 0 ou 1"));
    }
    if (f.size() == 3) {
        if (f[2].size() != 1) Invalid(maskText, QStringLiteral("o terceiro campo deve ter um caractere"));
        m.FBlank = f[2][0];
    }

    const QString &mask = f[0];
    // The case holds for the following entry positions until the next mark: ">L<l<>c" gives 1, -1
    // and 0.
    int curCase = 0;
    bool entries = false;
    for (qsizetype i = 0; i < mask.size(); ++i) {
        const QChar c = mask[i];
        TMaskPos p;
        switch (c.unicode()) {
        // The marks "!", ">" and "<" continue the loop and so add no position of their own; "!"
        // counts wherever it stands in the mask.
        case '!': m.FLeadingBlanks = true; continue;
        case '>': curCase = 1; continue;
        case '<':
            if (i + 1 < mask.size() && mask[i + 1] == QLatin1Char('>')) {
                curCase = 0;
                ++i;
            } else {
                curCase = -1;
            }
            continue;
        case '\\':
            if (i + 1 >= mask.size()) Invalid(maskText, QStringLiteral("\"\\\" sem caractere depois"));
            p.Literal = true;
            p.Char = mask[++i];
            break;
        case '0': p.Required = true; p.Class = TMaskCharClass::Digit; break;
        case '9': p.Class = TMaskCharClass::Digit; break;
        case '#': p.Class = TMaskCharClass::DigitOrSign; break;
        case 'L': p.Required = true; p.Class = TMaskCharClass::Letter; break;
        case 'l': p.Class = TMaskCharClass::Letter; break;
        case 'A': p.Required = true; p.Class = TMaskCharClass::LetterOrDigit; break;
        case 'a': p.Class = TMaskCharClass::LetterOrDigit; break;
        case 'C': p.Required = true; p.Class = TMaskCharClass::Any; break;
        case 'c': p.Class = TMaskCharClass::Any; break;
        // The separators are fixed here, when the mask is parsed; a later change of the format
        // settings does not reach an existing mask.
        case '/': p.Literal = true; p.Char = fs.DateSeparator; break;
        case ':': p.Literal = true; p.Char = fs.TimeSeparator; break;
        case '_': p.Literal = true; p.Char = QLatin1Char(' '); break;
        default: p.Literal = true; p.Char = c; break;
        }
        if (!p.Literal) {
            p.Case = curCase;
            entries = true;
        }
        m.FPos.push_back(p);
    }
    // A mask of literals alone is refused, so a mask that parses from a non-empty text has at
    // least one entry position.
    if (!entries) Invalid(maskText, QStringLiteral("nenhuma posição de entrada"));
    return m;
}

QString TEditMask::EmptyEditText() const
{
    QString s;
    s.reserve(Length());
    for (const TMaskPos &p : FPos) s += p.Literal ? p.Char : FBlank;
    return s;
}

bool TEditMask::Accepts(int pos, QChar ch) const
{
    if (pos < 0 || pos >= Length()) return false;
    const TMaskPos &p = At(pos);
    if (p.Literal) return false;
    // Only 0 to 9 count as digits, whereas isLetter below also takes accented letters.
    const bool digit = ch >= QLatin1Char('0') && ch <= QLatin1Char('9');
    switch (p.Class) {
    case TMaskCharClass::Digit: return digit;
    case TMaskCharClass::DigitOrSign: return digit || ch == QLatin1Char('+') || ch == QLatin1Char('-');
    case TMaskCharClass::Letter: return ch.isLetter();
    case TMaskCharClass::LetterOrDigit: return ch.isLetter() || digit;
    case TMaskCharClass::Any: return ch.isPrint() || ch == QLatin1Char(' ');
    }
    return false;
}

// At does no range check, so pos must be a valid position, as after a successful Accepts.
QChar TEditMask::Convert(int pos, QChar ch) const
{
    const int c = At(pos).Case;
    return c > 0 ? ch.toUpper() : c < 0 ? ch.toLower() : ch;
}

int TEditMask::NextEntry(int pos) const
{
    // A negative pos starts at 0 and one past the end gives -1, so callers may pass selStart + 1
    // without checking.
    for (int i = std::max(pos, 0); i < Length(); ++i)
        if (!At(i).Literal) return i;
    return -1;
}

int TEditMask::PrevEntry(int pos) const
{
    // A pos past the end starts at the last position; a negative one gives -1, which Backspace
    // relies on at caret 0.
    for (int i = std::min(pos, Length() - 1); i >= 0; --i)
        if (!At(i).Literal) return i;
    return -1;
}

QString TEditMask::Fit(const QString &editText) const
{
    if (!IsMasked()) return editText;
    // Starts from the empty form and copies in only what fits, place by place and without
    // shifting. With the mask "00/00/0000", "1a/02" becomes "1_/02/____".
    QString s = EmptyEditText();
    for (int i = 0; i < Length() && i < editText.size(); ++i) {
        if (At(i).Literal) continue;
        const QChar c = editText[i];
        if (c != FBlank && Accepts(i, c)) s[i] = Convert(i, c);
    }
    return s;
}

QString TEditMask::TextOf(const QString &editText) const
{
    if (!IsMasked()) return editText;
    const QString e = Fit(editText);
    QString out;
    if (FSaveLiterals) {
        out = e;
    } else {
        for (int i = 0; i < Length(); ++i)
            if (!At(i).Literal) out += e[i];
        // Trimming compares with FBlank and runs before blanks turn into spaces; done later, it
        // could not tell an unfilled position from a space entered at a "c" position.
        if (FLeadingBlanks) {
            qsizetype n = 0;
            while (n < out.size() && out[n] == FBlank) ++n;
            out.remove(0, n);
        } else {
            qsizetype n = out.size();
            while (n > 0 && out[n - 1] == FBlank) --n;
            out.truncate(n);
        }
    }
    // Blanks left between entries become spaces and keep their places: "1_/__/2024" without saved
    // literals reads "1", three spaces, "2024".
    out.replace(FBlank, QLatin1Char(' '));
    return out;
}

QString TEditMask::EditTextOf(const QString &text) const
{
    if (!IsMasked()) return text;
    // The text counts as already formatted when its length and all literals match. For
    // "00/00/0000", "01/02/2024" passes, while "01022024" does not and is spread over the entry
    // positions below when literals are not saved.
    bool formatted = text.size() == Length();
    for (int i = 0; formatted && i < Length(); ++i)
        if (At(i).Literal && text[i] != At(i).Char) formatted = false;
    if (formatted || FSaveLiterals) {
        QString s = text;
        // The reverse of the replacement in TextOf. Literals that are spaces change too, but Fit
        // puts them back.
        s.replace(QLatin1Char(' '), FBlank);
        return Fit(s);
    }
    std::vector<int> entries;
    for (int i = 0; i < Length(); ++i)
        if (!At(i).Literal) entries.push_back(i);
    QString s = EmptyEditText();
    const int n = static_cast<int>(std::min<qsizetype>(text.size(), static_cast<qsizetype>(entries.size())));
    // With "!" the free positions stay in front: "12" in the mask "!999;0;_" has n = 2 and first =
    // 1, giving "_12". Characters beyond the last entry position are dropped.
    const int first = FLeadingBlanks ? static_cast<int>(entries.size()) - n : 0;
    for (int k = 0; k < n; ++k) {
        const int pos = entries[static_cast<size_t>(first + k)];
        const QChar c = text[k];
        // A refused character leaves its position blank; the ones after it do not move up.
        if (c != QLatin1Char(' ') && Accepts(pos, c)) s[pos] = Convert(pos, c);
    }
    return s;
}

QString TEditMask::BlankRange(const QString &editText, int from, int count) const
{
    QString s = Fit(editText);
    // Literals inside the range stay, and the length does not change, so positions after the range
    // keep their characters.
    for (int i = std::max(from, 0); i < from + count && i < Length(); ++i)
        if (!At(i).Literal) s[i] = FBlank;
    return s;
}

TEditMask::TEdit TEditMask::Type(const QString &editText, int selStart, int selLength, QChar ch) const
{
    TEdit r;
    r.EditText = Fit(editText);
    r.Cursor = selStart;
    if (!IsMasked()) return r;
    // The cleared text is kept apart, so a refused character returns the fitted text with the
    // selection's contents still in it.
    const QString cleared = selLength > 0 ? BlankRange(editText, selStart, selLength) : r.EditText;
    // Typing the literal that stands at the caret steps over it.
    if (selStart < Length() && At(selStart).Literal && ch == At(selStart).Char) {
        r.Accepted = true;
        r.EditText = cleared;
        const int next = NextEntry(selStart + 1);
        r.Cursor = next < 0 ? Length() : next;
        return r;
    }
    // A caret on a literal moves on to the next entry: typing "3" at caret 2 of "12/__/____" fills
    // position 3 and leaves the caret at 4.
    const int pos = NextEntry(selStart);
    if (pos < 0 || !Accepts(pos, ch)) return r;
    r.Accepted = true;
    r.EditText = cleared;
    r.EditText[pos] = Convert(pos, ch);
    const int next = NextEntry(pos + 1);
    // After the last entry position the caret goes to the end of the text.
    r.Cursor = next < 0 ? Length() : next;
    return r;
}

TEditMask::TEdit TEditMask::Backspace(const QString &editText, int selStart, int selLength) const
{
    TEdit r;
    r.Accepted = true;
    if (selLength > 0) {
        r.EditText = BlankRange(editText, selStart, selLength);
        r.Cursor = selStart;
        return r;
    }
    r.EditText = Fit(editText);
    // Literals are skipped backwards: at caret 3 of "12/__/____" position 1 is blanked and the
    // caret lands there, giving "1_/__/____".
    const int pos = PrevEntry(selStart - 1);
    if (pos < 0) {
        r.Cursor = selStart;
        r.Accepted = false;
        return r;
    }
    r.EditText[pos] = FBlank;
    r.Cursor = pos;
    return r;
}

TEditMask::TEdit TEditMask::Delete(const QString &editText, int selStart, int selLength) const
{
    TEdit r;
    r.Accepted = true;
    r.Cursor = selStart;
    if (selLength > 0) {
        r.EditText = BlankRange(editText, selStart, selLength);
        return r;
    }
    r.EditText = Fit(editText);
    // Blanks the next entry without pulling later characters back; the caret stays, even when that
    // entry lies beyond a literal.
    const int pos = NextEntry(selStart);
    if (pos < 0) {
        r.Accepted = false;
        return r;
    }
    r.EditText[pos] = FBlank;
    return r;
}

int TEditMask::FirstInvalid(const QString &editText) const
{
    for (int i = 0; i < Length(); ++i) {
        const TMaskPos &p = At(i);
        if (p.Literal) continue;
        // The text is not fitted first, so positions missing from a short one count as blank. With
        // "00/00/0000", "12/0_/2024" returns 4.
        const QChar c = i < editText.size() ? editText[i] : FBlank;
        if (c == FBlank) {
            if (p.Required) return i;
        } else if (!Accepts(i, c)) {
            return i;
        }
    }
    return -1;
}

bool TEditMask::IsEmpty(const QString &editText) const
{
    for (int i = 0; i < Length(); ++i)
        if (!At(i).Literal && i < editText.size() && editText[i] != FBlank) return false;
    return true;
}

}  // namespace Ui
