#pragma once
// Reservations of one product held locally (REP) for one customer, and their total.
#include <QString>
#include <memory>
#include <vector>

class TDadosReservaLocal {
public:
    int CadCodigo = 0;
    int ProCodigo = 0;
    double QtdeReservada = 0;
    QString Tipo;       // "EXTERNO": held at the backend
    QString Status;
    QString CodigoFab;
    int Controle = 0;   // REP key
    int VenCodigo = 0;
};

class TReservasLocal {
public:
    // Takes ownership.
    void AddReserva(std::unique_ptr<TDadosReservaLocal> ADadosReserva) { FListaDadosReserva.push_back(std::move(ADadosReserva)); }
    const std::vector<std::unique_ptr<TDadosReservaLocal>> &Reservas() const { return FListaDadosReserva; }
    // 0 for an empty list.
    double TotalReservado() const
    {
        double total = 0;
        for (const auto &r : FListaDadosReserva) total += r->QtdeReservada;
        return total;
    }

private:
    std::vector<std::unique_ptr<TDadosReservaLocal>> FListaDadosReserva;
};
