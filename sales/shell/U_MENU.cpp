#include "U_MENU.h"

#include "App.SingleInstance.h"
#include "DBCtrlGrid.h"
#include "Erp.Crypto.h"
#include "Erp.Relatorio.PDFController.View.h"
#include "EditVyr.h"
#include "Infra.QueryEngine.h"
#include "Os.Sinais.h"
#include "Rtl.Exception.h"
#include "Rtl.SysUtils.h"
#include "Tarvondo.Application.SingleInstance.h"
#include "Tarvondo.Database.Update.View.h"
#include "Tarvondo.Database.Update.h"
#include "Tarvondo.Database.h"
#include "Tarvondo.InvalidacaoPrecoPromocao.h"
#include "Tarvondo.Sessao.h"
#include "Tarvondo.ValidacaoEmailUsuario.View.h"
#include "Tarvondo.ValidacaoTermoDeUso.h"
#include "Tarvondo.VerificacaoBanco.View.h"
#include "UTermoUso.h"
#include "Ui.Fonts.h"
#include "Ui.Application.h"
#include "Ui.Controls.h"
#include "Ui.Figuras.h"
#include "Ui.Messages.h"
#include "Ui.Modal.h"
#include "Utils.SalvaDefinicaoComponentes.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QEventLoop>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTabBar>
#include <algorithm>
#include <vector>
#include <QTabWidget>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>
#include <spdlog/spdlog.h>

namespace Menu {

bool DownloadNaAbertura(TDateTime aUltimaAtualizacao, const QString &aUltimaComErro, bool aForcarProdutos,
                        bool aForcarClientes, TDateTime aAgora)
{
    if (aUltimaAtualizacao < std::trunc(aAgora)) return true;
    return aUltimaComErro == QStringLiteral("SIM") || aForcarProdutos || aForcarClientes;
}

QColor CorConexao(bool aMedido, int aMs)
{
    if (!aMedido || aMs <= 0) return Rtl::ColorToQColor(clWhite);
    // Exactly 5000 ms (the probe's own time-out) counts as slow, not as failed.
    if (aMs > 5000) return Rtl::ColorToQColor(clRed);
    if (aMs >= 1500) return Rtl::ColorToQColor(30444);
    if (aMs >= 40) return Rtl::ColorToQColor(clGreen);
    return Rtl::ColorToQColor(clLime);
}

}  // namespace Menu

namespace {

constexpr TColor CorAbaAtiva = 3812589;

// A download was started and its end has not been handed to this window yet (the thread waits for
// that hand-over before it finishes).
bool Rodando(const TAtualizacaoBancoLocal *aDownload) { return aDownload && aDownload->isRunning(); }

QString ValorTexto(TDataSet &ds, const char *campo)
{
    TField *f = ds.FindField(QString::fromLatin1(campo));
    return f && !f->IsNull() ? f->AsString() : QString();
}
double ValorFloat(TDataSet &ds, const char *campo)
{
    TField *f = ds.FindField(QString::fromLatin1(campo));
    return f && !f->IsNull() ? f->AsFloat() : 0;
}

// The EMP columns and the company fields they fill.
void CopiarEmpresa(TDataSet &ds, TDadosSessao::TDadosEmpresa &e)
{
    e.SetEmpCodigo(ValorTexto(ds, "CODIGO"));
    e.SetRazaoSocial(ValorTexto(ds, "NOMERAZAO"));
    e.SetEmpFantasia(ValorTexto(ds, "NOMEFANTASIA"));
    e.SetEmpCNPJ(ValorTexto(ds, "CNPJ"));
    e.SetEmpRegime(ValorTexto(ds, "CRT"));
    e.SetEmpIE(ValorTexto(ds, "IE"));
    e.SetEmpIM(ValorTexto(ds, "IM"));
    e.SetEmpCNAE(ValorTexto(ds, "CNAE"));
    e.SetEmpLogradouro(ValorTexto(ds, "LOGRADOURO"));
    e.SetEmpNumero(ValorTexto(ds, "NUMERO"));
    e.SetEmpBairro(ValorTexto(ds, "BAIRRO"));
    e.SetEmpCEP(ValorTexto(ds, "CEP"));
    e.SetEmpCidade(ValorTexto(ds, "CIDADE"));
    e.SetEmpCidCodigo(ValorTexto(ds, "CIDCODIGO"));
    e.SetEmpUF(ValorTexto(ds, "UF"));
    e.SetEmpDDD(ValorTexto(ds, "DDD"));
    e.SetEmpTelefone1(ValorTexto(ds, "TELEFONE1"));
    e.SetEmpDDD2(ValorTexto(ds, "DDD2"));
    e.SetEmpTelefone2(ValorTexto(ds, "TELEFONE2"));
    e.SetEmpEmail(ValorTexto(ds, "EMAIL"));
}

// A text that shows "…" where it has no room (its hint holds it whole); it may shrink down to
// `aMinimo` pixels. text() stays whole for the code that reads it.
class TTextoCortado : public QLabel {
public:
    explicit TTextoCortado(Qt::TextElideMode aModo, int aMinimo, QWidget *parent) : QLabel(parent), FModo(aModo)
    {
        setMinimumWidth(aMinimo);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setPen(palette().color(QPalette::WindowText));
        const QRect r = contentsRect();
        p.drawText(r, static_cast<int>(alignment()), fontMetrics().elidedText(text(), FModo, r.width()));
    }

private:
    Qt::TextElideMode FModo;
};

// The header texts reach to the header's right edge, whatever the width of the window.
void EstenderTextos(QWidget &aCabecalho)
{
    for (const char *nome : {"vUser", "vNome", "vNomeEmpresa"})
        if (auto *l = aCabecalho.findChild<QLabel *>(QString::fromLatin1(nome), Qt::FindDirectChildrenOnly))
            l->resize(std::max(0, aCabecalho.width() - l->x() - 8), l->height());
}

// A header entry without its picture wears its hint, a word a line, in the largest type that fits.
void LegendaNoLugarDaFigura(QToolButton &aBotao)
{
    aBotao.setText(aBotao.text().replace(QLatin1Char(' '), QLatin1Char('\n')));
    for (int pontos = 8; pontos >= 6; --pontos) {
        aBotao.setFont(Ui::WindowsFont(QStringLiteral("Tahoma"), pontos));
        const QSize texto = aBotao.fontMetrics().size(0, aBotao.text());
        if (texto.width() <= aBotao.width() - 4 && texto.height() <= aBotao.height() - 4) return;
    }
}

// The company's caption "Empresa:" where the company line starts, its name after it.
void ArrumarLegendaEmpresa(QWidget &aCabecalho)
{
    auto *legenda = aCabecalho.findChild<QLabel *>(QStringLiteral("LabelEmpresa"), Qt::FindDirectChildrenOnly);
    auto *empresa = aCabecalho.findChild<QLabel *>(QStringLiteral("vNomeEmpresa"), Qt::FindDirectChildrenOnly);
    if (!legenda || !empresa) return;
    // Where the user's other texts start.
    auto *usuario = aCabecalho.findChild<QLabel *>(QStringLiteral("vUser"), Qt::FindDirectChildrenOnly);
    const int left = usuario ? usuario->x() : std::min(legenda->x(), empresa->x());
    legenda->setGeometry(left, empresa->y(), legenda->fontMetrics().horizontalAdvance(legenda->text()) + 2, empresa->height());
    empresa->move(legenda->geometry().right() + 1 + 6, empresa->y());
}

// The room the header's texts need to show whole: the e-mail, the name, and the company's name after
// its caption.
int LarguraDosTextos(QWidget &aCabecalho)
{
    int largura = 0;
    const auto texto = [&](const char *nome) {
        auto *l = aCabecalho.findChild<QLabel *>(QString::fromLatin1(nome), Qt::FindDirectChildrenOnly);
        return l ? l->fontMetrics().horizontalAdvance(l->text()) + 1 : 0;
    };
    largura = std::max(texto("vUser"), texto("vNome"));
    int empresa = texto("vNomeEmpresa");
    if (auto *legenda = aCabecalho.findChild<QLabel *>(QStringLiteral("LabelEmpresa"), Qt::FindDirectChildrenOnly))
        empresa += legenda->fontMetrics().horizontalAdvance(legenda->text()) + 2 + 6;
    return std::max(largura, empresa);
}

// The header's shown entries side by side from the left, each with its shape, the user's texts
// after them: a hidden entry leaves no gap. Where the texts would not show whole (a long company
// name on a 1024 pixels wide screen), the entries close up, down to a picture's width and a margin.
void ArrumarCabecalho(QWidget &aCabecalho)
{
    constexpr int Passo = 64, PassoMinimo = 44;
    std::vector<std::pair<QWidget *, QWidget *>> entradas;
    bool legendas = false;  // an entry wearing its caption in place of its picture keeps its width
    for (QWidget *painel : aCabecalho.findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        auto *forma = qobject_cast<QWidget *>(painel->property("Forma").value<QObject *>());
        if (!forma) continue;
        forma->setVisible(!painel->isHidden());
        if (painel->isHidden()) continue;
        entradas.emplace_back(painel, forma);
        if (auto *b = painel->findChild<QToolButton *>(); b && b->icon().isNull()) legendas = true;
    }
    int passo = Passo;
    if (!legendas && !entradas.empty()) {
        const int sobra = aCabecalho.width() - 8 - 16 - 8 - LarguraDosTextos(aCabecalho);
        passo = std::clamp(sobra / static_cast<int>(entradas.size()), PassoMinimo, Passo);
    }
    int left = 8;
    for (const auto &[painel, forma] : entradas) {
        painel->setGeometry(left, painel->y(), passo - 4, painel->height());
        if (auto *b = painel->findChild<QToolButton *>()) b->resize(passo - 4, b->height());
        forma->setGeometry(left, forma->y(), passo - 4, forma->height());
        left += passo;
    }
    for (const char *nome : {"vUser", "vNome", "vNomeEmpresa"})
        if (auto *l = aCabecalho.findChild<QLabel *>(QString::fromLatin1(nome), Qt::FindDirectChildrenOnly))
            l->move(left + 16, l->y());
    ArrumarLegendaEmpresa(aCabecalho);
    EstenderTextos(aCabecalho);
}

// Runs acao on janela's thread as soon as no modal window is open, looking again every 100 ms.
void QuandoSemJanelaModal(QWidget *janela, bool (*aberta)(), std::function<void()> acao, bool aguardando = false)
{
    if (!aberta()) {
        acao();
        return;
    }
    if (!aguardando) spdlog::info("O início da janela principal aguarda a janela aberta sobre ela.");
    QTimer::singleShot(100, janela, [janela, aberta, acao = std::move(acao)]() mutable {
        QuandoSemJanelaModal(janela, aberta, std::move(acao), true);
    });
}

QFrame *Forma(QWidget *parent, const char *nome, int left)
{
    auto *s = Ui::Make<QFrame>(parent, QString::fromLatin1(nome));
    Ui::Place(s, left, 62, 60, 4);
    Ui::FillBackground(s, Rtl::ColorToQColor(clWhite));
    return s;
}

}  // namespace

TF_MENU::TF_MENU(TDependenciasMenu aDependencias, QWidget *parent) : QMainWindow(parent), FDep(std::move(aDependencias))
{
    setObjectName(QStringLiteral("F_MENU"));
    setWindowTitle(QStringLiteral("Tarvondo"));
    resize(1024, 700);

    // 1. Parameters handed over by a later start, and this start's own.
    ActiveSingleInst().OnProcessParam = &MostrarParametro;
    for (const QString &p : FDep.Parametros) MostrarParametro(p);
    // 2. The session.
    FSessao = std::make_unique<TDadosSessao>(QStringLiteral("001"), FDep.Configuracoes);
    // 3. The PDF viewer; without it the prints find none in the session.
    try {
        FSessao->SetPDFController(TFormPDFController::New(nullptr));
    } catch (...) {
        spdlog::warn("PDF viewer not available");
    }

    auto *central = new QWidget(this);
    setCentralWidget(central);
    auto *raiz = new QVBoxLayout(central);
    raiz->setContentsMargins(0, 0, 0, 0);
    raiz->setSpacing(0);
    auto *cabecalho = Ui::Make<QWidget>(central, QStringLiteral("painelCabecalho"));
    cabecalho->setFixedHeight(70);
    Ui::FillBackground(cabecalho, Rtl::ColorToQColor(clWhite));
    raiz->addWidget(cabecalho);
    PageControl1 = Ui::Make<QTabWidget>(central, QStringLiteral("PageControl1"));
    // Its tabs are hidden: Tab goes round the controls of the page shown, never onto the tab bar.
    PageControl1->setFocusPolicy(Qt::NoFocus);
    raiz->addWidget(PageControl1, 1);
    auto *rodape = Ui::Make<QWidget>(central, QStringLiteral("painelRodape"));
    rodape->setFixedHeight(28);
    raiz->addWidget(rodape);

    CriarPaginas();
    CriarCabecalho(cabecalho);
    CriarRodape(rodape);

    TimerAtualizarNaAbertura = Ui::Make<QTimer>(this, QStringLiteral("TimerAtualizarNaAbertura"));
    TimerAtualizarNaAbertura->setInterval(1000);
    TimerVerificarReservas = Ui::Make<QTimer>(this, QStringLiteral("TimerVerificarReservas"));
    TimerVerificarReservas->setInterval(30000);
    TimerVerificaOnline = Ui::Make<QTimer>(this, QStringLiteral("TimerVerificaOnline"));
    TimerVerificaOnline->setInterval(30000);
    TimerExibirDadosProduto = Ui::Make<QTimer>(this, QStringLiteral("TimerExibirDadosProduto"));
    TimerExibirDadosProduto->setInterval(1000);
    FTimerRecarga = Ui::Make<QTimer>(this, QStringLiteral("TimerRecarga"));
    FTimerRecarga->setSingleShot(true);
    connect(TimerAtualizarNaAbertura, &QTimer::timeout, this, [this] { Ui::Guarded([this] { TimerAtualizarNaAberturaTimer(); }); });
    connect(TimerVerificarReservas, &QTimer::timeout, this, [this] { Ui::Guarded([this] { TimerVerificarReservasTimer(); }); });
    connect(TimerVerificaOnline, &QTimer::timeout, this, [this] { Ui::Guarded([this] { VerificarConexaoInternet(); }); });
    connect(TimerExibirDadosProduto, &QTimer::timeout, this, [this] { Ui::Guarded([this] { TimerExibirDadosProdutoTimer(); }); });
    // 5. The reload after a download waits for an idle moment: a zero-time timer the flag arms.
    connect(FTimerRecarga, &QTimer::timeout, this, [this] { Ui::Guarded([this] { AplicacaoOcioso(); }); });
    // The first showing's steps wait for the window to be on the screen and painted: the check of the
    // local file and the login then come over a window the user already sees. They wait as well for
    // a box already up over it (a parameter handed over by a later start) to be closed: coming over
    // it, they would leave it out of reach until they were done.
    Ui::AposPrimeiraPintura(this, [this] {
        QuandoSemJanelaModal(this, &TF_MENU::JanelaModalAberta, [this] {
            if (!FIniciou) Ui::Guarded([this] { FormShow(); });
        });
    });

    // 4. Pages without tabs, panels collapsed.
    PageControl1->tabBar()->hide();
    painelSimilares->hide();
    painelConfigProdutos->setFixedHeight(0);

    // 7. The items of the selected order; the list queries come once the local file is checked.
    FDataSetItensPedidos = std::make_unique<TDataSet>();
    FDataSetItensPedidos->AddFieldDef(QStringLiteral("PEDCONTROLE"), TFieldType::ftInteger)
        .AddFieldDef(QStringLiteral("PED_NUM"), TFieldType::ftInteger)
        .AddFieldDef(QStringLiteral("PED_DAT"), TFieldType::ftDate)
        .AddFieldDef(QStringLiteral("PROCODIGO"), TFieldType::ftInteger)
        .AddFieldDef(QStringLiteral("PED_FAB"), TFieldType::ftString, 20)
        .AddFieldDef(QStringLiteral("PED_QTD"), TFieldType::ftFloat)
        .AddFieldDef(QStringLiteral("PED_PVN"), TFieldType::ftFloat)
        .AddFieldDef(QStringLiteral("PED_PDI"), TFieldType::ftFloat)
        .AddFieldDef(QStringLiteral("PED_ACS"), TFieldType::ftBoolean)
        .AddFieldDef(QStringLiteral("PRECOPROMOCIONAL"), TFieldType::ftBoolean)
        .AddFieldDef(QStringLiteral("PRECOCUSTOMIZADO"), TFieldType::ftBoolean)
        .AddFieldDef(QStringLiteral("QTDE_ATENDIDA"), TFieldType::ftFloat)
        .AddFieldDef(QStringLiteral("QTDE_RESERVA_GERAL"), TFieldType::ftFloat)
        .AddFieldDef(QStringLiteral("STATUS_ADICIONADO"), TFieldType::ftString, 7);
    FDataSetItensPedidos->CreateDataSet();
    CriarPaginaPedidos();
    // 6. The control grids turn one record per wheel step.
    DBCtrlGridPedidos->SetOnMouseWheel(&TDBCtrlGridUtil::DBGridMouseWheel);
    DBCtrlGridItens->SetOnMouseWheel(&TDBCtrlGridUtil::DBGridMouseWheel);

    // 8. The returns frame.
    CriarFrameDevolucao();
    CriarPaginaClientes();
    ArrumarCabecalho(*vUser->parentWidget());
    // 9. "Mostrar produtos inativos" as saved.
    OPCINATIVOS->setChecked(Rtl::StrToBoolDef(
        TSalvaDefinicaoComponentes::Carregar(*this, QStringLiteral("OPCINATIVOS"), TTipoDefinicoes::tdBoolean), false));
    AtivarTabSheeet(TPaginaPrincipal::GuiaProdutos);
}

TF_MENU::~TF_MENU()
{
    // A download still running stops first: its reports reach the progress window and its work the
    // session, so both outlive it. Its destructor asks it to stop and serves its reports meanwhile.
    for (QTimer *t : {TimerAtualizarNaAbertura, TimerVerificarReservas, TimerVerificaOnline, FTimerRecarga}) t->stop();
    FAtualizacaoBancoLocal.reset();
    delete FFormDatabaseUpdate;
    FFormDatabaseUpdate = nullptr;
    delete FFrameDevolucao;
    FFrameDevolucao = nullptr;
    if (DBCtrlGridPedidos) DBCtrlGridPedidos->SetDataSet(nullptr);
    if (DBCtrlGridItens) DBCtrlGridItens->SetDataSet(nullptr);
    if (DBCtrlGridClientes) DBCtrlGridClientes->SetDataSet(nullptr);
    // Pages leave the tab control while the widgets go; this window is no longer there to see it.
    PageControl1->disconnect(this);
    FPedidoSelecionado.reset();
    LiberarGradesCatalogo();
    for (IQueryEnginePtr *q : {&FQueryClientes, &FQueryParametros, &FQueryProdutos, &FQueryProdutosEmPromocao,
                               &FQueryCodigosOriginais, &FQueryCodigosSimilares, &FQueryCodigosPartida, &FQueryPedidos,
                               &FQueryTvarIApl, &FQueryPesquisarGrps, &FQueryPesquisarRep})
        q->reset();
    FDataSetItensPedidos.reset();
    FSessao.reset();
}

// ---- layout ----

void TF_MENU::CriarPaginas()
{
    auto pagina = [this](const char *nome, const char *titulo) {
        auto *p = Ui::Make<QWidget>(PageControl1, QString::fromLatin1(nome));
        PageControl1->addTab(p, QString::fromUtf8(titulo));
        return p;
    };
    GuiaProdutos = pagina("GuiaProdutos", "&Produtos");
    GuiaPedidosRegistrados = pagina("GuiaPedidosRegistrados", "Pe&didos");
    GuiaClientes = pagina("GuiaClientes", "&Clientes");
    TabSheetPROMOCAO = pagina("TabSheetPROMOCAO", "Produtos em promoção");
    TabSheetLACAMENTOS = pagina("TabSheetLACAMENTOS", "Lançamentos");
    TabSheetFornecedores = pagina("TabSheetFornecedores", "&Fornecedores");
    TabSheetLivro = pagina("TabSheetLivro", "&Livros");
    TabSheetDevolucao = pagina("TabSheetDevolucao", "Devolução");

    CriarPaginaProdutos();
    CriarPaginasPromocaoLancamentos();
    FlabelGuiaClientes = Ui::Make<QLabel>(GuiaClientes, QStringLiteral("labelGuiaClientes"), QStringLiteral("Clientes"));
    Ui::Place(FlabelGuiaClientes, 8, 8, 400, 24);
}

void TF_MENU::CriarCabecalho(QWidget *aCabecalho)
{
    struct TIcone {
        const char *Painel, *Nome, *Dica, *Icone;
        QFrame **Forma;
        const char *NomeForma;
        std::function<void()> Clique;
    };
    auto pagina = [this](TPaginaPrincipal p) { return [this, p] { AtivarTabSheeet(p); }; };
    const std::vector<TIcone> icones = {
        {"painelImagemProdutos", "ImagemProdutos", "Produtos", "package-x-generic", &ShapeProduto, "ShapeProduto",
         pagina(TPaginaPrincipal::GuiaProdutos)},
        {"painelImagemPedidos", "ImagemPedidos", "Pedidos", "view-list-details", &ShapePedido, "ShapePedido",
         pagina(TPaginaPrincipal::GuiaPedidosRegistrados)},
        {"painelImagemCliente", "ImagemCliente", "Clientes", "system-users", &ShapeCliente, "ShapeCliente",
         pagina(TPaginaPrincipal::GuiaClientes)},
        {"painelImagemProdutosPromocao", "ImagemProdutosPromocao", "Produtos em Promoção", "tag", &ShapePromocao,
         "ShapePromocao", pagina(TPaginaPrincipal::TabSheetPROMOCAO)},
        {"painelImagemProdutosLancamentos", "ImagemProdutosLancamentos", "Produtos Lançamentos", "draw-star",
         &ShapeLancamentos, "ShapeLancamentos", pagina(TPaginaPrincipal::TabSheetLACAMENTOS)},
        {"painelImagemFornecedores", "ImagemFornecedores", "Fornecedores", "view-bank", &ShapeFornecedores,
         "ShapeFornecedores", pagina(TPaginaPrincipal::TabSheetFornecedores)},
        {"painelImagemLivro", "ImagemLivro", "Livro", "documentation", &ShapeCatalogo, "ShapeCatalogo",
         pagina(TPaginaPrincipal::TabSheetLivro)},
        {"painelImagemDevolucao", "ImagemDevolucao", "Devoluções", "edit-undo", &ShapeDevolucao, "ShapeDevolucao",
         [this] { painelImagemDevolucaoClick(); }},
        {"painelImagemBaixarFotos", "ImagemBaixarFotos", "Baixar Imagens Produtos", "folder-download", &ShapeBaixarFotos,
         "ShapeBaixarFotos", {}},
        {"painelImagemConfiguracao", "ImagemConfiguracao", "Configurações", "configure", &ShapeConfiguracao,
         "ShapeConfiguracao", [this] { ImagemConfiguracaoClick(); }},
        {"painelImagemFechar", "ImagemFechar", "Sair", "application-exit", &ShapeFechar, "ShapeFechar", [this] { close(); }},
    };
    int left = 8;
    for (const TIcone &i : icones) {
        auto *painel = Ui::Make<QWidget>(aCabecalho, QString::fromLatin1(i.Painel));
        Ui::Place(painel, left, 4, 60, 56);
        painel->setAutoFillBackground(true);
        auto *botao = Ui::Make<QToolButton>(painel, QString::fromLatin1(i.Nome));
        botao->setAutoRaise(true);
        botao->setToolTip(QString::fromUtf8(i.Dica));
        botao->setToolTipDuration(100000);
        Ui::Place(botao, 0, 4, 60, 48);
        // The header's pictures have no caption: their hint tells them.
        Ui::Figura(botao, QString::fromLatin1(i.Icone), {}, QSize(32, 32));
        if (botao->icon().isNull()) LegendaNoLugarDaFigura(*botao);
        // A picture: clicked, never tabbed onto (the shape under it tells the page shown).
        botao->setFocusPolicy(Qt::NoFocus);
        if (i.Clique) connect(botao, &QToolButton::clicked, this, [f = i.Clique] { Ui::Guarded(f); });
        // The returns icon has no hover effect.
        if (std::string_view(i.Nome) != "ImagemDevolucao") botao->installEventFilter(this);
        *i.Forma = Forma(aCabecalho, i.NomeForma, left);
        painel->setProperty("Forma", QVariant::fromValue<QObject *>(*i.Forma));
        if (std::string_view(i.Painel) == "painelImagemCliente") painelImagemCliente = painel;
        if (std::string_view(i.Painel) == "painelImagemDevolucao") painelImagemDevolucao = painel;
        left += 64;
    }
    vUser = Ui::Make<TTextoCortado>(aCabecalho, QStringLiteral("vUser"), Qt::ElideRight, 0);
    Ui::Place(vUser, left + 16, 6, 300, 18);
    vNome = Ui::Make<TTextoCortado>(aCabecalho, QStringLiteral("vNome"), Qt::ElideRight, 0);
    Ui::Place(vNome, left + 16, 24, 300, 18);
    FvNomeEmpresa = Ui::Make<TTextoCortado>(aCabecalho, QStringLiteral("vNomeEmpresa"), Qt::ElideRight, 0);
    Ui::Place(FvNomeEmpresa, left + 16, 42, 300, 18);
    aCabecalho->installEventFilter(this);
}

void TF_MENU::CriarRodape(QWidget *aRodape)
{
    auto *l = new QHBoxLayout(aRodape);
    l->setContentsMargins(6, 2, 6, 2);
    // With the new-version panel and the links beside it the footer is wider than a 1024 pixels
    // screen: the date gives up its middle rather than push the window past the screen.
    labelDataUltimaAtualizacao = Ui::Make<TTextoCortado>(aRodape, QStringLiteral("labelDataUltimaAtualizacao"), Qt::ElideMiddle, 120);
    l->addWidget(labelDataUltimaAtualizacao);
    PanelStatusInternet = Ui::Make<QWidget>(aRodape, QStringLiteral("PanelStatusInternet"));
    PanelStatusInternet->setFixedSize(24, 20);
    Ui::FillBackground(PanelStatusInternet, Rtl::ColorToQColor(clWhite));
    l->addWidget(PanelStatusInternet);
    ImagemAtualizar = Ui::Make<QToolButton>(aRodape, QStringLiteral("ImagemAtualizar"));
    ImagemAtualizar->setToolTip(QStringLiteral("Atualizar dados"));
    ImagemAtualizar->setFocusPolicy(Qt::NoFocus);
    Ui::Figura(ImagemAtualizar, QStringLiteral("view-refresh"), {}, QSize(16, 16));
    ImagemAtualizar->setAutoRaise(true);
    connect(ImagemAtualizar, &QToolButton::clicked, this, [this] { Ui::Guarded([this] { ImagemAtualizarClick(); }); });
    l->addWidget(ImagemAtualizar);
    painelNovaVersao = Ui::Make<QWidget>(aRodape, QStringLiteral("painelNovaVersao"));
    auto *lv = new QHBoxLayout(painelNovaVersao);
    lv->setContentsMargins(0, 0, 0, 0);
    lv->addWidget(Ui::Make<QLabel>(painelNovaVersao, QStringLiteral("labelNovaVersao"), QStringLiteral("Atualizacao disponível")));
    botaoAtualizarAplicacao = Ui::Make<QPushButton>(painelNovaVersao, QStringLiteral("botaoAtualizarAplicacao"), QStringLiteral("Atualizar agora"));
    connect(botaoAtualizarAplicacao, &QPushButton::clicked, this, [this] { Ui::Guarded([this] { botaoAtualizarAplicacaoClick(); }); });
    lv->addWidget(botaoAtualizarAplicacao);
    painelNovaVersao->hide();
    l->addWidget(painelNovaVersao, 1);
}

void TF_MENU::CriarConsultas()
{
    if (FQueryClientes) return;
    TDbEngineAbstract *banco = FSessao->RepositorioLocal();
    for (IQueryEnginePtr *q : {&FQueryClientes, &FQueryParametros, &FQueryProdutos, &FQueryProdutosEmPromocao,
                               &FQueryCodigosOriginais, &FQueryCodigosSimilares, &FQueryCodigosPartida, &FQueryPedidos,
                               &FQueryTvarIApl, &FQueryPesquisarGrps, &FQueryPesquisarRep})
        *q = TQueryEngine::New(banco);
    FQueryProdutos->DataSet().SetAfterOpen([this](TDataSet &) { ProdutosAfterOpen(); });
}

void TF_MENU::CriarFrameDevolucao()
{
    if (FFrameDevolucao || !FDep.FrameDevolucao) return;
    FFrameDevolucao = FDep.FrameDevolucao(TabSheetDevolucao, *FSessao, *this);
}

// ---- pages ----

QWidget *TF_MENU::Pagina(TPaginaPrincipal aPagina)
{
    return PageControl1->widget(static_cast<int>(aPagina));
}

TPaginaPrincipal TF_MENU::PaginaAtiva() const
{
    return static_cast<TPaginaPrincipal>(PageControl1->currentIndex());
}

void TF_MENU::AtivarTabSheeet(TPaginaPrincipal aPagina)
{
    const TPaginaPrincipal antes = PaginaAtiva();
    // Leaving the orders page ends the choosing of an order.
    if (antes == TPaginaPrincipal::GuiaPedidosRegistrados && aPagina != antes) FSelecionandoPedido = false;
    PageControl1->setCurrentIndex(static_cast<int>(aPagina));
    if (aPagina == TPaginaPrincipal::GuiaPedidosRegistrados && FPedidosPreparados) {
        AtualizarTituloPedidos();
        DBCtrlGridPedidos->Atualizar();
    }
    AtualizarIconesAbas();
}

void TF_MENU::AtualizarIconesAbas()
{
    const std::vector<std::pair<TPaginaPrincipal, QFrame *>> formas = {
        {TPaginaPrincipal::GuiaProdutos, ShapeProduto},
        {TPaginaPrincipal::GuiaPedidosRegistrados, ShapePedido},
        {TPaginaPrincipal::GuiaClientes, ShapeCliente},
        {TPaginaPrincipal::TabSheetPROMOCAO, ShapePromocao},
        {TPaginaPrincipal::TabSheetLACAMENTOS, ShapeLancamentos},
        {TPaginaPrincipal::TabSheetFornecedores, ShapeFornecedores},
        {TPaginaPrincipal::TabSheetLivro, ShapeCatalogo},
        {TPaginaPrincipal::TabSheetDevolucao, ShapeDevolucao}};
    const TPaginaPrincipal ativa = PaginaAtiva();
    for (const auto &[pagina, forma] : formas)
        Ui::FillBackground(forma, Rtl::ColorToQColor(pagina == ativa ? CorAbaAtiva : clWhite));
    Ui::FillBackground(ShapeBaixarFotos, Rtl::ColorToQColor(clWhite));
    Ui::FillBackground(ShapeFechar, Rtl::ColorToQColor(clWhite));
    Ui::FillBackground(ShapeConfiguracao, Rtl::ColorToQColor(FConfiguracaoAberta ? CorAbaAtiva : clWhite));
}

bool TF_MENU::eventFilter(QObject *o, QEvent *e)
{
    if (TeclaPedidos(o, e)) return true;
    if (TeclaCatalogo(o, e)) return true;
    if (e->type() == QEvent::Resize && o->objectName() == QStringLiteral("painelCabecalho")) ArrumarCabecalho(*static_cast<QWidget *>(o));
    // Hover on a header icon paints the panel behind it.
    if (e->type() == QEvent::Enter || e->type() == QEvent::Leave) {
        if (auto *b = qobject_cast<QToolButton *>(o); b && b->parentWidget()) {
            QWidget *painel = b->parentWidget();
            const QColor cor = e->type() == QEvent::Enter ? Rtl::ColorToQColor(clMenuHighlight)
                                                          : painel->parentWidget()->palette().color(QPalette::Window);
            Ui::FillBackground(painel, cor);
        }
    }
    return QMainWindow::eventFilter(o, e);
}

void TF_MENU::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_F12) {
        AtivarTabSheeet(TPaginaPrincipal::GuiaProdutos);
        if (painelSimilares->isVisible()) CategoryPanelSIMILARCollapse();
        else CategoryPanelSIMILARExpand();
        return;
    }
    QMainWindow::keyPressEvent(e);
}

TDataSet *TF_MENU::PRO()
{
    return FQueryProdutos && FQueryProdutos->DataSet().Active() ? &FQueryProdutos->DataSet() : nullptr;
}

QString TF_MENU::EDITAPLICACAO() { return FEDITAPLICACAO->toPlainText(); }
QString TF_MENU::vNomeEmpresa() { return FvNomeEmpresa->text(); }

bool TF_MENU::EhVendedor() { return TTipoUsuarioHelper::EhVendedor(FSessao->Usuario().Tipo()); }
bool TF_MENU::EhCliente() { return TTipoUsuarioHelper::EhCliente(FSessao->Usuario().Tipo()); }

// ---- start-up ----

void TF_MENU::Encerrar()
{
    FEncerrado = true;
    if (FDep.Encerrar) FDep.Encerrar();
    else QCoreApplication::quit();
}

bool TF_MENU::FormShow()
{
    if (FIniciou) return !FEncerrado;
    FIniciou = true;
    // 1. The local file brought up to date, what is being checked shown over this window.
    try {
        VerificarBancoLocal();
        spdlog::info("Banco de dados local verificado.");
    } catch (const EVerificacaoInterrompida &) {
        // Told to end: the check stops at its next step, the file whole, and nothing more is shown.
        // A signal whose callback has not run yet ends the program by it, once the loop takes events
        // again; an end already under way is followed as after a whole check.
        spdlog::info("Verificação do banco de dados local interrompida: o programa termina.");
        if (Ui::Terminated()) Encerrar();
        return false;
    } catch (...) {
        const QString causa = Ui::ExceptionMessage(std::current_exception());
        spdlog::error("Falha ao acessar bando de dados: {}", causa.toStdString());
        Ui::Messages().Show({Ui::mtError, QStringLiteral("Tarvondo"), QStringLiteral("Falha ao acessar bando de dados. \r\n") + causa});
        Encerrar();
        return false;
    }
    // The check takes events: the program may have been told to end meanwhile.
    if (Ui::Terminated()) {
        Encerrar();
        return false;
    }
    // 2. Login.
    if (!FDep.Login) {
        spdlog::warn("No login window in this build: the start-up stops before the login");
        return false;
    }
    bool entrou = false;
    try {
        entrou = FDep.Login(*FSessao);
    } catch (...) {
        Ui::ShowException(Ui::ExceptionMessage(std::current_exception()));
    }
    if (!entrou) {
        Encerrar();
        return false;
    }
    // 3. An address not validated yet: the validation window, then the end whatever was done there.
    if (!FSessao->Usuario().Validado()) {
        TFormValidacaoEmailUsuario validacao(this, *FSessao);
        Ui::ShowModal(validacao);
        Encerrar();
        return false;
    }
    // 4. Terms of use.
    {
        TValidacaoTermosDeUso termos(*FSessao);
        if (termos.ExisteNovoTermo() || !FSessao->Usuario().AceitouTermos()) {
            TFormTermoUso termo(this, true, *FSessao);
            if (Ui::ShowModal(termo) != Ui::mrOk) {
                Encerrar();
                return false;
            }
        }
    }
    // 5. Promotion prices.
    TInvalidacaoPrecoPromocao promocao(*FSessao);
    promocao.Invalidar();
    promocao.AtivarPrecoPromocao();
    // 6. Search options.
    AdicionarOpcaoPesquisa();
    // 7. Orders period.
    const TDateTime hoje = std::trunc(FDep.Relogio());
    EditDataIni->SetDate(hoje - 30);
    EditDataFin->SetDate(hoje);
    // 8. Header.
    for (const auto &[rotulo, texto] : {std::pair{vUser, FSessao->Usuario().Email()}, std::pair{vNome, FSessao->Usuario().Nome()},
                                        std::pair{FvNomeEmpresa, FSessao->Usuario().RazaoSocial()}}) {
        rotulo->setText(texto);
        Ui::SetPlainToolTip(rotulo, texto);
    }
    ArrumarCabecalho(*vUser->parentWidget());
    // 9. Product grids.
    CriarGradesProdutos(false);
    // 10. Working folders.
    PrepararPastas();
    // 11. Every list open and empty, then filled once the message loop runs.
    PrepararListas();
    QTimer::singleShot(0, this, [this] {
        Ui::Guarded([this] {
            CarregarListas();
            AtivarTabSheeet(TPaginaPrincipal::GuiaProdutos);
            FListasCarregadas = true;
        });
    });
    AjustarVisibilidadePorTipoUsuario();
    IniciarVerificacaoAtualizacao();
    VerificarConexaoInternet();
    TimerVerificaOnline->start();
    TimerAtualizarNaAbertura->start();
    painelMensagemForaEstado->setFixedHeight(0);
    return true;
}

void TF_MENU::VerificarBancoLocal()
{
    TFormVerificacaoBanco progresso(this);
    progresso.Exibir();
    progresso.DefineStatus(QStringLiteral("Abrindo o banco de dados local..."));
    // The first attachment of a process starts the embedded engine, which takes a while: it is made
    // on a worker thread while this one keeps the windows painted. Nothing else uses the local file
    // before the check, and the check waits for it.
    TDbEngineAbstract *banco = FSessao->RepositorioLocal();
    std::exception_ptr erro;
    QFutureWatcher<void> conexao;
    QEventLoop espera;
    connect(&conexao, &QFutureWatcher<void>::finished, &espera, &QEventLoop::quit);
    conexao.setFuture(QtConcurrent::run([banco, &erro] {
        try {
            banco->Connect();
        } catch (...) {
            erro = std::current_exception();
        }
    }));
    if (!conexao.isFinished()) espera.exec();
    conexao.waitForFinished();
    if (erro) std::rethrow_exception(erro);
    TBancoDeDados verificacao(banco, *FSessao);
    verificacao.DefineStatus([&progresso](const QString &t) { progresso.DefineStatus(t); });
    // A signal to end is seen at once, before its callback has run on this thread.
    verificacao.DefineInterrupcao([] { return Os::FimSolicitado() || Ui::Terminated(); });
    verificacao.VerficarBancoDeDados();
    CriarConsultas();
}

void TF_MENU::PrepararPastas()
{
    const QString base = FDep.PastaTrabalho.isEmpty() ? QDir::currentPath() : FDep.PastaTrabalho;
    const QString sep = QDir::separator();
    FWPATHEXE = base + sep;
    auto pasta = [&](const char *nome) {
        const QString p = base + sep + QString::fromLatin1(nome);
        QDir().mkpath(p);
        return p + sep;
    };
    FWPATHFOTOS = pasta("FOTOS");
    FWPATHPROM = pasta("PROMOCAO");
    FWPATHRETORNOS = pasta("RETORNOS");
    FWPATHENVIADOS = pasta("ENVIADOS");
}

void TF_MENU::AjustarVisibilidadePorTipoUsuario()
{
    painelImagemCliente->setVisible(EhVendedor());
    botaoConfigPrecos->setVisible(EhCliente());
    ArrumarCabecalho(*vUser->parentWidget());
}

void TF_MENU::IniciarVerificacaoAtualizacao()
{
    if (!FDep.VerificarNovaVersao) return;
    // The check touches no window, session or database: only its answer comes back, on this thread.
    auto *observador = new QFutureWatcher<bool>(this);
    connect(observador, &QFutureWatcher<bool>::finished, this, [this, observador] {
        try {
            FNovaAtualizacao = observador->result();
        } catch (...) {
            FNovaAtualizacao = false;
        }
        painelNovaVersao->setVisible(FNovaAtualizacao);
        observador->deleteLater();
    });
    observador->setFuture(QtConcurrent::run(FDep.VerificarNovaVersao));
}

void TF_MENU::botaoAtualizarAplicacaoClick()
{
    botaoAtualizarAplicacao->setEnabled(false);
    struct TReabilita {
        QPushButton *b;
        ~TReabilita() { b->setEnabled(true); }
    } reabilita{botaoAtualizarAplicacao};
    if (FDep.AplicarNovaVersao) FDep.AplicarNovaVersao();
}

// ---- lists ----

void TF_MENU::CarregarListasComo(bool aCompleto)
{
    CriarConsultas();
    CarregarClientes(true);
    CarregarParametros();
    CarregarProdutos(aCompleto);
    CarregarProdutosPromocao(aCompleto);
    CarregarCodigosOriginais(aCompleto);
    CarregarSimilares(aCompleto);
    CarregarCodigosPartida(aCompleto);
    CarregarPedidos(0, aCompleto);
}

void TF_MENU::CarregarListas() { CarregarListasComo(true); }
void TF_MENU::PrepararListas() { CarregarListasComo(false); }

void TF_MENU::CarregarClientes(bool)
{
    // A reload (after a download) keeps the customer the user was on.
    TDataSet &ds = FQueryClientes->DataSet();
    const QVariant atual = ds.Active() && !ds.IsEmpty() ? ds.FieldByName(QStringLiteral("CODIGO")).Value() : QVariant();
    FQueryClientes->Reset()
        .Add(QStringLiteral("SELECT CLI.*,"))
        .Add(QStringLiteral("CLI.CIDADE||'/'||CLI.UF AS CIDADEUF"))
        .Add(QStringLiteral("FROM CLI"))
        .Add(QStringLiteral("ORDER BY CLI.CARTEIRA DESC, CLI.NOMERAZAO, CLI.CNPJ"))
        .Open();
    if (atual.isValid()) ds.Locate(QStringLiteral("CODIGO"), atual);
    DBCtrlGridClientes->SetDataSet(&ds);
}

void TF_MENU::CarregarParametros()
{
    CriarConsultas();
    FQueryParametros->Reset().Add(QStringLiteral("SELECT * FROM PAR")).Open();
    TDataSet &ds = FQueryParametros->DataSet();
    if (TField *id = ds.FindField(QStringLiteral("ID"))) id->SetRequired(false);
    TField *ult = ds.FindField(QStringLiteral("ULT_ATU"));
    ExibirDataUltimaAtualizacao(ult && !ds.IsEmpty() && !ult->IsNull() ? ult->AsDateTime() : 0);
    if (ds.IsEmpty()) return;
    auto &p = FSessao->ParametrosTarvondo();
    p.SetPercentualDescontoAvista(ValorFloat(ds, "PERC_DESC_AVISTA"));
    p.SetPercentualDescontoAprazo(ValorFloat(ds, "PERC_DESC_PRAZO"));
    p.SetPercentualDescontoAvistaVarejo(ValorFloat(ds, "PERC_DESC_AVISTA_VAREJO"));
    p.SetPercentualDescontoAprazoVarejo(ValorFloat(ds, "PERC_DESC_PRAZO_VAREJO"));
    p.SetDifMaxPercPer(ValorFloat(ds, "DIF_MAX_PERC_PER"));
    p.SetValorMinimoFaturamento(ValorFloat(ds, "VLR_MIN_FATURAMENTO"));
    p.SetValorMinimoParaDescontoAtacado(ValorFloat(ds, "VLR_MIN_DESC_ATACADO"));
    p.SetValorMinimoParaDescontoMensalistaAtacado(ValorFloat(ds, "VLR_MIN_DESC_MEN_ATACADO"));
    p.SetValorMaximoCupom(ValorFloat(ds, "VLR_MAXIMO_CUPOM"));
    p.SetValorAlertaCupom(ValorFloat(ds, "VLR_ALERTA_CUPOM"));
    p.SetQuantidadeMaximaItensCupom(static_cast<int>(ValorFloat(ds, "QTDE_MAXIMA_ITEM_CUPOM")));
    p.SetColunasPrecoCliente(ValorTexto(ds, "COLUNA_PRECO_CLIENTE"));
    p.SetEnviarPedidoAssincrono(ValorTexto(ds, "ENVIO_PED_TARVONDO_ASSINC") == QStringLiteral("SIM"));
    FSessao->SetMensagemOrcamento(ValorTexto(ds, "MSGORCAMENTO"));
    FSessao->SetMensagemPrimeiroPedidoCliente(ValorTexto(ds, "MSG_PRIMEIRO_PEDIDO_CLIENTE"));
    FSessao->SetMensagemCliente_Preco_Fora_Estado(ValorTexto(ds, "MSG_CLIENTE_PRECO_FORA_ESTADO"));
    FSessao->SetMensagemSobre_Frete_Cliente(ValorTexto(ds, "MSG_SOBRE_FRETE_CLIENTE"));
    FSessao->SetMensagemRequisitos_Sistema(ValorTexto(ds, "MSG_REQUISITOS_SISTEMA"));
    p.SetLiberar_Garantia_Cliente(ValorTexto(ds, "LIBERAR_GARANTIA_CLIENTE"));
    p.SetLiberar_Devolucao_Cliente(ValorTexto(ds, "LIBERAR_DEVOLUCAO_CLIENTE"));
    p.SetLiberar_Garantia_Representante(ValorTexto(ds, "LIBERAR_GARANTIA_REPRESENTANTE"));
    p.SetLiberar_Devolucao_Representante(ValorTexto(ds, "LIBERAR_DEVOLUCAO_REPRESENTANTE"));
    p.SetSaldoEstoqueHabilitarReserva(static_cast<int>(ValorFloat(ds, "SALDO_PRODUTO_HABILITAR_RESERVA")));
    p.SetDesativar_Consulta_Online(ValorTexto(ds, "DESATIVAR_CONSULTA_ONLINE"));
}

void TF_MENU::ExibirDataUltimaAtualizacao(TDateTime aData)
{
    labelDataUltimaAtualizacao->setText(
        QStringLiteral("Última atualização de dados em: %1")
            .arg(aData > 0 ? Rtl::DateTimeToStr(aData) : QStringLiteral("Nenhuma atualização")));
    labelDataUltimaAtualizacao->setToolTip(labelDataUltimaAtualizacao->text());
}

void TF_MENU::CarregarDadosEmpresa()
{
    IQueryEnginePtr q = TQueryEngine::New(FSessao->RepositorioLocal());
    q->Reset()
        .Add(QStringLiteral("SELECT * FROM EMP"))
        .Add(QStringLiteral("WHERE WORKSPACE = :workspace"))
        .Add(QStringLiteral("AND CODIGO = :codigo"));
    q->Params().ParamByName(QStringLiteral("workspace")).SetAsString(FSessao->Workspace());
    q->Params().ParamByName(QStringLiteral("codigo")).SetAsInteger(Rtl::StrToIntDef(FSessao->Empresa().EmpCodigo(), 0));
    q->Open();
    if (q->DataSet().IsEmpty()) throw Exception(QStringLiteral("Falha ao obter dados da empresa."));
    CopiarEmpresa(q->DataSet(), FSessao->Empresa());
}

// ---- download and reload ----

void TF_MENU::TimerAtualizarNaAberturaTimer()
{
    // Never inside another window's modal loop: the download would stand over an order being edited
    // and write the tables under it. It runs once that window has closed.
    if (JanelaModalAberta()) return;
    TimerAtualizarNaAbertura->stop();
    IQueryEnginePtr par = TQueryEngine::New(FSessao->RepositorioLocal());
    par->Reset().Add(QStringLiteral("SELECT ULT_ATU, ULT_ATU_ERRO FROM PAR")).Open();
    TDataSet &ds = par->DataSet();
    const TDateTime ultima = ds.IsEmpty() || ds.FieldByName(QStringLiteral("ULT_ATU")).IsNull()
                                 ? 0
                                 : ds.FieldByName(QStringLiteral("ULT_ATU")).AsDateTime();
    if (Menu::DownloadNaAbertura(ultima, ValorTexto(ds, "ULT_ATU_ERRO"), FSessao->ForcarAtualizacaoGeralProdutos(),
                                 FSessao->ForcarAtualizacaoGeralClientes(), FDep.Relogio()))
        AtualizarBancoDeDados(false);
    TimerVerificarReservas->start(30000);
    IQueryEnginePtr emp = TQueryEngine::New(FSessao->RepositorioLocal());
    emp->Reset().Add(QStringLiteral("SELECT * FROM EMP")).Add(QStringLiteral("WHERE WORKSPACE = :workspace"));
    emp->Params().ParamByName(QStringLiteral("workspace")).SetAsString(FSessao->Workspace());
    emp->Open();
    if (!emp->DataSet().IsEmpty()) CopiarEmpresa(emp->DataSet(), FSessao->Empresa());
}

void TF_MENU::AtualizarBancoDeDados(bool aAtualizarManual)
{
    if (!FAtualizacaoBancoLocal) {
        FAtualizacaoBancoLocal = std::make_unique<TAtualizacaoBancoLocal>(*FSessao);
        FAtualizacaoBancoLocal->SetProcOnFinish([this] { AoTerminarAtualizacao(); });
        FFormDatabaseUpdate = new TFormDatabaseUpdate(this, *FSessao, *FAtualizacaoBancoLocal, aAtualizarManual);
    }
    Ui::ShowModal(*FFormDatabaseUpdate);
    // A run still going on keeps its window for the next request.
    if (FAtualizacaoBancoLocal && FAtualizacaoBancoLocal->ThreadTerminou()) LiberarDownload();
}

void TF_MENU::LiberarDownload()
{
    FAtualizacaoBancoLocal.reset();
    delete FFormDatabaseUpdate;
    FFormDatabaseUpdate = nullptr;
}

void TF_MENU::AoTerminarAtualizacao()
{
    FNecessarioRecarregarDados = true;
    FNotificarTerminoAoUsuario = FAtualizacaoBancoLocal && FAtualizacaoBancoLocal->NotificarTerminoAoUsuario();
    FMensagemTermino = FAtualizacaoBancoLocal ? FAtualizacaoBancoLocal->MensagemTermino() : QString();
    if (FAtualizacaoBancoLocal) ExibirDataUltimaAtualizacao(FAtualizacaoBancoLocal->DataUltimaAtualizacao());
    ArmarRecarga(0);
}

void TF_MENU::ArmarRecarga(int aMs)
{
    FTimerRecarga->start(aMs);
}

bool TF_MENU::JanelaModalAberta()
{
    if (QApplication::activeModalWidget()) return true;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && qobject_cast<QDialog *>(w)) return true;
    return false;
}

void TF_MENU::AplicacaoOcioso()
{
    if (!FNecessarioRecarregarDados) return;
    // Another window is in front, or a later download still writes the tables: look again shortly.
    if (!isVisible() || JanelaModalAberta() || Rodando(FAtualizacaoBancoLocal.get())) {
        ArmarRecarga(100);
        return;
    }
    // One try per finished download: a failing reload must not come back at every idle moment.
    FNecessarioRecarregarDados = false;
    if (FNotificarTerminoAoUsuario) {
        if (FMensagemTermino == TAtualizacaoBancoLocal::TextoSucesso)
            Ui::Messages().Show({Ui::mtInformation, QStringLiteral("Tarvondo"),
                                 QStringLiteral("Atualização do banco de dados concluída. A aplicação irá recarregar os dados.")});
        else  // as its window tells it: a full disk, or steps that failed
            MostrarTerminoAtualizacao(FMensagemTermino);
    }
    std::exception_ptr erro;
    setEnabled(false);
    {
        Ui::TCursorEspera cursor;
        try {
            CarregarListas();
        } catch (...) {
            erro = std::current_exception();
        }
        setEnabled(true);
        try {
            CarregarDadosEmpresa();
        } catch (...) {
            if (!erro) erro = std::current_exception();
        }
    }
    if (FNecessarioRecarregarDados) ArmarRecarga(0);
    if (erro) std::rethrow_exception(erro);
}

void TF_MENU::ImagemAtualizarClick()
{
    ImagemAtualizar->setEnabled(false);
    struct TReabilita {
        QToolButton *b;
        ~TReabilita() { b->setEnabled(true); }
    } reabilita{ImagemAtualizar};
    AtualizarBancoDeDados(true);
}

// ---- reservations, connection, settings ----

void TF_MENU::TimerVerificarReservasTimer()
{
    // A download (running, or left running with its window closed) first. Its window is kept after
    // its end until the user asks for the download again: that no longer holds the checks back.
    if (Rodando(FAtualizacaoBancoLocal.get())) return;
    // Never inside another window's modal loop (the item window may hold a transaction open):
    // try again shortly once it has closed.
    if (JanelaModalAberta()) {
        TimerVerificarReservas->start(1000);
        return;
    }
    TimerVerificarReservas->stop();
    if (EhVendedor()) VerificarReservas();
}

void TF_MENU::VerificarReservas()
{
    struct TRearma {
        QTimer *t;
        ~TRearma() { t->start(1800000); }
    } rearma{TimerVerificarReservas};
    IQueryEnginePtr q = TQueryEngine::New(FSessao->RepositorioLocal());
    q->Reset()
        .Add(QStringLiteral("SELECT REP.STATUS"))
        .Add(QStringLiteral("FROM REP"))
        .Add(QStringLiteral("WHERE CONTROLE IS NOT NULL"))
        .Add(QStringLiteral("AND REP.STATUS = :STATUS"));
    q->Params().ParamByName(QStringLiteral("STATUS")).SetAsString(QStringLiteral("RESERVADO"));
    q->Open();
    if (!q->DataSet().IsEmpty() && FDep.ReservasAbertas) FDep.ReservasAbertas(this, *FSessao);
}

void TF_MENU::VerificarConexaoInternet()
{
    Ui::FillBackground(PanelStatusInternet, Rtl::ColorToQColor(clWhite));
    if (FSessao->ParametrosTarvondo().Desativar_Consulta_Online() == QStringLiteral("SIM")) return;
    int ms = 0;
    if (!FDep.SondaInternet || !FDep.SondaInternet(ms)) return;
    Ui::FillBackground(PanelStatusInternet, Menu::CorConexao(true, ms));
}

void TF_MENU::ImagemConfiguracaoClick()
{
    if (!FDep.Configuracao) return;
    FConfiguracaoAberta = true;
    AtualizarIconesAbas();
    struct TRecolore {
        TF_MENU *m;
        ~TRecolore()
        {
            m->FConfiguracaoAberta = false;
            m->AtualizarIconesAbas();
        }
    } recolore{this};
    FDep.Configuracao(this, *FSessao);
}
