#pragma once
// An engine on a fresh embedded database, configured the way the session configures its file, and
// the read-backs the sales fixtures make through an engine.
#include "Ds.DataSet.h"
#include "FbTestDb.h"
#include "Infra.DBConfig.Memory.h"
#include "Infra.DBEngine.FireDAC.h"
#include "Infra.DBEngine.h"
#include "Infra.QueryEngine.h"
#include <memory>
#include <vector>

// The first column of every row of a select run through an engine, as text (NULL gives "<null>").
inline std::vector<QString> EngineColumn(TDbEngineAbstract &engine, const QString &sql)
{
    std::unique_ptr<TDataSet> ds;
    engine.OpenSQL(sql, ds);
    std::vector<QString> r;
    if (!ds) return r;
    for (ds->First(); !ds->Eof(); ds->Next())
        r.push_back(ds->Fields(0).IsNull() ? QStringLiteral("<null>") : ds->Fields(0).AsString());
    return r;
}

// The first value of EngineColumn, or "<no row>".
inline QString EngineValue(TDbEngineAbstract &engine, const QString &sql)
{
    const auto c = EngineColumn(engine, sql);
    return c.empty() ? QStringLiteral("<no row>") : c.front();
}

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
