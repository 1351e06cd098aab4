/*
 * Declares the Firebird reader of local reservations, which keeps only a reference to the session,
 * so the session must outlive it.
 */
#pragma once
#include "Tarvondo.Consulta.ReservaLocal.DAO.h"
#include "Tarvondo.Entidades.Sessao.h"

class TReservasLocalDAOFirebird : public IReservasLocalDAO {
public:
    explicit TReservasLocalDAOFirebird(ISessaoRepositorios &aSessao) : FSessao(aSessao) {}
    static IReservasLocalDAOPtr New(ISessaoRepositorios &aSessao);

    std::unique_ptr<TReservasLocal> ObterReservas(int aCadCodigo, int aProCodigo) override;

private:
    ISessaoRepositorios &FSessao;
};
