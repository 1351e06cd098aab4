#pragma once
// The product grid of a customer user whose prices are shown as sale prices (PAR's MOSTRAR_PRECO_ABA_PRODUTO 'VENDA').
#include "Tarvondo.FrameGridProdutosBase.h"

class TFrameGridProdutosVenda : public TFrameGridProdutos {
    Q_OBJECT
public:
    explicit TFrameGridProdutosVenda(QWidget *aOwner);

protected:
    TDBGridVyr *ObterDBGrid() const override { return FDBGrid; }
    QString SufixoNomeGrid() const override { return QStringLiteral("Venda"); }

private:
    TDBGridVyr *FDBGrid;
};
