// The orders page for a customer's own user (customer 1200): a new order through the payment
// condition window, and products added through the item window, both the real windows.
#include "../pedidos/PedidosMenuFixture.h"

#include "Tarvondo.CondPagtoCliente.View.h"
#include "Tarvondo.FrameTotalPedido.h"
#include "UPEDITENS.h"
#include "LinhaTest.h"

#include <QCheckBox>

// Runs the orders page as a customer user. The base fixture supplies the data and the menu's
// dependencies; this class swaps two of those for the real windows, which the tests operate
// through a TModalScript.
class ClienteMenuTest : public PedidosMenuTest {
protected:
    void SetUp() override
    {
        PedidosMenuTest::SetUp();
        // Set after the base SetUp, so that it cannot be overwritten there, and before Aberto()
        // starts the menu. The name comes back in the order's PED_OBS3 text.
        FUsuario.Identificacao["tipoUsuario"] = "cliente";
        FUsuario.Identificacao["nome"] = "Oficina do Zé";
    }
    // Starts the menu with real payment condition and item windows in place of the fixture's own
    // dependencies, and leaves it on the orders page. The first lambda holds this fixture by
    // pointer, so the menu must not call it once the fixture is gone.
    TF_MENU &Aberto()
    {
        TDependenciasMenu d = Dependencias();
        d.CondicaoPagamentoCliente = [this](QWidget *dono, TDadosSessao &sessao, TCliente &cliente, double &desconto,
                                            QString &condicao) {
            // Counted before the window is built, so a cancelled window counts as well.
            ++FJanelasCondicao;
            TFormCondPagtoCliente janela(dono, sessao, cliente);
            // On cancel the discount and condition references stay untouched; they are written
            // only after a confirmation.
            if (Ui::ShowModal(janela) != Ui::mrOk) return false;
            desconto = janela.PercentualDesconto();
            condicao = janela.CondicaoPagamento();
            return true;
        };
        d.ItemPedido = [](QWidget *dono, TDadosSessao &sessao, TPedidoDeVenda &pedido, TProduto &produto, TItemPedido *item) {
            TFormPedidoItem janela(dono, produto, pedido, sessao);
            // A null item means a new one; otherwise the window is loaded with the existing item
            // to change it.
            if (item) janela.AlterarItem(*item);
            return Ui::ShowModal(janela) == Ui::mrOk;
        };
        TF_MENU &m = Iniciado(std::move(d));
        m.Sessao().ParametrosTarvondo().SetDesativar_Consulta_Online(QStringLiteral("SIM"));
        // No period: orders made today are listed whatever the fixed clock says.
        m.EditDataIni->SetText(QString());
        m.EditDataFin->SetText(QString());
        m.AtivarTabSheeet(TPaginaPrincipal::GuiaPedidosRegistrados);
        return m;
    }
    // The item window: quantity typed, confirmed.
    static void Item(TestUi::TModalScript &aScript, const QString &aQuantidade)
    {
        aScript.On<TFormPedidoItem>([aQuantidade](TFormPedidoItem &f) {
            f.EditQUANTIDADE->setFocus(Qt::TabFocusReason);
            f.EditQUANTIDADE->selectAll();
            QTest::keyClicks(f.EditQUANTIDADE, aQuantidade);
            // click() does not move the focus by itself, so the focus leaves the quantity field
            // here, letting it handle the end of editing before the confirmation.
            f.CheckBoxAceitaSimilar->setFocus(Qt::TabFocusReason);
            QApplication::processEvents();
            f.BOTAOCONFIRMA->click();
        });
    }
    // The query has no WHERE, so it is meant for moments when PED holds a single order.
    QString Ped(const QString &aColunas) { return Valor(QStringLiteral("SELECT %1 FROM PED").arg(aColunas)); }

    int FJanelasCondicao = 0;
};

TEST_F(ClienteMenuTest, ANewOrderComesFromThePaymentConditionWindow)
{
    struct Caso {
        const char *Nome;
        int Cadastro;
        bool Confirmar;
        QString Mensagem;
        int Janelas;
        bool Criado;
    };
    // The unknown code expects a message and zero windows: the customer is looked up before the
    // payment condition is asked.
    const Caso casos[] = {
        {"own customer, credit chosen", 1200, true, QString(), 1, true},
        {"own customer, window cancelled", 1200, false, QString(), 1, false},
        {"unknown customer code", 999, true, QStringLiteral("Cadastro de cliente não encontrado pelo código: 999"), 0, false},
    };
    TF_MENU &m = Aberto();
    m.Sessao().ParametrosTarvondo().SetPercentualDescontoAprazo(1.5);
    for (const Caso &c : casos) TestLinha::Rodar(c.Nome, [&] {
        m.Sessao().Usuario().SetCodigoCadastro(c.Cadastro);
        // All cases share one menu. Starting from the list of all orders makes the later check on
        // rbPedidosPendentes meaningful, and the page is activated again because a created order
        // leaves the menu on the catalogue.
        m.rbTodosPedidos->click();
        m.AtivarTabSheeet(TPaginaPrincipal::GuiaPedidosRegistrados);
        FJanelasCondicao = 0;
        FMsg->Clear();
        {
            TestUi::TModalScript script;
            // A handler is registered only where a window is expected; the counter then confirms
            // that none opened in the remaining case.
            if (c.Janelas)
                script.On<TFormCondPagtoCliente>([&](TFormCondPagtoCliente &w) {
                    if (!c.Confirmar) return w.botaoCancelar->click();
                    w.RadioButtonAprazo->click();
                    w.botaoNovoPedido->click();
                });
            m.botaoNovoPedido->click();
            QApplication::processEvents();
        }
        EXPECT_EQ(FJanelasCondicao, c.Janelas);
        EXPECT_EQ(FMsg->LastText(), c.Mensagem);
        if (!c.Criado) {
            EXPECT_EQ(Valor(QStringLiteral("SELECT COUNT(*) FROM PED")), QStringLiteral("0"));
            EXPECT_EQ(m.PaginaAtiva(), TPaginaPrincipal::GuiaPedidosRegistrados);
        } else {
            EXPECT_EQ(Ped(QStringLiteral("PED_OBS3")), QStringLiteral("PEDIDO VIA CLIENTE: 1200-Oficina do Zé"));
            EXPECT_EQ(Ped(QStringLiteral("COND_PAGTO")), QStringLiteral("A prazo"));
            EXPECT_EQ(Ped(QStringLiteral("PED_CLI")), QStringLiteral("1200"));
            EXPECT_EQ(Ped(QStringLiteral("PED_TIP")), QStringLiteral("1"));
            EXPECT_EQ(Ped(QStringLiteral("PED_VEN")), QStringLiteral("34"));
            // Compared as a number, so the way the database writes 1.5 as text does not matter.
            EXPECT_DOUBLE_EQ(Rtl::StrToFloat(Ped(QStringLiteral("PED_PDC"))), 1.5);
            // The unsent list on the new order, which goes on to the catalogue.
            EXPECT_TRUE(m.rbPedidosPendentes->isChecked());
            ASSERT_NE(m.PedidoSelecionado(), nullptr);
            EXPECT_EQ(QString::number(m.PedidoSelecionado()->IdPedido().NumeroPedido), Ped(QStringLiteral("PED_NUM")));
            EXPECT_EQ(m.PaginaAtiva(), TPaginaPrincipal::GuiaProdutos);
        }
        // Leaves PED empty, since the next case counts zero orders or reads the table as a single
        // row.
        Exec({QStringLiteral("DELETE FROM PED")});
    });
}

// With no order selected (the current one has just vanished from the file), a customer user's
// product goes straight to the one pending order left; with two left the user chooses first.
TEST_F(ClienteMenuTest, AProductGoesToTheOnlyPendingOrderOrTheUserChooses)
{
    struct Caso {
        const char *Nome;
        int Pedidos;  // pending orders before one vanishes
        bool Janela;
        QString Mensagem;
    };
    const Caso casos[] = {
        {"one order left", 2, true, QString()},
        {"two orders left", 3, false, QStringLiteral("Selecione o pedido que deseja acrescentar produtos.")},
    };
    TF_MENU &m = Aberto();
    for (const Caso &c : casos) TestLinha::Rodar(c.Nome, [&] {
        Exec({QStringLiteral("DELETE FROM PEDI"), QStringLiteral("DELETE FROM PED")});
        for (int i = 0; i < c.Pedidos; ++i) Pedido(1, TTipoPedido::Tarvondo, 1200);
        m.rbPedidosPendentes->click();
        ASSERT_EQ(m.PED()->RecordCount(), c.Pedidos);
        // The selected order is the one to vanish. Its rows are deleted directly in the database,
        // items before header, while the menu's list still holds the record.
        const int sumido = m.PedidoSelecionado()->IdPedido().NumeroPedido;
        Exec({QStringLiteral("DELETE FROM PEDI WHERE PED_NUM = %1").arg(sumido),
              QStringLiteral("DELETE FROM PED WHERE PED_NUM = %1").arg(sumido)});
        Ui::Guarded([&] {
            // Moving away and back makes the menu load the vanished order and end with none
            // selected. Record 2 exists in both cases, because the list still has its two or three
            // records.
            m.PED()->SetRecNo(2);
            m.PED()->SetRecNo(1);
        });
        ASSERT_EQ(m.PedidoSelecionado(), nullptr);
        m.AtivarTabSheeet(TPaginaPrincipal::GuiaProdutos);
        QApplication::processEvents();  // the failed load's own message
        // Cleared so that the text checked below can come only from adding the product.
        FMsg->Clear();
        {
            TestUi::TModalScript script;
            if (c.Janela) Item(script, QStringLiteral("3"));
            m.AdicionarProdutoAoPedido(20);
        }
        EXPECT_EQ(FMsg->LastText(), c.Mensagem);
        EXPECT_EQ(m.SelecionandoPedido(), !c.Janela);
        if (c.Janela) {
            ASSERT_NE(m.PedidoSelecionado(), nullptr);
            EXPECT_EQ(Valor(QStringLiteral("SELECT PED_QTD FROM PEDI WHERE PROCODIGO = 20")).toDouble(), 3);
            // The order's own item plus product 20.
            EXPECT_EQ(m.ItensPedido().RecordCount(), 2);
        } else {
            EXPECT_EQ(m.PaginaAtiva(), TPaginaPrincipal::GuiaPedidosRegistrados);
            EXPECT_EQ(Valor(QStringLiteral("SELECT COUNT(*) FROM PEDI WHERE PROCODIGO = 20")), QStringLiteral("0"));
            m.AtivarTabSheeet(TPaginaPrincipal::GuiaProdutos);  // leaving the page ends the choosing
        }
    });
}

// The totals under the items follow the selected order, also after an item is added.
TEST_F(ClienteMenuTest, TheTotalsFollowTheSelectedOrder)
{
    TF_MENU &m = Aberto();
    const int um = Pedido(1, TTipoPedido::Tarvondo, 1200), tres = Pedido(3, TTipoPedido::Tarvondo, 1200);
    m.rbPedidosPendentes->click();
    auto *totais = m.findChild<TFrameTotalPedido *>(QStringLiteral("FrameTotalPedido1"));
    ASSERT_NE(totais, nullptr);
    EXPECT_TRUE(totais->isVisibleTo(&m));
    struct Caso {
        int Pedido;
        const char *Itens;
        const char *Total;
    };
    // The first order is visited twice, so the totals must also go back from 30 to 10 and cannot
    // simply keep the last or largest value.
    for (const Caso &c : {Caso{um, "1", "R$ 10,00"}, Caso{tres, "3", "R$ 30,00"}, Caso{um, "1", "R$ 10,00"}}) TestLinha::Rodar(c.Pedido, [&] {
        m.CarregarPedidos(c.Pedido);
        ASSERT_EQ(m.PedidoSelecionado()->IdPedido().NumeroPedido, c.Pedido);
        EXPECT_EQ(totais->labelQtdeItensPedido->text(), QString::fromLatin1(c.Itens));
        EXPECT_EQ(totais->labelValorTotalPedido->text(), QString::fromLatin1(c.Total));
        // isVisibleTo asks about the label within its frame, so the answer does not depend on
        // whether the frame itself is on screen.
        EXPECT_FALSE(totais->labelPercentualDesconto->isVisibleTo(totais)) << "no discount shown to a customer";
    });
    {
        TestUi::TModalScript script;
        Item(script, QStringLiteral("2"));
        // The last case left the order with one item selected. Two units of product 110 take the
        // total from 10 to 30, while the count goes from 1 to 2: it counts item lines, not units,
        // which would give 3.
        m.AdicionarProdutoAoPedido(110);
    }
    EXPECT_EQ(totais->labelQtdeItensPedido->text(), QStringLiteral("2"));
    EXPECT_EQ(totais->labelValorTotalPedido->text(), QStringLiteral("R$ 30,00"));
}
