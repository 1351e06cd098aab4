#pragma once
// Row counting, generator values and record copies on the mail program's databases.
#include <QString>

class TDataSet;

// Rows of ATabela whose ACampo equals AValor (a number, formatted by FormataNumeroSQL: anything
// else raises EConvertError), and ACondicao when not blank. With AAvisa set, more than one row
// shows the redundancy notice. ANomeBanco blank: the main database.
int ContaRegistros(const QString &ATabela, const QString &AValor, const QString &ACampo, bool AAvisa,
                   const QString &ACondicao, const QString &ANomeBanco);
// The next value of a generator (one value consumed per call) of ANomeBanco, blank for the main
// database: a generator lives beside its table, CORREIO's in the log database.
int ProximoGenerator(const QString &AGenerator, const QString &ANomeBanco = QString());
// Appends to ADestino a copy of AOrigem's current record, field i from field i, for every field
// of ADestino, and posts it. Raises "Não foi possível clonar o registro. Motivo: ..." on failure.
bool ClonaRegistro(TDataSet &AOrigem, TDataSet &ADestino);
