/*
 * Declares the value sets that classify a product return, its fiscal document, its warranty and
 * the outcome of its authorisation. The enumerators count from 0 without gaps, as their
 * descriptors require, and each type has a specialisation of EnumTypeInfo through which
 * TLabelledEnum reaches its texts.
 */
#pragma once
// Enumerations of product returns and their authorisations; the return tables and the backend use the labels.
#include "Enum.h"

#include <cstdint>

enum class TRmaModalidadeVenda : uint8_t {
    Atacado,
    Varejo
};
// The general template has no body, so the specialisation is declared here, ahead of any use, and
// defined in the matching source unit.
template <>
const TEnumTypeInfo &EnumTypeInfo<TRmaModalidadeVenda>();

enum class TRmaTipoDevolucao : uint8_t {
    DevolucaoNormal,
    DevolucaoGarantia
};
template <>
const TEnumTypeInfo &EnumTypeInfo<TRmaTipoDevolucao>();

enum class TRmaDocFiscalVenda : uint8_t {
    NotaFiscal,
    CupomECF,
    NFe,
    NFCe,
    CupomFiscalEletronico
};
template <>
const TEnumTypeInfo &EnumTypeInfo<TRmaDocFiscalVenda>();

enum class TRmaResponsavel : uint8_t {
    Comprador,
    Empresa,
    Fornecedor
};
template <>
const TEnumTypeInfo &EnumTypeInfo<TRmaResponsavel>();

// Pendente is first, so a default-made TLabelledEnum of this type reads as pending.
enum class TRmaStatusAutorizacao : uint8_t {
    Pendente,
    Indisponivel,
    AutorizadaParcialmente,
    Autorizada,
    QuantidadeNaoAtendidaTotalmente
};
template <>
const TEnumTypeInfo &EnumTypeInfo<TRmaStatusAutorizacao>();

// Ordinal 0 is CriteriosAtendidos, so a motive never set cannot be told from criteria that were
// met.
enum class TRmaMotivoAutorizacao : uint8_t {
    CriteriosAtendidos,
    ProdutoNaoPermitido,
    NecessarioAutorizacao,
    SemVendasElegiveis,
    TodasVendasJaDevolvidas,
    SemVendasSuficientes
};
template <>
const TEnumTypeInfo &EnumTypeInfo<TRmaMotivoAutorizacao>();

enum class TRmaModuloOrigem : uint8_t {
    Tarvondo,
    Erp
};
template <>
const TEnumTypeInfo &EnumTypeInfo<TRmaModuloOrigem>();

enum class TRmaResponsavelGarantia : uint8_t {
    Fabricante,
    Empresa,
    SemGarantia
};
template <>
const TEnumTypeInfo &EnumTypeInfo<TRmaResponsavelGarantia>();

enum class TRmaTipoPeriodoGarantia : uint8_t {
    Dias,
    Meses,
    Anos
};
template <>
const TEnumTypeInfo &EnumTypeInfo<TRmaTipoPeriodoGarantia>();

// The order is bound to the labels "0" to "4"; a new value belongs at the end.
enum class TRmaRegimeCliente : uint8_t {
    NaoInformado,
    SimplesNacional,
    SimplesNacionalExcessoReceita,
    RegimeNormal,
    Microempreendedor
};
template <>
const TEnumTypeInfo &EnumTypeInfo<TRmaRegimeCliente>();
