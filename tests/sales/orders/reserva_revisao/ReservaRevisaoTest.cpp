// Reservations of the order item window as a sales representative uses them.
#include "../forms/ItemFixture.h"

// Customer 345 already holds 9 of product 10 (5 internal, 4 external); the stock left offers a booking.
class ReservaRevisaoTest : public ReservaItemTest {
protected:
    void SetUp() override
    {
        ReservaItemTest::SetUp();
        Responder("GET", "/reservaProduto/consultar", 200,
                  nlohmann::json::array({{{"tipo", "INTERNO"}, {"qtdereservada", 5}}, {{"tipo", "EXTERNO"}, {"qtdereservada", 4}}}));
    }
};

// After "add to the reservation" the quantity is lowered below what is already reserved and confirmed
// straight away (the shortcut keeps the focus in the field): nothing is left to book, and a booking of
// a negative quantity is never sent.
TEST_F(ReservaRevisaoTest, AQuantityBelowTheReservedBooksNothing)
{
    FBackend.Peer().Script("POST", "/tarvondo/reservaProduto/reservar",
                           {HttpReply{400, "Reserva sem produto ou quantidade", "text/plain"}});
    TProduto produto = Produto(10, 4);
    auto f = Abrir(produto);
    FMensagens->Answer(Ui::mrYes);
    Quantidade(*f, QStringLiteral("8"));
    ASSERT_EQ(Mensagens().size(), 1u) << "the question";
    ASSERT_DOUBLE_EQ(Valor(f->EditQUANTIDADE), 17);
    ASSERT_TRUE(f->CheckBoxReservarProduto->isChecked());

    Digitar(f->EditQUANTIDADE, QStringLiteral("4"));
    f->BOTAOCONFIRMA->click();

    EXPECT_EQ(Mensagens(), std::vector<std::string>{});
    EXPECT_EQ(Chamadas("POST", "/reservaProduto/reservar"), 0);
    EXPECT_EQ(f->result(), QDialog::Accepted);
    ASSERT_EQ(FPedido->Itens().size(), 1u);
    EXPECT_DOUBLE_EQ(FPedido->Itens()[0]->Quantidade(), 4);
    EXPECT_DOUBLE_EQ(FPedido->Itens()[0]->QuantidadeReservaInterna(), 5);
    EXPECT_EQ(Pedi("PED_QTD").toDouble(), 4);
    EXPECT_EQ(Linhas(QStringLiteral("REP")), 0);
}
