// Record locks of a file as a program tells its own from another program's: the lock in the way,
// with its range and holder, and the kernel's list, where a lock of a file removed from its folder
// still shows.
#include "Os.Entradas.h"
#include "Os.Travas.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QThread>
#include <algorithm>
#include <cstring>
#include <ostream>
#include <thread>
#include <vector>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class TravasTest : public TempDirTest {
protected:
    int Abre(const QString &nome)
    {
        const int fd = ::open(QFile::encodeName(TempFile(nome)).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        EXPECT_GE(fd, 0);
        Abertos.push_back(fd);
        return fd;
    }
    void TearDown() override
    {
        for (int fd : Abertos) ::close(fd);
        TempDirTest::TearDown();
    }
    std::vector<int> Abertos;
};

constexpr off_t Byte = off_t(1) << 40;

// One byte far past the content locked by one open file: another open file of the same process
// meets it and is told its range, with no process (a lock of an open file); a POSIX lock of the whole
// file (lockf's) is told with its process and range.
TEST_F(TravasTest, TheLockInTheWayIsToldWithItsRangeAndHolder)
{
    const int a = Abre(QStringLiteral("trava")), b = Abre(QStringLiteral("trava"));
    ASSERT_TRUE(Os::TravaFaixa(a, F_WRLCK, Byte, 1)) << std::strerror(errno);
    EXPECT_FALSE(Os::TravaFaixa(b, F_RDLCK, Byte, 1));
    EXPECT_TRUE(errno == EAGAIN || errno == EACCES) << std::strerror(errno);
    auto vista = Os::TravaNoCaminho(b, F_RDLCK, Byte, 1);
    ASSERT_TRUE(vista.has_value());
    EXPECT_EQ(vista->Tipo, F_WRLCK);
    EXPECT_EQ(vista->Inicio, Byte);
    EXPECT_EQ(vista->Tamanho, 1);
    EXPECT_EQ(vista->Pid, -1);
    // the byte beside it is free
    EXPECT_TRUE(Os::TravaFaixa(b, F_WRLCK, Byte + 1, 1));
    EXPECT_FALSE(Os::TravaNoCaminho(b, F_WRLCK, Byte + 1, 1).has_value());
    ::close(a);
    Abertos.erase(Abertos.begin());
    EXPECT_FALSE(Os::TravaNoCaminho(b, F_WRLCK, Byte, 1).has_value());

    const int c = Abre(QStringLiteral("inteiro")), d = Abre(QStringLiteral("inteiro"));
    ASSERT_EQ(::lockf(c, F_TLOCK, 0), 0) << std::strerror(errno);
    EXPECT_FALSE(Os::TravaFaixa(d, F_RDLCK, Byte, 1));
    vista = Os::TravaNoCaminho(d, F_RDLCK, Byte, 1);
    ASSERT_TRUE(vista.has_value());
    EXPECT_EQ(vista->Pid, ::getpid());
    EXPECT_EQ(vista->Inicio, 0);
    EXPECT_EQ(vista->Tamanho, 0);
    QFile comm(QStringLiteral("/proc/self/comm"));
    ASSERT_TRUE(comm.open(QIODevice::ReadOnly));
    EXPECT_EQ(Os::NomeDoProcesso(vista->Pid), QString::fromLocal8Bit(comm.readAll().trimmed()));
}

// The kernel's list shows the lock by the file's inode and its range, and still shows it once the
// file is removed from its folder.
TEST_F(TravasTest, TheListShowsALockOfAFileRemovedFromItsFolder)
{
    const int a = Abre(QStringLiteral("trava"));
    ASSERT_TRUE(Os::TravaFaixa(a, F_WRLCK, Byte + 7, 1));
    struct stat st{};
    ASSERT_EQ(::fstat(a, &st), 0);
    // Looked at again where the list could not be told whole (other programs' locks came and went
    // all along the read), a bounded number of times.
    const auto achada = [&] {
        std::optional<QList<Os::TTravaListada>> travas;
        for (int vez = 0; vez < 50 && !travas; ++vez) travas = Os::TravasListadas();
        EXPECT_TRUE(travas.has_value());
        if (!travas) return false;
        return std::any_of(travas->cbegin(), travas->cend(), [&](const Os::TTravaListada &t) {
            return t.DeArquivoAberto && t.Escrita && !t.Esperando && t.Pid == -1 && t.Inode == quint64(st.st_ino) &&
                   t.Inicio == Byte + 7 && t.Fim == Byte + 7;
        });
    };
    EXPECT_TRUE(achada());
    ASSERT_TRUE(QFile::remove(TempFile(QStringLiteral("trava"))));
    EXPECT_TRUE(achada());
    ::close(a);
    Abertos.clear();
    EXPECT_FALSE(achada());
}

// Each kind of line the kernel writes in its list, read word by word: the kind, the range (to the end
// of any file: "EOF"), the holder, the device in hexadecimal, and a request waiting on a lock ("->"),
// or on another waiting request, written further in. Each as this process took or asked for it.
struct TLinhaDeTrava {
    const char *Nome;
    enum { Flock, PosixFaixa, OfdAteOFim, Lease, Esperando, EsperandoOutraEspera } Caso;
    bool Posix, DeArquivoAberto, Escrita, EmEspera;
    qint64 Inicio, Fim;
};
void PrintTo(const TLinhaDeTrava &l, std::ostream *os) { *os << l.Nome; }

class LinhaDaLista : public TravasTest, public testing::WithParamInterface<TLinhaDeTrava> {};

TEST_P(LinhaDaLista, EachLineOfTheListIsReadWithAllItsFields)
{
    const TLinhaDeTrava &c = GetParam();
    const QByteArray nome = QFile::encodeName(TempFile(QStringLiteral("linha")));
    const int fd = ::open(nome.constData(), (c.Caso == TLinhaDeTrava::Lease ? O_RDONLY : O_RDWR) | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    Abertos.push_back(fd);
    struct stat st{};
    ASSERT_EQ(::fstat(fd, &st), 0);
    std::vector<std::thread> esperas;
    const auto solta = qScopeGuard([&] {
        ::flock(fd, LOCK_UN);
        for (auto &t : esperas) t.join();
    });
    // another opening of the file, which waits for it as `tipo`
    const auto espera = [&](int tipo) {
        esperas.emplace_back([&nome, tipo] {
            const int outro = ::open(nome.constData(), O_RDWR | O_CLOEXEC);
            ::flock(outro, tipo);
            ::close(outro);
        });
    };
    int aguardadas = 0;
    struct flock l{};
    l.l_whence = SEEK_SET;
    switch (c.Caso) {
    case TLinhaDeTrava::Flock:
        ASSERT_EQ(::flock(fd, LOCK_EX), 0);
        break;
    case TLinhaDeTrava::PosixFaixa:
        l.l_type = F_RDLCK;
        l.l_start = 5;
        l.l_len = 5;
        ASSERT_EQ(::fcntl(fd, F_SETLK, &l), 0) << std::strerror(errno);
        break;
    case TLinhaDeTrava::OfdAteOFim:
        ASSERT_TRUE(Os::TravaFaixa(fd, F_WRLCK, 3, 0));
        break;
    case TLinhaDeTrava::Lease:
        if (::fcntl(fd, F_SETLEASE, F_RDLCK) != 0 && (errno == EINVAL || errno == ENOSYS))
            GTEST_SKIP() << "no leases on this file system: " << std::strerror(errno);
        ASSERT_EQ(::fcntl(fd, F_GETLEASE), F_RDLCK);
        break;
    case TLinhaDeTrava::Esperando:
        ASSERT_EQ(::flock(fd, LOCK_EX), 0);
        espera(LOCK_EX);
        aguardadas = 1;
        break;
    case TLinhaDeTrava::EsperandoOutraEspera:
        // the shared request meets the exclusive one before it, and waits behind it
        ASSERT_EQ(::flock(fd, LOCK_EX), 0);
        espera(LOCK_EX);
        aguardadas = 1;
        break;
    }
    const QByteArray campo = ":" + QByteArray::number(qulonglong(st.st_ino)) + ' ';
    const auto listadas = [&] {
        QFile lista(QStringLiteral("/proc/locks"));
        int n = 0;
        if (lista.open(QIODevice::ReadOnly))
            for (const QByteArray &linha : lista.readAll().split('\n'))
                if (linha.contains("->") && linha.contains(campo)) ++n;
        return n;
    };
    for (QDeadlineTimer prazo(120000); listadas() < aguardadas; QThread::msleep(5))
        ASSERT_FALSE(prazo.hasExpired()) << "the request was never listed as waiting";
    if (c.Caso == TLinhaDeTrava::EsperandoOutraEspera) {
        espera(LOCK_SH);
        for (QDeadlineTimer prazo(120000); listadas() < 2; QThread::msleep(5))
            ASSERT_FALSE(prazo.hasExpired()) << "the second request was never listed as waiting";
    }
    const std::optional<Os::TDispositivoTravas> dispositivo = Os::DispositivoDasTravas(nome, st);
    ASSERT_TRUE(dispositivo.has_value());
    std::optional<QList<Os::TTravaListada>> travas;
    for (int vez = 0; vez < 50 && !travas; ++vez) travas = Os::TravasListadas();
    ASSERT_TRUE(travas.has_value());
    const auto igual = [&](const Os::TTravaListada &t) {
        return t.Inode == quint64(st.st_ino) && t.Maior == dispositivo->Maior && t.Menor == dispositivo->Menor &&
               t.Esperando == c.EmEspera && t.Posix == c.Posix && t.DeArquivoAberto == c.DeArquivoAberto &&
               t.Escrita == c.Escrita && t.Pid == (c.DeArquivoAberto ? -1 : qint64(::getpid())) && t.Inicio == c.Inicio &&
               t.Fim == c.Fim;
    };
    EXPECT_TRUE(std::any_of(travas->cbegin(), travas->cend(), igual));
    std::optional<bool> travado;
    for (int vez = 0; vez < 50 && !travado; ++vez) travado = Os::TravadoNaLista(nome, st);
    EXPECT_EQ(travado, std::optional<bool>(true));
}

INSTANTIATE_TEST_SUITE_P(
    Linhas, LinhaDaLista,
    testing::Values(TLinhaDeTrava{"FlockOfTheWholeFile", TLinhaDeTrava::Flock, false, false, true, false, 0, -1},
                    TLinhaDeTrava{"PosixSharedOnARange", TLinhaDeTrava::PosixFaixa, true, false, false, false, 5, 9},
                    TLinhaDeTrava{"OpenFileLockToTheEnd", TLinhaDeTrava::OfdAteOFim, false, true, true, false, 3, -1},
                    TLinhaDeTrava{"Lease", TLinhaDeTrava::Lease, false, false, false, false, 0, -1},
                    TLinhaDeTrava{"RequestWaitingOnALock", TLinhaDeTrava::Esperando, false, false, true, true, 0, -1},
                    TLinhaDeTrava{"RequestWaitingOnAWaitingRequest", TLinhaDeTrava::EsperandoOutraEspera, false, false, false, true, 0, -1}),
    [](const testing::TestParamInfo<TLinhaDeTrava> &i) { return std::string(i.param.Nome); });

// The first folder on the way that this user may not pass through; none where each one lets them.
TEST_F(TravasTest, TheFirstFolderThatBarsThePassageIsNamed)
{
    const QString dentro = TempFile(QStringLiteral("a/b/c"));
    ASSERT_TRUE(QDir().mkpath(dentro));
    EXPECT_EQ(Os::PastaSemPassagem(dentro), QString());
    EXPECT_EQ(Os::PastaSemPassagem(dentro + QStringLiteral("/que-nao-existe")), QString());
    if (::geteuid() == 0) GTEST_SKIP() << "root passes through any folder";
    ASSERT_EQ(::chmod(QFile::encodeName(TempFile(QStringLiteral("a/b"))).constData(), 0600), 0);
    errno = 0;
    EXPECT_EQ(Os::PastaSemPassagem(dentro), TempFile(QStringLiteral("a/b")));
    EXPECT_EQ(errno, EACCES);
    ASSERT_EQ(::chmod(QFile::encodeName(TempFile(QStringLiteral("a/b"))).constData(), 0700), 0);
}

}  // namespace
