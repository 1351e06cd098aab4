// A balloon on a desktop without a notification area: it reaches the user through the desktop's
// notification service on a session bus of the test's own, or, where none answers, in the notice
// window; looking for the bus never starts one.
#include "AvisosDesktop.h"
#include "LinhaTest.h"
#include "Ui.Application.h"
#include "Ui.Tray.h"
#include "UiTest.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>
#include <pthread.h>

namespace {

// Forks of this process from the first use on: libdbus starts a bus by forking a launcher.
std::atomic<int> &Forks()
{
    static std::atomic<int> n{0};
    static const bool contando = [] { return pthread_atfork([] { ++Forks(); }, nullptr, nullptr) == 0; }();
    EXPECT_TRUE(contando);
    return n;
}

using TestUi::FechaJanelaAviso;
using TestUi::JanelaAviso;
using TestUi::JanelasAviso;

class AvisoSemBandeja : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FPasta.isValid());
        Forks();
        FDisponibilidade = Ui::SetTrayAvailability([] { return false; });
        Ui::SetApplicationTitle(QStringLiteral("Comunicação Interna Quva"));
        FechaJanelaAviso();
    }
    void TearDown() override
    {
        FechaJanelaAviso();
        Ui::SetApplicationTitle(QString());
        Ui::SetTrayAvailability(FDisponibilidade);
    }
    // The notice and the road it took; the forks meanwhile.
    std::optional<bool> Avisa(const QString &titulo, const QString &texto, int *forks = nullptr)
    {
        auto entregue = std::make_shared<std::optional<bool>>();
        const int antes = Forks();
        Ui::ShowDesktopNotice(titulo, texto, Ui::TBalloonIcon::Info, [entregue](bool b) { *entregue = b; });
        EXPECT_TRUE(TestUi::WaitFor([&] { return entregue->has_value(); }, 30000));
        if (forks)
            *forks = Forks() - antes;
        return *entregue;
    }
    QString Pasta() const { return FPasta.path(); }

private:
    QTemporaryDir FPasta;
    Ui::TTrayAvailability FDisponibilidade;
};

const QString Titulo = QStringLiteral("Correio Quva");
const QString Texto = QStringLiteral("Você possui novas mensagens no correio interno da Quva.");

// Each desktop a notice may meet: a service that takes it, else the window with its whole text.
TEST_F(AvisoSemBandeja, TheNoticeReachesTheUserOnEveryDesktop)
{
    enum class TEndereco { DoBarramento, Abstrato, Tcp, PastaDoUsuario, Nenhum, SemBarramento, IniciaUm };
    enum class TServico { Nenhum, Responde, Recusa };
    struct TCaso {
        const char *Descricao;
        bool Barramento;
        TEndereco Endereco;
        TServico Servico;
        bool PeloServico;
    };
    const TCaso casos[] = {
        {"a service answers on the bus the environment names", true, TEndereco::DoBarramento, TServico::Responde, true},
        {"a service answers on the user's bus in XDG_RUNTIME_DIR", true, TEndereco::PastaDoUsuario, TServico::Responde, true},
        {"a service answers on a bus at an abstract address", true, TEndereco::Abstrato, TServico::Responde, true},
        {"a service answers on a bus at a TCP address", true, TEndereco::Tcp, TServico::Responde, true},
        {"a bus where no service answers", true, TEndereco::DoBarramento, TServico::Nenhum, false},
        {"the service refuses the notice", true, TEndereco::DoBarramento, TServico::Recusa, false},
        {"an address where no bus is, as the test displays give", false, TEndereco::SemBarramento, TServico::Nenhum, false},
        {"no address and no bus in XDG_RUNTIME_DIR", false, TEndereco::Nenhum, TServico::Nenhum, false},
        {"an address that would start a bus", false, TEndereco::IniciaUm, TServico::Nenhum, false},
    };
    for (const TCaso &c : casos) TestLinha::Rodar(c.Descricao, [&] {
        FechaJanelaAviso();
        QTemporaryDir pasta(Pasta() + QStringLiteral("/bus-XXXXXX"));
        ASSERT_TRUE(pasta.isValid());
        std::optional<TestUi::TBarramentoSessao> barramento;
        if (c.Barramento) {
            barramento.emplace(pasta.path(), c.Endereco == TEndereco::Abstrato ? TestUi::TBarramentoSessao::TSocket::Abstrato
                                             : c.Endereco == TEndereco::Tcp    ? TestUi::TBarramentoSessao::TSocket::Tcp
                                                                               : TestUi::TBarramentoSessao::TSocket::Arquivo);
            ASSERT_FALSE(barramento->Endereco().isEmpty()) << barramento->Falha().toStdString();
        }
        std::optional<QByteArray> endereco;
        switch (c.Endereco) {
        case TEndereco::DoBarramento:
        case TEndereco::Abstrato:
        case TEndereco::Tcp: endereco = barramento->Endereco().toUtf8(); break;
        case TEndereco::SemBarramento: endereco = QByteArray("unix:path=/dev/null/no-session-bus"); break;
        case TEndereco::IniciaUm: endereco = QByteArray("autolaunch:"); break;
        case TEndereco::PastaDoUsuario:
        case TEndereco::Nenhum: break;
        }
        TestUi::TVariavelAmbiente variavel("DBUS_SESSION_BUS_ADDRESS", endereco);
        TestUi::TVariavelAmbiente runtime("XDG_RUNTIME_DIR", pasta.path().toUtf8());
        // libdbus starts a bus only for an X display: one is named (none serves it).
        TestUi::TVariavelAmbiente display("DISPLAY", QByteArray(":no-display"));
        std::optional<TestUi::TServicoNotificacoes> servico;
        if (c.Servico != TServico::Nenhum) {
            servico.emplace(barramento->Endereco(), c.Servico == TServico::Recusa ? TestUi::TServicoNotificacoes::TResposta::Recusa
                                                                                : TestUi::TServicoNotificacoes::TResposta::Responde);
            ASSERT_TRUE(servico->Valido());
        }

        int forks = -1;
        const std::optional<bool> entregue = Avisa(Titulo, Texto, &forks);
        ASSERT_TRUE(entregue.has_value());
        EXPECT_EQ(*entregue, c.PeloServico);
        EXPECT_EQ(forks, 0);
        if (servico) {
            ASSERT_EQ(servico->Recebidas().size(), 1u);
            const auto &n = servico->Recebidas()[0];
            EXPECT_EQ(n.Aplicativo, QStringLiteral("Comunicação Interna Quva"));
            EXPECT_EQ(n.Titulo, Titulo);
            EXPECT_EQ(n.Texto, Texto);
            EXPECT_EQ(n.Icone, QStringLiteral("dialog-information"));
            EXPECT_EQ(n.Substitui, 0u);
            EXPECT_TRUE(n.Acoes.isEmpty());
            EXPECT_EQ(n.Expira, -1);
        }
        QWidget *janela = JanelaAviso();
        if (c.PeloServico) {
            EXPECT_EQ(janela, nullptr);
            return;
        }
        ASSERT_NE(janela, nullptr);
        EXPECT_EQ(janela->windowTitle(), Titulo);
        auto *texto = janela->findChild<QLabel *>(QStringLiteral("lblAviso"));
        auto *ok = janela->findChild<QPushButton *>(QStringLiteral("btnOK"));
        ASSERT_NE(texto, nullptr);
        ASSERT_NE(ok, nullptr);
        EXPECT_EQ(texto->text(), Texto);
        EXPECT_EQ(ok->text(), QStringLiteral("OK"));
        // All of it readable: the text's lines whole, the button whole, the window on the screen.
        EXPECT_TRUE(texto->isVisible());
        EXPECT_GE(texto->height(), texto->heightForWidth(texto->width()));
        EXPECT_GE(texto->width(), texto->minimumSizeHint().width());
        EXPECT_GE(ok->width(), ok->sizeHint().width());
        EXPECT_GE(ok->height(), ok->sizeHint().height());
        EXPECT_TRUE(QGuiApplication::primaryScreen()->availableGeometry().contains(janela->frameGeometry()));
        // The button sends it away.
        ok->click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(JanelaAviso(), nullptr);
    });
}

// Notices that come while one is on the screen take its place: one window, the last text.
TEST_F(AvisoSemBandeja, ALaterNoticeTakesTheWindowsPlace)
{
    TestUi::TVariavelAmbiente variavel("DBUS_SESSION_BUS_ADDRESS", QByteArray("unix:path=/dev/null/no-session-bus"));
    ASSERT_EQ(Avisa(Titulo, Texto), std::optional<bool>(false));
    QPointer<QWidget> primeira = JanelaAviso();
    ASSERT_NE(primeira, nullptr);
    const QString longo = QStringLiteral("Você não possui novas mensagens. ").repeated(6).trimmed();
    ASSERT_EQ(Avisa(QStringLiteral("Aviso"), longo), std::optional<bool>(false));
    EXPECT_EQ(JanelasAviso(), 1);
    ASSERT_EQ(JanelaAviso(), primeira.data());
    EXPECT_EQ(primeira->windowTitle(), QStringLiteral("Aviso"));
    auto *texto = primeira->findChild<QLabel *>(QStringLiteral("lblAviso"));
    ASSERT_NE(texto, nullptr);
    EXPECT_EQ(texto->text(), longo);
    // A long text is wrapped, every line of it shown.
    EXPECT_LT(texto->width(), texto->fontMetrics().horizontalAdvance(longo));
    EXPECT_GE(texto->height(), texto->heightForWidth(texto->width()));
    EXPECT_TRUE(QGuiApplication::primaryScreen()->availableGeometry().contains(primeira->frameGeometry()));
}

// The system's notifier on a desktop without a notification area hands its balloons to the
// desktop's notices while its icon is "in the tray" (the owner's window away), as a tray shows them.
TEST_F(AvisoSemBandeja, TheSystemNotifierWithoutATrayTellsTheDesktop)
{
    TestUi::TBarramentoSessao barramento(Pasta());
    ASSERT_FALSE(barramento.Endereco().isEmpty()) << barramento.Falha().toStdString();
    TestUi::TVariavelAmbiente variavel("DBUS_SESSION_BUS_ADDRESS", barramento.Endereco().toUtf8());
    TestUi::TServicoNotificacoes servico(barramento.Endereco());
    ASSERT_TRUE(servico.Valido());
    auto bandeja = Ui::NewTrayNotifier();
    EXPECT_FALSE(bandeja->Available());
    // Told first while the window is on the screen: nothing goes out (it would come first).
    bandeja->ShowBalloon(QStringLiteral("Aviso"), QStringLiteral("Você não possui novas mensagens."), Ui::TBalloonIcon::Info);
    bandeja->SetVisible(true);
    bandeja->ShowBalloon(Titulo, Texto, Ui::TBalloonIcon::Warning);
    ASSERT_TRUE(TestUi::WaitFor([&] { return !servico.Recebidas().empty(); }, 30000));
    ASSERT_EQ(servico.Recebidas().size(), 1u);
    EXPECT_EQ(servico.Recebidas()[0].Titulo, Titulo);
    EXPECT_EQ(servico.Recebidas()[0].Texto, Texto);
    EXPECT_EQ(servico.Recebidas()[0].Icone, QStringLiteral("dialog-warning"));
    EXPECT_EQ(JanelaAviso(), nullptr);
}

// A bus that accepts the connection and never answers: the interface thread goes on meanwhile (an
// event of its own is handled while the bus still holds the connection unanswered), and the notice
// goes to the window once the wait is over.
TEST_F(AvisoSemBandeja, ABusThatNeverAnswersLeavesTheInterfaceThreadFree)
{
    TestUi::TBarramentoMudo mudo(Pasta() + QStringLiteral("/bus"), TestUi::TBarramentoMudo::TModo::Cala);
    ASSERT_TRUE(mudo.Valido());
    TestUi::TVariavelAmbiente variavel("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + Pasta() + QStringLiteral("/bus")).toUtf8());
    auto entregue = std::make_shared<std::optional<bool>>();
    Ui::ShowDesktopNotice(Titulo, Texto, Ui::TBalloonIcon::Info, [entregue](bool b) { *entregue = b; });
    ASSERT_TRUE(TestUi::WaitFor([&] { return mudo.Aceitas() >= 1; }, 30000));
    struct TVisto {
        int Abertas;
        bool Resolvido;
    };
    std::optional<TVisto> visto;
    QTimer::singleShot(0, [&] { visto = TVisto{mudo.Abertas(), entregue->has_value()}; });
    ASSERT_TRUE(TestUi::WaitFor([&] { return visto.has_value(); }, 120000));
    EXPECT_GE(visto->Abertas, 1);
    EXPECT_FALSE(visto->Resolvido);
    ASSERT_TRUE(TestUi::WaitFor([&] { return entregue->has_value(); }, 60000));
    EXPECT_EQ(*entregue, std::optional<bool>(false));
    QWidget *janela = JanelaAviso();
    ASSERT_NE(janela, nullptr);
    auto *texto = janela->findChild<QLabel *>(QStringLiteral("lblAviso"));
    ASSERT_NE(texto, nullptr);
    EXPECT_EQ(texto->text(), Texto);
}

// A notice whose bus failed leaves nothing behind: once a bus with a service is there at the same
// address, the next notice reaches the service.
TEST_F(AvisoSemBandeja, ABusThatFailedIsTriedAgainByTheNextNotice)
{
    enum class TFalha { Nada, Cala, Desliga };
    struct TCaso {
        const char *Descricao;
        TFalha Falha;
    };
    const TCaso casos[] = {
        {"nothing at the address", TFalha::Nada},
        {"a bus that never answers", TFalha::Cala},
        {"a bus that hangs up once it has let the program in", TFalha::Desliga},
    };
    for (const TCaso &c : casos) TestLinha::Rodar(c.Descricao, [&] {
        FechaJanelaAviso();
        QTemporaryDir pasta(Pasta() + QStringLiteral("/bus-XXXXXX"));
        ASSERT_TRUE(pasta.isValid());
        const QString socket = pasta.path() + QStringLiteral("/bus");
        TestUi::TVariavelAmbiente variavel("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + socket).toUtf8());
        {
            std::optional<TestUi::TBarramentoMudo> mudo;
            if (c.Falha != TFalha::Nada) {
                mudo.emplace(socket, c.Falha == TFalha::Cala ? TestUi::TBarramentoMudo::TModo::Cala
                                                             : TestUi::TBarramentoMudo::TModo::Desliga);
                ASSERT_TRUE(mudo->Valido());
            }
            ASSERT_EQ(Avisa(Titulo, Texto), std::optional<bool>(false));
            if (mudo) {
                EXPECT_GE(mudo->Aceitas(), 1);
            }
        }
        FechaJanelaAviso();
        TestUi::TBarramentoSessao barramento(pasta.path());
        ASSERT_FALSE(barramento.Endereco().isEmpty()) << barramento.Falha().toStdString();
        TestUi::TServicoNotificacoes servico(barramento.Endereco());
        ASSERT_TRUE(servico.Valido());
        EXPECT_EQ(Avisa(Titulo, Texto), std::optional<bool>(true));
        ASSERT_EQ(servico.Recebidas().size(), 1u);
        EXPECT_EQ(servico.Recebidas()[0].Texto, Texto);
        EXPECT_EQ(JanelaAviso(), nullptr);
    });
}

// A service that answers only after the wait: the notice window has the notice by then, and the
// service's popup is taken back as soon as its number is known: the user meets the notice once.
TEST_F(AvisoSemBandeja, AServiceThatAnswersAfterTheWaitShowsNothingBesideTheWindow)
{
    TestUi::TBarramentoSessao barramento(Pasta());
    ASSERT_FALSE(barramento.Endereco().isEmpty()) << barramento.Falha().toStdString();
    TestUi::TVariavelAmbiente variavel("DBUS_SESSION_BUS_ADDRESS", barramento.Endereco().toUtf8());
    TestUi::TServicoNotificacoes servico(barramento.Endereco(), TestUi::TServicoNotificacoes::TResposta::Atrasa);
    ASSERT_TRUE(servico.Valido());
    auto entregue = std::make_shared<std::vector<bool>>();
    Ui::ShowDesktopNotice(Titulo, Texto, Ui::TBalloonIcon::Info, [entregue](bool b) { entregue->push_back(b); });
    ASSERT_TRUE(TestUi::WaitFor([&] { return !entregue->empty(); }, 60000));
    EXPECT_EQ(*entregue, std::vector<bool>{false});
    ASSERT_NE(JanelaAviso(), nullptr);
    ASSERT_EQ(servico.Recebidas().size(), 1u);
    servico.RespondeAtrasadas();
    ASSERT_TRUE(TestUi::WaitFor([&] { return !servico.Fechadas().empty(); }, 30000));
    EXPECT_EQ(servico.Fechadas(), std::vector<uint>{1u});
    EXPECT_EQ(*entregue, std::vector<bool>{false});
    EXPECT_EQ(JanelasAviso(), 1);
}

// The notice window comes while the user types in another window: the keys go on there, and the
// notice stays up unread (typed into it, they pressed its button).
TEST_F(AvisoSemBandeja, TheNoticeWindowLeavesTheKeyboardWhereTheUserTypes)
{
    TestUi::TVariavelAmbiente variavel("DBUS_SESSION_BUS_ADDRESS", QByteArray("unix:path=/dev/null/no-session-bus"));
    QWidget formulario;
    auto *campo = new QLineEdit(&formulario);
    (new QVBoxLayout(&formulario))->addWidget(campo);
    formulario.show();
    formulario.activateWindow();
    campo->setFocus();
    ASSERT_TRUE(TestUi::WaitFor([&] { return QApplication::focusWidget() == campo; }));
    ASSERT_EQ(Avisa(Titulo, Texto), std::optional<bool>(false));
    QWidget *janela = JanelaAviso();
    ASSERT_NE(janela, nullptr);
    // What the window system is told: shown without taking the focus, and never taking it.
    EXPECT_TRUE(janela->testAttribute(Qt::WA_ShowWithoutActivating));
    ASSERT_NE(janela->windowHandle(), nullptr);
    EXPECT_TRUE(janela->windowHandle()->flags() & Qt::WindowDoesNotAcceptFocus);
    // Where a platform gives the new window the keyboard all the same, it goes back.
    EXPECT_TRUE(TestUi::WaitFor([&] { return QGuiApplication::focusWindow() == formulario.windowHandle(); }));
    for (const Qt::Key tecla : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter, Qt::Key_O, Qt::Key_K}) {
        QWindow *foco = QGuiApplication::focusWindow();
        ASSERT_NE(foco, nullptr);
        QTest::keyClick(foco, tecla);
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(campo->text(), QStringLiteral(" ok"));
    ASSERT_EQ(JanelaAviso(), janela);
    auto *texto = janela->findChild<QLabel *>(QStringLiteral("lblAviso"));
    ASSERT_NE(texto, nullptr);
    EXPECT_EQ(texto->text(), Texto);
}

// A click on the notice: the service's default action, or the window outside its button (which only
// sends the notice away) is the notice's click, once.
TEST_F(AvisoSemBandeja, AClickOnTheNoticeIsTold)
{
    enum class TOnde { Servico, Janela, BotaoOK };
    struct TCaso {
        const char *Descricao;
        TOnde Onde;
        int Cliques;
    };
    const TCaso casos[] = {
        {"the service's popup", TOnde::Servico, 1},
        {"the notice window", TOnde::Janela, 1},
        {"the notice window's button", TOnde::BotaoOK, 0},
    };
    for (const TCaso &c : casos) TestLinha::Rodar(c.Descricao, [&] {
        FechaJanelaAviso();
        QTemporaryDir pasta(Pasta() + QStringLiteral("/bus-XXXXXX"));
        ASSERT_TRUE(pasta.isValid());
        std::optional<TestUi::TBarramentoSessao> barramento;
        std::optional<TestUi::TServicoNotificacoes> servico;
        QByteArray endereco("unix:path=/dev/null/no-session-bus");
        if (c.Onde == TOnde::Servico) {
            barramento.emplace(pasta.path());
            ASSERT_FALSE(barramento->Endereco().isEmpty()) << barramento->Falha().toStdString();
            endereco = barramento->Endereco().toUtf8();
            servico.emplace(barramento->Endereco());
            ASSERT_TRUE(servico->Valido());
        }
        TestUi::TVariavelAmbiente variavel("DBUS_SESSION_BUS_ADDRESS", endereco);
        auto entregue = std::make_shared<std::optional<bool>>();
        int cliques = 0;
        Ui::ShowDesktopNotice(Titulo, Texto, Ui::TBalloonIcon::Info, [entregue](bool b) { *entregue = b; }, [&cliques] { ++cliques; });
        ASSERT_TRUE(TestUi::WaitFor([&] { return entregue->has_value(); }, 30000));
        ASSERT_EQ(**entregue, c.Onde == TOnde::Servico);
        if (servico) {
            ASSERT_EQ(servico->Recebidas().size(), 1u);
            EXPECT_EQ(servico->Recebidas()[0].Acoes, (QStringList{QStringLiteral("default"), QStringLiteral("Abrir")}));
            ASSERT_TRUE(servico->Clica(1));
            ASSERT_TRUE(TestUi::WaitFor([&] { return cliques > 0; }, 30000));
            ASSERT_TRUE(servico->Clica(1));  // a second signal for the same notice
            // A later notice clicked: its click comes after that signal, on the same road, so once it
            // is told the second signal has been taken in.
            auto segundaEntregue = std::make_shared<std::optional<bool>>();
            int segundaCliques = 0;
            Ui::ShowDesktopNotice(Titulo, Texto, Ui::TBalloonIcon::Info, [segundaEntregue](bool b) { *segundaEntregue = b; },
                                  [&segundaCliques] { ++segundaCliques; });
            ASSERT_TRUE(TestUi::WaitFor([&] { return segundaEntregue->has_value(); }, 30000));
            ASSERT_EQ(*segundaEntregue, std::optional<bool>(true));
            ASSERT_EQ(servico->Recebidas().size(), 2u);
            ASSERT_TRUE(servico->Clica(2));
            ASSERT_TRUE(TestUi::WaitFor([&] { return segundaCliques > 0; }, 30000));
            EXPECT_EQ(segundaCliques, 1);
        } else {
            QWidget *janela = JanelaAviso();
            ASSERT_NE(janela, nullptr);
            if (c.Onde == TOnde::Janela)
                QTest::mouseClick(janela->findChild<QLabel *>(QStringLiteral("lblAviso")), Qt::LeftButton);
            else
                QTest::mouseClick(janela->findChild<QPushButton *>(QStringLiteral("btnOK")), Qt::LeftButton);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_EQ(JanelaAviso(), nullptr);
            // Whatever the click left queued runs before a call queued after it.
            bool fim = false;
            QMetaObject::invokeMethod(qApp, [&fim] { fim = true; }, Qt::QueuedConnection);
            ASSERT_TRUE(TestUi::WaitFor([&] { return fim; }, 30000));
        }
        EXPECT_EQ(cliques, c.Cliques);
    });
}

}  // namespace
