// The e-mail validation window against the loopback backend, offscreen, with the local file read back.
#include "../../session/SessaoFixture.h"

#include "Tarvondo.ValidacaoEmailUsuario.View.h"
#include "Ui.Messages.h"
#include "UiTest.h"

#include <QPushButton>

namespace {
const QString Email = QStringLiteral("ana@loja.com.br");
// The resend is a GET, and the tests script and count it under this path.
const char *Recurso = "/tarvondo/reenviarEmailConfirmacao";
}  // namespace

// A signed-in seller beside a second saved login, with the message boxes recorded. The tests work
// the form through a modal script and compare the tokens of both logins before and after.
class ValidacaoEmailTest : public SessaoTest {
protected:
    void SetUp() override
    {
        SessaoTest::SetUp();
        FBackend.AddUsuario(BackendPeer::Vendedor());
        CriarBanco();
        FAceitarRelogio = true;
        ASSERT_TRUE(Sessao().AcessarApp(Email, QStringLiteral("s3nha"), true, nullptr));
        // Another saved login on the same machine.
        Exec({QStringLiteral("INSERT INTO USUARIO (EMAIL, TOKEN) VALUES ('bruno@loja.com.br', 'token-do-bruno')")});
        FMensagens = std::make_shared<Ui::TScriptedMessageService>();
        FServico = std::make_unique<Ui::TScopedMessageService>(FMensagens);
    }
    void TearDown() override
    {
        FServico.reset();
        SessaoTest::TearDown();
    }
    // One "e-mail=token" line per login. In SQL a NULL makes the whole concatenation NULL, so
    // COALESCE puts a visible mark in its place; the ORDER BY makes the lists comparable.
    std::vector<QString> Tokens() { return Coluna(QStringLiteral("SELECT EMAIL || '=' || COALESCE(TOKEN, '<null>') FROM USUARIO ORDER BY EMAIL")); }

    std::shared_ptr<Ui::TScriptedMessageService> FMensagens;
    std::unique_ptr<Ui::TScopedMessageService> FServico;
};

TEST_F(ValidacaoEmailTest, ARefusedResendKeepsTheButtonAndASuccessClearsOnlyThatToken)
{
    // The first press of the button gets the 500, the second the 200.
    FBackend.Peer().Script("GET", Recurso, {{500, "falha", "text/plain"}, {200, "", "text/plain"}});
    const std::vector<QString> antes = Tokens();
    TFormValidacaoEmailUsuario form(nullptr, Sessao());
    TestUi::TModalScript script;
    script.On<TFormValidacaoEmailUsuario>([&](TFormValidacaoEmailUsuario &f) {
        auto *botao = f.findChild<QPushButton *>(QStringLiteral("botaoReenciarEmail"));
        // Fatal, because the pointer is used below.
        ASSERT_NE(botao, nullptr);
        TestUi::Acionar(f, QStringLiteral("botaoReenciarEmail"));
        EXPECT_TRUE(f.isVisible());
        // The button must stay usable, since the message tells the person to try again.
        EXPECT_TRUE(botao->isEnabled());
        // Fatal, because the first message is read by index next.
        ASSERT_EQ(FMensagens->Count(), 1);
        EXPECT_EQ(FMensagens->Shown()[0].Type, Ui::mtWarning);
        EXPECT_EQ(FMensagens->Shown()[0].Caption, QStringLiteral("Atenção"));
        EXPECT_EQ(FMensagens->Shown()[0].Text, QStringLiteral("Não foi possível reenviar o e-mail. Tente novamente"));
        EXPECT_EQ(Tokens(), antes);

        // This press succeeds and closes the form, so what follows from it is checked after
        // ShowModal returns.
        TestUi::Acionar(f, QStringLiteral("botaoReenciarEmail"));
    });
    // The form gives mrClose only for a successful resend; the other test expects any other result
    // from a plain close.
    EXPECT_EQ(Ui::ShowModal(form), Ui::mrClose);
    ASSERT_EQ(FMensagens->Count(), 2);
    EXPECT_EQ(FMensagens->Shown()[1].Caption, QStringLiteral("E-mail reenviado com sucesso"));
    EXPECT_EQ(FMensagens->Shown()[1].Buttons, Ui::Btn(Ui::mbOK));
    EXPECT_EQ(FMensagens->Shown()[1].Text,
              QStringLiteral("Agora acesse o seu e-mail: ana@loja.com.br e siga as instruções para validação da conta."));
    // Ana's token goes from a value to NULL and Bruno's stays, so an update that forgot to name
    // the login would fail here.
    EXPECT_EQ(Tokens(), (std::vector<QString>{QStringLiteral("ana@loja.com.br=<null>"), QStringLiteral("bruno@loja.com.br=token-do-bruno")}));
    const auto pedidos = FBackend.Pedidos("GET", Recurso);
    ASSERT_EQ(pedidos.size(), 2u);
    EXPECT_EQ(pedidos[1].Body, "");
    EXPECT_EQ(pedidos[1].Query, "");
    // The request still carries the token, so it must be sent before the local one is cleared.
    EXPECT_EQ(pedidos[1].Header("Authorization"), "Bearer " + FBackend.UltimoToken());
}

TEST_F(ValidacaoEmailTest, ClosingWithoutTheButtonTouchesNothing)
{
    const std::vector<QString> antes = Tokens();
    TFormValidacaoEmailUsuario form(nullptr, Sessao());
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Tarvondo - Validação e-mail"));
    TestUi::TModalScript script;
    script.On<TFormValidacaoEmailUsuario>([](TFormValidacaoEmailUsuario &f) { f.close(); });
    // Despite its name, mrClose must not come from closing the window, or the caller would take it
    // for a resend.
    EXPECT_NE(Ui::ShowModal(form), Ui::mrClose);
    EXPECT_EQ(Tokens(), antes);
    // Neither opening nor closing the form may send the e-mail by itself.
    EXPECT_EQ(FBackend.Contar("GET", Recurso), 0);
    EXPECT_EQ(FMensagens->Count(), 0);
}
