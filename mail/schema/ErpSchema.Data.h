#pragma once
// The ERP tables that the updater carries, as data (ErpTables.tsv): per visit of a table its step,
// database, the columns of its CREATE statement and the checks an existing table gets.
#include <QString>
#include <optional>
#include <vector>

namespace ErpSchema {

enum class TBanco { Principal, Imagens, Log };

// Who runs a statement: the table executor under a key, or the query executor on a named query
// of a data module. Both send the same text; they differ in the wording of their failure.
struct TExecutor {
    bool Tabela = true;
    QString Modulo;  // query executor: F_DM, dmBase or dmLog
    QString Nome;    // table key or query name

    static TExecutor Parse(const QString &text);  // "T:PAR", "Q:F_DM.TMP"; Exception when malformed
    QString Texto() const;
    bool operator==(const TExecutor &o) const = default;
};

// How a column added NOT NULL to a table that may hold rows gets its values.
enum class TPreenche {
    Nenhum,   // no value known: the column stays nullable while rows lack one
    Empresa,  // the current company code
    Numera,   // the table's key column: numbered by its generator
};

struct TColuna {
    QString Nome;  // as written ("ACTION" keeps its quotes)
    QString Tipo;  // type text as written
};

enum class TTipoVerificacao {
    Adiciona,  // add when missing
    Largura,   // exact VARCHAR width
    Tipo,      // bring an existing column to the one type the schema gives it
};

struct TVerificacao {
    TTipoVerificacao Tipo = TTipoVerificacao::Adiciona;
    QString Coluna;
    QString TipoTexto;                  // Adiciona and Tipo
    int Largura = 0;                    // Largura
    std::optional<TExecutor> Executor;  // none: the table's alter executor
    TPreenche Preenche = TPreenche::Nenhum;
};

struct TTabela {
    int Passo = 0;
    QString Nome;
    TBanco Banco = TBanco::Principal;
    TExecutor Criacao;
    TExecutor Alteracao;
    QString AposCriacao;  // a statement that follows the creation ("EMPSPED"), empty when none
    std::vector<TColuna> Colunas;
    std::vector<TVerificacao> Verificacoes;

    const TColuna *Coluna(const QString &nomeCatalogo) const;  // by catalogue name
};

// Every visit, in visiting order (OLF is visited twice). Parsed once.
const std::vector<TTabela> &ErpTabelas();
// Parses the data text; Exception naming the line when it is malformed.
std::vector<TTabela> LeErpTabelas(const QString &text);

// The name a column has in the catalogue: a delimited identifier without its quotes, any other
// name in upper case.
QString NomeCatalogo(const QString &coluna);

// A column type as the catalogue keeps it (RDB$FIELDS).
struct TTipoCatalogo {
    int FieldType = 0;  // RDB$FIELD_TYPE: 7 SMALLINT, 8 INTEGER, 16 BIGINT, 12 DATE, 13 TIME,
                        // 35 TIMESTAMP, 37 VARCHAR, 14 CHAR, 261 BLOB
    int SubType = 0;    // BLOB sub-type; 1 NUMERIC, 2 DECIMAL for exact numbers with a scale/precision
    int Length = 0;     // characters of text columns (bytes in WIN1252)
    int Precision = 0;  // exact numbers
    int Scale = 0;      // digits after the point, positive
    bool NotNull = false;

    bool MesmoTipo(const TTipoCatalogo &o) const;  // type, size and scale, nullability aside
    QString Texto() const;                          // a type text for ALTER ... TYPE
};
// The catalogue type a type text gives ("VARCHAR(03) NOT NULL", "NUMERIC(13,2)", "decimal(13,2) DEFAULT 0").
TTipoCatalogo TipoDoTexto(const QString &tipo);
// The type text without its NOT NULL, for adding the column nullable first.
QString TipoSemNotNull(const QString &tipo);
// Whether Firebird converts a column of type `de` to `para` in place (ALTER ... TYPE) with every
// value kept as it is (no rounding, no digits lost).
bool ConversivelEmLugar(const TTipoCatalogo &de, const TTipoCatalogo &para);

}  // namespace ErpSchema
