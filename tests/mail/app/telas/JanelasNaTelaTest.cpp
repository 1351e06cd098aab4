// Every window a user of the mail program opens, on the small screens people use at 125-200 %, each
// under openbox: the frame on the screen, every button on it, apart, and taking the press where it
// shows.
#include "CorreioAppFixture.h"

#include "JanelasNaTela.h"
#include "LinhaTest.h"
#include "TelaTeste.h"
#include "TelaVirtual.h"
#include "UAutSenha.h"
#include "UCORREIO.h"
#include "UCORREIOLOC.h"
#include "UCORREIOVER.h"
#include "UHistoricoSQL.h"
#include "UPROGRESSO.h"
#include "UUSRLOC.h"
#include "Ui.Tray.h"
#include "USplash.h"
#include "U_FUNCOES.Gerais.h"
#include "U_MENU.h"
#include "U_MENU.h"
#include "U_MSG.h"
#include "U_REL.h"
#include "uCalendario.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QScopeGuard>
#include <QWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <QTest>
#include <QtMath>
#include <functional>
#include <memory>
#include <optional>
#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

class JanelasNaTelaTest : public CorreioAppTest {};

// Run by the test below on each screen and scale.
TEST_F(JanelasNaTelaTest, OnTheScreenGiven)
{
    if (!qEnvironmentVariableIsSet("TV_TESTE_DISPLAY")) GTEST_SKIP() << "only on the screens of EveryWindowFitsTheScreensPeopleUse";
    Principal({QStringLiteral("INSERT INTO PRM (EMPCODIGO, GRUNOME, FORMULARIO, TIPOACESSO) VALUES (1, 'G1', 'FCORREIO', 'TOTAL')")});
    Semeia(QStringLiteral("Reunião"), QStringLiteral("Amanhã às 9h na sala 2."));
    // The splash's picture as the program's folder holds it, and a day's SQL log of many lines.
    QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());
    QImage figura(1600, 1200, QImage::Format_RGB32);
    figura.fill(Qt::darkBlue);
    ASSERT_TRUE(figura.save(pasta.filePath(QStringLiteral("imgSplash.png")), "PNG"));
    QFile log(pasta.filePath(QStringLiteral("LOGSQL.TXT")));
    ASSERT_TRUE(log.open(QIODevice::WriteOnly));
    for (int i = 0; i < 300; ++i)
        log.write(QStringLiteral("UPDATE CORREIO SET IDLIDA = 'LIDA', DATAHORALEITURA = CURRENT_TIMESTAMP WHERE CONTROLE = %1\r\n")
                      .arg(i)
                      .toLatin1());
    log.close();
    const std::vector<std::pair<QString, std::function<std::unique_ptr<QWidget>()>>> janelas = {
        {QStringLiteral("leitor"),
         [&] {
             auto f = std::make_unique<TFCORREIOVER>();
             Carrega(*f, QStringLiteral("1 = 1"));
             return f;
         }},
        {QStringLiteral("correio"), [] { return std::make_unique<TFCORREIO>(); }},
        {QStringLiteral("pesquisa"), [] { return std::make_unique<TFCORREIOLOC>(); }},
        {QStringLiteral("usuarios"), [] { return std::make_unique<TFUSRLOC>(); }},
        {QStringLiteral("autorizacao"), [] { return std::make_unique<TFAutSenha>(); }},
        {QStringLiteral("relatorio"), [] { return std::make_unique<TF_REL>(); }},
        {QStringLiteral("impressao"), [] { return std::make_unique<TOpcoesImpressao>(QStringLiteral("correio.pdf")); }},
        {QStringLiteral("mensagem"), [] { return std::make_unique<TF_MSG>(); }},
        {QStringLiteral("progresso"), [] { return std::make_unique<TFPROGRESSO>(); }},
        {QStringLiteral("calendario"), [] { return std::make_unique<TFormCalendario>(); }},
        {QStringLiteral("splash"),
         [&] {
             auto f = std::make_unique<TFSplash>();
             f->FormCreate(pasta.path());
             f->DefineStatus(QStringLiteral("Verificando gatilhos VDP_ACUMULA_QTDE_PERDIDA..."));
             return f;
         }},
        {QStringLiteral("historico-sql"),
         [&] {
             return std::make_unique<TF_ARQUIVOSForm>([&] { return log.fileName(); }, [](const QString &, const QString &) {});
         }},
        // Last: the start-up of the main window sets up the program for the rest of the run. It comes
        // to the screen as a click on its tray icon brings it, with the mail waiting.
        {QStringLiteral("bandeja"),
         [&] {
             auto f = std::make_unique<TF_MENU>();
             f->Encerra = [] {};
             f->TimerInicialTimer();
             Carrega(*f->Leitor(), QStringLiteral("PARAUSRNOME = 'ANA'"));
             f->TrayIcon1Click();
             return f;
         }},
    };
    for (const auto &[nome, criar] : janelas) TestLinha::Rodar(nome.toStdString(), [&] {
        std::unique_ptr<QWidget> j = criar();
        TelaTeste::Conferir(*j, nome);
        // The reader's foot, by itself or in the window the tray brings up, in sight with no scroll.
        TFCORREIOVER *leitor = qobject_cast<TFCORREIOVER *>(j.get());
        if (auto *f = qobject_cast<TF_MENU *>(j.get())) leitor = f->Leitor();
        if (leitor) {
            for (QPushButton *b : {leitor->BOTAOCIENTE, leitor->BOTAODEPOIS, leitor->BOTAORESPONDER, leitor->BOTAOENCAMINHAR}) {
                EXPECT_TRUE(TelaTeste::Inteiro(*b)) << b->objectName().toStdString();
            }
        }
        j->close();
    });
}

TEST(JanelasNaTela, EveryWindowFitsTheScreensPeopleUse)
{
    TelaTeste::NasTelasComGerenciador(QStringLiteral("JanelasNaTelaTest.OnTheScreenGiven"));
}

// Counts the times a window is shown.
class TMostrada : public QObject {
public:
    explicit TMostrada(QWidget &w) : FJanela(w) { w.installEventFilter(this); }
    ~TMostrada() override { FJanela.removeEventFilter(this); }
    int Vezes = 0;

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Show) ++Vezes;
        return false;
    }

private:
    QWidget &FJanela;
};

// The window's top left corner on the screen in the screen's own pixels, as the X server holds it.
std::optional<QPoint> OrigemNaTela(const QWidget &w)
{
    QProcess p;
    p.start(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(w.winId())});
    if (!p.waitForFinished(10000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) return std::nullopt;
    std::optional<int> x, y;
    for (const QByteArray &linha : p.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> partes = linha.trimmed().split(':');
        if (partes.size() != 2) continue;
        bool ok = false;
        const int n = partes[1].trimmed().toInt(&ok);
        if (!ok) continue;
        if (partes[0] == "Absolute upper-left X") x = n;
        if (partes[0] == "Absolute upper-left Y") y = n;
    }
    if (!x || !y) return std::nullopt;
    return QPoint(*x, *y);
}

// A real click of the pointer on the program's icon, once the panel took it in (it then sits there,
// beside the area the windows have). The panel may still move its icons as it fits itself to them: a
// click that went by it is made again where it sits now. Taken: the icon says so, or `veio` tells
// the window it brings came up (the icon may be gone then).
void ClicarNoIcone(TF_MENU &f, const std::function<bool()> &veio)
{
    QSystemTrayIcon *icone = f.TrayIcon1->SystemIcon();
    ASSERT_NE(icone, nullptr);
    bool tomou = false;
    const auto ligacao = QObject::connect(icone, &QSystemTrayIcon::activated, [&] { tomou = true; });
    const auto desliga = qScopeGuard([&] { QObject::disconnect(ligacao); });
    const qreal dpr = f.screen()->devicePixelRatio();
    for (int vez = 0; vez < 5 && !tomou; ++vez) {
        QRect onde;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                onde = icone->geometry();
                return icone->isVisible() && !onde.isEmpty() && !f.screen()->availableGeometry().contains(onde.center());
            },
            20000))
            << "the icon is not in the notification area";
        ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QStringLiteral("--sync"),
                                                                QString::number(qRound(onde.center().x() * dpr)),
                                                                QString::number(qRound(onde.center().y() * dpr)),
                                                                QStringLiteral("click"), QStringLiteral("1"),
                                                                // away, so that the next click's move is one
                                                                QStringLiteral("mousemove"), QStringLiteral("--sync"),
                                                                QStringLiteral("1"), QStringLiteral("1")}),
                  0);
        if (QTest::qWaitFor([&] { return tomou || veio(); }, 5000)) break;
    }
    ASSERT_TRUE(tomou || veio()) << "the icon never took a click";
}

// Run by the test below on a screen with openbox: the main window sent into the notification area
// each way it goes there, then brought back as a click on the icon brings it.
TEST_F(JanelasNaTelaTest, TheTrayGiven)
{
    if (!qEnvironmentVariableIsSet("TV_TESTE_DISPLAY")) GTEST_SKIP() << "only on the screens of AWindowTheTrayBringsBackStaysOnTheScreen";
    Semeia(QStringLiteral("Reunião"), QStringLiteral("Amanhã às 9h na sala 2."));
    const auto antes = DefineListaProcessos(
        [] { return std::vector<TProcessoSistema>{{QStringLiteral("/opt/erp/ERP.exe"), QStringLiteral("ERP.exe"), static_cast<qint64>(::getuid())}}; });
    const auto repoe = qScopeGuard([&] { DefineListaProcessos(antes); });
    // The system's icon, in the display's own notification area.
    Ui::SetTrayFactory({});
    ASSERT_TRUE(QTest::qWaitFor([] { return QSystemTrayIcon::isSystemTrayAvailable(); }, 20000)) << "no notification area on the display";
    const auto voltou = [&](TF_MENU &f, const std::string &como) {
        SCOPED_TRACE(como);
        ASSERT_FALSE(f.isVisible()) << "not in the notification area";
        ASSERT_TRUE(f.TrayIcon1->Visible());
        TMostrada mostrada(f);
        ClicarNoIcone(f, [&] { return mostrada.Vezes > 0; });
        if (::testing::Test::HasFatalFailure()) return;
        // The click reaches the program once the press is let go.
        ASSERT_TRUE(QTest::qWaitFor([&] { return f.isVisible(); }, 20000)) << "the click did not bring the window up";
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&f, 20000)) << "the window did not reach the screen";
        // Up, the window is given the focus: it is the user's now, and whatever the window manager still
        // does with it comes before a window shown later is framed.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&f, 20000)) << "the window did not get the focus";
        QRect sonda;
        ASSERT_TRUE(TelaTeste::GerenciadorEmDia(&sonda)) << "openbox did not frame a window shown after it";
        EXPECT_TRUE(f.isVisible()) << "hidden again";
        EXPECT_FALSE(f.isMinimized()) << "minimised again by the window manager";
        EXPECT_FALSE(f.TrayIcon1->Visible());
        // And what the screen shows there is the window, once it has painted what the fit to its frame
        // changed.
        QScreen *tela = f.screen();
        QImage naTela, propria;
        qint64 iguais = 0, contados = 0;
        const auto confere = [&] {
            // Compared in the screen's own pixels, the window where the window system holds it: a frame
            // of an odd number of them at a scale of 2 puts it half a pixel of Qt's off the place Qt
            // tells.
            const std::optional<QPoint> origem = OrigemNaTela(f);
            if (!origem) return false;
            const qreal dpr = tela->devicePixelRatio();
            const QImage tudo = tela->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
            const QImage janela = f.grab().toImage().convertToFormat(QImage::Format_RGB32);
            const QRect livre = tela->availableGeometry();
            // The free area's pixels, none of the panel's; the probe's, each it may have touched.
            const QRect livreNativo(QPoint(qCeil(livre.left() * dpr), qCeil(livre.top() * dpr)),
                                    QPoint(qFloor((livre.right() + 1) * dpr) - 1, qFloor((livre.bottom() + 1) * dpr) - 1));
            const QRect semSonda(QPoint(qFloor(sonda.left() * dpr), qFloor(sonda.top() * dpr)),
                                 QPoint(qCeil((sonda.right() + 1) * dpr), qCeil((sonda.bottom() + 1) * dpr)));
            const QRect area = QRect(*origem, janela.size()) & livreNativo & tudo.rect();
            if (area.isEmpty()) return false;
            naTela = tudo.copy(area);
            propria = janela.copy(area.translated(-*origem));
            iguais = contados = 0;
            for (int y = area.top(); y <= area.bottom(); ++y)
                for (int x = area.left(); x <= area.right(); ++x)
                    if (!semSonda.contains(x, y)) {
                        ++contados;
                        iguais += tudo.pixel(x, y) == janela.pixel(x - origem->x(), y - origem->y());
                    }
            return iguais * 10 > contados * 9;
        };
        const bool mostra = QTest::qWaitFor(confere, 10000);
        EXPECT_TRUE(mostra) << iguais << " of " << contados << " pixels on the screen are the window's";
        if (const QByteArray pasta = qgetenv("TV_TESTE_FOTOS"); !mostra && !pasta.isEmpty()) {
            QDir().mkpath(QString::fromLocal8Bit(pasta));
            naTela.save(QStringLiteral("%1/bandeja-%2-tela.png").arg(QString::fromLocal8Bit(pasta), QString::fromStdString(como)));
            propria.save(QStringLiteral("%1/bandeja-%2-janela.png").arg(QString::fromLocal8Bit(pasta), QString::fromStdString(como)));
        }
    };
    for (int volta = 0; volta < 8; ++volta) {
        SCOPED_TRACE("round " + std::to_string(volta));
        // Shown first, as the program shows it, or never shown: either way the start sends it away.
        TF_MENU f;
        f.Encerra = [] {};
        if (volta % 2) {
            f.show();
            QApplication::processEvents();
        }
        f.TimerInicialTimer();
        Carrega(*f.Leitor(), QStringLiteral("PARAUSRNOME = 'ANA'"));
        voltou(f, "at the start");
        // Closed while the user's ERP runs.
        EXPECT_FALSE(f.close());
        voltou(f, "closed beside the ERP");
        // Minimised from its title bar, as the window manager does it.
        ASSERT_TRUE(QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("windowminimize"), QString::number(f.winId())}) == 0);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !f.isVisible(); }, 20000)) << "minimised, it did not go into the notification area";
        voltou(f, "minimised by the window manager");
        f.hide();
    }
}

// Run by the test below on a screen with openbox: the reader of a telephone note comes up by itself as
// the note comes; minimised from its title bar, a click on the icon brings it back, each time.
TEST_F(JanelasNaTelaTest, TheReaderShownByItselfGiven)
{
    if (!qEnvironmentVariableIsSet("TV_TESTE_DISPLAY")) GTEST_SKIP() << "only on the screens of AWindowTheTrayBringsBackStaysOnTheScreen";
    TMensagemTeste nota;
    nota.Prioridade = QStringLiteral("TELEFONE");
    nota.Titulo = QStringLiteral("Ligar para o cliente");
    Semeia(nota);
    Ui::SetTrayFactory({});
    ASSERT_TRUE(QTest::qWaitFor([] { return QSystemTrayIcon::isSystemTrayAvailable(); }, 20000)) << "no notification area on the display";
    TF_MENU f;
    f.Encerra = [] {};
    f.TimerInicialTimer();
    ASSERT_FALSE(f.isVisible());
    ASSERT_TRUE(f.TrayIcon1->Visible());
    // The telephone poll's timer brings the reader, modal: the rounds run inside its loop, from a
    // timer that looks for it.
    constexpr int Voltas = 10;
    int voltas = 0;
    bool visto = false;
    QTimer procura;
    procura.setInterval(50);
    QObject::connect(&procura, &QTimer::timeout, [&] {
        TFCORREIOVER *leitor = f.LeitorTelefone();
        if (!leitor || !leitor->isVisible()) return;
        procura.stop();
        visto = true;
        const auto fecha = qScopeGuard([&] { leitor->reject(); });
        ASSERT_TRUE(QTest::qWaitForWindowExposed(leitor, 20000));
        // The new-mail poll finds the note as well and tells it in a balloon by the icon: a press on
        // the icon is then the balloon's click too.
        f.timerCorreioGeralTimer();
        for (int volta = 0; volta < Voltas; ++volta) {
            SCOPED_TRACE("round " + std::to_string(volta));
            ASSERT_TRUE(QTest::qWaitForWindowExposed(leitor, 20000)) << "the reader is not on the screen";
            ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("windowminimize"), QString::number(leitor->winId())}), 0);
            ASSERT_TRUE(QTest::qWaitFor([&] { return leitor->isMinimized() || !leitor->isVisible(); }, 20000)) << "not minimised";
            ASSERT_TRUE(f.TrayIcon1->Visible()) << "no icon to click";
            const auto voltou = [&] { return leitor->isVisible() && !leitor->isMinimized() && leitor->windowHandle()->isExposed(); };
            ClicarNoIcone(f, voltou);
            if (HasFatalFailure()) return;
            ASSERT_TRUE(QTest::qWaitFor(voltou, 20000)) << "the click did not bring the reader back";
            // Back, it is the user's: the focus is its.
            EXPECT_TRUE(QTest::qWaitForWindowActive(leitor, 20000)) << "the reader did not get the focus";
            EXPECT_EQ(f.LeitorTelefone(), leitor);
            ++voltas;
        }
    });
    procura.start();
    f.timerCorreioLigacao->setInterval(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return visto && !f.LeitorTelefone(); }, 600000)) << "the reader never came, or never went";
    EXPECT_EQ(voltas, Voltas);
    f.hide();
}

TEST(JanelasNaTela, AWindowTheTrayBringsBackStaysOnTheScreen)
{
    for (const char *tamanho : {"1366x768", "1920x1080"}) {
        TestUi::TTelaVirtual tela(QString::fromLatin1(tamanho), true);
        if (!tela.Valida()) {
            ADD_FAILURE() << "no X display of " << tamanho << " with openbox on it";
            continue;
        }
        TestLinha::Rodar(tamanho, [&] {
            // A notification area on the display, in a panel the windows keep clear of, as a desktop's
            // holds one; it ends with the test.
            QProcess painel;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            tela.NoAmbiente(env);
            painel.setProcessEnvironment(env);
            painel.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
            painel.start(QStringLiteral("trayer"), {QStringLiteral("--edge"), QStringLiteral("bottom"), QStringLiteral("--align"),
                                                    QStringLiteral("right"), QStringLiteral("--widthtype"), QStringLiteral("request"),
                                                    QStringLiteral("--height"), QStringLiteral("32"), QStringLiteral("--SetDockType"),
                                                    QStringLiteral("true"), QStringLiteral("--SetPartialStrut"), QStringLiteral("true")});
            ASSERT_TRUE(painel.waitForStarted()) << "trayer did not start";
            const auto fim = qScopeGuard([&] {
                painel.kill();
                painel.waitForFinished();
            });
            for (const char *escala : {"1.25", "2"}) {
                SCOPED_TRACE(escala);
                const TelaTeste::TResultado r = TelaTeste::Rodar(QStringLiteral("JanelasNaTelaTest.TheTrayGiven"), tela.Display(), QString::fromLatin1(escala));
                EXPECT_TRUE(r.Passou) << r.Saida.toStdString();
            }
            for (const char *escala : {"1", "1.5", "2"}) {
                SCOPED_TRACE(std::string("the reader shown by itself at ") + escala);
                const TelaTeste::TResultado r =
                    TelaTeste::Rodar(QStringLiteral("JanelasNaTelaTest.TheReaderShownByItselfGiven"), tela.Display(), QString::fromLatin1(escala));
                EXPECT_TRUE(r.Passou) << r.Saida.toStdString();
            }
        });
    }
}
