#pragma once
// Payment forms of the local catalogue (TPP).
#include "Tarvondo.FormaPagamento.Model.h"

#include <memory>

class IFormaPagamentoDAO {
public:
    virtual ~IFormaPagamentoDAO() = default;
    // A new object owned by the caller, or nullptr when no row matches.
    virtual std::unique_ptr<TFormaPagamento> ObterPorId(TIdFormaPagamento aId) = 0;
    virtual std::unique_ptr<TFormaPagamento> ObterPorCodigo(int aCodigo) = 0;
};
using IFormaPagamentoDAOPtr = std::shared_ptr<IFormaPagamentoDAO>;
