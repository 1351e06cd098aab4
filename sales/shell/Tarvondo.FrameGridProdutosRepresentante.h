#pragma once
// The product grid of a sales representative: list price, promotion and package prices.
#include "Tarvondo.FrameGridProdutosBase.h"

class TFrameGridProdutosRepresentante : public TFrameGridProdutos {
    Q_OBJECT
public:
    explicit TFrameGridProdutosRepresentante(QWidget *aOwner);

protected:
    TDBGridVyr *ObterDBGrid() const override { return FDBGrid; }
    QString SufixoNomeGrid() const override { return QStringLiteral("Representante"); }

private:
    TDBGridVyr *FDBGrid;
};
