#pragma once
// An add-on order: an order of its own, of type TarvondoAcrescimo, that adds items to an order already sent.
#include "Tarvondo.Pedido.Model.h"

#include <memory>

class TPedidoDeVendaAcrescimo : public TPedidoDeVenda {
public:
    // Takes ownership of the original order; the original lives exactly as long as the add-on order.
    explicit TPedidoDeVendaAcrescimo(std::unique_ptr<TPedidoDeVenda> &&aPedidoAcrescido);

    bool EhPedidoAcrescimo() const override { return true; }

    TPedidoDeVenda *PedidoAcrescido() const { return FPedidoAcrescido.get(); }
    // Only another object of the same order (same IdPedido.Controle) may replace the original; anything
    // else, none included, raises "Alteração do pedido acrescido não permitida.".
    void SetPedidoAcrescido(std::unique_ptr<TPedidoDeVenda> &&value);

    // Returns when the original can still receive items; raises EAcrescimoNaoPermitido otherwise.
    void ValidarPedidoOriginal() const;

private:
    std::unique_ptr<TPedidoDeVenda> FPedidoAcrescido;
};
