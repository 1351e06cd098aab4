// The real program's lock folder where no folder anywhere is the user's own: a folder made for each
// run, never one another user put at a name known to all, and gone once its run is gone.
#include "ProgramaReal.h"
#include "VariavelAmbiente.h"
#include "LinhaTest.h"
#include "TempDir.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <csignal>
#include <cstdio>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class PastaTravasProgramaTest : public TempDirTest {
protected:
    // The program in `pasta`, with a local file that the program itself made on a first start (the
    // engine never runs in this process); false when it could not be made.
    bool CopiarPrograma(const QString &pasta)
    {
        const QString programa = qEnvironmentVariable("TV_BINARY_DIR") + QStringLiteral("/sales/shell/App.Tarvondo");
        const QString modelo = TempFile(QStringLiteral("modelo"));
        if (!QFile::exists(modelo + QStringLiteral("/prog/tarvondo.dat"))) {
            if (!QDir().mkpath(modelo + QStringLiteral("/prog")) || !QFile::copy(programa, modelo + QStringLiteral("/prog/App.Tarvondo")))
                return false;
            auto p = IniciarProgramaReal(modelo + QStringLiteral("/prog/App.Tarvondo"), modelo, {}, "Backend=http://127.0.0.1:9\nProvaConexao=\n");
            const auto log = [&] {
                QFile f(modelo + QStringLiteral("/LoggerAPP.TARVONDO.log"));
                return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
            };
            const bool pronto = QTest::qWaitFor([&] { return log().contains("Janela de acesso exibida.") || p->state() == QProcess::NotRunning; }, 120000) &&
                                p->state() == QProcess::Running;
            ::kill(static_cast<pid_t>(p->processId()), SIGTERM);
            if (!p->waitForFinished(60000)) p->kill();
            if (!pronto || p->exitCode() != 0) return false;
        }
        return QDir().mkpath(pasta) && QFile::copy(programa, pasta + QStringLiteral("/App.Tarvondo")) &&
               QFile::copy(modelo + QStringLiteral("/prog/tarvondo.dat"), pasta + QStringLiteral("/tarvondo.dat"));
    }
};


// An environment in which no folder anywhere can be the user's own (the home under a file, the
// runtime folder's stand-in a file, no cache folder): the engine's locks go to a folder made for the
// run in `tmp`.
QProcessEnvironment SemPastaPropria(const QString &raiz, const QString &tmp)
{
    const passwd *pw = ::getpwuid(::geteuid());
    QFile arquivo(raiz + QStringLiteral("/arquivo")), posto(tmp + QStringLiteral("/runtime-") + QString::fromLocal8Bit(pw ? pw->pw_name : ""));
    if (!arquivo.exists()) arquivo.open(QIODevice::WriteOnly);
    if (!posto.exists()) posto.open(QIODevice::WriteOnly);
    QProcessEnvironment ambiente;
    ambiente.insert(QStringLiteral("TMPDIR"), tmp);
    ambiente.insert(QStringLiteral("FIREBIRD_LOCK"), QString());
    ambiente.insert(QStringLiteral("HOME"), raiz + QStringLiteral("/arquivo/home"));
    ambiente.insert(QStringLiteral("XDG_RUNTIME_DIR"), QString());
    ambiente.insert(QStringLiteral("XDG_CACHE_HOME"), QString());
    return ambiente;
}

// The folders in `tmp` that are not in `antes`.
QStringList Novas(const QString &tmp, const QStringList &antes)
{
    QStringList r;
    for (const QString &e : EntradasSob(tmp))
        if (!antes.contains(e) && !e.contains(QLatin1Char('/'))) r << e;
    return r;
}

QString Dono(const QString &caminho)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(caminho).constData(), &st) != 0) return QStringLiteral("nothing");
    const QString tipo = S_ISLNK(st.st_mode) ? QStringLiteral("link") : S_ISDIR(st.st_mode) ? QStringLiteral("folder") : QStringLiteral("other");
    return tipo + QLatin1Char(' ') + QString::number(st.st_mode & 07777, 8) + (st.st_uid == ::geteuid() ? QStringLiteral(" mine") : QStringLiteral(" other's"));
}

}  // namespace

// With no folder of the user's own, the engine's locks went to a folder made for the run: a killed
// run left it for good, and a start whose environment still named it (handed on, as a restart was)
// took that name unchecked, where another user may have put a folder of their own. Now a later start
// removes the folders of runs that are gone, never a live run's nor anything of another's, takes a
// named folder only when it is the user's own, and makes its own under a name never used before. A
// live run is told by the lock it holds on its folder's file, never by its name: one started through
// a link named "tarvondo" keeps its folder.
TEST_F(PastaTravasProgramaTest, ALaterStartRemovesTheLockFolderOfAKilledRunAndNeverTakesTheNameItWasGiven)
{
    struct Caso {
        const char *Nome;
        bool Raiz;  // another user's folder at the name: only root can give one away
    };
    const Caso casos[] = {
        {"a link to a folder open to all at the killed run's name", false},
        {"another user's folder open to all at the killed run's name", true},
    };
    int volta = 0;
    for (const Caso &c : casos) TestLinha::Rodar(c.Nome, [&] {
        if (c.Raiz && ::geteuid() != 0) {
            std::printf("[  NOTE    ] row \"%s\" left out: only root can give a folder to another user\n", c.Nome);
            return;
        }
        const QString raiz = TempFile(QStringLiteral("travas%1").arg(++volta));
        const QString tmp = raiz + QStringLiteral("/tmp"), aberta = raiz + QStringLiteral("/aberta");
        ASSERT_TRUE(QDir().mkpath(tmp));
        ASSERT_EQ(::chmod(QFile::encodeName(tmp).constData(), 01777), 0);
        const QProcessEnvironment ambiente = SemPastaPropria(raiz, tmp);
        // Nothing here reaches the backend: the runs stay at their login windows.
        const QByteArray ini = "Backend=http://127.0.0.1:9\nProvaConexao=\n";
        // A run in `pasta`, at its login window; `comoTarvondo`: started through a link of another name.
        const auto iniciar = [&](const QString &pasta, const QProcessEnvironment &a, bool comoTarvondo = false) {
            QFile::remove(pasta + QStringLiteral("/LoggerAPP.TARVONDO.log"));
            QString programa = pasta + QStringLiteral("/prog/App.Tarvondo");
            if (comoTarvondo) {
                const QString link = pasta + QStringLiteral("/bin/tarvondo");
                EXPECT_TRUE(QDir().mkpath(pasta + QStringLiteral("/bin")));
                EXPECT_TRUE(QFile::exists(link) || QFile::link(programa, link));
                programa = link;
            }
            auto p = IniciarProgramaReal(programa, pasta, {}, ini, a);
            EXPECT_TRUE(p->waitForStarted(10000));
            const auto log = [pasta] {
                QFile f(pasta + QStringLiteral("/LoggerAPP.TARVONDO.log"));
                return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
            };
            EXPECT_TRUE(QTest::qWaitFor([&] {
                return log().contains("Janela de acesso exibida.") || p->state() == QProcess::NotRunning;
            }, 120000)) << log().toStdString();
            EXPECT_EQ(p->state(), QProcess::Running) << log().toStdString();
            return p;
        };
        const auto logDe = [](const QString &pasta) {
            QFile f(pasta + QStringLiteral("/LoggerAPP.TARVONDO.log"));
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        };
        for (const char *p : {"/morta", "/viva", "/nova"}) ASSERT_TRUE(CopiarPrograma(raiz + QString::fromLatin1(p) + QStringLiteral("/prog")));
        const QStringList postos = EntradasSob(tmp);

        // A run killed at its login, started through a link of another name: its folder stays.
        auto morta = iniciar(raiz + QStringLiteral("/morta"), ambiente, true);
        ASSERT_EQ(morta->state(), QProcess::Running);
        const QStringList feitas = Novas(tmp, postos);
        ASSERT_EQ(feitas.size(), 1) << EntradasSob(tmp).join(u' ').toStdString();
        const QString nomeMorta = tmp + QLatin1Char('/') + feitas.first();
        morta->kill();
        ASSERT_TRUE(morta->waitForFinished(30000));
        ASSERT_EQ(Dono(nomeMorta), QStringLiteral("folder 700 mine"));
        ASSERT_FALSE(EntradasSob(nomeMorta).isEmpty());
        // Its lock files, as it left them, under another name of the same run; at its own name,
        // what someone else put there once it was gone.
        const QString deixada = nomeMorta.left(nomeMorta.size() - 6) + QStringLiteral("morta0");
        ASSERT_EQ(::rename(QFile::encodeName(nomeMorta).constData(), QFile::encodeName(deixada).constData()), 0);
        ASSERT_TRUE(QDir().mkpath(aberta));
        ASSERT_EQ(::chmod(QFile::encodeName(aberta).constData(), 0777), 0);
        if (c.Raiz) {
            ASSERT_TRUE(QDir().mkpath(nomeMorta));
            ASSERT_EQ(::chmod(QFile::encodeName(nomeMorta).constData(), 0777), 0);
            ASSERT_EQ(::chown(QFile::encodeName(nomeMorta).constData(), 65534, 65534), 0);
        } else {
            ASSERT_TRUE(QFile::link(aberta, nomeMorta));
        }
        const QString posto = Dono(nomeMorta);

        // A run alive meanwhile, on a local file of its own, started through a link named otherwise
        // than the program: the system knows it by the link's name.
        const QStringList antesDaViva = EntradasSob(tmp);
        auto viva = iniciar(raiz + QStringLiteral("/viva"), ambiente, true);
        ASSERT_EQ(viva->state(), QProcess::Running);
        {
            QFile comm(QStringLiteral("/proc/%1/comm").arg(viva->processId()));
            ASSERT_TRUE(comm.open(QIODevice::ReadOnly));
            ASSERT_EQ(comm.readAll(), "tarvondo\n");
        }
        const QStringList daViva = Novas(tmp, antesDaViva);
        ASSERT_EQ(daViva.size(), 1) << EntradasSob(tmp).join(u' ').toStdString();

        // The next start, its environment still naming the killed run's folder.
        const QStringList antes = EntradasSob(tmp);
        QProcessEnvironment herdado = ambiente;
        herdado.insert(QStringLiteral("FIREBIRD_LOCK"), nomeMorta);
        auto nova = iniciar(raiz + QStringLiteral("/nova"), herdado);
        ASSERT_EQ(nova->state(), QProcess::Running) << logDe(raiz + QStringLiteral("/nova")).toStdString();
        const QByteArray log = logDe(raiz + QStringLiteral("/nova"));
        EXPECT_EQ(Dono(deixada), QStringLiteral("nothing")) << "the killed run's folder stays";
        EXPECT_TRUE(log.contains("Pasta das travas do banco de dados \"" + QFile::encodeName(nomeMorta) + "\" recusada")) << log.toStdString();
        EXPECT_EQ(Dono(nomeMorta), posto);
        EXPECT_EQ(EntradasSob(nomeMorta), QStringList());
        EXPECT_EQ(EntradasSob(aberta), QStringList());
        // The live run's folder stays, its engine's lock files in it; the new run's is new, the user's
        // alone, and holds its locks.
        EXPECT_EQ(Dono(tmp + QLatin1Char('/') + daViva.first()), QStringLiteral("folder 700 mine"));
        EXPECT_GT(EntradasSob(tmp + QLatin1Char('/') + daViva.first()).size(), 1)
            << EntradasSob(tmp + QLatin1Char('/') + daViva.first()).join(u' ').toStdString();
        EXPECT_FALSE(log.contains(QFile::encodeName(daViva.first()) + " de uma execução encerrada removida.")) << log.toStdString();
        QStringList novas;
        for (const QString &e : Novas(tmp, antes)) novas << e;
        ASSERT_EQ(novas.size(), 1) << EntradasSob(tmp).join(u' ').toStdString();
        const QString daNova = tmp + QLatin1Char('/') + novas.first();
        EXPECT_EQ(Dono(daNova), QStringLiteral("folder 700 mine"));
        EXPECT_FALSE(EntradasSob(daNova).isEmpty());
        EXPECT_TRUE(log.contains("usada " + QFile::encodeName(daNova) + ", feita para esta execução.")) << log.toStdString();

        for (auto *p : {nova.get(), viva.get()}) {
            ::kill(static_cast<pid_t>(p->processId()), SIGTERM);
            EXPECT_TRUE(p->waitForFinished(60000));
            EXPECT_EQ(p->exitCode(), 0);
        }
        // Each run's own folder gone with it; what others put there stays.
        QStringList restam = postos;
        restam << feitas.first();
        restam.sort();
        EXPECT_EQ(EntradasSob(tmp), restam);
        EXPECT_EQ(Dono(nomeMorta), posto);
    });
}
