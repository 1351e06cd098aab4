#include "Tarvondo.FrameGridProdutosRepresentante.h"

TFrameGridProdutosRepresentante::TFrameGridProdutosRepresentante(QWidget *aOwner)
    : TFrameGridProdutos(aOwner),
      FDBGrid(CriarDBGrid({
          {QStringLiteral("PRO_FAB"), QStringLiteral("Código")},
          {QStringLiteral("PRO_MAR"), QStringLiteral("Marca")},
          {QStringLiteral("PRO_DES"), QStringLiteral("Descrição")},
          {QStringLiteral("PRO_PVN"), QStringLiteral("Preço")},
          {QStringLiteral("PRECOPROMOCAO"), QStringLiteral("Preço promoção")},
          {QStringLiteral("PRO_PACOTE"), QStringLiteral("Preço pacote")},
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
