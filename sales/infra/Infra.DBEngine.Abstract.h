#pragma once
#include "Infra.DBEngine.Contract.h"

// Base of the engines: keeps the configuration, the driver and the database name.
class TDbEngineAbstract : public IDbEngine {
public:
    // With a suffix that is not blank the database name becomes name + suffix + extension.
    TDbEngineAbstract(IDbEngineConfigPtr ADbConfig, const QString &ASuffixDBName);
    ~TDbEngineAbstract() override = default;

    void Connect() override {}
    void Disconnect() override {}
    TDBDriver DbDriver() override { return FDbDriver; }

    const QString &DBName() const { return FDBName; }
    const IDbEngineConfigPtr &DbEngineConfig() const { return FDbEngineConfig; }

    // "base.fdb" + "_2" -> "base_2.fdb"; the extension starts at the file name's last ".".
    static QString ApplySuffix(const QString &database, const QString &suffix);

protected:
    QString FDBName;
    TDBDriver FDbDriver = TDBDriver::unknown;
    IDbEngineConfigPtr FDbEngineConfig;
};
