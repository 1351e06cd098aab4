/*
 * Reduces a CPF to its digits, validates them and masks the rest: 529.982.247-25 gives
 * ***.***.247-**.
 */
#include "U_FUNCOES.h"

#include "EditVyr.h"
#include "U_FUNCOES.Gerais.h"

QString MascaraCPF(const QString &aCpf)
{
    const QString digitos = ExtraiNumeros(aCpf);
    if (digitos.size() != 11 || !TEditVyr::ValidarDocumento(digitos, TEditVyr::mdCPF)) return {};
    return QStringLiteral("***.***.") + digitos.mid(6, 3) + QStringLiteral("-**");
}
