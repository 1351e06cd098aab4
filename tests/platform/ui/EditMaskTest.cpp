/*
 * Exercises Ui::TEditMask as pure text in, text out: TEditMask::Parse reads a mask text once, and
 * the resulting object then checks characters, edits a field's text and converts it to and from
 * the program's text. The tests hand the object no field and expect none to be kept: the edit
 * text, cursor and selection go in as arguments, and an edit hands back a new text and cursor.
 * Most tests are tables run in a loop, with the mask or position in SCOPED_TRACE so that a failure
 * names its row.
 */
#include "Ui.EditMask.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using Ui::TEditMask;

namespace {

// A mask text has three fields split by ";": the positions, whether literals are saved (0 or 1),
// and the blank character, a space in these four. A backslash, doubled for C++, makes the next
// character a literal, so this one has 14 digit positions and 4 literals, 18 in all.
const QString kCnpj = u"99\\.999\\.999\\/9999\\-99;0; "_s;
const QString kData = u"!99/99/9999;1; "_s;
// Hours and minutes are required digits (0) and seconds optional ones (9), which the FirstInvalid
// test relies on.
const QString kHora = u"!00:00:99;1; "_s;
const QString kCep = u"99999\\-999;0; "_s;

// Expected results of parsing Mask. Length counts the positions shown, literals included, but not
// "!", ">", "<" or the backslashes.
struct TParseCase {
    QString Mask;
    int Length;
    bool Save;
    QChar Blank;
    bool Leading;
    QString Empty;
};

TEST(EditMask, ParsesTheFieldsOfAMaskText)
{
    // The rows with no ";" pin the defaults: literals saved and "_" as the blank. In ">LL<ll<>cc"
    // the case marks take no position, which leaves LL, ll and cc: 6.
    const TParseCase cases[] = {
        {kCnpj, 18, false, u' ', false, u"  .   .   /    -  "_s},
        {kData, 10, true, u' ', true, u"  /  /    "_s},
        {kHora, 8, true, u' ', true, u"  :  :  "_s},
        {u"ll"_s, 2, true, u'_', false, u"__"_s},
        {u"00.000.00;0; "_s, 9, false, u' ', false, u"  .   .  "_s},
        {u">LL<ll<>cc;1;*"_s, 6, true, u'*', false, u"******"_s},
        {u"99\\;99;0;_"_s, 5, false, u'_', false, u"__;__"_s},   // an escaped ";" is a literal
        {u"9_9"_s, 3, true, u'_', false, u"_ _"_s},              // "_" shows a space
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Mask.toStdString());
        const TEditMask m = TEditMask::Parse(c.Mask);
        EXPECT_TRUE(m.IsMasked());
        EXPECT_EQ(m.Length(), c.Length);
        EXPECT_EQ(m.SaveLiterals(), c.Save);
        EXPECT_EQ(m.Blank(), c.Blank);
        EXPECT_EQ(m.LeadingBlanks(), c.Leading);
        EXPECT_EQ(m.EmptyEditText(), c.Empty);
    }
    // An empty mask text is no error, unlike the unreadable ones further down: it gives an object
    // that masks nothing.
    EXPECT_FALSE(TEditMask::Parse(QString()).IsMasked());
}

TEST(EditMask, VclMeaningOfTheMaskCharacters)
{
    // One of each mask character and no literal, so a character's index in this text is also its
    // position in the field.
    const TEditMask m = TEditMask::Parse(u"09#LlAaCc;1;_"_s);
    const struct {
        int Pos;
        bool Required;
        QString Accepts;
        QString Refuses;
    } cases[] = {
        {0, true, u"05"_s, u"a-+ "_s},    // 0: required digit (Qt's 9)
        {1, false, u"09"_s, u"a-"_s},     // 9: optional digit (Qt's 0)
        {2, false, u"0-+"_s, u"a"_s},     // #: digit or sign
        {3, true, u"aZç"_s, u"1-"_s},
        {4, false, u"b"_s, u"2"_s},
        {5, true, u"a1"_s, u"-"_s},
        {6, false, u"b2"_s, u"."_s},
        {7, true, u"-.a"_s, u""_s},
        {8, false, u"x"_s, u""_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Pos);
        EXPECT_EQ(m.At(c.Pos).Required, c.Required);
        for (QChar ch : c.Accepts) EXPECT_TRUE(m.Accepts(c.Pos, ch)) << QString(ch).toStdString();
        for (QChar ch : c.Refuses) EXPECT_FALSE(m.Accepts(c.Pos, ch)) << QString(ch).toStdString();
    }
}

TEST(EditMask, AMaskThatCannotBeReadIsAnErrorNamingIt)
{
    // In order: an escape with nothing after it, a save field other than 0 or 1, a blank of two
    // characters, an empty blank, a fourth field, and two masks with no position at all. In the
    // last one the escaped ";" no longer separates, so the fields shift: the positions end in ";0"
    // and the save field is a lone space.
    const QString bad[] = {u"99\\"_s, u"99;2; "_s, u"99;0;ab"_s, u"99;0;"_s, u"9;0; ;x"_s, u">"_s, u"!;1; "_s,
                           u"9999\\.9999\\.9999\\;0; "_s};
    for (const QString &mask : bad) {
        SCOPED_TRACE(mask.toStdString());
        try {
            // Parse must throw here; returning normally reaches ADD_FAILURE.
            TEditMask::Parse(mask);
            ADD_FAILURE() << "accepted";
        } catch (const Ui::EEditMaskError &e) {
            EXPECT_TRUE(e.Message().contains(mask)) << e.Message().toStdString();
        }
    }
}

// Shared by the two conversion tests, which run it in opposite directions: TextOf takes EditText
// and must give Text, EditTextOf takes Text and must give EditText.
struct TTextCase {
    QString Mask;
    QString EditText;
    QString Text;
};

TEST(EditMask, TextReadBackKeepsLiteralsOnlyWhenSaved)
{
    // With literals saved the whole length comes back, blanks turned into spaces: "s_" gives "s ".
    // Without them, literals and the blanks at one end go, so an untouched field reads as empty
    // text.
    const TTextCase cases[] = {
        {kCnpj, u"12.345.678/0001-95"_s, u"12345678000195"_s},
        {kCnpj, u"12.345.6  /    -  "_s, u"123456"_s},
        {kCnpj, u"  .   .   /    -  "_s, u""_s},
        {kCnpj, u"12. 45.678/0001-95"_s, u"12 45678000195"_s},  // an inner blank reads as a space
        {kData, u"05/03/2024"_s, u"05/03/2024"_s},
        {kData, u"  /  /    "_s, u"  /  /    "_s},
        {kHora, u"08:30:  "_s, u"08:30:  "_s},
        {u"!999;0;_"_s, u"__5"_s, u"5"_s},   // "!": blanks at the front are dropped
        {u"999;0;_"_s, u"5__"_s, u"5"_s},    // otherwise those at the end
        {u"ll"_s, u"s_"_s, u"s "_s},
        {u"ll"_s, u"__"_s, u"  "_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE((c.Mask + u" | "_s + c.EditText).toStdString());
        EXPECT_EQ(TEditMask::Parse(c.Mask).TextOf(c.EditText), c.Text);
    }
}

TEST(EditMask, TextWrittenByTheProgramFillsTheEntryPositions)
{
    // Characters go to entry positions and step over literals: "123" puts 1 and 2 at positions 0
    // and 1, passes the "." at 2 and puts 3 at position 3. With "!" the text is set against the
    // right end, so "5" becomes "__5".
    const TTextCase cases[] = {
        {kCnpj, u"12.345.678/0001-95"_s, u"12345678000195"_s},   // edit text <- text
        {kCnpj, u"12.3  .   /    -  "_s, u"123"_s},
        {kCnpj, u"12.345.678/0001-95"_s, u"12.345.678/0001-95"_s},  // already formatted
        {kCnpj, u"  .   .   /    -  "_s, u""_s},
        {kData, u"05/03/2024"_s, u"05/03/2024"_s},
        {kData, u"  /  /    "_s, u""_s},
        {u"!999;0;_"_s, u"__5"_s, u"5"_s},
        {kCep, u"12345-678"_s, u"12345678"_s},
        {kCep, u"     -   "_s, u"abcdefgh"_s},  // letters do not fit digit positions
    };
    for (const auto &c : cases) {
        SCOPED_TRACE((c.Mask + u" | "_s + c.Text).toStdString());
        EXPECT_EQ(TEditMask::Parse(c.Mask).EditTextOf(c.Text), c.EditText);
    }
}

// Types `keys` into an empty field from position 0 ("\b" is Backspace).
QString TypeAll(const TEditMask &m, const QString &keys, int *cursor = nullptr)
{
    QString e = m.EmptyEditText();
    int pos = 0;
    for (QChar k : keys) {
        // The third argument is the length of the selection, 0 here. A refused key leaves both
        // text and cursor as they were, so the next key is tried at the same position.
        const auto r = k == u'\b' ? m.Backspace(e, pos, 0) : m.Type(e, pos, 0, k);
        if (r.Accepted) {
            e = r.EditText;
            pos = r.Cursor;
        }
    }
    if (cursor) *cursor = pos;
    return e;
}

TEST(EditMask, TypingOverwritesSkipsLiteralsAndRefusesWhatDoesNotFit)
{
    // Cursor is where the next key would go and may equal the length, as 9 does for a full kCep.
    // In "0503\b\b" the two Backspaces blank positions 4 and then 3, leaving the cursor at 3 and
    // the "/" in place.
    const struct {
        QString Mask;
        QString Keys;
        QString EditText;
        int Cursor;
    } cases[] = {
        {kCep, u"12345678"_s, u"12345-678"_s, 9},
        {kCep, u"12a3"_s, u"123  -   "_s, 3},            // the letter is refused
        {kCep, u"12345-6"_s, u"12345-6  "_s, 7},          // typing the literal steps over it
        {kData, u"05032024"_s, u"05/03/2024"_s, 10},
        {kData, u"05/03/2024"_s, u"05/03/2024"_s, 10},
        {kData, u"0503\b\b"_s, u"05/  /    "_s, 3},        // Backspace blanks and moves back
        {u">LL;1;_"_s, u"sp"_s, u"SP"_s, 2},              // ">" upper-cases
        {u"<ll;1;_"_s, u"SP"_s, u"sp"_s, 2},
        {u"ll"_s, u"spx"_s, u"sp"_s, 2},                  // nothing beyond the last position
        {u"##9;1;_"_s, u"-1"_s, u"-1_"_s, 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE((c.Mask + u" | "_s + c.Keys).toStdString());
        int cursor = -1;
        EXPECT_EQ(TypeAll(TEditMask::Parse(c.Mask), c.Keys, &cursor), c.EditText);
        EXPECT_EQ(cursor, c.Cursor);
    }
}

TEST(EditMask, TypingOverASelectionClearsItFirst)
{
    const TEditMask m = TEditMask::Parse(kCep);
    // The selection covers all 9 positions. They are blanked except for the literal, then "9" goes
    // in at its start.
    const auto r = m.Type(u"12345-678"_s, 0, 9, u'9');
    ASSERT_TRUE(r.Accepted);
    EXPECT_EQ(r.EditText, u"9    -   "_s);
    EXPECT_EQ(r.Cursor, 1);
    // Positions 4 to 6 hold "5-6": the digits are blanked, the literal stays, and "78" does not
    // move left to fill the gap.
    const auto d = m.Delete(u"12345-678"_s, 4, 3);
    EXPECT_EQ(d.EditText, u"1234 - 78"_s);
    const auto del = m.Delete(u"12345-678"_s, 5, 0);  // at a literal: the next entry position
    EXPECT_EQ(del.EditText, u"12345- 78"_s);
}

TEST(EditMask, RequiredPositionsLeftBlankAreFound)
{
    const TEditMask hora = TEditMask::Parse(kHora);
    // Position 4 is the second minute digit. The result is a position in the edit text, literals
    // counted, or -1 when nothing required is blank.
    EXPECT_EQ(hora.FirstInvalid(u"10:3 :  "_s), 4);
    EXPECT_EQ(hora.FirstInvalid(u"10:30:  "_s), -1);
    // A wholly empty field is not excused: its first required position is reported. A caller that
    // allows an empty field has to ask IsEmpty as well.
    EXPECT_EQ(hora.FirstInvalid(u"  :  :  "_s), 0);
    EXPECT_TRUE(hora.IsEmpty(u"  :  :  "_s));
    EXPECT_FALSE(hora.IsEmpty(u"1 :  :  "_s));
    const TEditMask ncm = TEditMask::Parse(u"0000.00.00;0; "_s);
    EXPECT_EQ(ncm.FirstInvalid(u"1234.56.7 "_s), 9);
    EXPECT_EQ(ncm.FirstInvalid(u"1234.56.78"_s), -1);
    // Optional positions never are.
    EXPECT_EQ(TEditMask::Parse(kCnpj).FirstInvalid(u"  .   .   /    -  "_s), -1);
}

}  // namespace
