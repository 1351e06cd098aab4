/*
 * Gives the base grid three price columns between the description and the packaging, 14 columns in
 * all.
 */
#include "Tarvondo.FrameGridProdutosRepresentante.h"

TFrameGridProdutosRepresentante::TFrameGridProdutosRepresentante(QWidget *aOwner)
    : TFrameGridProdutos(aOwner),
      FDBGrid(CriarDBGrid({
          {QStringLiteral("PRO_PVN"), QStringLiteral("Preço")},
          {QStringLiteral("PRECOPROMOCAO"), QStringLiteral("Preço promoção")},
          {QStringLiteral("PRO_PACOTE"), QStringLiteral("Preço pacote")},
      }))
{
}
