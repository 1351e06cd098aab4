#include "Os.Processo.h"
#include "LinhaTest.h"
#include "TempDir.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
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

// A variable that belongs to this run alone (a folder it made for itself) reaches no program it
// starts, whichever way it starts it; the rest of its environment does.
TEST_F(Processo, AVariableOfThisRunAloneReachesNoProgramItStarts)
{
    qputenv("TV_SO_DESTA_EXECUCAO", "/tmp/pasta-desta-execucao");
    qputenv("TV_DE_TODOS", "de todos");
    Os::SoDestaExecucao("TV_SO_DESTA_EXECUCAO");
    const auto script = [this](const QString &nome) {
        return QStringList{QStringLiteral("-c"),
                           QStringLiteral("printf '%s|%s' \"${TV_SO_DESTA_EXECUCAO-nenhuma}\" \"$TV_DE_TODOS\" > \"$0.tmp\" && mv \"$0.tmp\" \"$0\""),
                           TempFile(nome)};
    };
    Os::TProcessRunner processos;
    EXPECT_EQ(processos.Executar(QStringLiteral("sh"), script(QStringLiteral("executar"))), 0);
    ASSERT_TRUE(processos.IniciarSeparado(QStringLiteral("sh"), script(QStringLiteral("separado")), TempPath()));
    int fim = -2;
    processos.Iniciar(QStringLiteral("sh"), script(QStringLiteral("iniciar")), [&](int codigo) { fim = codigo; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return fim != -2 && QFile::exists(TempFile(QStringLiteral("separado"))); }, 30000));
    for (const char *nome : {"executar", "separado", "iniciar"}) {
        SCOPED_TRACE(nome);
        QFile f(TempFile(QString::fromLatin1(nome)));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), QByteArray("nenhuma|de todos"));
    }
    // This process keeps it.
    EXPECT_EQ(qgetenv("TV_SO_DESTA_EXECUCAO"), QByteArray("/tmp/pasta-desta-execucao"));
    qunsetenv("TV_SO_DESTA_EXECUCAO");
    qunsetenv("TV_DE_TODOS");
}

// Alive, of this user and the same program: this process. Not a program of another name, nor one
// that has ended (reaped or not), nor an id that no process has.
TEST_F(Processo, TheSameProgramAliveIsToldByItsIdAndName)
{
    EXPECT_TRUE(Os::MesmoProgramaVivo(::getpid()));
    EXPECT_FALSE(Os::MesmoProgramaVivo(0));
    EXPECT_FALSE(Os::MesmoProgramaVivo(-1));

    const pid_t outro = ::fork();
    ASSERT_GE(outro, 0);
    if (outro == 0) {
        ::execlp("sleep", "sleep", "60", static_cast<char *>(nullptr));
        ::_exit(127);
    }
    // Once it runs sleep it is another program; forked, it was still this one.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !Os::MesmoProgramaVivo(outro); }, 30000));
    QFile comm(QStringLiteral("/proc/%1/comm").arg(outro));
    ASSERT_TRUE(comm.open(QIODevice::ReadOnly));
    EXPECT_EQ(comm.readAll().trimmed(), QByteArray("sleep"));

    const pid_t igual = ::fork();
    ASSERT_GE(igual, 0);
    if (igual == 0) {
        ::pause();
        ::_exit(0);
    }
    EXPECT_TRUE(Os::MesmoProgramaVivo(igual));
    ::kill(igual, SIGKILL);
    // Ended, not yet reaped: gone.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !Os::MesmoProgramaVivo(igual); }, 30000));
    int estado = 0;
    EXPECT_EQ(::waitpid(igual, &estado, 0), igual);
    EXPECT_FALSE(Os::MesmoProgramaVivo(igual));
    ::kill(outro, SIGKILL);
    EXPECT_EQ(::waitpid(outro, &estado, 0), outro);
    EXPECT_FALSE(Os::MesmoProgramaVivo(outro));
}
