/*
 * Filters the digits out of a text and splits a delimited line into items, each in a single pass
 * from left to right.
 */
#include "Rtl.StrUtils.h"

namespace Rtl {

QString ExtraiNumeros(const QString &texto, bool zeroQuandoVazio)
{
    QString r;
    // Compared with '0' to '9' rather than by Unicode class, so digits of other scripts are
    // dropped.
    for (const QChar c : texto)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            r += c;
    if (r.isEmpty() && zeroQuandoVazio)
        return QStringLiteral("0");
    return r;
}

void SeparaTextoDelimitado(QChar delimitador, const QString &texto, QStringList &lista)
{
    lista.clear();
    if (texto.isEmpty())
        return;
    const QChar aspa = QLatin1Char('"');
    qsizetype i = 0;
    const qsizetype n = texto.size();
    for (;;) {
        QString item;
        if (i < n && texto.at(i) == aspa) {
            ++i;
            while (i < n) {
                if (texto.at(i) == aspa) {
                    // A doubled quote gives one quote and goes on: "a""b"c;d split at ';' gives
                    // a"bc and d. An unclosed quote runs to the end of the text, delimiters
                    // included.
                    if (i + 1 < n && texto.at(i + 1) == aspa) {
                        item += aspa;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += texto.at(i++);
            }
            // Whatever follows the closing quote up to the delimiter belongs to the item too.
            while (i < n && texto.at(i) != delimitador)
                item += texto.at(i++);
        } else {
            while (i < n && texto.at(i) != delimitador)
                item += texto.at(i++);
        }
        lista.append(item);
        // The end is tested after the append, so a trailing delimiter leads to one more pass,
        // which adds the empty item.
        if (i >= n)
            break;
        ++i;  // the delimiter
    }
}

}  // namespace Rtl
