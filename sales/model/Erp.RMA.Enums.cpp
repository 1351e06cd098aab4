/*
 * Gives the return enumerations their names, identifiers and start-up labels. TLabelledEnum
 * fetches a descriptor through EnumTypeInfo when it binds or parses, and the registry takes its
 * label array from the same object. Position is the only link between an enumerator, its
 * identifier and its label, so inserting a value in one list alone would shift the meaning of
 * those after it. Aliases are kept per type, which lets "EMPRESA" serve two enumerations here.
 */
#include "Erp.RMA.Enums.h"

template <>
const TEnumTypeInfo &EnumTypeInfo<TRmaModalidadeVenda>()
{
    // The labels are the identifiers in capitals; comparing a TLabelledEnum with text ignores
    // ASCII case, so "atacado" also equals the label of ordinal 0.
    static const TEnumTypeInfo info{
        QStringLiteral("TRmaModalidadeVenda"),
        {QStringLiteral("Atacado"), QStringLiteral("Varejo")},
        {QStringLiteral("ATACADO"), QStringLiteral("VAREJO")}};
    return info;
}

template <>
const TEnumTypeInfo &EnumTypeInfo<TRmaTipoDevolucao>()
{
    static const TEnumTypeInfo info{
        QStringLiteral("TRmaTipoDevolucao"),
        {QStringLiteral("DevolucaoNormal"), QStringLiteral("DevolucaoGarantia")},
        {QStringLiteral("NORMAL"), QStringLiteral("GARANTIA")}};
    return info;
}

template <>
const TEnumTypeInfo &EnumTypeInfo<TRmaDocFiscalVenda>()
{
    // Labels repeat the identifiers exactly, so ValueName() and the default Label() give the same
    // text, and parsing already succeeds at the identifiers.
    static const TEnumTypeInfo info{
        QStringLiteral("TRmaDocFiscalVenda"),
        {QStringLiteral("NotaFiscal"), QStringLiteral("CupomECF"), QStringLiteral("NFe"), QStringLiteral("NFCe"), QStringLiteral("CupomFiscalEletronico")},
        {QStringLiteral("NotaFiscal"), QStringLiteral("CupomECF"), QStringLiteral("NFe"), QStringLiteral("NFCe"), QStringLiteral("CupomFiscalEletronico")}};
    return info;
}

template <>
const TEnumTypeInfo &EnumTypeInfo<TRmaResponsavel>()
{
    static const TEnumTypeInfo info{
        QStringLiteral("TRmaResponsavel"),
        {QStringLiteral("Comprador"), QStringLiteral("Empresa"), QStringLiteral("Fornecedor")},
        {QStringLiteral("COMPRADOR"), QStringLiteral("EMPRESA"), QStringLiteral("FORNECEDOR")}};
    return info;
}

template <>
const TEnumTypeInfo &EnumTypeInfo<TRmaStatusAutorizacao>()
{
    // The last label shortens the first word to QTDE, so it cannot be derived from the identifier
    // by adding underscores and capitals.
    static const TEnumTypeInfo info{
        QStringLiteral("TRmaStatusAutorizacao"),
        {QStringLiteral("Pendente"), QStringLiteral("Indisponivel"), QStringLiteral("AutorizadaParcialmente"), QStringLiteral("Autorizada"), QStringLiteral("QuantidadeNaoAtendidaTotalmente")},
        {QStringLiteral("PENDENTE"), QStringLiteral("INDISPONIVEL"), QStringLiteral("AUTORIZADA_PARCIALMENTE"), QStringLiteral("AUTORIZADA"), QStringLiteral("QTDE_NAO_ATENDIDA_TOTALMENTE")}};
    return info;
}

template <>
const TEnumTypeInfo &EnumTypeInfo<TRmaMotivoAutorizacao>()
{
    // The label of TodasVendasJaDevolvidas has no counterpart for "Ja": ordinal 4 is written
    // TODAS_VENDAS_DEVOLVIDAS. Texts must come from this table, not from converting the
    // identifier.
    static const TEnumTypeInfo info{
        QStringLiteral("TRmaMotivoAutorizacao"),
        {QStringLiteral("CriteriosAtendidos"), QStringLiteral("ProdutoNaoPermitido"), QStringLiteral("NecessarioAutorizacao"), QStringLiteral("SemVendasElegiveis"), QStringLiteral("TodasVendasJaDevolvidas"), QStringLiteral("SemVendasSuficientes")},
        {QStringLiteral("CRITERIOS_ATENDIDOS"), QStringLiteral("PRODUTO_NAO_PERMITIDO"), QStringLiteral("NECESSARIO_AUTORIZACAO"), QStringLiteral("SEM_VENDAS_ELEGIVEIS"), QStringLiteral("TODAS_VENDAS_DEVOLVIDAS"), QStringLiteral("SEM_VENDAS_SUFICIENTES")}};
    return info;
}

template <>
const TEnumTypeInfo &EnumTypeInfo<TRmaModuloOrigem>()
{
    // Only the second label differs from its identifier, and just by case: ordinal 1 is "Erp" from
    // ValueName() and "ERP" from the default Label().
    static const TEnumTypeInfo info{
        QStringLiteral("TRmaModuloOrigem"),
        {QStringLiteral("Tarvondo"), QStringLiteral("Erp")},
        {QStringLiteral("Tarvondo"), QStringLiteral("ERP")}};
    return info;
}

template <>
const TEnumTypeInfo &EnumTypeInfo<TRmaResponsavelGarantia>()
{
    // "SEM GARANTIA" holds a space, not an underscore, so "SEM_GARANTIA" does not equal the label
    // of ordinal 2.
    static const TEnumTypeInfo info{
        QStringLiteral("TRmaResponsavelGarantia"),
        {QStringLiteral("Fabricante"), QStringLiteral("Empresa"), QStringLiteral("SemGarantia")},
        {QStringLiteral("FABRICANTE"), QStringLiteral("EMPRESA"), QStringLiteral("SEM GARANTIA")}};
    return info;
}

template <>
const TEnumTypeInfo &EnumTypeInfo<TRmaTipoPeriodoGarantia>()
{
    static const TEnumTypeInfo info{
        QStringLiteral("TRmaTipoPeriodoGarantia"),
        {QStringLiteral("Dias"), QStringLiteral("Meses"), QStringLiteral("Anos")},
        {QStringLiteral("dias"), QStringLiteral("meses"), QStringLiteral("anos")}};
    return info;
}

template <>
const TEnumTypeInfo &EnumTypeInfo<TRmaRegimeCliente>()
{
    // Each label is the ordinal written as a digit: the text "3" parses through the aliases to
    // ordinal 3, RegimeNormal, the same value that the integer 3 gives directly. A reordering of
    // the values would break this agreement.
    static const TEnumTypeInfo info{
        QStringLiteral("TRmaRegimeCliente"),
        {QStringLiteral("NaoInformado"), QStringLiteral("SimplesNacional"), QStringLiteral("SimplesNacionalExcessoReceita"), QStringLiteral("RegimeNormal"), QStringLiteral("Microempreendedor")},
        {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")}};
    return info;
}
