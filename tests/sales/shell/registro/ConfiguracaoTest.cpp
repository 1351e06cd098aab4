// The settings hub: the windows it opens, the remote-support programs looked for below the current
// folder and started for real, and the online-check parameter written to PAR.
#include "../acesso/AcessoFixture.h"

#include "Tarvondo.AlterarSenha.h"
#include "Tarvondo.MensagemSistema.h"
#include "Tarvondo.Parametros.View.h"
#include "Tarvondo_Registro_Usuario.h"
#include "UConfiguracao.h"
#include "UREGISTRO.h"
#include "UTermoUso.h"
#include "LinhaTest.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QTest>
#include <QWindow>

// Opens the settings hub and the parameter window on a logged-in session, presses their buttons
// and keys, and checks what comes out: a started program, a message, a modal window, a dialog
// result or the value in PAR. The fixture moves the process's data folder into the test's
// temporary files before logging in and puts it and the current folder back afterwards. Programs
// to start are small shell scripts that write a mark file, so a real start can be told from a mere
// click. Modal windows are answered by handlers registered before the hub is shown.
class ConfiguracaoTest : public AcessoTest {
protected:
    // The old folder and variable are read before anything changes, since TearDown needs them. The
    // variable is set ahead of Entrar(), so a login that looks up the data folder gets the
    // temporary one.
    void SetUp() override
    {
        AcessoTest::SetUp();
        FPastaAntes = QDir::currentPath();
        FDadosAntes = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", TempFile(QStringLiteral("dados")).toUtf8());
        Entrar();
    }
    // Current folder and environment belong to the whole process, so a value left behind would
    // reach the tests that follow. Leaving the temporary folder comes before the base class's own
    // teardown.
    void TearDown() override
    {
        QDir::setCurrent(FPastaAntes);
        qputenv("XDG_DATA_HOME", FDadosAntes);
        AcessoTest::TearDown();
    }
    // A program in SUPORTEREMOTO below `pasta` that leaves a mark when it runs.
    QString Instalar(const QString &pasta, const QString &arquivo)
    {
        // The mark carries the program's file name, so each button's start is proved by its own
        // file.
        const QString marca = TempFile(QStringLiteral("marca-") + arquivo);
        QDir().mkpath(pasta + QStringLiteral("/SUPORTEREMOTO"));
        QFile f(pasta + QStringLiteral("/SUPORTEREMOTO/") + arquivo);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        // The #! line lets the system run a text file named .exe. The quotes around the mark's
        // path keep a blank in it from splitting the redirection.
        f.write("#!/bin/sh\necho iniciado > '" + marca.toUtf8() + "'\n");
        f.close();
        // A file created by QFile has no execute permission, and without it the start would fail.
        f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
        return marca;
    }
    QString FPastaAntes;
    QByteArray FDadosAntes;
};

TEST_F(ConfiguracaoTest, RemoteSupportStartsTheProgramFoundBelowTheCurrentFolder)
{
    const QString atual = TempFile(QStringLiteral("atual"));
    const QString vazia = TempFile(QStringLiteral("vazia"));
    QDir().mkpath(vazia);
    // Installed as anydesk.EXE, while the message further down calls it AnyDesk.exe: the search
    // has to ignore letter case.
    const QString marcaAnyDesk = Instalar(atual, QStringLiteral("anydesk.EXE"));
    const QString marcaRust = Instalar(atual, QStringLiteral("RustDesk.exe"));
    Instalar(atual, QStringLiteral("TeamViewer.exe"));  // not the name looked for
    QDir::setCurrent(atual);

    TFormConfiguracao form(nullptr, Sessao());
    form.show();
    QDir::setCurrent(vazia);  // the folder was fixed when the window showed
    EXPECT_EQ(form.PastaSuporteRemoto(), QDir(atual).absolutePath() + QStringLiteral("/SUPORTEREMOTO/"));
    struct Caso {
        const char *Botao;
        QString Marca;  // empty: missing, named in the message
        QString Nome;
    };
    for (const Caso &c : {Caso{"BotaoSuporteAnyDesk", marcaAnyDesk, {}}, Caso{"BotaoRemotoRustDesk", marcaRust, {}},
                          Caso{"BotaoSuporteTeamViewer", {}, QStringLiteral("TeamViewer.exe")}}) {
        SCOPED_TRACE(c.Botao);
        FMensagens->Clear();
        TestUi::Acionar(form, QString::fromLatin1(c.Botao));
        EXPECT_TRUE(Habilitado(form, c.Botao));
        if (!c.Marca.isEmpty()) {
            EXPECT_EQ(FMensagens->Count(), 0);
            // The program runs in a process of its own and may write its mark after the click has
            // returned, hence the wait.
            EXPECT_TRUE(TestUi::WaitFor([&] { return QFile::exists(c.Marca); }));
        } else {
            ASSERT_EQ(FMensagens->Count(), 1);
            EXPECT_EQ(FMensagens->Shown()[0].Caption, QStringLiteral("Aviso"));
            EXPECT_EQ(FMensagens->Shown()[0].Type, Ui::mtInformation);
            EXPECT_EQ(FMensagens->Shown()[0].Text, QStringLiteral("O aplicativo de suporte remoto não esta instalado:  ") + c.Nome + QLatin1Char(' '));
        }
    }
    // Shown again from another folder, the window looks there and finds nothing.
    form.close();
    // Showing fixes the folder anew. The current one is now the empty folder, so the AnyDesk
    // started before is reported as missing.
    form.show();
    FMensagens->Clear();
    TestUi::Acionar(form, QStringLiteral("BotaoSuporteAnyDesk"));
    EXPECT_EQ(Textos(), std::vector<QString>{QStringLiteral("O aplicativo de suporte remoto não esta instalado:  AnyDesk.exe ")});
    form.close();
}

TEST_F(ConfiguracaoTest, EachButtonOpensItsWindowWithTheSession)
{
    FBackend.Peer().Script("GET", "/tarvondo/termosDeUso", {{200, "{\\rtf1\\ansi Termo\\par}", "application/rtf"}});
    Sessao().SetMensagemRequisitos_Sistema(QStringLiteral("Linux com 4 GB de memória"));
    TFormConfiguracao form(nullptr, Sessao());
    // The hub's handler runs inside its modal loop. Each of its first six clicks opens a nested
    // window, whose own handler rejects it so that the click can return. Button1 goes last because
    // it closes the hub and ends ShowModal.
    TestUi::TModalScript script;
    script.On<TFormConfiguracao>([](TFormConfiguracao &f) {
        for (const char *b : {"sbTermoDeUso", "BotaoRegistro", "BotaoRegistroUsuario", "BotaoAlterarSenha", "BotaoParametrosSistema",
                              "BotaoRequisitoSistema"})
            TestUi::Acionar(f, QString::fromLatin1(b));
        TestUi::Acionar(f, QStringLiteral("Button1"));
    });
    script.On<TFormTermoUso>([](TFormTermoUso &w) { w.reject(); });
    script.On<TFREGISTRO>([](TFREGISTRO &w) { w.reject(); });
    script.On<TFTarvondo_Registro_Usuario>([](TFTarvondo_Registro_Usuario &w) { w.reject(); });
    script.On<TFAlterarSenha>([](TFAlterarSenha &w) { w.reject(); });
    script.On<TFormParametroSistema>([](TFormParametroSistema &w) { w.reject(); });
    script.On<TMsg_Sistema>([](TMsg_Sistema &w) {
        EXPECT_EQ(w.LMsg_Sistema, QStringLiteral("Linux com 4 GB de memória"));
        EXPECT_EQ(w.width(), 850);
        w.reject();
    });
    Ui::ShowModal(form);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(FMensagens->Count(), 0);
    EXPECT_FALSE(form.windowFlags() & Qt::WindowCloseButtonHint);
}

TEST_F(ConfiguracaoTest, TheParameterShowsOnlyItsTwoValuesAndIsStoredAsTypedInCapitals)
{
    // COALESCE turns a NULL column into a visible text, so it can't pass for the empty string that
    // one case expects.
    auto parametro = [&] { return Valor(QStringLiteral("SELECT COALESCE(DESATIVAR_CONSULTA_ONLINE, '<null>') FROM PAR")); };
    struct Caso {
        const char *Nome;
        QString Guardado;   // in the session when the window shows
        int Item;           // shown
        QString Digitado;   // typed over it (null: kept)
        QString Gravado;
    };
    // Index 0 is NAO and 1 is SIM. TALVEZ matches neither, so the box shows nothing at -1 and
    // saving it untouched stores an empty text. The box also takes free text: "xy" is stored as
    // XY. That last row leaves the value the cancel check relies on.
    const std::vector<Caso> casos{
        {"SIM guardado", QStringLiteral("SIM"), 1, QString(), QStringLiteral("SIM")},
        {"valor estranho", QStringLiteral("TALVEZ"), -1, QString(), QString()},
        {"digitado em minusculas", QStringLiteral("NAO"), 0, QStringLiteral("sim"), QStringLiteral("SIM")},
        {"digitado fora da lista", QStringLiteral("NAO"), 0, QStringLiteral("xy"), QStringLiteral("XY")},
    };
    for (const Caso &c : casos) TestLinha::Rodar(c.Nome, [&] {
        // Only the session is given the value, not PAR, so what the box shows comes from the
        // session.
        Sessao().ParametrosTarvondo().SetDesativar_Consulta_Online(c.Guardado);
        TFormParametroSistema form(nullptr, Sessao());
        form.show();
        QComboBox *combo = form.cbDESATIVAR_CONSULTA_ONLINE;
        EXPECT_EQ(combo->currentIndex(), c.Item);
        EXPECT_EQ(combo->currentText(), c.Item < 0 ? QString() : c.Guardado);
        if (!c.Digitado.isNull()) {
            // Selecting first makes the typing replace the text; otherwise "sim" would be added to
            // NAO.
            combo->lineEdit()->selectAll();
            QTest::keyClicks(combo->lineEdit(), c.Digitado);
        }
        TestUi::Acionar(form, QStringLiteral("BotaoGravar"));
        EXPECT_FALSE(form.isVisible());
        EXPECT_EQ(parametro(), c.Gravado);
        EXPECT_EQ(Sessao().ParametrosTarvondo().Desativar_Consulta_Online(), c.Gravado);
    });
    // Cancelling keeps what was stored.
    TFormParametroSistema form(nullptr, Sessao());
    form.show();
    // Index 0 puts NAO in the box, so there is a change to throw away. PAR must still hold the XY
    // of the last case.
    form.cbDESATIVAR_CONSULTA_ONLINE->setCurrentIndex(0);
    TestUi::Acionar(form, QStringLiteral("BotaoCancelar"));
    EXPECT_EQ(parametro(), QStringLiteral("XY"));
}

TEST_F(ConfiguracaoTest, EscClosesNothingOnlyFecharCloses)
{
    TFormConfiguracao form(nullptr, Sessao());
    form.show();
    for (QPushButton *w : {form.sbTermoDeUso, form.Button1}) TestLinha::Rodar(S(w->objectName()), [&] {
        ASSERT_TRUE(TestUi::TeclaNoFoco(*w, Qt::Key_Escape));
        EXPECT_TRUE(form.isVisible());
        // A dialog that has not finished also has result 0, the value of Rejected, so it is the
        // visibility check before this that shows Esc did nothing.
        EXPECT_EQ(form.result(), 0);
    });
    EXPECT_EQ(FMensagens->Count(), 0);
    TestUi::Acionar(form, QStringLiteral("Button1"));
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.result(), QDialog::Accepted);
}

// No button is asked of the title bar; a window manager that draws one anyway (or its close key)
// closes the window as "Fechar" does.
TEST_F(ConfiguracaoTest, NoTitleBarButtonsAreAskedForAndTheWindowSystemsCloseIsFechar)
{
    TFormConfiguracao form(nullptr, Sessao());
    form.show();
    ASSERT_TRUE(form.windowHandle());
    // These are the native window's flags, which is what the window system is asked for. The
    // handle exists only once the window has been shown.
    const Qt::WindowFlags pedidas = form.windowHandle()->flags();
    EXPECT_EQ(pedidas & Qt::WindowType_Mask, Qt::Dialog);
    EXPECT_TRUE(pedidas.testFlag(Qt::CustomizeWindowHint));
    EXPECT_TRUE(pedidas.testFlag(Qt::WindowTitleHint));
    const struct {
        Qt::WindowType Dica;
        const char *Nome;
    } botoes[] = {{Qt::WindowMinimizeButtonHint, "minimise"}, {Qt::WindowMaximizeButtonHint, "maximise"},
                  {Qt::WindowCloseButtonHint, "close"},       {Qt::WindowSystemMenuHint, "system menu"},
                  {Qt::WindowContextHelpButtonHint, "help"},  {Qt::WindowFullscreenButtonHint, "full screen"}};
    for (const auto &b : botoes) EXPECT_FALSE(pedidas.testFlag(b.Dica)) << b.Nome;

    // Minimised or maximised by a window manager's own buttons, it comes back as it was.
    for (const Qt::WindowState estado : {Qt::WindowMinimized, Qt::WindowMaximized, Qt::WindowFullScreen}) {
        SCOPED_TRACE(int(estado));
        form.setWindowState(estado);
        ASSERT_EQ(form.windowState(), estado);
        // The state is taken at once, as the assertion before shows, and undone later from the
        // event loop, so the return to normal has to be waited for.
        EXPECT_TRUE(TestUi::WaitFor([&] { return form.windowState() == Qt::WindowNoState; })) << int(form.windowState());
        EXPECT_TRUE(form.isVisible());
        EXPECT_EQ(std::make_pair(form.width(), form.height()), std::make_pair(800, 496));
    }

    // The window system's close request, as a title-bar button or Alt+F4 sends it.
    form.windowHandle()->close();
    // The request travels through the window system's queue, so the events are handled before the
    // result is read.
    QApplication::processEvents();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(FMensagens->Count(), 0);
}
