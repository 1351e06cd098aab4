#pragma once
#include "Tarvondo.Consulta.ReservaLocal.Model.h"

#include <memory>

class IReservasLocalDAO {
public:
    virtual ~IReservasLocalDAO() = default;
    // The reservations still "RESERVADO" of that product for that customer, in a new list (empty,
    // never none, when there are none). Joins the caller's transaction, never ends it.
    virtual std::unique_ptr<TReservasLocal> ObterReservas(int aCadCodigo, int aProCodigo) = 0;
};
using IReservasLocalDAOPtr = std::shared_ptr<IReservasLocalDAO>;
