#pragma once
// What an order needs before it is sent: payment condition and form, delivery form, carrier (for the
// sellers that have a carrier list) and notes; an order below the minimum billing value is refused.
// "&Enviar pedido" writes the choices into the order, only those that changed, and accepts.
#include "Infra.Configuracoes.h"
#include "Tarvondo.JanelaPedido.h"
#include "Tarvondo.Relogio.h"

#include <QString>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class TDadosSessao;
class TEventosCampos;
class TFrameTotalPedido;
class TPedidoDeVenda;

namespace Configuracoes {
// The carriers offered to sellers 4 and 94: "text=code;text=code"; empty: none.
inline constexpr TConfiguracao TransportadorasVendedor4{"Transportadoras", "Vendedor4", ""};
inline constexpr TConfiguracao TransportadorasVendedor94{"Transportadoras", "Vendedor94", ""};
}  // namespace Configuracoes

struct TTransportadora {
    QString Texto;
    int Codigo = 0;
};
using TListaTransportadoras = std::vector<TTransportadora>;

// "text=code;text=code" read into its entries; an entry without a positive code is left out.
TListaTransportadoras LerTransportadoras(const QString &aValor);

class TFormPedidoFinalizacao : public TJanelaPedido {
    Q_OBJECT
public:
    // aPedidoDeVenda and aSessao are not owned; the clock dates the re-pricing of a condition change.
    TFormPedidoFinalizacao(QWidget *AOwner, TPedidoDeVenda &aPedidoDeVenda, TDadosSessao &aSessao,
                           TRelogio aRelogio = RelogioDoSistema());
    ~TFormPedidoFinalizacao() override;

    // The window over the order, modally: true when "&Enviar pedido" accepted it.
    static bool Finalizar(QWidget *aDono, TDadosSessao &aSessao, TPedidoDeVenda &aPedido);

    QLabel *LabelTitulo;
    QComboBox *cbCondicaoDePagamento;
    QLabel *Label12;
    QComboBox *ComboBoxFormasPagamento;
    QComboBox *ComboBoxFormasEntrega;
    QToolButton *imagemRegraFrete;
    QLabel *LabelTransportadora;
    QComboBox *ComboBoxTransportadora;
    QLineEdit *editOBS1;
    QLineEdit *editOBS2;
    QLineEdit *editOBS3;
    TFrameTotalPedido *FrameTotalPedido1;
    QPushButton *BOTAOCONFIRMA;
    QPushButton *BOTAOCANCELA;

protected:
    void FormShow() override;

private:
    void AtualizarCondicaoPagamento();
    void CarregarFormasPagamento(const QString &aCondicao);
    void ConfigurarTransportadoras();
    // The carriers of the logged-in seller; false for a seller without a carrier list.
    bool TransportadorasDoVendedor(TListaTransportadoras &aLista, const TConfiguracao *&aConfiguracao) const;
    void imagemRegraFreteClick();
    void BOTAOCONFIRMAClick();
    // A warning box with its caption; the focus goes to the field.
    void Recusar(const QString &aTitulo, const QString &aTexto, QWidget *aCampo);

    TDadosSessao &FSessao;
    TPedidoDeVenda &FPedidoDeVenda;
    TRelogio FRelogio;
    TEventosCampos *FEventos;
    // The carrier the order already had when the window opened: it cannot be replaced.
    int FTransportadoraFixa = 0;
};
