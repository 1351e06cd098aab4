#include "Os.Pastas.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <grp.h>
#include <map>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace Os {

namespace {

QString CaminhoReal(const QString &caminho)
{
    char *real = ::realpath(QFile::encodeName(caminho).constData(), nullptr);
    if (!real)
        return {};
    const QString r = QFile::decodeName(real);
    ::free(real);
    return r;
}

QString Parent(const QString &real)
{
    const qsizetype barra = real.lastIndexOf(QLatin1Char('/'));
    return barra <= 0 ? QStringLiteral("/") : real.left(barra);
}

// The folder and every one above it, and where a link on the way leads elsewhere, the folders the
// path goes through there (each holds the name of the next step); empty when `pasta` is no folder.
QStringList Caminho(const QString &pasta, QString &real, struct stat &propria)
{
    QString local = pasta;
    local.replace(QLatin1Char('\\'), QLatin1Char('/'));
    local = QFileInfo(local).absoluteFilePath();
    real = CaminhoReal(local);
    if (real.isEmpty() || ::stat(QFile::encodeName(real).constData(), &propria) != 0 || !S_ISDIR(propria.st_mode))
        return {};
    QStringList pastas{real};
    for (QString p = real; p != QLatin1String("/");) {
        p = Parent(p);
        pastas << p;
    }
    QString prefixo;
    for (const QString &parte : local.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        prefixo += QLatin1Char('/') + parte;
        const QString r = CaminhoReal(prefixo);
        if (!r.isEmpty() && !pastas.contains(r))
            pastas << r;
    }
    return pastas;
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

// Whether an account other than `dono` is in the group `gid`: listed as one of its members (under
// any of the names the group has), or with it as its own group. Read through the system's account
// services. Where they cannot be read to the end, others count as in it.
bool OutrosNoGrupo(gid_t gid, uid_t dono)
{
    bool outros = false;
    ::setgrent();
    bool inteiro = Percorre<struct group>(::getgrent_r, [&](const struct group &g) {
        if (g.gr_gid != gid)
            return false;
        for (char **m = g.gr_mem; m && *m && !outros; ++m) {
            // A name no account has any more counts too: an account made with it later is in.
            struct passwd pw{};
            struct passwd *conta = nullptr;
            std::vector<char> pbuf(16384);
            outros = ::getpwnam_r(*m, &pw, pbuf.data(), pbuf.size(), &conta) != 0 || !conta || conta->pw_uid != dono;
        }
        return outros;
    });
    ::endgrent();
    if (outros || !inteiro)
        return true;
    ::setpwent();
    inteiro = Percorre<struct passwd>(::getpwent_r, [&](const struct passwd &p) {
        outros = p.pw_gid == gid && p.pw_uid != dono;
        return outros;
    });
    ::endpwent();
    return outros || !inteiro;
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

std::optional<TConta> ContaPorNome(const QString &nome)
{
    struct passwd pw{};
    struct passwd *achada = nullptr;
    std::vector<char> buf(16384);
    if (::getpwnam_r(nome.toLocal8Bit().constData(), &pw, buf.data(), buf.size(), &achada) != 0 || !achada)
        return std::nullopt;
    return TConta{pw.pw_uid, pw.pw_gid, QString::fromLocal8Bit(pw.pw_name)};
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
    struct passwd pw{};
    struct passwd *achada = nullptr;
    std::vector<char> buf(16384);
    return ::getpwuid_r(uid, &pw, buf.data(), buf.size(), &achada) == 0 && achada ? QString::fromLocal8Bit(pw.pw_name) : QString();
}

QString NomeDoGrupo(gid_t gid)
{
    struct group gr{};
    struct group *achado = nullptr;
    std::vector<char> buf(65536);
    return ::getgrgid_r(gid, &gr, buf.data(), buf.size(), &achado) == 0 && achado ? QString::fromLocal8Bit(gr.gr_name) : QString();
}

QList<TPastaAberta> PastasAbertasAOutros(const QString &pasta, const QList<uid_t> &contas, const QList<gid_t> &grupos)
{
    QString real;
    struct stat propria{};
    const QStringList pastas = Caminho(pasta, real, propria);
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
        return !(achado != outrosNoGrupo.end() ? achado->second : (outrosNoGrupo[chave] = OutrosNoGrupo(gid, dono)));
    };
    QList<TPastaAberta> abertas;
    for (const QString &p : pastas) {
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
        if (a.PeloGrupo || a.PelosOutros || !a.ContasNaLista.isEmpty() || !a.GruposNaLista.isEmpty() || a.DeOutraConta)
            abertas << a;
    }
    return abertas;
}

QList<TPassagemNegada> PassagensNegadas(const QString &pasta, uid_t uid, const QList<gid_t> &grupos)
{
    QString real;
    struct stat propria{};
    const QStringList pastas = Caminho(pasta, real, propria);
    QList<TPassagemNegada> negadas;
    for (const QString &p : pastas) {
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
