#pragma once
// Products of the local catalogue (PRO with the stock of ESTOQUESALDO).
#include "Tarvondo.Produto.Model.h"

#include <QString>
#include <memory>

class IProdutoDAO {
public:
    virtual ~IProdutoDAO() = default;
    // A new object owned by the caller, or nullptr when no row matches. By the code only.
    virtual std::unique_ptr<TProduto> ObterPorId(const TIdProduto &aId) = 0;
    virtual std::unique_ptr<TProduto> ObterPorCodigo(int aCodigo) = 0;
    // Exact comparison; the first row when several products share the factory code.
    virtual std::unique_ptr<TProduto> ObterPorCodigoFabrica(const QString &aCodigoFabrica) = 0;
};
using IProdutoDAOPtr = std::shared_ptr<IProdutoDAO>;
