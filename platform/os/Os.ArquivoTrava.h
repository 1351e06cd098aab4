#pragma once
// The lock of the starts that create or finish data shared in a folder (the databases' folder of a
// server terminal), which no two may do at once: one byte of a file of the program's own beside the
// data, never the folder itself, which a backup's `flock` may hold for as long as it copies.
//
// Locked with fcntl's locks of the open file (OFD), which no flock meets and no other descriptor of
// the process shares: the process keeps one open file for its whole run and counts who holds it, so
// that no part of it ever meets its own lock as another start's. The byte lies far past the file's
// content (it stays empty): a program that locks each file it reads (a backup) locks the whole file,
// or its content, and by the range is never taken for a start; and the kernel's list still shows the
// byte of a lock file that someone removed or replaced while a start held it, so a later start never
// takes the new file for a free lock. The file is opened only as itself, never through a link, and
// made so that only its owner and the folder's group (the program's accounts) may open it: anyone
// else could hold it for ever.
#include "Os.Travas.h"

#include <QByteArray>
#include <QString>
#include <sys/types.h>

namespace Os {

// The byte the starts of the folder `pasta` lock, told by the folder's identity.
off_t ByteDaTrava(const QString &pasta);

// Why the lock file cannot be had: the errno of its open or its lock, or 0 where no plain file of one
// name stands at the name (a link, a folder, a FIFO, a file with a second name elsewhere, one that was
// replaced at each try); `AbertoAOutros`: a plain file that others may open, and that is not this
// user's to close to them.
struct TSemArquivoTrava {
    int Erro = 0;
    bool AbertoAOutros = false;
};

// How the take of the starts' lock went.
enum class TTrava {
    Tomada,    // held by this process, now or from before
    Ocupada,   // another start holds it
    Alheia,    // another program holds a lock over the starts' byte
    SemTrava,  // no lock file to be had here
    Incerta,   // whether a start holds it (on a lock file removed meanwhile) could not be told: the
               // kernel's list of locks could not be read whole; nothing is held
};

struct TTomada {
    TTrava Trava = TTrava::SemTrava;
    TSemArquivoTrava Sem;   // SemTrava: why
    TTravaVista NoCaminho;  // Alheia: the lock in the way, with its process where the kernel tells it
};

// The starts' exclusive lock: `byte` of the lock file `arquivo` of the folder `pasta` (made there,
// 0660 whatever the umask and of the folder's group, where nothing stands at the name; made anew in
// place of another account's that this user may not open because it no longer has the folder's group
// and its rights, where this user is in that group), at once. Once
// this process holds that file's, each take counts one more holder; one of another file (another
// installation's, of an earlier run) is let go for it. A lock the kernel lists on that byte of another
// file (one removed from the folder, or replaced, while a start held it) is another start's; where the
// list cannot be read whole, that is not known, and the lock is not taken (Incerta).
TTomada TomaTravaExclusiva(const QByteArray &arquivo, off_t byte, const QString &pasta);

// One holder lets go; the last one lets go of the lock.
void SoltaTravaExclusiva();

// Whether this process holds the starts' lock of `arquivo` itself.
bool TravaDoProcesso(const QByteArray &arquivo);

// A look at the starts' lock by one that needs none of its own: a shared lock of the byte, held while
// the open file `Fd` is (the caller closes it); -1 where there is no file to lock or another program
// holds a lock over the byte. `DeInicio`: a start holds it (nothing is held then).
struct TOlhada {
    int Fd = -1;
    bool DeInicio = false;
};
TOlhada OlhaTrava(const QByteArray &arquivo, off_t byte, const QString &pasta);

}  // namespace Os
