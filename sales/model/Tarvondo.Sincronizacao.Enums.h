#pragma once
// Downloaded tables and download outcomes; their labels are the NOMETABELA and STATUS values of SINCRONISMOS.
#include "Enum.h"

#include <cstdint>

enum class TTabelaSincronismo : uint8_t {
    Produtos,
    EstoqueProdutos,
    ProdutosAplicacao,
    ProdutosCodigosSimilares,
    ProdutosCodigosPartida,
    ProdutosCodigosOriginais,
    Pedidos,
    ItensPedidos,
    Clientes,
    FormaPagamento,
    Parametros,
    Empresas,
    LimitesTipoPagamento,
    Variantes,
    VariantesI,
    VariantesIFab,
    VariantesIGrps,
    VariantesIApl,
    Marca,
    Modelo,
    AnoMod,
    ProApl,
    ProAplAnoMod,
    Grp,
    Grps,
    Rep
};
template <>
const TEnumTypeInfo &EnumTypeInfo<TTabelaSincronismo>();

enum class TStatusSincronismo : uint8_t {
    Sucesso,
    Erro
};
template <>
const TEnumTypeInfo &EnumTypeInfo<TStatusSincronismo>();

// Stage of a download step, shown by the progress window; it has no labels.
enum class TEstagioSincronismo : uint8_t {
    EmAndamento,
    NaoConcluido,
    ConcluidoComSucesso,
    ComErro
};
