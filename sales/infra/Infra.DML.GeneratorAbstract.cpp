/*
 * Holds the checks shared by the drivers' generators: the text must not be blank and must contain
 * an ORDER BY.
 */
#include "Infra.DML.GeneratorAbstract.h"

#include "Rtl.SysUtils.h"

QString TDMLGeneratorAbstract::OrderByFields(const QString &S)
{
    const qsizetype pos = S.toUpper().indexOf(QLatin1String("ORDER BY"));
    if (pos < 0)
        throw EDMLGeneratorException(QStringLiteral(
            "An ORDER BY clause must be specified to use pagination. Tip: Use a single space between ORDER BY words."));
    // Skips the 8 characters of "ORDER BY" and the one after them; Trim removes further blanks or
    // line breaks.
    QString fields = Rtl::Trim(S.mid(pos + 9));
    if (fields.endsWith(QLatin1Char(';'))) fields.chop(1);
    return fields;
}

void TDMLGeneratorAbstract::GenerateSQLPaginating(int, int, QStringList &ASQL)
{
    if (Rtl::Trim(ASQL.join(QStringLiteral("\r\n"))).isEmpty())
        throw Exception(QStringLiteral("SQL command must be provided before applying pagination."));
}
