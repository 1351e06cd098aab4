// The download from the main window: its progress window kept while the run goes on, the notice
// before the reload, and closing the window in the middle of a run.
#include "../MenuFixture.h"

#include "Tarvondo.Database.Update.View.h"

#include <QDialog>
#include <QToolButton>

namespace {
QTimer *TimerRecarga(TF_MENU &m) { return m.findChild<QTimer *>(QStringLiteral("TimerRecarga")); }
// The progress window the main window keeps, if any.
TFormDatabaseUpdate *Progresso(TF_MENU &m)
{
    for (QDialog *d : m.findChildren<QDialog *>())
        if (auto *f = dynamic_cast<TFormDatabaseUpdate *>(d)) return f;
    return nullptr;
}
// The progress window shown through the modal seam, as its own class.
void NoProgresso(TestUi::TModalScript &s, std::function<void(TFormDatabaseUpdate &)> f)
{
    s.On<QDialog>([f](QDialog &d) {
        auto *p = dynamic_cast<TFormDatabaseUpdate *>(&d);
        ASSERT_NE(p, nullptr) << "not the progress window";
        f(*p);
    });
}
}  // namespace

TEST_F(MenuTest, AProgressWindowClosedWhileItsRunGoesOnIsKeptAndShownAgain)
{
    TF_MENU &m = IniciadoContandoReservas();
    const int &reservas = FReservas;
    Exec({QStringLiteral("INSERT INTO REP (CONTROLE, PROECONTROLE, STATUS) VALUES (1, 1, 'RESERVADO')")});

    TFormDatabaseUpdate *janela = nullptr;
    {
        // Closed at once: the run cannot end meanwhile, its reports wait for this thread.
        TestUi::TModalScript s;
        NoProgresso(s, [&](TFormDatabaseUpdate &f) {
            janela = &f;
            f.done(Ui::mrClose);
        });
        m.AtualizarBancoDeDados(false);
    }
    ASSERT_NE(janela, nullptr);
    EXPECT_EQ(Progresso(m), janela);
    // Reservation checks wait while the download's window exists.
    m.TimerVerificarReservasTimer();
    EXPECT_EQ(reservas, 0);
    EXPECT_FALSE(m.TimerVerificarReservas->isActive());
    {
        TestUi::TModalScript s;
        NoProgresso(s, [&](TFormDatabaseUpdate &f) {
            EXPECT_EQ(&f, janela) << "the same window, not a second download";
            EXPECT_TRUE(TestUi::WaitFor([&] { return m.NecessarioRecarregarDados(); }, 20000));
            // The reload waits while this window is open.
            EXPECT_TRUE(TestUi::WaitFor([&] { return TimerRecarga(m)->isActive() && TimerRecarga(m)->interval() == 100; }));
            EXPECT_TRUE(m.NecessarioRecarregarDados());
            f.done(Ui::mrClose);
        });
        TestUi::Acionar(m, QStringLiteral("ImagemAtualizar"));
    }
    EXPECT_EQ(Progresso(m), nullptr) << "a finished run frees its window";
    EXPECT_TRUE(m.ImagemAtualizar->isEnabled());
    EXPECT_TRUE(TestUi::WaitFor([&] { return !m.NecessarioRecarregarDados(); }));
    EXPECT_TRUE(m.isEnabled());
    m.TimerVerificarReservasTimer();
    EXPECT_EQ(reservas, 1);
}

TEST_F(MenuTest, ARunEndingBehindTheMainWindowIsAnnouncedBeforeTheReload)
{
    TF_MENU &m = Iniciado();
    {
        TestUi::TModalScript s;
        NoProgresso(s, [&](TFormDatabaseUpdate &f) { f.done(Ui::mrClose); });
        m.AtualizarBancoDeDados(false);
    }
    EXPECT_TRUE(TestUi::WaitFor([&] { return FMsg->Count() > 0 && !m.NecessarioRecarregarDados(); }, 20000));
    ASSERT_EQ(FMsg->Count(), 1) << S(FMsg->LastText());
    EXPECT_EQ(FMsg->Shown()[0].Text, QStringLiteral("Atualização do banco de dados concluída. A aplicação irá recarregar os dados."));
    EXPECT_EQ(FMsg->Shown()[0].Caption, QStringLiteral("Tarvondo"));
    EXPECT_EQ(FMsg->Shown()[0].Type, Ui::mtInformation);
}

// The window is freed with a run going on: the run stops and nothing of the window or the session is
// used after it is gone.
TEST_F(MenuTest, ClosingTheWindowInTheMiddleOfADownloadStopsItFirst)
{
    TF_MENU &m = Iniciado();
    {
        TestUi::TModalScript s;
        NoProgresso(s, [&](TFormDatabaseUpdate &f) { f.done(Ui::mrClose); });
        m.AtualizarBancoDeDados(false);
    }
    ASSERT_NE(Progresso(m), nullptr) << "still running";
    FMenu.reset();
    // Whatever the run still had to deliver reaches nothing that is gone.
    for (int i = 0; i < 50; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    SUCCEED();
}
