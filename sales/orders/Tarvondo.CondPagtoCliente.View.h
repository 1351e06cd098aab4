#pragma once
// A customer user picks the payment condition of a new order; the discount suggested for it comes
// with the choice. The main window then makes the order.
#include <QDialog>
#include <QString>

class QPushButton;
class QRadioButton;
class TCliente;
class TDadosSessao;

class TFormCondPagtoCliente : public QDialog {
    Q_OBJECT
public:
    // aCliente is not owned.
    TFormCondPagtoCliente(QWidget *AOwner, TDadosSessao &aSessao, const TCliente &aCliente);

    // Valid after OK.
    double PercentualDesconto() const { return FPercentualDesconto; }
    const QString &CondicaoPagamento() const { return FCondicaoPagamento; }

    QRadioButton *RadioButtonAvista;
    QRadioButton *RadioButtonAprazo;
    QPushButton *botaoNovoPedido;
    QPushButton *botaoCancelar;

private:
    void SelecionarCondicao(const QString &aCondicao);
    void botaoNovoPedidoClick();

    TDadosSessao &FSessao;
    const TCliente &FCliente;
    double FPercentualDesconto = 0;
    QString FCondicaoPagamento;
};
