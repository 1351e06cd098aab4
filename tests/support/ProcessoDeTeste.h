#pragma once
// Processes of a test's (or a benchmark's) own, each ended with it however it ends: ones that hold
// locks beside it (forked, so that each lock is another process's, as another program's would be),
// and the watcher that stops its servers and removes its folders. Header only: the benchmarks use it
// too.
#include <QByteArray>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <functional>
#include <memory>
#include <vector>
#include <fcntl.h>
#include <poll.h>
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
// the folders, and ends. It is no child of this process (the one between them ends at once): what
// ends this process's tree by each process's parent, as CTest does at a time limit, passes it by.
// It runs in a session of its own, in /, deaf to the signals of an interrupt: what ends this
// process's group leaves it to do its work. It keeps this process's output open until it is done:
// whoever reads that to its end finds the servers stopped and the folders gone.
class TVigia {
public:
    // `script`: scripts/firebird-server.sh. Ativo() tells whether the watcher runs.
    explicit TVigia(const QByteArray &script)
    {
        int canal[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, canal) != 0) return;
        // Ready before the fork: between it and the exec only system calls (a process with threads).
        // What it runs takes nothing of the socket: its end closes when the watcher is done.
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
for s in "${servidores[@]}"; do bash "$1" stop "$s" </dev/null >/dev/null 2>&1 || true; done
for p in "${pastas[@]}"; do
  if [ -e "$p" ]; then rm -rf -- "$p" </dev/null; fi
done
)";
        const char *const argv[] = {"/bin/bash", "-c", kVigia, "tv-vigia", script.constData(), nullptr};
        sigset_t nenhum;
        sigemptyset(&nenhum);
        const pid_t meio = ::fork();
        if (meio == 0) {
            if (::setsid() < 0) ::_exit(1);
            const pid_t vigia = ::fork();
            if (vigia != 0) ::_exit(vigia > 0 ? 0 : 1);
            ::sigprocmask(SIG_SETMASK, &nenhum, nullptr);
            if (::dup2(canal[1], 0) != 0 || ::fcntl(0, F_SETFD, 0) != 0) ::_exit(127);
            // Nothing else of this process's lives on in it (a file it holds, a lock of a file's open
            // description, a pipe another waits to see closed): its output alone.
            ::close_range(3, ~0U, 0);
            ::execv(argv[0], const_cast<char *const *>(argv));
            ::_exit(127);
        }
        ::close(canal[1]);
        int estado = 0;
        pid_t r = -1;
        if (meio > 0)
            while ((r = ::waitpid(meio, &estado, 0)) < 0 && errno == EINTR) {
            }
        // ECHILD: another took the one between (SIGCHLD ignored), which then said nothing.
        if (meio > 0 && (r < 0 ? errno == ECHILD : WIFEXITED(estado) && WEXITSTATUS(estado) == 0)) {
            FCanal = canal[0];
            FDono = ::getpid();
        } else {
            ::close(canal[0]);
        }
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
    // The end now: the watcher does its work and is waited for (the end of its socket, which it holds
    // until it ends). In a fork of the process that made it, only that copy of the socket goes.
    void Encerra()
    {
        if (FCanal < 0) return;
        if (::getpid() == FDono && ::shutdown(FCanal, SHUT_WR) == 0) {
            char c;
            for (;;) {
                const ssize_t n = ::read(FCanal, &c, 1);
                if (n == 0 || (n < 0 && errno != EINTR)) break;
            }
        }
        ::close(FCanal);
        FCanal = -1;
    }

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
    pid_t FDono = -1;
};

// The test program's own watcher (its main's), where it has one: the folders it makes for the whole
// run go with it however it ends.
inline TVigia *VigiaDoPrograma = nullptr;

// Has the program's watcher remove the folder `pasta` at the program's end, however it ends: false
// where it has none.
inline bool PastaDoPrograma(const QByteArray &pasta) { return VigiaDoPrograma && VigiaDoPrograma->Pasta(pasta); }

// Ends the process `pid` and every process below it by parent, as CTest ends a test at its time limit:
// each is stopped, then those below it are ended, then it, with SIGKILL. Not reaped.
inline void TerminaComoCTest(pid_t pid)
{
    ::kill(pid, SIGSTOP);
    std::vector<pid_t> filhos;
    if (DIR *d = ::opendir("/proc")) {
        while (const dirent *e = ::readdir(d)) {
            char *fim = nullptr;
            const long outro = std::strtol(e->d_name, &fim, 10);
            if (fim == e->d_name || *fim != '\0') continue;
            char caminho[64], texto[1024];
            std::snprintf(caminho, sizeof caminho, "/proc/%ld/stat", outro);
            FILE *f = std::fopen(caminho, "re");
            if (!f) continue;
            const size_t n = std::fread(texto, 1, sizeof texto - 1, f);
            std::fclose(f);
            texto[n] = '\0';
            // After the name (which may hold anything): its state, then its parent.
            const char *depois = std::strrchr(texto, ')');
            char estado = 0;
            long pai = 0;
            if (depois && std::sscanf(depois + 1, " %c %ld", &estado, &pai) == 2 && pai == pid) filhos.push_back(pid_t(outro));
        }
        ::closedir(d);
    }
    for (const pid_t f : filhos) TerminaComoCTest(f);
    ::kill(pid, SIGKILL);
}

// This program run again for its test `teste` alone, with `ambiente` besides (NAME=value, in place of
// the variable of that name), its output read by the test: a test program to cut. Killed and reaped
// with the object.
class TEsteProgramaDeNovo {
public:
    TEsteProgramaDeNovo(const QByteArray &teste, const std::vector<QByteArray> &ambiente)
    {
        int saida[2];
        if (::pipe2(saida, O_CLOEXEC) != 0) return;
        // Ready before the fork: between it and the exec only system calls (a process with threads).
        std::vector<QByteArray> env = ambiente;
        for (char **e = environ; *e; ++e) {
            const char *igual = std::strchr(*e, '=');
            const QByteArray nome = QByteArray(*e, igual ? igual - *e + 1 : qsizetype(std::strlen(*e)));
            bool dado = false;
            for (const QByteArray &a : ambiente) dado = dado || a.startsWith(nome);
            if (!dado) env.emplace_back(*e);
        }
        const QByteArray filtro = "--gtest_filter=" + teste;
        // By its own name (the one its folders are named after).
        char programa[4096];
        const ssize_t n = ::readlink("/proc/self/exe", programa, sizeof programa - 1);
        if (n <= 0) return;
        programa[n] = '\0';
        std::vector<char *> envp, argv{programa, const_cast<char *>(filtro.constData()), nullptr};
        for (QByteArray &e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        Pid = ::fork();
        if (Pid == 0) {
            if (::dup2(saida[1], 1) != 1) ::_exit(127);
            ::execve(argv[0], argv.data(), envp.data());
            ::_exit(127);
        }
        ::close(saida[1]);
        if (Pid > 0)
            FSaida = saida[0];
        else
            ::close(saida[0]);
    }
    ~TEsteProgramaDeNovo()
    {
        if (Pid > 0) {
            ::kill(Pid, SIGKILL);
            ::waitpid(Pid, nullptr, 0);
        }
        if (FSaida >= 0) ::close(FSaida);
    }
    TEsteProgramaDeNovo(const TEsteProgramaDeNovo &) = delete;
    TEsteProgramaDeNovo &operator=(const TEsteProgramaDeNovo &) = delete;

    // Reads its output until `pronto` holds for all it said; false at the output's end, or after
    // `ms` without a word (a bound on a hang, not a measure).
    bool LeAte(const std::function<bool(const QByteArray &)> &pronto, int ms)
    {
        while (!pronto(Dito))
            if (Le(ms) <= 0) return false;
        return true;
    }
    // Reads its output to its end, which comes once whatever holds it (its watchers) is done too.
    bool LeAteOFim(int ms)
    {
        for (;;) {
            const int n = Le(ms);
            if (n == 0) return true;
            if (n < 0) return false;
        }
    }
    pid_t Pid = -1;
    QByteArray Dito;

private:
    int Le(int ms)
    {
        if (FSaida < 0) return 0;
        pollfd p{FSaida, POLLIN, 0};
        if (::poll(&p, 1, ms) <= 0) return -1;
        char buf[4096];
        ssize_t n;
        while ((n = ::read(FSaida, buf, sizeof buf)) < 0 && errno == EINTR) {
        }
        if (n > 0) Dito.append(buf, n);
        return int(n);
    }
    int FSaida = -1;
};

}  // namespace TesteProcessos
