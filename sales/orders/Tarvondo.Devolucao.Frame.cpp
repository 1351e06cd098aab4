/*
 * Runs the returns tab: a query lists the returns (CSD), and moving to a row loads that return as
 * a TDevolucao and copies its lines and their authorisations into two in-memory data sets that
 * feed the grids on the right. PesquisarDevolucao opens the list, and the scroll event it installs
 * leads to AoMudarLinha, which keeps FDevolucaoSelecionada in step with the current row. Sending,
 * printing and adding products act on that selected return. A new request goes from
 * NovaSolicitacao through CriarSolicitacao to the products page, and AdicionarProdutoADevolucao
 * then puts a product into the selected return.
 */
#include "Tarvondo.Devolucao.Frame.h"

#include "DBCtrlGrid.h"
#include "DBGridVyr.h"
#include "EditVyr.h"
#include "Rtl.DateTime.h"
#include "Rtl.Exception.h"
#include "Tarvondo.Cliente.DAO.h"
#include "Tarvondo.DAO.Parametros.h"
#include "Tarvondo.Devolucao.DAO.h"
#include "Tarvondo.Devolucao.Model.h"
#include "Tarvondo.Devolucao.UseCases.h"
#include "Tarvondo.Entidates.DAOs.h"
#include "Tarvondo.ItemDevolucao.View.h"
#include "Tarvondo.NovaDevolucao.DTO.h"
#include "Tarvondo.Produto.DAO.h"
#include "Tarvondo.Sessao.h"
#include "Tarvondo.TipoDevolucao.View.h"
#include "U_FUNCOES.Grade.h"
#include "Ui.Controls.h"
#include "Ui.Focus.h"
#include "Ui.Fonts.h"
#include "Ui.Messages.h"
#include "Ui.Modal.h"

#include <QHeaderView>
#include <QStyle>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

namespace {

// Names the key column of the returns list and of the lines' data set alike; in the lines it is
// the line's own key, and CSDCONTROLE holds the return's.
const QString CampoControle = QStringLiteral("CONTROLE");

void Aviso(const QString &aTitulo, const QString &aTexto)
{
    Ui::Messages().Show({Ui::mtWarning, aTitulo, aTexto, Ui::Btn(Ui::mbOK), Ui::mbOK});
}

// Only an explicit Yes gives true, so any other way of closing the question counts as a refusal.
bool Confirmar(const QString &aTitulo, const QString &aTexto)
{
    return Ui::Messages().Show({Ui::mtConfirmation, aTitulo, aTexto, Ui::mbYesNo, Ui::mbNo}) == Ui::mrYes;
}

// A label of a panel of the control grids: a caption over its value.
QFont FonteValorPainel()
{
    QFont f = Ui::WindowsFont(QStringLiteral("Segoe UI"), 10);
    f.setBold(true);
    return f;
}

// Wide enough for a date and time written whole.
int LarguraDataHora()
{
    // Measured in the same bold font that CampoPainel gives the value, with 6 pixels to spare.
    return QFontMetrics(FonteValorPainel()).horizontalAdvance(QStringLiteral("00/00/0000 00:00:00")) + 6;
}

// The value label gets the field name as its object name, which is how Mostrar finds it again. The
// value starts 16 pixels below the caption and is 20 high: in a second row with aTop 42 it covers
// 58 to 78, still inside a panel 84 high.
QLabel *CampoPainel(QWidget &aPainel, const QString &aCampo, const QString &aTitulo, int aLeft, int aWidth, int aTop = 4)
{
    QFont fonteTitulo = Ui::WindowsFont(QStringLiteral("Segoe UI"), 8);
    Ui::Caption(&aPainel, QStringLiteral("Titulo") + aCampo, aTitulo, aLeft, aTop, fonteTitulo);
    auto *valor = Ui::Place(Ui::Make<QLabel>(&aPainel, aCampo), aLeft, aTop + 16, aWidth, 20);
    valor->setFont(FonteValorPainel());
    return valor;
}

// A value wider than its place ends in an ellipsis and shows whole as the hint.
void Mostrar(QWidget &aPainel, const QString &aCampo, const QString &aTexto)
{
    // A field without a label on this panel is skipped without an error.
    auto *l = aPainel.findChild<QLabel *>(aCampo);
    if (l)
        Ui::SetElidedText(l, aTexto);
}

}  // namespace

// The order counts: both data sets have their fields and the query engine exists before CriarTela
// ties the grids to them. No search runs here; the list stays unopened until PesquisarDevolucao is
// called.
TFrameDevolucao::TFrameDevolucao(QWidget *aOwner, TDadosSessao &aSessao, ITelaPrincipal &aTela, TRelogio aRelogio)
    : QWidget(aOwner), FSessao(aSessao), FTela(aTela), FRelogio(std::move(aRelogio))
{
    setObjectName(QStringLiteral("FrameDevolucao"));
    FDataSetItensDevolucao.AddFieldDef(QStringLiteral("CONTROLE"), TFieldType::ftInteger)
        .AddFieldDef(QStringLiteral("CSDCONTROLE"), TFieldType::ftInteger)
        .AddFieldDef(QStringLiteral("DATAINCLUSAO"), TFieldType::ftDate)
        .AddFieldDef(QStringLiteral("UNIDADE"), TFieldType::ftString, 6)
        .AddFieldDef(QStringLiteral("PROCODIGO"), TFieldType::ftInteger)
        .AddFieldDef(QStringLiteral("PROCODIGOFAB"), TFieldType::ftString, 20)
        .AddFieldDef(QStringLiteral("DESCRICAO"), TFieldType::ftString, 60)
        .AddFieldDef(QStringLiteral("QTDE"), TFieldType::ftFloat);
    FDataSetItensDevolucao.CreateDataSet();
    // The rows are only a copy of the loaded return, rebuilt by PreencherItens, so no log of their
    // changes is kept.
    FDataSetItensDevolucao.SetLogChanges(false);
    // CST and CFOP stay text: "060" keeps its zero and a code that is no number still shows.
    FDataSetItensAutDevolucao.AddFieldDef(QStringLiteral("ID"), TFieldType::ftInteger)
        .AddFieldDef(QStringLiteral("CSDI_CONTROLE"), TFieldType::ftInteger)
        .AddFieldDef(QStringLiteral("ITEMAUTORIZACAOID"), TFieldType::ftInteger)
        .AddFieldDef(QStringLiteral("DATADOCFISCAL"), TFieldType::ftDate)
        .AddFieldDef(QStringLiteral("NUMERODOCFISCAL"), TFieldType::ftInteger)
        .AddFieldDef(QStringLiteral("MODELODOCFISCAL"), TFieldType::ftString, 20)
        .AddFieldDef(QStringLiteral("SERIEDOCFISCAL"), TFieldType::ftString, 5)
        .AddFieldDef(QStringLiteral("CONTROLESAIDA"), TFieldType::ftInteger)
        .AddFieldDef(QStringLiteral("NUMEROITEMSAIDA"), TFieldType::ftInteger)
        .AddFieldDef(QStringLiteral("CONTROLEITEMSAIDA"), TFieldType::ftInteger)
        .AddFieldDef(QStringLiteral("QUANTIDADEAUTORIZADA"), TFieldType::ftFloat)
        .AddFieldDef(QStringLiteral("VALORUNITARIO"), TFieldType::ftFloat)
        .AddFieldDef(QStringLiteral("VALORTOTAL"), TFieldType::ftFloat)
        .AddFieldDef(QStringLiteral("ICMSCST"), TFieldType::ftString, 10)
        .AddFieldDef(QStringLiteral("ICMSBASE"), TFieldType::ftFloat)
        .AddFieldDef(QStringLiteral("ICMSALIQUOTA"), TFieldType::ftFloat)
        .AddFieldDef(QStringLiteral("ICMSVALOR"), TFieldType::ftFloat)
        .AddFieldDef(QStringLiteral("ICMSSTBASE"), TFieldType::ftFloat)
        .AddFieldDef(QStringLiteral("ICMSSTALIQUOTA"), TFieldType::ftFloat)
        .AddFieldDef(QStringLiteral("ICMSSTVALOR"), TFieldType::ftFloat)
        .AddFieldDef(QStringLiteral("CFOP"), TFieldType::ftString, 10)
        .AddFieldDef(QStringLiteral("VALORFRETE"), TFieldType::ftFloat)
        .AddFieldDef(QStringLiteral("STATUS_AUTORIZACAO"), TFieldType::ftString, 60)
        .AddFieldDef(QStringLiteral("OBSERVACAO"), TFieldType::ftString, 500);
    FDataSetItensAutDevolucao.CreateDataSet();
    FDataSetItensAutDevolucao.SetLogChanges(false);

    // Kept for the life of the tab, because the list grid and the scroll handler stay attached to
    // its data set from one search to the next.
    FQueryDevolucao = TQueryEngine::New(FSessao.RepositorioLocal());
    CriarTela();
    // The tab fills its page, whatever the size of the screen the main window is maximised on.
    if (aOwner) {
        // The filter reports later resizes only, so the owner's present size is taken over right
        // here as well.
        aOwner->installEventFilter(this);
        resize(aOwner->size());
    }
    // The starting period reaches thirty days back and includes both ends: on 31 March it runs
    // from 1 March to 31 March.
    const TDateTime hoje = Rtl::DateOf(FRelogio());
    EditDataIni->SetDate(hoje - 30);
    EditDataFin->SetDate(hoje);
    // Checking it from code emits no clicked signal, so this sets the filter without starting a
    // search.
    rbPendentes->setChecked(true);
}

// C++ destroys the members before the QWidget base deletes its child widgets, so grids left
// attached would for a while point at data sets that are gone.
TFrameDevolucao::~TFrameDevolucao()
{
    // The grids go with the widgets; they must not outlive the data sets they follow.
    DBCtrlGridDevolucao->SetDataSet(nullptr);
    DBCtrlGridItens->SetDataSet(nullptr);
    DBGridItensAut->SetDataSet(nullptr);
}

// This is the engine's own data set and not a copy: filtering, scrolling or reopening it acts
// directly on what the list shows.
TDataSet &TFrameDevolucao::DataSetDevolucao() { return FQueryDevolucao->DataSet(); }

// Builds each control once, with positions meant for a page of 1200 by 700; AjustarTela then moves
// those that depend on the real size. The data sets must exist already, since the grids are
// attached here.
void TFrameDevolucao::CriarTela()
{
    resize(1200, 700);
    QFont titulo = Ui::WindowsFont(QStringLiteral("Segoe UI"), 16);
    titulo.setBold(true);
    LabelMinhasDevolucao = Ui::Make<QLabel>(this, QStringLiteral("LabelMinhasDevolucao"), QStringLiteral("Minhas Devoluções"));
    LabelMinhasDevolucao->setFont(titulo);
    Ui::Place(LabelMinhasDevolucao, 10, 6, 500, 34);
    QWidget *banner = Ui::Place(Ui::Panel(this, QStringLiteral("PainelBanner"), Ui::Color(clHighlight)), 880, 4, 310, 36);
    auto *textoBanner = Ui::Place(Ui::Make<QLabel>(banner, QStringLiteral("LabelBanner"), QStringLiteral("Solicitação de Devolução")),
                                  10, 0, 290, 36);
    QFont fonteBanner = Ui::WindowsFont(QStringLiteral("Segoe UI"), 12);
    fonteBanner.setBold(true);
    textoBanner->setFont(fonteBanner);
    Ui::SetTextColor(textoBanner, Ui::Color(clHighlightText));

    QFont normal = Ui::WindowsFont(QStringLiteral("Segoe UI"), 9);
    rbPendentes = Ui::Place(Ui::Make<QRadioButton>(this, QStringLiteral("rbPendentes"), QStringLiteral("Não enviados")), 10, 62, 110, 22);
    rbEnviados = Ui::Place(Ui::Make<QRadioButton>(this, QStringLiteral("rbEnviados"), QStringLiteral("Enviados")), 124, 62, 90, 22);
    rbTodos = Ui::Place(Ui::Make<QRadioButton>(this, QStringLiteral("rbTodos"), QStringLiteral("Todos")), 218, 62, 80, 22);
    for (QRadioButton *rb : {rbPendentes, rbEnviados, rbTodos}) {
        rb->setFont(normal);
        // A user's click only: checking one from code reloads nothing.
        connect(rb, &QRadioButton::clicked, this, [this, rb] { Ui::Guarded([&] { RadioClick(rb); }); });
    }
    auto data = [&](const QString &nome, const QString &rotulo, int left) {
        auto *e = Ui::Make<TEditVyr>(this, nome);
        e->SetTipoCampo(tcDate);
        e->SetEditMask(QStringLiteral("!99/99/9999;1; "));
        e->SetLabelPosition(lpAbove);
        e->SetBounds(left, 62, 100, 24);
        // The caption is set only when the edit really has an attached label.
        if (e->EditLabel())
            e->EditLabel()->SetCaption(rotulo);
        return e;
    };
    EditDataIni = data(QStringLiteral("EditDataIni"), QStringLiteral("Data inicial"), 310);
    EditDataFin = data(QStringLiteral("EditDataFin"), QStringLiteral("Data final"), 420);
    BotaoFiltrar = Ui::Place(Ui::Make<QPushButton>(this, QStringLiteral("BotaoFiltrar"), QStringLiteral("Filtrar")), 530, 60, 90, 28);
    BotaoAtualizarStatusDevolucao = Ui::Place(
        Ui::Make<QPushButton>(this, QStringLiteral("BotaoAtualizarStatusDevolucao"), QStringLiteral("&Atualizar devolução")), 630, 60,
        160, 28);
    // Stays hidden until RadioClick finds that the sent returns are chosen and the list has some.
    BotaoAtualizarStatusDevolucao->hide();
    botaoNovaSolicitacao = Ui::Place(Ui::Make<QPushButton>(this, QStringLiteral("botaoNovaSolicitacao"), QStringLiteral("Nova solicitação")),
                                     1030, 54, 160, 36);
    botaoNovaSolicitacao->setFlat(true);
    connect(BotaoFiltrar, &QPushButton::clicked, this, [this] { Ui::Guarded([this] { BotaoFiltrarClick(); }); });
    connect(BotaoAtualizarStatusDevolucao, &QPushButton::clicked, this, [this] { Ui::Guarded([this] { AtualizarStatusTodas(); }); });
    connect(botaoNovaSolicitacao, &QPushButton::clicked, this, [this] { Ui::Guarded([this] { NovaSolicitacao(); }); });

    // Takes the same area as PainelCorpo; PesquisarDevolucao shows one of the two and hides the
    // other.
    labelDevolucaoNaoEncontrados = Ui::Make<QLabel>(
        this, QStringLiteral("labelDevolucaoNaoEncontrados"),
        QStringLiteral("Ops...  :(\r\nNão foram encontradas devoluções com os critérios de pesquisa informados"));
    QFont fonteOps = Ui::WindowsFont(QStringLiteral("Segoe UI"), 18);
    fonteOps.setBold(true);
    labelDevolucaoNaoEncontrados->setFont(fonteOps);
    labelDevolucaoNaoEncontrados->setAlignment(Qt::AlignCenter);
    labelDevolucaoNaoEncontrados->setWordWrap(true);
    Ui::Place(labelDevolucaoNaoEncontrados, 0, 100, 1200, 600);
    labelDevolucaoNaoEncontrados->hide();

    PainelCorpo = Ui::Place(Ui::Make<QWidget>(this, QStringLiteral("PainelCorpo")), 0, 100, 1200, 600);

    // Left: the returns.
    Ui::Caption(PainelCorpo, QStringLiteral("LabelDicaCliente"), QStringLiteral("F3 - Pesquisa pelo nome cliente"), 10, 8, normal);
    botaoImprimirDevolucao = Ui::Place(
        Ui::Make<QPushButton>(PainelCorpo, QStringLiteral("botaoImprimirDevolucao"), QStringLiteral("Imprimir &devolução")), 200, 2, 150, 28);
    botaoImprimirDevolucao->setFlat(true);
    connect(botaoImprimirDevolucao, &QPushButton::clicked, this, [this] { Ui::Guarded([this] { ImprimirDevolucao(); }); });
    EDITPESCLIENTE = Ui::Make<TEditVyr>(PainelCorpo, QStringLiteral("EDITPESCLIENTE"));
    EDITPESCLIENTE->SetCharCase(Ui::ecUpperCase);
    EDITPESCLIENTE->SetBounds(360, 4, 230, 24);
    // textChanged also fires when code changes the text, so clearing the box in
    // MostrarNovaDevolucao takes the filter away too.
    connect(EDITPESCLIENTE, &QLineEdit::textChanged, this, [this] { Ui::Guarded([this] { EDITPESCLIENTEChange(); }); });

    DBCtrlGridDevolucao = Ui::Make<TDBCtrlGrid>(PainelCorpo, QStringLiteral("DBCtrlGridDevolucao"));
    DBCtrlGridDevolucao->SetPanelHeight(84);
    // The first callback creates a panel's labels and the second fills them, so the field names
    // used in both must agree.
    DBCtrlGridDevolucao->SetDesenhoPainel([this](QWidget &p) { DesenharPainelDevolucao(p); });
    DBCtrlGridDevolucao->SetOnPaintPanel([this](TDBCtrlGrid &, int, QWidget &p) { PintarPainelDevolucao(p); });
    DBCtrlGridDevolucao->SetOnMouseWheel(&TDBCtrlGridUtil::DBGridMouseWheel);
    Ui::Place(DBCtrlGridDevolucao, 10, 36, 580, 5 * 84 + 6);
    DBCtrlGridDevolucao->SetDataSet(&DataSetDevolucao());

    struct TLegenda {
        const char *Nome;
        TColor Cor;
        QString Texto;
    };
    // White and blue are also the colours PintarPainelDevolucao puts behind the number of an
    // unsent and of a sent return.
    const TLegenda legendas[] = {{"LegendaAguardando", clWhite, QStringLiteral("Aguardando envio")},
                                 {"LegendaEnviado", clBlue, QStringLiteral("Enviado")},
                                 {"LegendaAnalise", clRed, QStringLiteral("Análise ")},
                                 {"LegendaCancelado", clYellow, QStringLiteral("Cancelado")},
                                 {"LegendaErro", clMaroon, QStringLiteral("Erro no processamento")}};
    // Each sample and its text start at 0,0; AjustarTela lays the pairs out in the order they are
    // stored in FLegendas.
    for (const TLegenda &l : legendas) {
        QWidget *amostra = Ui::Place(Ui::Panel(PainelCorpo, QString::fromLatin1(l.Nome), Ui::Color(l.Cor)), 0, 0, 14, 14);
        FLegendas.emplace_back(amostra, Ui::Caption(PainelCorpo, QStringLiteral("Label") + QString::fromLatin1(l.Nome), l.Texto, 0, 0, normal));
    }

    // Right: the lines and their authorisations.
    Ui::Caption(PainelCorpo, QStringLiteral("LabelDicaProduto"), QStringLiteral("F4 - Pesquisa item na devolução"), 610, 8, normal);
    EDITPESPRODUTO = Ui::Make<TEditVyr>(PainelCorpo, QStringLiteral("EDITPESPRODUTO"));
    EDITPESPRODUTO->SetCharCase(Ui::ecUpperCase);
    EDITPESPRODUTO->SetBounds(810, 4, 200, 24);
    botaoAddItens = Ui::Place(Ui::Make<QPushButton>(PainelCorpo, QStringLiteral("botaoAddItens"), QStringLiteral("Adicionar itens")),
                              1030, 2, 160, 28);
    botaoAddItens->setFlat(true);
    // Handing over the current row's own number lets the check in SelecionarDevolucaoParaProdutos
    // confirm that the loaded return is the one shown as current.
    connect(botaoAddItens, &QPushButton::clicked, this, [this] { Ui::Guarded([this] { SelecionarDevolucaoParaProdutos(NumeroAtual()); }); });

    DBCtrlGridItens = Ui::Make<TDBCtrlGrid>(PainelCorpo, QStringLiteral("DBCtrlGridItens"));
    DBCtrlGridItens->SetPanelHeight(40);
    DBCtrlGridItens->SetDesenhoPainel([this](QWidget &p) { DesenharPainelItem(p); });
    DBCtrlGridItens->SetOnPaintPanel([this](TDBCtrlGrid &, int, QWidget &p) { PintarPainelItem(p); });
    DBCtrlGridItens->SetOnMouseWheel(&TDBCtrlGridUtil::DBGridMouseWheel);
    // Six panels of 40 and 6 more pixels make 246, so the grid ends at 282, ten pixels above the
    // details grid placed at 292.
    Ui::Place(DBCtrlGridItens, 610, 36, 580, 6 * 40 + 6);
    DBCtrlGridItens->SetDataSet(&FDataSetItensDevolucao);

    DBGridItensAut = Ui::Make<TDBGridVyr>(PainelCorpo, QStringLiteral("DBGridItensAut"));
    // The rows are copied from the loaded return and this frame never writes them back, so a row
    // typed here would be lost.
    DBGridItensAut->SetAllowNewRecord(false);
    DBGridItensAut->SetZebrar(false);
    DBGridItensAut->SetCorLinhaSelecionada(clSkyBlue);
    DBGridItensAut->SetCorCelulaSelecionada(clTeal);
    DBGridItensAut->SetCorColunaOrdenada(0xBBFFFF);
    DBGridItensAut->SetDataSet(&FDataSetItensAutDevolucao);
    // Pairs of field and title, gone through twice: first to add the columns in this order, later
    // to widen each one to its title.
    const std::pair<const char *, QString> colunas[] = {
        {"CFOP", QStringLiteral("CFOP")},
        {"DATADOCFISCAL", QStringLiteral("Data NFe")},
        {"NUMERODOCFISCAL", QStringLiteral("NFe")},
        {"QUANTIDADEAUTORIZADA", QStringLiteral("Quantidade autorizada")},
        {"VALORUNITARIO", QStringLiteral("Valor unitário")},
        {"STATUS_AUTORIZACAO", QStringLiteral("Status")},
        {"OBSERVACAO", QStringLiteral("Motivo recusa")}};
    for (const auto &[campo, rotulo] : colunas)
        DBGridItensAut->AddColumn(QString::fromLatin1(campo))->SetTitle(rotulo);
    DesenhaLinhaGrid(*DBGridItensAut, true, CorLinhaAtualGrid, CorFocoGrid, true);
    Ui::Place(DBGridItensAut, 610, 292, 580, 300);
    // Number titles sit at the right edge: a column narrower than its title would show only its end.
    const QHeaderView *titulos = DBGridItensAut->horizontalHeader();
    const QFontMetrics medida(titulos->font());
    const int margens = 2 * titulos->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, titulos) + 4;
    for (const auto &[campo, rotulo] : colunas) {
        TCheckColumn *c = DBGridItensAut->ColumnByFieldName(QString::fromLatin1(campo));
        // Widens and never narrows: with margins of 12, a title of 120 pixels turns a column of
        // 100 into 132 and leaves one of 150 as it is.
        c->SetWidth(std::max(c->Width(), medida.horizontalAdvance(rotulo) + margens));
    }
    // Every status shows whole, also in the current row's bold.
    QFont negrito = DBGridItensAut->font();
    negrito.setBold(true);
    TCheckColumn *status = DBGridItensAut->ColumnByFieldName(QStringLiteral("STATUS_AUTORIZACAO"));
    // The widths come from the label table of the enum, so a longer label added there gets its
    // room without a change here.
    for (const QString &rotulo : EnumTypeInfo<TRmaStatusAutorizacao>().StartupLabels)
        status->SetWidth(std::max(status->Width(), QFontMetrics(negrito).horizontalAdvance(rotulo) + 8));

    // Key presses in these four controls pass through eventFilter to Tecla before the control sees
    // them.
    for (QWidget *w : std::initializer_list<QWidget *>{DBCtrlGridDevolucao, DBCtrlGridItens, EDITPESCLIENTE, EDITPESPRODUTO})
        w->installEventFilter(this);
    // Below this the page cuts the tab rather than squeezing its controls over one another.
    setMinimumSize(960, 560);
    // AjustarTela does nothing before this flag is set, so it is called once by hand to make up
    // for resize events that came during the building.
    FTelaCriada = true;
    AjustarTela();
}

void TFrameDevolucao::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    AjustarTela();
}

// The list on the left and the lines on the right share the width; the lines' details take the
// height below the lines.
void TFrameDevolucao::AjustarTela()
{
    // A resize event can arrive before CriarTela has made the controls used below, whose pointers
    // would not be valid yet.
    if (!FTelaCriada)
        return;
    constexpr int margem = 10, entre = 20, topoCorpo = 100;
    const int largura = width(), altura = height();
    // Both columns are equally wide: a page of 1200 gives (1200 - 20 - 20) / 2 = 580 for each, the
    // left one starting at 10 and the right one at 610.
    const int coluna = (largura - 2 * margem - entre) / 2;
    const int esquerda = margem, direita = margem + coluna + entre;

    QWidget *banner = findChild<QWidget *>(QStringLiteral("PainelBanner"));
    banner->move(largura - margem - banner->width(), 4);
    // The title may take 500 pixels but must end before the banner. At the minimum width of 960
    // the banner starts at 640 and leaves 620, so the 500 still hold.
    LabelMinhasDevolucao->resize(std::min(500, banner->x() - 2 * margem), LabelMinhasDevolucao->height());
    botaoNovaSolicitacao->move(largura - margem - botaoNovaSolicitacao->width(), 54);

    const QRect corpo(0, topoCorpo, largura, altura - topoCorpo);
    PainelCorpo->setGeometry(corpo);
    labelDevolucaoNaoEncontrados->setGeometry(corpo);

    // Left: hint, print, customer search; the list; the legend, on as many lines as it needs.
    QLabel *dicaCliente = PainelCorpo->findChild<QLabel *>(QStringLiteral("LabelDicaCliente"));
    dicaCliente->move(esquerda, 8);
    botaoImprimirDevolucao->move(dicaCliente->geometry().right() + 10, 2);
    const int pesquisa = botaoImprimirDevolucao->geometry().right() + 10;
    // The search box takes what the hint and the print button leave of the left column, so it is
    // the part that shrinks on a narrow page.
    EDITPESCLIENTE->SetBounds(pesquisa, 4, esquerda + coluna - pesquisa, 24);
    DBCtrlGridDevolucao->setGeometry(esquerda, 36, coluna, 5 * DBCtrlGridDevolucao->PanelHeight() + 6);
    int x = esquerda, y = DBCtrlGridDevolucao->geometry().bottom() + 8;
    for (const auto &[amostra, texto] : FLegendas) {
        if (x > esquerda && x + 18 + texto->width() > esquerda + coluna) {
            x = esquerda;
            y += 20;
        }
        amostra->move(x, y + 2);
        texto->move(x + 18, y);
        // A pair uses 14 pixels for the sample, 4 for the gap and then its text; 16 more separate
        // it from the next.
        x += 18 + texto->width() + 16;
    }

    // Right: hint, line search, adding; the lines; their details down to the bottom.
    QLabel *dicaProduto = PainelCorpo->findChild<QLabel *>(QStringLiteral("LabelDicaProduto"));
    dicaProduto->move(direita, 8);
    botaoAddItens->move(direita + coluna - botaoAddItens->width(), 2);
    const int item = dicaProduto->geometry().right() + 10;
    EDITPESPRODUTO->SetBounds(item, 4, botaoAddItens->x() - 10 - item, 24);
    DBCtrlGridItens->setGeometry(direita, 36, coluna, 6 * DBCtrlGridItens->PanelHeight() + 6);
    const int topoAut = DBCtrlGridItens->geometry().bottom() + 10;
    // Takes the rest of the body but never less than 100. On a page 700 high the body has 600;
    // QRect::bottom() is top + height - 1, so the lines end at 281, this grid starts at 291 and
    // gets 301.
    DBGridItensAut->setGeometry(direita, topoAut, coluna, std::max(100, corpo.height() - topoAut - 8));
}

void TFrameDevolucao::DesenharPainelDevolucao(QWidget &aPainel)
{
    // Both dates show their time as well; the sending date shares the second row with the customer.
    // The two action images keep the right end of the row; the texts take what is left.
    const int acoes = aPainel.width() - 2 * 64 - 6, data = LarguraDataHora(), fim = acoes - 2;
    // The images and the edge take 134 pixels: on a panel 574 wide, acoes is 440 and fim, where
    // the texts must end, is 438.
    CampoPainel(aPainel, QStringLiteral("CONTROLE"), QStringLiteral("Nº devolução"), 8, 80)->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    CampoPainel(aPainel, QStringLiteral("DATAINCLUSAO"), QStringLiteral("Data "), 96, data);
    CampoPainel(aPainel, QStringLiteral("TIPODEVOLUCAO"), QStringLiteral("Tipo"), 104 + data, fim - 104 - data);
    // Ends 8 pixels before the sending date, which is itself set to end at fim; a wider date
    // therefore shortens the customer's name and nothing else.
    CampoPainel(aPainel, QStringLiteral("NOMERAZAO"), QStringLiteral("Cliente"), 8, fim - data - 16, 42);
    CampoPainel(aPainel, QStringLiteral("DATAENVIO"), QStringLiteral("Data envio"), fim - data, data, 42);
    QLabel *numero = aPainel.findChild<QLabel *>(QStringLiteral("CONTROLE"));
    // Lets the label paint a background of its own, on which PintarPainelDevolucao shows whether
    // the return was sent.
    numero->setAutoFillBackground(true);

    // Puts a 60 by 60 button into a background widget of its own. eventFilter reaches that widget
    // as the button's parent when the mouse enters or leaves, so the button must stay its direct
    // child.
    auto imagem = [&](const QString &nomePainel, const QString &nome, const QString &texto, const QString &dica,
                      QStyle::StandardPixmap icone, int left) {
        QWidget *fundo = Ui::Place(Ui::Make<QWidget>(&aPainel, nomePainel), left, 8, 64, 66);
        auto *botao = Ui::Place(Ui::Make<QToolButton>(fundo, nome), 2, 3, 60, 60);
        botao->setText(texto);
        botao->setToolTip(dica);
        botao->setIcon(style()->standardIcon(icone));
        botao->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        botao->setAutoRaise(true);
        botao->installEventFilter(this);
        return botao;
    };
    auto *enviar = imagem(QStringLiteral("PainelEnviar"), QStringLiteral("ImageEnviarDevolucao"), QStringLiteral("Enviar"),
                          QStringLiteral("Enviar devolução"), QStyle::SP_ArrowUp, acoes);
    auto *atualizar = imagem(QStringLiteral("PainelAtualizar"), QStringLiteral("ImageAtualizarDevolucao"), QStringLiteral("Atualizar"),
                             QStringLiteral("Atualizar devolução"), QStyle::SP_BrowserReload, acoes + 64);
    // The press on a panel makes its return current before the click arrives.
    connect(enviar, &QToolButton::clicked, this, [this] { Ui::Guarded([this] { EnviarDevolucao(); }); });
    connect(atualizar, &QToolButton::clicked, this, [this] { Ui::Guarded([this] { AtualizarStatusSelecionada(); }); });
}

void TFrameDevolucao::PintarPainelDevolucao(QWidget &aPainel)
{
    TDataSet &ds = DataSetDevolucao();
    for (const char *campo : {"CONTROLE", "DATAINCLUSAO", "TIPODEVOLUCAO", "NOMERAZAO", "DATAENVIO"})
        Mostrar(aPainel, QString::fromLatin1(campo), ds.FieldByName(QString::fromLatin1(campo)).DisplayText());
    // A date of zero counts as not sent, just as a null one does.
    const bool enviada = !ds.FieldByName(QStringLiteral("DATAENVIO")).IsNull()
                         && ds.FieldByName(QStringLiteral("DATAENVIO")).AsDateTime() > 0;
    QLabel *numero = aPainel.findChild<QLabel *>(QStringLiteral("CONTROLE"));
    Ui::FillBackground(numero, Ui::Color(enviada ? clBlue : clWhite));
    Ui::SetTextColor(numero, Ui::Color(enviada ? clWhite : clBlack));
}

void TFrameDevolucao::DesenharPainelItem(QWidget &aPainel)
{
    // These captions start at 0 and not at the default 4, so that the values end at 36 of the
    // panel's 40 pixels.
    CampoPainel(aPainel, QStringLiteral("PROCODIGO"), QStringLiteral("Cód. Quva"), 8, 80, 0);
    // A maker's code (up to 20 characters, what the line search finds) shows whole; the description
    // takes what the row has left.
    CampoPainel(aPainel, QStringLiteral("PROCODIGOFAB"), QStringLiteral("Cód. fabricante"), 96, 170, 0);
    CampoPainel(aPainel, QStringLiteral("QTDE"), QStringLiteral("Quantidade"), 274, 80, 0)->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Keeps at least 60 pixels; a panel 574 wide leaves it 574 - 372 = 202.
    CampoPainel(aPainel, QStringLiteral("DESCRICAO"), QStringLiteral("Descrição"), 364, std::max(60, aPainel.width() - 372), 0);
}

void TFrameDevolucao::PintarPainelItem(QWidget &aPainel)
{
    // These names must match the ones given in DesenharPainelItem, or Mostrar finds no label and
    // the value does not appear.
    for (const char *campo : {"PROCODIGO", "PROCODIGOFAB", "QTDE", "DESCRICAO"})
        Mostrar(aPainel, QString::fromLatin1(campo), FDataSetItensDevolucao.FieldByName(QString::fromLatin1(campo)).DisplayText());
}

// ---------------------------------------------------------------------------------------------- list

void TFrameDevolucao::PesquisarDevolucao(int aLocateNumeroDevolucao, bool aComDados)
{
    // The selection is dropped before anything else, so a query that fails to open leaves no
    // return selected from the former list.
    FDevolucaoSelecionada.reset();
    IQueryEngine &q = *FQueryDevolucao;
    // The inner join leaves out a return whose customer has no CLI row. The test on CONTROLE gives
    // the WHERE its first term, so each filter below can simply be added with AND.
    q.Reset()
        .Add(QStringLiteral("SELECT CSD.*, "))
        .Add(QStringLiteral("CLI.NOMERAZAO"))
        .Add(QStringLiteral("FROM CSD "))
        .Add(QStringLiteral("INNER JOIN CLI ON (CLI.CODIGO = CSD.CLICODIGO)"))
        .Add(QStringLiteral("WHERE CSD.CONTROLE IS NOT NULL"));
    // Only a whole period filters: a start without an end would bind the end as no date at all.
    const bool comPeriodo = EditDataIni->Date() > 0 && EditDataFin->Date() > 0;
    // The cast removes the time of day: a return entered at 15:00 on the last day would otherwise
    // lie after the end date and drop out.
    if (comPeriodo)
        q.Add(QStringLiteral("AND CAST(CSD.DATAINCLUSAO AS DATE) BETWEEN :DATAINI AND :DATAFIN"));
    // With rbTodos checked neither condition is added, and sent and unsent returns come together.
    if (rbPendentes->isChecked())
        q.Add(QStringLiteral("AND CSD.DATAENVIO IS NULL"));
    else if (rbEnviados->isChecked())
        q.Add(QStringLiteral("AND CSD.DATAENVIO IS NOT NULL"));
    q.Add(QStringLiteral("ORDER BY CONTROLE DESC"));
    // ROWS 0 opens the query with its fields but no records, so the method then ends in the empty
    // case below, with the message showing instead of the body.
    if (!aComDados)
        q.Add(QStringLiteral("ROWS 0"));
    // The two parameters exist only if the period clause was added, so the binding depends on the
    // same test.
    if (comPeriodo) {
        Tarvondo::DAO::P(q, "DATAINI").SetAsDate(EditDataIni->Date());
        Tarvondo::DAO::P(q, "DATAFIN").SetAsDate(EditDataFin->Date());
    }
    q.Open();
    TDataSet &ds = q.DataSet();
    // Return 42 is shown as 000042; only the display text changes, and AsInteger still gives 42.
    ds.FieldByName(CampoControle).SetDisplayFormat(QStringLiteral("000000"));
    // The handler is installed once, after the first opening, which therefore ran without it; the
    // call to First makes up for that by raising the event for the first row. Later searches find
    // the handler already in place.
    if (!FMudancaLinhaInstalada) {
        FMudancaLinhaInstalada = true;
        ds.SetAfterScroll([this](TDataSet &) { AoMudarLinha(); });
        if (!ds.IsEmpty())
            ds.First();
    }
    // An empty list has no row to move to, so AoMudarLinha is called directly to clear the lines
    // and authorisations of the return shown before.
    if (ds.IsEmpty()) {
        AoMudarLinha();
        PainelCorpo->hide();
        labelDevolucaoNaoEncontrados->show();
        return;
    }
    // With 0 the list stays at its first row, which in descending order is the return with the
    // highest number.
    if (aLocateNumeroDevolucao > 0)
        ds.Locate(CampoControle, aLocateNumeroDevolucao, TLocateOption::loCaseInsensitive);
    labelDevolucaoNaoEncontrados->hide();
    PainelCorpo->show();
}

// Gives 0 when the list is closed or empty. AoMudarLinha takes 0 as "no return", so a real return
// must never carry that number.
int TFrameDevolucao::NumeroAtual()
{
    TDataSet &ds = DataSetDevolucao();
    return ds.Active() && !ds.IsEmpty() ? ds.FieldByName(CampoControle).AsInteger() : 0;
}

// Clears lines, authorisations and selection before it loads the return of the current row, so the
// details of the former row do not stay beside the new one when the list is empty or the loading
// fails.
void TFrameDevolucao::AoMudarLinha()
{
    FDataSetItensDevolucao.EmptyDataSet();
    FDataSetItensAutDevolucao.EmptyDataSet();
    FDevolucaoSelecionada.reset();
    const int numero = NumeroAtual();
    if (numero == 0)
        return;
    // Runs inside the data set's scroll event, so a failure is caught here and does not break off
    // the scrolling or the search that caused it.
    try {
        FDevolucaoSelecionada = TDevolucaoUseCases::New(FSessao)->ObterDevolucao(numero);
        PreencherItens();
    } catch (...) {
        // Left with nothing selected; the failure is shown once the event that moved the row is over.
        FDataSetItensDevolucao.EmptyDataSet();
        FDataSetItensAutDevolucao.EmptyDataSet();
        FDevolucaoSelecionada.reset();
        // The text is taken now, because current_exception no longer gives this exception once the
        // handler has ended.
        Ui::ShowExceptionLater(Ui::ExceptionMessage(std::current_exception()));
    }
}

// Rebuilds both data sets from the return in memory without reading the database: one row for each
// line, and one for each of its details, tied to the line by CSDI_CONTROLE. AoMudarLinha uses it
// after loading a return, AdicionarProdutoADevolucao after adding a product.
void TFrameDevolucao::PreencherItens()
{
    TDataSet &itens = FDataSetItensDevolucao;
    TDataSet &aut = FDataSetItensAutDevolucao;
    itens.EmptyDataSet();
    aut.EmptyDataSet();
    if (!FDevolucaoSelecionada)
        return;
    itens.DisableControls();
    // The destructor switches the controls on again on every way out, also when setting a field
    // throws halfway through the list.
    struct TReativa {
        TDataSet &D;
        ~TReativa() { D.EnableControls(); }
    } reativa{itens};
    auto f = [](TDataSet &ds, const char *nome) -> TField & { return ds.FieldByName(QString::fromLatin1(nome)); };
    for (const auto &linha : FDevolucaoSelecionada->Itens()) {
        itens.Append();
        f(itens, "CONTROLE").SetAsInteger(linha->Controle());
        f(itens, "CSDCONTROLE").SetAsInteger(FDevolucaoSelecionada->Controle());
        // A date of zero means none: the field stays null and shows empty instead of showing the
        // day that 0 stands for. The fiscal document's date below is treated alike.
        if (linha->DataInclusao() > 0)
            f(itens, "DATAINCLUSAO").SetAsDateTime(linha->DataInclusao());
        f(itens, "UNIDADE").SetAsString(linha->Unidade());
        f(itens, "PROCODIGO").SetAsInteger(linha->ProCodigo());
        f(itens, "PROCODIGOFAB").SetAsString(linha->ProCodigoFab());
        f(itens, "DESCRICAO").SetAsString(linha->Descricao());
        f(itens, "QTDE").SetAsFloat(linha->Qtde());
        itens.Post();
        for (const auto &d : linha->Detalhes()) {
            aut.Append();
            f(aut, "ID").SetAsInteger(d->Id());
            f(aut, "CSDI_CONTROLE").SetAsInteger(linha->Controle());
            f(aut, "ITEMAUTORIZACAOID").SetAsInteger(d->ItemAutorizacaoID());
            if (d->DataDocFiscal() > 0)
                f(aut, "DATADOCFISCAL").SetAsDateTime(d->DataDocFiscal());
            f(aut, "NUMERODOCFISCAL").SetAsInteger(d->NumeroDocFiscal());
            f(aut, "MODELODOCFISCAL").SetAsString(d->ModeloDocFiscal());
            f(aut, "SERIEDOCFISCAL").SetAsString(d->SerieDocFiscal());
            f(aut, "CONTROLESAIDA").SetAsInteger(d->ControleSaida());
            f(aut, "NUMEROITEMSAIDA").SetAsInteger(d->NumeroItemSaida());
            f(aut, "CONTROLEITEMSAIDA").SetAsInteger(d->ControleItemSaida());
            f(aut, "QUANTIDADEAUTORIZADA").SetAsFloat(d->QuantidadeAutorizada());
            f(aut, "VALORUNITARIO").SetAsFloat(d->ValorUnitario());
            f(aut, "VALORTOTAL").SetAsFloat(d->ValorTotal());
            f(aut, "ICMSCST").SetAsString(d->IcmsCST());
            f(aut, "ICMSBASE").SetAsFloat(d->IcmsBase());
            f(aut, "ICMSALIQUOTA").SetAsFloat(d->IcmsAliquota());
            f(aut, "ICMSVALOR").SetAsFloat(d->IcmsValor());
            f(aut, "ICMSSTBASE").SetAsFloat(d->IcmsSTBase());
            f(aut, "ICMSSTALIQUOTA").SetAsFloat(d->IcmsSTAliquota());
            f(aut, "ICMSSTVALOR").SetAsFloat(d->IcmsSTValor());
            f(aut, "CFOP").SetAsString(d->CFOP());
            f(aut, "VALORFRETE").SetAsFloat(d->ValorFrete());
            // The label is stored, not the enum value, since the grid shows this field as it is;
            // the column was widened for these same labels.
            f(aut, "STATUS_AUTORIZACAO").SetAsString(d->StatusAutorizacao().Label());
            f(aut, "OBSERVACAO").SetAsString(d->Observacao());
            aut.Post();
        }
    }
    // Appending leaves the last line current, so the user is brought back to the first.
    itens.First();
}

// ------------------------------------------------------------------------------------------- filters

void TFrameDevolucao::AtualizarTitulo()
{
    // The title follows the chosen filter only after AdicionarProdutoADevolucao has asked the user
    // to pick a return; before that it keeps its first text.
    if (!FSelecionandoDevolucao)
        return;
    if (rbPendentes->isChecked())
        LabelMinhasDevolucao->setText(QStringLiteral("Devoluções pendentes"));
    else if (rbEnviados->isChecked())
        LabelMinhasDevolucao->setText(QStringLiteral("Devoluções enviadas"));
    else
        LabelMinhasDevolucao->setText(QStringLiteral("Todas as devoluções"));
}

void TFrameDevolucao::RadioClick(QRadioButton *aRadio)
{
    AtualizarTitulo();
    PesquisarDevolucao(0, true);
    // Must come after the search, because it asks whether the new list has any returns.
    BotaoAtualizarStatusDevolucao->setVisible(aRadio == rbEnviados && !DataSetDevolucao().IsEmpty());
}

void TFrameDevolucao::BotaoFiltrarClick()
{
    // Only a start without an end is refused. With an end alone, or with both empty, the search
    // goes ahead and leaves the period out.
    if (EditDataIni->Date() > 0 && EditDataFin->Date() <= 0) {
        Ui::ShowMessage(QStringLiteral("Favor informar data inicial e final!"));
        EditDataIni->setFocus(Qt::OtherFocusReason);
        return;
    }
    PesquisarDevolucao(0, true);
}

void TFrameDevolucao::EDITPESCLIENTEChange()
{
    TDataSet &ds = DataSetDevolucao();
    const QString texto = EDITPESCLIENTE->Text();
    // Filters the records already opened and runs no query. A text of spaces only counts as empty
    // and brings the whole list back.
    if (!texto.trimmed().isEmpty()) {
        QString padrao = QLatin1Char('%') + texto + QLatin1Char('%');
        // Doubling a quote keeps it inside the literal of the filter: D'OESTE becomes
        // '%D''OESTE%', where a single quote would end the text early.
        padrao.replace(QLatin1Char('\''), QStringLiteral("''"));
        ds.SetFilter(QStringLiteral("NOMERAZAO LIKE '") + padrao + QLatin1Char('\''));
        ds.SetFiltered(true);
    } else {
        ds.SetFilter(QString());
        ds.SetFiltered(false);
    }
    // A filter can put another row in front without a scroll event. Comparing the row's number
    // with the loaded return, 0 standing for none on either side, reloads only when the two
    // differ.
    if (ds.Active() && NumeroAtual() != (FDevolucaoSelecionada ? FDevolucaoSelecionada->Controle() : 0))
        AoMudarLinha();
}

// ------------------------------------------------------------------------------------------ commands

void TFrameDevolucao::ExcluirDevolucao()
{
    TDataSet &ds = DataSetDevolucao();
    if (!ds.Active() || ds.IsEmpty())
        return;
    // An unsent return has a null date, whose text is empty; any text at the start of the field
    // means that it was sent.
    if (!ds.FieldByName(QStringLiteral("DATAENVIO")).AsString().left(2).trimmed().isEmpty()) {
        Ui::ShowMessage(QStringLiteral("Devolução já enviada, exclusão não permitida"));
        return;
    }
    if (!Confirmar(QStringLiteral("Confirmação"), QStringLiteral("Confirma a exclusão da devolução?")))
        return;
    // The list is read again only if the deletion reports success, and with 0 since the row to go
    // back to no longer exists.
    if (TDevolucaoUseCases::New(FSessao)->ExcluirDevolucao(NumeroAtual()))
        PesquisarDevolucao(0, true);
}

void TFrameDevolucao::ExcluirItem()
{
    TDataSet &ds = DataSetDevolucao();
    if (!ds.Active() || ds.IsEmpty() || FDataSetItensDevolucao.IsEmpty())
        return;
    // Null and zero both mean that the step has not happened yet; only a real date blocks the
    // deletion of a line.
    auto depoisDeZero = [&](const char *campo) {
        const TField &f = ds.FieldByName(QString::fromLatin1(campo));
        return !f.IsNull() && f.AsDateTime() > 0;
    };
    if (depoisDeZero("DATAENVIO")) {
        Ui::ShowMessage(QStringLiteral("Devolucao já enviada, exclusão de itens não permitida"));
        return;
    }
    if (depoisDeZero("DATAPROCESSAMENTO")) {
        Ui::ShowMessage(QStringLiteral("Devolucao já processada, exclusão de itens não permitida"));
        return;
    }
    if (!Confirmar(QStringLiteral("Confirmação"), QStringLiteral("Confirma a exclusão do item?")))
        return;
    // Both keys are read before anything is deleted, because Delete moves the lines' data set to
    // another row and the search needs the return's number.
    const int numero = NumeroAtual();
    const int item = FDataSetItensDevolucao.FieldByName(CampoControle).AsInteger();
    if (FSessao.DAOEntidades()->ItemDevolucaoDAO()->Excluir(numero, item)) {
        // Reached only when the DAO reports the deletion; the search then stays on the same return
        // and loads its lines afresh.
        FDataSetItensDevolucao.Delete();
        PesquisarDevolucao(numero, true);
    }
}

void TFrameDevolucao::ImprimirDevolucao()
{
    // AoMudarLinha empties the lines whenever it drops the selection, so this message also appears
    // when no return is loaded.
    if (FDataSetItensDevolucao.IsEmpty()) {
        Aviso(QStringLiteral("Devolução sem itens"), QStringLiteral("Acrescente itens a devolução para poder imprimir."));
        return;
    }
    if (FDevolucaoSelecionada)
        TDevolucaoUseCases::New(FSessao)->ImprimirDevolucao(FDevolucaoSelecionada->Controle());
}

void TFrameDevolucao::EnviarDevolucao()
{
    if (FDataSetItensDevolucao.IsEmpty()) {
        Aviso(QStringLiteral("Devolução sem itens"), QStringLiteral("Acrescente itens a devolução para poder fazer o envio."));
        return;
    }
    if (!FDevolucaoSelecionada)
        return;
    IDevolucaoUseCasesPtr casos = TDevolucaoUseCases::New(FSessao);
    // The sending works on an object loaded for it and not on FDevolucaoSelecionada; the status
    // message shown on failure is read from that same object.
    std::unique_ptr<TDevolucao> copia = casos->ObterDevolucaoParaEnvio(FDevolucaoSelecionada->Controle());
    bool enviada = false;
    {
        // The inner block ends the wait cursor before the result message opens, so the user does
        // not answer it under an hourglass.
        Ui::TCursorEspera espera;
        enviada = casos->EnviarDevolucao(*copia);
    }
    if (enviada)
        Ui::Messages().Show({Ui::mtCustom, QStringLiteral("Devolução enviada"), QStringLiteral("Devolução enviada com sucesso."),
                             Ui::Btn(Ui::mbOK), Ui::mbOK});
    else
        Ui::Messages().Show({Ui::mtError, QStringLiteral("Devolução não enviada"),
                             QStringLiteral("Não foi possível enviar a devolução.\r\n") + copia->MensagemStatus(), Ui::Btn(Ui::mbOK),
                             Ui::mbOK});
    // Runs after success and failure alike. Since copia is a separate object, it stays valid while
    // the search drops the selection. If the return now has a sending date and the list shows
    // unsent ones only, the number is not found and the list stays where it opened.
    PesquisarDevolucao(copia->Controle(), true);
}

void TFrameDevolucao::AtualizarStatus(TDevolucao &)
{
    // The backend offers no status of a return: the stored status columns stay as they were loaded.
}

void TFrameDevolucao::AtualizarStatusSelecionada()
{
    // Disabled so that no other row can be chosen meanwhile; the destructor of TRestaura enables
    // the grid again, also after an exception.
    DBCtrlGridDevolucao->setEnabled(false);
    struct TRestaura {
        QWidget *W;
        ~TRestaura() { W->setEnabled(true); }
    } restaura{DBCtrlGridDevolucao};
    Ui::TCursorEspera espera;
    if (FDevolucaoSelecionada)
        AtualizarStatus(*FDevolucaoSelecionada);
}

void TFrameDevolucao::AtualizarStatusTodas()
{
    TDataSet &ds = DataSetDevolucao();
    BotaoAtualizarStatusDevolucao->setEnabled(false);
    // Keeps the grid from following each step of the loop. TRestaura undoes this and enables the
    // button on every way out, including the early return for a closed list.
    ds.DisableControls();
    struct TRestaura {
        QWidget *Botao;
        TDataSet &Lista;
        ~TRestaura()
        {
            Lista.EnableControls();
            Botao->setEnabled(true);
        }
    } restaura{BotaoAtualizarStatusDevolucao, ds};
    Ui::TCursorEspera espera;
    if (!ds.Active())
        return;
    // The loop itself loads nothing: it relies on the scroll event calling AoMudarLinha, which
    // puts the return of each new row into FDevolucaoSelecionada before the next pass.
    ds.First();
    while (!ds.Eof()) {
        if (FDevolucaoSelecionada)
            AtualizarStatus(*FDevolucaoSelecionada);
        ds.Next();
    }
    // The loop has run past the last row, so the list is opened again to give it a current row and
    // a matching selection.
    PesquisarDevolucao(0, true);
    if (!ds.IsEmpty())
        ds.First();
}

// ------------------------------------------------------------------------------ requests and products

void TFrameDevolucao::NovaSolicitacao()
{
    TUsuario &usuario = FSessao.Usuario();
    // A representative has no customer yet, so the request stops here and the customers page opens
    // with its origin marked. It goes on when SetDadosSolicitacao is called with the customer
    // chosen.
    if (usuario.Tipo() == TTipoUsuario::Vendedor) {
        QLabel *guia = FTela.labelGuiaClientes();
        guia->setText(QStringLiteral("Selecione um cliente para solicitar a devolução"));
        Ui::SetTextColor(guia, Ui::Color(clBlue));
        FTela.SetOrigemChamadaCliente(TOrigemChamadaCliente::SolicitacaoDevolucao);
        FTela.AtivarTabSheeet(TPaginaPrincipal::GuiaClientes);
        return;
    }
    // For any other kind of user, the customer is the one whose code is stored with the user.
    std::unique_ptr<TCliente> cliente = FSessao.DAOEntidades()->ClienteDAO()->ObterPorCodigo(usuario.CodigoCadastro());
    if (!cliente) {
        // Drops a customer left from an earlier request; otherwise the next call would open a
        // return for that one instead of refusing.
        FCliente.reset();
        CriarSolicitacao();  // refuses: no customer
        return;
    }
    // A customer's own user chooses kind and regime as a representative does, within the customer switches.
    TFormTipoDevolucao tipo(window(), FSessao);
    // The dialog gets a plain pointer while this method stays the owner, so the customer is moved
    // on only after the dialog has closed.
    tipo.SetCliente(cliente.get());
    if (Ui::ShowModal(tipo) != QDialog::Accepted)
        return;
    SetDadosSolicitacao(std::move(cliente), tipo.TipoDevolucao(), tipo.RegimeCliente().Value());
}

// Takes ownership of the customer. Customer, kind and regime are kept in the frame because
// CriarSolicitacao takes no arguments and reads them from there.
void TFrameDevolucao::SetDadosSolicitacao(std::unique_ptr<TCliente> ACliente, TRmaTipoDevolucao ATipo,
                                          TRmaRegimeCliente ARegimeCliente)
{
    FCliente = std::move(ACliente);
    FTipoSolicitacao = ATipo;
    FRegimeCliente = ARegimeCliente;
    CriarSolicitacao();
}

// Stores a new return for FCliente, lists it and goes on to choosing products. FCliente,
// FTipoSolicitacao and FRegimeCliente must be set before; without a customer it throws and stores
// nothing.
void TFrameDevolucao::CriarSolicitacao()
{
    TUsuario &usuario = FSessao.Usuario();
    if (!FCliente)
        throw Exception(QStringLiteral("Cadastro de cliente não encontrado pelo código: %1").arg(usuario.CodigoCadastro()));
    TNovaDevolucaoDTO dto;
    dto.Tipo = FTipoSolicitacao;
    dto.RegimeCliente = FRegimeCliente;
    // Assigned and not moved, so the frame still has its customer after the DTO has been given
    // away.
    dto.Cliente = FCliente;
    // The note records who asked: a representative with code 15 gives "DEVOLUÇÃO VIA
    // REPRESENTANTE: 15-" and the name. The name is filled in last, so a percent sign in it is not
    // taken for a place marker.
    dto.Observacao = (usuario.Tipo() == TTipoUsuario::Vendedor ? QStringLiteral("DEVOLUÇÃO VIA REPRESENTANTE: %1-%2")
                                                               : QStringLiteral("DEVOLUÇÃO VIA CLIENTE: %1-%2"))
                         .arg(usuario.CodigoCadastro())
                         .arg(usuario.Nome());
    dto.Sistema = FSessao.DadosSistema().Nome();
    std::unique_ptr<TDevolucao> nova = TDevolucaoUseCases::New(FSessao)->NovaDevolucao(std::move(dto));
    const int numero = nova->Controle();
    // Must come before the selection below: it makes the new return the current row, and
    // SelecionarDevolucaoParaProdutos refuses a number that is not the loaded one.
    MostrarNovaDevolucao(numero, nova->DataInclusao());
    SelecionarDevolucaoParaProdutos(numero);
}

void TFrameDevolucao::MostrarNovaDevolucao(int aNumero, TDateTime aDataInclusao)
{
    // Dates narrowed to older returns, or a program run past midnight, would leave it out: the period
    // widens to its day.
    const TDateTime dia = Rtl::DateOf(aDataInclusao);
    // If either date is empty the search applies no period, so there is nothing to widen.
    if (EditDataIni->Date() > 0 && EditDataFin->Date() > 0) {
        // Only the end that shuts the day out is moved: for a period of 1 to 10 March and a return
        // of 15 March, the start stays and the end becomes 15 March.
        if (EditDataIni->Date() > dia)
            EditDataIni->SetDate(dia);
        if (EditDataFin->Date() < dia)
            EditDataFin->SetDate(dia);
    }
    // So would a customer's name typed to browse the list.
    if (!EDITPESCLIENTE->Text().isEmpty())
        EDITPESCLIENTE->clear();
    // A return just created has no sending date, so the unsent filter is one that includes it.
    rbPendentes->setChecked(true);
    PesquisarDevolucao(aNumero, true);
}

void TFrameDevolucao::SelecionarDevolucaoParaProdutos(int aNumero)
{
    TDataSet &ds = DataSetDevolucao();
    // The list is moved only while unsent returns are shown; moving it loads the return through
    // the scroll event, and the check below tests the result.
    if (ds.Active() && !ds.IsEmpty() && NumeroAtual() != aNumero && rbPendentes->isChecked())
        ds.Locate(CampoControle, aNumero, TLocateOption::loCaseInsensitive);
    // With nothing loaded, because the list is empty or the loading failed, the method ends
    // without leaving the tab.
    if (!FDevolucaoSelecionada)
        return;
    // Products go only to the return asked for, never to one that happens to be listed first.
    if (FDevolucaoSelecionada->Controle() != aNumero) {
        // This tab comes to the front before the exception is raised, so the user reads the
        // message with the list of returns in view.
        FTela.AtivarTabSheeet(TPaginaPrincipal::TabSheetDevolucao);
        throw Exception(QStringLiteral("Falha ao selecionar a devolução para adicionar itens. Tente novamente."));
    }
    // The origin is set before the page is activated, so it is already right if the page looks at
    // it on being shown.
    FTela.SetOrigemChamadaProduto(TOrigemChamadaProduto::SolicitacaoDevolucao);
    FTela.AtivarTabSheeet(TPaginaPrincipal::GuiaProdutos);
    // The page may have no widget, in which case the focus stays where it is.
    if (QWidget *produtos = FTela.Pagina(TPaginaPrincipal::GuiaProdutos))
        produtos->setFocus(Qt::OtherFocusReason);
}

void TFrameDevolucao::AdicionarProdutoADevolucao(int aCodigo)
{
    // The product is checked first and the return afterwards, so an unknown or inactive code is
    // refused without touching the list or its filter.
    std::unique_ptr<TProduto> produto = FSessao.DAOEntidades()->ProdutoDAO()->ObterPorCodigo(aCodigo);
    if (!produto) {
        Aviso(QStringLiteral("Código inválido"), QStringLiteral("Código de produto não encontrado ou inválido."));
        return;
    }
    if (produto->Status() != QStringLiteral("ATIVO")) {
        Aviso(QStringLiteral("Produto inativo"),
              QStringLiteral("Este produto não esta mais ativo, portanto não pode ser incluído na devolução."));
        return;
    }
    TDataSet &ds = DataSetDevolucao();
    if (!ds.Active() || ds.IsEmpty()) {
        Ui::ShowMessage(QStringLiteral("Não existem devolução registrados para o cliente selecionado."));
        return;
    }
    // With no return loaded, the list is switched to the unsent ones and read again in the hope of
    // a clear choice.
    if (!FDevolucaoSelecionada) {
        rbPendentes->setChecked(true);
        PesquisarDevolucao(0, true);
        // Only a user who is not a representative, with exactly one unsent return, goes straight
        // on. In the other cases the user must pick one, and FSelecionandoDevolucao makes Enter on
        // the list accept that pick.
        if (FSessao.Usuario().Tipo() == TTipoUsuario::Vendedor || ds.RecordCount() != 1) {
            FSelecionandoDevolucao = true;
            FTela.AtivarTabSheeet(TPaginaPrincipal::TabSheetDevolucao);
            Ui::ShowMessage(QStringLiteral("Selecione a devolução que deseja acrescentar produtos."));
            DBCtrlGridDevolucao->setFocus(Qt::OtherFocusReason);
            return;
        }
        // Even a single listed return may have failed to load, and AoMudarLinha then leaves
        // nothing selected.
        if (!FDevolucaoSelecionada)
            return;
    }
    // A repeated product is allowed, but only after a Yes; the question is not asked for a product
    // the return does not have yet.
    if (FDevolucaoSelecionada->ProdutoJaAdicionadoNaDevolucao(aCodigo)
        && !Confirmar(QStringLiteral("Tarvondo - Adicionar item na devolução"),
                      QStringLiteral("Produto já incluido na devolução selecionada. Deseja adicionar mais desse produto?")))
        return;
    {
        // The dialog works on the selected return itself through a reference, so after acceptance
        // it is enough to refill the data sets from memory, without a new search.
        TFormItemDevolucao item(window(), FSessao, *FDevolucaoSelecionada, *produto);
        if (Ui::ShowModal(item) == QDialog::Accepted)
            PreencherItens();
    }
    // Both product searches are cleared after a cancelled dialog too, leaving them ready for the
    // next product.
    FTela.EditProLocaliza1()->clear();
    FTela.EditPesquisaAplicacao()->clear();
    // The search box may be on a page that is not showing, so it gets the focus only if it can
    // take it.
    if (Ui::CanFocus(FTela.EditProLocaliza1()))
        FTela.EditProLocaliza1()->setFocus(Qt::OtherFocusReason);
}

// ----------------------------------------------------------------------------------------------- keys

bool TFrameDevolucao::Tecla(QObject *o, int aTecla)
{
    // True means the key was used, and eventFilter then keeps it from the control. Return and the
    // keypad's Enter count as the same key.
    const bool enter = aTecla == Qt::Key_Return || aTecla == Qt::Key_Enter;
    if (o == DBCtrlGridDevolucao || o == DBCtrlGridItens) {
        if (aTecla == Qt::Key_F3) {
            EDITPESCLIENTE->setFocus(Qt::OtherFocusReason);
            return true;
        }
        if (aTecla == Qt::Key_F4) {
            EDITPESPRODUTO->setFocus(Qt::OtherFocusReason);
            return true;
        }
        if (aTecla == Qt::Key_Delete) {
            // The same key deletes a whole return in the left grid and a single line in the right
            // one.
            if (o == DBCtrlGridDevolucao)
                ExcluirDevolucao();
            else
                ExcluirItem();
            return true;
        }
        // Enter picks a return only after a product has asked for one; otherwise the grid receives
        // the key as usual.
        if (enter && o == DBCtrlGridDevolucao && FSelecionandoDevolucao) {
            SelecionarDevolucaoParaProdutos(NumeroAtual());
            return true;
        }
    } else if (o == EDITPESCLIENTE && aTecla == Qt::Key_F4) {
        EDITPESPRODUTO->setFocus(Qt::OtherFocusReason);
        return true;
    } else if (o == EDITPESPRODUTO) {
        if (aTecla == Qt::Key_F3) {
            EDITPESCLIENTE->setFocus(Qt::OtherFocusReason);
            return true;
        }
        // Enter is used up here even if there are no lines or none matches. The search ignores
        // case but wants the whole maker's code, so AB12 does not stop at AB123.
        if (enter) {
            if (FDataSetItensDevolucao.Active() && !FDataSetItensDevolucao.IsEmpty())
                FDataSetItensDevolucao.Locate(QStringLiteral("PROCODIGOFAB"), EDITPESPRODUTO->Text(), TLocateOption::loCaseInsensitive);
            return true;
        }
    }
    return false;
}

bool TFrameDevolucao::eventFilter(QObject *o, QEvent *e)
{
    // The tab sits in no layout, so it follows its parent by copying the size, which in turn
    // brings resizeEvent and AjustarTela.
    if (o == parentWidget() && e->type() == QEvent::Resize) {
        resize(parentWidget()->size());
    } else if (e->type() == QEvent::KeyPress) {
        // Stays false if Tecla ends in an exception, so the key then goes on to the control.
        bool usada = false;
        Ui::Guarded([&] { usada = Tecla(o, static_cast<QKeyEvent *>(e)->key()); });
        if (usada)
            return true;
    } else if ((e->type() == QEvent::Enter || e->type() == QEvent::Leave) && qobject_cast<QToolButton *>(o)) {
        // The panel behind an action image lights up while the mouse is over it.
        auto *fundo = static_cast<QWidget *>(o)->parentWidget();
        // On leaving, the fill is switched off and no other colour is painted, so whatever lies
        // behind the panel shows through again.
        if (e->type() == QEvent::Enter)
            Ui::FillBackground(fundo, Ui::Color(clMenuHighlight));
        else
            fundo->setAutoFillBackground(false);
    }
    // Resize and mouse events are only watched, so they still reach their own widget, as do the
    // keys Tecla did not use.
    return QWidget::eventFilter(o, e);
}
