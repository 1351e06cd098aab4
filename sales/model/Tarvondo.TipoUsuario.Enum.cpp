/*
 * Supplies the name and label tables of TTipoUsuario; the labels are the enumerator names in lower
 * case.
 */
#include "Tarvondo.TipoUsuario.Enum.h"

template <>
const TEnumTypeInfo &EnumTypeInfo<TTipoUsuario>()
{
    static const TEnumTypeInfo info{
        QStringLiteral("TTipoUsuario"),
        {QStringLiteral("Desconhecido"), QStringLiteral("Cliente"), QStringLiteral("Vendedor")},
        {QStringLiteral("desconhecido"), QStringLiteral("cliente"), QStringLiteral("vendedor")}};
    return info;
}
