/*
 * Turns the tab-separated texts of indexes, foreign keys and exceptions into records, and builds
 * the DDL statement of an index or a key from its fields. A shared line reader checks the number
 * of fields before a record is filled, so the readers can take fields by position. The first bad
 * line stops the reading with an exception, and no partial list is returned. The accessors parse
 * their text on the first call and then hand out the same list by reference.
 */
#include "ErpObjetos.Data.h"
#include "Rtl.Exception.h"

namespace ErpSchema {

extern const char *const TextoErpIndices;
extern const char *const TextoErpChaves;
extern const char *const TextoErpExcecoes;

namespace {

// The data lines of a text: comments and blank lines left out, each split at tabs and checked
// for its number of fields.
std::vector<std::pair<int, QStringList>> Linhas(const QString &text, int campos, const char *oQue) {
    std::vector<std::pair<int, QStringList>> r;
    int n = 0;
    for (const auto &l : text.split(QLatin1Char('\n'))) {
        // Counts skipped lines too, so the number in a message is the 1-based line of the text.
        ++n;
        if (l.trimmed().isEmpty() || l.startsWith(QLatin1Char('#'))) continue;
        const QStringList f = l.split(QLatin1Char('\t'));
        if (f.size() != campos)
            throw Exception(QStringLiteral("%1: linha %2 com %3 campos, esperados %4")
                                .arg(QLatin1String(oQue)).arg(n).arg(f.size()).arg(campos));
        // The last field is exempt: a foreign key without follow-up lines ends in an empty field.
        for (int i = 0; i + 1 < campos; ++i)
            if (f[i].trimmed().isEmpty())
                throw Exception(QStringLiteral("%1: linha %2 com campo vazio").arg(QLatin1String(oQue)).arg(n));
        r.emplace_back(n, f);
    }
    return r;
}

TBanco BancoDoTexto(const QString &s, int linha) {
    if (s == QLatin1String("MAIN")) return TBanco::Principal;
    if (s == QLatin1String("IMAGENS")) return TBanco::Imagens;
    if (s == QLatin1String("LOG")) return TBanco::Log;
    throw Exception(QStringLiteral("Banco inválido na linha %1: %2").arg(linha).arg(s));
}

}  // namespace

// Tipo brings its own trailing space, so an index without one still reads "CREATE INDEX" with a
// single space.
QString TIndice::Comando() const {
    const QString tipo = Tipo.isEmpty() ? QString() : Tipo + QLatin1Char(' ');
    return QStringLiteral("CREATE ") + tipo + QStringLiteral("INDEX ") + Nome() + QStringLiteral(" ON ") + Tabela
           + QStringLiteral(" (") + Colunas.join(QLatin1Char(',')) + QLatin1Char(')');
}

// Acoes is not part of the result; a caller that needs those lines has to append them.
QString TChaveEstrangeira::Comando() const {
    return QStringLiteral("ALTER TABLE ") + Tabela + QStringLiteral(" ADD CONSTRAINT ") + Nome()
           + QStringLiteral(" FOREIGN KEY(") + Colunas.join(QLatin1Char(',')) + QStringLiteral(")  REFERENCES ")
           + Referencia + QLatin1Char('(') + ColunasReferencia.join(QLatin1Char(',')) + QLatin1Char(')');
}

std::vector<TIndice> LeErpIndices(const QString &text) {
    std::vector<TIndice> r;
    for (const auto &[n, f] : Linhas(text, 6, "índices")) {
        TIndice i;
        i.Tabela = f[0];
        i.Banco = BancoDoTexto(f[1], n);
        i.Executor = TExecutor::Parse(f[2]);
        i.Sufixo = f[3];
        // A plain index is written "-" because the line reader refuses an empty field before the
        // last; Tipo then stays empty.
        if (f[4] == QLatin1String("UNIQUE") || f[4] == QLatin1String("DESCENDING")) i.Tipo = f[4];
        else if (f[4] != QLatin1String("-"))
            throw Exception(QStringLiteral("índices: tipo inválido na linha %1: %2").arg(n).arg(f[4]));
        i.Colunas = f[5].split(QLatin1Char(','));
        r.push_back(std::move(i));
    }
    return r;
}

std::vector<TChaveEstrangeira> LeErpChaves(const QString &text) {
    std::vector<TChaveEstrangeira> r;
    for (const auto &[n, f] : Linhas(text, 7, "chaves")) {
        TChaveEstrangeira c;
        c.Tabela = f[0];
        c.Executor = TExecutor::Parse(f[1]);
        c.Numero = f[2];
        c.Colunas = f[3].split(QLatin1Char(','));
        c.Referencia = f[4];
        c.ColunasReferencia = f[5].split(QLatin1Char(','));
        // Columns pair by position, the first with the first referenced one, so both lists need
        // the same length.
        if (c.Colunas.size() != c.ColunasReferencia.size())
            throw Exception(QStringLiteral("chaves: colunas sem par na linha %1").arg(n));
        // Splitting an empty string gives a list with one empty entry, which would pass for an
        // action; the test keeps the list empty.
        if (!f[6].isEmpty()) c.Acoes = f[6].split(QLatin1Char('|'));
        r.push_back(std::move(c));
    }
    return r;
}

std::vector<TExcecao> LeErpExcecoes(const QString &text) {
    std::vector<TExcecao> r;
    for (const auto &[n, f] : Linhas(text, 2, "exceções")) r.push_back({f[0], f[1]});
    return r;
}

const std::vector<TIndice> &ErpIndices() {
    // If parsing throws, the static stays uninitialised and the next call parses again.
    static const std::vector<TIndice> r = LeErpIndices(QString::fromUtf8(TextoErpIndices));
    return r;
}

const std::vector<TChaveEstrangeira> &ErpChaves() {
    static const std::vector<TChaveEstrangeira> r = LeErpChaves(QString::fromUtf8(TextoErpChaves));
    return r;
}

const std::vector<TExcecao> &ErpExcecoes() {
    static const std::vector<TExcecao> r = LeErpExcecoes(QString::fromUtf8(TextoErpExcecoes));
    return r;
}

const QStringList &ErpProcedures() {
    static const QStringList r{QStringLiteral("ANALISEPDC"), QStringLiteral("APENAS_NUMEROS"),
                               QStringLiteral("SET_CONTEXTO_USER"), QStringLiteral("SET_CONTEXTO_TRANSACTION")};
    return r;
}

}  // namespace ErpSchema
