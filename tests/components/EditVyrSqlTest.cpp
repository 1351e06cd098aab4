// Typed values, SQL literals and LIKE patterns of the edit control, per field type and database kind.
#include "EditVyr.h"

#include "Criptografia.h"

#include <QSet>
#include <gtest/gtest.h>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Builds an edit without parent or focus; the caller owns it. The text is written last because
// type, decimals and mask decide how it is taken in: under tmDataHora "05/03/2024" becomes a date
// followed by blank time positions.
std::unique_ptr<TEditVyr> Campo(TTipoCampo tipo, const QString &texto, TTipoSGBD sgbd = tBDDesconhecido,
                                int casas = 0, TTipoMascara mascara = tmNenhuma)
{
    auto e = std::make_unique<TEditVyr>();
    e->SetTipoCampo(tipo);
    e->SetCasasDecimais(casas);
    e->SetTipoMascara(mascara);
    e->SetSGBD(sgbd);
    e->SetText(texto);
    return e;
}

// One row: the settings passed to Campo and the literal expected from TextBD.
struct TCase {
    TTipoCampo Tipo;
    QString Texto;
    TTipoSGBD Sgbd;
    int Casas;
    TTipoMascara Mascara;
    // Holds the whole literal with its quotes. An empty string means that TextBD gives nothing for
    // the type, which differs from NULL and from a quoted empty text.
    QString Esperado;
};

// Input follows Brazilian habits and output follows the database: "1.234,5" with two decimals
// becomes 1234.50, and 05/03/2024 becomes '2024-03-05' for MySQL but month first for Firebird and
// for an unknown kind. Dates that are empty or impossible give NULL, while a number that cannot be
// read gives 0.
TEST(EditVyrSql, TextBDPerTypeAndDatabaseKind)
{
    const TCase cases[] = {
        {tcTexto, u""_s, tBDFirebird, 0, tmNenhuma, u"''"_s},
        {tcTexto, u"  abc  "_s, tBDFirebird, 0, tmNenhuma, u"'abc'"_s},
        {tcTexto, u"d'Ávila"_s, tBDFirebird, 0, tmNenhuma, u"'d''Ávila'"_s},
        {tcTexto, u"C:\\x"_s, tBDFirebird, 0, tmNenhuma, u"'C:\\x'"_s},
        {tcTexto, u"11222333000181"_s, tBDFirebird, 0, tmCNPJ, u"'11222333000181'"_s},
        {tcDecimal, u"1.234,5"_s, tBDFirebird, 2, tmNenhuma, u"1234.50"_s},
        {tcDecimal, u"-0,5"_s, tBDMySQL, 2, tmNenhuma, u"-0.50"_s},
        {tcDecimal, u"2,5"_s, tBDFirebird, 0, tmNenhuma, u"3"_s},       // half away from zero
        {tcInteiro, u"1.234"_s, tBDFirebird, 0, tmNenhuma, u"1234"_s},
        {tcInteiro, u"abc"_s, tBDFirebird, 0, tmNenhuma, u"0"_s},
        {tcLargeInt, u"9223372036854775807"_s, tBDFirebird, 0, tmNenhuma, u"9223372036854775807"_s},
        {tcDate, u"05/03/2024"_s, tBDDesconhecido, 0, tmNenhuma, u"'03/05/2024'"_s},
        {tcDate, u"05/03/2024"_s, tBDFirebird, 0, tmData, u"'03/05/2024'"_s},
        {tcDate, u"05/03/2024"_s, tBDMySQL, 0, tmData, u"'2024-03-05'"_s},
        {tcDate, u""_s, tBDFirebird, 0, tmData, u"NULL"_s},
        {tcDate, u"31/02/2024"_s, tBDFirebird, 0, tmNenhuma, u"NULL"_s},
        {tcDateTime, u"05/03/2024 10:15:00"_s, tBDFirebird, 0, tmDataHora, u"'03/05/2024 10:15:00'"_s},
        {tcDateTime, u"05/03/2024 10:15:00"_s, tBDMySQL, 0, tmDataHora, u"'2024-03-05 10:15:00'"_s},
        {tcDateTime, u""_s, tBDMySQL, 0, tmDataHora, u"NULL"_s},
        {tcTime, u"00:00:00"_s, tBDFirebird, 0, tmNenhuma, u"NULL"_s},  // midnight
        {tcTime, u"08:30:00"_s, tBDFirebird, 0, tmNenhuma, u"'08:30:00'"_s},
        {tcTime, u"8:30"_s, tBDMySQL, 0, tmNenhuma, u"'08:30:00'"_s},
        {tcPath, u"C:\\Dados\\a.txt"_s, tBDMySQL, 0, tmNenhuma, u"'C:\\\\Dados\\\\a.txt'"_s},
        {tcPath, u"C:\\Dados\\a.txt"_s, tBDFirebird, 0, tmNenhuma, u"'C:\\Dados\\a.txt'"_s},
        {tcPath, u"  x  "_s, tBDFirebird, 0, tmNenhuma, u"'  x  '"_s},  // untrimmed
        {tcBoolean, u"S"_s, tBDFirebird, 0, tmNenhuma, u""_s},
    };
    for (const auto &c : cases) {
        // Names the row in the failure output, since all rows share one assertion.
        SCOPED_TRACE((u"type "_s + QString::number(c.Tipo) + u" text "_s + c.Texto + u" db "_s
                      + QString::number(c.Sgbd)).toStdString());
        EXPECT_EQ(Campo(c.Tipo, c.Texto, c.Sgbd, c.Casas, c.Mascara)->TextBD(), c.Esperado);
    }
}

TEST(EditVyrSql, KeysAndForeignKeysGiveNull)
{
    // A blank text would normally give ''; on a primary key it becomes NULL instead.
    auto t = Campo(tcTexto, u"   "_s);
    t->SetChavePrimaria(true);
    EXPECT_EQ(t->TextBD(), u"NULL"_s);

    // Zero and empty are the same for a number field: the text reads back as "0" and the literal
    // as 0.00. Once the foreign key is enabled that zero means no reference, so TextBD and
    // AsContem both give NULL.
    auto d = Campo(tcDecimal, u""_s, tBDFirebird, 2);
    EXPECT_EQ(d->TextBD(), u"0.00"_s);
    EXPECT_EQ(d->Text(), u"0"_s);  // the empty field shows 0
    d->ChaveEstrangeira().SetHabilitado(true);
    EXPECT_EQ(d->TextBD(), u"NULL"_s);
    EXPECT_EQ(d->AsContem(), u"NULL"_s);

    auto i = Campo(tcInteiro, u"0"_s);
    i->SetChavePrimaria(true);
    EXPECT_EQ(i->TextBD(), u"NULL"_s);
    // Only the zero turns into NULL on a key; other numbers are written as usual.
    i->SetText(u"7"_s);
    EXPECT_EQ(i->TextBD(), u"7"_s);
}

TEST(EditVyrSql, TextIsCutToMaxLengthAfterTrimming)
{
    // The order shows in the result: trimming first gives "abcdefg" and then "abcde", whereas
    // cutting first would leave just "abc".
    auto e = Campo(tcTexto, u"  abcdefg  "_s);
    e->SetMaxLength(5);
    EXPECT_EQ(e->TextBD(), u"'abcde'"_s);
}

// A backslash is an escape inside a MySQL literal: left single, a text ending in one ran past
// the closing quote and the rest of the user's text became SQL.
TEST(EditVyrSql, MySqlLiteralsDoubleBackslashes)
{
    // After C++ unescaping the text has one backslash followed by one quote. For MySQL both are
    // doubled, giving two backslashes and two quotes, and the LIKE patterns need the same doubling
    // before the "%" is added.
    const QString ataque = u"a\\' OR 1=1 --"_s;
    auto e = Campo(tcTexto, ataque, tBDMySQL);
    EXPECT_EQ(e->TextBD(), u"'a\\\\'' OR 1=1 --'"_s);
    EXPECT_EQ(e->AsComeca(), u"'a\\\\'' OR 1=1 --%'"_s);
    EXPECT_EQ(e->AsContem(), u"'%a\\\\'' OR 1=1 --%'"_s);
    EXPECT_EQ(e->AsTermina(), u"'%a\\\\'' OR 1=1 --'"_s);
    // A single final backslash would escape the closing quote, so it has to come out as two.
    EXPECT_EQ(Campo(tcTexto, u"abc\\"_s, tBDMySQL)->TextBD(), u"'abc\\\\'"_s);
    // Firebird reads backslashes as plain characters.
    EXPECT_EQ(Campo(tcTexto, ataque, tBDFirebird)->TextBD(), u"'a\\'' OR 1=1 --'"_s);
}

TEST(EditVyrSql, LikePatterns)
{
    // The leading space stays in the pattern, whereas TextBD trims a text field.
    auto t = Campo(tcTexto, u" abc"_s);
    EXPECT_EQ(t->AsComeca(), u"' abc%'"_s);  // untrimmed
    EXPECT_EQ(t->AsContem(), u"'% abc%'"_s);
    EXPECT_EQ(t->AsTermina(), u"'% abc'"_s);

    // A number is formatted before the "%" is added, so "12,5" searches for 12.50.
    auto d = Campo(tcDecimal, u"12,5"_s, tBDFirebird, 2);
    EXPECT_EQ(d->AsComeca(), u"'12.50%'"_s);

    auto dt = Campo(tcDate, u"05/03/2024"_s, tBDFirebird);
    EXPECT_EQ(dt->AsContem(), u"'%2024-03-05%'"_s);  // year first whatever the database
    // NULL is returned bare, without quotes or "%", when the date cannot be read.
    EXPECT_EQ(Campo(tcDate, u"99/99/9999"_s)->AsContem(), u"NULL"_s);

    auto dh = Campo(tcDateTime, u"05/03/2024 10:15:00"_s);
    EXPECT_EQ(dh->AsComeca(), u"'2024-03-05 10:15:00%'"_s);
    EXPECT_EQ(Campo(tcTime, u"10:15"_s)->AsTermina(), u"'%10:15:00'"_s);
    EXPECT_EQ(Campo(tcTime, u"xx"_s)->AsTermina(), u"NULL"_s);

    // These types have no LIKE form and return an empty string, not NULL, even with a text that
    // reads as a number.
    for (TTipoCampo tipo : {tcPath, tcBoolean, tcLargeInt}) {
        auto e = Campo(tipo, u"123"_s);
        EXPECT_EQ(e->AsComeca(), u""_s) << tipo;
        EXPECT_EQ(e->AsContem(), u""_s) << tipo;
        EXPECT_EQ(e->AsTermina(), u""_s) << tipo;
    }
}

TEST(EditVyrSql, DigestInsteadOfText)
{
    // The digest is taken even when there is no text, so an empty field is stored as a value of 32
    // hexadecimal digits.
    auto e = Campo(tcTexto, u""_s);
    e->SetCriptografia(tcrMd5);
    EXPECT_EQ(e->TextBD(), u"'D41D8CD98F00B204E9800998ECF8427E'"_s);  // the empty text's digest, not ''
    e->SetText(u"abc"_s);
    EXPECT_EQ(e->TextBD(), u"'900150983CD24FB0D6963F7D28E17F72'"_s);
    // A part of a text has a digest unrelated to that of the whole, so a "%" could match nothing
    // useful.
    EXPECT_EQ(e->AsContem(), u"'900150983CD24FB0D6963F7D28E17F72'"_s);  // no "%"
}

// Each read starts from a byte drawn at random: two reads match once in 255, so the reads are many.
TEST(EditVyrSql, ScrambledTextChangesFromReadToRead)
{
    auto e = Campo(tcTexto, u"segredo"_s);
    e->SetCriptografia(tcrPropria);
    QSet<QString> lidos;
    for (int i = 0; i < 16; ++i) {
        const QString a = e->TextBD();
        // Two quotes, two characters for the starting byte and two for each of the seven letters
        // make 18. It is an ASSERT because the next line cuts by position.
        ASSERT_EQ(a.size(), 2 + 2 + 2 * 7);
        // Strips the quotes and decodes, which proves that the reads differ in form but hold the
        // same text.
        EXPECT_EQ(CriptografiaPropria(1, a.mid(1, a.size() - 2)), u"segredo"_s);
        lidos.insert(a);
    }
    // One differing pair is enough. All sixteen being equal would need fifteen matches in a row.
    EXPECT_GT(lidos.size(), 1);
}

// Valor converts the text according to the field type, and a text that cannot be converted gives
// zero, not an exception.
TEST(EditVyrValues, ValorByType)
{
    auto d = Campo(tcDecimal, u"1.234,5"_s, tBDFirebird, 2);
    EXPECT_EQ(d->Valor(), TValor(1234.5));
    EXPECT_EQ(Campo(tcInteiro, u"1.234"_s)->Valor(), TValor(1234));
    // The value does not wrap around: 3000000000 is above 2147483647, so the result is 0. The same
    // text in a tcLargeInt field is read in full.
    EXPECT_EQ(Campo(tcInteiro, u"3000000000"_s)->Valor(), TValor(0));  // beyond 32 bits
    EXPECT_EQ(Campo(tcLargeInt, u"3000000000"_s)->Valor(), TValor(3000000000LL));
    EXPECT_EQ(Campo(tcTexto, u" x "_s)->Valor(), TValor(u" x "_s));
    EXPECT_EQ(Campo(tcDate, u"xx"_s)->Valor(), TValor(0.0));  // Date never fails: a double
    EXPECT_EQ(Campo(tcDate, u"05/03/2024"_s)->Valor(), TValor(Rtl::EncodeDate(2024, 3, 5)));
    EXPECT_EQ(Campo(tcDateTime, u"05/03/2024 10:15:00"_s)->Valor().Tipo(), TValor::vtDateTime);
    // An empty path is an empty string value, not an unset one.
    EXPECT_EQ(Campo(tcPath, u""_s)->Valor(), TValor(QString()));
}

// SetValor formats by type: decimals are padded to the field's number and thousands are grouped
// because the field has no focus.
TEST(EditVyrValues, WritingValor)
{
    auto d = Campo(tcDecimal, u""_s, tBDFirebird, 2);
    d->SetValor(TValor(1234.5));
    EXPECT_EQ(d->Text(), u"1.234,50"_s);  // unfocused: grouped
    auto l = Campo(tcLargeInt, u""_s);
    l->SetValor(TValor(1234567890123LL));
    EXPECT_EQ(l->Text(), u"1.234.567.890.123"_s);
    auto t = Campo(tcTexto, u""_s);
    t->SetValor(TValor(u"abc"_s));
    EXPECT_EQ(t->Text(), u"abc"_s);
    auto dt = Campo(tcDate, u"05/03/2024"_s);
    // A date field ignores SetValor; dates are written through SetDate, SetTime or SetDateTime.
    dt->SetValor(TValor(1234.5));
    EXPECT_EQ(dt->Text(), u"05/03/2024"_s);  // nothing happens
}

// A TDateTime counts days, with the time as the fraction: 10:15 is about 0.427. Sums of such
// fractions are not exact, hence the tolerance of 1e-9 day, less than a tenth of a millisecond.
TEST(EditVyrValues, DatesAndTimes)
{
    const TDateTime dia = Rtl::EncodeDate(2024, 3, 5);
    const TDateTime dezEQuinze = Rtl::EncodeTime(10, 15, 0, 0);
    auto dh = Campo(tcDateTime, u"05/03/2024 10:15:00"_s);
    EXPECT_NEAR(dh->Time(), dezEQuinze, 1e-9);
    EXPECT_NEAR(dh->Date(), dia + dezEQuinze, 1e-9);  // the time of day stays
    EXPECT_NEAR(dh->DateTime(), dia + dezEQuinze, 1e-9);

    // A masked date-and-time with blank time positions: the default time fills in.
    auto m = Campo(tcDateTime, u"05/03/2024"_s, tBDFirebird, 0, tmDataHora);
    // The ten characters given fill the date and the rest of the mask stays blank, which by itself
    // reads as midnight.
    EXPECT_EQ(m->EditText(), u"05/03/2024   :  :  "_s);
    EXPECT_NEAR(m->DateTime(), dia, 1e-9);
    EXPECT_NEAR(m->Date(), dia, 1e-9);
    m->SetDefaultTimeEnd(true);
    EXPECT_NEAR(m->DateTime(), dia + Rtl::EncodeTime(23, 59, 59, 0), 1e-9);
    // The two defaults exclude each other: asking for the start turns the end off, so the blank
    // time now reads 00:00:01 instead of 23:59:59.
    m->SetDefaultTimeStart(true);
    EXPECT_FALSE(m->DefaultTimeEnd());
    EXPECT_NEAR(m->DateTime(), dia + Rtl::EncodeTime(0, 0, 1, 0), 1e-9);
    EXPECT_EQ(m->TextBD(), u"'03/05/2024 00:00:01'"_s);

    // A time that does not exist reads as 0, the same as midnight.
    EXPECT_EQ(Campo(tcTime, u"25:00"_s)->Time(), 0);
    // Seconds left blank in a masked field read as none.
    EXPECT_NEAR(Campo(tcTime, u"08:30:  "_s, tBDFirebird, 0, tmHora)->Time(), Rtl::EncodeTime(8, 30, 0, 0), 1e-9);
    EXPECT_NEAR(Campo(tcDateTime, u"05/03/2024 10:30:  "_s, tBDFirebird, 0, tmDataHora)->DateTime(),
                dia + Rtl::EncodeTime(10, 30, 0, 0), 1e-9);
    // A field of another type gives 0 even though its text looks like a date.
    EXPECT_EQ(Campo(tcTexto, u"05/03/2024"_s)->Date(), 0);
    EXPECT_EQ(Campo(tcDate, u"05/03/2024"_s)->Time(), 0);

    // Each writer replaces the whole text in its own format, whatever the field type. After
    // SetTime the date is gone.
    auto w = Campo(tcDate, u""_s);
    w->SetDate(dia);
    EXPECT_EQ(w->Text(), u"05/03/2024"_s);
    w->SetDateTime(dia + dezEQuinze);
    EXPECT_EQ(w->Text(), u"05/03/2024 10:15:00"_s);
    w->SetTime(dezEQuinze);
    EXPECT_EQ(w->Text(), u"10:15:00"_s);
}

// Writing false marks the current text as saved by copying it into OldValue; SetText alone leaves
// OldValue untouched. Writing true just sets the flag.
TEST(EditVyrValues, AlteradoWrittenFalseSavesTheText)
{
    auto e = Campo(tcTexto, u"abc"_s);
    EXPECT_EQ(e->OldValue(), u""_s);
    e->SetAlterado(false);
    EXPECT_EQ(e->OldValue(), u"abc"_s);
    EXPECT_EQ(e->NewValue(), u"abc"_s);
    e->SetAlterado(true);
    EXPECT_TRUE(e->Alterado());
}

}  // namespace
