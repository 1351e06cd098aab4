#pragma once
// Settings from environment variables <prefix>DBCONFIG_..., read at each call, with defaults for
// missing or blank values. Read-only: the setters, VendorHome/VendorLib (empty) aside, are abstract.
#include "Infra.DBConfig.h"
#include <optional>

class TDBConfigEnvironmentVar : public TDBConfigDef {
public:
    explicit TDBConfigEnvironmentVar(const QString &APrefixVariable = {}) : TDBConfigDef(APrefixVariable) {}
    static IDbEngineConfigPtr New(const QString &APrefixVariable = {})
    {
        return std::make_shared<TDBConfigEnvironmentVar>(APrefixVariable);
    }

    TDBDriver Driver() override;
    QString Host() override;
    int Port() override;
    QString Database() override;  // blank: <program folder>data/<program name>, folder created
    QString CharSet() override;
    QString User() override;
    QString Password() override;  // blank: DefaultPassword()
    bool SaveTrace() override;
    QString VendorHome() override { return {}; }
    QString VendorLib() override { return {}; }
    bool BuildDatabase() override;

    // The password used when the variable is blank: the program setting SenhaPadraoBanco (the
    // server's stock administrator password unless changed) or the value given to SetDefaultPassword;
    // never written to any log.
    static QString DefaultPassword();
    // Nothing: back to the setting.
    static void SetDefaultPassword(const std::optional<QString> &password);

private:
    QString Read(const char *key) const;
};
