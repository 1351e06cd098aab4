/*
 * Shows two exclusive payment choices and looks up the suggested discount as soon as one is
 * picked. Condition and discount are kept in fields that the caller reads after the dialog is
 * accepted. The button for the new order stays disabled until a choice has been worked out.
 */
#include "Tarvondo.CondPagtoCliente.View.h"

#include "Tarvondo.DialogoFixo.h"
#include "Tarvondo.PedidoDeVenda.UseCases.h"
#include "Ui.Controls.h"
#include "Ui.Fonts.h"
#include "Ui.Messages.h"

#include <QPushButton>
#include <QRadioButton>

TFormCondPagtoCliente::TFormCondPagtoCliente(QWidget *AOwner, TDadosSessao &aSessao, const TCliente &aCliente)
    : QDialog(AOwner), FSessao(aSessao), FCliente(aCliente)
{
    const auto [fonte, titulo] = DialogoFixo(*this, QStringLiteral("FormCondPagtoCliente"), QStringLiteral("Condição de pagamento"), 360, 190);
    Ui::Caption(this, QStringLiteral("Label1"), QStringLiteral("Escolha a condição de pagamento desejada"), 16, 14, titulo);
    RadioButtonAvista = Ui::Place(Ui::Make<QRadioButton>(this, QStringLiteral("RadioButtonAvista"),
                                                         QStringLiteral("Quero comprar à vista")), 24, 50, 310, 24);
    RadioButtonAprazo = Ui::Place(Ui::Make<QRadioButton>(this, QStringLiteral("RadioButtonAprazo"),
                                                         QStringLiteral("Quero comprar a prazo")), 24, 82, 310, 24);
    botaoNovoPedido = Ui::Place(Ui::Make<QPushButton>(this, QStringLiteral("botaoNovoPedido"), QStringLiteral("Novo pedido")),
                                112, 136, 112, 32);
    botaoCancelar = Ui::Place(Ui::Make<QPushButton>(this, QStringLiteral("botaoCancelar"), QStringLiteral("Cancelar")),
                              232, 136, 112, 32);
    for (QWidget *w : std::initializer_list<QWidget *>{RadioButtonAvista, RadioButtonAprazo, botaoNovoPedido, botaoCancelar})
        w->setFont(fonte);
    // Sized to their captions, as auto-sized buttons are: a click beside the caption is no click.
    RadioButtonAvista->adjustSize();
    RadioButtonAprazo->adjustSize();
    botaoNovoPedido->setEnabled(false);

    // Switching the choice emits toggled twice, with false for the button going off and true for
    // the one going on. Testing marcado leaves one discount look-up for each switch, and clicking
    // the chosen button again causes none.
    connect(RadioButtonAvista, &QRadioButton::toggled, this, [this](bool marcado) {
        if (marcado) Ui::Guarded([this] { SelecionarCondicao(QStringLiteral("À vista")); });
    });
    connect(RadioButtonAprazo, &QRadioButton::toggled, this, [this](bool marcado) {
        if (marcado) Ui::Guarded([this] { SelecionarCondicao(QStringLiteral("A prazo")); });
    });
    connect(botaoNovoPedido, &QPushButton::clicked, this, [this] { Ui::Guarded([this] { botaoNovoPedidoClick(); }); });
    // Cancelling does not clear the fields, so the caller has to check the dialog's result before
    // using condition or discount.
    connect(botaoCancelar, &QPushButton::clicked, this, &QDialog::reject);
}

void TFormCondPagtoCliente::SelecionarCondicao(const QString &aCondicao)
{
    FCondicaoPagamento = aCondicao;
    // The suggestion depends on customer, order type and condition together, which is why it is
    // asked for again at each change of choice.
    FPercentualDesconto = TPedidoDeVendaUseCases::New(FSessao)->PercentualDescontoSugerido(
        FCliente, static_cast<int>(TTipoPedido::Tarvondo), FCondicaoPagamento);
    // Reached only once the look-up has returned: if it raises on the first choice, the button
    // stays disabled and no order can start without a discount worked out.
    botaoNovoPedido->setEnabled(true);
}

void TFormCondPagtoCliente::botaoNovoPedidoClick()
{
    // Backs up the disabled button: the dialog is accepted here only with a condition chosen,
    // which the getters rely on.
    if (!RadioButtonAvista->isChecked() && !RadioButtonAprazo->isChecked()) {
        Ui::Warning(QStringLiteral("Atenção"), QStringLiteral("Escolha uma condição de pagamento"));
        return;
    }
    accept();
}
