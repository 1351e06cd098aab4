#pragma once
// The base data module of the mail program and the process-wide registry of its connections: one
// connection and at most one open transaction per database name (names compared exactly). The
// query API (ExecQuery, OpenQuery, SelecionaDados) runs statements in a transaction of its own when
// the caller has none open, writes the SQL and error logs, and after a lost connection reconnects
// and runs the statement again. Main thread only.
#include "Fb.Error.h"
#include "Rtl.Exception.h"
#include "uComponentesDB.h"
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <vector>

// A statement that failed for another reason than a lost connection: the message the user sees,
// with the kind and code of the database error underneath (Other and 0 when it was not one).
class EErroBanco : public Exception {
public:
    EErroBanco(QString message, Fb::TFbErrorKind kind = Fb::TFbErrorKind::Other, int64_t code = 0)
        : Exception(std::move(message)), FKind(kind), FCode(code) {}
    Fb::TFbErrorKind Kind() const { return FKind; }
    int64_t ErrorCode() const { return FCode; }

private:
    Fb::TFbErrorKind FKind;
    int64_t FCode;
};

// The connection was lost while a caller's transaction was open: that transaction is gone with
// everything it did, and nothing was run again. The caller starts over.
class EConexaoPerdida : public EErroBanco {
public:
    explicit EConexaoPerdida(const QString &detalhe);
};

// A statement was asked for while the program waits for the user to decide on a lost connection
// (a timer's poll, say). Pollers check ReconexaoEmAndamento() and skip their turn.
class EReconexaoEmAndamento : public Exception {
public:
    EReconexaoEmAndamento();
};

// A transaction that could not be committed; it has been rolled back.
class ETransacaoNaoConcluida : public EErroBanco {
    using EErroBanco::EErroBanco;
};

class TdmBase;

// The registry of connections and transactions by database name.
class TConexoes {
public:
    static TConexoes &GetInstance();

    TSQLConnection *Conexao(const QString &nomeBanco) const;  // nullptr when none
    void Registra(const QString &nomeBanco, TSQLConnection *c);
    TDBXTransactionPtr Transacao(const QString &nomeBanco) const;  // nullptr when none
    void RegistraTransacao(const QString &nomeBanco, TDBXTransactionPtr t);
    void RemoveTransacao(const QString &nomeBanco);
    // Forgets a connection (its module is going away) and the transaction on it.
    void Esquece(TSQLConnection *c);
    QStringList Nomes() const;
    // The database name under which an open transaction of the caller's runs on connection c;
    // empty when none does.
    QString BancoComTransacao(const TSQLConnection *c) const;

    // True while the program is handling a lost connection (the notice and the reconnect question).
    bool ReconexaoEmAndamento() const { return FReconectando > 0; }

    bool FCanFree = false;

private:
    friend class TReconexaoGuard;
    TConexoes() = default;
    std::map<QString, TSQLConnection *> ListaConn;
    std::map<QString, TDBXTransactionPtr> FTransaction;
    int FReconectando = 0;
};

// Whether a failure is a lost connection: the error codes of a broken link to the server, else the
// client texts in the message (the five of the table executors leave out "UNKNOWN ISC ERROR 0").
bool ConexaoPerdida(const std::exception &e, bool incluiErroDesconhecido = true);

// What the query API and the table executors share for failures.
QString MensagemErro(const std::exception &e);
void TipoErro(const std::exception &e, Fb::TFbErrorKind &kind, int64_t &code);
// Raises EReconexaoEmAndamento while a lost connection is being handled.
void RecusaDuranteReconexao();
// Shows the notice that the terminal lost its connection to the server.
void AvisaDesconexao();
// Runs `tentativa` until it answers true; after each failed attempt (false or an error) asks whether
// to try again, and ends the process on "Não".
void ReconectaComPergunta(const std::function<bool()> &tentativa);
// After a reconnection: the server's other links that went with it (a restart takes them all) are
// connected again without a word, so that the user hears of the loss once. A link under a
// caller's transaction is left to its caller.
void RestabeleceOutrasConexoes();
// A lost connection to the database (empty: BancoDados) met outside any statement of this layer:
// the user is told, the connection comes back after the user's answers (or the program ends).
void RecuperaConexao(TdmBase &dm, const QString &nomeBanco);
// Work to be written once, in a transaction of its own on the database (empty: BancoDados). When
// the link goes, the user is told and asked as for any statement; once the server is back the work
// runs again, unless `gravado` answers that the lost attempt's commit reached the server (asked
// after the server has ended the old attachment). Inside a caller's transaction the work just joins
// it, and a loss is the caller's (EConexaoPerdida).
void GravaUmaVezComReconexao(TdmBase &dm, const QString &nomeBanco, const std::function<void()> &trabalho,
                             const std::function<bool()> &gravado);
// A caller's transaction lost with its connection: the registry forgets it, the connection is
// closed (the next statement connects again) and EConexaoPerdida is raised with `detalhe`. Nothing
// may run again: what the transaction did is gone.
[[noreturn]] void PerdeTransacaoDoChamador(const QString &nomeBanco, TSQLConnection *c, const QString &detalhe);
// The end of a failed statement's handling, shared by the query API and the table executors. A
// lost connection (`perdida`, on connection c) inside the caller's transaction abandons it and
// raises EConexaoPerdida; outside one it is reconnected through `reabre` after the user's answer,
// and the call returns so that the statement runs again. Any other failure beeps and raises
// EErroBanco with `texto`.
void ConcluiFalha(const std::exception &e, bool perdida, bool doChamador, const QString &nome, TSQLConnection *c,
                  const QString &msg, const QString &texto, const std::function<TSQLConnection *()> &reabre);

// Held while a lost connection is handled (see TConexoes::ReconexaoEmAndamento).
class TReconexaoGuard {
public:
    TReconexaoGuard();
    ~TReconexaoGuard();
    TReconexaoGuard(const TReconexaoGuard &) = delete;
    TReconexaoGuard &operator=(const TReconexaoGuard &) = delete;
};

// One component set of a table: the query named after it, its provider (DSP), its client data set
// (CDS).
struct TConjuntoTabela {
    std::unique_ptr<TSQLQuery> Query;
    std::unique_ptr<TDataSetProvider> Provider;
    std::unique_ptr<TClientDataSet> ClientDataSet;
};

class TdmBase {
public:
    // dmBase. Creating any module of the family needs CONFIG.INI in the working folder (else a
    // message and the process ends) and takes BDADOS and BDADOSPATH of work area "001" from it.
    TdmBase();
    virtual ~TdmBase();
    TdmBase(const TdmBase &) = delete;
    TdmBase &operator=(const TdmBase &) = delete;

    const QString &Name() const { return FName; }

    // Components by name: a query "PAR", a provider "PARDSP", a client data set "PARCDS".
    TSQLQuery *FindQuery(const QString &name) const;
    TDataSetProvider *FindProvider(const QString &name) const;
    TClientDataSet *FindClientDataSet(const QString &name) const;
    TSQLQuery &Query(const QString &name) const;                  // Exception when missing
    TClientDataSet &ClientDataSet(const QString &name) const;     // Exception when missing
    std::vector<TSQLQuery *> Queries() const;                     // in creation order
    std::vector<TClientDataSet *> ClientDataSets() const;
    std::vector<TDataSetProvider *> Providers() const;
    TSQLQuery &TMP() const { return Query(QStringLiteral("TMP")); }
    TClientDataSet &TMPCDS() const { return ClientDataSet(QStringLiteral("TMPCDS")); }

    TDBXTransactionPtr TransacaoRefresh;

    // Connections and transactions. An empty name means BancoDados.
    TSQLConnection *NovaConexao(const QString &wNomeBanco);
    // Closes and frees a connection NovaConexao made for a caller of its own.
    void LiberaConexao(TSQLConnection *c);
    TSQLConnection *GetConnection(const QString &wNomeBanco);  // nullptr when CaminhoBanco is blank
    void DesconectaBanco(const QString &wNomeBanco);
    bool TransacaoAtiva(const QString &wNomeBanco) const;
    TDBXTransactionPtr IniciaTransacao(const QString &wNomeBanco, int WNivelIsolamento = 0);
    // Commits and clears the variable. A failure rolls back, clears the variable and raises
    // ETransacaoNaoConcluida.
    void CommitTransacao(TDBXTransactionPtr &Transacao, const QString &wNomeBanco);
    // Rolls back and clears the variable; a failure is shown, not raised.
    void RollbackTransacao(TDBXTransactionPtr &Transacao, const QString &wNomeBanco);

    // Query API. SQLFuncoes true: the statement is the shared SQL text (MemoCOMANDO) as it stands
    // when the call starts; false: the query's own text and parameters.
    void ExecQuery(TSQLQuery &aQuery, const QString &wNomeBanco, bool SQLFuncoes);
    void OpenQuery(TSQLQuery *aQuery, TClientDataSet *aClientDataSet, bool HabilitaTransacao,
                   const QString &wNomeBanco, bool SQLFuncoes, int iPacketRecords);
    void OpenQuery(TSimpleDataSet &aQuery, bool HabilitaTransacao, const QString &wNomeBanco, bool SQLFuncoes,
                   int iPacketRecords);
    int SelecionaDados(const QString &WTabela, const QString &WCampos, const QString &WInstrucao,
                       const QString &wNomeBanco);
    // Opens the shared SQL text on aQuery as OpenQuery(aQuery, none, true, name, true, -1) does
    // (SQL log, error log, failure wording, reconnect) and returns its rows. A select that reads
    // only the catalogue (LeSoCatalogo), with no transaction open on the database, runs on the
    // connection's probe run instead of an own transaction: a schema check asks thousands of them.
    Fb::TFbResult AbreQueryLinhas(TSQLQuery &aQuery, const QString &wNomeBanco);

    // The update-error handler of every provider: raises the update error's message.
    static void DSPUpdateError(TDataSetProvider &sender, TDataSet &dataSet, const QString &message);

    // Every module of the family alive, in creation order.
    static const std::vector<TdmBase *> &Modulos();

protected:
    explicit TdmBase(QString name);
    // Adds the query set of a table (query, provider, client data set).
    TConjuntoTabela &AdicionaConjunto(const QString &tabela);
    // Adds a query alone (no provider or client data set).
    TSQLQuery &AdicionaQuery(const QString &name);

private:
    void Inicializa();
    void VinculaDataSets(const QString &wNomeBanco);
    void IniciaTransacaoRefresh();
    void FinalizaTransacaoRefresh();

    QString FName;
    std::vector<TConjuntoTabela> FConjuntos;
    std::vector<std::unique_ptr<TSQLQuery>> FQueriesAvulsas;
    std::vector<std::unique_ptr<TSQLConnection>> FConexoes;  // the connections this module made
};

// The three modules of the program, created by its main block in this order.
TdmBase *dmBase();

// Whether a statement is a select that reads nothing but system tables (RDB$, MON$) and has no
// parameter markers: such a statement holds no user table while it stays prepared.
bool LeSoCatalogo(const QString &sql);
// The rows of an open data set as a query result (columns by field name).
Fb::TFbResult LinhasDoDataSet(TDataSet &ds);
