#include "Os.Processo.h"
#include "LinhaTest.h"
#include "TempDir.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

// Started without waiting: the call returns while the program still runs, and its end comes from
// the event loop with what Executar would have answered.
TEST_F(Processo, AStartedProgramIsNotWaitedForAndItsEndComesFromTheEventLoop)
{
    // Held on a queue until the test writes to it (60 s at most, should the call wait for it).
    const QString fila = TempFile(QStringLiteral("fila"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fila).constData(), 0600), 0);
    std::vector<int> fins;
    Os::TProcessRunner processos;
    processos.Iniciar(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("timeout 60 cat \"$0\" > /dev/null; exit 3"), fila},
                      [&](int codigo) { fins.push_back(codigo); });
    ASSERT_TRUE(fins.empty()) << "the call waited for the program";
    QElapsedTimer relogio;
    relogio.start();
    int fd = -1;
    while (fd < 0 && relogio.elapsed() < 30000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        fd = ::open(QFile::encodeName(fila).constData(), O_WRONLY | O_NONBLOCK);
    }
    ASSERT_GE(fd, 0) << "the program never read the queue";
    ::close(fd);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !fins.empty(); }, 30000));
    EXPECT_EQ(fins, std::vector<int>{3});

    const struct {
        const char *Nome;
        QString Programa;
        QStringList Argumentos;
    } casos[] = {{"missing", QStringLiteral("programa-que-nao-existe-tv"), {}},
                 {"not a program", TempFile(QStringLiteral("nada")), {}},
                 {"killed", QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("kill -9 $$")}}};
    for (const auto &c : casos) TestLinha::Rodar(c.Nome, [&] {
        fins.clear();
        processos.Iniciar(c.Programa, c.Argumentos, [&](int codigo) { fins.push_back(codigo); });
        ASSERT_TRUE(QTest::qWaitFor([&] { return !fins.empty(); }, 30000));
        QCoreApplication::processEvents();
        EXPECT_EQ(fins, std::vector<int>{-1}) << "told once";
    });
}
