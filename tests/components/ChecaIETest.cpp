/*
 * Checks FunChecaIE, which tells whether a registration number fits the code of a state, CNPJ or
 * CPF, and RegrasIE, which lists the rules of a code. A table of valid and altered numbers goes
 * through the rule forms; the other tests take punctuation, exemptions, unknown codes, length and
 * restricted digits in turn. One accepting rule is enough for a number to pass, so an altered
 * number can still pass by another rule of its code.
 */
#include "ChecaIE.h"
#include <gtest/gtest.h>

namespace {

// ErradaAceita is the result expected for Errada. In the first SP row the last digit goes from 3
// to 4, which the second rule does not look at, so the number still passes; in the second SP row
// the ninth digit goes from 2 to 3, the one that rule does check, and the number is refused.
struct TCasoIE {
    const char *UF;
    int Regra;         // the rule the valid number was made for
    const char *Valida;
    const char *Errada;  // the valid number with its last check digit changed
    bool ErradaAceita;   // São Paulo's second rule checks only the first digit
};

// One valid registration per rule form of every state, and the same with a check digit changed.
const TCasoIE Casos[] = {
{"AC", 1, "015260186", "015260187", false},
{"AC", 2, "0115908301698", "0115908301699", false},
{"AL", 1, "247131865", "247131866", false},
{"AP", 1, "030913905", "030913906", false},
{"AP", 2, "039960309", "039960300", false},
{"AP", 3, "038246287", "038246288", false},
{"AM", 1, "049482190", "049482191", false},
{"BA", 1, "93518194", "93518104", false},
{"BA", 2, "90937808", "90937818", false},
{"CE", 1, "065797540", "065797550", false},
{"DF", 1, "0732319487574", "0732319487575", false},
{"ES", 1, "084911867", "084911868", false},
{"GO", 1, "105276014", "105276015", false},
{"GO", 2, "159555973", "159555974", false},
{"MA", 1, "129711470", "129711471", false},
{"MT", 1, "10497465075", "10497465076", false},
{"MS", 1, "285291700", "285291701", false},
{"MG", 1, "3423667127655", "3423667127656", false},
{"PA", 1, "158426843", "158426844", false},
{"PB", 1, "166563218", "166563219", false},
{"PR", 1, "2233079220", "2233079221", false},
{"PE", 1, "18540268599527", "18540268599528", false},
{"PE", 2, "177774100", "177774110", false},
{"PI", 1, "192154729", "192154720", false},
{"RJ", 1, "13852804", "13852805", false},
{"RN", 1, "202148521", "202148522", false},
{"RS", 1, "2388853936", "2388853937", false},
{"RO", 1, "463387509", "463387500", false},
{"RO", 2, "04743957551312", "04743957551313", false},
{"RR", 1, "243735377", "243735378", false},
{"SC", 1, "990751163", "990751164", false},
{"SP", 1, "372651678613", "372651678614", true},
{"SP", 2, "222029722997", "222029723997", false},
{"SE", 1, "528820010", "528820011", false},
{"TO", 1, "29093304343", "29093304344", false},
{"CNPJ", 1, "83954862057964", "83954862057965", false},
{"CPF", 1, "86828288041", "86828288042", false},
};

}  // namespace

TEST(ChecaIE, EachRuleFormAcceptsItsValidNumberAndRefusesAChangedCheckDigit)
{
    for (const auto &c : Casos) {
        SCOPED_TRACE(std::string(c.UF) + " " + c.Valida);
        EXPECT_TRUE(FunChecaIE(QString::fromLatin1(c.Valida), QString::fromLatin1(c.UF)));
        EXPECT_EQ(FunChecaIE(QString::fromLatin1(c.Errada), QString::fromLatin1(c.UF)), c.ErradaAceita);
    }
}

TEST(ChecaIE, EveryStateHasItsRules)
{
    const char *ufs[] = {"AC", "AL", "AP", "AM", "BA", "CE", "DF", "ES", "GO", "MA", "MT", "MS", "MG", "PA",
                         "PB", "PR", "PE", "PI", "RJ", "RN", "RS", "RO", "RR", "SC", "SP", "SE", "TO", "CNPJ", "CPF"};
    for (const char *uf : ufs) {
        const QStringList regras = RegrasIE(QString::fromLatin1(uf));
        // An empty list would let the loop below pass without checking anything, so the test stops
        // here and names the code.
        ASSERT_FALSE(regras.isEmpty()) << uf;
        for (const QString &r : regras)
            EXPECT_EQ(r.size(), 43) << uf;
    }
    EXPECT_EQ(RegrasIE(QStringLiteral("AP")).size(), 3);
}

TEST(ChecaIE, KnownRegistrationsWithPunctuation)
{
    // The numbers go in with their punctuation, which must not count as digits. For the CPF
    // 529.982.247 the weights 10 down to 2 give 295, remainder 9 by 11, so the first check digit
    // is 11 - 9 = 2; the second is 5, and an ending of 26 is refused.
    struct {
        const char *IE, *UF;
        bool Ok;
    } casos[] = {
        {"110.042.490.114", "SP", true},
        {"062.307.904/0081", "MG", true},
        {"062.307.904/0082", "MG", false},
        {"11.222.333/0001-81", "CNPJ", true},
        {"11.222.333/0001-82", "CNPJ", false},
        {"529.982.247-25", "CPF", true},
        {"529.982.247-26", "CPF", false},
    };
    for (const auto &c : casos)
        EXPECT_EQ(FunChecaIE(QString::fromLatin1(c.IE), QString::fromLatin1(c.UF)), c.Ok) << c.IE << " " << c.UF;
}

TEST(ChecaIE, SaoPauloSecondRuleChecksOnlyTheFirstDigit)
{
    EXPECT_TRUE(FunChecaIE(QStringLiteral("110042490114"), QStringLiteral("SP")));
    EXPECT_TRUE(FunChecaIE(QStringLiteral("110042490119"), QStringLiteral("SP")));  // rule 2
    EXPECT_FALSE(FunChecaIE(QStringLiteral("110042491114"), QStringLiteral("SP")));  // first digit wrong
}

TEST(ChecaIE, ExemptEmptyAndPrAreAccepted)
{
    // XX, EX and the empty code have no rules, yet these texts pass with them: the exemptions hold
    // whatever the code is.
    for (const char *uf : {"SP", "XX", "", "EX"}) {
        EXPECT_TRUE(FunChecaIE(QStringLiteral("ISENTO"), QString::fromLatin1(uf)));
        EXPECT_TRUE(FunChecaIE(QString(), QString::fromLatin1(uf)));
        EXPECT_TRUE(FunChecaIE(QStringLiteral("   "), QString::fromLatin1(uf)));
        EXPECT_TRUE(FunChecaIE(QStringLiteral("PR-qualquer"), QString::fromLatin1(uf)));
    }
    EXPECT_TRUE(FunChecaIE(QStringLiteral(" ISENTO "), QStringLiteral("SP")));  // trimmed at the end
    EXPECT_FALSE(FunChecaIE(QStringLiteral("isento"), QStringLiteral("SP")));
}

TEST(ChecaIE, CodesWithoutRulesRefuse)
{
    // The number is valid for SP, so the refusal comes from the code alone; lower-case "sp" and
    // "cnpj" show that codes are matched by case.
    for (const char *uf : {"XX", "sp", "EX", "cnpj"})
        EXPECT_FALSE(FunChecaIE(QStringLiteral("110042490114"), QString::fromLatin1(uf))) << uf;
}

TEST(ChecaIE, LengthMustMatch)
{
    EXPECT_FALSE(FunChecaIE(QStringLiteral("1100424901140"), QStringLiteral("SP")));
    EXPECT_FALSE(FunChecaIE(QStringLiteral("11004249011"), QStringLiteral("SP")));
    // Only the first 30 characters count.
    EXPECT_TRUE(FunChecaIE(QString(18, QLatin1Char('.')) + QStringLiteral("110042490114"), QStringLiteral("SP")));
    // 18 dots and 12 digits make exactly 30 characters; with 19 dots the last digit falls outside,
    // and the 11 digits left fail on length.
    EXPECT_FALSE(FunChecaIE(QString(19, QLatin1Char('.')) + QStringLiteral("110042490114"), QStringLiteral("SP")));
}

TEST(ChecaIE, TemplateLettersRestrictDigits)
{
    // Amazonas: second digit must be 4 or 7 ("C").
    EXPECT_TRUE(FunChecaIE(QStringLiteral("049482190"), QStringLiteral("AM")));
    EXPECT_FALSE(FunChecaIE(QStringLiteral("059482190"), QStringLiteral("AM")));
    // Acre starts with 01.
    EXPECT_FALSE(FunChecaIE(QStringLiteral("025260186"), QStringLiteral("AC")));
}
