#pragma once
// The layout of the local file "tarvondo.dat" as data: the 33 tables in the order the schema
// builder visits them, each with the column lines of its creation and the upgrade steps that bring
// an older copy of it to the current layout, then the index list. TBancoDeDados walks this data.
#include <QString>
#include <QStringList>
#include <QVariant>
#include <utility>
#include <variant>
#include <vector>

namespace Tarvondo::Esquema {

// One column as CREATE TABLE writes it: "<Nome> <Definicao>".
struct TColuna {
    QString Nome;
    QString Definicao;
    QString Linha() const { return Nome + QLatin1Char(' ') + Definicao; }
};

// A column introduced after the table's first release. The upgrade adds it with "ADD <Nome> <Tipo>;",
// which may spell the type differently from the creation (or, in a few columns, give another type).
struct TCampoTardio {
    QString Nome;              // as tested and written; the catalogue stores it in capitals
    QString Tipo;
    std::vector<QStringList> Antes;   // statements (by lines) run when the column is missing, before it
                                      // is added; the column is tested again afterwards
    std::vector<QStringList> Depois;  // statements (by lines) run right after the column was added
    bool ForcarProdutos = false;  // a new product column makes the next download fetch every product
};

// A column brought to its current type when the catalogue holds another one.
struct TAjusteTipo {
    QString Campo;
    int Tamanho = 0;
    int Escala = 0;
    quint8 Tipo = 1;           // 1: compare length and scale; 0: precision and scale
    QString Sql;               // one-line statement that changes the type
};

// The table's one default row, inserted whenever the table has no row.
struct TLinhaPadrao {
    QString Consulta;                                  // read to see whether a row exists
    QStringList Insercao;                              // the insert, line by line
    std::vector<std::pair<QString, QVariant>> Valores; // named parameters of the insert
};

using TPassoAtualizacao = std::variant<TCampoTardio, TAjusteTipo, TLinhaPadrao>;

struct TTabela {
    QString Nome;
    std::vector<TColuna> Colunas;                 // current layout, in creation order
    std::vector<TPassoAtualizacao> Atualizacao;   // upgrade steps of an existing table, in order
    // A table whose current layout is recognised by one column: when the table exists without it,
    // the listed tables (children first) are dropped and created anew.
    QString CampoDoLeiauteAtual;
    QStringList RemoverJunto;
};

struct TIndice {
    QString Nome;
    QString Tabela;
    bool Unico = false;
    QString Colunas;           // the text between the parentheses, as written
    QString Sql() const;       // "CREATE [UNIQUE ]INDEX <Nome> ON <Tabela> (<Colunas>)"
};

// The 33 tables in builder order.
const std::vector<TTabela> &Tabelas();
// The 15 indexes in creation order.
const std::vector<TIndice> &Indices();

// Statement lines of a table's creation: "CREATE TABLE <Nome>", "(", one line per column
// (all but the last ending in ","), ");".
QStringList LinhasCriacao(const TTabela &tabela);
// Statement lines of a late column: "ALTER TABLE <Tabela>", "ADD <Nome> <Tipo>;".
QStringList LinhasCampoTardio(const QString &tabela, const TCampoTardio &campo);

}  // namespace Tarvondo::Esquema
