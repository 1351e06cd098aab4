/*
 * Checks the program's shared variables: what Limpa resets, where the version date comes from, and
 * the numbers behind some enumerators. Variaveis() returns the same object each time, so whatever
 * a test sets stays visible to the next one until Limpa or an explicit reset.
 */
#include "Rtl.SysUtils.h"
#include "uVariaveis.h"
#include "LinhaTest.h"
#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QFile>
#include <fcntl.h>
#include <sys/stat.h>
#include <gtest/gtest.h>

TEST(Variaveis, StartWithTheScramblerKey)
{
    TVariaveis &v = Variaveis();
    // Values other than the defaults, so that the checks after Limpa show a real reset.
    v.NomeUsuario = QStringLiteral("JOANA");
    v.LinhasAfetadas = 3;
    v.InicializacaoConcluida = true;
    v.Limpa();
    EXPECT_EQ(v.ChaveSenha, QStringLiteral("Vq&&n4ubG71K96"));
    EXPECT_EQ(v.ChaveSenha.size(), 14);
    EXPECT_TRUE(v.NomeUsuario.isEmpty());
    EXPECT_EQ(v.LinhasAfetadas, 0);
    EXPECT_FALSE(v.InicializacaoConcluida);
    EXPECT_EQ(&Variaveis(), &v);
}

// The version date is the program file's own date: the test gives its program a known time and
// puts the real one back.
TEST(Variaveis, TheVersionDateIsTheProgramFilesDate)
{
    const QByteArray programa = QFile::encodeName(QCoreApplication::applicationFilePath());
    struct stat antes {};
    ASSERT_EQ(::stat(programa.constData(), &antes), 0);
    // Puts both file times back when the test is left, also through a failed ASSERT. It holds
    // references, so the path and the saved times must be declared before it.
    const struct Devolve {
        const QByteArray &Programa;
        const struct stat &Antes;
        ~Devolve()
        {
            const timespec tempos[2] = {Antes.st_atim, Antes.st_mtim};
            (void)::utimensat(AT_FDCWD, Programa.constData(), tempos, 0);
        }
    } devolve{programa, antes};
    const struct {
        QDate Dia;
        const char *Texto;
    } cases[] = {{QDate(2021, 3, 17), "17/03/2021"}, {QDate(2009, 12, 1), "01/12/2009"}};
    for (const auto &c : cases) TestLinha::Rodar(c.Texto, [&] {
        // Midday keeps the time well away from both ends of the local day, so the date read back
        // is the one given.
        const qint64 segundos = QDateTime(c.Dia, QTime(12, 0)).toSecsSinceEpoch();
        const timespec tempos[2] = {antes.st_atim, {static_cast<time_t>(segundos), 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, programa.constData(), tempos, 0), 0);
        // Limpa reads the file's date again; without it the value of the previous case would
        // remain.
        Variaveis().Limpa();
        EXPECT_EQ(Variaveis().VersaoSistema, QString::fromLatin1(c.Texto));
    });
}

// The version date the main block gives stays through Limpa(): a copied program file, with a new
// time, must not bring back the schema check.
TEST(Variaveis, ClearingKeepsTheVersionDateGiven)
{
    TVariaveis &v = Variaveis();
    DefineVersaoSistema(QStringLiteral("17/03/2021"));
    EXPECT_EQ(v.VersaoSistema, QStringLiteral("17/03/2021"));
    // Emptied first, so the date found after Limpa was put there by Limpa and is not simply left
    // over.
    v.VersaoSistema.clear();
    v.NomeUsuario = QStringLiteral("JOANA");
    v.Limpa();
    EXPECT_EQ(v.VersaoSistema, QStringLiteral("17/03/2021"));
    EXPECT_TRUE(v.NomeUsuario.isEmpty());
    // An empty text withdraws the given date. Without this it would stay in force for the rest of
    // the process.
    DefineVersaoSistema(QString());
    EXPECT_NE(v.VersaoSistema, QStringLiteral("17/03/2021"));
}

TEST(Variaveis, TheEnumerationsKeepTheirOrder)
{
    // An enumerator added or moved ahead of one of these would shift its number and fail here.
    EXPECT_EQ(static_cast<int>(TEstiloFonte::teSubLinha), 2);
    EXPECT_EQ(static_cast<int>(TAlinhamentoTexto::taCentro), 2);
    EXPECT_EQ(static_cast<int>(TOrigemCall::ocFramApl), 11);
}
