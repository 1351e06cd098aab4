/*
 * Shows a customer's orders in a grid coloured by status and collects the header of a new order.
 * FormShow refills the lists and locks the type, condition and base order fields until
 * IniciarNovoPedido unlocks them; from then on, leaving a field runs its check through FEventos.
 * FPercentualDesconto holds the suggested discount until a base order replaces it with its own.
 * Confirmar checks the entries again, creates the order in FPedidoDeVenda and accepts the dialog
 * only if there is one. FCliente must be set before a new order is started, because that path
 * dereferences it.
 */
#include "UPED.h"

#include "DBGridVyr.h"
#include "Infra.QueryEngine.h"
#include "Rtl.SysUtils.h"
#include "Tarvondo.EventosCampos.h"
#include "Tarvondo.Sessao.h"
#include "U_FUNCOES.Gerais.h"
#include "U_FUNCOES.Grade.h"
#include "Ui.Controls.h"
#include "Ui.Focus.h"
#include "Ui.Fonts.h"
#include "Ui.Messages.h"

#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>

namespace {

const QString Avista = QStringLiteral("À vista");
const QString Aprazo = QStringLiteral("A prazo");

// The fill of an order's cells by its status; none keeps the grid's own look ("Aguardando envio").
TColor CorStatus(const QString &aStatus, bool &aAchou)
{
    // The names are compared exactly, letter case included.
    static const std::pair<const char *, TColor> cores[] = {
        {"Criado", clAqua},      {"EmAnalise", clRed}, {"EmSeparacao", 0xFF8080}, {"Conferido", 0x0076EC},
        {"Efetivado", clLime},   {"Faturado", clBlue}, {"Cancelado", clYellow},
    };
    for (const auto &[status, cor] : cores)
        if (aStatus == QLatin1String(status)) {
            aAchou = true;
            return cor;
        }
    aAchou = false;
    return clNone;
}

// Wide enough for every column of the order list with its whole title and value.
constexpr int Largura = 984;

QComboBox *Combo(QWidget *aPai, const QString &aNome, const QString &aRotulo, int aLeft, int aTop, int aWidth)
{
    Ui::Caption(aPai, QStringLiteral("Label") + aNome, aRotulo, aLeft, aTop - 16);
    auto *c = Ui::Place(Ui::Make<QComboBox>(aPai, aNome), aLeft, aTop, aWidth, 21);
    // The user may type a text that is not in the list, which is why the fields are checked on
    // leaving and the type again in Confirmar. NoInsert keeps such a text from becoming a list
    // entry.
    c->setEditable(true);
    c->setInsertPolicy(QComboBox::NoInsert);
    return c;
}

}  // namespace

TFormPedido::TFormPedido(QWidget *aOwner, TDadosSessao &aSessao)
    : TJanelaPedido(aOwner, QStringLiteral("FormPedido"), QStringLiteral("Pedido"), Largura + 16, 560),
      FSessao(aSessao),
      FEventos(new TEventosCampos(this))
{
    const QFont titulo = FonteTitulo();

    LabelPedidos = Ui::Caption(this, QStringLiteral("LabelPedidos"), QStringLiteral("Meus Pedidos"), 8, 8, titulo);
    WLABELCLIENTE = Ui::Place(Ui::Make<QLabel>(this, QStringLiteral("WLABELCLIENTE")), 8, 32, Largura, 20);
    WLABELCLIENTE->setFont(titulo);

    DBGridPED = Ui::Place(Ui::Make<TDBGridVyr>(this, QStringLiteral("DBGridPED")), 8, 58, Largura, 260);
    DBGridPED->SetReadOnly(true);
    DesenhaLinhaGrid(*DBGridPED, true, clSkyBlue, clTeal, true);
    DBGridPED->OnDesenhaCelula = [this](TCelulaGrid &c) {
        TDataSet *ds = DBGridPED->DataSet();
        // The order number's cell keeps the grid's own look. The status is read from the data set
        // by field name, since the list has no column for it.
        if (!ds || !ds->Active() || !c.Coluna || c.Coluna->FieldName() == QLatin1String("PED_NUM")) return;
        TField *status = ds->FindField(QStringLiteral("PED_STATUS"));
        if (!status) return;
        bool achou = false;
        const TColor cor = CorStatus(status->AsString(), achou);
        if (!achou) return;
        c.Fundo = Rtl::ColorToQColor(cor);
        c.Fonte.setBold(true);
    };

    painelLegendas = Ui::Place(Ui::Make<QWidget>(this, QStringLiteral("painelLegendas")), 8, 322, Largura, 24);
    // These colours repeat the table in CorStatus under the names the user reads: "Criado", for
    // example, appears as "Processado", both clAqua. A colour changed in one place must be changed
    // in the other. White stands for the statuses the table does not hold.
    const std::vector<std::pair<QString, TColor>> legendas = {
        {"Aguardando envio", clWhite}, {"Processado", clAqua}, {"Análise financeira", clRed}, {"Em separação", 0xFF8080},
        {"Embalado", 0x0076EC},        {"Efetivado", clLime},  {"Faturado", clBlue},          {"Cancelado", clYellow},
    };
    Legendas(painelLegendas, 0, 3, legendas);

    painelNovoPedido = Ui::Place(Ui::Make<QWidget>(this, QStringLiteral("painelNovoPedido")), 8, 352, Largura, 160);
    BOTAONOVO = Ui::Place(Ui::Make<QPushButton>(painelNovoPedido, QStringLiteral("BOTAONOVO"), QStringLiteral("&Novo pedido")), 0, 24, 120, 30);
    CBTipo = Combo(painelNovoPedido, QStringLiteral("CBTipo"), QStringLiteral("Tipo do pedido"), 136, 30, 90);
    CBTipo->setEditText(QStringLiteral("Escolher"));
    LabelAcresc = Ui::Caption(painelNovoPedido, QStringLiteral("LabelAcresc"), QStringLiteral("Nº pedido original"), 240, 14);
    EDITPEDACRES = Ui::Place(Ui::Make<QLineEdit>(painelNovoPedido, QStringLiteral("EDITPEDACRES")), 240, 30, 110, 21);
    EDITPEDACRES->setAlignment(Qt::AlignRight);
    // Digits only, but an empty text passes too, so Confirmar has to test for that itself.
    EDITPEDACRES->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), EDITPEDACRES));
    LabelAcresc->setVisible(false);
    EDITPEDACRES->setVisible(false);
    cbCondicaoDePagamento = Combo(painelNovoPedido, QStringLiteral("cbCondicaoDePagamento"), QStringLiteral("Condição de pagamento"), 364, 30, 150);
    Ui::Caption(painelNovoPedido, QStringLiteral("LabeleditOBS3"), QStringLiteral("Observações"), 136, 62);
    editOBS3 = Ui::Place(Ui::Make<QLineEdit>(painelNovoPedido, QStringLiteral("editOBS3")), 136, 78, 530, 21);
    // Applies to texts set by the program as well: the note that IniciarNovoPedido writes is cut
    // at 70 characters.
    editOBS3->setMaxLength(70);
    // setText moves the cursor to the end, so its position is put back; otherwise typing in the
    // middle of the note would jump after each letter. setText does not emit textEdited, so this
    // does not call itself.
    connect(editOBS3, &QLineEdit::textEdited, this, [this](const QString &t) {
        const int cursor = editOBS3->cursorPosition();
        editOBS3->setText(t.toUpper());
        editOBS3->setCursorPosition(cursor);
    });

    BOTAOCONFIRMA = Ui::Place(Ui::Make<QPushButton>(this, QStringLiteral("BOTAOCONFIRMA"), QStringLiteral("&Confirmar")), Largura - 234, 520, 116, 32);
    BOTAOCANCELA = Ui::Place(Ui::Make<QPushButton>(this, QStringLiteral("BOTAOCANCELA"), QStringLiteral("Canc&elar")), Largura - 108, 520, 116, 32);
    setTabOrder(DBGridPED, BOTAONOVO);
    setTabOrder(BOTAONOVO, CBTipo);
    setTabOrder(CBTipo, EDITPEDACRES);
    setTabOrder(EDITPEDACRES, cbCondicaoDePagamento);
    setTabOrder(cbCondicaoDePagamento, editOBS3);
    setTabOrder(editOBS3, BOTAOCONFIRMA);
    setTabOrder(BOTAOCONFIRMA, BOTAOCANCELA);

    FQueryPedidos = TQueryEngine::New(FSessao.RepositorioLocal());
    cbCondicaoDePagamento->clear();
    cbCondicaoDePagamento->addItems({Avista, Aprazo});
    FPedidoDeVendaUseCases = TPedidoDeVendaUseCases::New(FSessao);

    connect(BOTAONOVO, &QPushButton::clicked, this, [this] { Ui::Guarded([this] { BOTAONOVOClick(); }); });
    connect(BOTAOCONFIRMA, &QPushButton::clicked, this, [this] { BOTAOCONFIRMAClick(); });
    connect(BOTAOCANCELA, &QPushButton::clicked, this, [this] { reject(); });
    // Only the user's own changes of the condition: one copied from a base order keeps its discount.
    connect(cbCondicaoDePagamento, &QComboBox::activated, this, [this] { Ui::Guarded([this] { AtualizarDescontoSugerido(); }); });
    // activated covers a choice from the list and textEdited covers typing. The setCurrentIndex
    // and setEditText calls in CarregarPedidoAcrescido emit neither, so the base order's discount
    // survives them.
    connect(cbCondicaoDePagamento->lineEdit(), &QLineEdit::textEdited, this,
            [this] { Ui::Guarded([this] { AtualizarDescontoSugerido(); }); });

    // The lists keep their arrows.
    FEventos->Navegar(editOBS3, false);
    FEventos->Navegar(EDITPEDACRES, false);
    FEventos->Navegar(CBTipo, true);
    FEventos->Navegar(cbCondicaoDePagamento, true);
    FEventos->AoTeclar(BOTAONOVO, [this](int tecla) {
        if (tecla != Qt::Key_Escape) return false;
        DBGridPED->setFocus(Qt::BacktabFocusReason);
        return true;
    });
    FEventos->AoSair(CBTipo, [this] { CBTipoExit(); });
    // Sees the type's keys before the field events do.
    CBTipo->installEventFilter(this);
    FEventos->AoSair(cbCondicaoDePagamento, [this] { ValidaComboBox(cbCondicaoDePagamento, true); });
    FEventos->AoSair(EDITPEDACRES, [this] { CarregarPedidoAcrescido(); });
    FEventos->AoSair(DBGridPED, [this] {
        BOTAOCONFIRMA->setEnabled(true);
        BOTAOCANCELA->setEnabled(true);
    });
}

TFormPedido::~TFormPedido()
{
    // The grid must let go of the list before the query goes.
    DBGridPED->SetDataSet(nullptr);
}

// Both the user and the customer must allow it, and without a customer the answer is no. FormShow
// offers type 2 and Confirmar accepts it by this same test, so the two agree.
bool TFormPedido::PermiteVarejo() const
{
    return FSessao.Usuario().Permissoes().PermitePedidoVarejo() && FCliente && FCliente->PermiteVendaVarejo();
}

// Reads the text and not the list position, because positions shift: "3" is at index 2 when "2" is
// offered and at index 1 when it is not.
int TFormPedido::TipoDigitado() const { return Rtl::StrToInt(CBTipo->currentText()); }

void TFormPedido::FormShow()
{
    CBTipo->clear();
    CBTipo->addItem(QStringLiteral("1"));
    if (PermiteVarejo()) CBTipo->addItem(QStringLiteral("2"));
    CBTipo->addItem(QStringLiteral("3"));

    for (QWidget *w : std::initializer_list<QWidget *>{CBTipo, cbCondicaoDePagamento, EDITPEDACRES, BOTAOCONFIRMA})
        w->setEnabled(false);

    const bool cliente = FSessao.Usuario().Tipo().Value() == TTipoUsuario::Cliente;
    LabelPedidos->setText(cliente ? QStringLiteral("Meus Pedidos") : QStringLiteral("Pedidos do Cliente"));
    LabelPedidos->adjustSize();
    WLABELCLIENTE->setText(FCliente ? FCliente->NomeRazao() : QString());

    // Adding items to an empty list selects the first one, so the selection is removed to let the
    // fields start blank.
    CBTipo->setCurrentIndex(-1);
    cbCondicaoDePagamento->setCurrentIndex(-1);
    EDITPEDACRES->clear();
    editOBS3->clear();

    AbrirPedidos();

    // Enabled before it is focused: BOTAONOVOClick leaves it disabled, and a disabled widget
    // cannot take the focus.
    BOTAONOVO->setEnabled(true);
    BOTAONOVO->setFocus(Qt::OtherFocusReason);
    LabelAcresc->setVisible(false);
    EDITPEDACRES->setVisible(false);
}

void TFormPedido::AbrirPedidos()
{
    // The grid lets go of the data set while the query is reset and opened again, and gets it back
    // once it is open.
    DBGridPED->SetDataSet(nullptr);
    FQueryPedidos->Reset()
        .Add(QStringLiteral("SELECT PED.*"))
        .Add(QStringLiteral("FROM PED"))
        .Add(QStringLiteral("WHERE PED.PED_CLI = :ped_cli"))
        .Add(QStringLiteral("ORDER BY PED.PED_NUM DESC"));
    FQueryPedidos->Params().ParamByName(QStringLiteral("ped_cli")).SetAsInteger(FCliente ? FCliente->IdCliente().Codigo : 0);
    FQueryPedidos->Open();
    DBGridPED->SetDataSet(&FQueryPedidos->DataSet());
    // The columns are added on each call, so those of an earlier one are removed first.
    DBGridPED->ClearColumns();
    const std::pair<const char *, const char *> colunas[] = {
        {"PED_NUM", "Numero"}, {"PED_ACRES", "Pedido original"}, {"PED_DAT", "Data"},
        {"PED_CLIN", "Razão social"}, {"PED_PDC", "Desconto %"}, {"PED_PER", "Despachar / Retirar"},
        {"PED_TIP", "Tipo"}, {"PED_DATENV", "Data envio"},
    };
    for (const auto &[campo, titulo] : colunas)
        DBGridPED->AddColumn(QString::fromLatin1(campo))->SetTitle(QString::fromUtf8(titulo));
    // Each column as wide as its title or its widest value (drawn bold), the name taking the rest.
    const std::pair<const char *, const char *> amostras[] = {
        {"PED_NUM", "000000"}, {"PED_ACRES", "000000"}, {"PED_DAT", "00/00/0000"},
        {"PED_PDC", "00,00"},  {"PED_TIP", "0"},        {"PED_DATENV", "00/00/0000 00:00:00"},
    };
    QFont negrito = DBGridPED->font();
    negrito.setBold(true);
    const QFontMetrics valor(negrito), titulo(DBGridPED->horizontalHeader()->font());
    int ocupado = 0;
    TCheckColumn *nome = nullptr;
    for (int i = 0; i < DBGridPED->ColumnCount(); ++i) {
        TCheckColumn *c = DBGridPED->Columns(i);
        // The title plus 16 pixels is the least width, raised to the sample plus 12 if that is
        // more: a title of 50 and a sample of 70 give max(66, 82) = 82. PED_PER and PED_CLIN have
        // no sample and start from their titles.
        int largura = titulo.horizontalAdvance(c->Title()) + 16;
        for (const auto &[campo, amostra] : amostras)
            if (c->FieldName() == QLatin1String(campo)) largura = std::max(largura, valor.horizontalAdvance(QString::fromLatin1(amostra)) + 12);
        c->SetWidth(largura);
        if (c->FieldName() == QLatin1String("PED_CLIN")) nome = c;
        else ocupado += largura;
    }
    // If the viewport is 960 wide and the other columns take 700, the name gets 960 - 700 - 2 =
    // 258. When too little is left, it keeps the width of its title.
    if (nome) nome->SetWidth(std::max(nome->Width(), DBGridPED->viewport()->width() - ocupado - 2));
}

void TFormPedido::BOTAONOVOClick()
{
    // Stays disabled until FormShow runs again, so a second click cannot restart an order already
    // being filled in.
    BOTAONOVO->setEnabled(false);
    IniciarNovoPedido();
}

void TFormPedido::IniciarNovoPedido()
{
    for (QWidget *w : std::initializer_list<QWidget *>{CBTipo, cbCondicaoDePagamento, EDITPEDACRES, BOTAOCONFIRMA})
        w->setEnabled(true);
    FNovoPedido = true;
    // A seller starts from type 1 and "À vista" and may change both. For other users the type is
    // fixed at 1, the condition stays blank for them to choose, and the note names the customer.
    if (FSessao.Usuario().Tipo().Value() == TTipoUsuario::Vendedor) {
        CBTipo->setCurrentIndex(0);
        cbCondicaoDePagamento->setCurrentIndex(0);
        cbCondicaoDePagamento->setFocus(Qt::OtherFocusReason);
    } else {
        CBTipo->setCurrentIndex(0);
        CBTipo->setEnabled(false);
        // The fixed words take 20 characters; with customer code 123 and the hyphen that makes 24,
        // leaving 46 of the 70 for the name.
        editOBS3->setText(QStringLiteral("PEDIDO VIA CLIENTE: %1-%2").arg(FCliente->IdCliente().Codigo).arg(FCliente->NomeRazao()));
    }
    // Must come after the type is selected, because TipoDigitado converts the type's text to a
    // number and FormShow left it blank.
    AtualizarDescontoSugerido();
    EDITPEDACRES->clear();
}

void TFormPedido::AtualizarDescontoSugerido()
{
    FPercentualDesconto = FPedidoDeVendaUseCases->PercentualDescontoSugerido(*FCliente, TipoDigitado(),
                                                                            cbCondicaoDePagamento->currentText());
}

bool TFormPedido::eventFilter(QObject *aObjeto, QEvent *aEvento)
{
    // Leaving the type forwards: the base order's field is shown (or hidden) before the next field
    // is chosen, so that Tab and Enter stop in it when it is there.
    if (aObjeto == CBTipo && aEvento->type() == QEvent::KeyPress) {
        const auto *k = static_cast<QKeyEvent *>(aEvento);
        // Shift+Tab is left out because it goes back, where the base order's field is not on the
        // way.
        const bool adiante = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter ||
                             (k->key() == Qt::Key_Tab && !(k->modifiers() & Qt::ShiftModifier));
        if (adiante) Ui::Guarded([this] { MostrarPedidoOriginal(); });
    }
    // The key is not consumed, so the usual move to the next field still follows, now with the
    // right fields visible.
    return TJanelaPedido::eventFilter(aObjeto, aEvento);
}

// Also covers leaving the type with the mouse, which the key test in eventFilter does not see.
// After Tab or Enter the field is simply set a second time from the same type.
void TFormPedido::CBTipoExit()
{
    ValidaComboBox(CBTipo, true);
    MostrarPedidoOriginal();
}

void TFormPedido::MostrarPedidoOriginal()
{
    if (CBTipo->currentText() == QLatin1String("3")) {
        LabelAcresc->setVisible(true);
        EDITPEDACRES->setVisible(true);
    } else {
        LabelAcresc->setVisible(false);
        EDITPEDACRES->setVisible(false);
        // A number typed while the type was 3 must not linger in the hidden field.
        EDITPEDACRES->clear();
        // Lifts the lock that CarregarPedidoAcrescido puts on the condition.
        cbCondicaoDePagamento->setEnabled(true);
    }
}

// Returns true only for type 3 with a base order found. It runs when the number's field is left
// and again from Confirmar, which stops on false. Only the condition and the discount are copied;
// the order read is released on return.
bool TFormPedido::CarregarPedidoAcrescido()
{
    if (CBTipo->currentText() != QLatin1String("3")) return false;
    // An empty text is looked up as number 0, so it normally ends in the same message as an
    // unknown number.
    std::unique_ptr<TPedidoDeVenda> original =
        FSessao.DAOEntidades()->PedidoDeVendaDAO()->ObterPorNumero(Rtl::StrToIntDef(EDITPEDACRES->text(), 0));
    if (!original) {
        Ui::ShowMessage(QStringLiteral("Pedido original inválido ou não informado."));
        if (Ui::CanFocus(EDITPEDACRES)) FEventos->Voltar(EDITPEDACRES);
        return false;
    }
    // The list holds only "À vista" and "A prazo"; a base order with another condition has it
    // written as free text instead.
    const int i = cbCondicaoDePagamento->findText(original->CondicaoPagamento());
    if (i >= 0)
        cbCondicaoDePagamento->setCurrentIndex(i);
    else
        cbCondicaoDePagamento->setEditText(original->CondicaoPagamento());
    // Locked so that the added order keeps the condition of its base order; changing the type away
    // from 3 unlocks it.
    cbCondicaoDePagamento->setEnabled(false);
    FPercentualDesconto = original->PercentualDesconto();
    return true;
}

void TFormPedido::BOTAOCONFIRMAClick()
{
    // A field left by this click is checked first, as it would be before the click. The base order's
    // field is not: "Confirmar" reads the base order itself, and its refusal is told once.
    for (QWidget *w : std::initializer_list<QWidget *>{CBTipo, cbCondicaoDePagamento})
        FEventos->ExecutarSaidaPendente(w);
    FEventos->TomarSaidaPendente(EDITPEDACRES);
    Ui::Guarded([this] { Confirmar(); });
}

void TFormPedido::Confirmar()
{
    if (FSessao.Usuario().CodigoVendedor() == 0) {
        Ui::ShowMessage(QStringLiteral("Usuário sem identificação do vendedor. Contacte o suporte ao sistema."));
        BOTAOCANCELA->setFocus(Qt::OtherFocusReason);
        return;
    }
    const QString tipo = CBTipo->currentText();
    // The type can be typed freely, so it is compared as text here. The conversion to a number
    // further down relies on only 1, 2 or 3 getting through.
    if (PermiteVarejo()) {
        if (tipo != QLatin1String("1") && tipo != QLatin1String("2") && tipo != QLatin1String("3")) {
            Ui::ShowMessage(QStringLiteral("Tipos válidos  [1, 2 ou 3 ]"));
            CBTipo->setFocus(Qt::OtherFocusReason);
            return;
        }
    } else if (tipo != QLatin1String("1") && tipo != QLatin1String("3")) {
        Ui::ShowMessage(QStringLiteral("Tipos válidos [1 ou 3] "));
        CBTipo->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (tipo == QLatin1String("3")) {
        if (EDITPEDACRES->text().isEmpty()) {
            Ui::ShowMessage(QStringLiteral("Precisa ser preenchido o número do pedido original"));
            // The field may still be hidden at this point, so it is shown before it gets the
            // focus.
            LabelAcresc->setVisible(true);
            EDITPEDACRES->setVisible(true);
            EDITPEDACRES->setFocus(Qt::OtherFocusReason);
            return;
        }
        // The click handler dropped the field's pending check, so the base order is read here.
        // Condition and discount thus match the number as it stands at confirmation.
        if (!CarregarPedidoAcrescido()) return;
    }
    // Leaving the grid also enables "Confirmar", so the enabled button does not prove that a new
    // order was started; this flag, set by IniciarNovoPedido, does.
    if (!FNovoPedido) return;

    TNovoPedidoDTO dto;
    // The digit itself serves as the ordinal: "2" becomes ordinal 2.
    dto.TipoPedido = TLabelledEnum<TTipoPedido>::FromOrdinal(TipoDigitado());
    dto.CodigoVendedor = FSessao.Usuario().CodigoVendedor();
    dto.PercentualDesconto = FPercentualDesconto;
    dto.CondicaoPagamento = cbCondicaoDePagamento->currentText();
    // The customer is read again by its id instead of passing on FCliente.
    dto.Cliente = FSessao.DAOEntidades()->ClienteDAO()->ObterPorId(FCliente->IdCliente());
    dto.Observacao = editOBS3->text();
    dto.Sistema = FSessao.DadosSistema().Nome();
    // Types 1 and 2 make an order of their own; type 3 also passes the number of the base order
    // that CarregarPedidoAcrescido has just found.
    if (tipo != QLatin1String("3"))
        FPedidoDeVenda = FPedidoDeVendaUseCases->NovoPedido(dto);
    else
        FPedidoDeVenda = FPedidoDeVendaUseCases->NovoPedidoAcrescimo(dto, Rtl::StrToIntDef(EDITPEDACRES->text(), 0));
    // Without an order the dialog stays open with its entries, so the user can correct them and
    // confirm again.
    if (FPedidoDeVenda) accept();
}
