#pragma once
// Names on disk looked at as they stand, never through a link: where a folder is shared with others
// (the database server's users, a temporary folder), whatever someone put at a name must never lead a
// check, a write or a removal somewhere else.
#include <QByteArray>
#include <QString>

namespace Os {

enum class TEntrada {
    Nada,     // nothing at all at the name
    Arquivo,  // a plain file
    Pasta,    // a folder (not a link to one)
    Link,     // a symbolic link, dangling or not
    Outra,    // anything else (a FIFO, a socket, a device), or a name that cannot be looked at
};

// What stands at the name itself.
TEntrada Entrada(const QString &caminho);

// A plain file (not a link) at `caminho` whose real path lies directly in `pasta`.
bool ArquivoComumDaPasta(const QString &pasta, const QString &caminho);

// The real path of `caminho` as the kernel resolves it (each link followed before a ".." after it
// goes up); empty where it leads nowhere.
QString CaminhoReal(const QString &caminho);

// The folder that holds `caminho`, as the kernel finds it: its text up to the last name, left as it
// is (a ".." after a link goes up from where the link leads, never from the link's folder), from the
// working folder where it is relative.
QString PastaDoCaminho(const QString &caminho);

// Creates the file new with `modo`: never through a link, never over what is there. The open
// descriptor, or -1 with errno set.
int AbrirNovo(const QString &caminho, int modo = 0600);
// As AbrirNovo, and writes `conteudo` whole; a file it could not fill is removed. errno on failure.
bool CriarNovo(const QString &caminho, const QByteArray &conteudo, int modo = 0600);

// Clears the name: a link or a file goes itself, never what a link points to; a folder is removed
// only when empty and otherwise renamed aside, so that nothing is ever removed inside it. True when
// nothing stands at the name afterwards.
bool RemoverEntrada(const QString &caminho);

// Moves the entry `de` (a link as itself) to the name `para` only where nothing stands there, within
// one file system: whatever stands at `para` is never replaced. Where the file system refuses the
// kernel's no-replace rename (NFS, some FUSE file systems), a hard link made at `para`, which refuses
// an existing entry too, and `de` then removed (should that fail, the entry keeps both names); a
// folder cannot be moved so there. False with errno (EEXIST: something stands at `para`).
bool RenomearSemSobrepor(const QString &de, const QString &para);

// A folder of this user's own: made (with its missing parents) with mode 0700 where there is none;
// true only when it is a folder, not a link, owned by this user, and writable by nobody else.
bool PastaPropria(const QString &caminho);

// Gives the file open as `fd` the group of the folder `pasta` (followed where it is a link) where it
// has another: in a folder that people of one group share without the setgid bit, a file takes the
// group of whoever made it, which the others may not be in. True when the file has that group now.
bool GrupoDaPasta(int fd, const QString &pasta);

// What this user has just made (a file or a folder, open as `fd`) in the folder `pasta` that its group
// shares (that group, and nobody else, may write it): the folder's group (GrupoDaPasta), and that
// group's rights over it whatever the maker's umask (read and write; pass, and the setgid bit where
// `pasta` has it, for a folder), so that every person of the group may use it. Left as it was made in
// any other folder. True when it has them (or needs none).
bool ComoAPastaDoGrupo(int fd, const QString &pasta);

// Makes the folder `caminho` with those missing on the way to it, each new one as ComoAPastaDoGrupo
// leaves it. True when a folder stands at `caminho` afterwards.
bool CriarPastas(const QString &caminho);

// The first folder on the way to `pasta` (itself included) that this user may not pass through,
// with errno; empty where each one lets them reach what is inside `pasta`.
QString PastaSemPassagem(const QString &pasta);

// Removes a folder of this user's own (not a link) with everything in it, never through a link found
// inside; anything else at the name is left as it is. True when the folder is gone.
bool RemoverPastaPropria(const QString &caminho);

}  // namespace Os
