#include "uBancosIniciais.h"

#include "Fb.Connection.h"
#include "Fb.Error.h"
#include "Os.ArquivoTrava.h"
#include "Os.Entradas.h"
#include "Os.Pastas.h"
#include "Os.Sinais.h"
#include "Os.Travas.h"
#include "U_DM.h"
#include "U_FUNCOES.h"
#include "uAjustesBanco.h"
#include "uArquivoAberto.h"
#include "uAtualizadorEsquema.h"
#include "uBancoEmManutencao.h"
#include "uCriacaoBancos.h"
#include "uDmBase.h"
#include "uNomeNoServidor.h"
#include "uPastaFechada.h"
#include "uServicosUsuario.h"
#include "uVariaveis.h"
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QRandomGenerator>
#include <QSet>
#include <algorithm>
#include <map>
#include <utility>

#include <ibase.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A folder or file name as CONFIG.INI writes it (backslashes) on this system.
QString CaminhoLocal(const QString &caminho)
{
    QString c = caminho;
    c.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return c;
}

// The databases' creation file of this installation (uCriacaoBancos).
QString ArquivoCriacao()
{
    const TVariaveis &v = Variaveis();
    return ArquivoCriacaoBancos(v.PastaBanco, v.BancoDados);
}

QStringList NomesBancos()
{
    const TVariaveis &v = Variaveis();
    return {v.BancoDados, v.BancoImagens, v.BancoLog};
}

// A line of the start's own in the error log: when, at which terminal, by whom, what; `objeto` below.
void RegistraInicio(const QString &texto, const QString &objeto)
{
    const TVariaveis &v = Variaveis();
    GravaLogErro(DataHoraLog() + QLatin1Char(' ') + v.Terminal + QLatin1Char(' ') + v.NomeUsuario + QStringLiteral(" : ") + texto,
                 objeto);
}

// A plain file of the databases' folder at the name, with nothing in it: no database is that small.
// It is what a creation that failed leaves (a full disk), never a database anybody used.
bool BancoVazio(const QString &nome)
{
    const TVariaveis &v = Variaveis();
    const QString caminho = CaminhoLocal(v.PastaBanco + nome);
    if (!Os::ArquivoComumDaPasta(CaminhoLocal(v.PastaBanco), caminho))
        return false;
    struct stat st{};
    return ::lstat(QFile::encodeName(caminho).constData(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0;
}

// A database at the name in the databases' folder; an empty file there counts as none.
bool BancoExiste(const QString &nome)
{
    return ArquivoExiste(Variaveis().PastaBanco + nome) && !BancoVazio(nome);
}

// Why a start cannot tell whether another holds the lock on a lock file removed meanwhile, or whether
// a server holds a file this user may not open.
QString ListaIlegivel() { return QStringLiteral("a lista de travas do sistema não pôde ser lida por inteiro"); }
// Why, where this user cannot read the kernel's list of locks at all: no later start can tell either.
QString ListaFechada() { return QStringLiteral("a lista de travas do sistema, /proc/locks, não pode ser lida por este usuário"); }
QString ListaFechadaConselho()
{
    return QStringLiteral("\r\nIniciar o programa de novo não resolve: peça ao administrador do sistema que deixe este usuário ler "
                          "/proc/locks.");
}

// The stop point that tests set (DefinePassoRefazBanco).
std::function<void(const QString &, bool)> &PassoRefazBanco()
{
    static std::function<void(const QString &, bool)> passo;
    return passo;
}

// How the removal of a database file that was examined went.
enum class TRemocao {
    Removido,
    NaoEArquivo,  // a link or anything but a plain file was at the name: put back
    Trocado,      // another plain file than the one examined: put back
    EmUso,        // the server holds it open: put back
    Incerto,      // whether the server holds it could not be told: put back
    SemLista,     // nor can it ever be, the list of locks being closed to this user: put back
    Falhou,       // put back (where the name was still free), with the reason
};

// The name a database file is moved aside to, within its folder, before it is taken away: the
// database's name, this, and a drawn word.
const QByteArray SufixoAparte = QByteArrayLiteral(".apagar-");

// Moves `aparte` back to `nome` unless something stands there again (another terminal's creation,
// say): what stands there is never replaced, on any file system.
bool Devolve(const QByteArray &aparte, const QByteArray &nome)
{
    return Os::RenomearSemSobrepor(QFile::decodeName(aparte), QFile::decodeName(nome));
}

// Takes away the database file `local` that was looked at as `examinado`, never through whatever
// stands at the name by now: the server follows a link there wherever it leads. The entry is moved
// aside within the folder (a rename moves a link itself, never what it leads to), and only the same
// plain file, held open by no server (the server locks a database's file while it has it open), is
// removed; anything else goes back to its name. The file is a cut creation of the program's own, with
// nobody attached, so the program removes it itself, with the folder's rights: the server has nothing
// left to close or keep.
TRemocao RemoveBancoExaminado(const QString &local, const struct stat &examinado, QString &erro)
{
    const QByteArray nome = QFile::encodeName(local);
    QByteArray aparte;
    for (int tentativa = 0;; ++tentativa) {
        aparte = nome + SufixoAparte + QByteArray::number(QRandomGenerator::system()->generate64(), 36);
        if (Os::RenomearSemSobrepor(QFile::decodeName(nome), QFile::decodeName(aparte)))
            break;
        if (errno != EEXIST || tentativa == 8) {
            erro = QString::fromLocal8Bit(strerror(errno));
            return TRemocao::Falhou;
        }
    }
    const auto devolve = [&](TRemocao r) {
        if (!Devolve(aparte, nome))
            RegistraInicio(QStringLiteral("Banco de dados afastado para ser apagado e não devolvido: ") +
                               QString::fromLocal8Bit(strerror(errno)),
                           QFile::decodeName(aparte));
        return r;
    };
    const auto mesmo = [&](const struct stat &st) { return st.st_dev == examinado.st_dev && st.st_ino == examinado.st_ino; };
    struct stat st{};
    if (::lstat(aparte.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return devolve(TRemocao::NaoEArquivo);
    if (!mesmo(st))
        return devolve(TRemocao::Trocado);
    const int fd = ::open(aparte.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0 && errno == EACCES) {
        // The engine's own file, which this user may not open to try its lock: the kernel's list of
        // locks tells whether a server holds it.
        const std::optional<bool> travado = Os::TravadoNaLista(aparte, st);
        if (!travado) {
            const bool legivel = Os::ListaDeTravasLegivel();
            erro = QStringLiteral("não foi possível saber se o servidor o mantém aberto (") + (legivel ? ListaIlegivel() : ListaFechada()) +
                   QLatin1Char(')');
            return devolve(legivel ? TRemocao::Incerto : TRemocao::SemLista);
        }
        if (*travado)
            return devolve(TRemocao::EmUso);
        if (::lstat(aparte.constData(), &st) != 0 || !S_ISREG(st.st_mode) || !mesmo(st))
            return devolve(TRemocao::Trocado);
        if (::unlink(aparte.constData()) != 0) {
            erro = QString::fromLocal8Bit(strerror(errno));
            return devolve(TRemocao::Falhou);
        }
        return TRemocao::Removido;
    }
    if (fd < 0) {
        erro = QString::fromLocal8Bit(strerror(errno));
        return devolve(errno == ELOOP ? TRemocao::NaoEArquivo : TRemocao::Falhou);
    }
    TRemocao r = TRemocao::Removido;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || !mesmo(st)) {
        r = TRemocao::Trocado;
    } else if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        r = errno == EWOULDBLOCK ? TRemocao::EmUso : TRemocao::Falhou;
        erro = QString::fromLocal8Bit(strerror(errno));
    } else if (::unlink(aparte.constData()) != 0) {  // a link put at the drawn name goes itself, never its target
        r = TRemocao::Falhou;
        erro = QString::fromLocal8Bit(strerror(errno));
    }
    ::close(fd);
    return r == TRemocao::Removido ? r : devolve(r);
}

// Where the file system refuses the no-replace rename, a put-back (and a move aside) is a link made at
// the new name and the old one removed afterwards: a start killed in between leaves the database at
// both names. The name aside goes, only where it is that very file, the one at the database's name.
void RemoveSegundoNome(const QString &nome)
{
    const QString pasta = CaminhoLocal(Variaveis().PastaBanco);
    const QByteArray local = QFile::encodeName(CaminhoLocal(Variaveis().PastaBanco + nome));
    struct stat banco{};
    if (::lstat(local.constData(), &banco) != 0 || !S_ISREG(banco.st_mode) || banco.st_nlink < 2)
        return;
    const QByteArray prefixo = QFile::encodeName(nome) + SufixoAparte;
    const QStringList entradas = QDir(pasta).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &entrada : entradas) {
        const QByteArray aparte = QFile::encodeName(QDir(pasta).filePath(entrada));
        struct stat st{};
        if (!QFile::encodeName(entrada).startsWith(prefixo) || ::lstat(aparte.constData(), &st) != 0 || !S_ISREG(st.st_mode) ||
            st.st_dev != banco.st_dev || st.st_ino != banco.st_ino)
            continue;
        if (::unlink(aparte.constData()) == 0)
            RegistraInicio(QStringLiteral("Segundo nome de um banco de dados devolvido apagado"), QFile::decodeName(aparte));
    }
}

// Takes the empty file at the name away, so that the server can create the database there: never
// one a server has open (another terminal's creation, in its first moments).
void RemoveBancoVazio(const QString &nome)
{
    if (!BancoVazio(nome))
        return;
    const QString local = CaminhoLocal(Variaveis().PastaBanco + nome);
    struct stat vazio{};
    QString erro;
    if (::lstat(QFile::encodeName(local).constData(), &vazio) == 0 && S_ISREG(vazio.st_mode) && vazio.st_size == 0)
        RemoveBancoExaminado(local, vazio, erro);
}

// What is made, moved or removed at one name of a folder from the moment it is set up.
class TVigiaNome {
public:
    TVigiaNome(const QString &pasta, const QString &nome) : FNome(QFile::encodeName(nome))
    {
        FFd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (FFd >= 0 && ::inotify_add_watch(FFd, QFile::encodeName(pasta).constData(),
                                            IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF |
                                                IN_MOVE_SELF | IN_ONLYDIR) < 0) {
            ::close(FFd);
            FFd = -1;
        }
    }
    ~TVigiaNome()
    {
        if (FFd >= 0)
            ::close(FFd);
    }
    TVigiaNome(const TVigiaNome &) = delete;
    TVigiaNome &operator=(const TVigiaNome &) = delete;

    // True when exactly one entry was made at the name so far and nothing else happened there (nor
    // to the folder), with nothing missed: what stands there now is that entry.
    bool SoUmaCriacao()
    {
        if (FFd < 0)
            return false;
        alignas(inotify_event) char buf[16 * 1024];
        for (;;) {
            const ssize_t n = ::read(FFd, buf, sizeof buf);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && errno == EAGAIN)
                break;
            if (n <= 0)
                return false;
            for (ssize_t i = 0; i < n;) {
                const auto *e = reinterpret_cast<const inotify_event *>(buf + i);
                i += ssize_t(sizeof(inotify_event) + e->len);
                if (e->mask & (IN_Q_OVERFLOW | IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF))
                    FOutro = true;
                else if (e->len > 0 && FNome == e->name)
                    (e->mask & IN_CREATE ? FCriacoes : FOutros) += 1;
            }
        }
        return !FOutro && FCriacoes == 1 && FOutros == 0;
    }

private:
    QByteArray FNome;
    int FFd = -1;
    int FCriacoes = 0, FOutros = 0;
    bool FOutro = false;
};

// The stop points that tests set (DefineAposLerCriacao, DefineEsperaServidorSoltar).
std::function<void()> &AposLerCriacao()
{
    static std::function<void()> f;
    return f;
}

std::function<void()> &EsperaServidor()
{
    static std::function<void()> passo;
    return passo;
}

// The stop points of the lock (DefineNaConferenciaDaInstalacao, DefineAntesDeRemoverCriacao).
std::function<void()> &NaConferencia()
{
    static std::function<void()> passo;
    return passo;
}

std::function<void()> &AntesDeRemoverCriacao()
{
    static std::function<void()> passo;
    return passo;
}

// The lock file of the starts that create or finish the databases, beside them (Os.ArquivoTrava: why
// a file of the program's own, and how it is locked): only the ERP's accounts (its owner and the
// folder's group) may open it at all.
QByteArray ArquivoTrava()
{
    const TVariaveis &v = Variaveis();
    return QFile::encodeName(CaminhoLocal(v.PastaBanco) + NomeBancoDerivado(v.BancoDados, QStringLiteral("CRIACAO.LCK")));
}

// The one byte the starts lock, told by the databases' folder.
off_t ByteTrava() { return Os::ByteDaTrava(CaminhoLocal(Variaveis().PastaBanco)); }

// A path within single quotes for a command the person runs in a shell.
QString Aspas(const QString &caminho)
{
    return QLatin1Char('\'') + QString(caminho).replace(QLatin1Char('\''), QStringLiteral("'\\''")) + QLatin1Char('\'');
}

// The name of a group, or its number where it has none.
QString NomeGrupo(gid_t gid)
{
    const group *g = ::getgrgid(gid);
    return g ? QString::fromLocal8Bit(g->gr_name) : QString::number(gid);
}

// Why the lock file cannot be had here, and what mends it, for the person.
struct TSemTrava {
    QString Motivo;
    QString Conserto;
};

TSemTrava SemTravaPor(const QString &arquivo, int erro, bool abertoAOutros = false)
{
    const QString pasta = CaminhoLocal(Variaveis().PastaBanco);
    TSemTrava r{QString::fromLocal8Bit(strerror(erro)), {}};
    struct stat st{};
    const QString grupo = ::stat(QFile::encodeName(pasta).constData(), &st) == 0 ? NomeGrupo(st.st_gid) : QString();
    if (erro == EACCES || erro == EPERM || abertoAOutros) {
        if (abertoAOutros)
            r.Motivo = QStringLiteral("outras contas, além das do ERP, podem abri-lo");
        r.Conserto = QStringLiteral("Ele deve ser do grupo da pasta (") + grupo +
                     QStringLiteral(", o das contas do ERP) e só do dono e do grupo; como root, execute: chgrp ") + grupo +
                     QLatin1Char(' ') + Aspas(arquivo) + QStringLiteral(" && chmod 660 ") + Aspas(arquivo) +
                     QStringLiteral("\r\nPara que o que for criado na pasta fique sempre com o grupo dela, execute também: chmod g+s ") +
                     Aspas(pasta);
    } else if (erro == EISDIR || erro == ELOOP || erro == ENXIO || erro == EMLINK || erro == 0) {
        r.Motivo = QStringLiteral("não é um arquivo comum; há uma pasta, uma ligação ou outro arquivo nesse nome");
        r.Conserto = QStringLiteral("Tire-o desse nome, por exemplo: mv ") + Aspas(arquivo) + QLatin1Char(' ') +
                     Aspas(arquivo + QStringLiteral(".outro"));
    } else {
        r.Conserto = QStringLiteral("Verifique a pasta ") + pasta + QLatin1Char('.');
    }
    return r;
}

// The starts' lock of this installation (Os::TomaTravaExclusiva); `sem`: why there is no lock to be
// had (SemTrava), or whose it is (Alheia), for the person.
Os::TTrava TomaTravaExclusiva(TSemTrava &sem)
{
    const QByteArray arquivo = ArquivoTrava();
    const Os::TTomada r = Os::TomaTravaExclusiva(arquivo, ByteTrava(), CaminhoLocal(Variaveis().PastaBanco));
    if (r.Trava == Os::TTrava::SemTrava) {
        sem = SemTravaPor(QFile::decodeName(arquivo), r.Sem.Erro, r.Sem.AbertoAOutros);
    } else if (r.Trava == Os::TTrava::Alheia) {
        const Os::TTravaVista &vista = r.NoCaminho;
        const QString nome = Os::NomeDoProcesso(vista.Pid);
        sem.Motivo = vista.Pid > 0 ? QStringLiteral("processo ") + QString::number(vista.Pid) +
                                         (nome.isEmpty() ? QString() : QStringLiteral(", ") + nome)
                                   : QString();
    }
    return r.Trava;
}

// Whether this process holds the installation's exclusive lock itself.
bool TravaDoProcesso() { return Os::TravaDoProcesso(ArquivoTrava()); }

// How the wait for a server to let go of a file ended.
enum class TSoltura {
    Solto,     // nobody holds the file, still the one looked at
    Segurado,  // a server still holds it: the time was up, or the program was asked to end
    Outro,     // another file stands at the name, or none
};

// The server whose creation failed may hold the file a little longer (its own error path, or its end
// on a full disk) after it has answered: it is given ten seconds to let go, and no more once the
// program is asked to end.
TSoltura EsperaServidorSoltar(const QString &local, const struct stat &feito)
{
    const int fd = ::open(QFile::encodeName(local).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return TSoltura::Outro;
    TSoltura r = TSoltura::Outro;
    struct stat st{};
    if (::fstat(fd, &st) == 0 && st.st_dev == feito.st_dev && st.st_ino == feito.st_ino) {
        const QDeadlineTimer prazo(10000);
        for (;;) {
            if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
                r = TSoltura::Solto;
                break;
            }
            if (errno != EWOULDBLOCK)
                break;
            r = TSoltura::Segurado;
            if (prazo.hasExpired() || Os::FimSolicitado())
                break;
            if (EsperaServidor())
                EsperaServidor()();
            ::usleep(20 * 1000);
        }
    }
    ::close(fd);  // and the lock with it: the removal takes it again
    return r;
}

// A creation that failed once the server had made the file takes that file away, whatever its size:
// only the one entry made at the name since the look, still there, a plain file that no server holds
// open. Anything else (another's file, made meanwhile) stays. True when that file stays because the
// server still holds it (`feito` is then the file).
bool RemoveCriacaoFalha(const QString &local, TVigiaNome &vigia, struct stat &feito)
{
    if (::lstat(QFile::encodeName(local).constData(), &feito) != 0 || !S_ISREG(feito.st_mode) || !vigia.SoUmaCriacao())
        return false;
    switch (EsperaServidorSoltar(local, feito)) {
    case TSoltura::Solto: {
        QString erro;
        RemoveBancoExaminado(local, feito, erro);
        return false;
    }
    case TSoltura::Segurado:
        return true;
    case TSoltura::Outro:
        break;
    }
    return false;
}

// A plain file at the name that a server has open now: a creation or a build under way, another
// terminal's, or a database in use; never one to take away.
bool AbertoNoServidor(const QString &local)
{
    const int fd = ::open(QFile::encodeName(local).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st{};
    const bool aberto = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return aberto;
}

// How long an early end may still try to switch the new databases' forced writes on, all of them
// together: the person has already given up on the server.
constexpr qint64 EsperaAoEncerrarMs = 5000;

void CriaBancoNaPasta(const QString &nome, bool semEscritaForcada);
[[noreturn]] void BancoIncompleto(const QString &nome, const QString &texto);
[[noreturn]] void OutroTerminalCriando(const QString &nome, const QString &oQue);
[[noreturn]] void SemSaberSeOutroCria(const QString &nome, const QString &oQue, const QString &motivo);
[[noreturn]] void SemListaDeTravas(const QString &nome, const QString &oQue);
[[noreturn]] void SemArquivoTrava(const QString &nome, const QString &oQue, const TSemTrava &sem);
[[noreturn]] void CriacaoIlegivel(const QString &arquivo, const QString &motivo);
[[noreturn]] void TravaDeOutroPrograma(const QString &nome, const QString &oQue, const QString &processo);
[[noreturn]] void ArquivoTrocado(const QString &nome, const QString &aberto);

// The database `nome` of the folder by the folder's real path, as the server names what it opens.
QString ArquivoRealDaPasta(const QString &nome)
{
    return Os::CaminhoReal(CaminhoLocal(Variaveis().PastaBanco)) + QLatin1Char('/') + nome;
}

// Every attachment of a start that creates or finishes databases to one of the three (`arquivo`: the
// text it went by) is to the folder's own file at that name, told by the file itself: the folder is
// shared, and a link put at the name (and taken away again) leads the server elsewhere.
void ConfereArquivoDaPasta(const QString &arquivo, const TArquivoAberto &aberto)
{
    const TVariaveis &v = Variaveis();
    for (const QString &nome : NomesBancos()) {
        const qsizetype antes = arquivo.size() - nome.size() - 1;
        if (!arquivo.endsWith(nome) || (antes >= 0 && !QStringLiteral("/\\:").contains(arquivo.at(antes))))
            continue;
        TArquivoDaPasta id;
        if (!IdentificaArquivoDaPasta(CaminhoLocal(v.PastaBanco), nome, id) ||
            !MesmoArquivo(CaminhoLocal(v.PastaBanco), nome, id, aberto))
            throw EArquivoTrocado(QFile::decodeName(aberto.Nome), ArquivoRealDaPasta(nome));
        return;
    }
}

// The program's own attachment to the database `nome` (the one connection of the registry) closed,
// so that nothing of the program's is attached when its forced writes are switched. Not under a
// transaction of the program's (`mesmoEmTransacao` aside: the way out, where it ends anyway). Answers
// whether it was connected (to attach again afterwards); false in `livre` when it had to stay.
bool FechaConexaoDoPrograma(const QString &nome, bool mesmoEmTransacao, bool &livre)
{
    livre = true;
    TSQLConnection *c = TConexoes::GetInstance().Conexao(nome);
    if (!c || !c->Connected())
        return false;
    const TDBXTransactionPtr t = TConexoes::GetInstance().Transacao(nome);
    if (!mesmoEmTransacao && ((t && t->Ativa()) || c->InTransaction())) {
        livre = false;
        return true;
    }
    c->Close();
    TConexoes::GetInstance().RemoveTransacao(nome);
    return true;
}

// The variable that marks an attachment of a start at work on the databases (creating, building,
// finishing or updating them). The server shows every attachment's variables to the administrator
// (MON$CONTEXT_VARIABLES): a client terminal sees the mark without seeing the databases' folder, and
// the mark goes with its attachment however the start ends. Only the administrator's attachments
// count: any login may set a variable of that name.
const QString VariavelInstalacao = QStringLiteral("OSTRAVELKIN_INSTALACAO");
const QString UsuarioAdministrador = QStringLiteral("SYSDBA");

// The marks of the others (not of the attachment that looks), their values.
QStringList MarcasDeOutros(Fb::TFbConnection &c)
{
    const Fb::TFbResult r = c.OpenQuery(
        QStringLiteral("SELECT V.MON$VARIABLE_VALUE FROM MON$CONTEXT_VARIABLES V JOIN MON$ATTACHMENTS A "
                       "ON A.MON$ATTACHMENT_ID = V.MON$ATTACHMENT_ID WHERE V.MON$ATTACHMENT_ID <> CURRENT_CONNECTION "
                       "AND V.MON$VARIABLE_NAME = '") +
        VariavelInstalacao + QStringLiteral("' AND A.MON$USER = '") + UsuarioAdministrador + QStringLiteral("'"));
    QStringList valores;
    for (const auto &linha : r.Rows)
        valores << (linha.empty() ? QString() : linha[0].AsString());
    return valores;
}

// The text an attachment to the database `nome` at the location `local` (BDADOSPATH) goes by, as the
// program's own connections give it; this start's location where none is given.
QString TextoConexaoBanco(const QString &nome, const QString &local = Variaveis().CaminhoBanco)
{
    const QString banco = local + nome;
    return DerivaLocalBanco(banco).TemServidor ? banco : QStringLiteral("127.0.0.1:") + banco;
}

// What the server tells of the location another start wrote in the creation file (`escrito`).
enum class TLocalEscrito {
    Mesmo,    // it reaches the databases this start's does
    Outro,    // it does not: another location's file
    Incerto,  // nothing here could tell (`motivo`: why)
};

// Whether the location written reaches the databases this start's does, however each names the server
// and the folder (the machine's host name or its loopback, no host at all, a link to the folder): the
// server, attached by either text to a database of the folder, opens the folder's own file, that very
// file. A database of the folder that this start's own text cannot open tells nothing: the next one is
// asked. Another's where no database is there, where the server opens another file by the text written,
// or answers that it cannot open the file by it; where the server named by the text written does not
// answer, or no database of the folder can be opened, nothing tells.
TLocalEscrito LocalEscrito(const QString &escrito, QString &motivo)
{
    const TVariaveis &v = Variaveis();
    const QString pasta = CaminhoLocal(v.PastaBanco);
    bool incerto = false;
    for (const QString &nome : NomesBancos()) {
        TArquivoDaPasta id;
        if (!BancoExiste(nome) || !IdentificaArquivoDaPasta(pasta, nome, id))
            continue;
        bool aberto = true;
        for (const QString &local : {v.CaminhoBanco, escrito}) {
            Fb::TFbConnectOptions o;
            o.Database = TextoConexaoBanco(nome, local);
            o.UserName = UsuarioAdministrador;
            o.Password = AjustesBanco().SenhaAdministrador;
            o.CharacterSet = QStringLiteral("WIN1252");
            Fb::TFbConnection c(o);
            try {
                c.Open();
                const bool mesmo = MesmoArquivo(pasta, nome, id, LeArquivoAberto(c));
                c.Close();
                if (!mesmo)
                    return TLocalEscrito::Outro;
            } catch (const std::exception &e) {
                RegistraInicio(QStringLiteral("Local anotado na criação dos bancos de dados não conferido: ") + MensagemErro(e),
                               o.Database);
                Fb::TFbErrorKind tipo;
                int64_t codigo = 0;
                TipoErro(e, tipo, codigo);
                // The folder's file opened by this start's text, and not by the one written: the
                // server that answers it does not reach that file by it.
                if (local == escrito && tipo != Fb::TFbErrorKind::ServerGone)
                    return TLocalEscrito::Outro;
                motivo = o.Database + QStringLiteral(": ") + MensagemErro(e);
                incerto = true;
                aberto = false;
                break;
            }
        }
        if (aberto)
            return TLocalEscrito::Mesmo;
    }
    return incerto ? TLocalEscrito::Incerto : TLocalEscrito::Outro;
}

[[noreturn]] void LocalEscritoIncerto(const QString &escrito, const QString &motivo);

// LocalEscrito as the creation file is read: where nothing tells, the start says so and ends.
bool MesmoLocalNoServidor(const QString &escrito)
{
    QString motivo;
    switch (LocalEscrito(escrito, motivo)) {
    case TLocalEscrito::Mesmo:
        return true;
    case TLocalEscrito::Outro:
        return false;
    case TLocalEscrito::Incerto:
        break;
    }
    LocalEscritoIncerto(escrito, motivo);
}

// The marks of one start: an idle attachment of its own to each database it works on, holding the
// variable, from the moment the database is there until the start is done. A database's own is let
// go while its forced writes are switched (nobody at all may be attached then); the others' stay, so
// another start meets at least one mark all along.
//
// Two starts that would build at once each mark first and look afterwards (Disputa): the mark's value
// is "T" until the start has its turn number, the main database's transaction number drawn once all
// its marks are set (others see a mark as soon as it is set), and then that number. One that then sees another's mark that is still "T", or
// has an earlier number, backs off: of two, the one that drew later always sees the other's mark, so
// they never both go on (both may back off, in the same instant). A mark of a database this start
// created stays "T": nobody builds beside that one.
class TMarcasInstalacao {
public:
    // Marks the database `nome`, where it is not marked yet and (`naPasta`, on the server terminal)
    // stands in the databases' folder; a database marked before and let go is marked again as it was.
    // EArquivoTrocado where the attachment is not to the folder's own file (it is closed at once); any
    // other failure leaves it unmarked, logged where `registra`, and answers why (empty: marked, or
    // nothing to mark).
    QString Marca(const QString &nome, bool naPasta = true, bool registra = true)
    {
        const TVariaveis &v = Variaveis();
        if (FMarcas.count(nome) || (naPasta && Os::Entrada(CaminhoLocal(v.PastaBanco + nome)) == Os::TEntrada::Nada))
            return {};
        Fb::TFbConnectOptions o;
        o.Database = TextoConexaoBanco(nome);
        o.UserName = UsuarioAdministrador;
        o.Password = AjustesBanco().SenhaAdministrador;
        o.CharacterSet = QStringLiteral("WIN1252");
        auto c = std::make_unique<Fb::TFbConnection>(o);
        const QString valor = FValores.value(nome, QStringLiteral("T"));
        try {
            c->Open();
            if (ConfereAnexoDefinido())
                ConfereAnexo(o.Database, LeArquivoAberto(*c));
            Poe(*c, valor);
        } catch (const EArquivoTrocado &) {
            c->Close();
            throw;
        } catch (const std::exception &e) {
            if (registra)
                RegistraInicio(QStringLiteral("Marca da construção dos bancos de dados não posta: ") + MensagemErro(e),
                               v.CaminhoBanco + nome);
            return MensagemErro(e);
        }
        FValores[nome] = valor;
        FMarcas[nome] = std::move(c);
        return {};
    }
    // Let go; so too where the name no longer leads to the file marked: the server keeps a database
    // open while anyone is attached, and would take an attachment by the name through a link to that
    // same file for the one it has open, under the folder's name.
    void Solta(const QString &nome) { FMarcas.erase(nome); }
    void SoltaTodas() { FMarcas.clear(); }
    // The database `nome` goes, to be created anew by this start: its next mark is "T".
    void Esquece(const QString &nome)
    {
        FMarcas.erase(nome);
        FValores.remove(nome);
    }
    // Takes this start's turn over the databases it has marked (see above): true when another start
    // at work on them, or about to be, comes first; this start's marks are then let go. A start whose
    // main database is not marked has no turn to take, and goes on as before. Where the turn cannot be
    // drawn, or the others' marks cannot be read, nobody can tell who comes first: `motivo` says why,
    // and the answer is true (this start's marks let go too).
    bool Disputa(QString &motivo)
    {
        const auto principal = FMarcas.find(Variaveis().BancoDados);
        if (principal == FMarcas.end())
            return false;
        try {
            const Fb::TFbResult r = principal->second->OpenQuery(QStringLiteral("SELECT CURRENT_TRANSACTION FROM RDB$DATABASE"));
            const qint64 vez = r.Rows.at(0).at(0).AsInt64();
            for (auto &[nome, c] : FMarcas) {
                Poe(*c, QString::number(vez));
                FValores[nome] = QString::number(vez);
            }
            for (auto &[nome, c] : FMarcas)
                for (const QString &outra : MarcasDeOutros(*c)) {
                    bool numero = false;
                    const qint64 dela = outra.trimmed().toLongLong(&numero);
                    if (!numero || dela < vez) {
                        SoltaTodas();
                        return true;
                    }
                }
        } catch (const std::exception &e) {
            RegistraInicio(QStringLiteral("Marca da construção dos bancos de dados não posta: ") + MensagemErro(e),
                           Variaveis().CaminhoBanco + Variaveis().BancoDados);
            motivo = MensagemErro(e);
            SoltaTodas();
            return true;
        }
        return false;
    }

private:
    static void Poe(Fb::TFbConnection &c, const QString &valor)
    {
        c.OpenQuery(QStringLiteral("SELECT RDB$SET_CONTEXT('USER_SESSION', '") + VariavelInstalacao + QStringLiteral("', '") + valor +
                    QStringLiteral("') FROM RDB$DATABASE"));
    }
    std::map<QString, std::unique_ptr<Fb::TFbConnection>> FMarcas;
    QMap<QString, QString> FValores;  // each database's mark, kept while it is let go for a switch
};

}  // namespace

// The databases this installation's start-ups created and have not finished: named in a file beside
// them (uCriacaoBancos) from before the first one is created until all three exist, are built and
// have their forced writes on. The databases this start creates (or makes again), and those an
// earlier start created and did not finish, have their forced writes switched off for the build's
// speed, each only as a plain file of the folder (an earlier start may have left them off: they count
// as off until switched on). Every switch is made with no attachment of the program's to
// that database open, and only where nobody else is attached (EscritaForcadaFirebird looks first):
// off right before the build opens its connections, on again between the build's connections and
// the next ones, before any box waits for a person (others may begin to use them while it is up)
// and at the end. A switch that fails is tried once more; a database it leaves unreadable is never
// built on. A start that ends early switches on what it can on its way out (also through
// EncerraAplicacao, which does not unwind); whatever it could not do, the next start on the server
// terminal finishes.
class TBancosCriados {
public:
    TBancosCriados()
    {
        DefineAntesDeEncerrar([this] { Interrompe(); });
        DefineAntesDeCaixa([this] { AntesDeCaixa(); });
    }
    ~TBancosCriados()
    {
        DefineAntesDeCaixa({});
        DefineAntesDeEncerrar({});
        Interrompe();
        FMarcas.SoltaTodas();
        DefineConfereAnexo({});
        if (FTrava)
            Os::SoltaTravaExclusiva();
    }
    TBancosCriados(const TBancosCriados &) = delete;
    TBancosCriados &operator=(const TBancosCriados &) = delete;

    // The file of the server terminal's databases, and what an earlier start left in it.
    void Le()
    {
        const TVariaveis &v = Variaveis();
        FArquivo = ArquivoCriacaoBancos(v.PastaBanco, v.BancoDados);
        QString erro;
        if (!CriacaoBancosLegivel(FArquivo, erro))
            CriacaoIlegivel(FArquivo, erro);
        Nomes = LeCriacaoBancos(FArquivo, v.CaminhoBanco, {v.BancoDados, v.BancoImagens, v.BancoLog}, MesmoLocalNoServidor);
        if (AposLerCriacao())
            AposLerCriacao()();
    }
    // Once the folder is known to be closed to others (the lock file is made there): another start
    // (a second session of the server terminal) at work on the databases named right now leaves
    // nothing of theirs to be looked at, built or switched from here.
    void TravaNomeados()
    {
        const TVariaveis &v = Variaveis();
        const QString nome = Nomes.contains(v.BancoDados) ? v.BancoDados : Nomes.value(0);
        if (!Nomes.isEmpty() && !Trava(nome, QStringLiteral(" não será construído agora")))
            OutroTerminalCriando(nome, QStringLiteral(" não será construído agora"));
    }
    // No creation named when the file was read, and the main database there: taken for a whole
    // installation only where no other start holds the lock, and with the file read again under it.
    // A start that named its creation and made the main database since this one read the file holds
    // it: this one then says so and ends, touching nothing. A shared lock, for a moment: two starts
    // that look at once never stop each other. Nobody but the ERP's starts can hold that lock, and
    // this process's own never counts as another's.
    void ConfereNinguemCriando() const
    {
        const TVariaveis &v = Variaveis();
        int fd = -1;
        if (!TravaDoProcesso()) {
            // Such a start needs no lock of its own, nor the file: it only looks whether a start holds
            // one. Another program's lock on the file (a backup's, of the whole file) is not a start's:
            // with it, or with nothing to lock, the file is read again all the same.
            const Os::TOlhada olhada = Os::OlhaTrava(ArquivoTrava(), ByteTrava(), CaminhoLocal(v.PastaBanco));
            if (olhada.DeInicio)
                OutroTerminalCriando(v.BancoDados, QStringLiteral(" não será construído agora"));
            fd = olhada.Fd;
        }
        if (NaConferencia())
            NaConferencia()();
        const bool nomeados =
            !LeCriacaoBancos(FArquivo, v.CaminhoBanco, {v.BancoDados, v.BancoImagens, v.BancoLog}, MesmoLocalNoServidor).isEmpty();
        if (fd >= 0)
            ::close(fd);
        // Named meanwhile by a start that has already gone: the next start finishes it.
        if (nomeados)
            OutroTerminalCriando(v.BancoDados, QStringLiteral(" não será construído agora"));
    }
    // Held by the start that creates, finishes or updates the databases, from before it names them in
    // the file (or, finishing, from its reading; updating, from before its notice) until it ends or
    // the file goes: the lock file's, which the kernel lets go with the process, however it ends.
    // False when another start holds it. From then on every attachment of this start to the three is
    // checked (ConfereArquivoDaPasta).
    bool Trava(const QString &nome, const QString &oQue)
    {
        if (!FTrava) {
            FTravaDoProcesso = TravaDoProcesso();
            TSemTrava sem;
            switch (TomaTravaExclusiva(sem)) {
            case Os::TTrava::Tomada:
                FTrava = true;
                break;
            case Os::TTrava::Ocupada:
                return false;
            case Os::TTrava::Alheia:
                RegistraInicio(QStringLiteral("Arquivo de trava da criação dos bancos de dados travado por outro programa: ") +
                                   sem.Motivo,
                               QFile::decodeName(ArquivoTrava()));
                TravaDeOutroPrograma(nome, oQue, sem.Motivo);
            case Os::TTrava::SemTrava:
                // Without it another terminal's start could work on them at the same moment.
                RegistraInicio(QStringLiteral("Arquivo de trava da criação dos bancos de dados não travado: ") + sem.Motivo,
                               QFile::decodeName(ArquivoTrava()));
                SemArquivoTrava(nome, oQue, sem);
            case Os::TTrava::Incerta:
                // Another start may hold it on a lock file removed meanwhile: never taken for free.
                if (!Os::ListaDeTravasLegivel()) {
                    RegistraInicio(QStringLiteral("Arquivo de trava da criação dos bancos de dados não travado: ") + ListaFechada(),
                                   QFile::decodeName(ArquivoTrava()));
                    SemListaDeTravas(nome, oQue);
                }
                RegistraInicio(QStringLiteral("Arquivo de trava da criação dos bancos de dados não travado: ") + ListaIlegivel(),
                               QFile::decodeName(ArquivoTrava()));
                SemSaberSeOutroCria(nome, oQue, ListaIlegivel());
            }
        }
        DefineConfereAnexo(ConfereArquivoDaPasta);
        return true;
    }
    // The lock held, before this start builds on databases that were there before it (finishing or
    // updating them): a start at work on them without the lock (a client terminal's) may be so too.
    // This one marks them and takes its turn (TMarcasInstalacao); where the other comes first it lets
    // go of its marks and the lock, says so and ends. Once per start; never for a start entered inside
    // another of this process, whose marks are its own.
    void TomaVez(const QString &nome, const QString &oQue)
    {
        if (!FTrava || FVez || FTravaDoProcesso || !BancoExiste(Variaveis().BancoDados))
            return;
        FVez = true;
        QString motivo;
        if (!Disputa(true, motivo))
            return;
        Os::SoltaTravaExclusiva();
        FTrava = false;
        if (!motivo.isEmpty())
            SemSaberSeOutroCria(nome, oQue, motivo);
        OutroTerminalCriando(nome, oQue);
    }
    // Marks the databases there (on the server terminal, the folder's own files) and takes this
    // start's turn among those that would build them: true when another comes first, this start's
    // marks then let go. So too where a mark cannot be set, the turn drawn or the others' marks read
    // (`motivo`: why): nobody could tell then whether another start is at work on them.
    bool Disputa(bool servidor, QString &motivo)
    {
        for (const QString &nome : NomesBancos()) {
            if (!servidor)
                motivo = FMarcas.Marca(nome, false);
            else if (BancoExiste(nome) && ArquivoDaPasta(nome))
                motivo = Marca(nome);
            if (!motivo.isEmpty()) {
                FMarcas.SoltaTodas();
                return true;
            }
        }
        return FMarcas.Disputa(motivo);
    }
    // The database `nome` is taken away to be created anew: its mark goes first (the server would
    // hold the file open for it).
    void Esquece(const QString &nome) { FMarcas.Esquece(nome); }
    // Names the databases about to be created before the first of them is. False when the file
    // cannot be written: the new databases then keep their forced writes on, slower but safe.
    bool Anota(const QStringList &novos)
    {
        QStringList todos = Nomes;
        for (const QString &n : novos)
            if (!todos.contains(n))
                todos << n;
        QString erro;
        if (!GravaCriacaoBancos(FArquivo, Variaveis().CaminhoBanco, todos, erro)) {
            RegistraInicio(QStringLiteral("Arquivo de controle da criação dos bancos de dados não gravado: ") + erro, FArquivo);
            return false;
        }
        Nomes = todos;
        return true;
    }
    // All built: forced writes on, each failure logged and told; the file goes once all three
    // exist and every one named has them on, else it stays for the next start to try again.
    void Conclui()
    {
        if (Nomes.isEmpty()) {
            // An update of a whole installation, or nothing done: done with them.
            FMarcas.SoltaTodas();
            if (FTrava) {
                Os::SoltaTravaExclusiva();
                FTrava = false;
            }
            return;
        }
        const TVariaveis &v = Variaveis();
        bool pronto = Liga(true);
        for (const QString &b : {v.BancoDados, v.BancoImagens, v.BancoLog})
            pronto = pronto && BancoExiste(b);
        Nomes.clear();
        FNovos.clear();
        FPendentes.clear();
        if (pronto && AntesDeRemoverCriacao())
            AntesDeRemoverCriacao()();
        QString erro;
        if (pronto && !RemoveCriacaoBancos(FArquivo, erro)) {
            RegistraInicio(QStringLiteral("Arquivo de controle da criação dos bancos de dados não removido: ") + erro, FArquivo);
        } else if (pronto && FTrava) {
            // Whole, and the file gone first: a start that comes while a box of this one is up goes on
            // as on any whole installation, never finishing it again.
            Os::SoltaTravaExclusiva();
            FTrava = false;
        }
        // Done with them: a client terminal that comes now goes on.
        FMarcas.SoltaTodas();
    }

    // Databases an earlier start created and did not finish, each already looked at and kept
    // (RefazBancosIncompletos), are built as this start's own are: without forced writes where
    // nobody else is attached (Desliga). The earlier start may have left them off, so they count as
    // off until switched on (at the end, or before a box). Those this start took away (`refeitos`)
    // are new, whatever stands at their names by now.
    void Assume(bool semEscritaForcada, const QStringList &refeitos)
    {
        FSemEscritaForcada = semEscritaForcada;
        for (const QString &nome : Nomes) {
            if (refeitos.contains(nome) || !BancoExiste(nome))
                continue;
            MarcaOuEncerra(nome);
            if (!FPendentes.contains(nome))
                FPendentes << nome;
            FProprios.insert(nome);
            if (semEscritaForcada && !FNovos.contains(nome))
                FNovos << nome;
        }
    }

    // Right before the build opens its connections, with none of the program's attached to them:
    // forced writes off on each database this start builds, for speed, where nobody else is
    // attached either (any box from here on switches them on again first).
    void Desliga()
    {
        if (!FSemEscritaForcada)
            return;
        const TVariaveis &v = Variaveis();
        for (const QString &nome : FNovos) {
            if (Os::Entrada(CaminhoLocal(v.PastaBanco + nome)) == Os::TEntrada::Nada)
                continue;
            if (!ArquivoDaPasta(nome)) {
                FMarcas.Solta(nome);
                RegistraInicio(QStringLiteral("Gravação forçada não desligada: ") + NaoEArquivoComum(), v.CaminhoBanco + nome);
                continue;
            }
            // Off from here, or perhaps off when the switch fails on its way: on again before any box.
            if (!FPendentes.contains(nome))
                FPendentes << nome;
            FProprios.insert(nome);
            const QString motivo = Troca(nome, false, 0);
            if (motivo.isEmpty())
                continue;
            // Built with its forced writes on: slower, and nothing is wrong with the database.
            RegistraInicio(QStringLiteral("Gravação forçada não desligada: ") + motivo, v.CaminhoBanco + nome);
        }
    }

    // Whatever this start switched off, or found off, goes on: between the build's connections and
    // the next ones (none of the program's open), and again before the passwords' box, which the
    // program shows inside a transaction of its own (no switch then touches that database).
    // A database whose forced writes this start switched, or found off where an earlier start left them.
    bool Proprio(const QString &nome) const { return FProprios.contains(nome); }

    void LigaPendentes()
    {
        ConfereTrocado();
        if (!FPendentes.isEmpty())
            Liga(false, QDeadlineTimer(QDeadlineTimer::Forever), false);
    }

    // Creates the database `nome`: an empty file at its name is no database and goes first, and the
    // file a creation that failed made (a full disk) goes too, so that the next start creates it.
    void Cria(const QString &nome, bool semEscritaForcada)
    {
        RemoveBancoVazio(nome);
        // Made with its forced writes on, as the server makes it: off only for the build (Desliga),
        // so that every box before the build finds them on.
        CriaBancoNaPasta(nome, false);
        // Marked before its box: a client terminal started now is told to wait. Nobody builds beside
        // a database this start made: its mark never yields a turn (TMarcasInstalacao).
        FMarcas.Esquece(nome);
        MarcaOuEncerra(nome);
        // Nobody but this start can be at work on a main database it made: no turn to take.
        if (nome == Variaveis().BancoDados)
            FVez = true;
        if (semEscritaForcada && !FNovos.contains(nome))
            FNovos << nome;
    }

    // Before a build: each of the three databases there must be a plain file of the folder (the
    // server follows a link wherever it leads, and the build would go into what it leads to).
    void ConfereNomes() const
    {
        ConfereTrocado();
        const TVariaveis &v = Variaveis();
        for (const QString &nome : {v.BancoDados, v.BancoImagens, v.BancoLog}) {
            if (Os::Entrada(CaminhoLocal(v.PastaBanco + nome)) == Os::TEntrada::Nada || ArquivoDaPasta(nome))
                continue;
            const QString local = v.PastaBanco + nome;
            BancoIncompleto(nome, QStringLiteral("O banco de dados ") + v.CaminhoBanco + nome +
                                      QStringLiteral(" não será construído: ") + local +
                                      QStringLiteral(" não é um arquivo comum da pasta ") + v.PastaBanco +
                                      QStringLiteral(" (é uma ligação, ou o seu caminho real fica fora dela), e o sistema não "
                                                     "será instalado através dele.\r\nVerifique aonde ") +
                                      local +
                                      QStringLiteral(" leva, coloque ali o arquivo do banco de dados ou remova-o, e inicie o "
                                                     "programa de novo neste terminal."));
        }
    }
    // Once the build's connections are open: the server has the folder's own file of each of the
    // three open, that very file (not one a link swapped in after the look led it to).
    void ConfereAbertos() const
    {
        const TVariaveis &v = Variaveis();
        for (const QString &nome : {v.BancoDados, v.BancoImagens, v.BancoLog}) {
            TSQLConnection *c = TConexoes::GetInstance().Conexao(nome);
            if (!c || !c->Connected())
                continue;
            const TArquivoAberto aberto = LeArquivoAberto(c->Fb());
            TArquivoDaPasta id;
            if (IdentificaArquivoDaPasta(CaminhoLocal(v.PastaBanco), nome, id) &&
                MesmoArquivo(CaminhoLocal(v.PastaBanco), nome, id, aberto))
                continue;
            c->Close();
            ArquivoTrocado(nome, QFile::decodeName(aberto.Nome));
        }
    }

    QStringList Nomes;

private:
    // The start-up ends before its databases are built: whatever the server still takes is safe
    // from now on; the file stays, for the next start to finish the build. The process is on its
    // way out with no window left: a server that no longer answers holds it a few seconds in all,
    // not the client library's connect time-out once per database.
    void Interrompe()
    {
        if (!FPendentes.isEmpty()) {
            FSaindo = true;
            Liga(false, QDeadlineTimer(EsperaAoEncerrarMs));
            FSaindo = false;
        }
        Nomes.clear();
        FNovos.clear();
        FPendentes.clear();
        FMarcas.SoltaTodas();
    }
    // A box is about to wait for a person, for as long as they leave it up: nothing of this start
    // stays without forced writes meanwhile. What fails here is tried again, logged and told at
    // the end (Conclui) or on the way out.
    void AntesDeCaixa()
    {
        if (FPendentes.isEmpty() || FNaCaixa)
            return;
        FNaCaixa = true;
        Liga(false, QDeadlineTimer(EsperaAoEncerrarMs), false);
        FNaCaixa = false;
    }
    // Switches the forced writes of `nome` with the program's own attachment to it closed, and opens
    // it again afterwards where it was open (not on the way out). Empty when switched; else why not.
    // A database a failed switch leaves unreadable ends the start (but from the hook of a box, which
    // must not raise): nothing is built on it.
    QString Troca(const QString &nome, bool liga, int tempoLimiteS)
    {
        const TVariaveis &v = Variaveis();
        bool livre = true;
        const bool conectado = FechaConexaoDoPrograma(nome, FSaindo, livre);
        if (!livre)
            return QStringLiteral("uma transação do programa está aberta nele");
        // Nobody at all attached for the switch, this start's mark neither; marked again afterwards
        // (not on the way out).
        FMarcas.Solta(nome);
        QString motivo;
        bool emUso = false;
        try {
            if (liga)
                AtualizadorEsquema().LigaEscritaForcada(v.CaminhoBanco, nome, tempoLimiteS);
            else
                AtualizadorEsquema().DesligaEscritaForcada(v.CaminhoBanco, nome);
        } catch (const EAplicacaoEncerrada &) {
            throw;
        } catch (const EArquivoTrocado &e) {
            // Looked at or switched through something else than the folder's own file: nothing is
            // built on it (from the hook of a box, which must not raise, once the box is read).
            if (!FSaindo && !FNaCaixa)
                ArquivoTrocado(nome, e.Aberto());
            FTrocado = {nome, e.Aberto()};
            return MensagemErro(e);
        } catch (const std::exception &e) {
            motivo = MensagemErro(e);
            Fb::TFbErrorKind tipo;
            int64_t codigo = 0;
            TipoErro(e, tipo, codigo);
            emUso = codigo == isc_obj_in_use;
        }
        if (FSaindo)
            return motivo;
        if (!motivo.isEmpty() && !emUso && !FNaCaixa)
            ConfereLeitura(nome, motivo);
        // Where the server answered the switch (a server that did not is not waited on again).
        if (motivo.isEmpty() || emUso) {
            try {
                FMarcas.Marca(nome);
            } catch (const EArquivoTrocado &e) {
                if (!FNaCaixa)
                    ArquivoTrocado(nome, e.Aberto());
                FTrocado = {nome, e.Aberto()};
            }
        }
        if (conectado && dmBase()) {
            try {
                dmBase()->GetConnection(nome);
            } catch (const EArquivoTrocado &e) {
                // Closed again at once: the next statement connects again, checked as well.
                if (!FNaCaixa)
                    ArquivoTrocado(nome, e.Aberto());
                FTrocado = {nome, e.Aberto()};
            } catch (const std::exception &) {
                // The next statement on it connects again, and says what is wrong.
            }
        }
        return motivo;
    }
    // After a switch that failed: the database must still open, else the start says so and ends.
    void ConfereLeitura(const QString &nome, const QString &motivoTroca)
    {
        const TVariaveis &v = Variaveis();
        try {
            AtualizadorEsquema().ExaminaBanco(v.CaminhoBanco, nome);
        } catch (const EAplicacaoEncerrada &) {
            throw;
        } catch (const EArquivoTrocado &e) {
            ArquivoTrocado(nome, e.Aberto());
        } catch (const std::exception &e) {
            RegistraInicio(QStringLiteral("Gravação forçada não trocada: ") + motivoTroca, v.CaminhoBanco + nome);
            BancoIncompleto(nome, QStringLiteral("O banco de dados ") + v.CaminhoBanco + nome +
                                      QStringLiteral(" não pode ser aberto depois da troca da sua gravação forçada (forced "
                                                     "writes), e nada será construído nele.\r\nMotivo: ") +
                                      MensagemErro(e) +
                                      QStringLiteral("\r\nFeche os programas que o usam e inicie o programa de novo neste "
                                                     "terminal; se o erro continuar, contate o suporte."));
        }
    }
    bool Liga(bool avisa, QDeadlineTimer prazo = QDeadlineTimer(QDeadlineTimer::Forever), bool registra = true)
    {
        const TVariaveis &v = Variaveis();
        bool todas = true;
        QStringList semEscrita;  // told, each with why
        for (const QString &nome : QStringList(FPendentes)) {
            if (Os::Entrada(CaminhoLocal(v.PastaBanco + nome)) == Os::TEntrada::Nada)
                continue;  // not created (yet): nothing to switch
            int tempoLimiteS = 0;
            if (!prazo.isForever()) {
                const qint64 resta = prazo.remainingTime();
                if (resta <= 0) {
                    todas = false;
                    if (registra)
                        RegistraInicio(QStringLiteral("Gravação forçada não ligada: o servidor não respondeu a tempo"),
                                       v.CaminhoBanco + nome);
                    continue;
                }
                tempoLimiteS = int((resta + 999) / 1000);
            }
            QString motivo;
            if (!ArquivoDaPasta(nome)) {
                FMarcas.Solta(nome);
                motivo = NaoEArquivoComum();
            } else {
                motivo = Troca(nome, true, tempoLimiteS);
                if (motivo.isEmpty()) {
                    FPendentes.removeAll(nome);
                    continue;
                }
            }
            todas = false;
            if (registra)
                RegistraInicio(QStringLiteral("Gravação forçada não ligada: ") + motivo, v.CaminhoBanco + nome);
            if (avisa)
                semEscrita << v.CaminhoBanco + nome + QStringLiteral("\r\nMotivo: ") + motivo;
        }
        // Told once every one was tried, all in one box, with what to do: none waits on it.
        if (!semEscrita.isEmpty()) {
            FNaCaixa = true;
            Mensagem(QStringLiteral("Não foi possível ligar a gravação forçada (forced writes) destes bancos de dados, que ficam "
                                    "sem ela:\r\n") +
                         semEscrita.join(QStringLiteral("\r\n")) +
                         QStringLiteral("\r\nSem ela uma queda de energia pode danificar esses bancos de dados. Feche os "
                                        "programas do ERP em todos os terminais e inicie este programa de novo neste terminal, o "
                                        "do servidor: ela será ligada então. Até lá, cada início do programa no servidor tentará "
                                        "de novo e avisará enquanto não conseguir."),
                     QStringLiteral("Aviso"), {TBotaoMensagem::bmOK}, QLatin1Char('E'), 0);
            FNaCaixa = false;
        }
        return todas;
    }
    // The server follows a link wherever it leads: only the folder's own file is ever switched.
    static bool ArquivoDaPasta(const QString &nome)
    {
        const TVariaveis &v = Variaveis();
        return Os::ArquivoComumDaPasta(CaminhoLocal(v.PastaBanco), CaminhoLocal(v.PastaBanco + nome));
    }
    static QString NaoEArquivoComum()
    {
        return QStringLiteral("não é um arquivo comum da pasta ") + Variaveis().PastaBanco;
    }

    // Marks the database `nome` as one this start works on; a mark led to another file than the
    // folder's own ends the start. Why it was not marked; empty when it was.
    QString Marca(const QString &nome)
    {
        try {
            return FMarcas.Marca(nome, true);
        } catch (const EArquivoTrocado &e) {
            ArquivoTrocado(nome, e.Aberto());
        }
    }
    // The same before this start builds on it: unmarked, a client terminal could build beside it, so
    // the start says it cannot tell and ends.
    void MarcaOuEncerra(const QString &nome)
    {
        const QString motivo = Marca(nome);
        if (motivo.isEmpty())
            return;
        FMarcas.SoltaTodas();
        SemSaberSeOutroCria(nome, QStringLiteral(" não será construído agora"), motivo);
    }

    TMarcasInstalacao FMarcas;
    QString FArquivo;
    // The databases this start builds without forced writes: those an earlier start created and did
    // not finish, then those it created, in the order it made them; the only ones whose forced
    // writes it switches off.
    QStringList FNovos;
    // Those that may be without forced writes now: switched off by this start, or left so by an
    // earlier one.
    QStringList FPendentes;
    QSet<QString> FProprios;  // every name ever in FPendentes
    bool FSemEscritaForcada = false;
    bool FNaCaixa = false;
    bool FSaindo = false;
    bool FTrava = false;  // a hold on the process's lock (Os::TomaTravaExclusiva)
    bool FTravaDoProcesso = false;  // held by this process already when this start took it
    bool FVez = false;  // this start has taken its turn by the marks (TomaVez)
    // An attachment that the hook of a box found led to another file (the database's name and that
    // file): the start ends on it at its next step.
    std::pair<QString, QString> FTrocado;
    void ConfereTrocado() const
    {
        if (!FTrocado.first.isEmpty())
            ArquivoTrocado(FTrocado.first, FTrocado.second);
    }
};

namespace {

// A database an earlier start created and did not finish that this start cannot make whole: what is
// wrong and what to do, and the program ends.
[[noreturn]] void BancoIncompleto(const QString &nome, const QString &texto)
{
    Mensagem(texto, QStringLiteral("Banco de dados incompleto"), {TBotaoMensagem::bmOK}, QLatin1Char('E'), 0);
    EncerraAplicacao(QStringLiteral("Banco de dados incompleto: ") + nome);
}

// An attachment of the start to `nome` that the server made to another file (`aberto`) than the
// folder's own: a link was put at the name. Where the server names that other file by the folder's
// own name (it had it open when the file at the name was changed, or a link put there was taken away
// again), that is said as it is, and nobody is told to remove what the name holds now. Nothing is
// built on it, and the program ends.
[[noreturn]] void ArquivoTrocado(const QString &nome, const QString &aberto)
{
    const TVariaveis &v = Variaveis();
    const QString esperado = ArquivoRealDaPasta(nome);
    if (aberto == esperado)
        BancoIncompleto(nome, QStringLiteral("O banco de dados ") + v.CaminhoBanco + nome +
                                  QStringLiteral(" não será construído: o servidor abriu pelo nome ") + aberto +
                                  QStringLiteral(" um arquivo que não é o que está na pasta com esse nome agora (o arquivo "
                                                 "desse nome foi trocado enquanto o servidor o tinha aberto, ou uma ligação foi "
                                                 "posta nesse nome e tirada de novo), e o sistema não será instalado nele.\r\n"
                                                 "Verifique quem troca os arquivos da pasta ") +
                                  v.PastaBanco + QStringLiteral(" e inicie o programa de novo neste terminal."));
    BancoIncompleto(nome, QStringLiteral("O banco de dados ") + v.CaminhoBanco + nome +
                              QStringLiteral(" não será construído: o servidor abriu o arquivo ") + aberto +
                              QStringLiteral(", e não ") + esperado +
                              QStringLiteral(", o da pasta (uma ligação foi posta nesse nome), e o sistema não será "
                                             "instalado nele.\r\nVerifique aonde ") +
                              v.PastaBanco + nome + QStringLiteral(" leva, remova-o e inicie o programa de novo neste terminal."));
}

// The engine's answer to a file at the database's name smaller than a database's header: what a
// creation on a full disk leaves (empty or cut short), here or wherever a link at the name leads.
bool ArquivoMenorQueBanco(const Fb::EFbError &e)
{
    bool leitura = false, menor = false;
    for (const Fb::TFbErrorItem &i : e.Items()) {
        leitura = leitura || i.Code == isc_io_error || i.Code == isc_io_read_err;
        menor = menor || i.Message.contains(QLatin1String("File size is less than expected"));
    }
    return leitura && menor;
}

// True when `pasta` + `nome` is a plain file (not a link) whose real path lies in `pasta` itself: the
// server, told to drop or build it, then acts on the installation's own file and nothing it leads to.
bool ArquivoComumDaPasta(const QString &pasta, const QString &nome)
{
    return Os::ArquivoComumDaPasta(CaminhoLocal(pasta), CaminhoLocal(pasta + nome));
}

// A plain file at a name this start was about to create, or could not open: most likely another
// terminal's start creating or building the databases at this moment. It may be in the middle of its
// work, so nobody is told to remove it: the start ends, to be run again once the other has ended.
[[noreturn]] void OutroTerminalCriando(const QString &nome, const QString &oQue)
{
    const TVariaveis &v = Variaveis();
    BancoIncompleto(nome, QStringLiteral("O banco de dados ") + v.CaminhoBanco + nome + oQue +
                              QStringLiteral(", e outro terminal parece estar criando os bancos de dados neste momento.\r\n"
                                             "Aguarde até que o programa termine de iniciar naquele terminal e inicie o programa "
                                             "de novo neste terminal."));
}

// Whether another start is at work on the databases could not be told (`motivo`: why): never taken
// for nobody. Nothing is done, and the program ends.
[[noreturn]] void SemSaberSeOutroCria(const QString &nome, const QString &oQue, const QString &motivo)
{
    const TVariaveis &v = Variaveis();
    BancoIncompleto(nome, QStringLiteral("O banco de dados ") + v.CaminhoBanco + nome + oQue +
                              QStringLiteral(": não foi possível saber se outro terminal está criando os bancos de dados neste "
                                             "momento (") +
                              motivo + QStringLiteral(").\r\nInicie o programa de novo neste terminal daqui a alguns instantes."));
}

// The creation file was written for another text of the databases' location (`escrito`), and the
// server could not tell whether that text reaches this folder's databases (`motivo`): what it names is
// never taken for another location's (the start would take an unfinished installation for a whole
// one), nor finished. Nothing is done, and the program ends.
[[noreturn]] void LocalEscritoIncerto(const QString &escrito, const QString &motivo)
{
    const TVariaveis &v = Variaveis();
    BancoIncompleto(v.BancoDados,
                    QStringLiteral("O arquivo ") + ArquivoCriacao() +
                        QStringLiteral(", em que um início anterior anota os bancos de dados que criou e não concluiu, foi escrito "
                                       "para o local ") +
                        escrito +
                        QStringLiteral(", e não foi possível saber se esse local leva aos bancos de dados de ") + v.CaminhoBanco +
                        QStringLiteral(" (") + motivo +
                        QStringLiteral("): os bancos de dados não serão criados nem concluídos por este início.\r\nInicie o "
                                       "programa de novo neste terminal daqui a alguns instantes. Se um banco de dados da pasta ") +
                        v.PastaBanco +
                        QStringLiteral(" não pode ser aberto e não guarda dados, apague o seu arquivo e inicie o programa de novo "
                                       "neste terminal; senão, contate o suporte."));
}

// The same where this user cannot read the kernel's list of locks at all: starting again would not
// tell either, so that is said, with what mends it.
[[noreturn]] void SemListaDeTravas(const QString &nome, const QString &oQue)
{
    const TVariaveis &v = Variaveis();
    BancoIncompleto(nome, QStringLiteral("O banco de dados ") + v.CaminhoBanco + nome + oQue +
                              QStringLiteral(": não foi possível saber se outro terminal está criando os bancos de dados neste "
                                             "momento (") +
                              ListaFechada() + QStringLiteral(").") + ListaFechadaConselho());
}

// The starts' lock file cannot be had here (`sem`: why, and what mends it): without it another
// terminal's start could create or finish the databases at the same moment, so nothing is done.
[[noreturn]] void SemArquivoTrava(const QString &nome, const QString &oQue, const TSemTrava &sem)
{
    const TVariaveis &v = Variaveis();
    BancoIncompleto(nome, QStringLiteral("O banco de dados ") + v.CaminhoBanco + nome + oQue +
                              QStringLiteral(": o arquivo de trava ") + QFile::decodeName(ArquivoTrava()) +
                              QStringLiteral(" não pode ser usado por este usuário (") + sem.Motivo +
                              QStringLiteral("), e sem ele outro terminal poderia criar os bancos de dados ao mesmo tempo "
                                             "que este.\r\n") +
                              sem.Conserto + QStringLiteral("\r\nDepois inicie o programa de novo neste terminal."));
}

// A creation file this user cannot read may name databases an earlier start did not finish: they
// are never taken for a whole installation (left so for good, without forced writes) nor made again.
[[noreturn]] void CriacaoIlegivel(const QString &arquivo, const QString &motivo)
{
    const TVariaveis &v = Variaveis();
    struct stat st{};
    const QString pasta = CaminhoLocal(v.PastaBanco);
    const QString grupo = ::stat(QFile::encodeName(pasta).constData(), &st) == 0 ? NomeGrupo(st.st_gid) : QString();
    BancoIncompleto(v.BancoDados,
                    QStringLiteral("O arquivo ") + arquivo +
                        QStringLiteral(", em que um início anterior anota os bancos de dados que criou e não concluiu, não pode ser "
                                       "lido por este usuário (") +
                        motivo +
                        QStringLiteral("), e os bancos de dados não serão criados nem concluídos por este início.\r\nEle deve "
                                       "ser do grupo da pasta (") +
                        grupo + QStringLiteral(", o das contas do ERP); como root, execute: chgrp ") + grupo + QLatin1Char(' ') +
                        Aspas(arquivo) + QStringLiteral(" && chmod 660 ") + Aspas(arquivo) +
                        QStringLiteral("\r\nDepois inicie o programa de novo neste terminal."));
}

// Another program (`processo`: which, where the kernel tells it) holds a lock over the starts' byte of
// the lock file: not a start's, and not to be taken for none.
[[noreturn]] void TravaDeOutroPrograma(const QString &nome, const QString &oQue, const QString &processo)
{
    const TVariaveis &v = Variaveis();
    BancoIncompleto(nome, QStringLiteral("O banco de dados ") + v.CaminhoBanco + nome + oQue +
                              QStringLiteral(": o arquivo de trava ") + QFile::decodeName(ArquivoTrava()) +
                              QStringLiteral(" está travado por outro programa") +
                              (processo.isEmpty() ? QString() : QStringLiteral(" (") + processo + QLatin1Char(')')) +
                              QStringLiteral(", e não por um início deste programa.\r\nAguarde até que esse programa solte o "
                                             "arquivo, ou feche-o, e inicie o programa de novo neste terminal."));
}

// The file a failed creation left at the name, still held open by the server when this start
// stopped waiting for it: noted in the creation file as this installation's, by its identity, for
// the next start on the server terminal to take away once the server lets go. The start ends here.
[[noreturn]] void DeixaCriacaoFalha(const QString &nome, const struct stat &feito)
{
    const TVariaveis &v = Variaveis();
    QString erro;
    // On its way out: a file whose location cannot be told is left as it is, and this one not noted.
    struct TIncerto {};
    const auto mesmoLocal = [&](const QString &escrito) {
        const TLocalEscrito l = LocalEscrito(escrito, erro);
        if (l == TLocalEscrito::Incerto)
            throw TIncerto{};
        return l == TLocalEscrito::Mesmo;
    };
    bool anotada = false;
    try {
        anotada = AnotaCriacaoFalha(ArquivoCriacao(), v.CaminhoBanco, NomesBancos(), {nome, quint64(feito.st_dev), quint64(feito.st_ino)},
                                    erro, mesmoLocal);
    } catch (const TIncerto &) {
        erro = QStringLiteral("não foi possível saber se o local anotado no arquivo é este (") + erro + QLatin1Char(')');
    }
    if (anotada)
        RegistraInicio(QStringLiteral("Arquivo da criação que falhou ainda aberto no servidor: o próximo início o apagará"),
                       v.CaminhoBanco + nome);
    else
        RegistraInicio(QStringLiteral("Arquivo da criação que falhou ainda aberto no servidor, e não anotado: ") + erro,
                       v.CaminhoBanco + nome);
    EncerraAplicacao(QStringLiteral("Banco de dados não criado: ") + nome);
}

// Creates the database `nome` in the databases' folder. The server follows a link at the name
// wherever it leads, a dangling one too, and would make the database there: only a name at which
// nothing at all stands is created, and what the server made must then be a plain file of the
// folder. Anything else is named with what to do, and the program ends; so does a creation that
// failed, which has said why.
void CriaBancoNaPasta(const QString &nome, bool semEscritaForcada)
{
    const TVariaveis &v = Variaveis();
    const QString banco = v.CaminhoBanco + nome;
    const QString local = v.PastaBanco + nome;
    // Set before the look: whatever is made at the name from then on is seen.
    TVigiaNome vigia(CaminhoLocal(v.PastaBanco), nome);
    const Os::TEntrada antes = Os::Entrada(CaminhoLocal(local));
    if (antes == Os::TEntrada::Arquivo)
        OutroTerminalCriando(nome, QStringLiteral(" não será criado agora: já existe ") + local);
    if (antes != Os::TEntrada::Nada)
        BancoIncompleto(nome, QStringLiteral("O banco de dados ") + banco + QStringLiteral(" não será criado: já existe ") + local +
                                  QStringLiteral(" (uma ligação, mesmo que não leve a lugar nenhum, uma pasta ou outro arquivo), "
                                                 "e nada é criado através dele nem sobre ele.\r\nRemova ") +
                                  local +
                                  QStringLiteral(" para que o banco de dados seja criado ali, e inicie o programa de novo neste "
                                                 "terminal."));
    const TCriacaoBanco criacao = AtualizadorEsquema().CriaBanco(v.CaminhoBanco, nome, semEscritaForcada);
    if (criacao == TCriacaoBanco::ArquivoFeito) {
        struct stat feito{};
        if (RemoveCriacaoFalha(CaminhoLocal(local), vigia, feito))
            DeixaCriacaoFalha(nome, feito);
    }
    // Nothing there afterwards: the creation failed, and has said so.
    const Os::TEntrada depois = Os::Entrada(CaminhoLocal(local));
    if (depois != Os::TEntrada::Nada && !ArquivoComumDaPasta(v.PastaBanco, nome))
        BancoIncompleto(nome, QStringLiteral("O banco de dados ") + banco + QStringLiteral(" foi criado, mas ") + local +
                                  QStringLiteral(" não é um arquivo comum da pasta ") + v.PastaBanco +
                                  QStringLiteral(" (é uma ligação, ou o seu caminho real fica fora dela): o servidor pode tê-lo "
                                                 "criado em outro lugar, e o sistema não será instalado nele.\r\nVerifique aonde ") +
                                  local +
                                  QStringLiteral(" leva, remova-o e inicie o programa de novo neste terminal."));
    if (criacao == TCriacaoBanco::Criado)
        return;
    // What stands at the name now is not this start's: someone else made it since the look.
    if (depois == Os::TEntrada::Arquivo)
        OutroTerminalCriando(nome, QStringLiteral(" não será criado agora: já existe ") + local);
    EncerraAplicacao(QStringLiteral("Banco de dados não criado: ") + nome);
}

// A database that an earlier start created and did not finish may have been cut off inside its own
// creation, before the server gave it its character set: the schema cannot be built in it, and
// every later build would fail on its first collation. Only what such a cut leaves is dropped, to be
// made again: a plain file of the databases' folder, without a character set and with nothing of
// its own. Anything else is never dropped: the person is told what is wrong and what to do.
// Answers the names dropped.
QStringList RefazBancosIncompletos(TBancosCriados &criados, const QStringList &nomes)
{
    const TVariaveis &v = Variaveis();
    QStringList apagados;
    const QList<TCriacaoFalha> falhas = LeCriacoesFalhas(ArquivoCriacao(), v.CaminhoBanco, NomesBancos(), MesmoLocalNoServidor);
    bool servidorTestado = false;
    for (const QString &nome : nomes) {
        if (!BancoExiste(nome))
            continue;
        const QString banco = v.CaminhoBanco + nome;
        // The folder is shared with the server and its users: what stands at the name now may not be
        // what the earlier start created, and the server follows a link wherever it leads.
        const auto naoEArquivo = [&] {
            BancoIncompleto(nome, QStringLiteral("O banco de dados ") + banco +
                                      QStringLiteral(", criado por um início anterior que não terminou, não é um arquivo "
                                                     "comum da pasta ") +
                                      v.PastaBanco +
                                      QStringLiteral(" (é uma ligação, ou o seu caminho real fica fora dela) e por isso "
                                                     "não será examinado nem apagado.\r\nColoque ali o arquivo do banco "
                                                     "de dados, ou remova ") +
                                      v.PastaBanco + nome +
                                      QStringLiteral(" para que ele seja criado de novo, e inicie o programa de novo neste "
                                                     "terminal."));
        };
        // What is examined and, if it is to go, removed: this very file, never what stands at the
        // name later.
        const QString local = CaminhoLocal(v.PastaBanco + nome);
        struct stat examinado{};
        if (!ArquivoComumDaPasta(v.PastaBanco, nome) || ::lstat(QFile::encodeName(local).constData(), &examinado) != 0 ||
            !S_ISREG(examinado.st_mode))
            naoEArquivo();
        // A server that does not answer is asked about as at any connection, not taken for a
        // database that cannot be opened.
        if (!servidorTestado && !v.ServidorBanco.isEmpty())
            TestaConexaoServidor(v.ServidorBanco, v.PortaBanco);
        servidorTestado = true;
        IAtualizadorEsquema &atualizador = AtualizadorEsquema();
        TEstadoBancoCriado e;
        try {
            e = atualizador.ExaminaBanco(v.CaminhoBanco, nome);
        } catch (const EAplicacaoEncerrada &) {
            throw;
        } catch (const EArquivoTrocado &x) {
            ArquivoTrocado(nome, x.Aberto());
        } catch (const std::exception &x) {
            if (NomeRecusadoPeloServidor(x))
                NomeRecusado(banco);
            if (BancoEmManutencao(x))
                EmManutencao(nome);
            // The file a creation of this installation failed on, left where the server still held
            // it: nothing was ever stored in what it cannot open, and it goes as the failed start
            // would have taken it away.
            const auto falha = std::find_if(falhas.cbegin(), falhas.cend(), [&](const TCriacaoFalha &f) {
                return f.Nome == nome && f.Dispositivo == quint64(examinado.st_dev) && f.Inode == quint64(examinado.st_ino);
            });
            if (falha != falhas.cend()) {
                criados.Esquece(nome);
                QString erro;
                const TSoltura soltura = EsperaServidorSoltar(local, examinado);
                const TRemocao remocao = soltura == TSoltura::Solto ? RemoveBancoExaminado(local, examinado, erro)
                                         : soltura == TSoltura::Segurado ? TRemocao::EmUso
                                                                         : TRemocao::Trocado;
                if (remocao == TRemocao::Removido) {
                    RegistraInicio(QStringLiteral("Arquivo deixado por uma criação que falhou apagado para ser criado de novo"), banco);
                    continue;
                }
                if (remocao == TRemocao::EmUso)
                    BancoIncompleto(nome, QStringLiteral("O banco de dados ") + banco +
                                              QStringLiteral(" não foi criado: a criação feita por um início anterior falhou, e o "
                                                             "arquivo ") +
                                              v.PastaBanco + nome +
                                              QStringLiteral(" que ela deixou ainda está aberto no servidor.\r\nInicie o programa "
                                                             "de novo neste terminal daqui a alguns instantes: o arquivo será "
                                                             "apagado e o banco de dados, criado de novo."));
            }
            // A server has it open: someone is at work on it right now.
            if (AbertoNoServidor(local))
                OutroTerminalCriando(nome, QStringLiteral(" não pode ser aberto agora (") + MensagemErro(x) + QStringLiteral(")"));
            BancoIncompleto(nome, QStringLiteral("Não foi possível abrir o banco de dados ") + banco +
                                      QStringLiteral(", criado por um início anterior que não terminou.\r\nMotivo: ") +
                                      MensagemErro(x) +
                                      QStringLiteral("\r\nSe ele não guarda dados, apague o arquivo ") + v.PastaBanco + nome +
                                      QStringLiteral(" e inicie o programa de novo neste terminal; senão, contate o suporte."));
        }
        if (e.ConjuntoCaracteres == QLatin1String("WIN1252"))
            continue;  // whole as created: the build finishes it
        if (e.ConjuntoCaracteres != QLatin1String("NONE"))
            BancoIncompleto(nome, QStringLiteral("O banco de dados ") + banco +
                                      QStringLiteral(" não foi concluído e tem o conjunto de caracteres ") +
                                      e.ConjuntoCaracteres +
                                      QStringLiteral(", que a criação feita por este programa não dá: o sistema não pode ser "
                                                     "instalado nele, e ele não será apagado.\r\nSe ele não guarda dados "
                                                     "necessários, apague o arquivo ") +
                                      v.PastaBanco + nome +
                                      QStringLiteral(" e inicie o programa de novo neste terminal; senão, contate o suporte."));
        if (e.TemObjetos)
            BancoIncompleto(nome, QStringLiteral("O banco de dados ") + banco +
                                      QStringLiteral(" não foi concluído: a sua criação foi interrompida antes de receber o "
                                                     "conjunto de caracteres WIN1252 (ficou com ") +
                                      e.ConjuntoCaracteres +
                                      QStringLiteral(") e o sistema não pode ser instalado nele.\r\nEle já guarda dados e por "
                                                     "isso não será apagado. Faça uma cópia de segurança do arquivo ") +
                                      v.PastaBanco + nome +
                                      QStringLiteral(" e transfira os dados para um banco de dados novo; se os dados não forem "
                                                     "necessários, apague o arquivo e inicie o programa de novo neste terminal."));
        criados.Esquece(nome);
        if (PassoRefazBanco())
            PassoRefazBanco()(nome, false);
        QString erro;
        const TRemocao remocao = RemoveBancoExaminado(local, examinado, erro);
        if (remocao == TRemocao::NaoEArquivo)
            naoEArquivo();
        if (remocao != TRemocao::Removido)
            BancoIncompleto(nome, QStringLiteral("O banco de dados ") + banco +
                                      QStringLiteral(" não foi concluído: a sua criação foi interrompida antes de receber o "
                                                     "conjunto de caracteres WIN1252, e ele não pôde ser apagado para ser criado "
                                                     "de novo.\r\nMotivo: ") +
                                      (remocao == TRemocao::Trocado ? QStringLiteral("o arquivo ") + v.PastaBanco + nome +
                                                                          QStringLiteral(" foi trocado depois de examinado")
                                       : remocao == TRemocao::EmUso ? QStringLiteral("o banco de dados está em uso")
                                                                    : erro) +
                                      (remocao == TRemocao::Incerto
                                           ? QStringLiteral("\r\nInicie o programa de novo neste terminal daqui a alguns instantes.")
                                       : remocao == TRemocao::SemLista
                                           ? ListaFechadaConselho()
                                           : QStringLiteral("\r\nFeche os programas que o usam e inicie o programa de novo neste "
                                                            "terminal.")));
        if (PassoRefazBanco())
            PassoRefazBanco()(nome, true);
        RegistraInicio(QStringLiteral("Banco de dados incompleto (conjunto de caracteres ") + e.ConjuntoCaracteres +
                           QStringLiteral(", sem dados) apagado para ser criado de novo"),
                       banco);
        apagados << nome;
    }
    return apagados;
}

// A person who may not pass through the databases' folder (or a folder above it) sees none of the
// files there, and every database would look missing: such a start says who may not reach it and what
// mends it, and ends, asking nothing and touching nothing.
void ConferePassagemNaPasta()
{
    const TVariaveis &v = Variaveis();
    const QString barrada = Os::PastaSemPassagem(CaminhoLocal(v.PastaBanco));
    if (barrada.isEmpty())
        return;
    const QString motivo = QString::fromLocal8Bit(strerror(errno));
    const passwd *p = ::getpwuid(::geteuid());
    const QString usuario = p ? QString::fromLocal8Bit(p->pw_name) : QString::number(::geteuid());
    struct stat st{};
    const bool vista = ::stat(QFile::encodeName(barrada).constData(), &st) == 0;
    QString conserto;
    if (vista) {
        // A number no group has any more (groupmod -g changes a group's number, not its folders') names
        // no group that usermod could put the person in: the folder is given its group again by name.
        const QString grupo = Os::NomeDoGrupo(st.st_gid);
        const std::optional<Os::TConta> servidor = Os::ContaPorNome(QStringLiteral("firebird"));
        const QString passagem = st.st_mode & S_IXGRP ? QString()
                                                      : QStringLiteral(" e dê a esse grupo passagem por ela (como root: chmod g+x ") +
                                                            Aspas(barrada) + QLatin1Char(')');
        if (grupo.isEmpty()) {
            conserto = QStringLiteral("O grupo dessa pasta, de número ") + QString::number(st.st_gid) +
                       QStringLiteral(", não existe mais neste computador (como depois de um groupmod -g, que muda o número do grupo e "
                                      "não o das pastas): dê a ela o grupo das contas do ERP pelo nome e ponha esse usuário nele (como root, com "
                                      "o nome desse grupo no lugar de <grupo>: chgrp <grupo> ") +
                       Aspas(barrada) + QStringLiteral(" e usermod -a -G <grupo> ") + usuario +
                       QStringLiteral("; vale a partir do próximo login)") + passagem +
                       QStringLiteral(", ou inicie o programa com uma conta desse grupo.");
        } else if (servidor && st.st_gid == servidor->Gid) {
            // Whoever is in the server's group may read and write its own files: the people share the
            // folder through a group of their own, and the server writes it as its owner.
            const QString dono = Os::NomeDaConta(st.st_uid);
            const bool comDono = !dono.isEmpty() && st.st_uid != servidor->Uid && st.st_uid != ::geteuid();
            conserto = QStringLiteral("Essa pasta tem o grupo do servidor do banco de dados, ") + grupo +
                       QStringLiteral(", que não se dá a outros usuários: abriria a eles os arquivos do próprio servidor. Dê a pasta "
                                      "ao servidor, com o grupo das contas do ERP, e ponha nesse grupo esse usuário") +
                       (comDono ? QStringLiteral(" e o dono da pasta, ") + dono : QString()) +
                       QStringLiteral(" (como root, com o nome desse grupo no lugar de <grupo>: chown ") + servidor->Nome +
                       QStringLiteral(":<grupo> ") + Aspas(barrada) + QStringLiteral(" && chmod 2770 ") + Aspas(barrada) +
                       QStringLiteral(" && usermod -a -G <grupo> ") + usuario +
                       (comDono ? QStringLiteral(" && usermod -a -G <grupo> ") + dono : QString()) +
                       QStringLiteral("; vale a partir do próximo login)") +
                       (comDono ? QStringLiteral(", ou inicie o programa com a conta do dono da pasta.") : QStringLiteral("."));
        } else {
            conserto = QStringLiteral("Ponha esse usuário no grupo da pasta, ") + grupo + QStringLiteral(" (como root: usermod -a -G ") +
                       grupo + QLatin1Char(' ') + usuario + QStringLiteral("; vale a partir do próximo login)") + passagem +
                       QStringLiteral(", ou inicie o programa com uma conta desse grupo.");
        }
    } else {
        conserto = QStringLiteral("Dê a esse usuário acesso à pasta, ou inicie o programa com uma conta que o tenha.");
    }
    Mensagem(QStringLiteral("A pasta dos bancos de dados ") + v.PastaBanco + QStringLiteral(" não pode ser acessada pelo usuário ") +
                 usuario + QStringLiteral(": a pasta ") + barrada + QStringLiteral(" não lhe dá passagem (") + motivo +
                 QStringLiteral("), e os bancos de dados não serão criados, abertos nem apagados por este início.\r\n") +
                 conserto + QStringLiteral("\r\nDepois inicie o programa de novo neste terminal."),
             QStringLiteral("Pasta dos bancos de dados inacessível"), {TBotaoMensagem::bmOK}, QLatin1Char('E'), 0);
    EncerraAplicacao(QStringLiteral("Pasta dos bancos de dados inacessível: ") + v.PastaBanco);
}

// The server terminal's databases made whole: what an earlier start created and did not finish is
// finished first, without asking again; a missing main database is created once the person agrees.
// `novo` once the main database was created now. False when the person declines or it does not connect.
bool PreparaBancos(TBancosCriados &criados, bool &novo)
{
    const TVariaveis &v = Variaveis();
    ConferePassagemNaPasta();
    for (const QString &nome : NomesBancos())
        RemoveSegundoNome(nome);
    criados.Le();
    // Created, made again or switched only in a folder no one else may write: nothing attached before.
    if (!criados.Nomes.isEmpty() || !BancoExiste(v.BancoDados))
        ConferePastaFechada(v.PastaBanco);
    criados.TravaNomeados();
    // A name this start has just taken away is new, whatever stands there by now: it is created
    // (where nothing at all stands) and never looked up again, for a link put there meanwhile
    // leads the server to another folder's database.
    const QStringList refeitos = RefazBancosIncompletos(criados, criados.Nomes);
    // Only looked at so far, and a cut one taken away: from here on it is built on.
    criados.TomaVez(v.BancoDados, QStringLiteral(" não será construído agora"));
    const auto aCriar = [&](const QString &b) { return refeitos.contains(b) || !BancoExiste(b); };
    const bool refeito = refeitos.contains(v.BancoDados);
    novo = aCriar(v.BancoDados);
    if (!novo && criados.Nomes.isEmpty())
        criados.ConfereNinguemCriando();
    bool semEscritaForcada = true;
    if (novo) {
        if (!refeito) {
            BipeErro();
            if (!Mensagem(v.PastaBanco + v.BancoDados + QStringLiteral("\r") +
                              QStringLiteral("Banco de dados não encontrado, deseja criá-lo agora?"),
                          QStringLiteral("Banco de dados inexistente"),
                          {TBotaoMensagem::bmSim, TBotaoMensagem::bmNao, TBotaoMensagem::bmFocoNao}, QLatin1Char('Q'), 0))
                return false;
        }
        if (!criados.Trava(v.BancoDados, QStringLiteral(" não será criado agora")))
            OutroTerminalCriando(v.BancoDados, QStringLiteral(" não será criado agora"));
        QStringList novos{v.BancoDados};
        for (const QString &b : {v.BancoImagens, v.BancoLog})
            if (aCriar(b))
                novos << b;
        semEscritaForcada = criados.Anota(novos);
    }
    if (novo || !criados.Nomes.isEmpty()) {
        IAtualizadorEsquema &atualizador = AtualizadorEsquema();
        criados.Assume(semEscritaForcada, refeitos);
        // A creation that failed has said why (a full disk, say): without that database there is
        // nothing to build, and the start ends on its message.
        const auto cria = [&](const QString &b) {
            criados.Cria(b, semEscritaForcada);
            // Created, as the server said: where it is not found at its name afterwards, that is said.
            if (!BancoExiste(b)) {
                RegistraInicio(QStringLiteral("Banco de dados criado e não encontrado na pasta"), v.CaminhoBanco + b);
                BancoIncompleto(b, QStringLiteral("O banco de dados ") + v.CaminhoBanco + b +
                                       QStringLiteral(" foi criado, mas não foi encontrado depois disso em ") + v.PastaBanco + b +
                                       QStringLiteral(", e o sistema não será instalado nele.\r\nVerifique aonde leva o caminho ") +
                                       v.PastaBanco + QStringLiteral(" e inicie o programa de novo neste terminal."));
            }
        };
        if (novo)
            cria(v.BancoDados);
        for (const QString &b : {v.BancoImagens, v.BancoLog})
            if ((novo || criados.Nomes.contains(b)) && aCriar(b))
                cria(b);
        if (!F_DM() || !dmBase())
            throw Exception(QStringLiteral("Os módulos de dados não foram criados."));
        // Built only as the folder's own files, and switched with nothing of the program's
        // attached to them (an attachment of an earlier start in this process included).
        criados.ConfereNomes();
        for (const QString &b : {v.BancoDados, v.BancoImagens, v.BancoLog})
            dmBase()->DesconectaBanco(b);
        criados.Desliga();
        const auto conecta = [](const QString &b) {
            try {
                return F_DM()->GetConnection(b);
            } catch (const EArquivoTrocado &e) {
                ArquivoTrocado(b, e.Aberto());
            }
        };
        TSQLConnection *c = conecta(v.BancoDados);
        if (!c || !c->Connected())
            return false;
        conecta(v.BancoImagens);
        conecta(v.BancoLog);
        criados.ConfereAbertos();
        atualizador.MostraSplash();
        atualizador.VERIFICA_TABELAS1();
    }
    return true;
}

// A connection of the start-up to one of the three databases; a file too small to be one is named,
// with what to do, and the program ends. On the server terminal (`servidor`) the databases' folder is
// this machine's: a folder there that keeps the server's account out is named too.
void Conecta(TdmBase &base, const QString &nome, bool servidor)
{
    try {
        base.GetConnection(nome);
    } catch (const EArquivoTrocado &e) {
        ArquivoTrocado(nome, e.Aberto());
    } catch (const Fb::EFbError &e) {
        if (NomeRecusadoPeloServidor(e))
            NomeRecusado(Variaveis().CaminhoBanco + nome);
        if (BancoEmManutencao(e))
            EmManutencao(nome);
        if (servidor && ErroDeArquivoNoServidor(e)) {
            const TVariaveis &v = Variaveis();
            const QString motivo = MotivoPastaFechadaAoServidor(v.PastaBanco);
            if (!motivo.isEmpty())
                PastaFechadaAoServidor(v.CaminhoBanco + nome, v.PastaBanco, motivo);
        }
        if (!ArquivoMenorQueBanco(e))
            throw;
        const TVariaveis &v = Variaveis();
        BancoIncompleto(nome, QStringLiteral("O banco de dados ") + v.CaminhoBanco + nome +
                                  QStringLiteral(" não pode ser aberto: o arquivo que o servidor encontra com esse nome é menor "
                                                 "do que um banco de dados (está vazio ou incompleto), como o deixa uma criação "
                                                 "que não terminou, num disco cheio, por exemplo.\r\nSe ele não guarda dados, "
                                                 "apague ") +
                                  v.PastaBanco + nome +
                                  QStringLiteral(" (o arquivo, ou a ligação que estiver nesse nome) e inicie o programa no "
                                                 "terminal do servidor, que o criará de novo; senão, contate o suporte."));
    }
}

// The database `nome` of the client's connection has a mark of another start at work on the databases;
// `motivo`, where the marks cannot be read, why (the answer is then true: nobody can tell).
bool MarcadoPorOutro(const QString &nome, QString &motivo)
{
    TSQLConnection *c = TConexoes::GetInstance().Conexao(nome);
    if (!c || !c->Connected())
        return false;
    try {
        return !MarcasDeOutros(c->Fb()).isEmpty();
    } catch (const std::exception &e) {
        motivo = MensagemErro(e);
        return true;
    }
}

// The main database of a client's connection without its parameter table: a first build of the
// server terminal's, under way or cut before it made that table.
bool PrincipalSemPar()
{
    TSQLConnection *c = TConexoes::GetInstance().Conexao(Variaveis().BancoDados);
    if (!c || !c->Connected())
        return false;
    try {
        const Fb::TFbResult r =
            c->Fb().OpenQuery(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'PAR'"));
        return r.Rows.empty() || r.Rows[0].empty() || r.Rows[0][0].AsInt64() == 0;
    } catch (const std::exception &) {
        return false;  // its next statement says what is wrong
    }
}

// The main database as a creation leaves it, before the build's default rows: no parameter table,
// or one without its row.
bool PrincipalPorConstruir()
{
    TSQLConnection *c = TConexoes::GetInstance().Conexao(Variaveis().BancoDados);
    if (!c || !c->Connected())
        return false;
    try {
        const auto vazio = [&](const QString &sql) {
            const Fb::TFbResult r = c->Fb().OpenQuery(sql);
            return r.Rows.empty() || r.Rows[0].empty() || r.Rows[0][0].AsInt64() == 0;
        };
        return vazio(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'PAR'")) ||
               vazio(QStringLiteral("SELECT COUNT(*) FROM PAR"));
    } catch (const std::exception &) {
        return false;
    }
}

// The server could not open the database's file (a missing one, say).
bool ArquivoNaoAberto(const Fb::EFbError &e)
{
    bool io = false, abrir = false;
    for (const Fb::TFbErrorItem &i : e.Items()) {
        io = io || i.Code == isc_io_error;
        abrir = abrir || i.Code == isc_io_open_err;
    }
    return io && abrir;
}

// A client terminal that met the server terminal's start at work on the databases: nothing of its
// own stays attached while the box is up (that start switches forced writes only where nobody else
// is), and the program ends.
[[noreturn]] void ServidorConstruindo(TdmBase &base)
{
    const TVariaveis &v = Variaveis();
    for (const QString &nome : NomesBancos())
        base.DesconectaBanco(nome);
    Mensagem(QStringLiteral("O terminal do servidor está criando ou atualizando os bancos de dados (") + v.CaminhoBanco +
                 v.BancoDados +
                 QStringLiteral(").\r\nAguarde até que o programa termine de iniciar no terminal do servidor e inicie o "
                                "programa de novo neste terminal."),
             QStringLiteral("Aviso"), {TBotaoMensagem::bmOK}, QLatin1Char('I'), 0);
    EncerraAplicacao(QStringLiteral("Bancos de dados em construção no terminal do servidor"));
}

// A client terminal that could not tell whether the server terminal's start is at work on the
// databases (`motivo`: why): never taken for nobody. Nothing of its own stays attached, and it ends.
[[noreturn]] void ClienteSemSaber(TdmBase &base, const QString &motivo)
{
    const TVariaveis &v = Variaveis();
    for (const QString &nome : NomesBancos())
        base.DesconectaBanco(nome);
    Mensagem(QStringLiteral("Não foi possível saber se o terminal do servidor está criando ou atualizando os bancos de dados (") +
                 v.CaminhoBanco + v.BancoDados + QStringLiteral(": ") + motivo +
                 QStringLiteral(").\r\nInicie o programa de novo neste terminal daqui a alguns instantes."),
             QStringLiteral("Aviso"), {TBotaoMensagem::bmOK}, QLatin1Char('A'), 0);
    EncerraAplicacao(QStringLiteral("Bancos de dados em construção no terminal do servidor"));
}

// A client terminal that met a first build of the server terminal's without its parameter table, and
// nobody at work on it: cut, for the server terminal's next start to finish. Nothing of its own stays
// attached, and it ends.
[[noreturn]] void ConstrucaoPorConcluir(TdmBase &base)
{
    const TVariaveis &v = Variaveis();
    for (const QString &nome : NomesBancos())
        base.DesconectaBanco(nome);
    BancoIncompleto(v.BancoDados, QStringLiteral("O banco de dados ") + v.CaminhoBanco + v.BancoDados +
                                      QStringLiteral(" não foi concluído: a sua construção no terminal do servidor não terminou.\r\n"
                                                     "Se o programa estiver iniciando no terminal do servidor, aguarde até que "
                                                     "termine; senão, inicie o programa primeiro no terminal do servidor, que o "
                                                     "conclui, e depois de novo neste terminal."));
}

}  // namespace

void ConectaBanco(TdmBase &base, const QString &nome) { Conecta(base, nome, true); }

void ConectaBancoCliente(TdmBase &base, const QString &nome)
{
    try {
        Conecta(base, nome, false);
    } catch (const Fb::EFbError &e) {
        // The pictures or log database not created yet, beside a main one not built: a creation the
        // server terminal's start is making, or left unfinished for its next start to finish.
        if (nome != Variaveis().BancoDados && ArquivoNaoAberto(e) && PrincipalPorConstruir())
            ServidorConstruindo(base);
        // No main database at that path yet (the server terminal makes it), or CONFIG.INI names another
        // folder than the server terminal's: the server's own reason, and what to do.
        if (nome == Variaveis().BancoDados && ArquivoNaoAberto(e)) {
            const TVariaveis &v = Variaveis();
            const QString motivo = e.Items().empty() ? MensagemErro(e) : e.Items().back().Message;
            Mensagem(QStringLiteral("O banco de dados ") + v.CaminhoBanco + nome + QStringLiteral(" não pôde ser aberto no servidor (") +
                         motivo +
                         QStringLiteral(").\r\nSe ele ainda não foi criado, inicie o programa primeiro no terminal do servidor, que "
                                        "o cria, e depois de novo neste terminal; senão, confira o caminho BDADOSPATH do arquivo "
                                        "CONFIG.INI deste terminal."),
                     QStringLiteral("Banco de dados não aberto"), {TBotaoMensagem::bmOK}, QLatin1Char('E'), 0);
            EncerraAplicacao(QStringLiteral("Banco de dados não aberto: ") + nome);
        }
        throw;
    }
    QString motivo;
    if (MarcadoPorOutro(nome, motivo)) {
        if (!motivo.isEmpty())
            ClienteSemSaber(base, motivo);
        ServidorConstruindo(base);
    }
}

TBancosIniciais::TBancosIniciais() : FCriados(std::make_unique<TBancosCriados>()) {}

TBancosIniciais::~TBancosIniciais() = default;

bool TBancosIniciais::Prepara(bool &novo) { return PreparaBancos(*FCriados, novo); }

void TBancosIniciais::AntesDeConectar()
{
    if (!FCriados->Nomes.isEmpty())
        FCriados->ConfereNomes();
    FCriados->LigaPendentes();
}

void TBancosIniciais::Conectados(TdmBase &base, bool servidor)
{
    if (!FCriados->Nomes.isEmpty())
        FCriados->ConfereAbertos();
    if (!servidor && PrincipalSemPar())
        ConstrucaoPorConcluir(base);
}

void TBancosIniciais::LigaPendentes() { FCriados->LigaPendentes(); }

void TBancosIniciais::TomaAtualizacao(TdmBase &base, bool servidor)
{
    const TVariaveis &v = Variaveis();
    if (servidor) {
        if (!FCriados->Trava(v.BancoDados, QStringLiteral(" não será construído agora")))
            OutroTerminalCriando(v.BancoDados, QStringLiteral(" não será construído agora"));
        FCriados->TomaVez(v.BancoDados, QStringLiteral(" não será construído agora"));
    } else if (QString motivo; FCriados->Disputa(false, motivo)) {
        if (!motivo.isEmpty())
            ClienteSemSaber(base, motivo);
        ServidorConstruindo(base);
    }
}

void TBancosIniciais::Conclui() { FCriados->Conclui(); }

void TBancosIniciais::ConfereEscritaForcada()
{
    const TVariaveis &v = Variaveis();
    for (const QString &nome : NomesBancos()) {
        TSQLConnection *c = TConexoes::GetInstance().Conexao(nome);
        if (!c || !c->Connected())
            continue;
        if (FCriados->Proprio(nome))
            continue;  // what this start left off is told as it goes
        try {
            const Fb::TFbResult r = c->Fb().OpenQuery(QStringLiteral("SELECT MON$FORCED_WRITES FROM MON$DATABASE"));
            if (!r.Rows.empty() && !r.Rows[0].empty() && r.Rows[0][0].AsInt64() == 0)
                RegistraInicio(QStringLiteral("Gravação forçada desligada, mantida como estava; para ligá-la: gfix -write sync ") +
                                   v.CaminhoBanco + nome,
                               v.CaminhoBanco + nome);
        } catch (const std::exception &) {
            // only a note: the start has already done its work
        }
    }
}

void DefinePassoRefazBanco(std::function<void(const QString &nome, bool apagado)> passo)
{
    PassoRefazBanco() = std::move(passo);
}

void DefineAposLerCriacao(std::function<void()> passo) { AposLerCriacao() = std::move(passo); }

void DefineEsperaServidorSoltar(std::function<void()> passo)
{
    EsperaServidor() = std::move(passo);
}

void DefineNaConferenciaDaInstalacao(std::function<void()> passo) { NaConferencia() = std::move(passo); }

void DefineAntesDeRemoverCriacao(std::function<void()> passo) { AntesDeRemoverCriacao() = std::move(passo); }