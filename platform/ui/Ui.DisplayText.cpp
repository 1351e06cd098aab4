#include "Ui.DisplayText.h"

namespace Ui {

QString DisplayLines(const QString &text)
{
    QString r = text;
    r.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    r.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return r;
}

}  // namespace Ui
