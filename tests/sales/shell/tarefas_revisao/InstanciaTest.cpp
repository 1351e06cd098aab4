// The real program killed while running: its lock and socket stay behind, and the next start must
// still become the one later starts find.
#include "../ProgramaReal.h"
#include "ModeloBancoLocal.h"
#include "TempDir.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

namespace {

class InstanciaTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        // The program in a folder of its own, its local file beside it ready (no schema to build).
        ASSERT_TRUE(CopiarProgramaReal(TempFile(QStringLiteral("prog"))));
    }
    void TearDown() override
    {
        for (auto &p : FProcessos)
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(10000);
            }
    }
    QProcess &Iniciar(const QStringList &params)
    {
        auto p = IniciarProgramaReal(TempFile(QStringLiteral("prog/App.Tarvondo")), TempPath(), params);
        EXPECT_TRUE(p->waitForStarted(10000));
        FProcessos.push_back(std::move(p));
        return *FProcessos.back();
    }
    QStringList Arquivos(const QString &filtro) const
    {
        return QDir(TempFile(QStringLiteral("run"))).entryList({filtro}, QDir::Files | QDir::System | QDir::Hidden);
    }
    QByteArray Log() const { return ReadFile(QStringLiteral("LoggerAPP.TARVONDO.log")); }
    // Running, listening and through its first start-up step: a later start is answered at once.
    void Pronto(QProcess &p, int vezes)
    {
        ASSERT_TRUE(QTest::qWaitFor([&] {
            return Log().count("Banco de dados local verificado.") >= vezes || p.state() == QProcess::NotRunning;
        }, 60000)) << Log().toStdString();
        ASSERT_EQ(p.state(), QProcess::Running);
        ASSERT_FALSE(Arquivos(QStringLiteral("App.Tarvondo.1.sock")).isEmpty());
    }

    std::vector<std::unique_ptr<QProcess>> FProcessos;
};

}  // namespace

TEST_F(InstanciaTest, AStartAfterACrashTakesTheLeftLockAndIsFoundByTheNext)
{
    QProcess &primeira = Iniciar({});
    Pronto(primeira, 1);
    primeira.kill();  // a crash: nothing is released
    ASSERT_TRUE(primeira.waitForFinished(10000));
    ASSERT_FALSE(Arquivos(QStringLiteral("App.Tarvondo.1.lock")).isEmpty()) << "the crash leaves its lock";

    QProcess &segunda = Iniciar({});
    Pronto(segunda, 2);
    QProcess &terceira = Iniciar({QStringLiteral("depois do travamento")});
    // Limits only against a hang: a loaded machine takes many seconds to start this build.
    ASSERT_TRUE(terceira.waitForFinished(60000)) << "not found: it started as a further instance";
    EXPECT_EQ(terceira.exitCode(), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return Log().contains("recebidos de outra instância do programa: 1"); }, 30000))
        << Log().toStdString();
    EXPECT_EQ(segunda.state(), QProcess::Running);
    EXPECT_FALSE(Log().contains("não respondeu")) << Log().toStdString();
}
