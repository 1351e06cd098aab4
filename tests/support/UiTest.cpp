/*
 * Acts on live widgets for tests and answers the modal windows the program opens. A TModalScript
 * puts its own runner in place of the current one while it lives; each modal window then comes to
 * Run, which takes the next handler from the queue that On fills. Mismatches are recorded as gtest
 * failures.
 */
#include "UiTest.h"

#include <QImage>
#include <QPointer>

namespace TestUi {

void Acionar(QWidget &root, const QString &name)
{
    if (auto *a = root.findChild<QAction *>(name)) {
        EXPECT_TRUE(a->isEnabled()) << name.toStdString() << " is disabled";
        if (a->isEnabled()) a->trigger();
        return;
    }
    if (auto *b = root.findChild<QAbstractButton *>(name)) {
        EXPECT_TRUE(b->isEnabled() && b->isVisible()) << name.toStdString() << " is disabled or hidden";
        if (b->isEnabled()) b->click();
        return;
    }
    ADD_FAILURE() << "no action or button named " << name.toStdString();
}

bool TeclaNoFoco(QWidget &control, int key, Qt::KeyboardModifiers mods)
{
    QWidget *janela = control.window();
    janela->activateWindow();
    control.setFocus(Qt::OtherFocusReason);
    if (!WaitFor([&] { return QApplication::focusWidget() == &control; })) return false;
    // The press itself may delete the control, as when a key closes its dialog; QPointer then
    // turns null and the release is skipped.
    QPointer<QWidget> alvo(&control);
    QTest::keyPress(&control, static_cast<Qt::Key>(key), mods);
    if (alvo) QTest::keyRelease(alvo, static_cast<Qt::Key>(key), mods);
    return true;
}

QColor PixelAt(QWidget &w, QPoint p)
{
    return w.grab().toImage().pixelColor(p);
}

bool SameColor(const QColor &a, const QColor &b, int tolerance)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

TModalScript::TModalScript() : FPrevious(Ui::SetModalRunner([this](QDialog &d) { Run(d); })) {}

TModalScript::~TModalScript()
{
    // Scripts that overlap must end in reverse order of creation, or this puts back the wrong
    // runner.
    Ui::SetModalRunner(std::move(FPrevious));
    for (const THandler &h : FHandlers)
        ADD_FAILURE() << "expected window never shown: " << h.ClassName.toStdString();
}

void TModalScript::Run(QDialog &d)
{
    const QString cls = QString::fromLatin1(d.metaObject()->className());
    FShown.push_back(cls);
    if (FHandlers.empty()) {
        ADD_FAILURE() << "unexpected window: " << cls.toStdString();
        return;  // left open: ShowModal closes it and raises
    }
    // Taken off the queue before it runs, so a second modal window opened from inside this handler
    // meets the next entry, not this one again. A window of the wrong class uses up its entry too.
    THandler h = std::move(FHandlers.front());
    FHandlers.pop_front();
    if (h.ClassName != cls) {
        ADD_FAILURE() << "expected window " << h.ClassName.toStdString() << ", shown " << cls.toStdString();
        return;
    }
    h.Run(d);
}

}  // namespace TestUi
