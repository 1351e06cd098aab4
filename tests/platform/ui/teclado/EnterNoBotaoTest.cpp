// Enter on a focused push button presses it once in every kind of window the programs build, while
// a control or window that takes the key itself keeps it, and Enter elsewhere presses no button.
#include "UiTest.h"

#include <QCheckBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <functional>
#include <memory>

namespace {

// A dialog that swallows Enter in its own key handler, as forms that keep Enter for moving do.
class TDialogoSemEnter : public QDialog {
protected:
    void keyPressEvent(QKeyEvent *e) override
    {
        // Qt reports the main key as Key_Return and the keypad's as Key_Enter, so both are tested.
        // Accepting the event without calling the base class keeps QDialog from looking for a
        // default button to click.
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
            e->accept();
            return;
        }
        // Other keys keep their QDialog meaning, such as Escape rejecting the dialog.
        QDialog::keyPressEvent(e);
    }
};

// Takes Enter at the control it watches and moves the focus on, as a form's control handler does.
class TMoveNoEnter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *o, QEvent *e) override
    {
        // The filter takes every key press but Space, not Enter alone, so Space still reaches the
        // button.
        if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(e)->key() != Qt::Key_Space) {
            // The cast holds only while the filter is installed on widgets. Returning true
            // afterwards stops the event before the watched control's own handler sees it.
            static_cast<QWidget *>(o)->nextInFocusChain()->setFocus(Qt::TabFocusReason);
            return true;
        }
        return false;
    }
};

// Janela owns the window; the other pointers are its descendants, die with it and must not be used
// once it is gone.
struct TJanela {
    std::unique_ptr<QWidget> Janela;
    QPushButton *Botao = nullptr;
    QPushButton *Outro = nullptr;
    QLineEdit *Campo = nullptr;
};

// A window of the given kind, not shown yet: an edit, then two buttons on a panel (as the windows
// place them).
TJanela Monta(QWidget *janela, QWidget *corpo)
{
    TJanela j;
    // Only the window is owned here. corpo is either the window itself or a child of it, so Qt's
    // parent chain deletes it and everything built on it below.
    j.Janela.reset(janela);
    auto *layout = new QVBoxLayout(corpo);
    j.Campo = new QLineEdit(corpo);
    auto *painel = new QWidget(corpo);
    auto *botoes = new QVBoxLayout(painel);
    // Creation order matters: Outro directly follows Botao in the focus chain, which is where
    // TMoveNoEnter sends the focus.
    j.Botao = new QPushButton(QStringLiteral("&Confirmar"), painel);
    j.Outro = new QPushButton(QStringLiteral("Canc&elar"), painel);
    botoes->addWidget(j.Botao);
    botoes->addWidget(j.Outro);
    layout->addWidget(j.Campo);
    layout->addWidget(painel);
    return j;
}

// Holds a factory instead of a window, so that each key variant starts on a fresh window with no
// focus or clicks left from the one before.
struct TCaso {
    const char *Nome;
    std::function<TJanela()> Cria;
};

// This table is built before main runs, when no QApplication exists yet and no widget may be
// created. The lambdas put the creation off until a test calls Cria.
const TCaso Janelas[] = {
    {"plain window", [] { auto *w = new QWidget; return Monta(w, w); }},
    {"main window", [] {
         auto *w = new QMainWindow;
         auto *central = new QWidget(w);
         w->setCentralWidget(central);
         return Monta(w, central);
     }},
    {"dialog, no auto-default", [] {
         auto *d = new QDialog;
         TJanela j = Monta(d, d);
         // A push button inside a QDialog is auto-default from the start, and Qt itself lets such
         // a button answer Enter when focused. Turning that off gives the case where Qt alone
         // would press nothing.
         for (QPushButton *b : {j.Botao, j.Outro}) b->setAutoDefault(false);
         return j;
     }},
    {"dialog, Qt's auto-default", [] { auto *d = new QDialog; return Monta(d, d); }},
    {"dialog keeping Enter for itself", [] {
         auto *d = new TDialogoSemEnter;
         TJanela j = Monta(d, d);
         // With auto-default off, Enter travels from the button up to the dialog, whose handler
         // accepts it and clicks nothing. The press therefore has to happen before the key gets
         // that far.
         for (QPushButton *b : {j.Botao, j.Outro}) b->setAutoDefault(false);
         return j;
     }},
    {"dialog with a default button", [] {
         auto *d = new QDialog;
         TJanela j = Monta(d, d);
         // Outro is the default while the test focuses Botao, so a key that went to the dialog's
         // default button would show up as a click on the wrong one.
         j.Outro->setDefault(true);
         return j;
     }},
};

TEST(EnterNoBotao, EnterOnAFocusedButtonPressesItOnceInEveryKindOfWindow)
{
    for (const TCaso &c : Janelas)
        for (const TestUi::TTeclaEnter &t : TestUi::TeclasEnter) {
            SCOPED_TRACE(std::string(c.Nome) + ", " + t.Nome);
            TJanela j = c.Cria();
            j.Janela->show();
            // Declared after j, so the spies are destroyed before the buttons they watch.
            QSignalSpy botao(j.Botao, &QPushButton::clicked), outro(j.Outro, &QPushButton::clicked);
            ASSERT_TRUE(TestUi::TeclaNoFoco(*j.Botao, t.Key, t.Mods));
            // The exact count matters: in the auto-default windows Qt's own press and an added one
            // could both fire and give 2.
            EXPECT_EQ(botao.count(), 1);
            EXPECT_EQ(outro.count(), 0) << "only the focused button answers";
            // Space, Qt's own, still presses it once.
            ASSERT_TRUE(TestUi::TeclaNoFoco(*j.Botao, Qt::Key_Space));
            // The spy keeps counting: 1 from Enter plus 1 from Space.
            EXPECT_EQ(botao.count(), 2);
        }
}

TEST(EnterNoBotao, EnterElsewhereOrWithAModifierPressesNothing)
{
    struct TOutro {
        const char *Nome;
        // May return a widget already in the window or build a new one, which the window then owns
        // through its parent.
        std::function<QWidget *(TJanela &)> Foco;
        int Key;
        Qt::KeyboardModifiers Mods;
    };
    const TOutro casos[] = {
        {"Enter in an edit", [](TJanela &j) { return j.Campo; }, Qt::Key_Return, Qt::NoModifier},
        {"Enter on a check box", [](TJanela &j) { return new QCheckBox(QStringLiteral("x"), j.Campo->parentWidget()); },
         Qt::Key_Return, Qt::NoModifier},
        {"Enter on a radio button", [](TJanela &j) { return new QRadioButton(QStringLiteral("x"), j.Campo->parentWidget()); },
         Qt::Key_Enter, Qt::KeypadModifier},
        {"Shift+Enter on the button", [](TJanela &j) { return j.Botao; }, Qt::Key_Return, Qt::ShiftModifier},
        {"Ctrl+Enter on the button", [](TJanela &j) { return j.Botao; }, Qt::Key_Return, Qt::ControlModifier},
        {"Alt+Enter on the button", [](TJanela &j) { return j.Botao; }, Qt::Key_Return, Qt::AltModifier},
    };
    for (const TOutro &c : casos) {
        SCOPED_TRACE(c.Nome);
        // A dialog left as Qt makes it: it would make its first button the default.
        auto *d = new QDialog;
        TJanela j = Monta(d, d);
        // Runs before show(), because a child added to a window already visible would stay hidden
        // and could not take the focus.
        QWidget *foco = c.Foco(j);
        d->show();
        QSignalSpy botao(j.Botao, &QPushButton::clicked), outro(j.Outro, &QPushButton::clicked);
        // QDialog emits finished on accept and on reject alike, so a count of zero rules out both
        // ways of closing.
        QSignalSpy aceito(d, &QDialog::finished);
        ASSERT_TRUE(TestUi::TeclaNoFoco(*foco, c.Key, c.Mods));
        EXPECT_EQ(botao.count() + outro.count(), 0);
        EXPECT_EQ(aceito.count(), 0);
        // The check box and the radio button start unchecked, so a press would leave them checked.
        // The edit fails the cast and the push buttons are not checkable, so those cases skip this
        // test.
        if (auto *b = qobject_cast<QAbstractButton *>(foco); b && b->isCheckable()) {
            EXPECT_FALSE(b->isChecked());
        }
    }
}

TEST(EnterNoBotao, AButtonTheWindowMadeItsDefaultAnswersEnterInAnEdit)
{
    for (const TestUi::TTeclaEnter &t : TestUi::TeclasEnter) {
        SCOPED_TRACE(t.Nome);
        auto *d = new QDialog;
        TJanela j = Monta(d, d);
        // An explicit default, unlike the merely auto-default buttons of the previous test, where
        // Enter in the edit must press nothing.
        j.Outro->setDefault(true);
        d->show();
        QSignalSpy botao(j.Botao, &QPushButton::clicked), outro(j.Outro, &QPushButton::clicked);
        ASSERT_TRUE(TestUi::TeclaNoFoco(*j.Campo, t.Key, t.Mods));
        EXPECT_EQ(botao.count(), 0);
        EXPECT_EQ(outro.count(), 1);
    }
}

TEST(EnterNoBotao, AHandlerThatTakesEnterAtTheButtonKeepsIt)
{
    auto *w = new QWidget;
    TJanela j = Monta(w, w);
    w->show();
    // The button is the filter's parent and deletes it. An event filter runs before the button's
    // own key handling, so it has the first say on Enter.
    j.Botao->installEventFilter(new TMoveNoEnter(j.Botao));
    QSignalSpy botao(j.Botao, &QPushButton::clicked), outro(j.Outro, &QPushButton::clicked);
    for (const TestUi::TTeclaEnter &t : TestUi::TeclasEnter) {
        SCOPED_TRACE(t.Nome);
        ASSERT_TRUE(TestUi::TeclaNoFoco(*j.Botao, t.Key, t.Mods));
        EXPECT_EQ(QApplication::focusWidget(), j.Outro) << "the handler moved on";
    }
    // One window and one pair of spies serve every key variant, so a press under any of them would
    // still show here.
    EXPECT_EQ(botao.count() + outro.count(), 0);
}

TEST(EnterNoBotao, AButtonWhoseClickClosesItsWindowIsPressedOnce)
{
    // The click deletes the window under the key: nothing touches it afterwards.
    for (const TestUi::TTeclaEnter &t : TestUi::TeclasEnter) {
        SCOPED_TRACE(t.Nome);
        auto *d = new QDialog;
        // Qt deletes the dialog once it closes, so the unique_ptr has to release it below or it
        // would be deleted twice.
        d->setAttribute(Qt::WA_DeleteOnClose);
        TJanela j = Monta(d, d);
        // Turns null when the dialog is destroyed, which lets the test see the deletion without
        // touching freed memory.
        QPointer<QDialog> vivo(d);
        (void)j.Janela.release();
        j.Botao->setAutoDefault(false);
        d->show();
        // A local counter, unlike the button, can still be read after the window is gone.
        int cliques = 0;
        QObject::connect(j.Botao, &QPushButton::clicked, d, [&] {
            ++cliques;
            d->close();
        });
        ASSERT_TRUE(TestUi::TeclaNoFoco(*j.Botao, t.Key, t.Mods));
        // Closing only schedules the deletion, so the event loop has to run before the pointer
        // turns null.
        EXPECT_TRUE(TestUi::WaitFor([&] { return vivo.isNull(); }));
        EXPECT_EQ(cliques, 1);
    }
}

}  // namespace
