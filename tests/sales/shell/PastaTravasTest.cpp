// The embedded engine's lock folder as a start chooses it: never one that the environment names
// unless it is the user's own, never another run's, and those of runs that are gone removed.
#include "Tarvondo.PastaTravas.h"
#include "Os.Entradas.h"
#include "Os.Processo.h"
#include "LinhaTest.h"
#include "TempDir.h"
#include "VariavelAmbiente.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <cstdlib>
#include <csignal>
#include <cstdio>
#include <functional>
#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>
#include <sstream>
#include <utility>
#include <fcntl.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The id of a process that has ended.
qint64 PidEncerrado()
{
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(0);
    int estado = 0;
    ::waitpid(pid, &estado, 0);
    return pid;
}

// A run's lock on the file in `pasta`, held by a process of the name `nome` until it is killed; its id.
// With `aArquivo` and LOCK_SH, an engine's shared lock on one of its lock files there.
pid_t RunTravando(const QString &pasta, const char *nome, const char *aArquivo = PastaTravas::ArquivoDaTrava, int aModo = LOCK_EX)
{
    const QByteArray arquivo = QFile::encodeName(pasta + QLatin1Char('/') + QString::fromLatin1(aArquivo));
    int canal[2];
    if (::pipe(canal) != 0) return -1;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::prctl(PR_SET_NAME, nome);
        const int fd = ::open(arquivo.constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0 || ::flock(fd, aModo) != 0) ::_exit(1);
        (void)!::write(canal[1], "x", 1);
        for (;;) ::pause();
    }
    ::close(canal[1]);
    char c = 0;
    const bool travou = pid > 0 && ::read(canal[0], &c, 1) == 1;
    ::close(canal[0]);
    return travou ? pid : -1;
}

void Matar(pid_t pid)
{
    ::kill(pid, SIGKILL);
    int estado = 0;
    ::waitpid(pid, &estado, 0);
}

class PastaTravasTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        FLogAnterior = spdlog::default_logger();
        spdlog::set_default_logger(std::make_shared<spdlog::logger>("t", std::make_shared<spdlog::sinks::ostream_sink_mt>(FLog)));
        ASSERT_TRUE(QDir().mkpath(TempFile(QStringLiteral("tmp"))));
        ::chmod(QFile::encodeName(TempFile(QStringLiteral("tmp"))).constData(), 01777);
        qputenv("TMPDIR", QFile::encodeName(TempFile(QStringLiteral("tmp"))));
    }
    void TearDown() override { spdlog::set_default_logger(FLogAnterior); }
    QString Nome(qint64 pid, const char *fim) const
    {
        return QString::fromLatin1(PastaTravas::Prefixo) + QString::number(pid) + QLatin1Char('-') + QString::fromLatin1(fim);
    }
    QString Tmp(const QString &nome) const { return TempFile(QStringLiteral("tmp/") + nome); }
    // Everything under the folder, by its path from the test's folder.
    QStringList Entradas(const QString &nome) const
    {
        QStringList r;
        QDirIterator it(TempFile(nome), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) r << QDir(TempPath()).relativeFilePath(it.next());
        r.sort();
        return r;
    }
    void Arquivo(const QString &caminho) const
    {
        QFile f(caminho);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }

    TVariavel FTmpAntes{"TMPDIR"}, FLockAntes{"FIREBIRD_LOCK"}, FRuntimeAntes{"XDG_RUNTIME_DIR"};
    std::ostringstream FLog;
    std::shared_ptr<spdlog::logger> FLogAnterior;
};

}  // namespace

// A killed run leaves its folder: a later start removes it, and the folders of runs still alive,
// whatever else carries such a name, and other users' folders stay as they are. A run is told alive by
// the lock it holds on its folder's file, never by its name nor by the id in the folder's name: a run
// under another name (started through a link) keeps its folder, and a folder whose lock nobody holds
// goes though a process of this program now bears the id in its name. A folder whose lock file is
// gone is a live run's all the same while an engine holds its lock files there.
TEST_F(PastaTravasTest, TheFoldersOfRunsThatAreGoneAreRemovedAndNothingElse)
{
    const qint64 morto = PidEncerrado();
    const qint64 vivo = ::getpid();  // this very program, alive
    // Alive, but another program: no run of this one.
    const pid_t outro = ::fork();
    ASSERT_GE(outro, 0);
    if (outro == 0) {
        ::execlp("sleep", "sleep", "60", static_cast<char *>(nullptr));
        ::_exit(127);
    }
    ASSERT_TRUE(QDir().mkpath(TempFile(QStringLiteral("alvo/dentro"))));
    Arquivo(TempFile(QStringLiteral("alvo/guardado")));
    for (const QString &n : {Nome(morto, "abcdef"), Nome(outro, "ghijkl")}) {
        ASSERT_TRUE(QDir().mkpath(Tmp(n + QStringLiteral("/sub"))));
        ::chmod(QFile::encodeName(Tmp(n)).constData(), 0700);
        Arquivo(Tmp(n + QStringLiteral("/fb_lock_1")));
        ASSERT_TRUE(QFile::link(TempFile(QStringLiteral("alvo")), Tmp(n + QStringLiteral("/sub/link"))));
    }
    const QString trava = QString::fromLatin1(PastaTravas::ArquivoDaTrava);
    for (const char *fim : {"mnopqr", "solta0"}) {
        ASSERT_TRUE(QDir().mkpath(Tmp(Nome(vivo, fim))));
        Arquivo(Tmp(Nome(vivo, fim) + QStringLiteral("/fb_lock_1")));
        Arquivo(Tmp(Nome(vivo, fim) + QLatin1Char('/') + trava));
    }
    // Held by this very run; "solta0"'s lock nobody holds.
    const int minha = ::open(QFile::encodeName(Tmp(Nome(vivo, "mnopqr") + QLatin1Char('/') + trava)).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(minha, 0);
    ASSERT_EQ(::flock(minha, LOCK_EX), 0);
    // A live run under another name, and one killed under it.
    const QString outroNome = Tmp(Nome(morto, "tarvon")), mortoNome = Tmp(Nome(vivo, "morto0"));
    for (const QString &p : {outroNome, mortoNome}) {
        ASSERT_TRUE(QDir().mkpath(p));
        Arquivo(p + QStringLiteral("/fb_lock_1"));
        Arquivo(p + QLatin1Char('/') + trava);
    }
    const pid_t tarvondo = RunTravando(outroNome, "tarvondo"), matado = RunTravando(mortoNome, "tarvondo");
    ASSERT_GT(tarvondo, 0);
    ASSERT_GT(matado, 0);
    Matar(matado);
    // A live run whose lock file a cleaner of old files removed: its engine still holds its own lock
    // files there, shared, as the embedded engine does for as long as it runs.
    const QString semTrava = Tmp(Nome(vivo, "limpa0"));
    const char motorTrava[] = "fb_lock_00fe0000000000003322a70000000000";
    ASSERT_TRUE(QDir().mkpath(semTrava));
    for (const char *f : {motorTrava, "fb12_trace", "fb_init", PastaTravas::ArquivoDaTrava})
        Arquivo(semTrava + QLatin1Char('/') + QString::fromLatin1(f));
    const pid_t motor = RunTravando(semTrava, "tarvondo", motorTrava, LOCK_SH);
    ASSERT_GT(motor, 0);
    ASSERT_TRUE(QFile::remove(semTrava + QLatin1Char('/') + trava));
    // Folders being made, not yet holding their lock: one of a process that is gone, one of a live one.
    const QString nascente = QString::fromLatin1(PastaTravas::Prefixo) + QStringLiteral("nova-");
    ASSERT_TRUE(QDir().mkpath(Tmp(nascente + QString::number(morto) + QStringLiteral("-abcdef"))));
    ASSERT_TRUE(QDir().mkpath(Tmp(nascente + QString::number(vivo) + QStringLiteral("-abcdef"))));
    ASSERT_TRUE(QFile::link(TempFile(QStringLiteral("alvo")), Tmp(Nome(morto, "link00"))));
    Arquivo(Tmp(Nome(morto, "arquiv")));
    ASSERT_TRUE(QDir().mkpath(Tmp(QString::fromLatin1(PastaTravas::Prefixo) + QStringLiteral("stuvwx"))));
    ASSERT_TRUE(QDir().mkpath(Tmp(QStringLiteral("outra-coisa-") + QString::number(morto) + QStringLiteral("-abcdef"))));
    if (::geteuid() == 0) {
        // Another user's: root gives one away.
        const QString alheia = Tmp(Nome(morto, "alheia"));
        ASSERT_TRUE(QDir().mkpath(alheia));
        Arquivo(alheia + QStringLiteral("/dela"));
        for (const QString &c : {alheia + QStringLiteral("/dela"), alheia})
            ASSERT_EQ(::chown(QFile::encodeName(c).constData(), 65534, 65534), 0);
    }
    QStringList esperadas = Entradas(QStringLiteral("tmp"));
    const QStringList idas = {Nome(morto, "abcdef"), Nome(outro, "ghijkl"), Nome(vivo, "solta0"), Nome(vivo, "morto0"),
                              nascente + QString::number(morto) + QStringLiteral("-abcdef")};
    for (const QString &n : idas)
        for (const QString &e : QStringList(esperadas))
            if (e == QStringLiteral("tmp/") + n || e.startsWith(QStringLiteral("tmp/") + n + QLatin1Char('/'))) esperadas.removeAll(e);
    const QStringList alvo = Entradas(QStringLiteral("alvo"));

    PastaTravas::RemoverDeExecucoesEncerradas();
    EXPECT_EQ(Entradas(QStringLiteral("tmp")), esperadas);
    EXPECT_EQ(Entradas(QStringLiteral("alvo")), alvo);
    for (const QString &n : idas)
        EXPECT_NE(FLog.str().find(Tmp(n).toStdString() + " de uma execução encerrada removida."), std::string::npos) << FLog.str();
    // Once killed, the run under another name and the one without its lock file leave their folders
    // to the next start.
    Matar(tarvondo);
    Matar(motor);
    PastaTravas::RemoverDeExecucoesEncerradas();
    for (const QString &n : {Nome(morto, "tarvon"), Nome(vivo, "limpa0")}) {
        esperadas.removeAll(QStringLiteral("tmp/") + n);
        for (const QString &e : QStringList(esperadas))
            if (e.startsWith(QStringLiteral("tmp/") + n + QLatin1Char('/'))) esperadas.removeAll(e);
    }
    EXPECT_EQ(Entradas(QStringLiteral("tmp")), esperadas);
    ::close(minha);
    Matar(outro);
}

// The environment may name the lock folder: it counts only when it is a folder of the user's own
// and not one made for a run (another's, or one that is gone and whose known name someone else has
// taken). Otherwise the start chooses one of its own, and the programs it starts never get it.
TEST_F(PastaTravasTest, AFolderNamedByTheEnvironmentCountsOnlyWhenItIsTheUsersOwn)
{
    struct Caso {
        const char *Nome;
        std::function<QString()> Preparar;  // the folder the environment names
        bool Aceita;
        bool Raiz;  // another user's folder: only root can give one away
        Os::TEntrada Depois;  // what stands at the name afterwards
    };
    const QString run = TempFile(QStringLiteral("run"));
    int travaViva = -1;
    const Caso casos[] = {
        {"a folder of the user's own", [this] {
             const QString p = TempFile(QStringLiteral("propria"));
             QDir().mkpath(p);
             ::chmod(QFile::encodeName(p).constData(), 0700);
             return p;
         }, true, false, Os::TEntrada::Pasta},
        {"a removed run's folder, a link to a folder open to all at its name", [this] {
             QDir().mkpath(TempFile(QStringLiteral("alvo")));
             ::chmod(QFile::encodeName(TempFile(QStringLiteral("alvo"))).constData(), 0777);
             const QString p = Tmp(Nome(PidEncerrado(), "abcdef"));
             QFile::link(TempFile(QStringLiteral("alvo")), p);
             return p;
         }, false, false, Os::TEntrada::Link},
        {"a removed run's folder, a folder of the user's at its name", [this] {
             const QString p = Tmp(Nome(PidEncerrado(), "abcdef"));
             QDir().mkpath(p);
             ::chmod(QFile::encodeName(p).constData(), 0700);
             return p;
         }, false, false, Os::TEntrada::Nada},
        {"a removed run's folder, nothing at its name", [this] { return Tmp(Nome(PidEncerrado(), "abcdef")); }, false, false, Os::TEntrada::Nada},
        {"a live run's folder", [this, &travaViva] {
             const QString p = Tmp(Nome(::getpid(), "abcdef"));
             QDir().mkpath(p);
             ::chmod(QFile::encodeName(p).constData(), 0700);
             Arquivo(p + QLatin1Char('/') + QString::fromLatin1(PastaTravas::ArquivoDaTrava));
             // The run holds its lock.
             travaViva = ::open(QFile::encodeName(p + QLatin1Char('/') + QString::fromLatin1(PastaTravas::ArquivoDaTrava)).constData(),
                                O_RDONLY | O_CLOEXEC);
             EXPECT_EQ(::flock(travaViva, LOCK_EX), 0);
             return p;
         }, false, false, Os::TEntrada::Pasta},
        {"a folder of the user's open to all", [this] {
             const QString p = TempFile(QStringLiteral("aberta"));
             QDir().mkpath(p);
             ::chmod(QFile::encodeName(p).constData(), 0777);
             return p;
         }, false, false, Os::TEntrada::Pasta},
        {"a removed run's folder, another user's folder at its name", [this] {
             const QString p = Tmp(Nome(PidEncerrado(), "abcdef"));
             QDir().mkpath(p);
             ::chmod(QFile::encodeName(p).constData(), 0777);
             EXPECT_EQ(::chown(QFile::encodeName(p).constData(), 65534, 65534), 0);
             return p;
         }, false, true, Os::TEntrada::Pasta},
    };
    for (const Caso &c : casos) TestLinha::Rodar(c.Nome, [&] {
        if (c.Raiz && ::geteuid() != 0) {
            std::printf("[  NOTE    ] row \"%s\" left out: only root can give a folder to another user\n", c.Nome);
            return;
        }
        for (const char *p : {"tmp", "alvo", "propria", "aberta", "run"}) QDir(TempFile(QString::fromLatin1(p))).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(TempFile(QStringLiteral("tmp"))));
        ::chmod(QFile::encodeName(TempFile(QStringLiteral("tmp"))).constData(), 01777);
        ASSERT_TRUE(QDir().mkpath(run));
        ::chmod(QFile::encodeName(run).constData(), 0700);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(run));
        FLog.str({});
        const QString herdada = c.Preparar();
        qputenv("FIREBIRD_LOCK", QFile::encodeName(herdada));
        const QStringList alvo = Entradas(QStringLiteral("alvo"));

        const QString feitaParaExecucao = PastaTravas::Escolher();
        EXPECT_EQ(feitaParaExecucao, QString());
        const QString usada = qEnvironmentVariable("FIREBIRD_LOCK");
        if (c.Aceita) {
            EXPECT_EQ(usada, herdada);
            EXPECT_EQ(FLog.str(), "");
            return;
        }
        EXPECT_EQ(usada, run + QStringLiteral("/App.Tarvondo/firebird"));
        EXPECT_NE(FLog.str().find("Pasta das travas do banco de dados \"" + herdada.toStdString() + "\" recusada"), std::string::npos)
            << FLog.str();
        EXPECT_EQ(Entradas(QStringLiteral("alvo")), alvo);
        EXPECT_EQ(Os::Entrada(herdada), c.Depois);
        // Chosen here: this run's alone.
        EXPECT_FALSE(Os::AmbienteDosProgramas().contains(QStringLiteral("FIREBIRD_LOCK")));
        if (travaViva >= 0) ::close(std::exchange(travaViva, -1));
    });
}

// With no folder of the user's own, one is made new for the run, with the run's id in its name; the
// programs the run starts never get it.
TEST_F(PastaTravasTest, WithNoFolderOfTheUsersOwnOneIsMadeForTheRun)
{
    qunsetenv("FIREBIRD_LOCK");
    // The runtime folder a file, as is its stand-in and the cache folder's place.
    Arquivo(TempFile(QStringLiteral("arquivo")));
    TVariavel home{"HOME"}, cache{"XDG_CACHE_HOME"};
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(TempFile(QStringLiteral("arquivo"))));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(TempFile(QStringLiteral("arquivo/cache"))));
    qputenv("HOME", QFile::encodeName(TempFile(QStringLiteral("arquivo/home"))));
    const passwd *pw = ::getpwuid(::geteuid());
    ASSERT_NE(pw, nullptr);
    Arquivo(Tmp(QStringLiteral("runtime-") + QString::fromLocal8Bit(pw->pw_name)));

    const QString feita = PastaTravas::Escolher();
    ASSERT_FALSE(feita.isEmpty()) << FLog.str();
    EXPECT_EQ(qEnvironmentVariable("FIREBIRD_LOCK"), feita);
    EXPECT_TRUE(QFileInfo(feita).fileName().startsWith(QString::fromLatin1(PastaTravas::Prefixo) + QString::number(::getpid()) + QLatin1Char('-')))
        << feita.toStdString();
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(feita).constData(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_uid, ::geteuid());
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    EXPECT_FALSE(Os::AmbienteDosProgramas().contains(QStringLiteral("FIREBIRD_LOCK")));
    // The run holds the lock on the folder's file, which a program it starts never gets.
    const QByteArray trava = QFile::encodeName(feita + QLatin1Char('/') + QString::fromLatin1(PastaTravas::ArquivoDaTrava));
    const int fd = ::open(trava.constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_NE(::flock(fd, LOCK_EX | LOCK_NB), 0);
    ::close(fd);
    pid_t filho = 0;
    const char *args[] = {"sleep", "60", nullptr};
    ASSERT_EQ(::posix_spawnp(&filho, "sleep", nullptr, nullptr, const_cast<char *const *>(args), environ), 0);
    QDirIterator fds(QStringLiteral("/proc/%1/fd").arg(filho), QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    while (fds.hasNext()) EXPECT_NE(QFileInfo(fds.next()).symLinkTarget(), QFile::decodeName(trava));
    Matar(filho);
    // A later start leaves it while this run is alive.
    PastaTravas::RemoverDeExecucoesEncerradas();
    EXPECT_EQ(Os::Entrada(feita), Os::TEntrada::Pasta);
    { const PastaTravas::TPastaDaExecucao daExecucao(feita); }
    EXPECT_EQ(Os::Entrada(feita), Os::TEntrada::Nada);
}

// The program may end quickly, past every destructor (std::quick_exit), while a thread still waits
// on a server: the folder made for the run goes all the same, with what the engine put in it.
TEST_F(PastaTravasTest, TheFolderMadeForTheRunGoesAlsoOnAQuickEnd)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The ending process runs this test again up to the end: it takes the folder made here.
    if (!qEnvironmentVariableIsSet("TV_PASTA_FIM_RAPIDO")) {
        const QString pasta = Tmp(Nome(::getpid(), "rapido"));
        ASSERT_TRUE(QDir().mkpath(pasta + QStringLiteral("/sub")));
        Arquivo(pasta + QStringLiteral("/fb_lock_1"));
        qputenv("TV_PASTA_FIM_RAPIDO", QFile::encodeName(pasta));
    }
    const QString pasta = qEnvironmentVariable("TV_PASTA_FIM_RAPIDO");
    EXPECT_EXIT(
        {
            // The ending process's own folders would stay: nothing removes them on a quick end.
            QDir(TempPath()).removeRecursively();
            QDir(qEnvironmentVariable("HOME")).removeRecursively();
            const PastaTravas::TPastaDaExecucao daExecucao(pasta);
            std::quick_exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    qunsetenv("TV_PASTA_FIM_RAPIDO");
    EXPECT_EQ(Os::Entrada(pasta), Os::TEntrada::Nada);
    // And at the end of its life, as usual.
    ASSERT_TRUE(QDir().mkpath(pasta));
    {
        const PastaTravas::TPastaDaExecucao daExecucao(pasta);
        EXPECT_EQ(Os::Entrada(pasta), Os::TEntrada::Pasta);
    }
    EXPECT_EQ(Os::Entrada(pasta), Os::TEntrada::Nada);
}
