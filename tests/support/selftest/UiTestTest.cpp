// The window-driving helpers: a script answers modal windows in order and fails on a surprise.
#include "Rtl.Exception.h"
#include "Ui.Controls.h"
#include "Ui.Modal.h"
#include "UiTest.h"

#include <QDialog>
#include <QPushButton>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

class TJanelaA : public QDialog {
    Q_OBJECT
public:
    // The click is wired to accept, so pressing btnOk is what ends the modal loop with Accepted.
    TJanelaA() { setObjectName(QStringLiteral("JanelaA")); Ok = Ui::Make<QPushButton>(this, QStringLiteral("btnOk"), QStringLiteral("OK")); connect(Ok, &QPushButton::clicked, this, &QDialog::accept); }
    QPushButton *Ok;
};

class TJanelaB : public QDialog {
    Q_OBJECT
public:
    TJanelaB() { setObjectName(QStringLiteral("JanelaB")); }
};

TEST(ModalScript, AnswersWindowsInOrderThroughTheirControls)
{
    TestUi::TModalScript script;
    // The two answers end in different results, one through the button and one through reject, so
    // the return values below show which answer closed which window.
    script.On<TJanelaA>([](TJanelaA &a) { TestUi::Acionar(a, QStringLiteral("btnOk")); })
        .On<TJanelaB>([](TJanelaB &b) { b.reject(); });
    TJanelaA a;
    TJanelaB b;
    EXPECT_EQ(Ui::ShowModal(a), QDialog::Accepted);
    EXPECT_EQ(Ui::ShowModal(b), QDialog::Rejected);
    // Shown holds the class names, with the T, while the exception message in the next test uses
    // the object name, "JanelaB".
    EXPECT_EQ(script.Shown(), (std::vector<QString>{QStringLiteral("TJanelaA"), QStringLiteral("TJanelaB")}));
    EXPECT_EQ(script.Pending(), 0);
}

TEST(ModalScript, AWindowLeftOpenOrUnexpectedFailsAndNeverWaits)
{
    TJanelaB b;
    {
        TestUi::TModalScript script;
        // An answer that does nothing: the window is still open when it returns, and ShowModal
        // must raise instead of waiting for a user.
        script.On<TJanelaB>([](TJanelaB &) {});
        try {
            Ui::ShowModal(b);
            ADD_FAILURE() << "a window left open must raise";
        } catch (const Exception &e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Janela sem resposta do roteiro: JanelaB"));
        }
        EXPECT_FALSE(b.isVisible());
    }
    // The macro passes only when the block makes exactly one non-fatal failure with this text. The
    // exception is swallowed so that it does not leave the block.
    EXPECT_NONFATAL_FAILURE(
        {
            TestUi::TModalScript script;
            try { Ui::ShowModal(b); } catch (const Exception &) {}
        },
        "unexpected window: TJanelaB");
    // Nothing is shown here, so the unused answer has to be reported when the script goes out of
    // scope.
    EXPECT_NONFATAL_FAILURE({ TestUi::TModalScript script; script.On<TJanelaA>([](TJanelaA &) {}); },
                            "expected window never shown: TJanelaA");
}

TEST(UiControls, PanelAndFlatButtonShowTheirColours)
{
    QWidget w;
    w.resize(100, 60);
    auto *p = Ui::Place(Ui::Panel(&w, QStringLiteral("pnl"), Ui::Color(0xFF8080)), 0, 0, 100, 30);
    auto *c = Ui::Caption(&w, QStringLiteral("lbl"), QStringLiteral("Legenda longa"), 4, 34);
    w.show();
    // The colour number keeps red in its low byte: 0xFF8080 is red 0x80, green 0x80, blue 0xFF,
    // hence 128, 128, 255. The point is the middle of the 100 by 30 panel.
    EXPECT_TRUE(TestUi::SameColor(TestUi::PixelAt(w, {50, 15}), QColor(128, 128, 255)));
    EXPECT_EQ(p->objectName(), QStringLiteral("pnl"));
    // Caption is given a place but no size, so it must have made itself wide enough for its text.
    EXPECT_GE(c->width(), c->fontMetrics().horizontalAdvance(c->text()));
    EXPECT_EQ(c->pos(), QPoint(4, 34));
}

#include "UiTestTest.moc"
