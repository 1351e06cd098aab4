/*
 * Brings rows from a Firebird database into memory and sends edits back. A client data set reaches
 * its query through a provider, and the query reaches the server through its connection, which
 * queries and updates open on demand. These links are plain pointers that own nothing, so
 * provider, query and connection must be set before the data set opens and must outlive its use. A
 * transaction object belongs to the caller; the connection keeps a weak reference, through which
 * it marks the object as ended.
 */
#include "uComponentesDB.h"

#include "Ds.Firebird.h"
#include "U_FUNCOES.h"
#include "uAjustesBanco.h"
#include "uArquivoAberto.h"

// --- TSQLConnection ---------------------------------------------------------------------------

TSQLConnection::TSQLConnection(QString nomeBanco, TdmBase *owner) : FNomeBanco(std::move(nomeBanco)), FOwner(owner) {}

TSQLConnection::~TSQLConnection() { Encerra(); }

QString TSQLConnection::Param(const QString &name) const
{
    // The first line with the name wins, and its value runs untrimmed from the first equals sign:
    // "Database=a=b" gives "a=b". A line without a name is skipped, and a missing name reads like
    // an empty value.
    for (const QString &line : FParams) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq > 0 && line.left(eq).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1);
    }
    return {};
}

QString TSQLConnection::TextoConexao() const
{
    const QString database = Param(QStringLiteral("Database"));
    // Never the embedded engine: a location without a host goes to the server on this machine.
    if (DerivaLocalBanco(database).TemServidor)
        return database;
    return QStringLiteral("127.0.0.1:") + database;
}

bool TSQLConnection::Connected() const { return FFb.Connected(); }

void TSQLConnection::Open()
{
    if (FFb.Connected())
        return;
    Fb::TFbConnectOptions o;
    o.Database = TextoConexao();
    o.UserName = Param(QStringLiteral("User_name"));
    o.Password = AjustesBanco().SenhaAdministrador;
    o.CharacterSet = Param(QStringLiteral("ServerCharSet"));
    FFb.SetOptions(o);
    AntesDeAnexar(o.Database);
    FFb.Open();
    if (!ConfereAnexoDefinido())
        return;
    // A start that creates or finishes databases: nothing goes through an attachment to another file.
    try {
        ConfereAnexo(o.Database, LeArquivoAberto(FFb));
    } catch (...) {
        // Left open, the attachment would make the next Open return at once and skip this check.
        FFb.Close();
        throw;
    }
}

void TSQLConnection::Encerra()
{
    // The caller may still hold the object after the connection is closed or destroyed; clearing
    // the flag makes its Ativa() false.
    if (auto t = FTransacao.lock())
        t->FAtiva = false;
    FTransacao.reset();
}

void TSQLConnection::Close()
{
    Encerra();
    FFb.Close();
}

TDBXTransactionPtr TSQLConnection::BeginTransaction()
{
    FFb.StartTransaction();
    auto t = std::make_shared<TDBXTransaction>(this);
    FTransacao = t;
    return t;
}

void TSQLConnection::Commit(const TDBXTransactionPtr &t)
{
    // Refuses a null or ended transaction, one of another connection, and one that is not the
    // connection's latest.
    if (!t || !t->Ativa() || t->Conexao() != this || FTransacao.lock() != t)
        throw Exception(QStringLiteral("Não existe uma transação ativa."));
    FFb.Commit();
    // Reached after a successful commit alone, so a failed one can still be passed to Rollback.
    Encerra();
}

void TSQLConnection::Rollback(const TDBXTransactionPtr &t)
{
    // Returns quietly where Commit raises, so cleanup code may call this after a commit or a
    // close.
    if (!t || !t->Ativa() || t->Conexao() != this || FTransacao.lock() != t)
        return;
    try {
        FFb.Rollback();
    } catch (...) {
        Encerra();
        throw;
    }
    Encerra();
}

bool TSQLConnection::InTransaction() const { return FFb.InTransaction(); }

Fb::TFbProbeRun &TSQLConnection::Sondagem()
{
    Open();
    // Built once and then reused for the connection's lifetime.
    if (!FSondagem)
        FSondagem = std::make_unique<Fb::TFbProbeRun>(FFb);
    return *FSondagem;
}

// --- TSQLQuery --------------------------------------------------------------------------------

QString TSQLQuery::Text() const { return FSQL.join(QStringLiteral("\r\n")); }

void TSQLQuery::SetText(const QString &text)
{
    FSQL.clear();
    // Without this, split would give one empty line instead of none.
    if (text.isEmpty())
        return;
    QString t = text;
    // Both line endings split alike; since Text() joins with carriage return and line feed, "a\nb"
    // comes back as "a\r\nb".
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    FSQL = t.split(QLatin1Char('\n'));
}

void TSQLQuery::SetSQLConnection(TSQLConnection *c)
{
    Close();
    FConexao = c;
}

TSQLConnection &TSQLQuery::ConexaoAberta()
{
    if (!FConexao)
        throw Exception(QStringLiteral("%1: SQLConnection property not set").arg(FName));
    FConexao->Open();
    return *FConexao;
}

namespace {

// The text with every colon outside quotes doubled, which the parameter scanner reads back as a
// plain colon: the statement reaches the server as written.
QString SemMarcadores(const QString &sql)
{
    QString out;
    out.reserve(sql.size() + 8);
    QChar aspa;
    for (const QChar c : sql) {
        if (!aspa.isNull()) {
            // A doubled quote inside a literal closes and reopens it at once, so the state stays
            // right. Example: ':a' || :b becomes ':a' || ::b.
            if (c == aspa) aspa = QChar();
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`')) {
            aspa = c;
        } else if (c == QLatin1Char(':')) {
            out += c;
        }
        out += c;
    }
    return out;
}

}  // namespace

void TSQLQuery::Open()
{
    TSQLConnection &c = ConexaoAberta();
    if (FParamCheck)
        TDataSetFb::Open(*this, c.Fb(), Text(), FParams);
    else
        TDataSetFb::Open(*this, c.Fb(), SemMarcadores(Text()));
}

int64_t TSQLQuery::ExecSQL()
{
    Close();
    // Cleared before the connection opens, so a failure does not leave the previous statement's
    // count behind.
    FRowsAffected = 0;
    TSQLConnection &c = ConexaoAberta();
    Fb::TFbStatement st(c.Fb(), Text(), FParamCheck);
    FRowsAffected = st.Execute(FParams);
    return FRowsAffected;
}

// --- TDataSetProvider -------------------------------------------------------------------------

QString TDataSetProvider::TableName()
{
    if (OnGetTableName)
        return OnGetTableName(*this);
    return FDataSet ? FDataSet->Name() : QString();
}

// --- TClientDataSet ---------------------------------------------------------------------------

void TClientDataSet::SetProvider(TDataSetProvider *p)
{
    FProvider = p;
    FProviderName = p ? p->Name() : QString();
}

void TClientDataSet::Carrega()
{
    TSQLQuery *q = FProvider->DataSet();
    CloneCursor(*q, true);
    SetUpdateTableName(FProvider->TableName());
    SetQuoteIdentifiers(FProvider->UseQuoteChar);
}

void TClientDataSet::Open()
{
    if (Active())
        return;
    // Runs before the provider is checked, so the handler can still set it.
    if (BeforeOpen)
        BeforeOpen(*this);
    if (!FProvider || !FProvider->DataSet())
        throw Exception(QStringLiteral("%1: Missing data provider or data packet.").arg(FName));
    TSQLQuery *q = FProvider->DataSet();
    // A query the caller had already opened is read as it stands and left open; one opened here is
    // closed again, also when loading fails.
    const bool abriu = !q->Active();
    if (abriu)
        q->Open();
    try {
        Carrega();
    } catch (...) {
        if (abriu) q->Close();
        throw;
    }
    if (abriu)
        q->Close();
}

void TClientDataSet::Refresh()
{
    if (!FProvider || !FProvider->DataSet())
        throw Exception(QStringLiteral("%1: Missing data provider or data packet.").arg(FName));
    // Loading replaces the rows held, and edits not yet applied would be lost with them.
    if (UpdatesPending())
        throw Exception(QStringLiteral("Must apply updates before refreshing data."));
    TSQLQuery *q = FProvider->DataSet();
    // Comes before the query runs, so changes the handler makes to its text or parameters take
    // effect in this refresh.
    if (q->BeforeRefresh)
        q->BeforeRefresh(*q);
    const bool estavaAberta = q->Active();
    q->Open();
    Carrega();
    if (!estavaAberta)
        q->Close();
    if (AfterRefresh)
        AfterRefresh(*this);
}

int TClientDataSet::ApplyUpdates(int maxErrors)
{
    if (!FProvider || !FProvider->DataSet() || !FProvider->DataSet()->SQLConnection())
        throw Exception(QStringLiteral("%1: Missing data provider or data packet.").arg(FName));
    TSQLConnection &c = *FProvider->DataSet()->SQLConnection();
    c.Open();
    // Asked again here because the provider's table handler or quoting may have changed since the
    // rows were loaded.
    SetUpdateTableName(FProvider->TableName());
    SetQuoteIdentifiers(FProvider->UseQuoteChar);
    TFbUpdateExecutor executor(c.Fb());
    const int falhas = TDataSet::ApplyUpdates(executor, maxErrors);
    // The handler is called once with the first message, even when three rows failed; if it
    // raises, the count is not returned.
    if (falhas > 0 && FProvider->OnUpdateError)
        FProvider->OnUpdateError(*FProvider, *this, UpdateErrors().value(0));
    return falhas;
}

// --- TSimpleDataSet ---------------------------------------------------------------------------

TSimpleDataSet::TSimpleDataSet(QString name)
    : TClientDataSet(name), FQuery(name + QStringLiteral("Query")), FProvider(name + QStringLiteral("DSP"), &FQuery)
{
    // Done in the body because the base class is constructed before the provider member, whose
    // name SetProvider reads.
    SetProvider(&FProvider);
}
