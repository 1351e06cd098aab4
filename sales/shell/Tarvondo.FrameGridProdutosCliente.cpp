/*
 * Gives the base grid five price columns, 16 columns in all, and aligns the stock to the right.
 */
#include "Tarvondo.FrameGridProdutosCliente.h"

#include "DBGridVyr.h"

TFrameGridProdutosCliente::TFrameGridProdutosCliente(QWidget *aOwner)
    : TFrameGridProdutos(aOwner),
      FDBGrid(CriarDBGrid({
          {QStringLiteral("PRECO_LIQ_AVISTA"), QStringLiteral("Preço à vista")},
          {QStringLiteral("PRECO_LIQ_APRAZO"), QStringLiteral("Preço a prazo")},
          {QStringLiteral("PRECOPROMOCAO"), QStringLiteral("Preço promoção")},
          {QStringLiteral("PRECO_PCT_LIQ_AVISTA"), QStringLiteral("Preço pct. à vista")},
          {QStringLiteral("PRECO_PCT_LIQ_APRAZO"), QStringLiteral("Preço pct. a prazo")},
      }))
{
    // Set on the column itself before InicializarGrid, because AplicarLayout carries over the
    // alignments it finds.
    FDBGrid->ColumnByFieldName(QStringLiteral("ESTOQUE"))->SetAlignment(Qt::AlignRight);
}
