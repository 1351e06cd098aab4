// The orders page of the main window: the list with its filters and colours, the selected order and
// its items, and the order operations in the order the window calls them.
#include "U_MENU.h"

#include "DBCtrlGrid.h"
#include "EditVyr.h"
#include "Infra.QueryEngine.h"
#include "Rtl.Exception.h"
#include "Rtl.SysUtils.h"
#include "Tarvondo.AtualizacaoPedido.h"
#include "Tarvondo.Caminhos.h"
#include "Tarvondo.EnvioDoPedido.h"
#include "Tarvondo.Exceptions.h"
#include "Tarvondo.FrameTotalPedido.h"
#include "Tarvondo.Pedido.Falhas.h"
#include "Tarvondo.PedidoDeVenda.UseCases.h"
#include "Tarvondo.RequisicaoBackend.h"
#include "Tarvondo.Sessao.h"
#include "Ui.Controls.h"
#include "Ui.Figuras.h"
#include "Ui.Messages.h"

#include "Http.Request.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

#include <limits>

namespace Menu {

// Builds the order query as separate lines; they carry no separators of their own in places, so
// the caller has to join them with a break, as CarregarPedidos does through Add. The two dates go
// in as they come, without quoting, and must already be SQL literals or the word NULL. With no
// period, the pending filter and aCompleto true, the conditions are CONTROLE IS NOT NULL and
// PED_DATENV IS NULL, newest number first.
QStringList SqlPedidos(const QString &aDataIni, const QString &aDataFin, TFiltroPedidos aFiltro, bool aCompleto)
{
    QStringList s = {QStringLiteral("SELECT PED.*, "), QStringLiteral("TPP.DESCRICAO AS TPPDESCRICAO"),
                     QStringLiteral("FROM PED "), QStringLiteral("LEFT OUTER JOIN TPP ON (TPP.CODIGO = PED.PED_P01 )"),
                     QStringLiteral("WHERE PED.CONTROLE IS NOT NULL")};
    // A period needs both ends: an open end would compare with NULL and hide every order.
    const QString nulo = QStringLiteral("NULL");
    if (!aDataIni.isEmpty() && aDataIni != nulo && !aDataFin.isEmpty() && aDataFin != nulo)
        s << QStringLiteral("AND PED.PED_DAT BETWEEN ") + aDataIni + QStringLiteral(" AND ") + aDataFin;
    if (aFiltro == TFiltroPedidos::Pendentes) s << QStringLiteral("AND PED.PED_DATENV IS NULL");
    if (aFiltro == TFiltroPedidos::Enviados) s << QStringLiteral("AND PED.PED_DATENV IS NOT NULL");
    s << QStringLiteral("ORDER BY PED_NUM DESC");
    // ROWS 0 asks for the same columns and no rows, so the query can be opened and its fields used
    // without reading the orders.
    if (!aCompleto) s << QStringLiteral("ROWS 0");
    return s;
}

// Turns the typed text into a dataset filter, or into an empty string when it is blank, which the
// caller takes as filter off. Trim serves the blank test only: spaces typed around a name stay in
// the pattern. SILVA gives PED_CLIN LIKE '%SILVA%', so the text is found anywhere in the name.
QString FiltroCliente(const QString &aTexto)
{
    if (Rtl::Trim(aTexto).isEmpty()) return {};
    return QStringLiteral("PED_CLIN LIKE ") + Rtl::QuotedStr(QStringLiteral("%") + aTexto + QStringLiteral("%"));
}

// Picks the colours of the order number, and the order of the tests matters: first an order not
// yet sent, then one sent but still without a control number, and last the status. A status on
// none of these paths returns the default value, which the painter checks through Muda before it
// touches the label.
TCoresPedido CoresPedido(TDateTime aDataEnvio, const QString &aStatus, int aProtocolo, int aMvsControle)
{
    auto cores = [](TColor fundo, TColor fonte) { return TCoresPedido{true, fundo, fonte}; };
    // A missing dispatch date arrives as 0 from DataCampo, so zero or less means not sent. Such an
    // order is white with black text whatever its status, except ErroProcessamento, which gives
    // maroon with white text.
    if (aDataEnvio <= 0)
        return aStatus == QStringLiteral("ErroProcessamento") ? cores(clMaroon, clWhite) : cores(clWhite, clBlack);
    // Protocol 12 with control number 0 is black even if the stored status says Criado, because
    // this test comes before the table. Once the control number is set, the status decides.
    if (aProtocolo > 0 && aMvsControle == 0) return cores(clBlack, clWhite);
    // The match is exact, upper and lower case included. The status legend built in
    // CriarPaginaPedidos repeats these colours by value, so a colour changed here has to be
    // changed there too.
    static const std::vector<std::tuple<const char *, TColor, TColor>> porStatus = {
        {"Criado", clAqua, clBlack},      {"EmAnalise", clRed, clWhite},   {"EmSeparacao", 16744576, clWhite},
        {"Conferido", 30444, clWhite},    {"Efetivado", clLime, clBlack},  {"Faturado", clBlue, clWhite},
        {"Cancelado", clYellow, clBlack}};
    for (const auto &[status, fundo, fonte] : porStatus)
        if (aStatus == QLatin1String(status)) return cores(fundo, fonte);
    return {};
}

}  // namespace Menu

namespace {

constexpr int LarguraAcao = 60;    // one action of an order row: its button and its caption
// Used both by the row's design and by its painter: no action starts left of this place in a wide
// row, and it also enters the width below which the row changes to its narrow layout.
constexpr int InicioAcoes = 362;   // the actions' leftmost place, right of the dispatch date
constexpr int LarguraItens = 530;  // the item rows, their widest caption included
constexpr int TopoCorpo = 110;     // below the filters
constexpr int AlturaLegenda = 20;
constexpr TColor CorDataEnvio = 0x505050;  // a grey that reads on white (clGray does not)

// Creates a label with a fixed height of 16 and gives it an object name. The names matter: the
// paint handlers look the labels up by them through Filho, so a label renamed here must be renamed
// there as well.
QLabel *Rotulo(QWidget *p, const char *nome, const QString &texto, int left, int top, int width = 90)
{
    auto *l = Ui::Make<QLabel>(p, QString::fromLatin1(nome), texto);
    Ui::Place(l, left, top, width, 16);
    return l;
}

// One entry of a legend: its colour sample's name (null: "legenda" and its place), its caption's name,
// caption and colour.
struct TEntradaLegenda {
    // These are borrowed pointers, meant for string literals. The names are read as Latin-1 and
    // the caption as UTF-8, because captions carry accents.
    const char *NomeCor, *Nome, *Texto;
    TColor Cor;
};

// Lays a legend's entries on lines no wider than aLargura: on one where they fit, else on as many as
// they need (a 1024 pixels screen). The panel as large as they are; its height.
int ArrumarLegenda(QWidget *aPainel, int aLargura)
{
    // The direct children are read as pairs, sample then caption, which is the order in which
    // Legenda creates them. Any other direct child added to the panel would shift the pairs and
    // separate captions from their colours.
    const QList<QWidget *> filhos = aPainel->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    int left = 0, top = 0, largura = 0;
    for (qsizetype i = 0; i + 1 < filhos.size(); i += 2) {
        QWidget *cor = filhos[i], *rotulo = filhos[i + 1];
        // The test on left keeps an entry wider than the whole line on its own line instead of
        // leaving an empty one before it. With 200 pixels and captions of 100, the first entry
        // moves left to 125; the second would end at 240, so it starts a new line at top 20 and
        // the height returned is 40.
        if (left > 0 && left + 15 + rotulo->width() > aLargura) {
            left = 0;
            top += AlturaLegenda;
        }
        cor->move(left, top + 3);
        rotulo->move(left + 15, top + 2);
        left += 15 + rotulo->width() + 10;
        largura = std::max(largura, left);
    }
    aPainel->resize(largura, top + AlturaLegenda);
    return top + AlturaLegenda;
}

// A legend: each colour as a small sample with its caption beside it, on one line.
void Legenda(QWidget *aPainel, const std::vector<TEntradaLegenda> &aEntradas)
{
    int left = 0;
    for (const TEntradaLegenda &e : aEntradas) {
        // An entry without a sample name is named after its left position. That position grows
        // with each entry, so the names within one legend differ.
        const QString nomeCor = e.NomeCor ? QString::fromLatin1(e.NomeCor) : QStringLiteral("legenda%1").arg(left);
        Ui::Place(Ui::Panel(aPainel, nomeCor, Rtl::ColorToQColor(e.Cor)), left, 3, 12, 12);
        QLabel *l = Rotulo(aPainel, e.Nome, QString::fromUtf8(e.Texto), left + 15, 2);
        // The caption takes the width of its text here, and ArrumarLegenda later spaces the
        // entries by that width. Without this, each caption would keep the default 90 pixels of
        // Rotulo.
        l->adjustSize();
        left += 15 + l->width() + 10;
    }
    // With no practical limit on the width everything stays on one line; the call is made for its
    // other effect, sizing the panel to its entries. AjustarPaginaPedidos arranges the status
    // legend again with the real width.
    ArrumarLegenda(aPainel, std::numeric_limits<int>::max());
}

// Searches the whole tree below p, so the action buttons are found from the row panel although
// they sit inside GridPanelAcoesPedido. An unknown name or a different type gives null, and the
// callers mostly use the result directly, so the names and types must match the panel's design.
template <class T>
T *Filho(QWidget &p, const char *nome)
{
    return p.findChild<T *>(QString::fromLatin1(nome));
}

// Gives 0 both for a NULL and for a column the dataset does not have. The callers rely on that: a
// date above 0 means the event has happened.
TDateTime DataCampo(TDataSet &ds, const char *nome)
{
    TField *f = ds.FindField(QString::fromLatin1(nome));
    return f && !f->IsNull() ? f->AsDateTime() : 0;
}
// The same rule as DataCampo for whole numbers: NULL and an absent column become 0, which the
// callers read as no protocol, no control number or no original order.
int InteiroCampo(TDataSet &ds, const char *nome)
{
    TField *f = ds.FindField(QString::fromLatin1(nome));
    return f && !f->IsNull() ? f->AsInteger() : 0;
}

// Runs the restore at the end of the scope, also when a failure leaves it.
template <class F>
struct TAoSair {
    F f;
    // The guard has to be a named local: an unnamed temporary would run f at the end of its own
    // statement. Locals are destroyed in reverse order, so whatever f captures by reference must
    // be declared before the guard.
    ~TAoSair() { f(); }
};
// The struct is an aggregate with no constructor to deduce F from; this guide lets a lambda be
// given without naming its type.
template <class F>
TAoSair(F) -> TAoSair<F>;

}  // namespace

// Builds the controls, then connects their signals, then installs the event filter. The item grid
// is bound to FDataSetItensPedidos here, whereas the order grid gets its dataset at the first
// CarregarPedidos. Places given here for the body, the grids and the legends are starting values
// that AjustarPaginaPedidos replaces on resize.
void TF_MENU::CriarPaginaPedidos()
{
    QWidget *p = GuiaPedidosRegistrados;
    LabelPedidos = Ui::Make<QLabel>(p, QStringLiteral("LabelPedidos"));
    Ui::Place(LabelPedidos, 8, 4, 600, 24);
    BotaoAtualizarStatusPedido = Ui::Make<QPushButton>(p, QStringLiteral("BotaoAtualizarStatusPedido"), QStringLiteral("&Atualizar pedidos"));
    Ui::Place(BotaoAtualizarStatusPedido, 620, 4, 130, 25);
    // Stays hidden until FiltroPedidosClick shows it, for the sent orders and a list that is not
    // empty.
    BotaoAtualizarStatusPedido->hide();
    botaoNovoPedido = Ui::Make<QPushButton>(p, QStringLiteral("botaoNovoPedido"), QStringLiteral("Novo pedido"));
    Ui::Place(botaoNovoPedido, 760, 4, 110, 25);
    rbPedidosPendentes = Ui::Make<QRadioButton>(p, QStringLiteral("rbPedidosPendentes"), QStringLiteral("Não enviados"));
    Ui::Place(rbPedidosPendentes, 8, 34, 110, 20);
    rbPedidosPendentes->setChecked(true);
    rbPedidosEnviados = Ui::Make<QRadioButton>(p, QStringLiteral("rbPedidosEnviados"), QStringLiteral("Enviados"));
    Ui::Place(rbPedidosEnviados, 120, 34, 90, 20);
    rbTodosPedidos = Ui::Make<QRadioButton>(p, QStringLiteral("rbTodosPedidos"), QStringLiteral("Todos"));
    Ui::Place(rbTodosPedidos, 212, 34, 70, 20);
    Rotulo(p, "labelDataIni", QStringLiteral("Data inicial"), 290, 36, 70);
    EditDataIni = Ui::Make<TEditVyr>(p, QStringLiteral("EditDataIni"));
    EditDataIni->SetTipoCampo(tcDate);
    Ui::Place(EditDataIni, 362, 32, 90, 24);
    Rotulo(p, "labelDataFin", QStringLiteral("Data final"), 460, 36, 60);
    EditDataFin = Ui::Make<TEditVyr>(p, QStringLiteral("EditDataFin"));
    EditDataFin->SetTipoCampo(tcDate);
    Ui::Place(EditDataFin, 522, 32, 90, 24);
    botaoPesquisarPedidos = Ui::Make<QPushButton>(p, QStringLiteral("botaoPesquisarPedidos"), QStringLiteral("Filtrar"));
    Ui::Place(botaoPesquisarPedidos, 620, 32, 80, 25);
    Rotulo(p, "labelPesCliente", QStringLiteral("F3 - Pesquisa pelo nome cliente"), 8, 62, 220);
    EDITPESCLIENTE = Ui::Make<QLineEdit>(p, QStringLiteral("EDITPESCLIENTE"));
    Ui::Place(EDITPESCLIENTE, 8, 80, 300, 24);
    botaoImprimirPedido = Ui::Make<QPushButton>(p, QStringLiteral("botaoImprimirPedido"), QStringLiteral("Imprimir &pedido"));
    Ui::Place(botaoImprimirPedido, 320, 80, 120, 25);

    // Shares its place with painelCorpoPedidos; CarregarPedidos shows one of the two and hides the
    // other, depending on whether the query returned orders.
    labelPedidosNaoEncontrados = Ui::Make<QLabel>(
        p, QStringLiteral("labelPedidosNaoEncontrados"),
        QStringLiteral("Ops...  :(\r\nNão foram encontrados pedidos com os critérios de pesquisa informados"));
    labelPedidosNaoEncontrados->setAlignment(Qt::AlignCenter);
    Ui::Place(labelPedidosNaoEncontrados, 8, 110, 900, 500);
    labelPedidosNaoEncontrados->hide();

    painelCorpoPedidos = Ui::Make<QWidget>(p, QStringLiteral("painelCorpoPedidos"));
    Ui::Place(painelCorpoPedidos, 8, 110, 1000, 540);
    auto *corpo = new QHBoxLayout(painelCorpoPedidos);
    corpo->setContentsMargins(0, 0, 0, 0);
    DBCtrlGridPedidos = Ui::Make<TDBCtrlGrid>(painelCorpoPedidos, QStringLiteral("DBCtrlGridPedidos"));
    DBCtrlGridPedidos->SetPanelHeight(65);
    DBCtrlGridPedidos->SetColor(clWhite);
    // Creates the widgets of a row panel without data. DBCtrlGridPedidosPaintPanel fills them in,
    // finds them by name, and moves the actions and the customer line to suit the row's width.
    DBCtrlGridPedidos->SetDesenhoPainel([this](QWidget &painel) {
        auto *num = Rotulo(&painel, "PED_NUMDBText", {}, 4, 4, 70);
        num->setAutoFillBackground(true);
        // A QLabel has no clicked signal, so the click is caught by the window's event filter:
        // TeclaPedidos recognises the label by its object name and shows the status message.
        num->installEventFilter(this);
        Rotulo(&painel, "labelPedOriginal", QStringLiteral("Ped. original"), 80, 4, 80);
        Rotulo(&painel, "PED_ACRESDBText", {}, 160, 4, 60);
        Rotulo(&painel, "labelData", QStringLiteral("Data "), 4, 24, 40);
        Rotulo(&painel, "PED_DATDBText", {}, 44, 24, 80);
        Rotulo(&painel, "labelTipo", QStringLiteral("Tipo"), 130, 24, 30);
        Rotulo(&painel, "PED_TIPDBText", {}, 162, 24, 40);
        Rotulo(&painel, "labelDataEnvio", QStringLiteral("Data envio"), 210, 24, 110);
        Rotulo(&painel, "PED_DATENVDBText", {}, 320, 24, 136);
        Rotulo(&painel, "labelCliente", QStringLiteral("Cliente"), 4, 44, 50);
        Rotulo(&painel, "PED_CLINDBText", {}, 56, 44, 300);
        auto *acoes = Ui::Make<QWidget>(&painel, QStringLiteral("GridPanelAcoesPedido"));
        Ui::Place(acoes, InicioAcoes, 5, 3 * LarguraAcao, 50);
        // Creates one action button that runs a method of the window inside Ui::Guarded. The
        // method pointer is captured by value because the click comes long after this helper's
        // parameters are gone. The creation order, send, edit, refresh, is also the order from
        // left to right that the painter keeps.
        auto botao = [&](const char *nome, const char *dica, const char *legenda, const char *icone, int left, auto clique) {
            auto *b = Ui::Make<QToolButton>(acoes, QString::fromLatin1(nome));
            b->setToolTip(QString::fromUtf8(dica));
            b->setAutoRaise(true);
            Ui::Place(b, left, 0, LarguraAcao, 50);
            Ui::Figura(b, QString::fromLatin1(icone), QString::fromUtf8(legenda), QSize(24, 24));
            connect(b, &QToolButton::clicked, this, [this, clique] { Ui::Guarded([this, clique] { (this->*clique)(); }); });
        };
        botao("ImageEnviarPedido", "Enviar pedido", "Enviar", "document-send", 0, &TF_MENU::EnviarPedidoSelecionado);
        botao("ImageEditarPedido", "Editar pedido", "Editar", "document-edit", LarguraAcao, &TF_MENU::EditarPedido);
        botao("ImageAtualizarPedido", "Atualizar pedido", "Atualizar", "view-refresh", 2 * LarguraAcao,
              &TF_MENU::ImageAtualizarPedidoClick);
        auto *selecionar = Ui::Make<QPushButton>(&painel, QStringLiteral("labelSelecionarPedido"), QStringLiteral("Selecionar pedido"));
        selecionar->setFlat(true);
        Ui::Place(selecionar, InicioAcoes, 5, 140, 24);
        connect(selecionar, &QPushButton::clicked, this, [this] {
            // The number is read from the dataset's current record, not from the texts of the
            // panel that holds the button.
            Ui::Guarded([this] { SelecionarPedidoParaItens(InteiroCampo(FQueryPedidos->DataSet(), "PED_NUM")); });
        });
    });
    DBCtrlGridPedidos->SetOnPaintPanel([this](TDBCtrlGrid &, int i, QWidget &painel) { DBCtrlGridPedidosPaintPanel(i, painel); });
    corpo->addWidget(DBCtrlGridPedidos, 1);

    auto *itens = Ui::Make<QWidget>(painelCorpoPedidos, QStringLiteral("painelItensPedido"));
    // The item rows need their width; the orders take what the window has beyond it.
    itens->setMinimumWidth(LarguraItens);
    corpo->addWidget(itens, 1);
    Rotulo(itens, "labelPesProduto", QStringLiteral("F4 - Pesquisa item no pedido"), 4, 0, 200);
    EDITPESPRODUTO = Ui::Make<QLineEdit>(itens, QStringLiteral("EDITPESPRODUTO"));
    Ui::Place(EDITPESPRODUTO, 4, 18, 200, 24);
    botaoAddItens = Ui::Make<QPushButton>(itens, QStringLiteral("botaoAddItens"), QStringLiteral("Adicionar itens"));
    Ui::Place(botaoAddItens, 212, 18, 110, 25);
    DBCtrlGridItens = Ui::Make<TDBCtrlGrid>(itens, QStringLiteral("DBCtrlGridItens"));
    DBCtrlGridItens->SetPanelHeight(54);
    DBCtrlGridItens->SetColor(clWhite);
    // Room for seven rows of 54 pixels and 6 more, 384 in all, until the first resize sets the
    // real height.
    Ui::Place(DBCtrlGridItens, 4, 48, 480, 7 * 54 + 6);
    DBCtrlGridItens->SetDesenhoPainel([](QWidget &painel) {
        Rotulo(&painel, "labelCodigo", QStringLiteral("Cód. Quva"), 4, 2, 70);
        Rotulo(&painel, "PROCODIGODBText", {}, 4, 18, 70);
        // A maker's code takes up to 20 characters.
        Rotulo(&painel, "labelFabricante", QStringLiteral("Cód. fabricante"), 78, 2, 160);
        Rotulo(&painel, "PED_FABDBText", {}, 78, 18, 160);
        Rotulo(&painel, "labelQuantidade", QStringLiteral("Quantidade"), 242, 2, 70);
        Rotulo(&painel, "PED_QTDDBText", {}, 242, 18, 70);
        Rotulo(&painel, "labelUnitario", QStringLiteral("Valor unitário"), 316, 2, 90);
        Rotulo(&painel, "PED_PDIDBText", {}, 316, 18, 90);
        Rotulo(&painel, "labelAtendida", QStringLiteral("Qtde. atendida"), 410, 2, 90);
        Rotulo(&painel, "QTDE_ATENDIDADBText", {}, 410, 18, 90);
        Rotulo(&painel, "labelReserva", QStringLiteral("Qtde. reserva"), 4, 34, 86);
        // The fill has to be switched on here because DBCtrlGridItensPaintPanel shows a reserve
        // through the label's background colour.
        Rotulo(&painel, "QTDE_RESERVA_GERALDBText", {}, 92, 34, 60)->setAutoFillBackground(true);
        Rotulo(&painel, "labelIncluido", QStringLiteral("Incluido"), 158, 34, 56);
        Rotulo(&painel, "STATUS_ADICIONADODBText", {}, 216, 34, 60)->setAutoFillBackground(true);
    });
    DBCtrlGridItens->SetOnPaintPanel([this](TDBCtrlGrid &, int i, QWidget &painel) { DBCtrlGridItensPaintPanel(i, painel); });
    DBCtrlGridItens->SetDataSet(FDataSetItensPedidos.get());
    // Parented to the item panel, which therefore deletes it. The page keeps no member for it:
    // CarregarItensPedido and AjustarPaginaPedidos find it by this object name.
    Ui::Place(new TFrameTotalPedido(itens), 4, 440, 321, 41)->setObjectName(QStringLiteral("FrameTotalPedido1"));
    PanelLegendasItens = Ui::Make<QWidget>(itens, QStringLiteral("PanelLegendasItens"));
    Ui::Place(PanelLegendasItens, 4, 494, 480, 20);
    // Captions beside their colour, never on it: black does not read on red.
    Legenda(PanelLegendasItens, {{"legItensReservaCor", "legItensReserva", "Itens com reserva", clMoneyGreen},
                                 {"legOnlineCor", "legOnline", "Estava online", clLime},
                                 {"legOfflineCor", "legOffline", "Estava offline", clRed}});

    // Legend of the statuses.
    auto *legenda = Ui::Make<QWidget>(p, QStringLiteral("painelLegendaStatus"));
    Ui::Place(legenda, 8, 652, 1000, AlturaLegenda);
    std::vector<TEntradaLegenda> status;
    // The captions follow what the colours mean in CoresPedido, not the stored status names: the
    // colour of Criado reads Processado here and that of Conferido reads Embalado. The first,
    // second and last entries stand for cases that are not in the status table.
    for (const auto &[texto, cor] : std::vector<std::pair<const char *, TColor>>{
             {"Aguardando envio", clWhite}, {"Em processamento", clBlack}, {"Processado", clAqua}, {"Análise ", clRed},
             {"Em separação", 16744576}, {"Embalado", 30444}, {"Efetivado", clLime}, {"Faturado", clBlue},
             {"Cancelado", clYellow}, {"Erro no processamento", clMaroon}})
        status.push_back({nullptr, "legendaTexto", texto, cor});
    Legenda(legenda, status);

    // Connected to clicked, which a change made by code does not emit. Places that call setChecked
    // on these buttons, such as BotaoNovoPedidoClick, therefore load the list themselves, and no
    // second load is started.
    connect(rbPedidosPendentes, &QRadioButton::clicked, this, [this] { Ui::Guarded([this] { FiltroPedidosClick(Menu::TFiltroPedidos::Pendentes); }); });
    connect(rbPedidosEnviados, &QRadioButton::clicked, this, [this] { Ui::Guarded([this] { FiltroPedidosClick(Menu::TFiltroPedidos::Enviados); }); });
    connect(rbTodosPedidos, &QRadioButton::clicked, this, [this] { Ui::Guarded([this] { FiltroPedidosClick(Menu::TFiltroPedidos::Todos); }); });
    connect(botaoPesquisarPedidos, &QPushButton::clicked, this, [this] { Ui::Guarded([this] { botaoPesquisarPedidosClick(); }); });
    connect(BotaoAtualizarStatusPedido, &QPushButton::clicked, this, [this] { Ui::Guarded([this] { BotaoAtualizarStatusPedidoClick(); }); });
    connect(botaoNovoPedido, &QPushButton::clicked, this, [this] { Ui::Guarded([this] { BotaoNovoPedidoClick(); }); });
    connect(botaoImprimirPedido, &QPushButton::clicked, this, [this] { Ui::Guarded([this] { botaoImprimirPedidoClick(); }); });
    connect(botaoAddItens, &QPushButton::clicked, this, [this] {
        // Without a selected order the number 0 is passed, which stands for none.
        Ui::Guarded([this] { SelecionarPedidoParaItens(FPedidoSelecionado ? FPedidoSelecionado->IdPedido().NumeroPedido : 0); });
    });
    connect(EDITPESCLIENTE, &QLineEdit::textChanged, this, [this](const QString &t) {
        Ui::Guarded([this, t] {
            // Text can be typed before the first load has created or opened the query. After that
            // the filter works on the rows already read, with no new query for each letter typed.
            if (!FQueryPedidos || !FQueryPedidos->DataSet().Active()) return;
            TDataSet &ds = FQueryPedidos->DataSet();
            const QString filtro = Menu::FiltroCliente(t);
            ds.SetFilter(filtro);
            ds.SetFiltered(!filtro.isEmpty());
        });
    });
    // The editors and grids are watched for their keys, while the page and the item panel are
    // watched for their resize events; TeclaPedidos tells these apart.
    for (QWidget *w : std::initializer_list<QWidget *>{EDITPESCLIENTE, EDITPESPRODUTO, DBCtrlGridPedidos, DBCtrlGridItens,
                                                       GuiaPedidosRegistrados, itens})
        w->installEventFilter(this);
}

// The list, or the label that replaces it, fills the page above the status legend; the item grid
// takes the height of its panel above the totals and the item legend.
void TF_MENU::AjustarPaginaPedidos(QObject *aRedimensionado)
{
    if (aRedimensionado == GuiaPedidosRegistrados) {
        const QSize t = GuiaPedidosRegistrados->size();
        auto *legenda = Filho<QWidget>(*GuiaPedidosRegistrados, "painelLegendaStatus");
        // The legend is arranged first because its height, which depends on how many lines it
        // needs at this width, decides how much is left for the list.
        const int alturaLegenda = ArrumarLegenda(legenda, std::max(0, t.width() - 16));
        // On a page of 1024 by 700 with the legend on one line, the body is 1008 wide and 700 -
        // 110 - 20 - 8 = 562 high. QRect counts its bottom inclusively, here 671, so the legend
        // starts at 677 and ends inside the page. The limits at 0 avoid negative sizes on a very
        // small page.
        const QRect corpo(8, TopoCorpo, std::max(0, t.width() - 16), std::max(0, t.height() - TopoCorpo - alturaLegenda - 8));
        painelCorpoPedidos->setGeometry(corpo);
        labelPedidosNaoEncontrados->setGeometry(corpo);
        legenda->move(8, corpo.bottom() + 6);
        return;
    }
    const int altura = DBCtrlGridItens->parentWidget()->height();
    // The grid starts at 48, and 88 pixels below it hold the totals and the legend. A panel 562
    // high gives a grid of 426, the totals at 480 and the legend at 530. In a low panel the grid
    // still keeps the height of one row plus 6.
    const int grade = std::max(DBCtrlGridItens->PanelHeight() + 6, altura - 48 - 88);
    DBCtrlGridItens->setGeometry(4, 48, DBCtrlGridItens->parentWidget()->width() - 8, grade);
    findChild<TFrameTotalPedido *>(QStringLiteral("FrameTotalPedido1"))->move(4, 48 + grade + 6);
    PanelLegendasItens->move(4, 48 + grade + 56);
}

// Null until the query exists and is open, and otherwise the same dataset object, placed on the
// current order. An open but empty list is not null, so callers have to test IsEmpty as well.
TDataSet *TF_MENU::PED()
{
    return FQueryPedidos && FQueryPedidos->DataSet().Active() ? &FQueryPedidos->DataSet() : nullptr;
}

// Pending is the answer whenever neither of the other two buttons is checked, which agrees with
// the button checked when the page is created.
Menu::TFiltroPedidos TF_MENU::FiltroPedidos() const
{
    if (rbPedidosEnviados->isChecked()) return Menu::TFiltroPedidos::Enviados;
    if (rbTodosPedidos->isChecked()) return Menu::TFiltroPedidos::Todos;
    return Menu::TFiltroPedidos::Pendentes;
}

// Asks the factory again on each call. A caller that wants several steps done by one object keeps
// the result, as EnviarPedidoSelecionado does.
std::shared_ptr<IPedidoDeVendaUseCases> TF_MENU::UseCases()
{
    return TPedidoDeVendaUseCases::New(*FSessao, nullptr, FDep.Relogio);
}

// Runs the query again with the dates and filter now on the page and goes to aNumeroPedido, or
// stays on the first order when it is 0. The selected order is destroyed on the way, so pointers
// and references to it end here; callers copy the order's number before calling. With aCompleto
// false the list opens empty.
void TF_MENU::CarregarPedidos(int aNumeroPedido, bool aCompleto)
{
    CriarConsultas();
    FPedidoSelecionado.reset();
    TDataSet &ds = FQueryPedidos->DataSet();
    FQueryPedidos->Reset();
    for (const QString &linha : Menu::SqlPedidos(EditDataIni->TextBD(), EditDataFin->TextBD(), FiltroPedidos(), aCompleto))
        FQueryPedidos->Add(linha);
    FQueryPedidos->Open();
    // Order 123 is shown as 000123, since the row painter writes the field's DisplayText.
    ds.FieldByName(QStringLiteral("PED_NUM")).SetDisplayFormat(QStringLiteral("000000"));
    // Done once, because reloads reuse the same dataset object. The handler is attached after the
    // first Open, so that first opening does not reach PedidosAfterScroll by itself.
    if (!FPedidosPreparados) {
        FPedidosPreparados = true;
        ds.SetAfterScroll([this](TDataSet &) { PedidosAfterScroll(); });
        DBCtrlGridPedidos->SetDataSet(&ds);
    }
    ds.First();
    // Called directly so that the selected order and the item rows match the new list whatever
    // scroll events came before. On an empty list this clears both, and nothing of the previous
    // order remains.
    PedidosAfterScroll();
    if (ds.IsEmpty()) {
        labelPedidosNaoEncontrados->show();
        painelCorpoPedidos->hide();
        return;
    }
    if (aNumeroPedido > 0) PosicionarPedido(aNumeroPedido);
    painelCorpoPedidos->show();
    labelPedidosNaoEncontrados->hide();
    DBCtrlGridPedidos->Atualizar();
}

// Moves the list to the order with this number; the scroll then loads that order through
// PedidosAfterScroll. A number that is not in the list, for example an order just sent while the
// pending ones are shown, leaves the current row where it is.
void TF_MENU::PosicionarPedido(int aNumero)
{
    FQueryPedidos->DataSet().Locate(QStringLiteral("PED_NUM"), aNumero, TLocateOption::loCaseInsensitive);
}

// Keeps the selected order in step with the list's current row: the old object and its item rows
// go first, then the order is read again by its control and number. If the reading fails or finds
// nothing, the page shows no items rather than those of another order. Each scroll replaces
// FPedidoSelecionado, so a pointer to it does not survive a move in the list.
void TF_MENU::PedidosAfterScroll()
{
    FDataSetItensPedidos->EmptyDataSet();
    FPedidoSelecionado.reset();
    TDataSet &ds = FQueryPedidos->DataSet();
    if (!ds.IsEmpty()) {
        FPedidoSelecionado = UseCases()->ObterPedido(
            TIdPedido{InteiroCampo(ds, "CONTROLE"), InteiroCampo(ds, "PED_NUM")});
        if (FPedidoSelecionado) CarregarItensPedido();
    }
}

// Copies the items of the order object into the dataset the item grid shows, and renews the
// totals. The object is the source and these rows are its picture, so a change to the object's
// items appears after another call, as AdicionarProdutoAoPedido makes after its dialog.
void TF_MENU::CarregarItensPedido()
{
    TDataSet &it = *FDataSetItensPedidos;
    // Keeps the bound controls from following each Append and Post. The guard enables them again
    // on the early return and on a failure too; otherwise the grid would stay frozen.
    it.DisableControls();
    TAoSair fim{[&] { it.EnableControls(); }};
    // Emptied before the test for a selected order, so a call without one leaves an empty grid
    // instead of the old rows.
    it.EmptyDataSet();
    if (!FPedidoSelecionado) return;
    const TIdPedido id = FPedidoSelecionado->IdPedido();
    for (const auto &item : FPedidoSelecionado->Itens()) {
        it.Append();
        it.FieldByName(QStringLiteral("PEDCONTROLE")).SetAsInteger(id.Controle);
        it.FieldByName(QStringLiteral("PED_NUM")).SetAsInteger(id.NumeroPedido);
        it.FieldByName(QStringLiteral("PED_DAT")).SetAsDateTime(item->DataPedido());
        it.FieldByName(QStringLiteral("PROCODIGO")).SetAsInteger(item->IdProduto().Codigo);
        it.FieldByName(QStringLiteral("PED_FAB")).SetAsString(item->IdProduto().CodigoFabrica);
        it.FieldByName(QStringLiteral("PED_QTD")).SetAsFloat(item->Quantidade());
        it.FieldByName(QStringLiteral("PED_PVN")).SetAsFloat(item->PrecoTabela());
        it.FieldByName(QStringLiteral("PED_PDI")).SetAsFloat(item->PrecoUnitario());
        it.FieldByName(QStringLiteral("PED_ACS")).SetAsBoolean(item->AceitaSimilar());
        it.FieldByName(QStringLiteral("PRECOPROMOCIONAL")).SetAsBoolean(item->PrecoPromocional());
        it.FieldByName(QStringLiteral("PRECOCUSTOMIZADO")).SetAsBoolean(item->PrecoCustomizado());
        it.FieldByName(QStringLiteral("QTDE_ATENDIDA")).SetAsFloat(item->QuantidadeAtendida());
        it.FieldByName(QStringLiteral("QTDE_RESERVA_GERAL")).SetAsFloat(item->QuantidadeReservaTotal());
        it.FieldByName(QStringLiteral("STATUS_ADICIONADO")).SetAsString(item->StatusAdicionado());
        it.Post();
    }
    if (auto *totais = findChild<TFrameTotalPedido *>(QStringLiteral("FrameTotalPedido1")))
        totais->MostrarTotais(*FPedidoSelecionado, *FSessao);
    // Appending leaves the dataset on the last item; the user starts at the first.
    it.First();
}

void TF_MENU::AtualizarTituloPedidos()
{
    // While an order is being chosen to receive products, the instruction takes the place of both
    // the filter's name and the minimum value.
    if (FSelecionandoPedido) {
        LabelPedidos->setText(QStringLiteral("Selecione ou abra um novo pedido para acrescentar produtos"));
        return;
    }
    QString titulo;
    switch (FiltroPedidos()) {
    case Menu::TFiltroPedidos::Pendentes: titulo = QStringLiteral("Pedidos pendentes"); break;
    case Menu::TFiltroPedidos::Enviados: titulo = QStringLiteral("Pedidos enviados"); break;
    case Menu::TFiltroPedidos::Todos: titulo = QStringLiteral("Todos os pedidos"); break;
    }
    const double minimo = FSessao->ParametrosTarvondo().ValorMinimoFaturamento();
    // A minimum of 0 or less counts as not set and adds nothing to the title.
    if (minimo > 0) titulo += QStringLiteral(" - Pedido mínimo: R$ ") + Rtl::FormatFloat(QStringLiteral("#,##0.00"), minimo);
    LabelPedidos->setText(titulo);
}

// The title and the query read the filter from the radio buttons, which are already checked when
// clicked arrives; aFiltro serves the refresh button alone. That button is set last because it
// depends on whether the new list has orders.
void TF_MENU::FiltroPedidosClick(Menu::TFiltroPedidos aFiltro)
{
    AtualizarTituloPedidos();
    CarregarPedidos(0);
    BotaoAtualizarStatusPedido->setVisible(aFiltro == Menu::TFiltroPedidos::Enviados && !FQueryPedidos->DataSet().IsEmpty());
}

void TF_MENU::botaoPesquisarPedidosClick()
{
    // SqlPedidos drops a period with one end missing, so a start date alone would list orders of
    // all dates as if it had been applied. With both dates empty the search goes on without a
    // period.
    if (EditDataIni->Date() > 0 && EditDataFin->Date() <= 0) {
        Ui::ShowMessage(QStringLiteral("Favor informar data inicial e final!"));
        EditDataIni->setFocus();
        return;
    }
    CarregarPedidos(0);
}

// The values come from the dataset's current record; aIndice serves just to recognise the current
// row for its text colour. The visibility of the buttons is settled before the layout, because the
// narrow layout gives no room to hidden ones.
void TF_MENU::DBCtrlGridPedidosPaintPanel(int aIndice, QWidget &painel)
{
    TDataSet &ds = FQueryPedidos->DataSet();
    const TDateTime envio = DataCampo(ds, "PED_DATENV");
    const QString status = ds.FieldByName(QStringLiteral("PED_STATUS")).AsString();
    auto *num = Filho<QLabel>(painel, "PED_NUMDBText");
    num->setText(ds.FieldByName(QStringLiteral("PED_NUM")).DisplayText());
    const Menu::TCoresPedido cores =
        Menu::CoresPedido(envio, status, InteiroCampo(ds, "PROTOCOLOENVIO"), InteiroCampo(ds, "MVSCONTROLE"));
    if (cores.Muda) {
        Ui::FillBackground(num, Rtl::ColorToQColor(cores.Fundo));
        Ui::SetTextColor(num, Rtl::ColorToQColor(cores.Fonte));
    }
    // PED_ACRES holds the number of the order this one adds to. At 0 or NULL both the caption and
    // the number are hidden.
    const bool acrescimo = InteiroCampo(ds, "PED_ACRES") > 0;
    Filho<QLabel>(painel, "labelPedOriginal")->setVisible(acrescimo);
    auto *original = Filho<QLabel>(painel, "PED_ACRESDBText");
    original->setVisible(acrescimo);
    original->setText(ds.FieldByName(QStringLiteral("PED_ACRES")).AsString());
    Filho<QLabel>(painel, "PED_DATDBText")->setText(ds.FieldByName(QStringLiteral("PED_DAT")).AsString());
    Filho<QLabel>(painel, "PED_TIPDBText")->setText(ds.FieldByName(QStringLiteral("PED_TIP")).AsString());
    const bool enviado = envio > 0;
    // A sent order can be refreshed, and one not yet sent can be sent or edited, so the two groups
    // are never offered together.
    Filho<QToolButton>(painel, "ImageAtualizarPedido")->setVisible(enviado);
    for (const char *n : {"ImageEnviarPedido", "ImageEditarPedido"}) Filho<QToolButton>(painel, n)->setVisible(!enviado);
    // The actions keep to the row's right end (never over the dates); the customer's name takes its
    // line up to them, or to the end while choosing an order (the link stays above it). A row too
    // narrow for them beside the dates (a 1024 pixels screen) has them on the number's line instead,
    // each picture beside its caption, and the customer's line whole.
    auto *acoes = Filho<QWidget>(painel, "GridPanelAcoesPedido");
    auto *selecionar = Filho<QPushButton>(painel, "labelSelecionarPedido");
    // The limit is 362 + 180 + 4 = 546 pixels. A row of 600 is wide and its actions start at 600 -
    // 180 - 4 = 416; a row of 546 starts them at 362, the leftmost place allowed; a row of 545 is
    // narrow.
    const bool estreito = painel.width() < InicioAcoes + 3 * LarguraAcao + 4;
    int direita = painel.width();
    if (!estreito) {
        direita = std::max(InicioAcoes, painel.width() - 3 * LarguraAcao - 4);
        int left = 0;
        // In a wide row the hidden buttons keep their 60 pixels, so an action has the same place
        // in every wide row. The style is changed only if it is the other of the two caption
        // layouts; a button with another style keeps it.
        for (QToolButton *b : acoes->findChildren<QToolButton *>(Qt::FindDirectChildrenOnly)) {
            if (b->toolButtonStyle() == Qt::ToolButtonTextBesideIcon) b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
            b->setIconSize(QSize(24, 24));
            b->setGeometry(left, 0, LarguraAcao, 50);
            left += LarguraAcao;
        }
        acoes->setGeometry(direita, 5, 3 * LarguraAcao, 50);
        selecionar->setGeometry(direita, 5, 140, 24);
    } else {
        int left = 0, altura = 0;
        for (QToolButton *b : acoes->findChildren<QToolButton *>(Qt::FindDirectChildrenOnly)) {
            if (b->toolButtonStyle() == Qt::ToolButtonTextUnderIcon) b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
            b->setIconSize(QSize(16, 16));
            // Tests isHidden, not isVisible: the latter is also false when a parent is not on
            // screen, and would then drop buttons that belong in the row. The style and icon size
            // are set before this, so they are right for hidden buttons too and for the size hint
            // below.
            if (b->isHidden()) continue;
            const QSize s = b->sizeHint();
            b->setGeometry(left, 0, s.width(), s.height());
            left += s.width();
            altura = std::max(altura, s.height());
        }
        acoes->setGeometry(painel.width() - left - 4, 1, left, altura);
        // Ends 4 pixels from the right edge. Starting at 1 with at most 22 pixels of height, it
        // stops at 23, just above the date line, which starts at 24.
        selecionar->setGeometry(painel.width() - 144, 1, 140, std::min(selecionar->sizeHint().height(), 22));
    }
    auto *cliente = Filho<QLabel>(painel, "PED_CLINDBText");
    // In a wide row of 600 the name starts at 56 and has 416 - 56 - 6 = 354 pixels; while an order
    // is being chosen it has 600 - 56 - 6 = 538. In a narrow row direita is the whole width, since
    // the actions are up on the number's line.
    cliente->resize(std::max(0, (FSelecionandoPedido ? painel.width() : direita) - cliente->x() - 6), cliente->height());
    Ui::SetElidedText(cliente, ds.FieldByName(QStringLiteral("PED_CLIN")).AsString());
    auto *rotuloEnvio = Filho<QLabel>(painel, "labelDataEnvio");
    auto *dataEnvio = Filho<QLabel>(painel, "PED_DATENVDBText");
    // Full width is 136, reached in rows of 460 pixels or more; a row of 440 leaves 116. The lower
    // limit keeps the width from going below zero.
    dataEnvio->resize(std::clamp(painel.width() - dataEnvio->x() - 4, 0, 136), dataEnvio->height());
    rotuloEnvio->setText(enviado ? QStringLiteral("Data envio") : QStringLiteral("Aguardando envio"));
    // Grey and blue do not read on the current row's highlight: there it takes the row's black.
    const bool atual = aIndice == DBCtrlGridPedidos->PanelIndex();
    Ui::SetTextColor(rotuloEnvio, Rtl::ColorToQColor(atual ? clBlack : enviado ? CorDataEnvio : clBlue));
    dataEnvio->setVisible(enviado);
    dataEnvio->setText(enviado ? Rtl::DateTimeToStr(envio) : QString());
    // The actions and the link that picks an order share the same place, so one is shown and the
    // other hidden according to the selection mode.
    Filho<QWidget>(painel, "GridPanelAcoesPedido")->setVisible(!FSelecionandoPedido);
    Filho<QPushButton>(painel, "labelSelecionarPedido")->setVisible(FSelecionandoPedido);
}

// Writes the item's texts first and then decides what this kind of user may see. A client gets
// neither the reserve, the attended quantity nor the online status, and the legend that explains
// them is hidden as well.
void TF_MENU::DBCtrlGridItensPaintPanel(int, QWidget &painel)
{
    TDataSet &it = *FDataSetItensPedidos;
    Filho<QLabel>(painel, "PROCODIGODBText")->setText(it.FieldByName(QStringLiteral("PROCODIGO")).AsString());
    Filho<QLabel>(painel, "PED_FABDBText")->setText(it.FieldByName(QStringLiteral("PED_FAB")).AsString());
    Filho<QLabel>(painel, "PED_QTDDBText")->setText(it.FieldByName(QStringLiteral("PED_QTD")).AsString());
    Filho<QLabel>(painel, "PED_PDIDBText")->setText(
        // Prices carry three decimals: the third shows when there is one.
        Rtl::FormatFloat(QStringLiteral("#,##0.00#"), it.FieldByName(QStringLiteral("PED_PDI")).AsFloat()));
    Filho<QLabel>(painel, "QTDE_ATENDIDADBText")->setText(it.FieldByName(QStringLiteral("QTDE_ATENDIDA")).AsString());
    auto *reserva = Filho<QLabel>(painel, "QTDE_RESERVA_GERALDBText");
    const double qtdReserva = it.FieldByName(QStringLiteral("QTDE_RESERVA_GERAL")).AsFloat();
    reserva->setText(it.FieldByName(QStringLiteral("QTDE_RESERVA_GERAL")).AsString());
    auto *status = Filho<QLabel>(painel, "STATUS_ADICIONADODBText");
    const QString adicionado = it.FieldByName(QStringLiteral("STATUS_ADICIONADO")).AsString();
    status->setText(adicionado);
    if (EhCliente()) {
        for (const char *n : {"labelReserva", "QTDE_RESERVA_GERALDBText", "labelIncluido", "STATUS_ADICIONADODBText",
                              "labelAtendida", "QTDE_ATENDIDADBText"})
            Filho<QLabel>(painel, n)->hide();
        PanelLegendasItens->hide();
        // Leaves before the attended columns are shown again below, which would undo the hiding
        // for a client.
        return;
    }
    PanelLegendasItens->show();
    if (!FPedidoSelecionado) return;
    // The attended quantity is shown once the order has a dispatch date; before that its caption
    // and value are hidden.
    const bool enviado = FPedidoSelecionado->DataEnvio() > 0;
    Filho<QLabel>(painel, "labelAtendida")->setVisible(enviado);
    Filho<QLabel>(painel, "QTDE_ATENDIDADBText")->setVisible(enviado);
    Ui::FillBackground(reserva, Rtl::ColorToQColor(qtdReserva > 0 ? clMoneyGreen : clWhite));
    Ui::SetTextColor(reserva, Rtl::ColorToQColor(clBlack));
    const std::vector<std::pair<const char *, TColor>> cores = {{"Offline", clRed}, {"Online", clLime}, {"", clBlack}};
    // The comparison is exact, and the status colours the text while the background stays white:
    // Offline is red on white. A value that is not in the list leaves the label's colours
    // untouched.
    for (const auto &[valor, cor] : cores)
        if (adicionado == QLatin1String(valor)) {
            Ui::FillBackground(status, Rtl::ColorToQColor(clWhite));
            Ui::SetTextColor(status, Rtl::ColorToQColor(cor));
        }
}

// Reached from TeclaPedidos when the mouse is released on an order number. Nothing opens for an
// order without a status message.
void TF_MENU::PED_NUMDBTextClick()
{
    if (FPedidoSelecionado && !FPedidoSelecionado->MensagemStatus().isEmpty())
        Ui::ShowMessage(FPedidoSelecionado->MensagemStatus());
}

void TF_MENU::EDITPESPRODUTOEnter()
{
    // A code the order does not hold leaves the current item where it was.
    TDataSet &it = *FDataSetItensPedidos;
    if (!it.IsEmpty()) it.Locate(QStringLiteral("PED_FAB"), EDITPESPRODUTO->text(), TLocateOption::loCaseInsensitive);
}

namespace {
// Writes tecla only for a key press; for other events it returns false and leaves the caller's
// value alone.
bool TeclaDe(QEvent *e, int &tecla)
{
    if (e->type() != QEvent::KeyPress) return false;
    tecla = static_cast<QKeyEvent *>(e)->key();
    return true;
}
}  // namespace

void TF_MENU::EntrarModoSelecao()
{
    // The flag comes first because the title and the row painter both read it: the title changes
    // to the instruction and the rows change their actions for the selection link. The focus goes
    // to the grid last, after the message, so that Enter there picks the current order through
    // TeclaPedidos.
    FSelecionandoPedido = true;
    AtivarTabSheeet(TPaginaPrincipal::GuiaPedidosRegistrados);
    AtualizarTituloPedidos();
    DBCtrlGridPedidos->Atualizar();
    Ui::ShowMessage(QStringLiteral("Selecione o pedido que deseja acrescentar produtos."));
    DBCtrlGridPedidos->setFocus();
}

// ---- order operations ----

void TF_MENU::EditarPedido()
{
    // Editing ends once the order is finished or sent, whichever date is set first. The buttons
    // hide it for sent orders alone and Enter in the grid comes here directly, so the test cannot
    // be left to the row painter.
    if (!FPedidoSelecionado || FPedidoSelecionado->DataFinalizacao() > 0 || FPedidoSelecionado->DataEnvio() > 0) return;
    // The dialog works on the selected order itself, not on a copy, and a false result ends the
    // operation without saving.
    if (!FDep.ManutencaoPedido || !FDep.ManutencaoPedido(this, *FSessao, *FPedidoSelecionado)) return;
    // Copied now because the reload below destroys the selected order, and the number is what
    // finds it again in the new list.
    const int numero = FPedidoSelecionado->IdPedido().NumeroPedido;
    if (UseCases()->SalvarPedido(*FPedidoSelecionado)) {
        Ui::Messages().Show({Ui::mtInformation, QStringLiteral("Pedido salvo"), QStringLiteral("Pedido salvo com sucesso.")});
        CarregarPedidos(numero);
    }
}

// Tells the caller to stop, after a warning, when the item grid is empty, which is also the case
// when no order is selected. aPara completes the sentence, so it must be a verb phrase: imprimir
// gives Acrescente itens ao pedido para poder imprimir.
bool TF_MENU::SemItens(const QString &aPara)
{
    if (!FDataSetItensPedidos->IsEmpty()) return false;
    Ui::Messages().Show({Ui::mtWarning, QStringLiteral("Pedido sem itens"),
                         QStringLiteral("Acrescente itens ao pedido para poder %1.").arg(aPara)});
    return true;
}

// Works on a separate object read for the send, so leaving the finishing dialog changes nothing in
// the order the page holds and needs no reload. Once EnviarPedido has been called, each way out
// reloads the list, whether it succeeded, returned false or threw.
void TF_MENU::EnviarPedidoSelecionado()
{
    if (SemItens(QStringLiteral("fazer o envio"))) return;
    if (!FPedidoSelecionado) return;
    auto casos = UseCases();
    const int numero = FPedidoSelecionado->IdPedido().NumeroPedido;
    std::unique_ptr<TPedidoDeVenda> copia = casos->ObterPedidoParaEnvio(FPedidoSelecionado->IdPedido());
    if (!copia || !FDep.FinalizacaoPedido || !FDep.FinalizacaoPedido(this, *FSessao, *copia)) return;
    try {
        if (casos->EnviarPedido(*copia))
            Ui::Messages().Show({Ui::mtInformation, QStringLiteral("Pedido enviado"), QStringLiteral("Pedido enviado com sucesso.")});
        else
            Ui::Messages().Show({Ui::mtError, QStringLiteral("Pedido não enviado"),
                                 QStringLiteral("Não foi possível enviar o pedido.\r\n") + copia->MensagemStatus()});
        CarregarPedidos(numero);
    } catch (const EPedidoGeradoAposAtualizacaoPreco &e) {
        // The send stores the order finished before its checks: the page takes the stored one, or
        // its "Editar" would write the old one back over it.
        CarregarPedidos(numero);
        if (Ui::Messages().Show({Ui::mtConfirmation, QStringLiteral("Atualizar dados"),
                                 e.Message() + QStringLiteral("\r\n") + QStringLiteral("Deseja atualizar os dados agora?"),
                                 Ui::mbYesNo, Ui::mbYes}) == Ui::mrYes)
            AtualizarBancoDeDados(false);
    } catch (...) {
        // Reloads for the same reason as above, then passes the failure on to whoever called.
        CarregarPedidos(numero);
        throw;
    }
}

// The order is identified by the list's current row, not by FPedidoSelecionado. Sent orders are
// refused before the question is asked, and the question's default answer is no. The reload gets 0
// because the deleted number can no longer be found.
void TF_MENU::ExcluirPedidoSelecionado()
{
    TDataSet &ds = FQueryPedidos->DataSet();
    if (ds.IsEmpty()) return;
    if (DataCampo(ds, "PED_DATENV") > 0) {
        Ui::ShowMessage(QStringLiteral("Pedido já enviado, exclusão não permitida"));
        return;
    }
    if (Ui::Messages().Show({Ui::mtConfirmation, QStringLiteral("Confirmação"), QStringLiteral("Confirma a exclusão do pedido?"),
                             Ui::mbYesNo, Ui::mbNo}) != Ui::mrYes)
        return;
    if (UseCases()->ExcluirPedido(TIdPedido{InteiroCampo(ds, "CONTROLE"), InteiroCampo(ds, "PED_NUM")})) CarregarPedidos(0);
}

void TF_MENU::ExcluirItemSelecionado()
{
    TDataSet &ds = FQueryPedidos->DataSet();
    TDataSet &it = *FDataSetItensPedidos;
    if (ds.IsEmpty() || it.IsEmpty()) return;
    // Stricter than deleting a whole order, which looks at the dispatch date alone: a finished
    // order keeps its items too. Sent is tested first, so an order that is both finished and sent
    // gets the message about the dispatch.
    if (DataCampo(ds, "PED_DATENV") > 0) {
        Ui::ShowMessage(QStringLiteral("Pedido já enviado, exclusão de itens não permitida"));
        return;
    }
    if (DataCampo(ds, "PED_DATFIN") > 0) {
        Ui::ShowMessage(QStringLiteral("Pedido já finalizado, exclusão de itens não permitida"));
        return;
    }
    if (Ui::Messages().Show({Ui::mtConfirmation, QStringLiteral("Confirmação"), QStringLiteral("Confirma a exclusão do item?"),
                             Ui::mbYesNo, Ui::mbNo}) != Ui::mrYes)
        return;
    // Read before the deletion because it is needed twice: to identify the order, and to return to
    // it after the reload has moved the dataset.
    const int numero = InteiroCampo(ds, "PED_NUM");
    if (UseCases()->ExcluirItemPedido(TIdPedido{InteiroCampo(ds, "CONTROLE"), numero},
                                      TIdProduto{InteiroCampo(it, "PROCODIGO"), it.FieldByName(QStringLiteral("PED_FAB")).AsString()},
                                      InteiroCampo(ds, "PED_CLI"))) {
        it.Delete();
        CarregarPedidos(numero);
    }
}

void TF_MENU::botaoImprimirPedidoClick()
{
    if (SemItens(QStringLiteral("imprimir"))) return;
    if (FPedidoSelecionado) UseCases()->ImprimirPedido(FPedidoSelecionado->IdPedido());
}

// Three cases follow from the two numbers. With a control number the order's status is refreshed;
// with a protocol alone the backend is asked about that protocol; with neither, the order is sent
// again. The order belongs to the page, and a resend destroys it through the reload when it is the
// selected one.
void TF_MENU::AtualizarStatusPedido(TPedidoDeVenda *aPedido)
{
    if (!aPedido) return;
    // Only this text and the number are used once a resend has reloaded the list: the reload frees
    // the order this function was given.
    QString texto = aPedido->Status();
    const int numero = aPedido->IdPedido().NumeroPedido;
    // Runs on every way out after this point, failures included, and writes the value texto has by
    // then, since it is captured by reference. The dataset is asked for again at that moment
    // because a resend has reloaded the list in the meantime.
    TAoSair gravarLinha{[&] {
        TDataSet *ds = PED();
        if (!ds || ds->IsEmpty()) return;
        ds->Edit();
        ds->FieldByName(QStringLiteral("PED_STATUS")).SetAsString(texto);
        ds->Post();
    }};
    TAtualizacaoStatusPedido atualizacao(*FSessao);
    bool reenviar = false;
    if (aPedido->MvsControle() != 0) {
        atualizacao.Atualizar(*aPedido);
        texto = aPedido->Status();
    } else if (aPedido->ProtocoloEnvio() > 0) {
        IRequisicaoBackendPtr req = TRequisicaoBackend::New(*FSessao);
        req->Request()
            .Resource(Caminhos::PedidoAssincronoStatus)
            .ResourceSuffix(Caminhos::SufixoStatus)
            .AddUrlSegment(QStringLiteral("protocolo"), QString::number(aPedido->ProtocoloEnvio()));
        IResponsePtr resposta = req->Get();
        const int codigo = resposta->StatusCode();
        if (codigo == 200) {
            // The answer is read into the order before it is stored and before the control number
            // is tested below. With protocol 50, a 200 answer that brings a control number ends
            // here with the new status; a 200 without one, or a 404, leads to a resend; a 500
            // leaves the order as it was.
            TEnvioDoPedido::ParseRespostaProcessamento(resposta->JSONObject(), *aPedido, 0);
            FSessao->DAOEntidades()->PedidoDeVendaDAO()->Atualizar(*aPedido);
            texto = aPedido->Status();
        }
        // Sent again only when the backend does not know the protocol, or answered without the
        // order's control number; a server error says nothing about the order and changes nothing.
        reenviar = codigo == 404 || (codigo == 200 && aPedido->MvsControle() == 0);
    } else if (aPedido->ProtocoloEnvio() == 0) {
        reenviar = true;
    }
    if (!reenviar) return;
    if (UseCases()->EnviarPedido(*aPedido))
        Ui::Messages().Show({Ui::mtInformation, QStringLiteral("Pedido enviado"), QStringLiteral("Pedido enviado com sucesso.")});
    else
        Ui::Messages().Show({Ui::mtError, QStringLiteral("Pedido não enviado"),
                             QStringLiteral("Não foi possível enviar o pedido.\r\n") + aPedido->MensagemStatus()});
    texto = aPedido->Status();
    CarregarPedidos(numero);
}

void TF_MENU::ImageAtualizarPedidoClick()
{
    // Disabled so that the user cannot change rows while the request runs: a scroll would replace
    // FPedidoSelecionado, and the raw pointer passed below would no longer be valid. With no
    // selected order the pointer is null and AtualizarStatusPedido returns at once.
    DBCtrlGridPedidos->setEnabled(false);
    Ui::TCursorEspera cursor;
    TAoSair fim{[this] { DBCtrlGridPedidos->setEnabled(true); }};
    AtualizarStatusPedido(FPedidoSelecionado.get());
}

void TF_MENU::BotaoAtualizarStatusPedidoClick()
{
    BotaoAtualizarStatusPedido->setEnabled(false);
    DBCtrlGridPedidos->setEnabled(false);
    Ui::TCursorEspera cursor;
    // Declared after cursor and therefore destroyed before it, so the final reload runs while the
    // wait object still exists. The controls are enabled after the reload, also when an order in
    // the loop fails.
    TAoSair fim{[this] {
        CarregarPedidos(0);
        FQueryPedidos->DataSet().First();
        DBCtrlGridPedidos->setEnabled(true);
        BotaoAtualizarStatusPedido->setEnabled(true);
    }};
    TDataSet &ds = FQueryPedidos->DataSet();
    // Moving to a row loads its order through PedidosAfterScroll, so FPedidoSelecionado is the
    // row's order on each pass. A resend reloads the list and looks for the same number again, and
    // Next goes on from that order.
    for (ds.First(); !ds.Eof(); ds.Next()) AtualizarStatusPedido(FPedidoSelecionado.get());
}

// A seller has no customer yet, so the choice moves to the customers page, with the origin set to
// mark that a sales order is being opened, and ends here. Any other user orders for the customer
// record linked to the login; a missing record is an error rather than an order without a
// customer.
void TF_MENU::BotaoNovoPedidoClick()
{
    if (EhVendedor()) {
        FlabelGuiaClientes->setText(QStringLiteral("Selecione um cliente para abrir o pedido"));
        Ui::SetTextColor(FlabelGuiaClientes, Rtl::ColorToQColor(clBlue));
        SetOrigemChamadaCliente(TOrigemChamadaCliente::PedidoVenda);
        AtivarTabSheeet(TPaginaPrincipal::GuiaClientes);
        return;
    }
    TUsuario &u = FSessao->Usuario();
    std::unique_ptr<TCliente> cliente = FSessao->DAOEntidades()->ClienteDAO()->ObterPorCodigo(u.CodigoCadastro());
    if (!cliente)
        throw Exception(QStringLiteral("Cadastro de cliente não encontrado pelo código: %1").arg(u.CodigoCadastro()));
    double desconto = 0;
    QString condicao;
    // The dialog fills in the discount and the payment condition that go into the new order. A
    // false result, or no dialog, ends the operation before anything is created.
    if (!FDep.CondicaoPagamentoCliente || !FDep.CondicaoPagamentoCliente(this, *FSessao, *cliente, desconto, condicao))
        return;
    TNovoPedidoDTO dto;
    dto.TipoPedido = TTipoPedido::Tarvondo;
    dto.CodigoVendedor = u.CodigoVendedor();
    dto.PercentualDesconto = desconto;
    dto.CondicaoPagamento = condicao;
    dto.Cliente = std::move(cliente);
    dto.Observacao = QStringLiteral("PEDIDO VIA CLIENTE: %1-%2").arg(u.CodigoCadastro()).arg(u.Nome());
    dto.Sistema = FSessao->DadosSistema().Nome();
    std::unique_ptr<TPedidoDeVenda> pedido = UseCases()->NovoPedido(dto);
    if (!pedido) return;
    // The number is all that is needed from the new object, which is freed before the page reads
    // its own copy of the order.
    const int numero = pedido->IdPedido().NumeroPedido;
    pedido.reset();
    // A new order has not been sent, so the pending filter is the one that lists it. Checking the
    // button from code starts no load, hence the explicit call that follows.
    rbPedidosPendentes->setChecked(true);
    CarregarPedidos(numero);
    SelecionarPedidoParaItens(numero);
}

// Checks the product first, then makes sure there is an order to receive it, then the item limit,
// then whether the product is already there, and only then opens the item dialog. When the choice
// of an order is left to the user, this call ends without adding the product.
void TF_MENU::AdicionarProdutoAoPedido(int aCodigoProduto)
{
    std::unique_ptr<TProduto> produto = FSessao->DAOEntidades()->ProdutoDAO()->ObterPorCodigo(aCodigoProduto);
    if (!produto) {
        Ui::Messages().Show({Ui::mtInformation, QStringLiteral("Código inválido"),
                             QStringLiteral("Código de produto não encontrado ou inválido.")});
        return;
    }
    if (produto->Status() != QStringLiteral("ATIVO")) {
        Ui::Messages().Show({Ui::mtInformation, QStringLiteral("Produto inativo"),
                             QStringLiteral("Este produto não esta mais ativo, portanto não pode ser incluído em novos pedidos.")});
        return;
    }
    if (!PED() || PED()->IsEmpty()) {
        Ui::ShowMessage(QStringLiteral("Não existem pedidos registrados para o cliente selecionado."));
        return;
    }
    if (!FPedidoSelecionado) {
        rbPedidosPendentes->setChecked(true);
        CarregarPedidos(0);
        // Goes on without asking only for a user who is not a seller, with exactly one pending
        // order that was loaded. With three pending orders, or for any seller, the user has to
        // choose.
        if (EhVendedor() || PED()->RecordCount() != 1 || !FPedidoSelecionado) {
            EntrarModoSelecao();
            return;
        }
    }
    const int limite = FSessao->ParametrosTarvondo().QuantidadeMaximaItensCupom();
    if (FPedidoSelecionado->TipoPedido().Value() == TTipoPedido::TarvondoVarejo &&
        static_cast<int>(FPedidoSelecionado->Itens().size()) >= limite) {
        Ui::ShowMessage(QStringLiteral("Esta modalidade de pedido permite acrescentar ao pedido somente %1 itens.").arg(limite));
        return;
    }
    // Stays null for a new item. For a product already in the order it points to the item to
    // change, which belongs to the order and is not freed here.
    TItemPedido *existente = nullptr;
    if (FPedidoSelecionado->ProdutoJaAdicionadoNoPedido(aCodigoProduto)) {
        if (Ui::Messages().Show({Ui::mtConfirmation, QStringLiteral("Tarvondo - Alterar item do pedido"),
                                 QStringLiteral("Produto já incluido no pedido selecionado. Deseja alterar a quantidade?"),
                                 Ui::mbYesNo, Ui::mbNo}) != Ui::mrYes)
            return;
        existente = FPedidoSelecionado->ProcurarItemPorCodigoProduto(aCodigoProduto);
    }
    if (!FDep.ItemPedido) return;
    // The dialog works on the selected order in memory, so its item rows and totals are rebuilt
    // from that object without reading the order list again.
    if (FDep.ItemPedido(this, *FSessao, *FPedidoSelecionado, *produto, existente)) CarregarItensPedido();
    FEditPesquisaAplicacao->clear();
    if (FEditProLocaliza1->isVisible() && FEditProLocaliza1->isEnabled()) FEditProLocaliza1->setFocus();
}

// Goes to the products page with the given order as the one that receives the items. Without a
// selected order it does nothing, and the page stays where it is.
void TF_MENU::SelecionarPedidoParaItens(int aNumeroPedido)
{
    TDataSet *ds = PED();
    // The list is moved only under the pending filter and only if the row is not already the right
    // one, which avoids reading the same order again.
    if (ds && !ds->IsEmpty() && InteiroCampo(*ds, "PED_NUM") != aNumeroPedido && rbPedidosPendentes->isChecked())
        PosicionarPedido(aNumeroPedido);
    if (!FPedidoSelecionado) return;
    // The list's row and the loaded order must be the same before products are added, or the items
    // would go into another order than the one seen. If they differ, the orders page is brought
    // back and the failure is raised.
    if (ds && InteiroCampo(*ds, "PED_NUM") != FPedidoSelecionado->IdPedido().NumeroPedido) {
        AtivarTabSheeet(TPaginaPrincipal::GuiaPedidosRegistrados);
        throw Exception(QStringLiteral("Falha ao selecionar pedido para adicionar itens. Tente novamente."));
    }
    SetOrigemChamadaProduto(TOrigemChamadaProduto::PedidoVenda);
    AtivarTabSheeet(TPaginaPrincipal::GuiaProdutos);
    FocarGuiaProdutos();
}

// Keys of the orders page's editors and grids, and a click on an order number.
bool TF_MENU::TeclaPedidos(QObject *o, QEvent *e)
{
    if (e->type() == QEvent::Resize && (o == GuiaPedidosRegistrados || o == DBCtrlGridItens->parentWidget())) {
        AjustarPaginaPedidos(o);
        // Returning false lets the widget go on handling its own event; the filter just reacts to
        // it. The same holds for the click on the order number below.
        return false;
    }
    if (e->type() == QEvent::MouseButtonRelease && o->objectName() == QStringLiteral("PED_NUMDBText")) {
        Ui::Guarded([this] { PED_NUMDBTextClick(); });
        return false;
    }
    int tecla = 0;
    if (!TeclaDe(e, tecla)) return false;
    // The other pages' controls share this filter: the page's keys are for its own controls, and only
    // while it is shown (F3 would put the focus in the hidden customer filter).
    auto *w = qobject_cast<QWidget *>(o);
    if (!w || PaginaAtiva() != TPaginaPrincipal::GuiaPedidosRegistrados || !GuiaPedidosRegistrados->isAncestorOf(w)) return false;
    const bool enter = tecla == Qt::Key_Return || tecla == Qt::Key_Enter;
    // Starts as handled, and the last branch alone clears it, so a key that matched a branch is
    // not passed on to the control.
    bool tratada = true;
    Ui::Guarded([&] {
        // F3 and F4 work from any control inside the page, while Enter and Delete depend on the
        // control that has the key: Delete removes an order in one grid and an item in the other.
        if (tecla == Qt::Key_F3) EDITPESCLIENTE->setFocus();
        else if (tecla == Qt::Key_F4) EDITPESPRODUTO->setFocus();
        else if (o == EDITPESPRODUTO && enter) EDITPESPRODUTOEnter();
        else if (o == DBCtrlGridPedidos && enter) {
            // Enter opens the order for editing, or picks it to receive products while one is
            // being chosen, just as the row's buttons do in the two modes.
            if (!FSelecionandoPedido) EditarPedido();
            else if (TDataSet *ds = PED(); ds && !ds->IsEmpty()) SelecionarPedidoParaItens(InteiroCampo(*ds, "PED_NUM"));
        } else if (o == DBCtrlGridPedidos && tecla == Qt::Key_Delete) ExcluirPedidoSelecionado();
        else if (o == DBCtrlGridItens && tecla == Qt::Key_Delete) ExcluirItemSelecionado();
        else tratada = false;
    });
    return tratada;
}
