#pragma once
#include "Tarvondo.FormaPagamento.DAO.h"

class TDbEngineAbstract;
class TDataSet;

// Reads TPP on the engine it was made with; it never owns the engine.
class TFormaPagamentoDAOFirebird : public IFormaPagamentoDAO {
public:
    explicit TFormaPagamentoDAOFirebird(TDbEngineAbstract *aDbEngine) : FDbEngine(aDbEngine) {}
    static IFormaPagamentoDAOPtr New(TDbEngineAbstract *aDbEngine);

    std::unique_ptr<TFormaPagamento> ObterPorId(TIdFormaPagamento aId) override;
    std::unique_ptr<TFormaPagamento> ObterPorCodigo(int aCodigo) override;

    // The payment form of the current row.
    static std::unique_ptr<TFormaPagamento> LerFormaPagamento(const TDataSet &aDataSet);

private:
    TDbEngineAbstract *FDbEngine;
};
