/*
 * Gives the mail database tests a controlled world: user dialogs answered from a queue, a schema
 * updater that records its steps and fails on demand, a working folder with CONFIG.INI, and
 * Firebird databases reached through a proxy that can be cut. The layer under test reads
 * process-wide state (variables, settings, registered services), so set-up fills it and tear-down
 * clears it, keeping tests apart. The three databases are built once per process and partly
 * emptied before each test. Set-up and direct checks talk to the server itself, while CONFIG.INI
 * names the proxy's port. A watcher thread can cut that proxy at a moment seen on the server, and
 * has to be joined before the proxy goes.
 */
#include "MailDataFixture.h"

#include "Rtl.Cp1252.h"
#include "Rtl.SysUtils.h"
#include "uDmBase.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <chrono>
#include <iostream>
#include <sys/stat.h>
#include <unistd.h>

// --- scripted services ------------------------------------------------------------------------

bool TChamadaUsuario::Pergunta() const
{
    // Both buttons have to be there: a box with Sim alone, or with none, counts as a notice and
    // takes no answer from the script.
    bool sim = false, nao = false;
    for (TBotaoMensagem b : Botoes) {
        sim = sim || b == TBotaoMensagem::bmSim;
        nao = nao || b == TBotaoMensagem::bmNao;
    }
    return sim && nao;
}

// The fixed answer is wrapped as a function that ignores the call, so both overloads feed one
// queue, used first in, first out.
void TServicosRoteiro::Responde(bool resposta)
{
    FRespostas.push_back([resposta](const TChamadaUsuario &) { return resposta; });
}

void TServicosRoteiro::Responde(TResposta resposta) { FRespostas.push_back(std::move(resposta)); }

std::vector<TChamadaUsuario> TServicosRoteiro::Mensagens() const
{
    std::vector<TChamadaUsuario> r;
    for (const auto &c : Chamadas)
        if (c.Tipo == TChamadaUsuario::Mensagem) r.push_back(c);
    return r;
}

int TServicosRoteiro::Bipes() const
{
    int n = 0;
    for (const auto &c : Chamadas) n += c.Tipo == TChamadaUsuario::Bipe;
    return n;
}

bool TServicosRoteiro::Encerrou() const
{
    for (const auto &c : Chamadas)
        if (c.Tipo == TChamadaUsuario::Encerra) return true;
    return false;
}

// Records the call before answering, so a scripted answer that looks at Chamadas already finds its
// own question there. Notices return true and leave the queue alone; colour and fading are not
// kept.
bool TServicosRoteiro::Mensagem(const QString &AMensagem, const QString &ATitulo, const TBotoesMensagem &ABotoes,
                                QChar ATipo, int ATempo, TColor, bool)
{
    TChamadaUsuario c;
    c.Texto = AMensagem;
    c.Titulo = ATitulo;
    c.Botoes = ABotoes;
    c.Especie = ATipo;
    c.Tempo = ATempo;
    Chamadas.push_back(c);
    if (!c.Pergunta())
        return true;
    // A question the script did not foresee fails the test but does not stop it: the layer hears
    // false and goes on, so later failures may only follow from this one.
    if (FRespostas.empty()) {
        ADD_FAILURE() << "unexpected question: " << AMensagem.toStdString();
        return false;
    }
    // The answer leaves the queue before it runs, so it may itself add answers or set off another
    // question. It gets the local copy `c`, which stays valid even if Chamadas grows and moves its
    // elements meanwhile.
    TResposta r = std::move(FRespostas.front());
    FRespostas.pop_front();
    return r(c);
}

void TServicosRoteiro::CaixaMensagemSistema(const QString &texto, const QString &titulo, TIconeSistema icone)
{
    TChamadaUsuario c;
    c.Tipo = TChamadaUsuario::CaixaSistema;
    c.Texto = texto;
    c.Titulo = titulo;
    c.Icone = icone;
    Chamadas.push_back(c);
}

void TServicosRoteiro::BipeErro()
{
    TChamadaUsuario c;
    c.Tipo = TChamadaUsuario::Bipe;
    Chamadas.push_back(c);
}

// Only records the request and returns; control goes back to the layer, which does the raising.
void TServicosRoteiro::EncerraProcesso(const QString &motivo)
{
    TChamadaUsuario c;
    c.Tipo = TChamadaUsuario::Encerra;
    c.Texto = motivo;
    Chamadas.push_back(c);
}

// --- fake updater -----------------------------------------------------------------------------

void TAtualizadorFalso::Passo(const QString &p)
{
    // The step is noted before it may raise, so a failed step is still the last one in Passos.
    // FalhaEm has to equal the whole text, database name included: "CriaBanco DADOS.FDB" fails
    // that creation, "CriaBanco" alone fails none.
    Passos << p;
    if (p == FalhaEm)
        throw Exception(QStringLiteral("falha simulada em ") + p);
}

TCriacaoBanco TAtualizadorFalso::CriaBanco(const QString &caminho, const QString &nomeBanco, bool semEscritaForcada)
{
    // First, because it may raise: a creation that fails leaves no entry in SemEscritaForcada and
    // does not call AoCriar. Nothing is created on the server unless AoCriar does it.
    Passo(QStringLiteral("CriaBanco ") + nomeBanco);
    if (semEscritaForcada) SemEscritaForcada << nomeBanco;
    if (AoCriar) AoCriar(caminho, nomeBanco);
    return TCriacaoBanco::Criado;
}

void TAtualizadorFalso::LigaEscritaForcada(const QString &, const QString &nomeBanco, int)
{
    Passo(QStringLiteral("LigaEscritaForcada ") + nomeBanco);
}
void TAtualizadorFalso::DesligaEscritaForcada(const QString &, const QString &nomeBanco)
{
    Passo(QStringLiteral("DesligaEscritaForcada ") + nomeBanco);
}
// Answers without noting a step, so Passos does not show examinations and FalhaEm cannot make one
// fail.
TEstadoBancoCriado TAtualizadorFalso::ExaminaBanco(const QString &, const QString &) { return Estado; }
void TAtualizadorFalso::MostraSplash() { Passo(QStringLiteral("MostraSplash")); }
void TAtualizadorFalso::VERIFICA_TABELAS1() { Passo(QStringLiteral("VERIFICA_TABELAS1")); }
void TAtualizadorFalso::CRIA_REGISTROS_PADROES()
{
    Passo(QStringLiteral("CRIA_REGISTROS_PADROES"));
    if (AoCriarRegistros) AoCriarRegistros();
}

// --- working folder ---------------------------------------------------------------------------

void MailTest::SetUp()
{
    TempDirTest::SetUp();
    Variaveis().Limpa();
    MemoCOMANDO() = QStringList{QStringLiteral("MemoCOMANDO")};
    AjustesBanco() = TAjustesBanco{};
    AjustesBanco().PastaTrabalho = TempPath();
    AjustesBanco().TempoLimiteServidorMs = 2000;
    Servicos = std::make_shared<TServicosRoteiro>();
    DefineServicosUsuario(Servicos);
    // No updater by default: a test whose start-up needs one registers its own after this.
    DefineAtualizadorEsquema(nullptr);
}

void MailTest::TearDown()
{
    DefineServicosUsuario(nullptr);
    DefineAtualizadorEsquema(nullptr);
    AjustesBanco() = TAjustesBanco{};
    Variaveis().Limpa();
}

void MailTest::EscreveConfig(const QStringList &linhas)
{
    QByteArray bytes;
    // Every line gets its CR LF, the last one too; an empty list writes an empty file.
    for (const QString &l : linhas)
        bytes += Rtl::ToCp1252(l) + "\r\n";
    WriteFile(QStringLiteral("CONFIG.INI"), bytes);
}

QString MailTest::LinhaConfig(const QString &area, const QString &chave, const QString &valor)
{
    // The area fills 3 columns and six blanks follow, so the key starts at 10; its 10 columns and
    // one blank put the value at 21. Padding never cuts: BDADOSPATH just fits, and a longer key
    // would push the value to the right.
    return area.leftJustified(3, QLatin1Char(' ')) + QStringLiteral("      ") + chave.leftJustified(10, QLatin1Char(' ')) +
           QLatin1Char(' ') + valor;
}

QStringList MailTest::LeLinhas(const QString &arquivo)
{
    QFile f(arquivo);
    // A file that cannot be opened gives an empty list and no failure, so a test can read a log
    // that was never written. An existing but empty file does fail the check of the ending below.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.endsWith("\r\n")) << arquivo.toStdString();
    QStringList linhas = Rtl::FromCp1252(bytes).split(QStringLiteral("\r\n"));
    // Splitting leaves an empty piece after the closing CR LF, and only that one is dropped:
    // "a\r\n\r\n" gives "a" and "", so a blank last line of the log still counts.
    if (!linhas.isEmpty() && linhas.last().isEmpty()) linhas.removeLast();
    return linhas;
}

QString MailTest::ArquivoLogErro() const
{
    // Worked out from the clock at each call: on 5 March it is ERP_0305.LOG, and a test running
    // across midnight gets another name afterwards.
    return TempFile(QStringLiteral("ERP_") + Rtl::FormatDateTime(QStringLiteral("mmdd"), Rtl::Now()) +
                    QStringLiteral(".LOG"));
}

namespace {

// The box of a start that could not tell whether another start is at work on the databases, and asks
// to be started again in a few moments: nothing else is.
bool SemSaberInicieDeNovo(const QString &texto)
{
    // The first letter is left out so that both "Não" and "não" match. The second text has to
    // close the box: anything added after it turns the new try off.
    return texto.contains(QStringLiteral("ão foi possível saber se ")) &&
           texto.endsWith(QStringLiteral("\r\nInicie o programa de novo neste terminal daqui a alguns instantes."));
}

// The error log's files a start writes to (today's, and the next day's for a start across midnight),
// as they were before it: their sizes, -1 where there was none.
class TLogErroAntes {
public:
    TLogErroAntes()
    {
        // Adding 1 to the date moves it by one day, which gives the next day's file name.
        for (int dia : {0, 1}) {
            const QString arquivo = QDir(AjustesBanco().Pasta())
                                        .filePath(QStringLiteral("ERP_") + Rtl::FormatDateTime(QStringLiteral("mmdd"), Rtl::Now() + dia) +
                                                  QStringLiteral(".LOG"));
            const QFileInfo i(arquivo);
            // -1 keeps a missing file apart from an empty one: on the way back the first is
            // removed, the second cut to 0 bytes.
            FArquivos.emplace_back(arquivo, i.exists() ? i.size() : -1);
        }
    }
    // Each back as it was; what was written since.
    QString Volta() const
    {
        QByteArray escrito;
        for (const auto &[arquivo, tamanho] : FArquivos) {
            QFile f(arquivo);
            // Files that are absent or have not changed in size are passed over. A new file, even
            // an empty one, differs from -1 and so is handled.
            if (!f.exists() || f.size() == tamanho || !f.open(QIODevice::ReadWrite)) continue;
            // Reads only what was added: with 120 bytes before and 200 now, it takes the last 80
            // and then cuts the file to 120. For a new file -1 becomes 0, so the whole of it is
            // read.
            f.seek(std::max<qint64>(tamanho, 0));
            escrito += f.readAll();
            if (tamanho >= 0) {
                EXPECT_TRUE(f.resize(tamanho)) << arquivo.toStdString();
            } else {
                f.close();
                EXPECT_TRUE(QFile::remove(arquivo)) << arquivo.toStdString();
            }
        }
        return Rtl::FromCp1252(escrito);
    }

private:
    std::vector<std::pair<QString, qint64>> FArquivos;
};

std::string Linha(QString texto)
{
    // The pairs go first, so that each CR LF becomes one separator; replacing lone CRs first would
    // leave the LFs behind.
    return texto.trimmed().replace(QStringLiteral("\r\n"), QStringLiteral(" | ")).replace(QLatin1Char('\r'), QStringLiteral(" | ")).toStdString();
}

}  // namespace

bool MailTest::LeConfiguracaoComoDito(const QString &area)
{
    constexpr int vezes = 5;
    // The loop has no condition of its own: it ends by returning the result or by rethrowing, at
    // the latest on the fifth try.
    for (int vez = 1;; ++vez) {
        // Taken anew before each try: the count of calls, a copy of the unused answers and the log
        // sizes are what a repeated try is rolled back to.
        const size_t antes = Servicos->Chamadas.size();
        const auto roteiro = Servicos->Roteiro();
        const TLogErroAntes log;
        try {
            return LeConfiguracao(area);
        } catch (const EAplicacaoEncerrada &) {
            // the box the start ended with, as the person read it
            const auto &chamadas = Servicos->Chamadas;
            // Looks for the last message of this try alone, starting at `antes`; end() means it
            // showed none, and then the exception goes on to the caller.
            auto caixa = chamadas.end();
            for (auto c = chamadas.begin() + qsizetype(antes); c != chamadas.end(); ++c)
                if (c->Tipo == TChamadaUsuario::Mensagem) caixa = c;
            // Rethrown before anything is rolled back, so the caller still sees the calls, the
            // used answers and the log of the try that counts.
            if (vez == vezes || caixa == chamadas.end() || !SemSaberInicieDeNovo(caixa->Texto)) throw;
            IniciadosDeNovo << caixa->Texto;
            std::cerr << "the start could not tell whether another was at work: started again, as told (try " << vez + 1 << " of "
                      << vezes << ")\n  its box: " << Linha(caixa->Texto) << "\n";
            const QString escrito = log.Volta();
            if (!escrito.isEmpty()) std::cerr << "  it logged: " << Linha(escrito) << "\n";
            // Has to come after the last use of `caixa`, which points into the part being dropped.
            Servicos->Chamadas.resize(antes);
            Servicos->VoltaRoteiro(roteiro);
        }
    }
}

// --- databases --------------------------------------------------------------------------------

namespace {

struct TBancosCompartilhados {
    std::unique_ptr<QTemporaryDir> Pasta;
    bool Prontos = false;
};

// Built on first use and kept until the process ends, so that the folder and its databases outlive
// each single test.
TBancosCompartilhados &Compartilhados()
{
    static TBancosCompartilhados b;
    return b;
}

// Order matters: the trigger names E_FALHA, so that exception is created before it. The context
// variable belongs to one transaction; where it is not set the comparison with '1' is not true and
// the commit goes through, so a test that makes one commit fail does not disturb the next.
const std::vector<QString> &EsquemaPrincipal()
{
    static const std::vector<QString> s = {
        QStringLiteral("CREATE TABLE PAR (EMPCODIGO INTEGER, DATACONTROLEVERSAO DATE, PVMARKUPCUSTO NUMERIC(15,4))"),
        QStringLiteral("CREATE TABLE GRU (EMPCODIGO INTEGER, NOME VARCHAR(30) NOT NULL PRIMARY KEY)"),
        QStringLiteral("CREATE TABLE USR (EMPCODIGO INTEGER, NOME VARCHAR(30) NOT NULL PRIMARY KEY, "
                       "GRUNOME VARCHAR(30), SENHA VARCHAR(30), TR VARCHAR(45))"),
        QStringLiteral("CREATE TABLE SEQ (IDSEQ VARCHAR(12) NOT NULL PRIMARY KEY, EMPCODIGO INTEGER, SEQUENCIAL INTEGER)"),
        QStringLiteral("CREATE TABLE PRO (CODIGO INTEGER NOT NULL PRIMARY KEY, DESCRICAO VARCHAR(60), "
                       "PRECO NUMERIC(15,2), CADASTRO DATE)"),
        QStringLiteral("CREATE SEQUENCE G_FALHA"),
        QStringLiteral("CREATE EXCEPTION E_FALHA 'Falha ao concluir a gravação'"),
        QStringLiteral("CREATE EXCEPTION E_ISC0 'Unknown ISC error 0'"),
        QStringLiteral("CREATE EXCEPTION E_REDE 'Simulado: unable to COMPLETE network request to host'"),
        // A commit fails when the transaction asked for it: the way to test a failing commit.
        QStringLiteral("CREATE TRIGGER FALHA_COMMIT ON TRANSACTION COMMIT AS BEGIN "
                       "IF (RDB$GET_CONTEXT('USER_TRANSACTION', 'FALHA_COMMIT') = '1') THEN EXCEPTION E_FALHA; END"),
    };
    return s;
}

}  // namespace

void MailDbTest::SetUp()
{
    // Comes first because it resets AjustesBanco, which would wipe the administrator password set
    // further down.
    MailTest::SetUp();
    Servidor = TestFb::RunningServer();
    // A failed assertion ends the set-up here and the test body is skipped, but TearDown still
    // runs, so it has to cope with modules and a proxy that were never made.
    ASSERT_TRUE(Servidor.has_value()) << "the loopback Firebird server is not running";
    TBancosCompartilhados &b = Compartilhados();
    if (!b.Prontos) {
        // Stored before the databases are created, as CaminhoDados reads the path from it.
        b.Pasta = PastaNoServidor(QStringLiteral("mail-XXXXXX"));
        ASSERT_TRUE(b.Pasta->isValid());
        for (const char *n : {"DADOS.FDB", "DADOSIMG.FDB", "DADOSLOG.FDB"})
            TestFb::CreateDatabase(Servidor->Connection(CaminhoDados() + QString::fromLatin1(n)), Servidor->Password);
        Direto(QStringLiteral("DADOS.FDB"), EsquemaPrincipal());
        Direto(QStringLiteral("DADOSIMG.FDB"),
               {QStringLiteral("CREATE TABLE FOTO (CODIGO INTEGER NOT NULL PRIMARY KEY, IMAGEM BLOB)")});
        Direto(QStringLiteral("DADOSLOG.FDB"),
               {QStringLiteral("CREATE TABLE CORREIO (CONTROLE INTEGER NOT NULL PRIMARY KEY, TEXTO VARCHAR(200))"),
                QStringLiteral("CREATE TABLE LOG (ID INTEGER, TEXTO VARCHAR(200))")});
        // Set only once every database has its tables: if a step before it fails, the next test
        // starts over in a new folder.
        b.Prontos = true;
    }
    Direto(QStringLiteral("DADOS.FDB"),
           {QStringLiteral("DELETE FROM PAR"), QStringLiteral("DELETE FROM USR"), QStringLiteral("DELETE FROM GRU"),
            QStringLiteral("DELETE FROM SEQ"), QStringLiteral("DELETE FROM PRO"),
            QStringLiteral("ALTER SEQUENCE G_FALHA RESTART WITH 0")});
    Direto(QStringLiteral("DADOSLOG.FDB"), {QStringLiteral("DELETE FROM CORREIO"), QStringLiteral("DELETE FROM LOG")});
    AjustesBanco().SenhaAdministrador = Servidor->Password;
    // Made before CONFIG.INI is written, since the file carries its port.
    Proxy = std::make_unique<TTcpProxy>(QStringLiteral("127.0.0.1"), Servidor->Port);
    EscreveConfigServidor(QStringLiteral("DADOS.FDB"), Proxy->Port(), CaminhoDados(), QStringLiteral("T01"));
    Modulos = std::make_unique<TModulosDados>();
}

// Valid only once a set-up has made the shared folder; the closing '/' lets callers append a file
// name directly.
QString MailDbTest::CaminhoDados() const { return Compartilhados().Pasta->path() + QLatin1Char('/'); }

std::unique_ptr<QTemporaryDir> MailDbTest::PastaNoServidor(const QString &modelo) const
{
    const QString dados = Servidor->Root + QStringLiteral("/data/");
    // Not in the server's root: CONFIG.INI names the folder, in at most 100 characters.
    auto pasta = std::make_unique<QTemporaryDir>(TestFb::ShortDataFolder(*Servidor) + QLatin1Char('/') + modelo);
    // The server's group, as the server's own data folder has it, may write it, and nobody else: a
    // start creates databases only in such a folder.
    struct stat st{};
    if (pasta->isValid() && ::stat(QFile::encodeName(dados).constData(), &st) == 0) {
        const QByteArray p = QFile::encodeName(pasta->path());
        // uid_t(-1) leaves the owner as it is and changes the group only. 0770 gives owner and
        // group full access and others none. A refusal is reported as a failure, yet the folder is
        // still returned.
        if (::chown(p.constData(), uid_t(-1), st.st_gid) != 0 || ::chmod(p.constData(), 0770) != 0)
            ADD_FAILURE() << "the folder " << p.constData() << " cannot be given to the server's group";
    }
    return pasta;
}

void MailDbTest::EscreveConfigServidor(const QString &banco, int porta, const QString &pasta, const QString &terminal)
{
    EscreveConfig({
        LinhaConfig(QStringLiteral("001"), QStringLiteral("BDADOS"), banco),
        LinhaConfig(QStringLiteral("001"), QStringLiteral("BDADOSPATH"),
                    QStringLiteral("127.0.0.1/%1:%2").arg(porta).arg(pasta)),
        LinhaConfig(QStringLiteral("001"), QStringLiteral("TERMINAL"), terminal),
        LinhaConfig(QStringLiteral("001"), QStringLiteral("PASTASRV"), TempPath() + QStringLiteral("/SRV/")),
        LinhaConfig(QStringLiteral("001"), QStringLiteral("PASTATMP"), TempPath() + QStringLiteral("/TMP/")),
    });
}

void MailDbTest::PreparaPastaNova(const QString &modelo, const QString &banco)
{
    // Needs the server and proxy from SetUp, and replaces the CONFIG.INI written there. A failed
    // assertion leaves only this helper, not the test that called it.
    FNova = PastaNoServidor(modelo);
    ASSERT_TRUE(FNova->isValid());
    PastaNova = FNova->path() + QLatin1Char('/');
    QDir().mkpath(TempPath() + QStringLiteral("/SRV/UTILIT"));
    WriteFile(QStringLiteral("SRV/UTILIT/isql-fb"), "");
    EscreveConfigServidor(banco, Proxy->Port(), PastaNova, QStringLiteral("T00"));
}

// The blank before the first list item's line break, and the one closing the question below,
// belong to the texts.
const QString AvisoDesconexao = QStringLiteral(
    "Este terminal foi desconectado do servidor.\r\nAs principais razões são: \r\n* O servidor foi reiniciado;\r\n"
    "* O serviço do banco de dados foi paralisado;\r\n* A estação de trabalho se desconectou da rede.\r\n"
    "A aplicação tentará reconectar-se novamente.");
const QString PerguntaReconexao = QStringLiteral("Não foi possível reconectar-se.\r\nDeseja tentar novamente? ");

void MailDbTest::CortaAoExecutar(std::function<std::vector<QString>(const QString &)> consulta, const QString &trecho,
                                 std::function<void()> depois)
{
    // State 1 means a statement that is running. The watcher's own attachment is left out because
    // its query contains `trecho` too and would find itself. Quotes are doubled to stay inside the
    // literal: NOME = 'ANA' is sent as NOME = ''ANA''. CONTAINING ignores case.
    const QString sql = QStringLiteral("SELECT COUNT(*) FROM MON$STATEMENTS WHERE MON$STATE = 1 "
                                       "AND MON$ATTACHMENT_ID <> CURRENT_CONNECTION "
                                       "AND MON$SQL_TEXT CONTAINING '%1'")
                            .arg(QString(trecho).replace(QLatin1Char('\''), QStringLiteral("''")));
    AoVerNoServidor(std::move(consulta), sql, [this] { Proxy->Cut(); }, std::move(depois));
}

void MailDbTest::AoVerNoServidor(std::function<std::vector<QString>(const QString &)> consulta, const QString &sql,
                                 std::function<void()> acao, std::function<void()> depois)
{
    // An earlier watcher is waited for first: assigning to a std::thread that is still joinable
    // ends the process.
    EsperaCorte();
    // The functions and the text are moved or copied into the thread, because it outlives this
    // call. `consulta` has to return at least one row, and an exception leaving the thread would
    // end the process. Firebird keeps one monitoring snapshot per transaction, so each call needs
    // a new transaction to see changes.
    FCorte = std::thread([consulta = std::move(consulta), sql, acao = std::move(acao), depois = std::move(depois)] {
        // 3000 polls with 10 ms between them give up after some 30 seconds plus the time of the
        // queries. Giving up reports no failure; `depois` still runs, so a statement held on the
        // server is let go.
        for (int i = 0; i < 3000; ++i) {
            if (consulta(sql).at(0) != QLatin1String("0")) {
                acao();
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (depois) depois();
    });
}

void MailDbTest::EsperaCorte()
{
    // Does nothing when no watcher was started or it was already joined, so a test may call it and
    // TearDown again.
    if (FCorte.joinable()) FCorte.join();
}

void MailDbTest::TearDown()
{
    // First, because the watcher may still cut the proxy that is destroyed below. The modules go
    // before the proxy their connections run through.
    EsperaCorte();
    Modulos.reset();
    Proxy.reset();
    MailTest::TearDown();
    FNova.reset();  // after the modules, whose connections hold its databases
}

void MailDbTest::ConfiguraGlobais()
{
    // Repeats in memory what SetUp wrote to CONFIG.INI, so the two have to change together. Needs
    // the proxy, whose port goes into both the path and PortaBanco.
    TVariaveis &v = Variaveis();
    v.BancoDados = QStringLiteral("DADOS.FDB");
    v.BancoImagens = QStringLiteral("DADOSIMG.FDB");
    v.BancoLog = QStringLiteral("DADOSLOG.FDB");
    v.CaminhoBanco = QStringLiteral("127.0.0.1/%1:%2").arg(Proxy->Port()).arg(CaminhoDados());
    v.ServidorBanco = QStringLiteral("127.0.0.1");
    v.PortaBanco = Proxy->Port();
    v.Terminal = QStringLiteral("T01");
    v.NomeUsuario = QStringLiteral("JOANA");
    v.PastaServidor = TempPath() + QStringLiteral("/SRV/");
    v.PastaTemp = TempPath() + QStringLiteral("/TMP/");
}

void EsperaTransacaoPerdida(const EConexaoPerdida &e)
{
    // Only the beginning is compared, as the reason after "Motivo: " varies with the way the
    // connection broke.
    EXPECT_TRUE(e.Message().startsWith(QStringLiteral("A conexão com o servidor foi perdida durante uma transação; "
                                                       "a transação foi desfeita e nada dela foi gravado.\r\nMotivo: ")))
        << e.what();
    EXPECT_EQ(e.Kind(), Fb::TFbErrorKind::ServerGone);
}

void MailDbTest::Direto(const QString &banco, const std::vector<QString> &sql) const
{
    TestFb::Exec(Servidor->Connection(CaminhoDados() + banco), sql, Servidor->Password);
}

std::vector<QString> MailDbTest::Coluna(const QString &banco, const QString &sql) const
{
    return TestFb::QueryColumn(Servidor->Connection(CaminhoDados() + banco), sql, Servidor->Password);
}

int MailDbTest::Conta(const QString &banco, const QString &tabela) const
{
    // The name is appended as it stands, so a condition may follow it, as in "LOG WHERE ID = 1". A
    // COUNT gives one row even for an empty table, which makes at(0) valid.
    return Coluna(banco, QStringLiteral("SELECT COUNT(*) FROM ") + tabela).at(0).toInt();
}
