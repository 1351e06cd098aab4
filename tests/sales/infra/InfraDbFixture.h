#pragma once
// An engine on a fresh embedded database, configured the way the session configures its file.
#include "FbTestDb.h"
#include "Infra.DBConfig.Memory.h"
#include "Infra.DBEngine.FireDAC.h"
#include "Infra.DBEngine.h"
#include "Infra.QueryEngine.h"

class InfraDbTest : public FbDatabaseTest {
protected:
    IDbEngineConfigPtr Config() const
    {
        IDbEngineConfigPtr cfg = TDBConfigMemory::New();
        cfg->Driver(TDBDriver::FirebirdEmbedded)
            .User(QStringLiteral("SYSDBA"))
            .Database(DbPath())
            .CharSet(QStringLiteral("WIN1252"))
            .BuildDatabase(true);
        return cfg;
    }
    std::shared_ptr<TDbEngineAbstract> NewEngine() const { return TDBEngineFactory::Create(Config()); }
    void Exec(std::vector<QString> sql) { TestFb::Exec(DbPath(), sql); }
    std::vector<QString> Column(const QString &sql) { return TestFb::QueryColumn(DbPath(), sql); }
};
