// Folders open to others and folders an account may not reach or write, on trees made on disk: what
// is told of each folder on the way, and, as root, that the kernel lets the account in exactly where
// nothing stops it.
#include "DiretorioDeContas.h"
#include "Os.Pastas.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cerrno>
#include <grp.h>
#include <algorithm>
#include <map>
#include <memory>
#include <tuple>
#include <optional>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Who a folder of a tree belongs to.
enum class TDono { Eu, Outro };  // this account; nobody's account (only root gives it a folder)

// Its group: this account's (as a folder made by it gets), or one only root gives it.
enum class TGrupo {
    Meu,
    DoOutro,   // nobody's own group (its primary)
    ComOutro,  // made for the test, listing nobody as its member
    SoMeu,     // made for the test, listing this account alone
    Vazio,     // made for the test, nobody in it
    Diretorio, // the number the test chose (PastasBase::GidDiretorio), whatever has it
};

struct TPastaDaArvore {
    const char *Nome;  // its path from the test's folder
    mode_t Modo = 0755;
    TDono Dono = TDono::Eu;
    TGrupo Grupo = TGrupo::Meu;
    // Entries of its access list, as setfacl -m takes them; %outro% for nobody's id, %grupoOutro%,
    // %grupoComOutro%, %grupoSoMeu% for those groups' ids.
    const char *Acl = "";
    const char *Ligacao = "";  // a link at Nome to this path instead of a folder (its owner by Dono)
};

// The program's exit code, its output let go.
int Executa(const QString &programa, const QStringList &argumentos)
{
    QProcess p;
    p.setStandardOutputFile(QProcess::nullDevice());
    p.start(programa, argumentos);
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// A group made for a test (root only), taken away at its end.
struct TGrupoDeTeste {
    QString Nome;
    gid_t Gid = 0;
    TGrupoDeTeste(const TGrupoDeTeste &) = delete;
    TGrupoDeTeste(int n, const QStringList &membros)
    {
        Nome = QStringLiteral("tvpastas%1x%2").arg(::getpid()).arg(n);
        if (Executa(QStringLiteral("groupadd"), {Nome}) != 0) return;
        for (const QString &m : membros)
            if (Executa(QStringLiteral("gpasswd"), {QStringLiteral("-a"), m, Nome}) != 0) return;
        if (const group *g = ::getgrnam(Nome.toLocal8Bit().constData())) Gid = g->gr_gid;
    }
    ~TGrupoDeTeste()
    {
        if (::getgrnam(Nome.toLocal8Bit().constData())) Executa(QStringLiteral("groupdel"), {Nome});
    }
};

// Puts the entries `acl` (setfacl -m's syntax) on the folder, with setfacl where it is installed,
// else by writing the attribute the kernel keeps the list in. Empty; "-" and why where the file
// system has no access lists or nothing here can put one; else what failed.
QString PoeAcl(const QString &pasta, const QString &acl)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    if (!QStandardPaths::findExecutable(QStringLiteral("setfacl")).isEmpty()) {
        p.start(QStringLiteral("setfacl"), {QStringLiteral("-m"), acl, pasta});
    } else {
        // The folder's own entries from its mode; the mask, unless given, the union of the rest.
        static const char *script = R"(
import errno, os, struct, sys
p, spec = sys.argv[1], sys.argv[2]
m = os.stat(p).st_mode
todos = 0xffffffff
e = {(1, todos): (m >> 6) & 7, (4, todos): (m >> 3) & 7, (0x20, todos): m & 7}
mascara = None
for x in spec.split(','):
    t, i, pp = x.split(':')
    v = (4 if 'r' in pp else 0) | (2 if 'w' in pp else 0) | (1 if 'x' in pp else 0)
    if t == 'm':
        mascara = v
    else:
        e[({'u': 2, 'g': 8}[t] if i else {'u': 1, 'g': 4}[t], int(i) if i else todos)] = v
if mascara is None:
    mascara = 0
    for (t, _), v in e.items():
        if t in (2, 4, 8):
            mascara |= v
e[(0x10, todos)] = mascara
try:
    os.setxattr(p, 'system.posix_acl_access', struct.pack('<I', 2) + b''.join(struct.pack('<HHI', t, v, i) for (t, i), v in sorted(e.items())))
except OSError as x:
    print(os.strerror(x.errno))
    sys.exit(3 if x.errno == errno.EOPNOTSUPP else 1)
)";
        p.start(QStringLiteral("python3"), {QStringLiteral("-c"), QString::fromLatin1(script), pasta, acl});
    }
    if (!p.waitForStarted())
        return QStringLiteral("- neither setfacl nor python3 runs here to put an access list");
    p.waitForFinished(60000);
    const QString saida = QString::fromLocal8Bit(p.readAll()).trimmed();
    if (p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0) return {};
    if (saida.contains(QString::fromLocal8Bit(std::strerror(EOPNOTSUPP))) || saida.contains(QStringLiteral("Operation not supported")))
        return QStringLiteral("- the file system of the test's folder has no access lists");
    return p.program() + QStringLiteral(": ") + saida;
}

// The test's own folder, in the machine's folder for temporary files that outlive a boot (not a
// memory file system, whose access lists some kernels lack), by a path with spaces and accents.
class TArvore {
public:
    TArvore() : FDir(QStringLiteral("/var/tmp/tv pastas Ação-XXXXXX")) { FBase = QFileInfo(FDir.path()).canonicalFilePath(); }
    bool Valida() const { return FDir.isValid() && !FBase.isEmpty(); }
    QString Base() const { return FBase; }
    QString Em(const QString &nome) const { return FBase + QLatin1Char('/') + nome; }
    // A path under the test's folder by its name from it ("." for that folder); others as they are.
    QString Relativo(const QString &caminho) const
    {
        if (caminho == FBase) return QStringLiteral(".");
        return caminho.startsWith(FBase + QLatin1Char('/')) ? caminho.mid(FBase.size() + 1) : caminho;
    }
    bool Dentro(const QString &caminho) const { return caminho == FBase || caminho.startsWith(FBase + QLatin1Char('/')); }

private:
    QTemporaryDir FDir;
    QString FBase;
};

class PastasBase : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Arvore.Valida());
        // the test's folder is passed by every account, written by none
        ASSERT_EQ(::chmod(QFile::encodeName(Arvore.Base()).constData(), 0755), 0);
        if (const passwd *n = ::getpwnam("nobody")) {
            Outro = n->pw_uid;
            GrupoOutro = n->pw_gid;
            NomeOutro = QString::fromLocal8Bit(n->pw_name);
        }
        if (::geteuid() == Outro) GTEST_SKIP() << "the tests run as nobody, the other account they take";
    }

    // Makes the tree (each folder with its owner, group, mode, then its access list); where one
    // needs what this account or this file system cannot give, says why in `pular`.
    void Faz(const std::vector<TPastaDaArvore> &arvore, QString &pular)
    {
        for (const TPastaDaArvore &p : arvore) {
            const QString caminho = Arvore.Em(QString::fromUtf8(p.Nome));
            const QByteArray c = QFile::encodeName(caminho);
            if (*p.Ligacao) {
                ASSERT_EQ(::symlink(p.Ligacao, c.constData()), 0) << p.Nome;
                if (p.Dono == TDono::Outro) {
                    ASSERT_EQ(::lchown(c.constData(), Outro, uid_t(-1)), 0) << p.Nome;
                }
                continue;
            }
            ASSERT_TRUE(QDir().mkpath(caminho)) << p.Nome;
            ASSERT_EQ(::chown(c.constData(), p.Dono == TDono::Outro ? Outro : uid_t(-1), Gid(p.Grupo)), 0) << p.Nome;
            ASSERT_EQ(::chmod(c.constData(), p.Modo), 0) << p.Nome;
            if (*p.Acl) {
                const QString erro = PoeAcl(caminho, Troca(QString::fromUtf8(p.Acl)));
                if (erro.startsWith(QLatin1Char('-'))) {
                    pular = erro.mid(2);
                    return;
                }
                ASSERT_TRUE(erro.isEmpty()) << p.Nome << ": " << erro.toStdString();
            }
        }
    }

    gid_t Gid(TGrupo g)
    {
        switch (g) {
        case TGrupo::Meu: return gid_t(-1);
        case TGrupo::DoOutro: return GrupoOutro;
        case TGrupo::Diretorio: return GidDiretorio;
        default: break;
        }
        if (!Grupos.count(g)) {
            const passwd *eu = ::getpwuid(::geteuid());
            const QStringList membros = g == TGrupo::ComOutro ? QStringList{NomeOutro}
                                        : g == TGrupo::SoMeu  ? QStringList{eu ? QString::fromLocal8Bit(eu->pw_name) : QString()}
                                                              : QStringList{};
            Grupos.try_emplace(g, int(g), membros);
        }
        EXPECT_NE(Grupos.at(g).Gid, 0u) << "the group " << Grupos.at(g).Nome.toStdString() << " could not be made";
        return Grupos.at(g).Gid;
    }

    QString Troca(QString s)
    {
        s.replace(QStringLiteral("%outro%"), QString::number(Outro));
        s.replace(QStringLiteral("%grupoOutro%"), QString::number(GrupoOutro));
        if (s.contains(QStringLiteral("%grupoComOutro%"))) s.replace(QStringLiteral("%grupoComOutro%"), QString::number(Gid(TGrupo::ComOutro)));
        if (s.contains(QStringLiteral("%grupoSoMeu%"))) s.replace(QStringLiteral("%grupoSoMeu%"), QString::number(Gid(TGrupo::SoMeu)));
        s.replace(QStringLiteral("%grupoDiretorio%"), QString::number(GidDiretorio));
        return s;
    }

    TArvore Arvore;
    uid_t Outro = 65534;
    gid_t GrupoOutro = 65534;
    QString NomeOutro;
    gid_t GidDiretorio = gid_t(-1);
    std::map<TGrupo, TGrupoDeTeste> Grupos;
};

// What the folders' open to others say, each "<folder>: <what opens it>", of those under the test's
// own folder (the ones above it are the machine's, whatever they are).
QStringList Vistas(const TArvore &arvore, const QList<Os::TPastaAberta> &abertas)
{
    QStringList vistas;
    for (const Os::TPastaAberta &a : abertas) {
        if (!arvore.Dentro(a.Pasta)) continue;
        QString v = arvore.Relativo(a.Pasta) + QLatin1Char(':');
        if (a.PelosOutros) v += QStringLiteral(" outros");
        if (a.PeloGrupo) v += QStringLiteral(" grupo");
        for (const uid_t u : a.ContasNaLista) v += QStringLiteral(" conta=%1").arg(u);
        for (const gid_t g : a.GruposNaLista) v += QStringLiteral(" grupo=%1").arg(g);
        if (a.DeOutraConta) v += QStringLiteral(" dono=%1").arg(a.Dono);
        for (const QString &l : a.LigacoesDeOutraConta) v += QStringLiteral(" ligacao=") + arvore.Relativo(l);
        vistas << v;
    }
    return vistas;
}

// ---- folders open to others

struct TCasoAberta {
    const char *Nome;
    std::vector<TPastaDaArvore> Arvore;
    const char *Pasta;                  // the folder looked at
    std::vector<const char *> Abertas;  // "<folder>:" then what opens it: outros, grupo, conta=<uid>,
                                        // grupo=<gid>, dono=<uid>, ligacao=<a link in it> (the symbols
                                        // of Acl for ids)
    bool OutroPermitido = false;        // nobody's account is one the folder is for
    bool SoRoot = false;
};

void PrintTo(const TCasoAberta &c, std::ostream *os) { *os << c.Nome; }

class PastasTest : public PastasBase, public testing::WithParamInterface<TCasoAberta> {};

TEST_P(PastasTest, WhatLetsOthersChangeAFolderOnTheWayIsTold)
{
    const TCasoAberta &c = GetParam();
    if (c.SoRoot && ::geteuid() != 0)
        GTEST_SKIP() << "only root gives a folder to another account or to a group not its own, or makes a group";
    if (NomeOutro.isEmpty()) GTEST_SKIP() << "no account nobody here to be the other account";
    QString pular;
    Faz(c.Arvore, pular);
    if (HasFatalFailure()) return;
    if (!pular.isEmpty()) GTEST_SKIP() << pular.toStdString();

    QStringList esperadas;
    for (const char *a : c.Abertas) esperadas << Troca(QString::fromUtf8(a));
    EXPECT_EQ(Vistas(Arvore, Os::PastasAbertasAOutros(Arvore.Em(QString::fromUtf8(c.Pasta)),
                                                      c.OutroPermitido ? QList<uid_t>{Outro} : QList<uid_t>{})),
              esperadas);
}

using P = TPastaDaArvore;

INSTANTIATE_TEST_SUITE_P(
    Pastas, PastasTest,
    testing::Values(
        TCasoAberta{.Nome = "ClosedAllTheWay", .Arvore = {P{"acima"}, P{"acima/pasta", 0700}}, .Pasta = "acima/pasta"},
        TCasoAberta{.Nome = "TheFolderOpenToAll", .Arvore = {P{"acima"}, P{"acima/pasta", 0777}}, .Pasta = "acima/pasta",
                    .Abertas = {"acima/pasta: outros"}},
        // in the folder itself a sticky bit does not keep others from putting a link at a free name
        TCasoAberta{.Nome = "TheStickyFolderOpenToAll", .Arvore = {P{"acima"}, P{"acima/pasta", 01777}}, .Pasta = "acima/pasta",
                    .Abertas = {"acima/pasta: outros"}},
        TCasoAberta{.Nome = "TheFolderWritableByItsOwnGroup", .Arvore = {P{"acima"}, P{"acima/pasta", 02770}}, .Pasta = "acima/pasta"},
        TCasoAberta{.Nome = "AFolderAboveOpenToAll", .Arvore = {P{"acima", 0777}, P{"acima/pasta", 0700}}, .Pasta = "acima/pasta",
                    .Abertas = {"acima: outros"}},
        // this account's (root's when root runs it)
        TCasoAberta{.Nome = "AStickyFolderAboveOpenToAll", .Arvore = {P{"acima", 01777}, P{"acima/pasta", 0700}},
                    .Pasta = "acima/pasta"},
        TCasoAberta{.Nome = "AFolderTwoLevelsUpOpenToAll", .Arvore = {P{"a", 0777}, P{"a/b"}, P{"a/b/pasta", 0700}},
                    .Pasta = "a/b/pasta", .Abertas = {"a: outros"}},
        TCasoAberta{.Nome = "AFolderThreeLevelsUpOpenToAll", .Arvore = {P{"a", 0777}, P{"a/b"}, P{"a/b/c"}, P{"a/b/c/pasta", 0700}},
                    .Pasta = "a/b/c/pasta", .Abertas = {"a: outros"}},
        TCasoAberta{.Nome = "FoldersOneAndThreeLevelsUpOpenToAllFromTheFolderUp",
                    .Arvore = {P{"a", 0777}, P{"a/b", 0750}, P{"a/b/c", 0757}, P{"a/b/c/pasta", 0777}}, .Pasta = "a/b/c/pasta",
                    .Abertas = {"a/b/c/pasta: outros", "a/b/c: outros", "a: outros"}},
        // anyone may swap the link for another
        TCasoAberta{.Nome = "ALinkOnTheWayInAFolderOpenToAll",
                    .Arvore = {P{"aberta", 0777}, P{"real"}, P{"real/pasta", 0700}, P{.Nome = "aberta/ligacao", .Ligacao = "../real"}},
                    .Pasta = "aberta/ligacao/pasta", .Abertas = {"aberta: outros"}},
        // where the link leads, each folder above
        TCasoAberta{.Nome = "AFolderTwoLevelsAboveWhereALinkLeadsOpenToAll",
                    .Arvore = {P{"x", 0777}, P{"x/y"}, P{"x/y/z"}, P{"x/y/z/pasta", 0700}, P{.Nome = "ligacao", .Ligacao = "x/y/z"}},
                    .Pasta = "ligacao/pasta", .Abertas = {"x: outros"}},
        TCasoAberta{.Nome = "ALinkOnTheWayInAClosedFolder",
                    .Arvore = {P{"fechada"}, P{"real"}, P{"real/pasta", 0700}, P{.Nome = "fechada/ligacao", .Ligacao = "../real"}},
                    .Pasta = "fechada/ligacao/pasta"},
        // a link met inside where another leads: anyone may swap the second
        TCasoAberta{.Nome = "ALinkMetInsideALinksTargetInAFolderOpenToAll",
                    .Arvore = {P{"aberta", 0777}, P{"real"}, P{"real/pasta", 0700}, P{.Nome = "aberta/segunda", .Ligacao = "../real"},
                               P{.Nome = "ligacao", .Ligacao = "aberta/segunda"}},
                    .Pasta = "ligacao/pasta", .Abertas = {"aberta: outros"}},
        TCasoAberta{.Nome = "ALinkMetInsideALinksTargetTwoLevelsUnderAFolderOpenToAll",
                    .Arvore = {P{"aberta", 0777}, P{"aberta/a"}, P{"aberta/a/b"}, P{"real"}, P{"real/pasta", 0700},
                               P{.Nome = "aberta/a/b/segunda", .Ligacao = "../../../real"},
                               P{.Nome = "ligacao", .Ligacao = "aberta/a/b/segunda/."}},
                    .Pasta = "ligacao/pasta", .Abertas = {"aberta: outros"}},
        TCasoAberta{.Nome = "ALinkMetInsideALinksTargetInAClosedFolder",
                    .Arvore = {P{"fechada"}, P{"real"}, P{"real/pasta", 0700}, P{.Nome = "fechada/segunda", .Ligacao = "../real"},
                               P{.Nome = "ligacao", .Ligacao = "fechada/segunda"}},
                    .Pasta = "ligacao/pasta"},
        // the kernel follows the link, then goes up from where it leads
        TCasoAberta{.Nome = "ALinkBeforeDotDotLeadsWhereTheKernelGoes",
                    .Arvore = {P{"aberta", 0777}, P{"aberta/sub"}, P{"aberta/pasta", 0700}, P{"pasta", 0700},
                               P{.Nome = "ligacao", .Ligacao = "aberta/sub"}},
                    .Pasta = "ligacao/../pasta", .Abertas = {"aberta: outros"}},
        // this account's link: nobody else may take it away
        TCasoAberta{.Nome = "AStickyFolderOpenToAllHoldingALinkOnTheWay",
                    .Arvore = {P{"fixa", 01777}, P{"real"}, P{"real/pasta", 0700}, P{.Nome = "fixa/ligacao", .Ligacao = "../real"}},
                    .Pasta = "fixa/ligacao/pasta"},
        TCasoAberta{.Nome = "TheFolderOpenToAnotherAccountByItsAcl", .Arvore = {P{"acima"}, P{.Nome = "acima/pasta", .Modo = 0700, .Acl = "u:%outro%:rwx"}},
                    .Pasta = "acima/pasta", .Abertas = {"acima/pasta: conta=%outro%"}},
        TCasoAberta{.Nome = "TheFolderOpenByItsAclToAnAccountItIsFor",
                    .Arvore = {P{"acima"}, P{.Nome = "acima/pasta", .Modo = 0700, .Acl = "u:%outro%:rwx"}}, .Pasta = "acima/pasta",
                    .OutroPermitido = true},
        TCasoAberta{.Nome = "TheFolderWithAnAclEntryItsMaskKeepsFromWriting",
                    .Arvore = {P{"acima"}, P{.Nome = "acima/pasta", .Modo = 0700, .Acl = "u:%outro%:rwx,m::r-x"}}, .Pasta = "acima/pasta"},
        // nobody's own group: the accounts' list tells who has it
        TCasoAberta{.Nome = "AFolderAboveOpenToAnotherAccountsGroupByItsAcl",
                    .Arvore = {P{.Nome = "acima", .Acl = "g:%grupoOutro%:rwx"}, P{"acima/pasta", 0700}}, .Pasta = "acima/pasta",
                    .Abertas = {"acima: grupo=%grupoOutro%"}},
        TCasoAberta{.Nome = "AStickyFolderAboveOpenToAnotherAccountByItsAcl",
                    .Arvore = {P{.Nome = "acima", .Modo = 01755, .Acl = "u:%outro%:rwx"}, P{"acima/pasta", 0700}}, .Pasta = "acima/pasta"},
        TCasoAberta{.Nome = "AFolderTwoLevelsUpOpenToAnotherAccountByItsAcl",
                    .Arvore = {P{.Nome = "a", .Acl = "u:%outro%:rwx"}, P{"a/b"}, P{"a/b/pasta", 0700}}, .Pasta = "a/b/pasta",
                    .Abertas = {"a: conta=%outro%"}}),
    [](const testing::TestParamInfo<TCasoAberta> &i) { return std::string(i.param.Nome); });

// Those that need root: in the entry of the tests that do (CMakeLists.txt).
INSTANTIATE_TEST_SUITE_P(
    PastasDeRoot, PastasTest,
    testing::Values(
        TCasoAberta{.Nome = "AFolderAboveWritableByAGroupListingAnotherAccount",
                    .Arvore = {P{.Nome = "acima", .Modo = 0775, .Grupo = TGrupo::ComOutro}, P{"acima/pasta", 0700}}, .Pasta = "acima/pasta",
                    .Abertas = {"acima: grupo"}, .SoRoot = true},
        TCasoAberta{.Nome = "AFolderAboveWritableByAnotherAccountsOwnGroup",
                    .Arvore = {P{.Nome = "acima", .Modo = 0775, .Grupo = TGrupo::DoOutro}, P{"acima/pasta", 0700}}, .Pasta = "acima/pasta",
                    .Abertas = {"acima: grupo"}, .SoRoot = true},
        TCasoAberta{.Nome = "AFolderAboveWritableByAGroupOfItsOwnerAlone",
                    .Arvore = {P{.Nome = "acima", .Modo = 0775, .Grupo = TGrupo::SoMeu}, P{"acima/pasta", 0700}}, .Pasta = "acima/pasta", .SoRoot = true},
        TCasoAberta{.Nome = "AFolderAboveWritableByAGroupNobodyIsIn",
                    .Arvore = {P{.Nome = "acima", .Modo = 0775, .Grupo = TGrupo::Vazio}, P{"acima/pasta", 0700}}, .Pasta = "acima/pasta", .SoRoot = true},
        TCasoAberta{.Nome = "TheFolderOfAnotherAccountWritableByItsGroup",
                    .Arvore = {P{"acima"}, P{"acima/pasta", 0770, TDono::Outro, TGrupo::DoOutro}}, .Pasta = "acima/pasta", .SoRoot = true},
        // its owner may change its mode whatever it is
        TCasoAberta{.Nome = "AStickyFolderAboveOfAnotherAccount",
                    .Arvore = {P{"acima", 01777, TDono::Outro}, P{"acima/pasta", 0700}}, .Pasta = "acima/pasta",
                    .Abertas = {"acima: dono=%outro%"}, .SoRoot = true},
        TCasoAberta{.Nome = "AFolderAboveOfAnotherAccountWritableByItsOwnGroup",
                    .Arvore = {P{"acima", 0775, TDono::Outro, TGrupo::DoOutro}, P{"acima/pasta", 0700}}, .Pasta = "acima/pasta",
                    .Abertas = {"acima: grupo dono=%outro%"}, .SoRoot = true},
        TCasoAberta{.Nome = "AFolderAboveOfAnotherAccountsGroupThatItsAclKeepsFromWriting",
                    .Arvore = {P{.Nome = "acima", .Modo = 0775, .Grupo = TGrupo::DoOutro, .Acl = "g::r-x,u:%outro%:r-x,m::rwx"}, P{"acima/pasta", 0700}},
                    .Pasta = "acima/pasta", .SoRoot = true},
        // its owner may take it away and put another at its name
        TCasoAberta{.Nome = "AnotherAccountsLinkOnTheWayInAStickyFolder",
                    .Arvore = {P{"fixa", 01777}, P{"real"}, P{"real/pasta", 0700},
                               P{.Nome = "fixa/ligacao", .Dono = TDono::Outro, .Ligacao = "../real"}},
                    .Pasta = "fixa/ligacao/pasta", .Abertas = {"fixa: ligacao=fixa/ligacao"}, .SoRoot = true},
        TCasoAberta{.Nome = "AnotherAccountsLinkMetInsideALinksTargetInAStickyFolder",
                    .Arvore = {P{"fixa", 01777}, P{"real"}, P{"real/pasta", 0700},
                               P{.Nome = "fixa/segunda", .Dono = TDono::Outro, .Ligacao = "../real"},
                               P{.Nome = "ligacao", .Ligacao = "fixa/segunda"}},
                    .Pasta = "ligacao/pasta", .Abertas = {"fixa: ligacao=fixa/segunda"}, .SoRoot = true},
        TCasoAberta{.Nome = "TheLinkOnTheWayInAStickyFolderOfAnAccountTheFolderIsFor",
                    .Arvore = {P{"fixa", 01777}, P{"real"}, P{"real/pasta", 0700},
                               P{.Nome = "fixa/ligacao", .Dono = TDono::Outro, .Ligacao = "../real"}},
                    .Pasta = "fixa/ligacao/pasta", .OutroPermitido = true, .SoRoot = true},
        // none but who may write the folder may take it away
        TCasoAberta{.Nome = "AnotherAccountsLinkOnTheWayInAClosedFolder",
                    .Arvore = {P{"fechada"}, P{"real"}, P{"real/pasta", 0700},
                               P{.Nome = "fechada/ligacao", .Dono = TDono::Outro, .Ligacao = "../real"}},
                    .Pasta = "fechada/ligacao/pasta", .SoRoot = true},
        TCasoAberta{.Nome = "AFolderAboveOpenByItsAclToAGroupListingAnotherAccount",
                    .Arvore = {P{.Nome = "acima", .Acl = "g:%grupoComOutro%:rwx,g:%grupoSoMeu%:rwx"}, P{"acima/pasta", 0700}},
                    .Pasta = "acima/pasta", .Abertas = {"acima: grupo=%grupoComOutro%"}, .SoRoot = true}),
    [](const testing::TestParamInfo<TCasoAberta> &i) { return std::string(i.param.Nome); });

// ---- folders closed to an account

// The account looked at: nobody's, by its ids alone; in its own group, and in the test's folders'
// group where a row says so.
struct TCasoPassagem {
    const char *Nome;
    std::vector<TPastaDaArvore> Arvore;
    const char *Pasta;
    std::vector<const char *> Negadas;  // "<folder> <x: 1, wx: 3> <dono|lista|grupo|outros>[ <its own entry>]"
    bool NoGrupo = false;               // it is in the group of the test's folders
    bool SoRoot = false;
};

void PrintTo(const TCasoPassagem &c, std::ostream *os) { *os << c.Nome; }

class PassagensTest : public PastasBase, public testing::WithParamInterface<TCasoPassagem> {
protected:
    void Prepara(QString &pular)
    {
        const TCasoPassagem &c = GetParam();
        if (c.SoRoot && ::geteuid() != 0) {
            pular = QStringLiteral("only root gives a folder to another account");
            return;
        }
        Faz(c.Arvore, pular);
        DaConta = {GrupoOutro};
        if (c.NoGrupo) DaConta << ::getegid();
    }
    QList<gid_t> DaConta;  // the account's groups
};

TEST_P(PassagensTest, WhereAnAccountMayNotPassOrWriteWhatStopsItIsTold)
{
    const TCasoPassagem &c = GetParam();
    QString pular;
    Prepara(pular);
    if (HasFatalFailure()) return;
    if (!pular.isEmpty()) GTEST_SKIP() << pular.toStdString();
    QStringList vistas;
    for (const Os::TPassagemNegada &n : Os::PassagensNegadas(Arvore.Em(QString::fromUtf8(c.Pasta)), Outro, DaConta)) {
        if (!Arvore.Dentro(n.Pasta)) continue;
        static const char *por[] = {"dono", "lista", "grupo", "outros"};
        QString v = Arvore.Relativo(n.Pasta) + QStringLiteral(" %1 %2").arg(n.Pedido).arg(QString::fromLatin1(por[int(n.Por)]));
        if (n.Por == Os::TBarreira::Lista) v += QStringLiteral(" %1").arg(n.NaLista);
        EXPECT_EQ(n.Propria, n.Pasta == QFileInfo(Arvore.Em(QString::fromUtf8(c.Pasta))).canonicalFilePath()) << v.toStdString();
        vistas << v;
    }
    QStringList esperadas;
    for (const char *n : c.Negadas) esperadas << QString::fromUtf8(n);
    EXPECT_EQ(vistas, esperadas);
}

// The kernel, asked as that account, lets it make an entry in the folder exactly where nothing is told.
TEST_P(PassagensTest, TheKernelLetsTheAccountWriteInTheFolderExactlyWhereNothingIsTold)
{
    if (::geteuid() != 0) GTEST_SKIP() << "only root acts as another account";
    const TCasoPassagem &c = GetParam();
    QString pular;
    Prepara(pular);
    if (HasFatalFailure()) return;
    if (!pular.isEmpty()) GTEST_SKIP() << pular.toStdString();
    const QString pasta = Arvore.Em(QString::fromUtf8(c.Pasta));
    for (const Os::TPassagemNegada &n : Os::PassagensNegadas(pasta, Outro, DaConta))
        if (!Arvore.Dentro(n.Pasta)) GTEST_SKIP() << "a folder above the test's own is closed to nobody's account here";
    const QByteArray entrada = QFile::encodeName(pasta + QStringLiteral("/entrada"));
    const std::vector<gid_t> grupos(DaConta.begin(), DaConta.end());
    const pid_t filho = ::fork();
    ASSERT_GE(filho, 0);
    if (filho == 0) {
        if (::setgroups(grupos.size(), grupos.data()) != 0 || ::setgid(grupos.front()) != 0 || ::setuid(Outro) != 0) ::_exit(2);
        ::_exit(::mkdir(entrada.constData(), 0700) == 0 ? 0 : errno == EACCES ? 1 : 3);
    }
    int estado = 0;
    ASSERT_EQ(::waitpid(filho, &estado, 0), filho);
    ASSERT_TRUE(WIFEXITED(estado));
    ASSERT_NE(WEXITSTATUS(estado), 2) << "could not act as nobody's account";
    ASSERT_NE(WEXITSTATUS(estado), 3) << "the entry could not be made for another reason";
    EXPECT_EQ(WEXITSTATUS(estado) == 0, Os::PassagensNegadas(pasta, Outro, DaConta).isEmpty());
    ::rmdir(entrada.constData());
}

INSTANTIATE_TEST_SUITE_P(
    Passagens, PassagensTest,
    testing::Values(
        TCasoPassagem{.Nome = "OpenAllTheWay", .Arvore = {P{"acima"}, P{"acima/pasta", 0777}}, .Pasta = "acima/pasta"},
        TCasoPassagem{.Nome = "TheFolderReadOnlyToOthers", .Arvore = {P{"acima"}, P{"acima/pasta", 0755}}, .Pasta = "acima/pasta",
                      .Negadas = {"acima/pasta 3 outros"}},
        TCasoPassagem{.Nome = "TheFolderWritableByItsGroupWhichTheAccountIsIn", .Arvore = {P{"acima"}, P{"acima/pasta", 0770}},
                      .Pasta = "acima/pasta", .NoGrupo = true},
        // in the folder's group, the group's bits are the ones looked at, whatever the others' give
        TCasoPassagem{.Nome = "TheFolderReadOnlyToItsGroupWhichTheAccountIsIn", .Arvore = {P{"acima"}, P{"acima/pasta", 0757}},
                      .Pasta = "acima/pasta", .Negadas = {"acima/pasta 3 grupo"}, .NoGrupo = true},
        TCasoPassagem{.Nome = "AFolderAboveClosedToOthers", .Arvore = {P{"acima", 0750}, P{"acima/pasta", 0777}}, .Pasta = "acima/pasta",
                      .Negadas = {"acima 1 outros"}},
        TCasoPassagem{.Nome = "AFolderAboveOnlyItsGroupPasses", .Arvore = {P{"acima", 0710}, P{"acima/pasta", 0777}},
                      .Pasta = "acima/pasta", .NoGrupo = true},
        TCasoPassagem{.Nome = "FoldersOneAndThreeLevelsUpClosedFromTheFolderUp",
                      .Arvore = {P{"a", 0700}, P{"a/b"}, P{"a/b/c", 0700}, P{"a/b/c/pasta", 0777}}, .Pasta = "a/b/c/pasta",
                      .Negadas = {"a/b/c 1 outros", "a 1 outros"}},
        TCasoPassagem{.Nome = "ALinkOnTheWayInAFolderClosedToIt",
                      .Arvore = {P{"fechada", 0700}, P{"real"}, P{"real/pasta", 0777}, P{.Nome = "fechada/ligacao", .Ligacao = "../real"}},
                      .Pasta = "fechada/ligacao/pasta", .Negadas = {"fechada 1 outros"}},
        TCasoPassagem{.Nome = "AFolderTwoLevelsAboveWhereALinkLeadsClosedToIt",
                      .Arvore = {P{"x", 0700}, P{"x/y"}, P{"x/y/pasta", 0777}, P{.Nome = "ligacao", .Ligacao = "x/y"}},
                      .Pasta = "ligacao/pasta", .Negadas = {"x 1 outros"}},
        TCasoPassagem{.Nome = "AFolderAboveWhoseAclEntryForTheAccountLacksPassage",
                      .Arvore = {P{.Nome = "acima", .Modo = 0701, .Acl = "u:%outro%:r--"}, P{"acima/pasta", 0777}}, .Pasta = "acima/pasta",
                      .Negadas = {"acima 1 lista 4"}},
        TCasoPassagem{.Nome = "AFolderAboveWhoseMaskKeepsTheAccountsEntryFromPassage",
                      .Arvore = {P{.Nome = "acima", .Modo = 0700, .Acl = "u:%outro%:rwx,m::rw-"}, P{"acima/pasta", 0777}}, .Pasta = "acima/pasta",
                      .Negadas = {"acima 1 lista 7"}},
        TCasoPassagem{.Nome = "AFolderAboveWhoseAclLetsTheAccountsGroupPass",
                      .Arvore = {P{.Nome = "acima", .Modo = 0700, .Acl = "g:%grupoOutro%:--x"}, P{"acima/pasta", 0777}}, .Pasta = "acima/pasta"},
        TCasoPassagem{.Nome = "AFolderAboveWhoseAclNamesOnlyAnotherAccount",
                      .Arvore = {P{.Nome = "acima", .Modo = 0701, .Acl = "u:4242:rwx"}, P{"acima/pasta", 0777}}, .Pasta = "acima/pasta"},
        // in a group the list names, the others' bits no longer count
        TCasoPassagem{.Nome = "TheFolderWhoseAclGivesTheAccountsGroupLessThanOthers",
                      .Arvore = {P{"acima"}, P{.Nome = "acima/pasta", .Modo = 0707, .Acl = "g:%grupoOutro%:r-x"}}, .Pasta = "acima/pasta",
                      .Negadas = {"acima/pasta 3 lista 0"}}),
    [](const testing::TestParamInfo<TCasoPassagem> &i) { return std::string(i.param.Nome); });

INSTANTIATE_TEST_SUITE_P(
    PassagensDeRoot, PassagensTest,
    testing::Values(
        // its owner's bits are the ones looked at, whatever the others' give
        TCasoPassagem{.Nome = "TheFolderOfTheAccountReadOnlyToItsOwner",
                      .Arvore = {P{"acima"}, P{"acima/pasta", 0577, TDono::Outro}}, .Pasta = "acima/pasta",
                      .Negadas = {"acima/pasta 3 dono"}, .SoRoot = true},
        TCasoPassagem{.Nome = "AFolderAboveOfTheAccountItMayNotPass",
                      .Arvore = {P{"acima", 0677, TDono::Outro}, P{"acima/pasta", 0777}}, .Pasta = "acima/pasta",
                      .Negadas = {"acima 1 dono"}, .SoRoot = true}),
    [](const testing::TestParamInfo<TCasoPassagem> &i) { return std::string(i.param.Nome); });


// ---- who is in a folder's group, as the account services answer

// Account services answering as the row says, in place of the system's while the test runs: the
// folder's group (number G), the folder's owner ("tvdono", this process's account) and another
// account ("colega").
struct TCasoGrupo {
    const char *Nome;
    enum TNome { Equipe, DoDono, Nenhum, SemResposta } Grupo = Equipe;  // G's name: a team's, the owner's; no group has G; no answer
    bool GrupoListado = false;  // the listing of the groups holds it
    bool ComColega = false;     // it lists colega as its member
    bool DoDonoProprio = false; // it is the owner's own group
    bool DonoListado = true;    // the listing of the accounts holds the owner (and colega, always)
    bool ColegaNele = false;    // colega has it as its own group
    bool ListaCortada = false;  // the listing of the accounts breaks off
    bool PelaLista = false;     // the folder's access list names the group (else its own group)
    bool Aberta = false;        // others may be in it
};

void PrintTo(const TCasoGrupo &c, std::ostream *os) { *os << c.Nome; }

class TFonteDoCaso : public Os::IFonteDeContas {
public:
    TFonteDoCaso(const TCasoGrupo &c, gid_t g) : FCaso(c), FGid(g)
    {
        FDono = {::geteuid(), c.DoDonoProprio ? g : g + 1, QStringLiteral("tvdono")};
        FColega = {FDono.Uid + 1, c.ColegaNele ? g : g + 2, QStringLiteral("colega")};
    }
    bool Grupo(gid_t gid, std::optional<Os::TGrupo> &achado) override
    {
        achado.reset();
        if (gid != FGid) return true;
        if (FCaso.Grupo == TCasoGrupo::SemResposta) return false;
        if (FCaso.Grupo != TCasoGrupo::Nenhum) achado = GrupoDoCaso();
        return true;
    }
    bool Conta(uid_t uid, std::optional<Os::TConta> &achada) override
    {
        achada.reset();
        for (const Os::TConta &c : {FDono, FColega})
            if (c.Uid == uid) achada = c;
        return true;
    }
    bool Conta(const QString &nome, std::optional<Os::TConta> &achada) override
    {
        achada.reset();
        for (const Os::TConta &c : {FDono, FColega})
            if (c.Nome == nome) achada = c;
        return true;
    }
    bool Grupos(const std::function<bool(const Os::TGrupo &)> &cada) override
    {
        if (FCaso.GrupoListado && FCaso.Grupo != TCasoGrupo::Nenhum) cada(GrupoDoCaso());
        return true;
    }
    bool Contas(const std::function<bool(const Os::TConta &)> &cada) override
    {
        if (cada(FColega)) return true;
        if (FCaso.ListaCortada) return false;
        if (FCaso.DonoListado) cada(FDono);
        return true;
    }

private:
    Os::TGrupo GrupoDoCaso() const
    {
        return {FGid, FCaso.Grupo == TCasoGrupo::DoDono ? FDono.Nome : QStringLiteral("equipe"),
                FCaso.ComColega ? QStringList{FColega.Nome} : QStringList{}};
    }
    TCasoGrupo FCaso;
    gid_t FGid;
    Os::TConta FDono, FColega;
};

class GruposTest : public PastasBase, public testing::WithParamInterface<TCasoGrupo> {
protected:
    void TearDown() override { Os::UsaFonteDeContas(nullptr); }
};

// A folder above the databases' one, its group's (a directory's group, the owner's own...) to write:
// others count as in that group unless the answers show it is the owner's alone.
TEST_P(GruposTest, AGroupCountsAsTheOwnersAloneOnlyWhereTheAnswersShowIt)
{
    const TCasoGrupo &c = GetParam();
    // The folder above takes a group the folder itself has not: as root, a number no group has here;
    // else another group of this account's.
    if (::geteuid() == 0) {
        GidDiretorio = 4100000;
        while (::getgrgid(GidDiretorio)) ++GidDiretorio;
    } else {
        std::vector<gid_t> meus(size_t(std::max(::getgroups(0, nullptr), 0)));
        meus.resize(size_t(std::max(::getgroups(int(meus.size()), meus.data()), 0)));
        for (const gid_t g : meus)
            if (g != ::getegid()) GidDiretorio = g;
        if (GidDiretorio == gid_t(-1)) GTEST_SKIP() << "the account is in one group alone: a folder above of another group of its own needs a second";
    }
    QString pular;
    Faz({c.PelaLista ? P{.Nome = "acima", .Modo = 0755, .Acl = "g:%grupoDiretorio%:rwx"} : P{"acima", 0775, TDono::Eu, TGrupo::Diretorio},
         P{"acima/pasta", 0700}},
        pular);
    if (HasFatalFailure()) return;
    if (!pular.isEmpty()) GTEST_SKIP() << pular.toStdString();
    Os::UsaFonteDeContas(std::make_shared<TFonteDoCaso>(c, GidDiretorio));
    const QStringList esperadas =
        !c.Aberta ? QStringList{} : QStringList{c.PelaLista ? Troca(QStringLiteral("acima: grupo=%grupoDiretorio%")) : QStringLiteral("acima: grupo")};
    EXPECT_EQ(Vistas(Arvore, Os::PastasAbertasAOutros(Arvore.Em(QStringLiteral("acima/pasta")))), esperadas);
}

using G = TCasoGrupo;

INSTANTIATE_TEST_SUITE_P(
    Grupos, GruposTest,
    testing::Values(
        // sssd and winbind list none of their groups unless told to
        G{.Nome = "ADirectorysGroupItsListingLeavesOut", .Aberta = true},
        G{.Nome = "ADirectorysGroupListingAnotherMemberItsListingLeavesOut", .ComColega = true, .Aberta = true},
        G{.Nome = "ADirectorysGroupItsListingLeavesOutNamedByTheAccessList", .PelaLista = true, .Aberta = true},
        G{.Nome = "TheOwnersOwnGroupNoListingHolds", .Grupo = G::DoDono, .DoDonoProprio = true, .DonoListado = false},
        G{.Nome = "AGroupOfTheOwnersNameThatIsNotItsOwnGroup", .Grupo = G::DoDono, .Aberta = true},
        G{.Nome = "TheOwnersOwnGroupListingAnotherMember", .Grupo = G::DoDono, .ComColega = true, .DoDonoProprio = true, .Aberta = true},
        // useradd -g <the owner's group>
        G{.Nome = "TheOwnersOwnGroupAnotherAccountHasAsItsOwn", .Grupo = G::DoDono, .DoDonoProprio = true, .ColegaNele = true,
          .Aberta = true},
        G{.Nome = "TheOwnersOwnGroupWhoseAccountsListingBreaksOff", .Grupo = G::DoDono, .DoDonoProprio = true, .ListaCortada = true},
        // Debian's staff: listed, and nobody in it
        G{.Nome = "AListedGroupNobodyElseIsIn", .GrupoListado = true},
        G{.Nome = "AListedGroupWhereTheAccountsListingLeavesOutTheOwner", .GrupoListado = true, .DonoListado = false, .Aberta = true},
        G{.Nome = "AListedGroupAnotherAccountHasAsItsOwn", .GrupoListado = true, .ColegaNele = true, .Aberta = true},
        G{.Nome = "AListedGroupListingAnotherMember", .GrupoListado = true, .ComColega = true, .Aberta = true},
        G{.Nome = "ANumberNoGroupHas", .Grupo = G::Nenhum, .Aberta = true},
        G{.Nome = "ANumberNoGroupHasThatAnotherAccountHasAsItsOwn", .Grupo = G::Nenhum, .ColegaNele = true, .Aberta = true},
        G{.Nome = "AGroupTheServicesGiveNoAnswerFor", .Grupo = G::SemResposta, .Aberta = true},
        G{.Nome = "AListedGroupWhoseAccountsListingBreaksOff", .GrupoListado = true, .ListaCortada = true, .Aberta = true}),
    [](const testing::TestParamInfo<TCasoGrupo> &i) { return std::string(i.param.Nome); });

// The same through the account service of a company directory that lists nothing (DiretorioDeContas.h),
// asked by another program, with the kernel's folders: a folder above of the directory's group counts
// as open to others unless it is its owner's own group.
class DiretorioTest : public PastasBase {};

TEST_F(DiretorioTest, ADirectorysGroupThatNoListingHoldsIsToldAsTheSystemAnswers)
{
    const QString programa = QString::fromLocal8Bit(qgetenv("TV_PASTAS_ABERTAS"));
    ASSERT_FALSE(programa.isEmpty()) << "TV_PASTAS_ABERTAS names no program";
    ASSERT_TRUE(qEnvironmentVariableIsSet("TV_NSS_TVGRUPOS_MODULO")) << "TV_NSS_TVGRUPOS_MODULO names no account service";
    TDiretorioDeContas diretorio;
    const QString impedimento = diretorio.Impedimento();
    if (!impedimento.isEmpty()) GTEST_SKIP() << impedimento.toStdString();
    const QString sufixo = QString::number(::getpid());
    const QString nomeEquipe = QStringLiteral("tvequipe") + sufixo, nomeMembros = QStringLiteral("tvmembros") + sufixo,
                  nomePessoa = QStringLiteral("tvpessoa") + sufixo, nomeDono = QStringLiteral("tvdono") + sufixo;
    const gid_t equipe = TDiretorioDeContas::GidLivre(4200000), membros = TDiretorioDeContas::GidLivre(equipe + 1),
                proprio = TDiretorioDeContas::GidLivre(membros + 1);
    const uid_t pessoa = TDiretorioDeContas::UidLivre(4200000), dono = TDiretorioDeContas::UidLivre(pessoa + 1);
    diretorio.Grupo(nomeEquipe, equipe);
    diretorio.Grupo(nomeMembros, membros, {nomePessoa});
    diretorio.Grupo(nomeDono, proprio);
    diretorio.Conta(nomePessoa, pessoa, equipe);
    diretorio.Conta(nomeDono, dono, proprio);
    ASSERT_EQ(::getgrgid(equipe), nullptr) << "the directory's group leaked out of the program it is for";

    struct TCaso {
        const char *Nome;
        uid_t Dono;
        gid_t Grupo;
        QString NomeGrupo;
        bool Aberta;
    };
    for (const TCaso &c : {TCaso{"a team's group", 0, equipe, nomeEquipe, true}, TCaso{"a group listing a member", 0, membros, nomeMembros, true},
                           TCaso{"the owner's own group", dono, proprio, nomeDono, false}}) {
        SCOPED_TRACE(c.Nome);
        const QString acima = Arvore.Em(QString::number(c.Grupo)), pasta = acima + QStringLiteral("/pasta");
        ASSERT_TRUE(QDir().mkpath(pasta));
        for (const auto &[p, grupo, modo] : {std::tuple{acima, c.Grupo, mode_t(0775)}, std::tuple{pasta, gid_t(0), mode_t(0700)}}) {
            ASSERT_EQ(::chown(QFile::encodeName(p).constData(), c.Dono, grupo), 0);
            ASSERT_EQ(::chmod(QFile::encodeName(p).constData(), modo), 0);
        }
        QProcess p;
        p.setProcessChannelMode(QProcess::SeparateChannels);
        diretorio.Prepara(p, programa, {QString::number(c.Grupo), pasta});
        ASSERT_TRUE(p.waitForFinished(60000));
        const QString erros = QString::fromLocal8Bit(p.readAllStandardError());
        ASSERT_EQ(p.exitCode(), 0) << erros.toStdString();
        QStringList linhas = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        ASSERT_FALSE(linhas.isEmpty()) << erros.toStdString();
        // the program met the directory: its group is found by its number, and no listing holds it
        EXPECT_EQ(linhas.takeFirst(), QStringLiteral("grupo %1 %2 0").arg(c.Grupo).arg(c.NomeGrupo)) << erros.toStdString();
        QStringList vistas;
        for (const QString &l : linhas)
            if (Arvore.Dentro(l.section(QLatin1Char('\t'), 0, 0)))
                vistas << Arvore.Relativo(l.section(QLatin1Char('\t'), 0, 0)) + QLatin1Char(':') + l.section(QLatin1Char('\t'), 1);
        EXPECT_EQ(vistas, c.Aberta ? QStringList{Arvore.Relativo(acima) + QStringLiteral(": grupo")} : QStringList{});
    }
}

// The same with accounts root makes: a folder above of its owner's own group (0775, as under umask
// 002) is open once another account has that group as its own (useradd -g), and closed while none
// has.
class ContasReaisTest : public PastasBase {};

TEST_F(ContasReaisTest, TheOwnersOwnGroupIsOpenOnceAnotherAccountHasItAsItsOwn)
{
    if (::geteuid() != 0) GTEST_SKIP() << "only root makes accounts";
    const QString dono = QStringLiteral("tvdn%1").arg(::getpid()), colega = QStringLiteral("tvcl%1").arg(::getpid());
    const auto apaga = qScopeGuard([&] {
        for (const QString &c : {colega, dono})
            if (::getpwnam(c.toLocal8Bit().constData())) Executa(QStringLiteral("userdel"), {c});
        if (::getgrnam(dono.toLocal8Bit().constData())) Executa(QStringLiteral("groupdel"), {dono});
    });
    ASSERT_EQ(Executa(QStringLiteral("useradd"), {QStringLiteral("-M"), QStringLiteral("-U"), dono}), 0);
    const passwd *d = ::getpwnam(dono.toLocal8Bit().constData());
    ASSERT_NE(d, nullptr);
    const uid_t uid = d->pw_uid;
    const gid_t gid = d->pw_gid;
    const group *g = ::getgrgid(gid);
    ASSERT_TRUE(g && QString::fromLocal8Bit(g->gr_name) == dono) << "useradd -U made no group of the account's name";
    const QString acima = Arvore.Em(QStringLiteral("acima")), pasta = acima + QStringLiteral("/pasta");
    ASSERT_TRUE(QDir().mkpath(pasta));
    // the folder itself of root's group: its own group is one it is for
    for (const auto &[p, grupo, modo] : {std::tuple{acima, gid, mode_t(0775)}, std::tuple{pasta, gid_t(0), mode_t(0700)}}) {
        ASSERT_EQ(::chown(QFile::encodeName(p).constData(), uid, grupo), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(p).constData(), modo), 0);
    }
    EXPECT_EQ(Vistas(Arvore, Os::PastasAbertasAOutros(pasta)), QStringList{}) << "nobody else has the group";
    ASSERT_EQ(Executa(QStringLiteral("useradd"), {QStringLiteral("-M"), QStringLiteral("-N"), QStringLiteral("-g"), dono, colega}), 0);
    EXPECT_EQ(Vistas(Arvore, Os::PastasAbertasAOutros(pasta)), QStringList{QStringLiteral("acima: grupo")})
        << "another account has the group as its own";
}

}  // namespace
