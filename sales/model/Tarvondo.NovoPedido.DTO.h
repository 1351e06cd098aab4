#pragma once
// What the order screens fill for a new order, plain or add-on, and the order repository inserts.
#include "Erp.PedidoDeVenda.Enums.h"
#include "Tarvondo.Cliente.Model.h"

#include <QString>
#include <memory>

struct TNovoPedidoDTO {
    TLabelledEnum<TTipoPedido> TipoPedido;
    int CodigoVendedor = 0;
    double PercentualDesconto = 0;
    QString CondicaoPagamento;
    std::unique_ptr<TCliente> Cliente;  // handed over to the order made from this record
    QString Observacao;
    QString Sistema;  // the system that creates the order
};
