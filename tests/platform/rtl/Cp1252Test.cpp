/*
 * Checks the conversion between Windows-1252 bytes and QString in both directions. The table of
 * high codes covers the range where the code page departs from Latin-1, a round trip over all 256
 * byte values covers the rest, and a last set of cases fixes what happens to characters that have
 * no byte.
 */
#include "Rtl.Cp1252.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// 0x80-0x9F of Windows-1252; the five unassigned codes stand for themselves.
const char16_t kHigh[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                            0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                            0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                            0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

TEST(Cp1252, TheThirtyTwoHighCodesBothWays)
{
    for (int i = 0; i < 32; ++i) {
        const char byte = static_cast<char>(0x80 + i);
        const QString decoded = Rtl::FromCp1252(QByteArray(1, byte));
        ASSERT_EQ(decoded.size(), 1);
        EXPECT_EQ(decoded.at(0).unicode(), kHigh[i]) << std::hex << 0x80 + i;
        EXPECT_EQ(Rtl::ToCp1252(QString(QChar(kHigh[i]))), QByteArray(1, byte)) << std::hex << 0x80 + i;
    }
}

TEST(Cp1252, EveryByteRoundTripsAndLatin1IsIdentity)
{
    QByteArray all;
    for (int b = 0; b < 256; ++b) all.append(static_cast<char>(b));
    const QString text = Rtl::FromCp1252(all);
    ASSERT_EQ(text.size(), 256);
    // Together with the loop below, this leaves out 0x80 to 0x9F, whose codes are checked against
    // kHigh.
    for (int b = 0; b < 0x80; ++b) EXPECT_EQ(text.at(b).unicode(), b);
    for (int b = 0xA0; b < 0x100; ++b) EXPECT_EQ(text.at(b).unicode(), b);
    EXPECT_EQ(Rtl::ToCp1252(text), all);
    // The first byte is zero, so the conversion must go by the given length and not stop at a
    // terminator.
    EXPECT_EQ(Rtl::FromCp1252(all.constData(), 3), u"\0\x01\x02"_s);
    EXPECT_EQ(Rtl::ToCp1252(u"Ação – “ok” €"_s), QByteArray("A\xe7\xe3o \x96 \x93ok\x94 \x80"));
}

TEST(Cp1252, UnmappableCharactersBecomeOneQuestionMarkEach)
{
    // U+009E fails because byte 0x9E already stands for U+017E. Replacement goes by character and
    // not by UTF-16 unit: a valid surrogate pair gives one question mark, and an unpaired half
    // also gives one.
    const struct {
        QString In;
        QByteArray Out;
    } cases[] = {
        {u"\u0080"_s, "?"},                 // a C1 control that 0x80 does not mean here
        {u"\u009E"_s, "?"},
        {u"\u4E2D\u6587"_s, "??"},
        {u"a\U0001F600b"_s, "a?b"},         // a surrogate pair is one character
        {u"\U0001F600\U0001F601"_s, "??"},
        {QString(QChar(0xD800)) + u"x"_s, "?x"},  // a lone high surrogate
        {QString(QChar(0xDC00)), "?"},            // a lone low surrogate
        {u"\u0100\u2028"_s, "??"},
        {u""_s, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Rtl::ToCp1252(c.In), c.Out) << c.In.toStdString();
}

}  // namespace
