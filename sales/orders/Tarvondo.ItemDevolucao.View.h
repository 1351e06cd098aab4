#pragma once
// Asks the quantity of one product to add to a return, keeps it to whole packages of the product and
// adds the line through the return use cases.
#include <QDialog>

class QLabel;
class QPushButton;
class TDadosSessao;
class TDevolucao;
class TEditVyr;
class TEventosCampos;
class TProduto;

// What the package quantity makes of a typed quantity.
struct TAjusteEmbalagem {
    enum TResultado { Mantida, Recusada, Ajustada } Resultado = Mantida;
    double Quantidade = 0;  // the adjusted quantity when Ajustada
};
// Below one package is refused; a quantity that is not whole packages goes to the nearest whole number
// of packages, halves to the even count. Package 0 or a quantity not above 0 stays as it is.
TAjusteEmbalagem AjustarAEmbalagem(double aQuantidade, double aEmbalagem);

class TFormItemDevolucao : public QDialog {
    Q_OBJECT
public:
    // None of the three is owned; the return gets the new line when the window closes with OK.
    TFormItemDevolucao(QWidget *aOwner, TDadosSessao &aSessao, TDevolucao &aDevolucao, const TProduto &aProduto);

    // The quantity typed, 0 when the field holds no number.
    double Quantidade() const;

    QLabel *WLABELDEVOLUCAO;
    QLabel *WLABELCLIENTE;
    QLabel *LabelTituloItens;
    QLabel *WLABELPRODUTOCODIGO;
    QLabel *WLABELPRODUTODESCRICAO;
    QLabel *WLABELPRODUTOMARCA;
    QLabel *WLABELPRODUTOUNIEMB;
    TEditVyr *EditQUANTIDADE;
    QPushButton *BOTAOCONFIRMA;
    QPushButton *BOTAOCANCELA;

protected:
    void showEvent(QShowEvent *e) override;

private:
    // The package rule on the typed quantity; false when refused (the field red and focused again).
    bool ChecarEmbalagem();
    void BOTAOCONFIRMAClick();
    void FocarQuantidade();

    TDadosSessao &FSessao;
    TDevolucao &FDevolucao;
    const TProduto &FProduto;
    TEventosCampos *FEventos;
};
