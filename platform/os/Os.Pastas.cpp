#include "Os.Pastas.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <grp.h>
#include <map>
#include <mutex>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace Os {

namespace {

QString Parent(const QString &real)
{
    const qsizetype barra = real.lastIndexOf(QLatin1Char('/'));
    return barra <= 0 ? QStringLiteral("/") : real.left(barra);
}

// What a link holds; empty where it cannot be read.
QString Alvo(const QString &ligacao)
{
    const QByteArray l = QFile::encodeName(ligacao);
    std::vector<char> buf(4096);
    for (;;) {
        const ssize_t n = ::readlink(l.constData(), buf.data(), buf.size());
        if (n < 0)
            return {};
        if (size_t(n) < buf.size())
            return QFile::decodeName(QByteArray(buf.data(), n));
        buf.resize(buf.size() * 2);
    }
}

// The way to a folder as the kernel follows it: each name looked up in the folder reached so far, a
// link's target in place of the link, then the rest.
struct TCaminho {
    QString Real;           // the folder it leads to
    struct stat Propria{};  // that folder
    QStringList Pastas;     // the folder, every one above it, then each other folder a name was looked up in
    QStringList Ligacoes;   // each link followed on the way
};

// Empty (no Real) when `pasta` leads to no folder.
TCaminho Caminho(const QString &pasta)
{
    TCaminho c;
    QString local = pasta;
    local.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (local.isEmpty())
        return {};
    // As given: a name before ".." may be a link, which the kernel follows before it goes up.
    if (!local.startsWith(QLatin1Char('/')))
        local = QDir::currentPath() + QLatin1Char('/') + local;
    QStringList resto = local.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QStringList consultadas;
    QString atual = QStringLiteral("/");
    for (int saltos = 0; !resto.isEmpty();) {
        const QString parte = resto.takeFirst();
        if (parte == QLatin1String("."))
            continue;
        if (parte == QLatin1String("..")) {
            atual = Parent(atual);
            continue;
        }
        if (!consultadas.contains(atual))
            consultadas << atual;
        const QString proximo = (atual == QLatin1String("/") ? QString() : atual) + QLatin1Char('/') + parte;
        struct stat st{};
        if (::lstat(QFile::encodeName(proximo).constData(), &st) != 0)
            return {};
        if (S_ISLNK(st.st_mode)) {
            // A link's target is looked up from the folder that holds the link, or from the root.
            const QString alvo = Alvo(proximo);
            if (alvo.isEmpty() || ++saltos > 40)
                return {};
            c.Ligacoes << proximo;
            if (alvo.startsWith(QLatin1Char('/')))
                atual = QStringLiteral("/");
            resto = alvo.split(QLatin1Char('/'), Qt::SkipEmptyParts) + resto;
        } else if (S_ISDIR(st.st_mode)) {
            atual = proximo;
        } else {
            return {};
        }
    }
    if (::stat(QFile::encodeName(atual).constData(), &c.Propria) != 0 || !S_ISDIR(c.Propria.st_mode))
        return {};
    c.Real = atual;
    c.Pastas << atual;
    for (QString p = atual; p != QLatin1String("/");) {
        p = Parent(p);
        c.Pastas << p;
    }
    for (const QString &p : consultadas)
        if (!c.Pastas.contains(p))
            c.Pastas << p;
    return c;
}

// Each entry of the groups (getgrent_r) or the accounts (getpwent_r), to `cada` until it says
// enough (true). False where they could not be read to the end.
template <typename TEntrada>
bool Percorre(int (*proxima)(TEntrada *, char *, size_t, TEntrada **), const auto &cada)
{
    std::vector<char> buf(65536);
    for (;;) {
        TEntrada e{};
        TEntrada *lida = nullptr;
        const int r = proxima(&e, buf.data(), buf.size(), &lida);
        if (r == ERANGE && buf.size() < (1u << 24)) {
            buf.resize(buf.size() * 2);
            continue;
        }
        if (r == ENOENT)
            return true;
        if (r != 0 || !lida)
            return false;
        if (cada(*lida))
            return true;
    }
}

// One entry looked up by a *_r function of the account services: true with `achado` where they
// answered (empty where there is none), false where they gave no answer.
template <typename TEntrada, typename TChave, typename TLido>
bool Procura(int (*procura)(TChave, TEntrada *, char *, size_t, TEntrada **), TChave chave, std::optional<TLido> &achado,
             TLido (*converte)(const TEntrada &))
{
    std::vector<char> buf(16384);
    for (;;) {
        TEntrada e{};
        TEntrada *lida = nullptr;
        const int r = procura(chave, &e, buf.data(), buf.size(), &lida);
        if (r == ERANGE && buf.size() < (1u << 24)) {
            buf.resize(buf.size() * 2);
            continue;
        }
        if (r != 0)
            return false;
        achado.reset();
        if (lida)
            achado = converte(*lida);
        return true;
    }
}

TGrupo DoGrupo(const struct group &g)
{
    TGrupo r{g.gr_gid, QString::fromLocal8Bit(g.gr_name), {}};
    for (char **m = g.gr_mem; m && *m; ++m)
        r.Membros << QString::fromLocal8Bit(*m);
    return r;
}

TConta DaConta(const struct passwd &p) { return TConta{p.pw_uid, p.pw_gid, QString::fromLocal8Bit(p.pw_name)}; }

// The system's account services (NSS: files, LDAP, sss, winbind...).
class TFonteDoSistema : public IFonteDeContas {
public:
    bool Grupo(gid_t gid, std::optional<TGrupo> &achado) override { return Procura(::getgrgid_r, gid, achado, DoGrupo); }
    bool Conta(uid_t uid, std::optional<TConta> &achada) override { return Procura(::getpwuid_r, uid, achada, DaConta); }
    bool Conta(const QString &nome, std::optional<TConta> &achada) override
    {
        const QByteArray n = nome.toLocal8Bit();
        return Procura<struct passwd, const char *>(::getpwnam_r, n.constData(), achada, DaConta);
    }
    bool Grupos(const std::function<bool(const TGrupo &)> &cada) override
    {
        ::setgrent();
        const bool inteiro = Percorre<struct group>(::getgrent_r, [&](const struct group &g) { return cada(DoGrupo(g)); });
        ::endgrent();
        return inteiro;
    }
    bool Contas(const std::function<bool(const TConta &)> &cada) override
    {
        ::setpwent();
        const bool inteiro = Percorre<struct passwd>(::getpwent_r, [&](const struct passwd &p) { return cada(DaConta(p)); });
        ::endpwent();
        return inteiro;
    }
};

std::mutex mutexFonte;
std::shared_ptr<IFonteDeContas> fonteDeTeste;

std::shared_ptr<IFonteDeContas> Fonte()
{
    const std::lock_guard trava(mutexFonte);
    return fonteDeTeste ? fonteDeTeste : std::make_shared<TFonteDoSistema>();
}

// Whether an account other than `dono` may be in the group `gid`: one listed as its member (under
// any of the names the group has; a name no account has any more counts too, for an account made
// with it later is in), or one with it as its own group, the owner's own group included. The group
// is looked up by its number: a listing of the groups may leave it out; a number no group has counts
// as open. Nobody else counts as in it only where that can be shown: the listing of the accounts
// holds no other account with it as its own, and it is the owner's own group (the owner's name, and
// the owner's own group's number), or the listings hold the group and the owner. Where the accounts
// cannot be listed to the end, the owner's own group still counts as the owner's alone. Where the
// services give no answer, others count as in it.
bool OutrosNoGrupo(IFonteDeContas &fonte, gid_t gid, uid_t dono)
{
    std::optional<TGrupo> grupo;
    std::optional<TConta> conta;
    if (!fonte.Grupo(gid, grupo) || !grupo || !fonte.Conta(dono, conta) || !conta)
        return true;
    for (const QString &m : grupo->Membros) {
        std::optional<TConta> membro;
        if (!fonte.Conta(m, membro) || !membro || membro->Uid != dono)
            return true;
    }
    bool donoListado = false, outros = false;
    const bool contasLidas = fonte.Contas([&](const TConta &c) {
        if (c.Uid == dono)
            donoListado = true;
        else
            outros = c.Gid == gid;
        return outros;
    });
    if (outros)
        return true;
    if (grupo->Nome == conta->Nome && conta->Gid == gid)
        return false;
    bool listado = false;
    if (!contasLidas || !fonte.Grupos([&](const TGrupo &g) { return listado = g.Gid == gid; }) || !listado)
        return true;
    return !donoListado;
}

// A folder's access list, as the kernel keeps it in the attribute system.posix_acl_access: a
// little-endian version (2), then entries of a tag, the permissions (r 4, w 2, x 1) and an id.
// Without one (or on a file system without them) the mode says it all.
struct TAcl {
    bool Estendida = false;  // it has a mask: the mode's group bits are the mask, not the group's own
    unsigned Grupo = 0;      // the folder's group's own permissions
    unsigned Mascara = 7;    // the most any named entry and the folder's group get
    std::vector<std::pair<uid_t, unsigned>> Usuarios;  // named accounts
    std::vector<std::pair<gid_t, unsigned>> Grupos;    // named groups
};

TAcl LeAcl(const QString &pasta)
{
    enum : unsigned { Usuario = 0x02, GrupoDono = 0x04, GrupoNomeado = 0x08, Mascara = 0x10 };
    TAcl acl;
    const QByteArray p = QFile::encodeName(pasta);
    std::vector<unsigned char> buf;
    ssize_t n = -1;
    for (int tentativa = 0; tentativa < 4; ++tentativa) {
        const ssize_t tamanho = ::getxattr(p.constData(), "system.posix_acl_access", nullptr, 0);
        if (tamanho <= 0)
            return acl;
        buf.resize(size_t(tamanho));
        n = ::getxattr(p.constData(), "system.posix_acl_access", buf.data(), buf.size());
        if (n >= 0 || errno != ERANGE)
            break;
    }
    const auto le16 = [&](size_t i) { return unsigned(buf[i]) | unsigned(buf[i + 1]) << 8; };
    const auto le32 = [&](size_t i) { return quint32(le16(i)) | quint32(le16(i + 2)) << 16; };
    if (n < 4 || (n - 4) % 8 != 0 || le32(0) != 2)
        return acl;
    for (size_t i = 4; i + 8 <= size_t(n); i += 8) {
        const unsigned tag = le16(i), perm = le16(i + 2) & 7;
        const quint32 id = le32(i + 4);
        switch (tag) {
        case Usuario: acl.Usuarios.emplace_back(uid_t(id), perm); break;
        case GrupoDono: acl.Grupo = perm; break;
        case GrupoNomeado: acl.Grupos.emplace_back(gid_t(id), perm); break;
        case Mascara:
            acl.Estendida = true;
            acl.Mascara = perm;
            break;
        default: break;
        }
    }
    return acl;
}

// Whether the folder's group may write it, by its mode or, under an access list, its own entry.
bool GrupoGrava(const struct stat &st, const TAcl &acl)
{
    return acl.Estendida ? (acl.Grupo & acl.Mascara & 2) != 0 : (st.st_mode & S_IWGRP) != 0;
}

// Whether `uid`, of the groups `grupos`, may do all of `pedido` (r 4, w 2, x 1) in the folder, as the
// kernel decides it: the owner's bits, else its own entry, else any entry of one of its groups, else
// the others' bits.
bool Pode(const struct stat &st, const TAcl &acl, uid_t uid, const QList<gid_t> &grupos, unsigned pedido)
{
    if (st.st_uid == uid)
        return (((st.st_mode >> 6) & 7) & pedido) == pedido;
    const auto dele = [&](gid_t g) { return grupos.contains(g); };
    if (!acl.Estendida) {
        if (dele(st.st_gid))
            return (((st.st_mode >> 3) & 7) & pedido) == pedido;
        return ((st.st_mode & 7) & pedido) == pedido;
    }
    for (const auto &[u, perm] : acl.Usuarios)
        if (u == uid)
            return (perm & acl.Mascara & pedido) == pedido;
    bool emGrupo = false;
    if (dele(st.st_gid)) {
        emGrupo = true;
        if ((acl.Grupo & acl.Mascara & pedido) == pedido)
            return true;
    }
    for (const auto &[g, perm] : acl.Grupos)
        if (dele(g)) {
            emGrupo = true;
            if ((perm & acl.Mascara & pedido) == pedido)
                return true;
        }
    return !emGrupo && ((st.st_mode & 7) & pedido) == pedido;
}

}  // namespace

void UsaFonteDeContas(std::shared_ptr<IFonteDeContas> fonte)
{
    const std::lock_guard trava(mutexFonte);
    fonteDeTeste = std::move(fonte);
}

std::optional<TConta> ContaPorNome(const QString &nome)
{
    std::optional<TConta> achada;
    return TFonteDoSistema().Conta(nome, achada) ? achada : std::nullopt;
}

std::optional<QList<gid_t>> GruposDaConta(const TConta &conta)
{
    std::vector<gid_t> grupos(64);
    for (;;) {
        int n = int(grupos.size());
        if (::getgrouplist(conta.Nome.toLocal8Bit().constData(), conta.Gid, grupos.data(), &n) >= 0)
            return QList<gid_t>(grupos.begin(), grupos.begin() + n);
        if (n <= int(grupos.size()))
            return std::nullopt;
        grupos.resize(size_t(n));
    }
}

QString NomeDaConta(uid_t uid)
{
    std::optional<TConta> achada;
    return TFonteDoSistema().Conta(uid, achada) && achada ? achada->Nome : QString();
}

QString NomeDoGrupo(gid_t gid)
{
    std::optional<TGrupo> achado;
    return TFonteDoSistema().Grupo(gid, achado) && achado ? achado->Nome : QString();
}

QList<TPastaAberta> PastasAbertasAOutros(const QString &pasta, const QList<uid_t> &contas, const QList<gid_t> &grupos)
{
    const TCaminho caminho = Caminho(pasta);
    const QString &real = caminho.Real;
    const struct stat &propria = caminho.Propria;
    const std::shared_ptr<IFonteDeContas> fonte = Fonte();
    const auto contaPermitida = [&](uid_t uid) { return uid == 0 || uid == propria.st_uid || uid == ::geteuid() || contas.contains(uid); };
    const auto grupoPermitido = [&](gid_t gid) { return gid == propria.st_gid || grupos.contains(gid); };
    // A group nobody but the folder's owner is in (a person's own group; an empty one, as Debian's
    // staff) lets nobody else in, where that owner may have the folder.
    std::map<std::pair<gid_t, uid_t>, bool> outrosNoGrupo;
    const auto soDoDono = [&](gid_t gid, uid_t dono) {
        if (!contaPermitida(dono))
            return false;
        const auto chave = std::make_pair(gid, dono);
        const auto achado = outrosNoGrupo.find(chave);
        return !(achado != outrosNoGrupo.end() ? achado->second : (outrosNoGrupo[chave] = OutrosNoGrupo(*fonte, gid, dono)));
    };
    QList<TPastaAberta> abertas;
    for (const QString &p : caminho.Pastas) {
        struct stat st{};
        if (::stat(QFile::encodeName(p).constData(), &st) != 0 || !S_ISDIR(st.st_mode))
            continue;
        const bool propriaPasta = p == real;
        TPastaAberta a;
        a.Pasta = p;
        a.Dono = st.st_uid;
        a.Grupo = st.st_gid;
        // Its owner and its group are the ones it is for; a sticky bit does not keep others from
        // putting a link at a name still free. Above it, a sticky bit lets nobody move what is not
        // theirs, however they may write it.
        const bool fixa = !propriaPasta && (st.st_mode & S_ISVTX);
        if (!fixa) {
            const TAcl acl = LeAcl(p);
            a.PeloGrupo = !propriaPasta && GrupoGrava(st, acl) && !grupoPermitido(st.st_gid) && !soDoDono(st.st_gid, st.st_uid);
            a.PelosOutros = (st.st_mode & S_IWOTH) != 0;
            // The accounts and groups its access list names, as far as its mask lets them.
            for (const auto &[uid, perm] : acl.Usuarios)
                if ((perm & acl.Mascara & 2) && !contaPermitida(uid))
                    a.ContasNaLista << uid;
            for (const auto &[gid, perm] : acl.Grupos)
                if ((perm & acl.Mascara & 2) && !grupoPermitido(gid) && !soDoDono(gid, st.st_uid))
                    a.GruposNaLista << gid;
        }
        // Its owner may change it whatever its mode.
        a.DeOutraConta = !propriaPasta && !contaPermitida(st.st_uid);
        // In a sticky folder a link's owner may still take it away and put another at its name.
        if (fixa)
            for (const QString &l : caminho.Ligacoes) {
                struct stat ls{};
                if (Parent(l) == p && (::lstat(QFile::encodeName(l).constData(), &ls) != 0 || !contaPermitida(ls.st_uid)))
                    a.LigacoesDeOutraConta << l;
            }
        if (a.PeloGrupo || a.PelosOutros || !a.ContasNaLista.isEmpty() || !a.GruposNaLista.isEmpty() || a.DeOutraConta ||
            !a.LigacoesDeOutraConta.isEmpty())
            abertas << a;
    }
    return abertas;
}

QList<TPassagemNegada> PassagensNegadas(const QString &pasta, uid_t uid, const QList<gid_t> &grupos)
{
    const TCaminho caminho = Caminho(pasta);
    const QString &real = caminho.Real;
    QList<TPassagemNegada> negadas;
    for (const QString &p : caminho.Pastas) {
        struct stat st{};
        if (::stat(QFile::encodeName(p).constData(), &st) != 0 || !S_ISDIR(st.st_mode))
            continue;
        const bool propriaPasta = p == real;
        // Through each folder on the way it passes; in the folder itself it makes what it makes.
        const unsigned pedido = propriaPasta ? 3 : 1;
        const TAcl acl = LeAcl(p);
        if (Pode(st, acl, uid, grupos, pedido))
            continue;
        TPassagemNegada n;
        n.Pasta = p;
        n.Propria = propriaPasta;
        n.Pedido = pedido;
        if (st.st_uid == uid) {
            n.Por = TBarreira::Dono;
        } else if (acl.Estendida) {
            n.Por = TBarreira::Lista;
            for (const auto &[u, perm] : acl.Usuarios)
                if (u == uid)
                    n.NaLista = perm;
        } else {
            n.Por = grupos.contains(st.st_gid) ? TBarreira::Grupo : TBarreira::Outros;
        }
        negadas << n;
    }
    return negadas;
}

}  // namespace Os
