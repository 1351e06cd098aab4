// The starts' lock file beside shared data: what stands at its name, the lock of the process with its
// holders, and a lock of another process's on the file, told as a start's or as another program's.
#include "Os.ArquivoTrava.h"
#include "ProcessoDeTeste.h"
#include "Os.Entradas.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <QTemporaryDir>
#include <grp.h>
#include <pwd.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The umask of the test for as long as the object lives.
class TUmask {
public:
    explicit TUmask(mode_t m) : FAntes(::umask(m)) {}
    ~TUmask() { ::umask(FAntes); }

private:
    mode_t FAntes;
};

// An empty file of the user's with the mode, whatever the umask.
void Vazio(const QByteArray &caminho, mode_t modo)
{
    const int fd = ::open(caminho.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0) << std::strerror(errno);
    ::close(fd);
    ASSERT_EQ(::chmod(caminho.constData(), modo), 0);
}

// A folder shared by the starts (spaces and accents in its path), and the lock file's name in it.
class ArquivoTravaTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        ASSERT_TRUE(QDir().mkpath(Pasta));
        Byte = Os::ByteDaTrava(Pasta);
    }
    void TearDown() override
    {
        // a test that failed half way lets go of what it took
        while (Os::TravaDoProcesso(Nome)) Os::SoltaTravaExclusiva();
        TempDirTest::TearDown();
    }
    Os::TTomada Toma() const { return Os::TomaTravaExclusiva(Nome, Byte, Pasta); }
    // Whether a start's look (another open file of this process) finds the byte locked.
    bool Travado() const
    {
        const int fd = ::open(Nome.constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return false;
        const bool travado = !Os::TravaFaixa(fd, F_RDLCK, Byte, 1);
        ::close(fd);
        return travado;
    }
    const QString Pasta = TempFile(QStringLiteral("Área de Trabalho/dados 'do' ERP"));
    const QString Arquivo = Pasta + QStringLiteral("/ERPCRIACAO.LCK");
    const QByteArray Nome = QFile::encodeName(Arquivo);
    const QString Alvo = TempFile(QStringLiteral("alvo"));
    off_t Byte = 0;
};

struct stat Estado(const QString &caminho)
{
    struct stat st{};
    EXPECT_EQ(::lstat(QFile::encodeName(caminho).constData(), &st), 0) << caminho.toStdString();
    return st;
}

// ---------------------------------------------------------------------------------------------
// What stands at the lock file's name before the start: nothing (the file is made its owner's and
// the folder's group's, whatever the umask), a file of this user's open to others (closed to them),
// or anything but a plain file of one name, which is refused and left as it is, never anything it
// leads to touched.
struct TNoNome {
    const char *Nome;
    mode_t Umask;
    std::function<void(const QByteArray &arquivo, const QByteArray &alvo)> Poe;
    Os::TTrava Trava;
    int Erro;
    Os::TEntrada Fica;         // what stands at the name afterwards
    bool AlvoIntacto = false;  // the file `Alvo` (0606, empty) stays so, or, where none was made, none is
};

void PrintTo(const TNoNome &c, std::ostream *os) { *os << c.Nome; }

class ArquivoTravaNoNome : public ArquivoTravaTest, public testing::WithParamInterface<TNoNome> {};

void Nada(const QByteArray &, const QByteArray &) {}
void ArquivoAberto(const QByteArray &arquivo, const QByteArray &) { Vazio(arquivo, 0666); }
void Ligacao(const QByteArray &arquivo, const QByteArray &alvo)
{
    ASSERT_NO_FATAL_FAILURE(Vazio(alvo, 0606));
    ASSERT_EQ(::symlink(alvo.constData(), arquivo.constData()), 0);
}
void LigacaoPendente(const QByteArray &arquivo, const QByteArray &alvo) { ASSERT_EQ(::symlink(alvo.constData(), arquivo.constData()), 0); }
void PastaNoNome(const QByteArray &arquivo, const QByteArray &) { ASSERT_EQ(::mkdir(arquivo.constData(), 0770), 0); }
void Fifo(const QByteArray &arquivo, const QByteArray &)
{
    ASSERT_EQ(::mkfifo(arquivo.constData(), 0600), 0);
    ASSERT_EQ(::chmod(arquivo.constData(), 0660), 0);
}
void SegundoNome(const QByteArray &arquivo, const QByteArray &alvo)
{
    ASSERT_NO_FATAL_FAILURE(Vazio(alvo, 0606));
    ASSERT_EQ(::link(alvo.constData(), arquivo.constData()), 0);
}

TEST_P(ArquivoTravaNoNome, OnlyAPlainFileOfOneNameIsTakenAndAFileMadeIsTheOwnersAndTheFoldersGroups)
{
    const TNoNome &c = GetParam();
    ASSERT_NO_FATAL_FAILURE(c.Poe(Nome, QFile::encodeName(Alvo)));
    const bool alvoAntes = QFileInfo::exists(Alvo);
    Os::TTomada r;
    {
        const TUmask umask(c.Umask);
        r = Toma();
    }
    EXPECT_EQ(r.Trava, c.Trava);
    EXPECT_EQ(r.Sem.Erro, c.Erro) << std::strerror(r.Sem.Erro);
    EXPECT_FALSE(r.Sem.AbertoAOutros);
    EXPECT_EQ(Os::Entrada(Arquivo), c.Fica);
    if (c.AlvoIntacto) {
        EXPECT_EQ(QFileInfo::exists(Alvo), alvoAntes);
        if (alvoAntes) {
            const struct stat alvo = Estado(Alvo);
            EXPECT_EQ(alvo.st_mode & 07777, mode_t(0606)) << std::oct << alvo.st_mode;
            EXPECT_EQ(alvo.st_size, 0);
        }
    }
    if (c.Trava == Os::TTrava::Tomada) {
        const struct stat st = Estado(Arquivo), pasta = Estado(Pasta);
        EXPECT_EQ(st.st_mode & 07777, mode_t(0660)) << std::oct << st.st_mode;
        EXPECT_EQ(st.st_gid, pasta.st_gid);
        EXPECT_EQ(st.st_size, 0);
        EXPECT_TRUE(Os::TravaDoProcesso(Nome));
        EXPECT_TRUE(Travado());
        Os::SoltaTravaExclusiva();
        EXPECT_FALSE(Travado());
    }
    EXPECT_FALSE(Os::TravaDoProcesso(Nome));
}

INSTANTIATE_TEST_SUITE_P(
    Casos, ArquivoTravaNoNome,
    testing::Values(TNoNome{"NothingUnderUmask077", 077, Nada, Os::TTrava::Tomada, 0, Os::TEntrada::Arquivo},
                    TNoNome{"NothingUnderUmask002", 002, Nada, Os::TTrava::Tomada, 0, Os::TEntrada::Arquivo},
                    TNoNome{"AFileOfTheUsersOpenToOthers", 022, ArquivoAberto, Os::TTrava::Tomada, 0, Os::TEntrada::Arquivo},
                    TNoNome{"ALinkToAFileOfTheUsers", 022, Ligacao, Os::TTrava::SemTrava, ELOOP, Os::TEntrada::Link, true},
                    TNoNome{"ADanglingLink", 022, LigacaoPendente, Os::TTrava::SemTrava, ELOOP, Os::TEntrada::Link, true},
                    TNoNome{"AFolder", 022, PastaNoNome, Os::TTrava::SemTrava, EISDIR, Os::TEntrada::Pasta},
                    TNoNome{"AFifo", 022, Fifo, Os::TTrava::SemTrava, 0, Os::TEntrada::Outra},
                    TNoNome{"ASecondNameOfAFileOfTheUsers", 022, SegundoNome, Os::TTrava::SemTrava, 0, Os::TEntrada::Arquivo,
                            true}),
    [](const testing::TestParamInfo<TNoNome> &i) { return std::string(i.param.Nome); });

// ---------------------------------------------------------------------------------------------
// Another account's file at the name, or a folder of a group this user's files are not of (without
// the setgid bit): only root can give them away. A file made takes the folder's group; another
// account's file that others may open is refused and left as it is (not this user's to close), and
// one closed to others is taken as it is.
struct TOutraConta {
    const char *Nome;
    mode_t Modo;  // of another account's file at the name; 0: none, the folder of another group
    Os::TTrava Trava;
};

void PrintTo(const TOutraConta &c, std::ostream *os) { *os << c.Nome; }

class ArquivoTravaDeOutraConta : public ArquivoTravaTest, public testing::WithParamInterface<TOutraConta> {};

constexpr uid_t Ninguem = 65534;

TEST_P(ArquivoTravaDeOutraConta, AnotherAccountsFileIsTakenOnlyClosedToOthersAndAFileMadeTakesTheFoldersGroup)
{
    if (::geteuid() != 0) GTEST_SKIP() << "only root can give a file or a folder to another account or group";
    const TOutraConta &c = GetParam();
    if (c.Modo == 0) {
        ASSERT_EQ(::chown(QFile::encodeName(Pasta).constData(), uid_t(-1), Ninguem), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(Pasta).constData(), 0770), 0);
    } else {
        ASSERT_NO_FATAL_FAILURE(Vazio(Nome, c.Modo));
        ASSERT_EQ(::chown(Nome.constData(), Ninguem, Ninguem), 0);
    }
    Os::TTomada r;
    {
        const TUmask umask(077);
        r = Toma();
    }
    EXPECT_EQ(r.Trava, c.Trava);
    EXPECT_EQ(r.Sem.Erro, 0);
    EXPECT_EQ(r.Sem.AbertoAOutros, c.Trava == Os::TTrava::SemTrava);
    const struct stat st = Estado(Arquivo);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_gid, gid_t(Ninguem));
    EXPECT_EQ(st.st_uid, c.Modo == 0 ? ::geteuid() : Ninguem);
    EXPECT_EQ(st.st_mode & 07777, c.Modo == 0 ? mode_t(0660) : c.Modo) << std::oct << st.st_mode;
    EXPECT_EQ(Travado(), c.Trava == Os::TTrava::Tomada);
    if (r.Trava == Os::TTrava::Tomada) Os::SoltaTravaExclusiva();
}

INSTANTIATE_TEST_SUITE_P(Casos, ArquivoTravaDeOutraConta,
                         testing::Values(TOutraConta{"AFileMadeInAFolderOfAnotherGroup", 0, Os::TTrava::Tomada},
                                         TOutraConta{"AnotherAccountsFileOthersMayOpen", 0666, Os::TTrava::SemTrava},
                                         TOutraConta{"AnotherAccountsFileClosedToOthers", 0660, Os::TTrava::Tomada}),
                         [](const testing::TestParamInfo<TOutraConta> &i) { return std::string(i.param.Nome); });

// ---------------------------------------------------------------------------------------------
// The lock is one open file for the whole process: taken again, it counts one more holder and is
// never met as another start's; it goes with the last holder. Another installation's lock taken by
// the process lets go of the one it held before.
TEST_F(ArquivoTravaTest, TheProcessHoldsOneLockCountingItsHoldersAndLetsGoWithTheLast)
{
    ASSERT_EQ(Toma().Trava, Os::TTrava::Tomada);
    ASSERT_EQ(Toma().Trava, Os::TTrava::Tomada);
    EXPECT_TRUE(Travado());
    Os::SoltaTravaExclusiva();
    EXPECT_TRUE(Os::TravaDoProcesso(Nome));
    EXPECT_TRUE(Travado());
    Os::SoltaTravaExclusiva();
    EXPECT_FALSE(Os::TravaDoProcesso(Nome));
    EXPECT_FALSE(Travado());
    // nothing held: letting go once more changes nothing
    Os::SoltaTravaExclusiva();
    ASSERT_EQ(Toma().Trava, Os::TTrava::Tomada);
    EXPECT_TRUE(Travado());

    const QString outraPasta = TempFile(QStringLiteral("outra instalação"));
    ASSERT_TRUE(QDir().mkpath(outraPasta));
    const QByteArray outro = QFile::encodeName(outraPasta + QStringLiteral("/ERPCRIACAO.LCK"));
    ASSERT_EQ(Os::TomaTravaExclusiva(outro, Os::ByteDaTrava(outraPasta), outraPasta).Trava, Os::TTrava::Tomada);
    EXPECT_FALSE(Os::TravaDoProcesso(Nome));
    EXPECT_FALSE(Travado());
    EXPECT_TRUE(Os::TravaDoProcesso(outro));
    Os::SoltaTravaExclusiva();
    EXPECT_FALSE(Os::TravaDoProcesso(outro));
}

// ---------------------------------------------------------------------------------------------
using TOutroProcesso = TesteProcessos::TTravaDeOutro;

// A lock of another process's on the lock file, met by a start that would take it and by one that
// only looks (before): on the starts' byte alone it is another start's, even on a file removed from
// the folder while it was held (the next start makes a new one, and the kernel's list still shows
// that lock); over the whole file it is another program's, told with its process where the kernel
// tells it (a POSIX lock's), never taken for a start's nor for none.
struct TLockDeOutro {
    const char *Nome;
    enum { Ofd, OfdRemovido, Lockf, OfdInteiro } Como;
    Os::TTrava Trava;
    bool OlhaDeInicio;
};

void PrintTo(const TLockDeOutro &c, std::ostream *os) { *os << c.Nome; }

class ArquivoTravaDeOutroProcesso : public ArquivoTravaTest, public testing::WithParamInterface<TLockDeOutro> {};

TEST_P(ArquivoTravaDeOutroProcesso, AStartsLockIsToldFromAnotherProgramsOne)
{
    const TLockDeOutro &c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Vazio(Nome, 0660));
    TOutroProcesso outro;
    switch (c.Como) {
    case TLockDeOutro::Ofd:
    case TLockDeOutro::OfdRemovido:
        ASSERT_TRUE(outro.Trava(Nome, TOutroProcesso::DeArquivoAberto, Byte, 1));
        break;
    case TLockDeOutro::Lockf:
        ASSERT_TRUE(outro.Trava(Nome, TOutroProcesso::Lockf));
        break;
    case TLockDeOutro::OfdInteiro:
        ASSERT_TRUE(outro.Trava(Nome, TOutroProcesso::DeArquivoAberto));
        break;
    }
    if (c.Como == TLockDeOutro::OfdRemovido) {
        ASSERT_TRUE(QFile::remove(Arquivo));
    }

    const Os::TOlhada olhada = Os::OlhaTrava(Nome, Byte, Pasta);
    EXPECT_EQ(olhada.DeInicio, c.OlhaDeInicio);
    EXPECT_EQ(olhada.Fd, -1);
    if (olhada.Fd >= 0) ::close(olhada.Fd);
    if (c.Como == TLockDeOutro::OfdRemovido) {
        EXPECT_EQ(Os::Entrada(Arquivo), Os::TEntrada::Nada);  // a look makes nothing
    }

    const Os::TTomada r = Toma();
    EXPECT_EQ(r.Trava, c.Trava);
    EXPECT_FALSE(Os::TravaDoProcesso(Nome));
    if (c.Trava == Os::TTrava::Alheia) {
        EXPECT_EQ(r.NoCaminho.Tipo, F_WRLCK);
        EXPECT_EQ(r.NoCaminho.Inicio, 0);
        EXPECT_EQ(r.NoCaminho.Tamanho, 0);
        EXPECT_EQ(r.NoCaminho.Pid, c.Como == TLockDeOutro::Lockf ? outro.Pid() : pid_t(-1));
    }
    if (c.Como == TLockDeOutro::OfdRemovido) {
        // made anew at the name, and let go
        EXPECT_EQ(Os::Entrada(Arquivo), Os::TEntrada::Arquivo);
        EXPECT_FALSE(Travado());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Casos, ArquivoTravaDeOutroProcesso,
    testing::Values(TLockDeOutro{"AStartsLockOnTheByte", TLockDeOutro::Ofd, Os::TTrava::Ocupada, true},
                    TLockDeOutro{"AStartsLockOnAFileRemovedFromTheFolder", TLockDeOutro::OfdRemovido, Os::TTrava::Ocupada, false},
                    TLockDeOutro{"AnotherProgramsPosixLockOfTheWholeFile", TLockDeOutro::Lockf, Os::TTrava::Alheia, false},
                    TLockDeOutro{"AnotherProgramsOpenFileLockOfTheWholeFile", TLockDeOutro::OfdInteiro, Os::TTrava::Alheia, false}),
    [](const testing::TestParamInfo<TLockDeOutro> &i) { return std::string(i.param.Nome); });

// Where the kernel's list of locks cannot be read (the account's view of /proc/locks closed to it, as
// a hardened system may have it), a start's lock on a lock file removed from the folder while it was
// held cannot be seen: the take is refused as not told (Incerta), never taken for a free lock, and
// nothing is held. The same take with the list readable sees that start's lock.
TEST(ArquivoTravaSemLista, WhereTheListOfLocksCannotBeReadALockOnARemovedFileIsNeverTakenForFree)
{
    if (::geteuid() != 0) GTEST_SKIP() << "only root can close /proc/locks to an account in a mount namespace of its own";
    constexpr uid_t ninguem = 65534;
    // On disk, the folder the account's own, and a file only root may read to put over /proc/locks.
    QTemporaryDir raiz(QStringLiteral("/var/tmp/tv-trava-lista-XXXXXX"));
    ASSERT_TRUE(raiz.isValid());
    ASSERT_EQ(::chmod(QFile::encodeName(raiz.path()).constData(), 0711), 0);
    const QString pasta = raiz.path() + QStringLiteral("/dados do ERP");
    const QByteArray dados = QFile::encodeName(pasta);
    ASSERT_EQ(::mkdir(dados.constData(), 0700), 0);
    ASSERT_EQ(::chown(dados.constData(), ninguem, ninguem), 0);
    const QByteArray nome = QFile::encodeName(pasta + QStringLiteral("/ERPCRIACAO.LCK"));
    const QByteArray fechada = QFile::encodeName(raiz.path() + QStringLiteral("/locks"));
    ASSERT_NO_FATAL_FAILURE(Vazio(fechada, 0600));
    const off_t byte = Os::ByteDaTrava(pasta);
    // another start holds the lock, and its file is removed from the folder
    ASSERT_NO_FATAL_FAILURE(Vazio(nome, 0660));
    TOutroProcesso outro;
    ASSERT_TRUE(outro.Trava(nome, TOutroProcesso::DeArquivoAberto, byte, 1));
    ASSERT_TRUE(QFile::remove(QFile::decodeName(nome)));

    for (const bool legivel : {false, true}) {
        TesteProcessos::TProcesso conta([&] {
            if (!legivel && (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                             ::mount(fechada.constData(), "/proc/locks", nullptr, MS_BIND, nullptr) != 0))
                return -1;
            if (::setgroups(0, nullptr) != 0 || ::setgid(ninguem) != 0 || ::setuid(ninguem) != 0) return -2;
            if (!legivel && ::open("/proc/locks", O_RDONLY | O_CLOEXEC) >= 0) return -3;
            const Os::TTomada r = Os::TomaTravaExclusiva(nome, byte, pasta);
            // nothing held afterwards: another open file of the account's takes the byte where none is
            const int fd = ::open(nome.constData(), O_RDWR | O_CLOEXEC);
            const bool livre = fd >= 0 && Os::TravaFaixa(fd, F_WRLCK, byte, 1);
            return int(r.Trava) * 2 + (livre ? 1 : 0);
        });
        ASSERT_GE(conta.Resposta, 0) << "the account's process could not be set up: " << conta.Resposta;
        EXPECT_EQ(conta.Resposta / 2, int(legivel ? Os::TTrava::Ocupada : Os::TTrava::Incerta)) << legivel;
        EXPECT_EQ(conta.Resposta % 2, 1) << legivel;
    }
}

// A lock file another account left with a group the folder no longer has (the folder given another
// group, or the group's number changed with groupmod -g), which this user may not open: it holds
// nothing, and what the program makes in the folder follows the folder. A person of the folder's group
// takes the lock on a new file of their own and the folder's group in its place; one outside that group
// leaves it as it is. A start that holds the old file is still told as holding the lock.
struct TTravaDeOutroGrupo {
    const char *Nome;
    bool NoGrupo;  // the person is in the folder's group
    bool Presa;    // another start holds the old file's lock
    Os::TTrava Trava;
};

void PrintTo(const TTravaDeOutroGrupo &c, std::ostream *os) { *os << c.Nome; }

class ArquivoTravaDeOutroGrupo : public testing::TestWithParam<TTravaDeOutroGrupo> {};

TEST_P(ArquivoTravaDeOutroGrupo, ALockFileThatNoLongerHasTheFoldersGroupIsMadeAnewForAPersonOfIt)
{
    if (::geteuid() != 0) GTEST_SKIP() << "only root can give a file to another account and a group";
    const TTravaDeOutroGrupo &c = GetParam();
    constexpr gid_t grupoDaPasta = 65534;
    uid_t pessoa = 47900;
    while (::getpwuid(pessoa)) ++pessoa;
    QTemporaryDir raiz(QStringLiteral("/var/tmp/tv-trava-grupo-XXXXXX"));
    ASSERT_TRUE(raiz.isValid());
    ASSERT_EQ(::chmod(QFile::encodeName(raiz.path()).constData(), 0711), 0);
    const QString pasta = raiz.path() + QStringLiteral("/dados do ERP");
    const QByteArray dados = QFile::encodeName(pasta);
    ASSERT_EQ(::mkdir(dados.constData(), 0700), 0);
    ASSERT_EQ(::chown(dados.constData(), 0, grupoDaPasta), 0);
    ASSERT_EQ(::chmod(dados.constData(), 0770), 0);
    const QByteArray nome = QFile::encodeName(pasta + QStringLiteral("/ERPCRIACAO.LCK"));
    // the first person's, of the folder's group before it changed
    ASSERT_NO_FATAL_FAILURE(Vazio(nome, 0660));
    ASSERT_EQ(::chown(nome.constData(), pessoa + 1, pessoa + 1), 0);
    const struct stat antes = Estado(QFile::decodeName(nome));
    const off_t byte = Os::ByteDaTrava(pasta);
    TOutroProcesso outro;
    if (c.Presa) {
        ASSERT_TRUE(outro.Trava(nome, TOutroProcesso::DeArquivoAberto, byte, 1));
    }
    TesteProcessos::TProcesso conta([&] {
        const gid_t grupos[] = {c.NoGrupo ? grupoDaPasta : gid_t(pessoa)};
        if (::setgroups(1, grupos) != 0 || ::setgid(pessoa) != 0 || ::setuid(pessoa) != 0) return -2;
        const Os::TTomada r = Os::TomaTravaExclusiva(nome, byte, pasta);
        return int(r.Trava) * 1000 + r.Sem.Erro;
    });
    ASSERT_GE(conta.Resposta, 0) << "the person's process could not be set up: " << conta.Resposta;
    EXPECT_EQ(conta.Resposta / 1000, int(c.Trava));
    EXPECT_EQ(conta.Resposta % 1000, c.Trava == Os::TTrava::SemTrava ? EACCES : 0);
    const struct stat depois = Estado(QFile::decodeName(nome));
    EXPECT_TRUE(S_ISREG(depois.st_mode));
    if (c.NoGrupo) {
        EXPECT_NE(depois.st_ino, antes.st_ino);
        EXPECT_EQ(depois.st_uid, pessoa);
        EXPECT_EQ(depois.st_gid, grupoDaPasta);
        EXPECT_EQ(depois.st_mode & 07777, mode_t(0660)) << std::oct << depois.st_mode;
    } else {
        EXPECT_EQ(depois.st_ino, antes.st_ino);
        EXPECT_EQ(depois.st_uid, pessoa + 1);
    }
    EXPECT_EQ(QDir(pasta).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("ERPCRIACAO.LCK")});
}

INSTANTIATE_TEST_SUITE_P(
    Casos, ArquivoTravaDeOutroGrupo,
    testing::Values(TTravaDeOutroGrupo{"APersonOfTheFoldersGroup", true, false, Os::TTrava::Tomada},
                    TTravaDeOutroGrupo{"APersonOfTheFoldersGroupWhileAnotherStartHoldsTheOldFile", true, true, Os::TTrava::Ocupada},
                    TTravaDeOutroGrupo{"APersonOutsideTheFoldersGroup", false, false, Os::TTrava::SemTrava}),
    [](const testing::TestParamInfo<TTravaDeOutroGrupo> &i) { return std::string(i.param.Nome); });

// A look with nobody holding the lock holds it shared: other looks go on beside it, and a start that
// would take it meanwhile is told a start holds it; with nothing at the name it holds nothing and
// makes nothing.
TEST_F(ArquivoTravaTest, ALookWithNobodyHoldingTheLockHoldsItSharedAndMakesNothing)
{
    Os::TOlhada olhada = Os::OlhaTrava(Nome, Byte, Pasta);
    EXPECT_EQ(olhada.Fd, -1);
    EXPECT_FALSE(olhada.DeInicio);
    EXPECT_EQ(Os::Entrada(Arquivo), Os::TEntrada::Nada);

    ASSERT_NO_FATAL_FAILURE(Vazio(Nome, 0660));
    olhada = Os::OlhaTrava(Nome, Byte, Pasta);
    ASSERT_GE(olhada.Fd, 0);
    EXPECT_FALSE(olhada.DeInicio);
    const Os::TOlhada outra = Os::OlhaTrava(Nome, Byte, Pasta);
    EXPECT_GE(outra.Fd, 0);
    EXPECT_FALSE(outra.DeInicio);
    if (outra.Fd >= 0) ::close(outra.Fd);
    EXPECT_EQ(Toma().Trava, Os::TTrava::Ocupada);
    EXPECT_FALSE(Os::TravaDoProcesso(Nome));
    ::close(olhada.Fd);
    EXPECT_EQ(Toma().Trava, Os::TTrava::Tomada);
    Os::SoltaTravaExclusiva();
}

}  // namespace
