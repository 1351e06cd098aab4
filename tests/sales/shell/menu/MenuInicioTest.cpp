// The main window's start-up against the loopback backend: the gates in their order, each refusal
// ending the program, what the start-up leaves in the window, and the parameter and company tables.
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

TEST_F(MenuTest, ACustomerUserHasNoCustomersIconAndOneReservationCheck)
{
    FUsuario.Identificacao["tipoUsuario"] = "cliente";
    int reservas = 0;
    TDependenciasMenu d = Dependencias();
    d.ReservasAbertas = [&](QWidget *, TDadosSessao &) { ++reservas; };
    TF_MENU &m = Iniciado(std::move(d));
    EXPECT_FALSE(m.painelImagemCliente->isVisible());
    EXPECT_TRUE(m.botaoConfigPrecos->isVisibleTo(m.painelConfigProdutos));
    Exec({QStringLiteral("INSERT INTO REP (CONTROLE, PROECONTROLE, STATUS) VALUES (1, 1, 'RESERVADO')")});
    m.TimerVerificarReservasTimer();
    EXPECT_FALSE(m.TimerVerificarReservas->isActive()) << "off for good";
    EXPECT_EQ(reservas, 0);
}

TEST_F(MenuTest, ReservationTimerForASellerShowsOpenReservationsThenWaitsHalfAnHour)
{
    int reservas = 0;
    TDependenciasMenu d = Dependencias();
    d.ReservasAbertas = [&](QWidget *, TDadosSessao &) { ++reservas; };
    TF_MENU &m = Iniciado(std::move(d));
    m.TimerVerificarReservasTimer();
    EXPECT_EQ(reservas, 0) << "no open reservation";
    EXPECT_EQ(m.TimerVerificarReservas->interval(), 1800000);
    Exec({QStringLiteral("INSERT INTO REP (CONTROLE, PROECONTROLE, STATUS) VALUES (1, 1, 'RESERVADO')")});
    m.TimerVerificarReservasTimer();
    EXPECT_EQ(reservas, 1);
    EXPECT_TRUE(m.TimerVerificarReservas->isActive());
    EXPECT_EQ(m.TimerVerificarReservas->interval(), 1800000);
}

TEST_F(MenuTest, TheLightStaysWhiteWithoutAProbeWhenOnlineChecksAreOff)
{
    TF_MENU &m = Iniciado();
    FTempoSonda = 9999;
    m.VerificarConexaoInternet();
    EXPECT_TRUE(TestUi::SameColor(TestUi::PixelAt(*m.PanelStatusInternet, {3, 3}), QColor(255, 0, 0)));
    Exec({QStringLiteral("UPDATE PAR SET DESATIVAR_CONSULTA_ONLINE = 'SIM'")});
    m.CarregarParametros();
    const int antes = FSondagens;
    m.VerificarConexaoInternet();
    EXPECT_EQ(FSondagens, antes);
    EXPECT_TRUE(TestUi::SameColor(TestUi::PixelAt(*m.PanelStatusInternet, {3, 3}), QColor(255, 255, 255)));
}

TEST_F(MenuTest, ParametersGoIntoTheSession)
{
    TF_MENU &m = Iniciado();
    Exec({QStringLiteral(
        "UPDATE PAR SET ULT_ATU = '2026-12-11 17:45:00', PERC_DESC_AVISTA = 5.5, PERC_DESC_PRAZO = 2.25, "
        "PERC_DESC_AVISTA_VAREJO = 3, PERC_DESC_PRAZO_VAREJO = 1.5, DIF_MAX_PERC_PER = 4, VLR_MIN_FATURAMENTO = 1234.5, "
        "VLR_MIN_DESC_ATACADO = 800, VLR_MIN_DESC_MEN_ATACADO = 900, VLR_MAXIMO_CUPOM = 1500, VLR_ALERTA_CUPOM = 1200, "
        "QTDE_MAXIMA_ITEM_CUPOM = 10, COLUNA_PRECO_CLIENTE = 'PRO_PVN', ENVIO_PED_TARVONDO_ASSINC = 'SIM', "
        "MSGORCAMENTO = 'orc', MSG_PRIMEIRO_PEDIDO_CLIENTE = 'primeiro', MSG_CLIENTE_PRECO_FORA_ESTADO = 'fora', "
        "MSG_SOBRE_FRETE_CLIENTE = 'frete', MSG_REQUISITOS_SISTEMA = 'req', LIBERAR_GARANTIA_CLIENTE = 'SIM', "
        "LIBERAR_DEVOLUCAO_CLIENTE = 'NAO', LIBERAR_GARANTIA_REPRESENTANTE = 'S', LIBERAR_DEVOLUCAO_REPRESENTANTE = 'N', "
        "SALDO_PRODUTO_HABILITAR_RESERVA = 3, DESATIVAR_CONSULTA_ONLINE = 'NAO'")});
    m.CarregarParametros();
    TDadosSessao &s = m.Sessao();
    auto &p = s.ParametrosTarvondo();
    EXPECT_DOUBLE_EQ(p.PercentualDescontoAvista(), 5.5);
    EXPECT_DOUBLE_EQ(p.PercentualDescontoAprazo(), 2.25);
    EXPECT_DOUBLE_EQ(p.PercentualDescontoAvistaVarejo(), 3);
    EXPECT_DOUBLE_EQ(p.PercentualDescontoAprazoVarejo(), 1.5);
    EXPECT_DOUBLE_EQ(p.DifMaxPercPer(), 4);
    EXPECT_DOUBLE_EQ(p.ValorMinimoFaturamento(), 1234.5);
    EXPECT_DOUBLE_EQ(p.ValorMinimoParaDescontoAtacado(), 800);
    EXPECT_DOUBLE_EQ(p.ValorMinimoParaDescontoMensalistaAtacado(), 900);
    EXPECT_DOUBLE_EQ(p.ValorMaximoCupom(), 1500);
    EXPECT_DOUBLE_EQ(p.ValorAlertaCupom(), 1200);
    EXPECT_EQ(p.QuantidadeMaximaItensCupom(), 10);
    EXPECT_EQ(p.ColunasPrecoCliente(), QStringLiteral("PRO_PVN"));
    EXPECT_TRUE(p.EnviarPedidoAssincrono());
    EXPECT_EQ(s.MensagemOrcamento(), QStringLiteral("orc"));
    EXPECT_EQ(s.MensagemPrimeiroPedidoCliente(), QStringLiteral("primeiro"));
    EXPECT_EQ(s.MensagemCliente_Preco_Fora_Estado(), QStringLiteral("fora"));
    EXPECT_EQ(s.MensagemSobre_Frete_Cliente(), QStringLiteral("frete"));
    EXPECT_EQ(s.MensagemRequisitos_Sistema(), QStringLiteral("req"));
    EXPECT_EQ(p.Liberar_Garantia_Cliente(), QStringLiteral("SIM"));
    EXPECT_EQ(p.Liberar_Devolucao_Cliente(), QStringLiteral("NAO"));
    EXPECT_EQ(p.Liberar_Garantia_Representante(), QStringLiteral("S"));
    EXPECT_EQ(p.Liberar_Devolucao_Representante(), QStringLiteral("N"));
    EXPECT_EQ(p.SaldoEstoqueHabilitarReserva(), 3);
    EXPECT_EQ(p.Desativar_Consulta_Online(), QStringLiteral("NAO"));
    EXPECT_EQ(m.labelDataUltimaAtualizacao->text(), QStringLiteral("Última atualização de dados em: 11/12/2026 17:45:00"));
    // Only 'SIM' sends asynchronously.
    Exec({QStringLiteral("UPDATE PAR SET ENVIO_PED_TARVONDO_ASSINC = 'sim'")});
    m.CarregarParametros();
    EXPECT_FALSE(p.EnviarPedidoAssincrono());
}

TEST_F(MenuTest, CompanyDataComesFromEmpOrFailsWithItsMessage)
{
    TF_MENU &m = Iniciado();
    m.Sessao().Empresa().SetEmpCodigo(QStringLiteral("7"));
    try {
        m.CarregarDadosEmpresa();
        ADD_FAILURE() << "no company row";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Falha ao obter dados da empresa."));
    }
    Exec({QStringLiteral("INSERT INTO EMP (WORKSPACE, CODIGO, NOMERAZAO, NOMEFANTASIA, CNPJ, UF, CIDADE, EMAIL) "
                         "VALUES ('001', 7, 'DISTRIBUIDORA SUL LTDA', 'SUL', '11.222.333/0001-81', 'RS', 'PORTO ALEGRE', 'sul@x.com')"),
          QStringLiteral("INSERT INTO EMP (WORKSPACE, CODIGO, NOMERAZAO) VALUES ('002', 8, 'OUTRA')")});
    m.CarregarDadosEmpresa();
    auto &e = m.Sessao().Empresa();
    EXPECT_EQ(e.RazaoSocial(), QStringLiteral("DISTRIBUIDORA SUL LTDA"));
    EXPECT_EQ(e.EmpFantasia(), QStringLiteral("SUL"));
    EXPECT_EQ(e.EmpCNPJ(), QStringLiteral("11.222.333/0001-81"));
    EXPECT_EQ(e.EmpUF(), QStringLiteral("RS"));
    EXPECT_EQ(e.EmpCidade(), QStringLiteral("PORTO ALEGRE"));
    EXPECT_EQ(e.EmpEmail(), QStringLiteral("sul@x.com"));
    // A code that is not a number looks for code 0.
    m.Sessao().Empresa().SetEmpCodigo(QStringLiteral("abc"));
    m.CarregarDadosEmpresa();
    EXPECT_EQ(e.RazaoSocial(), QStringLiteral("DISTRIBUIDORA"));
}

TEST_F(MenuTest, IconsOpenTheirPagesAndF12TogglesTheSimilarProducts)
{
    TF_MENU &m = Iniciado();
    TestUi::Acionar(m, QStringLiteral("ImagemPedidos"));
    EXPECT_EQ(m.PaginaAtiva(), TPaginaPrincipal::GuiaPedidosRegistrados);
    EXPECT_TRUE(TestUi::SameColor(TestUi::PixelAt(*m.ShapePedido, {2, 2}), QColor(237, 44, 58)));
    EXPECT_TRUE(TestUi::SameColor(TestUi::PixelAt(*m.ShapeProduto, {2, 2}), QColor(255, 255, 255)));
    const bool antes = m.painelSimilares->isVisible();
    QTest::keyClick(&m, Qt::Key_F12);
    EXPECT_EQ(m.PaginaAtiva(), TPaginaPrincipal::GuiaProdutos);
    EXPECT_NE(m.painelSimilares->isVisible(), antes);
}
