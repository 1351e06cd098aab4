#pragma once
// The engine over the Firebird layer. It keeps the connection parameter lines it is given, in
// their order, and attaches from them on first use.
#include "Infra.DBEngine.Abstract.h"
#include <optional>

// The client-library link: which client library file and folder an engine asks for.
struct TFDPhysFBDriverLink {
    bool Embedded = false;
    QString VendorLib;
    QString VendorHome;
};

class TDbEngineFireDAC : public TDbEngineAbstract {
public:
    TDbEngineFireDAC(IDbEngineConfigPtr ADbConfig, const QString &ASuffixDBName);
    ~TDbEngineFireDAC() override;  // rolls back an open transaction of its own connection

    TConnectionComponent *ConnectionComponent() override;
    void Connect() override;
    void Disconnect() override;
    int ExecSQL(const QString &ASQL) override;
    int ExceSQL(const QString &ASQL, std::unique_ptr<TDataSet> &AResultDataSet) override;
    int OpenSQL(const QString &ASQL, std::unique_ptr<TDataSet> &AResultDataSet) override;
    int OpenSQL(const QString &ASQL, std::unique_ptr<TDataSet> &AResultDataSet, int APage, int ARowsPerPage) override;
    void StartTx() override;
    void CommitTX() override;
    void RollbackTx() override;
    bool InTransaction() override;
    bool IsConnected() override;
    int RowsAffected() override { return FRowsAffected; }
    void InjectConnection(TConnectionComponent *AConn, void *ATransactionObject) override;

    const QString &DriverName() const { return FDriverName; }     // "FB", "IB", "SQLite", ...
    const QStringList &ConnectionParams() const { return FParams; }  // "Name=Value" lines
    const std::optional<TFDPhysFBDriverLink> &DriverLink() const { return FFDPhysFBDriverLink; }

    // Seconds a transaction waits for a row another one has locked (read at construction).
    static int LockTimeout();
    static void SetLockTimeout(int seconds);

private:
    std::unique_ptr<TConnectionComponent> FOwnConnection;
    TConnectionComponent *FConnectionComponent = nullptr;
    bool FInjectedConnection = false;
    int FRowsAffected = 0;
    std::optional<TFDPhysFBDriverLink> FFDPhysFBDriverLink;
    QString FDriverName;
    QStringList FParams;
};
