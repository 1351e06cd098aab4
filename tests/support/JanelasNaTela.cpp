#include "JanelasNaTela.h"

#include "LinhaTest.h"
#include "TelaTeste.h"
#include "TelaVirtual.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOption>
#include <QTest>
#include <QTextDocument>
#include <QTextEdit>
#include <QWheelEvent>
#include <QWindow>
#include <QtMath>
#include <csignal>
#include <gtest/gtest.h>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sys/prctl.h>

namespace TelaTeste {

namespace {

using TestUi::Xdotool;

std::string S(const QString &s) { return s.toStdString(); }

// What shows of a widget: its rectangle cut by each of its ancestors up to the window, on the screen.
QRect Visivel(const QWidget &w)
{
    QRect r(w.mapToGlobal(QPoint(0, 0)), w.size());
    for (const QWidget *p = w.parentWidget(); p; p = p->parentWidget()) {
        r &= QRect(p->mapToGlobal(QPoint(0, 0)), p->size());
        if (p->isWindow()) break;
    }
    return r;
}

// Tips that would come up over the next button while the pointer passes.
class TSemDicas : public QObject {
protected:
    bool eventFilter(QObject *, QEvent *e) override { return e->type() == QEvent::ToolTip; }
};

QString Descrito(const QAbstractButton &b) { return b.objectName() + QStringLiteral(" '") + b.text() + QLatin1Char('\''); }

QString Descrito(const QWidget &w)
{
    if (auto *b = qobject_cast<const QAbstractButton *>(&w)) return Descrito(*b);
    return QString::fromLatin1(w.metaObject()->className()) + QLatin1Char(' ') + w.objectName();
}

bool EhCampoDeTexto(const QWidget &w)
{
    return qobject_cast<const QLineEdit *>(&w) || qobject_cast<const QComboBox *>(&w) || qobject_cast<const QAbstractSpinBox *>(&w) ||
           qobject_cast<const QTextEdit *>(&w) || qobject_cast<const QPlainTextEdit *>(&w);
}

// A control a person works: what the check of reach looks at.
bool EhControle(const QWidget &w) { return qobject_cast<const QAbstractButton *>(&w) || EhCampoDeTexto(w); }

// A part of another control (the line of a combo box, the buttons of a navigator's own), or on a panel
// folded to nothing on purpose (a settings strip opened by a click): not a control of its own here.
bool ParteOuRecolhido(const QWidget &w, const QWidget &janela)
{
    for (const QWidget *p = w.parentWidget(); p && p != &janela; p = p->parentWidget()) {
        if (EhCampoDeTexto(*p) || p->inherits("QAbstractItemView") || p->inherits("QTabBar")) return true;
        if (p->width() <= 0 || p->height() <= 0) return true;
    }
    return w.width() <= 0 || w.height() <= 0;
}

// The field a push button stands right beside, along its row, on the same panel (the eye of a
// password, the "..." of a search): the button acts on it.
QWidget *CampoAoLado(const QPushButton &b)
{
    if (!b.parentWidget()) return nullptr;
    const QRect rb = b.geometry();
    for (QWidget *o : b.parentWidget()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (o == &b || o->isWindow() || o->isHidden() || (!EhCampoDeTexto(*o) && !o->findChild<QLineEdit *>())) continue;
        const QRect r = o->geometry();
        if (r.top() <= rb.bottom() && rb.top() <= r.bottom() && r.right() < rb.left() && rb.left() - r.right() <= 24) return o;
    }
    return nullptr;
}

// What a person reads on a widget: the text of a label, of a field that takes no input (read only or
// disabled), the title of a group box, the text of a check box or a radio button. `Local` is where the
// text is drawn, in the widget; `Corte` says how the widget's own size cuts it, empty where it does not.
struct TTexto {
    QWidget *W = nullptr;
    QString Texto;
    QRect Local;
    QString Corte;
};

QString Medidas(int precisa, int tem) { return QStringLiteral("%1 px wide in %2").arg(precisa).arg(tem); }

std::optional<TTexto> TextoDe(QWidget &w)
{
    TTexto t;
    t.W = &w;
    const QFontMetrics fm(w.font());
    if (auto *l = qobject_cast<QLabel *>(&w)) {
        if (l->text().trimmed().isEmpty()) return std::nullopt;
        t.Texto = l->text();
        // The size of its text as the label lays it out, within what its frame and margin leave.
        const int m = l->margin();
        const QRect dentro = l->contentsRect().adjusted(m, m, -m, -m);
        const bool rico = l->textFormat() == Qt::RichText || (l->textFormat() == Qt::AutoText && Qt::mightBeRichText(l->text()));
        QSize texto;
        if (rico) {
            QTextDocument d;
            d.setDefaultFont(l->font());
            d.setDocumentMargin(0);
            d.setHtml(l->text());
            if (l->wordWrap()) d.setTextWidth(dentro.width());
            texto = QSize(qCeil(d.idealWidth()), qCeil(d.size().height()));
        } else {
            const int flags = (l->buddy() ? Qt::TextShowMnemonic : 0) | (l->wordWrap() ? Qt::TextWordWrap : 0);
            texto = fm.boundingRect(QRect(0, 0, l->wordWrap() ? dentro.width() : QWIDGETSIZE_MAX, QWIDGETSIZE_MAX), flags, t.Texto).size();
        }
        if (texto.width() > dentro.width())
            t.Corte = Medidas(texto.width(), dentro.width());
        else if (texto.height() > dentro.height())
            t.Corte = QStringLiteral("%1 px high in %2").arg(texto.height()).arg(dentro.height());
        t.Local = QStyle::alignedRect(l->layoutDirection(), l->alignment(), texto.boundedTo(dentro.size()), dentro);
        return t;
    }
    if (auto *e = qobject_cast<QLineEdit *>(&w)) {
        if ((e->isEnabled() && !e->isReadOnly()) || e->displayText().isEmpty()) return std::nullopt;
        t.Texto = e->displayText();
        // Where the field draws its line, as it does: its contents, less its margins.
        QStyleOptionFrame o;
        o.initFrom(e);
        o.rect = e->contentsRect();
        o.lineWidth = e->hasFrame() ? e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &o, e) : 0;
        o.midLineWidth = 0;
        o.state |= QStyle::State_Sunken;
        const QRect r = e->style()->subElementRect(QStyle::SE_LineEditContents, &o, e).marginsRemoved(e->textMargins()).adjusted(2, 0, -2, 0);
        // Its advance: the one pixel more the field keeps for its cursor falls on the first letter's
        // bearing.
        const int largura = fm.horizontalAdvance(t.Texto);
        if (largura > r.width())
            t.Corte = Medidas(largura, r.width());
        else if (fm.height() > r.height())
            t.Corte = QStringLiteral("%1 px high in %2").arg(fm.height()).arg(r.height());
        t.Local = QStyle::alignedRect(e->layoutDirection(), (e->alignment() & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter,
                                      QSize(largura, fm.height()).boundedTo(r.size()), r);
        return t;
    }
    if (auto *g = qobject_cast<QGroupBox *>(&w)) {
        if (g->title().trimmed().isEmpty()) return std::nullopt;
        t.Texto = g->title();
        QStyleOptionGroupBox o;
        o.initFrom(g);
        o.text = g->title();
        o.lineWidth = 1;
        o.midLineWidth = 0;
        o.textAlignment = g->alignment();
        o.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel | (g->isCheckable() ? QStyle::SC_GroupBoxCheckBox : QStyle::SC_None);
        o.features = g->isFlat() ? QStyleOptionFrame::Flat : QStyleOptionFrame::None;
        const QRect r = g->style()->subControlRect(QStyle::CC_GroupBox, &o, QStyle::SC_GroupBoxLabel, g);
        const int largura = fm.size(Qt::TextShowMnemonic, t.Texto).width();
        if (r.left() < 0 || r.right() >= g->width() || r.width() < largura)
            t.Corte = Medidas(std::max(largura, r.width()), g->width());
        t.Local = r & g->rect();
        return t;
    }
    auto *caixa = qobject_cast<QCheckBox *>(&w);
    auto *radio = qobject_cast<QRadioButton *>(&w);
    if (caixa || radio) {
        auto *b = static_cast<QAbstractButton *>(&w);
        if (b->text().trimmed().isEmpty()) return std::nullopt;
        t.Texto = b->text();
        QStyleOptionButton o;
        o.initFrom(b);
        o.text = b->text();
        o.icon = b->icon();
        o.iconSize = b->iconSize();
        const QRect r = b->style()->subElementRect(caixa ? QStyle::SE_CheckBoxContents : QStyle::SE_RadioButtonContents, &o, b);
        const QSize texto = fm.size(Qt::TextShowMnemonic, t.Texto);
        if (texto.width() > r.width())
            t.Corte = Medidas(texto.width(), r.width());
        else if (texto.height() > r.height())
            t.Corte = QStringLiteral("%1 px high in %2").arg(texto.height()).arg(r.height());
        t.Local = QStyle::alignedRect(b->layoutDirection(), Qt::AlignLeft | Qt::AlignVCenter, texto.boundedTo(r.size()), r);
        return t;
    }
    return std::nullopt;
}

// Texts the program itself shortens to the room they have, drawing "…" in place of what does not
// fit: whole on the screen and under nothing else as the others, but narrower than their text on
// purpose. The sales program's main window elides the user's, the name's and the company's lines of
// its header and the date of the last update in its footer, so that the header and the footer never
// push the window past a small screen.
bool ElididoPeloPrograma(const TTexto &t)
{
    static const std::set<std::pair<QString, QString>> elididos = {
        {QStringLiteral("F_MENU"), QStringLiteral("vUser")},
        {QStringLiteral("F_MENU"), QStringLiteral("vNome")},
        {QStringLiteral("F_MENU"), QStringLiteral("vNomeEmpresa")},
        {QStringLiteral("F_MENU"), QStringLiteral("labelDataUltimaAtualizacao")},
    };
    return elididos.count({t.W->window()->objectName(), t.W->objectName()}) > 0;
}

QString Descrito(const TTexto &t)
{
    return QString::fromLatin1(t.W->metaObject()->className()) + QLatin1Char(' ') + t.W->objectName() + QStringLiteral(" '") + t.Texto +
           QLatin1Char('\'');
}

// A wheel turned over the area's viewport moves the bar; its place is given back.
bool RodaAlcanca(QAbstractScrollArea &area, Qt::Orientation o)
{
    QScrollBar *barra = o == Qt::Vertical ? area.verticalScrollBar() : area.horizontalScrollBar();
    const int antes = barra->value();
    for (const int passo : {-120, 120}) {
        const QPoint angulo = o == Qt::Vertical ? QPoint(0, passo) : QPoint(passo, 0);
        const QPointF meio = QPointF(area.viewport()->rect().center());
        QWheelEvent roda(meio, area.viewport()->mapToGlobal(meio), QPoint(), angulo, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(area.viewport(), &roda);
        if (barra->value() != antes) {
            barra->setValue(antes);
            return true;
        }
    }
    return false;
}

}  // namespace

void NasTelasComGerenciador(const QString &aTeste)
{
    struct TTela {
        const char *Tamanho;
        bool Painel;
    };
    // The panel on the screen it leaves least room on.
    for (const TTela t : {TTela{"1280x1024", false}, TTela{"1366x768", false}, TTela{"1366x768", true}, TTela{"1920x1080", false}}) {
        const std::string nome = std::string(t.Tamanho) + (t.Painel ? " with a panel" : "");
        TestUi::TTelaVirtual tela(QString::fromLatin1(t.Tamanho), true);
        if (!tela.Valida()) {
            ADD_FAILURE() << "no X display of " << nome << " with openbox on it";
            continue;
        }
        // A panel of 32 px at the foot that keeps its strut, as a desktop's task bar does (trayer);
        // it ends with the test.
        QProcess painel;
        const auto fim = qScopeGuard([&] {
            painel.kill();
            painel.waitForFinished();
        });
        if (t.Painel) {
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            tela.NoAmbiente(env);
            painel.setProcessEnvironment(env);
            painel.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
            painel.start(QStringLiteral("trayer"), {QStringLiteral("--edge"), QStringLiteral("bottom"), QStringLiteral("--widthtype"),
                                                    QStringLiteral("percent"), QStringLiteral("--width"), QStringLiteral("100"),
                                                    QStringLiteral("--height"), QStringLiteral("32"), QStringLiteral("--SetDockType"),
                                                    QStringLiteral("true"), QStringLiteral("--SetPartialStrut"), QStringLiteral("true")});
            if (!painel.waitForStarted()) {
                ADD_FAILURE() << "trayer did not start on " << nome;
                continue;
            }
            // Once the window manager keeps the windows clear of it.
            const bool livre = QTest::qWaitFor(
                [&] {
                    QProcess xprop;
                    xprop.setProcessEnvironment(env);
                    xprop.start(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_WORKAREA")});
                    xprop.waitForFinished(10000);
                    const QList<QByteArray> n = xprop.readAllStandardOutput().split('=').value(1).split(',');
                    return n.size() >= 4 && n[3].trimmed().toInt() == 768 - 32;
                },
                20000);
            if (!livre) {
                ADD_FAILURE() << "openbox does not keep the windows clear of the panel on " << nome;
                continue;
            }
        }
        for (const char *escala : {"1.25", "1.5", "1.75", "2"})
            TestLinha::Rodar(nome + " at " + escala, [&] {
                const TResultado r = Rodar(aTeste, tela.Display(), QString::fromLatin1(escala), t.Painel ? 32 : 0);
                EXPECT_TRUE(r.Passou) << S(r.Saida);
            });
    }
}

bool Inteiro(const QWidget &w)
{
    const QRect r(w.mapToGlobal(QPoint(0, 0)), w.size());
    return w.isVisible() && w.screen() && Visivel(w) == r && w.screen()->availableGeometry().contains(r);
}

void Conferir(QWidget &aJanela, const QString &aNome)
{
    SCOPED_TRACE(S(aNome));
    static QPointer<TSemDicas> semDicas;
    if (!semDicas) {
        semDicas = new TSemDicas;
        semDicas->setParent(qApp);
        qApp->installEventFilter(semDicas);
    }
    // The fields the buttons stand beside, as the window was built: the fit keeps each with its own.
    std::map<QPushButton *, QPointer<QWidget>> campos;
    if (!aJanela.isVisible())
        for (QPushButton *b : aJanela.findChildren<QPushButton *>())
            if (b->isVisibleTo(&aJanela))
                if (QWidget *c = CampoAoLado(*b)) campos[b] = c;
    // Shown over the others and given the focus, as a window the user opened is.
    if (!aJanela.isVisible()) aJanela.show();
    aJanela.raise();
    aJanela.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&aJanela, 20000));
    const bool sem = aJanela.windowFlags().testFlag(Qt::FramelessWindowHint);
    if (!sem) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return !aJanela.windowHandle()->frameMargins().isNull(); }, 20000))
            << "openbox did not frame the window";
    }
    QScreen *tela = aJanela.screen();
    // The frame's edges, in the screen's pixels, come to Qt's larger ones rounded each on its own: a
    // frame that fills the screen may count one of those more.
    const QRect livre = tela->availableGeometry().adjusted(0, 0, tela->devicePixelRatio() > 1 ? 1 : 0, tela->devicePixelRatio() > 1 ? 1 : 0);
    // Fitted again once the frame is known, and placed again by the window manager.
    // As the native window holds it: the widget's own account of its frame was seen empty now and then.
    const auto moldura = [&] { return aJanela.windowHandle()->frameGeometry(); };
    const bool dentro = QTest::qWaitFor([&] { return livre.contains(moldura()); }, 10000);
    QApplication::processEvents();
    EXPECT_TRUE(dentro) << "the frame " << moldura().x() << "," << moldura().y() << " " << moldura().width() << "x"
                        << moldura().height() << " lies outside "
                        << livre.width() << "x" << livre.height() << "; the window " << aJanela.width() << "x"
                        << aJanela.height() << " at " << aJanela.geometry().x() << "," << aJanela.geometry().y() << ", frame margins "
                        << aJanela.windowHandle()->frameMargins().left() << " " << aJanela.windowHandle()->frameMargins().top() << " "
                        << aJanela.windowHandle()->frameMargins().right() << " " << aJanela.windowHandle()->frameMargins().bottom()
                        << (aJanela.isVisible() ? "" : ", hidden");
    if (const QByteArray pasta = qgetenv("TV_TESTE_FOTOS"); !pasta.isEmpty()) {
        QDir().mkpath(QString::fromLocal8Bit(pasta));
        const QPixmap foto = tela->grabWindow(0);
        foto.save(QStringLiteral("%1/%2-%3x%4%5-%6.png")
                      .arg(QString::fromLocal8Bit(pasta), aNome)
                      .arg(foto.width())
                      .arg(foto.height())
                      .arg(qEnvironmentVariableIsSet("TV_TESTE_PAINEL") ? QStringLiteral("-painel") : QString())
                      .arg(qEnvironmentVariable("TV_TESTE_ESCALA")));
    }

    if (const int painel = qEnvironmentVariableIntValue("TV_TESTE_PAINEL"); painel > 0) {
        EXPECT_LE(tela->availableGeometry().height() * tela->devicePixelRatio(), tela->geometry().height() * tela->devicePixelRatio() - painel + 1)
            << "the panel's strut does not reach the program";
    }

    // What a person reads (TextoDe), and what may come over it: the controls and the lists (a check
    // box or a radio button by its text).
    std::vector<TTexto> textos;
    std::vector<QWidget *> cobrem;
    for (QWidget *c : aJanela.findChildren<QWidget *>()) {
        if (!c->isVisible() || c->window() != &aJanela || ParteOuRecolhido(*c, aJanela)) continue;
        const bool temTexto = qobject_cast<QCheckBox *>(c) || qobject_cast<QRadioButton *>(c);
        if ((EhControle(*c) && !temTexto) || c->inherits("QAbstractItemView")) cobrem.push_back(c);
        bool deBotao = false;
        for (QWidget *p = c->parentWidget(); p && p != &aJanela; p = p->parentWidget()) deBotao |= qobject_cast<QAbstractButton *>(p) != nullptr;
        if (deBotao) continue;
        if (std::optional<TTexto> t = TextoDe(*c)) textos.push_back(*t);
    }
    // Where a text shows now, on the screen.
    const auto naTela = [](const TTexto &t) { return QRect(t.W->mapToGlobal(t.Local.topLeft()), t.Local.size()) & Visivel(*t.W); };
    // Nothing else comes over the text where it shows.
    const auto descoberto = [&](const TTexto &t) {
        const QRect r = naTela(t);
        if (r.isEmpty()) return;
        const auto alheio = [&](const QWidget *o) { return o != t.W && !o->isAncestorOf(t.W) && !t.W->isAncestorOf(o); };
        for (QWidget *o : cobrem) {
            const QRect ro = Visivel(*o);
            EXPECT_FALSE(alheio(o) && ro.intersects(r)) << S(Descrito(t)) << " at " << r.x() << "," << r.y() << " " << r.width() << "x"
                                                         << r.height() << " is covered by " << S(Descrito(*o)) << " at " << ro.x() << ","
                                                         << ro.y() << " " << ro.width() << "x" << ro.height();
        }
        for (const TTexto &u : textos) {
            const QRect ru = naTela(u);
            EXPECT_FALSE(alheio(u.W) && ru.intersects(r)) << S(Descrito(t)) << " at " << r.x() << "," << r.y() << " " << r.width() << "x"
                                                           << r.height() << " runs into " << S(Descrito(u)) << " at " << ru.x() << ","
                                                           << ru.y() << " " << ru.width() << "x" << ru.height();
        }
    };

    // `local` of the widget (all of it, or its text) shows whole on the screen, or a scroll bar on
    // show brings it there and the wheel moves that bar; then `naVista` looks at it there. With
    // `parcial` (an area that scrolls by itself, a field larger than the area it scrolls in), enough
    // of it to work in will do.
    const auto alcanca = [&](QWidget &c, const QRect &local, const QString &descrito, bool parcial, const std::function<void()> &naVista) {
        const auto mostra = [&](const QRect &todo, const QRect &parte) {
            if (!parcial) return parte == todo && livre.contains(todo);
            return !parte.isEmpty() && livre.contains(parte) && parte.width() >= std::min(todo.width(), 120) &&
                   parte.height() >= std::min(todo.height(), 40);
        };
        const QRect todo(c.mapToGlobal(local.topLeft()), local.size());
        const QRect v = Visivel(c) & todo;
        if (mostra(todo, v)) {
            if (naVista) naVista();
            return;
        }
        // Scrolled into sight by the areas it lies in, innermost first; each moves by the wheel.
        std::vector<std::pair<QScrollBar *, int>> lugares;
        const auto volta = qScopeGuard([&] {
            for (auto it = lugares.rbegin(); it != lugares.rend(); ++it) it->first->setValue(it->second);
        });
        for (QWidget *p = c.parentWidget(); p && p != &aJanela; p = p->parentWidget()) {
            auto *area = qobject_cast<QScrollArea *>(p);
            if (!area || !area->widget() || !area->widget()->isAncestorOf(&c)) continue;
            const QRect dentro(c.mapTo(area->widget(), local.topLeft()), local.size());
            const QRect vista(-area->widget()->pos(), area->viewport()->size());
            for (const Qt::Orientation o : {Qt::Vertical, Qt::Horizontal}) {
                const bool precisa = o == Qt::Vertical ? (dentro.top() < vista.top() || dentro.bottom() > vista.bottom())
                                                       : (dentro.left() < vista.left() || dentro.right() > vista.right());
                if (!precisa) continue;
                QScrollBar *barra = o == Qt::Vertical ? area->verticalScrollBar() : area->horizontalScrollBar();
                if (!barra->isVisible() || Visivel(*barra).isEmpty() || !RodaAlcanca(*area, o)) {
                    ADD_FAILURE() << S(descrito) << (v.isEmpty() ? " shows no part of it" : " is not whole on the screen") << " ("
                                  << todo.x() << "," << todo.y() << " " << todo.width() << "x" << todo.height() << ", shows "
                                  << v.width() << "x" << v.height() << ") and lies beyond what shows of " << S(area->objectName())
                                  << " with no " << (o == Qt::Vertical ? "vertical" : "horizontal")
                                  << " scroll bar on show that the wheel moves";
                    return;
                }
                lugares.emplace_back(barra, barra->value());
            }
            // The whole of it, not only its cursor, as ensureWidgetVisible would for a line.
            area->ensureVisible(dentro.center().x(), dentro.center().y(), dentro.width() / 2 + 1, dentro.height() / 2 + 1);
        }
        if (lugares.empty()) {
            ADD_FAILURE() << S(descrito) << (v.isEmpty() ? " shows no part of it" : " is not whole on the screen") << ": " << todo.x()
                          << "," << todo.y() << " " << todo.width() << "x" << todo.height() << ", shows " << v.width() << "x"
                          << v.height() << ", and no scroll bar brings it there";
            return;
        }
        QApplication::processEvents();
        const QRect agora(c.mapToGlobal(local.topLeft()), local.size());
        const bool trouxe = mostra(agora, Visivel(c) & agora);
        EXPECT_TRUE(trouxe) << S(descrito) << " is not brought whole onto the screen by the scroll bars: " << agora.x() << ","
                            << agora.y() << " " << agora.width() << "x" << agora.height();
        if (trouxe && naVista) naVista();
    };

    // Every enabled control on show, and every field on show (a disabled one is read), lies whole on
    // the screen or a scroll away; a push button lies whole on the screen as it is, but for a field's
    // own, which goes with its field.
    std::vector<std::pair<QPushButton *, QRect>> botoes;
    for (QWidget *c : aJanela.findChildren<QWidget *>()) {
        if (!c->isVisible() || c->window() != &aJanela || !EhControle(*c) || ParteOuRecolhido(*c, aJanela)) continue;
        const QRect v = Visivel(*c);
        auto *b = qobject_cast<QPushButton *>(c);
        if (b && !v.isEmpty()) botoes.emplace_back(b, v);
        if (!c->isEnabled() && !EhCampoDeTexto(*c)) continue;
        // A text area scrolls by itself, and a field wider or taller than the area it scrolls in cannot
        // show whole: enough of it to work in will do.
        bool maior = false;
        for (QWidget *p = c->parentWidget(); p && p != &aJanela && !maior; p = p->parentWidget())
            if (auto *area = qobject_cast<QScrollArea *>(p))
                maior = c->width() > area->viewport()->width() || c->height() > area->viewport()->height();
        alcanca(*c, c->rect(), Descrito(*c), qobject_cast<QAbstractScrollArea *>(c) || maior, {});
    }
    // Every text whole: within its widget, on the screen or a scroll away, and under nothing else.
    for (const TTexto &t : textos) {
        EXPECT_TRUE(t.Corte.isEmpty() || ElididoPeloPrograma(t)) << S(Descrito(t)) << " is cut by its own size: " << S(t.Corte);
        alcanca(*t.W, t.Local, Descrito(t), false, [&] { descoberto(t); });
    }
    for (size_t i = 0; i < botoes.size(); ++i) {
        const auto &[b, v] = botoes[i];
        EXPECT_TRUE(livre.contains(v)) << S(Descrito(*b)) << " shows beyond the screen";
        for (size_t j = i + 1; j < botoes.size(); ++j)
            EXPECT_FALSE(v.intersects(botoes[j].second)) << S(Descrito(*b)) << " covers " << S(Descrito(*botoes[j].first));
    }
    // Each field's button still beside its field, along its row.
    for (const auto &[b, c] : campos) {
        if (!c || !b->isVisible()) continue;
        const QRect rb(b->mapToGlobal(QPoint(0, 0)), b->size()), rc(c->mapToGlobal(QPoint(0, 0)), c->size());
        EXPECT_TRUE(rc.top() <= rb.bottom() && rb.top() <= rc.bottom() && rc.right() < rb.left() && rb.left() - rc.right() <= 24)
            << S(Descrito(*b)) << " left its field " << S(c->objectName()) << ": the button at " << rb.x() << "," << rb.y()
            << ", the field at " << rc.x() << "," << rc.y() << " " << rc.width() << "x" << rc.height();
    }
    // A real press where each shows, let go away from it.
    const qreal dpr = tela->devicePixelRatio();
    const auto nativo = [&](QPoint p) { return QStringList{QString::number(qRound(p.x() * dpr)), QString::number(qRound(p.y() * dpr))}; };
    for (const auto &[b, v] : botoes) {
        if (!b->isEnabled() || !livre.contains(v.center())) continue;
        // What the window system shows there, once the window manager has stacked and placed the
        // window as it does.
        QWidget *ali = nullptr;
        const bool mostra = QTest::qWaitFor(
            [&] {
                ali = QApplication::widgetAt(v.center());
                return ali == b || b->isAncestorOf(ali);
            },
            10000);
        EXPECT_TRUE(mostra) << S(Descrito(*b)) << " is not what shows at its place: " << (ali ? ali->metaObject()->className() : "nothing")
                            << " " << (ali ? S(ali->objectName()) : std::string());
        ASSERT_TRUE(Xdotool(QStringList{QStringLiteral("mousemove"), QStringLiteral("--sync")} + nativo(v.center()) +
                            QStringList{QStringLiteral("mousedown"), QStringLiteral("1")}));
        const bool pressionado = QTest::qWaitFor([b = QPointer<QPushButton>(b)] { return !b || b->isDown(); }, 10000);
        EXPECT_TRUE(pressionado) << S(Descrito(*b)) << " did not take the press at its middle";
        for (const auto &[outro, _] : botoes)
            if (outro != b) {
                EXPECT_FALSE(outro->isDown()) << S(Descrito(*outro)) << " took the press at " << S(Descrito(*b));
            }
        ASSERT_TRUE(Xdotool(QStringList{QStringLiteral("mousemove"), QStringLiteral("--sync")} + nativo(livre.topLeft()) +
                            QStringList{QStringLiteral("mouseup"), QStringLiteral("1")}));
        ASSERT_TRUE(QTest::qWaitFor([b = QPointer<QPushButton>(b)] { return !b || !b->isDown(); }, 10000));
    }
}

bool GerenciadorEmDia(QRect *aMoldura)
{
    QWidget sonda;
    sonda.setWindowTitle(QStringLiteral("sonda"));
    sonda.resize(40, 40);
    sonda.show();
    const bool emoldurada = QTest::qWaitFor([&] { return !sonda.windowHandle()->frameMargins().isNull(); }, 20000);
    QApplication::processEvents();
    if (aMoldura) *aMoldura = sonda.windowHandle()->frameGeometry();
    return emoldurada;
}

}  // namespace TelaTeste
