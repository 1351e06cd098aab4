#pragma once
// What the composer writes and reads in CORREIO (log database). A save writes each recipient's
// whole row in one INSERT, all rows of the save in one transaction of the log database: a failure
// leaves nothing behind. A stored message is shown only to its sender and recipient, and to
// SUPERVISOR and VYRSISTEMAS; every rule is limited to the company of the session.
#include "Rtl.Exception.h"
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

struct TCorreioComposto {
    QString Controle;  // the number typed; blank draws a new one
    QString Prioridade;
    QString Titulo;
    QByteArray Corpo;  // the rich body as RTF
    QString Texto;     // the body's plain text: the listing and the search show it
};

// The number typed is in use already: "Já existe registro com este controle!".
class EControleEmUso : public Exception {
public:
    EControleEmUso();
};

// The next value of SEQ_CORREIOCONTROLE in the log database that no CORREIO row holds and that is
// not `reservado`.
int NovoControleCorreio(std::optional<int> reservado = std::nullopt);

// Every member of a group, inactive ones too, in the order the database returns them.
QStringList MembrosGrupo(const QString &grupo);

// Writes one row to each recipient (PARAUSRGRUPO = grupo when not blank): the first gets the number
// typed, or a new one, each further one a new number. Answers the numbers written. A number drawn
// whose insert meets a row of that number (one another terminal had not committed when it was
// checked) is drawn again for that row. Raises EControleEmUso for a number typed that is in use,
// also when its insert meets such a row; any failure rolls everything back.
std::vector<int> GravaCorreioComposto(const TCorreioComposto &c, const QStringList &para, const QString &grupo);

// Whether the text is a number the composer accepts: 1 to 10 digits.
bool ControleValido(const QString &texto);
// SUPERVISOR and VYRSISTEMAS see every message of the company.
bool UsuarioVeTodoCorreio(const QString &usuario);
// Opens on dmLog's CORREIO set the rows with this number that the user may see; answers their count.
// A text that is no number shows nothing and runs no statement.
int PesquisaCorreioVisivel(const QString &controle);
