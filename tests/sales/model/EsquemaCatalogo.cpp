/*
 * Turns the system tables of a Firebird database into short text lines for comparison with a
 * hand-written layout. The SQL builds the column descriptions itself; Tabelas() groups them by
 * table, and Indices() joins the rows of each index. Esperado() produces the same kind of map as
 * Tabelas(), with a newline after each column, so the two can be compared directly.
 */
#include "EsquemaCatalogo.h"
#include "FbTestDb.h"

#include <QStringList>

namespace EsquemaCatalogo {

namespace {

// One row per user column: "<table>|<column and its description>".
const char *const ColunasSql = R"SQL(
select trim(rf.rdb$relation_name) || '|' || trim(rf.rdb$field_name) || ' ' ||
  case
    when f.rdb$field_type in (7, 8, 16) and f.rdb$field_sub_type in (1, 2)
      then 'NUMERIC(' || f.rdb$field_precision || ',' || (-f.rdb$field_scale) || ')'
    when f.rdb$field_type = 7 then 'SMALLINT'
    when f.rdb$field_type = 8 then 'INTEGER'
    when f.rdb$field_type = 16 then 'BIGINT'
    when f.rdb$field_type = 10 then 'FLOAT'
    when f.rdb$field_type = 27 then 'DOUBLE PRECISION'
    when f.rdb$field_type = 12 then 'DATE'
    when f.rdb$field_type = 13 then 'TIME'
    when f.rdb$field_type = 35 then 'TIMESTAMP'
    when f.rdb$field_type = 37 then 'VARCHAR(' || f.rdb$character_length || ')'
    when f.rdb$field_type = 14 then 'CHAR(' || f.rdb$character_length || ')'
    when f.rdb$field_type = 261 then 'BLOB SUB_TYPE ' || f.rdb$field_sub_type
    else 'TYPE' || f.rdb$field_type
  end ||
  iif(f.rdb$field_type in (14, 37) or (f.rdb$field_type = 261 and f.rdb$field_sub_type = 1),
      iif(f.rdb$character_set_id = 53, '', ' CHARSET ' || coalesce(f.rdb$character_set_id, -1)), '') ||
  coalesce(' COLLATE ' || trim(co.rdb$collation_name), '') ||
  iif(rf.rdb$null_flag = 1, ' NOT NULL', '') ||
  coalesce(' ' || cast(rf.rdb$default_source as varchar(200)), '') ||
  iif(rf.rdb$identity_type = 1, ' IDENTITY', iif(rf.rdb$identity_type = 0, ' IDENTITY ALWAYS', '')) ||
  iif(exists(select 1 from rdb$relation_constraints rc
             join rdb$index_segments s on s.rdb$index_name = rc.rdb$index_name
             where rc.rdb$relation_name = rf.rdb$relation_name and rc.rdb$constraint_type = 'PRIMARY KEY'
               and s.rdb$field_name = rf.rdb$field_name), ' PK', '')
from rdb$relation_fields rf
join rdb$relations r on r.rdb$relation_name = rf.rdb$relation_name and r.rdb$system_flag = 0
join rdb$fields f on f.rdb$field_name = rf.rdb$field_source
left join rdb$collations co on co.rdb$character_set_id = f.rdb$character_set_id
  and co.rdb$collation_id = rf.rdb$collation_id and rf.rdb$collation_id <> 0
order by rf.rdb$relation_name, rf.rdb$field_position
)SQL";

// Indexes that back a constraint, such as a primary key, are left out. The type part may be empty
// but its bars remain, so a row splits into four parts.
const char *const IndicesSql = R"SQL(
select trim(i.rdb$index_name) || '|' || trim(i.rdb$relation_name) || '|' ||
  iif(i.rdb$unique_flag = 1, 'UNIQUE ', '') || iif(i.rdb$index_type = 1, 'DESC ', '') || '|' ||
  trim(s.rdb$field_name)
from rdb$indices i
join rdb$index_segments s on s.rdb$index_name = i.rdb$index_name
where coalesce(i.rdb$system_flag, 0) = 0
  and not exists(select 1 from rdb$relation_constraints rc where rc.rdb$index_name = i.rdb$index_name)
order by i.rdb$index_name, s.rdb$field_position
)SQL";

// Each byte becomes one character. That suits the ASCII queries, but accented UTF-8 text passed to
// Esperado() would come out garbled.
QString Latin(const char *s) { return QString::fromLatin1(s); }

}  // namespace

std::map<QString, QString> Tabelas(const QString &db)
{
    std::map<QString, QString> out;
    for (QString row : TestFb::QueryColumn(db, Latin(ColunasSql))) {
        row = row.simplified();  // CHAR pieces of the expression come padded
        // Only the first bar separates the table name, so a bar inside a column's default value
        // stays in the description.
        const qsizetype bar = row.indexOf(QLatin1Char('|'));
        QString &texto = out[row.left(bar)];
        texto += row.mid(bar + 1) + QLatin1Char('\n');
    }
    return out;
}

QString Indices(const QString &db)
{
    // Rows come one per segment; fold them into one line per index.
    QString out, atual, linha;
    QStringList campos;
    // Writes out the index collected so far. Before the first row atual is empty and nothing is
    // written, so a database without such indexes gives an empty string.
    auto fechar = [&] {
        if (!atual.isEmpty())
            out += linha + QLatin1Char('(') + campos.join(QLatin1Char(',')) + QStringLiteral(")\n");
    };
    for (const QString &row : TestFb::QueryColumn(db, Latin(IndicesSql))) {
        const QStringList p = row.split(QLatin1Char('|'));
        // Relies on the query sorting by index name. Rows "IX|CLI|UNIQUE |NOME" and "IX|CLI|UNIQUE
        // |CIDADE" become "IX CLI UNIQUE (NOME,CIDADE)".
        if (p[0] != atual) {
            fechar();
            atual = p[0];
            const QString tipo = p[2].trimmed();
            linha = p[0] + QLatin1Char(' ') + p[1] + QLatin1Char(' ') + (tipo.isEmpty() ? tipo : tipo + QLatin1Char(' '));
            campos.clear();
        }
        campos << p[3];
    }
    // No row follows the last index to trigger its output, so it is closed here.
    fechar();
    return out;
}

std::map<QString, QString> Esperado(const char *texto)
{
    std::map<QString, QString> out;
    // Points into the map. This stays valid as tables are added, because std::map doesn't move its
    // elements.
    QString *atual = nullptr;
    for (QString linha : Latin(texto).split(QLatin1Char('\n'))) {
        linha = linha.trimmed();
        if (linha.isEmpty())
            continue;
        // A trailing colon marks a table name. Column lines before the first such heading are
        // dropped.
        if (linha.endsWith(QLatin1Char(':')))
            atual = &out[linha.chopped(1)];
        else if (atual)
            *atual += linha + QLatin1Char('\n');
    }
    return out;
}

QString TipoCampo(const QString &db, const QString &tabela, const QString &campo)
{
    // Reads the whole schema on each call. An unknown table gives an empty text, and so an empty
    // result.
    const QString linhas = Tabelas(db)[tabela];
    // The added space keeps a search for "PRO" from matching "PRO_APL". The result includes what
    // follows the type, such as "INTEGER NOT NULL IDENTITY PK".
    for (const QString &linha : linhas.split(QLatin1Char('\n')))
        if (linha.startsWith(campo + QLatin1Char(' ')))
            return linha.mid(campo.size() + 1);
    return {};
}

}  // namespace EsquemaCatalogo
