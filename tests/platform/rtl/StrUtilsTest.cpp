/*
 * Tests splitting delimited text with optional quotes, and picking the digits out of a string.
 */
#include "Rtl.StrUtils.h"
#include <gtest/gtest.h>

TEST(StrUtils, SeparaTextoDelimitadoKeepsQuotedDelimitersAndTheTrailingEmptyItem)
{
    // A delimiter at the end opens one more, empty item. An unclosed quote runs to the end of the
    // text, so the ';' in the third case does not split.
    const struct {
        const char *Texto;
        QStringList Itens;
    } casos[] = {
        {"\"x;y\";", {QStringLiteral("x;y"), QString()}},
        {"a;\"\";b;", {QStringLiteral("a"), QString(), QStringLiteral("b"), QString()}},
        {"\"sem fim;z", {QStringLiteral("sem fim;z")}},
        {"a b;c", {QStringLiteral("a b"), QStringLiteral("c")}},
    };
    for (const auto &c : casos) {
        // The list starts with an old item to prove that the call replaces the contents instead of
        // appending.
        QStringList lista{QStringLiteral("resto")};
        Rtl::SeparaTextoDelimitado(QLatin1Char(';'), QString::fromUtf8(c.Texto), lista);
        EXPECT_EQ(lista, c.Itens) << c.Texto;
    }
}

TEST(StrUtils, ExtraiNumeros)
{
    // The flag matters when no digit is found: true gives "0", false an empty string.
    EXPECT_EQ(Rtl::ExtraiNumeros(QStringLiteral("(11) 9 8765-4321"), false), QStringLiteral("11987654321"));
    EXPECT_EQ(Rtl::ExtraiNumeros(QStringLiteral("abc"), true), QStringLiteral("0"));
    EXPECT_EQ(Rtl::ExtraiNumeros(QStringLiteral("abc"), false), QString());
    EXPECT_EQ(Rtl::ExtraiNumeros(QStringLiteral("١٢3"), false), QStringLiteral("3")) << "only ASCII digits";
}
