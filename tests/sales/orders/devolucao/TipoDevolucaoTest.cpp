// The return kind window: the kinds offered per user type and switch, and what it answers.
#include "DevolucaoTelaFixture.h"

#include "ComboBoxVyr.h"
#include "Tarvondo.TipoDevolucao.View.h"
#include "LinhaTest.h"

#include <QPushButton>

namespace {
const QString SIM = QStringLiteral("SIM");
}

class TipoDevolucaoTest : public DevolucaoTelaTest {
protected:
    // Sets the four switches on the session, customer pair first, representative pair second,
    // warranty before plain return in each. Windows are made after this call, so that they see the
    // new values.
    void Chaves(const QString &garCli, const QString &devCli, const QString &garRep, const QString &devRep)
    {
        auto &p = Sessao().ParametrosTarvondo();
        p.SetLiberar_Garantia_Cliente(garCli);
        p.SetLiberar_Devolucao_Cliente(devCli);
        p.SetLiberar_Garantia_Representante(garRep);
        p.SetLiberar_Devolucao_Representante(devRep);
    }
    // The windows receive a pointer to this customer. As a member of the fixture it outlives the
    // windows, which are locals of the tests.
    TCliente FCliente = [] {
        TCliente c;
        c.SetIdCliente({345});
        c.SetNomeRazao(QStringLiteral("OFICINA SÃO JOÃO"));
        return c;
    }();
};

TEST_F(TipoDevolucaoTest, KindsFollowUserTypeAndSwitchesAndShowOnlyOnceARegimeIsChosen)
{
    // A customer follows the first two switches, a seller the last two, and an unknown user gets
    // neither kind even with all four on. Only the exact text SIM counts as on: sim, Sim and SIM
    // with a trailing space are all off. In the first row the seller's pair is fully on, yet the
    // customer gets only the warranty, so the other pair is not consulted.
    const struct {
        TTipoUsuario Tipo;
        QString GarCli, DevCli, GarRep, DevRep;
        bool Garantia, Normal;
    } casos[] = {
        {TTipoUsuario::Cliente, SIM, QStringLiteral("NAO"), SIM, SIM, true, false},
        {TTipoUsuario::Cliente, QStringLiteral("NAO"), SIM, QStringLiteral("NAO"), QStringLiteral("NAO"), false, true},
        {TTipoUsuario::Cliente, QStringLiteral("sim"), QStringLiteral("sim"), SIM, SIM, false, false},
        {TTipoUsuario::Vendedor, SIM, SIM, SIM, QStringLiteral("NAO"), true, false},
        {TTipoUsuario::Vendedor, QStringLiteral("NAO"), QStringLiteral("NAO"), QStringLiteral("NAO"), SIM, false, true},
        {TTipoUsuario::Vendedor, SIM, SIM, QStringLiteral("Sim"), QStringLiteral("SIM "), false, false},
        {TTipoUsuario::Desconhecido, SIM, SIM, SIM, SIM, false, false},
    };
    for (const auto &c : casos) TestLinha::Rodar(testing::Message() << static_cast<int>(c.Tipo) << S(c.GarCli + c.DevCli + c.GarRep + c.DevRep), [&] {
        Sessao().Usuario().SetTipo(c.Tipo);
        Chaves(c.GarCli, c.DevCli, c.GarRep, c.DevRep);
        TFormTipoDevolucao f(nullptr, Sessao());
        f.SetCliente(&FCliente);
        f.show();
        EXPECT_EQ(f.WLABELCLIENTE->text(), QStringLiteral("OFICINA SÃO JOÃO"));
        // Nothing is offered before a regime is chosen, even in the rows where a switch is on.
        EXPECT_FALSE(f.BotaoGarantiaUsada->isVisible());
        EXPECT_FALSE(f.BotaoDevolucaoNormal->isVisible());
        EXPECT_EQ(f.ComboBoxRegime->currentIndex(), -1);

        // Any choice would reveal the buttons; the third item is taken because it also gives the
        // normal regime checked at the end, which the next test leaves out.
        f.ComboBoxRegime->setCurrentIndex(2);
        EXPECT_EQ(f.BotaoGarantiaUsada->isVisible(), c.Garantia);
        EXPECT_EQ(f.BotaoGarantiaUsada->isEnabled(), c.Garantia);
        EXPECT_EQ(f.BotaoDevolucaoNormal->isVisible(), c.Normal);
        EXPECT_EQ(f.BotaoDevolucaoNormal->isEnabled(), c.Normal);
        EXPECT_EQ(f.RegimeCliente().Value(), TRmaRegimeCliente::RegimeNormal);
    });
}

TEST_F(TipoDevolucaoTest, AButtonClosesWithItsKindAndTheRegimeOfTheFirstCharacter)
{
    // All switches on, so either button can be pressed whichever regime is chosen.
    Chaves(SIM, SIM, SIM, SIM);
    // The item is a zero-based position while the label is the first character of the item's text.
    // Position 3 reads 4=Simples Nacional and so on, so it answers label 4.
    const struct {
        int Item;
        const char *Botao;
        TRmaTipoDevolucao Tipo;
        TRmaRegimeCliente Regime;
        const char *Rotulo;
    } casos[] = {
        {0, "BotaoGarantiaUsada", TRmaTipoDevolucao::DevolucaoGarantia, TRmaRegimeCliente::SimplesNacional, "1"},
        {1, "BotaoDevolucaoNormal", TRmaTipoDevolucao::DevolucaoNormal, TRmaRegimeCliente::SimplesNacionalExcessoReceita, "2"},
        {3, "BotaoDevolucaoNormal", TRmaTipoDevolucao::DevolucaoNormal, TRmaRegimeCliente::Microempreendedor, "4"},
    };
    for (const auto &c : casos) TestLinha::Rodar(c.Item, [&] {
        TFormTipoDevolucao f(nullptr, Sessao());
        f.SetCliente(&FCliente);
        TestUi::TModalScript script;
        // Registered before the window is shown modally. It runs while ShowModal waits, and its
        // button press is what ends that wait.
        script.On<TFormTipoDevolucao>([&](TFormTipoDevolucao &t) {
            ASSERT_EQ(t.ComboBoxRegime->count(), 4);
            EXPECT_EQ(t.ComboBoxRegime->itemText(3), QStringLiteral("4=Simples Nacional - Microempreendedor Individual - MEI"));
            t.ComboBoxRegime->setCurrentIndex(c.Item);
            TestUi::Acionar(t, QString::fromLatin1(c.Botao));
        });
        EXPECT_EQ(Ui::ShowModal(f), QDialog::Accepted);
        // Closing does not destroy the window, a local here, so its answers can still be read
        // after ShowModal returns.
        EXPECT_EQ(f.TipoDevolucao(), c.Tipo);
        EXPECT_EQ(f.RegimeCliente().Value(), c.Regime);
        EXPECT_EQ(f.RegimeCliente().Label(), QString::fromLatin1(c.Rotulo));
    });
}

TEST_F(TipoDevolucaoTest, WithEverySwitchOffTheWindowCanOnlyBeClosed)
{
    Chaves(QStringLiteral("NAO"), QStringLiteral("NAO"), QStringLiteral("NAO"), QStringLiteral("NAO"));
    TFormTipoDevolucao f(nullptr, Sessao());
    f.SetCliente(&FCliente);
    TestUi::TModalScript script;
    script.On<TFormTipoDevolucao>([&](TFormTipoDevolucao &t) {
        // A regime is chosen first, so the hidden buttons are due to the switches and not to a
        // missing choice.
        t.ComboBoxRegime->setCurrentIndex(0);
        EXPECT_FALSE(t.BotaoGarantiaUsada->isVisible());
        EXPECT_FALSE(t.BotaoDevolucaoNormal->isVisible());
        t.close();
    });
    // Compared with Accepted because a caller must not take the kind and regime from a window that
    // was merely closed.
    EXPECT_NE(Ui::ShowModal(f), QDialog::Accepted);
}
