// The local reservations of one product for one customer.
#include "PedidoFixture.h"
#include "Tarvondo.Consulta.ReservaLocal.DAOFirebird.h"

class ReservasLocalTest : public PedidoTest {
protected:
    void SetUp() override
    {
        PedidoTest::SetUp();
        // The quantities are distinct powers of two, so a total tells which rows were counted. For
        // customer 345 and product 10, rows 1 and 2 count, 2 + 0.5 = 2.5; row 3 has another
        // status, row 4 another customer, and row 5 a product that PRO does not hold.
        Exec({QStringLiteral("INSERT INTO REP (CONTROLE, VENCODIGO, CADCODIGO, PROCODIGO, PROECONTROLE, QTDERESERVADA, TIPO, STATUS) "
                             "VALUES (1, 5, 345, 10, 0, 2, 'EXTERNO', 'RESERVADO')"),
              QStringLiteral("INSERT INTO REP (CONTROLE, VENCODIGO, CADCODIGO, PROCODIGO, PROECONTROLE, QTDERESERVADA, TIPO, STATUS) "
                             "VALUES (2, 5, 345, 10, 0, 0.5, 'INTERNO', 'RESERVADO')"),
              QStringLiteral("INSERT INTO REP (CONTROLE, VENCODIGO, CADCODIGO, PROCODIGO, PROECONTROLE, QTDERESERVADA, TIPO, STATUS) "
                             "VALUES (3, 5, 345, 10, 0, 4, 'EXTERNO', 'BAIXADO')"),
              QStringLiteral("INSERT INTO REP (CONTROLE, VENCODIGO, CADCODIGO, PROCODIGO, PROECONTROLE, QTDERESERVADA, TIPO, STATUS) "
                             "VALUES (4, 5, 346, 10, 0, 8, 'EXTERNO', 'RESERVADO')"),
              QStringLiteral("INSERT INTO REP (CONTROLE, VENCODIGO, CADCODIGO, PROCODIGO, PROECONTROLE, QTDERESERVADA, TIPO, STATUS) "
                             "VALUES (5, 5, 345, 99, 0, 16, 'EXTERNO', 'RESERVADO')")});
    }
    IReservasLocalDAOPtr Dao() { return TReservasLocalDAOFirebird::New(Sessao()); }
};

TEST_F(ReservasLocalTest, OnlyTheCustomersHeldReservationsOfTheProduct)
{
    std::unique_ptr<TReservasLocal> r = Dao()->ObterReservas(345, 10);
    ASSERT_EQ(r->Reservas().size(), 2u);
    const TDadosReservaLocal &a = *r->Reservas()[0];
    EXPECT_EQ(a.Controle, 1);
    EXPECT_EQ(a.CadCodigo, 345);
    EXPECT_EQ(a.VenCodigo, 5);
    EXPECT_EQ(a.ProCodigo, 10);
    // REP is filled without this code, so it has to come from the product's PRO row.
    EXPECT_EQ(S(a.CodigoFab), "F-10");
    EXPECT_EQ(S(a.Tipo), "EXTERNO");
    // Left empty by the read although the stored row says RESERVADO.
    EXPECT_TRUE(a.Status.isEmpty());
    EXPECT_EQ(S(r->Reservas()[1]->Tipo), "INTERNO");
    EXPECT_DOUBLE_EQ(r->TotalReservado(), 2.5);
    EXPECT_FALSE(Sessao().RepositorioLocal()->InTransaction());
}

TEST_F(ReservasLocalTest, NothingMatchingGivesAnEmptyListAndAMissingProductIsNotListed)
{
    // Product 20 exists without reservations, customer 999 has none, and product 99 has row 5 but
    // no PRO row.
    for (const auto &[cliente, produto] : {std::pair{345, 20}, std::pair{999, 10}, std::pair{345, 99}}) {
        std::unique_ptr<TReservasLocal> r = Dao()->ObterReservas(cliente, produto);
        // No match still has to give an object, and the next lines dereference it.
        ASSERT_TRUE(r);
        EXPECT_TRUE(r->Reservas().empty()) << cliente << " " << produto;
        EXPECT_EQ(r->TotalReservado(), 0);
    }
}

TEST_F(ReservasLocalTest, JoinsTheCallersTransactionWithoutEndingIt)
{
    TDbEngineAbstract *engine = Sessao().RepositorioLocal();
    engine->StartTx();
    engine->ExecSQL(QStringLiteral("UPDATE REP SET STATUS = 'BAIXADO' WHERE CONTROLE = 2"));
    // Seeing one row instead of two shows that the read runs inside the open transaction, where
    // the change to row 2 is not yet committed.
    EXPECT_EQ(Dao()->ObterReservas(345, 10)->Reservas().size(), 1u);
    EXPECT_TRUE(engine->InTransaction());
    engine->RollbackTx();
    EXPECT_EQ(Dao()->ObterReservas(345, 10)->Reservas().size(), 2u);
}
