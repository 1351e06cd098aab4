/*
 * Gives configuration sources a base that already implements the whole settings interface, so a
 * source can be instantiated while overriding just what it supports. An operation left out still
 * compiles and fails when called, which is how a read-only source rejects its setters.
 */
#pragma once
// Base of the configuration sources: every operation fails with EAbstractError until a source
// implements it.
#include "Infra.DBEngine.Contract.h"
#include "Rtl.Exception.h"

// Calling an operation a source does not implement.
class EAbstractError : public Exception {
public:
    // The text is fixed and does not tell which operation was called.
    EAbstractError() : Exception(QStringLiteral("Abstract Error")) {}
};

// A getter and its setter share one name, so a source that overrides just the getter hides the
// inherited setter from calls made through its own type. Calls through IDbEngineConfig still find
// it and get the exception.
class TDBConfigDef : public IDbEngineConfig {
public:
    explicit TDBConfigDef(const QString &APrefixVariable = {}) : FPrefixVariable(APrefixVariable) {}

    TDBDriver Driver() override { throw EAbstractError(); }
    QString Host() override { throw EAbstractError(); }
    int Port() override { throw EAbstractError(); }
    QString Database() override { throw EAbstractError(); }
    QString CharSet() override { throw EAbstractError(); }
    QString User() override { throw EAbstractError(); }
    QString Password() override { throw EAbstractError(); }
    bool SaveTrace() override { throw EAbstractError(); }
    QString VendorHome() override { throw EAbstractError(); }
    QString VendorLib() override { throw EAbstractError(); }
    bool BuildDatabase() override { throw EAbstractError(); }

    IDbEngineConfig &Driver(TDBDriver) override { throw EAbstractError(); }
    IDbEngineConfig &Host(const QString &) override { throw EAbstractError(); }
    IDbEngineConfig &Port(int) override { throw EAbstractError(); }
    IDbEngineConfig &Database(const QString &) override { throw EAbstractError(); }
    IDbEngineConfig &CharSet(const QString &) override { throw EAbstractError(); }
    IDbEngineConfig &User(const QString &) override { throw EAbstractError(); }
    IDbEngineConfig &Password(const QString &) override { throw EAbstractError(); }
    IDbEngineConfig &SaveTrace(bool) override { throw EAbstractError(); }
    IDbEngineConfig &VendorHome(const QString &) override { throw EAbstractError(); }
    IDbEngineConfig &VendorLib(const QString &) override { throw EAbstractError(); }
    IDbEngineConfig &BuildDatabase(bool) override { throw EAbstractError(); }

    QString FileName() override { throw EAbstractError(); }

protected:
    // Its meaning is up to the source: the environment source puts it before variable names.
    QString FPrefixVariable;
};
