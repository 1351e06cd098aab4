#pragma once
// What the returns screen fills for a new return and the return repository inserts.
#include "Erp.RMA.Enums.h"
#include "Tarvondo.Cliente.Model.h"

#include <QString>
#include <memory>

struct TNovaDevolucaoDTO {
    TLabelledEnum<TRmaTipoDevolucao> Tipo;
    TLabelledEnum<TRmaRegimeCliente> RegimeCliente;
    std::shared_ptr<TCliente> Cliente;  // the new return refers to this very object
    QString Observacao;
    QString Sistema;  // the system that creates the return
};
