#pragma once
// Where orders are made, plain or add-on; the caller owns what it gets.
#include "Tarvondo.PedidoAcrescimo.Model.h"

#include <memory>

class TPedidoDeVendaFactory {
public:
    static std::unique_ptr<TPedidoDeVenda> Create() { return std::make_unique<TPedidoDeVenda>(); }
    // The add-on order owns the original.
    static std::unique_ptr<TPedidoDeVendaAcrescimo> Create(std::unique_ptr<TPedidoDeVenda> &&aPedidoAcrescido)
    {
        return std::make_unique<TPedidoDeVendaAcrescimo>(std::move(aPedidoAcrescido));
    }
};
