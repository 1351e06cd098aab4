/*
 * Rewrites SQL in one pass from left to right, copying plain text and putting "?" where a
 * parameter stood. Each branch moves i past what it consumed. Names and Markers grow together, so
 * the same index in both describes one marker.
 */
#include "Fb.SqlScanner.h"

namespace Fb {

namespace {

bool IsQuote(QChar c) { return c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`'); }

bool EndsName(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QLatin1Char(',') ||
           c == QLatin1Char(';') || c == QLatin1Char(')');
}

}  // namespace

TFbScannedSql ScanSql(const QString &sql)
{
    TFbScannedSql out;
    out.Text.reserve(sql.size());
    const qsizetype n = sql.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = sql[i];
        if (IsQuote(c)) {
            // A doubled quote needs no case of its own: 'it''s' is copied as two literals side by
            // side. An unclosed quote runs to the end of the text.
            qsizetype end = sql.indexOf(c, i + 1);
            end = end < 0 ? n : end + 1;
            out.Text += QStringView(sql).mid(i, end - i);
            i = end;
            continue;
        }
        if (c != QLatin1Char(':')) {
            out.Text += c;
            ++i;
            continue;
        }
        // Tested before the name branches, or the second colon would become part of a name.
        if (i + 1 < n && sql[i + 1] == QLatin1Char(':')) {
            out.Text += QLatin1Char(':');
            i += 2;
            continue;
        }
        if (i + 1 < n && IsQuote(sql[i + 1])) {
            const QChar q = sql[i + 1];
            qsizetype end = sql.indexOf(q, i + 2);
            if (end < 0) end = n;
            out.Names << sql.mid(i + 2, end - i - 2);
            // Taken before the "?" is appended, so it is the marker's own index: "ID = :ID" gives
            // "ID = ?" and 5.
            out.Markers.push_back(out.Text.size());
            out.Text += QLatin1Char('?');
            i = end < n ? end + 1 : n;
            continue;
        }
        qsizetype end = i + 1;
        while (end < n && !EndsName(sql[end])) ++end;
        if (end == i + 1) {  // a lone colon names nothing
            out.Text += c;
            ++i;
            continue;
        }
        out.Names << sql.mid(i + 1, end - i - 1);
        out.Markers.push_back(out.Text.size());
        out.Text += QLatin1Char('?');
        // The ending character is left for the next round, which copies it: "(:A,:B)" becomes
        // "(?,?)".
        i = end;
    }
    return out;
}

QStringList ScanParamNames(const QString &sql) { return ScanSql(sql).Names; }

}  // namespace Fb
