// "Enviar pedido" on the orders page while the link to the backend drops after the backend stored
// the order: what the user is told, what the list shows, and the second click.
#include "../../../shell/menu/pedidos/PedidosMenuFixture.h"
#include "SampleBackend.h"
#include "TcpProxy.h"
#include "UPedidoFinalizacao.h"
#include "UiTest.h"

#include <QComboBox>
#include <QToolButton>

class EnvioPelaPaginaTest : public PedidosMenuTest {
protected:
    // The row's "Enviar" of the order whose number is shown.
    static QToolButton *Enviar(TF_MENU &m, int aNumero)
    {
        for (int i = 0; i < m.DBCtrlGridPedidos->RowCount(); ++i) {
            QWidget *p = m.DBCtrlGridPedidos->Painel(i);
            auto *num = p->findChild<QLabel *>(QStringLiteral("PED_NUMDBText"));
            if (p->isVisible() && num->text().toInt() == aNumero) return p->findChild<QToolButton *>(QStringLiteral("ImageEnviarPedido"));
        }
        return nullptr;
    }
    // The main window with the real finishing window.
    TF_MENU &IniciadoComFinalizacao()
    {
        TDependenciasMenu d = Dependencias();
        d.FinalizacaoPedido = &TFormPedidoFinalizacao::Finalizar;
        return Iniciado(std::move(d));
    }
    // An order of one item, with BOLETO allowed for every customer's wholesale orders.
    int PedidoComBoleto()
    {
        const int n = Pedido(1);
        Exec({QStringLiteral("UPDATE TPP SET STATUS = 'ATIVO', IDDESCONTOAVISTA = 'SIM', QTDEPARCELAS = 1 WHERE CODIGO = 5"),
              QStringLiteral("INSERT INTO TPPTARVONDOVAL (ID, CADCODIGO, VLRINICIAL, VLRFINAL, VLRMINPARCELA, TIPOOPE, APLICARPARA, STATUS) "
                             "VALUES (1, NULL, 0, 5000, 0, 'ATACADO', 'AMBOS', NULL)"),
              QStringLiteral("INSERT INTO TPPTARVONDO (ID, TPPTARVONDOVALID, TPPCODIGO, STATUS) VALUES (1, 1, 5, NULL)")});
        return n;
    }
    QString Ped(int aNumero, const char *coluna)
    {
        return Valor(QStringLiteral("SELECT %1 FROM PED WHERE PED_NUM = %2").arg(QString::fromLatin1(coluna)).arg(aNumero));
    }
};

TEST_F(EnvioPelaPaginaTest, ALostAnswerIsToldTheOrderStaysToSendAndTheSecondClickDoesNotDuplicate)
{
    TF_MENU &m = IniciadoComFinalizacao();
    const int n = PedidoComBoleto();
    Amostra::ServirPedidos(FBackend.Peer(), {{10, {QStringLiteral("F-10"), 10, 100}}}, {{345, QStringLiteral("OFICINA SÃO JOÃO")}});
    TTcpProxy proxy(QStringLiteral("127.0.0.1"), FBackend.Peer().Port());
    FConfig->Gravar(Configuracoes::HostBackend, QStringLiteral("http://127.0.0.1:%1").arg(proxy.Port()));
    m.AtivarTabSheeet(TPaginaPrincipal::GuiaPedidosRegistrados);
    m.CarregarPedidos(n);
    QApplication::processEvents();

    TestUi::TModalScript script;
    const auto confirmar = [](TFormPedidoFinalizacao &f) {
        f.ComboBoxFormasPagamento->setCurrentIndex(f.ComboBoxFormasPagamento->findData(5));
        f.ComboBoxFormasEntrega->setCurrentIndex(f.ComboBoxFormasEntrega->findText(QStringLiteral("Retirar na loja - Grátis")));
        QTest::mouseClick(f.BOTAOCONFIRMA, Qt::LeftButton);
    };
    script.On<TFormPedidoFinalizacao>(confirmar);
    proxy.CutOnNextClientData(true);
    QToolButton *enviar = Enviar(m, n);
    ASSERT_TRUE(enviar);
    FMsg->Clear();
    enviar->click();
    ASSERT_TRUE(TestUi::WaitFor([&] { return !Textos().empty(); }));  // shown once back in the event loop
    const std::string url = "http://127.0.0.1:" + std::to_string(proxy.Port()) + "/tarvondo/pedido";
    ASSERT_EQ(Textos().size(), 1u);
    EXPECT_EQ(S(Textos()[0]), "Não foi possível enviar o pedido. A resposta de " + url
                                  + " não chegou: o servidor fechou a conexão sem responder. O pedido pode ter sido recebido pela "
                                    "plataforma: envie-o de novo para confirmar; um pedido já recebido não é duplicado.");
    EXPECT_EQ(FMsg->Shown()[0].Type, Ui::mtError);
    ASSERT_TRUE(TestUi::WaitFor([&] { return Chamadas("POST", "/pedido") == 1; }));
    EXPECT_EQ(Ped(n, "PED_DATENV"), QStringLiteral("<null>"));
    // What the user chose in the finishing window is kept with the order.
    EXPECT_NE(Ped(n, "PED_DATFIN"), QStringLiteral("<null>"));
    EXPECT_EQ(Ped(n, "PED_P01"), QStringLiteral("5"));
    const QString entrega = Ped(n, "PED_PER");
    EXPECT_FALSE(entrega.isEmpty() || entrega == QStringLiteral("<null>"));

    // Still among the orders to send, with its "Enviar": the second click sends it.
    m.CarregarPedidos(n);
    QApplication::processEvents();
    enviar = Enviar(m, n);
    ASSERT_TRUE(enviar && enviar->isVisible());
    script.On<TFormPedidoFinalizacao>([](TFormPedidoFinalizacao &f) {
        EXPECT_EQ(f.ComboBoxFormasPagamento->currentData().toInt(), 5);
        EXPECT_EQ(f.ComboBoxFormasEntrega->currentText(), QStringLiteral("Retirar na loja - Grátis"));
        QTest::mouseClick(f.BOTAOCONFIRMA, Qt::LeftButton);
    });
    FMsg->Clear();
    enviar->click();
    EXPECT_EQ(Textos(), std::vector<QString>{QStringLiteral("Pedido enviado com sucesso.")});
    EXPECT_EQ(Chamadas("POST", "/pedido"), 2);
    EXPECT_EQ(Ped(n, "MVSCONTROLE"), QStringLiteral("9001"));  // the first send's import, not a second
    EXPECT_NE(Ped(n, "PED_DATENV"), QStringLiteral("<null>"));
}

// A send stopped because the prices were recalculated long after the last product download: the
// order was stored finished before the check, and the page's selected order is that stored one, so
// "Editar" does not write the old one back over it.
TEST_F(EnvioPelaPaginaTest, ASendStoppedForOldPricesLeavesThePageOnTheStoredOrder)
{
    TF_MENU &m = IniciadoComFinalizacao();
    const int n = PedidoComBoleto();
    m.AtivarTabSheeet(TPaginaPrincipal::GuiaPedidosRegistrados);
    m.CarregarPedidos(n);
    QApplication::processEvents();
    FAgora = Dia(14, 10, 0);  // two days after the last product download

    TestUi::TModalScript script;
    script.On<TFormPedidoFinalizacao>([](TFormPedidoFinalizacao &f) {
        f.ComboBoxFormasPagamento->setCurrentIndex(f.ComboBoxFormasPagamento->findData(5));
        f.ComboBoxFormasEntrega->setCurrentIndex(f.ComboBoxFormasEntrega->findText(QStringLiteral("Retirar na loja - Grátis")));
        QTest::mouseClick(f.BOTAOCONFIRMA, Qt::LeftButton);
    });
    QToolButton *enviar = Enviar(m, n);
    ASSERT_TRUE(enviar);
    FMsg->Clear();
    FMsg->Answer(Ui::mrNo);
    enviar->click();
    ASSERT_TRUE(TestUi::WaitFor([&] { return !Textos().empty(); }));
    ASSERT_EQ(FMsg->Shown().size(), 1u);
    EXPECT_EQ(FMsg->Shown()[0].Caption, QStringLiteral("Atualizar dados"));
    EXPECT_EQ(Chamadas("POST", "/pedido"), 0);
    EXPECT_NE(Ped(n, "PED_DATFIN"), QStringLiteral("<null>"));
    ASSERT_TRUE(m.PedidoSelecionado());
    EXPECT_EQ(m.PedidoSelecionado()->IdPedido().NumeroPedido, n);
    EXPECT_NE(m.PedidoSelecionado()->DataFinalizacao(), 0);
}
