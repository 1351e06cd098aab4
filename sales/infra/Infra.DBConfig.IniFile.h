#pragma once
// Settings in section "DBCONFIG" of <program folder><prefix><program name>.ini, read and written at
// each call. The file holds the password in plain, as its readers expect: a file this source
// creates, or one it writes a password into, is readable by its owner only.
#include "Infra.DBConfig.h"
#include "Rtl.IniFiles.h"
#include <memory>

class TDBConfigIniFile : public TDBConfigDef {
public:
    explicit TDBConfigIniFile(const QString &APrefixVariable = {});
    static IDbEngineConfigPtr New(const QString &APrefixVariable = {})
    {
        return std::make_shared<TDBConfigIniFile>(APrefixVariable);
    }

    TDBDriver Driver() override;
    QString Host() override;
    int Port() override;
    QString Database() override;
    QString CharSet() override;
    QString User() override;
    QString Password() override;
    bool SaveTrace() override;
    QString VendorHome() override;
    QString VendorLib() override;
    bool BuildDatabase() override;

    IDbEngineConfig &Driver(TDBDriver v) override;
    IDbEngineConfig &Host(const QString &v) override;
    IDbEngineConfig &Port(int v) override;
    IDbEngineConfig &Database(const QString &v) override;
    IDbEngineConfig &CharSet(const QString &v) override;
    IDbEngineConfig &User(const QString &v) override;
    IDbEngineConfig &Password(const QString &v) override;
    IDbEngineConfig &SaveTrace(bool v) override;
    IDbEngineConfig &VendorHome(const QString &v) override;
    IDbEngineConfig &VendorLib(const QString &v) override;
    IDbEngineConfig &BuildDatabase(bool v) override;

    QString FileName() override { return FFileName; }

private:
    QString ReadStr(const char *key);
    IDbEngineConfig &WriteStr(const char *key, const QString &v);

    std::unique_ptr<TIniFile> FIniFile;
    QString FFileName;
};
