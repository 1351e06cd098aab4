#pragma once
#include "Tarvondo.Entidades.Sessao.h"
#include "Tarvondo.PedidoDeVenda.DAO.h"

#include <QSet>

class TDataSet;

// Orders (PED) and order lines (PEDI) on the session's local engine. One object serves both
// interfaces; it keeps nothing between calls but the session, which it never owns.
class TPedidoDeVendaRepositoryFirebird : public IItemPedidoDeVendaDAO, public IPedidoDeVendaDAO {
public:
    explicit TPedidoDeVendaRepositoryFirebird(ISessaoRepositorios &aSessao) : FSessao(&aSessao) {}
    static IPedidoDeVendaDAOPtr New(ISessaoRepositorios &aSessao);
    // The same kind of object, handed out as its order-line interface.
    static IItemPedidoDeVendaDAOPtr NewItem(ISessaoRepositorios &aSessao);

    std::unique_ptr<TPedidoDeVenda> Inserir(TNovoPedidoDTO &aDTO) override;
    TIdPedido InserirAcrescimo(const TNovoPedidoDTO &aDTO, int aNumeroPedidoOriginal) override;
    std::unique_ptr<TPedidoDeVenda> ObterPorId(const TIdPedido &aId) override;
    std::unique_ptr<TPedidoDeVenda> ObterPorNumero(int aNumeroPedido) override;
    bool Atualizar(TPedidoDeVenda &aPedido) override;
    bool Excluir(const TIdPedido &aId) override;

    bool Inserir(const TIdPedido &aIdPedido, TItemPedido &aItem) override;
    bool Atualizar(const TIdPedido &aIdPedido, TItemPedido &aItem) override;
    bool Excluir(const TIdPedido &aIdPedido, const TIdProduto &aIdProduto) override;

private:
    TDbEngineAbstract *Engine() { return FSessao->RepositorioLocal(); }
    // aCaminho: the order numbers being loaded further up, so that a chain of add-on orders that
    // loops back loads the repeated order without its original instead of recursing for ever.
    std::unique_ptr<TPedidoDeVenda> Obter(bool aPorNumero, int aValor, QSet<int> &aCaminho);
    std::unique_ptr<TPedidoDeVenda> CarregarPedido(const TDataSet &aPed, TDataSet &aItens, QSet<int> &aCaminho);

    ISessaoRepositorios *FSessao;
};
