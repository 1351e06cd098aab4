/*
 * Starts the mail program from CONFIG.INI and offers shared SQL text, logs and small tests of
 * text, files and connections. LeConfiguracao drives the start: it copies the work area's lines
 * into Variaveis(), checks folders and tools, has the databases prepared, connects them and
 * compares the recorded version with the program's. Later steps read what earlier ones stored
 * there, so their order matters. SQL is built in one shared list: clear it, append lines, then
 * open or execute, since a second statement begun in between replaces the first. A missing
 * required setting ends the program instead of returning an error.
 */
#include "U_FUNCOES.h"

#include "Os.Entradas.h"
#include "Os.Sinais.h"
#include "Rtl.Cp1252.h"
#include "Rtl.SysUtils.h"
#include "U_ARQUIVOS.Executores.h"
#include "U_DM.h"
#include "uAjustesBanco.h"
#include "uAtualizadorEsquema.h"
#include "uBancosIniciais.h"
#include "uDmBase.h"
#include "uServicosUsuario.h"
#include "uVariaveis.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <utility>

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A folder or file name as CONFIG.INI writes it (backslashes) on this system.
QString CaminhoLocal(const QString &caminho)
{
    // The argument stays as written, because CriaPasta shows that form in its messages while it
    // works on this one.
    QString c = caminho;
    c.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return c;
}

}  // namespace

// The logs lie in folders the ERP's people share: a link at the name (to a private file of this user's)
// is never followed, nor a file with a second name written, nor does the open wait on a FIFO someone
// made at the name until a reader comes. A log made new there is the folder's group's to write too.
bool AcrescentaAoArquivo(const QString &arquivo, const QStringList &linhas, QString &erro)
{
    const QByteArray nome = QFile::encodeName(arquivo);
    // O_NOFOLLOW makes a link fail with ELOOP, O_NONBLOCK makes a FIFO without a reader fail with
    // ENXIO, and O_APPEND puts every write at the file's current end, even when another program
    // has just added to it.
    constexpr int modo = O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    // O_EXCL comes first because its success proves that this call made the file, and only a new
    // file gets the folder's group rights below. An existing one is opened again without O_CREAT.
    int fd = ::open(nome.constData(), modo | O_CREAT | O_EXCL, 0666);
    const bool novo = fd >= 0;
    if (!novo && errno == EEXIST)
        fd = ::open(nome.constData(), modo);
    struct stat st{};
    // The checks look at the open descriptor and not at the name, so exchanging the file at that
    // name afterwards does not affect them. O_NONBLOCK was wanted for the open alone and is
    // cleared before writing.
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1 ||
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        // ENXIO: a FIFO that nobody reads
        erro = fd < 0 && errno == ELOOP                   ? QStringLiteral("há uma ligação (link) no nome do arquivo")
               : fd < 0 && errno != ENXIO                 ? QString::fromLocal8Bit(strerror(errno))
                                                          : QStringLiteral("o arquivo não é um arquivo comum de um só nome");
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    if (novo)
        Os::ComoAPastaDoGrupo(fd, Os::PastaDoCaminho(arquivo));
    QFile f;
    // Once this succeeds the QFile owns the descriptor and closes it on every way out below; after
    // a failure it is closed by hand.
    if (!f.open(fd, QIODevice::WriteOnly | QIODevice::Append, QFileDevice::AutoCloseHandle)) {
        erro = f.errorString();
        ::close(fd);
        return false;
    }
    QByteArray bytes;
    for (const QString &l : linhas)
        bytes += Rtl::ToCp1252(l) + "\r\n";
    // QFile buffers, so without the flush a full disk would show only at the close, where no one
    // looks at the result.
    if (f.write(bytes) != bytes.size() || !f.flush()) {
        erro = f.errorString();
        return false;
    }
    return true;
}

namespace {

// Exact comparison: "T01" and "t00" are client terminals.
bool TerminalServidor(const QString &terminal)
{
    return terminal == QLatin1String("T00") || terminal == QLatin1String("T000");
}

// Must not return: LeConfiguracao goes on after its checks as if the value were there.
[[noreturn]] void FalhaFatal(const QString &texto)
{
    BipeErro();
    CaixaMensagemSistema(texto, QStringLiteral("Erro"), TIconeSistema::Erro);
    EncerraAplicacao(texto);
}

// An existing folder passes silently, a new one is announced, and a failure ends the program. The
// suffix, a hint at the key to correct, goes into the box only.
void CriaPasta(const QString &pasta, const QString &sufixo)
{
    const QString local = CaminhoLocal(pasta);
    if (QFileInfo(local).isDir())
        return;
    if (Os::CriarPastas(local)) {
        CaixaMensagemSistema(QStringLiteral("Foi criada nova pasta: ") + pasta, QStringLiteral("Aviso"),
                             TIconeSistema::Informacao);
        return;
    }
    CaixaMensagemSistema(QStringLiteral("Erro ao criar a pasta: ") + pasta + sufixo, QStringLiteral("Aviso"),
                         TIconeSistema::Erro);
    EncerraAplicacao(QStringLiteral("Erro ao criar a pasta: ") + pasta);
}

// A file in a folder, its name compared without regard to case when the exact one is missing.
QString LocalizaArquivo(const QString &pasta, const QString &nome)
{
    // The exact name wins where two names differ only in case. The second pass looks at files,
    // hidden ones included, and not at folders; an empty result means that nothing was found.
    const QDir dir(pasta);
    if (dir.exists(nome))
        return dir.filePath(nome);
    const QStringList nomes = dir.entryList(QDir::Files | QDir::Hidden);
    for (const QString &n : nomes)
        if (n.compare(nome, Qt::CaseInsensitive) == 0)
            return dir.filePath(n);
    return {};
}


// The update has no row condition and inserts nothing: while PAR is empty no version is recorded,
// and the next start finds none.
void GravaVersao()
{
    LimpaComandoSQL();
    AdicionaComandoSQL(QStringLiteral("UPDATE PAR SET DATACONTROLEVERSAO = ") +
                       FormataDataSQL(Variaveis().VersaoSistema));
    ExecutaSQLTabela(QStringLiteral("PAR"), QString());
}

// The Firebird tools on the server terminal: the program's own copy, then the usual folders.
struct TFerramenta {
    QString Pasta;
    QString Arquivo;
};

// The order is the order of search, and the last entry is the one named when none is found. The
// server folder must end with a backslash, as the names are simply joined.
std::vector<TFerramenta> LocaisIsql(const QString &pastaServidor)
{
    return {
        {pastaServidor + QStringLiteral("UTILIT\\"), QStringLiteral("isql-fb")},
        {pastaServidor + QStringLiteral("UTILIT\\"), QStringLiteral("isql")},
        {QStringLiteral("/opt/firebird/bin/"), QStringLiteral("isql")},
        {QStringLiteral("/usr/bin/"), QStringLiteral("isql-fb")},
    };
}

// Only tests that something accepts the connection; the socket is closed at once. The time limit
// holds for each address: a host with two silent addresses at 3000 ms can take about 6 seconds.
bool ConectaTcp(const QString &host, int porta, int tempoMs, QString &erro)
{
    addrinfo dica{};
    dica.ai_family = AF_UNSPEC;
    dica.ai_socktype = SOCK_STREAM;
    addrinfo *lista = nullptr;
    const QByteArray h = host.toUtf8();
    const QByteArray p = QByteArray::number(porta);
    if (const int r = getaddrinfo(h.constData(), p.constData(), &dica, &lista); r != 0) {
        erro = QString::fromUtf8(gai_strerror(r));
        return false;
    }
    bool ok = false;
    // Set beforehand because a poll that runs out of time returns 0 and sets no errno. If an
    // earlier address failed for another reason, that reason stays.
    erro = QStringLiteral("Connection timed out");
    for (addrinfo *a = lista; a && !ok; a = a->ai_next) {
        // Non-blocking, so that connect returns at once with EINPROGRESS and poll sets the limit
        // instead of the system's much longer one.
        const int s = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (s < 0) {
            erro = QString::fromUtf8(strerror(errno));
            continue;
        }
        int r = ::connect(s, a->ai_addr, a->ai_addrlen);
        if (r == 0) {
            ok = true;
        } else if (errno == EINPROGRESS) {
            pollfd pf{s, POLLOUT, 0};
            r = ::poll(&pf, 1, tempoMs);
            if (r > 0) {
                // A poll above 0 says only that the attempt is over, refused ones included;
                // SO_ERROR tells how it ended.
                int so = 0;
                socklen_t len = sizeof so;
                getsockopt(s, SOL_SOCKET, SO_ERROR, &so, &len);
                if (so == 0)
                    ok = true;
                else
                    erro = QString::fromUtf8(strerror(so));
            } else if (r < 0) {
                erro = QString::fromUtf8(strerror(errno));
            }
        } else {
            erro = QString::fromUtf8(strerror(errno));
        }
        ::close(s);
    }
    freeaddrinfo(lista);
    return ok;
}

// The default users, on the server terminal, stored only once the person there has read their
// passwords. An end of the program that comes first (a logout, TERM) stores none, and the start ends
// here as a kill here would end it: the version unrecorded, the new databases left to the next start
// on this terminal, which finishes them and shows a new pair.
void UsuariosPadrao()
{
    if (!AtualizadorEsquema().CriaUsuariosPadrao())
        EncerraAplicacao(QStringLiteral("Início encerrado antes de as senhas dos usuários padrão serem lidas"));
}

}  // namespace

bool ArquivoExiste(const QString &caminho)
{
    // In the folder as the kernel finds it: a ".." after a link goes up from where the link leads.
    const QString local = CaminhoLocal(caminho);
    // Without a slash lastIndexOf gives -1, so the whole text is taken as the name.
    return !LocalizaArquivo(Os::PastaDoCaminho(local), local.mid(local.lastIndexOf(QLatin1Char('/')) + 1)).isEmpty();
}

// --- shared SQL text --------------------------------------------------------------------------

QStringList &MemoCOMANDO()
{
    // Made at first use with one line already in it, so a statement has to begin with
    // LimpaComandoSQL or that line would stand before it.
    static QStringList memo{QStringLiteral("MemoCOMANDO")};
    return memo;
}

QString TextoComandoSQL() { return MemoCOMANDO().join(QStringLiteral("\r\n")); }

void LimpaComandoSQL() { MemoCOMANDO().clear(); }

void AdicionaComandoSQL(const QString &linha) { MemoCOMANDO().append(linha); }

// --- logs -------------------------------------------------------------------------------------

QString DataHoraLog() { return Rtl::FormatDateTime(QStringLiteral("dd/mm/yyyy hh:nn:ss"), Rtl::Now()); }

void GravaLogSQL(const QString &Comando)
{
    const TVariaveis &v = Variaveis();
    // Any value but exactly "SIM", a missing key included, leaves the log off.
    if (v.GravaLog != QLatin1String("SIM"))
        return;
    // With no argument the shared text is logged as it stands, so the call has to come before the
    // next statement is begun.
    const QString texto = Comando.isEmpty() ? TextoComandoSQL() : Comando;
    // One file per terminal and day: T01 writes to LOG\T01LOGSQL, followed by the date and .TXT,
    // below the server folder.
    const QString arquivo = CaminhoLocal(v.PastaServidor + QStringLiteral("LOG\\") + v.Terminal +
                                         QStringLiteral("LOGSQL") +
                                         Rtl::FormatDateTime(QStringLiteral("yyyymmdd"), Rtl::Now()) +
                                         QStringLiteral(".TXT"));
    const QString cabecalho = DataHoraLog() + QStringLiteral("  usuario: ") + v.NomeUsuario +
                              QStringLiteral("  terminal: ") + v.Terminal + QStringLiteral("  versao: ") +
                              v.VersaoSistema + QStringLiteral("  form: ") + ServicosUsuario().TituloFormularioAtivo();
    QString erro;
    // A failed log is shown but not thrown, so the work being logged goes on.
    if (!AcrescentaAoArquivo(arquivo, {cabecalho, texto}, erro))
        Mensagem(QStringLiteral("Não foi possível gerar log do comando SQL no caminho: \r\nMotivo: ") + erro,
                 QStringLiteral("Erro"), {TBotaoMensagem::bmOK}, QLatin1Char('E'));
}

void GravaLogErro(const QString &primeiraLinha, const QString &comando)
{
    // The folder comes from AjustesBanco() and not from Variaveis(), so errors can be logged
    // before CONFIG.INI has been read. The name carries month and day without the year.
    const QString arquivo = QDir(AjustesBanco().Pasta())
                                .filePath(QStringLiteral("ERP_") +
                                          Rtl::FormatDateTime(QStringLiteral("mmdd"), Rtl::Now()) +
                                          QStringLiteral(".LOG"));
    QString erro;
    AcrescentaAoArquivo(arquivo, {primeiraLinha, comando, QStringLiteral("-")}, erro);  // best effort
}

// --- CONFIG.INI -------------------------------------------------------------------------------

QString CaminhoArquivoConfig()
{
    const QString pasta = AjustesBanco().Pasta();
    const QString achado = LocalizaArquivo(pasta, QStringLiteral("CONFIG.INI"));
    // A path comes back even when there is no such file, which gives LeArquivoConfig a name to
    // show in its error.
    return achado.isEmpty() ? QDir(pasta).filePath(QStringLiteral("CONFIG.INI")) : achado;
}

bool ArquivoConfigExiste() { return QFileInfo(CaminhoArquivoConfig()).isFile(); }

QStringList LeArquivoConfig()
{
    QFile f(CaminhoArquivoConfig());
    if (!f.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Não foi possível abrir o arquivo %1: %2").arg(f.fileName(), f.errorString()));
    // CP1252; an editor may have saved it in UTF-8 or UTF-16 with a byte-order mark first.
    const QString texto = Rtl::FromTextFile(f.readAll());
    // The pair stands first in the pattern; otherwise CR LF would count as two breaks and put an
    // empty line after each real one.
    static const QRegularExpression quebra(QStringLiteral("\r\n|\r|\n"));
    QStringList linhas = texto.split(quebra);
    // A break at the end of the file leaves one empty item, which is dropped. Other empty lines
    // stay.
    if (!linhas.isEmpty() && linhas.last().isEmpty())
        linhas.removeLast();
    return linhas;
}

// Lines have fixed columns, counted from 0: area in 0 to 2, key in 9 to 18, value from 20. Columns
// 3 to 8 and 19 are not read.
QString AreaLinhaConfig(const QString &linha) { return linha.left(3); }

// Ten columns are just enough for BDADOSPATH; shorter keys are padded with blanks, which the trim
// removes.
QString ChaveLinhaConfig(const QString &linha) { return Rtl::Trim(linha.mid(9, 10)); }

QString ValorLinhaConfig(const QString &linha, int largura) { return Rtl::Trim(linha.mid(20, largura)); }

bool Branco(const QString &s) { return Rtl::Trim(s).isEmpty(); }

// Tells a server name from a drive letter before a colon. Only plain ASCII letters and digits
// count; dots, hyphens and slashes do not.
bool PrefixoNomeiaServidor(const QString &prefixo)
{
    int digitos = 0, letras = 0;
    for (const QChar c : prefixo) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            ++digitos;
        else if ((c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z')))
            ++letras;
    }
    // "C" has one letter and is a drive, "SRV" has three and is a server. A numeric IPv4 address
    // has at least four digits and passes by the first test.
    return digitos >= 4 || letras >= 2;
}

// Splits server, port and folder out of the path: "SRV/3051:C:\DB\" gives SRV, 3051 and "C:\DB\",
// while "C:\DB\" alone gives localhost and the whole text as folder.
TLocalBanco DerivaLocalBanco(const QString &caminhoBanco)
{
    TLocalBanco r;
    r.Servidor = QStringLiteral("localhost");
    // The first colon counts, since the folder after a server may hold a drive colon of its own.
    const qsizetype doisPontos = caminhoBanco.indexOf(QLatin1Char(':'));
    if (doisPontos < 0) {
        // Without a colon the path names no folder, and the caller keeps the one from PASTABANCO.
        r.MantemPasta = true;
    } else {
        const QString prefixo = caminhoBanco.left(doisPontos);
        if (PrefixoNomeiaServidor(prefixo)) {
            r.Servidor = prefixo;
            r.Pasta = Rtl::Trim(caminhoBanco.mid(doisPontos + 1)).left(255);
            r.TemServidor = true;
        } else {
            r.Pasta = caminhoBanco;
        }
    }
    // The port is cut off last, because it is still part of the server prefix until here. A port
    // that is not a number becomes 3050.
    const qsizetype barra = r.Servidor.indexOf(QLatin1Char('/'));
    if (barra >= 0) {
        r.Porta = Rtl::StrToIntDef(Rtl::Trim(r.Servidor.mid(barra + 1, 10)), 3050);
        r.Servidor = r.Servidor.left(barra);
    }
    return r;
}

QString NomeBancoDerivado(const QString &bancoDados, const QString &sufixo)
{
    QString base = bancoDados;
    // "ERP.FDB" with "IMG.FDB" gives "ERPIMG.FDB". The extension is removed in any case and
    // wherever it occurs in the name.
    base.remove(QStringLiteral(".FDB"), Qt::CaseInsensitive);
    return base + sufixo;
}

// --- start-up ---------------------------------------------------------------------------------

bool LeConfiguracao(const QString &AreaTrabalho)
{
    // The administrator's password and the time-out serve the first connection below.
    CarregaAjustesBanco();
    TVariaveis &v = Variaveis();
    const QStringList linhas = LeArquivoConfig();

    // The whole file is searched before any value is stored, so an unknown area ends the start
    // with the settings untouched.
    bool temArea = false;
    for (const QString &l : linhas)
        temArea = temArea || AreaLinhaConfig(l) == AreaTrabalho;
    if (!temArea) {
        BipeErro();
        Mensagem(QStringLiteral("Área de trabalho não configurada no arquivo de configuração inicial (config.ini): ") +
                     AreaTrabalho,
                 QStringLiteral("Aviso"), {TBotaoMensagem::bmOK}, QLatin1Char('I'), 0);
        EncerraAplicacao(QStringLiteral("Área de trabalho não configurada: ") + AreaTrabalho);
    }

    // When a key is repeated the last line wins. Unknown keys are skipped, and a missing key
    // leaves the variable as it was.
    for (const QString &l : linhas) {
        if (AreaLinhaConfig(l) != AreaTrabalho)
            continue;
        const QString chave = ChaveLinhaConfig(l);
        if (chave == QLatin1String("GRAVALOG"))
            v.GravaLog = ValorLinhaConfig(l);
        else if (chave == QLatin1String("TERMINAL"))
            v.Terminal = ValorLinhaConfig(l);
        else if (chave == QLatin1String("BDADOS"))
            v.BancoDados = ValorLinhaConfig(l);
        else if (chave == QLatin1String("BDADOSPATH"))
            v.CaminhoBanco = ValorLinhaConfig(l);
        else if (chave == QLatin1String("PASTABANCO"))
            v.PastaBanco = ValorLinhaConfig(l);
        else if (chave == QLatin1String("PASTASRV"))
            v.PastaServidor = ValorLinhaConfig(l);
        else if (chave == QLatin1String("PASTATMP"))
            v.PastaTemp = ValorLinhaConfig(l);
        else if (chave == QLatin1String("SLEEPCORR"))
            v.SleepCorreio = Rtl::StrToIntDef(ValorLinhaConfig(l, 10), 0);
    }

    // Checked before the names are derived, as an empty name would yield plain "IMG.FDB" and
    // "LOG.FDB".
    if (v.BancoDados.isEmpty())
        FalhaFatal(QStringLiteral("Erro no arquivo config.ini, BDADOS não informado"));
    v.BancoImagens = NomeBancoDerivado(v.BancoDados, QStringLiteral("IMG.FDB"));
    v.BancoLog = NomeBancoDerivado(v.BancoDados, QStringLiteral("LOG.FDB"));

    const TLocalBanco local = DerivaLocalBanco(v.CaminhoBanco);
    v.ServidorBanco = local.Servidor;
    // A folder named in BDADOSPATH takes precedence over PASTABANCO.
    if (!local.MantemPasta)
        v.PastaBanco = local.Pasta;
    if (v.CaminhoBanco.isEmpty())
        FalhaFatal(QStringLiteral("Erro no arquivo config.ini, BDADOSPATH não informado"));
    v.PortaBanco = local.Porta;

    // One object serves the whole start, from Prepara through the connections to Conclui, and so
    // has to live until the function returns.
    TBancosIniciais bancos;

    const bool servidor = TerminalServidor(v.Terminal);
    // A client terminal reaches the databases through the server and may leave the folder out.
    if (v.PastaBanco.isEmpty() && servidor)
        FalhaFatal(QStringLiteral("Erro no arquivo config.ini, PASTABANCO  não informada"));
    if (v.PastaServidor.isEmpty())
        FalhaFatal(QStringLiteral("Erro no arquivo config.ini, PASTASRV não informada"));
    if (v.PastaTemp.isEmpty())
        FalhaFatal(QStringLiteral("Erro no arquivo config.ini, PASTATMP não informada"));

    // Every terminal needs its temporary folder; the others below are made on the server terminal
    // only.
    CriaPasta(v.PastaTemp, QStringLiteral(" verifique a chave PASTATMP do config.ini"));

    if (servidor) {
        CriaPasta(v.PastaServidor, QStringLiteral(" verifique a chave PASTASRV do config.ini"));
        CriaPasta(v.PastaBanco, QString());
        CriaPasta(v.PastaServidor + QStringLiteral("LOG"), QString());
        CriaPasta(v.PastaServidor + QStringLiteral("UTILIT"), QString());

        bool achou = false;
        QString ultimo;
        for (const TFerramenta &f : LocaisIsql(v.PastaServidor)) {
            // Kept outside the loop so that the failure below can name the last place tried.
            ultimo = f.Pasta + QLatin1Char('+') + f.Arquivo;
            if (QFileInfo(CaminhoLocal(f.Pasta + f.Arquivo)).isFile()) {
                achou = true;
                break;
            }
        }
        if (!achou)
            FalhaFatal(ultimo + QStringLiteral(" não encontrado"));

        // Comes before any connection is made, while the databases can still be handled as files.
        bool novo = false;
        if (!bancos.Prepara(novo))
            return false;
        // A database left half built may already hold its parameter row without the default
        // rows after it: only the check below records the version there.
        if (novo)
            GravaVersao();
    }

    if (!dmBase() || !F_DM())
        throw Exception(QStringLiteral("Os módulos de dados não foram criados."));
    TdmBase &base = *dmBase();
    // Closed first because AntesDeConectar needs files that this program does not hold open.
    base.DesconectaBanco(v.BancoDados);
    base.DesconectaBanco(v.BancoImagens);
    base.DesconectaBanco(v.BancoLog);
    // An installation this start finishes: still the folder's own files, and with their forced
    // writes on before anything else (a box, the rest of the build) while the program holds none.
    bancos.AntesDeConectar();
    // A client terminal never builds beside the server terminal's start.
    const auto conecta = servidor ? ConectaBanco : ConectaBancoCliente;
    conecta(base, v.BancoDados);
    // Only the main database decides whether the start goes on; the connections to the image and
    // log databases are not tested here.
    TSQLConnection *principal = base.GetConnection(v.BancoDados);
    if (!principal || !principal->Connected())
        return false;
    conecta(base, v.BancoImagens);
    conecta(base, v.BancoLog);
    bancos.Conectados(base, servidor);

    LimpaComandoSQL();
    AdicionaComandoSQL(QStringLiteral("SELECT DATACONTROLEVERSAO FROM PAR "));
    AbreSQLTabela(QStringLiteral("PAR"), QString());
    const TSQLQuery &par = F_DM()->Query(QStringLiteral("PAR"));
    QString gravada;
    // Stays 0, with gravada empty, when PAR has no row or the column is null.
    TDateTime dataGravada = 0;
    if (par.Active() && !par.IsEmpty()) {
        const TField &campo = par.FieldByName(QStringLiteral("DATACONTROLEVERSAO"));
        if (!campo.IsNull()) {
            gravada = campo.AsString();
            dataGravada = campo.AsDateTime();
        }
    }

    // A recorded date equal to or later than the program's means that nothing is to be done. The
    // test for blank is needed because a version text that is no date also gives 0, and 0 <= 0
    // would pass for an up-to-date database.
    if (TextoParaData(v.VersaoSistema) <= dataGravada && !Branco(gravada)) {
        // A build that another terminal finished, or a start that ended before the passwords were
        // shown, leaves the default users to the server terminal.
        if (servidor) {
            bancos.LigaPendentes();
            UsuariosPadrao();
        }
        bancos.Conclui();
        if (servidor)
            bancos.ConfereEscritaForcada();
        return true;
    }

    // Updated or finished by one start alone, whichever terminal it runs on.
    bancos.TomaAtualizacao(base, servidor);
    Mensagem(QStringLiteral("Nova versão constatada!\rData versão anterior: ") + gravada + QStringLiteral("\r") +
                 QStringLiteral("Data versão nova....: ") + v.VersaoSistema + QStringLiteral("\r") +
                 QStringLiteral("Será feita uma verificação do banco de dados!"),
             QStringLiteral("Aviso"), {TBotaoMensagem::bmOK}, QLatin1Char('I'), 0);
    try {
        IAtualizadorEsquema &atualizador = AtualizadorEsquema();
        atualizador.MostraSplash();
        atualizador.VERIFICA_TABELAS1();
        atualizador.CRIA_REGISTROS_PADROES();
        if (servidor) {
            bancos.LigaPendentes();
            UsuariosPadrao();
        }
        // Recorded only after the tables, the default rows and the users are done: a failure
        // before this point leaves the old version, and the next start runs the check again.
        GravaVersao();
        bancos.Conclui();
        Mensagem(QStringLiteral("Verificação do banco de dados executada com sucesso!"), QStringLiteral("Aviso"),
                 {TBotaoMensagem::bmOK}, QLatin1Char('I'), 0);
    } catch (const EAplicacaoEncerrada &) {
        // An end of the program asked for during the check is passed on and not reported as a
        // database problem.
        throw;
    } catch (const std::exception &e) {
        const QString motivo = MensagemErro(e);
        Mensagem(QStringLiteral("Ocorreu um problema na verificação do banco de dados!\rMotivo: ") + motivo,
                 QStringLiteral("Aviso"), {TBotaoMensagem::bmOK}, QLatin1Char('E'), 0);
        // The program does not go on with a database whose check failed halfway.
        EncerraAplicacao(QStringLiteral("Verificação do banco de dados não concluída"));
    }
    return true;
}

// --- helpers ----------------------------------------------------------------------------------

bool TestaConexaoServidor(const QString &host, int porta)
{
    // The only result is true: the loop ends with a connection, and refusing another try ends the
    // program.
    for (;;) {
        QString erro;
        // The reason is renewed on each try, and a port of 0 or less stands for 3050.
        if (ConectaTcp(host, porta > 0 ? porta : 3050, AjustesBanco().TempoLimiteServidorMs, erro))
            return true;
        if (!Mensagem(QStringLiteral("Sem conexão com o servidor.\r\nMotivo: ") + erro + QStringLiteral("\r\n") +
                          QStringLiteral("Deseja tentar novamente? "),
                      QStringLiteral("Sem conexão"),
                      {TBotaoMensagem::bmSim, TBotaoMensagem::bmNao, TBotaoMensagem::bmFocoSim}, QLatin1Char('A'), 5))
            EncerraAplicacao(QStringLiteral("Sem conexão com o servidor"));
    }
}

TDateTime TextoParaData(const QString &texto)
{
    // 0 marks a text that is no date; LeConfiguracao relies on this when it compares versions.
    TDateTime d = 0;
    return Rtl::TryStrToDate(Rtl::Trim(texto), d) ? d : 0;
}
