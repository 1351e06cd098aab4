// A busy machine's locks, for running tests beside them: one process holds N locks (open-file locks
// on byte ranges of a few files, on the first processor) and K others, each on a processor of its
// own, take and let go a lock of their own flat out (a flock, a POSIX and an open-file lock in turn).
//
//   tv_carga_travas [N [K]]     (20000 locks and 4 processes where none are given)
//
// Says "pronta" on its output once every lock is held, then runs until it is interrupted (INT, TERM,
// HUP) or its parent ends; its processes end with it, and its folder (under TMPDIR) goes.
#include "ProcessoDeTeste.h"

#include <QByteArray>
#include <QDir>
#include <QTemporaryDir>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

using TesteProcessos::Processadores;
using TesteProcessos::TProcesso;

int Trava(int fd, int cmd, short tipo, off_t inicio, off_t tamanho)
{
    struct flock l{};
    l.l_type = tipo;
    l.l_whence = SEEK_SET;
    l.l_start = inicio;
    l.l_len = tamanho;
    return ::fcntl(fd, cmd, &l) == 0 ? 0 : errno;
}

int Numero(const char *texto, int padrao)
{
    if (!texto) return padrao;
    char *fim = nullptr;
    const long n = std::strtol(texto, &fim, 10);
    return fim && *fim == '\0' && n >= 0 && n <= 10000000 ? int(n) : -1;
}

}  // namespace

int main(int argc, char **argv)
{
    const int travas = Numero(argc > 1 ? argv[1] : nullptr, 20000), vaivens = Numero(argc > 2 ? argv[2] : nullptr, 4);
    if (travas < 0 || vaivens < 0 || argc > 3) {
        std::fprintf(stderr, "usage: %s [locks held [processes taking and letting go]]\n", argv[0]);
        return 2;
    }
    // Ended with whoever started it, as its processes end with it.
    const pid_t pai = ::getppid();
    if (::prctl(PR_SET_PDEATHSIG, SIGTERM) != 0 || ::getppid() != pai) return 1;
    sigset_t sinais;
    sigemptyset(&sinais);
    for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&sinais, s);
    ::sigprocmask(SIG_BLOCK, &sinais, nullptr);

    QTemporaryDir pasta(QDir::tempPath() + QStringLiteral("/tv-carga-travas-XXXXXX"));
    if (!pasta.isValid()) {
        std::fprintf(stderr, "no folder for the locks' files: %s\n", qPrintable(pasta.errorString()));
        return 1;
    }
    const QByteArray base = QFile::encodeName(pasta.path());
    const std::vector<int> cpus = Processadores();
    std::vector<std::unique_ptr<TProcesso>> processos;
    // Over a few files: each lock taken walks its file's own locks.
    processos.push_back(std::make_unique<TProcesso>(
        [&] {
            constexpr int arquivos = 8;
            for (int a = 0; a < arquivos; ++a) {
                const int fd = ::open((base + "/muitas" + QByteArray::number(a)).constData(), O_RDWR | O_CREAT, 0600);
                if (fd < 0) return errno;
                for (int i = a; i < travas; i += arquivos)
                    if (const int e = Trava(fd, F_OFD_SETLK, F_WRLCK, 2 * off_t(i), 1)) return e;
            }
            return 0;
        },
        std::function<void()>{}, cpus.empty() ? -1 : cpus.front()));
    for (int i = 0; i < vaivens; ++i) {
        const QByteArray proprio = base + "/vaivem" + QByteArray::number(i);
        int fd = -1;
        processos.push_back(std::make_unique<TProcesso>(
            [&] {
                fd = ::open(proprio.constData(), O_RDWR | O_CREAT, 0600);
                return fd >= 0 ? 0 : errno;
            },
            [&fd, i] {
                for (;;)
                    switch (i % 3) {
                    case 0:
                        ::flock(fd, LOCK_EX);
                        ::flock(fd, LOCK_UN);
                        break;
                    case 1:
                        Trava(fd, F_SETLK, F_WRLCK, 0, 0);
                        Trava(fd, F_SETLK, F_UNLCK, 0, 0);
                        break;
                    default:
                        Trava(fd, F_OFD_SETLK, F_WRLCK, 0, 0);
                        Trava(fd, F_OFD_SETLK, F_UNLCK, 0, 0);
                    }
            },
            cpus.empty() ? -1 : cpus[size_t(i) % cpus.size()]));
    }
    for (const auto &p : processos)
        if (p->Resposta != 0) {
            std::fprintf(stderr, "a process did not take its locks: %s\n", p->Resposta > 0 ? std::strerror(p->Resposta) : "it ended");
            return 1;
        }
    std::printf("pronta\n");
    std::fflush(stdout);
    int sinal = 0;
    while (::sigwait(&sinais, &sinal) != 0) {
    }
    processos.clear();
    return 0;
}
