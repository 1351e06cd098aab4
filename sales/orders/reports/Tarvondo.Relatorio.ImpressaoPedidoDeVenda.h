#pragma once
// A sales order on one A4 portrait PDF: a quotation ("ORÇAMENTO") until sent, a sales order after.
//
//     TImpressaoPedidoDeVenda impressao(sessao);
//     impressao.Imprimir(pedido);   // returns once the viewer is closed; failures raise
#include "Tarvondo.Relatorios.Base.h"

class TCliente;
class TPedidoDeVenda;

class TImpressaoPedidoDeVenda : public TRelatorioBase {
    Q_OBJECT
public:
    using TRelatorioBase::TRelatorioBase;
    static const QString Descricao;  // the settings row's key

    void Imprimir(const TPedidoDeVenda &aPedido);
    Q_INVOKABLE void _GerarImpressaoA4();

    // The customer block, also printed by the return print.
    static void ImprimirCliente(TRelatorioBase &aRelatorio, const TCliente *aCliente);

private:
    bool PedidoEnviado() const;
    QString TituloRelatorio() const;
    void ImprimirNumero();
    void ImprimirDetalhes();
    void ImprimirCabecalhoProdutos();
    void ImprimirItens();
    void ImprimirTotais();
    void ImprimirObservacoes();

    const TPedidoDeVenda *FPedidoDeVenda = nullptr;
};
