#pragma once
// The databases' folder of a start that creates, makes again or switches databases. The server
// follows a link at a database's name wherever it leads, and by a database's name it writes (its
// attachment counters, its header) whatever stands there at that moment: whoever may write the folder,
// or a folder above it, can swap a link in and out at any moment and no look of the program's can
// close that gap. Such a start works only in a folder that no account but its owner, its group and the
// server's may write: the folder and each one above it up to the root, where one above it that is
// sticky (as /tmp) lets nobody move what is not theirs.
#include <QString>
#include <QStringList>

// Each folder on the way to `pasta` (itself included) open to others, with the command that closes
// it, one line each; empty when none is. A folder that cannot be looked at is left to the server.
QStringList PastasAbertas(const QString &pasta);

// A start that would create, make again or switch databases in `pasta` (as CONFIG.INI names it): where
// others may write it, says which folder is open to them and how to close it, and the program ends.
void ConferePastaFechada(const QString &pasta);
