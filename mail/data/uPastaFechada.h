#pragma once
// The databases' folder of a start that creates, makes again or switches databases. The server
// follows a link at a database's name wherever it leads, and by a database's name it writes (its
// attachment counters, its header) whatever stands there at that moment: whoever may write the folder,
// or a folder above it, can swap a link in and out at any moment and no look of the program's can
// close that gap. Such a start works only in a folder that no account but its owner, its group and the
// server's may write: the folder and each one above it up to the root, and each folder a link on the
// way leads through, where one above it that is sticky (as /tmp) lets nobody move what is not theirs
// (but a link's owner may swap that link). Write counts as the kernel grants it: by the
// mode, and by the entries of the folder's access list (POSIX ACL) as far as its mask lets them. A
// group that no account but the folder's owner is shown to be in (a person's own group, an empty one
// the system lists) is closed.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <exception>

// Each folder on the way to `pasta` (itself included) open to others, with the command that closes
// it, one line each; empty when none is. A folder that cannot be looked at is left to the server.
QStringList PastasAbertas(const QString &pasta);

// A start that would create, make again or switch databases in `pasta` (as CONFIG.INI names it): where
// others may write it, says which folder is open to them and how to close it, and the program ends.
void ConferePastaFechada(const QString &pasta);

// The server runs as an account of its own (its package's `firebird`), which must pass through every
// folder on the way to the databases' folder and write that folder. Where it may not, the server's
// answer is the system's "Permission denied", which names no folder and nothing to do.

// True when a Firebird status vector, or a failure of the program's own connections, is an I/O error
// of the server on a file. The server sends the system's error as its own text, in its own locale:
// where its account may not get to the folder (MotivoPastaFechadaAoServidor), that is why.
bool ErroDeArquivoNoServidor(const intptr_t *status);
bool ErroDeArquivoNoServidor(const std::exception &e);

// The file an I/O error of a Firebird status vector names (as the server has its path); empty when none.
QString ArquivoDoErro(const intptr_t *status);

// Each folder on the way to `pasta` the server's account may not pass, and `pasta` itself where it may
// not write it, with the command that opens it to that account, one line each; empty when it may (or
// where there is no such account).
QStringList PassagensDoServidor(const QString &pasta);

// Why the server may not make or open the databases in `pasta`, with what to do, for the person who
// reads it (after "Motivo: "); empty when nothing on this machine keeps its account out.
QString MotivoPastaFechadaAoServidor(const QString &pasta);

// The start's attachment to `banco` (as CONFIG.INI locates it) refused so: said, and the program ends.
[[noreturn]] void PastaFechadaAoServidor(const QString &banco, const QString &pasta, const QString &motivo);
