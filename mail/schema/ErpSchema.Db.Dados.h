#pragma once
// The updater's database access as the mail program has it: the connections, executors, shared
// SQL text, SQL log and reconnect handling of its data layer (dmBase, F_DM, dmLog must exist).
// This is the one the program's updater runs on.
#include "ErpSchema.Db.h"
#include <QStringList>

namespace Fb { class TFbConnection; }

namespace ErpSchema {

class TErpBancoDados : public IErpBanco {
public:
    // Registers the schema's tables with the table executor (RegistraTabelasErp).
    TErpBancoDados();

    // BancoDados, BancoImagens and BancoLog of the session globals.
    QString NomeBanco(TBanco banco) const override;
    // The text as the shared SQL text, opened on dmBase's TMP (a catalogue read on the
    // connection's probe run; see TdmBase::AbreQueryLinhas).
    Fb::TFbResult AbreQuery(const QString &banco, const QString &sql) override;
    // The fluent command on the database's connection.
    Fb::TFbResult Pesquisa(const QString &banco, const QString &sql) override;
    // The text as the shared SQL text, then ExecutaSQLTabela with the key, or ExecQuery of the
    // module's query.
    void Executa(const QString &banco, const TExecutor &executor, const QString &sql) override;
    // The program's SQL log (written when GravaLog is "SIM").
    void GravaLogSQL(const QString &texto) override;

    // The open attachment of a database, for statements that must not pass through the executors.
    Fb::TFbConnection &Conexao(const QString &banco);
};

// Every table the schema names and every key its statements run under, in first-use order.
QStringList TabelasErp();
// Hands them to the data layer's table executor, so that every table has its executor and query
// set; idempotent.
void RegistraTabelasErp();

}  // namespace ErpSchema
