#include "uArquivoAberto.h"
#include <QDeadlineTimer>
#include <QFile>
#include <QScopeGuard>
#include <QThread>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sched.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <thread>
#include <vector>

namespace {

// A file of the folder, open, with its inode.
struct TArquivoTravavel {
    int Fd = -1;
    struct stat St {};
    TArquivoTravavel(const QTemporaryDir &pasta, const QString &nome)
    {
        Fd = ::open(QFile::encodeName(pasta.filePath(nome)).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (Fd >= 0) ::fstat(Fd, &St);
    }
    ~TArquivoTravavel() { Fecha(); }
    void Fecha()
    {
        if (Fd >= 0) ::close(Fd);
        Fd = -1;
    }
    QByteArray Campo() const { return ":" + QByteArray::number(qulonglong(St.st_ino)) + ' '; }
};

}  // namespace

// Whatever kind of lock a process holds on the file is found; an unlocked file is told as such.
TEST(TravaDeArquivo, EachKindOfLockIsFoundAndNoneWhereNoneIsHeld)
{
    QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());
    TArquivoTravavel livre(pasta, QStringLiteral("livre")), flock(pasta, QStringLiteral("flock")), ofd(pasta, QStringLiteral("ofd"));
    ASSERT_GE(livre.Fd, 0);
    ASSERT_EQ(::flock(flock.Fd, LOCK_SH), 0);
    struct flock trava{};
    trava.l_type = F_WRLCK;
    trava.l_whence = SEEK_SET;
    ASSERT_EQ(::fcntl(ofd.Fd, F_OFD_SETLK, &trava), 0);
    EXPECT_EQ(TravadoPorProcesso(livre.St), std::optional<bool>(false));
    EXPECT_EQ(TravadoPorProcesso(flock.St), std::optional<bool>(true));
    EXPECT_EQ(TravadoPorProcesso(ofd.St), std::optional<bool>(true));
}

// A lock with requests waiting on it is listed with a line for each of them: the list is read through
// such records, over several reads, to its end.
TEST(TravaDeArquivo, LocksWithRequestsWaitingOnThemAreReadThroughToTheEnd)
{
    QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());
    TArquivoTravavel alvo(pasta, QStringLiteral("alvo")), livre(pasta, QStringLiteral("livre"));
    ASSERT_EQ(::flock(alvo.Fd, LOCK_EX), 0);
    // Each held here and asked for by a second opening of it, which waits.
    std::vector<std::unique_ptr<TArquivoTravavel>> presas, esperas;
    std::vector<std::thread> esperando;
    for (int i = 0; i < 120; ++i) {
        presas.push_back(std::make_unique<TArquivoTravavel>(pasta, QString::number(i)));
        esperas.push_back(std::make_unique<TArquivoTravavel>(pasta, QString::number(i)));
        ASSERT_EQ(::flock(presas.back()->Fd, LOCK_EX), 0);
    }
    for (const auto &e : esperas) esperando.emplace_back([fd = e->Fd] { ::flock(fd, LOCK_EX); });
    const auto soltaTodas = qScopeGuard([&] {
        for (const auto &p : presas) p->Fecha();
        for (auto &t : esperando) t.join();
    });
    // every request listed as waiting
    for (QDeadlineTimer prazo(120000);;) {
        ASSERT_FALSE(prazo.hasExpired()) << "the second openings' requests were never listed as waiting";
        QFile travas(QStringLiteral("/proc/locks"));
        ASSERT_TRUE(travas.open(QIODevice::ReadOnly));
        int n = 0;
        for (const QByteArray &linha : travas.readAll().split('\n'))
            if (linha.contains("->"))
                for (const auto &p : presas)
                    if (linha.contains(p->Campo())) ++n;
        if (n == int(presas.size())) break;
        QThread::msleep(5);
    }
    EXPECT_EQ(TravadoPorProcesso(alvo.St), std::optional<bool>(true));
    EXPECT_EQ(TravadoPorProcesso(livre.St), std::optional<bool>(false));
}

// The kernel gives its list of locks a page per read, each read going on by position: locks listed
// before the one looked for, let go between two reads, hide it, held all along, from that read on.
// They are let go right after the first read that lists one of them (and so not yet the one looked
// for), and taken again, in the same order, right after the next read, once or five times: each
// time, the list read again from its start comes out the same as before, with the one looked for
// hidden in the same way. It is found all the same; and once it is let go, it is told as not held.
class TravaEscondida : public testing::TestWithParam<int> {};

TEST_P(TravaEscondida, ALockHeldAllAlongIsFoundThoughLocksListedBeforeItAreLetGoWhileTheListIsRead)
{
    const int vezes = GetParam();
    QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());
    // All on one processor: the kernel lists each processor's locks together, the newest first, so
    // the later ones come before the one looked for, and come back to the same places.
    cpu_set_t antes, um;
    ASSERT_EQ(::sched_getaffinity(0, sizeof antes, &antes), 0);
    CPU_ZERO(&um);
    CPU_SET(::sched_getcpu(), &um);
    ASSERT_EQ(::sched_setaffinity(0, sizeof um, &um), 0);
    const auto volta = qScopeGuard([&] { ::sched_setaffinity(0, sizeof antes, &antes); });
    TArquivoTravavel alvo(pasta, QStringLiteral("alvo"));
    ASSERT_EQ(::flock(alvo.Fd, LOCK_EX), 0);
    std::vector<std::unique_ptr<TArquivoTravavel>> depois;
    const auto travaTodas = [&] {
        for (const auto &a : depois) ASSERT_EQ(::flock(a->Fd, LOCK_EX), 0);
    };
    for (int i = 0; i < 300; ++i) depois.push_back(std::make_unique<TArquivoTravavel>(pasta, QString::number(i)));
    travaTodas();
    if (HasFatalFailure()) return;

    int soltas = 0;
    bool retomar = false;
    DefineEntreLeiturasDeTravas([&](const QByteArray &leitura) {
        if (retomar) {
            travaTodas();
            retomar = false;
            return;
        }
        if (soltas == vezes) return;
        for (const auto &a : depois)
            if (leitura.contains(a->Campo())) {
                ASSERT_FALSE(leitura.contains(alvo.Campo()));
                for (const auto &b : depois) ASSERT_EQ(::flock(b->Fd, LOCK_UN), 0);
                ++soltas;
                retomar = true;
                return;
            }
    });
    const std::optional<bool> travado = TravadoPorProcesso(alvo.St);
    DefineEntreLeiturasDeTravas({});
    EXPECT_EQ(soltas, vezes);
    EXPECT_EQ(travado, std::optional<bool>(true));

    alvo.Fecha();
    EXPECT_EQ(TravadoPorProcesso(alvo.St), std::optional<bool>(false));
}

INSTANTIATE_TEST_SUITE_P(TravaDeArquivo, TravaEscondida, testing::Values(1, 5),
                         [](const testing::TestParamInfo<int> &i) { return i.param == 1 ? std::string("Once") : "Again" + std::to_string(i.param) + "Times"; });
