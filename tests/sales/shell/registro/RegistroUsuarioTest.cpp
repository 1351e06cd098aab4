// A further user of the company at the loopback backend: the company from the session's user, the
// field checks, the request and its answers.
#include "../acesso/AcessoFixture.h"

#include "EditVyr.h"
#include "Tarvondo_Registro_Usuario.h"
#include "LinhaTest.h"

#include <QTabWidget>
#include <QTest>

namespace {
// POSTs to this path are what the tests count; a count of 0 shows that the form stopped before it
// sent anything.
const char *Criar = "/tarvondo/cliente/criarUsuario";
}

class RegistroUsuarioTest : public AcessoTest {
protected:
    // The base set-up comes first and Entrar() second, before a test builds its form, because the
    // form takes its company from the user of the session.
    void SetUp() override
    {
        AcessoTest::SetUp();
        Entrar();
    }
    // Fills the user's fields with values that pass the form's checks and leaves the company as
    // the form loaded it. A test that then spoils one field gets the message of that field alone.
    static void Preencher(TFTarvondo_Registro_Usuario &f)
    {
        f.EditCPF->SetText(QStringLiteral("52998224725"));
        f.EditNome->setText(QStringLiteral("Bruno Souza"));
        f.EditEmailUsuario->setText(QStringLiteral("bruno@loja.com.br"));
        f.editSenha->setText(QStringLiteral("senha-1"));
        f.EditConfirmarSenha->setText(QStringLiteral("senha-1"));
    }
};

TEST_F(RegistroUsuarioTest, OpensWithTheUsersCompanyReadOnly)
{
    TFTarvondo_Registro_Usuario f(nullptr, Sessao());
    f.show();
    EXPECT_EQ(f.EditCNPJ->Text(), QStringLiteral("11.222.333/0001-81"));
    EXPECT_EQ(f.EditRazaoSocial->text(), QStringLiteral("Auto Peças Ltda"));
    EXPECT_TRUE(f.EditCNPJ->isReadOnly());
    EXPECT_TRUE(f.EditRazaoSocial->isReadOnly());
    EXPECT_EQ(f.PageControl->count(), 2);
    EXPECT_EQ(f.PageControl->tabText(1), QStringLiteral("Usuários Cadastrados"));
    // "&Desativar" only closes.
    f.PageControl->setCurrentWidget(f.TabSheetUsuariosCadastrado);
    TestUi::Acionar(f, QStringLiteral("BotaoDesativarUsuario"));
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(FBackend.Contar("POST", Criar), 0);
}

TEST_F(RegistroUsuarioTest, LeavingARefusedAddressShowsWhyAndReturnsTheFocus)
{
    TFTarvondo_Registro_Usuario f(nullptr, Sessao());
    f.show();
    f.activateWindow();
    // Qt gives a widget the focus only in an active window, so the steps below mean nothing until
    // the activation has arrived.
    ASSERT_TRUE(TestUi::WaitFor([&] { return f.isActiveWindow(); }));
    f.EditEmailUsuario->setFocus();
    f.EditNome->setFocus();  // leaving it empty checks nothing
    EXPECT_EQ(FMensagens->Count(), 0);
    f.EditEmailUsuario->setFocus();
    // Keys are typed one by one, as setText would not go through the keyboard input of the field.
    // The capitals come out small: "Sem-Arroba" is held as "sem-arroba".
    QTest::keyClicks(f.EditEmailUsuario, QStringLiteral("Sem-Arroba"));
    EXPECT_EQ(f.EditEmailUsuario->text(), QStringLiteral("sem-arroba"));
    // The focus is asked for the name, but the address has no "@": one message appears and the
    // focus ends up back in the e-mail.
    f.EditNome->setFocus();
    EXPECT_EQ(FMensagens->Count(), 1);
    EXPECT_TRUE(f.EditEmailUsuario->hasFocus());
    f.close();
}

TEST_F(RegistroUsuarioTest, TheChecksStopAtTheFirstFailureWithItsField)
{
    // One way to spoil a filled form, with the message expected for it, the object name of the
    // field at fault, and whether the message is an alert or a plain one.
    struct Caso {
        std::function<void(TFTarvondo_Registro_Usuario &)> Alterar;
        QString Mensagem;
        const char *Campo;
        bool Alerta;
    };
    // The padded values show that outer spaces do not count: " abcd " has 6 characters but is
    // refused as 4, so a password needs at least 5. "abcd" as confirmation also differs from
    // "senha-1", yet only its length is reported, so the length check comes before the comparison.
    // In the same way a cleared password is reported as missing, not as different.
    const std::vector<Caso> casos{
        {[](auto &f) { f.EditCNPJ->SetText(QString()); }, QStringLiteral("O campo CNPJ precisa ser preenchido!"), "EditCNPJ", false},
        {[](auto &f) { f.EditRazaoSocial->clear(); }, QStringLiteral("O campo razão social precisa ser preenchido!"), "EditRazaoSocial", false},
        {[](auto &f) { f.EditRazaoSocial->setText(QStringLiteral(" AUTO PEC  ")); },
         QStringLiteral("O campo razão social deve ser preenchido por completo!"), "EditRazaoSocial", true},
        {[](auto &f) { f.EditNome->clear(); }, QStringLiteral("O campo nome precisa ser preenchido!"), "EditNome", false},
        {[](auto &f) { f.EditNome->setText(QStringLiteral(" Al ")); }, QStringLiteral("O campo nome deve ser preenchido correto!"), "EditNome", true},
        {[](auto &f) { f.EditEmailUsuario->clear(); }, QStringLiteral("O campo e-mail precisa ser preenchido!"), "EditEmailUsuario", false},
        {[](auto &f) { f.editSenha->clear(); }, QStringLiteral("O campo senha precisa ser preenchido!"), "editSenha", false},
        {[](auto &f) { f.editSenha->setText(QStringLiteral(" abcd ")); }, QStringLiteral("O campo senha precisa ser maior 4 digito!"), "editSenha", false},
        {[](auto &f) { f.EditConfirmarSenha->clear(); }, QStringLiteral("O campo confirmar senha precisa ser preenchido!"), "EditConfirmarSenha", false},
        {[](auto &f) { f.EditConfirmarSenha->setText(QStringLiteral("abcd")); }, QStringLiteral("O campo confirmar senha precisa ser maior 4 digito!"),
         "EditConfirmarSenha", false},
        {[](auto &f) { f.EditConfirmarSenha->setText(QStringLiteral("senha-2")); }, QStringLiteral("A senha de confirmação esta diferente da senha!"),
         "EditConfirmarSenha", false},
    };
    // Each case gets a new form, so no spoiled field carries over. A failed ASSERT leaves only
    // this lambda.
    for (const Caso &c : casos) TestLinha::Rodar(S(c.Mensagem), [&] {
        TFTarvondo_Registro_Usuario f(nullptr, Sessao());
        f.show();
        Preencher(f);
        // The change must follow Preencher, which would otherwise write a good value over it.
        c.Alterar(f);
        QWidget *campo = Campo<QWidget>(f, c.Campo);
        // The message recorder is shared by the cases. Both lists are emptied so that index 0
        // belongs to this case and the comparison with a single text holds.
        FMensagens->Clear();
        FMensagens->Fundos.clear();
        // Watching the field lets the test read its background at the time of the message:
        // Fundos[0] has to be red.
        FMensagens->Observar(campo);
        TestUi::Acionar(f, QStringLiteral("BotaoCadastrar"));
        ASSERT_EQ(Textos(), std::vector<QString>{c.Mensagem});
        EXPECT_EQ(FMensagens->Shown()[0].Type, c.Alerta ? Ui::mtWarning : Ui::mtCustom);
        EXPECT_EQ(FMensagens->Shown()[0].Caption, c.Alerta ? QStringLiteral("Alerta") : QString());
        EXPECT_EQ(FMensagens->Fundos[0], Ui::Color(clRed));
        EXPECT_TRUE(f.isVisible());
        // The field dies with the form at the end of the lambda, so the recorder must let go of it
        // first.
        FMensagens->Observar(nullptr);
        f.close();
    });
    EXPECT_EQ(FBackend.Contar("POST", Criar), 0);
}

TEST_F(RegistroUsuarioTest, ARefusalNamesTheReasonAndACreatedUserClosesTheWindow)
{
    // The answers are served in order: the first press gets the 409, the second the 201. The name
    // in the 201 differs from the session's "Auto Peças Ltda", so finding it in the field proves
    // that it came from the answer.
    FBackend.Peer().Script("POST", Criar,
                           {Json(409, {{"error", "E-mail já cadastrado"}}),
                            Json(201, {{"nomerazao", "AUTO PECAS NOVA LTDA"}, {"cnpj", "11.222.333/0001-81"}})});
    TFTarvondo_Registro_Usuario form(nullptr, Sessao());
    TestUi::TModalScript script;
    // The script runs inside ShowModal and so has to be registered before that call.
    script.On<TFTarvondo_Registro_Usuario>([&](TFTarvondo_Registro_Usuario &f) {
        Preencher(f);
        TestUi::Acionar(f, QStringLiteral("BotaoCadastrar"));
        EXPECT_EQ(Textos(), std::vector<QString>{QStringLiteral("Resposta da plataforma: E-mail já cadastrado")});
        EXPECT_TRUE(f.isVisible());
        EXPECT_EQ(f.EditNome->text(), QStringLiteral("Bruno Souza"));
        // Nothing is filled in again between the two presses; the second request relies on the
        // refusal having kept what was typed.
        TestUi::Acionar(f, QStringLiteral("BotaoCadastrar"));
        EXPECT_EQ(f.EditRazaoSocial->text(), QStringLiteral("AUTO PECAS NOVA LTDA"));
        EXPECT_TRUE(f.EditNome->text().isEmpty());
        EXPECT_TRUE(f.editSenha->text().isEmpty());
        EXPECT_EQ(f.EditCPF->Text(), QStringLiteral("52998224725"));
    });
    // The script never closes the window, so mrOk can only come from the form itself after the
    // 201.
    EXPECT_EQ(Ui::ShowModal(form), Ui::mrOk);
    EXPECT_EQ(FMensagens->LastText(), QStringLiteral("Dados gravado com sucesso..."));
    const auto pedidos = FBackend.Pedidos("POST", Criar);
    ASSERT_EQ(pedidos.size(), 2u);
    // The body is compared as raw text, so the order of the keys counts too. The CPF goes as bare
    // digits, the CNPJ with its punctuation, and the company name is not sent.
    EXPECT_EQ(pedidos[1].Body, R"({"cpf":"52998224725","cnpj":"11.222.333/0001-81","nome_usuario":"Bruno Souza","email":"bruno@loja.com.br","senha":"senha-1"})");
    EXPECT_EQ(pedidos[1].Header("Authorization"), "Bearer " + FBackend.UltimoToken());
}

TEST_F(RegistroUsuarioTest, LimparKeepsTheCpf)
{
    TFTarvondo_Registro_Usuario f(nullptr, Sessao());
    f.show();
    Preencher(f);
    TestUi::Acionar(f, QStringLiteral("BOTAOLIMPAR"));
    // Only the four typed user fields are emptied; the CPF and the company stay.
    for (QLineEdit *e : {f.EditNome, f.EditEmailUsuario, f.editSenha, f.EditConfirmarSenha}) EXPECT_TRUE(e->text().isEmpty());
    EXPECT_EQ(f.EditCPF->Text(), QStringLiteral("52998224725"));
    EXPECT_EQ(f.EditRazaoSocial->text(), QStringLiteral("Auto Peças Ltda"));
    f.close();
}

TEST_F(RegistroUsuarioTest, AnEscNoFieldTakesClosesNothingAndWhatWasTypedStays)
{
    TFTarvondo_Registro_Usuario f(nullptr, Sessao());
    f.show();
    Preencher(f);
    // The name takes no Esc; the e-mail and the passwords move the focus back with it.
    for (QLineEdit *campo : {static_cast<QLineEdit *>(f.EditNome), f.EditEmailUsuario, f.editSenha, f.EditConfirmarSenha}) TestLinha::Rodar(S(campo->objectName()), [&] {
        // All fields are tried on the same form, so the checks after each Esc also cover what the
        // earlier ones might have changed.
        ASSERT_TRUE(TestUi::TeclaNoFoco(*campo, Qt::Key_Escape));
        EXPECT_TRUE(f.isVisible());
        EXPECT_EQ(f.result(), 0);
        EXPECT_EQ(f.EditCPF->Text(), QStringLiteral("52998224725"));
        EXPECT_EQ(f.EditNome->text(), QStringLiteral("Bruno Souza"));
        EXPECT_EQ(f.EditEmailUsuario->text(), QStringLiteral("bruno@loja.com.br"));
        EXPECT_EQ(f.editSenha->text(), QStringLiteral("senha-1"));
        EXPECT_EQ(f.EditConfirmarSenha->text(), QStringLiteral("senha-1"));
    });
    EXPECT_EQ(FBackend.Contar("POST", Criar), 0);
    // After all those refused Escs the form must still close through its own button.
    TestUi::Acionar(f, QStringLiteral("BotaoCancelar"));
    EXPECT_FALSE(f.isVisible());
}
