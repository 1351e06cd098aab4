#pragma once
// Which file the database server has open for an attachment, told by the file's identity and never
// by the text of its path: the databases' folder is shared with the server and its users, and a link
// put at a database's name (and taken away again) leads the server to another folder's database; a
// real path may also hold letters that no database character set writes.
#include "Rtl.Exception.h"
#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>
#include <sys/stat.h>
#include <sys/types.h>

namespace Fb { class TFbConnection; }

// What the server says of the file an attachment has open: the name it opened, as the file system
// spells it, and the moment of the database's creation that the file's header holds (days since
// 17/11/1858 and ten-thousandths of a second).
struct TArquivoAberto {
    QByteArray Nome;
    qint64 Dia = 0;
    qint64 Hora = 0;
};

// The select that answers it, one row of three columns (name as octets, day, time), on a connection
// of any character set.
extern const char *const SqlArquivoAberto;
TArquivoAberto LeArquivoAberto(Fb::TFbConnection &c);

// The file at a name of the databases' folder as it stands: a plain file (not a link) whose real path
// lies in the folder, with its device and inode (what needs no right on the file itself) and, where
// this user may read it and it is long enough to hold a database's header, the moment of creation
// there. The engine, running as its own account, makes its databases that account's (mode 660): a
// person outside its group may not read them, and the moment then comes from the server alone.
struct TArquivoDaPasta {
    dev_t Dispositivo = 0;
    ino_t Inode = 0;
    bool Lido = false;  // this user could open the file (and so read its header, where it has one)
    bool TemCabecalho = false;
    qint64 Dia = 0;
    qint64 Hora = 0;
};
// False where anything else stands at the name.
bool IdentificaArquivoDaPasta(const QString &pasta, const QString &nome, TArquivoDaPasta &id);

// True when the attachment the server describes as `aberto` is to `esperado`: the name the server
// opened is that very file (not a link to it), the header it read is that file's, and the folder's
// name still leads to that file. Where the file cannot be read here, the header's moment is the one
// the server gave for that same file at its first attachment in this process, kept from then on: a
// later attachment led to another database by a link put at the name (and taken away again) is told
// by it.
bool MesmoArquivo(const QString &pasta, const QString &nome, const TArquivoDaPasta &esperado, const TArquivoAberto &aberto);

// An attachment that is not to the folder's own file (`daPasta`, its real path); `Aberto` names the
// file the server opened, as the server names it: the folder's own name where a link was put there
// and taken away again while the server opened it.
class EArquivoTrocado : public Exception {
public:
    EArquivoTrocado(const QString &aberto, const QString &daPasta);
    const QString &Aberto() const { return FAberto; }

private:
    QString FAberto;
};

// While set, each attachment that the schema updater makes to look at a database or switch its forced
// writes, and each connection the program opens, is handed to `f` (`arquivo`: the text it attached
// by) as soon as it is made, and `f` raises EArquivoTrocado where it is not the file meant (the
// connection is then closed). Unset, nothing is checked. Answers the check set before.
std::function<void(const QString &, const TArquivoAberto &)>
DefineConfereAnexo(std::function<void(const QString &arquivo, const TArquivoAberto &aberto)> f);
void ConfereAnexo(const QString &arquivo, const TArquivoAberto &aberto);
bool ConfereAnexoDefinido();

// Tests only: called with the text an attachment goes by right before each attachment of the
// schema updater's looks and switches and each connection of the program's own.
void DefineAntesDeAnexar(std::function<void(const QString &arquivo)> f);
void AntesDeAnexar(const QString &arquivo);
