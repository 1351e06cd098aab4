// The main window's jobs as a user meets them: the opening download kept out of a window the user
// is working in, and a new program offered in the footer and put in place by "Atualizar agora".
#include "../AtualizacaoFixture.h"
#include "../menu/DownloadSemNovidades.h"
#include "../menu/MenuFixture.h"

#include "Tarvondo.Database.Update.View.h"

#include <QDialog>
#include <QLabel>
#include <QPushButton>

using namespace AtualizacaoTeste;

TEST_F(MenuTest, TheOpeningDownloadWaitsForAWindowOpenOverTheMainOne)
{
    TF_MENU &m = Iniciado();
    m.TimerAtualizarNaAbertura->start();
    bool progresso = false;
    QDialog pedido(&m);
    {
        TestUi::TModalScript s;
        s.On<QDialog>([&](QDialog &dlg) {
            // Its turn comes while the user is in another window: it waits.
            m.TimerAtualizarNaAberturaTimer();
            EXPECT_FALSE(progresso) << "the download stood over the user's window";
            EXPECT_TRUE(m.TimerAtualizarNaAbertura->isActive());
            EXPECT_FALSE(m.TimerVerificarReservas->isActive());
            dlg.accept();
        });
        s.On<QDialog>([&](QDialog &dlg) {
            ASSERT_NE(dynamic_cast<TFormDatabaseUpdate *>(&dlg), nullptr) << "not the progress window";
            progresso = true;
            dlg.done(Ui::mrClose);
        });
        Ui::ShowModal(pedido);
        // Once that window has closed, the download (due: no download yet) comes by itself.
        EXPECT_TRUE(TestUi::WaitFor([&] { return progresso; }));
    }
    EXPECT_FALSE(m.TimerAtualizarNaAbertura->isActive()) << "it runs once";
    EXPECT_TRUE(m.TimerVerificarReservas->isActive());
    EXPECT_EQ(m.TimerVerificarReservas->interval(), 30000);
}

TEST_F(MenuTest, ANewProgramIsOfferedInTheFooterAndPutInPlaceByAtualizarAgora)
{
    HttpPeer servidor;
    const TChaves chaves = NovasChaves();
    QDir().mkpath(TempFile(QStringLiteral("prog")));
    WriteFile(QStringLiteral("prog/App.Tarvondo"), Programa);
    QFile::setPermissions(TempFile(QStringLiteral("prog/App.Tarvondo")), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    PublicarEm(servidor, chaves, Versao + 1, Zip({{"App.Tarvondo", ProgramaNovo}}));
    int reinicios = 0;
    TAtualizacaoConfig c = ConfigTeste(servidor, chaves, TempFile(QStringLiteral("prog/")));
    c.Reiniciar = [&](const QString &) { return ++reinicios > 0; };
    TDependenciasMenu d = Dependencias();
    d.VerificarNovaVersao = [c] { return TAtualizacaoSistema::DownloadAtualizacao(c); };
    d.AplicarNovaVersao = [c] { TAtualizacaoSistema::AplicarAtualizacao(c); };

    TF_MENU &m = Iniciado(std::move(d));
    ASSERT_TRUE(TestUi::WaitFor([&] { return m.painelNovaVersao->isVisible(); }, 20000));
    EXPECT_EQ(m.painelNovaVersao->findChild<QLabel *>(QStringLiteral("labelNovaVersao"))->text(), QStringLiteral("Atualizacao disponível"));
    EXPECT_EQ(m.botaoAtualizarAplicacao->text(), QStringLiteral("Atualizar agora"));
    EXPECT_EQ(ReadFile(QStringLiteral("prog/App.Tarvondo")), Programa) << "nothing replaced before the user asks";

    TestUi::Acionar(m, QStringLiteral("botaoAtualizarAplicacao"));
    EXPECT_EQ(ReadFile(QStringLiteral("prog/App.Tarvondo")), ProgramaNovo);
    EXPECT_EQ(ReadFile(QStringLiteral("prog/App.Tarvondo.old")), Programa);
    EXPECT_EQ(reinicios, 1);
    EXPECT_EQ(FMsg->Count(), 0);
}

// A download whose window the user closed while it ran goes on to its end: from then on the
// reservation checks come back, though its window is kept for the download picture.
TEST_F(MenuTest, ReservationChecksComeBackOnceADownloadLeftRunningHasEnded)
{
    TF_MENU &m = IniciadoContandoReservas();
    const int &reservas = FReservas;
    Exec({QStringLiteral("INSERT INTO REP (CONTROLE, PROECONTROLE, STATUS) VALUES (1, 1, 'RESERVADO')")});
    {
        TestUi::TModalScript s;
        s.On<QDialog>([&](QDialog &d) {
            ASSERT_NE(dynamic_cast<TFormDatabaseUpdate *>(&d), nullptr) << "not the progress window";
            d.done(Ui::mrClose);
        });
        m.AtualizarBancoDeDados(false);
    }
    m.TimerVerificarReservasTimer();
    EXPECT_EQ(reservas, 0) << "not while the download runs";
    // The run ends behind the main window and its notice is given.
    ASSERT_TRUE(TestUi::WaitFor([&] { return FMsg->Count() > 0 && !m.NecessarioRecarregarDados(); }, 20000));
    m.TimerVerificarReservasTimer();
    EXPECT_EQ(reservas, 1);
    EXPECT_EQ(m.TimerVerificarReservas->interval(), 1800000);
}

// A reload still pending from an earlier download does not run while a new download writes the
// tables: it waits for that one's end and runs once, after its notice.
TEST_F(MenuTest, APendingReloadWaitsForTheDownloadThatIsRunning)
{
    DownloadSemNovidades(FBackend);
    TF_MENU &m = Iniciado();
    m.AoTerminarAtualizacao();
    {
        TestUi::TModalScript s;
        s.On<QDialog>([&](QDialog &d) {
            ASSERT_NE(dynamic_cast<TFormDatabaseUpdate *>(&d), nullptr) << "not the progress window";
            d.done(Ui::mrClose);
        });
        m.AtualizarBancoDeDados(false);
    }
    ASSERT_TRUE(TestUi::WaitFor([&] { return !m.NecessarioRecarregarDados(); }, 20000));
    ASSERT_EQ(FMsg->Count(), 1) << "reloaded while the download ran";
    EXPECT_EQ(FMsg->LastText(), QStringLiteral("Atualização do banco de dados concluída. A aplicação irá recarregar os dados."));
    EXPECT_TRUE(m.isEnabled());
}
