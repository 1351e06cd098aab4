#pragma once
// The VCL edit-mask notation ("mask;save-literals;blank") and the masked edit's rules for typing,
// reading and writing text. Not Qt's input masks: here "0" is a required digit, "9" an optional one,
// "!" keeps the blanks of optional positions at the front, and the second field decides whether the
// text read back keeps the literal characters.
#include "Rtl.Exception.h"
#include "Rtl.SysUtils.h"

#include <QChar>
#include <QString>
#include <vector>

namespace Ui {

// A mask text that cannot be read; the message quotes the mask.
class EEditMaskError : public Exception { using Exception::Exception; };

enum class TMaskCharClass { Digit, DigitOrSign, Letter, LetterOrDigit, Any };

struct TMaskPos {
    bool Literal = false;
    QChar Char;  // the character shown at a literal position
    bool Required = false;
    TMaskCharClass Class = TMaskCharClass::Any;
    int Case = 0;  // 1: upper case, -1: lower case
};

class TEditMask {
public:
    // No mask: a plain edit.
    TEditMask() = default;
    // EEditMaskError for a text that cannot be read. An empty text is no mask.
    static TEditMask Parse(const QString &maskText, const TFormatSettings &fs = Rtl::BrazilianFormat());

    bool IsMasked() const { return !FPos.empty(); }
    const QString &MaskText() const { return FMaskText; }
    bool SaveLiterals() const { return FSaveLiterals; }
    QChar Blank() const { return FBlank; }
    bool LeadingBlanks() const { return FLeadingBlanks; }
    int Length() const { return static_cast<int>(FPos.size()); }
    const TMaskPos &At(int i) const { return FPos[static_cast<size_t>(i)]; }

    // The edit text of an empty field: literals in place, blanks elsewhere.
    QString EmptyEditText() const;
    // The edit text cut or padded to the mask, literals in place, characters that do not fit blanked.
    QString Fit(const QString &editText) const;
    // What the control's Text reads: with saved literals the edit text with blanks as spaces; without,
    // the entered characters alone, trailing blanks dropped (leading ones with "!"), inner blanks as spaces.
    QString TextOf(const QString &editText) const;
    // The edit text for a Text written by the program. A text already in the edit format is taken
    // position by position; otherwise, without saved literals, its characters fill the entry positions
    // in order (right-aligned with "!").
    QString EditTextOf(const QString &text) const;

    // Whether ch may stand at entry position pos (after case conversion).
    bool Accepts(int pos, QChar ch) const;
    QChar Convert(int pos, QChar ch) const;
    // First entry position at or after pos (-1 when none); last entry position at or before pos.
    int NextEntry(int pos) const;
    int PrevEntry(int pos) const;

    struct TEdit {
        bool Accepted = false;
        QString EditText;
        int Cursor = 0;
    };
    // Typing ch over the selection (or at the caret when selLength is 0), as the masked edit does:
    // overwrite, skip literals, refuse characters the position does not take.
    TEdit Type(const QString &editText, int selStart, int selLength, QChar ch) const;
    TEdit Backspace(const QString &editText, int selStart, int selLength) const;
    TEdit Delete(const QString &editText, int selStart, int selLength) const;
    // First required position left blank (or holding a character it does not take); -1 when none.
    int FirstInvalid(const QString &editText) const;
    // True when every entry position is blank.
    bool IsEmpty(const QString &editText) const;

private:
    QString BlankRange(const QString &editText, int from, int count) const;

    QString FMaskText;
    std::vector<TMaskPos> FPos;
    bool FSaveLiterals = true;
    bool FLeadingBlanks = false;
    QChar FBlank = QLatin1Char('_');
};

// Message of the masked edit when a required position is left blank.
QString MaskIncompleteMessage();

}  // namespace Ui
