/*
 * Answers whether columns, sequences, triggers, indexes and keys exist in one Firebird database,
 * from system tables read on first demand. Each kind has its own optional cache: empty means not
 * read yet, which differs from a read that found nothing. The Existe methods fill their cache
 * through Nomes, Pares or Campos, then look up a normalised name. Aplica keeps the caches in step
 * with statements that have already run: it matches the text against Formas, then edits or drops
 * the cache concerned, or returns false when the text fits no form.
 */
#include "U_ARQUIVOS.Catalogo.h"
#include <QRegularExpression>
#include <vector>

namespace {

// A name as the catalogue compares it: CHAR values match whatever trailing blanks they have.
QString SemBrancosFinais(QString s) {
    while (s.endsWith(QLatin1Char(' '))) s.chop(1);
    return s;
}

// A null or absent cell gives an empty string; callers that must not store such a name test for
// null first.
QString Nome(const Fb::TFbRow &row, size_t i) {
    return i < row.size() && !row[i].IsNull() ? SemBrancosFinais(row[i].AsString()) : QString();
}

// The stored name of a table as written after FROM: upper case when plain, as written inside
// double quotes; none for anything else.
std::optional<QString> NomeGuardado(const QString &sql) {
    static const QRegularExpression simples(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]*$"));
    if (simples.match(sql).hasMatch()) return sql.toUpper();
    // The shortest quoted name has three characters, so a bare pair of quotes is refused.
    if (sql.size() < 3 || !sql.startsWith(QLatin1Char('"')) || !sql.endsWith(QLatin1Char('"'))) return std::nullopt;
    QString dentro = sql.mid(1, sql.size() - 2);
    // Once doubled quotes are taken out, a quote still left is unescaped and the text is no single
    // name. So "a""b" is stored as a"b, while "a"b" gives none.
    if (dentro.remove(QStringLiteral("\"\"")).contains(QLatin1Char('"'))) return std::nullopt;
    return SemBrancosFinais(sql.mid(1, sql.size() - 2).replace(QStringLiteral("\"\""), QStringLiteral("\"")));
}

}  // namespace

// The database is held by reference and must outlive this object, since reads happen later, on the
// first question of each kind.
TCatalogoSondagens::TCatalogoSondagens(ErpSchema::IErpBanco &banco, QString nomeBanco) : FBanco(banco), FNome(std::move(nomeBanco)) {}

std::set<QString> TCatalogoSondagens::Nomes(const QString &sql) {
    std::set<QString> r;
    for (const auto &row : FBanco.AbreQuery(FNome, sql).Rows)
        if (!row.empty() && !row[0].IsNull()) r.insert(Nome(row, 0));
    return r;
}

std::set<TCatalogoSondagens::TPar> TCatalogoSondagens::Pares(const QString &sql) {
    std::set<TPar> r;
    for (const auto &row : FBanco.AbreQuery(FNome, sql).Rows)
        if (row.size() >= 2 && !row[0].IsNull() && !row[1].IsNull()) r.emplace(Nome(row, 0), Nome(row, 1));
    return r;
}

// Unlike Nomes, this keeps the order and duplicates of the rows, and a null name becomes an empty
// entry.
QStringList TCatalogoSondagens::Lista(const QString &sql) {
    QStringList r;
    for (const auto &row : FBanco.AbreQuery(FNome, sql).Rows) r.append(Nome(row, 0).trimmed());
    return r;
}

const std::map<QString, std::map<QString, bool>> &TCatalogoSondagens::Campos() {
    if (!FCampos) {
        FCampos.emplace();
        const auto r = FBanco.AbreQuery(FNome, QStringLiteral("SELECT RDB$RELATION_NAME, RDB$FIELD_NAME, RDB$NULL_FLAG\r\n"
                                                              "FROM RDB$RELATION_FIELDS"));
        for (const auto &row : r.Rows) {
            // The flag is left out of this test because null is a normal value there: it means the
            // column accepts nulls, and is stored as false.
            if (row.size() < 3 || row[0].IsNull() || row[1].IsNull()) continue;
            (*FCampos)[Nome(row, 0)][Nome(row, 1)] = !row[2].IsNull() && row[2].AsInt64() == 1;
        }
    }
    return *FCampos;
}

std::optional<bool> TCatalogoSondagens::ExisteCampo(const QString &campo, const QString &tabelaSql) {
    const auto tabela = NomeGuardado(tabelaSql);
    if (!tabela) return std::nullopt;
    const auto &c = Campos();
    const auto t = c.find(*tabela);
    // None differs from false: false says the table is known and lacks the column, none says the
    // catalogue cannot decide.
    if (t == c.end()) return std::nullopt;
    // the probe compares the select's field names without regard to case
    for (const auto &[nome, notNull] : t->second)
        if (nome.compare(campo, Qt::CaseInsensitive) == 0) return true;
    return false;
}

// False also covers an unknown table or column, so it does not prove that the column exists. Case
// matters here, unlike in ExisteCampo.
bool TCatalogoSondagens::CampoNotNull(const QString &campo, const QString &tabela) {
    const auto &c = Campos();
    const auto t = c.find(SemBrancosFinais(tabela));
    if (t == c.end()) return false;
    const auto f = t->second.find(SemBrancosFinais(campo));
    return f != t->second.end() && f->second;
}

bool TCatalogoSondagens::ExisteSequencia(const QString &nome) {
    if (!FSequencias) FSequencias = Nomes(QStringLiteral("SELECT RDB$GENERATOR_NAME FROM RDB$GENERATORS\r\nWHERE RDB$SYSTEM_FLAG=0"));
    return FSequencias->count(SemBrancosFinais(nome)) > 0;
}

// The name comes first here but the table comes first in ExisteIndice; both are QString, so
// swapped arguments would compile and simply not be found. The stored pair is table, then name.
bool TCatalogoSondagens::ExisteTrigger(const QString &nome, const QString &tabela) {
    if (!FTriggers)
        FTriggers = Pares(QStringLiteral("SELECT RDB$RELATION_NAME, RDB$TRIGGER_NAME FROM RDB$TRIGGERS\r\nWHERE RDB$SYSTEM_FLAG=0"));
    return FTriggers->count({SemBrancosFinais(tabela), SemBrancosFinais(nome)}) > 0;
}

bool TCatalogoSondagens::ExisteIndice(const QString &tabela, const QString &indice) {
    if (!FIndices) FIndices = Pares(QStringLiteral("SELECT RDB$RELATION_NAME, RDB$INDEX_NAME FROM RDB$INDICES"));
    return FIndices->count({SemBrancosFinais(tabela), SemBrancosFinais(indice)}) > 0;
}

bool TCatalogoSondagens::ExisteChave(const QString &nome) {
    // Constraints with no index, such as CHECK and NOT NULL, drop out of the join. DISTINCT folds
    // the one row per key column into a single name.
    if (!FChaves)
        FChaves = Nomes(QStringLiteral("SELECT DISTINCT RDB$RELATION_CONSTRAINTS.RDB$CONSTRAINT_NAME\r\n"
                                       "FROM RDB$RELATION_CONSTRAINTS,\r\nRDB$INDICES,\r\nRDB$INDEX_SEGMENTS\r\n"
                                       "WHERE RDB$RELATION_CONSTRAINTS.RDB$INDEX_NAME = RDB$INDICES.RDB$INDEX_NAME\r\n"
                                       "AND RDB$INDEX_SEGMENTS.RDB$INDEX_NAME = RDB$INDICES.RDB$INDEX_NAME"));
    return FChaves->count(SemBrancosFinais(nome)) > 0;
}

// Aplica never edits this list or the one of views: creating either kind of object matches no
// form, so it returns false.
const QStringList &TCatalogoSondagens::Procedures() {
    if (!FProcedures) FProcedures = Lista(QStringLiteral("SELECT RDB$PROCEDURE_NAME FROM RDB$PROCEDURES"));
    return *FProcedures;
}

const QStringList &TCatalogoSondagens::Views() {
    // The system table has a row per table a view reads, so a view over two tables appears twice.
    if (!FViews) FViews = Lista(QStringLiteral("SELECT RDB$VIEW_NAME FROM RDB$VIEW_RELATIONS"));
    return *FViews;
}

namespace {

// What a matched statement does to the caches; Nenhum means it is recognised and changes none of
// them.
enum class TEfeito { Nenhum, Sequencia, Gatilho, Indice, Chave, SemChave, Coluna, NotNull, Nullable };

struct TForma {
    TEfeito Efeito;
    QRegularExpression Texto;
};

// The statements the updater runs whose whole effect on the probes' answers is known. `@` is a
// name (plain or double-quoted); anything else in the text makes the statement unknown.
const std::vector<TForma> &Formas() {
    static const std::vector<TForma> f = [] {
        auto forma = [](TEfeito e, const char *padrao) {
            QString p = QString::fromLatin1(padrao);
            // Each @ becomes one capturing group, and Aplica relies on those numbers: in the
            // trigger form 1 is the trigger and 2 its table. Other groups in a pattern must stay
            // (?:...), or the numbers shift.
            p.replace(QLatin1Char('@'), QStringLiteral(R"(([A-Za-z][A-Za-z0-9_$]*|"(?:[^"]|"")+"))"));
            // Anchored at both ends so that extra text defeats the match. Adding an INTEGER column
            // is known, but the same statement with NOT NULL or a DEFAULT after the type is not.
            return TForma{e, QRegularExpression(QStringLiteral(R"(^\s*)") + p + QStringLiteral(R"(\s*$)"),
                                                QRegularExpression::CaseInsensitiveOption)};
        };
        return std::vector<TForma>{
            forma(TEfeito::Nenhum, R"((?:UPDATE|INSERT|DELETE)\s[\s\S]*)"),
            forma(TEfeito::Nenhum, R"(SET\s+GENERATOR\s+@\s+TO\s+-?\d+)"),
            forma(TEfeito::Nenhum, R"(ALTER\s+TRIGGER\s+@\s+(?:ACTIVE|INACTIVE))"),
            forma(TEfeito::Nenhum, R"(CREATE\s+OR\s+ALTER\s+EXCEPTION\s[\s\S]*)"),
            forma(TEfeito::Sequencia, R"(CREATE\s+SEQUENCE\s+@)"),
            forma(TEfeito::Gatilho, R"(CREATE\s+TRIGGER\s+@\s+FOR\s+@\s[\s\S]*)"),
            forma(TEfeito::Indice, R"(CREATE\s+(?:UNIQUE\s+)?(?:(?:ASC|ASCENDING|DESC|DESCENDING)\s+)?INDEX\s+@\s+ON\s+@\s*\([^()]*\))"),
            forma(TEfeito::Chave, R"(ALTER\s+TABLE\s+@\s+ADD\s+CONSTRAINT\s+@\s+(?:PRIMARY\s+KEY|FOREIGN\s+KEY|UNIQUE)\s*\([^()]*\))"
                                  R"((?:\s+REFERENCES\s+@\s*\([^()]*\))?)"
                                  R"((?:\s+ON\s+(?:UPDATE|DELETE)\s+(?:CASCADE|SET\s+NULL|SET\s+DEFAULT|NO\s+ACTION))*)"),
            forma(TEfeito::SemChave, R"(ALTER\s+TABLE\s+@\s+DROP\s+CONSTRAINT\s+@)"),
            forma(TEfeito::Coluna, R"(ALTER\s+TABLE\s+@\s+ADD\s+@\s+(?:SMALLINT|INTEGER|BIGINT))"),
            forma(TEfeito::NotNull, R"(ALTER\s+TABLE\s+@\s+ALTER\s+@\s+SET\s+NOT\s+NULL)"),
            forma(TEfeito::Nullable, R"(ALTER\s+TABLE\s+@\s+ALTER\s+@\s+DROP\s+NOT\s+NULL)"),
        };
    }();
    return f;
}

}  // namespace

bool TCatalogoSondagens::Aplica(const QString &sql) {
    // The first form that fits decides. Only caches already read are changed; one still empty will
    // see the statement's effect when it is read from the database.
    for (const auto &f : Formas()) {
        const auto m = f.Texto.match(sql);
        if (!m.hasMatch()) continue;
        auto nome = [&m](int i) { return NomeGuardado(m.captured(i)).value_or(QString()); };
        switch (f.Efeito) {
        case TEfeito::Nenhum: break;
        case TEfeito::Sequencia:
            if (FSequencias) FSequencias->insert(nome(1));
            break;
        case TEfeito::Gatilho:
            if (FTriggers) FTriggers->emplace(nome(2), nome(1));
            break;
        case TEfeito::Indice:
            if (FIndices) FIndices->emplace(nome(2), nome(1));
            break;
        case TEfeito::Chave:
        case TEfeito::SemChave:
            if (FChaves && f.Efeito == TEfeito::Chave) FChaves->insert(nome(2));
            if (FChaves && f.Efeito == TEfeito::SemChave) FChaves->erase(nome(2));
            FIndices.reset();  // the key's own index: read again when next asked
            break;
        case TEfeito::Coluna:
        case TEfeito::NotNull:
        case TEfeito::Nullable: {
            if (!FCampos) break;
            const auto t = FCampos->find(nome(1));
            // Adding expects the column to be absent, the NOT NULL forms expect it present;
            // otherwise the cache is out of step and is dropped. With CLIENTES read and no IDADE
            // in it, ALTER TABLE CLIENTES ADD IDADE INTEGER stores IDADE as false, that is,
            // nullable.
            const bool existe = t != FCampos->end() && t->second.count(nome(2)) > 0;
            // a table or column this read does not hold: read the columns again when next asked
            if (t == FCampos->end() || existe == (f.Efeito == TEfeito::Coluna)) FCampos.reset();
            else t->second[nome(2)] = f.Efeito == TEfeito::NotNull;
            break;
        }
        }
        return true;
    }
    // No cache has been touched at this point, so whatever was read earlier may now be stale and
    // the caller has to stop using it.
    return false;
}
