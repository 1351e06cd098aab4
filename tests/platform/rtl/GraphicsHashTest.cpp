/*
 * Covers two small conversions with fixed tables: TColor numbers to QColor, including system
 * colours and special values, and byte arrays to their MD5 digest as hexadecimal text.
 */
#include "Rtl.Graphics.h"
#include "Rtl.Hash.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TEST(Graphics, ColorsAreBgr)
{
    // The lowest byte is red and the third is blue: 0x3A2CED splits into blue 0x3A (58), green
    // 0x2C (44) and red 0xED (237).
    const struct {
        TColor In;
        QColor Out;
    } cases[] = {
        {clRed, QColor(255, 0, 0)},
        {clBlue, QColor(0, 0, 255)},
        {clLime, QColor(0, 255, 0)},
        {clTeal, QColor(0, 128, 128)},
        {clSkyBlue, QColor(166, 202, 240)},
        {clYellow, QColor(255, 255, 0)},
        {clAqua, QColor(0, 255, 255)},
        {0xFF8080, QColor(128, 128, 255)},
        {0x0080FF, QColor(255, 128, 0)},
        {0x3A2CED, QColor(237, 44, 58)},
        {0x00F8E4D8, QColor(216, 228, 248)},
        {0x02BBFFFF, QColor(255, 255, 187)},       // palette-relative form: still the same RGB
        {clBtnFace, QColor(240, 240, 240)},
        {clInfoBk, QColor(255, 255, 225)},
        {clMenuHighlight, QColor(0, 120, 215)},
        {clWindow, QColor(255, 255, 255)},
        {clWindowText, QColor(0, 0, 0)},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Rtl::ColorToQColor(c.In), c.Out) << std::hex << c.In;

    // Three inputs have no plain RGB: clNone gives a transparent colour, while clDefault and a
    // system index with no colour behind it, 200, give an invalid QColor.
    EXPECT_EQ(Rtl::ColorToQColor(clNone), QColor(Qt::transparent));
    EXPECT_FALSE(Rtl::ColorToQColor(clDefault).isValid());
    EXPECT_FALSE(Rtl::ColorToQColor(clSystemColor | 200).isValid());
}

TEST(Hash, Md5IsThirtyTwoUpperCaseHexDigits)
{
    // The last case passes its length, 3, because a zero byte sits in the middle and building from
    // the literal alone would stop there.
    const struct {
        QByteArray In;
        QString Out;
    } cases[] = {
        {"", u"D41D8CD98F00B204E9800998ECF8427E"_s},
        {"a", u"0CC175B9C0F1B6A831C399E269772661"_s},
        {"abc", u"900150983CD24FB0D6963F7D28E17F72"_s},
        {"message digest", u"F96B697D7CB7938D525A2F31AAF161D0"_s},
        {"abcdefghijklmnopqrstuvwxyz", u"C3FCD3D76192E4007DFB496CCA67E13B"_s},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         u"57EDF4A22BE3C955AC49DA2E2107B67A"_s},
        {QByteArray("a\0b", 3), u"70350F6027BCE3713F6B76473084309B"_s},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Rtl::Md5Hex(c.In), c.Out) << c.In.toHex().constData();
}

}  // namespace
