#pragma once
// Record locks of a file and the kernel's list of them: a program of its own that locks a file beside
// data others share (a lock file) must tell its own locks from those of another program that locks
// every file it reads (a backup), which may hold any range of the file, the whole of it included.
#include <QList>
#include <QString>
#include <optional>
#include <sys/types.h>

namespace Os {

// A lock of the open file itself (fcntl's open-file-description lock: no other descriptor of this
// process shares it, and none of flock's meets it) on `tamanho` bytes from `inicio`, at once:
// F_WRLCK (exclusive) or F_RDLCK (shared). False with errno (EAGAIN or EACCES: another holds it).
bool TravaFaixa(int fd, short tipo, off_t inicio, off_t tamanho);

// A lock that stands in the way of another: its kind (F_RDLCK, F_WRLCK), range (`Tamanho` 0: to the
// end of any file) and holder's process, -1 for a lock of an open file, whose process the kernel
// does not tell.
struct TTravaVista {
    short Tipo = 0;
    off_t Inicio = 0;
    off_t Tamanho = 0;
    pid_t Pid = 0;
};
// One lock that stands in the way of TravaFaixa(fd, tipo, inicio, tamanho) now; nothing where none
// does (it was let go meanwhile) or where that cannot be asked.
std::optional<TTravaVista> TravaNoCaminho(int fd, short tipo, off_t inicio, off_t tamanho);

// A lock as the kernel lists it (/proc/locks), of any file of the machine.
struct TTravaListada {
    bool DeArquivoAberto = false;  // an open-file-description lock (OFDLCK); else POSIX, FLOCK, a lease...
    bool Posix = false;
    bool Escrita = false;
    bool Esperando = false;  // a request waiting on another lock, not a lock held
    qint64 Pid = 0;          // -1 for a lock of an open file
    quint64 Inode = 0;
    qint64 Inicio = 0;
    qint64 Fim = -1;  // the last byte; -1: to the end of any file
};
// The locks the kernel lists, read twice and put together: the list is given a page at a time, and a
// lock let go between two pages moves the rest so that one read may miss a lock held all along.
// Nothing where the list cannot be read.
std::optional<QList<TTravaListada>> TravasListadas();

// The command of a running process (/proc/<pid>/comm); empty where it cannot be read.
QString NomeDoProcesso(qint64 pid);

}  // namespace Os
