/*
 * Rewrites lone carriage returns for display; the lookahead skips CR LF pairs, so none doubles.
 */
#include "Ui.DisplayText.h"

#include <QRegularExpression>

namespace Ui {

QString DisplayLines(const QString &text)
{
    static const QRegularExpression sozinho(QStringLiteral("\r(?!\n)"));
    QString r = text;
    r.replace(sozinho, QStringLiteral("\n"));
    return r;
}

}  // namespace Ui
