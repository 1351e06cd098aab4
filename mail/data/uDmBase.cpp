/*
 * Runs SQL on Firebird databases for a set of data modules and carries a statement through a lost
 * link where that cannot leave half of a caller's work written. Connections and transactions are
 * found by database name in one registry for the whole process; the modules own the connection
 * objects and the registry only points at them. A query call copies its statement, joins the
 * caller's transaction or opens its own, runs, and commits only its own. After a lost link the
 * user is told, the connection is reopened and the call runs again, but a caller's transaction is
 * reported as lost instead. Building a module reads the database name and path from CONFIG.INI,
 * and without that path no connection is made.
 */
#include "uDmBase.h"

#include "Rtl.SysUtils.h"
#include "U_DMZ.h"
#include "U_FUNCOES.h"
#include "uServicosUsuario.h"
#include "uVariaveis.h"
#include <QDeadlineTimer>
#include <QRegularExpression>
#include <QThread>
#include <chrono>
#include <algorithm>
#include <utility>

namespace {

// Set by the default constructor, so the module built last that way is the one dmBase() gives. It
// does not own the module; the destructor clears it only if it still points at the module going
// away.
TdmBase *GdmBase = nullptr;

// The modules now alive, in the order they were built. Inicializa adds a module as its last step
// and the destructor takes it off as one of its first.
std::vector<TdmBase *> &ListaModulos()
{
    static auto *const lista = new std::vector<TdmBase *>;  // never destroyed, as the registry below
    return *lista;
}


// Compares addresses and never reads through m, so it may be asked about a module that has already
// been destroyed. The hooks set by VinculaDataSets depend on that.
bool Vivo(const TdmBase *m)
{
    const auto &lista = ListaModulos();
    return std::find(lista.begin(), lista.end(), m) != lista.end();
}

// The registry is keyed by the name as text, so an empty name has to become the main database's
// name before a lookup; otherwise one database would be sought under two keys.
QString NomeOuPrincipal(const QString &nome) { return nome.isEmpty() ? Variaveis().BancoDados : nome; }

// Exception carries its text as a QString, which is taken directly; the text of other exceptions
// is read as UTF-8.
QString MensagemDe(const std::exception &e)
{
    if (auto *x = dynamic_cast<const Exception *>(&e))
        return x->Message();
    return QString::fromUtf8(e.what());
}

// Error codes of a broken link to the server: network request failed (335544721), reading from and
// writing to the connection (335544726, 335544727), connection lost to the database (335544741),
// connection shut down (335544856), connection lost to the pipe server (335544648).
bool CodigoDeConexaoPerdida(int64_t code)
{
    switch (code) {
    case 335544721: case 335544726: case 335544727: case 335544741: case 335544856: case 335544648:
        return true;
    default:
        return false;
    }
}

}  // namespace

// --- errors -----------------------------------------------------------------------------------

EConexaoPerdida::EConexaoPerdida(const QString &detalhe)
    : EErroBanco(QStringLiteral("A conexão com o servidor foi perdida durante uma transação; a transação foi "
                                "desfeita e nada dela foi gravado.\r\nMotivo: ") + detalhe,
                 Fb::TFbErrorKind::ServerGone)
{
}

EReconexaoEmAndamento::EReconexaoEmAndamento()
    : Exception(QStringLiteral("Aguardando a reconexão com o servidor do banco de dados."))
{
}

// Decides in three steps: the kind of the error, then its codes, then its wording. The wording
// matters for errors wrapped in another exception, which may have kept the server's text but not
// its codes. With incluiErroDesconhecido, "Unknown ISC error 0" counts as a lost link too;
// TExecucaoQuery::Falha asks for that, the other callers here do not.
bool ConexaoPerdida(const std::exception &e, bool incluiErroDesconhecido)
{
    if (auto *fb = dynamic_cast<const Fb::EFbError *>(&e)) {
        if (fb->Kind() == Fb::TFbErrorKind::ServerGone)
            return true;
        // The server's error is a list of items, and the code of the broken link may stand behind
        // a more general one, so one match anywhere in the list is enough.
        for (const Fb::TFbErrorItem &item : fb->Items())
            if (CodigoDeConexaoPerdida(item.Code))
                return true;
    } else if (auto *b = dynamic_cast<const EErroBanco *>(&e)) {
        if (b->Kind() == Fb::TFbErrorKind::ServerGone || CodigoDeConexaoPerdida(b->ErrorCode()))
            return true;
    }
    static const char *const textos[] = {
        "ERROR WRITING DATA TO THE CONNECTION", "ERROR READING DATA FROM THE CONNECTION",
        "UNABLE TO COMPLETE NETWORK REQUEST TO HOST", "CONNECTION SHUTDOWN", "UNKNOWN ISC ERROR 0",
        "CONNECTION LOST TO DATABASE",
    };
    // Upper case on both sides makes the comparison blind to case; a text added to the list above
    // has to be in upper case or it will not match.
    const QString msg = MensagemDe(e).toUpper();
    for (const char *t : textos) {
        const QString texto = QString::fromLatin1(t);
        if (!incluiErroDesconhecido && texto == QLatin1String("UNKNOWN ISC ERROR 0"))
            continue;
        if (msg.contains(texto))
            return true;
    }
    return false;
}

// --- registry ---------------------------------------------------------------------------------

TConexoes &TConexoes::GetInstance()
{
    // Never destroyed: modules that live until the process ends forget their connections here on the way out.
    static TConexoes *const instancia = new TConexoes;
    return *instancia;
}

// Gives nullptr for a name not registered. A connection found here may well be closed, so callers
// test Connected() before they rely on it.
TSQLConnection *TConexoes::Conexao(const QString &nomeBanco) const
{
    const auto it = ListaConn.find(nomeBanco);
    return it == ListaConn.end() ? nullptr : it->second;
}

// Keeps a bare pointer and replaces what the name had before. The connection stays the property of
// the module that made it, which calls Esquece before destroying it.
void TConexoes::Registra(const QString &nomeBanco, TSQLConnection *c) { ListaConn[nomeBanco] = c; }

// The transaction returned may have ended with its connection, so being registered does not mean
// being active: TransacaoAtiva tests both.
TDBXTransactionPtr TConexoes::Transacao(const QString &nomeBanco) const
{
    const auto it = FTransaction.find(nomeBanco);
    return it == FTransaction.end() ? nullptr : it->second;
}

void TConexoes::RegistraTransacao(const QString &nomeBanco, TDBXTransactionPtr t) { FTransaction[nomeBanco] = std::move(t); }

void TConexoes::RemoveTransacao(const QString &nomeBanco) { FTransaction.erase(nomeBanco); }

// One connection may stand under several names, so the whole map is walked. The transaction is
// erased first because its key is read from the entry about to go, and erase hands back the next
// valid position.
void TConexoes::Esquece(TSQLConnection *c)
{
    for (auto it = ListaConn.begin(); it != ListaConn.end();) {
        if (it->second == c) {
            FTransaction.erase(it->first);
            it = ListaConn.erase(it);
        } else {
            ++it;
        }
    }
}

// Returns a copy of the names, so a caller can go through them while connections are registered or
// forgotten.
QStringList TConexoes::Nomes() const
{
    QStringList n;
    for (const auto &[nome, c] : ListaConn)
        n << nome;
    return n;
}

// Searches by connection rather than by name and ignores transactions that have ended. Empty means
// no active registered transaction uses c, which is also the answer for a null c.
QString TConexoes::BancoComTransacao(const TSQLConnection *c) const
{
    for (const auto &[nome, t] : FTransaction)
        if (c && t && t->Ativa() && t->Conexao() == c)
            return nome;
    return {};
}

// A count and not a flag: with two guards alive, the end of the inner one leaves it at 1 and the
// reconnection still counts as under way. The destructor lowers it also when an exception leaves
// the block.
TReconexaoGuard::TReconexaoGuard() { ++TConexoes::GetInstance().FReconectando; }
TReconexaoGuard::~TReconexaoGuard() { --TConexoes::GetInstance().FReconectando; }

// --- module -----------------------------------------------------------------------------------

TdmBase::TdmBase() : TdmBase(QStringLiteral("dmBase"))
{
    // Comes second: the delegated constructor has already run Inicializa, which added the TMP set.
    AdicionaConjunto(QStringLiteral("TABELAS"));
    GdmBase = this;
}

TdmBase::TdmBase(QString name) : FName(std::move(name)) { Inicializa(); }

// Works in an order that leaves no pointer to what this module owns. It leaves the module list
// first, so Vivo answers false from here on, then detaches its connections from the registry and
// from other modules' queries. Its own queries are closed last, while the connections still exist,
// since members are destroyed only after this body.
TdmBase::~TdmBase()
{
    if (GdmBase == this)
        GdmBase = nullptr;
    auto &lista = ListaModulos();
    lista.erase(std::remove(lista.begin(), lista.end(), this), lista.end());
    TransacaoRefresh.reset();
    // Queries of other modules may be bound to a connection owned here, because VinculaDataSets
    // binds those of every module. They are unbound now, or they would keep a pointer to a
    // destroyed object.
    for (const auto &c : FConexoes) {
        TConexoes::GetInstance().Esquece(c.get());
        for (TdmBase *m : lista)
            for (TSQLQuery *q : m->Queries())
                if (q->SQLConnection() == c.get())
                    q->SetSQLConnection(nullptr);
    }
    for (TSQLQuery *q : Queries())
        q->Close();
}

const std::vector<TdmBase *> &TdmBase::Modulos() { return ListaModulos(); }

TdmBase *dmBase() { return GdmBase; }

// Adds the TMP set, stops the application when there is no CONFIG.INI, and copies the database
// name and path into the global variables. Those are shared, so each module built reads them again
// for all.
void TdmBase::Inicializa()
{
    TConjuntoTabela &tmp = AdicionaConjunto(QStringLiteral("TMP"));
    tmp.Query->MaxBlobSize = -1;

    if (!ArquivoConfigExiste()) {
        BipeErro();
        Mensagem(QStringLiteral("Arquivo de configuração (CONFIG.INI) não encontrado.\r\nA aplicação será finalizada."),
                 QStringLiteral("Erro"), {TBotaoMensagem::bmOK}, QLatin1Char('A'));
        EncerraAplicacao(QStringLiteral("CONFIG.INI não encontrado"));
    }
    TVariaveis &v = Variaveis();
    // Only lines of area 001 count. Where a key appears twice the later line wins, and a key that
    // is absent leaves its variable as it was.
    for (const QString &linha : LeArquivoConfig()) {
        if (AreaLinhaConfig(linha) != QLatin1String("001"))
            continue;
        const QString chave = ChaveLinhaConfig(linha);
        if (chave == QLatin1String("BDADOS"))
            v.BancoDados = ValorLinhaConfig(linha, 100);
        else if (chave == QLatin1String("BDADOSPATH"))
            v.CaminhoBanco = ValorLinhaConfig(linha, 100);
    }
    // Done last: if something above throws, the destructor of the unfinished object does not run,
    // and an entry made earlier would stay in the list pointing at nothing.
    ListaModulos().push_back(this);
}

// Builds a query, a provider reading it and a client data set fed by the provider, named from one
// word: TMP gives TMP, TMPDSP and TMPCDS. SelecionaDados finds its components by these names, so
// the suffixes must stay in step with it. The pointers between the three hold when the set is
// moved into the list, as each component lives in its own allocation.
TConjuntoTabela &TdmBase::AdicionaConjunto(const QString &tabela)
{
    TConjuntoTabela c;
    c.Query = std::make_unique<TSQLQuery>(tabela);
    c.Provider = std::make_unique<TDataSetProvider>(tabela + QStringLiteral("DSP"), c.Query.get());
    c.ClientDataSet = std::make_unique<TClientDataSet>(tabela + QStringLiteral("CDS"));
    c.ClientDataSet->SetProvider(c.Provider.get());
    c.ClientDataSet->SetPacketRecords(100);
    FConjuntos.push_back(std::move(c));
    return FConjuntos.back();
}

// Adds a query with no provider or client data set. The module owns it, and the reference stays
// good as the list grows because the list holds pointers.
TSQLQuery &TdmBase::AdicionaQuery(const QString &name)
{
    FQueriesAvulsas.push_back(std::make_unique<TSQLQuery>(name));
    return *FQueriesAvulsas.back();
}

// Ignores case and looks in the sets before the loose queries, so where both have the name the
// set's query is returned. Gives nullptr when there is none; Query() throws instead.
TSQLQuery *TdmBase::FindQuery(const QString &name) const
{
    for (const auto &c : FConjuntos)
        if (c.Query->Name().compare(name, Qt::CaseInsensitive) == 0)
            return c.Query.get();
    for (const auto &q : FQueriesAvulsas)
        if (q->Name().compare(name, Qt::CaseInsensitive) == 0)
            return q.get();
    return nullptr;
}

TDataSetProvider *TdmBase::FindProvider(const QString &name) const
{
    for (const auto &c : FConjuntos)
        if (c.Provider->Name().compare(name, Qt::CaseInsensitive) == 0)
            return c.Provider.get();
    return nullptr;
}

TClientDataSet *TdmBase::FindClientDataSet(const QString &name) const
{
    for (const auto &c : FConjuntos)
        if (c.ClientDataSet->Name().compare(name, Qt::CaseInsensitive) == 0)
            return c.ClientDataSet.get();
    return nullptr;
}

TSQLQuery &TdmBase::Query(const QString &name) const
{
    if (TSQLQuery *q = FindQuery(name))
        return *q;
    throw Exception(QStringLiteral("%1: componente %2 não encontrado").arg(FName, name));
}

TClientDataSet &TdmBase::ClientDataSet(const QString &name) const
{
    if (TClientDataSet *c = FindClientDataSet(name))
        return *c;
    throw Exception(QStringLiteral("%1: componente %2 não encontrado").arg(FName, name));
}

// Lists the queries of the sets and the loose ones alike. Binding and unbinding go through this
// list, so a query kept elsewhere would miss both.
std::vector<TSQLQuery *> TdmBase::Queries() const
{
    std::vector<TSQLQuery *> r;
    for (const auto &c : FConjuntos)
        r.push_back(c.Query.get());
    for (const auto &q : FQueriesAvulsas)
        r.push_back(q.get());
    return r;
}

std::vector<TClientDataSet *> TdmBase::ClientDataSets() const
{
    std::vector<TClientDataSet *> r;
    for (const auto &c : FConjuntos)
        r.push_back(c.ClientDataSet.get());
    return r;
}

std::vector<TDataSetProvider *> TdmBase::Providers() const
{
    std::vector<TDataSetProvider *> r;
    for (const auto &c : FConjuntos)
        r.push_back(c.Provider.get());
    return r;
}

// --- connections and transactions -------------------------------------------------------------

TSQLConnection *TdmBase::NovaConexao(const QString &wNomeBanco)
{
    // The connection is made closed and is not registered here; GetConnection does both other
    // steps. This module owns it from the moment it enters FConexoes.
    auto c = std::make_unique<TSQLConnection>(wNomeBanco, this);
    c->DriverName = QStringLiteral("Firebird");
    c->KeepConnection = true;
    c->LoginPrompt = false;
    c->Params().clear();
    // Path and name are joined with nothing between them, so CaminhoBanco has to bring its own
    // final separator: "srv/dados/" and "BASE" give "srv/dados/BASE".
    c->Params() << QStringLiteral("Database=") + Variaveis().CaminhoBanco + wNomeBanco
                << QStringLiteral("Rolename=Rolename") << QStringLiteral("User_name=SYSDBA")
                << QStringLiteral("SQLDialect=3") << QStringLiteral("ServerCharSet=WIN1252")
                << QStringLiteral("Isolationlevel=ReadCommitted");
    FConexoes.push_back(std::move(c));
    return FConexoes.back().get();
}

// Releases only a connection this module owns; for another module's, or an unknown one, nothing
// happens. The registry forgets it before it is closed and destroyed, so no lookup can return it
// afterwards.
void TdmBase::LiberaConexao(TSQLConnection *c)
{
    const auto it = std::find_if(FConexoes.begin(), FConexoes.end(), [c](const auto &p) { return p.get() == c; });
    if (it == FConexoes.end()) return;
    TConexoes::GetInstance().Esquece(c);
    c->Close();
    FConexoes.erase(it);
}

// Finds the connection for a name, making and registering it at first use, and opens it if the
// server answers. It returns nullptr when no path is configured, and may return a closed
// connection, so a result that is not null does not mean connected.
TSQLConnection *TdmBase::GetConnection(const QString &wNomeBanco)
{
    const TVariaveis &v = Variaveis();
    if (Branco(v.CaminhoBanco))
        return nullptr;
    const QString nome = Branco(wNomeBanco) ? v.BancoDados : wNomeBanco;
    TConexoes &reg = TConexoes::GetInstance();
    TSQLConnection *c = reg.Conexao(nome);
    if (!c) {
        c = NovaConexao(nome);
        reg.Registra(nome, c);
    }
    // With no server name there is nothing to probe, and the connection is returned as it is, open
    // or not.
    if (v.ServidorBanco.isEmpty() || c->Connected())
        return c;
    // The server is probed before Open is tried. A successful open binds the data sets of every
    // module to this connection, and that closes the ones that were open.
    if (TestaConexaoServidor(v.ServidorBanco, v.PortaBanco)) {
        c->Open();
        VinculaDataSets(nome);
    }
    return c;
}

// Takes the name as given: an empty one is not turned into the main database here. The connection
// object stays registered, only closed, so GetConnection can open the same one again.
void TdmBase::DesconectaBanco(const QString &wNomeBanco)
{
    TConexoes &reg = TConexoes::GetInstance();
    if (TSQLConnection *c = reg.Conexao(wNomeBanco)) {
        c->Close();
        reg.RemoveTransacao(wNomeBanco);
    }
}

// Asks the registry, which all modules share, so a transaction begun through another module on the
// same database counts as active here too.
bool TdmBase::TransacaoAtiva(const QString &wNomeBanco) const
{
    const TDBXTransactionPtr t = TConexoes::GetInstance().Transacao(NomeOuPrincipal(wNomeBanco));
    return t && t->Ativa();
}

// Allows one registered transaction per database name and throws if one is active. The integer
// argument is not used. The registry shares the transaction with the caller, which is how later
// calls on the same name find it and join it.
TDBXTransactionPtr TdmBase::IniciaTransacao(const QString &wNomeBanco, int)
{
    const QString nome = NomeOuPrincipal(wNomeBanco);
    TConexoes &reg = TConexoes::GetInstance();
    if (TransacaoAtiva(nome))
        throw Exception(QStringLiteral("Já existe uma transação em andamento ou a última transação não foi liberada."));
    reg.RemoveTransacao(nome);  // one that ended with its connection
    TSQLConnection *c = GetConnection(nome);
    // GetConnection can hand back a closed connection when the server did not answer, so both
    // cases are refused before a transaction is begun.
    if (!c || !c->Connected())
        throw Exception(QStringLiteral("Sem conexão com o banco de dados."));
    TDBXTransactionPtr t = c->BeginTransaction();
    reg.RegistraTransacao(nome, t);
    return t;
}

// Does nothing for a null transaction, so callers can pass the one they may not have opened.
// Otherwise the caller's pointer is empty and the name free afterwards, whether the commit
// succeeded or not, except when the application is ending. A failed commit is rolled back and
// thrown as ETransacaoNaoConcluida.
void TdmBase::CommitTransacao(TDBXTransactionPtr &Transacao, const QString &wNomeBanco)
{
    if (!Transacao)
        return;
    const QString nome = NomeOuPrincipal(wNomeBanco);
    TConexoes &reg = TConexoes::GetInstance();
    try {
        // Throws inside the try on purpose of the flow: the handler below releases the pointer and
        // the name in this case too.
        if (!reg.Transacao(nome) || !Transacao->Ativa())
            throw Exception(QStringLiteral("Não existe uma transação ativa."));
        Transacao->Conexao()->Commit(Transacao);
        Transacao.reset();
        reg.RemoveTransacao(nome);
    } catch (const EAplicacaoEncerrada &) {
        throw;
    } catch (const std::exception &e) {
        // Undone and reported: a commit that did not happen must never read as done.
        try {
            if (Transacao->Ativa())
                Transacao->Conexao()->Rollback(Transacao);
        } catch (const std::exception &) {
            // the transaction is released either way; its connection may be gone
        }
        Transacao.reset();
        reg.RemoveTransacao(nome);
        Fb::TFbErrorKind kind = Fb::TFbErrorKind::Other;
        int64_t code = 0;
        if (auto *fb = dynamic_cast<const Fb::EFbError *>(&e)) {
            kind = fb->Kind();
            code = fb->ErrorCode();
        }
        // The original text is kept inside the new message, so ConexaoPerdida can still recognise
        // a lost link by its wording.
        throw ETransacaoNaoConcluida(QStringLiteral("Transação não pode ser concluída. Motivo: ") + MensagemDe(e),
                                     kind, code);
    }
}

// Reports a failure to the user and does not throw it, so it can be called from a catch block
// without hiding the first error.
void TdmBase::RollbackTransacao(TDBXTransactionPtr &Transacao, const QString &wNomeBanco)
{
    if (!Transacao)
        return;
    const QString nome = NomeOuPrincipal(wNomeBanco);
    // The caller's pointer and the registry entry are cleared before the rollback is tried. If it
    // fails, the name is already free for a new transaction.
    TDBXTransactionPtr t = std::move(Transacao);
    Transacao.reset();
    TConexoes::GetInstance().RemoveTransacao(nome);
    try {
        if (t->Ativa())
            t->Conexao()->Rollback(t);
    } catch (const std::exception &e) {
        // A connection that is gone takes its transaction with it: nothing to tell.
        if (!ConexaoPerdida(e))
            Mensagem(QStringLiteral("Transação não pode ser desfeita. Motivo: ") + MensagemDe(e),
                     QStringLiteral("Alerta"), {TBotaoMensagem::bmOK}, QLatin1Char('A'));
    }
}

// Binds the queries of every live module, not only this one's, to the connection of the name, and
// sets the hooks again. All of their queries and client data sets are closed on the way, so rows
// being read at that moment are dropped. An unregistered name leaves the queries without a
// connection.
void TdmBase::VinculaDataSets(const QString &wNomeBanco)
{
    TSQLConnection *c = TConexoes::GetInstance().Conexao(wNomeBanco);
    for (TdmBase *m : ListaModulos()) {
        for (TSQLQuery *q : m->Queries()) {
            q->Close();
            q->SetSQLConnection(c);
            // The module that made the binding holds the refresh transaction, while it lives.
            q->BeforeRefresh = [dono = this](TSQLQuery &) {
                if (Vivo(dono)) dono->IniciaTransacaoRefresh();
            };
        }
        for (TClientDataSet *cds : m->ClientDataSets()) {
            // Replaces the 100 that AdicionaConjunto set. OpenQuery changes it again only when it
            // is asked for a size of zero or more.
            cds->SetPacketRecords(-1);
            cds->Close();
            cds->AfterRefresh = [dono = this](TClientDataSet &) {
                if (Vivo(dono)) dono->FinalizaTransacaoRefresh();
            };
            // Clears the order at every open, since one set for an earlier select may name fields
            // the new one does not have.
            cds->BeforeOpen = [](TClientDataSet &ds) { ds.SetIndexFieldNames(QString()); };
        }
        for (TDataSetProvider *p : m->Providers()) {
            p->UseQuoteChar = true;
            p->FetchBlobsOnDemand = false;
            // The query's name serves as the table name for updates: the provider TABELASDSP reads
            // the query TABELAS and so reports TABELAS.
            p->OnGetTableName = [](TDataSetProvider &prov) { return prov.DataSet() ? prov.DataSet()->Name() : QString(); };
            p->OnUpdateError = &TdmBase::DSPUpdateError;
        }
    }
}

// Opens a transaction on the main database for a refresh, unless a registered one is active or the
// connection is already inside one. It is held in TransacaoRefresh and not registered, so
// TransacaoAtiva does not see it.
void TdmBase::IniciaTransacaoRefresh()
{
    const QString nome = Variaveis().BancoDados;
    if (TransacaoAtiva(nome))
        return;
    TSQLConnection *c = TConexoes::GetInstance().Conexao(nome);
    if (c && c->Connected() && !c->InTransaction())
        TransacaoRefresh = c->BeginTransaction();
}

// Ends only what IniciaTransacaoRefresh opened; a refresh that ran in a caller's transaction finds
// nothing here and leaves that one open. It ends by rollback, so the refresh keeps nothing in the
// database.
void TdmBase::FinalizaTransacaoRefresh()
{
    if (!TransacaoRefresh)
        return;
    TDBXTransactionPtr t = std::move(TransacaoRefresh);
    TransacaoRefresh.reset();
    try {
        if (t->Ativa())
            t->Conexao()->Rollback(t);
    } catch (const std::exception &e) {
        Mensagem(QStringLiteral("Transação não pode ser desfeita. Motivo: ") + MensagemDe(e), QStringLiteral("Alerta"),
                 {TBotaoMensagem::bmOK}, QLatin1Char('A'));
    }
}

// Turns a provider's update error into an exception, so that it reaches the code that applied the
// updates.
void TdmBase::DSPUpdateError(TDataSetProvider &, TDataSet &, const QString &message) { throw Exception(message); }

// --- failures shared with the table executors -------------------------------------------------

QString MensagemErro(const std::exception &e) { return MensagemDe(e); }

// Always fills both outputs: an exception that is neither of the two database types gives Other
// and 0.
void TipoErro(const std::exception &e, Fb::TFbErrorKind &kind, int64_t &code)
{
    kind = Fb::TFbErrorKind::Other;
    code = 0;
    if (auto *fb = dynamic_cast<const Fb::EFbError *>(&e)) {
        kind = fb->Kind();
        code = fb->ErrorCode();
    } else if (auto *b = dynamic_cast<const EErroBanco *>(&e)) {
        kind = b->Kind();
        code = b->ErrorCode();
    }
}

// The query methods call this first, before they touch a log or a data set. A call arriving while
// a reconnection is under way fails with its own exception and does not start a second one.
void RecusaDuranteReconexao()
{
    if (TConexoes::GetInstance().ReconexaoEmAndamento())
        throw EReconexaoEmAndamento();
}

void AvisaDesconexao()
{
    Mensagem(QStringLiteral("Este terminal foi desconectado do servidor.\r\nAs principais razões são: \r\n"
                            "* O servidor foi reiniciado;\r\n* O serviço do banco de dados foi paralisado;\r\n"
                            "* A estação de trabalho se desconectou da rede.\r\n"
                            "A aplicação tentará reconectar-se novamente."),
             QStringLiteral("Alerta"), {TBotaoMensagem::bmOK}, QLatin1Char('A'));
}

// Repeats the attempt until it returns true, asking the user after each failure; an exception
// counts as a failure like false does, except the one that ends the application. Refusing to try
// again ends the application. The other connections are checked only after the first one is back.
void ReconectaComPergunta(const std::function<bool()> &tentativa)
{
    for (;;) {
        bool conectou = false;
        try {
            conectou = tentativa();
        } catch (const EAplicacaoEncerrada &) {
            throw;
        } catch (const std::exception &) {
            // a failed attempt: the question below covers it
        }
        if (conectou) {
            RestabeleceOutrasConexoes();
            return;
        }
        if (!Mensagem(QStringLiteral("Não foi possível reconectar-se.\r\nDeseja tentar novamente? "),
                      QStringLiteral("Perda de conexão"),
                      {TBotaoMensagem::bmSim, TBotaoMensagem::bmNao, TBotaoMensagem::bmFocoSim}, QLatin1Char('A'), 15))
            EncerraAplicacao(QStringLiteral("Conexão com o servidor não restabelecida"));
    }
}

namespace {

// Whether a link that looks connected still reaches the server.
bool LigacaoViva(Fb::TFbConnection &c)
{
    // RDB$DATABASE is a system table with a single row, so this costs one short trip to the
    // server.
    try {
        c.OpenQuery(QStringLiteral("SELECT 1 FROM RDB$DATABASE"));
        return true;
    } catch (const EAplicacaoEncerrada &) {
        throw;
    } catch (const std::exception &e) {
        // An error of another sort, such as a refused permission, still came from the server, so
        // the link is alive; only a lost connection gives false.
        return !ConexaoPerdida(e);
    }
}

}  // namespace

void RestabeleceOutrasConexoes()
{
    // The second connection to the main database (look-ups of the forms), outside its transaction.
    if (TF_DMZ *z = F_DMZ(); z && z->ZConnection.Connected() && !z->TransacaoAtiva && !LigacaoViva(z->ZConnection.Fb())) {
        // The dead link still reads as connected, so it is disconnected before a new one is made.
        z->ZConnection.Disconnect();
        try {
            z->ZConnection.Connect();
        } catch (const EAplicacaoEncerrada &) {
            throw;
        } catch (const std::exception &) {
            // left closed: its next statement connects it
        }
    }
    TConexoes &reg = TConexoes::GetInstance();
    // Each name is checked apart, and a link that will not reopen stays closed without stopping
    // the rest.
    for (const QString &nome : reg.Nomes()) {
        TSQLConnection *c = reg.Conexao(nome);
        // A closed link connects at its next use; one under a caller's transaction is the caller's
        // to lose (its next statement tells it, and nothing of it may run on a new link).
        if (!c || !c->Connected() || !reg.BancoComTransacao(c).isEmpty() || LigacaoViva(c->Fb()))
            continue;
        c->Close();
        try {
            c->Open();
        } catch (const EAplicacaoEncerrada &) {
            throw;
        } catch (const std::exception &) {
            // left closed: its next statement connects it, or tells the user
        }
    }
}

namespace {

// The user told once; connection c (when known) closed and `reabre`'s connection connected again,
// asking until the server answers.
void AvisaEReconecta(TSQLConnection *c, const std::function<TSQLConnection *()> &reabre)
{
    // Covers the message, the question and every attempt, so query calls made meanwhile are
    // refused by RecusaDuranteReconexao.
    TReconexaoGuard guard;
    if (c)
        c->Close();
    AvisaDesconexao();
    ReconectaComPergunta([&reabre] {
        TSQLConnection *x = reabre();
        if (!x)
            return false;
        // GetConnection may return a connection still closed because the probe failed. Open either
        // connects it or throws, and the loop takes a throw as one more failed attempt.
        x->Open();
        return x->Connected();
    });
}

}  // namespace

// Reopens the registered connection object itself when there is one, so queries bound to it keep a
// valid pointer; GetConnection makes a new one only when the name had none.
void RecuperaConexao(TdmBase &dm, const QString &nomeBanco)
{
    const QString nome = NomeOuPrincipal(nomeBanco);
    TSQLConnection *c = TConexoes::GetInstance().Conexao(nome);
    AvisaEReconecta(c, [&dm, c, nome] { return c ? c : dm.GetConnection(nome); });
}

namespace {

// The server's number of the attachment behind c; 0 when it cannot be read.
int64_t NumeroDaConexao(TSQLConnection &c)
{
    // An error is not reported here: it becomes 0, and GravaUmaVezComReconexao then goes without
    // the wait and the check after a reconnection.
    try {
        const Fb::TFbResult r = c.Fb().OpenQuery(QStringLiteral("SELECT CURRENT_CONNECTION FROM RDB$DATABASE"));
        return r.Rows.empty() || r.Rows[0].empty() ? 0 : r.Rows[0][0].AsInt64();
    } catch (const std::exception &) {
        return 0;
    }
}

// Until the server has ended attachment `numero` (its transaction committed or undone), for as long
// as a lock is waited for: one still there by then has no commit on its way.
void AguardaFimDaConexao(TSQLConnection &c, int64_t numero)
{
    // The count is 1 while the attachment exists and 0 once it has gone. It is asked every 20 ms
    // for about 10 seconds: an attachment that ends after 50 ms is noticed around the fourth
    // query. The time limit is tested after a query, so at least one is made.
    const QString sql = QStringLiteral("SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = %1").arg(numero);
    QDeadlineTimer prazo(std::chrono::seconds(10));
    for (;;) {
        const Fb::TFbResult r = c.Fb().OpenQuery(sql);
        if (r.Rows.empty() || r.Rows[0][0].AsInt64() == 0 || prazo.hasExpired())
            return;
        QThread::msleep(20);
    }
}

}  // namespace

// Runs trabalho in a transaction of its own and repeats it after a lost link. So trabalho may run
// more than once and must start afresh each time, while gravado must tell from the database
// whether the work is already there.
void GravaUmaVezComReconexao(TdmBase &dm, const QString &nomeBanco, const std::function<void()> &trabalho,
                             const std::function<bool()> &gravado)
{
    const QString nome = NomeOuPrincipal(nomeBanco);
    // Inside a caller's transaction the work runs once and its errors go straight out, since the
    // commit, and any repetition, belong to the caller.
    if (dm.TransacaoAtiva(nome)) {
        trabalho();
        return;
    }
    for (;;) {
        TDBXTransactionPtr t;
        int64_t numero = 0;
        try {
            t = dm.IniciaTransacao(nome, 0);
            numero = NumeroDaConexao(*t->Conexao());
            trabalho();
            dm.CommitTransacao(t, nome);
            return;
        } catch (const EAplicacaoEncerrada &) {
            throw;
        } catch (const std::exception &e) {
            // CommitTransacao empties t when it fails, so this rolls back only when the work
            // itself failed.
            if (t)
                dm.RollbackTransacao(t, nome);
            if (!ConexaoPerdida(e))
                throw;
        }
        RecuperaConexao(dm, nome);
        // The commit may have reached the server before the link went: written once, never twice.
        if (numero > 0 && gravado) {
            TSQLConnection *c = TConexoes::GetInstance().Conexao(nome);
            if (c && c->Connected())
                AguardaFimDaConexao(*c, numero);
            // If the commit was done and only its answer was lost, gravado finds the data and the
            // loop ends. If the link broke during the work, the transaction was undone, gravado
            // gives false and the work runs again. Asking before the old attachment has ended
            // could miss a commit still in progress.
            if (gravado())
                return;
        }
    }
}

// Never returns normally. The name is freed and the connection closed before the throw, so that
// the next statement starts on a new link, outside the lost transaction.
void PerdeTransacaoDoChamador(const QString &nomeBanco, TSQLConnection *c, const QString &detalhe)
{
    TConexoes::GetInstance().RemoveTransacao(nomeBanco);
    if (c)
        c->Close();
    throw EConexaoPerdida(detalhe);
}

// --- query API --------------------------------------------------------------------------------

namespace {

// The statement of a call as it stood when the call started; a retry runs this copy.
struct TComando {
    QString Texto;
    Fb::TFbParams Params;
};

// Takes the shared SQL text when told to, or when there is no query to read from, and then without
// parameters; otherwise it copies the query's own text and parameters. The copy matters because
// the shared text can be rewritten before a retry.
TComando Captura(const TSQLQuery *q, bool SQLFuncoes)
{
    if (SQLFuncoes || !q)
        return {TextoComandoSQL(), {}};
    return {q->Text(), q->Params()};
}

// Puts the statement into the query. The shared SQL text carries no parameters: it goes to the
// server as written, so that a colon in it (a procedure's variables) is never taken for a marker.
class TComandoNaQuery {
public:
    // Remembers ParamCheck before changing anything. The parameters are assigned after the text,
    // so the captured values are the ones the statement runs with.
    TComandoNaQuery(TSQLQuery &q, const TComando &cmd, bool SQLFuncoes) : FQuery(q), FParamCheck(q.ParamCheck())
    {
        q.SetText(cmd.Texto);
        q.Params() = cmd.Params;
        if (SQLFuncoes)
            q.SetParamCheck(false);
    }
    // Puts ParamCheck back even when the statement throws, or the query would ignore the markers
    // of its own statements later. The text and parameters stay as the call left them.
    ~TComandoNaQuery() { FQuery.SetParamCheck(FParamCheck); }
    TComandoNaQuery(const TComandoNaQuery &) = delete;
    TComandoNaQuery &operator=(const TComandoNaQuery &) = delete;

private:
    TSQLQuery &FQuery;
    bool FParamCheck;
};

// Falha builds this line for statements and for opens alike, so a select that failed also reads
// "Erro no EXECSQL" in the log.
QString LinhaErroQuery(const QString &componente, const QString &mensagem)
{
    const TVariaveis &v = Variaveis();
    return DataHoraLog() + QLatin1Char(' ') + v.Terminal + QLatin1Char(' ') + v.NomeUsuario + QLatin1Char(' ') +
           ServicosUsuario().NomeFormularioAtivo() + QStringLiteral(" : ") + componente +
           QStringLiteral("  Erro no EXECSQL: ") + mensagem;
}

}  // namespace

// Returning means the link is back and the caller should run its statement again; every other
// outcome is an exception. The kind and code of the original error are copied into the new one, so
// callers can still tell errors apart.
void ConcluiFalha(const std::exception &e, bool perdida, bool doChamador, const QString &nome, TSQLConnection *c,
                  const QString &msg, const QString &texto, const std::function<TSQLConnection *()> &reabre)
{
    if (perdida) {
        // What the caller's transaction did is gone: running this statement alone now would
        // write half of the work.
        if (doChamador)
            PerdeTransacaoDoChamador(nome, c, msg);
        // Reached only when no caller's transaction was involved, because PerdeTransacaoDoChamador
        // throws.
        AvisaEReconecta(c, reabre);
        return;
    }
    BipeErro();
    Fb::TFbErrorKind kind;
    int64_t code;
    TipoErro(e, kind, code);
    throw EErroBanco(texto, kind, code);
}

// The attempts of ExecQuery and OpenQuery and their failure handling.
class TExecucaoQuery {
public:
    // Returns when the call is to run again.
    static void Falha(TdmBase &dm, const std::exception &e, TDBXTransactionPtr &propria, bool doChamador,
                      const QString &nome, TSQLQuery *q, const TComando &cmd, const QString &prefixo)
    {
        // The call's own transaction is undone first, which frees the name in the registry; a
        // retry could not begin a new one otherwise.
        if (propria)
            dm.RollbackTransacao(propria, nome);
        const QString msg = MensagemDe(e);
        const QString componente = q ? q->Name() : QString();
        // Written for every failed attempt, including those that a retry then makes good.
        GravaLogErro(LinhaErroQuery(componente, msg), cmd.Texto);
        const bool perdida = ConexaoPerdida(e, true);
        // The connection is needed only for a lost link. The one the query actually used comes
        // first, and the registry's is taken where the query has none.
        TSQLConnection *c = !perdida ? nullptr
                            : q && q->SQLConnection() ? q->SQLConnection()
                                                      : TConexoes::GetInstance().Conexao(nome);
        ConcluiFalha(e, perdida, doChamador, nome, c, msg,
                     prefixo + componente + QStringLiteral("\r\n") + QStringLiteral("Excessão: ") + msg,
                     [&dm, c, nome] { return c ? c : dm.GetConnection(nome); });
    }

    // Runs the call until it succeeds or fails for good. Each attempt: the SQL log when the
    // statement is the shared text, `antes`, a transaction of the call's own when the caller has
    // none open (and `transacaoPropria`), `trabalho` on the database's name, the commit of the own
    // transaction.
    template <typename Antes, typename Trabalho>
    static void Tentativas(TdmBase &dm, const TComando &cmd, const QString &wNomeBanco, bool SQLFuncoes,
                           bool transacaoPropria, TSQLQuery *q, const QString &prefixo, Antes &&antes,
                           Trabalho &&trabalho)
    {
        for (;;) {
            if (SQLFuncoes)
                GravaLogSQL(cmd.Texto);
            antes();
            // Starts empty on each pass, so a retry never sees the transaction of the attempt
            // before.
            TDBXTransactionPtr propria;
            bool doChamador = false;
            const QString nome = NomeOuPrincipal(wNomeBanco);
            try {
                // Three cases: with a caller's transaction active the statement joins it and
                // nothing is committed here; with none and transacaoPropria one is opened and
                // committed below; with none and no transacaoPropria the statement runs with
                // neither.
                if (!dm.TransacaoAtiva(nome)) {
                    if (transacaoPropria)
                        propria = dm.IniciaTransacao(nome, 0);
                } else {
                    doChamador = true;
                }
                trabalho(nome);
                if (propria)
                    dm.CommitTransacao(propria, nome);
                return;
            } catch (const EAplicacaoEncerrada &) {
                throw;
            } catch (const std::exception &e) {
                // Coming back from here means the connection was restored, and the loop makes
                // another attempt; an error that cannot be repaired leaves as an exception.
                Falha(dm, e, propria, doChamador, nome, q, cmd, prefixo);
            }
        }
    }
};

// Runs a statement that returns no rows and leaves the number of rows affected in LinhasAfetadas.
// That number is set to 0 before each attempt, so after a failure it does not show the count of an
// earlier statement.
void TdmBase::ExecQuery(TSQLQuery &aQuery, const QString &wNomeBanco, bool SQLFuncoes)
{
    RecusaDuranteReconexao();
    const TComando cmd = Captura(&aQuery, SQLFuncoes);
    TVariaveis &v = Variaveis();
    TExecucaoQuery::Tentativas(
        *this, cmd, wNomeBanco, SQLFuncoes, true, &aQuery, QStringLiteral("Erro ao executar Query: "),
        [&v] { v.LinhasAfetadas = 0; },
        [&](const QString &nome) {
            aQuery.Close();
            // The main database's name has already replaced an empty one in nome, so the query's
            // own connection is kept only where that name is blank as well. In other cases the
            // query is moved to the connection of nome.
            if (!(aQuery.SQLConnection() && Branco(nome)))
                aQuery.SetSQLConnection(GetConnection(nome));
            TComandoNaQuery texto(aQuery, cmd, SQLFuncoes);
            // The shared text was already logged by Tentativas; logging it here too would enter it
            // twice.
            if (!SQLFuncoes)
                GravaLogSQL(cmd.Texto);
            v.LinhasAfetadas = aQuery.ExecSQL();
        });
}

// Opens a query and, when given, the client data set that reads from it. Without a query nothing
// is opened, though the attempt still goes through the same log and transaction steps.
void TdmBase::OpenQuery(TSQLQuery *aQuery, TClientDataSet *aClientDataSet, bool HabilitaTransacao,
                        const QString &wNomeBanco, bool SQLFuncoes, int iPacketRecords)
{
    RecusaDuranteReconexao();
    const TComando cmd = Captura(aQuery, SQLFuncoes);
    int pacote = -1;
    TExecucaoQuery::Tentativas(
        *this, cmd, wNomeBanco, SQLFuncoes, HabilitaTransacao, aQuery, QStringLiteral("Erro ao abrir Query: "),
        // The packet size asked for applies to the first attempt only.
        [&] { pacote = std::exchange(iPacketRecords, -1); },
        [&](const QString &nome) {
            if (!aQuery)
                return;
            aQuery->Close();
            if (!(aQuery->SQLConnection() && Branco(nome)))
                aQuery->SetSQLConnection(GetConnection(nome));
            if (aClientDataSet) {
                // Edits not yet applied are thrown away here: the rows are about to be replaced by
                // those of the new select.
                if (aClientDataSet->Active() && aClientDataSet->UpdatesPending())
                    aClientDataSet->CancelUpdates();
                aClientDataSet->Close();
                // A call asking for 50 sets 50 on the first attempt; on a retry pacote is -1 and
                // the size left by the reconnection stands.
                if (pacote >= 0)
                    aClientDataSet->SetPacketRecords(pacote);
            }
            TComandoNaQuery texto(*aQuery, cmd, SQLFuncoes);
            if (!SQLFuncoes)
                GravaLogSQL(cmd.Texto);
            // The query opens first because the client data set fetches its rows through it.
            aQuery->Open();
            if (aClientDataSet)
                aClientDataSet->Open();
        });
}

// Works like the other OpenQuery, but the statement goes into the inner query while opening and
// closing go through the outer data set. The last integer is not used.
void TdmBase::OpenQuery(TSimpleDataSet &aQuery, bool HabilitaTransacao, const QString &wNomeBanco, bool SQLFuncoes,
                        int)
{
    RecusaDuranteReconexao();
    TSQLQuery &q = aQuery.InternalQuery();
    const TComando cmd = Captura(&q, SQLFuncoes);
    TExecucaoQuery::Tentativas(
        *this, cmd, wNomeBanco, SQLFuncoes, HabilitaTransacao, &q, QStringLiteral("Erro ao abrir Query: "), [] {},
        [&](const QString &nome) {
            aQuery.Close();
            if (!(aQuery.Connection() && Branco(nome)))
                aQuery.SetConnection(GetConnection(nome));
            TComandoNaQuery texto(q, cmd, SQLFuncoes);
            if (!SQLFuncoes)
                GravaLogSQL(cmd.Texto);
            aQuery.Open();
        });
}

// Builds a select in the shared SQL text, opens it in the set named after the table and returns
// the number of rows held. The arguments "ITEM", "" and "ID = 5" give SELECT * FROM ITEM WHERE ID
// = 5, so WInstrucao comes without the word WHERE. The result is 0 also when this module has no
// client data set for the table.
int TdmBase::SelecionaDados(const QString &WTabela, const QString &WCampos, const QString &WInstrucao,
                            const QString &wNomeBanco)
{
    RecusaDuranteReconexao();
    const QString campos = Branco(WCampos) ? QStringLiteral("*") : WCampos;
    const QString nome = NomeOuPrincipal(wNomeBanco);
    for (;;) {
        TDBXTransactionPtr propria;
        // Once this transaction is open, OpenQuery sees it as the caller's. A lost link therefore
        // comes back as EConexaoPerdida, and the retry has to be made here.
        if (!TransacaoAtiva(nome))
            propria = IniciaTransacao(nome, 0);
        try {
            // The shared text is built again on each pass, since another statement may have used
            // it during the reconnection.
            LimpaComandoSQL();
            AdicionaComandoSQL(QStringLiteral("SELECT ") + campos);
            AdicionaComandoSQL(QStringLiteral("FROM ") + WTabela);
            if (!Branco(WInstrucao))
                AdicionaComandoSQL(QStringLiteral("WHERE ") + WInstrucao);
            OpenQuery(FindQuery(WTabela), FindClientDataSet(WTabela + QStringLiteral("CDS")), true, nome, true, -1);
        } catch (const EConexaoPerdida &) {
            // Only this select ran in the transaction lost: connect again and run it again.
            if (!propria)
                throw;
            // The registry entry is already gone and the connection closed, so only this pointer
            // is left to drop; that is also why no connection is passed on the next line.
            propria.reset();
            AvisaEReconecta(nullptr, [this, nome] { return GetConnection(nome); });
            continue;
        } catch (...) {
            try {
                // Ends the select's own transaction so the name does not stay taken; with a
                // caller's transaction propria is null and this does nothing.
                CommitTransacao(propria, nome);
            } catch (const std::exception &) {
                // the first error is the one to report
            }
            throw;
        }
        CommitTransacao(propria, nome);
        break;
    }
    const TClientDataSet *cds = FindClientDataSet(WTabela + QStringLiteral("CDS"));
    return cds ? cds->RecordCount() : 0;
}

// Runs the shared SQL text and returns its rows as a result detached from the query. A select that
// reads only system tables, with no transaction active, goes through the connection's Sondagem;
// the rest is opened in the usual way, copied and closed.
Fb::TFbResult TdmBase::AbreQueryLinhas(TSQLQuery &aQuery, const QString &wNomeBanco)
{
    RecusaDuranteReconexao();
    const TComando cmd = Captura(&aQuery, true);
    const QString nome = NomeOuPrincipal(wNomeBanco);
    // With a transaction active even a catalogue select takes the usual way, so that it runs
    // inside that transaction.
    if (!LeSoCatalogo(cmd.Texto) || TransacaoAtiva(nome)) {
        OpenQuery(&aQuery, nullptr, true, wNomeBanco, true, -1);
        Fb::TFbResult r = LinhasDoDataSet(aQuery);
        aQuery.Close();
        return r;
    }
    for (;;) {
        GravaLogSQL(cmd.Texto);
        // Stays null: this way opens no transaction of its own, and Falha only needs something to
        // receive.
        TDBXTransactionPtr nenhuma;
        try {
            aQuery.Close();
            if (!(aQuery.SQLConnection() && Branco(nome)))
                aQuery.SetSQLConnection(GetConnection(nome));
            TSQLConnection *c = aQuery.SQLConnection();
            if (!c)
                throw Exception(QStringLiteral("%1: SQLConnection property not set").arg(aQuery.Name()));
            return c->Sondagem().Query(cmd.Texto);
        } catch (const EAplicacaoEncerrada &) {
            throw;
        } catch (const std::exception &e) {
            TExecucaoQuery::Falha(*this, e, nenhuma, false, nome, &aQuery, cmd, QStringLiteral("Erro ao abrir Query: "));
        }
    }
}

// --- catalogue selects ------------------------------------------------------------------------

bool LeSoCatalogo(const QString &sql)
{
    // Literals blanked out, so that only the statement's own words are read.
    QString t;
    t.reserve(sql.size());
    bool literal = false;
    for (const QChar c : sql) {
        // A doubled quote inside a literal switches the state twice and so stays inside: in 'A''B'
        // neither letter is read. A literal still open at the end makes the statement refused.
        if (c == QLatin1Char('\'')) {
            literal = !literal;
            t += QLatin1Char(' ');
        } else {
            t += literal ? QChar(QLatin1Char(' ')) : c.toUpper();
        }
    }
    // Markers, quoted names (a user table may hide behind one) and anything but a select: no.
    if (literal || t.contains(QLatin1Char(':')) || t.contains(QLatin1Char('"')) || t.contains(QLatin1Char('?')))
        return false;
    static const QRegularExpression select(QStringLiteral("^\\s*SELECT\\b"));
    if (!select.match(t).hasMatch())
        return false;
    static const QRegularExpression from(QStringLiteral("\\bFROM\\b"));
    // The list of sources runs from FROM to the first of these words or a closing bracket, or to
    // the end of the text when none follows.
    static const QRegularExpression fim(
        QStringLiteral("\\b(WHERE|GROUP|HAVING|ORDER|UNION|ROWS|PLAN|FOR|WITH)\\b|\\)"));
    static const QRegularExpression separa(QStringLiteral(",|\\bJOIN\\b"));
    // Only the start of a source is tested, so an alias or a trailing LEFT does not matter:
    // "RDB$FIELDS F LEFT" passes.
    static const QRegularExpression sistema(QStringLiteral("^(RDB|MON)\\$[A-Z0-9_$]*(\\s|$)"));
    bool algum = false;
    // Looks at each FROM, those of inner selects included, and one source outside the system
    // tables refuses the statement. "FROM RDB$RELATIONS R JOIN ITEM I ON ..." splits into
    // "RDB$RELATIONS R", which passes, and "ITEM I ON ...", which does not. Forms it cannot read,
    // such as FROM followed by a bracket, are refused too and simply take the usual way.
    for (auto it = from.globalMatch(t); it.hasNext();) {
        const auto m = it.next();
        const qsizetype inicio = m.capturedEnd();
        const auto f = fim.match(t, inicio);
        const QString fontes = t.mid(inicio, f.hasMatch() ? f.capturedStart() - inicio : -1);
        for (const QString &fonte : fontes.split(separa)) {
            const QString nome = fonte.trimmed();
            if (!sistema.match(nome).hasMatch())
                return false;
        }
        algum = true;
    }
    // A select with no FROM at all gives false.
    return algum;
}

// Copies the rows of an open data set, from the first to the last, leaving it at its end. A closed
// one gives a result with neither rows nor columns.
Fb::TFbResult LinhasDoDataSet(TDataSet &ds)
{
    Fb::TFbResult r;
    if (!ds.Active())
        return r;
    const int n = ds.FieldCount();
    for (int i = 0; i < n; ++i) {
        Fb::TFbColumn c;
        c.Name = ds.Fields(i).FieldName();
        r.Columns.push_back(c);
    }
    for (ds.First(); !ds.Eof(); ds.Next()) {
        Fb::TFbRow row;
        row.reserve(size_t(n));
        for (int i = 0; i < n; ++i) {
            const TField &f = ds.Fields(i);
            if (f.IsNull()) {
                // A null still takes its place in the row, so values and columns keep the same
                // index.
                row.emplace_back();
                continue;
            }
            switch (f.DataType()) {
            case TFieldType::ftInteger:
            case TFieldType::ftLargeint: row.push_back(Fb::TFbValue::FromInt(f.AsLargeInt())); break;
            case TFieldType::ftFloat: row.push_back(Fb::TFbValue::FromDouble(f.AsFloat())); break;
            case TFieldType::ftCurrency: row.push_back(Fb::TFbValue::FromCurrency(f.AsCurrency())); break;
            case TFieldType::ftFMTBcd: {
                // Passed on as a whole number with its scale and not through a double, which could
                // change the last digits.
                const TBcd b = f.AsBcd();
                row.push_back(Fb::TFbValue::FromInt(b.Value, b.Scale));
                break;
            }
            case TFieldType::ftDate: row.push_back(Fb::TFbValue::FromDate(f.AsDateTime())); break;
            case TFieldType::ftTime: row.push_back(Fb::TFbValue::FromTime(f.AsDateTime())); break;
            case TFieldType::ftDateTime: row.push_back(Fb::TFbValue::FromTimestamp(f.AsDateTime())); break;
            case TFieldType::ftBoolean: row.push_back(Fb::TFbValue::FromBool(f.AsBoolean())); break;
            case TFieldType::ftBlob: row.push_back(Fb::TFbValue::FromBytes(f.AsBytes())); break;
            case TFieldType::ftString:
            case TFieldType::ftMemo:
            case TFieldType::ftUnknown: row.push_back(Fb::TFbValue::FromString(f.AsString())); break;
            }
            // A column takes its kind from its first value that is not null: with NULL and then 7,
            // the second row decides. A column with nothing but nulls keeps the kind Null.
            if (r.Columns[size_t(i)].Kind == Fb::TFbValueKind::Null)
                r.Columns[size_t(i)].Kind = row.back().Kind();
        }
        r.Rows.push_back(std::move(row));
    }
    return r;
}
