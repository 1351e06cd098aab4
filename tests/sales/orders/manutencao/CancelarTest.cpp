// "&Cancelar" leaves the caller's order as it was, so that what is added next keeps its discount.
#include "ManutencaoFixture.h"
#include "EditVyr.h"
#include "UPEDITENS.h"
#include "LinhaTest.h"

// For each way out, a cash order with form 12 is changed to credit and form 9 in the modal window
// and then abandoned. The window prices the order at once, taking the disc from 92.5 to 98, so
// leaving has to put the discount and item price back. A second product added through the item
// window then shows which discount the order really holds.
TEST_F(ManutencaoTest, CancellingGivesTheOrderBackItsDiscountAndPrices)
{
    Sessao().ParametrosTarvondo().SetDesativar_Consulta_Online(QStringLiteral("SIM"));
    const std::vector<std::pair<const char *, std::function<void(TFPEDMANUT &)>>> saidas = {
        {"Cancelar", [](TFPEDMANUT &f) { QTest::mouseClick(f.BotaoRetorno, Qt::LeftButton); }},
        {"Esc (closing nothing), then the title bar", [](TFPEDMANUT &f) {
             QTest::keyClick(&f, Qt::Key_Escape);
             EXPECT_TRUE(f.isVisible());
             f.close();
         }},
        {"title bar", [](TFPEDMANUT &f) { f.close(); }},
    };
    const int produto = 30;
    for (const auto &[nome, sair] : saidas) TestLinha::Rodar(nome, [&] {
        std::unique_ptr<TPedidoDeVenda> p = Pedido(Avista(), 12);
        const bool salvo = Editar(*p, [&](TFPEDMANUT &f) {
            Condicao(f, Aprazo());
            // These two assertions prove that the order itself was altered while the window was
            // open. Without them the checks after Editar would also pass if the condition had
            // changed nothing.
            ASSERT_DOUBLE_EQ(p->PercentualDesconto(), DescontoAprazo);
            ASSERT_DOUBLE_EQ(p->Itens().front()->PrecoUnitario(), 98);
            Forma(f, 9);
            sair(f);
        });
        EXPECT_FALSE(salvo);
        EXPECT_EQ(S(p->CondicaoPagamento()), "À vista");
        EXPECT_EQ(Codigo(*p), 12);
        EXPECT_DOUBLE_EQ(p->PercentualDesconto(), DescontoAvista);
        EXPECT_DOUBLE_EQ(p->Itens().front()->PrecoUnitario(), 92.5);
        EXPECT_DOUBLE_EQ(p->Itens().front()->PrecoTabela(), 100);

        // The next product goes in at the order's own discount.
        TProduto correia;
        correia.SetIdProduto(TIdProduto{produto, QStringLiteral("F-%1").arg(produto)});
        correia.SetDescricao(QStringLiteral("CORREIA"));
        correia.SetUnidade(QStringLiteral("PC"));
        correia.SetPrecoTabela(50);
        TFormPedidoItem item(nullptr, correia, *p, Sessao());
        Mostrar(item);
        Entrar(item.EditQUANTIDADE);
        item.EditQUANTIDADE->selectAll();
        QTest::keyClicks(item.EditQUANTIDADE, QStringLiteral("2"));
        Entrar(item.EditVLRUNITARIO);
        QApplication::processEvents();
        QTest::mouseClick(item.BOTAOCONFIRMA, Qt::LeftButton);
        ASSERT_TRUE(TestUi::WaitFor([&] { return !item.isVisible(); }));
        const TItemPedido *novo = p->ProcurarItemPorCodigoProduto(produto);
        ASSERT_NE(novo, nullptr);
        // 50 less 7.5 % is 46.25. Had the 2 % of the abandoned credit condition stayed in the
        // order, the price would be 49.
        EXPECT_DOUBLE_EQ(novo->PrecoUnitario(), 46.25);
    });
    EXPECT_TRUE(Mensagens().empty());
}
