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

#include "DBGridVyr.h"
#include "Tarvondo.ReservaProdutos.View.h"
#include "UiGrab.h"

// A long customer name and a factory code of the full 20 characters are read whole in the list, and
// every column lies inside the grid.
TEST_F(ReservaRevisaoTest, TheListShowsWholeNamesAndCodes)
{
    const QString nome = QStringLiteral("AUTO PEÇAS IRMÃOS PEREIRA COMÉRCIO DE PEÇAS LTDA");
    const QString codigo = QStringLiteral("KIT-EMBR-VW-GOL-1.6A");
    Exec({QStringLiteral("UPDATE CLI SET NOMERAZAO = '%1' WHERE CODIGO = 345").arg(nome),
          QStringLiteral("UPDATE PRO SET PRO_FAB = '%1' WHERE CODIGO = 10").arg(codigo),
          QStringLiteral("INSERT INTO REP (CONTROLE, VENCODIGO, CADCODIGO, PROCODIGO, PROECONTROLE, QTDERESERVADA, DATA, TIPO, STATUS) "
                         "VALUES (93, 5, 345, 10, 0, 1234.5, '2026-12-12', 'EXTERNO', 'RESERVADO')"),
          QStringLiteral("INSERT INTO REP (CONTROLE, VENCODIGO, CADCODIGO, PROCODIGO, PROECONTROLE, QTDERESERVADA, DATA, TIPO, STATUS) "
                         "VALUES (94, 5, 345, 10, 0, 2, '2026-12-12', 'ENCOMENDA', 'RESERVADO')")});
    TFormReservaProduto f(nullptr, Sessao());
    Mostrar(f);
    TDBGridVyr &g = *f.DBGridRep;
    QAbstractItemModel &m = *g.model();
    ASSERT_EQ(m.rowCount(), 2);
    TestUi::ColunasInteiras(g, false);
    const int secao = g.SectionOf(g.ColumnByFieldName(QStringLiteral("NOMERAZAO")));
    EXPECT_EQ(m.index(0, secao).data().toString(), nome);
    EXPECT_EQ(m.index(0, g.SectionOf(g.ColumnByFieldName(QStringLiteral("PRO_FAB")))).data().toString(), codigo);
}
