#pragma once
// The product grid of a customer user: net cash and term prices, package prices and promotion.
#include "Tarvondo.FrameGridProdutosBase.h"

class TFrameGridProdutosCliente : public TFrameGridProdutos {
    Q_OBJECT
public:
    explicit TFrameGridProdutosCliente(QWidget *aOwner);

protected:
    TDBGridVyr *ObterDBGrid() const override { return FDBGrid; }
    QString SufixoNomeGrid() const override { return QStringLiteral("Cliente"); }

private:
    TDBGridVyr *FDBGrid;
};
