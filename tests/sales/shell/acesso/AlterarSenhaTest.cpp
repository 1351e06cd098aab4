// The password change: the check against the password of the login, the growing waits kept for the
// whole run, the field checks and the change at the authentication service.
#include "AcessoFixture.h"

#include "Tarvondo.AlterarSenha.h"
#include "UConfiguracao.h"
#include "LinhaTest.h"

#include <QLabel>
#include <QMainWindow>
#include <QProcess>
#include <QTimer>
#include <cstdio>

namespace {
// The handler, the counts and the request lookups below share this path, so a count of 0 speaks of
// the same endpoint that the handler answers.
const char *Troca = "/auth/change-password";
}

// Every test here starts logged in with the password s3nha, and the change endpoint is answered by
// a handler that knows only that password as the current one. The window's own check and the
// service's check can therefore be made to agree or disagree through the session's password alone.
class AlterarSenhaTest : public AcessoTest {
protected:
    void SetUp() override
    {
        // The base set-up has to come first: it registers the account that the login needs and
        // installs the message service that records what the windows say.
        AcessoTest::SetUp();
        Entrar();
        FBackend.Peer().Handle("POST", Troca, SoAplicacao([this](const HttpRecordedRequest &r) {
                                   const nlohmann::json b = nlohmann::json::parse(r.Body);
                                   // The accepted password is a constant and is not read from the
                                   // session, so a session that holds another password passes the
                                   // window's check and still gets a 400 here.
                                   if (b["senhaAtual"] != "s3nha") return Json(400, {{"error", "Senha atual incorreta"}});
                                   // The account is registered again with the new password, so the
                                   // backend is told of the change as well as the window.
                                   FBackend.AddUsuario(BackendPeer::Vendedor("ana@loja.com.br", b["novaSenha"].get<std::string>()));
                                   return Json(200, nlohmann::json::object());
                               }));
    }
    static void Preencher(TFAlterarSenha &f, const QString &atual, const QString &nova, const QString &confirmacao)
    {
        f.EditSenhaAtual->setText(atual);
        f.editSenhaNova->setText(nova);
        f.EditConfirmarSenhaNova->setText(confirmacao);
    }
    // One wrong current password typed and sent.
    static void ErrarSenha(TFAlterarSenha &f)
    {
        // The field is emptied first so that typing "errada" is a change even when it still holds
        // that text; QLineEdit emits textChanged only when the text differs.
        f.EditSenhaAtual->clear();
        // The new password and its confirmation are long enough and equal, which leaves the
        // current password as the one thing that can be refused.
        Preencher(f, QStringLiteral("errada"), QStringLiteral("nova-senha"), QStringLiteral("nova-senha"));
        TestUi::Acionar(f, QStringLiteral("botaoAlterarSenha"));
    }
};

// The count of wrong answers must outlive the window: two are given in the first window, five more
// in a second one, and the eighth asks the program to end.
TEST_F(AlterarSenhaTest, WrongAnswersWaitLongerForTheWholeRunAndTheEighthEndsTheProgram)
{
    // Two wrong answers in a first window, which then closes freely.
    {
        TFAlterarSenha f(nullptr, Sessao());
        f.show();
        for (int i = 0; i < 2; ++i) {
            ErrarSenha(f);
            // The first two wrong answers cost no wait. The field stays open and only the button
            // goes off, which tells this state from a wait, where the fields are locked too.
            EXPECT_EQ(f.Countdown(), 0);
            EXPECT_TRUE(f.EditSenhaAtual->isEnabled());
            EXPECT_FALSE(f.botaoAlterarSenha->isEnabled());
        }
        EXPECT_EQ(Textos(), (std::vector<QString>(2, QStringLiteral("Verifique sua senha atual."))));
        EXPECT_EQ(FMensagens->Shown()[0].Caption, QStringLiteral("Senha inválida"));
        f.close();
        EXPECT_FALSE(f.isVisible());
    }
    // A new window does not start again at zero.
    TFAlterarSenha f(nullptr, Sessao());
    f.show();
    struct Caso {
        int Resposta;
        int Espera;
    };
    // Resposta is the running number of the wrong answer, so the second window starts at 3 because
    // of the two given before. The waits are in ticks of 1000 ms: 30 is half a minute and 2100 is
    // 35 minutes.
    for (const Caso &c : {Caso{3, 30}, Caso{4, 50}, Caso{5, 75}, Caso{6, 105}, Caso{7, 2100}}) TestLinha::Rodar(c.Resposta, [&] {
        ErrarSenha(f);
        EXPECT_EQ(f.Countdown(), c.Espera);
        EXPECT_TRUE(f.TimerProximaTentativa->isActive());
        EXPECT_EQ(f.TimerProximaTentativa->interval(), 1000);
        EXPECT_TRUE(f.LabelProximaTentativa->isVisible());
        EXPECT_TRUE(f.LabelTempoProximaTentativa->isVisible());
        for (QLineEdit *e : {f.EditSenhaAtual, f.editSenhaNova, f.EditConfirmarSenhaNova}) {
            // A wait also throws away what was typed, in all three fields, so nothing is left to
            // send when it ends.
            EXPECT_TRUE(e->text().isEmpty());
            EXPECT_FALSE(e->isEnabled());
        }
        // No closing while the wait runs.
        f.close();
        // Both ways out are tried, close() and reject(), since a window that refused only one of
        // them could be left and opened again during the wait.
        f.reject();
        EXPECT_TRUE(f.isVisible());
        // The ticks are called by hand, as the real ones would take minutes. With a wait of 30 the
        // first call shows 29, the 29 calls of the loop bring it to 0, and the fields are still
        // locked there; only the 31st call opens them.
        f.TimerProximaTentativaTimer();
        EXPECT_EQ(f.LabelTempoProximaTentativa->text(), QString::number(c.Espera - 1));
        for (int i = 1; i < c.Espera; ++i) f.TimerProximaTentativaTimer();
        EXPECT_EQ(f.LabelTempoProximaTentativa->text(), QStringLiteral("0"));
        EXPECT_FALSE(f.EditSenhaAtual->isEnabled());
        f.TimerProximaTentativaTimer();
        EXPECT_FALSE(f.TimerProximaTentativa->isActive());
        EXPECT_TRUE(f.EditSenhaAtual->isEnabled());
        EXPECT_TRUE(f.botaoAlterarSenha->isEnabled());
        EXPECT_FALSE(f.LabelProximaTentativa->isVisible());
        // Checked in each round, so that the end request cannot come before the eighth answer.
        EXPECT_FALSE(Ui::Terminated());
    });
    // The eighth wrong answer: no new wait is expected, but the message of too many attempts and
    // the program's end request.
    ErrarSenha(f);
    EXPECT_EQ(FMensagens->LastText(), QStringLiteral("Número de tentativas excedidas. Tente novamente mais tarde."));
    EXPECT_EQ(FMensagens->Shown().back().Caption, QStringLiteral("Aviso"));
    EXPECT_TRUE(Ui::Terminated());
    // None of the eight answers reached the service, because the current password is compared in
    // the window before any request is made.
    EXPECT_EQ(FBackend.Contar("POST", Troca), 0);
    // The timer is stopped whether or not the last answer started it; stop() on an idle QTimer
    // does nothing.
    f.TimerProximaTentativa->stop();
}

TEST_F(AlterarSenhaTest, TheCurrentPasswordIsComparedExactly)
{
    TFAlterarSenha f(nullptr, Sessao());
    f.show();
    // A space before, a space after and a different case must each count as wrong, so the text is
    // neither trimmed nor folded. Counted from zero, three values are as many as fit: the third
    // wrong answer starts a wait, and a fourth would run into it.
    for (const QString &atual : {QStringLiteral(" s3nha"), QStringLiteral("s3nha "), QStringLiteral("S3NHA")}) {
        Preencher(f, atual, QStringLiteral("nova-senha"), QStringLiteral("nova-senha"));
        TestUi::Acionar(f, QStringLiteral("botaoAlterarSenha"));
        EXPECT_EQ(FMensagens->LastText(), QStringLiteral("Verifique sua senha atual.")) << S(atual);
    }
    EXPECT_EQ(FBackend.Contar("POST", Troca), 0);
}

TEST_F(AlterarSenhaTest, TheFieldChecksStopAtTheFirstFailureBeforeAnyRequest)
{
    struct Caso {
        QString Nova, Confirmacao, Mensagem;
        const char *Campo;
    };
    // The cases follow the order of the checks. " abc " has five characters but three once
    // trimmed, so blanks do not count towards the length; its confirmation is just as short, yet
    // only the first message comes. "  ab " also differs from the new password, which puts the
    // length check before the comparison. "nova-senhA" differs only in case.
    const std::vector<Caso> casos{
        {QStringLiteral(" abc "), QStringLiteral(" abc "), QStringLiteral("O campo senha nova precisa ser maior 4 digito!"), "editSenhaNova"},
        {QStringLiteral("nova-senha"), QStringLiteral("  ab "), QStringLiteral("O campo confirmar nova senha nova precisa ser maior 4 digito!"),
         "EditConfirmarSenhaNova"},
        {QStringLiteral("nova-senha"), QStringLiteral("nova-senhA"), QStringLiteral("A nova senha de confirmação esta diferente da senha nova!"),
         "EditConfirmarSenhaNova"},
        {SenhaConta, SenhaConta, QStringLiteral("A nova senha não pode ser igual a senha atual!"), "editSenhaNova"},
    };
    for (const Caso &c : casos) TestLinha::Rodar(S(c.Mensagem), [&] {
        TFAlterarSenha f(nullptr, Sessao());
        f.show();
        QWidget *campo = Campo<QWidget>(f, c.Campo);
        // The watched field's colour is recorded at the moment the message shows, which cannot be
        // read afterwards because the colour has changed again by then.
        FMensagens->Observar(campo);
        // The message service lives through all the cases, so the messages and colours of the
        // previous one are dropped before the click.
        FMensagens->Clear();
        FMensagens->Fundos.clear();
        Preencher(f, SenhaConta, c.Nova, c.Confirmacao);
        TestUi::Acionar(f, QStringLiteral("botaoAlterarSenha"));
        ASSERT_EQ(Textos(), std::vector<QString>{c.Mensagem});
        EXPECT_EQ(FMensagens->Shown()[0].Type, Ui::mtCustom);
        // The field is red while the message shows and has the clInfoBk colour, with the focus,
        // once it is closed.
        EXPECT_EQ(FMensagens->Fundos[0], Ui::Color(clRed));
        EXPECT_EQ(campo->palette().color(QPalette::Base), Ui::Color(clInfoBk));
        EXPECT_EQ(f.focusWidget(), campo);
        EXPECT_TRUE(f.isVisible());
        // The window and its field end with this case, while the service goes on holding a plain
        // pointer to the field.
        FMensagens->Observar(nullptr);
    });
    EXPECT_EQ(FBackend.Contar("POST", Troca), 0);
}

TEST_F(AlterarSenhaTest, TheChangeGoesToTheServiceAndARefusalNamesItsReason)
{
    // The session's password is changed on the service's side behind its back: the window still
    // compares with the password of the login, and the service refuses the old one.
    TFAlterarSenha f(nullptr, Sessao());
    TestUi::TModalScript script;
    script.On<TFAlterarSenha>([&](TFAlterarSenha &w) {
        // The typed password matches the session's, so the window's check passes, and the handler,
        // which still wants s3nha, answers 400.
        Sessao().RegistrarSenha(QStringLiteral("outra"));
        Preencher(w, QStringLiteral("outra"), QStringLiteral("nova-senha"), QStringLiteral("nova-senha"));
        TestUi::Acionar(w, QStringLiteral("botaoAlterarSenha"));
        // The answer may arrive after the click has returned, so the message is waited for.
        ASSERT_TRUE(TestUi::WaitFor([&] { return FMensagens->Count() == 1; }));
        EXPECT_EQ(FMensagens->LastText(), QStringLiteral("Resposta da plataforma: Senha atual incorreta"));
        EXPECT_TRUE(w.isVisible());
        // After a refusal by the service the button is on again, unlike after a wrong current
        // password, so the user can send once more.
        EXPECT_TRUE(w.botaoAlterarSenha->isEnabled());

        // With s3nha back in the session, both the window's check and the handler accept the same
        // password.
        Sessao().RegistrarSenha(SenhaConta);
        Preencher(w, SenhaConta, QStringLiteral("nova-senha"), QStringLiteral("nova-senha"));
        TestUi::Acionar(w, QStringLiteral("botaoAlterarSenha"));
    });
    EXPECT_EQ(Ui::ShowModal(f), Ui::mrOk);
    EXPECT_EQ(FMensagens->LastText(), QStringLiteral("Sua senha foi alterada com sucesso."));
    EXPECT_EQ(FMensagens->Shown().back().Caption, QStringLiteral("Senha alterada"));
    EXPECT_EQ(FMensagens->Shown().back().Type, Ui::mtInformation);
    const auto pedidos = FBackend.Pedidos("POST", Troca);
    ASSERT_EQ(pedidos.size(), 2u);
    // rfind with position 0 looks only at the start of the text, so 0 means that the header begins
    // with "Basic ".
    EXPECT_EQ(pedidos[1].Header("Authorization").rfind("Basic ", 0), 0u);
    EXPECT_EQ(nlohmann::json::parse(pedidos[1].Body),
              (nlohmann::json{{"email", "ana@loja.com.br"}, {"senhaAtual", "s3nha"}, {"novaSenha", "nova-senha"}}));
    // The session must take over the new password, because the next change is compared with it.
    EXPECT_EQ(Sessao().Usuario().Senha(), QStringLiteral("nova-senha"));
}

// The child of the next test: the program's main loop under a main window, the settings window over
// it and the password change opened from there, each modal as in the program; the current password
// is typed wrong, each wait run down, until the program is told to end.
TEST_F(AlterarSenhaTest, ChildOfTheEndTestRunsWhenAskedTo)
{
    // Without the variable the test skips itself, so an ordinary run of the whole program does not
    // enter this main loop.
    if (qEnvironmentVariableIsEmpty("TV_ALTERAR_SENHA_FILHO")) GTEST_SKIP() << "only as the end test's child";
    QMainWindow principal;
    principal.show();
    TFormConfiguracao configuracao(&principal, Sessao());
    bool abriu = false;
    QTimer roteiro;
    roteiro.setInterval(10);
    QObject::connect(&roteiro, &QTimer::timeout, [&] {
        TFAlterarSenha *f = nullptr;
        // The settings window creates the password window itself, so the script has to look for it
        // among the visible top-level windows.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *t = qobject_cast<TFAlterarSenha *>(w); t && t->isVisible()) f = t;
        if (!f) {
            // Clicked from the loop, not from this handler: the window it opens runs a loop of its own.
            if (!abriu && configuracao.isVisible()) QTimer::singleShot(0, configuracao.BotaoAlterarSenha, &QPushButton::click);
            // Set once the settings window has been seen, so that its button is clicked a single
            // time although this handler runs every 10 ms.
            abriu = abriu || configuracao.isVisible();
            return;
        }
        while (!f->EditSenhaAtual->isEnabled()) f->TimerProximaTentativaTimer();
        ErrarSenha(*f);
        // From here the script does nothing more: the open windows and the main loop have to end
        // by themselves, which is what the parent test waits for.
        if (Ui::Terminated()) {
            std::printf("TERMINOU\n");
            std::fflush(stdout);
            roteiro.stop();
        }
    });
    roteiro.start();
    // Posted so that the modal window opens inside exec(), with its own loop nested in the main
    // one; the script's timer goes on firing in the nested loops.
    QTimer::singleShot(0, &configuracao, [&] { Ui::ShowModal(configuracao); });
    QApplication::exec();
    std::printf("FIM: %s\n", FMensagens->LastText().toUtf8().constData());
    std::fflush(stdout);
}

// The end of the main loop needs a process of its own, so this test starts its own executable
// again with only the child test selected.
TEST(AlterarSenhaFim, TheEighthWrongPasswordEndsTheProcess)
{
    QProcess filho;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TV_ALTERAR_SENHA_FILHO"), QStringLiteral("1"));
    filho.setProcessEnvironment(env);
    filho.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=AlterarSenhaTest.ChildOfTheEndTestRunsWhenAskedTo")});
    ASSERT_TRUE(filho.waitForStarted());
    // Limits only against a hang: the child starts an ASan build and a local file first.
    const bool terminou = filho.waitForFinished(120000);
    if (!terminou) {
        // A child that hangs is killed and then waited for, so its output so far can still be read
        // below.
        filho.kill();
        filho.waitForFinished();
    }
    const QByteArray saida = filho.readAllStandardOutput();
    // Checked before the assertion on the end, so a hang also tells whether the end request had
    // been made by then.
    EXPECT_TRUE(saida.contains("TERMINOU")) << saida.toStdString() << filho.readAllStandardError().toStdString();
    ASSERT_TRUE(terminou) << "the program kept running behind its windows";
    EXPECT_EQ(filho.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(filho.exitCode(), 0) << saida.toStdString();
    // An exit code of 0 would also come from a child that skipped its test; this line is printed
    // only after exec() has returned.
    EXPECT_TRUE(saida.contains("FIM: Número de tentativas excedidas. Tente novamente mais tarde.")) << saida.toStdString();
}
