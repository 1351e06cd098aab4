#pragma once
// The sales program's local file with the current schema in a temporary folder, an engine on it, a
// session that lends the engine to the repositories, customer 1 and an empty order of it.
#include "Infra.DBConfig.Memory.h"
#include "Infra.DBEngine.h"
#include "Tarvondo.Database.h"
#include "Tarvondo.Entidades.Database.h"

#include <QTemporaryDir>

struct TBenchSessaoLocal : ISessaoForcarAtualizacao, ISessaoRepositorios {
    std::shared_ptr<TDbEngineAbstract> Banco;
    void SetForcarAtualizacaoGeralProdutos(bool) override {}
    TDbEngineAbstract *RepositorioLocal() override { return Banco.get(); }
    QString ChaveCriptografia() override { return QStringLiteral("chave"); }
    QString Descriptografar(const QString &aTexto, const QString &) override { return aTexto; }
};

struct TBenchArquivoLocal {
    QTemporaryDir Dir;
    TBenchSessaoLocal Sessao;
    IDAOEntidadesPtr Daos;
    TIdPedido Id;

    TBenchArquivoLocal()
    {
        IDbEngineConfigPtr config = TDBConfigMemory::New();
        config->Driver(TDBDriver::FirebirdEmbedded)
            .Database(Dir.filePath(QStringLiteral("tarvondo.dat")))
            .User(QStringLiteral("sysdba"));
        config->CharSet(QStringLiteral("WIN1252")).BuildDatabase(true);
        Sessao.Banco = TDBEngineFactory::Create(config);
        TBancoDeDados(Sessao.Banco.get(), Sessao).VerficarBancoDeDados();
        Sessao.Banco->ExecSQL(QStringLiteral("INSERT INTO CLI (CODIGO, NOMERAZAO) VALUES (1, 'CLIENTE')"));
        Daos = TRepositorioFirebird::New(Sessao);
        TNovoPedidoDTO dto;
        dto.TipoPedido = TTipoPedido::Tarvondo;
        dto.Cliente = std::make_unique<TCliente>();
        dto.Cliente->SetIdCliente(TIdCliente{1});
        Id = Daos->PedidoDeVendaDAO()->Inserir(dto)->IdPedido();
    }
};
