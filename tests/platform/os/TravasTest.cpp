// Record locks of a file as a program tells its own from another program's: the lock in the way,
// with its range and holder, and the kernel's list, where a lock of a file removed from its folder
// still shows.
#include "Os.Entradas.h"
#include "Os.Travas.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <algorithm>
#include <cstring>
#include <vector>
#include <cerrno>
#include <fcntl.h>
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
