/*
 * Declares the enums and, for each, the specialization that returns its name table. The
 * enumerators have no explicit values, so their order fixes the ordinals that index those tables;
 * inserting one in the middle shifts all that follow.
 */
#pragma once
// Online sales channels, marketplace and integration statuses, and stock origins; the labels are display and exchange texts.
#include "Enum.h"

#include <cstdint>

// Ordinal 0 is the unknown channel, so a value-initialized variable means "unknown" rather than a
// real channel.
enum class TTipoPlataforma : uint8_t {
    tpDesconhecida,
    tpMercadoLivre,
    tpMagento,
    tpNuvemShop,
    tpAmazon,
    tpMagalu,
    tpMadeira,
    tpShopee,
    tpLeroy,
    tpOlist,
    tpPluggto,
    tpZoom,
    tpB2W,
    tpCNova,
    tpDafiti,
    tpMobly,
    tpNetshoes,
    tpRicardoEletro,
    tpSaraiva,
    tpCarrefour,
    tpBuscape,
    tpCentauro,
    tpAlephCRM,
    tpPimsa,
    tpMagis5,
    tpCasasBahia,
    tpAliExpress,
    tpPedidoTeste
};
// Declared here so that every user of the header sees the specialization before the template could
// be instantiated implicitly.
template <>
const TEnumTypeInfo &EnumTypeInfo<TTipoPlataforma>();

// Here ordinal 0 is spPublicado, so a zeroed variable reads as published; set the status
// explicitly.
enum class TStatusPublicacaoMercadoLivre : uint8_t {
    spPublicado,
    spNaoPublicado,
    spPausado,
    spExcluido,
    spComErro,
    spSobRevisao
};
template <>
const TEnumTypeInfo &EnumTypeInfo<TStatusPublicacaoMercadoLivre>();

enum class TStatusIntegracaoMagis5 : uint8_t {
    Ativo,
    Excluido,
    NaoIntegrado,
    ComErro,
    PausadoAlteracaoQMMV
};
template <>
const TEnumTypeInfo &EnumTypeInfo<TStatusIntegracaoMagis5>();

enum class TStatusCatalogoAlephCRM : uint8_t {
    scNovo,
    scAprovado,
    scObservacao,
    scObservacaoCorrigido,
    scObservacaoRejeitado,
    scExcluido
};
template <>
const TEnumTypeInfo &EnumTypeInfo<TStatusCatalogoAlephCRM>();

// The enum is scoped, so its Pimsa needs the type name and cannot clash with enumerators
// elsewhere.
enum class TOrigemEstoque : uint8_t {
    SemEstoque,
    Proprio,
    Pimsa,
    Misto
};
template <>
const TEnumTypeInfo &EnumTypeInfo<TOrigemEstoque>();
