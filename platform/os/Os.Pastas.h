#pragma once
// Who may change what stands in a folder, and who may reach it, as the kernel decides it. A program
// that hands a path to another that follows a link at a name wherever it leads (a database server)
// relies on nobody else being able to swap what stands there: in the folder, or in any folder above
// it, through which a whole branch can be moved aside.
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <sys/types.h>

namespace Os {

// An account as the system's account services (NSS: files, LDAP, sss...) know it.
struct TConta {
    uid_t Uid = 0;
    gid_t Gid = 0;  // its own group
    QString Nome;
};

// A group as the system's account services know it.
struct TGrupo {
    gid_t Gid = 0;
    QString Nome;
    QStringList Membros;  // the accounts listed as its members, by name
};

// What the folders' check asks the account services about groups and accounts. A look-up answers
// false where the services gave no answer, and leaves `achado` empty where they answered that there is
// none. The listings hand each group or account to `cada` until it says enough (true), and answer false
// where they could not be read to the end; a directory service (sssd, winbind) lists none of its own
// unless it is told to, so what a listing leaves out may still be there.
class IFonteDeContas {
public:
    virtual ~IFonteDeContas() = default;
    virtual bool Grupo(gid_t gid, std::optional<TGrupo> &achado) = 0;
    virtual bool Conta(uid_t uid, std::optional<TConta> &achada) = 0;
    virtual bool Conta(const QString &nome, std::optional<TConta> &achada) = 0;
    virtual bool Grupos(const std::function<bool(const TGrupo &)> &cada) = 0;
    virtual bool Contas(const std::function<bool(const TConta &)> &cada) = 0;
};

// For tests alone: the answers PastasAbertasAOutros reads in place of the system's (nullptr: the
// system's again), to meet a directory service this machine does not have.
void UsaFonteDeContas(std::shared_ptr<IFonteDeContas> fonte);

// The account named `nome`; nothing where there is none.
std::optional<TConta> ContaPorNome(const QString &nome);

// Every group `conta` is in, as its processes get them; nothing where they cannot be told.
std::optional<QList<gid_t>> GruposDaConta(const TConta &conta);

// The name of the account `uid`, of the group `gid`; empty where it has none.
QString NomeDaConta(uid_t uid);
QString NomeDoGrupo(gid_t gid);

// A folder on the way to another and what lets accounts it is not for change what stands in it.
struct TPastaAberta {
    QString Pasta;  // its real path
    uid_t Dono = 0;
    gid_t Grupo = 0;
    bool PeloGrupo = false;    // its group may write it (by the mode, or under an access list by its own
                               // entry) and an account other than its owner is in that group
    bool PelosOutros = false;  // every account may write it (the others' bits)
    QList<uid_t> ContasNaLista;  // accounts whose entry of its access list lets them write it
    QList<gid_t> GruposNaLista;  // groups likewise, with an account other than its owner in each
    bool DeOutraConta = false;   // it belongs to an account it is not for, which may change its mode
    QStringList LigacoesDeOutraConta;  // links on the way in it (a sticky folder) that belong to an account
                                       // it is not for, who may take one away and put another at its name
};

// The folder `pasta` and each one above it up to the root (and each other folder a name of the path is
// looked up in: where a link on the way leads, and where a link met there leads) that is open to
// others, in that order; empty when none is, or when `pasta` is no folder. Every one is for root, this
// process's account, and the owner and the group of `pasta` itself, besides `contas` and `grupos`.
// Above `pasta`, a sticky folder lets nobody move what is not theirs, however they may write it, but a
// link on the way there is its owner's to swap; in `pasta` itself a sticky bit does not keep others
// from putting a link at a name still free. A group counts as having no account but a folder's owner
// in it only where that can be shown. A folder that cannot be looked at is left out.
QList<TPastaAberta> PastasAbertasAOutros(const QString &pasta, const QList<uid_t> &contas = {}, const QList<gid_t> &grupos = {});

// The rights the kernel looks at for an account in a folder, that do not give it what it needs.
enum class TBarreira {
    Dono,    // it owns the folder: the owner's bits
    Lista,   // the folder has an access list: its own entry, else its groups', else the others' bits
    Grupo,   // it is in the folder's group: the group's bits
    Outros,  // the others' bits
};

// A folder on the way that an account may not pass, or `pasta` itself that it may not write.
struct TPassagemNegada {
    QString Pasta;  // its real path
    bool Propria = false;  // `pasta` itself (else a folder it must pass through)
    unsigned Pedido = 0;   // what it needs there: x (1), and w (2) too in `pasta` itself
    TBarreira Por = TBarreira::Outros;
    unsigned NaLista = 0;  // where Por is Lista: what its own entry of the list grants it (r 4, w 2, x 1)
};

// Each folder on the way to `pasta` (as PastasAbertasAOutros walks it) where the account `uid`, in
// the groups `grupos`, may not pass through, and `pasta` itself where it may not write in it; empty
// when it may (or when `pasta` is no folder).
QList<TPassagemNegada> PassagensNegadas(const QString &pasta, uid_t uid, const QList<gid_t> &grupos);

}  // namespace Os
