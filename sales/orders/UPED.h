#pragma once
// The orders of one customer and a new order for that customer: the main window opens it for a sales
// representative's customer; after "Confirmar" the new order is read from PedidoDeVenda.
#include "Infra.QueryEngine.Contract.h"
#include "Tarvondo.JanelaPedido.h"
#include "Tarvondo.PedidoDeVenda.UseCases.h"

#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TCliente;
class TDadosSessao;
class TDBGridVyr;
class TEventosCampos;

class TFormPedido : public TJanelaPedido {
    Q_OBJECT
public:
    TFormPedido(QWidget *aOwner, TDadosSessao &aSessao);
    ~TFormPedido() override;

    // The customer whose orders are listed; not owned. Set before showing.
    void SetCliente(TCliente *aCliente) { FCliente = aCliente; }
    // The order made by "Confirmar"; the form owns it.
    TPedidoDeVenda *PedidoDeVenda() const { return FPedidoDeVenda.get(); }
    double PercentualDesconto() const { return FPercentualDesconto; }

    QLabel *LabelPedidos;
    QLabel *WLABELCLIENTE;
    TDBGridVyr *DBGridPED;
    QWidget *painelLegendas;
    QWidget *painelNovoPedido;
    QPushButton *BOTAONOVO;
    QComboBox *CBTipo;
    QLabel *LabelAcresc;
    QLineEdit *EDITPEDACRES;
    QComboBox *cbCondicaoDePagamento;
    QLineEdit *editOBS3;
    QPushButton *BOTAOCONFIRMA;
    QPushButton *BOTAOCANCELA;

protected:
    void FormShow() override;
    bool eventFilter(QObject *aObjeto, QEvent *aEvento) override;

private:
    void AbrirPedidos();
    void BOTAONOVOClick();
    void IniciarNovoPedido();
    void AtualizarDescontoSugerido();
    void CBTipoExit();
    void MostrarPedidoOriginal();
    bool CarregarPedidoAcrescido();
    void BOTAOCONFIRMAClick();
    void Confirmar();
    bool PermiteVarejo() const;
    int TipoDigitado() const;

    TDadosSessao &FSessao;
    bool FNovoPedido = false;
    TCliente *FCliente = nullptr;
    IQueryEnginePtr FQueryPedidos;
    std::unique_ptr<TPedidoDeVenda> FPedidoDeVenda;
    IPedidoDeVendaUseCasesPtr FPedidoDeVendaUseCases;
    double FPercentualDesconto = 0;
    TEventosCampos *FEventos;
};
