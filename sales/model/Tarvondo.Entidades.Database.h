#pragma once
#include "Tarvondo.Entidades.Sessao.h"
#include "Tarvondo.Entidates.DAOs.h"

// The repository aggregate of the local file: every getter makes a new repository on the session.
class TRepositorioFirebird : public IDAOEntidades {
public:
    explicit TRepositorioFirebird(ISessaoRepositorios &aSessao) : FSessao(&aSessao) {}
    static IDAOEntidadesPtr New(ISessaoRepositorios &aSessao);

    IPedidoDeVendaDAOPtr PedidoDeVendaDAO() override;
    IItemPedidoDeVendaDAOPtr ItemPedidoDeVendaDAO() override;
    IProdutoDAOPtr ProdutoDAO() override;
    // Customers and payment forms keep the engine the session hands out at this moment.
    IClienteDAOPtr ClienteDAO() override;
    IFormaPagamentoDAOPtr FormaPagamentoDAO() override;
    IDevolucaoDAOPtr DevolucaoDAO() override;
    IItemDevolucaoDAOPtr ItemDevolucaoDAO() override;

private:
    ISessaoRepositorios *FSessao;
};
