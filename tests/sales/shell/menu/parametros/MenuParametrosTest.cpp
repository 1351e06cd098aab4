// What the main window reads into the session (PAR, EMP) and its page navigation.
#include "../MenuFixture.h"

#include <QTabWidget>

// The row is filled with values that tell neighbouring columns apart, such as 800 and 900 for the
// two wholesale minimums or 1500 and 1200 for the receipt's maximum and alert. A column read into
// the wrong parameter therefore fails. A new parameter should get a value unlike those of its
// neighbours.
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
    // The row was changed after the window had started, so it must be read again before the
    // session is checked.
    m.CarregarParametros();
    TDadosSessao &s = m.Sessao();
    // This reference is used again after the second load at the end, so the test relies on
    // CarregarParametros updating the same object rather than putting another in its place.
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
    // The representative's settings are given as 'S' and 'N' where the customer's are 'SIM' and
    // 'NAO': the text must arrive as stored, not turned into one common form.
    EXPECT_EQ(p.Liberar_Garantia_Representante(), QStringLiteral("S"));
    EXPECT_EQ(p.Liberar_Devolucao_Representante(), QStringLiteral("N"));
    EXPECT_EQ(p.SaldoEstoqueHabilitarReserva(), 3);
    EXPECT_EQ(p.Desativar_Consulta_Online(), QStringLiteral("NAO"));
    // The label turns the stored '2026-12-11 17:45:00' into day, month, year and keeps the
    // seconds.
    EXPECT_EQ(m.labelDataUltimaAtualizacao->text(), QStringLiteral("Última atualização de dados em: 11/12/2026 17:45:00"));
    // Only 'SIM' sends asynchronously.
    Exec({QStringLiteral("UPDATE PAR SET ENVIO_PED_TARVONDO_ASSINC = 'sim'")});
    m.CarregarParametros();
    EXPECT_FALSE(p.EnviarPedidoAssincrono());
}

// The lookup goes by the company code held in the session. The same code 7 is tried before and
// after its row exists, first for the failure and then for the data.
TEST_F(MenuTest, CompanyDataComesFromEmpOrFailsWithItsMessage)
{
    TF_MENU &m = Iniciado();
    m.Sessao().Empresa().SetEmpCodigo(QStringLiteral("7"));
    // A load that returns normally reaches ADD_FAILURE. Only the Exception type is caught here,
    // and its text is compared in full.
    try {
        m.CarregarDadosEmpresa();
        ADD_FAILURE() << "no company row";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Falha ao obter dados da empresa."));
    }
    // The second company, with code 8 in another workspace, gives a lookup that ignored the code a
    // wrong row to find.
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
    // This name belongs to neither row inserted above, so it shows that the lookup left company 7.
    // The reference taken before the second load must see the new data.
    EXPECT_EQ(e.RazaoSocial(), QStringLiteral("DISTRIBUIDORA"));
}

// The active page is checked twice over, by PaginaAtiva and by the colour of the shapes: the
// orders shape turns red while the products one stays white.
TEST_F(MenuTest, IconsOpenTheirPagesAndF12TogglesTheSimilarProducts)
{
    TF_MENU &m = Iniciado();
    TestUi::Acionar(m, QStringLiteral("ImagemPedidos"));
    EXPECT_EQ(m.PaginaAtiva(), TPaginaPrincipal::GuiaPedidosRegistrados);
    EXPECT_TRUE(TestUi::SameColor(TestUi::PixelAt(*m.ShapePedido, {2, 2}), QColor(237, 44, 58)));
    EXPECT_TRUE(TestUi::SameColor(TestUi::PixelAt(*m.ShapeProduto, {2, 2}), QColor(255, 255, 255)));
    // F12 is pressed from the orders page, so one key press has to do both things: bring up the
    // products page and change the visibility of the similar products.
    const bool antes = m.painelSimilares->isVisible();
    QTest::keyClick(&m, Qt::Key_F12);
    EXPECT_EQ(m.PaginaAtiva(), TPaginaPrincipal::GuiaProdutos);
    EXPECT_NE(m.painelSimilares->isVisible(), antes);
}
