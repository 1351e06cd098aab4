/*
 * Supplies the name tables that tie each enum here to its identifiers and display labels. Both
 * lists are positional: entry i belongs to the enumerator with ordinal i, so a change in the
 * enum's order must be made in both lists too. Each table is a function-local static, built once
 * on first use, and its address stays the same; the label registry uses that address as a key.
 * Labels within one type must differ by more than ASCII case, or registering them throws.
 */
#include "Ecommerce.Enums.h"

template <>
const TEnumTypeInfo &EnumTypeInfo<TTipoPlataforma>()
{
    // Labels may differ from the identifier in more than spacing: ordinal 25 is tpCasasBahia with
    // the label "Via Varejo", and ordinal 4 is tpAmazon with "Amazon Marketplace". Code that
    // stores or compares texts must therefore keep to one of the two forms or go through the
    // parser.
    static const TEnumTypeInfo info{
        QStringLiteral("TTipoPlataforma"),
        {QStringLiteral("tpDesconhecida"), QStringLiteral("tpMercadoLivre"), QStringLiteral("tpMagento"), QStringLiteral("tpNuvemShop"), QStringLiteral("tpAmazon"), QStringLiteral("tpMagalu"), QStringLiteral("tpMadeira"), QStringLiteral("tpShopee"), QStringLiteral("tpLeroy"), QStringLiteral("tpOlist"), QStringLiteral("tpPluggto"), QStringLiteral("tpZoom"), QStringLiteral("tpB2W"), QStringLiteral("tpCNova"), QStringLiteral("tpDafiti"), QStringLiteral("tpMobly"), QStringLiteral("tpNetshoes"), QStringLiteral("tpRicardoEletro"), QStringLiteral("tpSaraiva"), QStringLiteral("tpCarrefour"), QStringLiteral("tpBuscape"), QStringLiteral("tpCentauro"), QStringLiteral("tpAlephCRM"), QStringLiteral("tpPimsa"), QStringLiteral("tpMagis5"), QStringLiteral("tpCasasBahia"), QStringLiteral("tpAliExpress"), QStringLiteral("tpPedidoTeste")},
        {QStringLiteral("Desconhecida"), QStringLiteral("Mercado Livre"), QStringLiteral("Magento"), QStringLiteral("Nuvemshop"), QStringLiteral("Amazon Marketplace"), QStringLiteral("Magalu"), QStringLiteral("Madeira Madeira"), QStringLiteral("Shopee"), QStringLiteral("Leroy Merlin"), QStringLiteral("Olist"), QStringLiteral("Plugg.To"), QStringLiteral("Zoom"), QStringLiteral("B2W"), QStringLiteral("CNova"), QStringLiteral("Dafiti"), QStringLiteral("Mobly"), QStringLiteral("Netshoes"), QStringLiteral("Ricardo Eletro"), QStringLiteral("Saraiva"), QStringLiteral("Carrefour"), QStringLiteral("Buscape"), QStringLiteral("Centauro"), QStringLiteral("AlephCRM"), QStringLiteral("Pimsa"), QStringLiteral("Magis5"), QStringLiteral("Via Varejo"), QStringLiteral("Aliexpress"), QStringLiteral("PedidoTeste")}};
    return info;
}

template <>
const TEnumTypeInfo &EnumTypeInfo<TStatusPublicacaoMercadoLivre>()
{
    // The label for spSobRevisao is "Proíbido", not a rendering of its identifier, so a changed
    // spelling here also changes which text parses to ordinal 5.
    static const TEnumTypeInfo info{
        QStringLiteral("TStatusPublicacaoMercadoLivre"),
        {QStringLiteral("spPublicado"), QStringLiteral("spNaoPublicado"), QStringLiteral("spPausado"), QStringLiteral("spExcluido"), QStringLiteral("spComErro"), QStringLiteral("spSobRevisao")},
        {QStringLiteral("Publicado"), QStringLiteral("Não Publicado"), QStringLiteral("Pausado"), QStringLiteral("Excluído"), QStringLiteral("Erro na publicação"), QStringLiteral("Proíbido")}};
    return info;
}

template <>
const TEnumTypeInfo &EnumTypeInfo<TStatusIntegracaoMagis5>()
{
    // These identifiers carry no prefix, so "Ativo" is both identifier and label of ordinal 0; the
    // parser finds it among the identifiers first, with the same result.
    static const TEnumTypeInfo info{
        QStringLiteral("TStatusIntegracaoMagis5"),
        {QStringLiteral("Ativo"), QStringLiteral("Excluido"), QStringLiteral("NaoIntegrado"), QStringLiteral("ComErro"), QStringLiteral("PausadoAlteracaoQMMV")},
        {QStringLiteral("Ativo"), QStringLiteral("Excluído"), QStringLiteral("Não integrado"), QStringLiteral("Erro na integração"), QStringLiteral("Pausado-QMMV")}};
    return info;
}

template <>
const TEnumTypeInfo &EnumTypeInfo<TStatusCatalogoAlephCRM>()
{
    // Three labels begin with "Observação"; matching compares whole texts, so they stay distinct.
    static const TEnumTypeInfo info{
        QStringLiteral("TStatusCatalogoAlephCRM"),
        {QStringLiteral("scNovo"), QStringLiteral("scAprovado"), QStringLiteral("scObservacao"), QStringLiteral("scObservacaoCorrigido"), QStringLiteral("scObservacaoRejeitado"), QStringLiteral("scExcluido")},
        {QStringLiteral("Novo"), QStringLiteral("Aprovado"), QStringLiteral("Observação"), QStringLiteral("Observação corrigido"), QStringLiteral("Observação rejeitado"), QStringLiteral("Excluído")}};
    return info;
}

template <>
const TEnumTypeInfo &EnumTypeInfo<TOrigemEstoque>()
{
    // Once the labels are registered, "SemEstoque" and "Sem Estoque" both parse to 0, and
    // "Proprio" and "Próprio" both to 1, the first of each pair by identifier and the second by
    // label.
    static const TEnumTypeInfo info{
        QStringLiteral("TOrigemEstoque"),
        {QStringLiteral("SemEstoque"), QStringLiteral("Proprio"), QStringLiteral("Pimsa"), QStringLiteral("Misto")},
        {QStringLiteral("Sem Estoque"), QStringLiteral("Próprio"), QStringLiteral("Pimsa"), QStringLiteral("Misto")}};
    return info;
}
