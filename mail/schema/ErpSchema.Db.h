#pragma once
// What the schema updater needs of the database layer: one statement text in, its rows out, run
// by the executor a table names, on the database a name picks. The program runs it on its data
// layer (TErpBancoDados, ErpSchema.Db.Dados.h); TErpBancoFb runs it straight on platform/firebird
// (tests on embedded files, the benchmark's comparison).
#include "ErpSchema.Data.h"
#include "Fb.Result.h"
#include <QString>
#include <functional>
#include <map>
#include <memory>

namespace Fb { class TFbConnection; struct TFbConnectOptions; }

namespace ErpSchema {

class IErpBanco {
public:
    virtual ~IErpBanco() = default;
    // The database file names; a blank name means the main database.
    virtual QString NomeBanco(TBanco banco) const = 0;
    // A catalogue probe on the scratch query TMP, in a transaction of its own; all rows.
    // Failure: Exception "Erro ao abrir Query: TMP\r\nExcessão: " + the database's message.
    virtual Fb::TFbResult AbreQuery(const QString &banco, const QString &sql) = 0;
    // The column probe's own command (no rows, the field list).
    // Failure: "Erro ao pesquisar no banco de dados: \r\nExcessão: " + message + "\r\nSQL: " + text.
    virtual Fb::TFbResult Pesquisa(const QString &banco, const QString &sql) = 0;
    // One statement through an executor, in a transaction of its own, committed. Failure of the
    // table executor: "Constatado um problema ao gravar no banco de dados.\rExcessão: " + message;
    // of the query executor: "Erro ao executar Query: " + query + "\r\nExcessão: " + message.
    virtual void Executa(const QString &banco, const TExecutor &executor, const QString &sql) = 0;
    // The SQL log (only written when logging is on).
    virtual void GravaLogSQL(const QString &texto) = 0;
};

// Over three Firebird attachments, one per database name.
class TErpBancoFb : public IErpBanco {
public:
    struct TBancos {
        QString Principal, Imagens, Log;  // database names as the configuration gives them
    };
    // `abre` makes the attachment of a database name (connection options per name).
    using TFabrica = std::function<std::unique_ptr<Fb::TFbConnection>(const QString &nome)>;
    TErpBancoFb(TBancos nomes, TFabrica fabrica);
    ~TErpBancoFb() override;

    QString NomeBanco(TBanco banco) const override;
    Fb::TFbResult AbreQuery(const QString &banco, const QString &sql) override;
    Fb::TFbResult Pesquisa(const QString &banco, const QString &sql) override;
    void Executa(const QString &banco, const TExecutor &executor, const QString &sql) override;
    void GravaLogSQL(const QString &texto) override;

    // Where the SQL log goes (none: not logging). Receives every executed statement and notice.
    void DefineLogSQL(std::function<void(const QString &)> log) { FLog = std::move(log); }
    Fb::TFbConnection &Conexao(const QString &banco);
    void Fecha();  // detaches every database

private:
    TBancos FNomes;
    TFabrica FFabrica;
    std::map<QString, std::unique_ptr<Fb::TFbConnection>> FConexoes;
    std::function<void(const QString &)> FLog;
};

}  // namespace ErpSchema
