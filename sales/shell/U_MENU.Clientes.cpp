// The main window's customers page (from which orders, return requests and the two sheets start),
// the returns page, the suppliers and book pages and the link pictures of the header and footer.
#include "U_MENU.h"

#include "DBCtrlGrid.h"
#include "Rtl.Exception.h"
#include "Rtl.SysUtils.h"
#include "Tarvondo.Devolucao.Frame.h"
#include "Tarvondo.Entidates.DAOs.h"
#include "Tarvondo.LinksMenu.h"
#include "Tarvondo.Relatorio.Saida.h"
#include "Tarvondo.Sessao.h"
#include "Tarvondo.TipoDevolucao.View.h"
#include "UFICHACAD.h"
#include "UFICHAFINAN.h"
#include "UPED.h"
#include "Ui.Controls.h"
#include "Ui.Messages.h"
#include "Ui.Modal.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>

namespace Menu {

// Pads the seller's code with zeros to three digits and looks for an exact match in the list: 3
// becomes "003" and is found, 5 becomes "005" and is not. Entries added to the list need the same
// three-digit form, or they never match.
bool FichasLiberadas(int aCodigoVendedor)
{
    static const QStringList liberados = QStringLiteral("003,004,018,034,041,076,094,114,188,242,253,292").split(u',');
    // The whole code: 1140 is not 114.
    return liberados.contains(QStringLiteral("%1").arg(aCodigoVendedor, 3, 10, QLatin1Char('0')));
}

// Builds a filter that finds the text anywhere in the name, whatever its case: "silva" gives
// UPPER(NOMERAZAO) LIKE '%SILVA%'. Both sides are upper-cased, so neither conversion can be
// dropped alone. An empty text leaves '%%', which every non-null name matches.
QString FiltroNomeCliente(const QString &aTexto)
{
    return QStringLiteral("UPPER(NOMERAZAO) LIKE ") + Rtl::QuotedStr(QStringLiteral("%") + aTexto.toUpper() + QStringLiteral("%"));
}

}  // namespace Menu

namespace {

constexpr TColor CorGuiaClientes = 3812589;

// One kind of event of some controls, handed to the window: key presses of this page's controls
// (apart from the orders page's handling in the window's own filter) and the page's resizing. Only
// that kind: focus and paint events also come while the window is being torn down.
class TFiltroEventos : public QObject {
public:
    // The owner becomes the QObject parent and deletes the filter, so callers install it without
    // keeping a pointer.
    TFiltroEventos(QObject *aDono, QEvent::Type aTipo, std::function<bool(QObject *, QEvent *)> aTratar)
        : QObject(aDono), FTipo(aTipo), FTratar(std::move(aTratar))
    {
    }

protected:
    // True from the handler consumes the event; false, also returned for the other kinds, lets it
    // go on to the control. The type is tested first, so a handler may cast the event to the class
    // of its kind.
    bool eventFilter(QObject *o, QEvent *e) override { return e->type() == FTipo && FTratar(o, e); }

private:
    QEvent::Type FTipo;
    std::function<bool(QObject *, QEvent *)> FTratar;
};

// Makes one 16-pixel-high label of a customer panel. The name matters:
// DBCtrlGridClientesPaintPanel finds the label by it later.
QLabel *Texto(QWidget *aPai, const char *aNome, const QString &aTexto, int aLeft, int aTop, int aWidth)
{
    return Ui::Place(Ui::Make<QLabel>(aPai, QString::fromLatin1(aNome), aTexto), aLeft, aTop, aWidth, 16);
}

// A column the query lacks and a null value both give an empty string, so a panel shows a blank
// instead of raising.
QString Campo(TDataSet &ds, const char *aCampo)
{
    TField *f = ds.FindField(QString::fromLatin1(aCampo));
    return f && !f->IsNull() ? f->AsString() : QString();
}

}  // namespace

// Builds the page once and wires it. The grid gets two callbacks: one lays out a panel's labels,
// the other fills them for a record. The connection for page changes comes last, when the controls
// its handlers use exist.
void TF_MENU::CriarPaginaClientes()
{
    QWidget *p = GuiaClientes;
    EDITCLILOCALIZA = Ui::Place(Ui::Make<QLineEdit>(p, QStringLiteral("EDITCLILOCALIZA")), 8, 36, 400, 24);
    EDITCLILOCALIZA->setToolTip(QStringLiteral("DIGITAR O NOME DO CLIENTE E APERTE A TECLA ENTER"));
    BFICHACAST = Ui::Place(Ui::Make<QPushButton>(p, QStringLiteral("BFICHACAST"), QStringLiteral("&Ficha Cadastral")), 420, 36, 120, 25);
    BFICHAFINANCEIRA =
        Ui::Place(Ui::Make<QPushButton>(p, QStringLiteral("BFICHAFINANCEIRA"), QStringLiteral("Ficha Fi&nanceira")), 548, 36, 120, 25);

    DBCtrlGridClientes = Ui::Place(Ui::Make<TDBCtrlGrid>(p, QStringLiteral("DBCtrlGridClientes")), 8, 68, 1000, 560);
    // One customer per 80 pixels of the grid's height.
    DBCtrlGridClientes->SetPanelHeight(80);
    DBCtrlGridClientes->SetColor(clWhite);
    // Labels starting with DBText are made empty and get their text in
    // DBCtrlGridClientesPaintPanel. Renaming one here without changing the table there leaves it
    // blank without an error.
    DBCtrlGridClientes->SetDesenhoPainel([](QWidget &painel) {
        Texto(&painel, "labelNomeRazao", QStringLiteral("Razão social"), 4, 2, 90);
        // A name of 60 capitals shows whole before the CNPJ.
        Texto(&painel, "DBTextNomeRazao", {}, 96, 2, 516);
        Texto(&painel, "labelCnpj", QStringLiteral("CNPJ"), 620, 2, 40);
        Texto(&painel, "DBTextCnpj", {}, 662, 2, 150);
        Texto(&painel, "labelCidadeUf", QStringLiteral("Cidade/UF"), 4, 20, 90);
        Texto(&painel, "DBTextCidadeUf", {}, 96, 20, 300);
        Texto(&painel, "labelTelefone", QStringLiteral("Telefone/Celular"), 400, 20, 110);
        Texto(&painel, "DBTextTelefone1", {}, 512, 20, 110);
        Texto(&painel, "DBTextCelular", {}, 626, 20, 110);
        Texto(&painel, "DBTextTelefone2", {}, 740, 20, 110);
        Texto(&painel, "labelGrupo", QStringLiteral("Grupo"), 4, 38, 90);
        Texto(&painel, "DBTextDescricao_Grupo", {}, 96, 38, 300);
        Texto(&painel, "labelCodigo", QStringLiteral("Cód. cliente"), 400, 38, 110);
        Texto(&painel, "DBTextCodigo", {}, 512, 38, 110);
        Texto(&painel, "labelEndereco", QStringLiteral("Endereço"), 4, 56, 90);
        Texto(&painel, "DBTextEndereco_Completo", {}, 96, 56, 500);
        // Hidden until the paint callback meets an inactive customer.
        auto *status = Texto(&painel, "labelStatusCliente", {}, 860, 2, 80);
        status->setAutoFillBackground(true);
        status->hide();
    });
    DBCtrlGridClientes->SetOnPaintPanel([this](TDBCtrlGrid &, int, QWidget &painel) { DBCtrlGridClientesPaintPanel(painel); });
    DBCtrlGridClientes->SetOnMouseWheel(&TDBCtrlGridUtil::DBGridMouseWheel);

    connect(EDITCLILOCALIZA, &QLineEdit::textChanged, this,
            [this](const QString &t) { Ui::Guarded([this, t] { EDITCLILOCALIZAChange(t); }); });
    connect(BFICHACAST, &QPushButton::clicked, this, [this] { Ui::Guarded([this] { BFICHACASTClick(); }); });
    connect(BFICHAFINANCEIRA, &QPushButton::clicked, this, [this] { Ui::Guarded([this] { BFICHAFINANCEIRAClick(); }); });
    // One filter serves both controls; TeclaClientes tells them apart by the object it receives.
    auto *teclas = new TFiltroEventos(this, QEvent::KeyPress, [this](QObject *o, QEvent *e) { return TeclaClientes(o, e); });
    EDITCLILOCALIZA->installEventFilter(teclas);
    DBCtrlGridClientes->installEventFilter(teclas);
    // The grid takes the page's size, so it shows as many customers as fit in 80-pixel rows.
    GuiaClientes->installEventFilter(new TFiltroEventos(this, QEvent::Resize, [this](QObject *, QEvent *) {
        // The 16 pixels are the 8-pixel margins left and right; the 76 are the grid's top at 68
        // plus 8 below. A page of 1016 by 636 gives a grid of 1000 by 560, seven rows of 80. The
        // lower bound of 0 covers a page smaller than its margins, and returning false lets the
        // page handle its own resizing.
        DBCtrlGridClientes->resize(std::max(0, GuiaClientes->width() - 16), std::max(0, GuiaClientes->height() - 76));
        return false;
    }));

    CriarLinks();
    // Taken before the signal is connected, so the first change already knows which page is being
    // left.
    FPaginaAnterior = PageControl1->currentIndex();
    connect(PageControl1, &QTabWidget::currentChanged, this, [this](int i) { Ui::Guarded([this, i] { PaginaMudou(i); }); });
}

// Creates the supplier area, the catalogue picture and the header and footer links. No address is
// read here: each button keeps a function that produces its address when clicked.
void TF_MENU::CriarLinks()
{
    auto cfg = [this] { return FSessao->Servicos().Configuracoes(); };
    // Wraps a setting in a function that reads it at each click, so a value changed meanwhile is
    // used without rebuilding the buttons. The setting is captured by reference and must therefore
    // outlive them.
    auto setting = [cfg](const TConfiguracao &c) { return [cfg, &c] { return LinksMenu::Endereco(cfg()->Ler(c)); }; };

    // Suppliers: their logos, read from the folder the first time the page opens.
    auto *l = new QVBoxLayout(TabSheetFornecedores);
    l->setContentsMargins(0, 0, 0, 0);
    ScrollBoxFornecedores = Ui::Make<QScrollArea>(TabSheetFornecedores, QStringLiteral("ScrollBoxFornecedores"));
    ScrollBoxFornecedores->setWidgetResizable(true);
    l->addWidget(ScrollBoxFornecedores);
    FlowPanelFornecedores = Ui::Make<QWidget>(ScrollBoxFornecedores, QStringLiteral("FlowPanelFornecedores"));
    // The grid layout starts without items, which is how PaginaMudou recognises that the logos are
    // still to be loaded.
    new QGridLayout(FlowPanelFornecedores);
    ScrollBoxFornecedores->setWidget(FlowPanelFornecedores);

    // Book page.
    ImageLIVRO = Link(TabSheetLivro, "ImageLIVRO", "Catálogo", setting(Configuracoes::LinkCatalogo));
    Ui::Place(ImageLIVRO, 8, 8, 400, 300);

    // Header: the picture folder, and the company caption the e-mail subject carries.
    if (auto *baixar = findChild<QToolButton *>(QStringLiteral("ImagemBaixarFotos"))) {
        // This button is looked up by name instead of being created here; without it the link is
        // simply not wired.
        connect(baixar, &QToolButton::clicked, this, [this, f = setting(Configuracoes::LinkFotosProdutos)] {
            Ui::Guarded([this, &f] { AbrirEndereco(f()); });
        });
    }
    // Placed with the header's other texts when the entries close up.
    LabelEmpresa = Ui::Make<QLabel>(FvNomeEmpresa->parentWidget(), QStringLiteral("LabelEmpresa"), QStringLiteral("Empresa:"));
    Ui::Place(LabelEmpresa, FvNomeEmpresa->x(), FvNomeEmpresa->y(), 56, FvNomeEmpresa->height());

    // Footer.
    QWidget *rodape = labelDataUltimaAtualizacao->parentWidget();
    QLayout *lr = rodape->layout();
    ImagemSite = Link(rodape, "ImagemSite", "Site", setting(Configuracoes::LinkSite));
    ImagemFacebook = Link(rodape, "ImagemFacebook", "Facebook", setting(Configuracoes::LinkFacebook));
    ImagemInstagram = Link(rodape, "ImagemInstagram", "Instagram", setting(Configuracoes::LinkInstagram));
    ImagemTelefone = Link(rodape, "ImagemTelefone", "Telefone", setting(Configuracoes::LinkTelefone));
    // The caption is read at the click too, so the subject carries the company shown at that
    // moment.
    ImagemEmail = Link(rodape, "ImagemEmail", "E-mail", [this, cfg] {
        return LinksMenu::EnderecoEmail(cfg()->Ler(Configuracoes::EmailVendas), LabelEmpresa->text());
    });
    Image107 = Ui::Make<QToolButton>(rodape, QStringLiteral("Image107"));
    Image107->setAutoRaise(true);
    // Pictures: clicked, never tabbed onto.
    for (QWidget *w : std::initializer_list<QWidget *>{ImagemSite, ImagemFacebook, ImagemInstagram, ImagemTelefone, ImagemEmail, Image107}) {
        w->setFocusPolicy(Qt::NoFocus);
        lr->addWidget(w);
    }
}

// Makes a flat button whose tip also serves as its text. The address function is moved into the
// click handler and runs inside Ui::Guarded, so reading the setting is covered as well as opening
// the address.
QToolButton *TF_MENU::Link(QWidget *aPai, const char *aNome, const char *aDica, std::function<QUrl()> aEndereco)
{
    auto *b = Ui::Make<QToolButton>(aPai, QString::fromLatin1(aNome));
    b->setAutoRaise(true);
    b->setToolTip(QString::fromUtf8(aDica));
    b->setText(QString::fromUtf8(aDica));
    b->setCursor(Qt::PointingHandCursor);
    connect(b, &QToolButton::clicked, this, [this, f = std::move(aEndereco)] { Ui::Guarded([this, &f] { AbrirEndereco(f()); }); });
    return b;
}

void TF_MENU::AbrirEndereco(const QUrl &aEndereco)
{
    // An empty address makes the click do nothing, which is what a link without a configured
    // address comes to.
    if (aEndereco.isEmpty()) return;
    // An opener supplied through FDep takes precedence; otherwise a desktop one is created for
    // this call.
    std::shared_ptr<IAbridorArquivo> abridor = FDep.Abridor ? FDep.Abridor : std::make_shared<TAbridorDesktop>();
    abridor->Abrir(aEndereco);
}

// Empties the grid and fills it with one button per logo, six to a row. PaginaMudou calls it only
// while the layout is empty, so a folder without logos is read again at the next visit.
void TF_MENU::CarregarFornecedores()
{
    auto *grade = static_cast<QGridLayout *>(FlowPanelFornecedores->layout());
    // takeAt only detaches the item, so the widget and the item must both be deleted here, the
    // widget first because it is reached through the item.
    while (QLayoutItem *item = grade->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    constexpr int colunas = 6;
    int i = 0;
    for (const LinksMenu::TLogoFornecedor &logo : LinksMenu::LogosFornecedores(*FSessao->Servicos().Configuracoes())) {
        auto *b = Ui::Make<QToolButton>(FlowPanelFornecedores, QStringLiteral("Image") + logo.Nome);
        b->setAutoRaise(true);
        b->setIcon(QIcon(logo.Arquivo));
        b->setIconSize(QSize(150, 70));
        b->setFixedSize(160, 80);
        if (!logo.Endereco.isEmpty()) b->setCursor(Qt::PointingHandCursor);
        connect(b, &QToolButton::clicked, this, [this, url = logo.Endereco] { Ui::Guarded([this, &url] { AbrirEndereco(url); }); });
        // Fills row by row: the eighth logo has i = 7 and lands in row 1, column 1, both counted
        // from 0.
        grade->addWidget(b, i / colunas, i % colunas, Qt::AlignLeft | Qt::AlignTop);
        // A child added to a parent already on screen stays hidden until shown, and a layout
        // holding only hidden widgets counts as empty, which would make PaginaMudou load the logos
        // again.
        b->show();
        ++i;
    }
    // The spare space goes to a row and a column past the logos, keeping them packed at the top
    // left. With 13 logos the rows 0 to 2 are used and row 3 stretches.
    grade->setRowStretch(i / colunas + 1, 1);
    grade->setColumnStretch(colunas, 1);
}

// ---- pages ----

void TF_MENU::PaginaMudou(int aIndice)
{
    // The old index is saved before being overwritten, because the signal brings only the new one.
    const int anterior = FPaginaAnterior;
    FPaginaAnterior = aIndice;
    const auto pagina = static_cast<TPaginaPrincipal>(aIndice);
    if (anterior == static_cast<int>(TPaginaPrincipal::GuiaClientes) && aIndice != anterior) GuiaClientesExit();
    if (pagina == TPaginaPrincipal::GuiaClientes) GuiaClientesShow();
    else if (pagina == TPaginaPrincipal::TabSheetDevolucao) TabSheetDevolucaoShow();
    else if (pagina == TPaginaPrincipal::TabSheetFornecedores && FlowPanelFornecedores->layout()->isEmpty())
        CarregarFornecedores();
}

// Gives the customers dataset only while its query exists and is open, otherwise null; callers
// test for that. The query keeps ownership, so the pointer is for immediate use.
TDataSet *TF_MENU::CLI()
{
    return FQueryClientes && FQueryClientes->DataSet().Active() ? &FQueryClientes->DataSet() : nullptr;
}

// Sets the two sheet buttons at each visit from the seller's code. The financial sheet also stays
// disabled for a user who is a customer, even with a listed code.
void TF_MENU::GuiaClientesShow()
{
    const bool liberadas = Menu::FichasLiberadas(FSessao->Usuario().CodigoVendedor());
    BFICHACAST->setEnabled(liberadas);
    BFICHAFINANCEIRA->setEnabled(liberadas && !EhCliente());
    if (DBCtrlGridClientes->isVisible() && DBCtrlGridClientes->isEnabled()) DBCtrlGridClientes->setFocus();
}

// Puts the tab's caption and colour back to their plain state, whatever they were while the page
// was open.
void TF_MENU::GuiaClientesExit()
{
    FlabelGuiaClientes->setText(QStringLiteral("Clientes"));
    Ui::SetTextColor(FlabelGuiaClientes, Rtl::ColorToQColor(CorGuiaClientes));
}

void TF_MENU::EDITCLILOCALIZAChange(const QString &aTexto)
{
    TDataSet *ds = CLI();
    if (!ds) return;
    // Filtering is switched off while the text is replaced and then on again, so the rows are
    // selected by the complete new filter. This runs at every keystroke, not just on Enter.
    ds->SetFiltered(false);
    ds->SetFilter(Menu::FiltroNomeCliente(aTexto));
    ds->SetFiltered(true);
}

// Fills one panel from the record the dataset stands on at the call; it does not move the dataset
// itself.
void TF_MENU::DBCtrlGridClientesPaintPanel(QWidget &aPainel)
{
    TDataSet *ds = CLI();
    if (!ds) return;
    // Pairs each label with its column. A new field needs an entry here and a label of the same
    // name in CriarPaginaClientes.
    const std::pair<const char *, const char *> textos[] = {
        {"DBTextNomeRazao", "NOMERAZAO"}, {"DBTextCnpj", "CNPJ"}, {"DBTextCidadeUf", "CIDADEUF"},
        {"DBTextTelefone1", "TELEFONE1"}, {"DBTextCelular", "CELULAR"}, {"DBTextTelefone2", "TELEFONE2"},
        {"DBTextDescricao_Grupo", "DESCRICAO_GRUPO"}, {"DBTextCodigo", "CODIGO"},
        {"DBTextEndereco_Completo", "ENDERECO_COMPLETO"}};
    for (const auto &[rotulo, campo] : textos)
        if (auto *l = aPainel.findChild<QLabel *>(QString::fromLatin1(rotulo))) l->setText(Campo(*ds, campo));
    auto *status = aPainel.findChild<QLabel *>(QStringLiteral("labelStatusCliente"));
    if (!status) return;
    const bool inativo = Campo(*ds, "STATUS") == QStringLiteral("INATIVO");
    status->setText(inativo ? QStringLiteral("Inativo") : QString());
    Ui::SetTextColor(status, Rtl::ColorToQColor(clRed));
    Ui::FillBackground(status, Rtl::ColorToQColor(clWhite));
    // Set in both directions, so a panel painted earlier for an inactive customer loses the mark
    // when it is painted for an active one.
    status->setVisible(inativo);
}

// Enter goes forward, from the search box to the grid and from the grid into an order or return;
// Escape goes back a step. Handled keys return true and do not reach the control, while other keys
// pass through, so typing and arrows keep working.
bool TF_MENU::TeclaClientes(QObject *o, QEvent *e)
{
    // The cast holds because the filter that calls this passes key presses only.
    const int tecla = static_cast<QKeyEvent *>(e)->key();
    const bool enter = tecla == Qt::Key_Return || tecla == Qt::Key_Enter;
    if (tecla != Qt::Key_Escape && !enter) return false;
    if (o == EDITCLILOCALIZA) {
        if (enter) DBCtrlGridClientes->setFocus();
        // The tabs are hidden: the page control's focus is its current page's.
        else PageControl1->currentWidget()->setFocus();
        return true;
    }
    if (o == DBCtrlGridClientes) {
        if (enter) Ui::Guarded([this] { DBCtrlGridClientesEnter(); });
        else EDITCLILOCALIZA->setFocus();
        return true;
    }
    return false;
}

void TF_MENU::BFICHACASTClick()
{
    TFFICHACAD ficha(this, *FSessao);
    Ui::ShowModal(ficha);
}

// Reads the selected code from the grid and loads the full customer from the DAO, as the grid's
// dataset is only a list. With no open query or no row it does nothing; a code the DAO does not
// find raises.
void TF_MENU::BFICHAFINANCEIRAClick()
{
    TDataSet *ds = CLI();
    if (!ds || ds->IsEmpty()) return;
    const int codigo = ds->FieldByName(QStringLiteral("CODIGO")).AsInteger();
    std::unique_ptr<TCliente> cliente = FSessao->DAOEntidades()->ClienteDAO()->ObterPorCodigo(codigo);
    if (!cliente) throw Exception(QStringLiteral("Cadastro de cliente não encontrado pelo código: %1").arg(codigo));
    // The sheet receives a reference to the customer, which this method owns until the modal call
    // has returned.
    TFFICHAFINAN ficha(*this, *cliente, *FSessao);
    Ui::ShowModal(ficha);
}

// Continues with the selected customer according to FOrigemChamadaCliente: a sales order, or for
// other origins a return request. Both paths load the customer first and change the main window
// only after their dialog closed with OK.
void TF_MENU::DBCtrlGridClientesEnter()
{
    TDataSet *ds = CLI();
    if (!ds || ds->IsEmpty()) return;
    // Only a sales representative starts an order here.
    if (FOrigemChamadaCliente == TOrigemChamadaCliente::PedidoVenda && !EhVendedor()) return;
    const int codigo = ds->FieldByName(QStringLiteral("CODIGO")).AsInteger();
    std::unique_ptr<TCliente> cliente = FSessao->DAOEntidades()->ClienteDAO()->ObterPorCodigo(codigo);
    if (!cliente) throw Exception(QStringLiteral("Cadastro de cliente não encontrado pelo código: %1").arg(codigo));

    if (FOrigemChamadaCliente == TOrigemChamadaCliente::PedidoVenda) {
        TFormPedido pedido(this, *FSessao);
        // The order form gets a plain pointer. The customer was declared before the form and so is
        // destroyed after it.
        pedido.SetCliente(cliente.get());
        if (Ui::ShowModal(pedido) != Ui::mrOk || !pedido.PedidoDeVenda()) return;
        const int numero = pedido.PedidoDeVenda()->IdPedido().NumeroPedido;
        // The list is switched to pending orders and reloaded before the new number is selected in
        // it; selecting first would search a list loaded before the order existed.
        rbPedidosPendentes->setChecked(true);
        CarregarPedidos(numero);
        SelecionarPedidoParaItens(numero);
        return;
    }

    TFormTipoDevolucao tipo(this, *FSessao);
    tipo.SetCliente(cliente.get());
    if (Ui::ShowModal(tipo) != Ui::mrOk) return;
    auto *frame = dynamic_cast<TFrameDevolucao *>(FFrameDevolucao);
    if (!frame) return;
    frame->rbPendentes->setChecked(true);
    // The origin and the request's data are set before the products page opens, so the page starts
    // out already serving the return.
    SetOrigemChamadaProduto(TOrigemChamadaProduto::SolicitacaoDevolucao);
    // From here on the request's customer is the frame's.
    frame->SetDadosSolicitacao(std::move(cliente), tipo.TipoDevolucao(), tipo.RegimeCliente().Value());
    AtivarTabSheeet(TPaginaPrincipal::GuiaProdutos);
    FocarGuiaProdutos();
}

// ---- returns ----

bool TF_MENU::DevolucaoLiberada()
{
    const auto &p = FSessao->ParametrosTarvondo();
    const QString sim = QStringLiteral("SIM");
    if (EhCliente()) return p.Liberar_Devolucao_Cliente() == sim || p.Liberar_Garantia_Cliente() == sim;
    if (EhVendedor()) return p.Liberar_Devolucao_Representante() == sim || p.Liberar_Garantia_Representante() == sim;
    return false;
}

// Without permission the click is ignored silently, with no message.
void TF_MENU::painelImagemDevolucaoClick()
{
    if (DevolucaoLiberada()) AtivarTabSheeet(TPaginaPrincipal::TabSheetDevolucao);
}

// Searches again at each opening of the page, so returns changed since the last visit show up.
void TF_MENU::TabSheetDevolucaoShow()
{
    if (auto *frame = dynamic_cast<TFrameDevolucao *>(FFrameDevolucao)) frame->PesquisarDevolucao(0, true);
}
