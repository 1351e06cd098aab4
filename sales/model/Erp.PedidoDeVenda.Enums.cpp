/*
 * Supplies the fixed descriptors from which the label registry and TLabelledEnum name and parse
 * the sales order enumerations. Each descriptor is built on the first call for its type and the
 * same object is returned afterwards, so a pointer kept to it stays valid. Identifiers and labels
 * match the enumerators by position alone, so the lists must change together.
 */
#include "Erp.PedidoDeVenda.Enums.h"

template <>
const TEnumTypeInfo &EnumTypeInfo<TTipoPedido>()
{
    // Both forms parse: "Atacado" and "PedidoAtacado" give ordinal 6, but the default label is the
    // longer one.
    static const TEnumTypeInfo info{
        QStringLiteral("TTipoPedido"),
        {QStringLiteral("Desconhecido"), QStringLiteral("Tarvondo"), QStringLiteral("TarvondoVarejo"), QStringLiteral("TarvondoAcrescimo"), QStringLiteral("Ecommerce"), QStringLiteral("Pimsa"), QStringLiteral("Atacado"), QStringLiteral("Varejo")},
        {QStringLiteral("Desconhecido"), QStringLiteral("PedidoTarvondo"), QStringLiteral("PedidoTarvondoVarejo"), QStringLiteral("PedidoTarvondoAcrescimo"), QStringLiteral("PedidoEcommerce"), QStringLiteral("PedidoPimsa"), QStringLiteral("PedidoAtacado"), QStringLiteral("PedidoVarejo")}};
    return info;
}

template <>
const TEnumTypeInfo &EnumTypeInfo<TPrioridadeDespachoPedido>()
{
    // The digit opening a label equals the ordinal, as in "2 - VAI ENTREGAR" for Entrega (2), and
    // is part of the text compared.
    static const TEnumTypeInfo info{
        QStringLiteral("TPrioridadeDespachoPedido"),
        {QStringLiteral("NaoDefinido"), QStringLiteral("UrgenteClienteNoBalcao"), QStringLiteral("Entrega"), QStringLiteral("ClienteRetiraNaLoja"), QStringLiteral("DespacharMercadoria")},
        {QStringLiteral("Não definido"), QStringLiteral("1 - CLIENTE ESTA NO BALCAO (URGENTE)"), QStringLiteral("2 - VAI ENTREGAR"), QStringLiteral("3 - CLIENTE VEM RETIRAR NA EMPRESA"), QStringLiteral("4 - DESPACHAR MERCADORIA")}};
    return info;
}

template <>
const TEnumTypeInfo &EnumTypeInfo<TFormaEntregaTarvondo>()
{
    static const TEnumTypeInfo info{
        QStringLiteral("TFormaEntregaTarvondo"),
        {QStringLiteral("RetirarNaLoja"), QStringLiteral("RetirarNoBalcaoUrgente"), QStringLiteral("Transportadora")},
        {QStringLiteral("Retirar na loja - Grátis"), QStringLiteral("Retirar no balcão (Urgente) - Grátis"), QStringLiteral("Transportadora")}};
    return info;
}
