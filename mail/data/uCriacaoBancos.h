#pragma once
// The databases a start-up on the server terminal created and has not finished yet (schema built,
// forced writes on), kept in a small file beside them: a start that ends early (killed, refused,
// a power cut) leaves it, and the next start on the server terminal finishes what it names.
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

// The file of the installation whose main database is `bancoDados`, in the databases' folder as
// this terminal sees it (`pasta`, ending with its separator).
QString ArquivoCriacaoBancos(const QString &pasta, const QString &bancoDados);

// Whether the location written in a file (`escrito`, another start's BDADOSPATH) reaches the same
// databases as this start's, where its text alone does not tell: asked of the server.
using TMesmoLocal = std::function<bool(const QString &escrito)>;

// The databases the file names, when it is one this program wrote for the location `local`
// (BDADOSPATH: the same server, by any text of its host that names it, and the same folder; or
// another text that `mesmoLocal` finds leads to the same databases) and names only databases of
// `nomes`; empty for a missing, damaged or foreign file, so that nothing it says makes the program
// touch a database it did not create.
QStringList LeCriacaoBancos(const QString &arquivo, const QString &local, const QStringList &nomes,
                            const TMesmoLocal &mesmoLocal = {});

// Writes the file in one step (a reader sees the old one or the new one, whole), its owner's, and its
// folder's group's to read (0640), and makes it durable; false with the reason. A link or anything
// but a plain file at the name is refused, never written through: the folder is shared with the
// database server and its users.
bool GravaCriacaoBancos(const QString &arquivo, const QString &local, const QStringList &bancos, QString &erro);

// A creation that failed and left its file at the name, still held open by the server when the start
// that made it stopped waiting (it was asked to end, or the server kept it too long): that very file,
// by its identity, for the next start on the server terminal to take away once the server lets go.
struct TCriacaoFalha {
    QString Nome;
    quint64 Dispositivo = 0;
    quint64 Inode = 0;
};

// The failed creations the file names, read as LeCriacaoBancos reads it; empty where it does not.
QList<TCriacaoFalha> LeCriacoesFalhas(const QString &arquivo, const QString &local, const QStringList &nomes,
                                      const TMesmoLocal &mesmoLocal = {});

// Adds the failed creation to the file (and its database to those it names), keeping what it holds
// of `nomes`, written as GravaCriacaoBancos writes; false with the reason.
bool AnotaCriacaoFalha(const QString &arquivo, const QString &local, const QStringList &nomes, const TCriacaoFalha &falha,
                       QString &erro, const TMesmoLocal &mesmoLocal = {});

// False, with why, where a plain file stands at the name that this user cannot open: a creation it
// may name is never to be taken for none.
bool CriacaoBancosLegivel(const QString &arquivo, QString &erro);

// Removes the file; true when it is gone. Only a plain file goes: a link in its place stays (false).
bool RemoveCriacaoBancos(const QString &arquivo, QString &erro);
