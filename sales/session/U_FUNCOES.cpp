#include "U_FUNCOES.h"

#include "EditVyr.h"

QString MascaraCPF(const QString &aCpf)
{
    QString digitos;
    for (QChar c : aCpf)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) digitos += c;
    if (digitos.size() != 11 || !TEditVyr::ValidarDocumento(digitos, TEditVyr::mdCPF)) return {};
    return QStringLiteral("***.***.") + digitos.mid(6, 3) + QStringLiteral("-**");
}
