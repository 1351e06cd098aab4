/*
 * Runs the updater's statements directly on Firebird connections, without the program's data
 * modules. Connections are made by the given factory on first use, kept by database name and
 * reused by later calls. Database failures are caught and thrown again with a wording that tells a
 * query, a search and a write apart.
 */
#include "ErpSchema.Db.h"
#include "Fb.Connection.h"
#include "Fb.Error.h"
#include "Rtl.Exception.h"

namespace ErpSchema {

TErpBancoFb::TErpBancoFb(TBancos nomes, TFabrica fabrica) : FNomes(std::move(nomes)), FFabrica(std::move(fabrica)) {}

TErpBancoFb::~TErpBancoFb() = default;

QString TErpBancoFb::NomeBanco(TBanco banco) const {
    switch (banco) {
    case TBanco::Imagens: return FNomes.Imagens;
    case TBanco::Log: return FNomes.Log;
    case TBanco::Principal: break;
    }
    return FNomes.Principal;
}

// A blank name means the main database. A connection that was closed is opened again here, so the
// object stays usable after Fecha.
Fb::TFbConnection &TErpBancoFb::Conexao(const QString &banco) {
    const QString nome = banco.trimmed().isEmpty() ? FNomes.Principal : banco;
    auto &c = FConexoes[nome];
    if (!c) c = FFabrica(nome);
    if (!c->Connected()) c->Open();
    return *c;
}

// The closed connections stay in the map.
void TErpBancoFb::Fecha() {
    for (auto &[nome, c] : FConexoes)
        if (c) c->Close();
}

Fb::TFbResult TErpBancoFb::AbreQuery(const QString &banco, const QString &sql) {
    // Logged before it runs, so a failing statement is in the log too; Pesquisa does not log.
    if (FLog) FLog(sql);
    try {
        return Conexao(banco).OpenQuery(sql);
    } catch (const Exception &e) {
        throw Exception(QStringLiteral("Erro ao abrir Query: TMP\r\nExcessão: ") + e.Message());
    }
}

Fb::TFbResult TErpBancoFb::Pesquisa(const QString &banco, const QString &sql) {
    try {
        // Conexao is inside the try, so a failure to connect gets the same wording as a failing
        // statement.
        return Conexao(banco).OpenQuery(sql);
    } catch (const Exception &e) {
        throw Exception(QStringLiteral("Erro ao pesquisar no banco de dados: \r\nExcessão: ") + e.Message()
                        + QStringLiteral("\r\nSQL: ") + sql);
    }
}

void TErpBancoFb::Executa(const QString &banco, const TExecutor &executor, const QString &sql) {
    // A key names the statement's query for the error text; any key runs, none is skipped.
    if (executor.Nome.trimmed().isEmpty())
        throw Exception(QStringLiteral("Constatado um problema ao gravar no banco de dados.\rExcessão: ")
                        + QStringLiteral("tabela não informada"));
    if (FLog) FLog(sql);
    try {
        Conexao(banco).ExecSQL(sql);
    } catch (const Exception &e) {
        // A table executor's message leaves out the key, while a query executor's names the query.
        if (executor.Tabela)
            throw Exception(QStringLiteral("Constatado um problema ao gravar no banco de dados.\rExcessão: ") + e.Message());
        throw Exception(QStringLiteral("Erro ao executar Query: ") + executor.Nome + QStringLiteral("\r\nExcessão: ")
                        + e.Message());
    }
}

void TErpBancoFb::GravaLogSQL(const QString &texto) {
    if (FLog) FLog(texto);
}

}  // namespace ErpSchema
