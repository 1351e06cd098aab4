#pragma once
// A fresh local file with the schema the builder makes, an engine on it and a session that lends the engine
// and the stock key to the repositories.
#include "../infra/InfraDbFixture.h"
#include "Erp.Crypto.h"
#include "FbTestDb.h"
#include "Infra.DBConfig.Memory.h"
#include "Infra.DBEngine.h"
#include "ModeloBancoLocal.h"
#include "Ds.DataSet.h"
#include "Tarvondo.Database.h"
#include "Tarvondo.Entidades.Sessao.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Stock values are scrambled with the session's real scrambler.
inline QString EmbaralharTeste(const QString &aTexto, const QString &aChave) { return Erp::Criptografar(aTexto, aChave); }

class TSessaoRepositoriosTeste : public ISessaoRepositorios {
public:
    explicit TSessaoRepositoriosTeste(std::shared_ptr<TDbEngineAbstract> aEngine) : FEngine(std::move(aEngine)) {}
    TDbEngineAbstract *RepositorioLocal() override { return FEngine.get(); }
    QString ChaveCriptografia() override { return QStringLiteral("Kx7#pQ2@mZ9wLt"); }
    QString Descriptografar(const QString &aTexto, const QString &aChave) override
    {
        return Erp::Descriptografar(aTexto, aChave);
    }

private:
    std::shared_ptr<TDbEngineAbstract> FEngine;
};

// The schema builder's flag for a full product download; nothing here reads it.
struct TForcarAtualizacao : ISessaoForcarAtualizacao {
    void SetForcarAtualizacaoGeralProdutos(bool) override {}
};

class RepositorioTest : public FbDatabaseTest {
protected:
    void SetUp() override
    {
        FbDatabaseTest::SetUp();
        // Each test gets a copy of the suite's template of the local file.
        QFile::remove(DbPath());
        TestFb::CopyDatabase(TestSupport::ModeloBancoLocal(), DbPath());
        FEngine = NovoEngine(DbPath());
        FSessao = std::make_unique<TSessaoRepositoriosTeste>(FEngine);
        ASSERT_FALSE(FEngine->InTransaction());
    }
    static std::shared_ptr<TDbEngineAbstract> NovoEngine(const QString &arquivo)
    {
        IDbEngineConfigPtr cfg = TDBConfigMemory::New();
        cfg->Driver(TDBDriver::FirebirdEmbedded)
            .User(QStringLiteral("SYSDBA"))
            .Database(arquivo)
            .CharSet(QStringLiteral("WIN1252"));
        return TDBEngineFactory::Create(cfg);
    }
    void TearDown() override
    {
        if (FEngine && FEngine->InTransaction()) FEngine->RollbackTx();
        FSessao.reset();
        FEngine.reset();
        FbDatabaseTest::TearDown();
    }

    TDbEngineAbstract &Engine() { return *FEngine; }
    TSessaoRepositoriosTeste &Sessao() { return *FSessao; }
    // Fixture rows and read-backs go through the engine (CP1252 like the program); outside a
    // transaction each statement commits on its own.
    void Exec(const std::vector<QString> &sql)
    {
        for (const QString &s : sql) FEngine->ExecSQL(s);
    }
    std::vector<QString> Column(const QString &sql) { return EngineColumn(*FEngine, sql); }
    QString Valor(const QString &sql) { return EngineValue(*FEngine, sql); }

private:
    std::shared_ptr<TDbEngineAbstract> FEngine;
    std::unique_ptr<TSessaoRepositoriosTeste> FSessao;
};

inline std::string S(const QString &s) { return s.toStdString(); }
