#pragma once
// Processes of a test's (or a benchmark's) own that hold locks beside it: forked, so that each lock
// is another process's, as another program's would be. Header only: the benchmarks use it too.
#include <QByteArray>

#include <cerrno>
#include <csignal>
#include <functional>
#include <memory>
#include <vector>
#include <fcntl.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace TesteProcessos {

// The processors this process may run on.
inline std::vector<int> Processadores()
{
    cpu_set_t s;
    CPU_ZERO(&s);
    std::vector<int> r;
    if (::sched_getaffinity(0, sizeof s, &s) == 0)
        for (int i = 0; i < CPU_SETSIZE; ++i)
            if (CPU_ISSET(i, &s)) r.push_back(i);
    return r;
}

// A process that runs `toma` (system calls only: it is a fork of a process with threads), tells its
// answer (0, or an errno) and then runs `depois` (for ever), or waits; killed and reaped with the
// object, and with its parent where that ends first. On processor `cpu` where one is given: each
// processor keeps its own part of the kernel's list of locks, the newest first.
class TProcesso {
public:
    TProcesso(const std::function<int()> &toma, const std::function<void()> &depois = {}, int cpu = -1)
    {
        int canal[2];
        if (::pipe2(canal, O_CLOEXEC) != 0) return;
        const pid_t pai = ::getpid();
        Pid = ::fork();
        if (Pid == 0) {
            ::close(canal[0]);
            if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != pai) ::_exit(1);
            if (cpu >= 0) {
                cpu_set_t s;
                CPU_ZERO(&s);
                CPU_SET(cpu, &s);
                ::sched_setaffinity(0, sizeof s, &s);
            }
            const int r = toma();
            if (::write(canal[1], &r, sizeof r) != ssize_t(sizeof r)) ::_exit(1);
            if (depois) depois();
            for (;;) ::pause();
        }
        ::close(canal[1]);
        if (Pid > 0 && ::read(canal[0], &Resposta, sizeof Resposta) != ssize_t(sizeof Resposta)) Resposta = -1;
        ::close(canal[0]);
    }
    ~TProcesso() { Termina(); }
    TProcesso(const TProcesso &) = delete;
    TProcesso &operator=(const TProcesso &) = delete;
    void Termina()
    {
        if (Pid > 0) {
            ::kill(Pid, SIGKILL);
            ::waitpid(Pid, nullptr, 0);
        }
        Pid = -1;
    }
    pid_t Pid = -1;
    int Resposta = -1;
};

// Another process holding a write lock of the file `nome` from when Trava answers true until the
// object goes: of its open file (OFD) on `tamanho` bytes from `inicio` (0: to any end), as a start
// does on its byte and some backups on the whole file, or a POSIX lock of the whole file (lockf), as
// others do.
class TTravaDeOutro {
public:
    enum TTipo { DeArquivoAberto, Lockf };
    bool Trava(const QByteArray &nome, TTipo tipo, off_t inicio = 0, off_t tamanho = 0)
    {
        FProcesso = std::make_unique<TProcesso>([&nome, tipo, inicio, tamanho] {
            const int fd = ::open(nome.constData(), O_RDWR | O_CLOEXEC);
            if (fd < 0) return errno;
            struct flock l{};
            l.l_type = F_WRLCK;
            l.l_whence = SEEK_SET;
            l.l_start = inicio;
            l.l_len = tamanho;
            return (tipo == Lockf ? ::lockf(fd, F_TLOCK, 0) : ::fcntl(fd, F_OFD_SETLK, &l)) == 0 ? 0 : errno;
        });
        return FProcesso->Resposta == 0;
    }
    pid_t Pid() const { return FProcesso ? FProcesso->Pid : -1; }

private:
    std::unique_ptr<TProcesso> FProcesso;
};

}  // namespace TesteProcessos
