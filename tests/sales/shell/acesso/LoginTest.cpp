// The login window against the loopback authentication service and the local file's saved logins.
#include "AcessoFixture.h"

#include "Tarvondo.Login.View.h"
#include "Tarvondo.RecuperarSenha.h"
#include "UREGISTRO.h"
#include "LinhaTest.h"

#include <QCheckBox>
#include <QComboBox>

// The tests differ mainly in whether a login was saved before the window opens. Saving one makes a
// real login at the backend first, so requests are counted against the number taken before the
// window.
class LoginTest : public AcessoTest {
protected:
    // The bodies come in the order of the requests, including those made while a login was being
    // saved, so the tests read them from the end.
    std::vector<nlohmann::json> Logins() const
    {
        std::vector<nlohmann::json> corpos;
        for (const auto &p : FBackend.Pedidos("POST", "/auth/login")) corpos.push_back(nlohmann::json::parse(p.Body));
        return corpos;
    }
};

TEST_F(LoginTest, TheSignUpLinkShowsOnlyWithoutSavedLogins)
{
    struct Caso {
        const char *Nome;
        bool Salvo;
        int AlturaMinima;
    };
    // The case without a saved login has to run first: the login saved by the second one stays in
    // the local file.
    for (const Caso &c : {Caso{"sem login salvo", false, 600}, Caso{"com login salvo", true, 430}}) TestLinha::Rodar(c.Nome, [&] {
        if (c.Salvo) SalvarLogin();
        TFormLogin form(nullptr, Sessao());
        form.show();
        EXPECT_EQ(form.labelRegistrar->isVisible(), !c.Salvo);
        EXPECT_EQ(form.botaoRegistrar->isVisible(), !c.Salvo);
        EXPECT_EQ(form.height(), 600);
        // The window opens 600 high in both cases; a saved login only lets it shrink to 430, as
        // the sign-up part is not shown.
        EXPECT_EQ(form.minimumHeight(), c.AlturaMinima);
        EXPECT_EQ(form.maximumHeight(), 600);
        EXPECT_GE(form.width(), 600);
        EXPECT_EQ(form.ComboBoxEmail->count(), c.Salvo ? 1 : 0);
        form.close();
        FSessao.reset();
    });
}

TEST_F(LoginTest, OneSavedLoginOpensReadyAndLogsInWithItsToken)
{
    SalvarLogin();
    // Taken after SalvarLogin, whose own login is already among the requests.
    const int loginsAntes = FBackend.Contar("POST", "/auth/login");
    TFormLogin form(nullptr, Sessao());
    // The items point to the session's own saved users.
    TestUi::TModalScript script;
    script.On<TFormLogin>([&](TFormLogin &f) {
        EXPECT_EQ(f.ComboBoxEmail->currentIndex(), 0);
        EXPECT_EQ(f.ComboBoxEmail->currentText(), EmailConta);
        EXPECT_EQ(f.editSenha->text(), SenhaConta);
        EXPECT_TRUE(f.CheckBoxSalvarAcesso->isChecked());
        EXPECT_TRUE(f.botaoAcessar->isVisible());
        EXPECT_TRUE(f.painelSalvarAcesso->isVisible());
        TestUi::Acionar(f, QStringLiteral("botaoAcessar"));
    });
    EXPECT_EQ(Ui::ShowModal(form), Ui::mrOk);
    // The count has not moved, so the window entered without sending the password to the login
    // endpoint again.
    EXPECT_EQ(FBackend.Contar("POST", "/auth/login"), loginsAntes);
    EXPECT_EQ(Sessao().Usuario().Email(), EmailConta);
    EXPECT_EQ(FMensagens->Count(), 0);
}

TEST_F(LoginTest, AnEditedAddressIsAFreshLoginTrimmedWithThePasswordAsTyped)
{
    SalvarLogin();
    const int loginsAntes = FBackend.Contar("POST", "/auth/login");
    TFormLogin form(nullptr, Sessao());
    TestUi::TModalScript script;
    script.On<TFormLogin>([&](TFormLogin &f) {
        ASSERT_EQ(f.ComboBoxEmail->currentIndex(), 0);
        // Editing the text turns the chosen saved login into a new address, even though it is the
        // same one once the blanks are gone.
        f.ComboBoxEmail->setEditText(QStringLiteral("  ") + EmailConta + QStringLiteral(" "));
        // The blanks belong to the password, so " s3nha " is sent as it is and the backend refuses
        // it.
        f.editSenha->setText(QStringLiteral(" s3nha "));
        TestUi::Acionar(f, QStringLiteral("botaoAcessar"));
        EXPECT_TRUE(f.isVisible());
        EXPECT_EQ(Textos(), std::vector<QString>{QStringLiteral("Usuário ou senha inválidos")});
        ASSERT_EQ(FMensagens->Count(), 1);
        EXPECT_EQ(FMensagens->Shown()[0].Type, Ui::mtInformation);
        EXPECT_EQ(FMensagens->Shown()[0].Buttons, Ui::Btn(Ui::mbOK));
        // The fields keep what was typed.
        EXPECT_EQ(f.editSenha->text(), QStringLiteral(" s3nha "));
        f.editSenha->setText(SenhaConta);
        TestUi::Acionar(f, QStringLiteral("botaoAcessar"));
    });
    EXPECT_EQ(Ui::ShowModal(form), Ui::mrOk);
    const auto logins = Logins();
    // One refused and one accepted attempt make two more requests; the size is asserted because
    // the lines below index from the end.
    ASSERT_EQ(logins.size(), static_cast<size_t>(loginsAntes + 2));
    // The address arrives without its blanks, the password of the same request with them.
    EXPECT_EQ(logins[logins.size() - 2]["email"], "ana@loja.com.br");
    EXPECT_EQ(logins[logins.size() - 2]["senha"], " s3nha ");
    EXPECT_EQ(logins.back()["senha"], "s3nha");
}

TEST_F(LoginTest, BlankFieldsHideAcessarAndAnEmptyAddressDropsTheSelection)
{
    SalvarLogin();
    TFormLogin form(nullptr, Sessao());
    form.show();
    // The button has to be visible at the start, or the first case could not show that it gets
    // hidden.
    ASSERT_TRUE(form.botaoAcessar->isVisible());
    struct Caso {
        const char *Nome;
        QString Email;
        QString Senha;
        bool Pronto;
    };
    // A field of blanks counts as empty for both fields, while " x " counts as filled although it
    // has blanks around it.
    for (const Caso &c : {Caso{"senha so de brancos", EmailConta, QStringLiteral("   "), false},
                          Caso{"e-mail so de brancos", QStringLiteral("  "), SenhaConta, false},
                          Caso{"ambos preenchidos", QStringLiteral("bruno@loja.com.br"), QStringLiteral(" x "), true}}) {
        SCOPED_TRACE(c.Nome);
        form.ComboBoxEmail->setEditText(c.Email);
        form.editSenha->setText(c.Senha);
        EXPECT_EQ(form.botaoAcessar->isVisible(), c.Pronto);
        EXPECT_EQ(form.painelSalvarAcesso->isVisible(), c.Pronto);
    }
    // The saved entry is chosen again first, so that the -1 below comes from emptying the text and
    // not from the edits of the loop.
    form.ComboBoxEmail->setCurrentIndex(0);
    form.ComboBoxEmail->setEditText(QString());
    EXPECT_EQ(form.ComboBoxEmail->currentIndex(), -1);
    EXPECT_FALSE(form.botaoAcessar->isVisible());
    form.close();
}

TEST_F(LoginTest, RecoveryLeavesTheLoginAsItWas)
{
    TFormLogin form(nullptr, Sessao());
    TestUi::TModalScript script;
    script.On<TFormLogin>([&](TFormLogin &f) {
        f.ComboBoxEmail->setEditText(EmailConta);
        // This opens the recovery window, which the second script cancels; the lines after it run
        // once that window is closed.
        TestUi::Acionar(f, QStringLiteral("BotaoEsqueciMinhaSenha"));
        EXPECT_EQ(f.ComboBoxEmail->currentText(), EmailConta);
        EXPECT_TRUE(f.editSenha->text().isEmpty());
        f.reject();
    });
    script.On<TFRecuperarSenha>([](TFRecuperarSenha &r) { r.reject(); });
    EXPECT_NE(Ui::ShowModal(form), Ui::mrOk);
    // Cancelling the recovery must not ask the program to end, unlike cancelling the sign-up.
    EXPECT_FALSE(Ui::Terminated());
}

// No login is saved here, since the sign-up button shows only without one.
TEST_F(LoginTest, ACancelledSignUpEndsTheProgram)
{
    TFormLogin form(nullptr, Sessao());
    TestUi::TModalScript script;
    script.On<TFormLogin>([&](TFormLogin &f) {
        TestUi::Acionar(f, QStringLiteral("botaoRegistrar"));
        f.reject();
    });
    // Registered before the login window is shown, because the sign-up window opens while the
    // login's script is still running.
    script.On<TFREGISTRO>([](TFREGISTRO &r) { r.reject(); });
    EXPECT_NE(Ui::ShowModal(form), Ui::mrOk);
    ASSERT_EQ(FMensagens->Count(), 1);
    EXPECT_EQ(FMensagens->Shown()[0].Type, Ui::mtError);
    EXPECT_EQ(FMensagens->Shown()[0].Caption, QStringLiteral("Tarvondo"));
    EXPECT_EQ(FMensagens->Shown()[0].Text, QStringLiteral("Registro da empresa não realizado."));
    // Without a registered company there is nothing to go on with, so the error message is
    // followed by the program's end request.
    EXPECT_TRUE(Ui::Terminated());
}
