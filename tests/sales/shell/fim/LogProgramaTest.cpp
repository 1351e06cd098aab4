// The program's log where the user may not write it in the program's folder: two sellers with
// accounts of their own on one program folder, the log the first one's.
#include "../ProgramaReal.h"
#include "BackendPeer.h"
#include "FifoPlantada.h"
#include "LinhaTest.h"
#include "TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class LogProgramaTest : public TempDirTest {
protected:
    void TearDown() override
    {
        if (FPrograma && FPrograma->state() != QProcess::NotRunning) {
            FPrograma->kill();
            FPrograma->waitForFinished(10000);
        }
    }
    std::unique_ptr<QProcess> FPrograma;
};

}  // namespace

// The second user's runs, its failed check and its boxes among them, were logged nowhere, not even
// on stderr. Now the log goes to the user's cache folder, and stderr says where, once. That folder is
// the user's alone whatever the umask: the log holds the user's e-mail and the servers' answers.
// A link at the log's name (another user of the shared folder led it to a private file of this
// user's, which then took the program's lines) counts as a log the user may not write. So does a FIFO
// another user made there (`mkfifo`), which held the program in its log's open, before any window,
// until someone read it.
TEST_F(LogProgramaTest, ALogTheUserCannotWriteGoesToTheUsersCacheFolderAndStderrSaysWhere)
{
    enum class TNoNome {
        Pasta,           // a folder at the log's name, which no user can write as a file
        DeOutroUsuario,  // another user's log
        Ligacao,         // a link to a private file of this user's
        Fifo,            // a FIFO another user made there, which nobody reads
    };
    struct Caso {
        const char *Nome;
        TNoNome NoNome;
    };
    const Caso casos[] = {
        {"a folder at the log's name", TNoNome::Pasta},
        {"another user's log in a program folder the user may write", TNoNome::DeOutroUsuario},
        {"a link at the log's name to a private file of the user's", TNoNome::Ligacao},
        {"a FIFO another user made at the log's name", TNoNome::Fifo},
    };
    BackendPeer backend;
    int volta = 0;
    for (const Caso &c : casos) TestLinha::Rodar(c.Nome, [&] {
        const bool deOutroUsuario = c.NoNome == TNoNome::DeOutroUsuario;
        if (deOutroUsuario && ::geteuid() != 0) {
            std::printf("[  NOTE    ] row \"%s\" left out: only root can give the log to another user and start the program as a third\n", c.Nome);
            return;
        }
        const QString pasta = TempFile(QStringLiteral("linha%1").arg(++volta));
        const QDir d(pasta);
        ASSERT_TRUE(CopiarProgramaReal(d.filePath(QStringLiteral("prog"))));
        QFile::setPermissions(d.filePath(QStringLiteral("prog/tarvondo.dat")), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        for (const char *p : {"run", "config/App.Tarvondo", "home", "cache"}) ASSERT_TRUE(d.mkpath(QString::fromLatin1(p)));
        {
            QFile ini(d.filePath(QStringLiteral("config/App.Tarvondo/App.Tarvondo.ini")));
            ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        }
        const QString log = d.filePath(QStringLiteral("LoggerAPP.TARVONDO.log"));
        TUsuarioComum usuario;
        struct stat antes {};
        QByteArray doOutro;
        const QString privado = d.filePath(QStringLiteral("home/privado.txt"));
        const QByteArray doUsuario = "só deste usuário\n";
        if (deOutroUsuario) {
            ASSERT_TRUE(usuario.Preparar(TempPath()));
            // The first user's log, as its first run left it.
            doOutro = "2026-12-16 10:00:00.000 [info] App.Tarvondo do primeiro usuário\n";
            QFile f(log);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(doOutro);
            f.close();
            const passwd *outro = ::getpwnam("tvdev");
            if (!outro) outro = ::getpwnam("daemon");
            ASSERT_NE(outro, nullptr);
            ASSERT_EQ(::chown(QFile::encodeName(log).constData(), outro->pw_uid, outro->pw_gid), 0);
            ASSERT_EQ(::chmod(QFile::encodeName(log).constData(), 0644), 0);
        } else if (c.NoNome == TNoNome::Ligacao) {
            QFile f(privado);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(doUsuario);
            f.close();
            ASSERT_EQ(::chmod(QFile::encodeName(privado).constData(), 0600), 0);
            ASSERT_TRUE(QFile::link(privado, log));
        } else if (c.NoNome == TNoNome::Fifo) {
            // where root runs the test, the program runs as an ordinary user and the FIFO is a third's
            ASSERT_TRUE(usuario.Preparar(TempPath()));
            ASSERT_TRUE(TestFifo::Planta(log)) << std::strerror(errno);
        } else {
            ASSERT_TRUE(d.mkpath(QStringLiteral("LoggerAPP.TARVONDO.log")));
        }
        ASSERT_EQ(::stat(QFile::encodeName(log).constData(), &antes), 0);

        QProcessEnvironment ambiente;
        ambiente.insert(QStringLiteral("HOME"), d.filePath(QStringLiteral("home")));
        ambiente.insert(QStringLiteral("XDG_CACHE_HOME"), d.filePath(QStringLiteral("cache")));
        ambiente.insert(QStringLiteral("QT_PLUGIN_PATH"), PluginsDoCondutor());
        ambiente.insert(QStringLiteral("QT_QPA_GENERIC_PLUGINS"), QStringLiteral("condutor"));
        ambiente.insert(QStringLiteral("TV_CONDUTOR_AVISOS"), d.filePath(QStringLiteral("avisos")));
        const QString erros = TempFile(QStringLiteral("erros%1").arg(volta));
        // A umask that leaves new folders open to everyone's reading, as on many desktops.
        FPrograma = IniciarProgramaReal(d.filePath(QStringLiteral("prog/App.Tarvondo")), pasta, {},
                                        "Backend=" + QByteArray::fromStdString(backend.BaseUrl()) + "\nProvaConexao=\n", ambiente,
                                        [noFilho = usuario.NoFilho(erros)] {
                                            ::umask(002);
                                            noFilho();
                                        });
        ASSERT_TRUE(FPrograma->waitForStarted(10000));
        const QString proprio = d.filePath(QStringLiteral("cache/App.Tarvondo/LoggerAPP.TARVONDO.log"));
        const auto lido = [&] {
            QFile f(proprio);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        };
        ASSERT_TRUE(QTest::qWaitFor([&] {
            return lido().contains("Janela de acesso exibida.") || FPrograma->state() == QProcess::NotRunning;
        }, 120000)) << lido().toStdString() << ReadFile(QStringLiteral("erros%1").arg(volta)).toStdString();
        ASSERT_EQ(FPrograma->state(), QProcess::Running) << lido().toStdString();
        ::kill(static_cast<pid_t>(FPrograma->processId()), SIGTERM);
        ASSERT_TRUE(FPrograma->waitForFinished(60000)) << lido().toStdString();
        EXPECT_EQ(FPrograma->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(FPrograma->exitCode(), 0);

        // The whole run in the user's own log: its start, its check, its end.
        for (const char *linha : {"App.Tarvondo ", "Banco de dados local verificado.", "Janela de acesso exibida.", "Sinal 15 recebido"})
            EXPECT_TRUE(lido().contains(linha)) << linha << "\n" << lido().toStdString();
        EXPECT_TRUE(lido().contains("Log da pasta do programa recusado")) << lido().toStdString();
        // Said once on stderr, where.
        const QString dito = QString::fromUtf8(ReadFile(QStringLiteral("erros%1").arg(volta)));
        const QString fim = QStringLiteral("; o log deste usuário vai para %1\n").arg(proprio);
        EXPECT_EQ(dito.count(QStringLiteral("App.Tarvondo: o log não pode ser escrito na pasta do programa (")), 1) << dito.toStdString();
        EXPECT_EQ(dito.count(fim), 1) << dito.toStdString();
        EXPECT_EQ(ReadFile(QStringLiteral("linha%1/avisos").arg(volta)), QByteArray());
        // What stands at the log's name in the program's folder is as it was.
        struct stat depois {};
        ASSERT_EQ(::stat(QFile::encodeName(log).constData(), &depois), 0);
        EXPECT_EQ(depois.st_ino, antes.st_ino);
        EXPECT_EQ(depois.st_uid, antes.st_uid);
        EXPECT_EQ(depois.st_mode, antes.st_mode);
        // The user's own folder, its log in it closed to everyone else.
        struct stat propria {};
        ASSERT_EQ(::stat(QFile::encodeName(d.filePath(QStringLiteral("cache/App.Tarvondo"))).constData(), &propria), 0);
        EXPECT_EQ(propria.st_mode & 07777, mode_t(0700)) << std::oct << propria.st_mode;
        EXPECT_EQ(propria.st_uid, usuario.Uid);
        if (deOutroUsuario) {
            QFile f(log);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_EQ(f.readAll(), doOutro);
        } else if (c.NoNome == TNoNome::Fifo) {
            EXPECT_TRUE(S_ISFIFO(depois.st_mode));
        } else if (c.NoNome == TNoNome::Ligacao) {
            EXPECT_TRUE(QFileInfo(log).isSymLink());
            EXPECT_EQ(depois.st_mode & 07777, mode_t(0600));
            QFile f(privado);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_EQ(f.readAll(), doUsuario);
        } else {
            EXPECT_TRUE(QDir(log).isEmpty());
        }
    });
}
