#pragma once
// The data-access components of the mail program's data modules: the connection of one database
// name, its transaction, the SQL query, the provider that feeds a client data set, and the client
// data sets that hold rows for readers and grids. Main thread only.
#include "Ds.DataSet.h"
#include "Fb.Connection.h"
#include "Fb.Params.h"
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class TdmBase;
class TSQLConnection;

// A transaction that the layer started on a connection. It stays valid as an object after it ends;
// Ativa() tells whether it is still open on the server.
class TDBXTransaction {
public:
    explicit TDBXTransaction(TSQLConnection *conexao) : FConexao(conexao) {}
    TSQLConnection *Conexao() const { return FConexao; }
    bool Ativa() const { return FAtiva && FConexao != nullptr; }

private:
    friend class TSQLConnection;
    TSQLConnection *FConexao;
    bool FAtiva = true;
};
using TDBXTransactionPtr = std::shared_ptr<TDBXTransaction>;

// The connection of one database name to the Firebird server. Always through the server: a location
// without a host goes to 127.0.0.1.
class TSQLConnection {
public:
    TSQLConnection(QString nomeBanco, TdmBase *owner);
    ~TSQLConnection();
    TSQLConnection(const TSQLConnection &) = delete;
    TSQLConnection &operator=(const TSQLConnection &) = delete;

    const QString &NomeBanco() const { return FNomeBanco; }
    TdmBase *Owner() const { return FOwner; }

    QString DriverName = QStringLiteral("Firebird");
    bool KeepConnection = true;
    bool LoginPrompt = false;
    // "Name=Value" lines: Database, Rolename, User_name, SQLDialect, ServerCharSet, Isolationlevel.
    // The password is not one of them: Open takes it from the settings (AjustesBanco).
    QStringList &Params() { return FParams; }
    const QStringList &Params() const { return FParams; }
    QString Param(const QString &name) const;  // value of a line, case-insensitive name
    // The connection string given to the client library ("host[/port]:path").
    QString TextoConexao() const;

    bool Connected() const;
    void Open();   // the client library's EFbError on failure
    void Close();  // rolls back an open transaction, which then is no longer active
    void SetConnected(bool v) { v ? Open() : Close(); }

    // Starts a transaction on the attachment (opened when needed).
    TDBXTransactionPtr BeginTransaction();
    void Commit(const TDBXTransactionPtr &t);    // the transaction stays active when this fails
    void Rollback(const TDBXTransactionPtr &t);  // ends it also when the rollback fails
    bool InTransaction() const;

    Fb::TFbConnection &Fb() { return FFb; }
    // The run of catalogue probes on this connection (opened first): one read-only transaction for
    // the run and each text prepared once. Only for selects that read nothing but the catalogue.
    Fb::TFbProbeRun &Sondagem();

private:
    void Encerra();  // marks the open transaction as ended
    QString FNomeBanco;
    TdmBase *FOwner;
    QStringList FParams;
    Fb::TFbConnection FFb;
    std::unique_ptr<Fb::TFbProbeRun> FSondagem;  // goes before FFb
    std::weak_ptr<TDBXTransaction> FTransacao;
};

// An SQL statement with named parameters and, after Open, its rows. Opening reads every row.
class TSQLQuery : public TDataSet {
public:
    explicit TSQLQuery(QString name) : FName(std::move(name)) {}
    const QString &Name() const { return FName; }

    QStringList &SQL() { return FSQL; }
    const QStringList &SQL() const { return FSQL; }
    QString Text() const;              // the lines joined by carriage return and line feed
    void SetText(const QString &text);  // one line per line of the text
    Fb::TFbParams &Params() { return FParams; }
    const Fb::TFbParams &Params() const { return FParams; }
    // True: ":NAME" markers are parameters. False: the text goes to the server as written.
    bool ParamCheck() const { return FParamCheck; }
    void SetParamCheck(bool v) { FParamCheck = v; }
    int MaxBlobSize = -1;

    TSQLConnection *SQLConnection() const { return FConexao; }
    void SetSQLConnection(TSQLConnection *c);  // closes the query first

    // Runs the text and loads its rows (inside the connection's open transaction, else in one of
    // its own). Raises when there is no connection.
    void Open();
    // Runs the text as a prepared statement; the rows affected, also kept in RowsAffected().
    int64_t ExecSQL();
    int64_t RowsAffected() const { return FRowsAffected; }

    // Called before a client data set fed by this query refreshes.
    std::function<void(TSQLQuery &)> BeforeRefresh;

private:
    TSQLConnection &ConexaoAberta();
    QString FName;
    QStringList FSQL;
    Fb::TFbParams FParams;
    bool FParamCheck = true;
    TSQLConnection *FConexao = nullptr;
    int64_t FRowsAffected = 0;
};

// Feeds a client data set from a query; its updates go to the table the provider names.
class TDataSetProvider {
public:
    TDataSetProvider(QString name, TSQLQuery *dataSet) : FName(std::move(name)), FDataSet(dataSet) {}
    const QString &Name() const { return FName; }
    TSQLQuery *DataSet() const { return FDataSet; }
    void SetDataSet(TSQLQuery *q) { FDataSet = q; }

    bool UseQuoteChar = true;         // quote table and field names in updates
    bool FetchBlobsOnDemand = false;  // kept for the settings; every blob is read with its row

    // The table of the updates; without a handler, the name of the query.
    std::function<QString(TDataSetProvider &)> OnGetTableName;
    // A failed update: the handler raises or returns (the failure then stays in the change log).
    std::function<void(TDataSetProvider &, TDataSet &, const QString &message)> OnUpdateError;

    QString TableName();

private:
    QString FName;
    TSQLQuery *FDataSet;
};

// The rows of a provider's query, held for reading and editing; the change log goes back through
// the provider.
class TClientDataSet : public TDataSet {
public:
    explicit TClientDataSet(QString name) : FName(std::move(name)) {}
    const QString &Name() const { return FName; }

    const QString &ProviderName() const { return FProviderName; }
    void SetProviderName(const QString &n) { FProviderName = n; }
    TDataSetProvider *Provider() const { return FProvider; }
    void SetProvider(TDataSetProvider *p);
    // Rows per fetch; every open reads all rows, so this is kept as a setting only.
    int PacketRecords() const { return FPacketRecords; }
    void SetPacketRecords(int n) { FPacketRecords = n; }

    // Opens with the rows of the provider's query: the query is opened first when closed, and then
    // closed again. Replaces the rows held before.
    void Open();
    // Runs the provider's query again and takes its rows (the query's BeforeRefresh first, this
    // set's AfterRefresh last).
    void Refresh();
    // Writes the change log to the provider's table on the query's connection; the failed rows.
    int ApplyUpdates(int maxErrors);

    std::function<void(TClientDataSet &)> BeforeOpen;
    std::function<void(TClientDataSet &)> AfterRefresh;

protected:
    virtual void Carrega();

private:
    QString FName;
    QString FProviderName;
    TDataSetProvider *FProvider = nullptr;
    int FPacketRecords = -1;
};

// A client data set with its own query and provider: set the connection and the command text, open.
class TSimpleDataSet : public TClientDataSet {
public:
    explicit TSimpleDataSet(QString name);
    TSQLQuery &InternalQuery() { return FQuery; }
    TSQLConnection *Connection() const { return FQuery.SQLConnection(); }
    void SetConnection(TSQLConnection *c) { FQuery.SetSQLConnection(c); }
    QString CommandText() const { return FQuery.Text(); }
    void SetCommandText(const QString &t) { FQuery.SetText(t); }
    Fb::TFbParams &Params() { return FQuery.Params(); }

private:
    TSQLQuery FQuery;
    TDataSetProvider FProvider;
};
