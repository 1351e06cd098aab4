/*
 * Shows the progress of the local database update in a dialog with one frame per table. The
 * constructor builds the window and registers two callbacks with the updater, which must happen
 * before the update starts. In automatic mode the frames are created at once and showing the
 * window starts the update; in manual mode both wait for the start button, which first passes the
 * check boxes on to the session. Each report then finds its frame by table, and AtualizarFrame
 * sets message, bar and colours. When the update ends, Terminou changes the close button and, if
 * the window is visible, tells the user.
 */
#include "Tarvondo.Database.Update.View.h"

#include "Tarvondo.Database.Update.h"
#include "Rtl.SysUtils.h"
#include "Tarvondo.Sessao.h"
#include "Ui.Controls.h"
#include "Ui.Fonts.h"
#include "Ui.Messages.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

using T = TTabelaSincronismo;

// Ties a table to its frame's title. The titles are UTF-8 literals, so they have to be converted
// with fromUtf8.
struct TFrameInfo {
    T Tabela;
    const char *Titulo;
};

// Creation and display order.
const TFrameInfo Frames[] = {
    {T::Clientes, "Atualização de Clientes"},
    {T::Parametros, "Atualização parametros"},
    {T::Produtos, "Atualização de produtos"},
    {T::EstoqueProdutos, "Atualização estoque dos produtos"},
    {T::ProdutosAplicacao, "Atualização aplicações dos produtos"},
    {T::ProdutosCodigosOriginais, "Atualização de Códigos Originais"},
    {T::ProdutosCodigosSimilares, "Atualização de Códigos Similares"},
    {T::ProdutosCodigosPartida, "Atualização de Códigos de Partida"},
    {T::FormaPagamento, "Atualização formas de pagamentos"},
    {T::LimitesTipoPagamento, "Atualização limites de forma de pagamento"},
    {T::Empresas, "Atualização empresas"},
    {T::Variantes, "Atualização variantes"},
    {T::VariantesI, "Atualização itens variantes"},
    {T::VariantesIFab, "Atualização itens fabricante das variantes"},
    {T::VariantesIGrps, "Atualização itens sub grupos das variantes"},
    {T::VariantesIApl, "Atualização aplicações das variantes"},
    {T::Marca, "Atualização compatibilidade marcas"},
    {T::Modelo, "Atualização compatibilidade modelos"},
    {T::AnoMod, "Atualização compatibilidade ano e modelos"},
    {T::ProApl, "Atualização compatibilidade aplicações produtos"},
    {T::ProAplAnoMod, "Atualização compatibilidade aplicações produtos ano e modelos"},
    {T::Grp, "Atualização grupo de produtos"},
    {T::Grps, "Atualização sub grupo de produtos"},
    {T::Rep, "Atualização reserva dos produtos"},
};

// The white bold Tahoma 9 pt of the window's flat buttons.
QPushButton *BotaoPlano(QWidget *pai, const QString &nome, const QString &texto)
{
    QFont f = Ui::WindowsFont(QStringLiteral("Tahoma"), 9);
    f.setBold(true);
    return Ui::FlatButton(pai, nome, texto, f, Qt::white);
}

}  // namespace

// The session and the updater are held by reference and must outlive the dialog. The window flags
// do not include a close button, so the title bar shows none and botaoFecharTela does that job.
TFormDatabaseUpdate::TFormDatabaseUpdate(QWidget *AOwner, TDadosSessao &aSessao,
                                         TAtualizacaoBancoLocal &aAtualizacaoBancoLocal, bool aAtualizarManual)
    : QDialog(AOwner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint),
      FAtualizacaoBancoLocal(aAtualizacaoBancoLocal), FAtualizarManual(aAtualizarManual), FSessao(aSessao)
{
    setWindowTitle(QStringLiteral("Andamento da atualização"));
    resize(794, 651);
    // The minimum is wider than the size asked for just above, so Qt enlarges the window from 794
    // x 651 to 800 x 651.
    setMinimumSize(800, 600);
    setFont(Ui::WindowsFont(QStringLiteral("Tahoma"), 8));
    auto *raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(0, 0, 0, 0);
    raiz->setSpacing(0);

    painelIniciarAtualizacao = new QWidget(this);
    painelIniciarAtualizacao->setObjectName(QStringLiteral("painelIniciarAtualizacao"));
    painelIniciarAtualizacao->setFixedHeight(41);
    auto *li = new QHBoxLayout(painelIniciarAtualizacao);
    li->setContentsMargins(0, 0, 0, 0);
    auto *flow = new QWidget(painelIniciarAtualizacao);
    flow->setObjectName(QStringLiteral("FlowPanelChecks"));
    auto *lf = new QHBoxLayout(flow);
    CheckBoxForcarAtualizacaoGeralProdutos = new QCheckBox(QStringLiteral("Atualização Geral Produtos"), flow);
    CheckBoxForcarAtualizacaoGeralClientes = new QCheckBox(QStringLiteral("Atualização Geral Clientes"), flow);
    CheckBoxForcarAtualizacaoGeralProdutos->setObjectName(QStringLiteral("CheckBoxForcarAtualizacaoGeralProdutos"));
    CheckBoxForcarAtualizacaoGeralClientes->setObjectName(QStringLiteral("CheckBoxForcarAtualizacaoGeralClientes"));
    for (QCheckBox *c : {CheckBoxForcarAtualizacaoGeralProdutos, CheckBoxForcarAtualizacaoGeralClientes}) {
        QFont f = c->font();
        f.setBold(true);
        c->setFont(f);
        lf->addWidget(c);
    }
    li->addWidget(flow, 1);
    auto *painelBotaoIniciar = Ui::Panel(painelIniciarAtualizacao, QStringLiteral("painelBotaoIniciar"), QColor(0, 0, 128));
    painelBotaoIniciar->setFixedWidth(306);
    auto *lbi = new QHBoxLayout(painelBotaoIniciar);
    botaoIniciar = BotaoPlano(painelBotaoIniciar, QStringLiteral("botaoIniciar"), QStringLiteral("&Iniciar atualização"));
    lbi->addWidget(botaoIniciar);
    li->addWidget(painelBotaoIniciar);
    raiz->addWidget(painelIniciarAtualizacao);

    auto *panel1 = new QWidget(this);
    panel1->setObjectName(QStringLiteral("Panel1"));
    panel1->setFixedHeight(41);
    auto *l1 = new QHBoxLayout(panel1);
    // The date keeps off the window's edge, in line with the check boxes above it.
    l1->setContentsMargins(9, 0, 0, 0);
    labelDataUltimaAtualizacao = new QLabel(panel1);
    labelDataUltimaAtualizacao->setObjectName(QStringLiteral("labelDataUltimaAtualizacao"));
    QFont fd = Ui::WindowsFont(QStringLiteral("Tahoma"), 10);
    fd.setBold(true);
    labelDataUltimaAtualizacao->setFont(fd);
    // Takes the text colour from the palette's highlight colour, so it follows the system theme
    // instead of being fixed.
    labelDataUltimaAtualizacao->setForegroundRole(QPalette::Highlight);
    labelDataUltimaAtualizacao->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    l1->addWidget(labelDataUltimaAtualizacao, 1);
    painelBotaoFechar = new QWidget(panel1);
    painelBotaoFechar->setObjectName(QStringLiteral("painelBotaoFechar"));
    painelBotaoFechar->setFixedWidth(306);
    auto *lbf = new QHBoxLayout(painelBotaoFechar);
    botaoFecharTela = BotaoPlano(painelBotaoFechar, QStringLiteral("botaoFecharTela"),
                                 QStringLiteral("Continuar atualização em segundo plano"));
    lbf->addWidget(botaoFecharTela);
    l1->addWidget(painelBotaoFechar);
    raiz->addWidget(panel1);

    ScrollBox1 = new QScrollArea(this);
    ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
    ScrollBox1->setFrameShape(QFrame::NoFrame);
    // Lets the content widget take the width of the visible area, so the frames stretch with the
    // window.
    ScrollBox1->setWidgetResizable(true);
    FConteudo = new QWidget;
    Ui::FillBackground(FConteudo, QColor(192, 192, 192));
    FLayoutFrames = new QVBoxLayout(FConteudo);
    FLayoutFrames->setContentsMargins(10, 0, 10, 0);
    FLayoutFrames->setSpacing(10);
    // The stretch at the end takes up the spare height and keeps the frames packed at the top.
    // CriarFrames relies on it being the last item.
    FLayoutFrames->addStretch(1);
    // The content widget was created without a parent; the scroll area becomes its owner here. Its
    // layout is set beforehand, as QScrollArea requires.
    ScrollBox1->setWidget(FConteudo);
    raiz->addWidget(ScrollBox1, 1);

    connect(botaoIniciar, &QPushButton::clicked, this, [this] { botaoIniciarClick(); });
    connect(botaoFecharTela, &QPushButton::clicked, this, [this] { botaoFecharTelaClick(); });

    // Both callbacks capture this dialog and change its widgets, so they must run in the GUI
    // thread and while the dialog exists.
    FAtualizacaoBancoLocal.SetOnProgressoAtualizacao(
        [this](TTabelaSincronismo t, const QString &m, int total, bool avancar, TEstagioSincronismo e) {
            ProgressoAtualizacao(t, m, total, avancar, e);
        });
    FAtualizacaoBancoLocal.SetProcOnTerminate([this](const QString &m) { Terminou(m); });
    if (!FAtualizarManual) CriarFrames();
    // Manual mode opens with the start panel and no close panel; automatic mode is the reverse.
    painelIniciarAtualizacao->setVisible(FAtualizarManual);
    painelBotaoFechar->setVisible(!FAtualizarManual);
    AtualizarBotaoFechar();
}

// Must run once: a second run would add another set of frames and point FFrames at the new ones.
// FCriouFrames records that it has run.
void TFormDatabaseUpdate::CriarFrames()
{
    int n = 0;
    for (const TFrameInfo &i : Frames) {
        auto *f = new TFrameDatabaseUpdateProgresso(FConteudo);
        f->setObjectName(QStringLiteral("TFrameDatabaseUpdateProgresso%1").arg(++n));
        f->LabelTitulo->setText(QString::fromUtf8(i.Titulo));
        f->labelMensagem->setText(QStringLiteral("Aguardando..."));
        // Inserts before the closing stretch. With the stretch alone count() is 1 and the first
        // frame goes to index 0; the second finds 2 and goes to index 1.
        FLayoutFrames->insertWidget(FLayoutFrames->count() - 1, f);
        FFrames[i.Tabela] = f;
    }
    FCriouFrames = true;
}

// Returns null for a table without a frame, which is the case for all tables until CriarFrames has
// run.
TFrameDatabaseUpdateProgresso *TFormDatabaseUpdate::Frame(TTabelaSincronismo aTabela) const
{
    const auto it = FFrames.find(aTabela);
    return it == FFrames.end() ? nullptr : it->second;
}

void TFormDatabaseUpdate::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    Ui::Guarded([this] { FormShow(); });
}

// Runs at each show event, so in automatic mode each one calls Atualizar. The scroll bar is hidden
// meanwhile and comes back on both the normal and the error path.
void TFormDatabaseUpdate::FormShow()
{
    ScrollBox1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    try {
        if (!FAtualizarManual) FAtualizacaoBancoLocal.Atualizar();
        AtualizarBotaoFechar();
        MostrarDataUltimaAtualizacao();
    } catch (...) {
        ScrollBox1->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        throw;
    }
    ScrollBox1->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

void TFormDatabaseUpdate::botaoIniciarClick()
{
    // One check box drives three settings: products, stock and similar codes. They are set before
    // Atualizar so that the update can see them.
    const bool produtos = CheckBoxForcarAtualizacaoGeralProdutos->isChecked();
    FSessao.SetForcarAtualizacaoGeralProdutos(produtos);
    FSessao.SetForcarAtualizacaoGeralEstoque(produtos);
    FSessao.SetForcarAtualizacaoGeralSimilares(produtos);
    FSessao.SetForcarAtualizacaoGeralClientes(CheckBoxForcarAtualizacaoGeralClientes->isChecked());
    if (!FCriouFrames) CriarFrames();
    botaoIniciar->setEnabled(false);
    painelIniciarAtualizacao->setEnabled(false);
    FAtualizacaoBancoLocal.Atualizar();
    painelBotaoFechar->show();
}

// Ends the dialog and does not ask the updater to stop.
void TFormDatabaseUpdate::botaoFecharTelaClick() { done(Ui::mrClose); }

// A report for a table that has no frame is ignored.
void TFormDatabaseUpdate::ProgressoAtualizacao(TTabelaSincronismo aTabela, const QString &aMensagem, int aTotal,
                                               bool aAvancar, TEstagioSincronismo aEstagio)
{
    if (TFrameDatabaseUpdateProgresso *f = Frame(aTabela)) AtualizarFrame(f, aMensagem, aTotal, aAvancar, aEstagio);
}

void TFormDatabaseUpdate::AtualizarFrame(TFrameDatabaseUpdateProgresso *aFrame, const QString &aMensagem, int aTotal,
                                         bool aAvancar, TEstagioSincronismo aEstagio)
{
    // Reports come once per row: the scrolling and the styling only change with the table or the stage.
    if (aFrame != FUltimoFrame) ScrollBox1->ensureWidgetVisible(aFrame, 0, 0);
    // Pending events are handled inside this call, so a click on the close button can run before
    // the lines below.
    aFrame->SetMensagemProgresso(aMensagem);
    // The total must be set before the step: a new total resets the bar to 0 and would wipe out a
    // step made earlier. With a total of 50, the first report resets and advances, and later ones
    // with 50 just advance.
    aFrame->SetProgressoTotal(aTotal);
    if (aAvancar) aFrame->AvancarProgresso();
    // Compared before the two fields are overwritten; afterwards the result would always be true.
    const bool mesmoEstilo = aFrame == FUltimoFrame && aEstagio == FUltimoEstagio;
    FUltimoFrame = aFrame;
    FUltimoEstagio = aEstagio;
    if (mesmoEstilo) return;

    QLabel *m = aFrame->labelMensagem;
    QPalette p = m->palette();
    switch (aEstagio) {
    case TEstagioSincronismo::EmAndamento:
        m->setAutoFillBackground(false);
        // Takes the dialog's own text colour, which undoes the blue or white left by an earlier
        // stage.
        p.setColor(QPalette::WindowText, palette().color(QPalette::WindowText));
        break;
    case TEstagioSincronismo::ConcluidoComSucesso:
        aFrame->Progresso->hide();
        // A label does not paint its background by default, so the white set below would not show
        // without this.
        m->setAutoFillBackground(true);
        p.setColor(QPalette::Window, Qt::white);
        p.setColor(QPalette::WindowText, Qt::blue);
        break;
    case TEstagioSincronismo::NaoConcluido:
    case TEstagioSincronismo::ComErro: {
        aFrame->Progresso->hide();
        QPalette pb = aFrame->Progresso->palette();
        pb.setColor(QPalette::Base, Qt::red);
        aFrame->Progresso->setPalette(pb);
        m->setAutoFillBackground(true);
        p.setColor(QPalette::Window, Qt::red);
        p.setColor(QPalette::WindowText, Qt::white);
        break;
    }
    }
    m->setPalette(p);
}

// Sets text and colour from the updater's present state, so it has to be called again whenever
// that state may have changed.
void TFormDatabaseUpdate::AtualizarBotaoFechar()
{
    if (FAtualizacaoBancoLocal.ThreadTerminou()) {
        botaoFecharTela->setText(QStringLiteral("Fechar"));
        Ui::FillBackground(painelBotaoFechar, QColor(0, 128, 0));
    } else {
        botaoFecharTela->setText(QStringLiteral("Continuar atualização em segundo plano"));
        Ui::FillBackground(painelBotaoFechar, QColor(128, 128, 128));
    }
}

void TFormDatabaseUpdate::MostrarDataUltimaAtualizacao()
{
    const TDateTime d = FAtualizacaoBancoLocal.DataUltimaAtualizacao();
    // A date of 0 counts as no update yet. In the format mm is the month and nn the minutes.
    const QString texto = d > 0 ? Rtl::FormatDateTime(QStringLiteral("dd/mm/yyyy hh:nn:ss"), d)
                                : QStringLiteral("Nenhuma atualização");
    labelDataUltimaAtualizacao->setText(QStringLiteral("Última atualização de dados em: %1").arg(texto));
}

void MostrarTerminoAtualizacao(const QString &aMensagem)
{
    Ui::TMessage msg;
    msg.Type = Ui::mtInformation;
    msg.Caption = QStringLiteral("Atualização terminou");
    msg.Text = aMensagem;
    Ui::Messages().Show(msg);
}

// The button is updated even when the window is hidden. The notice flag is cleared only after the
// message was shown here, so the user is not told twice; with the window hidden the flag stays as
// it was.
void TFormDatabaseUpdate::Terminou(const QString &aMensagem)
{
    AtualizarBotaoFechar();
    if (isVisible()) {
        MostrarTerminoAtualizacao(aMensagem);
        FAtualizacaoBancoLocal.SetNotificarTerminoAoUsuario(false);
    }
}
