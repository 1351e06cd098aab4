/*
 * Drives the window that adds a product to a sales order or changes an item already in it;
 * FItemPedido, when set before showing, selects the change. FormShow resets the fields, asks for
 * the stock balance and has the unit price worked out. Leaving the quantity applies the package
 * rule, the promotional price and the lookup of earlier reservations, whose totals AdicionarItem
 * needs later. The confirm button first settles any unfinished quantity check, then Confirmar
 * validates and goes on to AlterarItemPedido or AdicionarItem. An addition runs in a local
 * transaction, while bookings at the backend lie outside it, so they are noted in FReservasFeitas
 * and released if the addition fails.
 */
#include "UPEDITENS.h"

#include "Ds.Stream.h"
#include "EditVyr.h"
#include "Infra.QueryEngine.h"
#include "Rtl.SysUtils.h"
#include "Tarvondo.Arredondamento.h"
#include "Tarvondo.Caminhos.h"
#include "Tarvondo.Consulta.ReservaLocal.DAOFirebird.h"
#include "Tarvondo.EventosCampos.h"
#include "Tarvondo.FrameTotalPedido.h"
#include "Tarvondo.Pedido.Model.h"
#include "Tarvondo.RequisicaoBackend.h"
#include "Tarvondo.ReservaProduto.Baixa.h"
#include "Tarvondo.ReservaProdutos.View.h"
#include "Tarvondo.RespostaPlataforma.h"
#include "Tarvondo.Sessao.h"
#include "U_FUNCOES.Gerais.h"
#include "U_FUNCOES.Internet.h"
#include "Ui.Controls.h"
#include "Ui.Fonts.h"
#include "Ui.Messages.h"
#include "Ui.Modal.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <cmath>
#include <nlohmann/json.hpp>
#include <spdlog/spdlog.h>

namespace {

// Compared exactly with the session parameter in ConsultaOnlineDesativada: any other text, an
// empty one or another letter case included, leaves the online lookups on.
const QString SemConsultaOnline = QStringLiteral("SIM");

// A box with its own caption.
Ui::TModalResult Caixa(Ui::TMsgDlgType aTipo, const QString &aTitulo, const QString &aTexto,
                       Ui::TMsgDlgButtons aBotoes = Ui::Btn(Ui::mbOK), Ui::TMsgDlgBtn aPadrao = Ui::mbOK)
{
    Ui::TMessage m;
    m.Type = aTipo;
    m.Caption = aTitulo;
    m.Text = aTexto;
    m.Buttons = aBotoes;
    m.Default = aPadrao;
    return Ui::Messages().Show(m);
}

// The rows of a query's 200 answer; a body that is no JSON (empty, a proxy's page) brings none,
// as when nothing comes back.
nlohmann::json Linhas(const IResponse &aResposta)
{
    // The last argument of parse turns exceptions off, so a bad body gives a discarded value. That
    // value is no array, and the is_array tests of the callers pass over it.
    const QByteArray &corpo = aResposta.RawBytes();
    nlohmann::json linhas = nlohmann::json::parse(corpo.constData(), corpo.constData() + corpo.size(), nullptr, false);
    if (linhas.is_discarded())
        spdlog::warn("Resposta sem JSON de {}: {} bytes", aResposta.Url().toUtf8().toStdString(), corpo.size());
    return linhas;
}

QString DuasCasas(double aValor) { return Rtl::FormatFloat(QStringLiteral("0.00"), aValor); }

// Every field a change writes, so that a refused change leaves the order's item as it was.
void CopiarItem(const TItemPedido &aDe, TItemPedido &aPara)
{
    // Serves both ways in AlterarItemPedido, from the order's item to the copy and back. A field
    // that PreencherItem or the use case writes must be listed here as well, or its change is lost
    // on the way back.
    aPara.SetIdProduto(aDe.IdProduto());
    aPara.SetQuantidade(aDe.Quantidade());
    aPara.SetPrecoTabela(aDe.PrecoTabela());
    aPara.SetPrecoUnitario(aDe.PrecoUnitario());
    aPara.SetAceitaSimilar(aDe.AceitaSimilar());
    aPara.SetNumeroPedidoExterno(aDe.NumeroPedidoExterno());
    aPara.SetQuantidadeAtendida(aDe.QuantidadeAtendida());
    aPara.SetPrecoPromocional(aDe.PrecoPromocional());
    aPara.SetPrecoCustomizado(aDe.PrecoCustomizado());
    aPara.SetDataPedido(aDe.DataPedido());
    aPara.SetQuantidadeReservaInterna(aDe.QuantidadeReservaInterna());
    aPara.SetStatusAdicionado(aDe.StatusAdicionado());
    aPara.SetQuantidadeReservaExterna(aDe.QuantidadeReservaExterna());
    aPara.SetControle(aDe.Controle());
}

// The caption sits above the field, so the caller must leave room over the top it gives: the
// quantity goes at 196 although the black strip already ends at 168.
TEditVyr *CampoValor(QWidget *aPai, const QString &aNome, const QString &aRotulo, int aCasas)
{
    auto *e = Ui::Make<TEditVyr>(aPai, aNome);
    e->SetTipoCampo(tcDecimal);
    e->SetCasasDecimais(aCasas);
    e->EditLabel()->SetCaption(aRotulo);
    e->SetLabelPosition(lpAbove);
    return e;
}

}  // namespace

TFormPedidoItem::TFormPedidoItem(QWidget *aOwner, TProduto &aProduto, TPedidoDeVenda &aPedido, TDadosSessao &aSessao)
    : TJanelaPedido(aOwner, QStringLiteral("FormPedidoItem"), QStringLiteral("Itens do Pedido"), 640, 470),
      FSessao(aSessao),
      FPedidoDeVenda(aPedido),
      FProduto(aProduto),
      FEventos(new TEventosCampos(this))
{
    const QFont negrito = FonteTitulo(10);
    const QFont titulo = FonteTitulo(14);

    QWidget *topo = Ui::Place(Ui::Panel(this, QStringLiteral("painelTopo"), Ui::Color(clWhite)), 0, 0, 640, 74);
    labelAcao = Ui::Caption(topo, QStringLiteral("labelAcao"), QStringLiteral("Itens do Pedido"), 8, 6, titulo);
    WLABELPEDIDO = Ui::Place(Ui::Make<QLabel>(topo, QStringLiteral("WLABELPEDIDO")), 8, 34, 300, 18);
    WLABELCLIENTE = Ui::Place(Ui::Make<QLabel>(topo, QStringLiteral("WLABELCLIENTE")), 8, 52, 620, 18);
    WLABELPEDIDO->setFont(negrito);
    WLABELCLIENTE->setFont(negrito);

    // Caption and value share one row, the value starting at 110; calls 20 pixels apart keep the
    // three rows from overlapping.
    auto linhaProduto = [&](const QString &nome, const QString &rotulo, int top) {
        Ui::Caption(this, QStringLiteral("Label") + nome, rotulo, 8, top, negrito);
        QLabel *l = Ui::Place(Ui::Make<QLabel>(this, nome), 110, top, 520, 18);
        l->setFont(negrito);
        return l;
    };
    WLABELPRODUTOCODIGO = linhaProduto(QStringLiteral("WLABELPRODUTOCODIGO"), QStringLiteral("Código Fab:"), 82);
    WLABELPRODUTODESCRICAO = linhaProduto(QStringLiteral("WLABELPRODUTODESCRICAO"), QStringLiteral("Descrição:"), 102);
    WLABELPRODUTOMARCA = linhaProduto(QStringLiteral("WLABELPRODUTOMARCA"), QStringLiteral("Marca:"), 122);

    QWidget *faixa = Ui::Place(Ui::Panel(this, QStringLiteral("painelEmbalagem"), Ui::Color(clBlack)), 8, 144, 624, 24);
    WLABELPRODUTOUNIEMB = Ui::Place(Ui::Make<QLabel>(faixa, QStringLiteral("WLABELPRODUTOUNIEMB")), 6, 3, 200, 18);
    LabelSaldoDisponivel = Ui::Place(Ui::Make<QLabel>(faixa, QStringLiteral("LabelSaldoDisponivel")), 300, 3, 318, 18);
    WLABELPRODUTOUNIEMB->setFont(negrito);
    LabelSaldoDisponivel->setFont(negrito);
    Ui::SetTextColor(WLABELPRODUTOUNIEMB, Ui::Color(clWhite));

    EditQUANTIDADE = Ui::Place(CampoValor(this, QStringLiteral("EditQUANTIDADE"), QStringLiteral("Quantidade"), 0), 8, 196, 120, 24);
    // Three decimals are the starting point; FormShow lowers them to two for a retail order.
    EditVLRUNITARIO = Ui::Place(CampoValor(this, QStringLiteral("EditVLRUNITARIO"), QStringLiteral("Preço unitário"), 3), 140, 196, 140, 24);
    EditQUANTIDADE->SetDisplayFormat(QStringLiteral(",0;-,0"));
    EditVLRUNITARIO->SetDisplayFormat(QStringLiteral("R$ ,0.000;-R$ ,0.000"));
    WLABELTOTALITEM = Ui::Place(Ui::Make<QLabel>(this, QStringLiteral("WLABELTOTALITEM")), 292, 190, 340, 34);
    WLABELTOTALITEM->setFont(titulo);
    Ui::SetTextColor(WLABELTOTALITEM, Ui::Color(clRed));

    CheckBoxAceitaSimilar = Ui::Place(Ui::Make<QCheckBox>(this, QStringLiteral("CheckBoxAceitaSimilar"), QStringLiteral("Aceita produto &similar")), 8, 230, 200, 20);
    CheckBoxReservarProduto = Ui::Place(Ui::Make<QCheckBox>(this, QStringLiteral("CheckBoxReservarProduto"), QStringLiteral("&Reservar produto")), 220, 230, 200, 20);
    // Stays hidden until FormShow has worked out FPermiteReserva; after that
    // AtualizarStatusInternet also hides it whenever the connection is gone.
    CheckBoxReservarProduto->setVisible(false);

    painelDesconto = Ui::Place(Ui::Make<QWidget>(this, QStringLiteral("painelDesconto")), 8, 256, 624, 64);
    Ui::Caption(painelDesconto, QStringLiteral("LabelDescontoEspecial"), QStringLiteral("Produto com desconto especial"), 0, 0, negrito);
    EDITVLRUNITARIODESCP = Ui::Place(CampoValor(painelDesconto, QStringLiteral("EDITVLRUNITARIODESCP"), QStringLiteral("Preço unitário desconto máximo"), 3), 0, 38, 200, 24);
    EDITVLRUNITARIODESCV = Ui::Place(CampoValor(painelDesconto, QStringLiteral("EDITVLRUNITARIODESCV"), QStringLiteral("Preço unitário desconto máximo à vista"), 3), 260, 38, 200, 24);
    painelDesconto->setVisible(false);

    painelPromocao = Ui::Place(Ui::Panel(this, QStringLiteral("painelPromocao"), Ui::Color(clYellow)), 8, 326, 624, 44);
    Ui::Caption(painelPromocao, QStringLiteral("LabelPromocao"), QStringLiteral("PRODUTO EM PROMOÇÃO"), 6, 2, negrito);
    labelValorPromocao = Ui::Place(Ui::Make<QLabel>(painelPromocao, QStringLiteral("labelValorPromocao")), 6, 22, 250, 18);
    labelQtdePromocao = Ui::Place(Ui::Make<QLabel>(painelPromocao, QStringLiteral("labelQtdePromocao")), 256, 22, 360, 18);
    painelPromocao->setVisible(false);

    FrameTotalPedido1 = Ui::Place(new TFrameTotalPedido(this), 8, 376, 321, 41);
    FrameTotalPedido1->setObjectName(QStringLiteral("FrameTotalPedido1"));
    PanelStatusInternet = Ui::Place(Ui::Make<QLabel>(this, QStringLiteral("PanelStatusInternet"), QStringLiteral("...")), 340, 380, 100, 24);
    PanelStatusInternet->setAlignment(Qt::AlignCenter);
    PanelStatusInternet->setFont(negrito);
    Ui::FillBackground(PanelStatusInternet, Ui::Color(16053492));

    BotaoReserva = Ui::Place(Ui::Make<QPushButton>(this, QStringLiteral("BotaoReserva"), QStringLiteral("Reservas")), 8, 428, 110, 32);
    BotaoReserva->setVisible(false);
    BOTAOCONFIRMA = Ui::Place(Ui::Make<QPushButton>(this, QStringLiteral("BOTAOCONFIRMA"), QStringLiteral("&Confirmar")), 390, 428, 116, 32);
    BOTAOCANCELA = Ui::Place(Ui::Make<QPushButton>(this, QStringLiteral("BOTAOCANCELA"), QStringLiteral("Canc&elar")), 516, 428, 116, 32);
    // With StrongFocus a click moves the focus to the button, so the field being edited is left.
    // BOTAOCONFIRMAClick counts on this when it asks for a pending leave of the quantity.
    for (QPushButton *b : {BotaoReserva, BOTAOCONFIRMA, BOTAOCANCELA}) b->setFocusPolicy(Qt::StrongFocus);
    // Each call links just one pair, so the calls have to form a chain; a new field must be put
    // between its two neighbours.
    setTabOrder(EditQUANTIDADE, EditVLRUNITARIO);
    setTabOrder(EditVLRUNITARIO, CheckBoxAceitaSimilar);
    setTabOrder(CheckBoxAceitaSimilar, CheckBoxReservarProduto);
    setTabOrder(CheckBoxReservarProduto, EDITVLRUNITARIODESCP);
    setTabOrder(EDITVLRUNITARIODESCP, EDITVLRUNITARIODESCV);
    setTabOrder(EDITVLRUNITARIODESCV, BOTAOCONFIRMA);
    setTabOrder(BOTAOCONFIRMA, BOTAOCANCELA);

    connect(BOTAOCONFIRMA, &QPushButton::clicked, this, [this] { BOTAOCONFIRMAClick(); });
    connect(BOTAOCANCELA, &QPushButton::clicked, this, [this] { reject(); });
    connect(BotaoReserva, &QPushButton::clicked, this, [this] {
        Ui::Guarded([this] {
            TFormReservaProduto reservas(this, FSessao);
            Ui::ShowModal(reservas);
        });
    });

    // Enter and Down forward, Up back; Esc leaves the quantity field's window, and elsewhere goes
    // back to the quantity (from the prices) or to the price (from the check boxes).
    auto navegar = [this](QWidget *w, QWidget *voltaNoEsc) {
        FEventos->Navegar(w, false, [this, voltaNoEsc] {
            if (voltaNoEsc)
                voltaNoEsc->setFocus(Qt::BacktabFocusReason);
            else
                reject();
        });
    };
    // No field to go back to, so Esc here closes the window through reject and the order stays
    // untouched.
    navegar(EditQUANTIDADE, nullptr);
    navegar(EditVLRUNITARIO, EditQUANTIDADE);
    navegar(EDITVLRUNITARIODESCP, EditQUANTIDADE);
    navegar(EDITVLRUNITARIODESCV, EditQUANTIDADE);
    navegar(CheckBoxAceitaSimilar, EditVLRUNITARIO);
    navegar(CheckBoxReservarProduto, EditVLRUNITARIO);

    // Coming back to the quantity works the price out again. A price typed before is dropped, and
    // a suggested promotional price earned by the earlier quantity is withdrawn until the new
    // quantity has been checked.
    FEventos->AoEntrar(EditQUANTIDADE, [this] { CalcularPrecoUnitario(); });
    // Qt sends textEdited for the user's typing and not for text set by the program, so a quantity
    // written by SetQuantidade does not raise the flag.
    connect(EditQUANTIDADE, &QLineEdit::textEdited, this, [this] { FQuantidadeDigitada = true; });
    FEventos->AoSair(EditQUANTIDADE, [this] { SairQuantidade(); });
    // The price found on entering becomes the reference for PreencherItem, which marks the item's
    // price as customised when the confirmed one differs from it.
    FEventos->AoEntrar(EditVLRUNITARIO, [this] { FPrecoCalculado = PrecoUnitario(); });
    for (TEditVyr *e : {EditVLRUNITARIO, EDITVLRUNITARIODESCP, EDITVLRUNITARIODESCV})
        FEventos->AoSair(e, [this] { MostrarTotalItem(); });
}

TFormPedidoItem::~TFormPedidoItem() = default;

bool TFormPedidoItem::UsuarioVendedor() const { return FSessao.Usuario().Tipo().Value() == TTipoUsuario::Vendedor; }
// FormShow loads the parameter, so the answer counts from there on.
bool TFormPedidoItem::ConsultaOnlineDesativada() const { return FDesativarConsultaOnline == SemConsultaOnline; }
bool TFormPedidoItem::Varejo() const { return FPedidoDeVenda.TipoPedido().Value() == TTipoPedido::TarvondoVarejo; }
double TFormPedidoItem::Quantidade() const { return ValorDoCampo(*EditQUANTIDADE); }
double TFormPedidoItem::PrecoUnitario() const { return ValorDoCampo(*EditVLRUNITARIO); }

void TFormPedidoItem::SetQuantidade(double aValor)
{
    // Shows at most two decimals and drops trailing zeros: 12.5 keeps one decimal, 12 has none.
    EditQUANTIDADE->SetText(Rtl::FormatFloat(QStringLiteral("#,##0.##"), aValor));
}

void TFormPedidoItem::SetPrecoUnitario(double aValor)
{
    // Retail prices have two decimals and the others three. PrecoUnitario reads the value back
    // from the field, so digits beyond the format do not reach the order.
    EditVLRUNITARIO->SetText(Rtl::FormatFloat(Varejo() ? QStringLiteral("#,##0.00") : QStringLiteral("#,##0.000"), aValor));
}

void TFormPedidoItem::FormShow()
{
    const bool vendedor = UsuarioVendedor();
    BotaoReserva->setVisible(vendedor);
    // Must be read before the first call of ConsultaOnlineDesativada below, which decides whether
    // the backend is asked at all.
    FDesativarConsultaOnline = FSessao.ParametrosTarvondo().Desativar_Consulta_Online();

    WLABELCLIENTE->setText(FPedidoDeVenda.Cliente() ? FPedidoDeVenda.Cliente()->NomeRazao() : QString());
    WLABELPEDIDO->setText(QStringLiteral("Pedido: %1 - %2").arg(FPedidoDeVenda.IdPedido().NumeroPedido).arg(Rtl::DateToStr(FPedidoDeVenda.DataPedido())));
    WLABELPRODUTOCODIGO->setText(FProduto.IdProduto().CodigoFabrica);
    WLABELPRODUTODESCRICAO->setText(FProduto.Descricao());
    WLABELPRODUTOMARCA->setText(FProduto.Marca());
    WLABELPRODUTOUNIEMB->setText(Rtl::FloatToStr(FProduto.QtdePacote()) + QStringLiteral("  ") + FProduto.Unidade());

    // Clears what an earlier showing may have left. CalcularPrecoUnitario fills the promotion
    // fields within a promotion's dates but does not reset them outside those dates, so the reset
    // has to happen here, before it runs.
    WLABELTOTALITEM->clear();
    EditQUANTIDADE->SetText(QString());
    CheckBoxAceitaSimilar->setChecked(false);
    EditVLRUNITARIO->SetReadOnly(false);
    painelPromocao->setVisible(false);
    FQtdeMinVendaPromocao = 0;
    FVlrPrecoSugerido = 0;
    FPrecoSugerido = false;

    EditVLRUNITARIO->SetCasasDecimais(Varejo() ? 2 : 3);

    if (FItemPedido) {
        labelAcao->setText(QStringLiteral("Alterar item do pedido"));
        SetQuantidade(FItemPedido->Quantidade());
    } else {
        labelAcao->setText(QStringLiteral("Adicionar item ao pedido"));
    }
    labelAcao->adjustSize();

    // Sets the ordinary rule, that a sales representative may type a price and other users may
    // not. CalcularPrecoUnitario runs later and can still lock the field for a promotion.
    EditVLRUNITARIO->SetReadOnly(!vendedor);
    LabelSaldoDisponivel->clear();

    // Online, the balance comes from the backend; offline, the product's own stock figure stands
    // in for it. This has to precede the reservation rule below, which is built on
    // FSaldoDisponivel.
    if (!ConsultaOnlineDesativada()) {
        if (TemConexaoInternet())
            ConsultarSaldoEstoque();
        else
            FSaldoDisponivel = FProduto.Estoque();
    }

    // Reserving is offered to a sales representative for a new item when stock is low but not
    // gone. With a parameter of 2 and packages of 10 the limit is 20 pieces: a balance of 20
    // qualifies, 21 is too much and 0 leaves nothing to reserve.
    FPermiteReserva = vendedor && !FItemPedido && FSaldoDisponivel > 0 &&
                      FSaldoDisponivel <= FSessao.ParametrosTarvondo().SaldoEstoqueHabilitarReserva() * FProduto.QtdePacote() &&
                      !ConsultaOnlineDesativada();
    CheckBoxReservarProduto->setVisible(FPermiteReserva);

    // An item with reserved pieces keeps its quantity, so that it cannot drift away from what was
    // booked. BOTAOCONFIRMAClick leaves a read-only quantity out of its package check too.
    if (FItemPedido && FItemPedido->QuantidadeReservaInterna() + FItemPedido->QuantidadeReservaExterna() > 0)
        EditQUANTIDADE->SetReadOnly(true);

    if (!vendedor) {
        EditVLRUNITARIO->SetReadOnly(true);
        // Hiding alone would keep an old tick, which PreencherItem would then write into the item;
        // hence the box is unticked as well.
        CheckBoxAceitaSimilar->setVisible(false);
        CheckBoxAceitaSimilar->setChecked(false);
    }

    // Has to run before the discount panel is decided, because it is what shows the promotion
    // panel, and the two panels exclude each other.
    CalcularPrecoUnitario();

    // isVisibleTo tells whether the panel itself was hidden, even while the window is not yet on
    // the screen; isVisible would say false then and let the discount panel appear beside a
    // promotion.
    const bool desconto = vendedor && FProduto.PrecoEspecialPermitido() && !painelPromocao->isVisibleTo(this);
    painelDesconto->setVisible(desconto);
    if (desconto) {
        EDITVLRUNITARIODESCP->SetText(Rtl::FormatFloat(QStringLiteral("#,##0.000"), FProduto.PrecoMaximoAprazo()));
        EDITVLRUNITARIODESCV->SetText(Rtl::FormatFloat(QStringLiteral("#,##0.000"), FProduto.PrecoMaximoAvista()));
    }

    FrameTotalPedido1->MostrarTotais(FPedidoDeVenda, FSessao);

    // Comes after FPermiteReserva is set, since it decides the visibility of the reservation box
    // from that flag and the connection.
    if (!ConsultaOnlineDesativada()) AtualizarStatusInternet();

    EditQUANTIDADE->setFocus(Qt::OtherFocusReason);
}

// Starts from the table price less the order's discount, or from the item's own price when one is
// being changed; a running promotion then replaces either. A table price of 10.00 with 5 percent
// off gives 9.500. It runs on showing and on each entry into the quantity, so it must bear
// repeating.
void TFormPedidoItem::CalcularPrecoUnitario()
{
    const double desconto = FPedidoDeVenda.PercentualDesconto();
    double preco = FProduto.PrecoTabela();
    if (FItemPedido)
        preco = FItemPedido->PrecoUnitario();
    else if (desconto > 0)
        preco = Arredonda(3, preco - preco * desconto / 100);

    // Both dates must be filled in. The time of day is cut off on both, so a promotion ending
    // today holds until midnight.
    const TDateTime hoje = Rtl::Date();
    if (FProduto.DataInicioPromocao() > 0 && FProduto.DataFinalPromocao() > 0 &&
        hoje >= Rtl::DateOf(FProduto.DataInicioPromocao()) && hoje <= Rtl::DateOf(FProduto.DataFinalPromocao())) {
        FQtdeMinVendaPromocao = FProduto.QtdeMinimaParaPromocao();
        FVlrPrecoSugerido = FProduto.PrecoPromocao().ToDouble();
        // Rounded to cents here because ConferirQuantidade later puts this value straight into the
        // price field, without passing the retail rounding at the end of this method.
        if (Varejo()) FVlrPrecoSugerido = ArredondarABNT2(FVlrPrecoSugerido);
        EditVLRUNITARIO->SetReadOnly(true);
        painelPromocao->setVisible(true);
        labelValorPromocao->setText(QStringLiteral("Valor líquido ") +
                                    Rtl::FormatFloat(QStringLiteral("R$ ###,###,##0.00"), FVlrPrecoSugerido));
        // A suggested price is earned by quantity, so the ordinary discounted price stands for now
        // and ConferirQuantidade swaps it. With 9.500 as ordinary price, 8.00 suggested and a
        // minimum of 12 pieces, 10 pieces stay at 9.500 and 12 go to 8.00. The other kind of
        // promotion applies from the first piece.
        if (FProduto.TipoPromocao() == QLatin1String("PRECO SUGERIDO")) {
            preco = Arredonda(3, FProduto.PrecoTabela() - FProduto.PrecoTabela() * desconto / 100);
            // A customer user never types a price, in a promotion neither.
            EditVLRUNITARIO->SetReadOnly(!UsuarioVendedor());
            labelQtdePromocao->setText(QStringLiteral("     A partir de ") + Rtl::FloatToStr(FQtdeMinVendaPromocao) +
                                       QStringLiteral(" peças."));
            labelQtdePromocao->setVisible(true);
            FPrecoSugerido = true;
        } else {
            // The order's discount is not taken off a promotional price.
            preco = FProduto.PrecoPromocao().ToDouble();
            labelQtdePromocao->setVisible(false);
            FPrecoSugerido = false;
        }
    }
    // Placed after all the cases, so that whichever price was chosen ends in cents for retail.
    if (Varejo()) preco = ArredondarABNT2(preco);
    SetPrecoUnitario(preco);
    // Reference for PreencherItem: confirming this price unchanged does not count as customised.
    FPrecoCalculado = preco;
}

// Applies the package rule and tells the caller what came of it: Recusada when the focus went back
// to the field, Alterada when the quantity was rewritten, Seguir when it stands as typed.
TFormPedidoItem::TSaida TFormPedidoItem::ConferirQuantidade()
{
    const double quantidade = Quantidade();
    const double pacote = FProduto.QtdePacote();
    // Checked before the rounding below, so at least one whole package is there and the rounding
    // cannot end at zero.
    if (quantidade < pacote) {
        // The control the leave went to was only passed through: it is not left, so nothing
        // (the item total neither) takes the refused quantity.
        QWidget *passagem = focusWidget();
        // The focus is sent back before the box opens and again after it closes, as the box takes
        // the focus while it is open. The red colour lasts as long as the message.
        FEventos->Voltar(EditQUANTIDADE);
        if (passagem && passagem != EditQUANTIDADE) FEventos->TomarSaidaPendente(passagem);
        EditQUANTIDADE->SetColor(clRed);
        Caixa(Ui::mtWarning, QStringLiteral("Alerta"),
              QStringLiteral("A quantidade informada não pode ser menor que a quantidade minima de venda!"));
        FEventos->Voltar(EditQUANTIDADE);
        EditQUANTIDADE->SetColor(clInfoBk);
        return TSaida::Recusada;
    }
    // The quantity has passed the minimum, so BOTAOCONFIRMAClick need not check it a second time
    // unless the user types again.
    FQuantidadeDigitada = false;
    TSaida saida = TSaida::Seguir;
    // The test for a package above zero keeps fmod and the division from a zero divisor. In
    // packages of 10, a quantity of 27 becomes 3 packages, that is 30; 25 becomes 20 and 35
    // becomes 40.
    if (pacote > 0 && std::fmod(quantidade, pacote) != 0) {
        Caixa(Ui::mtWarning, QStringLiteral("Alerta"),
              QStringLiteral("A quantidade informada será ajustada conforme quantidade minima de venda!"));
        // Half a package goes to the even count of packages.
        SetQuantidade(std::nearbyint(quantidade / pacote) * pacote);
        saida = TSaida::Alterada;
    }
    // Reads the field again instead of the local value, since the rounding may have carried the
    // quantity over the promotion's minimum or below it. Once earned, the promotional price is
    // locked.
    if (FPrecoSugerido && Quantidade() >= FQtdeMinVendaPromocao) {
        SetPrecoUnitario(FVlrPrecoSugerido);
        EditVLRUNITARIO->SetReadOnly(true);
    }
    return saida;
}

// Runs when the quantity is left, and again from BOTAOCONFIRMAClick if the click itself caused the
// leave. An empty or zero quantity passes without a message, so the user can move about freely;
// Confirmar refuses it later.
TFormPedidoItem::TSaida TFormPedidoItem::SairQuantidade()
{
    FTotalReservaInterna = 0;
    if (!(Quantidade() > 0)) return TSaida::Seguir;
    TSaida saida = ConferirQuantidade();
    if (saida == TSaida::Recusada) return saida;

    const bool vendedor = UsuarioVendedor();
    if (!ConsultaOnlineDesativada()) {
        AtualizarStatusInternet();
        if (FEstaOnline && !FItemPedido && vendedor) {
            // The reservation question can rewrite the quantity. Reporting that as Alterada stops
            // a confirmation under way, so the user sees the new figure before it is saved.
            const double antes = Quantidade();
            ConsultarReservas(true);
            if (Quantidade() != antes) saida = TSaida::Alterada;
        }
    }
    // Asks for the connection afresh because FEstaOnline is not updated here when online lookups
    // are turned off.
    if (vendedor && !TemConexaoInternet()) MostrarReservasLocais();
    MostrarTotalItem();
    return saida;
}

void TFormPedidoItem::MostrarReservasLocais()
{
    // An order without a customer is looked up with code 0. The result is just shown to the user;
    // neither the quantity nor the reservation totals change.
    std::unique_ptr<TReservasLocal> reservas = TReservasLocalDAOFirebird::New(FSessao)->ObterReservas(
        FPedidoDeVenda.Cliente() ? FPedidoDeVenda.Cliente()->IdCliente().Codigo : 0, FProduto.IdProduto().Codigo);
    const double total = reservas ? reservas->TotalReservado() : 0;
    if (!(total > 0)) return;
    Ui::ShowMessage(QStringLiteral("Você está offline no momento. A consulta será feita localmente. O produto %1 possui %2 "
                                   "unidades reservadas, que serão consideradas na importação do pedido.")
                        .arg(FProduto.IdProduto().CodigoFabrica, DuasCasas(total)));
}

void TFormPedidoItem::MostrarTotalItem()
{
    // Rounds the product to cents, not the unit price: 3 pieces at 2.333 make 6.999, shown as
    // 7.00.
    WLABELTOTALITEM->setText(QStringLiteral("= ") +
                             Rtl::FormatFloat(QStringLiteral("###,##0.00"), ArredondarABNT2(Quantidade() * PrecoUnitario())));
}

void TFormPedidoItem::AtualizarStatusInternet()
{
    // Besides the label, this flag decides whether reservations are looked up and which status
    // PreencherItem writes into the item.
    FEstaOnline = TemConexaoInternet();
    PanelStatusInternet->setText(FEstaOnline ? QStringLiteral("Online") : QStringLiteral("Offline"));
    Ui::SetTextColor(PanelStatusInternet, Ui::Color(FEstaOnline ? clGreen : clRed));
    Ui::FillBackground(PanelStatusInternet, Ui::Color(16053492));
    CheckBoxReservarProduto->setVisible(FEstaOnline && FPermiteReserva);
}

void TFormPedidoItem::ConsultarSaldoEstoque()
{
    if (FProduto.IdProduto().Codigo == 0) return;
    Ui::TCursorEspera espera;
    IRequisicaoBackendPtr requisicao = TRequisicaoBackend::New(FSessao);
    requisicao->Request().Resource(Caminhos::ConsultaSaldoEstoque).AddParam(QStringLiteral("proCodigo"), QString::number(FProduto.IdProduto().Codigo));
    IResponsePtr resposta = requisicao->Get();
    if (resposta->StatusCode() != 200) {
        Ui::ShowMessage(QStringLiteral("Erro na consulta saldo disponivel: ") + CodigoEMotivoStatus(*resposta));
        return;
    }
    // Set to zero after the status check, so a failed request keeps the former balance, while an
    // answer without usable rows counts as no stock.
    FSaldoDisponivel = 0;
    auto mostrar = [this](const QString &texto, TColor cor) {
        LabelSaldoDisponivel->setText(texto);
        Ui::SetTextColor(LabelSaldoDisponivel, Ui::Color(cor));
    };
    mostrar(QStringLiteral("Indisponível"), clRed);
    const nlohmann::json lista = Linhas(*resposta);
    if (!lista.is_array()) return;
    const bool vendedor = UsuarioVendedor();
    // The rows are not added up: each numeric balance replaces the one before, so the last one
    // stands. A row without a number leaves the balance as it was. A customer user is told whether
    // there is stock but not how much.
    for (const nlohmann::json &e : lista) {
        if (e.is_object() && e.contains("estoquedisponivel") && e["estoquedisponivel"].is_number())
            FSaldoDisponivel = e["estoquedisponivel"].get<double>();
        if (FSaldoDisponivel > 0)
            mostrar(vendedor ? QStringLiteral("Saldo disponível: ") + Rtl::FormatFloat(QStringLiteral("#,##0"), FSaldoDisponivel)
                             : QStringLiteral("Disponível"),
                    clLime);
        else
            mostrar(QStringLiteral("Indisponível"), clRed);
    }
}

// Adds up what is already reserved for this product, representative and customer, and with
// aPerguntar lets the user settle how the typed quantity relates to it. Without all three codes no
// request is made.
void TFormPedidoItem::ConsultarReservas(bool aPerguntar)
{
    const int produto = FProduto.IdProduto().Codigo;
    const int vendedor = FPedidoDeVenda.CodigoVendedor();
    const int cliente = FPedidoDeVenda.Cliente() ? FPedidoDeVenda.Cliente()->IdCliente().Codigo : 0;
    if (produto == 0 || vendedor == 0 || cliente == 0) return;
    // Cleared before the request, so that after a failed one AdicionarItem does not subtract
    // totals from an earlier lookup.
    FTotalReservaInterna = 0;
    FTotalReservaExterna = 0;
    FTotalReservadoGeral = 0;
    CheckBoxReservarProduto->setChecked(false);
    CheckBoxReservarProduto->setEnabled(FPermiteReserva);

    // Declared outside the block so that the answer outlives it, while the wait cursor ends with
    // the block, before a message or question can open.
    IResponsePtr resposta;
    {
        Ui::TCursorEspera espera;
        IRequisicaoBackendPtr requisicao = TRequisicaoBackend::New(FSessao);
        requisicao->Request()
            .Resource(Caminhos::ReservaProdutoConsultar)
            .AddParam(QStringLiteral("proCodigo"), QString::number(produto))
            .AddParam(QStringLiteral("venCodigo"), QString::number(vendedor))
            .AddParam(QStringLiteral("cliCodigo"), QString::number(cliente));
        resposta = requisicao->Get();
    }
    if (resposta->StatusCode() != 200) {
        Ui::ShowMessage(QStringLiteral("Erro na consulta de reserva: ") + CodigoEMotivoStatus(*resposta));
        return;
    }
    const nlohmann::json lista = Linhas(*resposta);
    if (lista.is_array())
        for (const nlohmann::json &e : lista) {
            // A row without a numeric quantity is passed over. Of the rest, only the three types
            // named below count; another type adds nothing to either total.
            if (!e.is_object() || !e.contains("qtdereservada") || !e["qtdereservada"].is_number()) continue;
            const double qtde = e["qtdereservada"].get<double>();
            const std::string tipo = e.contains("tipo") && e["tipo"].is_string() ? e["tipo"].get<std::string>() : std::string();
            if (tipo == "INTERNO" || tipo == "ENCOMENDA")
                FTotalReservaInterna += qtde;
            else if (tipo == "EXTERNO")
                FTotalReservaExterna += qtde;
        }
    FTotalReservadoGeral = FTotalReservaInterna + FTotalReservaExterna;
    if (FTotalReservadoGeral > 0 && aPerguntar) {
        const Ui::TModalResult r = Caixa(
            Ui::mtConfirmation, QStringLiteral("Confirmação"),
            QStringLiteral("Este produto já possui %1 unidades reservadas para este cliente.\r\nDeseja adicionar mais %2 unidade(s) a reserva?")
                .arg(DuasCasas(FTotalReservadoGeral), DuasCasas(Quantidade())),
            Ui::mbYesNo, Ui::mbNo);
        // Yes treats the typed figure as extra, No takes just what is reserved. With 5 reserved
        // and 3 typed, Yes gives 8 and ticks the box, and AdicionarItem later books 8 - 5 = 3; No
        // gives 5 and books nothing.
        if (r == Ui::mrYes) {
            SetQuantidade(Quantidade() + FTotalReservadoGeral);
            CheckBoxReservarProduto->setChecked(true);
        } else {
            SetQuantidade(FTotalReservadoGeral);
            CheckBoxReservarProduto->setChecked(false);
        }
        // The answer has settled the matter, so the box can no longer be changed by hand and
        // contradict it.
        CheckBoxReservarProduto->setEnabled(false);
    }
}

void TFormPedidoItem::BOTAOCONFIRMAClick()
{
    Ui::Guarded([this] {
        // The quantity as left counts: leaving it by this click is checked first, and a quantity
        // typed but never left (a shortcut keeps the focus in it) gets the package rule here. One
        // the window set itself (the reservation question's) stays as it is.
        if (FEventos->TomarSaidaPendente(EditQUANTIDADE)) {
            // A changed quantity stops the confirmation just as a refused one does: the user must
            // see the new figure and confirm again.
            if (SairQuantidade() != TSaida::Seguir) return;
        } else if (FQuantidadeDigitada && Quantidade() > 0 && !EditQUANTIDADE->ReadOnly()) {
            const TSaida saida = ConferirQuantidade();
            if (saida == TSaida::Recusada) return;
            // Done before the return below, so the total on the window already fits an adjusted
            // quantity.
            MostrarTotalItem();
            if (saida == TSaida::Alterada) return;
        }
        Confirmar();
    });
}

// Shows the reason and puts the user in the field to correct. The window stays open, as nothing
// here closes it.
bool TFormPedidoItem::Recusar(const QString &aMensagem, QWidget *aCampo)
{
    Ui::ShowMessage(aMensagem);
    aCampo->setFocus(Qt::OtherFocusReason);
    return false;
}

void TFormPedidoItem::Confirmar()
{
    // A date above zero means that the step has taken place; a sent or finalised order accepts no
    // more changes to its items.
    if (FPedidoDeVenda.DataEnvio() > 0)
        return (void)Recusar(QStringLiteral("Pedido já enviado, inclusão ou alteração de itens não permitida"), EditQUANTIDADE);
    if (FPedidoDeVenda.DataFinalizacao() > 0)
        return (void)Recusar(QStringLiteral("Pedido finalizado, inclusão ou alteração de itens não permitida."), EditQUANTIDADE);
    const double quantidade = Quantidade();
    if (!(quantidade > 0)) return (void)Recusar(QStringLiteral("Campo quantidade não foi informado."), EditQUANTIDADE);
    if (!(PrecoUnitario() > 0)) return (void)Recusar(QStringLiteral("Campo valor unitário não foi informado."), EditVLRUNITARIO);
    if (Varejo()) {
        // The order's total without the item being changed, which the new value replaces.
        double total = FPedidoDeVenda.TotalLiquido().ToDouble();
        if (FItemPedido) total -= FItemPedido->TotalLiquido();
        const double maximo = FSessao.ParametrosTarvondo().ValorMaximoCupom();
        // The small margin keeps binary fractions from refusing an order that meets the limit
        // exactly. With a limit of 500, an order of 420 and an old item of 50, the rest is 370: a
        // new value of 130.00 passes and 130.01 is refused.
        if (maximo + 1e-6 < PrecoUnitario() * quantidade + total)
            return (void)Recusar(QStringLiteral("Esta modalidade de pedido não permite pedidos acima de R$ %1")
                                     .arg(Rtl::FormatFloat(QStringLiteral("#,##0.00"), maximo)),
                                 EditQUANTIDADE);
    }
    // The checked price is kept here, and PreencherItem writes this value and not the field's, so
    // it must be set before either branch below.
    LValorUnitario = PrecoUnitario();
    FPedidoDeVendaUseCases = TPedidoDeVendaUseCases::New(FSessao);
    // Refreshes FEstaOnline, as the connection may have changed since the window opened and the
    // item records it.
    if (!ConsultaOnlineDesativada()) AtualizarStatusInternet();
    if (FItemPedido)
        AlterarItemPedido();
    else
        AdicionarItem();
}

void TFormPedidoItem::PreencherItem(TItemPedido &aItem) const
{
    // The quantity has to be set first, because the promotion test further down reads it back from
    // the item.
    aItem.SetQuantidade(Quantidade());
    aItem.SetPrecoTabela(FProduto.PrecoTabela());
    aItem.SetPrecoUnitario(LValorUnitario);
    aItem.SetAceitaSimilar(CheckBoxAceitaSimilar->isChecked());
    // Promotional only when the price confirmed is the promotion's: below the minimum quantity of a
    // suggested price the price typed is an ordinary one and the price limit applies to it.
    aItem.SetPrecoPromocional(painelPromocao->isVisibleTo(this) && (!FPrecoSugerido || aItem.Quantidade() >= FQtdeMinVendaPromocao));
    // Compares with a small tolerance, since two equal prices may differ in their last binary
    // digits after rounding and reading from the field.
    aItem.SetPrecoCustomizado(std::fabs(FPrecoCalculado - LValorUnitario) > 1e-9);
    aItem.SetStatusAdicionado(FEstaOnline ? QStringLiteral("Online") : QStringLiteral("Offline"));
}

void TFormPedidoItem::AlterarItemPedido()
{
    // A copy goes to the use case; the order's item takes it only once accepted.
    TItemPedido copia;
    CopiarItem(*FItemPedido, copia);
    PreencherItem(copia);
    // The item's date is renewed when the price was changed by hand; otherwise the copy keeps the
    // original one.
    if (copia.PrecoCustomizado()) copia.SetDataPedido(Rtl::Date());
    // On refusal the window stays open with the fields as typed, and the order's item has not been
    // touched.
    if (!FPedidoDeVendaUseCases->AlterarItemPedido(FPedidoDeVenda, copia)) return;
    // Copies from what the use case was given, so values it may have set on the copy reach the
    // order's item too.
    CopiarItem(copia, *FItemPedido);
    accept();
}

// Adds the item, books the reservation and writes the reserved quantities in one local
// transaction. Any exception in between undoes the local rows, releases the bookings and takes the
// item out of the order again.
void TFormPedidoItem::AdicionarItem()
{
    TDbEngineAbstract *banco = FSessao.RepositorioLocal();
    FReservasFeitas.clear();
    auto item = std::make_unique<TItemPedido>();
    // The use case receives the owning pointer and may take it over, so the address is kept apart
    // to reach the item afterwards. The item is declared outside the try block, which lets the
    // catch branch compare it with the order's last one.
    FNovoItem = item.get();
    // Stands before the try, so a transaction that could not be started is not rolled back.
    banco->StartTx();
    try {
        item->SetIdProduto(FProduto.IdProduto());
        PreencherItem(*item);
        item->SetNumeroPedidoExterno(QString::number(FPedidoDeVenda.IdPedido().NumeroPedido));
        item->SetDataPedido(Rtl::Date());
        FPedidoDeVendaUseCases->AdicionarItemPedido(FPedidoDeVenda, item);

        double reserva = 0;
        if (TemConexaoInternet() && CheckBoxReservarProduto->isChecked()) {
            // Only the part not yet reserved is booked: 8 pieces with 5 reserved ask for 3 more,
            // and 4 pieces with 5 reserved give -1 and book nothing.
            reserva = Quantidade() - FTotalReservadoGeral;
            // A quantity lowered below what is already reserved leaves nothing to book.
            if (reserva > 0) ReservarProduto(*FNovoItem, reserva);
        }
        // The item was stored before its reservations were known, so it is written a second time
        // when there is something to add. A new booking alone is enough reason, because
        // ReservarProduto has raised the external quantity in memory.
        if (FNovoItem->QuantidadeReservaInterna() != FTotalReservaInterna || reserva > 0) {
            FNovoItem->SetQuantidadeReservaInterna(FTotalReservaInterna);
            FPedidoDeVendaUseCases->AlterarItemPedido(FPedidoDeVenda, *FNovoItem);
        }
        banco->CommitTX();
    } catch (...) {
        // Taken before the rollback, so that the user is told the first cause. A failure of the
        // rollback itself is swallowed to let the release of the bookings below still run.
        QString motivo = Ui::ExceptionMessage(std::current_exception());
        try {
            banco->RollbackTx();
        } catch (...) {
        }
        // What the backend booked stays booked unless released here: the local rows are gone.
        const QString naoBaixadas = BaixarReservasFeitas();
        if (!naoBaixadas.isEmpty()) motivo += QStringLiteral("\r\n") + naoBaixadas;
        // The item may or may not have entered the order before the failure. It is removed only if
        // it is the last one there, as an unconditional pop_back could drop an older item. The
        // pointer is cleared right after, since it may now point to a destroyed item.
        if (!FPedidoDeVenda.Itens().empty() && FPedidoDeVenda.Itens().back().get() == FNovoItem) FPedidoDeVenda.Itens().pop_back();
        FNovoItem = nullptr;
        Caixa(Ui::mtError, QString(), QStringLiteral("Não foi possível adicionar o item ao pedido. Motivo: ") + motivo);
        return;
    }
    // Reached only after the commit; the failure branch returns without it and leaves the window
    // open for another try.
    accept();
}

// Releases each noted booking on its own, so one failure does not keep the others from being
// released. The reasons come back joined, and AdicionarItem appends them to its message; an empty
// text means that nothing failed.
QString TFormPedidoItem::BaixarReservasFeitas()
{
    QStringList falhas;
    for (const auto &[controle, vendedor] : FReservasFeitas) {
        try {
            BaixarReservaNaPlataforma(FSessao, controle, vendedor, QStringLiteral("Não foi possível baixar do produto. Motivo: "));
        } catch (...) {
            const QString msg = Ui::ExceptionMessage(std::current_exception());
            spdlog::warn("Reserva {} mantida na plataforma: {}", controle, msg.toUtf8().toStdString());
            falhas << msg;
        }
    }
    // Emptied even after failures: these are not tried again, and the log and the message are what
    // remains of them.
    FReservasFeitas.clear();
    return falhas.join(QStringLiteral("\r\n"));
}

// Books the quantity at the backend, then mirrors the rows it answers with in the local table REP,
// tied to the item by its Controle. Needs the transaction that AdicionarItem has open, and reports
// failure by an exception, which sends AdicionarItem into its undo branch.
void TFormPedidoItem::ReservarProduto(TItemPedido &aItem, double aQuantidade)
{
    nlohmann::ordered_json corpo;
    corpo["cliCodigo"] = FPedidoDeVenda.Cliente() ? FPedidoDeVenda.Cliente()->IdCliente().Codigo : 0;
    corpo["proCodigo"] = FProduto.IdProduto().Codigo;
    corpo["venCodigo"] = FPedidoDeVenda.CodigoVendedor();
    corpo["qtdeReserva"] = aQuantidade;
    IRequisicaoBackendPtr requisicao = TRequisicaoBackend::New(FSessao);
    requisicao->Request()
        .Resource(Caminhos::ReservaProdutoReservar)
        .ContentType(QStringLiteral("application/json"))
        .AddBody(QByteArray::fromStdString(corpo.dump()));
    IResponsePtr resposta = requisicao->Post();
    // Anything but 201 counts as not booked. The exception leaves before a row is noted, so there
    // is nothing to release for this call.
    if (resposta->StatusCode() != 201)
        throw Exception(QStringLiteral("Não foi possível gerar a reserva do produto. Motivo: ") + MotivoDaPlataforma(*resposta));

    std::shared_ptr<IDataSetDecoder> dados = TCborDataSetDecoder::New(resposta->RawBytes());
    // These names serve both as fields of the answer and as parameters of the statement below, so
    // the two lists must agree. PEDI_CONTROLE is missing because its value comes from the item and
    // not from the answer.
    const QStringList colunas = {QStringLiteral("CONTROLE"), QStringLiteral("VENCODIGO"), QStringLiteral("CADCODIGO"),
                                 QStringLiteral("PROCODIGO"), QStringLiteral("PROECONTROLE"), QStringLiteral("QTDERESERVADA"),
                                 QStringLiteral("DATA"), QStringLiteral("TIPO"), QStringLiteral("STATUS")};
    // The rows are gathered first because the statement needs their number before values can be
    // bound.
    std::vector<std::vector<Fb::TFbValue>> linhas;
    while (dados->Next()) {
        TDataSet &linha = dados->Row();
        // Booked at the backend from here on, whatever the local table makes of the row.
        FReservasFeitas.emplace_back(linha.FieldByName(QStringLiteral("CONTROLE")).AsInteger(),
                                     linha.FieldByName(QStringLiteral("VENCODIGO")).AsInteger());
        std::vector<Fb::TFbValue> valores;
        for (const QString &c : colunas) {
            TField &f = linha.FieldByName(c);
            // A null stays a null of the database; reading it as a number would store a zero
            // instead. The other branches pick the type by column name, with whole number as the
            // rule for those not named.
            if (f.IsNull())
                valores.push_back(Fb::TFbValue());
            else if (c == QLatin1String("QTDERESERVADA"))
                valores.push_back(Fb::TFbValue::FromDouble(f.AsFloat()));
            else if (c == QLatin1String("DATA"))
                valores.push_back(Fb::TFbValue::FromDate(f.AsDateTime()));
            else if (c == QLatin1String("TIPO") || c == QLatin1String("STATUS"))
                valores.push_back(Fb::TFbValue::FromString(f.AsString()));
            else
                valores.push_back(Fb::TFbValue::FromInt(f.AsInteger()));
        }
        // Changed in memory only; AdicionarItem writes it with its second save of the item, which
        // a booked quantity above zero brings about.
        aItem.SetQuantidadeReservaExterna(aItem.QuantidadeReservaExterna() + linha.FieldByName(QStringLiteral("QTDERESERVADA")).AsFloat());
        linhas.push_back(std::move(valores));
    }
    if (!linhas.empty()) {
        IQueryEnginePtr q = TQueryEngine::New(FSessao.RepositorioLocal());
        // Without a MATCHING clause Firebird looks for an existing row by the primary key, so a
        // reservation already stored locally is updated and not duplicated.
        q->Reset()
            .Add(QStringLiteral("UPDATE OR INSERT INTO REP"))
            .Add(QStringLiteral("(CONTROLE, VENCODIGO, CADCODIGO, PROCODIGO, PROECONTROLE, QTDERESERVADA, DATA, TIPO, STATUS, PEDI_CONTROLE)"))
            .Add(QStringLiteral("VALUES"))
            .Add(QStringLiteral("(:CONTROLE,:VENCODIGO,:CADCODIGO,:PROCODIGO,:PROECONTROLE,:QTDERESERVADA,:DATA,:TIPO,:STATUS, :PEDI_CONTROLE)"));
        Fb::TFbParams &p = q->Params();
        // The statement runs once with an array of values: the size is set before binding, and the
        // index i says which row a value belongs to.
        p.SetArraySize(static_cast<int>(linhas.size()));
        for (int i = 0; i < static_cast<int>(linhas.size()); ++i) {
            for (int c = 0; c < colunas.size(); ++c) p.ParamByName(colunas[c]).SetValue(linhas[i][c], i);
            // The same item number goes into every row, so all the reservations of this answer
            // point to the one order item.
            p.ParamByName(QStringLiteral("PEDI_CONTROLE")).SetValue(Fb::TFbValue::FromInt(aItem.Controle()), i);
        }
        q->Exec(false);
    }
    Caixa(Ui::mtInformation, QStringLiteral(" Reserva registrada"),
          QStringLiteral("Reserva realizada com sucesso.\r\nProduto: ") + FProduto.IdProduto().CodigoFabrica);
}
