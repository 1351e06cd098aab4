// The kernel's list of locks read as it changes: a lock held all along is found, however many other
// locks there are and however they come and go meanwhile (other processes taking and letting go theirs,
// locks with requests waiting on them); a free file is told free; the device is the file's own.
#include "Os.Travas.h"
#include "ProcessoDeTeste.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QScopeGuard>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <cerrno>
#include <functional>
#include <iostream>
#include <memory>
#include <thread>
#include <vector>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using TesteProcessos::Processadores;
using TesteProcessos::TProcesso;

// An open-file lock at once: 0, or the errno that refused it.
int Ofd(int fd, short tipo, off_t inicio, off_t tamanho) { return Os::TravaFaixa(fd, tipo, inicio, tamanho) ? 0 : errno; }

int Posix(int fd, short tipo)
{
    struct flock l{};
    l.l_type = tipo;
    l.l_whence = SEEK_SET;
    return ::fcntl(fd, F_SETLK, &l) == 0 ? 0 : errno;
}

// A look taken again where the list could not be told whole (other programs of the machine taking and
// letting go theirs all along the read), a bounded number of times: where nothing here changes a lock
// between the reads, one is told soon.
template <typename F>
auto DeNovoSeIncerto(F olhar)
{
    auto r = olhar();
    for (int vez = 1; vez < 50 && !r; ++vez) r = olhar();
    return r;
}

enum class TTipo { Flock, Posix, Ofd, Lease };

struct TTipoDeTrava {
    const char *Nome;
    TTipo Tipo;
};
void PrintTo(const TTipoDeTrava &t, std::ostream *os) { *os << t.Nome; }

// A lock of kind `tipo` on the whole file at `caminho`, taken by the calling process; 0 or an errno.
int Trava(const char *caminho, TTipo tipo)
{
    const int fd = ::open(caminho, tipo == TTipo::Lease ? O_RDONLY : O_RDWR);
    if (fd < 0) return errno;
    switch (tipo) {
    case TTipo::Flock:
        return ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : errno;
    case TTipo::Posix:
        return Posix(fd, F_WRLCK);
    case TTipo::Ofd:
        return Ofd(fd, F_WRLCK, 0, 0);
    case TTipo::Lease:
        return ::fcntl(fd, F_SETLEASE, F_RDLCK) == 0 ? 0 : errno;
    }
    return EINVAL;
}

// A made file of the folder, empty, with what stat says of it.
struct TArquivo {
    QByteArray Caminho;
    struct stat St{};
    TArquivo(const QString &caminho) : Caminho(QFile::encodeName(caminho))
    {
        const int fd = ::open(Caminho.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::fstat(fd, &St);
            ::close(fd);
        }
    }
    QByteArray Campo() const { return ":" + QByteArray::number(qulonglong(St.st_ino)) + ' '; }
};

// What goes on on a busy machine while the list is read: `quantas` locks held by one process (on
// byte ranges of one file), and on each processor (four at most) a process that takes a lock of its
// own and lets it go, again and again, counting each time in `Voltas`.
class TMaquinaOcupada {
public:
    TMaquinaOcupada(const QString &pasta, int quantas, int primeiro = 0)
    {
        Voltas = static_cast<std::atomic<quint64> *>(
            ::mmap(nullptr, sizeof(std::atomic<quint64>), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
        new (Voltas) std::atomic<quint64>(0);
        const std::vector<int> cpus = Processadores();
        const QByteArray muitas = QFile::encodeName(pasta + QStringLiteral("/muitas"));
        TArquivo{pasta + QStringLiteral("/muitas")};
        Processos.push_back(std::make_unique<TProcesso>(
            [&] {
                const int fd = ::open(muitas.constData(), O_RDWR);
                for (int i = 0; i < quantas && fd >= 0; ++i)
                    if (const int e = Ofd(fd, F_WRLCK, 2 * off_t(i), 1)) return e;
                return fd >= 0 ? 0 : errno;
            },
            std::function<void()>{}, cpus.empty() ? -1 : cpus[size_t(primeiro) % cpus.size()]));
        for (size_t i = 0; i < std::min<size_t>(cpus.size(), 4); ++i) {
            const QByteArray proprio = QFile::encodeName(pasta + QStringLiteral("/vaivem%1").arg(i));
            TArquivo{pasta + QStringLiteral("/vaivem%1").arg(i)};
            const int tipo = int(i % 3);
            auto *voltas = Voltas;
            int fd = -1;
            Processos.push_back(std::make_unique<TProcesso>(
                [&] {
                    fd = ::open(proprio.constData(), O_RDWR);
                    return fd >= 0 ? 0 : errno;
                },
                [&fd, tipo, voltas] {
                    for (;;) {
                        if (tipo == 0) ::flock(fd, LOCK_EX);
                        else if (tipo == 1) Posix(fd, F_WRLCK);
                        else Ofd(fd, F_WRLCK, 0, 0);
                        voltas->fetch_add(1);
                        if (tipo == 0) ::flock(fd, LOCK_UN);
                        else if (tipo == 1) Posix(fd, F_UNLCK);
                        else Ofd(fd, F_UNLCK, 0, 0);
                        voltas->fetch_add(1);
                    }
                },
                cpus[i]));
        }
    }
    ~TMaquinaOcupada()
    {
        Os::DefineEntreLeiturasDeTravas({});
        Processos.clear();
        ::munmap(Voltas, sizeof(std::atomic<quint64>));
    }
    bool Pronta() const
    {
        return std::all_of(Processos.cbegin(), Processos.cend(), [](const auto &p) { return p->Resposta == 0; });
    }
    // From now on, between any two reads of the list, some process takes or lets go a lock (what
    // `tambem` does besides, after each read).
    void MudaEntreLeituras(const std::function<void(const QByteArray &)> &tambem = {})
    {
        Os::DefineEntreLeiturasDeTravas([v = Voltas, ultima = Voltas->load(), tambem](const QByteArray &leitura) mutable {
            if (tambem) tambem(leitura);
            while (v->load() == ultima) ::sched_yield();
            ultima = v->load();
        });
    }
    std::atomic<quint64> *Voltas = nullptr;
    std::vector<std::unique_ptr<TProcesso>> Processos;
};

class ListaDeTravas : public TempDirTest {};

class TravaDeCadaTipo : public ListaDeTravas, public testing::WithParamInterface<TTipoDeTrava> {};

// Whatever kind of lock another process holds on a file, each look finds it, with thousands of other
// locks held and other processes taking and letting go theirs between any two reads; and a file
// nobody locks is told free each time.
TEST_P(TravaDeCadaTipo, ALockHeldAllAlongIsFoundAndAFreeFileIsFreeWhileLocksComeAndGo)
{
    const TArquivo alvo(TempFile(QStringLiteral("alvo"))), livre(TempFile(QStringLiteral("livre")));
    const TTipo tipo = GetParam().Tipo;
    // The held lock on the last processor, behind the others' parts of the list, before the many.
    const std::vector<int> cpus = Processadores();
    TProcesso dono([&] { return Trava(alvo.Caminho.constData(), tipo); }, {}, cpus.back());
    if (tipo == TTipo::Lease && (dono.Resposta == EINVAL || dono.Resposta == ENOSYS))
        GTEST_SKIP() << "no leases on this file system: " << std::strerror(dono.Resposta);
    ASSERT_EQ(dono.Resposta, 0) << std::strerror(dono.Resposta);
    TMaquinaOcupada ocupada(TempPath(), 3000);
    ASSERT_TRUE(ocupada.Pronta());
    ocupada.MudaEntreLeituras();
    const quint64 antes = ocupada.Voltas->load();
    // What the reader promises: the held file never told free, the free one never held. Where the
    // list moved between its reads by more than a read could tie (other programs of the machine
    // taking and letting go theirs too), it may say that it cannot tell.
    int ditas = 0;
    for (int i = 0; i < 12; ++i) {
        const std::optional<bool> travado = Os::TravadoNaLista(alvo.Caminho, alvo.St), solto = Os::TravadoNaLista(livre.Caminho, livre.St);
        EXPECT_NE(travado, std::optional<bool>(false)) << "look " << i;
        EXPECT_NE(solto, std::optional<bool>(true)) << "look " << i;
        ditas += int(travado.has_value()) + int(solto.has_value());
    }
    std::cerr << ditas << " of 24 looks told\n";
    EXPECT_GT(ocupada.Voltas->load(), antes);
}

INSTANTIATE_TEST_SUITE_P(Tipos, TravaDeCadaTipo,
                         testing::Values(TTipoDeTrava{"Flock", TTipo::Flock}, TTipoDeTrava{"Posix", TTipo::Posix},
                                         TTipoDeTrava{"Ofd", TTipo::Ofd}, TTipoDeTrava{"Lease", TTipo::Lease}),
                         [](const testing::TestParamInfo<TTipoDeTrava> &i) { return std::string(i.param.Nome); });

// The device is the file system's own as the kernel lists locks under it: a lock is not taken for
// one of a file with the same inode number on another file system; where the name no longer leads to
// the file, the device cannot be told, and a lock of that inode on any device holds the caller back.
TEST_F(ListaDeTravas, ALockIsToldByItsFilesDeviceAsWellAsItsInode)
{
    const TArquivo alvo(TempFile(QStringLiteral("alvo")));
    TProcesso dono([&] { return Trava(alvo.Caminho.constData(), TTipo::Flock); });
    ASSERT_EQ(dono.Resposta, 0) << std::strerror(dono.Resposta);
    const std::optional<Os::TDispositivoTravas> proprio = Os::DispositivoDasTravas(alvo.Caminho, alvo.St);
    ASSERT_TRUE(proprio.has_value());
    const auto travas = DeNovoSeIncerto([] { return Os::TravasListadas(); });
    ASSERT_TRUE(travas.has_value());
    EXPECT_TRUE(std::any_of(travas->cbegin(), travas->cend(), [&](const Os::TTravaListada &t) {
        return t.Pid == dono.Pid && t.Inode == quint64(alvo.St.st_ino) && t.Maior == proprio->Maior && t.Menor == proprio->Menor;
    }));
    // /proc is a file system of its own on any machine
    struct stat proc{};
    ASSERT_EQ(::stat("/proc/version", &proc), 0);
    const std::optional<Os::TDispositivoTravas> outro = Os::DispositivoDasTravas("/proc/version", proc);
    ASSERT_TRUE(outro.has_value());
    ASSERT_NE(*outro, *proprio);
    EXPECT_EQ(DeNovoSeIncerto([&] { return Os::TravadoNaLista(*outro, quint64(alvo.St.st_ino)); }), std::optional<bool>(false));
    EXPECT_EQ(DeNovoSeIncerto([&] { return Os::TravadoNaLista(*proprio, quint64(alvo.St.st_ino)); }), std::optional<bool>(true));
    EXPECT_EQ(DeNovoSeIncerto([&] { return Os::TravadoNaLista(alvo.Caminho, alvo.St); }), std::optional<bool>(true));

    const QByteArray outroNome = QFile::encodeName(TempFile(QStringLiteral("outro")));
    ASSERT_EQ(::rename(alvo.Caminho.constData(), outroNome.constData()), 0);
    const TArquivo novo(TempFile(QStringLiteral("alvo")));
    EXPECT_FALSE(Os::DispositivoDasTravas(alvo.Caminho, alvo.St).has_value());
    EXPECT_EQ(DeNovoSeIncerto([&] { return Os::TravadoNaLista(alvo.Caminho, alvo.St); }), std::optional<bool>(true));
}

// Each request waiting on another is listed on a line of its own, further in: sixty make a record
// longer than a page.
constexpr int QuantasEsperas = 60;

struct TEsperas {
    const char *Nome;
    bool NoAlvo;  // the requests wait on the lock looked for; else on another, listed right before it
};
void PrintTo(const TEsperas &e, std::ostream *os) { *os << e.Nome; }

class TravaComEsperas : public ListaDeTravas, public testing::WithParamInterface<TEsperas> {};

// A lock with dozens of requests waiting on it is listed as one record longer than a page, which no
// read lists beside another until the kernel's buffer for the reading has grown. The held lock is
// found each time, that one or one listed right after it, and a free file is told free, while other
// processes take and let go locks, and the locks listed before them are let go right after a read
// that lists some of them and taken again after the next, a few times over.
TEST_P(TravaComEsperas, ALockHeldAllAlongIsFoundBesideALockWithDozensOfRequestsWaitingOnIt)
{
    const TEsperas &c = GetParam();
    const TArquivo alvo(TempFile(QStringLiteral("alvo"))), longa(TempFile(QStringLiteral("longa"))),
        livre(TempFile(QStringLiteral("livre"))), antes(TempFile(QStringLiteral("antes"))), cauda(TempFile(QStringLiteral("cauda")));
    const std::vector<int> cpus = Processadores();
    // On one processor, newest first: the locks let go and taken again, the long one, the one looked
    // for, and one more after them.
    cpu_set_t anterior, um;
    ASSERT_EQ(::sched_getaffinity(0, sizeof anterior, &anterior), 0);
    CPU_ZERO(&um);
    CPU_SET(cpus.back(), &um);
    ASSERT_EQ(::sched_setaffinity(0, sizeof um, &um), 0);
    const auto volta = qScopeGuard([&] { ::sched_setaffinity(0, sizeof anterior, &anterior); });
    TProcesso dono(
        [&] {
            if (const int e = Trava(cauda.Caminho.constData(), TTipo::Flock)) return e;
            if (const int e = Trava(alvo.Caminho.constData(), TTipo::Flock)) return e;
            return c.NoAlvo ? 0 : Trava(longa.Caminho.constData(), TTipo::Flock);
        },
        {}, cpus.back());
    ASSERT_EQ(dono.Resposta, 0) << std::strerror(dono.Resposta);
    const TArquivo &esperado = c.NoAlvo ? alvo : longa;
    std::vector<std::thread> esperas;
    const auto soltaEsperas = qScopeGuard([&] {
        dono.Termina();
        for (auto &t : esperas) t.join();
    });
    for (int i = 0; i < QuantasEsperas; ++i)
        esperas.emplace_back([&] {
            const int fd = ::open(esperado.Caminho.constData(), O_RDWR | O_CLOEXEC);
            ::flock(fd, LOCK_EX);
            ::close(fd);
        });
    for (QDeadlineTimer prazo(120000);;) {
        ASSERT_FALSE(prazo.hasExpired()) << "the requests were never all listed as waiting";
        QFile lista(QStringLiteral("/proc/locks"));
        ASSERT_TRUE(lista.open(QIODevice::ReadOnly));
        int n = 0;
        for (const QByteArray &linha : lista.readAll().split('\n'))
            if (linha.contains("->") && linha.contains(esperado.Campo())) ++n;
        if (n == QuantasEsperas) break;
        QThread::msleep(5);
    }
    const int fd = ::open(antes.Caminho.constData(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    const auto fecha = qScopeGuard([&] { ::close(fd); });
    const auto travaAntes = [&] {
        for (int i = 0; i < 300; ++i) ASSERT_EQ(Ofd(fd, F_WRLCK, 2 * off_t(i), 1), 0);
    };
    travaAntes();
    if (HasFatalFailure()) return;
    TMaquinaOcupada ocupada(TempPath(), 2000);
    ASSERT_TRUE(ocupada.Pronta());
    int soltas = 0;
    bool retomar = false;
    Os::DefineEntreLeiturasDeTravas([&](const QByteArray &leitura) {
        if (retomar) {
            travaAntes();
            retomar = false;
        } else if (soltas < 3 && leitura.contains(antes.Campo()) && !leitura.contains(alvo.Campo())) {
            ASSERT_EQ(Ofd(fd, F_UNLCK, 0, 0), 0);
            ++soltas;
            retomar = true;
        }
    });
    // the reader's promise, where the locks before are let go and taken again on purpose (and other
    // programs' may come and go too): the held file never told free, the free one never held
    for (int i = 0; i < 6; ++i) {
        EXPECT_NE(Os::TravadoNaLista(alvo.Caminho, alvo.St), std::optional<bool>(false)) << "look " << i;
        EXPECT_NE(Os::TravadoNaLista(livre.Caminho, livre.St), std::optional<bool>(true)) << "look " << i;
    }
    EXPECT_EQ(soltas, 3);
}

INSTANTIATE_TEST_SUITE_P(Esperas, TravaComEsperas,
                         testing::Values(TEsperas{"OnTheLockLookedFor", true}, TEsperas{"OnTheLockBeforeIt", false}),
                         [](const testing::TestParamInfo<TEsperas> &i) { return std::string(i.param.Nome); });

// Whatever kind of lock a process holds on the file is found; an unlocked file is told as such.
TEST_F(ListaDeTravas, EachKindOfLockIsFoundAndNoneWhereNoneIsHeld)
{
    const TArquivo livre(TempFile(QStringLiteral("livre"))), flock(TempFile(QStringLiteral("flock"))),
        ofd(TempFile(QStringLiteral("ofd")));
    const int fdFlock = ::open(flock.Caminho.constData(), O_RDWR | O_CLOEXEC), fdOfd = ::open(ofd.Caminho.constData(), O_RDWR | O_CLOEXEC);
    const auto fecha = qScopeGuard([&] {
        ::close(fdFlock);
        ::close(fdOfd);
    });
    ASSERT_EQ(::flock(fdFlock, LOCK_SH), 0);
    ASSERT_EQ(Ofd(fdOfd, F_WRLCK, 0, 0), 0);
    EXPECT_EQ(DeNovoSeIncerto([&] { return Os::TravadoNaLista(livre.Caminho, livre.St); }), std::optional<bool>(false));
    EXPECT_EQ(DeNovoSeIncerto([&] { return Os::TravadoNaLista(flock.Caminho, flock.St); }), std::optional<bool>(true));
    EXPECT_EQ(DeNovoSeIncerto([&] { return Os::TravadoNaLista(ofd.Caminho, ofd.St); }), std::optional<bool>(true));
}

// A lock with requests waiting on it is listed with a line for each of them: the list is read through
// such records, over several reads, to its end.
TEST_F(ListaDeTravas, LocksWithRequestsWaitingOnThemAreReadThroughToTheEnd)
{
    const TArquivo alvo(TempFile(QStringLiteral("alvo"))), livre(TempFile(QStringLiteral("livre")));
    const int fdAlvo = ::open(alvo.Caminho.constData(), O_RDWR | O_CLOEXEC);
    ASSERT_EQ(::flock(fdAlvo, LOCK_EX), 0);
    // Each held here and asked for by a second opening of it, which waits.
    std::vector<int> presas, esperas;
    std::vector<std::unique_ptr<TArquivo>> arquivos;
    std::vector<std::thread> esperando;
    for (int i = 0; i < 120; ++i) {
        arquivos.push_back(std::make_unique<TArquivo>(TempFile(QString::number(i))));
        presas.push_back(::open(arquivos.back()->Caminho.constData(), O_RDWR | O_CLOEXEC));
        esperas.push_back(::open(arquivos.back()->Caminho.constData(), O_RDWR | O_CLOEXEC));
        ASSERT_EQ(::flock(presas.back(), LOCK_EX), 0);
    }
    for (int fd : esperas) esperando.emplace_back([fd] { ::flock(fd, LOCK_EX); });
    const auto soltaTodas = qScopeGuard([&] {
        for (int fd : presas) ::close(fd);
        for (auto &t : esperando) t.join();
        for (int fd : esperas) ::close(fd);
        ::close(fdAlvo);
    });
    // every request listed as waiting
    for (QDeadlineTimer prazo(120000);;) {
        ASSERT_FALSE(prazo.hasExpired()) << "the second openings' requests were never listed as waiting";
        QFile travas(QStringLiteral("/proc/locks"));
        ASSERT_TRUE(travas.open(QIODevice::ReadOnly));
        int n = 0;
        for (const QByteArray &linha : travas.readAll().split('\n'))
            if (linha.contains("->"))
                for (const auto &a : arquivos)
                    if (linha.contains(a->Campo())) ++n;
        if (n == int(arquivos.size())) break;
        QThread::msleep(5);
    }
    EXPECT_EQ(DeNovoSeIncerto([&] { return Os::TravadoNaLista(alvo.Caminho, alvo.St); }), std::optional<bool>(true));
    EXPECT_EQ(DeNovoSeIncerto([&] { return Os::TravadoNaLista(livre.Caminho, livre.St); }), std::optional<bool>(false));
}

// The kernel gives its list of locks a page per read, each read going on by position: locks listed
// before the one looked for, let go between two reads, hide it, held all along, from that read on.
// They are let go right after a read that lists one of them (and so not yet the one looked for), and
// taken again, in the same order, right after the next read, once or up to five times: each time,
// the list read again from its start comes out the same as before, with the one looked for hidden in
// the same way. It is found all the same; and once it is let go, it is told as not held.
class TravaEscondida : public ListaDeTravas, public testing::WithParamInterface<int> {};

TEST_P(TravaEscondida, ALockHeldAllAlongIsFoundThoughLocksListedBeforeItAreLetGoWhileTheListIsRead)
{
    const int vezes = GetParam();
    // All on one processor: the kernel lists each processor's locks together, the newest first, so
    // the later ones come before the one looked for, and come back to the same places.
    cpu_set_t antes, um;
    ASSERT_EQ(::sched_getaffinity(0, sizeof antes, &antes), 0);
    CPU_ZERO(&um);
    CPU_SET(::sched_getcpu(), &um);
    ASSERT_EQ(::sched_setaffinity(0, sizeof um, &um), 0);
    const auto volta = qScopeGuard([&] { ::sched_setaffinity(0, sizeof antes, &antes); });
    const TArquivo alvo(TempFile(QStringLiteral("alvo")));
    int fdAlvo = ::open(alvo.Caminho.constData(), O_RDWR | O_CLOEXEC);
    ASSERT_EQ(::flock(fdAlvo, LOCK_EX), 0);
    std::vector<std::unique_ptr<TArquivo>> depois;
    std::vector<int> fds;
    const auto fecha = qScopeGuard([&] {
        for (int fd : fds) ::close(fd);
        if (fdAlvo >= 0) ::close(fdAlvo);
    });
    const auto travaTodas = [&] {
        for (int fd : fds) ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    };
    for (int i = 0; i < 300; ++i) {
        depois.push_back(std::make_unique<TArquivo>(TempFile(QString::number(i))));
        fds.push_back(::open(depois.back()->Caminho.constData(), O_RDWR | O_CLOEXEC));
    }
    travaTodas();
    if (HasFatalFailure()) return;

    int soltas = 0;
    bool retomar = false;
    Os::DefineEntreLeiturasDeTravas([&](const QByteArray &leitura) {
        if (retomar) {
            travaTodas();
            retomar = false;
            return;
        }
        if (soltas == vezes) return;
        for (const auto &a : depois)
            if (leitura.contains(a->Campo())) {
                ASSERT_FALSE(leitura.contains(alvo.Campo()));
                for (int fd : fds) ASSERT_EQ(::flock(fd, LOCK_UN), 0);
                ++soltas;
                retomar = true;
                return;
            }
    });
    const std::optional<bool> travado = Os::TravadoNaLista(alvo.Caminho, alvo.St);
    Os::DefineEntreLeiturasDeTravas({});
    EXPECT_GE(soltas, 1);
    EXPECT_LE(soltas, vezes);
    // hidden on purpose: told held, or (other programs' locks coming and going too) not told
    EXPECT_NE(travado, std::optional<bool>(false));

    ::close(fdAlvo);
    fdAlvo = -1;
    EXPECT_EQ(DeNovoSeIncerto([&] { return Os::TravadoNaLista(alvo.Caminho, alvo.St); }), std::optional<bool>(false));
}

INSTANTIATE_TEST_SUITE_P(TravaDeArquivo, TravaEscondida, testing::Values(1, 5),
                         [](const testing::TestParamInfo<int> &i) { return i.param == 1 ? std::string("Once") : "Again" + std::to_string(i.param) + "Times"; });

}  // namespace
