#pragma once
// The database products an engine can name, and the interfaces of a connection and its settings.
#include "Rtl.DateTime.h"
#include <QString>
#include <QStringList>
#include <memory>

namespace Fb {
class TFbConnection;
}
class TDataSet;

enum class TDBDriver { unknown, MSSQL, MSAcc, MySQL, Firebird, FirebirdEmbedded, SQLite, Interbase, Oracle, PostgreSQL };

// "Unknown", "MSSQL", ..., "PostgreSQL".
QString DBDriverToString(TDBDriver driver);
// Exact match of a name text, letter case included; anything else (and "Unknown") gives unknown.
TDBDriver StringToDBDriver(const QString &name);

class IDbEngineConfig;
using IDbEngineConfigPtr = std::shared_ptr<IDbEngineConfig>;

class IDbEngineConfig {
public:
    virtual ~IDbEngineConfig() = default;
    virtual TDBDriver Driver() = 0;
    virtual QString Host() = 0;
    virtual int Port() = 0;
    virtual QString Database() = 0;
    virtual QString CharSet() = 0;
    virtual QString User() = 0;
    virtual QString Password() = 0;
    virtual bool SaveTrace() = 0;
    virtual QString VendorHome() = 0;
    virtual QString VendorLib() = 0;
    virtual bool BuildDatabase() = 0;

    virtual IDbEngineConfig &Driver(TDBDriver value) = 0;
    virtual IDbEngineConfig &Host(const QString &value) = 0;
    virtual IDbEngineConfig &Port(int value) = 0;
    virtual IDbEngineConfig &Database(const QString &value) = 0;
    virtual IDbEngineConfig &CharSet(const QString &value) = 0;
    virtual IDbEngineConfig &User(const QString &value) = 0;
    virtual IDbEngineConfig &Password(const QString &value) = 0;
    virtual IDbEngineConfig &SaveTrace(bool value) = 0;
    virtual IDbEngineConfig &VendorHome(const QString &value) = 0;
    virtual IDbEngineConfig &VendorLib(const QString &value) = 0;
    virtual IDbEngineConfig &BuildDatabase(bool value) = 0;

    virtual QString FileName() = 0;
};

// The connection object an engine works through.
using TConnectionComponent = Fb::TFbConnection;

class IDbEngine {
public:
    virtual ~IDbEngine() = default;
    virtual TConnectionComponent *ConnectionComponent() = 0;
    virtual void Connect() = 0;
    virtual void Disconnect() = 0;
    virtual int ExecSQL(const QString &ASQL) = 0;
    // Replaces *AResultDataSet with the rows of a statement that returns some (nullptr otherwise).
    virtual int ExceSQL(const QString &ASQL, std::unique_ptr<TDataSet> &AResultDataSet) = 0;
    virtual int OpenSQL(const QString &ASQL, std::unique_ptr<TDataSet> &AResultDataSet) = 0;
    virtual int OpenSQL(const QString &ASQL, std::unique_ptr<TDataSet> &AResultDataSet, int APage, int ARowsPerPage) = 0;
    virtual void StartTx() = 0;
    virtual void CommitTX() = 0;
    virtual void RollbackTx() = 0;
    virtual bool InTransaction() = 0;
    virtual bool IsConnected() = 0;
    virtual int RowsAffected() = 0;
    virtual void InjectConnection(TConnectionComponent *AConn, void *ATransactionObject) = 0;
    virtual TDBDriver DbDriver() = 0;
};
using IDbEnginePtr = std::shared_ptr<IDbEngine>;
