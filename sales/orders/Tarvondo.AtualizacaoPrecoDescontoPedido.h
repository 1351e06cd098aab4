#pragma once
// Sets an order's discount and re-prices its items from the local catalogue: table price, discounted
// unit price (the discount rounded to three decimals by ABNT NBR 5891), promotion price in its
// period; then the order's totals. Only the order object changes; storing it is the caller's business.
#include "Tarvondo.Entidades.Sessao.h"
#include "Tarvondo.Pedido.Model.h"
#include "Tarvondo.Relogio.h"

#include <memory>

class IAtualizacaoPrecoDesconto {
public:
    virtual ~IAtualizacaoPrecoDesconto() = default;
    // aForcarDesconto: re-price also the items added today (not those whose price was typed today).
    // A product missing from the catalogue stops with its message; earlier items stay re-priced.
    virtual void AtualizarPreco(TPedidoDeVenda &aPedido, bool aForcarDesconto, double aPercentual) = 0;
};
using IAtualizacaoPrecoDescontoPtr = std::shared_ptr<IAtualizacaoPrecoDesconto>;

class TAtualizacaoPrecoDesconto : public IAtualizacaoPrecoDesconto {
public:
    TAtualizacaoPrecoDesconto(ISessaoRepositorios &aSessao, TRelogio aRelogio) : FSessao(aSessao), FRelogio(std::move(aRelogio)) {}
    static IAtualizacaoPrecoDescontoPtr New(ISessaoRepositorios &aSessao, TRelogio aRelogio = RelogioDoSistema());

    void AtualizarPreco(TPedidoDeVenda &aPedido, bool aForcarDesconto, double aPercentual) override;

private:
    TDateTime AtualizarItens(TPedidoDeVenda &aPedido, bool aForcarDesconto, double aPercentual);

    ISessaoRepositorios &FSessao;
    TRelogio FRelogio;
};
