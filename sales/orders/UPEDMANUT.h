#pragma once
// The header of an order neither finished nor sent: payment condition, payment form and the first two
// notes. A condition change re-prices the order at once, so that the totals show what it will cost;
// "&Cancelar" gives the order back its discount and prices. Only "&Salvar" writes the header fields;
// storing the order is the caller's business.
#include "Rtl.Currency.h"
#include "Tarvondo.JanelaPedido.h"
#include "Tarvondo.PedidoDeVenda.UseCases.h"

#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TDadosSessao;
class TEventosCampos;
class TFrameTotalPedido;
class TPedidoDeVenda;

class TFPEDMANUT : public TJanelaPedido {
    Q_OBJECT
public:
    // aPedido is the caller's and stays so.
    TFPEDMANUT(QWidget *AOwner, TDadosSessao &aSessao, TPedidoDeVenda &aPedido);
    ~TFPEDMANUT() override;

    // The window modal over aPedido: true on "&Salvar".
    static bool Editar(QWidget *aDono, TDadosSessao &aSessao, TPedidoDeVenda &aPedido);

    QLabel *LabelTitulo;
    QLineEdit *editPedNum;
    QLineEdit *editCliente;
    QComboBox *cbCondicaoDePagamento;
    QLabel *LabelFormaPagamento;
    QComboBox *ComboBoxFormasPagamento;
    QLineEdit *editOBS1;
    QLineEdit *editOBS2;
    TFrameTotalPedido *FrameTotalPedido1;
    QPushButton *BotaoGravarAlteracoes;
    QPushButton *BotaoRetorno;

    void done(int r) override;

protected:
    void FormShow() override;

private:
    // The discount and item prices as they were when the window opened.
    struct TPrecosItem {
        double PrecoTabela;
        double PrecoUnitario;
        bool PrecoPromocional;
        bool PrecoCustomizado;
    };
    void GuardarPrecos();
    void RestaurarPrecos();

    void CarregarFormasPagamento();
    void AtualizarCondicaoPagamento();
    void AtualizarBotaoSalvar();
    int CodigoSelecionado() const;
    bool Varejo() const;
    void BotaoGravarAlteracoesClick();

    TDadosSessao &FSessao;
    TPedidoDeVenda &FPedido;
    Currency FValorTotalLiquido;
    IPedidoDeVendaUseCasesPtr FPedidoDeVendaUseCases;
    TEventosCampos *FEventos;

    bool FPrecosAlterados = false;
    double FPercentualDescontoInicial = 0;
    TDateTime FDataRecalculoInicial = 0;
    std::vector<TPrecosItem> FPrecosIniciais;
};
