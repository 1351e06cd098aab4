#pragma once
// The table-keyed executors: the shared SQL text run on the query set of F_DM named by a table key.
// An empty database name means BancoDados. Besides the listed keys, the tables the schema updater
// registers reach them too (one executor for every ERP table); any other key raises (nothing runs).
#include <QString>
#include <QStringList>

// Executes MemoCOMANDO on the query of the key; sets LinhasAfetadas.
void ExecutaSQLTabela(const QString &ATabela, const QString &wNomeBanco);
// Opens MemoCOMANDO on the query of the key and then its client data set (read them from F_DM).
void AbreSQLTabela(const QString &ATabela, const QString &wNomeBanco);

// The keys, in the order they are tested: 169 for ExecutaSQLTabela, 171 for AbreSQLTabela.
const QStringList &ChavesExecutaSQLTabela();
const QStringList &ChavesAbreSQLTabela();

// Registers ERP tables as keys of both executors and gives each a query set in F_DM (now when F_DM
// exists, else when it is made). The layer below the schema updater cannot know its tables: the
// updater hands them over. A name that is not a plain table name raises Exception.
void RegistraTabelasExecutor(const QStringList &tabelas);
// The registered tables that are not keys of ExecutaSQLTabela's list, in registration order.
const QStringList &TabelasRegistradasExecutor();
// Whether ExecutaSQLTabela runs a key (a listed key or a registered table).
bool TabelaPrevistaExecutor(const QString &chave);
