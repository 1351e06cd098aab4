#pragma once
// The repositories of the local file, as the session hands them out. Every getter makes a new one.
#include "Tarvondo.Cliente.DAO.h"
#include "Tarvondo.Devolucao.DAO.h"
#include "Tarvondo.FormaPagamento.DAO.h"
#include "Tarvondo.PedidoDeVenda.DAO.h"
#include "Tarvondo.Produto.DAO.h"

#include <memory>

class IDAOEntidades {
public:
    virtual ~IDAOEntidades() = default;
    virtual IPedidoDeVendaDAOPtr PedidoDeVendaDAO() = 0;
    virtual IItemPedidoDeVendaDAOPtr ItemPedidoDeVendaDAO() = 0;
    virtual IProdutoDAOPtr ProdutoDAO() = 0;
    virtual IClienteDAOPtr ClienteDAO() = 0;
    virtual IFormaPagamentoDAOPtr FormaPagamentoDAO() = 0;
    virtual IDevolucaoDAOPtr DevolucaoDAO() = 0;
    virtual IItemDevolucaoDAOPtr ItemDevolucaoDAO() = 0;
};
using IDAOEntidadesPtr = std::shared_ptr<IDAOEntidades>;
