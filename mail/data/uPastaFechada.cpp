#include "uPastaFechada.h"

#include "Fb.Error.h"
#include "uServicosUsuario.h"
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <grp.h>
#include <ibase.h>
#include <map>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace {

// The database server's own account on this machine (the one its package makes), where there is one.
struct TContaServidor {
    bool Existe = false;
    uid_t Uid = 0;
    gid_t Gid = 0;
    QString Nome;
};

TContaServidor ContaServidor()
{
    struct passwd pw{};
    struct passwd *achada = nullptr;
    std::vector<char> buf(16384);
    if (::getpwnam_r("firebird", &pw, buf.data(), buf.size(), &achada) != 0 || !achada)
        return {};
    return {true, pw.pw_uid, pw.pw_gid, QString::fromLocal8Bit(pw.pw_name)};
}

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

// A path as one word of the shell, whatever it holds.
QString Palavra(QString caminho)
{
    caminho.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + caminho + QLatin1Char('\'');
}

// An account or a group as setfacl and chgrp take it: its name, or its number where it has none
// (or one the shell would not take as it is).
QString NomeOuNumero(const char *nome, unsigned numero)
{
    static const QRegularExpression simples(QStringLiteral("^[A-Za-z0-9_.][A-Za-z0-9_.-]*\\$?$"));
    const QString n = nome ? QString::fromLocal8Bit(nome) : QString();
    return !n.isEmpty() && simples.match(n).hasMatch() ? n : QString::number(numero);
}

QString NomeConta(uid_t uid)
{
    struct passwd pw{};
    struct passwd *achada = nullptr;
    std::vector<char> buf(16384);
    return NomeOuNumero(::getpwuid_r(uid, &pw, buf.data(), buf.size(), &achada) == 0 && achada ? pw.pw_name : nullptr, uid);
}

QString NomeGrupo(gid_t gid)
{
    struct group gr{};
    struct group *achado = nullptr;
    std::vector<char> buf(65536);
    return NomeOuNumero(::getgrgid_r(gid, &gr, buf.data(), buf.size(), &achado) == 0 && achado ? gr.gr_name : nullptr, gid);
}

// Whether an account other than `dono` is in the group `gid`: listed as one of its members (under
// any of the names the group has), or with it as its own group. Read through the system's account
// services (NSS: files, LDAP, sss...). Where they cannot be read to the end, others count as in it.
bool OutrosNoGrupo(gid_t gid, uid_t dono)
{
    bool outros = false;
    std::vector<char> buf(65536);
    ::setgrent();
    for (;;) {
        struct group gr{};
        struct group *g = nullptr;
        const int r = ::getgrent_r(&gr, buf.data(), buf.size(), &g);
        if (r == ERANGE && buf.size() < (1u << 24)) {
            buf.resize(buf.size() * 2);
            continue;
        }
        if (r == ENOENT)
            break;
        if (r != 0 || !g) {
            outros = true;
            break;
        }
        if (g->gr_gid != gid)
            continue;
        for (char **m = g->gr_mem; m && *m && !outros; ++m) {
            // A name no account has any more counts too: an account made with it later is in.
            struct passwd pw{};
            struct passwd *conta = nullptr;
            std::vector<char> pbuf(16384);
            outros = ::getpwnam_r(*m, &pw, pbuf.data(), pbuf.size(), &conta) != 0 || !conta || conta->pw_uid != dono;
        }
        if (outros)
            break;
    }
    ::endgrent();
    if (outros)
        return true;
    ::setpwent();
    for (;;) {
        struct passwd pw{};
        struct passwd *p = nullptr;
        const int r = ::getpwent_r(&pw, buf.data(), buf.size(), &p);
        if (r == ERANGE && buf.size() < (1u << 24)) {
            buf.resize(buf.size() * 2);
            continue;
        }
        if (r == ENOENT)
            break;
        if (r != 0 || !p) {
            outros = true;
            break;
        }
        if (p->pw_gid == gid && p->pw_uid != dono) {
            outros = true;
            break;
        }
    }
    ::endpwent();
    return outros;
}

// A folder's access list (POSIX ACL), as the kernel keeps it in the attribute system.posix_acl_access:
// a little-endian version (2), then entries of a tag, the permissions (r 4, w 2, x 1) and an id.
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
bool Pode(const struct stat &st, const TAcl &acl, uid_t uid, const std::vector<gid_t> &grupos, unsigned pedido)
{
    if (st.st_uid == uid)
        return (((st.st_mode >> 6) & 7) & pedido) == pedido;
    const auto dele = [&](gid_t g) { return std::find(grupos.begin(), grupos.end(), g) != grupos.end(); };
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

QString Permissoes(unsigned perm)
{
    QString s;
    if (perm & 4)
        s += QLatin1Char('r');
    if (perm & 2)
        s += QLatin1Char('w');
    if (perm & 1)
        s += QLatin1Char('x');
    return s;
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

}  // namespace

QStringList PastasAbertas(const QString &pasta)
{
    QString real;
    struct stat propria{};
    const QStringList pastas = Caminho(pasta, real, propria);
    const TContaServidor servidor = ContaServidor();
    const auto contaPermitida = [&](uid_t uid) {
        return uid == 0 || uid == propria.st_uid || uid == ::geteuid() || (servidor.Existe && uid == servidor.Uid);
    };
    const auto grupoPermitido = [&](gid_t gid) { return gid == propria.st_gid || (servidor.Existe && gid == servidor.Gid); };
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
    QStringList comandos;
    for (const QString &p : pastas) {
        struct stat st{};
        if (::stat(QFile::encodeName(p).constData(), &st) != 0 || !S_ISDIR(st.st_mode))
            continue;
        const bool propriaPasta = p == real;
        // Its owner and its group are the ones it is for; a sticky bit does not keep others from
        // putting a link at a name still free. Above it, a sticky bit lets nobody move what is not
        // theirs, however they may write it.
        const bool fixa = !propriaPasta && (st.st_mode & S_ISVTX);
        if (!fixa) {
            const TAcl acl = LeAcl(p);
            QString quem;
            if (!propriaPasta && GrupoGrava(st, acl) && !grupoPermitido(st.st_gid) && !soDoDono(st.st_gid, st.st_uid))
                quem += QLatin1Char('g');
            if (st.st_mode & S_IWOTH)
                quem += QLatin1Char('o');
            if (!quem.isEmpty())
                comandos << QStringLiteral("chmod ") + quem + QStringLiteral("-w ") + Palavra(p);
            // The accounts and groups its access list names, as far as its mask lets them.
            for (const auto &[uid, perm] : acl.Usuarios)
                if ((perm & acl.Mascara & 2) && !contaPermitida(uid))
                    comandos << QStringLiteral("setfacl -x u:") + NomeConta(uid) + QLatin1Char(' ') + Palavra(p);
            for (const auto &[gid, perm] : acl.Grupos)
                if ((perm & acl.Mascara & 2) && !grupoPermitido(gid) && !soDoDono(gid, st.st_uid))
                    comandos << QStringLiteral("setfacl -x g:") + NomeGrupo(gid) + QLatin1Char(' ') + Palavra(p);
        }
        // Its owner may change it whatever its mode.
        if (!propriaPasta && !contaPermitida(st.st_uid))
            comandos << QStringLiteral("chown root ") + Palavra(p);
    }
    return comandos;
}

void ConferePastaFechada(const QString &pasta)
{
    const QStringList comandos = PastasAbertas(pasta);
    if (comandos.isEmpty())
        return;
    Mensagem(QStringLiteral("Os bancos de dados não serão criados nem alterados na pasta ") + pasta +
                 QStringLiteral(": outros usuários deste computador, além do dono dela, do seu grupo e do servidor do banco de "
                                "dados, podem alterar essa pasta ou uma das que estão acima dela, e pôr no lugar de um banco de "
                                "dados uma ligação que leva o servidor a outro arquivo.\r\nO que está aberto aos outros se fecha, "
                                "como root, com:\r\n") +
                 comandos.join(QStringLiteral("\r\n")) +
                 QStringLiteral("\r\nFeito isso, inicie o programa de novo neste terminal."),
             QStringLiteral("Pasta dos bancos de dados aberta"), {TBotaoMensagem::bmOK}, QLatin1Char('E'), 0);
    EncerraAplicacao(QStringLiteral("Pasta dos bancos de dados aberta a outros: ") + pasta);
}

bool ErroDeArquivoNoServidor(const intptr_t *v)
{
    while (v && *v != isc_arg_end) {
        if (v[0] == isc_arg_gds && v[1] == isc_io_error)
            return true;
        v += v[0] == isc_arg_cstring ? 3 : 2;
    }
    return false;
}

bool ErroDeArquivoNoServidor(const std::exception &e)
{
    const auto *fb = dynamic_cast<const Fb::EFbError *>(&e);
    if (!fb)
        return false;
    for (const Fb::TFbErrorItem &i : fb->Items())
        if (i.Code == isc_io_error)
            return true;
    return false;
}

QString ArquivoDoErro(const intptr_t *v)
{
    // isc_io_error takes two strings: the operation, then the file.
    while (v && *v != isc_arg_end) {
        if (v[0] == isc_arg_gds && v[1] == isc_io_error) {
            QStringList textos;
            for (const intptr_t *a = v + 2; *a == isc_arg_string || *a == isc_arg_cstring; a += *a == isc_arg_cstring ? 3 : 2)
                textos << (*a == isc_arg_cstring ? QString::fromUtf8(reinterpret_cast<const char *>(a[2]), qsizetype(a[1]))
                                                 : QString::fromUtf8(reinterpret_cast<const char *>(a[1])));
            return textos.size() >= 2 ? textos[1] : QString();
        }
        v += v[0] == isc_arg_cstring ? 3 : 2;
    }
    return {};
}

QStringList PassagensDoServidor(const QString &pasta)
{
    const TContaServidor servidor = ContaServidor();
    if (!servidor.Existe)
        return {};
    std::vector<gid_t> grupos(64);
    for (;;) {
        int n = int(grupos.size());
        if (::getgrouplist(servidor.Nome.toLocal8Bit().constData(), servidor.Gid, grupos.data(), &n) >= 0) {
            grupos.resize(size_t(n));
            break;
        }
        if (n <= int(grupos.size()))
            return {};
        grupos.resize(size_t(n));
    }
    QString real;
    struct stat propria{};
    const QStringList pastas = Caminho(pasta, real, propria);
    const QString conta = NomeOuNumero(servidor.Nome.toLocal8Bit().constData(), servidor.Uid);
    QStringList comandos;
    for (const QString &p : pastas) {
        struct stat st{};
        if (::stat(QFile::encodeName(p).constData(), &st) != 0 || !S_ISDIR(st.st_mode))
            continue;
        const bool propriaPasta = p == real;
        // Through each folder on the way it passes; in the folder itself it makes the databases.
        const unsigned pedido = propriaPasta ? 3 : 1;
        const TAcl acl = LeAcl(p);
        if (Pode(st, acl, servidor.Uid, grupos, pedido))
            continue;
        if (st.st_uid == servidor.Uid) {
            comandos << QStringLiteral("chmod u+") + Permissoes(pedido | (propriaPasta ? 4 : 0)) + QLatin1Char(' ') + Palavra(p);
            continue;
        }
        if (acl.Estendida) {
            // An entry of its own, which goes before any of its groups' (setfacl widens the mask).
            unsigned tinha = 0;
            for (const auto &[u, perm] : acl.Usuarios)
                if (u == servidor.Uid)
                    tinha = perm;
            comandos << QStringLiteral("setfacl -m u:") + conta + QLatin1Char(':') +
                            Permissoes(tinha | pedido | (propriaPasta ? 4 : 0)) + QLatin1Char(' ') + Palavra(p);
            continue;
        }
        const bool doGrupo = std::find(grupos.begin(), grupos.end(), st.st_gid) != grupos.end();
        if (propriaPasta) {
            // As a folder of the person's with the server's group: the server writes it, nobody else.
            if (!doGrupo)
                comandos << QStringLiteral("chgrp ") + NomeGrupo(servidor.Gid) + QLatin1Char(' ') + Palavra(p);
            comandos << QStringLiteral("chmod 2770 ") + Palavra(p);
        } else {
            comandos << (doGrupo ? QStringLiteral("chmod g+x ") : QStringLiteral("chmod o+x ")) + Palavra(p);
        }
    }
    return comandos;
}

QString MotivoPastaFechadaAoServidor(const QString &pasta)
{
    const QStringList comandos = PassagensDoServidor(pasta);
    if (comandos.isEmpty())
        return {};
    return QStringLiteral("o servidor do banco de dados, que roda como o usuário ") + ContaServidor().Nome +
           QStringLiteral(", não pode gravar na pasta ") + pasta +
           QStringLiteral(" ou não pode passar por uma das pastas acima dela.\r\nDê a ele esse acesso, como root, com:\r\n") +
           comandos.join(QStringLiteral("\r\n")) + QStringLiteral("\r\nFeito isso, inicie o programa de novo neste terminal.");
}

void PastaFechadaAoServidor(const QString &banco, const QString &pasta, const QString &motivo)
{
    Mensagem(QStringLiteral("Não foi possível abrir o banco de dados ") + banco + QStringLiteral(": ") + motivo,
             QStringLiteral("Pasta dos bancos de dados fechada ao servidor"), {TBotaoMensagem::bmOK}, QLatin1Char('E'), 0);
    EncerraAplicacao(QStringLiteral("Pasta dos bancos de dados fechada ao servidor: ") + pasta);
}
