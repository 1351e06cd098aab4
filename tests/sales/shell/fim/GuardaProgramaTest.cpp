// The real program and a later start of it where the single-instance guard cannot work as usual,
// and the parameters that later starts hand over while the first is not ready to show them.
#include "../ProgramaReal.h"
#include "BackendPeer.h"
#include "TempDir.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <pwd.h>
#include <unistd.h>

namespace {

class GuardaProgramaTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        // The program in a folder of its own, its local file beside it ready.
        ASSERT_TRUE(CopiarProgramaReal(TempFile(QStringLiteral("prog"))));
        FIni = "Backend=" + QByteArray::fromStdString(FBackend.BaseUrl()) + "\nProvaConexao=\n";
    }
    void TearDown() override
    {
        for (auto &p : FProgramas)
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(10000);
            }
    }
    // Driven by the condutor, which writes each box of this start to the file avisos.
    QProcess &Iniciar(const QStringList &params, const QString &avisos, QProcessEnvironment ambiente = {})
    {
        ambiente.insert(QStringLiteral("QT_PLUGIN_PATH"), PluginsDoCondutor());
        ambiente.insert(QStringLiteral("QT_QPA_GENERIC_PLUGINS"), QStringLiteral("condutor"));
        ambiente.insert(QStringLiteral("TV_CONDUTOR_AVISOS"), TempFile(avisos));
        FProgramas.push_back(IniciarProgramaReal(TempFile(QStringLiteral("prog/App.Tarvondo")), TempPath(), params, FIni, ambiente));
        EXPECT_TRUE(FProgramas.back()->waitForStarted(10000));
        return *FProgramas.back();
    }
    // A first start with the parameter "primeiro", held at its own box for it until the test writes
    // the file caixas-soltas (each box stays open, as before a user who has not read it yet); none
    // when its box did not come.
    QProcess *PrimeiraNaSuaCaixa()
    {
        QProcessEnvironment caixasPresas;
        caixasPresas.insert(QStringLiteral("TV_CONDUTOR_CAIXAS_SOLTAS"), TempFile(QStringLiteral("caixas-soltas")));
        QProcess &primeira = Iniciar({QStringLiteral("primeiro")}, QStringLiteral("avisos"), caixasPresas);
        // The look below tells a box that never came.
        (void)QTest::qWaitFor([&] {
            return !ReadFile(QStringLiteral("avisos")).isEmpty() || primeira.state() == QProcess::NotRunning;
        }, 120000);
        const QByteArray avisos = ReadFile(QStringLiteral("avisos"));
        EXPECT_EQ(avisos, QByteArray("primeiro\n--\n")) << Log().toStdString();
        return avisos == "primeiro\n--\n" ? &primeira : nullptr;
    }
    // Whether it ended within a minute; one that did not is killed, never left behind.
    static bool TerminaEmUmMinuto(QProcess &p)
    {
        if (p.waitForFinished(60000)) return true;
        p.kill();
        p.waitForFinished(10000);
        return false;
    }
    QByteArray Log() const { return ReadFile(QStringLiteral("LoggerAPP.TARVONDO.log")); }
    // Running, its local file checked and its login window up.
    void NaJanelaDeAcesso(QProcess &p)
    {
        ASSERT_TRUE(QTest::qWaitFor([&] {
            return (Log().contains("Banco de dados local verificado.") && Log().contains("Janela de acesso exibida.")) ||
                   p.state() == QProcess::NotRunning;
        }, 120000)) << Log().toStdString();
        ASSERT_EQ(p.state(), QProcess::Running) << Log().toStdString();
    }

    BackendPeer FBackend;
    QByteArray FIni;
    std::vector<std::unique_ptr<QProcess>> FProgramas;
};

}  // namespace

// No runtime folder, and a cache folder of 120 characters (a domain account's home reaches it): the
// socket's path in the folder made there passed the limit of a local socket, the guard stayed off,
// and a later start ran as a second program on the local file, its parameter never reaching the
// first. Now the first listens at a name that fits, and the later start hands its parameter over.
TEST_F(GuardaProgramaTest, WithALongCacheFolderAndNoRuntimeFolderALaterStartHandsItsParameterOver)
{
    const passwd *pw = ::getpwuid(::geteuid());
    ASSERT_NE(pw, nullptr);
    const QString tmp = TempFile(QStringLiteral("tmp"));
    ASSERT_TRUE(QDir().mkpath(tmp));
    // The stand-in Qt would make for the runtime folder is a file: there is none.
    WriteFile(QStringLiteral("tmp/runtime-") + QString::fromLocal8Bit(pw->pw_name), "");
    const QString raiz = TempFile(QStringLiteral("c"));
    const QString cache = raiz + QLatin1Char('/') + QString(120 - raiz.size() - 1, QLatin1Char('c'));
    ASSERT_EQ(cache.size(), 120);
    ASSERT_TRUE(QDir().mkpath(cache));
    QProcessEnvironment ambiente;
    ambiente.insert(QStringLiteral("TMPDIR"), tmp);
    ambiente.insert(QStringLiteral("XDG_RUNTIME_DIR"), QString());
    ambiente.insert(QStringLiteral("XDG_CACHE_HOME"), cache);
    ambiente.insert(QStringLiteral("FIREBIRD_LOCK"), QString());

    QProcess &primeira = Iniciar({}, QStringLiteral("avisos"), ambiente);
    NaJanelaDeAcesso(primeira);
    ASSERT_TRUE(Log().contains("recusada (não é só do usuário); usada " + cache.toUtf8() + "/execucao-")) << Log().toStdString();

    QProcess &segunda = Iniciar({QStringLiteral("pedido.txt")}, QStringLiteral("avisos-segunda"), ambiente);
    ASSERT_TRUE(TerminaEmUmMinuto(segunda)) << Log().toStdString();
    EXPECT_EQ(segunda.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(segunda.exitCode(), 0);
    EXPECT_EQ(ReadFile(QStringLiteral("avisos-segunda")), QByteArray()) << Log().toStdString();
    // Shown by the first, over its login window.
    EXPECT_TRUE(QTest::qWaitFor([&] { return ReadFile(QStringLiteral("avisos")) == "pedido.txt\n--\n"; }, 30000))
        << ReadFile(QStringLiteral("avisos")).toStdString() << Log().toStdString();
    EXPECT_TRUE(Log().contains("Parâmetros recebidos de outra instância do programa: 1")) << Log().toStdString();
    EXPECT_EQ(primeira.state(), QProcess::Running);
}

// A cleaner of the runtime folder removed the running program's lock file and its socket: a later
// start took a new lock, found nobody listening, and ran as a second program, its main window under
// the engine's "Database already opened with engine instance". Now it finds the local file held by
// another program as it starts, says the program is open, and ends.
TEST_F(GuardaProgramaTest, AStartWhoseGuardFilesWereRemovedSaysTheProgramIsOpen)
{
    QProcess &primeira = Iniciar({}, QStringLiteral("avisos"));
    NaJanelaDeAcesso(primeira);
    for (const char *nome : {"run/App.Tarvondo.1.lock", "run/App.Tarvondo.1.sock"})
        ASSERT_TRUE(QFile::remove(TempFile(QString::fromLatin1(nome)))) << nome;

    QProcess &segunda = Iniciar({QStringLiteral("pedido.txt")}, QStringLiteral("avisos-segunda"));
    ASSERT_TRUE(TerminaEmUmMinuto(segunda)) << Log().toStdString();
    EXPECT_EQ(segunda.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(segunda.exitCode(), 0);
    EXPECT_EQ(ReadFile(QStringLiteral("avisos-segunda")), QByteArray("O programa já está aberto.\n--\n")) << Log().toStdString();
    EXPECT_TRUE(Log().contains("O banco de dados local está aberto por outro programa; este início desiste.")) << Log().toStdString();
    EXPECT_EQ(Log().count("Banco de dados local verificado."), 1) << Log().toStdString();
    EXPECT_EQ(ReadFile(QStringLiteral("avisos")), QByteArray());
    EXPECT_EQ(primeira.state(), QProcess::Running);
}

// Two later starts while the first shows its own parameter: the first of their parameters came up
// as the main window was shown, and the check of the local file and the login came over it, where it
// could be neither seen nor closed while the login was up. Now the login waits for the boxes, which
// come in the order the starts came, once each.
TEST_F(GuardaProgramaTest, ParametersHandedOverDuringTheFirstsOwnBoxAreShownInOrderBeforeTheLogin)
{
    QProcess *primeiraEspera = PrimeiraNaSuaCaixa();
    ASSERT_NE(primeiraEspera, nullptr);
    QProcess &primeira = *primeiraEspera;

    for (const char *p : {"segundo", "terceiro"}) {
        const QString avisos = QStringLiteral("avisos-") + QString::fromLatin1(p);
        QProcess &depois = Iniciar({QString::fromLatin1(p)}, avisos);
        ASSERT_TRUE(TerminaEmUmMinuto(depois)) << Log().toStdString();
        EXPECT_EQ(depois.exitCode(), 0);
        EXPECT_EQ(ReadFile(avisos), QByteArray()) << Log().toStdString();
    }
    EXPECT_EQ(Log().count("Parâmetros recebidos de outra instância do programa: 1"), 2) << Log().toStdString();

    // Its own box let go, the next one stays: the main window shows, and its start-up either waits
    // for the box or comes over it.
    WriteFile(QStringLiteral("caixas-soltas"), "1");
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return (ReadFile(QStringLiteral("avisos")).contains("segundo") &&
                (Log().contains("O início da janela principal aguarda a janela aberta sobre ela.") ||
                 Log().contains("Janela de acesso exibida."))) ||
               primeira.state() == QProcess::NotRunning;
    }, 120000)) << Log().toStdString();
    EXPECT_FALSE(Log().contains("Janela de acesso exibida.")) << "the login came over the box";
    EXPECT_EQ(ReadFile(QStringLiteral("avisos")), QByteArray("primeiro\n--\nsegundo\n--\n"));

    WriteFile(QStringLiteral("caixas-soltas"), "");
    EXPECT_TRUE(QTest::qWaitFor([&] { return Log().contains("Janela de acesso exibida.") || primeira.state() == QProcess::NotRunning; },
                                120000))
        << Log().toStdString();
    EXPECT_EQ(ReadFile(QStringLiteral("avisos")), QByteArray("primeiro\n--\nsegundo\n--\nterceiro\n--\n")) << Log().toStdString();
    EXPECT_EQ(primeira.state(), QProcess::Running);
}

// The guard's files removed while the first start shows its own parameter, before its main window
// has checked the local file: the early attachment holds the file until the windows are gone, so a
// later start finds it held, says the program is open and ends, instead of running as a second
// program on the file.
TEST_F(GuardaProgramaTest, AStartDuringTheFirstsOwnBoxWithTheGuardFilesRemovedSaysTheProgramIsOpen)
{
    QProcess *primeiraEspera = PrimeiraNaSuaCaixa();
    ASSERT_NE(primeiraEspera, nullptr);
    QProcess &primeira = *primeiraEspera;
    for (const char *nome : {"run/App.Tarvondo.1.lock", "run/App.Tarvondo.1.sock"})
        ASSERT_TRUE(QFile::remove(TempFile(QString::fromLatin1(nome)))) << nome;

    QProcess &segunda = Iniciar({QStringLiteral("pedido.txt")}, QStringLiteral("avisos-segunda"));
    ASSERT_TRUE(TerminaEmUmMinuto(segunda)) << Log().toStdString();
    EXPECT_EQ(segunda.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(segunda.exitCode(), 0);
    EXPECT_EQ(ReadFile(QStringLiteral("avisos-segunda")), QByteArray("O programa já está aberto.\n--\n")) << Log().toStdString();
    EXPECT_TRUE(Log().contains("O banco de dados local está aberto por outro programa; este início desiste.")) << Log().toStdString();
    EXPECT_FALSE(Log().contains("Banco de dados local verificado.")) << Log().toStdString();

    // The first goes on to its login once its box is let go.
    WriteFile(QStringLiteral("caixas-soltas"), "");
    NaJanelaDeAcesso(primeira);
    EXPECT_EQ(Log().count("Banco de dados local verificado."), 1) << Log().toStdString();
}
