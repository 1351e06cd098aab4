/*
 * Builds the repositories of the local database, wiring each new one to the session this object
 * was made with. The session is only pointed to, so it must outlive this object.
 */
#include "Tarvondo.Entidades.Database.h"

#include "Tarvondo.Cliente.DAOFirebird.h"
#include "Tarvondo.Devolucao.DAOFirebird.h"
#include "Tarvondo.FormaPagamento.DAOFirebird.h"
#include "Tarvondo.PedidoDeVenda.DAOFirebird.h"
#include "Tarvondo.Produto.DAOFirebird.h"

IDAOEntidadesPtr TRepositorioFirebird::New(ISessaoRepositorios &aSessao)
{
    return std::make_shared<TRepositorioFirebird>(aSessao);
}

IPedidoDeVendaDAOPtr TRepositorioFirebird::PedidoDeVendaDAO() { return TPedidoDeVendaRepositoryFirebird::New(*FSessao); }

IItemPedidoDeVendaDAOPtr TRepositorioFirebird::ItemPedidoDeVendaDAO()
{
    return TPedidoDeVendaRepositoryFirebird::NewItem(*FSessao);
}

IProdutoDAOPtr TRepositorioFirebird::ProdutoDAO() { return TProdutoDAOFirebird::New(*FSessao); }

// The engine is fetched here, at the call, so RepositorioLocal() must already give the right
// engine.
IClienteDAOPtr TRepositorioFirebird::ClienteDAO() { return TClienteDAOFirebird::New(FSessao->RepositorioLocal()); }

IFormaPagamentoDAOPtr TRepositorioFirebird::FormaPagamentoDAO()
{
    // The repository keeps this pointer; if the session later switches engine, ask for a new
    // repository.
    return TFormaPagamentoDAOFirebird::New(FSessao->RepositorioLocal());
}

IDevolucaoDAOPtr TRepositorioFirebird::DevolucaoDAO() { return TDevolucaoRepositoryFirebird::NewDevolucao(*FSessao); }

IItemDevolucaoDAOPtr TRepositorioFirebird::ItemDevolucaoDAO() { return TDevolucaoRepositoryFirebird::New(*FSessao); }
