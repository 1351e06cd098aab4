// The tray window: the command line, the start-up, closing beside the ERP, and the two polls.
#include "CorreioAppFixture.h"

#include "AvisosDesktop.h"
#include "TelaVirtual.h"
#include "Ostravelkin.Programa.h"
#include "U_FUNCOES.Gerais.h"
#include "U_MENU.h"
#include "Ui.Application.h"
#include "Ui.Messages.h"
#include "UCORREIO.h"
#include "UCORREIOVER.h"
#include "UiTest.h"
#include "uTelaPadrao.h"
#include "u_DmLog.h"
#include "LinhaTest.h"
#include "Rtl.Cp1252.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QGuiApplication>
#include <QDeadlineTimer>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWindow>
#include <atomic>
#include <csignal>
#include <optional>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>
#include <utility>

namespace {

const QString Fim = QStringLiteral("\r\nO aplicativo de correio interno será finalizado.");

TEST(ParametrosOstravelkin, TheSixParametersDoubledQuotesAndABlankOne)
{
    struct TCaso {
        QStringList Linha;
        QString Senha, Conexao, Grupo;
    };
    const std::vector<TCaso> casos = {
        {{"1", "ANA", "senha", "G1", "001", "srv:/d/ERP.FDB"}, "senha", "srv:/d/ERP.FDB", "G1"},
        {{"1", "ANA", "\"Ab \"\"c1\"", "G1", "001", "\"srv:/pasta com espaço/ERP.FDB\""}, "Ab \"c1",
         "srv:/pasta com espaço/ERP.FDB", "G1"},
        {{"1", "ANA", "sem\"aspas\"", "G1", "001"}, "sem\"aspas\"", "", "G1"},  // five parameters
        {{"1", "ANA", "x", "", "001", "c"}, "x", "c", ""},
    };
    for (const auto &c : casos) TestLinha::Rodar(c.Linha.join(' ').toStdString(), [&] {
        Variaveis().Limpa();
        GuardaParametros(c.Linha);
        EXPECT_EQ(Variaveis().SenhaUsuario, c.Senha) << c.Linha.join(' ').toStdString();
        EXPECT_EQ(Variaveis().ConexaoBanco, c.Conexao);
        EXPECT_EQ(Variaveis().GrupoUsuario, c.Grupo);
        EXPECT_EQ(Variaveis().CodigoEmpresa, QStringLiteral("1"));
    });
    Variaveis().Limpa();
}

TEST(ParametrosOstravelkin, ArgumentsAreBlankedOnceRead)
{
    char a0[] = "Ostravelkin", a1[] = "1", a2[] = "ANA", a3[] = "segredo", a4[] = "G1", a5[] = "001", a6[] = "c:ERP.FDB";
    char *argv[] = {a0, a1, a2, a3, a4, a5, a6, nullptr};
    LeParametrosLinhaComando(7, argv);
    EXPECT_EQ(Variaveis().SenhaUsuario, QStringLiteral("segredo"));
    EXPECT_EQ(Variaveis().ConexaoBanco, QStringLiteral("c:ERP.FDB"));
    for (int i = 1; i <= 6; ++i) EXPECT_EQ(argv[i][0], '\0') << i;
    EXPECT_EQ(QString::fromLatin1(a0), QStringLiteral("Ostravelkin"));
    Variaveis().Limpa();
}

// The program's title names its messages; Qt would append a display name of the application to
// every window's caption ("FCORREIOVER - Correios internos — Comunicação Interna Quva"), so the
// application has none of its own.
TEST(TituloOstravelkin, TheTitleNamesMessagesAndNoWindowCaption)
{
    DefineTituloAplicacao();
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), QCoreApplication::applicationName());
    EXPECT_EQ(Ui::ApplicationTitle(), QStringLiteral("Comunicação Interna Quva"));
    auto caixas = std::make_shared<Ui::TScriptedMessageService>();
    Ui::TScopedMessageService escopo(caixas);
    Ui::ShowException(QStringLiteral("Falhou."));
    ASSERT_EQ(caixas->Count(), 1);
    EXPECT_EQ(caixas->Shown()[0].Caption, QStringLiteral("Comunicação Interna Quva"));
    Ui::SetApplicationTitle(QString());
}

// The system's notifiers made meanwhile find no notification area, whatever the platform says.
struct SemBandeja {
    SemBandeja() : Antes(Ui::SetTrayAvailability([] { return false; })) {}
    ~SemBandeja() { Ui::SetTrayAvailability(Antes); }
    const Ui::TTrayAvailability Antes;
};

class MenuTest : public CorreioAppTest {
protected:
    void SetUp() override
    {
        CorreioAppTest::SetUp();
        if (HasFatalFailure()) return;
        Menu = std::make_unique<TF_MENU>();
        Menu->Encerra = [this] { ++Encerramentos; };
    }
    void TearDown() override
    {
        Menu.reset();
        DefineListaProcessos({});
        CorreioAppTest::TearDown();
    }
    // The start-up that ends the program: its last message.
    QString FalhaInicio()
    {
        EXPECT_THROW(Menu->TimerInicialTimer(), EAplicacaoEncerrada);
        EXPECT_TRUE(Servicos->Encerrou());
        const auto m = Servicos->Mensagens();
        return m.empty() ? QString() : m.back().Texto;
    }
    void Inicia()
    {
        ASSERT_NO_THROW(Menu->TimerInicialTimer());
        ASSERT_NE(Menu->Leitor(), nullptr);
    }
    // A row's session bus: one of its own with a notification service, or an address where no bus
    // answers (never the one the suite was started with).
    struct TBarramentoLinha {
        QTemporaryDir Pasta;
        std::optional<TestUi::TBarramentoSessao> Barramento;
        std::optional<TestUi::TVariavelAmbiente> Endereco;
        std::optional<TestUi::TServicoNotificacoes> Servico;
    };
    static void AbreBarramento(TBarramentoLinha &b, bool servico)
    {
        ASSERT_TRUE(b.Pasta.isValid());
        if (!servico) {
            b.Endereco.emplace("DBUS_SESSION_BUS_ADDRESS", QByteArray("unix:path=/dev/null/no-session-bus"));
            return;
        }
        b.Barramento.emplace(b.Pasta.path());
        ASSERT_FALSE(b.Barramento->Endereco().isEmpty()) << b.Barramento->Falha().toStdString();
        b.Endereco.emplace("DBUS_SESSION_BUS_ADDRESS", b.Barramento->Endereco().toUtf8());
        b.Servico.emplace(b.Barramento->Endereco());
        ASSERT_TRUE(b.Servico->Valido());
    }
    // The main window started afresh on a desktop without a notification area, its start finished.
    void IniciaSemBandeja()
    {
        Menu.reset();
        Variaveis().InicializacaoConcluida = false;
        Menu = std::make_unique<TF_MENU>();
        Menu->Encerra = [] {};
        ASSERT_FALSE(Menu->TrayIcon1->Available());
        Menu->show();
        ASSERT_TRUE(TestUi::WaitFor([] { return Variaveis().InicializacaoConcluida; }, 60000));
    }
    std::unique_ptr<TF_MENU> Menu;
    int Encerramentos = 0;
};

// Every way the start-up refuses, each ending the program after its message.
TEST_F(MenuTest, StartUpFailures)
{
    struct TCaso {
        const char *Descricao;
        std::function<void(MenuTest &)> Prepara;
        QString Mensagem;
    };
    const QString usuario = QStringLiteral("Falha no processo de validação do usuário.") + Fim;
    const QString empresa = QStringLiteral("Falha no processo de verificação da empresa.") + Fim;
    const std::vector<TCaso> casos = {
        {"parameter 6 different", [](MenuTest &) { Variaveis().ConexaoBanco += QStringLiteral("X"); },
         QStringLiteral("Conexão do banco de dados inválida.") + Fim},
        {"five parameters", [](MenuTest &) { Variaveis().ConexaoBanco.clear(); },
         QStringLiteral("Conexão do banco de dados inválida.") + Fim},
        {"wrong group", [](MenuTest &) { Variaveis().GrupoUsuario = QStringLiteral("G2"); }, usuario},
        {"password differing in case", [](MenuTest &) { Variaveis().SenhaUsuario = QStringLiteral("ab \"c1"); }, usuario},
        {"unknown company", [](MenuTest &) { Variaveis().CodigoEmpresa = QStringLiteral("99"); }, empresa},
        {"0 OR 1=1", [](MenuTest &) { Variaveis().CodigoEmpresa = QStringLiteral("0 OR 1=1"); }, empresa},
    };
    for (const auto &c : casos) TestLinha::Rodar(c.Descricao, [&] {
        Servicos->Chamadas.clear();
        Variaveis().CodigoEmpresa = QStringLiteral("1");
        Variaveis().GrupoUsuario = QStringLiteral("G1");
        Variaveis().SenhaUsuario = Senha();
        Variaveis().ConexaoBanco = Variaveis().CaminhoBanco + Variaveis().BancoDados;
        c.Prepara(*this);
        EXPECT_EQ(FalhaInicio(), c.Mensagem);
        ASSERT_FALSE(Servicos->Mensagens().empty());
        EXPECT_EQ(Servicos->Mensagens().back().Titulo, QStringLiteral("Alerta"));
        EXPECT_EQ(Menu->Leitor(), nullptr);
        EXPECT_FALSE(Menu->timerCorreioGeral->isActive());
        EXPECT_FALSE(Variaveis().InicializacaoConcluida);
    });
}

// A blank one of parameters 1 to 5 ends the program before any window or module exists.
TEST_F(MenuTest, ABlankParameterEndsTheProgram)
{
    for (QString *p : {&Variaveis().CodigoEmpresa, &Variaveis().NomeUsuario, &Variaveis().SenhaUsuario,
                       &Variaveis().GrupoUsuario, &Variaveis().AreaTrabalho}) {
        const QString antes = std::exchange(*p, QStringLiteral("  "));
        Servicos->Chamadas.clear();
        EXPECT_THROW(ExecutaOstravelkin(), EAplicacaoEncerrada);
        ASSERT_EQ(Servicos->Mensagens().size(), 1u);
        EXPECT_EQ(Servicos->Mensagens()[0].Texto,
                  QStringLiteral("Falha no processo de autenticação.\r\nO aplicativo de correio interno será finalizado."));
        EXPECT_EQ(Servicos->Mensagens()[0].Titulo, QStringLiteral("Alerta"));
        EXPECT_TRUE(Servicos->Encerrou());
        *p = antes;
    }
}

TEST_F(MenuTest, WithoutConfigIniTheSystemBoxAndTheEnd)
{
    ASSERT_TRUE(QFile::remove(TempFile(QStringLiteral("CONFIG.INI"))));
    EXPECT_THROW(Menu->TimerInicialTimer(), EAplicacaoEncerrada);
    ASSERT_FALSE(Servicos->Chamadas.empty());
    EXPECT_EQ(Servicos->Bipes(), 1);
    bool caixa = false;
    for (const auto &c : Servicos->Chamadas)
        caixa = caixa || (c.Tipo == TChamadaUsuario::CaixaSistema && c.Texto == QStringLiteral("Arquivo CONFIG.INI não encontrado") &&
                          c.Titulo == QStringLiteral("Erro"));
    EXPECT_TRUE(caixa);
}

// A database error while USR opens ends the program: no tray icon is left without a reader.
TEST_F(MenuTest, UsrFailingEndsTheStartUpAndATrayClickDoesNothing)
{
    Principal({QStringLiteral("ALTER TABLE USR ALTER COLUMN GRUNOME TO GRUNOME_X")});
    struct TVolta {
        std::function<void()> F;
        ~TVolta() { F(); }
    } volta{[this] { Principal({QStringLiteral("ALTER TABLE USR ALTER COLUMN GRUNOME_X TO GRUNOME")}); }};
    EXPECT_THROW(Menu->TimerInicialTimer(), EAplicacaoEncerrada);
    EXPECT_TRUE(Servicos->Encerrou());
    ASSERT_FALSE(Servicos->Mensagens().empty());
    EXPECT_TRUE(Servicos->Mensagens().back().Texto.contains(QStringLiteral("GRUNOME")))
        << Servicos->Mensagens().back().Texto.toStdString();
    EXPECT_EQ(Menu->Leitor(), nullptr);
    Bandeja->OnClick();  // no reader: nothing
    EXPECT_TRUE(Bandeja->Baloes.empty());
}

TEST_F(MenuTest, StartUpFillsTheCompanyAndArmsThePollsOnce)
{
    Inicia();
    const TVariaveis &v = Variaveis();
    EXPECT_TRUE(v.InicializacaoConcluida);
    EXPECT_EQ(v.DadosEmpresa.NOMERAZAO, QStringLiteral("QUVA PECAS LTDA"));
    EXPECT_EQ(v.DadosEmpresa.CIDCODIGO, QStringLiteral("3550308"));
    EXPECT_EQ(v.DadosEmpresa.DDD2, QStringLiteral("11"));
    EXPECT_EQ(v.DadosEmpresa.TELEFONE2, QStringLiteral("55556666"));
    EXPECT_EQ(v.DadosEmpresa.EMAIL, QStringLiteral("quva@example.com"));
    EXPECT_EQ(Menu->windowTitle(), QStringLiteral("<<< C O R R E I O  I N T E R N O >>>"));
    EXPECT_TRUE(Menu->timerCorreioGeral->isActive());
    EXPECT_EQ(Menu->timerCorreioGeral->interval(), 3000);
    EXPECT_TRUE(Menu->timerCorreioLigacao->isActive());
    EXPECT_EQ(Menu->timerCorreioLigacao->interval(), 1000);
    EXPECT_TRUE(Bandeja->Visible());
    EXPECT_FALSE(Menu->isVisible());
    // the company in a base form's status bar
    TFormTelaPadrao base;
    EXPECT_EQ(base.statBarEmp->Panels.at(1).Text, QStringLiteral("1-QUVA PECAS LTDA"));
    // shown again: no second start-up
    Menu->show();
    EXPECT_FALSE(Menu->TimerInicial->isActive());
    // a tray click without mail: the balloon, the window stays hidden
    Menu->hide();
    Bandeja->OnClick();
    ASSERT_EQ(Bandeja->Baloes.size(), 1u);
    EXPECT_EQ(Bandeja->Baloes[0].Titulo, QStringLiteral("Aviso"));
    EXPECT_EQ(Bandeja->Baloes[0].Texto, QStringLiteral("Você não possui novas mensagens."));
    EXPECT_FALSE(Menu->isVisible());
}

// What of the main window reaches the screen: its native window shown or exposed. (A paint into the
// store of a window never shown puts nothing on the screen.) Counted until the window first goes
// away (hidden or minimised) and from then on.
class TTelaMenu : public QObject {
public:
    explicit TTelaMenu(TF_MENU &menu) : FMenu(menu) { qApp->installEventFilter(this); }
    ~TTelaMenu() override { qApp->removeEventFilter(this); }
    int AntesDeSair = 0, Depois = 0;
    bool Saiu = false;

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        const auto tipo = e->type();
        QWindow *w = FMenu.windowHandle();
        if (w && o == w && (tipo == QEvent::Show || (tipo == QEvent::Expose && w->isExposed())))
            ++(Saiu ? Depois : AntesDeSair);
        if (o == &FMenu && (tipo == QEvent::Hide || (tipo == QEvent::WindowStateChange && FMenu.isMinimized())))
            Saiu = true;
        return false;
    }

private:
    TF_MENU &FMenu;
};

// At every start the window is shown, its show event arms the 100 ms start-up timer and the start-up
// sends the window away: into the notification area, where nothing of it was ever on the screen, or,
// on a desktop without one, minimised, where it appears for the first time. A click on the icon with
// mail waiting then brings it up as any window.
TEST_F(MenuTest, TheStartUpNeverShowsTheEmptyWindow)
{
    struct TCaso {
        const char *Descricao;
        bool Bandeja;
    };
    const TCaso casos[] = {{"notification area", true}, {"no notification area", false}};
    const SemBandeja semBandeja;
    for (const TCaso &c : casos) {
        SCOPED_TRACE(c.Descricao);
        Menu.reset();
        if (!c.Bandeja)
            Ui::SetTrayFactory({});
        Variaveis().InicializacaoConcluida = false;
        Menu = std::make_unique<TF_MENU>();
        Menu->Encerra = [] {};
        ASSERT_EQ(Menu->TrayIcon1->Available(), c.Bandeja);
        TTelaMenu tela(*Menu);
        Menu->show();
        EXPECT_TRUE(Menu->isVisible());
        EXPECT_TRUE(Menu->TimerInicial->isActive());
        EXPECT_EQ(Menu->TimerInicial->interval(), 100);
        // The timer runs the start-up (the wait is only a deadline).
        ASSERT_TRUE(TestUi::WaitFor([] { return Variaveis().InicializacaoConcluida; }, 60000));
        ASSERT_NE(Menu->Leitor(), nullptr);
        EXPECT_FALSE(Menu->TimerInicial->isActive());
        EXPECT_TRUE(Menu->TrayIcon1->Visible() || !c.Bandeja);
        EXPECT_TRUE(tela.Saiu);
        EXPECT_EQ(tela.AntesDeSair, 0);
        QCoreApplication::processEvents();
        if (c.Bandeja) {
            EXPECT_FALSE(Menu->isVisible());
            EXPECT_EQ(tela.Depois, 0);
            Semeia(QStringLiteral("Aviso"), QStringLiteral("Corpo"));
            Carrega(*Menu->Leitor(), QStringLiteral("PARAUSRNOME = 'ANA'"));
            Menu->ForcaExibicao();
        }
        // On the screen as an ordinary window: minimised without a notification area, else brought up.
        EXPECT_TRUE(Menu->isVisible());
        ASSERT_NE(Menu->windowHandle(), nullptr);
        EXPECT_TRUE(Menu->windowHandle()->isVisible());
        EXPECT_EQ(Menu->isMinimized(), !c.Bandeja);
        if (c.Bandeja) {
            EXPECT_TRUE(TestUi::WaitFor([this] { return Menu->windowHandle()->isExposed(); }, 60000));
            EXPECT_GT(tela.Depois, 0);
        }
    }
}

// On a desktop without a notification area the start leaves the main window minimised, an ordinary
// window of the task list (never hidden), and new mail that does not bring the reader up reaches
// the user: through the desktop's notification service where one answers, else in the notice window.
TEST_F(MenuTest, WithoutANotificationAreaTheWindowStaysReachableAndNewMailReachesTheUser)
{
    struct TCaso {
        const char *Descricao;
        bool Servico;
    };
    const TCaso casos[] = {{"a notification service answers", true}, {"no notification service answers", false}};
    const SemBandeja semBandeja;
    Ui::SetTrayFactory({});
    const auto limpa = qScopeGuard([] { TestUi::FechaJanelaAviso(); });
    for (const TCaso &c : casos) TestLinha::Rodar(c.Descricao, [&] {
        TestUi::FechaJanelaAviso();
        Log({QStringLiteral("DELETE FROM CORREIO")});
        TBarramentoLinha b;
        ASSERT_NO_FATAL_FAILURE(AbreBarramento(b, c.Servico));
        auto &servico = b.Servico;
        ASSERT_NO_FATAL_FAILURE(IniciaSemBandeja());
        EXPECT_TRUE(Menu->isVisible());
        ASSERT_NE(Menu->windowHandle(), nullptr);
        EXPECT_TRUE(Menu->windowHandle()->isVisible());
        EXPECT_TRUE(Menu->isMinimized());
        EXPECT_EQ(Menu->windowType(), Qt::Window);

        Semeia(QStringLiteral("Reunião às 15h"), QStringLiteral("Sala 2"));
        Menu->timerCorreioGeralTimer();
        EXPECT_EQ(Controles(*Menu->Leitor()).size(), 1u);
        EXPECT_TRUE(Menu->isMinimized());
        const QString titulo = QStringLiteral("Correio Quva");
        const QString texto = QStringLiteral("Você possui novas mensagens no correio interno da Quva.");
        if (c.Servico) {
            ASSERT_TRUE(TestUi::WaitFor([&] { return !servico->Recebidas().empty(); }, 30000));
            ASSERT_EQ(servico->Recebidas().size(), 1u);
            EXPECT_EQ(servico->Recebidas()[0].Titulo, titulo);
            EXPECT_EQ(servico->Recebidas()[0].Texto, texto);
            return;
        }
        ASSERT_TRUE(TestUi::WaitFor([] { return TestUi::JanelaAviso() != nullptr; }, 30000));
        QWidget *aviso = TestUi::JanelaAviso();
        EXPECT_EQ(aviso->windowTitle(), titulo);
        auto *lbl = aviso->findChild<QLabel *>(QStringLiteral("lblAviso"));
        ASSERT_NE(lbl, nullptr);
        EXPECT_EQ(lbl->text(), texto);
        EXPECT_TRUE(lbl->isVisible());
    });
}

// A notice of new mail that went to the desktop's notices, clicked, does what a balloon's click does:
// the main window comes up with the reader (it was minimised in the task list).
TEST_F(MenuTest, ANoticeOfNewMailClickedBringsUpTheReader)
{
    struct TCaso {
        const char *Descricao;
        bool Servico;
    };
    const TCaso casos[] = {{"the notification service's popup", true}, {"the notice window", false}};
    const SemBandeja semBandeja;
    Ui::SetTrayFactory({});
    const auto limpa = qScopeGuard([] { TestUi::FechaJanelaAviso(); });
    for (const TCaso &c : casos) TestLinha::Rodar(c.Descricao, [&] {
        TestUi::FechaJanelaAviso();
        Log({QStringLiteral("DELETE FROM CORREIO")});
        TBarramentoLinha b;
        ASSERT_NO_FATAL_FAILURE(AbreBarramento(b, c.Servico));
        auto &servico = b.Servico;
        ASSERT_NO_FATAL_FAILURE(IniciaSemBandeja());
        ASSERT_TRUE(Menu->isMinimized());

        Semeia(QStringLiteral("Reunião às 15h"), QStringLiteral("Sala 2"));
        Menu->timerCorreioGeralTimer();
        if (c.Servico) {
            ASSERT_TRUE(TestUi::WaitFor([&] { return !servico->Recebidas().empty(); }, 30000));
            ASSERT_TRUE(servico->Clica(static_cast<uint>(servico->Recebidas().size())));
        } else {
            ASSERT_TRUE(TestUi::WaitFor([] { return TestUi::JanelaAviso() != nullptr; }, 30000));
            QTest::mouseClick(TestUi::JanelaAviso()->findChild<QLabel *>(QStringLiteral("lblAviso")), Qt::LeftButton);
        }
        EXPECT_TRUE(Menu->isMinimized());  // the click is taken once the press is over
        ASSERT_TRUE(TestUi::WaitFor([this] { return !Menu->isMinimized(); }, 30000));
        EXPECT_TRUE(Menu->isVisible());
        EXPECT_TRUE(Menu->Leitor()->isVisible());
        EXPECT_EQ(Menu->Leitor()->lblTITULO->text(), QStringLiteral("Reunião às 15h"));
        EXPECT_FALSE(Menu->timerCorreioGeral->isActive());
        EXPECT_EQ(TestUi::JanelaAviso(), nullptr);
    });
}

// A notification area that appears after the start (an X11 panel started later) is found: the icon goes
// there, and the next new mail's balloon with it, no longer to the desktop's notices; minimised, the
// window then goes into the notification area.
TEST_F(MenuTest, ANotificationAreaThatComesAfterTheStartTakesTheIconAndTheBalloons)
{
    auto bandeja = std::make_shared<std::atomic<bool>>(false);
    const Ui::TTrayAvailability antes = Ui::SetTrayAvailability([bandeja] { return bandeja->load(); });
    const auto repoe = qScopeGuard([&antes] {
        Ui::SetTrayAvailability(antes);
        TestUi::FechaJanelaAviso();
    });
    Ui::SetTrayFactory({});
    QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());
    TestUi::TBarramentoSessao barramento(pasta.path());
    ASSERT_FALSE(barramento.Endereco().isEmpty()) << barramento.Falha().toStdString();
    TestUi::TVariavelAmbiente endereco("DBUS_SESSION_BUS_ADDRESS", barramento.Endereco().toUtf8());
    TestUi::TServicoNotificacoes servico(barramento.Endereco());
    ASSERT_TRUE(servico.Valido());
    Menu.reset();
    Variaveis().InicializacaoConcluida = false;
    Menu = std::make_unique<TF_MENU>();
    Menu->Encerra = [] {};
    Menu->show();
    ASSERT_TRUE(TestUi::WaitFor([] { return Variaveis().InicializacaoConcluida; }, 60000));
    ASSERT_FALSE(Menu->TrayIcon1->Available());
    ASSERT_TRUE(Menu->isMinimized());
    // Before: new mail reaches the desktop's notification service.
    Semeia(QStringLiteral("Reunião às 15h"), QStringLiteral("Sala 2"));
    Menu->timerCorreioGeralTimer();
    ASSERT_TRUE(TestUi::WaitFor([&] { return servico.Recebidas().size() == 1; }, 30000));

    bandeja->store(true);
    ASSERT_TRUE(TestUi::WaitFor([this] { return Menu->TrayIcon1->Available(); }, 60000));
    ASSERT_NE(Menu->TrayIcon1->SystemIcon(), nullptr);
    EXPECT_TRUE(Menu->TrayIcon1->SystemIcon()->isVisible());
    Semeia(QStringLiteral("Reunião às 16h"), QStringLiteral("Sala 3"));
    Menu->timerCorreioGeralTimer();
    EXPECT_EQ(Controles(*Menu->Leitor()).size(), 2u);
    // A notice sent to the service after that poll goes the road its balloon would have gone: once
    // the service has it, nothing of the poll is still on its way there.
    const QString marca = QStringLiteral("depois da bandeja");
    Ui::ShowDesktopNotice(marca, marca, Ui::TBalloonIcon::Info);
    ASSERT_TRUE(TestUi::WaitFor([&] { return servico.Recebidas().size() >= 2; }, 30000));
    ASSERT_EQ(servico.Recebidas().size(), 2u);
    EXPECT_EQ(servico.Recebidas()[1].Titulo, marca);
    EXPECT_EQ(TestUi::JanelaAviso(), nullptr);

    // Minimised as the window manager does it: the state changes.
    Menu->showNormal();
    QCoreApplication::processEvents();
    ASSERT_TRUE(Menu->isVisible());
    Menu->setWindowState(Menu->windowState() | Qt::WindowMinimized);
    QCoreApplication::processEvents();
    EXPECT_FALSE(Menu->isVisible());
    EXPECT_TRUE(Menu->TrayIcon1->Visible());
}

// Closing ends the program unless this user's ERP runs; another user's ERP does not hold it.
TEST_F(MenuTest, ClosingBesideTheErp)
{
    Inicia();
    const qint64 eu = static_cast<qint64>(getuid());
    struct TCaso {
        const char *Descricao;
        std::vector<TProcessoSistema> Processos;
        bool Fecha;
    };
    const std::vector<TCaso> casos = {
        {"no ERP", {{"/usr/bin/bash", "bash", eu}}, true},
        {"the user's ERP", {{"/opt/erp/ERP.exe", "ERP.exe", eu}}, false},
        {"under a Windows layer", {{"/usr/bin/wine64-preloader", "C:\\ERP\\erp.EXE", eu}}, false},
        {"another user's ERP", {{QString(), "C:\\ERP\\ERP.exe", eu + 1}}, true},
    };
    for (const auto &c : casos) TestLinha::Rodar(c.Descricao, [&] {
        DefineListaProcessos([&c] { return c.Processos; });
        Menu->show();
        Bandeja->SetVisible(false);
        const int antes = Encerramentos;
        EXPECT_EQ(Menu->close(), c.Fecha);
        EXPECT_EQ(Encerramentos - antes, c.Fecha ? 1 : 0);
        EXPECT_FALSE(Menu->isVisible());
        EXPECT_EQ(Bandeja->Visible(), !c.Fecha);
    });
}

// Every window may be hidden (the tray): closing a message box must not end the program.
TEST_F(MenuTest, ClosingTheLastVisibleWindowKeepsTheProgram)
{
    EXPECT_FALSE(QGuiApplication::quitOnLastWindowClosed());
}

// ---------------------------------------------------------------------------------------------
// The system's tray icon itself, its signals as Qt emits them.

class BandejaSistema : public CorreioAppTest {
protected:
    void SetUp() override
    {
        CorreioAppTest::SetUp();
        if (HasFatalFailure()) return;
        Ui::SetTrayFactory({});
        FSemBandeja.emplace();
        Menu = std::make_unique<TF_MENU>();
        Menu->Encerra = [] {};
        ASSERT_NO_THROW(Menu->TimerInicialTimer());
        Icone = Menu->TrayIcon1->SystemIcon();
        ASSERT_NE(Icone, nullptr);
        // Without a notification area the start-up left an ordinary minimised window, whose first
        // showing still reports that state. Shown once, it is then sent to the tray per case.
        Menu->show();
        Menu->setWindowState(Qt::WindowNoState);
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        Menu.reset();
        FSemBandeja.reset();
        TestUi::FechaJanelaAviso();  // the poll's notice
        CorreioAppTest::TearDown();
    }
    // Back in the notification area, as the minimise event leaves it on a desktop with one.
    void NaBandeja()
    {
        Menu->hide();
        Menu->TrayIcon1->SetVisible(true);
        Menu->timerCorreioGeral->start();
    }
    std::unique_ptr<TF_MENU> Menu;
    QSystemTrayIcon *Icone = nullptr;
    std::optional<SemBandeja> FSemBandeja;
};

// One press on the icon as Qt's X11 tray reports it: the balloon's click (when a balloon is up),
// then the icon's activation, both emitted from the icon's own widget while it handles the press.
// Hiding the icon destroys that widget: a handler that hid it before the press is over would leave
// the rest of the press to a dead object. Answers whether the icon stayed through the whole press.
bool PressionaIcone(QSystemTrayIcon &icone, bool balao, std::optional<QSystemTrayIcon::ActivationReason> ativacao)
{
    if (balao) {
        emit icone.messageClicked();
        if (!icone.isVisible())
            return false;
    }
    if (ativacao) {
        emit icone.activated(*ativacao);
        if (!icone.isVisible())
            return false;
    }
    return true;
}

// The balloon's click and the icon's click each bring the reader up, also both from one press;
// the icon is hidden only once the press is over.
TEST_F(BandejaSistema, BothClicksOfOnePressBringUpTheReader)
{
    struct TCaso {
        const char *Descricao;
        bool Balao;
        std::optional<QSystemTrayIcon::ActivationReason> Ativacao;
    };
    const TCaso casos[] = {
        {"icon pressed while the balloon is up", true, QSystemTrayIcon::Trigger},
        {"balloon clicked", true, std::nullopt},
        {"icon clicked", false, QSystemTrayIcon::Trigger},
        {"icon double-clicked", false, QSystemTrayIcon::DoubleClick},
    };
    Semeia(QStringLiteral("Reunião"), QStringLiteral("Sala 2"));
    Menu->timerCorreioGeralTimer();
    ASSERT_EQ(Controles(*Menu->Leitor()).size(), 1u);
    for (const TCaso &c : casos) TestLinha::Rodar(c.Descricao, [&] {
        NaBandeja();
        ASSERT_TRUE(Icone->isVisible());
        EXPECT_TRUE(PressionaIcone(*Icone, c.Balao, c.Ativacao));
        EXPECT_FALSE(Menu->isVisible());
        QCoreApplication::processEvents();
        EXPECT_TRUE(Menu->isVisible());
        EXPECT_FALSE(Menu->isMinimized());
        EXPECT_TRUE(Menu->Leitor()->isVisible());
        EXPECT_EQ(Menu->Leitor()->lblTITULO->text(), QStringLiteral("Reunião"));
        EXPECT_FALSE(Icone->isVisible());
        EXPECT_FALSE(Menu->TrayIcon1->Visible());
        EXPECT_FALSE(Menu->timerCorreioGeral->isActive());
    });
}

// ---------------------------------------------------------------------------------------------
// Polls

class Polls : public MenuTest {
protected:
    void SetUp() override
    {
        MenuTest::SetUp();
        if (HasFatalFailure()) return;
        Inicia();
        Bandeja->Baloes.clear();
    }
    TMensagemTeste Futura() const
    {
        TMensagemTeste m;
        m.MinutosAteAviso = 600;
        return m;
    }
};

TEST_F(Polls, ThresholdsOfPendingMessages)
{
    struct TCaso {
        const char *Usuario;
        int Futuras, Devidas;
        size_t Listadas;
        bool Forca;
    };
    const std::vector<TCaso> casos = {
        {"ANA", 49, 0, 0, false},   {"ANA", 50, 0, 50, true},     {"JURVA", 48, 2, 2, false},
        {"JURVA", 97, 2, 2, false}, {"JURVA", 100, 0, 100, false},
    };
    for (const auto &c : casos) TestLinha::Rodar(std::string(c.Usuario) + " " + std::to_string(c.Futuras) + "+" + std::to_string(c.Devidas), [&] {
        Log({QStringLiteral("DELETE FROM CORREIO")});
        Menu->Leitor()->CORREIOCDS.EmptyDataSet();
        Menu->ApplicationEvents1Minimize();
        Bandeja->Baloes.clear();
        Variaveis().NomeUsuario = QString::fromLatin1(c.Usuario);
        TMensagemTeste m = Futura();
        m.Para = Variaveis().NomeUsuario;
        SemeiaVarias(c.Futuras, m);
        m.MinutosAteAviso = -5;
        SemeiaVarias(c.Devidas, m);
        Menu->timerCorreioGeralTimer();
        EXPECT_EQ(Controles(*Menu->Leitor()).size(), c.Listadas);
        EXPECT_EQ(Menu->isVisible(), c.Forca);
        EXPECT_EQ(Bandeja->Baloes.size(), (c.Listadas > 0 && !c.Forca) ? 1u : 0u);
        if (!Bandeja->Baloes.empty()) {
            EXPECT_EQ(Bandeja->Baloes[0].Titulo, QStringLiteral("Correio Quva"));
            EXPECT_EQ(Bandeja->Baloes[0].Texto, QStringLiteral("Você possui novas mensagens no correio interno da Quva."));
        }
        EXPECT_TRUE(Menu->timerCorreioGeral->isActive());
        EXPECT_EQ(Menu->timerCorreioGeral->interval(), 300000);
    });
    Variaveis().NomeUsuario = QStringLiteral("ANA");
}

TEST_F(Polls, IgnoredFiveTimesExpiredAndOtherUsers)
{
    TMensagemTeste m = Futura();
    m.Ignorou = 5;
    const int ignorada = Semeia(m);
    m.Ignorou = 4;
    Semeia(m);  // not due, not ignored enough
    TMensagemTeste e;
    e.Expirado = QStringLiteral("SIM");
    Semeia(e);
    e.Prioridade = QStringLiteral("TELEFONE");
    const int telefoneExpirado = Semeia(e);
    SemeiaLidaEDeOutro();
    Menu->timerCorreioGeralTimer();
    EXPECT_EQ(Controles(*Menu->Leitor()), std::vector<int>{ignorada});

    // the telephone poll lists the expired telephone note
    std::vector<int> telefone;
    TestUi::TModalScript roteiro;
    roteiro.On<TFCORREIOVER>([&](TFCORREIOVER &l) {
        telefone = Controles(l);
        EXPECT_TRUE(l.isWindow());
        EXPECT_TRUE(l.windowFlags() & Qt::WindowStaysOnTopHint);
        EXPECT_FALSE(l.painelTelefone->isHidden());
        l.reject();
    });
    Menu->timerCorreioLigacaoTimer();
    EXPECT_EQ(telefone, std::vector<int>{telefoneExpirado});
    EXPECT_EQ(Menu->LeitorTelefone(), nullptr);
    EXPECT_TRUE(Menu->timerCorreioLigacao->isActive());
    EXPECT_EQ(Menu->timerCorreioLigacao->interval(), 120000);
}

TEST_F(Polls, OneMessageOnThreeTurnsIsAppendedOnce)
{
    const int a = Semeia(TMensagemTeste{});
    Menu->timerCorreioGeralTimer();
    const int b = Semeia(TMensagemTeste{});
    Menu->timerCorreioGeralTimer();
    Menu->timerCorreioGeralTimer();
    EXPECT_EQ(Controles(*Menu->Leitor()), (std::vector<int>{a, b}));
    EXPECT_EQ(Menu->Leitor()->CORREIOCDS.RecNo(), 1);
    EXPECT_EQ(Bandeja->Baloes.size(), 3u);
}

TEST_F(Polls, ATurnInsideATransactionIsSkippedAndReArmed)
{
    Semeia(TMensagemTeste{});
    for (const QString &banco : {Variaveis().BancoLog, Variaveis().BancoDados}) TestLinha::Rodar(banco.toStdString(), [&] {
        TDBXTransactionPtr t = dmBase()->IniciaTransacao(banco);
        Menu->timerCorreioGeralTimer();
        Menu->timerCorreioLigacaoTimer();
        dmBase()->RollbackTransacao(t, banco);
        EXPECT_TRUE(Controles(*Menu->Leitor()).empty());
        EXPECT_TRUE(Menu->timerCorreioGeral->isActive());
        EXPECT_TRUE(Menu->timerCorreioLigacao->isActive());
    });
    Menu->timerCorreioGeralTimer();
    EXPECT_EQ(Controles(*Menu->Leitor()).size(), 1u);
}

TEST_F(Polls, WindowOnScreenGetsRowsButNoBalloon)
{
    const int a = Semeia(TMensagemTeste{});
    Menu->timerCorreioGeralTimer();
    Bandeja->Baloes.clear();
    Menu->ForcaExibicao();
    ASSERT_TRUE(Menu->isVisible());
    EXPECT_FALSE(Bandeja->Visible());
    EXPECT_FALSE(Menu->timerCorreioGeral->isActive());
    EXPECT_EQ(Menu->Leitor()->lblTITULO->text(), QStringLiteral("Assunto"));
    TMensagemTeste m;
    m.Titulo = QStringLiteral("Segunda");
    const int b = Semeia(m);
    Menu->timerCorreioGeralTimer();
    EXPECT_EQ(Controles(*Menu->Leitor()), (std::vector<int>{a, b}));
    EXPECT_TRUE(Bandeja->Baloes.empty());
    // back in the tray: the poll runs again
    Menu->ApplicationEvents1Minimize();
    EXPECT_FALSE(Menu->isVisible());
    EXPECT_TRUE(Bandeja->Visible());
    EXPECT_TRUE(Menu->timerCorreioGeral->isActive());
}

TEST_F(Polls, TelephoneNotesWaitForTheOpenReader)
{
    TMensagemTeste t;
    t.Prioridade = QStringLiteral("TELEFONE");
    const int a = Semeia(t);
    int vistos = 0;
    TestUi::TModalScript roteiro;
    roteiro.On<TFCORREIOVER>([&](TFCORREIOVER &l) {
        ++vistos;
        EXPECT_EQ(Controles(l), std::vector<int>{a});
        EXPECT_EQ(Menu->LeitorTelefone(), &l);
        // a second note arrives; the turn while this reader is up skips
        Semeia(t);
        Menu->timerCorreioLigacaoTimer();
        l.reject();
    });
    Menu->timerCorreioLigacaoTimer();
    EXPECT_EQ(vistos, 1);
    EXPECT_EQ(Menu->LeitorTelefone(), nullptr);
    // the next turn shows both
    roteiro.On<TFCORREIOVER>([&](TFCORREIOVER &l) {
        EXPECT_EQ(Controles(l).size(), 2u);
        l.reject();
    });
    Menu->timerCorreioLigacaoTimer();
    EXPECT_EQ(roteiro.Pending(), 0);
}

// "Responder" and "Encaminhar" on a telephone note open the composer over the note's reader, which
// stays on top: a modal dialog of the reader's window (what a window manager keeps above that window,
// not one of no window of the program), the reader still on screen beneath it and back in charge once
// the composer has closed. Each step is seen from inside the running modal loops.
TEST_F(Polls, TheTelephoneReadersAnswerOpensOverIt)
{
    Principal({QStringLiteral("INSERT INTO PRM (EMPCODIGO, GRUNOME, FORMULARIO, TIPOACESSO) VALUES (1, 'G1', 'FCORREIO', 'TOTAL')")});
    DefineComposicaoCorreio(std::make_shared<TComposicaoCorreio>());
    struct TCaso {
        const char *Botao;
        QString Titulo;
    };
    const TCaso casos[] = {{"BOTAORESPONDER", QStringLiteral("Re: Ligar para o cliente")},
                           {"BOTAOENCAMINHAR", QStringLiteral("Enc: Ligar para o cliente")}};
    for (const TCaso &c : casos) TestLinha::Rodar(c.Botao, [&] {
        Log({QStringLiteral("DELETE FROM CORREIO")});
        TMensagemTeste nota;
        nota.Prioridade = QStringLiteral("TELEFONE");
        nota.Titulo = QStringLiteral("Ligar para o cliente");
        Semeia(nota);
        enum class TPasso { Leitor, Composicao, Volta, Fim };
        TPasso passo = TPasso::Leitor;
        QPointer<TFCORREIOVER> leitor;
        QPointer<TFCORREIO> composicao;
        // What the composer's modal loop shows.
        bool composicaoModal = false, composicaoVisivel = false, leitorVisivel = false, transitorioVisivel = false;
        bool transitorioDoLeitor = false, leitorDeVolta = false;
        QString titulo, nomeTransitorio;
        QDeadlineTimer prazo(30000);
        QTimer vigia;
        vigia.setInterval(10);
        QObject::connect(&vigia, &QTimer::timeout, [&] {
            if (prazo.hasExpired()) {
                ADD_FAILURE() << "no step after " << static_cast<int>(passo);
                passo = TPasso::Fim;
                vigia.stop();
                if (FCORREIO)
                    FCORREIO->close();
                if (Menu->LeitorTelefone())
                    Menu->LeitorTelefone()->reject();
                return;
            }
            switch (passo) {
            case TPasso::Leitor: {
                leitor = Menu->LeitorTelefone();
                if (!leitor || !leitor->isVisible() || QApplication::activeModalWidget() != leitor)
                    return;
                auto *botao = leitor->findChild<QPushButton *>(QString::fromLatin1(c.Botao));
                ASSERT_NE(botao, nullptr);
                passo = TPasso::Composicao;
                // Pressed from the event loop: the composer's modal loop then runs beneath it, not here.
                QTimer::singleShot(0, botao, &QPushButton::click);
                return;
            }
            case TPasso::Composicao: {
                if (!FCORREIO || !FCORREIO->isVisible() || QApplication::activeModalWidget() != FCORREIO)
                    return;
                composicao = FCORREIO;
                composicaoModal = composicao->isModal();
                composicaoVisivel = composicao->isVisible();
                leitorVisivel = leitor && leitor->isVisible();
                titulo = composicao->EDITTITULO->text();
                QWindow *transitorio = composicao->windowHandle() ? composicao->windowHandle()->transientParent() : nullptr;
                nomeTransitorio = transitorio ? transitorio->objectName() : QStringLiteral("(none)");
                transitorioDoLeitor = transitorio && leitor && transitorio == leitor->windowHandle();
                transitorioVisivel = transitorio && transitorio->isVisible();
                passo = TPasso::Volta;
                composicao->close();
                return;
            }
            case TPasso::Volta:
                // Freed once its modal loop has returned to the reader's.
                if (composicao)
                    return;
                leitorDeVolta = leitor && leitor->isVisible() && QApplication::activeModalWidget() == leitor;
                passo = TPasso::Fim;
                vigia.stop();
                if (leitor)
                    leitor->reject();
                return;
            case TPasso::Fim:
                return;
            }
        });
        vigia.start();
        Menu->timerCorreioLigacaoTimer();
        vigia.stop();
        ASSERT_EQ(passo, TPasso::Fim);
        EXPECT_EQ(titulo, c.Titulo);
        EXPECT_TRUE(composicaoModal);
        EXPECT_TRUE(composicaoVisivel);
        EXPECT_TRUE(leitorVisivel);
        EXPECT_TRUE(transitorioDoLeitor) << "transient for " << nomeTransitorio.toStdString();
        EXPECT_TRUE(transitorioVisivel);
        EXPECT_TRUE(leitorDeVolta);
        EXPECT_EQ(Menu->LeitorTelefone(), nullptr);
    });
}

// The polls read through commands of their own: the shared CORREIO set keeps its rows.
TEST_F(Polls, APollDuringAModalLoopLeavesTheSharedSetAlone)
{
    const int a = Semeia(TMensagemTeste{});
    LimpaComandoSQL();
    AdicionaComandoSQL(QStringLiteral("SELECT * FROM CORREIO"));
    TSQLQuery &q = dmLog()->Query(QStringLiteral("CORREIO"));
    TClientDataSet &cds = dmLog()->ClientDataSet(QStringLiteral("CORREIOCDS"));
    dmLog()->OpenQuery(&q, &cds, true, Variaveis().BancoLog, true, -1);
    ASSERT_EQ(cds.RecordCount(), 1);
    Menu->timerCorreioGeralTimer();
    TMensagemTeste t;
    t.Prioridade = QStringLiteral("TELEFONE");
    Semeia(t);
    TestUi::TModalScript roteiro;
    roteiro.On<TFCORREIOVER>([](TFCORREIOVER &l) { l.reject(); });
    Menu->timerCorreioLigacaoTimer();
    ASSERT_TRUE(cds.Active());
    EXPECT_EQ(cds.RecordCount(), 1);
    EXPECT_EQ(cds.FieldByName(QStringLiteral("CONTROLE")).AsInteger(), a);
    EXPECT_EQ(q.SQL().join(QLatin1Char(' ')), QStringLiteral("SELECT * FROM CORREIO"));
}

TEST_F(Polls, StatementsGoToTheSqlLog)
{
    Variaveis().GravaLog = QStringLiteral("SIM");
    ASSERT_TRUE(QDir().mkpath(Variaveis().PastaServidor + QStringLiteral("LOG")));
    Menu->timerCorreioGeralTimer();
    const QString arquivo = Variaveis().PastaServidor + QStringLiteral("LOG/") + Variaveis().Terminal + QStringLiteral("LOGSQL") +
                            QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".TXT");
    const QString texto = LeLinhas(arquivo).join(QStringLiteral("\n"));
    EXPECT_TRUE(texto.contains(QStringLiteral("SELECT count(*) AS QTDEPENDENTE FROM CORREIO"))) << texto.toStdString();
    EXPECT_TRUE(texto.contains(QStringLiteral("      (50 <= 0)")));
}

TEST(ConsultasCorreio, TheStatementsLineByLine)
{
    EXPECT_EQ(TF_MENU::SqlNovas(QStringLiteral("O'NEIL"), 7),
              (QStringList{"SELECT * FROM CORREIO", "WHERE PARAUSRNOME = 'O''NEIL'", "AND IDLIDA = 'NAO LIDA'",
                           "AND COALESCE(EXPIRADO,'') <> 'SIM'", "AND ( (CURRENT_TIME >= PROVERDATAHORA) OR",
                           "      (COALESCE(QTDEVEZESIGNOROU,0) >= 5) OR", "      (50 <= 7)", "     ) "}));
    EXPECT_EQ(TF_MENU::SqlNovas(QStringLiteral("JURVA"), 120).at(6), QStringLiteral("      (100 <= 120)"));
    EXPECT_EQ(TF_MENU::SqlTelefone(QStringLiteral("ANA")),
              (QStringList{"SELECT * FROM CORREIO", "WHERE PARAUSRNOME = 'ANA' AND IDLIDA = 'NAO LIDA'",
                           "AND PRIORIDADE = 'TELEFONE'", "AND ( (CURRENT_TIME >= PROVERDATAHORA) OR",
                           "      (COALESCE(QTDEVEZESIGNOROU,0) >= 5)", "     ) "}));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The program itself, started as the ERP starts it.

class Programa : public CorreioAppTest {
protected:
    // The seeded message, the databases newer than the program (no schema check at start), the
    // folders a first start would make (each with a notice) and the program's settings (the server's
    // password): its environment then, on the offscreen platform unless changed.
    void Prepara(QProcessEnvironment &env)
    {
        ASSERT_TRUE(QFileInfo::exists(Executavel())) << Executavel().toStdString();
        Principal({QStringLiteral("UPDATE PAR SET DATACONTROLEVERSAO = '2099-12-31'")});
        Semeia(QStringLiteral("Reunião às 15h"), QStringLiteral("Sala 2"));
        ASSERT_TRUE(QDir().mkpath(Variaveis().PastaTemp));
        const QString config = TempFile(QStringLiteral("cfg"));
        ASSERT_TRUE(QDir().mkpath(config + QStringLiteral("/Ostravelkin")));
        QFile ini(config + QStringLiteral("/Ostravelkin/Ostravelkin.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[Banco]\nSenhaAdministrador=" + Servidor->Password.toUtf8() + "\n");
        ini.close();
        env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
        env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    }
    // Started as the ERP starts it, for ANA with her password in quotes.
    void Inicia(QProcess &p, const QProcessEnvironment &env)
    {
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(TempPath());
        p.setProcessChannelMode(QProcess::MergedChannels);
        const QString senha = QStringLiteral("\"Ab \"\"c1\"");
        p.start(Executavel(), {QStringLiteral("1"), QStringLiteral("ANA"), senha, QStringLiteral("G1"), QStringLiteral("001"),
                             Variaveis().CaminhoBanco + Variaveis().BancoDados});
        ASSERT_TRUE(p.waitForStarted(10000));
    }
    static QString Executavel() { return qEnvironmentVariable("TV_OSTRAVELKIN"); }
    // The program killed when the test ends, whatever ends it, if it still runs.
    static auto MortoAoFim(QProcess &p)
    {
        return qScopeGuard([&p] {
            if (p.state() != QProcess::NotRunning) {
                p.kill();
                p.waitForFinished(10000);
            }
        });
    }
};

TEST_F(Programa, StartedWithSixParametersItPollsTheSeededMessageAndHidesThePassword)
{
    QProcessEnvironment env;
    ASSERT_NO_FATAL_FAILURE(Prepara(env));
    QProcess p;
    ASSERT_NO_FATAL_FAILURE(Inicia(p, env));
    QByteArray saida;
    const bool avisou = TestUi::WaitFor([&] {
        saida += p.readAll();
        return saida.contains(QStringLiteral("Você possui novas mensagens no correio interno da Quva.").toUtf8()) ||
               p.state() == QProcess::NotRunning;
    }, 25000);
    // the command line as the system shows it to every local user
    QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(p.processId()));
    const QByteArray linha = cmdline.open(QIODevice::ReadOnly) ? cmdline.readAll() : QByteArray();
    p.kill();
    p.waitForFinished(10000);
    EXPECT_TRUE(avisou) << saida.toStdString();
    EXPECT_TRUE(saida.contains(QStringLiteral("Você possui novas mensagens no correio interno da Quva.").toUtf8()))
        << saida.toStdString();
    EXPECT_FALSE(linha.isEmpty());
    EXPECT_FALSE(linha.contains("Ab ")) << linha.toStdString();
    EXPECT_FALSE(linha.contains("c1")) << linha.toStdString();
}

// A session bus that takes the connection and never answers, for the program's whole life, named as
// a Unix socket or a TCP address: the program starts all the same, as on a desktop without a
// notification area (its new mail reaches the user in the notice window), and TERM ends it at every
// moment: while the start looks at the bus, while the new mail's notice looks at it, and once that
// notice is on the screen.
TEST_F(Programa, ASessionBusThatNeverAnswersHoldsNeitherTheStartNorTheEnd)
{
    enum class TMomento { InicioOlha, AvisoOlha, AvisoNaTela };
    struct TCaso {
        const char *Descricao;
        TMomento Momento;
        bool Tcp;
    };
    const TCaso casos[] = {
        {"while the start looks at the bus", TMomento::InicioOlha, false},
        {"while the new mail's notice looks at the bus", TMomento::AvisoOlha, false},
        {"once the new mail's notice is on the screen", TMomento::AvisoNaTela, false},
        {"a TCP address, while the start looks at the bus", TMomento::InicioOlha, true},
        {"a TCP address, while the new mail's notice looks at the bus", TMomento::AvisoOlha, true},
        {"a TCP address, once the new mail's notice is on the screen", TMomento::AvisoNaTela, true},
    };
    TestUi::TTelaVirtual tela;
    ASSERT_TRUE(tela.Valida()) << "no virtual display";
    QProcessEnvironment env;
    ASSERT_NO_FATAL_FAILURE(Prepara(env));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    tela.NoAmbiente(env);
    for (const TCaso &c : casos) TestLinha::Rodar(c.Descricao, [&] {
        QTemporaryDir pasta;
        ASSERT_TRUE(pasta.isValid());
        const QString socket = pasta.path() + QStringLiteral("/bus");
        // Every connection held unanswered until the row is over.
        std::optional<TestUi::TBarramentoMudo> mudoLocal;
        if (c.Tcp)
            mudoLocal.emplace(TestUi::TBarramentoMudo::TTcp{}, TestUi::TBarramentoMudo::TModo::Cala, 0);
        else
            mudoLocal.emplace(socket, TestUi::TBarramentoMudo::TModo::Cala, 0);
        TestUi::TBarramentoMudo &mudo = *mudoLocal;
        ASSERT_TRUE(mudo.Valido());
        QProcessEnvironment ambiente = env;
        ambiente.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), mudo.Endereco());
        QProcess p;
        const auto fim = MortoAoFim(p);
        ASSERT_NO_FATAL_FAILURE(Inicia(p, ambiente));
        QStringList nomes;
        // The start's look is the bus's first connection, the notice's the second.
        const bool chegou = TestUi::WaitFor([&] {
            if (p.state() == QProcess::NotRunning)
                return true;
            switch (c.Momento) {
            case TMomento::InicioOlha: return mudo.Aceitas() >= 1;
            case TMomento::AvisoOlha: return mudo.Aceitas() >= 2;
            case TMomento::AvisoNaTela: nomes = tela.NomesDasJanelas(); return nomes.contains(QStringLiteral("Correio Quva"));
            }
            return false;
        }, 120000);
        ASSERT_TRUE(chegou && p.state() == QProcess::Running) << nomes.join(QLatin1Char('|')).toStdString() << "\n"
                                                                << p.readAll().toStdString();
        p.terminate();
        EXPECT_TRUE(p.waitForFinished(60000)) << "still up after TERM: " << p.readAll().toStdString();
    });
}

// Under a file-size limit (`ulimit -f`, its signal at the default a shell leaves), every line of the
// statements' log is a write past it. The program tells it as it tells a full disk (the box that it
// could not write the log) and goes on, instead of vanishing at the first line with no word.
TEST_F(Programa, UnderAFileSizeLimitTheProgramSaysItCouldNotWriteItsLogAndGoesOn)
{
    TestUi::TTelaVirtual tela;
    ASSERT_TRUE(tela.Valida()) << "no virtual display";
    QProcessEnvironment env;
    ASSERT_NO_FATAL_FAILURE(Prepara(env));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    tela.NoAmbiente(env);
    QFile config(TempFile(QStringLiteral("CONFIG.INI")));
    ASSERT_TRUE(config.open(QIODevice::Append));
    config.write(Rtl::ToCp1252(LinhaConfig(QStringLiteral("001"), QStringLiteral("GRAVALOG"), QStringLiteral("SIM"))) + "\r\n");
    config.close();
    ASSERT_TRUE(QDir().mkpath(TempFile(QStringLiteral("SRV/LOG"))));
    QProcess p;
    p.setChildProcessModifier([] {
        // Ended with the test, whatever ends it.
        if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) ::_exit(127);
        std::signal(SIGXFSZ, SIG_DFL);
        const rlimit nada{0, 0};
        if (::setrlimit(RLIMIT_FSIZE, &nada) != 0) ::_exit(127);
    });
    const auto fim = MortoAoFim(p);
    ASSERT_NO_FATAL_FAILURE(Inicia(p, env));
    QStringList nomes;
    const bool chegou = TestUi::WaitFor([&] {
        nomes = tela.NomesDasJanelas();
        return nomes.contains(QStringLiteral("Erro")) || p.state() == QProcess::NotRunning;
    }, 120000);
    ASSERT_TRUE(chegou) << nomes.join(QLatin1Char('|')).toStdString() << "\n" << p.readAll().toStdString();
    ASSERT_EQ(p.state(), QProcess::Running) << "ended: " << (p.exitStatus() == QProcess::CrashExit ? "by a signal " : "with ")
                                            << p.exitCode() << "\n" << p.readAll().toStdString();
    // The log was made and nothing of it got past the limit.
    const QStringList logs = QDir(TempFile(QStringLiteral("SRV/LOG"))).entryList(QDir::Files);
    ASSERT_EQ(logs.size(), 1) << logs.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(QFileInfo(TempFile(QStringLiteral("SRV/LOG/")) + logs[0]).size(), 0);
    p.terminate();
    EXPECT_TRUE(p.waitForFinished(60000)) << "still up after TERM: " << p.readAll().toStdString();
}
