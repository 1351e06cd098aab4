#pragma once
// Customers of the local catalogue (CLI).
#include "Tarvondo.Cliente.Model.h"

#include <QString>
#include <memory>

class IClienteDAO {
public:
    virtual ~IClienteDAO() = default;
    // A new object owned by the caller, or nullptr when no row matches.
    virtual std::unique_ptr<TCliente> ObterPorId(TIdCliente aId) = 0;
    virtual std::unique_ptr<TCliente> ObterPorCodigo(int aCodigo) = 0;
    // Compared exactly as CLI.CNPJ holds it: no punctuation is added or removed.
    virtual std::unique_ptr<TCliente> ObterPorCnpj(const QString &aCnpj) = 0;
};
using IClienteDAOPtr = std::shared_ptr<IClienteDAO>;
