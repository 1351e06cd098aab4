/*
 * Runs SQL text on a second Firebird connection and looks after its transactions. A form fills the
 * builder returned by SQLDMZ() and passes a query to Open or Exec; both go through Executa, which
 * logs the text, connects if needed, runs the statement and handles errors. TransacaoAtiva, shared
 * by the DMZ transaction functions and Executa, tells whether a transaction is already open, so
 * that Executa opens and commits one of its own when none is. The module must exist first, since
 * Modulo() raises without it.
 */
#include "U_DMZ.h"

#include "Ds.Firebird.h"
#include "Rtl.Cp1252.h"
#include "Rtl.SysUtils.h"
#include "U_DM.h"
#include "U_FUNCOES.h"
#include "uAjustesBanco.h"
#include "uDmBase.h"
#include "uServicosUsuario.h"
#include "uVariaveis.h"
#include <QFile>

namespace {

TF_DMZ *GF_DMZ = nullptr;
TSQL *GSQLDMZ = nullptr;

QString LocalArquivo(const QString &caminho)
{
    QString c = caminho;
    c.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return c;
}

// The database folder named by CaminhoBanco ("host[/port]:folder", or a drive path).
QString PastaDoCaminho(const QString &caminho)
{
    // The first colon splits the path. For "srv/3050:C:\ERP" the prefix is "srv/3050", and if it
    // names a server "C:\ERP" remains; for "C:\ERP" the prefix is just "C", so a drive path comes
    // back whole.
    const qsizetype p = caminho.indexOf(QLatin1Char(':'));
    if (p < 0)
        return caminho;
    if (PrefixoNomeiaServidor(caminho.left(p)))
        return caminho.mid(p + 1).left(260);
    return caminho;
}

QString ComDelimitador(const QString &pasta)
{
    // An empty folder stays empty: adding a slash would turn a bare database name or alias into a
    // path at the root.
    if (pasta.isEmpty() || pasta.endsWith(QLatin1Char('/')) || pasta.endsWith(QLatin1Char('\\')))
        return pasta;
    return pasta + QLatin1Char('/');
}

void GravaLog(const QString &texto)
{
    const TVariaveis &v = Variaveis();
    if (v.GravaLog != QLatin1String("SIM"))
        return;
    const QString cabecalho = Rtl::DateTimeToStr(Rtl::Now()) + QStringLiteral("  usuario: ") + v.NomeUsuario +
                              QStringLiteral("  terminal: ") + v.Terminal + QStringLiteral("  versao: ") + v.VersaoSistema +
                              QStringLiteral("  form: ") + ServicosUsuario().TituloFormularioAtivo();
    // The server's log folder is shared: nothing put at the name is written through or waited on.
    QString erro;
    // A log that cannot be written shows a message and returns normally, so the statement being
    // logged still runs.
    if (!AcrescentaAoArquivo(LocalArquivo(ArquivoLogSQLDMZ()), {cabecalho, texto}, erro))
        Mensagem(QStringLiteral("Não foi possível gravar log no servidor.\r\nMotivo: ") + erro, QStringLiteral("Erro"),
                 {TBotaoMensagem::bmOK}, QLatin1Char('E'));
}

TF_DMZ &Modulo()
{
    if (!GF_DMZ)
        throw Exception(QStringLiteral("F_DMZ não foi criado."));
    return *GF_DMZ;
}

}  // namespace

// --- TZConnection / TZQuery -------------------------------------------------------------------

void TZConnection::Connect()
{
    // An open connection keeps the settings it was opened with. Changed properties take effect
    // after a Disconnect, which is why ConectaBanco starts with one.
    if (FFb.Connected())
        return;
    Fb::TFbConnectOptions o;
    o.Server = HostName;
    o.Port = Port;
    o.Database = Database;
    o.UserName = User;
    o.Password = Password;
    o.CharacterSet = ClientCodepage;
    FFb.SetOptions(o);
    FFb.Open();
}

void TZConnection::Disconnect() { FFb.Close(); }
bool TZConnection::Connected() const { return const_cast<Fb::TFbConnection &>(FFb).Connected(); }

void TZConnection::StartTransaction()
{
    // AutoCommit drops after the start has succeeded, so a start that raises leaves it as it was.
    // Commit and Rollback of this class do not restore it; the DMZ functions do.
    FFb.StartTransaction();
    AutoCommit = false;
}

void TZConnection::Commit() { FFb.Commit(); }

void TZConnection::Rollback()
{
    // Without an open transaction this does nothing, so error handlers can call it without knowing
    // how far the work got.
    if (FFb.InTransaction())
        FFb.Rollback();
}

bool TZConnection::InTransaction() const { return const_cast<Fb::TFbConnection &>(FFb).InTransaction(); }

void TZQuery::Open()
{
    if (!Connection)
        throw Exception(FName + QStringLiteral(": Database connection component is not assigned"));
    Connection->Connect();
    TDataSetFb::Open(*this, Connection->Fb(), FSQL.join(QStringLiteral("\r\n")), FParams);
}

void TZQuery::ExecSQL()
{
    if (!Connection)
        throw Exception(FName + QStringLiteral(": Database connection component is not assigned"));
    Close();
    // Cleared before the run, so a statement that raises does not leave the count of the previous
    // one behind.
    FRowsAffected = 0;
    Connection->Connect();
    FRowsAffected = static_cast<int>(Connection->Fb().Execute(FSQL.join(QStringLiteral("\r\n")), FParams));
}

// --- TF_DMZ -----------------------------------------------------------------------------------

TF_DMZ::TF_DMZ()
{
    for (TZQuery *q : {&TMP, &TRV}) {
        q->Close();
        q->Connection = &ZConnection;
        q->CachedUpdates = true;
        q->Properties << QStringLiteral("ValidateUpdateCount=False");
    }
    GSQLDMZ = new TSQL;
    GF_DMZ = this;
}

TF_DMZ::~TF_DMZ()
{
    // The builder lives and dies with the module: a pointer kept from SQLDMZ() is invalid after
    // this.
    delete GSQLDMZ;
    GSQLDMZ = nullptr;
    if (GF_DMZ == this)
        GF_DMZ = nullptr;
}

bool TF_DMZ::ConectaBanco()
{
    const TVariaveis &v = Variaveis();
    try {
        ZConnection.Disconnect();
        ZConnection.ClientCodepage = QStringLiteral("WIN1252");
        ZConnection.User = QStringLiteral("SYSDBA");
        ZConnection.Password = AjustesBanco().SenhaAdministrador;
        ZConnection.HostName = v.ServidorBanco.isEmpty() ? QStringLiteral("localhost") : v.ServidorBanco;
        // The configured port: a server on another port than 3050 must be reachable too.
        ZConnection.Port = v.PortaBanco > 0 ? v.PortaBanco : 3050;
        // With the folder "C:\ERP" and the file "DADOS.FDB" this gives "C:\ERP/DADOS.FDB". The
        // file name is appended as it is, so the delimiter has to be in place by then.
        ZConnection.Database = ComDelimitador(PastaDoCaminho(v.CaminhoBanco)) + v.BancoDados;
        ZConnection.Connect();
        return ZConnection.Connected();
    } catch (const std::exception &e) {
        Mensagem(QStringLiteral("Erro ao conectar no banco de dados!\rMotivo: ") + MensagemErro(e),
                 QStringLiteral("Banco de dados"), {TBotaoMensagem::bmOK}, QLatin1Char('E'));
        return false;
    }
}

void TF_DMZ::DesconectaBanco() { ZConnection.Disconnect(); }

TTipoSGBD TF_DMZ::ChecaSGBD()
{
    // ConectaBanco has already shown its error when it returns false, hence the silent abort
    // instead of a second message.
    if (!ZConnection.Connected() && !ConectaBanco())
        throw EAbortSilencioso();
    if (!ZConnection.Connected())
        throw Exception(QStringLiteral("Impossível checar tipo SGBD: Banco de dados não conectado."));
    const QString p = ZConnection.Protocol.toLower();
    if (p.contains(QLatin1String("firebird")))
        return TTipoSGBD::tBDFirebird;
    if (p.contains(QLatin1String("mysql")))
        return TTipoSGBD::tBDMySQL;
    return TTipoSGBD::tBDDesconhecido;
}

TF_DMZ *F_DMZ() { return GF_DMZ; }
TSQL *SQLDMZ() { return GSQLDMZ; }

QString ArquivoLogSQLDMZ()
{
    const TVariaveis &v = Variaveis();
    // One file per terminal and day. PastaServidor must end in its delimiter, because "LOG\" is
    // appended directly; GravaLog turns the backslashes into slashes before opening the file.
    return v.PastaServidor + QStringLiteral("LOG\\") + v.Terminal + QStringLiteral("SQL") +
           Rtl::FormatDateTime(QStringLiteral("yyyymmdd"), Rtl::Now()) + QStringLiteral(".log");
}

// --- transaction ------------------------------------------------------------------------------

bool DMZIniciaTransacao()
{
    TF_DMZ &m = Modulo();
    // Transactions do not nest. Whoever finds the flag set must work inside the open transaction,
    // as Executa does, or wait until it is committed or rolled back.
    if (m.TransacaoAtiva)
        throw Exception(QStringLiteral("Já existe uma transação em andamento ou a última transação não foi liberada."));
    if (!m.ZConnection.Connected() && !m.ConectaBanco())
        throw EAbortSilencioso();
    m.ZConnection.StartTransaction();
    // The flag is read back from the connection rather than assumed, so the result tells whether a
    // transaction is really open.
    m.TransacaoAtiva = m.ZConnection.InTransaction();
    return m.TransacaoAtiva;
}

void DMZCommitTransacao()
{
    TF_DMZ &m = Modulo();
    try {
        // Raised inside the try, so a commit without a transaction also reaches the caller as
        // ETransacaoNaoConcluida.
        if (!m.TransacaoAtiva)
            throw Exception(QStringLiteral("Não existe uma transação ativa."));
        m.ZConnection.Commit();
        m.TransacaoAtiva = m.ZConnection.InTransaction();
        m.ZConnection.AutoCommit = true;
    } catch (const std::exception &e) {
        try {
            m.ZConnection.Rollback();
        } catch (const std::exception &) {
            // the connection may be gone with its transaction
        }
        m.TransacaoAtiva = m.ZConnection.InTransaction();
        m.ZConnection.AutoCommit = true;
        Fb::TFbErrorKind kind;
        int64_t code;
        // The kind and code of the original error travel in the new exception, so callers can
        // still tell the cause once the message has been reworded.
        TipoErro(e, kind, code);
        throw ETransacaoNaoConcluida(QStringLiteral("Transação não pode ser concluída. Motivo: ") + MensagemErro(e),
                                     kind, code);
    }
}

void DMZRollbackTransacao()
{
    TF_DMZ &m = Modulo();
    // Returns quietly when nothing is active, so cleanup code may call it at any point.
    if (!m.TransacaoAtiva)
        return;
    try {
        m.ZConnection.Rollback();
        m.TransacaoAtiva = m.ZConnection.InTransaction();
    } catch (const std::exception &e) {
        m.TransacaoAtiva = m.ZConnection.InTransaction();
        // A lost connection takes its transaction with it, so there is nothing left to undo and no
        // message is shown. Other failures are shown but not raised.
        if (!ConexaoPerdida(e, false))
            Mensagem(QStringLiteral("Transação não pode ser desfeita. Motivo: ") + MensagemErro(e),
                     QStringLiteral("Alerta"), {TBotaoMensagem::bmOK}, QLatin1Char('A'));
    }
    m.ZConnection.AutoCommit = true;
}

// --- TSQL -------------------------------------------------------------------------------------

QString TSQL::CV(const QString &AValor) { return FormataNumeroSQL(AValor); }

QString TSQL::CVR(double AValor)
{
    // Zero means "not filled in" here and becomes NULL; a column that needs a real 0 must get it
    // another way.
    if (AValor == 0)
        return QStringLiteral("NULL");
    return CV(Rtl::FloatToStr(AValor));
}

QString TSQL::CD(const QString &AData)
{
    TDateTime d = 0;
    // "16/03/2021" gives '2021-03-16'. Unreadable text becomes NULL without an error, as does the
    // zero date.
    if (!Rtl::TryStrToDate(Rtl::Trim(AData), d) || d == 0)
        return QStringLiteral("NULL");
    return QLatin1Char('\'') + Rtl::FormatDateTime(QStringLiteral("yyyy-mm-dd"), d) + QLatin1Char('\'');
}

QString TSQL::CDH(TDateTime ADataHora)
{
    if (ADataHora == 0)
        return QStringLiteral("NULL");
    return QLatin1Char('\'') + Rtl::FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn:ss"), ADataHora) +
           QLatin1Char('\'');
}

void TSQL::LoadFromFile(const QString &aArquivo)
{
    QFile f(LocalArquivo(aArquivo));
    if (!f.exists() || !f.open(QIODevice::ReadOnly))
        return;
    QString texto = Rtl::FromCp1252(f.readAll());
    texto.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList linhas = texto.split(QLatin1Char('\n'));
    // A final line break leaves an empty piece after the split; dropping it makes "A\r\nB\r\n" two
    // lines instead of three. An empty file therefore empties the command.
    if (!linhas.isEmpty() && linhas.last().isEmpty())
        linhas.removeLast();
    FComandoSQL = linhas;
}

void TSQL::Open(TZQuery &AZQuery) { Executa(AZQuery, true); }

void TSQL::Exec(TZQuery &AZQuery) { Executa(AZQuery, false); }

void TSQL::Executa(TZQuery &AZQuery, bool abrir)
{
    TF_DMZ &m = Modulo();
    // Logged before connecting and running, so a statement that fails is in the log too. One
    // repeated after a reconnection is logged again.
    GravaLog(Text());
    if (!m.ZConnection.Connected() && !m.ConectaBanco())
        throw EAbortSilencioso();
    bool propria = false;
    // Noted before Executa may open its own transaction, which sets the same flag; the handler
    // could not tell afterwards whose transaction was lost.
    const bool doChamador = m.TransacaoAtiva;
    try {
        if (abrir) {
            AZQuery.Close();
            if (!AZQuery.Connection)
                AZQuery.Connection = &m.ZConnection;
        } else {
            if (!AZQuery.Connection)
                AZQuery.Connection = &m.ZConnection;
            AZQuery.Close();
        }
        // propria marks a transaction opened here, which is committed or rolled back here. A
        // caller's transaction is left open, even after an error, for the caller to end.
        if (!m.TransacaoAtiva) {
            DMZIniciaTransacao();
            propria = true;
        }
        AZQuery.SQL() = FComandoSQL;
        AZQuery.Prepare();
        if (abrir) {
            AZQuery.Open();
        } else {
            AZQuery.ExecSQL();
            FRegistrosAfetados = AZQuery.RowsAffected();
        }
        if (propria) {
            propria = false;  // a failed commit has rolled back already
            DMZCommitTransacao();
        }
    } catch (const EAplicacaoEncerrada &) {
        // Caught ahead of the general handler so that it goes up unchanged, neither reworded nor
        // taken for a lost connection.
        throw;
    } catch (const std::exception &e) {
        if (propria)
            DMZRollbackTransacao();
        if (ConexaoPerdida(e, false)) {
            // The state is reset by hand because no commit or rollback will do it now. A flag left
            // set would make the next DMZIniciaTransacao refuse to start.
            m.ZConnection.Disconnect();
            m.TransacaoAtiva = false;
            m.ZConnection.AutoCommit = true;
            // The form's transaction is gone with what it did: running this statement alone now
            // would leave half of the work.
            if (doChamador)
                throw EConexaoPerdida(MensagemErro(e));
            {
                // The guard covers the notice and the reconnection and ends with this block,
                // before the statement is run again by the recursive call below.
                TReconexaoGuard guard;
                AvisaDesconexao();
                ReconectaComPergunta([&m] {
                    m.ZConnection.Connect();
                    return m.ZConnection.Connected();
                });
            }
            Executa(AZQuery, abrir);
            return;
        }
        if (!abrir)
            throw Exception(MensagemErro(e));
        // For the module's own queries, TMP and TRV, the message names the query; for a form's
        // query it gives a general text.
        if (AZQuery.DoModulo())
            throw Exception(QStringLiteral("Constatado um problema ao consultar a tabela: ") + AZQuery.Name() +
                            QStringLiteral("\r\n") + QStringLiteral("Excessão: ") + MensagemErro(e));
        throw Exception(QStringLiteral("Constatado um problema ao pesquisar no banco de dados.\r\nExcessão: ") +
                        MensagemErro(e));
    }
}
