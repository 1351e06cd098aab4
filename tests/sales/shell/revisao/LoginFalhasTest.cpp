// The login window when the platform cannot answer: the user is told so, not that the password is wrong.
#include "../acesso/AcessoFixture.h"

#include "Tarvondo.Login.View.h"

#include <QCheckBox>
#include <QComboBox>
#include <QTcpServer>
#include <QTest>

class LoginFalhasTest : public AcessoTest {
protected:
    // One attempt with the account's right e-mail and password; the messages it showed.
    std::vector<Ui::TMessage> Tentar()
    {
        TFormLogin form(nullptr, Sessao());
        TestUi::TModalScript script;
        script.On<TFormLogin>([&](TFormLogin &f) {
            f.ComboBoxEmail->setEditText(EmailConta);
            f.editSenha->setText(SenhaConta);
            TestUi::Acionar(f, QStringLiteral("botaoAcessar"));
            EXPECT_TRUE(f.isVisible());
            EXPECT_EQ(f.editSenha->text(), SenhaConta);
            EXPECT_EQ(QApplication::overrideCursor(), nullptr);
            f.reject();
        });
        EXPECT_NE(Ui::ShowModal(form), Ui::mrOk);
        // A failure is shown once the event that met it has ended.
        TestUi::WaitFor([this] { return FMensagens->Count() > 0; });
        return FMensagens->Shown();
    }
};

TEST_F(LoginFalhasTest, AServerFailureIsNotAWrongPassword)
{
    // A refusal of the credentials stays what it was.
    FBackend.Peer().Handle("POST", "/auth/login", [](const HttpRecordedRequest &) {
        return HttpReply{401, R"({"error":"Credenciais invalidas"})", "application/json"};
    });
    std::vector<Ui::TMessage> recusa = Tentar();
    ASSERT_EQ(recusa.size(), 1u);
    EXPECT_EQ(recusa[0].Text, QStringLiteral("Usuário ou senha inválidos"));
    EXPECT_EQ(recusa[0].Type, Ui::mtInformation);

    struct Caso {
        int Status;
        const char *Corpo;
        QString Texto;
    };
    for (const Caso &c : {Caso{500, R"({"error":"Falha interna"})", QStringLiteral("Resposta da plataforma: Falha interna")},
                          Caso{503, "", QStringLiteral("Resposta da plataforma: Service Unavailable")}}) {
        SCOPED_TRACE(c.Status);
        FMensagens->Clear();
        FBackend.Peer().Handle("POST", "/auth/login", [c](const HttpRecordedRequest &) {
            return HttpReply{c.Status, c.Corpo, "application/json"};
        });
        const std::vector<Ui::TMessage> m = Tentar();
        ASSERT_EQ(m.size(), 1u);
        EXPECT_EQ(m[0].Text, c.Texto);
        EXPECT_EQ(m[0].Type, Ui::mtError);
    }
}

TEST_F(LoginFalhasTest, AnUnreachablePlatformIsNamed)
{
    // A port that nobody listens on.
    QTcpServer livre;
    ASSERT_TRUE(livre.listen(QHostAddress::LocalHost));
    const quint16 porta = livre.serverPort();
    livre.close();
    FConfig->Gravar(Configuracoes::HostAutenticacao, QStringLiteral("127.0.0.1:%1").arg(porta));
    const std::vector<Ui::TMessage> m = Tentar();
    ASSERT_EQ(m.size(), 1u);
    EXPECT_TRUE(m[0].Text.startsWith(QStringLiteral("Não foi possível conectar a https://127.0.0.1:%1/auth/login").arg(porta)))
        << m[0].Text.toStdString();
    EXPECT_EQ(m[0].Type, Ui::mtError);
}

TEST_F(LoginFalhasTest, EnterInTheFilledPasswordLogsInAndTheLinksComeAfterTheWayIn)
{
    TFormLogin form(nullptr, Sessao());
    TestUi::TModalScript script;
    script.On<TFormLogin>([&](TFormLogin &f) {
        f.ComboBoxEmail->setEditText(EmailConta);
        f.editSenha->setFocus();
        // Not yet filled: Enter goes on, and a second Enter opens no other window (the script
        // fails on any).
        QTest::keyClick(f.editSenha, Qt::Key_Return);
        ASSERT_NE(f.focusWidget(), f.editSenha);
        QTest::keyClick(f.focusWidget(), Qt::Key_Return);
        QTest::keyClick(f.focusWidget(), Qt::Key_Enter, Qt::KeypadModifier);
        EXPECT_TRUE(f.isVisible());
        f.editSenha->setText(SenhaConta);
        std::vector<QWidget *> cadeia;
        for (QWidget *w = f.editSenha->nextInFocusChain(); w != f.editSenha && cadeia.size() < 3; w = w->nextInFocusChain())
            if (w->isVisible() && (w->focusPolicy() & Qt::TabFocus)) cadeia.push_back(w);
        EXPECT_EQ(cadeia, (std::vector<QWidget *>{f.CheckBoxSalvarAcesso, f.botaoAcessar, f.BotaoEsqueciMinhaSenha}));
        f.editSenha->setFocus();
        QTest::keyClick(f.editSenha, Qt::Key_Return);
    });
    EXPECT_EQ(Ui::ShowModal(form), Ui::mrOk);
    EXPECT_EQ(Sessao().Usuario().Email(), EmailConta);
    EXPECT_EQ(FMensagens->Count(), 0);
}
