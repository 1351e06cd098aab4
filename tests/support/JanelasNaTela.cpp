#include "JanelasNaTela.h"

#include "LinhaTest.h"
#include "TelaTeste.h"
#include "TelaVirtual.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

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

}  // namespace

void NasTelasComGerenciador(const QString &aTeste)
{
    for (const char *tamanho : {"1280x1024", "1366x768", "1920x1080"}) {
        TestUi::TTelaVirtual tela(QString::fromLatin1(tamanho), true);
        if (!tela.Valida()) {
            ADD_FAILURE() << "no X display of " << tamanho << " with openbox on it";
            continue;
        }
        for (const char *escala : {"1.25", "1.5", "1.75", "2"})
            TestLinha::Rodar(std::string(tamanho) + " at " + escala, [&] {
                const TResultado r = Rodar(aTeste, tela.Display(), QString::fromLatin1(escala));
                EXPECT_TRUE(r.Passou) << S(r.Saida);
            });
    }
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
        foto.save(QStringLiteral("%1/%2-%3x%4-%5.png")
                      .arg(QString::fromLocal8Bit(pasta), aNome)
                      .arg(foto.width())
                      .arg(foto.height())
                      .arg(qEnvironmentVariable("TV_TESTE_ESCALA")));
    }

    std::vector<std::pair<QPushButton *, QRect>> botoes;
    for (QPushButton *b : aJanela.findChildren<QPushButton *>())
        if (b->isVisible() && b->window() == &aJanela)
            if (const QRect v = Visivel(*b); !v.isEmpty()) botoes.emplace_back(b, v);
    for (size_t i = 0; i < botoes.size(); ++i) {
        const auto &[b, v] = botoes[i];
        EXPECT_TRUE(livre.contains(v)) << S(Descrito(*b)) << " shows beyond the screen";
        for (size_t j = i + 1; j < botoes.size(); ++j)
            EXPECT_FALSE(v.intersects(botoes[j].second)) << S(Descrito(*b)) << " covers " << S(Descrito(*botoes[j].first));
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

}  // namespace TelaTeste
