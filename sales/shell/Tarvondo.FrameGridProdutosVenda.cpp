/*
 * Gives the base grid two price columns after the description, 13 columns in all.
 */
#include "Tarvondo.FrameGridProdutosVenda.h"

TFrameGridProdutosVenda::TFrameGridProdutosVenda(QWidget *aOwner)
    : TFrameGridProdutos(aOwner),
      FDBGrid(CriarDBGrid({
          {QStringLiteral("PRO_PVN_AJUS"), QStringLiteral("Preço venda")},
          {QStringLiteral("PRO_PACOTE_AJUS"), QStringLiteral("Preço pacote")},
      }))
{
}
