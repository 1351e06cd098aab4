#include "ProgramaReal.h"
#include "TelaVirtual.h"
#include "Tarvondo.Log.h"
#include "TempDir.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <spdlog/spdlog.h>

namespace {

class MainBlockTest : public TempDirTest {
protected:
    // The real program, started in the temporary folder.
    std::unique_ptr<QProcess> Iniciar(const QStringList &params, const QProcessEnvironment &ambiente = {})
    {
        auto p = IniciarProgramaReal(qEnvironmentVariable("TV_BINARY_DIR") + QStringLiteral("/sales/shell/App.Tarvondo"), TempPath(), params,
                                     {}, ambiente);
        EXPECT_TRUE(p->waitForStarted(10000));
        return p;
    }
    QByteArray Log() const { return ReadFile(QStringLiteral("LoggerAPP.TARVONDO.log")); }
};

}  // namespace

TEST(ProgramLog, NameIsLoggerWithTheUpperCasedApplicationName)
{
    EXPECT_EQ(NomeArquivoLog(QStringLiteral("App.Tarvondo")), QStringLiteral("LoggerAPP.TARVONDO.log"));
}

TEST_F(MainBlockTest, TheLogIsTheDefaultLoggerAndRotatesIntoRotatedLogs)
{
    auto anterior = spdlog::default_logger();
    ConfigurarLogPrograma(QStringLiteral("App.Tarvondo"), TempPath(), 300);
    for (int i = 0; i < 20; ++i) spdlog::info("linha {} do programa xxxxxxxxxxxxxxxx", i);
    spdlog::set_default_logger(anterior);
    EXPECT_TRUE(Log().contains("linha 19 do programa"));
    const QStringList rodados = QDir(TempFile(QStringLiteral("RotatedLogs"))).entryList(QDir::Files);
    EXPECT_FALSE(rodados.isEmpty());
    EXPECT_TRUE(rodados.contains(QStringLiteral("LoggerAPP.TARVONDO.1.log")));
}

TEST_F(MainBlockTest, ASecondStartHandsItsParametersToTheFirstAndEndsWithoutAWindow)
{
    auto primeira = Iniciar({});
    // Wait until it listens.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return !QDir(TempFile(QStringLiteral("run"))).entryList({QStringLiteral("App.Tarvondo.1.sock")}, QDir::System).isEmpty() ||
               primeira->state() == QProcess::NotRunning;
    }, 60000));
    ASSERT_EQ(primeira->state(), QProcess::Running);
    // Its start-up first brings its local file up to date on the main thread (a new file takes a
    // while): a later start is answered once that is done.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return Log().contains("Banco de dados local verificado.") || primeira->state() == QProcess::NotRunning;
    }, 60000)) << Log().toStdString();
    ASSERT_EQ(primeira->state(), QProcess::Running);

    auto segunda = Iniciar({QStringLiteral("a"), QStringLiteral("b c")});
    // Limits only against a hang: a loaded machine takes many seconds to start an ASan build.
    ASSERT_TRUE(segunda->waitForFinished(60000));
    EXPECT_EQ(segunda->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(segunda->exitCode(), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Log().contains("recebidos de outra instância do programa: 2"); }, 30000))
        << Log().toStdString();
    EXPECT_EQ(primeira->state(), QProcess::Running);
    // The embedded database engine it has attached takes SIGTERM over for its own shutdown.
    primeira->kill();
    EXPECT_TRUE(primeira->waitForFinished(10000));
}

// On a real window system the captions are the windows' own: nothing of the program is appended to
// them ("Tarvondo", not "Tarvondo — App.Tarvondo"), as the window system holds them.
TEST_F(MainBlockTest, WindowCaptionsReachTheWindowSystemAsTheWindowsGiveThem)
{
    TestUi::TTelaVirtual tela;
    ASSERT_TRUE(tela.Valida()) << "no virtual display";
    QProcessEnvironment ambiente;
    ambiente.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    tela.NoAmbiente(ambiente);
    auto programa = Iniciar({}, ambiente);
    // The main window shows first, then the check of the local file and the login over it, all
    // captioned "Tarvondo".
    QStringList nomes;
    const bool visto = QTest::qWaitFor([&] {
        nomes = tela.NomesDasJanelas();
        return nomes.contains(QStringLiteral("Tarvondo")) || programa->state() == QProcess::NotRunning;
    }, 60000);
    EXPECT_TRUE(visto && nomes.contains(QStringLiteral("Tarvondo"))) << nomes.join(QLatin1Char('|')).toStdString();
    for (const QString &n : nomes) EXPECT_FALSE(n.endsWith(QStringLiteral(" — App.Tarvondo"))) << n.toStdString();
    programa->kill();
    EXPECT_TRUE(programa->waitForFinished(10000));
}
