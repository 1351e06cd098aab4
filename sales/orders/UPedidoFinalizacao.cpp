/*
 * Fills the closing window from an order, reacts to the user's choices and writes them back on
 * confirmation. FormShow loads the lists before it selects in them, because a selection is found
 * by text or code among the items present. Choosing a condition re-prices the order at once and
 * empties the payment forms, which CarregarFormasPagamento refills when that list is next entered.
 * TransportadorasDoVendedor decides whether a carrier is asked for, both when the window is set up
 * and again on confirmation. BOTAOCONFIRMAClick runs its checks first and calls the order's
 * setters only after the last of them has passed.
 */
#include "UPedidoFinalizacao.h"

#include "Rtl.SysUtils.h"
#include "Tarvondo.AtualizacaoPrecoDescontoPedido.h"
#include "Tarvondo.CampoObservacao.h"
#include "Tarvondo.EventosCampos.h"
#include "Tarvondo.FrameTotalPedido.h"
#include "Tarvondo.MensagemSistema.h"
#include "Tarvondo.PedidoAcrescimo.Model.h"
#include "Tarvondo.PedidoDeVenda.FormaPagtoPermitidas.h"
#include "Tarvondo.PedidoDeVenda.UseCases.h"
#include "Tarvondo.Sessao.h"
#include "Ui.Controls.h"
#include "Ui.Focus.h"
#include "Ui.Messages.h"
#include "Ui.Modal.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <algorithm>

namespace {

// These texts serve as both list items and stored values: FormShow finds the order's condition by
// text, and CarregarFormasPagamento accepts no other condition. A changed spelling would stop
// stored conditions from matching.
const QString Avista = QStringLiteral("À vista");
const QString Aprazo = QStringLiteral("A prazo");
// Compared with the text of the chosen delivery form, so it has to match the label generated for
// that form or the payment check in BOTAOCONFIRMAClick no longer applies.
const QString EntregaTransportadora = QStringLiteral("Transportadora");

QComboBox *Lista(QWidget *aPai, const QString &aNome, int aLeft, int aTop, int aWidth)
{
    auto *c = Ui::Place(Ui::Make<QComboBox>(aPai, aNome), aLeft, aTop, aWidth, 22);
    c->setPlaceholderText(QStringLiteral("Escolher"));
    return c;
}


// The item whose data is the code; nothing selected for a code not above 0 or not listed.
void SelecionarCodigo(QComboBox &aLista, int aCodigo)
{
    aLista.setCurrentIndex(aCodigo > 0 ? aLista.findData(aCodigo) : -1);
}

// Returns 0 when nothing is selected. Carrier entries have codes above 0, so 0 can't be mistaken
// for a carrier.
int CodigoSelecionado(const QComboBox &aLista)
{
    return aLista.currentIndex() < 0 ? 0 : aLista.currentData().toInt();
}

// Returns a reference to the order an addition belongs to, or to the argument itself for other
// orders and for an addition that has no such order. FormShow compares addresses to tell the two
// cases apart, so a copy must not be returned.
const TPedidoDeVenda &PedidoDeOrigem(const TPedidoDeVenda &aPedido)
{
    const auto *acrescimo = dynamic_cast<const TPedidoDeVendaAcrescimo *>(&aPedido);
    return acrescimo && acrescimo->PedidoAcrescido() ? *acrescimo->PedidoAcrescido() : aPedido;
}

bool Varejo(const TPedidoDeVenda &aPedido) { return aPedido.TipoPedido().Value() == TTipoPedido::TarvondoVarejo; }

// Either sign is enough, the order's own flag or its type; such an order is exempt from the
// minimum billing value.
bool Acrescimo(const TPedidoDeVenda &aPedido)
{
    return aPedido.EhPedidoAcrescimo() || aPedido.TipoPedido().Value() == TTipoPedido::TarvondoAcrescimo;
}

}  // namespace

TListaTransportadoras LerTransportadoras(const QString &aValor)
{
    TListaTransportadoras lista;
    for (const QString &entrada : aValor.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        // The last equals sign divides the entry, so a text may contain one itself: "Sul=Norte=12"
        // gives the text "Sul=Norte" and code 12. An entry with no equals sign is skipped.
        const qsizetype igual = entrada.lastIndexOf(QLatin1Char('='));
        if (igual < 0) continue;
        const QString texto = entrada.left(igual).trimmed();
        // A code that is not a number becomes 0 and falls out in the next test, as "Sul=abc" does.
        // "=5" falls out too, for its empty text. Order and repeated codes are kept as written.
        const int codigo = Rtl::StrToIntDef(entrada.mid(igual + 1).trimmed(), 0);
        if (codigo > 0 && !texto.isEmpty()) lista.push_back({texto, codigo});
    }
    return lista;
}

// Places the controls at fixed positions, fills the two lists that don't depend on the order and
// connects the events. The order's own values come later, in FormShow.
TFormPedidoFinalizacao::TFormPedidoFinalizacao(QWidget *AOwner, TPedidoDeVenda &aPedidoDeVenda, TDadosSessao &aSessao,
                                               TRelogio aRelogio)
    : TJanelaPedido(AOwner, QStringLiteral("FormPedidoFinalizacao"), QStringLiteral("Finalização do Pedido"), 548, 350),
      FSessao(aSessao),
      FPedidoDeVenda(aPedidoDeVenda),
      FRelogio(std::move(aRelogio)),
      FEventos(new TEventosCampos(this))
{
    LabelTitulo = Ui::Caption(this, QStringLiteral("LabelTitulo"), QStringLiteral("Finalização do Pedido"), 16, 10, FonteTitulo());

    Ui::Caption(this, QStringLiteral("LabelCondicaoDePagamento"), QStringLiteral("Condição de pagamento"), 16, 44);
    // The rows share a right edge at 532: 232 + 300 here, 316 + 216 for the carrier and 16 + 516
    // for the notes. That leaves the same margin of 16 on both sides of the 548 width.
    cbCondicaoDePagamento = Lista(this, QStringLiteral("cbCondicaoDePagamento"), 16, 60, 200);
    Label12 = Ui::Caption(this, QStringLiteral("Label12"), QStringLiteral("Forma de pagamento"), 232, 44);
    ComboBoxFormasPagamento = Lista(this, QStringLiteral("ComboBoxFormasPagamento"), 232, 60, 300);

    Ui::Caption(this, QStringLiteral("LabelFormasEntrega"), QStringLiteral("Forma de entrega"), 16, 92);
    ComboBoxFormasEntrega = Lista(this, QStringLiteral("ComboBoxFormasEntrega"), 16, 108, 260);
    imagemRegraFrete = Ui::Place(Ui::Make<QToolButton>(this, QStringLiteral("imagemRegraFrete")), 282, 107, 24, 24);
    imagemRegraFrete->setIcon(style()->standardIcon(QStyle::SP_MessageBoxInformation));
    imagemRegraFrete->setAutoRaise(true);
    imagemRegraFrete->setToolTip(QStringLiteral("Regra do frete"));
    // Keeps the button out of the tab order, so that Tab goes from the delivery form to the
    // carrier or the notes.
    imagemRegraFrete->setFocusPolicy(Qt::NoFocus);
    LabelTransportadora = Ui::Caption(this, QStringLiteral("LabelTransportadora"), QStringLiteral("Transportadora"), 316, 92);
    ComboBoxTransportadora = Lista(this, QStringLiteral("ComboBoxTransportadora"), 316, 108, 216);
    // Hidden until ConfigurarTransportadoras finds that the seller has a carrier list.
    LabelTransportadora->setVisible(false);
    ComboBoxTransportadora->setVisible(false);

    Ui::Caption(this, QStringLiteral("LabelObservacoes"), QStringLiteral("Observações"), 16, 140);
    editOBS1 = CampoObservacao(this, QStringLiteral("editOBS1"), 16, 156, 516);
    editOBS2 = CampoObservacao(this, QStringLiteral("editOBS2"), 16, 180, 516);
    editOBS3 = CampoObservacao(this, QStringLiteral("editOBS3"), 16, 204, 516);
    editOBS3->setReadOnly(true);

    FrameTotalPedido1 = Ui::Place(new TFrameTotalPedido(this), 16, 238, 321, 41);
    FrameTotalPedido1->setObjectName(QStringLiteral("FrameTotalPedido1"));

    BOTAOCONFIRMA = Ui::Place(Ui::Make<QPushButton>(this, QStringLiteral("BOTAOCONFIRMA"), QStringLiteral("&Enviar pedido")), 290, 306, 120, 32);
    BOTAOCANCELA = Ui::Place(Ui::Make<QPushButton>(this, QStringLiteral("BOTAOCANCELA"), QStringLiteral("Canc&elar")), 416, 306, 116, 32);
    // Each call links two neighbours, so a control added in between needs both of its links. Qt
    // passes over hidden or disabled controls when tabbing.
    setTabOrder(cbCondicaoDePagamento, ComboBoxFormasPagamento);
    setTabOrder(ComboBoxFormasPagamento, ComboBoxFormasEntrega);
    setTabOrder(ComboBoxFormasEntrega, ComboBoxTransportadora);
    setTabOrder(ComboBoxTransportadora, editOBS1);
    setTabOrder(editOBS1, editOBS2);
    setTabOrder(editOBS2, editOBS3);
    setTabOrder(editOBS3, BOTAOCONFIRMA);
    setTabOrder(BOTAOCONFIRMA, BOTAOCANCELA);

    cbCondicaoDePagamento->addItems({Avista, Aprazo});
    // The items are the labels of the enumeration, and the order's delivery form is looked up
    // among them by text.
    ComboBoxFormasEntrega->addItems(CopyTypeLabels(EnumTypeInfo<TFormaEntregaTarvondo>(), 0, -1, EnumContextDefault));

    // Only the user's own choices: the selections made on show change nothing.
    connect(cbCondicaoDePagamento, &QComboBox::activated, this, [this] { Ui::Guarded([this] { AtualizarCondicaoPagamento(); }); });
    connect(ComboBoxFormasEntrega, &QComboBox::activated, this, [this] { Ui::Guarded([this] { ConfigurarTransportadoras(); }); });
    connect(imagemRegraFrete, &QToolButton::clicked, this, [this] { Ui::Guarded([this] { imagemRegraFreteClick(); }); });
    connect(BOTAOCONFIRMA, &QPushButton::clicked, this, [this] { Ui::Guarded([this] { BOTAOCONFIRMAClick(); }); });
    connect(BOTAOCANCELA, &QPushButton::clicked, this, [this] { reject(); });

    // The list is empty after a change of condition, so it is loaded when the user comes to it. An
    // already filled list is left alone, which keeps the form selected there.
    FEventos->AoEntrar(ComboBoxFormasPagamento, [this] {
        if (ComboBoxFormasPagamento->count() == 0) CarregarFormasPagamento(cbCondicaoDePagamento->currentText());
    });
    // Takes the user straight to the carrier when that list is shown and can receive the focus;
    // otherwise the focus goes where it was going.
    FEventos->AoSair(ComboBoxFormasEntrega, [this] {
        if (ComboBoxTransportadora->isVisible() && Ui::CanFocus(ComboBoxTransportadora))
            ComboBoxTransportadora->setFocus(Qt::TabFocusReason);
    });
    // Opens the choices on arrival, without a further key or click.
    FEventos->AoEntrar(ComboBoxTransportadora, [this] { ComboBoxTransportadora->showPopup(); });
    // The lists keep their arrows.
    FEventos->Navegar(ComboBoxFormasEntrega, true);
    FEventos->Navegar(ComboBoxTransportadora, true);
}

TFormPedidoFinalizacao::~TFormPedidoFinalizacao() = default;

// The window lives on the stack for the length of the modal run and uses the default system clock.
// Cancelling or closing it gives false.
bool TFormPedidoFinalizacao::Finalizar(QWidget *aDono, TDadosSessao &aSessao, TPedidoDeVenda &aPedido)
{
    TFormPedidoFinalizacao janela(aDono, aPedido, aSessao);
    return Ui::ShowModal(janela) == QDialog::Accepted;
}

// For an addition, the condition, payment form, delivery form and carrier are read from the
// original order, while the notes and totals come from the addition itself.
void TFormPedidoFinalizacao::FormShow()
{
    const TPedidoDeVenda &origem = PedidoDeOrigem(FPedidoDeVenda);
    const QString condicao = origem.CondicaoPagamento();
    const int formaPagamento = origem.FormaPagamento() ? origem.FormaPagamento()->Id().Codigo : 0;
    const QString entrega = origem.FormaDeEntrega();
    const int transportadora = origem.CodigoTransportadora();
    // Different addresses mean an addition: it takes these three choices from its original order
    // and the user can't change them.
    if (&origem != &FPedidoDeVenda)
        for (QWidget *w : std::initializer_list<QWidget *>{cbCondicaoDePagamento, ComboBoxFormasPagamento, ComboBoxFormasEntrega})
            w->setEnabled(false);
    // A carrier once given stays: the order refuses another one.
    FTransportadoraFixa = transportadora;
    // Open for choice only when the order brought no carrier, that is, a code of 0 or below.
    ComboBoxTransportadora->setEnabled(transportadora <= 0);

    for (QLineEdit *e : {editOBS1, editOBS2, editOBS3}) e->clear();
    // Must come before the payment forms are loaded: with no condition selected,
    // CarregarFormasPagamento fills its list without writing a condition into the order.
    for (QComboBox *c : {cbCondicaoDePagamento, ComboBoxFormasEntrega, ComboBoxTransportadora}) c->setCurrentIndex(-1);
    // Prepared for every order, so that one whose delivery form is already chosen can be sent.
    ConfigurarTransportadoras();
    CarregarFormasPagamento(condicao);

    // A text that is not in the list gives index -1, so nothing is selected. For the delivery
    // form, confirmation then asks the user to choose one.
    cbCondicaoDePagamento->setCurrentIndex(cbCondicaoDePagamento->findText(condicao));
    ComboBoxFormasEntrega->setCurrentIndex(ComboBoxFormasEntrega->findText(entrega));
    SelecionarCodigo(*ComboBoxFormasPagamento, formaPagamento);
    SelecionarCodigo(*ComboBoxTransportadora, transportadora);

    editOBS1->setText(FPedidoDeVenda.Observacao1());
    editOBS2->setText(FPedidoDeVenda.Observacao2());
    editOBS3->setText(FPedidoDeVenda.Observacao3());
    FrameTotalPedido1->MostrarTotais(FPedidoDeVenda, FSessao);

    // A retail order is sent without choosing a payment form, so the list and its label are hidden
    // and BOTAOCONFIRMAClick skips the matching checks.
    const bool varejo = Varejo(FPedidoDeVenda);
    ComboBoxFormasPagamento->setVisible(!varejo);
    Label12->setVisible(!varejo);
}

// The payment forms loaded so far belong to the previous condition, so they are dropped. The new
// condition is not set here, but when the forms are loaded again or on confirmation.
void TFormPedidoFinalizacao::AtualizarCondicaoPagamento()
{
    ComboBoxFormasPagamento->clear();
    const TCliente *cliente = FPedidoDeVenda.Cliente();
    // The suggested discount depends on the customer, the order type and the condition just
    // chosen; an order without a customer is re-priced with 0.
    const double desconto =
        cliente ? TPedidoDeVendaUseCases::New(FSessao, nullptr, FRelogio)->PercentualDescontoSugerido(*cliente, FPedidoDeVenda.TipoPedido().Ordinal(),
                                                                                   cbCondicaoDePagamento->currentText())
                : 0;
    TAtualizacaoPrecoDesconto::New(FSessao, FRelogio)->AtualizarPreco(FPedidoDeVenda, true, desconto);
    // Has to follow the re-pricing, or the frame would keep showing the earlier totals.
    FrameTotalPedido1->MostrarTotais(FPedidoDeVenda, FSessao);
}

void TFormPedidoFinalizacao::CarregarFormasPagamento(const QString &aCondicao)
{
    ComboBoxFormasPagamento->clear();
    // Any other text, including the empty one of an unselected list, leaves the payment forms
    // empty.
    if (aCondicao == Avista || aCondicao == Aprazo) {
        // The order receives the condition before the permitted forms are worked out, since that
        // step is given the order as well. Without a selection, as during FormShow, the order is
        // left untouched.
        if (cbCondicaoDePagamento->currentIndex() >= 0 && aCondicao != FPedidoDeVenda.CondicaoPagamento())
            FPedidoDeVenda.SetCondicaoPagamento(aCondicao);
        TFormasPagamentoPermitidas(FSessao, FPedidoDeVenda, aCondicao).FormasPagamentoToStringList(*ComboBoxFormasPagamento);
        // Makes room for the whole list without scrolling: 12 forms give 12 rows, and an empty
        // list still counts as 1.
        ComboBoxFormasPagamento->setMaxVisibleItems(std::max(1, ComboBoxFormasPagamento->count()));
        return;
    }
    // The warning appears only while the user is at one of these two lists; a load started from
    // elsewhere stays silent.
    if (cbCondicaoDePagamento->hasFocus() || ComboBoxFormasPagamento->hasFocus()) {
        Ui::Warning(QStringLiteral("Condição de pagamento inválida"), QStringLiteral("Selecione uma condição de pagamento corretamente."));
        if (Ui::CanFocus(cbCondicaoDePagamento)) cbCondicaoDePagamento->setFocus(Qt::OtherFocusReason);
    }
}

// True means that the seller works with a carrier list, even if that list is empty. The
// configuration pointer is then set to a constant that outlives the call, and BOTAOCONFIRMAClick
// names its key and section in a message. On false both arguments stay as they were.
bool TFormPedidoFinalizacao::TransportadorasDoVendedor(TListaTransportadoras &aLista, const TConfiguracao *&aConfiguracao) const
{
    switch (FSessao.Usuario().CodigoVendedor()) {
    case 4: aConfiguracao = &Configuracoes::TransportadorasVendedor4; break;
    case 94: aConfiguracao = &Configuracoes::TransportadorasVendedor94; break;
    default: return false;
    }
    aLista = LerTransportadoras(FSessao.Servicos().Configuracoes()->Ler(*aConfiguracao));
    return true;
}

// Runs on show and after each choice of delivery form. Whether the carrier is visible depends on
// the seller alone, not on the form chosen.
void TFormPedidoFinalizacao::ConfigurarTransportadoras()
{
    TListaTransportadoras lista;
    const TConfiguracao *configuracao = nullptr;
    const bool comLista = TransportadorasDoVendedor(lista, configuracao);
    LabelTransportadora->setVisible(comLista);
    ComboBoxTransportadora->setVisible(comLista);
    if (!comLista) return;
    // Read before the list is cleared, because clearing loses the selection.
    const int selecionada = CodigoSelecionado(*ComboBoxTransportadora);
    ComboBoxTransportadora->clear();
    for (const TTransportadora &t : lista) ComboBoxTransportadora->addItem(t.Texto, t.Codigo);
    // The order's own carrier is shown even when the list no longer names it.
    if (FTransportadoraFixa > 0 && ComboBoxTransportadora->findData(FTransportadoraFixa) < 0)
        ComboBoxTransportadora->addItem(QString::number(FTransportadoraFixa), FTransportadoraFixa);
    // The order's own carrier wins. With none fixed and 12 selected before, 12 is selected again
    // if still listed; otherwise nothing is.
    SelecionarCodigo(*ComboBoxTransportadora, FTransportadoraFixa > 0 ? FTransportadoraFixa : selecionada);
}

void TFormPedidoFinalizacao::imagemRegraFreteClick()
{
    TMsg_Sistema mensagem(this);
    mensagem.LMsg_Sistema = FSessao.MensagemSobre_Frete_Cliente();
    Ui::ShowModal(mensagem);
}

// Only informs and moves the focus; the caller must return by itself. With no field, or one that
// can't take the focus, the focus is not moved.
void TFormPedidoFinalizacao::Recusar(const QString &aTitulo, const QString &aTexto, QWidget *aCampo)
{
    Ui::Warning(aTitulo, aTexto);
    if (aCampo && Ui::CanFocus(aCampo)) aCampo->setFocus(Qt::OtherFocusReason);
}

// Each refusal returns before the first setter, so a refused confirmation leaves the order as it
// was and the window open.
void TFormPedidoFinalizacao::BOTAOCONFIRMAClick()
{
    const bool varejo = Varejo(FPedidoDeVenda);
    const int formaPagamento = CodigoSelecionado(*ComboBoxFormasPagamento);
    const QString entrega = ComboBoxFormasEntrega->currentText();
    if (!varejo) {
        if (ComboBoxFormasPagamento->currentIndex() < 0) {
            Recusar(QStringLiteral("Forma de pagamento"), QStringLiteral("Informe a forma de pagamento desejada."), ComboBoxFormasPagamento);
            return;
        }
        // The form with code 1 can't be combined with delivery by carrier. Retail orders don't
        // reach this test.
        if (entrega == EntregaTransportadora && formaPagamento == 1) {
            Recusar(QStringLiteral("Forma de pagamento"), QStringLiteral("Forma de pagamento não permitida."), ComboBoxFormasPagamento);
            return;
        }
    }
    if (ComboBoxFormasEntrega->currentIndex() < 0) {
        Recusar(QStringLiteral("Forma de entrega"), QStringLiteral("Informe a forma de entrega desejada."), ComboBoxFormasEntrega);
        return;
    }

    TListaTransportadoras transportadoras;
    const TConfiguracao *configuracao = nullptr;
    // The list is read again here, so the choice is checked against the configuration as it is
    // now, not as it was when the box was filled.
    const bool comLista = TransportadorasDoVendedor(transportadoras, configuracao);
    const int transportadora = CodigoSelecionado(*ComboBoxTransportadora);
    if (comLista) {
        // An empty list stops the order only when no carrier is fixed, since a fixed one is added
        // to the box and can still be selected.
        if (transportadoras.empty() && FTransportadoraFixa <= 0) {
            Recusar(QStringLiteral("Transportadora"),
                    QStringLiteral("Nenhuma transportadora está configurada para o vendedor %1. Informe a lista na chave %2 "
                                   "da seção [%3] em %4 (texto=código;texto=código).")
                        .arg(FSessao.Usuario().CodigoVendedor())
                        .arg(QString::fromUtf8(configuracao->Chave), QString::fromUtf8(configuracao->Secao),
                             FSessao.Servicos().Configuracoes()->Arquivo()),
                    ComboBoxTransportadora);
            return;
        }
        if (ComboBoxTransportadora->currentIndex() < 0) {
            Recusar(QStringLiteral("Transportadora"), QStringLiteral("Informe a transportadora desejada."), ComboBoxTransportadora);
            return;
        }
        const bool daLista = std::any_of(transportadoras.begin(), transportadoras.end(),
                                         [transportadora](const TTransportadora &t) { return t.Codigo == transportadora; });
        // A fixed carrier is accepted even when the list no longer contains it.
        if (!daLista && transportadora != FTransportadoraFixa) {
            Recusar(QStringLiteral("Tranportadora"), QStringLiteral("Transportadora selecionada não permitida."), ComboBoxTransportadora);
            return;
        }
        // Checked before anything is written: the order refuses a second carrier.
        if (FPedidoDeVenda.CodigoTransportadora() > 0 && transportadora != FPedidoDeVenda.CodigoTransportadora()) {
            Recusar(QStringLiteral("Transportadora"), QStringLiteral("Alteração do código da transportadora não permitida."),
                    ComboBoxTransportadora);
            return;
        }
    }

    const double minimo = FSessao.ParametrosTarvondo().ValorMinimoFaturamento();
    // A minimum of 0 or less turns the check off, and additions are exempt. With a minimum of 150,
    // a net total of 149.99 is refused and 150.00 passes.
    if (!Acrescimo(FPedidoDeVenda) && minimo > 0 && FPedidoDeVenda.TotalLiquido() < Currency::FromDouble(minimo)) {
        Ui::Warning(QStringLiteral("Pedido abaixo do mínimo permitido"),
                    QStringLiteral("O valor do pedido deve ser no mínimo R$ ") + Rtl::FormatFloat(QStringLiteral("#,##0.00"), minimo));
        return;
    }

    // The condition re-priced the order already; retail too goes out with the condition it was priced at.
    const QString condicao = cbCondicaoDePagamento->currentText();
    if (cbCondicaoDePagamento->currentIndex() >= 0 && condicao != FPedidoDeVenda.CondicaoPagamento())
        FPedidoDeVenda.SetCondicaoPagamento(condicao);
    // The null test comes first because an order may have no payment form yet. For retail, the
    // order's form is left as it is.
    if (!varejo && (!FPedidoDeVenda.FormaPagamento() || FPedidoDeVenda.FormaPagamento()->Id().Codigo != formaPagamento))
        FPedidoDeVenda.SetFormaPagamento(FSessao.DAOEntidades()->FormaPagamentoDAO()->ObterPorCodigo(formaPagamento));
    if (entrega != FPedidoDeVenda.FormaDeEntrega()) FPedidoDeVenda.SetFormaDeEntrega(entrega);
    // Sellers without a list never write a carrier; with one, the checks above guarantee a
    // selected code.
    if (comLista && transportadora != FPedidoDeVenda.CodigoTransportadora()) FPedidoDeVenda.SetCodigoTransportadora(transportadora);
    if (editOBS1->text() != FPedidoDeVenda.Observacao1()) FPedidoDeVenda.SetObservacao1(editOBS1->text());
    if (editOBS2->text() != FPedidoDeVenda.Observacao2()) FPedidoDeVenda.SetObservacao2(editOBS2->text());
    if (editOBS3->text() != FPedidoDeVenda.Observacao3()) FPedidoDeVenda.SetObservacao3(editOBS3->text());
    // Closes the window with the result that Finalizar reports as true, so it must stay after the
    // last setter.
    accept();
}
