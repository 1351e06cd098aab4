#pragma once
// The table-keyed executors: the shared SQL text run on the query set of F_DM named by a table key.
// An empty database name means BancoDados. A key outside the lists raises (nothing runs).
#include <QString>
#include <QStringList>

// Executes MemoCOMANDO on the query of the key; sets LinhasAfetadas.
void ExecutaSQLTabela(const QString &ATabela, const QString &wNomeBanco);
// Opens MemoCOMANDO on the query of the key and then its client data set (read them from F_DM).
void AbreSQLTabela(const QString &ATabela, const QString &wNomeBanco);

// The keys, in the order they are tested: 169 for ExecutaSQLTabela, 171 for AbreSQLTabela.
const QStringList &ChavesExecutaSQLTabela();
const QStringList &ChavesAbreSQLTabela();
