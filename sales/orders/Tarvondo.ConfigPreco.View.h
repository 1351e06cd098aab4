#pragma once
// Which price the product list shows: the purchase price, or a sale price for the end customer made
// of a surcharge over it. The choice and the surcharge live in PAR; applying a surcharge re-prices
// every product.
#include <QDialog>

class QLabel;
class QPushButton;
class QRadioButton;
class TDadosSessao;
class TEditVyr;

class TFormConfigPreco : public QDialog {
    Q_OBJECT
public:
    TFormConfigPreco(QWidget *AOwner, TDadosSessao &aSessao);

    QLabel *LabelPergunta;
    QRadioButton *rbMostrarPrecoCompra;
    QRadioButton *rbMostrarPrecoVenda;
    TEditVyr *editPercentualAcrescimo;
    QPushButton *botaoAplicarAcrescimo;
    QPushButton *botaoCancelar;

    // Every way out stores the choice.
    void done(int r) override;

protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void CarregarConfiguracao();
    void SalvarConfiguracao();
    void MostrarAcrescimo(bool aVisivel);
    void botaoAplicarAcrescimoClick();

    TDadosSessao &FSessao;
    // The surcharge the product prices carry: the stored one, or the one applied here. A percentage
    // typed but never applied is not stored, so no later download applies it unseen.
    double FPercentualAplicado = 0;
};
