#include "uValidaTelefone.h"
#include <gtest/gtest.h>

namespace {

struct TCasoTelefone {
    const char *Numero;
    TTipoTelefone Tipo;
    bool Valido;
    TTipoTelefone TipoResultado;
    const char *Area;
    const char *Local;
};

}  // namespace

TEST(ValidaTelefone, Table)
{
    const TCasoTelefone casos[] = {
        {"(11) 3333-4444", ttFixo, true, ttFixo, "11", "33334444"},
        {"(011) 3333-4444", ttFixo, true, ttFixo, "11", "33334444"},
        {"3333-4444", ttFixo, true, ttFixo, "", "33334444"},
        {"(11) 5333-4444", ttFixo, true, ttFixo, "11", "53334444"},
        {"(11) 1333-4444", ttFixo, false, ttFixo, "11", ""},
        {"(11) 6333-4444", ttFixo, false, ttFixo, "11", ""},
        {"(11) 2222-2222", ttFixo, false, ttFixo, "11", ""},
        {"(11) 99999-8888", ttCelular, true, ttCelular, "11", "999998888"},
        {"(011) 99999-8888", ttCelular, true, ttCelular, "11", "999998888"},
        {"99999-8888", ttCelular, true, ttCelular, "", "999998888"},
        {"59999-8888", ttCelular, false, ttCelular, "", ""},
        {"99999-9999", ttCelular, false, ttCelular, "", ""},
        {"0800 123 4567", ttNaoGeografico, true, ttNaoGeografico, "", "08001234567"},
        {"0300 123 4567", ttNaoGeografico, true, ttNaoGeografico, "", "03001234567"},
        {"0700 123 4567", ttNaoGeografico, false, ttNaoGeografico, "", ""},
        {"333-4444", ttFixo, false, ttNenhum, "", ""},
        {"999-8888", ttCelular, false, ttNenhum, "", ""},
        {"tel: 3333.4444 ramal", ttFixo, true, ttFixo, "", "33334444"},
        // Lengths outside the kind leave the result untouched.
        {"(11) 99999-8888", ttFixo, false, ttFixo, "119", ""},  // read as a three-digit area
        {"(11) 3333-4444", ttCelular, false, ttNenhum, "", ""},
        {"(11) 3333-4444", ttNenhum, false, ttNenhum, "", ""},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.Numero);
        auto t = TValidaTelefone::New()->ValidarNumero(QString::fromUtf8(c.Numero), c.Tipo).Telefone();
        EXPECT_EQ(t->Valido(), c.Valido);
        EXPECT_EQ(t->Tipo(), c.TipoResultado);
        EXPECT_EQ(t->CodigoArea(), QString::fromLatin1(c.Area));
        EXPECT_EQ(t->NumeroTelefone(), QString::fromLatin1(c.Local));
    }
}

TEST(ValidaTelefone, SecondNumberStartsFromTheFirstResult)
{
    auto v = TValidaTelefone::New();
    v->ValidarNumero(QStringLiteral("(11) 3333-4444"), ttFixo);
    // An invalid fixed line of the same length leaves the earlier verdict and number in place.
    v->ValidarNumero(QStringLiteral("(21) 1333-4444"), ttFixo);
    EXPECT_TRUE(v->Telefone()->Valido());
    EXPECT_EQ(v->Telefone()->CodigoArea(), QStringLiteral("21"));
    EXPECT_EQ(v->Telefone()->NumeroTelefone(), QStringLiteral("33334444"));
    // Fewer than eight digits reset the verdict only.
    v->ValidarNumero(QStringLiteral("123"), ttFixo);
    EXPECT_FALSE(v->Telefone()->Valido());
    EXPECT_EQ(v->Telefone()->Tipo(), ttFixo);
}

TEST(ValidaTelefone, FluentWritersReturnTheResult)
{
    auto t = TValidaTelefone::TTelefoneValido::New();
    t->Valido(true).Tipo(ttCelular).CodigoArea(QStringLiteral("47")).NumeroTelefone(QStringLiteral("988887777"));
    EXPECT_TRUE(t->Valido());
    EXPECT_EQ(t->Tipo(), ttCelular);
    EXPECT_EQ(t->CodigoArea(), QStringLiteral("47"));
    EXPECT_EQ(SomenteNumeros(QStringLiteral("a1-2 3")), QStringLiteral("123"));
    EXPECT_FALSE(TValidaTelefone::New()->Telefone()->Valido());
}
