/*
 * Edits the payment condition, payment form and two notes of an order that belongs to the caller,
 * and re-prices that same order while the window is open. FormShow saves the discount and item
 * prices first, then fills the controls. When the user changes the condition, the payment form
 * list is emptied and the prices are recalculated; the list loads again once its box is entered.
 * The header fields are written together after the checks on saving, but prices have moved by
 * then, so done puts them back unless the result is Accepted.
 */
#include "UPEDMANUT.h"

#include "Rtl.Exception.h"
#include "Rtl.SysUtils.h"
#include "Tarvondo.AtualizacaoPrecoDescontoPedido.h"
#include "Tarvondo.CampoObservacao.h"
#include "Tarvondo.EventosCampos.h"
#include "Tarvondo.FrameTotalPedido.h"
#include "Tarvondo.PedidoAcrescimo.Model.h"
#include "Tarvondo.PedidoDeVenda.FormaPagtoPermitidas.h"
#include "Tarvondo.Sessao.h"
#include "Ui.Controls.h"
#include "Ui.Messages.h"
#include "Ui.Modal.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// These texts are both the entries of the condition box and the values stored in the order. Lookup
// is by exact match, so with a changed wording an order stored with the old one would open with an
// empty box.
const QString Avista = QStringLiteral("À vista");
const QString Aprazo = QStringLiteral("A prazo");

// The sellers who may take payment form 1.
bool VendedorAceitaFormaUm(int aCodigoVendedor)
{
    return aCodigoVendedor == 94 || aCodigoVendedor == 188 || aCodigoVendedor == 3;
}

// The order whose condition and payment form the window starts from: the original for an add-on.
const TPedidoDeVenda &PedidoInicial(const TPedidoDeVenda &aPedido)
{
    // The cast relies on EhPedidoAcrescimo being true only for that class. An add-on whose
    // PedidoAcrescido is null starts from its own values.
    if (aPedido.EhPedidoAcrescimo())
        if (const TPedidoDeVenda *original = static_cast<const TPedidoDeVendaAcrescimo &>(aPedido).PedidoAcrescido())
            return *original;
    return aPedido;
}


}  // namespace

TFPEDMANUT::TFPEDMANUT(QWidget *AOwner, TDadosSessao &aSessao, TPedidoDeVenda &aPedido)
    : TJanelaPedido(AOwner, QStringLiteral("FPEDMANUT"), QStringLiteral("Editar Pedido"), 520, 300),
      FSessao(aSessao),
      FPedido(aPedido),
      FEventos(new TEventosCampos(this))
{
    LabelTitulo = Ui::Caption(this, QStringLiteral("LabelTitulo"), QStringLiteral("Editar Pedido"), 8, 8, FonteTitulo());

    Ui::Caption(this, QStringLiteral("LabeleditPedNum"), QStringLiteral("Pedido"), 8, 40);
    editPedNum = Ui::Place(Ui::Make<QLineEdit>(this, QStringLiteral("editPedNum")), 8, 56, 90, 21);
    editPedNum->setAlignment(Qt::AlignRight);
    editPedNum->setEnabled(false);
    Ui::Caption(this, QStringLiteral("LabeleditCliente"), QStringLiteral("Cliente"), 106, 40);
    editCliente = Ui::Place(Ui::Make<QLineEdit>(this, QStringLiteral("editCliente")), 106, 56, 406, 21);
    editCliente->setEnabled(false);

    Ui::Caption(this, QStringLiteral("LabelcbCondicaoDePagamento"), QStringLiteral("Condição de pagamento"), 8, 88);
    cbCondicaoDePagamento = Ui::Place(Ui::Make<QComboBox>(this, QStringLiteral("cbCondicaoDePagamento")), 8, 104, 160, 21);
    cbCondicaoDePagamento->setEditable(true);
    // Typed text does not become a new entry, yet currentText still returns it, so code reading
    // this box must expect text outside the two conditions.
    cbCondicaoDePagamento->setInsertPolicy(QComboBox::NoInsert);
    cbCondicaoDePagamento->lineEdit()->setPlaceholderText(QStringLiteral("Escolher"));
    LabelFormaPagamento = Ui::Caption(this, QStringLiteral("LabelFormaPagamento"), QStringLiteral("Forma de Pagamento"), 176, 88);
    ComboBoxFormasPagamento = Ui::Place(Ui::Make<QComboBox>(this, QStringLiteral("ComboBoxFormasPagamento")), 176, 104, 336, 21);
    ComboBoxFormasPagamento->setPlaceholderText(QStringLiteral("Escolher"));

    Ui::Caption(this, QStringLiteral("LabeleditOBS"), QStringLiteral("Observações"), 8, 136);
    editOBS1 = CampoObservacao(this, QStringLiteral("editOBS1"), 8, 152, 504);
    editOBS2 = CampoObservacao(this, QStringLiteral("editOBS2"), 8, 178, 504);

    FrameTotalPedido1 = new TFrameTotalPedido(this);
    FrameTotalPedido1->move(8, 210);

    BotaoGravarAlteracoes = Ui::Place(Ui::Make<QPushButton>(this, QStringLiteral("BotaoGravarAlteracoes"), QStringLiteral("&Salvar")), 290, 260, 106, 32);
    BotaoRetorno = Ui::Place(Ui::Make<QPushButton>(this, QStringLiteral("BotaoRetorno"), QStringLiteral("&Cancelar")), 406, 260, 106, 32);
    BotaoGravarAlteracoes->setEnabled(false);
    setTabOrder(cbCondicaoDePagamento, ComboBoxFormasPagamento);
    setTabOrder(ComboBoxFormasPagamento, editOBS1);
    setTabOrder(editOBS1, editOBS2);
    setTabOrder(editOBS2, BotaoGravarAlteracoes);
    setTabOrder(BotaoGravarAlteracoes, BotaoRetorno);

    cbCondicaoDePagamento->clear();
    cbCondicaoDePagamento->addItems({Avista, Aprazo});
    FPedidoDeVendaUseCases = TPedidoDeVendaUseCases::New(FSessao);

    const auto condicao = [this] { Ui::Guarded([this] { AtualizarCondicaoPagamento(); }); };
    // Both signals come from the user alone, so filling the box in FormShow does not re-price the
    // order. Typing re-prices it at each keystroke.
    connect(cbCondicaoDePagamento, &QComboBox::activated, this, condicao);
    connect(cbCondicaoDePagamento->lineEdit(), &QLineEdit::textEdited, this, condicao);
    connect(ComboBoxFormasPagamento, &QComboBox::currentIndexChanged, this, [this] { AtualizarBotaoSalvar(); });
    for (QLineEdit *e : {editOBS1, editOBS2})
        connect(e, &QLineEdit::textChanged, this, [this] { AtualizarBotaoSalvar(); });
    // A condition change leaves this box empty, and entering it loads the forms for the new
    // condition. A list that still has entries is kept, because reloading would drop the
    // selection.
    FEventos->AoEntrar(ComboBoxFormasPagamento, [this] {
        if (ComboBoxFormasPagamento->count() == 0) CarregarFormasPagamento();
    });
    connect(BotaoGravarAlteracoes, &QPushButton::clicked, this, [this] { Ui::Guarded([this] { BotaoGravarAlteracoesClick(); }); });
    connect(BotaoRetorno, &QPushButton::clicked, this, [this] { reject(); });
}

TFPEDMANUT::~TFPEDMANUT() = default;

// The window lives on the stack and works directly on aPedido. When this returns false, any
// re-pricing has already been undone by done.
bool TFPEDMANUT::Editar(QWidget *aDono, TDadosSessao &aSessao, TPedidoDeVenda &aPedido)
{
    TFPEDMANUT janela(aDono, aSessao, aPedido);
    return Ui::ShowModal(janela) == Ui::mrOk;
}

// For this order type the payment form box is hidden, and saving neither checks nor writes a
// payment form.
bool TFPEDMANUT::Varejo() const { return FPedido.TipoPedido().Value() == TTipoPedido::TarvondoVarejo; }

// Returns 0 when nothing is selected, the value FormShow also uses for an order without a payment
// form.
int TFPEDMANUT::CodigoSelecionado() const
{
    return ComboBoxFormasPagamento->currentIndex() < 0 ? 0 : ComboBoxFormasPagamento->currentData().toInt();
}

void TFPEDMANUT::FormShow()
{
    // Must come before the user can change the condition, since RestaurarPrecos has no other
    // record of the old prices.
    GuardarPrecos();

    const TPedidoDeVenda &inicial = PedidoInicial(FPedido);
    const QString condicao = inicial.CondicaoPagamento();
    const int forma = inicial.FormaPagamento() ? inicial.FormaPagamento()->Id().Codigo : 0;
    const bool acrescimo = FPedido.EhPedidoAcrescimo();
    // An add-on shows the original's condition and form, locked. AtualizarBotaoSalvar compares
    // them with the add-on's own values, so the save button starts enabled where the two differ.
    cbCondicaoDePagamento->setEnabled(!acrescimo);
    ComboBoxFormasPagamento->setEnabled(!acrescimo);

    editPedNum->setText(Rtl::FormatFloat(QStringLiteral("0000000"), FPedido.IdPedido().NumeroPedido));
    editCliente->setText(FPedido.Cliente() ? FPedido.Cliente()->NomeRazao() : QString());
    editCliente->setCursorPosition(0);  // a name longer than the field shows its start

    // An unknown condition gives index -1, which empties the box instead of leaving it on the
    // first entry.
    cbCondicaoDePagamento->setCurrentIndex(cbCondicaoDePagamento->findText(condicao, Qt::MatchExactly));
    editOBS1->setText(FPedido.Observacao1());
    editOBS2->setText(FPedido.Observacao2());

    FrameTotalPedido1->MostrarTotais(FPedido, FSessao);
    // Baseline for AtualizarBotaoSalvar: a different net total counts as a change even if the
    // fields read as before.
    FValorTotalLiquido = FPedido.TotalLiquido();

    CarregarFormasPagamento();
    // Needs the list loaded just above. A form not permitted for this condition is not found and
    // leaves the box without a selection.
    if (forma > 0) ComboBoxFormasPagamento->setCurrentIndex(ComboBoxFormasPagamento->findData(forma));

    const bool varejo = Varejo();
    ComboBoxFormasPagamento->setVisible(!varejo);
    LabelFormaPagamento->setVisible(!varejo);
    AtualizarBotaoSalvar();
}

void TFPEDMANUT::CarregarFormasPagamento()
{
    ComboBoxFormasPagamento->clear();
    const QString condicao = cbCondicaoDePagamento->currentText();
    if (condicao == Avista || condicao == Aprazo) {
        // For the condition on screen: the order takes it only at "&Salvar".
        TFormasPagamentoPermitidas(FSessao, FPedido, condicao).FormasPagamentoToStringList(*ComboBoxFormasPagamento);
        return;
    }
    // An invalid condition is reported only while the user is in one of the two boxes; otherwise
    // the list just stays empty.
    if (!cbCondicaoDePagamento->hasFocus() && !ComboBoxFormasPagamento->hasFocus()) return;
    Ui::Warning(QStringLiteral("Condição de pagamento inválida"), QStringLiteral("Selecione uma condição de pagamento corretamente."));
    if (cbCondicaoDePagamento->isEnabled() && cbCondicaoDePagamento->isVisible()) cbCondicaoDePagamento->setFocus(Qt::OtherFocusReason);
}

void TFPEDMANUT::AtualizarCondicaoPagamento()
{
    // The old entries belong to the previous condition, so a selection must not survive the
    // change. This happens even without a client, when the prices are left alone.
    ComboBoxFormasPagamento->clear();
    if (!FPedido.Cliente()) return;
    const double desconto = FPedidoDeVendaUseCases->PercentualDescontoSugerido(
        *FPedido.Cliente(), FPedido.TipoPedido().Ordinal(), cbCondicaoDePagamento->currentText());
    // Set before the prices are touched, so that cancelling restores them even if the update fails
    // halfway.
    FPrecosAlterados = true;
    TAtualizacaoPrecoDesconto::New(FSessao)->AtualizarPreco(FPedido, true, desconto);
    AtualizarBotaoSalvar();
    FrameTotalPedido1->MostrarTotais(FPedido, FSessao);
}

void TFPEDMANUT::AtualizarBotaoSalvar()
{
    const int selecionada = CodigoSelecionado();
    const TFormaPagamento *forma = FPedido.FormaPagamento();
    // With payment form 3 in the order and the list emptied by a condition change, the selection
    // reads 0, and 0 != 3 enables the button. Enabled therefore means changed, not valid; the
    // click handler does the checking.
    const bool alterado = cbCondicaoDePagamento->currentText() != FPedido.CondicaoPagamento()
                          || (forma && selecionada != forma->Id().Codigo)
                          || (!forma && selecionada > 0)
                          || editOBS1->text() != FPedido.Observacao1() || editOBS2->text() != FPedido.Observacao2()
                          || FPedido.TotalLiquido() != FValorTotalLiquido;
    BotaoGravarAlteracoes->setEnabled(alterado);
}

void TFPEDMANUT::BotaoGravarAlteracoesClick()
{
    if (!Varejo()) {
        const auto recusar = [this](const QString &aMensagem) {
            Ui::ShowMessage(aMensagem);
            ComboBoxFormasPagamento->setFocus(Qt::OtherFocusReason);
        };
        const int codigo = CodigoSelecionado();
        // This also guards the condition: editing it empties the list, and only the two known
        // conditions fill it again, so a selected form implies a valid condition.
        if (ComboBoxFormasPagamento->currentIndex() < 0) return recusar(QStringLiteral("Informe o campo Forma de Pagamento."));
        if (codigo == 1 && !VendedorAceitaFormaUm(FSessao.Usuario().CodigoVendedor()))
            return recusar(QStringLiteral("Forma de Pagamento não permitida."));
        // The lookup can throw, so it runs before the first write to the order; a failure leaves
        // the header fields as they were.
        std::unique_ptr<TFormaPagamento> forma = FSessao.DAOEntidades()->FormaPagamentoDAO()->ObterPorCodigo(codigo);
        // Listed a moment ago; gone only if a download removed it meanwhile.
        if (!forma) throw Exception(QStringLiteral("Forma de pagamento %1 não encontrada.").arg(codigo));
        FPedido.SetFormaPagamento(std::move(forma));
    }
    FPedido.SetCondicaoPagamento(cbCondicaoDePagamento->currentText());
    FPedido.SetObservacao1(editOBS1->text());
    FPedido.SetObservacao2(editOBS2->text());
    accept();
}

// Saving, cancelling, Esc and the close button all end here, which makes it the one place to undo
// the re-pricing.
void TFPEDMANUT::done(int r)
{
    if (r != QDialog::Accepted) RestaurarPrecos();
    TJanelaPedido::done(r);
}

void TFPEDMANUT::GuardarPrecos()
{
    FPercentualDescontoInicial = FPedido.PercentualDesconto();
    FDataRecalculoInicial = FPedido.DataRecalculoPrecos();
    // Showing the window again takes a fresh snapshot instead of appending to the old one.
    FPrecosIniciais.clear();
    for (const std::unique_ptr<TItemPedido> &item : FPedido.Itens())
        FPrecosIniciais.push_back({item->PrecoTabela(), item->PrecoUnitario(), item->PrecoPromocional(), item->PrecoCustomizado()});
}

void TFPEDMANUT::RestaurarPrecos()
{
    // Without a re-pricing there is nothing to undo, and the totals are not recalculated. Clearing
    // the flag keeps a second call from restoring again.
    if (!FPrecosAlterados) return;
    FPrecosAlterados = false;
    FPedido.SetPercentualDesconto(FPercentualDescontoInicial);
    TListaItensPedido &itens = FPedido.Itens();
    // Prices are matched to items by position, so items must not be added, removed or reordered
    // while the window is open. The double bound only prevents reading past either list.
    for (std::size_t i = 0; i < itens.size() && i < FPrecosIniciais.size(); ++i) {
        const TPrecosItem &p = FPrecosIniciais[i];
        itens[i]->SetPrecoTabela(p.PrecoTabela);
        itens[i]->SetPrecoUnitario(p.PrecoUnitario);
        itens[i]->SetPrecoPromocional(p.PrecoPromocional);
        itens[i]->SetPrecoCustomizado(p.PrecoCustomizado);
    }
    // Comes last because the totals depend on the discount and prices restored above. The callback
    // supplies the saved recalculation date in place of a new one.
    FPedido.RecalcularTotais([this] { return FDataRecalculoInicial; });
}
