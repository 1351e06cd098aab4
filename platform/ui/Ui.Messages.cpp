#include "Ui.Messages.h"

#include "Rtl.Exception.h"
#include "Ui.Application.h"
#include "Ui.DisplayText.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <algorithm>
#include <atomic>

namespace Ui {

namespace {

std::atomic<bool (*)()> silenciar{nullptr};

std::shared_ptr<IMessageService> &Current()
{
    static std::shared_ptr<IMessageService> service = std::make_shared<TQtMessageService>();
    return service;
}

struct TButtonInfo {
    TMsgDlgBtn Btn;
    const char16_t *Text;
    QMessageBox::ButtonRole Role;
};

const TButtonInfo kButtons[] = {
    {mbYes, u"&Sim", QMessageBox::YesRole},
    {mbNo, u"&Não", QMessageBox::NoRole},
    {mbOK, u"OK", QMessageBox::AcceptRole},
    {mbCancel, u"Cancelar", QMessageBox::RejectRole},
    {mbAbort, u"&Abortar", QMessageBox::RejectRole},
    {mbRetry, u"&Repetir", QMessageBox::AcceptRole},
    {mbIgnore, u"&Ignorar", QMessageBox::AcceptRole},
    {mbAll, u"&Todos", QMessageBox::YesRole},
    {mbNoToAll, u"N&ão para todos", QMessageBox::NoRole},
    {mbYesToAll, u"Sim para &todos", QMessageBox::YesRole},
    {mbHelp, u"Aj&uda", QMessageBox::HelpRole},
    {mbClose, u"&Fechar", QMessageBox::RejectRole},
};

// Whether the character ends a line of a box's text: a line feed, a carriage return, the line and
// paragraph separators.
bool QuebraLinha(QChar c)
{
    return c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
}

// At most n characters of the text, a character outside the basic plane not split in two.
qsizetype Corte(const QString &texto, qsizetype n)
{
    if (n >= texto.size()) return texto.size();
    return n > 0 && texto.at(n - 1).isHighSurrogate() ? n - 1 : n;
}

// A box no higher than its screen: a text that would make it higher (a parameter of a million
// characters, thousands of lines) is cut where the box would pass the screen's foot, and ends in "…".
// Qt sizes the box to its text only once it is being shown.
class TCaixa : public QMessageBox {
public:
    explicit TCaixa(QWidget *parent) : QMessageBox(parent) {}
    void DefineTexto(const QString &texto)
    {
        FTexto = texto;
        // What could never show is left out before Qt lays it out: past as many lines as the screen
        // holds, and past as many characters as they could hold at a pixel each.
        const QRect area = AreaDaTela();
        const qsizetype linhas = std::max(1, area.height() / std::max(1, fontMetrics().lineSpacing())) + 1;
        qsizetype fim = std::min(texto.size(), linhas * std::max(1, area.width()));
        qsizetype vistas = 1;
        for (qsizetype i = 0; i < fim; ++i) {
            if (!QuebraLinha(texto.at(i))) continue;
            const qsizetype quebra = i;
            if (texto.at(i) == QLatin1Char('\r') && i + 1 < texto.size() && texto.at(i + 1) == QLatin1Char('\n')) ++i;
            if (++vistas > linhas) {
                fim = quebra;
                break;
            }
        }
        FMostrados = Corte(texto, fim);
        setText(Texto(FMostrados));
    }

protected:
    void showEvent(QShowEvent *e) override
    {
        QMessageBox::showEvent(e);
        const QSize antes = size();
        if (height() > Altura()) {
            // The most characters with which the box still fits, "…" after them.
            qsizetype cabe = 0, naoCabe = FMostrados;
            while (naoCabe - cabe > 1) {
                const qsizetype meio = cabe + (naoCabe - cabe) / 2;
                setText(Texto(meio));
                (height() <= Altura() ? cabe : naoCabe) = meio;
            }
            FMostrados = Corte(FTexto, cabe);
            setText(Texto(FMostrados));
        }
        // A line with no place to break it makes Qt's box as wide as a small screen: its frame, and
        // the button at its right, would pass the screen's edge.
        if (width() > Largura()) setFixedWidth(Largura());
        if (size() == antes) return;
        // Placed for the size it had: placed again, as Qt places a box, for the one it has.
        adjustPosition(parentWidget());
        setAttribute(Qt::WA_Moved, false);
    }

private:
    QRect AreaDaTela() const { return screen() ? screen()->availableGeometry() : QRect(0, 0, 1024, 768); }
    // Room for the box's frame, which a window manager adds above and around it.
    int Rebordo() const { return style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this); }
    int Altura() const { return AreaDaTela().height() - 2 * Rebordo(); }
    int Largura() const { return AreaDaTela().width() - Rebordo(); }
    QString Texto(qsizetype n) const { return n >= FTexto.size() ? FTexto : FTexto.left(Corte(FTexto, n)) + QStringLiteral("…"); }

    QString FTexto;
    qsizetype FMostrados = 0;
};

}  // namespace

TModalResult ResultOf(TMsgDlgBtn b)
{
    switch (b) {
    case mbYes: return mrYes;
    case mbNo: return mrNo;
    case mbOK: return mrOk;
    case mbCancel: return mrCancel;
    case mbAbort: return mrAbort;
    case mbRetry: return mrRetry;
    case mbIgnore: return mrIgnore;
    case mbAll: return mrAll;
    case mbNoToAll: return mrNoToAll;
    case mbYesToAll: return mrYesToAll;
    case mbHelp: return mrHelp;
    case mbClose: return mrClose;
    }
    return mrNone;
}

QString CaptionOf(TMsgDlgType type)
{
    switch (type) {
    case mtWarning: return QStringLiteral("Aviso");
    case mtError: return QStringLiteral("Erro");
    case mtInformation: return QStringLiteral("Informação");
    case mtConfirmation: return QStringLiteral("Confirmação");
    case mtCustom: break;
    }
    return ApplicationTitle();
}

IMessageService &Messages() { return *Current(); }

std::shared_ptr<IMessageService> SetMessageService(std::shared_ptr<IMessageService> service)
{
    auto previous = Current();
    Current() = service ? std::move(service) : std::make_shared<TQtMessageService>();
    return previous;
}

void ShowMessage(const QString &text)
{
    TMessage m;
    m.Type = mtCustom;
    m.Text = text;
    Messages().Show(m);
}

void Warning(const QString &caption, const QString &text)
{
    Messages().Show({mtWarning, caption, text, Btn(mbOK), mbOK});
}

TModalResult MessageDlg(const QString &text, TMsgDlgType type, TMsgDlgButtons buttons, TMsgDlgBtn defaultButton)
{
    TMessage m;
    m.Type = type;
    m.Text = text;
    m.Buttons = buttons;
    m.Default = defaultButton;
    return Messages().Show(m);
}

TModalResult MessageDlg(const QString &text, TMsgDlgType type, TMsgDlgButtons buttons)
{
    // As the VCL does: the first of OK, Yes, Retry... present is the default.
    TMsgDlgBtn def = mbOK;
    for (TMsgDlgBtn b : {mbOK, mbYes, mbYesToAll, mbAll, mbRetry, mbIgnore, mbAbort, mbNo, mbCancel, mbClose}) {
        if (buttons & Btn(b)) {
            def = b;
            break;
        }
    }
    return MessageDlg(text, type, buttons, def);
}

void ShowException(const QString &message)
{
    TMessage m;
    m.Type = mtError;
    m.Caption = ApplicationTitle();
    m.Text = message;
    Messages().Show(m);
}

QString ExceptionMessage(const std::exception_ptr &e)
{
    try {
        std::rethrow_exception(e);
    } catch (const Exception &ex) {
        return ex.Message();
    } catch (const std::exception &ex) {
        return QString::fromUtf8(ex.what());
    } catch (...) {
        return QStringLiteral("Erro desconhecido.");
    }
}

void ShowExceptionLater(const QString &message)
{
    QTimer::singleShot(0, qApp, [message] { ShowException(message); });
}

void SilenceMessagesWhen(bool (*silenced)()) { silenciar.store(silenced); }

TModalResult TQtMessageService::Show(const TMessage &message)
{
    if (bool (*silenced)() = silenciar.load(); silenced && silenced()) return mrCancel;
    const QPointer<QWidget> ativa = QApplication::activeWindow();
    TCaixa box(ativa);
    box.setWindowTitle(message.Caption.isEmpty() ? CaptionOf(message.Type) : message.Caption);
    // Texts from outside (a backend's refusal, a file) are shown as written: never as HTML with
    // live links or pictures.
    box.setTextFormat(Qt::PlainText);
    box.DefineTexto(DisplayLines(message.Text));
    switch (message.Type) {
    case mtWarning: box.setIcon(QMessageBox::Warning); break;
    case mtError: box.setIcon(QMessageBox::Critical); break;
    case mtInformation: box.setIcon(QMessageBox::Information); break;
    case mtConfirmation: box.setIcon(QMessageBox::Question); break;
    case mtCustom: box.setIcon(QMessageBox::NoIcon); break;
    }
    std::vector<std::pair<QAbstractButton *, TMsgDlgBtn>> made;
    for (const TButtonInfo &b : kButtons) {
        if (!(message.Buttons & Btn(b.Btn))) continue;
        QPushButton *pb = box.addButton(QString::fromUtf16(b.Text), b.Role);
        made.emplace_back(pb, b.Btn);
        if (b.Btn == message.Default) box.setDefaultButton(pb);
        if (b.Btn == mbCancel || (b.Btn == mbNo && !(message.Buttons & Btn(mbCancel)))) box.setEscapeButton(pb);
    }
    if (made.empty()) made.emplace_back(box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole), mbOK);
    if (made.size() == 1) box.setEscapeButton(made.front().first);
    box.exec();
    // The window that was active takes the keyboard back, also where no window manager gives it:
    // otherwise its fields would take keys without ever being entered or left.
    if (ativa && ativa->isVisible() && QApplication::activeWindow() != ativa) ativa->activateWindow();
    for (const auto &[button, btn] : made)
        if (box.clickedButton() == button) return ResultOf(btn);
    return mrCancel;
}

TModalResult TScriptedMessageService::Show(const TMessage &message)
{
    FShown.push_back(message);
    if (FAnswers.empty()) return ResultOf(message.Default);
    const TModalResult r = FAnswers.front();
    FAnswers.pop_front();
    return r;
}

TScriptedMessageService &TScriptedMessageService::Answer(TModalResult answer)
{
    FAnswers.push_back(answer);
    return *this;
}

}  // namespace Ui
