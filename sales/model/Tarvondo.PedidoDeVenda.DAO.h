#pragma once
// Sales orders (PED) and their lines (PEDI) in the local file.
#include "Tarvondo.NovoPedido.DTO.h"
#include "Tarvondo.Pedido.Model.h"

#include <memory>

class IPedidoDeVendaDAO {
public:
    virtual ~IPedidoDeVendaDAO() = default;
    // Takes the next order number and inserts the header. The DTO's customer moves into the new order.
    virtual std::unique_ptr<TPedidoDeVenda> Inserir(TNovoPedidoDTO &aDTO) = 0;
    // Inserts the header of an add-on order to the order numbered aNumeroPedidoOriginal (PED_NUM).
    virtual TIdPedido InserirAcrescimo(const TNovoPedidoDTO &aDTO, int aNumeroPedidoOriginal) = 0;
    // The order with its lines, customer and payment form; an add-on order comes with its original.
    // nullptr when no row matches.
    virtual std::unique_ptr<TPedidoDeVenda> ObterPorId(const TIdPedido &aId) = 0;
    virtual std::unique_ptr<TPedidoDeVenda> ObterPorNumero(int aNumeroPedido) = 0;
    // Rewrites the header and inserts or updates each line; lines no longer in the order stay stored.
    virtual bool Atualizar(TPedidoDeVenda &aPedido) = 0;
    // Deletes the lines, then the header; true also when nothing existed.
    virtual bool Excluir(const TIdPedido &aId) = 0;
};
using IPedidoDeVendaDAOPtr = std::shared_ptr<IPedidoDeVendaDAO>;

class IItemPedidoDeVendaDAO {
public:
    virtual ~IItemPedidoDeVendaDAO() = default;
    // Sets the line's Controle to the new key.
    virtual bool Inserir(const TIdPedido &aIdPedido, TItemPedido &aItem) = 0;
    // The line of the same product in that order; true also when no row matched.
    virtual bool Atualizar(const TIdPedido &aIdPedido, TItemPedido &aItem) = 0;
    // True when a row was deleted.
    virtual bool Excluir(const TIdPedido &aIdPedido, const TIdProduto &aIdProduto) = 0;
};
using IItemPedidoDeVendaDAOPtr = std::shared_ptr<IItemPedidoDeVendaDAO>;
