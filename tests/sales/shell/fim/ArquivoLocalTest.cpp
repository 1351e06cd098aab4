// The local file and the programs the running program starts: none of them holds the file or the
// engine's lock files, so a later start (the restart after an update above all) finds the file free.
// And the local file of another user of this computer: named, never created over.
#include "../ProgramaReal.h"
#include "BackendPeer.h"
#include "FbTestDb.h"
#include "Infra.DBEngine.h"
#include "Infra.SysInfo.h"
#include "LinhaTest.h"
#include "ProcessoDeTeste.h"
#include "Os.Processo.h"
#include "TempDir.h"
#include "Tarvondo.BancoLocal.h"
#include "Tarvondo.ReiniciaApp.h"
#include "Tarvondo.Relatorio.Saida.h"
#include "TelaVirtual.h"
#include "VariavelAmbiente.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <csignal>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

QByteArray Ler(const QString &caminho)
{
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A process that has not ended (one ended but not yet reaped counts as ended).
bool Vivo(pid_t pid)
{
    const QByteArray estado = Ler(QStringLiteral("/proc/%1/stat").arg(pid));
    const qsizetype fim = estado.lastIndexOf(") ");
    return fim >= 0 && estado.mid(fim + 2, 1) != "Z";
}

// The targets of this process's descriptors, by number.
std::map<int, QString> Descritores()
{
    std::map<int, QString> r;
    QDirIterator it(QStringLiteral("/proc/self/fd"), QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        const QString f = it.next();
        r[QFileInfo(f).fileName().toInt()] = QFile::symLinkTarget(f);
    }
    return r;
}

// The program's environment for a person whose home, caches and data are in `d`, driven by the
// condutor, its boxes written to d/avisos.
QProcessEnvironment AmbienteDaPessoa(const QDir &d)
{
    QProcessEnvironment ambiente;
    ambiente.insert(QStringLiteral("HOME"), d.filePath(QStringLiteral("home")));
    ambiente.insert(QStringLiteral("XDG_CACHE_HOME"), d.filePath(QStringLiteral("cache")));
    ambiente.insert(QStringLiteral("XDG_DATA_HOME"), d.filePath(QStringLiteral("dados")));
    ambiente.insert(QStringLiteral("QT_PLUGIN_PATH"), PluginsDoCondutor());
    ambiente.insert(QStringLiteral("QT_QPA_GENERIC_PLUGINS"), QStringLiteral("condutor"));
    ambiente.insert(QStringLiteral("TV_CONDUTOR_AVISOS"), d.filePath(QStringLiteral("avisos")));
    return ambiente;
}

class ArquivoLocalTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        // The program in a folder of its own, its local file beside it ready.
        ASSERT_TRUE(CopiarProgramaReal(TempFile(QStringLiteral("prog"))));
        QFile::setPermissions(TempFile(QStringLiteral("prog/tarvondo.dat")), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        FArquivo = QFileInfo(TempFile(QStringLiteral("prog/tarvondo.dat"))).canonicalFilePath();
        FPastaAntes = SystemInfo.fAppPath;
        SystemInfo.fAppPath = TempFile(QStringLiteral("prog/"));
    }
    void TearDown() override
    {
        SystemInfo.fAppPath = FPastaAntes;
        if (FPrograma && FPrograma->state() != QProcess::NotRunning) {
            FPrograma->kill();
            FPrograma->waitForFinished(10000);
        }
    }
    QByteArray Log() const { return ReadFile(QStringLiteral("LoggerAPP.TARVONDO.log")); }

    // A program that writes where each of its descriptors leads, one a line, to the file that
    // TV_DESCRITORES names, once it is whole.
    QString Registrador(const QString &nome)
    {
        const QString caminho = WriteFile(nome, "#!/bin/sh\n"
                                                "for f in /proc/$$/fd/*; do readlink \"$f\"; done > \"$TV_DESCRITORES.tmp\"\n"
                                                "mv \"$TV_DESCRITORES.tmp\" \"$TV_DESCRITORES\"\n");
        QFile::setPermissions(caminho, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        return caminho;
    }
    // The files of the engine this process holds: the local file and the engine's lock folder.
    // Empty when the file is not held here.
    QStringList DoMotor() const
    {
        QStringList r;
        for (const auto &[fd, alvo] : Descritores()) {
            if (alvo == FArquivo) r << alvo;
            if (QFileInfo(alvo).fileName().startsWith(QLatin1String("fb_lock_"))) r << QFileInfo(alvo).absolutePath() + QLatin1Char('/');
        }
        r.removeDuplicates();
        return r;
    }
    // What of the engine's files (DoMotor) the program that wrote `registro` held.
    QStringList Herdados(const QString &registro, const QStringList &doMotor) const
    {
        QStringList r;
        for (const QByteArray &linha : Ler(registro).split('\n'))
            for (const QString &m : doMotor)
                if (!linha.isEmpty() && (QString::fromLocal8Bit(linha) == m || (m.endsWith(QLatin1Char('/')) && QString::fromLocal8Bit(linha).startsWith(m))))
                    r << QString::fromLocal8Bit(linha);
        return r;
    }

    QString FArquivo;
    QString FPastaAntes;
    std::unique_ptr<QProcess> FPrograma;
};

// Each way the program starts another, with its local file attached (the early attachment, which
// stays for the whole run, and the session's). The engine opens the file without close-on-exec and
// locks it with flock, a lock of the open file: every program started held it, and a later start
// met the lock after the program had ended, took it for another program and refused itself.
TEST_F(ArquivoLocalTest, NoProgramStartedByTheRunningProgramHoldsTheLocalFile)
{
    BancoLocal::TAberturaAntecipada abertura;
    ASSERT_FALSE(abertura.ArquivoDeOutroPrograma());
    auto sessao = TDBEngineFactory::Create(BancoLocal::NovaConfiguracao(BancoLocal::Nome));
    sessao->Connect();
    const QStringList doMotor = DoMotor();
    ASSERT_EQ(doMotor.size(), 2) << doMotor.join(QLatin1Char(' ')).toStdString();

    const TVariavel path("PATH"), registro("TV_DESCRITORES");
    const QString stubs = TempFile(QStringLiteral("stubs"));
    QDir().mkpath(stubs);
    for (const char *nome : {"xdg-email", "xdg-open", "gio", "suporte"}) Registrador(QStringLiteral("stubs/") + QString::fromLatin1(nome));
    QDir().mkpath(TempFile(QStringLiteral("reinicio")));
    const QString reiniciado = Registrador(QStringLiteral("reinicio/App.Tarvondo"));
    qputenv("PATH", QFile::encodeName(stubs) + ":/usr/bin:/bin");
    QProcess velho;  // an old process, ended
    velho.start(QStringLiteral("true"), {});
    ASSERT_TRUE(velho.waitForFinished());

    struct Caso {
        const char *Nome;
        std::function<void()> Iniciar;
    };
    // A fork of its own first: the runners' detached start marks what this process holds.
    const Caso casos[] = {
        {"a fork and exec of its own", [&] {
             const QByteArray programa = QFile::encodeName(stubs + QStringLiteral("/suporte"));
             const pid_t pid = ::fork();
             if (pid == 0) {
                 ::execl(programa.constData(), programa.constData(), static_cast<char *>(nullptr));
                 ::_exit(127);
             }
             ::waitpid(pid, nullptr, 0);
         }},
        {"waited for (the mail client)", [] { Os::Processos().Executar(QStringLiteral("xdg-email"), {QStringLiteral("x@y")}); }},
        {"not waited for (a PDF to its program)", [] { Os::AbrirDocumento(QStringLiteral("/nao/existe.pdf")); }},
        {"detached (the remote-support tool)", [&] { Os::Processos().IniciarSeparado(QStringLiteral("suporte"), {}, TempPath()); }},
        {"the restart after an update", [&] { TReiniciaApp::Executar(reiniciado, TempPath(), velho.processId(), {}); }},
    };
    int volta = 0;
    for (const Caso &c : casos) TestLinha::Rodar(c.Nome, [&] {
        const QString arquivo = TempFile(QStringLiteral("descritores%1").arg(++volta));
        qputenv("TV_DESCRITORES", QFile::encodeName(arquivo));
        c.Iniciar();
        ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(arquivo); }, 30000)) << "the program never ran";
        EXPECT_EQ(Herdados(arquivo, doMotor), QStringList()) << Ler(arquivo).toStdString();
    });
    sessao->Disconnect();
}

// A link opened through Qt's URL opener (on a window system: xdg-open, started by Qt itself) by a
// program with the local file attached, as the sales program opens one. Qt starts it detached, with
// nothing run in the child: a descriptor the engine opened after the attachment (its sort files, the
// file again) reached the link's program, which then held the file and its lock.
TEST_F(ArquivoLocalTest, TheProgramThatQtsUrlOpenerStartsHoldsNotTheLocalFile)
{
    TestUi::TTelaVirtual tela;
    ASSERT_TRUE(tela.Valida()) << "no virtual display";
    QDir().mkpath(TempFile(QStringLiteral("stubs")));
    Registrador(QStringLiteral("stubs/xdg-open"));
    const QString travas = TempFile(QStringLiteral("travas"));
    QDir().mkpath(travas);
    const struct {
        const char *Nome;
        QStringList Mais;
    } casos[] = {
        {"the attachment's files", {}},
        {"a descriptor opened after the attachment", {QStringLiteral("depois")}},
    };
    int volta = 0;
    for (const auto &c : casos) TestLinha::Rodar(c.Nome, [&] {
        const QString registro = TempFile(QStringLiteral("descritores%1").arg(++volta));
        QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
        ambiente.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        tela.NoAmbiente(ambiente);
        ambiente.insert(QStringLiteral("PATH"), TempFile(QStringLiteral("stubs")) + QStringLiteral(":/usr/bin:/bin"));
        ambiente.insert(QStringLiteral("FIREBIRD_LOCK"), travas);
        ambiente.insert(QStringLiteral("TV_DESCRITORES"), registro);
        ambiente.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        QProcess abridor;
        abridor.setProcessEnvironment(ambiente);
        abridor.setProcessChannelMode(QProcess::ForwardedChannels);
        abridor.start(qEnvironmentVariable("TV_ABRIDOR"), QStringList{FArquivo, QStringLiteral("http://127.0.0.1:9/pedido"), registro} + c.Mais);
        ASSERT_TRUE(abridor.waitForFinished(120000));
        ASSERT_EQ(abridor.exitCode(), 0) << "the link's program never ran";
        EXPECT_EQ(Herdados(registro, {FArquivo, travas + QLatin1Char('/')}), QStringList()) << Ler(registro).toStdString();
    });
}

// A descriptor the engine opens after the attachment (its sort files, the file again after its
// forced writes were switched) is not marked by the attachment: the runner's programs get none all
// the same.
TEST_F(ArquivoLocalTest, TheRunnersProgramsGetNoDescriptorOpenedAfterTheAttachment)
{
    auto sessao = TDBEngineFactory::Create(BancoLocal::NovaConfiguracao(BancoLocal::Nome));
    sessao->Connect();
    const int depois = ::open(QFile::encodeName(FArquivo).constData(), O_RDONLY);
    ASSERT_GE(depois, 0);
    const TVariavel registro("TV_DESCRITORES");
    const QString programa = Registrador(QStringLiteral("registrador"));
    struct Caso {
        const char *Nome;
        std::function<void()> Iniciar;
    };
    const Caso casos[] = {
        {"waited for", [&] { Os::Processos().Executar(programa, {}); }},
        {"not waited for", [&] { Os::Processos().Iniciar(programa, {}, {}); }},
        {"detached", [&] { Os::Processos().IniciarSeparado(programa, {}, TempPath()); }},
    };
    int volta = 0;
    for (const Caso &c : casos) TestLinha::Rodar(c.Nome, [&] {
        const QString arquivo = TempFile(QStringLiteral("descritores%1").arg(++volta));
        qputenv("TV_DESCRITORES", QFile::encodeName(arquivo));
        ::fcntl(depois, F_SETFD, 0);
        c.Iniciar();
        ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(arquivo); }, 30000)) << "the program never ran";
        EXPECT_EQ(Herdados(arquivo, {FArquivo}), QStringList()) << Ler(arquivo).toStdString();
    });
    ::close(depois);
    sessao->Disconnect();
}

// "Atualizar agora": the running program, its local file attached since its start, writes and starts
// the restart script and ends; the script waits for its end and starts the new program. The script
// held the file, and so did the program it started: the new program took the file for another
// program's, said "O programa já está aberto." and ended, and after every update the program was gone.
TEST_F(ArquivoLocalTest, TheProgramRestartedAfterAnUpdateOpensTheLocalFileAndShowsTheSignIn)
{
    BackendPeer backend;
    // What the restarted program gets is this process's environment, as the running program's
    // would be: the test's folders and the offscreen platform, the condutor closing its boxes.
    const QDir d(TempPath());
    d.mkpath(QStringLiteral("run"));
    QFile::setPermissions(d.filePath(QStringLiteral("run")), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    d.mkpath(QStringLiteral("config/App.Tarvondo"));
    WriteFile(QStringLiteral("config/App.Tarvondo/App.Tarvondo.ini"),
              "[Servicos]\nNTP1=127.0.0.1:9\nNTP2=127.0.0.1:9\nBackend=" + QByteArray::fromStdString(backend.BaseUrl()) + "\nProvaConexao=\n");
    std::vector<std::unique_ptr<TVariavel>> guardadas;
    const std::pair<const char *, QString> ambiente[] = {
        {"XDG_RUNTIME_DIR", d.filePath(QStringLiteral("run"))},
        {"XDG_CONFIG_HOME", d.filePath(QStringLiteral("config"))},
        {"QT_QPA_PLATFORM", QStringLiteral("offscreen")},
        {"ASAN_OPTIONS", QStringLiteral("detect_leaks=0")},
        {"QT_PLUGIN_PATH", PluginsDoCondutor()},
        {"QT_QPA_GENERIC_PLUGINS", QStringLiteral("condutor")},
        {"TV_CONDUTOR_AVISOS", d.filePath(QStringLiteral("avisos"))},
    };
    for (const auto &[nome, valor] : ambiente) {
        guardadas.push_back(std::make_unique<TVariavel>(nome));
        qputenv(nome, QFile::encodeName(valor));
    }

    QProcess velho;  // stands for the running program's process, which ends after the script starts
    velho.start(QStringLiteral("sleep"), {QStringLiteral("600")});
    ASSERT_TRUE(velho.waitForStarted());
    {
        BancoLocal::TAberturaAntecipada abertura;
        ASSERT_FALSE(abertura.ArquivoDeOutroPrograma());
        auto sessao = TDBEngineFactory::Create(BancoLocal::NovaConfiguracao(BancoLocal::Nome));
        sessao->Connect();
        ASSERT_TRUE(TReiniciaApp::Executar(TempFile(QStringLiteral("prog/App.Tarvondo")), TempPath(), velho.processId(), [&] {
            sessao->Disconnect();
            abertura.Soltar();
        }));
    }
    velho.kill();
    velho.waitForFinished();
    // The restarted program is not a child of this one: its first line names its process, which is
    // ended here whatever the outcome.
    const auto reiniciado = [&]() -> pid_t {
        const QRegularExpressionMatch m = QRegularExpression(QStringLiteral(", pid (\\d+)\n")).match(QString::fromUtf8(Log()));
        return m.hasMatch() ? m.captured(1).toInt() : 0;
    };
    struct TEncerra {
        std::function<pid_t()> Pid;
        ~TEncerra()
        {
            if (const pid_t p = Pid(); p > 0 && Vivo(p)) ::kill(p, SIGKILL);
        }
    } encerra{reiniciado};

    ASSERT_TRUE(QTest::qWaitFor([&] {
        return (Log().contains("Banco de dados local verificado.") && Log().contains("Janela de acesso exibida.")) ||
               Log().contains("este início desiste") || Log().contains("O programa termina");
    }, 120000)) << Log().toStdString();
    const pid_t pid = reiniciado();
    ASSERT_GT(pid, 0) << Log().toStdString();
    EXPECT_TRUE(Log().contains("Janela de acesso exibida.")) << Log().toStdString();
    EXPECT_FALSE(Log().contains("este início desiste")) << Log().toStdString();
    EXPECT_EQ(ReadFile(QStringLiteral("avisos")), QByteArray()) << Log().toStdString();
    ::kill(pid, SIGTERM);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !Vivo(pid); }, 60000)) << "the restarted program did not end";
}

// The program where a Brazilian desktop keeps things, in a folder named with accented letters, under
// any locale: the database engine's client takes the local file's name in the locale's character
// set, and under one without UTF-8 (the POSIX locale of a session that names none) it refused the
// name ("Cannot transliterate character between character sets") and the program its local file.
TEST_F(ArquivoLocalTest, InAFolderWithAccentedLettersTheProgramOpensItsLocalFileUnderAnyLocale)
{
    for (const char *localidade : {"C", "POSIX", "C.UTF-8"}) {
        SCOPED_TRACE(localidade);
        const QString pasta = TempFile(QStringLiteral("%1/joão/Área de Trabalho").arg(QString::fromLatin1(localidade)));
        ASSERT_TRUE(CopiarProgramaReal(pasta + QStringLiteral("/prog")));
        QProcessEnvironment ambiente;
        ambiente.insert(QStringLiteral("LC_ALL"), QString::fromLatin1(localidade));
        ambiente.insert(QStringLiteral("QT_PLUGIN_PATH"), PluginsDoCondutor());
        ambiente.insert(QStringLiteral("QT_QPA_GENERIC_PLUGINS"), QStringLiteral("condutor"));
        ambiente.insert(QStringLiteral("TV_CONDUTOR_AVISOS"), pasta + QStringLiteral("/avisos"));
        FPrograma = IniciarProgramaReal(pasta + QStringLiteral("/prog/App.Tarvondo"), pasta, {}, "ProvaConexao=\n", ambiente);
        ASSERT_TRUE(FPrograma->waitForStarted(10000));
        const auto log = [&] { return Ler(pasta + QStringLiteral("/LoggerAPP.TARVONDO.log")); };
        ASSERT_TRUE(QTest::qWaitFor([&] {
            return log().contains("Janela de acesso exibida.") || FPrograma->state() == QProcess::NotRunning;
        }, 120000)) << log().toStdString();
        EXPECT_TRUE(log().contains("Banco de dados local verificado.")) << log().toStdString();
        EXPECT_TRUE(log().contains("Janela de acesso exibida.")) << log().toStdString();
        EXPECT_EQ(Ler(pasta + QStringLiteral("/avisos")), QByteArray()) << log().toStdString();
        FPrograma->terminate();
        EXPECT_TRUE(FPrograma->waitForFinished(60000));
        EXPECT_EQ(FPrograma->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(FPrograma->exitCode(), 0);
    }
}

// Two sellers with accounts of their own on one computer, the program in a folder both may write:
// the first's start made the local file its own (0600); the second's met a refused open, which the
// engine turned into a create that failed on the file being there ("File exists"), and read that
// alone, with nothing in the log. Now the second reads that the file is another user's, and whose.
TEST_F(ArquivoLocalTest, ALocalFileOfAnotherUserIsNamedAndNeverCreatedOver)
{
    if (::geteuid() != 0) GTEST_SKIP() << "only root can give the local file to another user and start the program as a third";
    const passwd *pw = ::getpwnam("nobody");
    ASSERT_NE(pw, nullptr);
    const uid_t uid = pw->pw_uid;
    const gid_t gid = pw->pw_gid;
    const passwd *outro = ::getpwnam("tvdev");
    if (!outro) outro = ::getpwnam("daemon");
    ASSERT_NE(outro, nullptr);
    const uid_t donoUid = outro->pw_uid;
    const QString dono = QString::fromLocal8Bit(outro->pw_name);

    // Everything in the folder the seller's who starts the program, but the local file.
    const QDir d(TempPath());
    for (const char *pasta : {"run", "config/App.Tarvondo", "home", "cache", "dados"}) d.mkpath(QString::fromLatin1(pasta));
    WriteFile(QStringLiteral("config/App.Tarvondo/App.Tarvondo.ini"), "");
    ASSERT_EQ(::chown(QFile::encodeName(TempPath()).constData(), uid, gid), 0);
    QDirIterator it(TempPath(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) ASSERT_EQ(::lchown(QFile::encodeName(it.next()).constData(), uid, gid), 0);
    const QByteArray arquivo = QFile::encodeName(FArquivo);
    ASSERT_EQ(::chown(arquivo.constData(), donoUid, outro->pw_gid), 0);
    ASSERT_EQ(::chmod(arquivo.constData(), 0600), 0);
    struct stat antes {};
    ASSERT_EQ(::stat(arquivo.constData(), &antes), 0);
    const QByteArray conteudo = ReadFile(QStringLiteral("prog/tarvondo.dat"));

    BackendPeer backend;
    QProcessEnvironment ambiente = AmbienteDaPessoa(d);
    FPrograma = IniciarProgramaReal(TempFile(QStringLiteral("prog/App.Tarvondo")), TempPath(), {},
                                    "Backend=" + QByteArray::fromStdString(backend.BaseUrl()) + "\nProvaConexao=\n", ambiente,
                                    [uid, gid] {
                                        if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0) ::_exit(126);
                                    });
    ASSERT_TRUE(FPrograma->waitForStarted(10000));
    ASSERT_TRUE(FPrograma->waitForFinished(120000)) << Log().toStdString();
    EXPECT_EQ(FPrograma->exitStatus(), QProcess::NormalExit);

    const QString causa = QStringLiteral("O banco de dados local %1 pertence a outro usuário deste computador (%2) e não pode ser aberto por este usuário.")
                              .arg(FArquivo, dono);
    EXPECT_EQ(QString::fromUtf8(ReadFile(QStringLiteral("avisos"))),
              QStringLiteral("Falha ao acessar bando de dados. \r\n") + causa + QStringLiteral("\n--\n"))
        << Log().toStdString();
    EXPECT_TRUE(Log().contains(causa.toUtf8())) << Log().toStdString();
    struct stat depois {};
    ASSERT_EQ(::stat(arquivo.constData(), &depois), 0);
    EXPECT_EQ(depois.st_ino, antes.st_ino);
    EXPECT_EQ(depois.st_uid, donoUid);
    EXPECT_EQ(depois.st_mode & 07777, 0600u);
    EXPECT_EQ(ReadFile(QStringLiteral("prog/tarvondo.dat")), conteudo);
}

// The user's own local file, which the engine cannot open for a cause other than its absence: the
// create that followed every refused open failed on the file being there, and the box read "open
// O_CREAT ... File exists" in place of the cause. Only a file that is not there is created.
TEST_F(ArquivoLocalTest, TheUsersOwnLocalFileThatCannotBeOpenedIsShownWithItsCauseAndNeverCreatedOver)
{
    enum class TNoLugar { Modo000, Soquete, Pasta };
    struct Caso {
        const char *Nome;
        TNoLugar NoLugar;  // what stands at the file's name
        const char *Causa;
    };
    const Caso casos[] = {
        // As root a file of mode 000 is read all the same: the program runs as an ordinary user then.
        {"its mode 000", TNoLugar::Modo000, "Permission denied"},
        // An open that fails for any user, root too, on another cause than the file's absence.
        {"a socket at its name: the open fails with no device", TNoLugar::Soquete, "No such device or address"},
        // The open succeeds and the first read fails: no create is ever tried (a guard).
        {"a folder at its name", TNoLugar::Pasta, "Is a directory"},
    };
    BackendPeer backend;
    int volta = 0;
    for (const Caso &c : casos) TestLinha::Rodar(c.Nome, [&] {
        const QString pasta = TempFile(QStringLiteral("linha%1").arg(++volta));
        const QDir d(pasta);
        ASSERT_TRUE(CopiarProgramaReal(d.filePath(QStringLiteral("prog"))));
        const QString arquivo = d.filePath(QStringLiteral("prog/tarvondo.dat"));
        for (const char *p : {"run", "config/App.Tarvondo", "home", "cache", "dados"}) ASSERT_TRUE(d.mkpath(QString::fromLatin1(p)));
        {
            QFile ini(d.filePath(QStringLiteral("config/App.Tarvondo/App.Tarvondo.ini")));
            ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        }
        TUsuarioComum usuario;
        const QByteArray caminho = QFile::encodeName(arquivo);
        if (c.NoLugar == TNoLugar::Modo000) {
            ASSERT_TRUE(usuario.Preparar(TempPath()));
            ASSERT_EQ(::chmod(caminho.constData(), 0), 0);
        } else {
            ASSERT_TRUE(QFile::remove(arquivo));
        }
        if (c.NoLugar == TNoLugar::Pasta) {
            ASSERT_TRUE(d.mkpath(QStringLiteral("prog/tarvondo.dat/dentro")));
        }
        if (c.NoLugar == TNoLugar::Soquete) {
            // Named through the folder's descriptor: the test's folder may be too deep for a socket's address.
            const int pastaProg = ::open(QFile::encodeName(d.filePath(QStringLiteral("prog"))).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            ASSERT_GE(pastaProg, 0);
            const QByteArray curto = "/proc/self/fd/" + QByteArray::number(pastaProg) + "/tarvondo.dat";
            sockaddr_un endereco {};
            endereco.sun_family = AF_UNIX;
            std::memcpy(endereco.sun_path, curto.constData(), size_t(curto.size()));
            const int soquete = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            const int ligado = soquete < 0 ? -1 : ::bind(soquete, reinterpret_cast<const sockaddr *>(&endereco), sizeof endereco);
            const int erro = errno;
            if (soquete >= 0) ::close(soquete);
            ::close(pastaProg);
            ASSERT_EQ(ligado, 0) << std::strerror(erro);
        }
        struct stat antes {};
        ASSERT_EQ(::stat(caminho.constData(), &antes), 0);
        ASSERT_EQ(antes.st_uid, usuario.Uid);
        ::chmod(caminho.constData(), 0600);
        const QByteArray conteudo = c.NoLugar == TNoLugar::Modo000 ? Ler(arquivo) : QByteArray();
        ::chmod(caminho.constData(), antes.st_mode & 07777);

        QProcessEnvironment ambiente = AmbienteDaPessoa(d);
        // The engine's words for the system's refusal, as this test reads them.
        ambiente.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        FPrograma = IniciarProgramaReal(d.filePath(QStringLiteral("prog/App.Tarvondo")), pasta, {},
                                        "Backend=" + QByteArray::fromStdString(backend.BaseUrl()) + "\nProvaConexao=\n", ambiente,
                                        usuario.NoFilho());
        ASSERT_TRUE(FPrograma->waitForStarted(10000));
        const auto log = [&] { return Ler(d.filePath(QStringLiteral("LoggerAPP.TARVONDO.log"))); };
        ASSERT_TRUE(FPrograma->waitForFinished(120000)) << log().toStdString();
        EXPECT_EQ(FPrograma->exitStatus(), QProcess::NormalExit);

        // One box, the cause in it: the engine's refused open of this very file.
        const QString avisos = QString::fromUtf8(Ler(d.filePath(QStringLiteral("avisos"))));
        EXPECT_TRUE(avisos.startsWith(QStringLiteral("Falha ao acessar bando de dados. \r\n"))) << avisos.toStdString();
        EXPECT_EQ(avisos.count(QStringLiteral("\n--\n")), 1) << avisos.toStdString();
        EXPECT_TRUE(avisos.contains(QString::fromLatin1(c.Causa))) << avisos.toStdString();
        EXPECT_TRUE(avisos.contains(QStringLiteral("\"%1\"").arg(arquivo))) << avisos.toStdString();
        for (const char *criacao : {"O_CREAT", "File exists", "create"})
            EXPECT_FALSE(avisos.contains(QString::fromLatin1(criacao))) << avisos.toStdString();
        EXPECT_TRUE(log().contains(("Falha ao acessar bando de dados: ")) && log().contains(c.Causa)) << log().toStdString();
        // Untouched.
        struct stat depois {};
        ASSERT_EQ(::stat(caminho.constData(), &depois), 0);
        EXPECT_EQ(depois.st_ino, antes.st_ino);
        EXPECT_EQ(depois.st_uid, antes.st_uid);
        EXPECT_EQ(depois.st_mode, antes.st_mode);
        if (c.NoLugar == TNoLugar::Modo000) {
            ::chmod(caminho.constData(), 0600);
            EXPECT_FALSE(conteudo.isEmpty());
            EXPECT_EQ(Ler(arquivo), conteudo);
            ::chmod(caminho.constData(), antes.st_mode & 07777);
        }
        if (c.NoLugar == TNoLugar::Pasta) {
            EXPECT_EQ(QDir(arquivo).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{QStringLiteral("dentro")});
        }
    });
}

// The program's folder may be shared with other users of the computer: one of them put a link at the
// local file's name. The engine followed it: a link that led nowhere had a new local file made where
// it pointed (a private folder of the user's, or one the other user reads), and one to a database of
// the user's had it opened as the local file. Neither is opened nor made: the person is told, and
// what the link leads to stays as it was.
TEST_F(ArquivoLocalTest, ALinkAtTheLocalFilesNameIsNeverOpenedNorCreatedThrough)
{
    const struct {
        const char *Nome;
        bool AlvoExiste;
    } casos[] = {
        {"a link that leads nowhere", false},
        {"a link to a database of the user's", true},
    };
    BackendPeer backend;
    int volta = 0;
    for (const auto &c : casos) TestLinha::Rodar(c.Nome, [&] {
        const QString pasta = TempFile(QStringLiteral("linha%1").arg(++volta));
        const QDir d(pasta);
        ASSERT_TRUE(CopiarProgramaReal(d.filePath(QStringLiteral("prog"))));
        for (const char *p : {"run", "config/App.Tarvondo", "home/privada", "cache", "dados"}) ASSERT_TRUE(d.mkpath(QString::fromLatin1(p)));
        ASSERT_TRUE(QFile::setPermissions(d.filePath(QStringLiteral("home/privada")), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        const QString arquivo = d.filePath(QStringLiteral("prog/tarvondo.dat"));
        const QString alvo = d.filePath(QStringLiteral("home/privada/tarvondo.dat"));
        if (c.AlvoExiste) {
            ASSERT_TRUE(QFile::rename(arquivo, alvo));
            ASSERT_TRUE(QFile::setPermissions(alvo, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        } else {
            ASSERT_TRUE(QFile::remove(arquivo));
        }
        ASSERT_TRUE(QFile::link(alvo, arquivo));
        const QByteArray conteudo = Ler(alvo);
        struct stat antes {};
        const bool havia = ::stat(QFile::encodeName(alvo).constData(), &antes) == 0;
        ASSERT_EQ(havia, c.AlvoExiste);

        QProcessEnvironment ambiente = AmbienteDaPessoa(d);
        FPrograma = IniciarProgramaReal(d.filePath(QStringLiteral("prog/App.Tarvondo")), pasta, {},
                                        "Backend=" + QByteArray::fromStdString(backend.BaseUrl()) + "\nProvaConexao=\n", ambiente);
        ASSERT_TRUE(FPrograma->waitForStarted(10000));
        const auto log = [&] { return Ler(d.filePath(QStringLiteral("LoggerAPP.TARVONDO.log"))); };
        ASSERT_TRUE(FPrograma->waitForFinished(120000)) << log().toStdString();
        EXPECT_EQ(FPrograma->exitStatus(), QProcess::NormalExit);

        // One box, which names the file and the link.
        const QString causa = QStringLiteral("The local file \"%1\" is a link to another file: it is opened and made only at its own name").arg(arquivo);
        const QString avisos = QString::fromUtf8(Ler(d.filePath(QStringLiteral("avisos"))));
        EXPECT_TRUE(avisos.startsWith(QStringLiteral("Falha ao acessar bando de dados. \r\n"))) << avisos.toStdString();
        EXPECT_EQ(avisos.count(QStringLiteral("\n--\n")), 1) << avisos.toStdString();
        EXPECT_TRUE(avisos.contains(causa)) << avisos.toStdString();
        EXPECT_TRUE(log().contains(causa.toUtf8())) << log().toStdString();
        // The link as it was, and what it leads to.
        EXPECT_TRUE(QFileInfo(arquivo).isSymLink());
        EXPECT_EQ(QFile::symLinkTarget(arquivo), alvo);
        struct stat depois {};
        if (!c.AlvoExiste) {
            EXPECT_NE(::lstat(QFile::encodeName(alvo).constData(), &depois), 0) << "a local file made where the link points";
            EXPECT_EQ(QDir(d.filePath(QStringLiteral("home/privada"))).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                      QStringList());
            return;
        }
        ASSERT_EQ(::stat(QFile::encodeName(alvo).constData(), &depois), 0);
        EXPECT_EQ(depois.st_ino, antes.st_ino);
        EXPECT_EQ(depois.st_mode, antes.st_mode);
        EXPECT_EQ(depois.st_mtim.tv_sec, antes.st_mtim.tv_sec);
        EXPECT_EQ(depois.st_mtim.tv_nsec, antes.st_mtim.tv_nsec);
        EXPECT_EQ(Ler(alvo), conteudo);
    });
}

// The very first start cut hard (a power loss, a crash, kill -9) while the engine writes the new local
// file: the file stayed at its name unfinished, and every later start said "Falha ao acessar bando de
// dados. file ... is not a valid database" and ended, until someone removed it by hand. The file is
// made whole under a name of its own beside it and only then given its name: the cut leaves nothing
// at the name, and the next start makes it again and goes on to the sign-in. The program is held at
// one of the engine's writes into its folder (a cut preloaded into it) and killed there.
TEST_F(ArquivoLocalTest, AFirstStartKilledWhileItMakesTheLocalFileLeavesNothingAtItsNameAndTheNextStartGoesOn)
{
    BackendPeer backend;
    const QDir d(TempFile(QStringLiteral("Área de Trabalho/primeiro início")));
    ASSERT_TRUE(CopiarProgramaReal(d.filePath(QStringLiteral("prog"))));
    for (const char *p : {"run", "config/App.Tarvondo", "home", "cache", "dados"}) ASSERT_TRUE(d.mkpath(QString::fromLatin1(p)));
    const QString pasta = QFileInfo(d.filePath(QStringLiteral("prog"))).canonicalFilePath();
    const QString arquivo = pasta + QStringLiteral("/tarvondo.dat");
    ASSERT_TRUE(QFile::remove(arquivo));
    const QByteArray ini = "Backend=" + QByteArray::fromStdString(backend.BaseUrl()) + "\nProvaConexao=\n";
    const auto log = [&] { return Ler(d.filePath(QStringLiteral("LoggerAPP.TARVONDO.log"))); };

    // Held at the engine's third write into the program's folder, and killed there.
    const QString preso = d.filePath(QStringLiteral("preso"));
    QProcessEnvironment ambiente = AmbienteDaPessoa(d);
    // The loader splits LD_PRELOAD at spaces and colons and knows no quoting, so a checkout under
    // "Área de Trabalho" needs the cut copied to a folder whose path has neither.
    QString baseCorte = QDir::tempPath();
    if (baseCorte.contains(QLatin1Char(' ')) || baseCorte.contains(QLatin1Char(':'))) baseCorte = QStringLiteral("/tmp");
    QTemporaryDir pastaCorte(baseCorte + QStringLiteral("/tv-corte-XXXXXX"));
    ASSERT_TRUE(pastaCorte.isValid()) << pastaCorte.errorString().toStdString();
    // Gone with this program however it ends (its watcher's), CTest's kill at its time limit too.
    ASSERT_TRUE(TesteProcessos::PastaDoPrograma(QFile::encodeName(pastaCorte.path())));
    const QString corte = pastaCorte.filePath(QStringLiteral("libtv_corte.so"));
    ASSERT_FALSE(corte.contains(QLatin1Char(' ')) || corte.contains(QLatin1Char(':'))) << corte.toStdString();
    ASSERT_TRUE(QFile::copy(qEnvironmentVariable("TV_CORTE"), corte)) << corte.toStdString();
    ambiente.insert(QStringLiteral("LD_PRELOAD"), corte);
    ambiente.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0:verify_asan_link_order=0"));
    ambiente.insert(QStringLiteral("TV_CORTE_PASTA"), pasta);
    ambiente.insert(QStringLiteral("TV_CORTE_ESCRITA"), QStringLiteral("3"));
    ambiente.insert(QStringLiteral("TV_CORTE_PRESO"), preso);
    FPrograma = IniciarProgramaReal(d.filePath(QStringLiteral("prog/App.Tarvondo")), d.path(), {}, ini, ambiente);
    ASSERT_TRUE(FPrograma->waitForStarted(10000));
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return QFile::exists(preso) || FPrograma->state() == QProcess::NotRunning || log().contains("Janela de acesso exibida.");
    }, 120000)) << log().toStdString();
    ASSERT_TRUE(QFile::exists(preso)) << "the program went on past the cut, which never held it\n" << log().toStdString();
    ASSERT_EQ(FPrograma->state(), QProcess::Running) << log().toStdString();
    const QString sendoFeito = QString::fromUtf8(Ler(preso));
    const pid_t pidPreso = static_cast<pid_t>(FPrograma->processId());
    ASSERT_GT(pidPreso, 0);
    ::kill(pidPreso, SIGKILL);
    ASSERT_TRUE(FPrograma->waitForFinished(60000));
    EXPECT_EQ(FPrograma->exitStatus(), QProcess::CrashExit);
    // Cut in the middle of the making of a file of the folder, with some of it written.
    EXPECT_EQ(QFileInfo(sendoFeito).absolutePath(), pasta) << sendoFeito.toStdString();
    EXPECT_GT(QFileInfo(sendoFeito).size(), 0) << sendoFeito.toStdString();
    struct stat st {};
    EXPECT_NE(::lstat(QFile::encodeName(arquivo).constData(), &st), 0)
        << "an unfinished file at the local file's name, of " << st.st_size << " bytes";

    // The next start, as the person makes it: the sign-in shows, on a local file that opens.
    QFile::remove(d.filePath(QStringLiteral("avisos")));
    FPrograma = IniciarProgramaReal(d.filePath(QStringLiteral("prog/App.Tarvondo")), d.path(), {}, ini, AmbienteDaPessoa(d));
    ASSERT_TRUE(FPrograma->waitForStarted(10000));
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return log().contains("Janela de acesso exibida.") || FPrograma->state() == QProcess::NotRunning;
    }, 120000)) << log().toStdString();
    EXPECT_EQ(Ler(d.filePath(QStringLiteral("avisos"))), QByteArray());
    ASSERT_EQ(FPrograma->state(), QProcess::Running) << log().toStdString();
    const pid_t segundo = static_cast<pid_t>(FPrograma->processId());
    ASSERT_GT(segundo, 0);
    ::kill(segundo, SIGTERM);
    ASSERT_TRUE(FPrograma->waitForFinished(60000)) << log().toStdString();
    EXPECT_EQ(FPrograma->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(TestFb::QueryColumn(arquivo, QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'PAR'")),
              std::vector<QString>{QStringLiteral("1")});
    ASSERT_EQ(::lstat(QFile::encodeName(arquivo).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // What the cut left beside it is gone with it: only the folder's own files are there.
    EXPECT_EQ(QDir(pasta).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{QStringLiteral("App.Tarvondo"), QStringLiteral("tarvondo.dat")}));
}

// What stands at the local file's name is never taken away to make it again, even cut off as an older
// version's cut start left it: the person is told it cannot be opened, and it stays as it was.
TEST_F(ArquivoLocalTest, AnUnfinishedLocalFileAtItsNameIsToldAndKeptAsItIs)
{
    BackendPeer backend;
    const QDir d(TempFile(QStringLiteral("cortado")));
    ASSERT_TRUE(CopiarProgramaReal(d.filePath(QStringLiteral("prog"))));
    for (const char *p : {"run", "config/App.Tarvondo", "home", "cache", "dados"}) ASSERT_TRUE(d.mkpath(QString::fromLatin1(p)));
    const QString arquivo = d.filePath(QStringLiteral("prog/tarvondo.dat"));
    // The person's file, with a row of theirs, cut where a cut creation left one.
    TestFb::Exec(arquivo, {QStringLiteral("INSERT INTO PRO (PRO_FAB, PRO_DES) VALUES ('F1', 'PRODUTO DA PESSOA')")});
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.resize(688128));
    f.close();
    ASSERT_TRUE(QFile::setPermissions(arquivo, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    const QByteArray antes = Ler(arquivo);
    FPrograma = IniciarProgramaReal(d.filePath(QStringLiteral("prog/App.Tarvondo")), d.path(), {},
                                    "Backend=" + QByteArray::fromStdString(backend.BaseUrl()) + "\nProvaConexao=\n",
                                    AmbienteDaPessoa(d));
    ASSERT_TRUE(FPrograma->waitForStarted(10000));
    const auto log = [&] { return Ler(d.filePath(QStringLiteral("LoggerAPP.TARVONDO.log"))); };
    ASSERT_TRUE(FPrograma->waitForFinished(120000)) << log().toStdString();
    EXPECT_EQ(FPrograma->exitStatus(), QProcess::NormalExit);
    const QString avisos = QString::fromUtf8(Ler(d.filePath(QStringLiteral("avisos"))));
    EXPECT_TRUE(avisos.startsWith(QStringLiteral("Falha ao acessar bando de dados. \r\n"))) << avisos.toStdString();
    EXPECT_EQ(Ler(arquivo), antes);
    EXPECT_EQ(QDir(d.filePath(QStringLiteral("prog"))).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{QStringLiteral("App.Tarvondo"), QStringLiteral("tarvondo.dat")}));
}

}  // namespace
