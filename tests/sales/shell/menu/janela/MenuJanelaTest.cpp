// The main window by kind of user: the customers icon, the reservation timer, the connection light.
#include "../MenuFixture.h"

#include <QPushButton>

TEST_F(MenuTest, ACustomerUserHasNoCustomersIconAndOneReservationCheck)
{
    // The kind of user has to be set before the main window is started below.
    FUsuario.Identificacao["tipoUsuario"] = "cliente";
    TF_MENU &m = IniciadoContandoReservas();
    const int &reservas = FReservas;
    EXPECT_FALSE(m.painelImagemCliente->isVisible());
    // isVisibleTo asks whether the button would show if its panel did, so the panel need not be
    // open.
    EXPECT_TRUE(m.botaoConfigPrecos->isVisibleTo(m.painelConfigProdutos));
    // An open reservation is stored first, so the count of 0 comes from the kind of user and not
    // from an empty table.
    Exec({QStringLiteral("INSERT INTO REP (CONTROLE, PROECONTROLE, STATUS) VALUES (1, 1, 'RESERVADO')")});
    m.TimerVerificarReservasTimer();
    EXPECT_FALSE(m.TimerVerificarReservas->isActive()) << "off for good";
    EXPECT_EQ(reservas, 0);
}

TEST_F(MenuTest, ReservationTimerForASellerShowsOpenReservationsThenWaitsHalfAnHour)
{
    TF_MENU &m = IniciadoContandoReservas();
    const int &reservas = FReservas;
    m.TimerVerificarReservasTimer();
    EXPECT_EQ(reservas, 0) << "no open reservation";
    // 30 minutes x 60 seconds x 1000 = 1800000 ms. The wait is the same whether or not a
    // reservation was found.
    EXPECT_EQ(m.TimerVerificarReservas->interval(), 1800000);
    Exec({QStringLiteral("INSERT INTO REP (CONTROLE, PROECONTROLE, STATUS) VALUES (1, 1, 'RESERVADO')")});
    m.TimerVerificarReservasTimer();
    EXPECT_EQ(reservas, 1);
    EXPECT_TRUE(m.TimerVerificarReservas->isActive());
    EXPECT_EQ(m.TimerVerificarReservas->interval(), 1800000);
}

TEST_F(MenuTest, TheLightStaysWhiteWithoutAProbeWhenOnlineChecksAreOff)
{
    TF_MENU &m = Iniciado();
    // The light is first turned red by a check, so the white expected at the end is a real change
    // and not a leftover colour.
    FTempoSonda = 9999;
    m.VerificarConexaoInternet();
    EXPECT_TRUE(TestUi::SameColor(TestUi::PixelAt(*m.PanelStatusInternet, {3, 3}), QColor(255, 0, 0)));
    Exec({QStringLiteral("UPDATE PAR SET DESATIVAR_CONSULTA_ONLINE = 'SIM'")});
    m.CarregarParametros();
    // The probes made so far are counted here, since the earlier check may have added to them;
    // only a further one would fail the test.
    const int antes = FSondagens;
    m.VerificarConexaoInternet();
    EXPECT_EQ(FSondagens, antes);
    EXPECT_TRUE(TestUi::SameColor(TestUi::PixelAt(*m.PanelStatusInternet, {3, 3}), QColor(255, 255, 255)));
}
