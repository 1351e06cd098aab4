#include "Ui.Messages.h"

#include "Rtl.Exception.h"
#include "Ui.Application.h"
#include "Ui.DisplayText.h"

#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTextBoundaryFinder>
#include <QTextLayout>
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

TTrabalhoCaixas GTrabalho;

void Contar(qsizetype caracteres)
{
    ++GTrabalho.Layouts;
    GTrabalho.MaisCaracteres = std::max(GTrabalho.MaisCaracteres, caracteres);
}

// A letter with its marks past this many characters: Unicode bounds a run of marks in a stream at
// thirty, and no font piles more up within a line; shaping a run of thousands held the program for
// a minute.
constexpr qsizetype kMaisPorGrafema = 32;

// The narrowest the grapheme starting at i may be drawn: its first character's advance, less what
// kerning or a ligature may take from it, and at least a pixel (a mark alone, a zero-width space).
int Avanco(const QFontMetrics &fm, const QString &texto, qsizetype i)
{
    const QChar c = texto.at(i);
    const int a = c.isHighSurrogate() && i + 1 < texto.size() ? fm.horizontalAdvance(texto.mid(i, 2)) : fm.horizontalAdvance(c);
    return std::max(1, a * 3 / 4);
}

// How much of the text a screen could ever show, found with no layout: what the user sees as one
// character (a grapheme: a letter and its marks, a pair of surrogates, CR LF) each at its narrowest,
// on no more lines than the screen holds, each as wide as the screen; and a run with nowhere to
// break a line no wider than the screen, for the box cuts the text at its edge. Past it nothing
// shows. Read in growing stretches, so that a long text costs what its start holds.
qsizetype Visivel(const QString &texto, const QFontMetrics &fm, const QRect &area)
{
    const qsizetype linhas = std::max(1, area.height() / std::max(1, fm.lineSpacing())) + 1;
    const int largura = std::max(1, area.width());
    const qsizetype alcance = std::min(texto.size(), linhas * largura * kMaisPorGrafema);
    for (qsizetype trecho = std::min<qsizetype>(alcance, 8192);; trecho = std::min(alcance, trecho * 2)) {
        const QStringView v = QStringView(texto).left(trecho);
        QTextBoundaryFinder grafemas(QTextBoundaryFinder::Grapheme, v), quebras(QTextBoundaryFinder::Line, v);
        qsizetype linha = 1;
        int x = 0, corrida = 0;  // the line's width so far, and the width since a line may last break
        bool inteiro = true;
        for (qsizetype inicio = 0, fim; (fim = grafemas.toNextBoundary()) > 0; inicio = fim) {
            if (fim - inicio > kMaisPorGrafema) return Corte(texto, inicio + kMaisPorGrafema);
            if (fim == trecho && trecho < alcance) {
                inteiro = false;  // the grapheme may go on past the stretch
                break;
            }
            if (QuebraLinha(texto.at(inicio))) {
                if (++linha > linhas) return inicio;
                x = corrida = 0;
                continue;
            }
            quebras.setPosition(inicio);
            if (quebras.isAtBoundary()) corrida = 0;
            const int a = Avanco(fm, texto, inicio);
            if (x > 0 && x + a > largura) {
                if (++linha > linhas) return inicio;
                x = 0;
            }
            x += a;
            if ((corrida += a) > largura) return inicio;
        }
        if (inteiro) return Corte(texto, trecho);
    }
}

// A box no higher than its screen and no wider: a text that would make it higher (a parameter of a
// million characters, thousands of lines) is cut where the box would pass the screen's foot, one
// with nowhere to break a line where it would pass the box's edge, and ends in "…" within the box.
// Qt sizes the box to its text only once it is being shown.
class TCaixa : public QMessageBox {
public:
    explicit TCaixa(QWidget *parent) : QMessageBox(parent) {}
    void DefineTexto(const QString &texto)
    {
        FTexto = texto;
        // What could never show is left out before Qt lays anything out.
        FMostrados = Visivel(texto, Rotulo() ? Rotulo()->fontMetrics() : fontMetrics(), AreaDaTela());
        setText(Texto(FMostrados));
    }

protected:
    void showEvent(QShowEvent *e) override
    {
        Contar(text().size());  // Qt sizes the box to its text
        QMessageBox::showEvent(e);
        const QSize antes = size();
        // A line with no place to break it makes Qt's box as wide as a small screen: its frame, and
        // the button at its right, would pass the screen's edge.
        if (width() > Largura()) setFixedWidth(Largura());
        Encaixar();
        if (width() > Largura()) setFixedWidth(Largura());
        if (size() == antes) return;
        // Placed for the size it had: placed again, as Qt places a box, for the one it has.
        adjustPosition(parentWidget());
        setAttribute(Qt::WA_Moved, false);
    }

private:
    QLabel *Rotulo() const { return findChild<QLabel *>(QStringLiteral("qt_msgbox_label")); }
    QRect AreaDaTela() const { return screen() ? screen()->availableGeometry() : QRect(0, 0, 1024, 768); }
    // Room for the box's frame, which a window manager adds above and around it.
    int Rebordo() const { return style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this); }
    int Altura() const { return AreaDaTela().height() - 2 * Rebordo(); }
    int Largura() const { return AreaDaTela().width() - Rebordo(); }
    QString Texto(qsizetype n) const { return n >= FTexto.size() ? FTexto : FTexto.left(Corte(FTexto, n)) + QStringLiteral("…"); }

    // The text cut where it leaves the box: one layout of it at the label's width, as the label
    // breaks its lines, finds the last line above the screen's foot and the first one wider than the
    // label; the "…" goes on the line where the text ends. Halving is left for a box that, cut so,
    // still passes the foot.
    void Encaixar()
    {
        QLabel *rotulo = Rotulo();
        if (rotulo) {
            layout()->activate();
            const QRect r = rotulo->contentsRect();
            const qsizetype corte = Cabe(rotulo->font(), r.width() - 2 * rotulo->margin(), Altura() - (height() - r.height()));
            if (corte < FMostrados) {
                FMostrados = corte;
                Contar(FMostrados + 1);
                setText(Texto(FMostrados));
            }
        }
        if (height() <= Altura()) return;
        // The most characters with which the box still fits, "…" after them.
        qsizetype cabe = 0, naoCabe = FMostrados;
        while (naoCabe - cabe > 1) {
            const qsizetype meio = cabe + (naoCabe - cabe) / 2;
            Contar(meio + 1);
            setText(Texto(meio));
            (height() <= Altura() ? cabe : naoCabe) = meio;
        }
        FMostrados = Corte(FTexto, cabe);
        Contar(FMostrados + 1);
        setText(Texto(FMostrados));
    }

    // How many characters of the text shown fit in `altura` pixels of lines `largura` wide, with the
    // "…" after them; all of them when they fit whole.
    qsizetype Cabe(const QFont &fonte, int largura, int altura) const
    {
        // Lines end where the label ends them: at a line feed or either separator (the label keeps
        // its text as a document of paragraphs); the carriage return before a line feed is a blank.
        QString linhas = FTexto.left(FMostrados);
        for (QChar &c : linhas) {
            if (c == QLatin1Char('\n') || c == QChar::ParagraphSeparator) c = QChar::LineSeparator;
            else if (c == QLatin1Char('\r')) c = QLatin1Char(' ');
        }
        Contar(linhas.size());
        QTextLayout layout(linhas, fonte);
        QTextOption opcao;
        opcao.setWrapMode(QTextOption::WordWrap);
        layout.setTextOption(opcao);
        const QFontMetricsF fm(fonte);
        const qreal reticencias = fm.horizontalAdvance(QStringLiteral("…"));
        // Whether the line's text up to `p`, shown with "…" after it, is no wider than `largura`. By
        // its width and not by where `p` lies on the line: in a right-to-left run the text grows
        // towards the left, and a line may hold runs of both directions.
        const auto cabeAte = [&](const QTextLine &l, qsizetype p) {
            return fm.horizontalAdvance(linhas.mid(l.textStart(), p - l.textStart())) + reticencias <= largura;
        };
        // The last position of the line before `fim` (one past where it may end) at which the text
        // and "…" end within `largura`; each measure is of no more than the line.
        const auto ateABorda = [&](const QTextLine &l, qsizetype fim) {
            qsizetype cabe = l.textStart(), naoCabe = fim;
            while (naoCabe - cabe > 1) {
                qsizetype meio = cabe + (naoCabe - cabe) / 2;
                if (!layout.isValidCursorPosition(meio)) {  // within a letter and its marks
                    const qsizetype antes = layout.previousCursorPosition(meio);
                    meio = antes > cabe ? antes : layout.nextCursorPosition(meio);
                    if (meio >= naoCabe) break;
                }
                (cabeAte(l, meio) ? cabe : naoCabe) = meio;
            }
            return cabe;
        };
        qsizetype corte = FMostrados;
        qreal y = 0;
        QTextLine anterior;
        layout.beginLayout();
        for (QTextLine l = layout.createLine(); l.isValid(); l = layout.createLine()) {
            l.setLineWidth(largura);
            const qreal topo = anterior.isValid() ? y + fm.leading() : 0;
            if (anterior.isValid() && topo + l.height() > altura) {
                // The text ends with the line above, "…" within its width: the line's break and
                // the blanks before it go.
                qsizetype fim = anterior.textStart() + anterior.textLength();
                while (fim > anterior.textStart() && (linhas.at(fim - 1).isSpace() || QuebraLinha(linhas.at(fim - 1)))) --fim;
                corte = cabeAte(anterior, fim) ? fim : ateABorda(anterior, fim);
                break;
            }
            if (l.naturalTextWidth() > largura) {
                // Nowhere to break it: the text ends at the label's edge.
                corte = ateABorda(l, l.textStart() + l.textLength());
                break;
            }
            y = topo + l.height();
            anterior = l;
        }
        layout.endLayout();
        return corte;
    }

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

TTrabalhoCaixas TrabalhoCaixas() { return GTrabalho; }

void ZerarTrabalhoCaixas() { GTrabalho = {}; }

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
