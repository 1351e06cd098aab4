#pragma once
// Driving windows in tests: waits on state, a script for modal windows, actions and buttons found by
// object name, and a sampled pixel of a grab.
#include "Ui.Modal.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QColor>
#include <QDialog>
#include <QString>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <vector>

namespace TestUi {

// Processes events until pred holds or ms pass; true when it held.
template <class P>
bool WaitFor(P pred, int ms = 5000)
{
    return QTest::qWaitFor(pred, ms);
}

// The visible top-level widget of class T, polling events every 10 ms until the deadline; null if none.
template <class T>
T *FindTopLevel(int ms = 5000)
{
    T *found = nullptr;
    QTest::qWaitFor([&] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *t = qobject_cast<T *>(w); t && t->isVisible()) { found = t; return true; }
        return false;
    }, ms);
    return found;
}

// Triggers the action or clicks the button of that object name below root; fails the test when it
// is missing or disabled.
void Acionar(QWidget &root, const QString &name);

// Focuses the control in its (shown) window and presses the key there as a person does: to the
// focused control, press then release (the release only while the control lives). False when the
// control could not take the focus.
bool TeclaNoFoco(QWidget &control, int key, Qt::KeyboardModifiers mods = Qt::NoModifier);
// The Enter keys a person may press: Return and the keypad's Enter.
struct TTeclaEnter {
    const char *Nome;
    int Key;
    Qt::KeyboardModifiers Mods;
};
inline constexpr TTeclaEnter TeclasEnter[] = {{"Return", Qt::Key_Return, Qt::NoModifier},
                                              {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier}};

// The colour of one pixel of the widget as it paints itself now.
QColor PixelAt(QWidget &w, QPoint p);
// True when every channel is within tolerance.
bool SameColor(const QColor &a, const QColor &b, int tolerance = 0);

// Modal windows for one test: each expected window gets a handler, in order, that drives it and
// closes it. A window of another class, one nobody expected, or a handler never used fails the test.
class TModalScript {
public:
    TModalScript();
    ~TModalScript();
    TModalScript(const TModalScript &) = delete;
    TModalScript &operator=(const TModalScript &) = delete;

    template <class D>
    TModalScript &On(std::function<void(D &)> handler)
    {
        FHandlers.push_back({QString::fromLatin1(D::staticMetaObject.className()), [handler](QDialog &d) {
                                 if (auto *t = qobject_cast<D *>(&d)) handler(*t);
                             }});
        return *this;
    }
    // Class names of the windows shown so far, in order.
    const std::vector<QString> &Shown() const { return FShown; }
    int Pending() const { return static_cast<int>(FHandlers.size()); }

private:
    struct THandler {
        QString ClassName;
        std::function<void(QDialog &)> Run;
    };
    void Run(QDialog &d);
    std::deque<THandler> FHandlers;
    std::vector<QString> FShown;
    Ui::TModalRunner FPrevious;
};

}  // namespace TestUi
