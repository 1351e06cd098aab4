/*
 * Holds database settings in plain fields, for a caller that supplies them in code instead of from
 * a file or the environment. Values are stored and returned as given, with no check or default
 * applied on the way. FileName stays as inherited and throws EAbstractError, since there is no
 * file behind these settings.
 */
#pragma once
// Settings held in memory; a new one has driver unknown, port 0, both flags off and empty texts.
#include "Infra.DBConfig.h"

class TDBConfigMemory : public TDBConfigDef {
public:
    // The prefix is handed to the base class but has no effect on the values here.
    explicit TDBConfigMemory(const QString &APrefixVariable = {}) : TDBConfigDef(APrefixVariable) {}
    static IDbEngineConfigPtr New(const QString &APrefixVariable = {})
    {
        return std::make_shared<TDBConfigMemory>(APrefixVariable);
    }

    TDBDriver Driver() override { return FDriver; }
    QString Host() override { return FHost; }
    int Port() override { return FPort; }
    QString Database() override { return FDatabase; }
    QString CharSet() override { return FCharSet; }
    QString User() override { return FUser; }
    QString Password() override { return FPassword; }
    bool SaveTrace() override { return FSaveLog; }
    QString VendorHome() override { return FVendorHome; }
    QString VendorLib() override { return FVendorLib; }
    bool BuildDatabase() override { return FBuildDatabase; }

    // Returning the interface lets calls be chained, as in New()->Host("db").Port(3053).
    // TDbEngineAbstract reads driver and database name once, in its constructor, so set both
    // before building an engine; a later change does not reach its copies.
    IDbEngineConfig &Driver(TDBDriver v) override { FDriver = v; return *this; }
    IDbEngineConfig &Host(const QString &v) override { FHost = v; return *this; }
    IDbEngineConfig &Port(int v) override { FPort = v; return *this; }
    IDbEngineConfig &Database(const QString &v) override { FDatabase = v; return *this; }
    IDbEngineConfig &CharSet(const QString &v) override { FCharSet = v; return *this; }
    IDbEngineConfig &User(const QString &v) override { FUser = v; return *this; }
    IDbEngineConfig &Password(const QString &v) override { FPassword = v; return *this; }
    IDbEngineConfig &SaveTrace(bool v) override { FSaveLog = v; return *this; }
    IDbEngineConfig &VendorHome(const QString &v) override { FVendorHome = v; return *this; }
    IDbEngineConfig &VendorLib(const QString &v) override { FVendorLib = v; return *this; }
    IDbEngineConfig &BuildDatabase(bool v) override { FBuildDatabase = v; return *this; }

private:
    // The fields have no lock, so callers that share an instance between threads must serialise
    // access themselves.
    bool FBuildDatabase = false;
    QString FCharSet;
    QString FDatabase;
    TDBDriver FDriver = TDBDriver::unknown;
    QString FHost;
    int FPort = 0;
    QString FUser;
    QString FPassword;
    bool FSaveLog = false;
    QString FVendorLib;
    QString FVendorHome;
};
