#pragma once
// Adding a product to the current order, or changing the quantity and price of one of its items: the
// unit price from the table price, the order's discount and an active promotion, the package rule,
// the distributor's stock and the customer's reservations while the backend is reachable, and the
// booking of a reservation with the new item.
#include "Tarvondo.JanelaPedido.h"
#include "Tarvondo.PedidoDeVenda.UseCases.h"

#include <memory>
#include <vector>

class QCheckBox;
class QLabel;
class QPushButton;
class TDadosSessao;
class TEditVyr;
class TEventosCampos;
class TFrameTotalPedido;
class TItemPedido;
class TPedidoDeVenda;
class TProduto;

class TFormPedidoItem : public TJanelaPedido {
    Q_OBJECT
public:
    TFormPedidoItem(QWidget *aOwner, TProduto &aProduto, TPedidoDeVenda &aPedido, TDadosSessao &aSessao);
    ~TFormPedidoItem() override;

    // Changing aItem (an item of the order) instead of adding; before showing.
    void AlterarItem(TItemPedido &aItem) { FItemPedido = &aItem; }

    // What the backend queries found.
    double SaldoDisponivel() const { return FSaldoDisponivel; }
    double TotalReservaInterna() const { return FTotalReservaInterna; }
    double TotalReservaExterna() const { return FTotalReservaExterna; }
    double TotalReservadoGeral() const { return FTotalReservadoGeral; }
    bool PermiteReserva() const { return FPermiteReserva; }
    bool EstaOnline() const { return FEstaOnline; }

    QLabel *labelAcao;
    QLabel *WLABELPEDIDO;
    QLabel *WLABELCLIENTE;
    QLabel *WLABELPRODUTODESCRICAO;
    QLabel *WLABELPRODUTOCODIGO;
    QLabel *WLABELPRODUTOMARCA;
    QLabel *WLABELPRODUTOUNIEMB;
    QLabel *LabelSaldoDisponivel;
    TEditVyr *EditQUANTIDADE;
    TEditVyr *EditVLRUNITARIO;
    QLabel *WLABELTOTALITEM;
    QCheckBox *CheckBoxAceitaSimilar;
    QCheckBox *CheckBoxReservarProduto;
    QWidget *painelDesconto;
    TEditVyr *EDITVLRUNITARIODESCP;
    TEditVyr *EDITVLRUNITARIODESCV;
    QWidget *painelPromocao;
    QLabel *labelValorPromocao;
    QLabel *labelQtdePromocao;
    TFrameTotalPedido *FrameTotalPedido1;
    QLabel *PanelStatusInternet;
    QPushButton *BotaoReserva;
    QPushButton *BOTAOCONFIRMA;
    QPushButton *BOTAOCANCELA;

protected:
    void FormShow() override;

private:
    // How leaving the quantity ended: on, refused (focus back) or with the quantity changed.
    enum class TSaida { Seguir, Recusada, Alterada };

    void CalcularPrecoUnitario();
    TSaida SairQuantidade();
    TSaida ConferirQuantidade();
    void MostrarTotalItem();
    void AtualizarStatusInternet();
    void ConsultarSaldoEstoque();
    void ConsultarReservas(bool aPerguntar);
    void MostrarReservasLocais();
    void BOTAOCONFIRMAClick();
    void Confirmar();
    bool Recusar(const QString &aMensagem, QWidget *aCampo);
    void PreencherItem(TItemPedido &aItem) const;
    void AlterarItemPedido();
    void AdicionarItem();
    void ReservarProduto(TItemPedido &aItem, double aQuantidade);
    QString BaixarReservasFeitas();
    bool UsuarioVendedor() const;
    bool ConsultaOnlineDesativada() const;
    bool Varejo() const;
    double Quantidade() const;
    void SetQuantidade(double aValor);
    double PrecoUnitario() const;
    void SetPrecoUnitario(double aValor);

    TDadosSessao &FSessao;
    TPedidoDeVenda &FPedidoDeVenda;
    TProduto &FProduto;
    TItemPedido *FItemPedido = nullptr;
    TItemPedido *FNovoItem = nullptr;
    IPedidoDeVendaUseCasesPtr FPedidoDeVendaUseCases;
    bool FPrecoSugerido = false;
    double FQtdeMinVendaPromocao = 0;
    double FVlrPrecoSugerido = 0;
    double FPrecoCalculado = 0;
    double LValorUnitario = 0;
    bool FEstaOnline = false;
    double FSaldoDisponivel = 0;
    double FTotalReservaInterna = 0;
    double FTotalReservaExterna = 0;
    double FTotalReservadoGeral = 0;
    bool FPermiteReserva = false;
    // The quantity was typed since the package rule last passed it.
    bool FQuantidadeDigitada = false;
    QString FDesativarConsultaOnline;
    // Reservations booked at the backend during this confirmation: CONTROLE and VENCODIGO.
    std::vector<std::pair<int, int>> FReservasFeitas;
    TEventosCampos *FEventos;
};
