// The main window's start-up against the loopback backend: the gates in their order, each refusal
// ending the program, and what the start-up leaves in the window.
#include "MenuFixture.h"

#include "Tarvondo.ValidacaoEmailUsuario.View.h"
#include "Tarvondo.VerificacaoBanco.View.h"
#include "UTermoUso.h"

#include "Ui.Application.h"
#include "Ui.LinhaStatus.h"
#include "LinhaTest.h"

#include <QCheckBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <algorithm>

namespace {
std::vector<std::string> Pedidos(const std::vector<HttpRecordedRequest> &r)
{
    std::vector<std::string> c;
    // The public IP service is asked along the way; the backend's own calls are what matter here.
    for (const HttpRecordedRequest &q : r)
        if (q.Path != "/json") c.push_back(q.Method + " " + q.Path);
    return c;
}
}  // namespace

TEST_F(MenuTest, AValidatedUserGetsTheMainWindowAfterTheLogin)
{
    FNovaVersao = true;
    TestUi::TModalScript janelas;  // none expected
    TF_MENU &m = Iniciado();

    EXPECT_EQ(FLogins, 1);
    EXPECT_EQ(FEncerrou, 0);
    EXPECT_EQ(Pedidos(FBackend.Peer().Requests()),
              (std::vector<std::string>{"POST /auth/login", "GET /tarvondo/identificarUsuario", "GET /tarvondo/registrarAcesso",
                                        "GET /tarvondo/termosDeUso/hashMD5"}));
    EXPECT_EQ(m.vUser->text(), QStringLiteral("ana@loja.com.br"));
    EXPECT_EQ(m.vNome->text(), QStringLiteral("Ana"));
    EXPECT_EQ(m.vNomeEmpresa(), QStringLiteral("Auto Peças Ltda"));
    EXPECT_EQ(m.EditDataIni->Date(), Dia(12) - 30);
    EXPECT_EQ(m.EditDataFin->Date(), Dia(12));
    // Working folders below the working folder, each ending in the separator.
    const QString base = TempFile(QStringLiteral("trabalho"));
    EXPECT_EQ(m.WPATHEXE(), base + QLatin1Char('/'));
    for (const auto &[pasta, nome] : std::vector<std::pair<QString, const char *>>{
             {m.WPATHFOTOS(), "FOTOS"}, {m.WPATHPROM(), "PROMOCAO"}, {m.WPATHRETORNOS(), "RETORNOS"}, {m.WPATHENVIADOS(), "ENVIADOS"}}) {
        EXPECT_EQ(pasta, base + QLatin1Char('/') + QLatin1String(nome) + QLatin1Char('/'));
        EXPECT_TRUE(QDir(pasta).exists()) << nome;
    }
    // Tabs hidden; the products page active, its shape coloured.
    EXPECT_FALSE(m.PageControl1->tabBar()->isVisible());
    EXPECT_TRUE(TestUi::SameColor(TestUi::PixelAt(*m.ShapeProduto, {2, 2}), QColor(237, 44, 58)));
    EXPECT_TRUE(TestUi::SameColor(TestUi::PixelAt(*m.ShapePedido, {2, 2}), QColor(255, 255, 255)));
    // A seller sees the customers icon; the update check's answer shows its panel.
    EXPECT_TRUE(m.painelImagemCliente->isVisible());
    EXPECT_TRUE(TestUi::WaitFor([&] { return m.painelNovaVersao->isVisible(); }));
    // The connection light from the probe's 120 ms.
    EXPECT_EQ(FSondagens, 1);
    EXPECT_TRUE(TestUi::SameColor(TestUi::PixelAt(*m.PanelStatusInternet, {3, 3}), QColor(0, 128, 0)));
    EXPECT_EQ(m.labelDataUltimaAtualizacao->text(), QStringLiteral("Última atualização de dados em: Nenhuma atualização"));
}

// Each refusal ends the program: nothing after it runs.
TEST_F(MenuTest, EachGateThatRefusesEndsTheProgram)
{
    struct Caso {
        const char *Nome;
        std::function<void()> Preparar;
        std::function<void(TestUi::TModalScript &)> Janelas;
        int Logins;
    };
    const std::vector<Caso> casos = {
        {"broken local file", [this] { WriteFile(QStringLiteral("tarvondo.dat"), QByteArray(4096, 'x')); }, {}, 0},
        {"login refused (wrong password)",
         [this] {
             UsuarioComTermosAceitos();
             FUsuario.Senha = "errada";
         },
         {}, 1},
        {"e-mail not validated",
         [this] {
             FUsuario.Validado = false;
             UsuarioComTermosAceitos();
         },
         [](TestUi::TModalScript &s) { s.On<TFormValidacaoEmailUsuario>([](TFormValidacaoEmailUsuario &f) { f.accept(); }); },
         1},
        {"terms refused", [this] { FBackend.AddUsuario(FUsuario); },
         [](TestUi::TModalScript &s) { s.On<TFormTermoUso>([](TFormTermoUso &f) { f.reject(); }); }, 1},
    };
    for (const Caso &c : casos) TestLinha::Rodar(c.Nome, [&] {
        FMenu.reset();
        FSessao.reset();
        QFile::remove(TempFile(QStringLiteral("tarvondo.dat")));
        CriarBanco();
        FUsuario = BackendPeer::Vendedor();
        FEncerrou = FLogins = FSondagens = 0;
        FMsg->Clear();
        c.Preparar();
        TestUi::TModalScript janelas;
        if (c.Janelas) c.Janelas(janelas);
        TF_MENU &m = Criar();
        EXPECT_FALSE(m.FormShow());
        EXPECT_EQ(FEncerrou, 1);
        EXPECT_EQ(FLogins, c.Logins);
        EXPECT_EQ(FSondagens, 0) << "nothing after the gate ran";
        EXPECT_FALSE(m.TimerAtualizarNaAbertura->isActive());
    });
    ASSERT_EQ(FMsg->Count(), 0) << "only the database failure speaks, in its own case";
}

TEST_F(MenuTest, ABrokenLocalFileSaysWhy)
{
    WriteFile(QStringLiteral("tarvondo.dat"), QByteArray(4096, 'x'));
    TF_MENU &m = Criar();
    EXPECT_FALSE(m.FormShow());
    // The check takes events: what a window of an earlier test left pending may speak meanwhile.
    std::vector<Ui::TMessage> falhas;
    for (const Ui::TMessage &t : FMsg->Shown())
        if (t.Text.startsWith(QStringLiteral("Falha ao acessar"))) falhas.push_back(t);
    ASSERT_EQ(falhas.size(), 1u);
    const Ui::TMessage &msg = falhas[0];
    EXPECT_EQ(msg.Type, Ui::mtError);
    EXPECT_EQ(msg.Caption, QStringLiteral("Tarvondo"));
    EXPECT_TRUE(msg.Text.startsWith(QStringLiteral("Falha ao acessar bando de dados. \r\n"))) << S(msg.Text);
    EXPECT_GT(msg.Text.size(), 40);
    EXPECT_EQ(FEncerrou, 1);
}

namespace {
// Sees every event of the application (a window of the start-up showing, say) until it goes.
class TFiltroApp : public QObject {
public:
    explicit TFiltroApp(std::function<void(QObject *, QEvent *)> ver) : FVer(std::move(ver)) { qApp->installEventFilter(this); }

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        FVer(o, e);
        return false;
    }

private:
    std::function<void(QObject *, QEvent *)> FVer;
};

bool EhJanelaDeVerificacao(QObject *o, QEvent *e)
{
    return e->type() == QEvent::Show && o->isWidgetType() && o->objectName() == QStringLiteral("FormVerificacaoBanco");
}
}  // namespace

// Shown, the window paints first; the check of the local file then runs under a window of its own
// whose status line is painted with each thing checked, and is gone when the login comes.
TEST_F(MenuTest, TheWindowIsPaintedBeforeTheCheckWhoseStatusLineMovesWhileItRuns)
{
    UsuarioComTermosAceitos();
    // Downloaded today: the opening timer starts no download window over the test.
    Exec({QStringLiteral("UPDATE PAR SET ULT_ATU = '2026-12-12 09:00:00'")});
    int pinturasDoCabecalho = 0, pinturasAoVerificar = -1;
    bool modal = false, conectadoAoVerificar = true, verificacaoNoLogin = true;
    QStringList pintados;
    QString ultimoDefinido;
    QPointer<QWidget> verificacao;
    QPointer<QObject> linha;
    TDependenciasMenu d = Dependencias();
    d.Login = [login = d.Login, &verificacao, &verificacaoNoLogin](TDadosSessao &s) {
        verificacaoNoLogin = verificacao && verificacao->isVisible();
        return login(s);
    };
    TF_MENU &m = Criar(std::move(d));
    TFiltroApp filtro([&](QObject *o, QEvent *e) {
        if (e->type() == QEvent::Paint && o->objectName() == QStringLiteral("painelCabecalho")) ++pinturasDoCabecalho;
        if (e->type() == QEvent::Paint && linha && o == linha.data()) {
            const QString t = static_cast<Ui::TLinhaStatus *>(o)->Texto();
            if (pintados.isEmpty() || pintados.back() != t) pintados << t;
            if (pintados.size() == 1) modal = QApplication::activeModalWidget() == verificacao;
        }
        // The last text the check set, as its window goes.
        if (e->type() == QEvent::Hide && verificacao && o == verificacao.data())
            ultimoDefinido = static_cast<TFormVerificacaoBanco *>(o)->Status();
        if (!EhJanelaDeVerificacao(o, e)) return;
        verificacao = static_cast<QWidget *>(o);
        pinturasAoVerificar = pinturasDoCabecalho;
        conectadoAoVerificar = m.Sessao().RepositorioLocal()->IsConnected();
        // Every status painted as it comes, not only a few dozen a second, so that each one is seen.
        auto *barra = verificacao->findChild<Ui::TLinhaStatus *>(QStringLiteral("StatusBar1"));
        barra->DefinirIntervaloEventos(0);
        linha = barra;
    });
    m.show();
    ASSERT_TRUE(TestUi::WaitFor([&] { return m.ListasCarregadas(); }, 120000));

    EXPECT_GT(pinturasAoVerificar, 0) << "the main window was painted before the check began";
    EXPECT_FALSE(conectadoAoVerificar) << "nor was the local file opened";
    EXPECT_TRUE(modal) << "the main window takes no input during the check";
    // The line moves: the opening, then what the check goes through, each text painted as it comes
    // (tables, field sizes and indexes, whichever the schema holds), up to the last one set.
    ASSERT_GE(pintados.size(), 100);
    EXPECT_EQ(pintados.front(), QStringLiteral("Abrindo o banco de dados local..."));
    for (const QString &t : pintados.mid(1))
        EXPECT_TRUE(t.startsWith(QStringLiteral("Verificando ")) && t.endsWith(QStringLiteral("..."))) << S(t);
    for (const char *tipo : {"Verificando tabela ", "Verificando tamanho do campo ", "Verificando índice "})
        EXPECT_TRUE(std::any_of(pintados.cbegin(), pintados.cend(), [&](const QString &t) { return t.startsWith(QString::fromUtf8(tipo)); }))
            << tipo;
    EXPECT_FALSE(ultimoDefinido.isEmpty());
    EXPECT_EQ(pintados.back(), ultimoDefinido);
    EXPECT_FALSE(verificacaoNoLogin) << "the check's window is gone when the login comes";
    EXPECT_EQ(FLogins, 1);
    EXPECT_EQ(FEncerrou, 0);
}

// The check takes events: an end asked for meanwhile (the program's signal handler does this) stops
// the start-up before the login.
TEST_F(MenuTest, AnEndAskedForDuringTheCheckStopsBeforeTheLogin)
{
    UsuarioComTermosAceitos();
    Exec({QStringLiteral("UPDATE PAR SET ULT_ATU = '2026-12-12 09:00:00'")});
    TF_MENU &m = Criar();
    TFiltroApp filtro([&](QObject *o, QEvent *e) {
        if (EhJanelaDeVerificacao(o, e)) QTimer::singleShot(0, qApp, [] { Ui::Terminate(); });
    });
    m.show();
    ASSERT_TRUE(TestUi::WaitFor([&] { return FEncerrou > 0; }, 120000));
    Ui::ResetTerminated();
    EXPECT_EQ(FEncerrou, 1);
    EXPECT_EQ(FLogins, 0);
    EXPECT_EQ(FSondagens, 0);
    EXPECT_FALSE(m.TimerAtualizarNaAbertura->isActive());
}
