#pragma once
// Fetches the processing status of a sent order from the backend and writes it into the local order
// row and the order object.
#include "Tarvondo.Pedido.Model.h"

class TDadosSessao;

class TAtualizacaoStatusPedido {
public:
    explicit TAtualizacaoStatusPedido(TDadosSessao &aSessao) : FSessao(aSessao) {}

    // An order without a control number is left alone, and so is every answer but 200. Failures are
    // raised as "Não foi possível atualizar o pedido <n> - Motivo: " + the reason.
    void Atualizar(TPedidoDeVenda &aPedido);

private:
    TDadosSessao &FSessao;
};
