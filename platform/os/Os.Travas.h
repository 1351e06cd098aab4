#pragma once
// Record locks of a file and the kernel's list of them: a program of its own that locks a file beside
// data others share (a lock file) must tell its own locks from those of another program that locks
// every file it reads (a backup), which may hold any range of the file, the whole of it included.
#include <QList>
#include <QString>
#include <functional>
#include <optional>
#include <sys/stat.h>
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
    quint32 Maior = 0;       // the file system's device, as the kernel names it (TDispositivoTravas)
    quint32 Menor = 0;
    quint64 Inode = 0;
    qint64 Inicio = 0;
    qint64 Fim = -1;  // the last byte; -1: to the end of any file
};
// Every lock the kernel held all along while its list was read, and maybe some that came or went
// meanwhile; locks whose lines read alike once. Nothing where the list cannot be read, or could not be
// told whole.
std::optional<QList<TTravaListada>> TravasListadas();

// The device of a file system as the kernel's list of locks names it: its own number, which stat
// may give otherwise (a btrfs subvolume, an overlay give each its own).
struct TDispositivoTravas {
    quint32 Maior = 0;
    quint32 Menor = 0;
    bool operator==(const TDispositivoTravas &) const = default;
};
// That of the file at `caminho` (a link itself, never where it leads), found through its mount;
// nothing where the name no longer leads to the file `st` describes, or the mount cannot be told.
std::optional<TDispositivoTravas> DispositivoDasTravas(const QByteArray &caminho, const struct stat &st);

// Whether some process holds a lock (flock, POSIX, OFD, a lease) on the file `inode` of `dispositivo`
// (of any device where none is given: a lock of another device's file then holds the caller back):
// true where a read of the list showed one, false where none was held all along the look; nothing
// where the list cannot be read or could not be told whole. For a file this user may not open to
// try the lock itself: the list is every user's to read.
std::optional<bool> TravadoNaLista(std::optional<TDispositivoTravas> dispositivo, quint64 inode);
// The same for the file at `caminho`, which `st` describes.
std::optional<bool> TravadoNaLista(const QByteArray &caminho, const struct stat &st);

// Whether this process can read the kernel's list of locks at all (where a look told nothing: not
// told whole as it changed, which a look later may be, or not readable, which no look will be).
bool ListaDeTravasLegivel();

// Tests only: called with each read of the list, right after it.
void DefineEntreLeiturasDeTravas(std::function<void(const QByteArray &leitura)> f);

// The command of a running process (/proc/<pid>/comm); empty where it cannot be read.
QString NomeDoProcesso(qint64 pid);

}  // namespace Os
