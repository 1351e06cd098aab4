#include "Tarvondo.FrameGridProdutosCliente.h"

TFrameGridProdutosCliente::TFrameGridProdutosCliente(QWidget *aOwner)
    : TFrameGridProdutos(aOwner),
      FDBGrid(CriarDBGrid({
          {QStringLiteral("PRO_FAB"), QStringLiteral("Código")},
          {QStringLiteral("PRO_MAR"), QStringLiteral("Marca")},
          {QStringLiteral("PRO_DES"), QStringLiteral("Descrição")},
          {QStringLiteral("PRECO_LIQ_AVISTA"), QStringLiteral("Preço à vista")},
          {QStringLiteral("PRECO_LIQ_APRAZO"), QStringLiteral("Preço a prazo")},
          {QStringLiteral("PRECOPROMOCAO"), QStringLiteral("Preço promoção")},
          {QStringLiteral("PRECO_PCT_LIQ_AVISTA"), QStringLiteral("Preço pct. à vista")},
          {QStringLiteral("PRECO_PCT_LIQ_APRAZO"), QStringLiteral("Preço pct. a prazo")},
          {QStringLiteral("PRO_EMBE"), QStringLiteral("Embalagem")},
          {QStringLiteral("ESTOQUE"), QStringLiteral("Estoque")},
          {QStringLiteral("PRO_UNI"), QStringLiteral("Und")},
          {QStringLiteral("PRO_NBM"), QStringLiteral("NCM")},
          {QStringLiteral("PRO_SIT"), QStringLiteral("Trib. ICMS")},
          {QStringLiteral("PRO_ALIQUOTA_INTERNA"), QStringLiteral("Aliq.interna")},
          {QStringLiteral("STATUS"), QStringLiteral("Status")},
          {QStringLiteral("CODIGO"), QStringLiteral("Código Quva")},
      }))
{
}
