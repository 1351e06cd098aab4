// The catalogue pages of the main window: products with their search, details, similar products and
// OEM/alternator codes; promotions; launches.
#include "U_MENU.h"

#include "AjusteColunasGrid.h"
#include "DBGridVyr.h"
#include "Ds.DataSet.h"
#include "Erp.Crypto.h"
#include "Infra.QueryEngine.h"
#include "Os.Arquivos.h"
#include "Rtl.SysUtils.h"
#include "Tarvondo.Catalogo.h"
#include "Tarvondo.ConfigPreco.View.h"
#include "Tarvondo.Devolucao.Frame.h"
#include "Tarvondo.Devolucao.Model.h"
#include "Tarvondo.FrameGridProdutosCliente.h"
#include "Tarvondo.FrameGridProdutosRepresentante.h"
#include "Tarvondo.FrameGridProdutosVenda.h"
#include "Tarvondo.Sessao.h"
#include "U_FUNCOES.Gerais.h"
#include "U_FUNCOES.Grade.h"
#include "UPROAPL.h"
#include "UPROIMG.h"
#include "Ui.Controls.h"
#include "Ui.Fonts.h"
#include "Ui.Messages.h"
#include "Ui.Modal.h"
#include "Utils.SalvaDefinicaoComponentes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTextCursor>
#include <QTextEdit>
#include <QTextCharFormat>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {

const QString TituloAlerta = QStringLiteral("TarvONDO alerta!!!");
// In Delphi mask syntax the three sections are for positive, negative and zero values. The empty
// middle one lets negatives use the first mask, and the lone # prints nothing for zero, so a
// missing price shows as a blank cell and not as 0.000.
const QString FormatoPreco = QStringLiteral("#,###,##0.000;;#");
const QString FormatoAliquota = QStringLiteral("#,###,##0.00 %;;#");
constexpr TColor CorDisponivel = 11468718;  // RGB 174, 255, 174
// Open heights of the strips on the products page. A strip is folded by giving it a fixed height
// of 0 and opened by giving it its constant, so it keeps its place in the layout throughout.
// AlturaSimilaresAberto is added to the header: 24 + 130 = 154 for the open panel.
constexpr int AlturaCabecalhoPagina = 34;
constexpr int AlturaMensagemForaEstado = 20;
constexpr int AlturaConfigProdutos = 41;
constexpr int AlturaSimilaresAberto = 130;

// With ROWS 0 the database returns no rows but still the full set of columns, so the grids and
// formats can be set up without reading the catalogue. ROWS closes a Firebird SELECT, so this must
// be called after the last line of the statement has been added.
void Rows0(IQueryEngine &q, bool aCompleto)
{
    if (!aCompleto) q.Add(QStringLiteral("ROWS 0"));
}

// Starts the statement over before adding the lines, so nothing of the previous search is left in
// it. The engine is handed back for chaining; callers still add ROWS and parameters before they
// call Open.
IQueryEngine &Linhas(IQueryEngine &q, const QStringList &aLinhas)
{
    q.Reset();
    for (const QString &l : aLinhas) q.Add(l);
    return q;
}

// A column that the result lacks is passed over, so one list of names can serve queries that
// select different columns, such as the base list and the promotions.
void Formato(TDataSet &ds, const char *aCampo, const QString &aFormato)
{
    if (TField *f = ds.FindField(QString::fromLatin1(aCampo))) f->SetDisplayFormat(aFormato);
}

// An absent column and a null value both read as an empty string; a caller that must tell them
// apart has to ask the field itself.
QString Texto(TDataSet &ds, const char *aCampo)
{
    TField *f = ds.FindField(QString::fromLatin1(aCampo));
    return f && !f->IsNull() ? f->AsString() : QString();
}

// Binding is skipped when the grid already shows this very dataset, so a reload through the same
// engine leaves the grid's link untouched.
void Vincular(TDBGridVyr *aGrade, TDataSet &ds)
{
    if (aGrade->DataSet() != &ds) aGrade->SetDataSet(&ds);
}

// Builds a read-only grid with a column per pair of field name and title. It has no dataset yet:
// the loading methods bind one later, so the grid can exist before its query does.
TDBGridVyr *Grade(QWidget *aPai, const char *aNome, const std::vector<std::pair<const char *, const char *>> &aColunas)
{
    auto *g = Ui::Make<TDBGridVyr>(aPai, QString::fromLatin1(aNome));
    g->SetReadOnly(true);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    const QFontMetrics titulos(g->horizontalHeader()->font());
    for (const auto &[campo, titulo] : aColunas) {
        // The title is set before the width because the width is measured from it. With a default
        // section of 100 pixels, a title 120 pixels wide gives a column of 136, while one of 60
        // keeps the default 100.
        TCheckColumn *c = g->AddColumn(QString::fromLatin1(campo));
        c->SetTitle(QString::fromUtf8(titulo));
        // The whole title in sight.
        c->SetWidth(std::max(g->horizontalHeader()->defaultSectionSize(), titulos.horizontalAdvance(c->Title()) + 16));
    }
    DesenhaLinhaGrid(*g, true, clSkyBlue, clTeal, true);
    return g;
}

// Qt reports the main key as Key_Return and the one on the numeric keypad as Key_Enter; both must
// count.
bool TeclaEnter(int aTecla) { return aTecla == Qt::Key_Return || aTecla == Qt::Key_Enter; }

// Typing goes in upper case.
void Maiusculas(QLineEdit *aEdit)
{
    // textEdited fires for the user's typing and not for setText, so the correction below does not
    // call this handler again. textChanged does fire for it, which lets the search as you type see
    // the upper-case text.
    QObject::connect(aEdit, &QLineEdit::textEdited, aEdit, [aEdit](const QString &t) {
        if (t == t.toUpper()) return;
        // setText moves the cursor to the end. Without putting it back, a letter typed in the
        // middle of a code would send the next one to the end.
        const int c = aEdit->cursorPosition();
        aEdit->setText(t.toUpper());
        aEdit->setCursorPosition(c);
    });
}

}  // namespace

// ---- layout ----

void TF_MENU::CriarPaginaProdutos()
{
    // Widgets are added from top to bottom: title, settings strip, strip of the selected order,
    // out-of-state message, then the search tabs, which take the remaining height. The panels for
    // the two product grids stay empty here; CriarGradesProdutos fills them, and can do so again
    // when the kind of grid changes.
    auto *raiz = new QVBoxLayout(GuiaProdutos);
    raiz->setContentsMargins(0, 0, 0, 0);
    raiz->setSpacing(0);

    painelTituloProdutos = Ui::Make<QWidget>(GuiaProdutos, QStringLiteral("painelTituloProdutos"));
    painelTituloProdutos->setFixedHeight(30);
    auto *titulo = new QHBoxLayout(painelTituloProdutos);
    titulo->setContentsMargins(8, 2, 8, 2);
    auto *rotulo = Ui::Make<QLabel>(painelTituloProdutos, QStringLiteral("labelTituloProdutos"), QStringLiteral("Produtos"));
    QFont grande = Ui::WindowsFont(QStringLiteral("Tahoma"), 12);
    grande.setBold(true);
    rotulo->setFont(grande);
    titulo->addWidget(rotulo);
    titulo->addStretch(1);
    imagemConfigProdutos = Ui::Make<QToolButton>(painelTituloProdutos, QStringLiteral("imagemConfigProdutos"));
    imagemConfigProdutos->setAutoRaise(true);
    imagemConfigProdutos->setCursor(Qt::PointingHandCursor);
    titulo->addWidget(imagemConfigProdutos);
    labelImagemConfigProdutos = Ui::Make<QLabel>(painelTituloProdutos, QStringLiteral("labelImagemConfigProdutos"),
                                                 QStringLiteral("Configurar exibição de produtos"));
    labelImagemConfigProdutos->setCursor(Qt::PointingHandCursor);
    // A QLabel has no clicked signal, so the caption's click is taken from its mouse release in
    // TeclaCatalogo and ends in the same method as the button's.
    labelImagemConfigProdutos->installEventFilter(this);
    titulo->addWidget(labelImagemConfigProdutos);
    connect(imagemConfigProdutos, &QToolButton::clicked, this, [this] { Ui::Guarded([this] { imagemConfigProdutosClick(); }); });
    raiz->addWidget(painelTituloProdutos);

    painelConfigProdutos = Ui::Make<QWidget>(GuiaProdutos, QStringLiteral("painelConfigProdutos"));
    painelConfigProdutos->setFixedHeight(0);
    botaoConfigPrecos = Ui::Make<QPushButton>(painelConfigProdutos, QStringLiteral("botaoConfigPrecos"), QStringLiteral("Configurar preços"));
    OPCINATIVOS = Ui::Make<QCheckBox>(painelConfigProdutos, QStringLiteral("OPCINATIVOS"), QStringLiteral("Mostrar produtos inativos"));
    CheckBoxRedimensionarColunas = Ui::Make<QCheckBox>(painelConfigProdutos, QStringLiteral("CheckBoxRedimensionarColunas"),
                                                       QStringLiteral("Redimensionar colunas grade de produtos"));
    botaoSalvarColunas = Ui::Make<QPushButton>(painelConfigProdutos, QStringLiteral("botaoSalvarColunas"), QStringLiteral("Salvar colunas"));
    botaoCancelarEdicaoColunas =
        Ui::Make<QPushButton>(painelConfigProdutos, QStringLiteral("botaoCancelarEdicaoColunas"), QStringLiteral("Cancelar"));
    // Left to right, each at least as wide as its caption needs.
    int esquerda = 8;
    for (const auto &[w, largura] : {std::pair<QWidget *, int>{botaoConfigPrecos, 120}, {OPCINATIVOS, 180},
                                     {CheckBoxRedimensionarColunas, 260}, {botaoSalvarColunas, 100}, {botaoCancelarEdicaoColunas, 90}}) {
        // The next control starts 12 pixels after the width really given, so a caption that needs
        // more room pushes the others along. With the minimum widths the left edges are 8, 140,
        // 332, 604 and 716.
        Ui::Place(w, esquerda, 8, std::max(largura, w->sizeHint().width()), 25);
        esquerda += w->width() + 12;
    }
    botaoSalvarColunas->hide();
    botaoCancelarEdicaoColunas->hide();
    connect(botaoConfigPrecos, &QPushButton::clicked, this, [this] { Ui::Guarded([this] { botaoConfigPrecosClick(); }); });
    connect(OPCINATIVOS, &QCheckBox::clicked, this, [this] { Ui::Guarded([this] { OPCINATIVOSClick(); }); });
    connect(CheckBoxRedimensionarColunas, &QCheckBox::clicked, this,
            [this] { Ui::Guarded([this] { CheckBoxRedimensionarColunasClick(); }); });
    connect(botaoSalvarColunas, &QPushButton::clicked, this, [this] { Ui::Guarded([this] { botaoSalvarColunasClick(); }); });
    connect(botaoCancelarEdicaoColunas, &QPushButton::clicked, this,
            [this] { Ui::Guarded([this] { botaoCancelarEdicaoColunasClick(); }); });
    raiz->addWidget(painelConfigProdutos);

    painelLancamentoSelecionadoGuiaProdutos = Ui::Make<QWidget>(GuiaProdutos, QStringLiteral("painelLancamentoSelecionadoGuiaProdutos"));
    // Folded until GuiaProdutosShow finds a pending order or return to name in it.
    painelLancamentoSelecionadoGuiaProdutos->setFixedHeight(0);
    LabelTipo = Ui::Caption(painelLancamentoSelecionadoGuiaProdutos, QStringLiteral("LabelTipo"), QStringLiteral("Pedido:"), 8, 9);
    labelNumeroPedidoGuiaProdutos = Ui::Make<QLabel>(painelLancamentoSelecionadoGuiaProdutos, QStringLiteral("labelNumeroPedidoGuiaProdutos"));
    Ui::Place(labelNumeroPedidoGuiaProdutos, 80, 9, 80, 16);
    Ui::Caption(painelLancamentoSelecionadoGuiaProdutos, QStringLiteral("Label31"), QStringLiteral("Cliente:"), 170, 9);
    labelClienteGuiaProdutos = Ui::Make<QLabel>(painelLancamentoSelecionadoGuiaProdutos, QStringLiteral("labelClienteGuiaProdutos"));
    Ui::Place(labelClienteGuiaProdutos, 220, 9, 760, 16);
    raiz->addWidget(painelLancamentoSelecionadoGuiaProdutos);

    painelMensagemForaEstado = Ui::Make<QWidget>(GuiaProdutos, QStringLiteral("painelMensagemForaEstado"));
    painelMensagemForaEstado->setFixedHeight(0);
    LabelMensagemForaEstado = Ui::Make<QLabel>(painelMensagemForaEstado, QStringLiteral("LabelMensagemForaEstado"));
    Ui::Place(LabelMensagemForaEstado, 8, 2, 980, 16);
    raiz->addWidget(painelMensagemForaEstado);

    PageControlPesquisaProdutos = Ui::Make<QTabWidget>(GuiaProdutos, QStringLiteral("PageControlPesquisaProdutos"));
    raiz->addWidget(PageControlPesquisaProdutos, 1);
    TabSheetPesquisa = Ui::Make<QWidget>(PageControlPesquisaProdutos, QStringLiteral("TabSheetPesquisa"));
    // The & before the digit makes Alt+1, Alt+3 and Alt+4 switch to the three tabs.
    PageControlPesquisaProdutos->addTab(TabSheetPesquisa, QStringLiteral(" &1 - Pesquisa  "));
    TabSheetProdutosOriginais = Ui::Make<QWidget>(PageControlPesquisaProdutos, QStringLiteral("TabSheetProdutosOriginais"));
    PageControlPesquisaProdutos->addTab(TabSheetProdutosOriginais, QStringLiteral(" &3 - Códigos Originais  "));
    TabSheetPartida = Ui::Make<QWidget>(PageControlPesquisaProdutos, QStringLiteral("TabSheetPartida"));
    PageControlPesquisaProdutos->addTab(TabSheetPartida, QStringLiteral(" &4 - Códigos Alternador / Partidas  "));

    // Search page.
    auto *pesquisa = new QVBoxLayout(TabSheetPesquisa);
    pesquisa->setContentsMargins(4, 4, 4, 4);
    auto *busca = new QHBoxLayout;
    ComboBoxOpcPesq = Ui::Make<QComboBox>(TabSheetPesquisa, QStringLiteral("ComboBoxOpcPesq"));
    ComboBoxOpcPesq->setMinimumWidth(180);
    ComboBoxOpcPesq->installEventFilter(this);
    busca->addWidget(ComboBoxOpcPesq);
    FEditProLocaliza1 = Ui::Make<QLineEdit>(TabSheetPesquisa, QStringLiteral("EditProLocaliza1"));
    FEditPesquisaAplicacao = Ui::Make<QLineEdit>(TabSheetPesquisa, QStringLiteral("EditPesquisaAplicacao"));
    // Both edits type in upper case and send their keys to TeclaCatalogo, where Enter starts the
    // search that belongs to the edit.
    for (QLineEdit *e : {FEditProLocaliza1, FEditPesquisaAplicacao}) {
        Maiusculas(e);
        e->installEventFilter(this);
        busca->addWidget(e, 1);
    }
    // Shown by AlterarOpcaoPesquisa for the one option that searches by description and
    // application together.
    FEditPesquisaAplicacao->hide();
    connect(ComboBoxOpcPesq, &QComboBox::currentIndexChanged, this, [this] { Ui::Guarded([this] { AlterarOpcaoPesquisa(); }); });
    // textChanged also fires when code sets the text, so EditProLocaliza1Change checks for the
    // focus before it moves the list.
    connect(FEditProLocaliza1, &QLineEdit::textChanged, this, [this] { Ui::Guarded([this] { EditProLocaliza1Change(); }); });
    pesquisa->addLayout(busca);

    auto *meio = new QHBoxLayout;
    PanelGridProdutos = Ui::Make<QWidget>(TabSheetPesquisa, QStringLiteral("PanelGridProdutos"));
    PanelGridProdutos->setToolTip(QStringLiteral("Incluir produtos no pedido [ ENTER ]"));
    // The empty layout is needed now: CriarGradesProdutos puts its frame in through layout(),
    // which would be null without it. The same goes for painelSimilares below.
    new QVBoxLayout(PanelGridProdutos);
    PanelGridProdutos->layout()->setContentsMargins(0, 0, 0, 0);
    meio->addWidget(PanelGridProdutos, 1);
    auto *lado = new QVBoxLayout;
    painelFoto = Ui::Make<QWidget>(TabSheetPesquisa, QStringLiteral("painelFoto"));
    // The picture gives way when the similar products and the settings take the height.
    painelFoto->setFixedWidth(260);
    painelFoto->setMaximumHeight(210);
    auto *foto = new QVBoxLayout(painelFoto);
    foto->setContentsMargins(10, 4, 10, 4);
    foto->setSpacing(4);
    Image2 = Ui::Make<QLabel>(painelFoto, QStringLiteral("Image2"));
    Image2->setScaledContents(true);
    Image2->setMinimumSize(0, 40);
    // With the Ignored policy the size of a loaded photo has no say in the layout. Otherwise a
    // large picture would push the panel about with every product; the contents are scaled to the
    // space there is instead.
    Image2->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    Image2->setCursor(Qt::PointingHandCursor);
    Image2->installEventFilter(this);
    foto->addWidget(Image2, 1);
    auto *clique = Ui::Make<QLabel>(painelFoto, QStringLiteral("labelCliqueImagem"), QStringLiteral("Clique na imagem para ver detalhes"));
    clique->setAlignment(Qt::AlignCenter);
    foto->addWidget(clique);
    lado->addWidget(painelFoto, 3);
    painelSaldo = Ui::Make<QWidget>(TabSheetPesquisa, QStringLiteral("painelSaldo"));
    painelSaldo->setFixedSize(260, 40);
    painelSaldo->setAutoFillBackground(true);
    auto *saldo = new QHBoxLayout(painelSaldo);
    labelSaldo = Ui::Make<QLabel>(painelSaldo, QStringLiteral("labelSaldo"), QStringLiteral("Disponível:"));
    labelSaldo->setAlignment(Qt::AlignCenter);
    saldo->addWidget(labelSaldo, 1);
    lblSaldo = Ui::Make<QLabel>(painelSaldo, QStringLiteral("lblSaldo"));
    lblSaldo->hide();
    saldo->addWidget(lblSaldo);
    lado->addWidget(painelSaldo);
    for (const auto &[cor, texto] : {std::pair{TColor(65471), "Produtos saiu de linha"}, std::pair{clMoneyGreen, "Produtos novos"},
                                     std::pair{clYellow, "Produtos em promoção"}}) {
        auto *linha = new QHBoxLayout;
        auto *amostra = Ui::Panel(TabSheetPesquisa, QString(), Rtl::ColorToQColor(cor));
        amostra->setFixedSize(14, 14);
        linha->addWidget(amostra);
        linha->addWidget(new QLabel(QString::fromUtf8(texto), TabSheetPesquisa), 1);
        lado->addLayout(linha);
    }
    FEDITAPLICACAO = Ui::Make<QTextEdit>(TabSheetPesquisa, QStringLiteral("EDITAPLICACAO"));
    FEDITAPLICACAO->setReadOnly(true);
    FEDITAPLICACAO->setToolTip(QStringLiteral("Aplicação do produto"));
    FEDITAPLICACAO->setFixedWidth(260);
    FEDITAPLICACAO->setMinimumHeight(40);
    FEDITAPLICACAO->installEventFilter(this);
    // In a QTextEdit the mouse events reach the viewport and the keys reach the widget itself.
    // Both need the filter: one for the double click, the other for the Ctrl check.
    FEDITAPLICACAO->viewport()->installEventFilter(this);
    lado->addWidget(FEDITAPLICACAO, 2);
    meio->addLayout(lado);
    pesquisa->addLayout(meio, 1);

    CategoryPanelGroup1 = Ui::Make<QWidget>(TabSheetPesquisa, QStringLiteral("CategoryPanelGroup1"));
    auto *grupo = new QVBoxLayout(CategoryPanelGroup1);
    grupo->setContentsMargins(0, 0, 0, 0);
    CategoryPanelSIMILAR = Ui::Make<QWidget>(CategoryPanelGroup1, QStringLiteral("CategoryPanelSIMILAR"));
    grupo->addWidget(CategoryPanelSIMILAR);
    auto *similar = new QVBoxLayout(CategoryPanelSIMILAR);
    similar->setContentsMargins(0, 0, 0, 0);
    similar->setSpacing(0);
    CategoryPanelSIMILARCabecalho = Ui::Make<QToolButton>(CategoryPanelSIMILAR, QStringLiteral("CategoryPanelSIMILARCabecalho"));
    CategoryPanelSIMILARCabecalho->setText(QStringLiteral("F12 - Produtos similares"));
    CategoryPanelSIMILARCabecalho->setFixedHeight(24);
    CategoryPanelSIMILARCabecalho->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Whether the panel is open is read from the visibility of painelSimilares; no separate flag
    // has to be kept in step.
    connect(CategoryPanelSIMILARCabecalho, &QToolButton::clicked, this, [this] {
        Ui::Guarded([this] { painelSimilares->isVisible() ? CategoryPanelSIMILARCollapse() : CategoryPanelSIMILARExpand(); });
    });
    similar->addWidget(CategoryPanelSIMILARCabecalho);
    painelSimilares = Ui::Make<QWidget>(CategoryPanelSIMILAR, QStringLiteral("painelSimilares"));
    new QVBoxLayout(painelSimilares);
    painelSimilares->layout()->setContentsMargins(0, 0, 0, 0);
    similar->addWidget(painelSimilares, 1);
    pesquisa->addWidget(CategoryPanelGroup1);
    // Starts folded. It must come after the header and the inner panel exist, since it hides one
    // and takes its height from the other.
    CategoryPanelSIMILARCollapse();

    // OEM and alternator code pages.
    auto pagina = [](QWidget *aPagina, QLabel *&aRotulo, const char *aNomeRotulo, TDBGridVyr *aGrade) {
        auto *l = new QVBoxLayout(aPagina);
        aRotulo = Ui::Make<QLabel>(aPagina, QString::fromLatin1(aNomeRotulo));
        l->addWidget(aRotulo);
        l->addWidget(aGrade, 1);
    };
    DBGRIDPROCO = Grade(TabSheetProdutosOriginais, "DBGRIDPROCO", {{"PROCODIGO", "Código interno"}, {"CODIGOORIGINAL", "Código original"}});
    pagina(TabSheetProdutosOriginais, LabelProdutosCodigosOriginais, "LabelProdutosCodigosOriginais", DBGRIDPROCO);
    DBGridAlternador = Grade(TabSheetPartida, "DBGridAlternador", {{"CODIGOPARTIDA", "Código Alteranador / Partidas"}});
    pagina(TabSheetPartida, LabelProdutosAlternadorPartidas, "LabelProdutosAlternadorPartidas", DBGridAlternador);
    for (TDBGridVyr *g : {DBGRIDPROCO, DBGridAlternador}) g->installEventFilter(this);
    // The codes are filtered when their tab is opened, for the product current at that moment.
    // Connecting after the tabs were added matters: the first tab added becomes current, which
    // would otherwise run this handler during construction.
    connect(PageControlPesquisaProdutos, &QTabWidget::currentChanged, this, [this](int) {
        Ui::Guarded([this] {
            QWidget *p = PageControlPesquisaProdutos->currentWidget();
            if (p == TabSheetProdutosOriginais) FiltrarCodigos(PROCO(), LabelProdutosCodigosOriginais);
            if (p == TabSheetPartida) FiltrarCodigos(PROPART(), LabelProdutosAlternadorPartidas);
        });
    });
    // Changing the page of the main window runs the entry work of the catalogue page that appears:
    // products reset their search, promotions take the focus, launches are queried again.
    connect(PageControl1, &QTabWidget::currentChanged, this, [this](int) {
        Ui::Guarded([this] {
            switch (PaginaAtiva()) {
            case TPaginaPrincipal::GuiaProdutos: GuiaProdutosShow(); break;
            case TPaginaPrincipal::TabSheetPROMOCAO: TabSheetPROMOCAOShow(); break;
            case TPaginaPrincipal::TabSheetLACAMENTOS: TabSheetLACAMENTOSEnter(); break;
            default: break;
            }
        });
    });
}

void TF_MENU::CriarPaginasPromocaoLancamentos()
{
    // Both grids start without data. CarregarProdutosPromocao binds the first, and
    // TabSheetLACAMENTOSEnter binds the second each time its page is entered.
    DBGridPRODUTOSPROMOCAO =
        Grade(TabSheetPROMOCAO, "DBGridPRODUTOSPROMOCAO",
              {{"PRO_FAB", "Codigo"}, {"PRO_MAR", "Marca"}, {"PRO_DES", "Descrição"}, {"PRO_UNI", "Unidade"}, {"PRO_EMB", "Embalagem"},
               {"PRECOPROMOCAO", "Preço promocional"}});
    DBGridPRODUTOSPROMOCAO->setToolTip(QStringLiteral("ADICIONAR NO PEDIDO\r\nSELECIONE O PRODUTO E TECLA ENTER"));
    DBGridPRODUTOSPROMOCAO->installEventFilter(this);
    DBGridPRODUTOSLACAMENTOS = Grade(TabSheetLACAMENTOS, "DBGridPRODUTOSLACAMENTOS",
                                     {{"PRO_FAB", "Codigo"}, {"PRO_MAR", "Marca"}, {"PRO_DES", "Descrição"}, {"PRO_UNI", "Unidade"},
                                      {"PRO_EMB", "Embalagem"}, {"PRO_SIT", "SIT"}, {"PRO_NBM", "NCM"}, {"CODIGO", "Codigo quva"}});
    for (auto [pagina, grade] : {std::pair{TabSheetPROMOCAO, DBGridPRODUTOSPROMOCAO}, std::pair{TabSheetLACAMENTOS, DBGridPRODUTOSLACAMENTOS}}) {
        auto *l = new QVBoxLayout(pagina);
        l->addWidget(grade);
        // Codes, brands and prices as wide as they need; the description takes the rest of the page.
        ManterColunasAjustadas(*grade, QStringLiteral("PRO_DES"));
    }
}

void TF_MENU::LiberarGradesCatalogo()
{
    // Afterwards the catalogue grids hold no dataset, so the query engines can go without a grid
    // still pointing into them. The two frames may not have been created yet, hence the check.
    for (TDBGridVyr *g : {DBGRIDPROCO, DBGridAlternador, DBGridPRODUTOSPROMOCAO, DBGridPRODUTOSLACAMENTOS}) g->SetDataSet(nullptr);
    for (TFrameGridProdutos *f : {FGridProdutos, FGridSimilares})
        if (f) f->DBGrid()->SetDataSet(nullptr);
}

// ---- grid frames ----

void TF_MENU::CriarGradesProdutos(bool aRecarregar)
{
    // Rebuilds the two product grids for the kind of user. A representative gets the
    // representative frame; for others MOSTRAR_PRECO_ABA_PRODUTO decides, with VENDA giving the
    // sale frame and any other value, null included, the client frame. Lists are reloaded here on
    // request, but not for representatives.
    CriarConsultas();
    bool venda = false;
    if (!EhVendedor()) {
        CarregarParametros();
        if (aRecarregar) {
            PesquisaPadraoProdutos(true);
            CarregarProdutosPromocao(true);
            CarregarSimilares(true);
        }
        venda = Texto(FQueryParametros->DataSet(), "MOSTRAR_PRECO_ABA_PRODUTO") == QStringLiteral("VENDA");
    }
    // The pointers are walked by reference so that the members themselves are cleared:
    // TeclaCatalogo and CarregarSimilares test them for null. The dataset is detached before the
    // frame is deleted, as it outlives the grid.
    for (TFrameGridProdutos *&f : {std::ref(FGridProdutos), std::ref(FGridSimilares)}) {
        if (!f) continue;
        f->DBGrid()->SetDataSet(nullptr);
        delete f;
        f = nullptr;
    }
    auto criar = [&](QWidget *aPai) -> TFrameGridProdutos * {
        TFrameGridProdutos *f = nullptr;
        if (EhVendedor()) f = new TFrameGridProdutosRepresentante(aPai);
        else if (venda) f = new TFrameGridProdutosVenda(aPai);
        else f = new TFrameGridProdutosCliente(aPai);
        aPai->layout()->addWidget(f);
        return f;
    };
    FGridProdutos = criar(PanelGridProdutos);
    FGridSimilares = criar(painelSimilares);
    // The frames receive the address of the datasets inside the engines, so these must stay alive
    // for as long as the frames show them.
    FGridProdutos->InicializarGrid(*FSessao, TTipoGridProdutos::Produtos, &FQueryProdutos->DataSet());
    FGridSimilares->InicializarGrid(*FSessao, TTipoGridProdutos::Similares, &FQueryCodigosSimilares->DataSet());
    // Made after the page, the grids would come last in the tab order: the search edits lead to them.
    setTabOrder(FEditPesquisaAplicacao, FGridProdutos->DBGrid());
    // The filters belong to the grid objects and went with the old frames, so each rebuild has to
    // install them again. The similar products also need one on the viewport, where their double
    // click arrives.
    FGridProdutos->DBGrid()->installEventFilter(this);
    FGridSimilares->DBGrid()->installEventFilter(this);
    FGridSimilares->DBGrid()->viewport()->installEventFilter(this);
    // A resizing under way belonged to the frames just replaced.
    EncerrarEdicaoColunas();
}

void TF_MENU::botaoConfigPrecosClick()
{
    {
        // The braces end the form's life before the grids are rebuilt. The rebuild follows however
        // the form was closed, and chooses the frames from freshly loaded parameters.
        TFormConfigPreco f(this, *FSessao);
        Ui::ShowModal(f);
    }
    CriarGradesProdutos(true);
}

// ---- lists ----

void TF_MENU::CarregarProdutos(bool aCompleto) { PesquisaPadraoProdutos(aCompleto); }

void TF_MENU::PesquisaPadraoProdutos(bool aCompleto)
{
    // Loads the base product list and tries to stay on the same product. The code is read before
    // the statement is replaced, because the old rows are gone once the query is reopened; after
    // sorting, Locate looks for it again. A product no longer listed, such as an inactive one just
    // hidden, is simply not found.
    TDataSet &ds = FQueryProdutos->DataSet();
    const QString fab = ds.Active() && !ds.IsEmpty() ? Texto(ds, "PRO_FAB") : QString();
    Linhas(*FQueryProdutos, Catalogo::SqlBaseProdutos(OPCINATIVOS->isChecked()));
    Rows0(*FQueryProdutos, aCompleto);
    FQueryProdutos->Open();
    ds.SetIndexFieldNames(QStringLiteral("PRO_FAB"));
    if (!fab.isEmpty()) ds.Locate(QStringLiteral("PRO_FAB"), fab, TLocateOption::loCaseInsensitive);
    // The list is the base list again, so AlterarOpcaoPesquisa has no need to reload it before a
    // search as you type.
    FRefazerPesquisaPadraoProdutos = false;
}

bool TF_MENU::ProdutoEmPromocao(TDataSet &ds)
{
    // Both ends of the period count. A TDateTime holds days, with the time as a fraction, so the
    // time is cut from now: at 45300.75 today is 45300, and a promotion ending on 45300 runs until
    // midnight. A missing, null or zero date means no promotion.
    TField *inicio = ds.FindField(QStringLiteral("INICIOPROMOCAO"));
    TField *fim = ds.FindField(QStringLiteral("FINALPROMOCAO"));
    if (!inicio || !fim || inicio->IsNull() || fim->IsNull()) return false;
    const TDateTime hoje = std::trunc(FDep.Relogio());
    const TDateTime i = inicio->AsDateTime(), f = fim->AsDateTime();
    return i > 0 && f > 0 && i <= hoje && hoje <= f;
}

void TF_MENU::FormatarPrecos(TDataSet &ds)
{
    // Shared by the product, promotion and similar lists, which is why absent columns are
    // tolerated. It has to run after Open, when the fields of the result can be found.
    for (const char *c : {"PRO_PVN", "PRO_PACOTE", "PRECOPROMOCAO"}) Formato(ds, c, FormatoPreco);
    Formato(ds, "PRO_ALIQUOTA_INTERNA", FormatoAliquota);
    // The stock as the user may see it: scrambled on disk, a figure only for representatives.
    if (TField *f = ds.FindField(QStringLiteral("ESTOQUE"))) {
        // The key and the user kind are copied into the handler when it is set. After a change of
        // either, the old values stay in use until this method runs again for the dataset.
        f->SetOnGetText([chave = FSessao->ChaveCriptografia(), representante = EhVendedor()](TField &c, bool) {
            return Catalogo::TextoEstoque(c.IsNull() ? QString() : c.AsString(), representante, chave);
        });
        f->SetAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
}

void TF_MENU::ProdutosAfterOpen()
{
    // Gives the fields of the product list their formats and display handlers. FormatarPrecos does
    // the part shared with the other lists; the loop then adds the net prices and the promotion
    // rule, which apply to this list alone.
    TDataSet &ds = FQueryProdutos->DataSet();
    FormatarPrecos(ds);
    for (const char *c : {"PRO_PVN", "PRO_PACOTE", "PRECO_LIQ_AVISTA", "PRECO_LIQ_APRAZO", "PRECO_PCT_LIQ_AVISTA",
                          "PRECO_PCT_LIQ_APRAZO"}) {
        TField *f = ds.FindField(QString::fromLatin1(c));
        if (!f) continue;
        f->SetDisplayFormat(FormatoPreco);
        // The dates are checked on the row whose text is being asked for, so a single handler
        // serves the whole column. A product in promotion today shows a dash in place of its
        // normal prices; a null price shows as blank.
        f->SetOnGetText([this](TField &c, bool) {
            return ProdutoEmPromocao(c.DataSet()) ? QStringLiteral("-") : (c.IsNull() ? QString() : c.AsString());
        });
    }
    // This is the start of the details path: a row change starts the timer, and the timer shows
    // stock, application and photo.
    ds.SetAfterScroll([this](TDataSet &) { ProdutosAfterScroll(); });
}

void TF_MENU::CarregarProdutosPromocao(bool aCompleto)
{
    // The statement follows the checkbox for inactive products, so a change of it calls for a
    // reload, which OPCINATIVOSClick does.
    IQueryEngine &q = Linhas(*FQueryProdutosEmPromocao, Catalogo::SqlPromocao(OPCINATIVOS->isChecked()));
    Rows0(q, aCompleto);
    q.Open();
    TDataSet &ds = q.DataSet();
    FormatarPrecos(ds);
    Vincular(DBGridPRODUTOSPROMOCAO, ds);
    ds.SetIndexFieldNames(QStringLiteral("PRO_FAB"));
}

void TF_MENU::CarregarSimilares(bool aCompleto)
{
    // PROCS and PRO both have STATUS: the product's own is read under a name of its own.
    Linhas(*FQueryCodigosSimilares, {QStringLiteral("SELECT PROCS.*,"), QStringLiteral("PRO.*,"),
                                     QStringLiteral("PRO.STATUS AS STATUS_PRODUTO,"), QStringLiteral("ESTOQUESALDO.ESTOQUE"),
                                     QStringLiteral("FROM PROCS"), QStringLiteral("INNER JOIN PRO ON PRO.CODIGO = PROCS.PROCODIGOSIM"),
                                     QStringLiteral("LEFT OUTER JOIN ESTOQUESALDO ON ESTOQUESALDO.PROCODIGO = PROCS.PROCODIGOSIM"),
                                     QStringLiteral("WHERE COALESCE(PROCS.STATUS, '') <>  :status")});
    Rows0(*FQueryCodigosSimilares, aCompleto);
    // COALESCE in the statement keeps the links whose STATUS is null: NULL <> 'INATIVO' is unknown
    // in SQL and would drop them. Just the status of the link is tested here; the product's own
    // travels along as STATUS_PRODUTO for AbrirSimilar to check.
    FQueryCodigosSimilares->Params().ParamByName(QStringLiteral("status")).SetAsString(QStringLiteral("INATIVO"));
    TDataSet &ds = FQueryCodigosSimilares->DataSet();
    // The filter of the previous list names a product that may be gone.
    ds.SetFiltered(false);
    FQueryCodigosSimilares->Open();
    FormatarPrecos(ds);
    // PROCODIGO leads the sort, the same column FiltrarSimilares filters by.
    ds.SetIndexFieldNames(QStringLiteral("PROCODIGO;STATUS;PRO_PVN;ESTOQUE"));
    // The list can be loaded before the frames exist; CriarGradesProdutos then hands this dataset
    // to the new frame.
    if (FGridSimilares) Vincular(FGridSimilares->DBGrid(), ds);
}

// The codes are stored scrambled: the grids show them plainly.
void TF_MENU::AbrirCodigos(IQueryEngine &q, bool aCompleto, const char *aCampo, TDBGridVyr *aGrade)
{
    // The caller has already put its whole statement into q, so ROWS can go in as the last line.
    // After opening, the text handler is set on the one scrambled column, and the grid is bound if
    // it was not yet.
    Rows0(q, aCompleto);
    TDataSet &ds = q.DataSet();
    // FiltrarCodigos leaves a filter for the product current at that time; it must not hide rows
    // of the new list.
    ds.SetFiltered(false);
    q.Open();
    if (TField *f = ds.FindField(QString::fromLatin1(aCampo)))
        f->SetOnGetText([chave = FSessao->ChaveCriptografia()](TField &c, bool) { return Erp::Descriptografar(c.AsString(), chave); });
    Vincular(aGrade, ds);
}

void TF_MENU::CarregarCodigosOriginais(bool aCompleto)
{
    FQueryCodigosOriginais->Reset().Add(QStringLiteral("SELECT * FROM PROCO"));
    AbrirCodigos(*FQueryCodigosOriginais, aCompleto, "CODIGOORIGINAL", DBGRIDPROCO);
    FQueryCodigosOriginais->DataSet().SetIndexFieldNames(QStringLiteral("PROCODIGO"));
}

void TF_MENU::CarregarCodigosPartida(bool aCompleto)
{
    FQueryCodigosPartida->Reset()
        .Add(QStringLiteral("SELECT PROPART.*"))
        .Add(QStringLiteral("FROM PROPART"))
        .Add(QStringLiteral("ORDER BY CODIGOPARTIDA"));
    AbrirCodigos(*FQueryCodigosPartida, aCompleto, "CODIGOPARTIDA", DBGridAlternador);
}

namespace {
// Gives null both for an engine not yet created and for a closed dataset, so the accessors below
// need a single test. The pointer belongs to the engine: ask again after a reload instead of
// keeping it, since the launches engine is replaced on each visit.
TDataSet *Aberto(const IQueryEnginePtr &q) { return q && q->DataSet().Active() ? &q->DataSet() : nullptr; }
}  // namespace

TDataSet *TF_MENU::PROCS() { return Aberto(FQueryCodigosSimilares); }
TDataSet *TF_MENU::PROCO() { return Aberto(FQueryCodigosOriginais); }
TDataSet *TF_MENU::PROPART() { return Aberto(FQueryCodigosPartida); }
TDataSet *TF_MENU::ProdutosPromocao() { return Aberto(FQueryProdutosEmPromocao); }
TDataSet *TF_MENU::Lancamentos() { return Aberto(FQueryLancamentos); }

// ---- search ----

void TF_MENU::AdicionarOpcaoPesquisa()
{
    {
        // Clearing the box and adding the first item both change the current index, and each
        // change would run AlterarOpcaoPesquisa on a half-filled list. The signals are held back
        // and the method is called once afterwards.
        const QSignalBlocker bloqueio(ComboBoxOpcPesq);
        ComboBoxOpcPesq->clear();
        for (const Catalogo::TOpcaoPesquisa &o : Catalogo::OpcoesPesquisa()) ComboBoxOpcPesq->addItem(o.Nome);
    }
    AlterarOpcaoPesquisa();
}

void TF_MENU::AlterarOpcaoPesquisa()
{
    // Switched off first, so that an option without search as you type, or a text that matches no
    // option, leaves it off.
    FPesquisarProdutosAoDigitar = false;
    const Catalogo::TOpcaoPesquisa *op = Catalogo::Opcao(ComboBoxOpcPesq->currentText());
    if (!op) return;
    if (op->SegueDigitacao) {
        // Searching as you type walks the loaded rows, so it needs the base list. The reload
        // happens just when AbrirPesquisa has replaced that list with a search result.
        if (FRefazerPesquisaPadraoProdutos) PesquisaPadraoProdutos(true);
        FPesquisarProdutosAoDigitar = true;
    }
    FEditProLocaliza1->setToolTip(op->Dica);
    FEditPesquisaAplicacao->clear();
    FEditPesquisaAplicacao->hide();
    // What was typed survives a change to the factory code option; the other options start with an
    // empty field.
    if (op->Nome != Catalogo::CodigoFabrica) FEditProLocaliza1->clear();
    if (op->Nome == Catalogo::DescricaoAplicacao) {
        FEditPesquisaAplicacao->setToolTip(QStringLiteral("Digite a aplicação desejada"));
        FEditPesquisaAplicacao->show();
    }
    // The sort of the option goes to the list it searches: alternator codes, original codes, or
    // else the products. The code lists may still be closed, and then there is nothing to sort.
    TDataSet *lista = op->Lista == Catalogo::TListaIndice::Partida     ? PROPART()
                      : op->Lista == Catalogo::TListaIndice::Originais ? PROCO()
                                                                       : PRO();
    if (lista) lista->SetIndexFieldNames(op->Indice);
    if (PRO()) PRO()->First();
    FEditProLocaliza1->setFocus();
}

void TF_MENU::EditProLocaliza1Change()
{
    // FindNearest works on the current sort fields, which AlterarOpcaoPesquisa has set for the
    // option. With the list sorted by PRO_FAB, typing AB goes to the first code at or after AB.
    // The focus test keeps texts set by code, as in AbrirSimilar, from moving the list.
    if (FPesquisarProdutosAoDigitar && FEditProLocaliza1->hasFocus() && PRO())
        PRO()->FindNearest({FEditProLocaliza1->text()});
}

void TF_MENU::FocarGradeProdutos()
{
    if (FGridProdutos) FGridProdutos->SetFocus();
}

void TF_MENU::EditProLocaliza1Enter()
{
    // Enter has two routes. Options that follow the typing go to the nearest loaded row; those for
    // which SqlPesquisa returns a statement replace the list with a query result. An empty
    // statement leaves the list as it is.
    const Catalogo::TOpcaoPesquisa *op = Catalogo::Opcao(ComboBoxOpcPesq->currentText());
    if (!op) return;
    const QString texto = FEditProLocaliza1->text();
    // For the description and application option a blank description is accepted;
    // EditPesquisaAplicacaoEnter demands the application text instead.
    if (op->Nome != Catalogo::DescricaoAplicacao && texto.trimmed().isEmpty()) {
        Ui::Messages().Show({Ui::mtWarning, TituloAlerta, QStringLiteral("Necessário informar o nome da peça.")});
        FEditProLocaliza1->setFocus();
        return;
    }
    if (op->SegueDigitacao && PRO()) {
        // Just the two code options name a column to check. For the rest campo stays null and no
        // message is given.
        const char *campo = op->Nome == Catalogo::CodigoFabrica ? "PRO_FAB" : op->Nome == Catalogo::CodigoQuva ? "CODIGO" : nullptr;
        if (campo) {
            PRO()->FindNearest({texto});
            // FindNearest stops at the closest row even without a match, so the code there is
            // compared in full. Typing AB12 and landing on AB120 gives the warning, yet the grid
            // still takes the focus on that nearest row.
            if (Texto(*PRO(), campo) != texto)
                Ui::Messages().Show({Ui::mtWarning, TituloAlerta,
                                     QStringLiteral("Código do produto não é válido, verifique o código digitado.")});
        }
        FocarGradeProdutos();
    }
    FRefazerPesquisaPadraoProdutos = false;
    // This search needs both texts and is run by Enter in the application field.
    if (op->Nome == Catalogo::DescricaoAplicacao) return;
    const QStringList sql =
        Catalogo::SqlPesquisa(op->Nome, texto, QString(), OPCINATIVOS->isChecked(), FSessao->ChaveCriptografia());
    if (sql.isEmpty()) return;
    // An empty index leaves the rows in the order the statement returns them; AbrirPesquisa then
    // sets no sort.
    const QString indice = op->Nome == Catalogo::CodigoOriginal     ? QString()
                           : op->Nome == Catalogo::AlternadorPartida ? QStringLiteral("PRO_FAB")
                                                                     : QStringLiteral("PRO_DES");
    AbrirPesquisa(sql, indice, op->Nome == Catalogo::Novos);
}

void TF_MENU::EditPesquisaAplicacaoEnter()
{
    const QString aplicacao = FEditPesquisaAplicacao->text();
    if (aplicacao.trimmed().isEmpty()) {
        Ui::Messages().Show({Ui::mtWarning, TituloAlerta, QStringLiteral("Necessário informar a aplicação da peça.")});
        FEditPesquisaAplicacao->setFocus();
        return;
    }
    // The field belongs to this one option; under another, Enter in it does nothing beyond the
    // check for blank text.
    if (ComboBoxOpcPesq->currentText() != Catalogo::DescricaoAplicacao) return;
    AbrirPesquisa(Catalogo::SqlPesquisa(Catalogo::DescricaoAplicacao, FEditProLocaliza1->text(), aplicacao,
                                        OPCINATIVOS->isChecked(), FSessao->ChaveCriptografia()),
                  QStringLiteral("PRO_DES"), false);
}

void TF_MENU::AbrirPesquisa(const QStringList &aSql, const QString &aIndice, bool aNovos)
{
    // Replaces the product list with a search result. The dataCadastro parameter is set just for
    // the new products search. There 1440 hours / 24 makes 60 days, and the time is cut off: at
    // 45360.5 the limit is 45300, so that first day counts whole.
    Linhas(*FQueryProdutos, aSql);
    // Registered in the last 60 days.
    if (aNovos)
        FQueryProdutos->Params().ParamByName(QStringLiteral("dataCadastro")).SetAsDate(std::trunc(FDep.Relogio() - 1440.0 / 24));
    FQueryProdutos->Open();
    if (!aIndice.isEmpty()) FQueryProdutos->DataSet().SetIndexFieldNames(aIndice);
    FocarGradeProdutos();
    // Tells AlterarOpcaoPesquisa that the list is now partial and must be reloaded before a search
    // as you type.
    FRefazerPesquisaPadraoProdutos = true;
}

// ---- details ----

void TF_MENU::ProdutosAfterScroll()
{
    // A burst of row changes shows the details once, a second after the first of them.
    if (!TimerExibirDadosProduto->isActive()) TimerExibirDadosProduto->start();
}

void TF_MENU::TimerExibirDadosProdutoTimer()
{
    // Stopped first, which makes the timer fire once per start; ProdutosAfterScroll starts it
    // again at the next row change.
    TimerExibirDadosProduto->stop();
    ExibirDadosProduto();
}

void TF_MENU::ExibirDadosProduto()
{
    // While an arrow or page key is held the rows race past, and loading a photo for each would
    // slow the grid. TeclaCatalogo calls this again when the key is released.
    if (FTeclaPressionada) return;
    ExibirSaldoProduto();
    ExibirAplicacaoProduto();
    ExibirFotoProduto();
}

void TF_MENU::ExibirSaldoProduto()
{
    TDataSet *ds = PRO();
    if (!ds || ds->IsEmpty()) return;
    // A stored value that is not a number reads as no stock.
    const Catalogo::TSaldo s = Catalogo::Saldo(Texto(*ds, "ESTOQUE"), EhVendedor(), FSessao->ChaveCriptografia());
    labelSaldo->setText(s.Legenda);
    Ui::FillBackground(painelSaldo, Rtl::ColorToQColor(s.Disponivel ? CorDisponivel : clRed));
    lblSaldo->setText(s.Saldo);
    lblSaldo->setVisible(s.MostrarSaldo);
    // The similar products follow the current product from here, so every refresh of the stock
    // also moves their filter.
    FiltrarSimilares();
}

void TF_MENU::ExibirAplicacaoProduto()
{
    TDataSet *ds = PRO();
    if (!ds || ds->IsEmpty()) {
        FEDITAPLICACAO->clear();
        return;
    }
    QString texto = Texto(*ds, "PRO_APL");
    if (texto.isEmpty())
        texto = QStringLiteral("Aplicação não cadastrada ou desatualizada.\r\nTente realizar a atualização de dados para obter "
                               "novas aplicações.");
    FEDITAPLICACAO->setPlainText(texto);
    // The searched words are marked just for the two options that look inside the application
    // text, each with the edit it takes its words from. It must follow setPlainText, which
    // replaces the document.
    const QString opcao = ComboBoxOpcPesq->currentText();
    if (opcao == Catalogo::DescricaoAplicacao && !FEditPesquisaAplicacao->text().isEmpty())
        RealcarTexto(FEditPesquisaAplicacao->text());
    else if (opcao == Catalogo::ParteAplicacao && !FEditProLocaliza1->text().isEmpty())
        RealcarTexto(FEditProLocaliza1->text());
}

void TF_MENU::RealcarTexto(const QString &aTexto)
{
    // The formatting goes through a cursor of its own, and the edit's cursor is put back at the
    // end. The whole text is first set to the plain style, then the matches are marked on top.
    const QTextCursor antes = FEDITAPLICACAO->textCursor();
    QTextCursor c(FEDITAPLICACAO->document());
    c.select(QTextCursor::Document);
    QTextCharFormat normal;
    normal.setForeground(Rtl::ColorToQColor(clBlack));
    normal.setFontWeight(QFont::Normal);
    normal.setFontPointSize(8);
    c.setCharFormat(normal);
    QTextCharFormat realce;
    realce.setForeground(Rtl::ColorToQColor(clRed));
    realce.setFontWeight(QFont::Bold);
    realce.setFontPointSize(10);
    // The matches are looked up in toPlainText and not in the database text: a line break stored
    // as two characters takes one position in the document, and every later match would be off by
    // one per line.
    for (const auto &[inicio, tamanho] : Catalogo::Ocorrencias(FEDITAPLICACAO->toPlainText(), aTexto)) {
        // Setting the position twice, the second time keeping the anchor, selects the match: start
        // 5 and length 3 select positions 5 to 8.
        c.setPosition(inicio);
        c.setPosition(inicio + tamanho, QTextCursor::KeepAnchor);
        c.mergeCharFormat(realce);
    }
    FEDITAPLICACAO->setTextCursor(antes);
}

void TF_MENU::ExibirFotoProduto()
{
    // Collects the candidate files that exist for the product and falls back to the picture for
    // products without a photo, which also serves an empty or closed list.
    TDataSet *ds = PRO();
    QStringList existentes;
    if (ds && !ds->IsEmpty())
        for (const QString &c : Catalogo::CandidatosFoto(FWPATHFOTOS, Texto(*ds, "PRO_FAB"), ds->FieldByName(QStringLiteral("CODIGO")).AsInteger()))
            if (const QString a = Os::ArquivoExistente(c); !a.isEmpty()) existentes << a;
    if (existentes.isEmpty())
        if (const QString a = Os::ArquivoExistente(FWPATHEXE + QStringLiteral("produto_sem_foto.png")); !a.isEmpty()) existentes << a;
    // Cleared before loading, so that when no file can be read the picture is blank and not that
    // of the previous product.
    Image2->clear();
    // In order: the last one that loads is the one shown.
    for (const QString &a : existentes)
        if (QPixmap p(a); !p.isNull()) Image2->setPixmap(p);
}

void TF_MENU::Image2Click()
{
    TDataSet *ds = PRO();
    if (!ds || ds->IsEmpty()) return;
    auto *w = new TFPROIMG(*this, Texto(*ds, "CODIGO"));
    // The caption must be set before the window is shown. The application part comes from the
    // edit, cut at 100 characters, so a product without one brings the hint text shown there.
    w->vDadosProduto = Texto(*ds, "PRO_FAB") + QStringLiteral("  ") + Texto(*ds, "PRO_DES") + QStringLiteral("  ") +
                       FEDITAPLICACAO->toPlainText().left(100);
    Ui::ShowModal(*w);
    FocarGradeProdutos();
}

void TF_MENU::EDITAPLICACAODblClick()
{
    auto *w = new TFPROAPL(*this);
    w->wOrigem = QStringLiteral("FPRO");
    Ui::ShowModal(*w);
    FocarGradeProdutos();
}

// ---- products page shown ----

TFrameDevolucao *TF_MENU::FrameDevolucao() const { return qobject_cast<TFrameDevolucao *>(FFrameDevolucao); }

void TF_MENU::GuiaProdutosShow()
{
    // Works out which document the products would be added to: the selected order if the page was
    // called from the orders and the pending ones are listed, or the selected return under the
    // same terms. An empty tipo means neither, and both strips stay folded.
    QString tipo;
    int numero = 0;
    const TCliente *cliente = nullptr;
    if (FOrigemChamadaProduto == TOrigemChamadaProduto::PedidoVenda && FPedidoSelecionado &&
        FiltroPedidos() == Menu::TFiltroPedidos::Pendentes) {
        tipo = QStringLiteral("Pedido:");
        numero = FPedidoSelecionado->IdPedido().NumeroPedido;
        cliente = FPedidoSelecionado->Cliente();
    } else if (TFrameDevolucao *f = FrameDevolucao(); FOrigemChamadaProduto == TOrigemChamadaProduto::SolicitacaoDevolucao &&
                                                      f && f->DevolucaoSelecionada() && f->rbPendentes->isChecked()) {
        tipo = QStringLiteral("Devoluçao:");
        numero = f->DevolucaoSelecionada()->Controle();
        cliente = f->DevolucaoSelecionada()->Cliente().get();
    }
    // Folded on every visit, so the customer of an earlier document does not stay on view.
    painelLancamentoSelecionadoGuiaProdutos->setFixedHeight(0);
    painelMensagemForaEstado->setFixedHeight(0);
    if (!tipo.isEmpty()) {
        LabelTipo->setText(tipo);
        LabelTipo->adjustSize();
        // Padded with zeros to six digits: 42 becomes 000042. A longer number is shown whole.
        labelNumeroPedidoGuiaProdutos->setText(QStringLiteral("%1").arg(numero, 6, 10, QLatin1Char('0')));
        // The three texts go in through one arg call, which replaces them in a single pass; a %
        // inside a customer's name is therefore not taken for a placeholder.
        labelClienteGuiaProdutos->setText(
            cliente ? QStringLiteral("%1 - %2 - %3 - %4")
                          .arg(cliente->IdCliente().Codigo)
                          .arg(cliente->NomeRazao(), cliente->Cidade(), cliente->UF())
                    : QString());
        painelLancamentoSelecionadoGuiaProdutos->setFixedHeight(AlturaCabecalhoPagina);
        const QString ufEmpresa = FSessao->Empresa().EmpUF();
        // The message needs both states to be known and different: a customer in SP with a company
        // in PR gets it, a customer with no state does not.
        if (cliente && !cliente->UF().isEmpty() && !ufEmpresa.isEmpty() && cliente->UF() != ufEmpresa) {
            LabelMensagemForaEstado->setText(FSessao->MensagemCliente_Preco_Fora_Estado() + QLatin1Char(' '));
            painelMensagemForaEstado->setFixedHeight(AlturaMensagemForaEstado);
        }
    }
    PageControlPesquisaProdutos->setCurrentWidget(TabSheetPesquisa);
    {
        // The box may already be on this option, in which case no signal would come. Blocking it
        // and calling AlterarOpcaoPesquisa by hand makes the reset run exactly once in either
        // case.
        const QSignalBlocker bloqueio(ComboBoxOpcPesq);
        ComboBoxOpcPesq->setCurrentText(Catalogo::CodigoFabrica);
    }
    AlterarOpcaoPesquisa();
    FEditProLocaliza1->setFocus();
    if (TDataSet *ds = PRO()) {
        const QString fab = ds->IsEmpty() ? QString() : Texto(*ds, "PRO_FAB");
        ds->SetIndexFieldNames(QStringLiteral("PRO_FAB"));
        if (!fab.isEmpty()) ds->Locate(QStringLiteral("PRO_FAB"), fab);
    }
}

void TF_MENU::FocarGuiaProdutos()
{
    // Just shown, the page gave its search field the focus: a code typed at once lands there.
    if (QWidget *foco = focusWidget(); foco && GuiaProdutos->isAncestorOf(foco)) return;
    GuiaProdutos->setFocus();
}

// ---- display settings ----

void TF_MENU::imagemConfigProdutosClick()
{
    // The open state lives in the button's Tag property. Before the first click it is unset and
    // reads as 0, which matches the folded strip built by CriarPaginaProdutos.
    const bool abrir = imagemConfigProdutos->property("Tag").toInt() == 0;
    imagemConfigProdutos->setProperty("Tag", abrir ? 1 : 0);
    painelConfigProdutos->setFixedHeight(abrir ? AlturaConfigProdutos : 0);
    labelImagemConfigProdutos->setText(abrir ? QStringLiteral("Fechar configuração") : QStringLiteral("Configurar exibição de produtos"));
}

void TF_MENU::OPCINATIVOSClick()
{
    // The choice is stored first, then the lists are loaded again so that they match the new
    // setting.
    TSalvaDefinicaoComponentes::Salvar(*this, QStringLiteral("OPCINATIVOS"),
                                       OPCINATIVOS->isChecked() ? QStringLiteral("True") : QStringLiteral("False"),
                                       TTipoDefinicoes::tdBoolean);
    PesquisaPadraoProdutos(true);
    CarregarProdutosPromocao(true);
    CarregarSimilares(true);
}

void TF_MENU::CheckBoxRedimensionarColunasClick()
{
    // Resizing starts here but is not ended by the checkbox, which stays disabled until
    // EncerrarEdicaoColunas; saving or cancelling is the way out. Both grid frames must exist by
    // now.
    if (!CheckBoxRedimensionarColunas->isChecked()) return;
    FGridProdutos->AtivarRedimensionamentoGrid();
    FGridSimilares->AtivarRedimensionamentoGrid();
    CheckBoxRedimensionarColunas->setEnabled(false);
    botaoSalvarColunas->show();
    // The second button reads Restaurar when the columns already carry a customised layout, and
    // Cancelar when they do not.
    botaoCancelarEdicaoColunas->setText(FGridProdutos->ColunasProdutoCustomizadas() ? QStringLiteral("Restaurar")
                                                                                     : QStringLiteral("Cancelar"));
    botaoCancelarEdicaoColunas->show();
}

void TF_MENU::botaoSalvarColunasClick()
{
    // The destructor ends the editing on the way out, even if saving one of the grids throws;
    // otherwise the checkbox would stay disabled with the buttons in view.
    struct TEncerra {
        TF_MENU *m;
        ~TEncerra() { m->EncerrarEdicaoColunas(); }
    } encerra{this};
    FGridProdutos->SalvarColunas();
    FGridSimilares->SalvarColunas();
}

void TF_MENU::botaoCancelarEdicaoColunasClick()
{
    FGridProdutos->DesativarRedimensionamentoGrid();
    FGridSimilares->DesativarRedimensionamentoGrid();
    AjustarVisibilidadePorTipoUsuario();
    EncerrarEdicaoColunas();
}

void TF_MENU::EncerrarEdicaoColunas()
{
    // Puts the controls back to their resting state and leaves the grids alone; the callers have
    // saved, cancelled or replaced them. The checkbox handler listens to clicked, which setChecked
    // does not emit.
    CheckBoxRedimensionarColunas->setEnabled(true);
    CheckBoxRedimensionarColunas->setChecked(false);
    botaoSalvarColunas->hide();
    botaoCancelarEdicaoColunas->hide();
}

// ---- similar products ----

void TF_MENU::FiltrarSimilares()
{
    // Both lists must be open and the product list must have a row, or the filter stays as it was.
    // Product 1234 gives PROCODIGO = 1234, matched against the links loaded by CarregarSimilares.
    TDataSet *s = PROCS();
    TDataSet *p = PRO();
    if (!s || !p || p->IsEmpty()) return;
    s->SetFilter(QStringLiteral("PROCODIGO = %1").arg(p->FieldByName(QStringLiteral("CODIGO")).AsInteger()));
    s->SetFiltered(true);
}

void TF_MENU::CategoryPanelSIMILARExpand()
{
    // The height of the group is fixed by hand in both directions: header plus 130 when open,
    // header alone when folded, which gives the room back to the product grid.
    painelSimilares->show();
    CategoryPanelGroup1->setFixedHeight(CategoryPanelSIMILARCabecalho->height() + AlturaSimilaresAberto);
    if (PRO() && !PRO()->IsEmpty()) FiltrarSimilares();
}

void TF_MENU::CategoryPanelSIMILARCollapse()
{
    painelSimilares->hide();
    CategoryPanelGroup1->setFixedHeight(CategoryPanelSIMILARCabecalho->height());
}

void TF_MENU::AbrirSimilar()
{
    TDataSet *s = PROCS();
    if (!s || s->IsEmpty()) return;
    // Read before anything moves: once the product list changes row, the similar list is filtered
    // for another product and this row may be gone.
    const QString fab = Texto(*s, "PRO_FAB");
    if (!OPCINATIVOS->isChecked() && Texto(*s, "STATUS_PRODUTO") == QStringLiteral("INATIVO")) {
        if (Ui::Messages().Show({Ui::mtConfirmation, QStringLiteral("Item inativo"),
                                 QStringLiteral("Este item similar está inativo. Deseja listar todos os itens inativos?"),
                                 Ui::mbYesNo, Ui::mbYes}) != Ui::mrYes)
            return;
        OPCINATIVOS->setChecked(true);
    }
    PageControlPesquisaProdutos->setCurrentWidget(TabSheetPesquisa);
    if (TDataSet *p = PRO()) {
        // FindNearest searches by the sort fields, so the list must be in PRO_FAB order before it
        // is called with a factory code.
        p->SetIndexFieldNames(QStringLiteral("PRO_FAB"));
        FEditProLocaliza1->setText(fab);
        p->FindNearest({fab});
    }
    FocarGradeProdutos();
}

// ---- OEM and alternator codes, promotions, launches ----

void TF_MENU::FiltrarCodigos(TDataSet *ds, QLabel *aLabel)
{
    // The label names the current product even when the code list is closed. With no product the
    // filter asks for code 0, so the codes of an earlier one do not stay. The value goes in
    // quoted: product 1234 gives PROCODIGO = '1234'.
    TDataSet *p = PRO();
    if (!p) return;
    aLabel->setText(p->IsEmpty() ? QString() : Texto(*p, "PRO_FAB"));
    if (!ds) return;
    ds->SetFilter(QStringLiteral("PROCODIGO = ") + Rtl::QuotedStr(p->IsEmpty() ? QStringLiteral("0") : Texto(*p, "CODIGO")));
    ds->SetFiltered(true);
}

void TF_MENU::TabSheetPROMOCAOShow() { DBGridPRODUTOSPROMOCAO->setFocus(); }

void TF_MENU::TabSheetLACAMENTOSEnter()
{
    // The grid lets go of the dataset before the engine is replaced, since the assignment may free
    // the old engine and leave the grid with a dead pointer. A new query on each visit keeps the
    // 60-day window up to date.
    DBGridPRODUTOSLACAMENTOS->SetDataSet(nullptr);
    FQueryLancamentos = TQueryEngine::New(FSessao->RepositorioLocal());
    FQueryLancamentos->Reset().Add(QStringLiteral("SELECT * FROM PRO WHERE  PRO.PRO_DTC >= CURRENT_DATE - 60")).Open();
    FQueryLancamentos->DataSet().SetIndexFieldNames(QStringLiteral("PRO_MAR;PRO_FAB"));
    DBGridPRODUTOSLACAMENTOS->SetDataSet(&FQueryLancamentos->DataSet());
}

// ---- keys and clicks ----

void TF_MENU::AdicionarProdutoAtual(TDataSet &ds)
{
    // Sends the current product to the open return request when the page was called from there,
    // and to the order otherwise. CODIGO is what both take, not the factory code. With no returns
    // frame the request adds nothing.
    if (!ds.Active() || ds.IsEmpty()) return;
    const int codigo = ds.FieldByName(QStringLiteral("CODIGO")).AsInteger();
    if (FOrigemChamadaProduto == TOrigemChamadaProduto::SolicitacaoDevolucao) {
        if (TFrameDevolucao *f = FrameDevolucao()) f->AdicionarProdutoADevolucao(codigo);
        return;
    }
    AdicionarProdutoAoPedido(codigo);
}

bool TF_MENU::TeclaCatalogo(QObject *o, QEvent *e)
{
    // Gathers the mouse, focus and key events of the catalogue widgets. The result says whether
    // the event was used up here; false leaves it to the widget, which is why the arrow keys still
    // move the grid.
    bool usada = false;
    Ui::Guarded([&] {
        const QEvent::Type tipo = e->type();
        if (tipo == QEvent::MouseButtonRelease) {
            if (o == labelImagemConfigProdutos) imagemConfigProdutosClick();
            if (o == Image2) Image2Click();
            return;
        }
        if (tipo == QEvent::MouseButtonDblClick) {
            if (o == FEDITAPLICACAO->viewport()) {
                EDITAPLICACAODblClick();
                usada = true;
            } else if (FGridSimilares && o == FGridSimilares->DBGrid()->viewport()) {
                AbrirSimilar();
                usada = true;
            }
            return;
        }
        if (tipo == QEvent::FocusOut && o == ComboBoxOpcPesq) {
            ValidaComboBox(ComboBoxOpcPesq, true);
            return;
        }
        if (tipo != QEvent::KeyPress && tipo != QEvent::KeyRelease) return;
        // The cast holds because everything but key presses and releases has returned by this
        // line.
        auto *k = static_cast<QKeyEvent *>(e);
        const int tecla = k->key();
        const bool pressionou = tipo == QEvent::KeyPress;
        const bool ctrl = k->modifiers().testFlag(Qt::ControlModifier);
        // The product grid is the one widget whose key releases matter, so it is handled before
        // releases are dropped below.
        if (FGridProdutos && o == FGridProdutos->DBGrid()) {
            const bool seta = tecla == Qt::Key_PageUp || tecla == Qt::Key_PageDown || tecla == Qt::Key_Up || tecla == Qt::Key_Down;
            if (!pressionou) {
                // Auto-repeat sends releases too: only the real one ends the key being held.
                if (seta && !k->isAutoRepeat()) {
                    FTeclaPressionada = false;
                    ExibirDadosProduto();
                }
            } else if (seta) {
                // From now on ExibirDadosProduto returns at once, even when the timer fires, until
                // the key is released.
                FTeclaPressionada = true;
            } else if (tecla == Qt::Key_Escape) {
                FEditProLocaliza1->setFocus();
                usada = true;
            } else if (TeclaEnter(tecla)) {
                usada = true;
                AdicionarProdutoAtual(FQueryProdutos->DataSet());
            }
            return;
        }
        if (!pressionou) return;
        const bool voltar = tecla == Qt::Key_Escape;
        if (FGridSimilares && o == FGridSimilares->DBGrid()) {
            if (TeclaEnter(tecla)) {
                usada = true;
                AbrirSimilar();
            } else if (voltar) {
                usada = true;
                PageControlPesquisaProdutos->setCurrentWidget(TabSheetPesquisa);
                FEditProLocaliza1->setFocus();
            } else {
                // Ctrl+Delete, the usual row-delete key of a data grid, is swallowed so that it
                // does not reach the grid. The code grids below do the same.
                usada = ctrl && tecla == Qt::Key_Delete;
            }
        } else if (o == DBGRIDPROCO || o == DBGridAlternador) {
            if (voltar) {
                usada = true;
                PageControlPesquisaProdutos->setCurrentWidget(TabSheetPesquisa);
                FEditProLocaliza1->setFocus();
            } else {
                usada = ctrl && tecla == Qt::Key_Delete;
            }
        } else if (o == DBGridPRODUTOSPROMOCAO && TeclaEnter(tecla)) {
            usada = true;
            // A promotion goes straight to the order, whichever page the products were called
            // from.
            if (TDataSet *ds = ProdutosPromocao(); ds && !ds->IsEmpty())
                AdicionarProdutoAoPedido(ds->FieldByName(QStringLiteral("CODIGO")).AsInteger());
        } else if (o == FEditProLocaliza1 && TeclaEnter(tecla)) {
            usada = true;
            EditProLocaliza1Enter();
        } else if (o == FEditPesquisaAplicacao && TeclaEnter(tecla)) {
            usada = true;
            EditPesquisaAplicacaoEnter();
        } else if (o == FEDITAPLICACAO && (ctrl || tecla == Qt::Key_Control)) {
            // The application text may not be copied.
            usada = true;
            // Ctrl alone is enough to get here, before a C can follow. The focus leaves the text
            // first, so that later keys go to the product grid.
            FocarGradeProdutos();
            Ui::ShowMessage(QStringLiteral("Não é permitido copiar"));
        }
    });
    return usada;
}
