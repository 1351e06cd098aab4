#pragma once
// Reads the layout of a database back from its RDB$ tables in a compact text form, so that tests
// can compare a whole schema with an expectation written out by hand.
#include <QString>
#include <map>

namespace EsquemaCatalogo {

// Table name -> one line per column in position order, e.g.
//   "CODIGO INTEGER NOT NULL IDENTITY PK"
//   "PRO_APL BLOB SUB_TYPE 1 COLLATE WIN_PTBR"
//   "DATAHORA TIMESTAMP DEFAULT CURRENT_TIMESTAMP"
// Text columns of another character set than WIN1252 say so ("CHARSET <id>").
std::map<QString, QString> Tabelas(const QString &db);

// One line per user index, sorted by name: "<index> <table> [UNIQUE ](<col>,<col>)".
QString Indices(const QString &db);

// Parses the hand-written expectation: blocks "TABLE:" followed by one column per line.
std::map<QString, QString> Esperado(const char *texto);

// The stored type of one column, as Tabelas() writes it (without the name).
QString TipoCampo(const QString &db, const QString &tabela, const QString &campo);

}  // namespace EsquemaCatalogo
