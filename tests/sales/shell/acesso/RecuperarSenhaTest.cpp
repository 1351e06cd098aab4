// Password recovery: the recovery request to the authentication service, the token and the new
// password, the reset through the session; and the blinking notice.
#include "AcessoFixture.h"

#include "Tarvondo.RecuperarSenha.h"
#include "LinhaTest.h"

#include <QLabel>
#include <QStackedWidget>
#include <QTest>
#include <QTimeZone>

namespace {
const char *Recuperacao = "/auth/recoveryPassword";
const char *Redefinicao = "/auth/reset-password";
}  // namespace

// Both endpoints of the recovery are answered here, each with one accepted value: the account's
// address for the request and the number 12345 for the reset. Other values get the refusal whose
// text the window has to show.
class RecuperarSenhaTest : public AcessoTest {
protected:
    void SetUp() override
    {
        AcessoTest::SetUp();
        FBackend.Peer().Handle("POST", Recuperacao, SoAplicacao([](const HttpRecordedRequest &r) {
                                   const nlohmann::json b = nlohmann::json::parse(r.Body);
                                   if (b["email"] != "ana@loja.com.br") return Json(404, {{"error", "E-mail não cadastrado"}});
                                   return Json(200, nlohmann::json::object());
                               }));
        FBackend.Peer().Handle("POST", Redefinicao, SoAplicacao([this](const HttpRecordedRequest &r) {
                                   const nlohmann::json b = nlohmann::json::parse(r.Body);
                                   // The comparison is with a number, and in this JSON library the
                                   // text "12345" is not equal to it, so the window has to send
                                   // the token as a number.
                                   if (b["otp"] != 12345) return Json(400, {{"error", "Token inválido"}});
                                   // The account gets the new password at the backend, which the
                                   // login after the reset depends on.
                                   FBackend.AddUsuario(BackendPeer::Vendedor(b["email"].get<std::string>(), b["senha"].get<std::string>()));
                                   return Json(200, nlohmann::json::object());
                               }));
    }
    // The window on its second page after a recovery message went to the account's address.
    void IrParaRedefinicao(TFRecuperarSenha &f)
    {
        f.EditEmailUsuario->setText(EmailConta);
        TestUi::Acionar(f, QStringLiteral("BotaoRecuperarSenha"));
        // A failed assertion here leaves only this helper; the calling test goes on with its next
        // line.
        ASSERT_EQ(f.PageControl->currentWidget(), f.TabSheetRedefinir);
        // The notice that the e-mail was sent is dropped, so the tests count only the messages of
        // the second page.
        FMensagens->Clear();
    }
};

TEST_F(RecuperarSenhaTest, ARecoveryRequestRefusedNamesTheReasonAndOneSentOpensTheSecondPage)
{
    TFRecuperarSenha f(nullptr, Sessao());
    f.show();
    EXPECT_EQ(f.PageControl->currentWidget(), f.TabSheetVerificaAcesso);
    EXPECT_FALSE(f.BotaoRecuperarSenha->isEnabled());
    EXPECT_FALSE(f.editSenha->isEnabled());
    EXPECT_FALSE(f.botaoRedefinirSenha->isEnabled());
    struct Caso {
        QString Email;
        bool Habilitado;
    };
    // The button follows the text: blanks and an address without @ keep it off. The last case
    // leaves a valid address that has no account in the field, which the click below then sends.
    for (const Caso &c : {Caso{QStringLiteral("   "), false}, Caso{QStringLiteral("sem-arroba"), false},
                          Caso{QStringLiteral("bruno@loja.com.br"), true}}) {
        f.EditEmailUsuario->setText(c.Email);
        EXPECT_EQ(f.BotaoRecuperarSenha->isEnabled(), c.Habilitado) << S(c.Email);
    }
    EXPECT_EQ(FMensagens->Count(), 0);

    TestUi::Acionar(f, QStringLiteral("BotaoRecuperarSenha"));
    EXPECT_EQ(Textos(), std::vector<QString>{QStringLiteral("Resposta da plataforma: E-mail não cadastrado")});
    // A refusal keeps the first page, with the button on for another try and no blinking notice
    // created.
    EXPECT_EQ(f.PageControl->currentWidget(), f.TabSheetVerificaAcesso);
    EXPECT_TRUE(f.BotaoRecuperarSenha->isEnabled());
    EXPECT_EQ(f.FPulseControl, nullptr);

    FMensagens->Clear();
    f.EditEmailUsuario->setText(EmailConta);
    TestUi::Acionar(f, QStringLiteral("BotaoRecuperarSenha"));
    ASSERT_EQ(FMensagens->Count(), 1);
    EXPECT_EQ(FMensagens->Shown()[0].Caption, QStringLiteral("E-mail enviado com sucesso"));
    EXPECT_EQ(FMensagens->Shown()[0].Text,
              QStringLiteral("Um e-mail com um link de recuperação acaba de ser enviado para o e-mail: ana@loja.com.br"));
    EXPECT_EQ(f.PageControl->currentWidget(), f.TabSheetRedefinir);
    // The window holds the blinking control through a more general pointer, so the cast is needed
    // to read its settings.
    auto *pulso = dynamic_cast<TPulseControl *>(f.FPulseControl.get());
    ASSERT_NE(pulso, nullptr);
    EXPECT_TRUE(pulso->Ativo());
    EXPECT_EQ(pulso->Duracao(), 10);
    EXPECT_EQ(pulso->Intervalo(), 500);
    EXPECT_TRUE(pulso->VisivelAoFinal());

    const auto pedidos = FBackend.Pedidos("POST", Recuperacao);
    // The first request is the refused one for the unknown address, so the accepted one is at
    // index 1.
    ASSERT_EQ(pedidos.size(), 2u);
    EXPECT_EQ(nlohmann::json::parse(pedidos[1].Body), (nlohmann::json{{"email", "ana@loja.com.br"}}));
    EXPECT_EQ(pedidos[1].Header("Content-Type").rfind("application/json", 0), 0u);
    f.close();
}

TEST_F(RecuperarSenhaTest, FiveTokenDigitsOpenThePasswordsAndShorteningClosesThemAgain)
{
    TFRecuperarSenha f(nullptr, Sessao());
    f.show();
    IrParaRedefinicao(f);
    f.editTokenOTP->setFocus();
    // Typed key by key so that the field's input rules apply. The letter is dropped, which leaves
    // the four digits 1234, one short of opening the passwords.
    QTest::keyClicks(f.editTokenOTP, QStringLiteral("12a34"));
    EXPECT_EQ(f.editTokenOTP->text(), QStringLiteral("1234"));
    EXPECT_FALSE(f.editSenha->isEnabled());
    EXPECT_FALSE(f.EditConfirmarSenha->isEnabled());
    QTest::keyClicks(f.editTokenOTP, QStringLiteral("5"));
    EXPECT_TRUE(f.editSenha->isEnabled());
    EXPECT_TRUE(f.EditConfirmarSenha->isEnabled());
    f.editSenha->setText(QStringLiteral("nova-senha"));
    // The first password alone is not enough; the button waits for the confirmation as well.
    EXPECT_FALSE(f.botaoRedefinirSenha->isEnabled());
    f.EditConfirmarSenha->setText(QStringLiteral("nova-senha"));
    EXPECT_TRUE(f.botaoRedefinirSenha->isEnabled());
    // Back to four digits: the two password fields close again, but the button stays on, so it
    // does not follow the length of the token.
    QTest::keyClick(f.editTokenOTP, Qt::Key_Backspace);
    EXPECT_FALSE(f.editSenha->isEnabled());
    EXPECT_FALSE(f.EditConfirmarSenha->isEnabled());
    EXPECT_TRUE(f.botaoRedefinirSenha->isEnabled());
    f.close();
}

TEST_F(RecuperarSenhaTest, TheResetChecksStopAtTheFirstFailure)
{
    struct Caso {
        QString Email, Senha, Confirmacao, Mensagem;
        const char *Campo;
    };
    // Each case fails one check with the earlier ones satisfied. " abc " is three characters once
    // trimmed. "abcd" has exactly four and is refused, so at least five are needed; both also
    // differ from their counterpart, which puts the lengths before the comparison. The last pair
    // differs by one blank at the end, so the comparison does not trim.
    const std::vector<Caso> casos{
        {QString(), QStringLiteral("nova-senha"), QStringLiteral("nova-senha"), QStringLiteral("O campo e-mail precisa ser preenchido!"), "EditEmailUsuario"},
        {EmailConta, QStringLiteral(" abc "), QStringLiteral("nova-senha"), QStringLiteral("O campo senha precisa ser maior 4 digito!"), "editSenha"},
        {EmailConta, QStringLiteral("nova-senha"), QStringLiteral("abcd"), QStringLiteral("O campo confirmar senha precisa ser maior 4 digito!"), "EditConfirmarSenha"},
        {EmailConta, QStringLiteral("nova-senha"), QStringLiteral("nova-senha "), QStringLiteral("A senha de confirmação esta diferente da senha!"), "EditConfirmarSenha"},
    };
    for (const Caso &c : casos) TestLinha::Rodar(S(c.Mensagem), [&] {
        TFRecuperarSenha f(nullptr, Sessao());
        f.show();
        // The second page is reached with the real address, as the recovery would not be sent with
        // an empty one; the case's own address is put in afterwards.
        IrParaRedefinicao(f);
        QWidget *campo = Campo<QWidget>(f, c.Campo);
        FMensagens->Observar(campo);
        FMensagens->Fundos.clear();
        f.EditEmailUsuario->setText(c.Email);
        // Five digits open the password fields, so the case is decided by the e-mail and the
        // passwords and not by the token.
        f.editTokenOTP->setText(QStringLiteral("12345"));
        f.editSenha->setText(c.Senha);
        f.EditConfirmarSenha->setText(c.Confirmacao);
        TestUi::Acionar(f, QStringLiteral("botaoRedefinirSenha"));
        EXPECT_EQ(Textos(), std::vector<QString>{c.Mensagem});
        // The size is asserted before the first colour is read, and shows that one message came
        // and no more.
        ASSERT_EQ(FMensagens->Fundos.size(), 1u);
        EXPECT_EQ(FMensagens->Fundos[0], Ui::Color(clRed));
        EXPECT_EQ(campo->palette().color(QPalette::Base), Ui::Color(clInfoBk));
        // The field dies with the window at the end of this case, so the service must not go on
        // watching it.
        FMensagens->Observar(nullptr);
        f.close();
    });
    // Counted after all the cases: none of the failed checks let a reset request through.
    EXPECT_EQ(FBackend.Contar("POST", Redefinicao), 0);
}

TEST_F(RecuperarSenhaTest, TheResetUsesTheAddressOfTheFirstPageAndLogsIn)
{
    TFRecuperarSenha f(nullptr, Sessao());
    TestUi::TModalScript script;
    script.On<TFRecuperarSenha>([&](TFRecuperarSenha &w) {
        IrParaRedefinicao(w);
        // The right length but the wrong number, so the window lets it pass and the refusal comes
        // from the service.
        w.editTokenOTP->setText(QStringLiteral("54321"));
        w.editSenha->setText(QStringLiteral(" nova-senha"));
        w.EditConfirmarSenha->setText(QStringLiteral(" nova-senha"));
        TestUi::Acionar(w, QStringLiteral("botaoRedefinirSenha"));
        ASSERT_TRUE(TestUi::WaitFor([&] { return FMensagens->Count() == 1; }));
        EXPECT_EQ(FMensagens->LastText(), QStringLiteral("Resposta da plataforma: Token inválido"));
        EXPECT_TRUE(w.botaoRedefinirSenha->isEnabled());
        // Only the token is typed again; the passwords of the refused attempt are still in their
        // fields.
        w.editTokenOTP->setText(QStringLiteral("12345"));
        TestUi::Acionar(w, QStringLiteral("botaoRedefinirSenha"));
    });
    EXPECT_EQ(Ui::ShowModal(f), Ui::mrOk);
    EXPECT_EQ(FMensagens->LastText(), QStringLiteral("Sua senha foi redefinida com sucesso."));
    EXPECT_EQ(FMensagens->Shown().back().Caption, QStringLiteral("Senha alterada"));
    const auto pedidos = FBackend.Pedidos("POST", Redefinicao);
    ASSERT_EQ(pedidos.size(), 2u);
    // The address was typed on the first page only, the blank before the password is kept, and the
    // token goes as a number.
    EXPECT_EQ(nlohmann::json::parse(pedidos[1].Body), (nlohmann::json{{"email", "ana@loja.com.br"}, {"senha", " nova-senha"}, {"otp", 12345}}));
    // The window closed with the session already logged in to the account, with no login window in
    // between.
    EXPECT_EQ(Sessao().Usuario().Email(), EmailConta);
}

TEST(PulseControlTest, BlinksUntilTheFirstCallsDurationEndsAndKeepsItsSettings)
{
    // The control reads the time from this variable through the function given below, so the test
    // decides when the duration is over. Only the blinking itself runs on real time.
    QDateTime agora = QDateTime(QDate(2026, 12, 12), QTime(12, 0), QTimeZone::utc());
    QWidget janela;
    auto *rotulo = new QLabel(QStringLiteral("aviso"), &janela);
    janela.show();
    TPulseControl pulso([&] { return agora; });
    pulso.Pulsar(rotulo, 10, 5, true);
    EXPECT_TRUE(pulso.Ativo());
    EXPECT_EQ(pulso.Intervalo(), 5);
    // It blinks while the time is not up.
    ASSERT_TRUE(TestUi::WaitFor([&] { return rotulo->isHidden(); }));
    // Hidden and then shown again proves a full blink, and leaves the label visible for the next
    // step.
    ASSERT_TRUE(TestUi::WaitFor([&] { return !rotulo->isHidden(); }));
    agora = agora.addSecs(10);
    // No event ran between the label's showing and the move of the clock, so this hiding comes
    // from a tick that already saw the full 10 seconds. The end is thus not reached at exactly 10
    // seconds.
    ASSERT_TRUE(TestUi::WaitFor([&] { return rotulo->isHidden(); }));
    EXPECT_TRUE(pulso.Ativo());
    // One millisecond past the duration is enough to stop it.
    agora = agora.addMSecs(1);
    ASSERT_TRUE(TestUi::WaitFor([&] { return !pulso.Ativo(); }));
    // The label ends visible, as the last argument of the first call asked, whichever half of the
    // blink it was in.
    EXPECT_FALSE(rotulo->isHidden());

    // A later call keeps the first one's duration, interval and end visibility.
    pulso.Pulsar(rotulo, 1, 1000, false);
    // The second call asked for 1, 1000 and false; all three are ignored and the values of the
    // first call stay.
    EXPECT_EQ(pulso.Duracao(), 10);
    EXPECT_EQ(pulso.Intervalo(), 5);
    EXPECT_TRUE(pulso.VisivelAoFinal());
    // Eleven seconds are past the kept duration of 10, so the second run ends too, and the label
    // is again visible although this call passed false.
    agora = agora.addSecs(11);
    ASSERT_TRUE(TestUi::WaitFor([&] { return !pulso.Ativo(); }));
    EXPECT_FALSE(rotulo->isHidden());
}
