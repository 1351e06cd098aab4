#pragma once
#include "Tarvondo.Devolucao.DAO.h"
#include "Tarvondo.Entidades.Sessao.h"

class TDataSet;
class TDbEngineAbstract;

// Returns (CSD), their lines (CSDI) and the lines' authorisation details (CSDI_AUT) on the session's
// local engine. One object serves both interfaces; it never owns the session.
class TDevolucaoRepositoryFirebird : public IItemDevolucaoDAO, public IDevolucaoDAO {
public:
    explicit TDevolucaoRepositoryFirebird(ISessaoRepositorios &aSessao) : FSessao(&aSessao) {}
    static IItemDevolucaoDAOPtr New(ISessaoRepositorios &aSessao);
    // The same kind of object, handed out as its return interface.
    static IDevolucaoDAOPtr NewDevolucao(ISessaoRepositorios &aSessao);

    std::unique_ptr<TDevolucao> Inserir(const TNovaDevolucaoDTO &aDTO) override;
    std::unique_ptr<TDevolucao> ObterPorControle(int aControle) override;
    bool Atualizar(TDevolucao &aDevolucao) override;
    bool Excluir(int aControle) override;

    bool Inserir(int aCsdControle, TItemDevolucao &aItem) override;
    bool Atualizar(int aCsdControle, TItemDevolucao &aItem) override;
    bool Excluir(int aCsdControle, int aItemControle) override;

private:
    TDbEngineAbstract *Engine() { return FSessao->RepositorioLocal(); }
    std::unique_ptr<TDevolucao> CarregarDevolucao(const TDataSet &aCsd, TDataSet &aItens, TDataSet &aDetalhes);
    void GravarDetalhe(TItemDevolucaoAut &aDetalhe);

    ISessaoRepositorios *FSessao;
};
