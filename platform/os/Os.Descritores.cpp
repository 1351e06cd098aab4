#include "Os.Descritores.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/close_range.h>
#include <sys/resource.h>
#include <unistd.h>
#include <cerrno>
#include <climits>

namespace Os {

namespace {

void Marcar(int fd)
{
    const int f = ::fcntl(fd, F_GETFD);
    if (f >= 0 && !(f & FD_CLOEXEC)) ::fcntl(fd, F_SETFD, f | FD_CLOEXEC);
}

// The descriptors /proc names, read through the system calls alone (opendir takes memory). False
// where the folder cannot be read whole.
bool PelaPasta()
{
    const int pasta = ::open("/proc/self/fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (pasta < 0) return false;
    alignas(dirent64) char entradas[4096];
    bool inteira = true;
    for (;;) {
        const ssize_t n = ::getdents64(pasta, entradas, sizeof entradas);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            inteira = false;
            break;
        }
        for (ssize_t pos = 0; pos < n;) {
            const auto *e = reinterpret_cast<const dirent64 *>(entradas + pos);
            pos += e->d_reclen;
            int fd = 0;
            bool numero = e->d_name[0] != '\0';
            for (const char *c = e->d_name; *c && numero; ++c) {
                numero = *c >= '0' && *c <= '9' && fd <= (INT_MAX - 9) / 10;
                if (numero) fd = fd * 10 + (*c - '0');
            }
            if (numero && fd > 2 && fd != pasta) Marcar(fd);
        }
    }
    ::close(pasta);
    return inteira;
}

// Every number a descriptor may have: below the limit of open files.
void AteOLimite()
{
    rlimit r{};
    rlim_t limite = 1 << 20;  // the kernel's own ceiling by default
    if (::getrlimit(RLIMIT_NOFILE, &r) == 0 && r.rlim_cur != RLIM_INFINITY) limite = r.rlim_cur;
    if (limite > rlim_t(INT_MAX)) limite = INT_MAX;
    for (int fd = 3; rlim_t(fd) < limite; ++fd) Marcar(fd);
}

}  // namespace

void SoFluxosPadraoAosProgramas(TMeioMarca aDesde)
{
    const int erro = errno;
    // Before 5.11 the kernel has no CLOSE_RANGE_CLOEXEC (EINVAL), before 5.9 no close_range (ENOSYS).
    const bool feito = (aDesde == TMeioMarca::CloseRange && ::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) == 0) ||
                       (aDesde != TMeioMarca::LimiteArquivos && PelaPasta());
    if (!feito) AteOLimite();
    errno = erro;
}

}  // namespace Os
