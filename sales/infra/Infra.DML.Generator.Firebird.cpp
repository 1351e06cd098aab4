/*
 * Turns a query with an ORDER BY into one Firebird statement that returns a single page plus the
 * total page count in each row. GenerateSQLPaginating strips the query's terminators, puts it into
 * the template and repeats its order outside, with the fields found by the base class and cleaned
 * by OuterOrderBy. RegisterDefaults makes the generator available to paging, which looks it up by
 * driver.
 */
#include "Infra.DML.Generator.Firebird.h"

#include "Infra.DBDriver.Register.h"
#include <QRegularExpression>

QString TDMLGeneratorFirebid::Template()
{
    // Pages count from 1: page 3 of 20 rows skips (3 - 1) * 20 = 40. The page total rounds up in
    // integers: 41 rows give (41 + 19) / 20 = 3, and 40 rows give 59 / 20 = 2.
    static const QStringList lines = {
        QStringLiteral("WITH Data_CTE "),
        QStringLiteral("AS"),
        QStringLiteral("("),
        QStringLiteral("    #SQLCOMMAND#"),
        QStringLiteral("), "),
        QStringLiteral("Count_CTE "),
        QStringLiteral("AS "),
        QStringLiteral("("),
        // Integers throughout: a NUMERIC quotient keeps too few decimals for CEILING to round up.
        QStringLiteral("    SELECT COUNT(*) AS TotalRows FROM Data_CTE"),
        QStringLiteral("),"),
        QStringLiteral("TotalPages"),
        QStringLiteral("AS"),
        QStringLiteral("("),
        QStringLiteral("\tSELECT IIF(TotalRows < #ROWSPERPAGE#, 1, (TotalRows + #ROWSPERPAGE# - 1) / #ROWSPERPAGE#) as TotalPages FROM  Count_CTE"),
        QStringLiteral(")"),
        QStringLiteral("SELECT First #ROWSPERPAGE# Skip ((#PAGENUM# - 1) * #ROWSPERPAGE#) *"),
        QStringLiteral("FROM Data_CTE"),
        QStringLiteral("CROSS JOIN TotalPages"),
        QStringLiteral("ORDER BY #ORDERBYFIELDS#;"),
    };
    return lines.join(QStringLiteral("\r\n"));
}

QString TDMLGeneratorFirebid::OuterOrderBy(const QString &fields)
{
    // Split at the commas outside parentheses and quotes.
    QStringList items;
    QString cur;
    // A comma inside a call does not separate fields: "COALESCE(P.A, P.B), C.X" gives two items,
    // not three.
    int depth = 0;
    QChar quote;
    for (QChar c : fields) {
        if (!quote.isNull()) {
            // A doubled quote inside a quoted text closes and at once reopens it, so the scan
            // stays correct without a special case.
            if (c == quote) quote = QChar();
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
        } else if (c == QLatin1Char('(')) {
            ++depth;
        } else if (c == QLatin1Char(')')) {
            --depth;
        } else if (c == QLatin1Char(',') && depth == 0) {
            items << cur;
            cur.clear();
            continue;
        }
        cur += c;
    }
    items << cur;

    // "prefix.column" (plain or quoted names) loses its prefix: the outer query reads the CTE.
    static const QRegularExpression qualified(
        QStringLiteral(R"(^(\s*)((?:(?:"[^"]+"|[A-Za-z_][\w$]*)\.)+)("[^"]+"|[A-Za-z_][\w$]*)(\s.*|)$)"),
        QRegularExpression::DotMatchesEverythingOption);
    // Leading blanks and whatever follows the column are kept, so " C.CODIGO DESC" becomes "
    // CODIGO DESC". An item that is not a plain dotted name, such as UPPER(P.NOME) or a column
    // number, does not match and stays as it is.
    for (QString &item : items) {
        const QRegularExpressionMatch m = qualified.match(item);
        if (m.hasMatch()) item = m.captured(1) + m.captured(3) + m.captured(4);
    }
    return items.join(QLatin1Char(','));
}

void TDMLGeneratorFirebid::GenerateSQLPaginating(int APage, int ARowsPerPage, QStringList &ASQL)
{
    TDMLGeneratorAbstract::GenerateSQLPaginating(APage, ARowsPerPage, ASQL);

    // A statement terminator inside the CTE makes Firebird reject the whole text.
    QString query = ASQL.join(QStringLiteral("\r\n"));
    // Blanks and terminators can alternate, so an ending like "; ;" takes more than one round.
    for (;;) {
        qsizetype end = query.size();
        while (end > 0 && query[end - 1] <= QLatin1Char(' ')) --end;
        query.truncate(end);
        if (!query.endsWith(QLatin1Char(';'))) break;
        query.chop(1);
    }
    const QString S = query + QStringLiteral("\r\n");

    QString T = Template();
    T.replace(QLatin1String("#SQLCOMMAND#"), S);
    // OrderByFields throws when there is no ORDER BY; ASQL is assigned only at the end, so the
    // caller's lines are then still unchanged.
    T.replace(QLatin1String("#ORDERBYFIELDS#"), OuterOrderBy(OrderByFields(S)));
    T.replace(QLatin1String("#PAGENUM#"), QString::number(APage));
    T.replace(QLatin1String("#ROWSPERPAGE#"), QString::number(ARowsPerPage));
    ASQL = T.split(QStringLiteral("\r\n"));
}

void TDMLGeneratorFirebid::RegisterDefaults()
{
    TDBDriverRegister::RegisterDriver(TDBDriver::Firebird, New());
    TDBDriverRegister::RegisterDriver(TDBDriver::FirebirdEmbedded, New());
}
