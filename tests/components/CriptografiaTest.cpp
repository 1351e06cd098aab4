/*
 * Checks MD5 digests written as capital hex and a reversible text scrambler, CriptografiaPropria,
 * where mode 0 scrambles and mode 1 restores. Its output is a first byte followed by one byte per
 * character, each as two hex digits. A character is added to the byte before it modulo 255 and
 * then combined by xor with the key character at its position, so decoding has to walk the same
 * chain with the same key. The random source and the key are shared settings, which tests replace
 * to get fixed outputs and then put back.
 */
#include "Criptografia.h"
#include "Rtl.Exception.h"
#include <QRandomGenerator>
#include <QSet>
#include <gtest/gtest.h>

namespace {

// A fixed first byte for the length of a test; the system source again afterwards.
class FonteFixa {
public:
    explicit FonteFixa(int r) { DefinirFonteAleatoria([r] { return r; }); }
    // Puts back the system source, not the one in force before, so nested instances do not stack:
    // once the inner one is gone, the outer value is gone too.
    ~FonteFixa() { DefinirFonteAleatoria({}); }
};

}  // namespace

// Besides short texts, the 80-character case goes past MD5's 64-byte block and so needs a second
// one.
TEST(GeraMD5, Rfc1321Digests)
{
    const struct {
        const char *Texto, *Hex;
    } casos[] = {
        {"", "D41D8CD98F00B204E9800998ECF8427E"},
        {"a", "0CC175B9C0F1B6A831C399E269772661"},
        {"abc", "900150983CD24FB0D6963F7D28E17F72"},
        {"message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57EDF4A22BE3C955AC49DA2E2107B67A"},
    };
    for (const auto &c : casos)
        EXPECT_EQ(GeraMD5(QString::fromLatin1(c.Texto)), QString::fromLatin1(c.Hex)) << c.Texto;
}

// The digest depends on the bytes fed in: "Ação" is four characters but six bytes in UTF-8, and a
// one-byte encoding would give another digest.
TEST(GeraMD5, AccentedTextIsDigestedAsUtf8)
{
    EXPECT_EQ(GeraMD5(QStringLiteral("ç")), QStringLiteral("A151296C076E83387520DDAB205D9FA1"));
    EXPECT_EQ(GeraMD5(QStringLiteral("Ação")), QStringLiteral("369B1710073ECD32E2648F40437337B2"));
}

TEST(CriptografiaPropria, KnownOutputWithAFixedFirstByte)
{
    const FonteFixa fonte(0x10);
    // "A" (65): ((16 + 65) mod 255) xor '#' (35) = 81 xor 35 = 114 = 0x72.
    EXPECT_EQ(CriptografiaPropria(0, QStringLiteral("A")), QStringLiteral("1072"));
    // Second character keyed by '@' (64): ((114 + 66) mod 255) xor 64 = 180 xor 64 = 244.
    EXPECT_EQ(CriptografiaPropria(0, QStringLiteral("AB")), QStringLiteral("1072F4"));
    // The modulus is 255: 250 + 'z' (122) = 372 mod 255 = 117, xor 35 = 86.
    const FonteFixa alta(250);
    EXPECT_EQ(CriptografiaPropria(0, QStringLiteral("z")), QStringLiteral("FA56"));
}

// The first bytes include both ends of the range, where the sum wraps most or not at all. To undo
// 250 + 122 = 372 mod 255 = 117, decoding gets 117 - 250 = -133 and must add 255 to reach 122.
TEST(CriptografiaPropria, RoundTrips)
{
    const QString textos[] = {
        QStringLiteral("Ação 123"),  // eight characters: accented letters, a space and digits
        QStringLiteral("a"),
        QStringLiteral("ÿÿÿÿ"),
        QStringLiteral("texto mais longo que a chave de vinte caracteres, com çãõéü e 0123456789"),
        QString(QChar(1)) + QChar(255) + QChar(127) + QChar(128),
    };
    for (int r : {0, 1, 127, 200, 254, 255}) {
        const FonteFixa fonte(r);
        for (const QString &t : textos) {
            const QString s = CriptografiaPropria(0, t);
            // Two digits for the first byte and two per character, so eight characters take 18.
            EXPECT_EQ(s.size(), 2 + 2 * t.size());
            EXPECT_EQ(CriptografiaPropria(1, s), t) << r;
        }
    }
    const FonteFixa fonte(7);
    EXPECT_EQ(CriptografiaPropria(0, QStringLiteral("Ação 123")).size(), 18);
}

TEST(CriptografiaPropria, RoundTripsWithTheSystemRandomSource)
{
    // The fixed seed makes the texts repeatable, while the first bytes still come from the system
    // source because no FonteFixa is alive here.
    QRandomGenerator gerador(20261213);
    QSet<QString> primeiros;
    for (int i = 0; i < 2000; ++i) {
        QString t;
        const int n = 1 + static_cast<int>(gerador.bounded(60u));
        // Characters run from 1 to 255. Zero is left out because modulo 255 it cannot be told from
        // 255.
        for (int j = 0; j < n; ++j)
            t += QChar(static_cast<char16_t>(1 + gerador.bounded(255u)));
        const QString s = CriptografiaPropria(0, t);
        primeiros.insert(s.left(2));
        ASSERT_EQ(CriptografiaPropria(1, s), t) << i;
    }
    EXPECT_GT(primeiros.size(), 100);  // the first byte changes from call to call
}

// Empty input gives empty output with no first byte in front, and a mode other than 0 or 1 gives
// an empty text instead of an error.
TEST(CriptografiaPropria, EmptyTextsAndOtherModes)
{
    EXPECT_EQ(CriptografiaPropria(0, QString()), QString());
    EXPECT_EQ(CriptografiaPropria(1, QString()), QString());
    EXPECT_EQ(CriptografiaPropria(2, QStringLiteral("abc")), QString());
    EXPECT_EQ(CriptografiaPropria(-1, QStringLiteral("abc")), QString());
}

// A lone first byte, a lone digit and non-hex digits in either position are refused. A minus sign
// is refused as well, though a lenient number parser might read "-1".
TEST(CriptografiaPropria, BadScrambledTextsFailWithConversionError)
{
    EXPECT_THROW(CriptografiaPropria(1, QStringLiteral("AB")), EConvertError);
    EXPECT_THROW(CriptografiaPropria(1, QStringLiteral("A")), EConvertError);
    EXPECT_THROW(CriptografiaPropria(1, QStringLiteral("10ZZ")), EConvertError);
    EXPECT_THROW(CriptografiaPropria(1, QStringLiteral("G072")), EConvertError);
    EXPECT_THROW(CriptografiaPropria(1, QStringLiteral("10-1")), EConvertError);
    // A single character left at position 3 is read alone: 7 xor '#' (35) = 36, less the first byte 16.
    EXPECT_EQ(CriptografiaPropria(1, QStringLiteral("107")), QString(QChar(20)));
}

TEST(CriptografiaPropria, CharactersAbove255DoNotSurvive)
{
    const FonteFixa fonte(3);
    const QString t = QStringLiteral("€");
    const QString s = CriptografiaPropria(0, t);
    // 3 + 8364 = 8367 mod 255 = 207, xor '#' (35) = 236; read back 236 xor 35 - 3 = 204.
    EXPECT_EQ(s, QStringLiteral("03EC"));
    // What comes back is the code modulo 255: 8364 - 32 * 255 = 204.
    EXPECT_EQ(CriptografiaPropria(1, s), QString(QChar(204)));
}

TEST(CriptografiaPropria, KeyIsASettingWithTheBuiltInDefault)
{
    EXPECT_EQ(ChaveCriptografiaPropria(), QStringLiteral("#@!&^#)47kqWv@^(63+!"));
    const FonteFixa fonte(0x10);
    const QString comPadrao = CriptografiaPropria(0, QStringLiteral("senha"));
    DefinirChaveCriptografiaPropria(QStringLiteral("outra chave"));
    // With the first byte held at 0x10, the two outputs can differ through the key alone.
    const QString comOutra = CriptografiaPropria(0, QStringLiteral("senha"));
    EXPECT_EQ(comPadrao, QStringLiteral("10A04695DB63"));
    EXPECT_EQ(comOutra, QStringLiteral("10EC27E138F8"));
    EXPECT_EQ(CriptografiaPropria(1, comOutra), QStringLiteral("senha"));
    // A key character above 255 does not fit the byte arithmetic, so the key is refused and the
    // previous one stays in force.
    EXPECT_THROW(DefinirChaveCriptografiaPropria(QStringLiteral("€uro")), Exception);
    EXPECT_EQ(ChaveCriptografiaPropria(), QStringLiteral("outra chave"));
    // A null text brings back the built-in key. The setting outlives this test, and the fixed
    // outputs expected elsewhere depend on the default.
    DefinirChaveCriptografiaPropria(QString());
    EXPECT_EQ(ChaveCriptografiaPropria(), QStringLiteral("#@!&^#)47kqWv@^(63+!"));
    EXPECT_EQ(CriptografiaPropria(1, comPadrao), QStringLiteral("senha"));
}

// Decoding meets 35 xor 35 = 0, and 0 - 255 + 255 is 0 again, so a zero result has to be read as
// 255.
TEST(CriptografiaPropria, Character255AfterAByteOf255SurvivesTheRoundTrip)
{
    const FonteFixa fonte(255);
    const QString t(1, QChar(255));
    const QString s = CriptografiaPropria(0, t);
    EXPECT_EQ(s, QStringLiteral("FF23"));  // ((255 + 255) mod 255) xor '#' = 35
    EXPECT_EQ(CriptografiaPropria(1, s), t);
}
