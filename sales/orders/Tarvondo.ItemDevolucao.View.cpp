/*
 * Asks how many units of one product go into a return and adds them as a new line. The constructor
 * builds the controls, and showEvent fills them from the return and the product each time the
 * program shows the window. The package rule runs through ChecarEmbalagem, both when the quantity
 * field is left and again on confirmation. Confirming also refuses a return that was sent or
 * processed, then hands the new line to the return use cases. The window closes as accepted only
 * when they report success.
 */
#include "Tarvondo.ItemDevolucao.View.h"

#include "EditVyr.h"
#include "Rtl.DateTime.h"
#include "Rtl.SysUtils.h"
#include "Tarvondo.Devolucao.Model.h"
#include "Tarvondo.Devolucao.UseCases.h"
#include "Tarvondo.EventosCampos.h"
#include "Tarvondo.Produto.Model.h"
#include "Ui.Controls.h"
#include "Ui.Fonts.h"
#include "Ui.Messages.h"

#include <QLabel>
#include <QShowEvent>
#include <QPushButton>
#include <cmath>

// With packages of 12, a quantity of 7 is refused and 24 is kept. 30 is 2.5 packages, which rounds
// to 2 and gives 24, while 42 is 3.5 packages, which rounds to 4 and gives 48. The result can
// therefore be lower or higher than what was typed.
TAjusteEmbalagem AjustarAEmbalagem(double aQuantidade, double aEmbalagem)
{
    // This test comes before the package comparison so that leaving an empty field, which reads as
    // 0, raises no warning. BOTAOCONFIRMAClick refuses such a quantity later.
    if (aQuantidade <= 0)
        return {TAjusteEmbalagem::Mantida, aQuantidade};
    if (aQuantidade < aEmbalagem)
        return {TAjusteEmbalagem::Recusada, aQuantidade};
    // A product with package 0 gets past the comparison above, so this guard is what prevents a
    // division by zero.
    if (aEmbalagem > 0) {
        const double pacotes = aQuantidade / aEmbalagem;
        if (pacotes != std::trunc(pacotes))
            // The default rounding mode of the machine: halves to the even neighbour.
            return {TAjusteEmbalagem::Ajustada, std::nearbyint(pacotes) * aEmbalagem};
    }
    return {TAjusteEmbalagem::Mantida, aQuantidade};
}

namespace {

void Alerta(const QString &aTexto)
{
    Ui::Messages().Show({Ui::mtWarning, QStringLiteral("Alerta"), aTexto, Ui::Btn(Ui::mbOK), Ui::mbOK});
}

}  // namespace

// The session, the return and the product are kept as references, so all three must outlive the
// window.
TFormItemDevolucao::TFormItemDevolucao(QWidget *aOwner, TDadosSessao &aSessao, TDevolucao &aDevolucao,
                                       const TProduto &aProduto)
    : QDialog(aOwner), FSessao(aSessao), FDevolucao(aDevolucao), FProduto(aProduto), FEventos(new TEventosCampos(this))
{
    setObjectName(QStringLiteral("FItemDevolucao"));
    setWindowTitle(QStringLiteral("FItemDevolucao"));
    resize(600, 330);
    Ui::FillBackground(this, Ui::Color(clWhite));

    QFont negrito = Ui::WindowsFont(QStringLiteral("Segoe UI"), 10);
    negrito.setBold(true);
    QFont normal = Ui::WindowsFont(QStringLiteral("Segoe UI"), 10);

    WLABELDEVOLUCAO = Ui::Place(Ui::Make<QLabel>(this, QStringLiteral("WLABELDEVOLUCAO")), 12, 8, 576, 20);
    WLABELCLIENTE = Ui::Place(Ui::Make<QLabel>(this, QStringLiteral("WLABELCLIENTE")), 12, 30, 576, 20);
    WLABELDEVOLUCAO->setFont(negrito);
    WLABELCLIENTE->setFont(negrito);

    QWidget *banda = Ui::Place(Ui::Panel(this, QStringLiteral("PainelTitulo"), Ui::Color(clHighlight)), 0, 56, 600, 36);
    QFont fonteBanda = Ui::WindowsFont(QStringLiteral("Segoe UI"), 12);
    fonteBanda.setBold(true);
    LabelTituloItens = Ui::Place(Ui::Make<QLabel>(banda, QStringLiteral("LabelTituloItens"), QStringLiteral("Itens da devolução")),
                                 12, 0, 576, 36);
    LabelTituloItens->setFont(fonteBanda);
    Ui::SetTextColor(LabelTituloItens, Ui::Color(clHighlightText));

    Ui::Caption(this, QStringLiteral("LabelCodigo"), QStringLiteral("Código Fab:"), 12, 104, normal);
    Ui::Caption(this, QStringLiteral("LabelDescricao"), QStringLiteral("Descrição:"), 12, 128, normal);
    Ui::Caption(this, QStringLiteral("LabelMarca"), QStringLiteral("Marca:"), 12, 152, normal);
    WLABELPRODUTOCODIGO = Ui::Place(Ui::Make<QLabel>(this, QStringLiteral("WLABELPRODUTOCODIGO")), 100, 104, 488, 20);
    WLABELPRODUTODESCRICAO = Ui::Place(Ui::Make<QLabel>(this, QStringLiteral("WLABELPRODUTODESCRICAO")), 100, 128, 488, 20);
    WLABELPRODUTOMARCA = Ui::Place(Ui::Make<QLabel>(this, QStringLiteral("WLABELPRODUTOMARCA")), 100, 152, 488, 20);
    // Each value on the line of its caption, which sits at the same top.
    for (QLabel *l : {WLABELPRODUTOCODIGO, WLABELPRODUTODESCRICAO, WLABELPRODUTOMARCA}) {
        l->setFont(negrito);
        l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    }
    WLABELPRODUTOUNIEMB = Ui::Place(Ui::Make<QLabel>(this, QStringLiteral("WLABELPRODUTOUNIEMB")), 12, 180, 576, 24);
    WLABELPRODUTOUNIEMB->setFont(negrito);
    WLABELPRODUTOUNIEMB->setAutoFillBackground(true);
    Ui::FillBackground(WLABELPRODUTOUNIEMB, Ui::Color(clBlack));
    Ui::SetTextColor(WLABELPRODUTOUNIEMB, Ui::Color(clWhite));

    // A number field: a fraction may be typed (it is cut when stored); whole thousands show while not edited.
    EditQUANTIDADE = Ui::Make<TEditVyr>(this, QStringLiteral("EditQUANTIDADE"));
    EditQUANTIDADE->SetTipoCampo(tcDecimal);
    EditQUANTIDADE->SetCasasDecimais(2);
    EditQUANTIDADE->SetDisplayFormat(QStringLiteral(",0;-,0"));
    EditQUANTIDADE->EditLabel()->setFont(normal);
    EditQUANTIDADE->EditLabel()->SetCaption(QStringLiteral("Quantidade"));
    EditQUANTIDADE->SetLabelPosition(lpAbove);
    EditQUANTIDADE->SetBounds(12, 236, 150, 26);
    FEventos->Navegar(EditQUANTIDADE, false, [this] { reject(); });
    // The result of the check is not needed here: on a refusal ChecarEmbalagem itself sends the
    // user back to the field.
    FEventos->AoSair(EditQUANTIDADE, [this] { ChecarEmbalagem(); });

    BOTAOCONFIRMA = Ui::Place(Ui::Make<QPushButton>(this, QStringLiteral("BOTAOCONFIRMA"), QStringLiteral("&Confirmar")),
                              376, 280, 100, 34);
    BOTAOCANCELA = Ui::Place(Ui::Make<QPushButton>(this, QStringLiteral("BOTAOCANCELA"), QStringLiteral("Canc&elar")),
                             488, 280, 100, 34);
    for (QPushButton *b : {BOTAOCONFIRMA, BOTAOCANCELA}) b->setFont(negrito);
    connect(BOTAOCONFIRMA, &QPushButton::clicked, this, [this] { Ui::Guarded([this] { BOTAOCONFIRMAClick(); }); });
    connect(BOTAOCANCELA, &QPushButton::clicked, this, [this] { reject(); });
}

void TFormItemDevolucao::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored. Filling the window again then would erase the quantity being typed.
    if (e->spontaneous())
        return;
    WLABELDEVOLUCAO->setText(QStringLiteral("Devolução: %1 - %2").arg(FDevolucao.Controle()).arg(Rtl::DateToStr(FDevolucao.DataInclusao())));
    const auto &cliente = FDevolucao.Cliente();
    // A return without a customer shows code 0 and an empty name.
    WLABELCLIENTE->setText(QStringLiteral("CLiente: %1 - %2")
                               .arg(cliente ? cliente->IdCliente().Codigo : 0)
                               .arg(cliente ? cliente->NomeRazao() : QString()));
    WLABELPRODUTOCODIGO->setText(FProduto.IdProduto().CodigoFabrica);
    WLABELPRODUTODESCRICAO->setText(FProduto.Descricao());
    WLABELPRODUTOMARCA->setText(FProduto.Marca());
    WLABELPRODUTOUNIEMB->setText(QStringLiteral(" Quantidade da embalagem:  ") + Rtl::FloatToStr(FProduto.QtdePacote())
                                 + QStringLiteral("  ") + FProduto.Unidade());
    EditQUANTIDADE->clear();
    LabelTituloItens->setText(QStringLiteral("Adicionar item a Devolução"));
    FocarQuantidade();
}

double TFormItemDevolucao::Quantidade() const
{
    return ValorDoCampo(*EditQUANTIDADE);
}

void TFormItemDevolucao::FocarQuantidade()
{
    EditQUANTIDADE->setFocus(Qt::OtherFocusReason);
}

bool TFormItemDevolucao::ChecarEmbalagem()
{
    const TAjusteEmbalagem ajuste = AjustarAEmbalagem(Quantidade(), FProduto.QtdePacote());
    switch (ajuste.Resultado) {
    case TAjusteEmbalagem::Recusada:
        // The field keeps the focus: no new entry.
        FEventos->Voltar(EditQUANTIDADE);
        // The red lasts only while the warning is open; clInfoBk replaces it once the user has
        // answered.
        EditQUANTIDADE->SetColor(clRed);
        Alerta(QStringLiteral("A quantidade informada não pode ser menor que a quantidade mínima de venda!"));
        // Called again after the warning, since the message window can take the focus away from
        // the field.
        FEventos->Voltar(EditQUANTIDADE);
        EditQUANTIDADE->SetColor(clInfoBk);
        return false;
    case TAjusteEmbalagem::Ajustada:
        Alerta(QStringLiteral("A quantidade informada será ajustada conforme quantidade mínima de venda!"));
        // The adjusted quantity is written back into the field, so the next call of Quantidade()
        // reads whole packages and not the number first typed.
        EditQUANTIDADE->SetText(Rtl::FormatFloat(QStringLiteral("#,##0.00"), ajuste.Quantidade));
        return true;
    case TAjusteEmbalagem::Mantida: break;
    }
    return true;
}

// Works through the refusals in order: package rule for a pending exit, return already sent,
// return already processed, no quantity. Each of the last three shows its message and puts the
// focus back on the quantity, leaving the window open.
void TFormItemDevolucao::BOTAOCONFIRMAClick()
{
    // Leaving the quantity by this click is checked before the click itself.
    if (FEventos->TomarSaidaPendente(EditQUANTIDADE) && !ChecarEmbalagem())
        return;
    auto recusar = [this](const QString &aTexto) {
        Ui::ShowMessage(aTexto);
        FocarQuantidade();
    };
    // A date of 0 means that the step has not happened yet, so a value above 0 closes the return
    // to new lines.
    if (FDevolucao.DataEnvio() > 0)
        return recusar(QStringLiteral("Devolucao já enviada, inclusão ou alteração de itens não permitida"));
    if (FDevolucao.DataProcessamento() > 0)
        return recusar(QStringLiteral("Devolucao processada, inclusão ou alteração de itens não permitida."));
    if (Quantidade() <= 0)
        return recusar(QStringLiteral("Campo quantidade não foi informado."));
    // An accelerator confirms without leaving the field: the package rule must hold here as well.
    if (!ChecarEmbalagem())
        return;

    auto item = std::make_unique<TItemDevolucao>();
    item->SetProCodigo(FProduto.IdProduto().Codigo);
    item->SetProCodigoFab(FProduto.IdProduto().CodigoFabrica);
    item->SetUnidade(FProduto.Unidade());
    item->SetDescricao(FProduto.Descricao());
    // The line stores whole units, so the fraction is cut, not rounded: for a product with package
    // 0, a typed 7.9 passes the package check unchanged and is stored as 7.
    item->SetQtde(static_cast<int>(std::trunc(Quantidade())));
    item->SetDataInclusao(Rtl::Date());
    // When the use case returns false, the window stays open with the quantity still in the field.
    if (TDevolucaoUseCases::New(FSessao)->AdicionarItemDevolucao(FDevolucao, item))
        accept();
}
