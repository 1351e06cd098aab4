#pragma once
#include "Tarvondo.Entidades.Sessao.h"
#include "Tarvondo.Produto.DAO.h"

class TDataSet;

// Reads PRO with its stock on the session's local engine; the stock is kept scrambled with the
// session's key and is a Brazilian-formatted number once unscrambled.
class TProdutoDAOFirebird : public IProdutoDAO {
public:
    explicit TProdutoDAOFirebird(ISessaoRepositorios &aSessao) : FSessao(&aSessao) {}
    static IProdutoDAOPtr New(ISessaoRepositorios &aSessao);

    std::unique_ptr<TProduto> ObterPorId(const TIdProduto &aId) override;
    std::unique_ptr<TProduto> ObterPorCodigo(int aCodigo) override;
    std::unique_ptr<TProduto> ObterPorCodigoFabrica(const QString &aCodigoFabrica) override;

    // The product of the current row, which must carry the column ESTOQUE.
    std::unique_ptr<TProduto> LerProduto(const TDataSet &aDataSet);
    // Unscrambled stock text as a number; 0 when it is not one.
    double LerEstoque(const QString &aEstoqueCriptografado);

private:
    std::unique_ptr<TProduto> Obter(const QString &aWhere, const QString &aParametro, const QString *aTexto,
                                    int aCodigo);

    ISessaoRepositorios *FSessao;
};
