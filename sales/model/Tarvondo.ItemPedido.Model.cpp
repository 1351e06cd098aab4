/*
 * Manages ownership of a line's product and computes the line's totals.
 */
#include "Tarvondo.ItemPedido.Model.h"

#include "Tarvondo.Arredondamento.h"

void TItemPedido::SetProduto(std::unique_ptr<TProduto> &&value)
{
    if (value.get() == FProduto.get()) {
        (void)value.release();  // the same object: it stays with the line
        return;
    }
    FProduto = std::move(value);
}

TItemPedido::TTotais TItemPedido::CalcularTotais() const
{
    TTotais t;
    double precoBase;
    if (FPrecoPromocional) {
        precoBase = FPrecoUnitario;
        t.TotalPromocional = FPrecoUnitario * FQuantidade;
    } else {
        precoBase = FPrecoTabela;
        t.TotalBrutoSemPromocao = FPrecoTabela * FQuantidade;
        t.TotalLiquidoSemPromocao = FQuantidade * FPrecoUnitario;
    }
    t.TotalBruto = ArredondarABNT2(precoBase * FQuantidade);
    t.TotalLiquido = ArredondarABNT2(FPrecoUnitario * FQuantidade);
    // Avoids dividing by zero and leaves promotion lines, whose two sums stay 0, without a
    // discount. List price 10, unit price 9, quantity 2: 18 / 20 * 100 = 90, so the discount is
    // 10.
    if (t.TotalBrutoSemPromocao > 0 && t.TotalLiquidoSemPromocao > 0)
        t.PercentualDesconto = 100 - ArredondarABNT2(t.TotalLiquidoSemPromocao / t.TotalBrutoSemPromocao * 100);
    return t;
}
