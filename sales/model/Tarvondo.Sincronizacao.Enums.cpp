/*
 * Supplies the type name, enumerator names and labels for the two synchronisation enums that have
 * labels. Each table is a local static, built on the first call and shared from then on, so the
 * returned reference stays valid between calls.
 */
#include "Tarvondo.Sincronizacao.Enums.h"

// The first list holds the enumerator names and the second the labels, both in declaration order.
// A new enumerator needs an entry at the same position in each. Four labels differ from their
// names: ProdutosCodigosOriginal, Proapl, ProaplAnoMod and, for Rep, ReservaProdutos. Copying the
// names over the labels would change the text used in SINCRONISMOS.
template <>
const TEnumTypeInfo &EnumTypeInfo<TTabelaSincronismo>()
{
    static const TEnumTypeInfo info{
        QStringLiteral("TTabelaSincronismo"),
        {QStringLiteral("Produtos"), QStringLiteral("EstoqueProdutos"), QStringLiteral("ProdutosAplicacao"), QStringLiteral("ProdutosCodigosSimilares"), QStringLiteral("ProdutosCodigosPartida"), QStringLiteral("ProdutosCodigosOriginais"), QStringLiteral("Pedidos"), QStringLiteral("ItensPedidos"), QStringLiteral("Clientes"), QStringLiteral("FormaPagamento"), QStringLiteral("Parametros"), QStringLiteral("Empresas"), QStringLiteral("LimitesTipoPagamento"), QStringLiteral("Variantes"), QStringLiteral("VariantesI"), QStringLiteral("VariantesIFab"), QStringLiteral("VariantesIGrps"), QStringLiteral("VariantesIApl"), QStringLiteral("Marca"), QStringLiteral("Modelo"), QStringLiteral("AnoMod"), QStringLiteral("ProApl"), QStringLiteral("ProAplAnoMod"), QStringLiteral("Grp"), QStringLiteral("Grps"), QStringLiteral("Rep")},
        {QStringLiteral("Produtos"), QStringLiteral("EstoqueProdutos"), QStringLiteral("ProdutosAplicacao"), QStringLiteral("ProdutosCodigosSimilares"), QStringLiteral("ProdutosCodigosPartida"), QStringLiteral("ProdutosCodigosOriginal"), QStringLiteral("Pedidos"), QStringLiteral("ItensPedidos"), QStringLiteral("Clientes"), QStringLiteral("FormaPagamento"), QStringLiteral("Parametros"), QStringLiteral("Empresas"), QStringLiteral("LimitesTipoPagamento"), QStringLiteral("Variantes"), QStringLiteral("VariantesI"), QStringLiteral("VariantesIFab"), QStringLiteral("VariantesIGrps"), QStringLiteral("VariantesIApl"), QStringLiteral("Marca"), QStringLiteral("Modelo"), QStringLiteral("AnoMod"), QStringLiteral("Proapl"), QStringLiteral("ProaplAnoMod"), QStringLiteral("Grp"), QStringLiteral("Grps"), QStringLiteral("ReservaProdutos")}};
    return info;
}

// Names and labels are the same here, but both lists are still required.
template <>
const TEnumTypeInfo &EnumTypeInfo<TStatusSincronismo>()
{
    static const TEnumTypeInfo info{
        QStringLiteral("TStatusSincronismo"),
        {QStringLiteral("Sucesso"), QStringLiteral("Erro")},
        {QStringLiteral("Sucesso"), QStringLiteral("Erro")}};
    return info;
}
