#include "UPROGRESSO.h"
#include "UiTest.h"
#include "LinhaTest.h"
#include <QLabel>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTimer>

// With its interval of 0 the show timer never fires: a wanted window stays hidden until a caller
// gives the timer an interval.
TEST(Progresso, ShowTimerWithIntervalZeroNeverFires)
{
    TFPROGRESSO f;
    f.WExibeForm = true;
    QSignalSpy ticks(f.timerExibe, &QTimer::timeout);
    EXPECT_FALSE(f.timerExibe->isActive());
    for (int i = 0; i < 50; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(ticks.count(), 0);
    EXPECT_FALSE(f.isVisible());
    f.DefineIntervaloExibe(5);
    EXPECT_TRUE(TestUi::WaitFor([&] { return f.isVisible(); }));
}

TEST(Progresso, LockWaitTickShowsThePanel)
{
    TFPROGRESSO f;
    EXPECT_TRUE(f.painelTRT->isHidden());
    f.timerTRTimer();
    EXPECT_FALSE(f.painelTRT->isHidden());
    const int antes = f.pbTR->value();
    f.timerTRTimer();
    EXPECT_EQ(f.pbTR->value(), antes + 1);
    EXPECT_EQ(f.timerTR->interval(), 1000);
}

// FechaProgresso hides (false) or releases (true) the window, and either way the windows it held
// come back.
TEST(Progresso, FechaProgressoBothWays)
{
    QWidget outra;
    outra.show();
    FechaProgresso(true);  // none: nothing happens
    FechaProgresso(false);
    for (bool libera : {false, true}) TestLinha::Rodar(libera, [&] {
        FPROGRESSO = new TFPROGRESSO;
        QPointer<TFPROGRESSO> janela = FPROGRESSO;
        FPROGRESSO->DesabilitaJanelas = true;
        FPROGRESSO->WExibeForm = true;
        FPROGRESSO->timerExibeTimer();
        EXPECT_TRUE(FPROGRESSO->isVisible());
        EXPECT_FALSE(outra.isEnabled());
        FechaProgresso(libera);
        EXPECT_TRUE(outra.isEnabled());
        if (libera) {
            EXPECT_TRUE(FPROGRESSO.isNull());
            EXPECT_TRUE(janela.isNull());
        } else {
            ASSERT_FALSE(FPROGRESSO.isNull());
            EXPECT_FALSE(FPROGRESSO->isVisible());
            EXPECT_FALSE(FPROGRESSO->WExibeForm);
            FPROGRESSO->timerExibeTimer();
            EXPECT_FALSE(FPROGRESSO->isVisible()) << "no longer wanted on screen";
            delete FPROGRESSO.data();
        }
    });
}
