// The main window's start-up against the loopback backend: the gates in their order, each refusal
// ending the program, and what the start-up leaves in the window.
#include "MenuFixture.h"

#include "Tarvondo.ValidacaoEmailUsuario.View.h"
#include "UTermoUso.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>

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
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.Nome);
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
    }
    ASSERT_EQ(FMsg->Count(), 0) << "only the database failure speaks, in its own case";
}

TEST_F(MenuTest, ABrokenLocalFileSaysWhy)
{
    WriteFile(QStringLiteral("tarvondo.dat"), QByteArray(4096, 'x'));
    TF_MENU &m = Criar();
    EXPECT_FALSE(m.FormShow());
    ASSERT_EQ(FMsg->Count(), 1);
    const Ui::TMessage &msg = FMsg->Shown()[0];
    EXPECT_EQ(msg.Type, Ui::mtError);
    EXPECT_EQ(msg.Caption, QStringLiteral("Tarvondo"));
    EXPECT_TRUE(msg.Text.startsWith(QStringLiteral("Falha ao acessar bando de dados. \r\n"))) << S(msg.Text);
    EXPECT_GT(msg.Text.size(), 40);
    EXPECT_EQ(FEncerrou, 1);
}
