#pragma once
// Processes of a test's (or a benchmark's) own, each ended with it however it ends: ones that hold
// locks beside it (forked, so that each lock is another process's, as another program's would be),
// and the watcher that stops its servers and removes its folders. Header only: the benchmarks use it
// too.
#include <QByteArray>

#include <cerrno>
#include <csignal>
#include <functional>
#include <memory>
#include <vector>
#include <fcntl.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/socket.h>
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

// What a process leaves running or on disk when it is cut (Ctrl-C, TERM, a kill, a time limit): its
// servers of scripts/firebird-server.sh, which run in sessions of their own and outlive it, and its
// folders. The watcher, a process of its own, learns of each as it is made and, once this process
// ends however it ends (the kernel closes this end of their socket), stops the servers, then removes
// the folders, and ends. It runs in a session of its own, in /, deaf to the signals of an interrupt:
// what ends this process's group or its tree leaves it to do its work. It keeps this process's output
// open until it is done: whoever reads that to its end finds the servers stopped and the folders gone.
class TVigia {
public:
    // `script`: scripts/firebird-server.sh. Ativo() tells whether the watcher runs.
    explicit TVigia(const QByteArray &script)
    {
        int canal[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, canal) != 0) return;
        // Ready before the fork: between it and the exec only system calls (a process with threads).
        static const char *const kVigia = R"(cd / || exit 1
trap '' INT TERM HUP QUIT
# The script's test switches of the process watched are not for its stops.
unset TV_FB_SCRIPT_TEST
servidores=() pastas=()
while IFS= read -r -d '' tipo && IFS= read -r -d '' nome; do
  case $tipo in
    servidor) servidores+=("$nome") ;;
    pasta) pastas+=("$nome") ;;
  esac
done
for s in "${servidores[@]}"; do bash "$1" stop "$s" >/dev/null 2>&1 || true; done
for p in "${pastas[@]}"; do rm -rf -- "$p"; done
)";
        const char *const argv[] = {"/bin/bash", "-c", kVigia, "tv-vigia", script.constData(), nullptr};
        sigset_t nenhum;
        sigemptyset(&nenhum);
        Pid = ::fork();
        if (Pid == 0) {
            ::setsid();
            ::sigprocmask(SIG_SETMASK, &nenhum, nullptr);
            if (::dup2(canal[1], 0) != 0 || ::fcntl(0, F_SETFD, 0) != 0) ::_exit(127);
            // Nothing else of this process's lives on in it (a file it holds, a lock of a file's open
            // description, a pipe another waits to see closed): its output alone.
            ::close_range(3, ~0U, 0);
            ::execv(argv[0], const_cast<char *const *>(argv));
            ::_exit(127);
        }
        ::close(canal[1]);
        if (Pid > 0)
            FCanal = canal[0];
        else
            ::close(canal[0]);
    }
    ~TVigia() { Encerra(); }
    TVigia(const TVigia &) = delete;
    TVigia &operator=(const TVigia &) = delete;

    bool Ativo() const { return FCanal >= 0; }
    // The server of scripts/firebird-server.sh in the folder `pasta`, stopped at the end: told before
    // it starts, so that no moment of its start is left out.
    bool Servidor(const QByteArray &pasta) { return Diz("servidor", pasta); }
    // A folder removed at the end, with all in it, once the servers stopped.
    bool Pasta(const QByteArray &pasta) { return Diz("pasta", pasta); }
    // The end now: the watcher does its work and is waited for.
    void Encerra()
    {
        if (FCanal >= 0) ::close(FCanal);
        FCanal = -1;
        if (Pid > 0)
            while (::waitpid(Pid, nullptr, 0) < 0 && errno == EINTR) {
            }
        Pid = -1;
    }
    pid_t Pid = -1;

private:
    bool Diz(const char *tipo, const QByteArray &nome)
    {
        if (FCanal < 0 || nome.contains('\0')) return false;
        const QByteArray m = QByteArray(tipo) + '\0' + nome + '\0';
        qsizetype feito = 0;
        while (feito < m.size()) {
            // A watcher that is gone answers with an error, not SIGPIPE.
            const ssize_t n = ::send(FCanal, m.constData() + feito, size_t(m.size() - feito), MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            feito += n;
        }
        return true;
    }
    int FCanal = -1;
};

}  // namespace TesteProcessos
