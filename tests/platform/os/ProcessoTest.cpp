#include "Os.Processo.h"
#include "TempDir.h"

#include <QFile>
#include <gtest/gtest.h>

class Processo : public TempDirTest {};

TEST_F(Processo, ArgumentsReachTheProgramAsTheyAreAndNoShellReadsThem)
{
    const QString saida = TempFile(QStringLiteral("args.txt"));
    const QString marca = TempFile(QStringLiteral("nao-deve-existir"));
    // The program under test is a shell here only to write down what it was given.
    const QStringList args{QStringLiteral("-c"), QStringLiteral("printf '%s\\n' \"$@\" > \"$0\""), saida,
                           QStringLiteral("a b"), QStringLiteral("$(touch ") + marca + QStringLiteral(")"),
                           QStringLiteral("; touch ") + marca, QStringLiteral("çã")};
    EXPECT_EQ(Os::Processos().Executar(QStringLiteral("sh"), args), 0);
    QFile f(saida);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(f.readAll()), QStringLiteral("a b\n$(touch %1)\n; touch %1\nçã\n").arg(marca));
    EXPECT_FALSE(QFile::exists(marca));
}

TEST_F(Processo, ExitStatusOrMinusOneWhenMissing)
{
    EXPECT_EQ(Os::Processos().Executar(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("exit 3")}), 3);
    EXPECT_EQ(Os::Processos().Executar(QStringLiteral("programa-que-nao-existe-tv"), {}), -1);
    EXPECT_EQ(Os::Processos().Executar(TempFile(QStringLiteral("nada")), {}), -1);
    EXPECT_EQ(Os::Processos().Executar(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("kill -9 $$")}), -1);
}
