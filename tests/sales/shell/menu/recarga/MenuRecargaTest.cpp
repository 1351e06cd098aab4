// The reload after a download at the next idle moment of the main window, and the reservation check
// kept out of other modal windows.
#include "../MenuFixture.h"

#include <QDialog>

namespace {
QTimer *TimerRecarga(TF_MENU &m) { return m.findChild<QTimer *>(QStringLiteral("TimerRecarga")); }
}  // namespace

TEST_F(MenuTest, TheReloadWaitsForAnotherModalWindow)
{
    TF_MENU &m = Iniciado();
    Exec({QStringLiteral("INSERT INTO CLI (CODIGO, NOMERAZAO) VALUES (345, 'OFICINA')"),
          QStringLiteral("INSERT INTO PED (CONTROLE, PED_NUM, PED_DAT, PED_CLI, PED_CLIN) VALUES (1, 501, '2026-12-10', 345, 'OFICINA')")});
    m.AoTerminarAtualizacao();
    QDialog outra(&m);
    {
        TestUi::TModalScript s;
        s.On<QDialog>([&](QDialog &dlg) {
            EXPECT_TRUE(TestUi::WaitFor([&] { return TimerRecarga(m)->isActive() && TimerRecarga(m)->interval() == 100; }));
            EXPECT_TRUE(m.NecessarioRecarregarDados());
            EXPECT_EQ(m.PED()->RecordCount(), 0);
            dlg.accept();
        });
        Ui::ShowModal(outra);
    }
    EXPECT_TRUE(TestUi::WaitFor([&] { return !m.NecessarioRecarregarDados(); }));
    EXPECT_EQ(m.PED()->RecordCount(), 1);
    EXPECT_EQ(FMsg->Count(), 0) << "nobody asked for the notice";
}

// A reload that fails is tried once per finished download: one error box, then the window is usable.
TEST_F(MenuTest, AFailingReloadShowsOneErrorAndLeavesTheWindowUsable)
{
    TF_MENU &m = Iniciado();
    Exec({QStringLiteral("DROP TABLE PROPART")});
    m.AoTerminarAtualizacao();
    ASSERT_TRUE(TestUi::WaitFor([&] { return FMsg->Count() > 0; }));
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
    EXPECT_FALSE(TimerRecarga(m)->isActive());
    EXPECT_FALSE(m.NecessarioRecarregarDados());
    EXPECT_EQ(FMsg->Count(), 1);
    EXPECT_EQ(FMsg->Shown()[0].Type, Ui::mtError);
    EXPECT_TRUE(m.isEnabled());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// The reservation check never opens inside another window's modal loop: it runs once that window
// has closed.
TEST_F(MenuTest, TheReservationCheckWaitsForAModalWindowToClose)
{
    TF_MENU &m = IniciadoContandoReservas();
    const int &reservas = FReservas;
    Exec({QStringLiteral("INSERT INTO REP (CONTROLE, PROECONTROLE, STATUS) VALUES (1, 1, 'RESERVADO')")});
    QDialog item(&m);
    {
        TestUi::TModalScript s;
        s.On<QDialog>([&](QDialog &dlg) {
            m.TimerVerificarReservasTimer();
            EXPECT_EQ(reservas, 0);
            EXPECT_TRUE(m.TimerVerificarReservas->isActive());
            dlg.accept();
        });
        Ui::ShowModal(item);
    }
    EXPECT_TRUE(TestUi::WaitFor([&] { return reservas == 1; }));
    EXPECT_EQ(m.TimerVerificarReservas->interval(), 1800000);
}
