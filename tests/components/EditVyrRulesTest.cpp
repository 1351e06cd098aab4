// The rules of the edit control that need no focus: documents, words, numbers, bounds, keys.
#include "EditVyr.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Pins down how ValidarDocumento treats length in each mode. The CNPJ rows read the first 14
// characters and the CPF rows the first 11, so what follows is ignored, while a CEI must have
// exactly 12 once punctuation is gone. Repeated digits are refused for CPF and CEI but not for
// CNPJ.
TEST(EditVyrRules, Documents)
{
    // Example for 11222333000181: the weighted sum of the first twelve digits is 102, 102 mod 11
    // is 3 and 11 - 3 gives the 8. With that 8 included the next sum is 120, 120 mod 11 is 10 and
    // 11 - 10 gives the final 1. Changing that 1 to 2 is enough for a refusal.
    const struct {
        QString Text;
        TEditVyr::TModoDocumento Modo;
        bool Valid;
    } cases[] = {
        {u"11.222.333/0001-81"_s, TEditVyr::mdCNPJ, true},
        {u"11222333000181"_s, TEditVyr::mdCNPJ, true},
        {u"11.222.333/0001-82"_s, TEditVyr::mdCNPJ, false},   // last digit changed
        {u"00000000000000"_s, TEditVyr::mdCNPJ, true},         // one repeated digit, digits fit
        {u"11111111111180"_s, TEditVyr::mdCNPJ, true},
        {u"1122233300018"_s, TEditVyr::mdCNPJ, false},         // too short
        {u"11222333000181999"_s, TEditVyr::mdCNPJ, true},      // past the 14th not looked at
        {u"1122233300A181"_s, TEditVyr::mdCNPJ, false},
        {u""_s, TEditVyr::mdCNPJ, false},
        {u"529.982.247-25"_s, TEditVyr::mdCPF, true},
        {u"529.982.247-24"_s, TEditVyr::mdCPF, false},
        {u"11111111111"_s, TEditVyr::mdCPF, false},            // digits fit but all equal
        {u"00000000000"_s, TEditVyr::mdCPF, false},
        {u"5299822472"_s, TEditVyr::mdCPF, false},
        {u"52998224725xx"_s, TEditVyr::mdCPF, true},
        {u"300000000007"_s, TEditVyr::mdCEI, true},            // weighted sum 21 -> 7
        {u"100000000003"_s, TEditVyr::mdCEI, true},            // 7 -> 3
        {u"100920000003"_s, TEditVyr::mdCEI, true},            // 89 -> 3
        {u"400900000000"_s, TEditVyr::mdCEI, true},            // 100 -> 0
        {u"400900000001"_s, TEditVyr::mdCEI, false},
        {u"111111111111"_s, TEditVyr::mdCEI, false},
        {u"000000000000"_s, TEditVyr::mdCEI, false},
        {u"100.000.000/003"_s, TEditVyr::mdCEI, true},         // punctuation removed first
        {u"1000000000030"_s, TEditVyr::mdCEI, false},          // exactly 12
    };
    // EXPECT_EQ lets the loop go on after a failure, so the text and mode are printed to tell
    // which row failed.
    for (const auto &c : cases)
        EXPECT_EQ(TEditVyr::ValidarDocumento(c.Text, c.Modo), c.Valid) << c.Text.toStdString() << " " << c.Modo;
}

TEST(EditVyrRules, RemoverPontuacao)
{
    // Spaces count as punctuation here, at the ends as well as inside.
    EXPECT_EQ(TEditVyr::RemoverPontuacao(u" 12.345-678/9 "_s), u"123456789"_s);
    // The "æ" goes along with the ASCII signs, though it is a letter; the plain "a" shows that
    // ordinary letters stay.
    EXPECT_EQ(TEditVyr::RemoverPontuacao(u"~`!@#$%^&*()_-+=|\\<>,.?/æa"_s), u"a"_s);
    // A text made of nothing but punctuation comes back empty, which ValidarDocumento refuses as
    // too short.
    EXPECT_EQ(TEditVyr::RemoverPontuacao(u"  .   .   /    -  "_s), u""_s);
}

// Words are cut at spaces, runs of spaces shrink to one and the ends are trimmed. The particles
// da, de, dos and e stay in lower case wherever they stand.
TEST(EditVyrRules, PrimeirasMaiusculas)
{
    // Accented letters pass through as they are: "JOSÉ" keeps its capital É at the end, and
    // "éRICO" becomes "érico" because its first letter is not raised.
    const struct {
        QString In, Out;
    } cases[] = {
        {u"  JOAO   DA    SILVA  "_s, u"Joao da Silva"_s},
        {u"maria DOS santos e souza"_s, u"Maria dos Santos e Souza"_s},
        {u"DE OLIVEIRA"_s, u"de Oliveira"_s},                 // the particle also as first word
        {u"JOSÉ"_s, u"JosÉ"_s},                               // only A to Z change case
        {u"ÉRICO"_s, u"Érico"_s},
        {u"éRICO"_s, u"érico"_s},
        {u""_s, u""_s},
        {u"x"_s, u"X"_s},
    };
    for (const auto &c : cases) EXPECT_EQ(TEditVyr::PrimeirasMaiusculas(c.In), c.Out) << c.In.toStdString();
}

// The result is a bare number text: thousands separators and spaces are dropped, the decimal
// separator stays. Empty or blank input gives "0" and a lone minus gives "-0", so a conversion
// that follows has a digit to read.
TEST(EditVyrRules, NormalizarNumero)
{
    // These rows pass no settings, so the comma is the decimal separator and the full stop groups
    // thousands.
    const struct {
        QString In, Out;
    } cases[] = {
        {u"1.234,5"_s, u"1234,5"_s}, {u"12,34  "_s, u"12,34"_s}, {u""_s, u"0"_s},
        {u"-"_s, u"-0"_s},           {u"  "_s, u"0"_s},          {u"1.000.000"_s, u"1000000"_s},
    };
    for (const auto &c : cases) EXPECT_EQ(TEditVyr::NormalizarNumero(c.In), c.Out) << c.In.toStdString();
    // Settings passed by the caller swap the roles: in "1,234.5" the comma is dropped and the full
    // stop kept.
    TFormatSettings us;
    us.DecimalSeparator = u'.';
    us.ThousandSeparator = u',';
    EXPECT_EQ(TEditVyr::NormalizarNumero(u"1,234.5"_s, us), u"1234.5"_s);
    // Neither the full stop nor the comma has a role in these settings. Both are then read as the
    // decimal separator and come out as the one that is set, so "1.5" and "1,5" give the same
    // text.
    TFormatSettings other;
    other.DecimalSeparator = u'\'';
    other.ThousandSeparator = u' ';
    EXPECT_EQ(TEditVyr::NormalizarNumero(u"1.5"_s, other), u"1'5"_s);
    EXPECT_EQ(TEditVyr::NormalizarNumero(u"1,5"_s, other), u"1'5"_s);
}

TEST(EditVyrRules, LimitarValor)
{
    // An empty TValor compares equal to 0. The first row below is therefore the pair a fresh edit
    // holds, empty minimum and maximum 0, and it limits nothing.
    const TValor unset;
    // Which bounds apply depends on their order. Equal bounds mean none, and minimum below maximum
    // means both. With the maximum below the minimum, a bound of 0 counts as not set and the other
    // one applies alone: (10, 0) raises 5 to 10 but leaves 5000. If neither is 0, as in (-5, -10),
    // there is no limit.
    const struct {
        TValor Min, Max;
        double V, Out;
    } cases[] = {
        {unset, TValor(0), 5, 5},          // equal bounds: none
        {TValor(3), TValor(3), -9, -9},
        {TValor(1), TValor(100), 150, 100},
        {TValor(1), TValor(100), 0.5, 1},
        {TValor(1), TValor(100), 50, 50},
        {TValor(10), TValor(0), 5, 10},     // lower bound only
        {TValor(10), TValor(0), 5000, 5000},
        {TValor(-5), TValor(-10), 100, 100},  // max < min, both set: none
        {TValor(0), TValor(-10), 5, -10},   // upper bound only (max < min = 0)
    };
    // The last argument chooses what happens outside the bounds: false returns the nearest bound,
    // true throws ERangeError.
    for (const auto &c : cases) EXPECT_EQ(TEditVyr::LimitarValor(c.V, c.Min, c.Max, 2, false), c.Out) << c.V;

    try {
        TEditVyr::LimitarValor(150, TValor(1), TValor(100), 2, true);
        // Reached only when nothing was thrown, which would otherwise pass unnoticed.
        ADD_FAILURE();
    } catch (const ERangeError &e) {
        EXPECT_EQ(e.Message(), u"Valor deve estar entre 1,00 e 100,00"_s);
    }
    try {
        // The fourth argument sets the decimals in the message, here none. The text names both
        // bounds even though only the lower one applies.
        TEditVyr::LimitarValor(5, TValor(10), TValor(0), 0, true);
        ADD_FAILURE();
    } catch (const ERangeError &e) {
        EXPECT_EQ(e.Message(), u"Valor deve estar entre 10 e 0"_s);
    }
    // A value within the bounds is returned unchanged in throwing mode too.
    EXPECT_EQ(TEditVyr::LimitarValor(50, TValor(1), TValor(100), 2, true), 50);
}

// FiltrarTeclaDecimal decides on one key from the text, the caret and the number of decimals, and
// returns the character to insert, perhaps a different one, or null.
TEST(EditVyrRules, DecimalKeyFilter)
{
    // Backspace arrives as character 8 and has to pass, or a field with all its decimals could not
    // be corrected.
    const QChar bs(8);
    const struct {
        QString Text;
        // Caret counts the characters before it: in "12,34" position 2 is before the comma and 3
        // just after it.
        int Caret, Casas;
        QChar Key, Out;  // null Out: refused
    } cases[] = {
        {u"12,34"_s, 5, 2, u'5', QChar()},      // both decimals there, caret after the comma
        {u"12,34"_s, 5, 2, bs, bs},            // Backspace still works
        {u"12,34"_s, 2, 2, u'5', u'5'},        // caret before the comma
        {u"12,34"_s, 3, 2, u'5', QChar()},     // caret right after the comma
        {u"12,3"_s, 4, 2, u'4', u'4'},         // one decimal so far
        {u"12"_s, 2, 2, u'.', u','},           // the full stop becomes the comma
        {u"12,3"_s, 4, 2, u',', QChar()},      // a second comma
        {u"12,3"_s, 4, 2, u'.', QChar()},
        {u"12"_s, 2, 2, u'a', QChar()},
        {u"12"_s, 2, 2, QChar(0x20AC), QChar()},
        {u"12"_s, 0, 2, u'-', u'-'},
        {u"-12"_s, 0, 2, u'-', u'-'},          // a "-" only at the front is no obstacle
        {u"1-2"_s, 0, 2, u'-', QChar()},
        {u"12,"_s, 3, 0, u'5', QChar()},       // no decimals: nothing after the separator
        {u"12345678901234"_s, 0, 2, u'1', QChar()},  // longer than 13
        {u"1234567890123"_s, 0, 2, u'1', u'1'},
    };
    // The key is printed as a number because some of them, such as Backspace, have no visible
    // form.
    for (const auto &c : cases)
        EXPECT_EQ(TEditVyr::FiltrarTeclaDecimal(c.Text, c.Caret, c.Casas, c.Key), c.Out)
            << c.Text.toStdString() << " caret " << c.Caret << " key " << int(c.Key.unicode());
}

TEST(EditVyrRules, StateCodes)
{
    // Case does not matter, and "EX" is accepted beside the states while "BR" is not.
    for (const char *uf : {"SP", "sp", "Rj", "EX", "TO"}) EXPECT_TRUE(TEditVyr::ValidarUF(QString::fromLatin1(uf))) << uf;
    for (const char *uf : {"XX", "", "S", "SPX", "BR"}) EXPECT_FALSE(TEditVyr::ValidarUF(QString::fromLatin1(uf))) << uf;
}

TEST(EditVyrRules, EveryMaskKindHasAMaskTheEngineReads)
{
    // Walks the enumeration by number, so tmNenhuma has to stay first and tmUF last for a new kind
    // to be covered.
    for (int t = tmNenhuma; t <= tmUF; ++t) {
        const QString mask = TEditVyr::MascaraDoTipo(static_cast<TTipoMascara>(t));
        EXPECT_NO_THROW(Ui::TEditMask::Parse(mask)) << t;
        EXPECT_EQ(Ui::TEditMask::Parse(mask).IsMasked(), t != tmNenhuma) << t;
    }
    // The field after the first semicolon says whether the mask's literals belong to Text: 0
    // leaves them out for the CNPJ, 1 keeps the colons of a time.
    EXPECT_EQ(TEditVyr::MascaraDoTipo(tmCNPJ), u"99\\.999\\.999\\/9999\\-99;0; "_s);
    EXPECT_EQ(TEditVyr::MascaraDoTipo(tmHora), u"!00:00:99;1; "_s);
    EXPECT_EQ(TEditVyr::MascaraDoTipo(tmUF), u"ll"_s);
}

TEST(EditVyrRules, ForeignKeyDescriptionCopiesNamesAndTitlesOnly)
{
    // Held by pointer so that the source can be destroyed before the copy is read for the last
    // time.
    auto src = std::make_unique<TChaveEstrangeira>();
    src->SetTabela(u"CLIENTES"_s);
    src->SetCampoChave(u"CODCLI"_s);
    src->SetHabilitado(true);
    src->SetFiltroSQL(u"ATIVO = 1"_s);
    TCampoFK &f = src->CamposRetorno().Add();
    f.SetNomeCampo(u"NOME"_s);
    f.SetTituloCampo(u"Nome"_s);
    // This and the next value differ from the defaults, so the checks below would notice if Assign
    // carried them over.
    f.SetTipoCampo(tcDecimal);
    f.SetPadraoPesquisa(true);
    src->CamposRetorno().Add().SetNomeCampo(u"CIDADE"_s);

    TChaveEstrangeira dst;
    dst.Assign(*src);
    EXPECT_EQ(dst.Tabela(), u"CLIENTES"_s);
    EXPECT_EQ(dst.CampoChave(), u"CODCLI"_s);
    EXPECT_TRUE(dst.Habilitado());
    // The filter is not part of the copy, nor are the type and the search flag of the returned
    // fields.
    EXPECT_EQ(dst.FiltroSQL(), u""_s);
    ASSERT_EQ(dst.CamposRetorno().Count(), 2);
    EXPECT_EQ(dst.CamposRetorno().Items(0).NomeCampo(), u"NOME"_s);
    EXPECT_EQ(dst.CamposRetorno().Items(0).TituloCampo(), u"Nome"_s);
    EXPECT_EQ(dst.CamposRetorno().Items(0).TipoCampo(), tcTexto);
    EXPECT_FALSE(dst.CamposRetorno().Items(0).PadraoPesquisa());
    // DisplayName shows the title; the second item has a name but no title and falls back to the
    // class name.
    EXPECT_EQ(dst.CamposRetorno().Items(0).DisplayName(), u"Nome"_s);
    EXPECT_EQ(dst.CamposRetorno().Items(1).DisplayName(), u"TCampoFK"_s);
    // The copied list and its items must point at the new owner, not at the source that is about
    // to go.
    EXPECT_EQ(dst.CamposRetorno().Owner(), &dst);
    EXPECT_EQ(dst.CamposRetorno().Items(0).Collection(), &dst.CamposRetorno());

    src.reset();  // the copy keeps its own list
    EXPECT_EQ(dst.CamposRetorno().Items(1).NomeCampo(), u"CIDADE"_s);
}

}  // namespace

namespace {

// The state-registration check is offered as a method of the control and uses none of its state.
TEST(EditVyrRules, StateRegistrationCheckIsOffered)
{
    // A const object is enough, since the call changes nothing in the control.
    const TEditVyr e;
    // The second argument picks the rule: a state code, or "CNPJ" for the document check. An
    // unknown code such as "XX" fails whatever the number is.
    EXPECT_TRUE(e.FunChecaIE(u"ISENTO"_s, u"SP"_s));
    EXPECT_TRUE(e.FunChecaIE(u"11.222.333/0001-81"_s, u"CNPJ"_s));
    EXPECT_FALSE(e.FunChecaIE(u"11.222.333/0001-82"_s, u"CNPJ"_s));
    EXPECT_FALSE(e.FunChecaIE(u"11222333000181"_s, u"XX"_s));
}

}  // namespace
