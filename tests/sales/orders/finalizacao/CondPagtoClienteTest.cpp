// The payment condition a customer user picks before a new order.
#include "FinalizacaoFixture.h"
#include "Tarvondo.CondPagtoCliente.View.h"
#include "LinhaTest.h"

#include <QPushButton>
#include <QRadioButton>

// Exercises the window where a customer user chooses cash or credit before a new order. Ticking a
// condition enables the confirming button, and accepting leaves the condition and its suggested
// discount to be read from the form. The clicks are put in a modal script before Ui::ShowModal,
// because that call returns only once the window has closed.
TEST_F(FinalizacaoTest, CustomerPicksTheConditionAndGetsItsSuggestedDiscount)
{
    // The parameters give 3 and 1, the customer 4 and 2, so each discount reveals its source. A
    // customer's 0 falls back to the parameter: cash with 0 gives 3.
    Sessao().ParametrosTarvondo().SetPercentualDescontoAvista(3);
    Sessao().ParametrosTarvondo().SetPercentualDescontoAprazo(1);
    struct Caso {
        const char *Nome;
        double ClienteAvista;
        double ClienteAprazo;
        bool Avista;
        double Desconto;
    };
    const std::vector<Caso> casos = {
        {"cash, customer's own", 4, 2, true, 4},
        {"credit, customer's own", 4, 2, false, 2},
        {"cash, parameter", 0, 0, true, 3},
        {"credit, parameter", 0, 0, false, 1},
    };
    for (const Caso &c : casos) TestLinha::Rodar(c.Nome, [&] {
        std::unique_ptr<TCliente> cliente = Cliente();
        cliente->SetPercentualDescontoAvista(c.ClienteAvista);
        cliente->SetPercentualDescontoAprazo(c.ClienteAprazo);
        TFormCondPagtoCliente f(nullptr, Sessao(), *cliente);
        TestUi::TModalScript script;
        script.On<TFormCondPagtoCliente>([&](TFormCondPagtoCliente &w) {
            // Nothing is preselected, so the user has to make a choice before the button works.
            EXPECT_FALSE(w.RadioButtonAvista->isChecked());
            EXPECT_FALSE(w.RadioButtonAprazo->isChecked());
            EXPECT_FALSE(w.botaoNovoPedido->isEnabled());
            QTest::mouseClick(c.Avista ? w.RadioButtonAvista : w.RadioButtonAprazo, Qt::LeftButton);
            EXPECT_TRUE(w.botaoNovoPedido->isEnabled());
            QTest::mouseClick(w.botaoNovoPedido, Qt::LeftButton);
        });
        EXPECT_EQ(Ui::ShowModal(f), QDialog::Accepted);
        EXPECT_EQ(S(f.CondicaoPagamento()), c.Avista ? "À vista" : "A prazo");
        EXPECT_DOUBLE_EQ(f.PercentualDesconto(), c.Desconto);
    });
    EXPECT_TRUE(Mensagens().empty());
}

TEST_F(FinalizacaoTest, CustomerWithoutAConditionIsAskedForOneOrCancels)
{
    std::unique_ptr<TCliente> cliente = Cliente();
    TFormCondPagtoCliente f(nullptr, Sessao(), *cliente);
    TestUi::TModalScript script;
    script.On<TFormCondPagtoCliente>([&](TFormCondPagtoCliente &w) {
        // The button's own check, should it ever be reached without a tick.
        w.botaoNovoPedido->setEnabled(true);
        QTest::mouseClick(w.botaoNovoPedido, Qt::LeftButton);
        // The refused click leaves the window open, so the script must cancel it or ShowModal
        // would not return.
        EXPECT_TRUE(w.isVisible());
        // Titulos has to be read first, because Mensagens clears the recorded messages.
        EXPECT_EQ(Titulos(), std::vector<std::string>{"Atenção"});
        EXPECT_EQ(Mensagens(), std::vector<std::string>{"Escolha uma condição de pagamento"});
        QTest::mouseClick(w.botaoCancelar, Qt::LeftButton);
    });
    EXPECT_EQ(Ui::ShowModal(f), QDialog::Rejected);
    EXPECT_EQ(f.CondicaoPagamento(), QString());
}
