/*
 * Builds a frameless modal message dialog and the services through which the program shows
 * messages, reads its active window and exits. MensagemDialogo sets up a TF_MSG on the stack with
 * its texts, icon, visible buttons and countdown, then runs it modally and turns the result into a
 * bool. The buttons start disabled; showing the form starts the countdown, and its last tick
 * enables them. Each button ends the form through done(), which is also what lets a close event
 * pass. An installed script, when there is one, answers the dialog in the user's place.
 */
#include "U_MSG.h"

#include "U_FUNCOES.Gerais.h"
#include "Rtl.SysUtils.h"
#include "Ui.DisplayText.h"
#include "Ui.Fonts.h"
#include "Ui.Modal.h"
#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>
#include <cstdlib>

namespace {

// Platforms without window opacity (offscreen) only keep the value.
void Opacidade(QWidget &w, int alfa)
{
    // Dividing by 255.0 keeps the fraction, so 51 gives 0.2; an integer division would stay at 0
    // until 255.
    if (QGuiApplication::platformName() != QLatin1String("offscreen"))
        w.setWindowOpacity(alfa / 255.0);
}

// Holds the one script shared by all dialogs. It is built on first use and returned by reference,
// so DefineRoteiroMensagem replaces it in place.
TRoteiroMensagem &Roteiro()
{
    static TRoteiroMensagem r;
    return r;
}

// The icon starts hidden: all five are stacked in one column and MensagemDialogo shows just the
// one that fits the message type.
QLabel *Imagem(QWidget *pai, QStyle::StandardPixmap icone, const char *nome)
{
    auto *l = new QLabel(pai);
    l->setObjectName(QString::fromLatin1(nome));
    l->setFixedSize(50, 34);
    l->setAlignment(Qt::AlignCenter);
    l->setPixmap(pai->style()->standardIcon(icone).pixmap(32, 32));
    l->hide();
    return l;
}

// Starts hidden as well; the isHidden() tests in the countdown rely on this to know which buttons
// the caller asked for.
QPushButton *Botao(QWidget *pai, const QString &texto, const char *nome)
{
    auto *b = new QPushButton(texto, pai);
    b->setObjectName(QString::fromLatin1(nome));
    b->setFixedSize(75, 34);
    QFont f = Ui::WindowsFontPx(QStringLiteral("Tahoma"), 13);
    f.setBold(true);
    b->setFont(f);
    b->hide();
    return b;
}

}  // namespace

// Lays out title, status bar, icon with text, and buttons from top to bottom. Both timers are
// created stopped: showEvent starts the countdown and changeEvent the fade.
TF_MSG::TF_MSG(QWidget *parent) : TFormTelaPadrao(parent)
{
    setObjectName(QStringLiteral("F_MSG"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setMinimumSize(576, 280);
    setAutoFillBackground(true);

    auto *raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(0, 0, 0, 0);
    raiz->setSpacing(0);

    labelTitulo = new QLabel(this);
    labelTitulo->setObjectName(QStringLiteral("labelTitulo"));
    labelTitulo->setAlignment(Qt::AlignCenter);
    labelTitulo->setWordWrap(true);
    // Plain text keeps a title or message that contains tag-like characters from being rendered as
    // markup.
    labelTitulo->setTextFormat(Qt::PlainText);
    labelTitulo->setMinimumHeight(32);
    // A label paints no background by default, so without this the highlight colour put in its
    // palette would not show.
    labelTitulo->setAutoFillBackground(true);
    QFont ft = Ui::WindowsFontPx(QStringLiteral("Tahoma"), 19);
    ft.setBold(true);
    labelTitulo->setFont(ft);
    QPalette pt = labelTitulo->palette();
    pt.setColor(QPalette::Window, palette().color(QPalette::Highlight));
    pt.setColor(QPalette::WindowText, Qt::white);
    labelTitulo->setPalette(pt);
    // The window has no frame to drag it by, so eventFilter turns presses and moves on this label
    // into window moves.
    labelTitulo->installEventFilter(this);
    raiz->addWidget(labelTitulo);
    raiz->addWidget(statBarEmp);

    painelContainerMsg = new QWidget(this);
    painelContainerMsg->setObjectName(QStringLiteral("painelContainerMsg"));
    auto *meio = new QHBoxLayout(painelContainerMsg);
    auto *imagens = new QVBoxLayout;
    ImageErro = Imagem(painelContainerMsg, QStyle::SP_MessageBoxCritical, "ImageErro");
    ImageQuestao = Imagem(painelContainerMsg, QStyle::SP_MessageBoxQuestion, "ImageQuestao");
    ImageExcluir = Imagem(painelContainerMsg, QStyle::SP_TrashIcon, "ImageExcluir");
    ImageInformacao = Imagem(painelContainerMsg, QStyle::SP_MessageBoxInformation, "ImageInformacao");
    ImageAlerta = Imagem(painelContainerMsg, QStyle::SP_MessageBoxWarning, "ImageAlerta");
    for (QLabel *i : {ImageErro, ImageQuestao, ImageExcluir, ImageInformacao, ImageAlerta})
        imagens->addWidget(i);
    imagens->addStretch();
    meio->addLayout(imagens);
    LabelMsg = new QLabel(painelContainerMsg);
    LabelMsg->setObjectName(QStringLiteral("LabelMsg"));
    LabelMsg->setAlignment(Qt::AlignCenter);
    LabelMsg->setWordWrap(true);
    LabelMsg->setMinimumSize(489, 180);
    LabelMsg->setTextFormat(Qt::PlainText);
    QFont fm = Ui::WindowsFontPx(QStringLiteral("Segoe UI"), 19);
    fm.setBold(true);
    LabelMsg->setFont(fm);
    meio->addWidget(LabelMsg, 1);
    raiz->addWidget(painelContainerMsg, 1);

    PainelBotoes = new QWidget(this);
    PainelBotoes->setObjectName(QStringLiteral("PainelBotoes"));
    auto *botoes = new QHBoxLayout(PainelBotoes);
    botoes->addStretch();
    BotaoSim = Botao(PainelBotoes, QStringLiteral("&Sim"), "BotaoSim");
    BotaoNao = Botao(PainelBotoes, QStringLiteral("&Não"), "BotaoNao");
    BotaoOK = Botao(PainelBotoes, QStringLiteral("&OK"), "BotaoOK");
    botoes->addWidget(BotaoSim);
    botoes->addWidget(BotaoNao);
    botoes->addWidget(BotaoOK);
    raiz->addWidget(PainelBotoes);
    connect(BotaoSim, &QPushButton::clicked, this, [this] { done(mrYes); });
    connect(BotaoNao, &QPushButton::clicked, this, [this] { done(mrNo); });
    connect(BotaoOK, &QPushButton::clicked, this, [this] { done(mrOk); });

    TimerContagem = new QTimer(this);
    // One millisecond makes the first tick come almost at once, so the count appears on the button
    // without a second's delay; that tick then sets the real pace.
    TimerContagem->setInterval(1);
    connect(TimerContagem, &QTimer::timeout, this, [this] { TimerContagemTimer(); });
    TimerFade = new QTimer(this);
    TimerFade->setInterval(1);
    connect(TimerFade, &QTimer::timeout, this, [this] { TimerFadeTimer(); });
}

TF_MSG::~TF_MSG() = default;

// A colour with no valid Qt equivalent falls back to the application's button colour, so the form
// never gets an invalid background.
void TF_MSG::SetCor(TColor cor)
{
    FCor = cor;
    QPalette p = palette();
    QColor c = Rtl::ColorToQColor(cor);
    if (!c.isValid())
        c = QApplication::palette().color(QPalette::Button);
    p.setColor(QPalette::Window, c);
    setPalette(p);
}

// Shows the remaining count, then lowers it. With WTime 3 the ticks show 3, 2, 1 and 0, and the
// buttons unlock on the fourth, about three seconds after the first. With 0 they unlock on the
// first tick.
void TF_MSG::TimerContagemTimer()
{
    TimerContagem->setInterval(1000);
    // The count goes on Sim when it is shown, otherwise on OK. isHidden() reads the button's own
    // flag, whatever the state of its parents.
    if (!BotaoSim->isHidden())
        BotaoSim->setText(QStringLiteral("&Sim (") + QString::number(WTime) + QLatin1Char(')'));
    else
        BotaoOK->setText(QStringLiteral("&OK (") + QString::number(WTime) + QLatin1Char(')'));
    --WTime;
    if (WTime > -1)
        return;
    BotaoOK->setText(QStringLiteral("&OK"));
    BotaoSim->setText(QStringLiteral("&Sim"));
    BotaoOK->setEnabled(true);
    BotaoSim->setEnabled(true);
    BotaoNao->setEnabled(true);
    TimerContagem->stop();
    // The caller's colour lasts only as long as the countdown; the form turns to the standard face
    // colour once it can be answered.
    SetCor(clBtnFace);
    BotaoOK->repaint();
    BotaoSim->repaint();
    BotaoNao->repaint();
    // Focus waits until here because a disabled button cannot take it. A requested button counts
    // only if it is shown; otherwise Sim is preferred, then OK.
    if (WFoco == QLatin1String("SIM") && !BotaoSim->isHidden())
        BotaoSim->setFocus();
    else if (WFoco == QLatin1String("NAO") && !BotaoNao->isHidden())
        BotaoNao->setFocus();
    else if (!BotaoSim->isHidden())
        BotaoSim->setFocus();
    else if (!BotaoOK->isHidden())
        BotaoOK->setFocus();
}

void TF_MSG::TimerFadeTimer()
{
    // Steps of 5 take the opacity from 0 to 255 in 51 ticks, and the cap keeps it from passing
    // 255.
    AlphaBlendValue = std::min(255, AlphaBlendValue + 5);
    Opacidade(*this, AlphaBlendValue);
    if (AlphaBlendValue >= 255) {
        TimerFade->stop();
        // Leaving mfIn keeps changeEvent from starting the fade again each time the window is
        // reactivated.
        ModoFade = TModoFade::mfOut;
    }
}

void TF_MSG::showEvent(QShowEvent *e)
{
    TFormTelaPadrao::showEvent(e);
    TimerContagem->start();
    if (!isActiveWindow())
        QApplication::alert(this, 5000);  // ten flashes, half a second apart
    activateWindow();
}

// The fade waits for the window to become active, so it does not run while the user is looking at
// another program. With mfNone it never starts.
void TF_MSG::changeEvent(QEvent *e)
{
    TFormTelaPadrao::changeEvent(e);
    if (e->type() == QEvent::ActivationChange && isActiveWindow() && ModoFade == TModoFade::mfIn &&
        !TimerFade->isActive())
        TimerFade->start();
}

// Refuses a close that does not come from done(), so the window system cannot dismiss the message
// before a button gives its answer.
void TF_MSG::closeEvent(QCloseEvent *e)
{
    if (!FFechando)
        e->ignore();
}

bool TF_MSG::eventFilter(QObject *o, QEvent *e)
{
    if (o == labelTitulo) {
        if (e->type() == QEvent::MouseButtonPress) {
            auto *m = static_cast<QMouseEvent *>(e);
            if (m->button() == Qt::LeftButton) {
                FArrastando = true;
                // Keeps the distance from the window's corner to the cursor. Pressed at (500,300)
                // with the corner at (400,200), it is (100,100), and moving the cursor to
                // (520,310) puts the corner at (420,210).
                FArrasto = m->globalPosition().toPoint() - frameGeometry().topLeft();
            }
        } else if (e->type() == QEvent::MouseMove && FArrastando) {
            auto *m = static_cast<QMouseEvent *>(e);
            QPoint destino = m->globalPosition().toPoint() - FArrasto;
            if (QWidget *p = parentWidget()) {
                // Kept inside the parent's client area.
                const QRect area(p->mapToGlobal(QPoint(0, 0)), p->size());
                // QRect::right() is the last pixel inside, hence the + 1: a 576 wide form in an
                // area from 0 to 999 can go as far as 424. The inner max covers a form larger than
                // its parent, where std::clamp would otherwise get an upper limit below the lower
                // one.
                destino.setX(std::clamp(destino.x(), area.left(), std::max(area.left(), area.right() - width() + 1)));
                destino.setY(std::clamp(destino.y(), area.top(), std::max(area.top(), area.bottom() - height() + 1)));
            }
            move(destino);
        } else if (e->type() == QEvent::MouseButtonRelease) {
            FArrastando = false;
        }
    }
    // The event still goes on to the base class, so the drag consumes nothing.
    return TFormTelaPadrao::eventFilter(o, e);
}

// The single way out of the dialog. FFechando is raised around the base call so closeEvent accepts
// a close made by it, and lowered again afterwards. The timers stop first, so no tick changes a
// form that is ending.
void TF_MSG::done(int r)
{
    FFechando = true;
    TimerContagem->stop();
    TimerFade->stop();
    ReabilitaJanelas();
    TFormTelaPadrao::done(r);
    FFechando = false;
}

// --- Mensagem ---------------------------------------------------------------------------------

void DefineRoteiroMensagem(TRoteiroMensagem roteiro) { Roteiro() = std::move(roteiro); }

// Returns true for OK or Sim and false for any other result. ATempo is the countdown in seconds
// before the buttons can be used.
bool MensagemDialogo(const QString &AMensagem, const QString &ATitulo, const TBotoesMensagem &ABotoes, QChar ATipo,
                     int ATempo, TColor ACor, bool AEsmaecer)
{
    TF_MSG form;
    form.DesabilitaJanelas = true;
    form.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    form.SetCor(ACor);

    form.ModoFade = TModoFade::mfNone;
    if (VersaoWindows() != 7 && AEsmaecer) {
        form.ModoFade = TModoFade::mfIn;
        // Fully transparent before it is shown, so the form does not flash at full opacity ahead
        // of the fade.
        form.AlphaBlendValue = 0;
        Opacidade(form, 0);
    }

    QString titulo = ATitulo;
    if (Rtl::Trim(titulo).isEmpty()) {
        // Just these three types have a title of their own; a blank title with another type, such
        // as 'A' or 'D', stays blank.
        switch (ATipo.unicode()) {
        case 'E': titulo = QStringLiteral("Contate o suporte"); break;
        case 'I': titulo = QStringLiteral("Mensagem do sistema"); break;
        case 'Q': titulo = QStringLiteral("Pergunta do sistema"); break;
        default: break;
        }
    }

    form.LabelMsg->setText(Ui::DisplayLines(AMensagem));
    form.setWindowTitle(titulo);
    form.labelTitulo->setText(titulo);

    form.BotaoOK->setEnabled(false);
    form.BotaoSim->setEnabled(false);
    form.BotaoNao->setEnabled(false);
    // The list mixes buttons to show with focus wishes, so it is read once for each and its order
    // does not decide which buttons appear. If both focus values are given, the later one wins.
    for (TBotaoMensagem b : ABotoes) {
        if (b == TBotaoMensagem::bmSim) form.BotaoSim->show();
        if (b == TBotaoMensagem::bmNao) form.BotaoNao->show();
        if (b == TBotaoMensagem::bmOK) form.BotaoOK->show();
    }
    for (TBotaoMensagem b : ABotoes) {
        if (b == TBotaoMensagem::bmFocoSim) form.WFoco = QStringLiteral("SIM");
        if (b == TBotaoMensagem::bmFocoNao) form.WFoco = QStringLiteral("NAO");
    }

    switch (ATipo.unicode()) {
    case 'A': form.ImageAlerta->show(); break;
    case 'D': form.ImageExcluir->show(); break;
    case 'E': form.ImageErro->show(); break;
    case 'Q': form.ImageQuestao->show(); break;
    default: form.ImageInformacao->show(); break;
    }

    form.WTime = ATempo;
    form.PainelBotoes->show();
    // Grows the message area to the height the text asks for, but never below its existing
    // minimum.
    form.painelContainerMsg->setMinimumHeight(
        std::max(form.painelContainerMsg->minimumHeight(), form.LabelMsg->sizeHint().height()));

    int resultado = 0;
    if (const TRoteiroMensagem roteiro = Roteiro()) {
        resultado = Ui::ShowModal(form, [&](QDialog &) {
            roteiro(form);
            // A script that returns with the form still up would leave the modal loop waiting for
            // a user, so the form is ended with 0 and the unanswered message is reported as an
            // exception.
            if (form.isVisible()) {
                form.done(0);
                throw Exception(QStringLiteral("Mensagem sem resposta do roteiro: ") + AMensagem);
            }
        });
    } else {
        resultado = Ui::ShowModal(form);
    }
    return resultado == mrOk || resultado == mrYes;
}

// --- services ---------------------------------------------------------------------------------

bool TServicosUsuarioQt::Mensagem(const QString &AMensagem, const QString &ATitulo, const TBotoesMensagem &ABotoes,
                                  QChar ATipo, int ATempo, TColor ACor, bool AEsmaecer)
{
    return MensagemDialogo(AMensagem, ATitulo, ABotoes, ATipo, ATempo, ACor, AEsmaecer);
}

void TServicosUsuarioQt::CaixaMensagemSistema(const QString &texto, const QString &titulo, TIconeSistema icone)
{
    const QMessageBox::Icon i = icone == TIconeSistema::Erro    ? QMessageBox::Critical
                                : icone == TIconeSistema::Aviso ? QMessageBox::Warning
                                                                : QMessageBox::Information;
    // Built without text so that the plain format is in place before the message is set.
    QMessageBox box(i, titulo, QString(), QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    box.setText(Ui::DisplayLines(texto));
    box.exec();
}

void TServicosUsuarioQt::BipeErro() { QApplication::beep(); }

// Gives an empty string when no window of this program is active, as does the title function
// below.
QString TServicosUsuarioQt::NomeFormularioAtivo()
{
    const QWidget *w = QApplication::activeWindow();
    return w ? w->objectName() : QString();
}

QString TServicosUsuarioQt::TituloFormularioAtivo()
{
    const QWidget *w = QApplication::activeWindow();
    return w ? w->windowTitle() : QString();
}

// Does not return and ignores its text. std::exit runs static destructors but not those of locals
// still on the stack, and status 1 reports a failure to whoever started the process.
void TServicosUsuarioQt::EncerraProcesso(const QString &) { std::exit(1); }
