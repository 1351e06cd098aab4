#include "Rtl.SysUtils.h"
#include "uVariaveis.h"
#include <QCoreApplication>
#include <QFileInfo>
#include <gtest/gtest.h>

TEST(Variaveis, StartWithTheScramblerKeyAndTheProgramDate)
{
    TVariaveis &v = Variaveis();
    v.NomeUsuario = QStringLiteral("JOANA");
    v.LinhasAfetadas = 3;
    v.InicializacaoConcluida = true;
    v.Limpa();
    EXPECT_EQ(v.ChaveSenha, QStringLiteral("Vq&&n4ubG71K96"));
    EXPECT_EQ(v.ChaveSenha.size(), 14);
    EXPECT_TRUE(v.NomeUsuario.isEmpty());
    EXPECT_EQ(v.LinhasAfetadas, 0);
    EXPECT_FALSE(v.InicializacaoConcluida);
    const QDateTime gravado = QFileInfo(QCoreApplication::applicationFilePath()).lastModified();
    EXPECT_EQ(v.VersaoSistema, gravado.toLocalTime().toString(QStringLiteral("dd/MM/yyyy")));
    EXPECT_EQ(&Variaveis(), &v);
}

// The version date the main block gives stays through Limpa(): a copied program file, with a new
// time, must not bring back the schema check.
TEST(Variaveis, ClearingKeepsTheVersionDateGiven)
{
    TVariaveis &v = Variaveis();
    DefineVersaoSistema(QStringLiteral("17/03/2021"));
    EXPECT_EQ(v.VersaoSistema, QStringLiteral("17/03/2021"));
    v.VersaoSistema.clear();
    v.NomeUsuario = QStringLiteral("JOANA");
    v.Limpa();
    EXPECT_EQ(v.VersaoSistema, QStringLiteral("17/03/2021"));
    EXPECT_TRUE(v.NomeUsuario.isEmpty());
    DefineVersaoSistema(QString());
    EXPECT_NE(v.VersaoSistema, QStringLiteral("17/03/2021"));
}

TEST(Variaveis, TheEnumerationsKeepTheirOrder)
{
    EXPECT_EQ(static_cast<int>(TEstiloFonte::teSubLinha), 2);
    EXPECT_EQ(static_cast<int>(TAlinhamentoTexto::taCentro), 2);
    EXPECT_EQ(static_cast<int>(TOrigemCall::ocFramApl), 11);
}
