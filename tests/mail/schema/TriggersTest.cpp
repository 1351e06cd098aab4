/*
 * Installs the ERP schema's triggers in a Firebird database and checks what they do to the data.
 * SetUp prepares tables and exceptions, a test has the schema driver create triggers through
 * VERIFICA_TRIGGERS or Verifica_Triggers_TEC, and Sql, Valor and Conta then change rows and read
 * the outcome. FBanco->Comandos shows which commands the driver issued, and so the order of
 * creation and whether a repeated run stays idle. Triggers must exist before the changes they
 * should react to.
 */
#include "ChainFixture.h"
#include "ErpTriggers.h"
#include "Rtl.Cp1252.h"
#include <gtest/gtest.h>

using namespace ErpSchema;

namespace {

// A trigger can only be created on a table that exists. In the tests below VDP feeds PROANAPDC,
// REP feeds PROE, CAD feeds CADCON, and TEC with TECREG decides which CR rows are closed.
const QStringList TabelasGatilhos{
    "VDP", "PROANAPDC", "CSG", "MVS", "MVSI", "OPE", "MVE", "MVEI", "REP", "PROE", "CRB", "CR", "CPB", "CP", "NFE",
    "MVEV", "MVSV", "TPP", "NFEV", "CFEV", "CFE", "STO", "PROECLI", "NFEI", "PRO", "GRP", "GRPS", "FAB", "CAD",
    "CADCON", "PREI", "PRE", "IBPT", "PROALT", "MVP", "CONV", "VENMETA", "VENMETADIARIA", "VENMETAPRE", "CADMETA",
    "PRGFID", "MVSTOTVENDA", "TEC", "TECREG", "SEQ"};

class TriggersTest : public ChainTest {
protected:
    void SetUp() override {
        ChainTest::SetUp();
        // A skip inside ChainTest::SetUp only returns from that function, so it is checked here
        // before any table is created.
        if (IsSkipped()) return;
        Modelo(QStringLiteral("gatilhos"), [this] {
            CriaTabelas(TabelasGatilhos);
            CriaExcecoes();
            Numera({"PROANAPDC", "CADCON", "VENMETA", "VENMETADIARIA", "CADMETA", "MVSTOTVENDA", "PROALT"});
        });
    }
    void Sql(const std::vector<QString> &s) { Exec(TBanco::Principal, s); }
    int Gatilhos() { return Conta(QStringLiteral("SELECT COUNT(*) FROM RDB$TRIGGERS WHERE RDB$SYSTEM_FLAG = 0")); }
};

TEST_F(TriggersTest, NamedTriggersAreCreatedInOrderOnceAndAnExistingOneIsKept) {
    // The empty body is a marker: if the driver replaced this trigger, the source read back below
    // would differ.
    Sql({QStringLiteral("CREATE TRIGGER FAB_ATUNOME FOR FAB ACTIVE BEFORE UPDATE POSITION 0 AS BEGIN END")});
    const int antes = Gatilhos();
    auto &d = Driver();
    d.VERIFICA_TRIGGERS();
    QStringList criados;
    for (const auto &c : FBanco->Comandos) criados << c.section(QLatin1Char(' '), 2, 2);
    QStringList esperados;
    // List equality also compares order, so creation must follow the sequence of ErpGatilhos.
    for (const auto &g : ErpGatilhos())
        if (g.Nome != QLatin1String("FAB_ATUNOME")) esperados << g.Nome;
    EXPECT_EQ(criados, esperados);
    // The fixed 30 guards the list itself: an entry lost from ErpGatilhos would be missing on both
    // sides above, but not here. Adding a trigger means raising it.
    EXPECT_EQ(Gatilhos(), antes + 30);
    EXPECT_EQ(Valor(QStringLiteral("SELECT CAST(RDB$TRIGGER_SOURCE AS VARCHAR(100)) FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME = 'FAB_ATUNOME'")),
              QStringLiteral("AS BEGIN END"));
    // position and events as listed
    EXPECT_EQ(Valor(QStringLiteral("SELECT RDB$TRIGGER_SEQUENCE FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME = 'MVS_SETTOTVENDA'")), QStringLiteral("4"));
    FBanco->Zera();
    Driver().VERIFICA_TRIGGERS();
    EXPECT_EQ(FBanco->Comandos, QStringList());
}

// Fault: a NULL lost quantity wiped the month's total, and a change to or from NULL was lost.
TEST_F(TriggersTest, LostQuantitiesKeepTheMonthTotalThroughNullAmounts) {
    Driver().VERIFICA_TRIGGERS();
    const QString total = QStringLiteral("SELECT QTDEPERDA FROM PROANAPDC WHERE PROCODIGO = 7 AND EMPCODIGO = 1 AND ANOMES = '202603'");
    // The date 2026-03-10 falls in month 202603, which has no statistics row yet, so the trigger
    // has to create it.
    Sql({QStringLiteral("INSERT INTO VDP (CONTROLE, EMPCODIGO, PROCODIGO, DATA, QTDEPERDIDA) VALUES (1, 1, 7, '2026-03-10', 5)")});
    EXPECT_EQ(Valor(total).toDouble(), 5.0);
    EXPECT_EQ(Valor(QStringLiteral("SELECT ANO || '/' || MES FROM PROANAPDC")), QStringLiteral("2026/3"));
    // In SQL 5 + NULL is NULL, so a missing quantity has to count as 0 to keep the 5.
    Sql({QStringLiteral("INSERT INTO VDP (CONTROLE, EMPCODIGO, PROCODIGO, DATA, QTDEPERDIDA) VALUES (2, 1, 7, '2026-03-11', NULL)")});
    EXPECT_EQ(Valor(total).toDouble(), 5.0);
    // The old NULL counts as 0: the difference is 3 - 0, and 5 + 3 = 8.
    Sql({QStringLiteral("UPDATE VDP SET QTDEPERDIDA = 3 WHERE CONTROLE = 2")});
    EXPECT_EQ(Valor(total).toDouble(), 8.0);
    // Going to NULL takes the whole old quantity back: 8 - 5 = 3.
    Sql({QStringLiteral("UPDATE VDP SET QTDEPERDIDA = NULL WHERE CONTROLE = 1")});
    EXPECT_EQ(Valor(total).toDouble(), 3.0);
    Sql({QStringLiteral("UPDATE VDP SET QTDEPERDIDA = 1 WHERE CONTROLE = 2")});
    EXPECT_EQ(Valor(total).toDouble(), 1.0);
    Sql({QStringLiteral("DELETE FROM VDP WHERE CONTROLE = 2")});
    EXPECT_EQ(Valor(total).toDouble(), 0.0);
    EXPECT_EQ(Conta(QStringLiteral("SELECT COUNT(*) FROM PROANAPDC")), 1);
    // a lowered quantity in a month without statistics creates no row
    Sql({QStringLiteral("INSERT INTO VDP (CONTROLE, EMPCODIGO, PROCODIGO, DATA, QTDEPERDIDA) VALUES (3, 1, 8, '2026-04-01', NULL)"),
         QStringLiteral("DELETE FROM PROANAPDC WHERE PROCODIGO = 8"),
         QStringLiteral("UPDATE VDP SET QTDEPERDIDA = -2 WHERE CONTROLE = 3")});
    // The DELETE removes any row the insert may have made, so the change from NULL to -2 meets a
    // month without one.
    EXPECT_EQ(Conta(QStringLiteral("SELECT COUNT(*) FROM PROANAPDC WHERE PROCODIGO = 8")), 0);
}

// A reservation keeps the stock row's reserve; a NULL reservation counts nothing.
TEST_F(TriggersTest, ReservationsFollowTheirStockRow) {
    Driver().VERIFICA_TRIGGERS();
    // Row 1 starts with a NULL reserve and row 2 with 0; either must show 4 after receiving 4.
    Sql({QStringLiteral("INSERT INTO PROE (CONTROLE, EMPCODIGO, PROCODIGO, LAECODIGO, ESTOQUE, QTDERESERVA) VALUES (1, 1, 7, 1, 10, NULL)"),
         QStringLiteral("INSERT INTO PROE (CONTROLE, EMPCODIGO, PROCODIGO, LAECODIGO, ESTOQUE, QTDERESERVA) VALUES (2, 1, 7, 1, 10, 0)"),
         QStringLiteral("INSERT INTO REP (CONTROLE, EMPCODIGO, PROECONTROLE, QTDERESERVADA) VALUES (1, 1, 1, 4)"),
         QStringLiteral("INSERT INTO REP (CONTROLE, EMPCODIGO, PROECONTROLE, QTDERESERVADA) VALUES (2, 1, 1, NULL)")});
    EXPECT_EQ(Valor(QStringLiteral("SELECT QTDERESERVA FROM PROE WHERE CONTROLE = 1")).toDouble(), 4.0);
    Sql({QStringLiteral("UPDATE REP SET PROECONTROLE = 2 WHERE CONTROLE = 1")});
    EXPECT_EQ(Valor(QStringLiteral("SELECT QTDERESERVA FROM PROE WHERE CONTROLE = 1")).toDouble(), 0.0);
    EXPECT_EQ(Valor(QStringLiteral("SELECT QTDERESERVA FROM PROE WHERE CONTROLE = 2")).toDouble(), 4.0);
    // more than the stock is refused by the balance check
    EXPECT_THROW(Sql({QStringLiteral("UPDATE REP SET QTDERESERVADA = 11 WHERE CONTROLE = 1")}), std::exception);
    // The stock is 10, so 11 fails, and the failed statement is undone with its trigger's work:
    // the reserve stays 4.
    EXPECT_EQ(Valor(QStringLiteral("SELECT QTDERESERVA FROM PROE WHERE CONTROLE = 2")).toDouble(), 4.0);
}

// Fault: customers without a CPF all wrote one shared contact row.
TEST_F(TriggersTest, CustomersWithoutCpfGetNoSharedContactRow) {
    Driver().VERIFICA_TRIGGERS();
    QString base = QStringLiteral("INSERT INTO CAD (CODIGO, EMPCODIGO, IDCLIENTE, IDFJ, IDFORNECEDOR, STATUS, NOMERAZAO, CPF) VALUES (%1, 1, 'SIM', 'F', 'NAO', 'ATIVO', 'NOME %1', %2)");
    // The first arg fills both places of %1, the code and the name, and the second fills %2. NULL,
    // empty and blank are the three forms of a missing CPF tried here.
    Sql({base.arg(1).arg(QStringLiteral("NULL")), base.arg(2).arg(QStringLiteral("''")), base.arg(3).arg(QStringLiteral("'   '")),
         base.arg(4).arg(QStringLiteral("'123.456.789-09'"))});
    // Fires the update path for all four customers: three must still add nothing, and customer 4's
    // contact is rewritten, not duplicated.
    Sql({QStringLiteral("UPDATE CAD SET NOMERAZAO = NOMERAZAO || ' NOVO'")});
    EXPECT_EQ(Conta(QStringLiteral("SELECT COUNT(*) FROM CADCON")), 1);
    EXPECT_EQ(Valor(QStringLiteral("SELECT CADCODIGO || ' ' || NOME FROM CADCON WHERE CPF = '123.456.789-09'")), QStringLiteral("4 NOME 4 NOVO"));
}

// Fault: a closing record without a release flag let changes into a closed period.
TEST_F(TriggersTest, ClosedPeriodsRefuseChangesUnlessReleased) {
    Sql({QStringLiteral("ALTER TABLE CR ADD TECREGCONTROLE INTEGER"),
         QStringLiteral("INSERT INTO TEC (CONTROLE, EMPCODIGO, TABELA) VALUES (1, 1, ' CR ')"),
         QStringLiteral("INSERT INTO TEC (CONTROLE, EMPCODIGO, TABELA) VALUES (2, 2, 'CP')"),
         QStringLiteral("INSERT INTO TECREG (CONTROLE, EMPCODIGO, LIBERAENCERRAMENTO) VALUES (1, 1, NULL)"),
         QStringLiteral("INSERT INTO TECREG (CONTROLE, EMPCODIGO, LIBERAENCERRAMENTO) VALUES (2, 1, 'NAO')"),
         QStringLiteral("INSERT INTO TECREG (CONTROLE, EMPCODIGO, LIBERAENCERRAMENTO) VALUES (3, 1, 'SIM')")});
    for (int i : {1, 2, 3})
        Sql({QStringLiteral("INSERT INTO CR (CONTROLE, EMPCODIGO, TECREGCONTROLE, VLRPARCELA) VALUES (%1, 1, %1, 10)").arg(i)});
    Sql({QStringLiteral("INSERT INTO CR (CONTROLE, EMPCODIGO, TECREGCONTROLE, VLRPARCELA) VALUES (4, 1, NULL, 10)")});
    Driver().Verifica_Triggers_TEC();
    // Only CR is listed for company 1; CP belongs to company 2 and gets no trigger.
    EXPECT_EQ(FBanco->Comandos.size(), 1);
    // TEC holds the name with blanks around it, which have to be trimmed.
    EXPECT_EQ(FArq->WNOMETABELA, QStringLiteral("CR"));
    EXPECT_EQ(Conta(QStringLiteral("SELECT COUNT(*) FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME = 'CR_VERIFICA_ENCERRAMENTO'")), 1);
    EXPECT_EQ(Conta(QStringLiteral("SELECT COUNT(*) FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME = 'CP_VERIFICA_ENCERRAMENTO'")), 0);

    const QString muda = QStringLiteral("UPDATE CR SET VLRPARCELA = 20 WHERE CONTROLE = %1");
    for (int i : {1, 2}) {
        try {
            Sql({muda.arg(i)});
            ADD_FAILURE() << "row of closing " << i << " changed";
        } catch (const std::exception &e) {
            // the attachment speaks WIN1252, and so does the text of the exception it raised
            EXPECT_TRUE(Rtl::FromCp1252(QByteArray(e.what()))
                            .contains(QStringLiteral("Registro com encerramento contábil. Alterações não permitidas.")))
                << e.what();
        }
    }
    EXPECT_THROW(Sql({QStringLiteral("DELETE FROM CR WHERE CONTROLE = 1")}), std::exception);
    // Row 3's closing is released and row 4 has none, so both change. Row 4 may then join closing
    // 2, and row 1 may leave closing 1 for the released 3.
    EXPECT_NO_THROW(Sql({muda.arg(3), muda.arg(4), QStringLiteral("UPDATE CR SET TECREGCONTROLE = 2 WHERE CONTROLE = 4"),
                         QStringLiteral("UPDATE CR SET TECREGCONTROLE = 3 WHERE CONTROLE = 1")}));
    // Row 4 now sits in closing 2, so this is a move between two unreleased closings.
    EXPECT_THROW(Sql({QStringLiteral("UPDATE CR SET TECREGCONTROLE = 1 WHERE CONTROLE = 4")}), std::exception);
    // a connection that has released closings for itself may change them
    auto c = AbreConexao(FBancos.Principal, FBancos.Senha);
    c->Open();
    // USER_SESSION variables belong to one connection, so the release holds for c alone; row 2 was
    // refused above.
    c->OpenQuery(QStringLiteral("SELECT RDB$SET_CONTEXT('USER_SESSION', 'LIBERAENCERRAMENTO', 'SIM') FROM RDB$DATABASE"));
    EXPECT_NO_THROW(c->ExecSQL(muda.arg(2)));
    EXPECT_EQ(Valor(QStringLiteral("SELECT VLRPARCELA FROM CR WHERE CONTROLE = 2")).toDouble(), 20.0);
    // a second run creates nothing
    Driver().Verifica_Triggers_TEC();
    EXPECT_EQ(FBanco->Comandos, QStringList());
}

// TEC lists CR for company 1 only. With the company set to 5 before the check, the driver has
// nothing to protect and issues no command.
TEST_F(TriggersTest, NoClosingListForTheCompanyNoClosedPeriodTrigger) {
    auto &d = Driver();
    d.DefineCodigoEmpresa(QStringLiteral("5"));
    Sql({QStringLiteral("INSERT INTO TEC (CONTROLE, EMPCODIGO, TABELA) VALUES (1, 1, 'CR')")});
    d.Verifica_Triggers_TEC();
    EXPECT_EQ(FBanco->Comandos, QStringList());
}

}  // namespace
