#pragma once
// Order type, dispatch priority and delivery form of a sales order; the order file carries their labels.
#include "Enum.h"

#include <cstdint>

enum class TTipoPedido : uint8_t {
    Desconhecido,
    Tarvondo,
    TarvondoVarejo,
    TarvondoAcrescimo,
    Ecommerce,
    Pimsa,
    Atacado,
    Varejo
};
template <>
const TEnumTypeInfo &EnumTypeInfo<TTipoPedido>();

enum class TPrioridadeDespachoPedido : uint8_t {
    NaoDefinido,
    UrgenteClienteNoBalcao,
    Entrega,
    ClienteRetiraNaLoja,
    DespacharMercadoria
};
template <>
const TEnumTypeInfo &EnumTypeInfo<TPrioridadeDespachoPedido>();

enum class TFormaEntregaTarvondo : uint8_t {
    RetirarNaLoja,
    RetirarNoBalcaoUrgente,
    Transportadora
};
template <>
const TEnumTypeInfo &EnumTypeInfo<TFormaEntregaTarvondo>();
