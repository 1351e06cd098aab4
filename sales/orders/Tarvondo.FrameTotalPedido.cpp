/*
 * Shows the item count, net total and discount of an order in a small fixed-size frame. The
 * constructor places the labels with zero values and keeps pointers to the three that change;
 * MostrarTotais refills them from the order and must be called again after each change to it.
 */
#include "Tarvondo.FrameTotalPedido.h"

#include "Rtl.SysUtils.h"
#include "Tarvondo.Pedido.Model.h"
#include "Tarvondo.Sessao.h"
#include "Ui.Controls.h"
#include "Ui.Fonts.h"

#include <QLabel>

TFrameTotalPedido::TFrameTotalPedido(QWidget *aOwner) : QFrame(aOwner)
{
    setObjectName(QStringLiteral("FrameTotalPedido"));
    resize(321, 41);
    QFont fonte = Ui::WindowsFont(QStringLiteral("Tahoma"), 10);
    fonte.setBold(true);
    auto rotulo = [&](const QString &nome, const QString &texto, int left, int top) {
        QLabel *l = Ui::Caption(this, nome, texto, left, top, fonte);
        return l;
    };
    rotulo(QStringLiteral("Label1"), QStringLiteral("Itens:"), 4, 2);
    labelQtdeItensPedido = rotulo(QStringLiteral("labelQtdeItensPedido"), QStringLiteral("0"), 52, 2);
    rotulo(QStringLiteral("Label2"), QStringLiteral("Total produtos"), 110, 2);
    labelValorTotalPedido = rotulo(QStringLiteral("labelValorTotalPedido"), QStringLiteral("0,00"), 110, 20);
    labelPercentualDesconto = rotulo(QStringLiteral("labelPercentualDesconto"), QStringLiteral("Desc.: 0,00 %"), 4, 20);
}

void TFrameTotalPedido::MostrarTotais(TPedidoDeVenda &aPedido, TDadosSessao &aSessao)
{
    // Hidden first, so that the discount of an order shown earlier does not remain when the
    // condition below fails.
    labelPercentualDesconto->setVisible(false);
    // Recalculates the order itself, which is why it is not taken as const; the totals read below
    // depend on it.
    aPedido.RecalcularTotais();
    labelQtdeItensPedido->setText(QString::number(aPedido.Itens().size()));
    // The label was sized for its former text and would cut a longer one.
    labelQtdeItensPedido->adjustSize();
    labelValorTotalPedido->setText(Rtl::FormatFloat(QStringLiteral("R$ ###,##0.00"), aPedido.TotalLiquido().ToDouble()));
    labelValorTotalPedido->adjustSize();
    const double desconto = aPedido.PercentualDescontoFinal();
    // The discount appears only to a user of type Vendedor and only when above zero.
    if (aSessao.Usuario().Tipo().Value() == TTipoUsuario::Vendedor && desconto > 0) {
        labelPercentualDesconto->setText(QStringLiteral("Desc.:") + Rtl::FormatFloat(QStringLiteral("###,##0.00 %"), desconto));
        labelPercentualDesconto->adjustSize();
        labelPercentualDesconto->setVisible(true);
    }
}
