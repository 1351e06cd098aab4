#pragma once
#include "Tarvondo.Cliente.DAO.h"

class TDbEngineAbstract;
class TDataSet;

// Reads CLI on the engine it was made with; it never owns the engine.
class TClienteDAOFirebird : public IClienteDAO {
public:
    explicit TClienteDAOFirebird(TDbEngineAbstract *aDbEngine) : FDbEngine(aDbEngine) {}
    static IClienteDAOPtr New(TDbEngineAbstract *aDbEngine);

    std::unique_ptr<TCliente> ObterPorId(TIdCliente aId) override;
    std::unique_ptr<TCliente> ObterPorCodigo(int aCodigo) override;
    std::unique_ptr<TCliente> ObterPorCnpj(const QString &aCnpj) override;

    // The customer of the current row.
    static std::unique_ptr<TCliente> LerCliente(const TDataSet &aDataSet);

private:
    std::unique_ptr<TCliente> Obter(const QString &aWhere, const QString &aParametro, const QVariant &aValor);

    TDbEngineAbstract *FDbEngine;
};
