#pragma once
// The order totals panel of the item, finishing and maintenance windows and of the orders tab: item
// count, net total and, for a sales representative, the order's final discount.
#include <QFrame>

class QLabel;
class TDadosSessao;
class TPedidoDeVenda;

class TFrameTotalPedido : public QFrame {
    Q_OBJECT
public:
    explicit TFrameTotalPedido(QWidget *aOwner = nullptr);

    // Recalculates the order's totals and shows them.
    void MostrarTotais(TPedidoDeVenda &aPedido, TDadosSessao &aSessao);

    QLabel *labelQtdeItensPedido;
    QLabel *labelValorTotalPedido;
    QLabel *labelPercentualDesconto;
};
