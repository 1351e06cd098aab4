/*
 * Checks which customer a return may hold and looks up a line by product code.
 */
#include "Tarvondo.Devolucao.Model.h"

#include "Rtl.Exception.h"

void TDevolucao::SetCliente(const std::shared_ptr<TCliente> &value)
{
    if (!value)
        throw Exception(QStringLiteral("TCliente não pode ser nulo."));
    if (FCliente && FCliente->IdCliente().Codigo != value->IdCliente().Codigo)
        throw Exception(QStringLiteral("Cliente da devolução não pode ser alterado."));
    FCliente = value;
}

TItemDevolucao *TDevolucao::ProcurarItemPorCodigoProduto(int aCodigo) const
{
    // Scans in insertion order, so the first of several lines with the code wins; the list still
    // owns it.
    for (const auto &item : FItens)
        if (item->ProCodigo() == aCodigo)
            return item.get();
    return nullptr;
}
