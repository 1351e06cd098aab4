// The mail search's Enter on the grid: an order from the web goes back to the caller, any other
// message opens in a reader of its own over a copy of the row.
#include "DBGridVyr.h"
#include "MailErpFixture.h"
#include "UCORREIOLOC.h"
#include "UCORREIOVER.h"
#include "U_FUNCOES.Grade.h"
#include "UiTest.h"
#include "u_DmLog.h"
#include "LinhaTest.h"

#include <QLabel>
#include <QLineEdit>
#include <QtTest/QTest>

namespace {

class PesquisaLeitor : public MailErpTest {
protected:
    void SetUp() override
    {
        MailErpTest::SetUp();
        if (HasFatalFailure()) return;
        DefinePastaConfiguracao(TempPath());
        Log({QStringLiteral("INSERT INTO CORREIO (EMPCODIGO, CONTROLE, DEUSRNOME, PARAUSRNOME, TITULO, DATA, TIPOCORREIO, "
                            "OBSERVACOES) VALUES (1, 7, 'BETO', 'ANA', 'PEDIDO 55', CURRENT_DATE, 'PEDIDOWEB', 'web')"),
             QStringLiteral("INSERT INTO CORREIO (EMPCODIGO, CONTROLE, DEUSRNOME, PARAUSRNOME, TITULO, DATA, TIPOCORREIO, "
                            "OBSERVACOES) VALUES (1, 8, 'BETO', 'ANA', 'REUNIAO', CURRENT_DATE, NULL, 'as dez')")});
    }
    void TearDown() override
    {
        DefinePastaConfiguracao(QString());
        MailErpTest::TearDown();
    }
    static TClientDataSet &Correio() { return dmLog()->ClientDataSet(QStringLiteral("CORREIOCDS")); }
};

struct TCasoEnter {
    int Controle;
    bool AbreLeitor;   // else the search closes, the row current for the caller
};

TEST_F(PesquisaLeitor, EnterHandsBackAWebOrderAndOpensAnyOtherMessageInAReader)
{
    for (const TCasoEnter c : {TCasoEnter{7, false}, TCasoEnter{8, true}}) TestLinha::Rodar(c.Controle, [&] {
        TestUi::TModalScript script;
        bool buscaAberta = true;
        script.On<TFCORREIOLOC>([&](TFCORREIOLOC &f) {
            ASSERT_TRUE(Correio().Locate(QStringLiteral("CONTROLE"), QVariantList{c.Controle}, {}));
            QTest::keyClick(f.DBGrid1, Qt::Key_Return);
            buscaAberta = f.isVisible();
            if (buscaAberta) {
                EXPECT_TRUE(f.FCORREIOVER.isNull());  // freed once closed
                f.close();
            }
        });
        if (c.AbreLeitor)
            script.On<TFCORREIOVER>([&](TFCORREIOVER &leitor) {
                EXPECT_EQ(leitor.parent(), nullptr);
                ASSERT_EQ(leitor.CORREIOCDS.RecordCount(), 1);
                EXPECT_EQ(leitor.CORREIOCDS.FieldByName(QStringLiteral("CONTROLE")).AsInteger(), 8);
                EXPECT_EQ(leitor.lblTITULO->text(), QStringLiteral("REUNIAO"));
                EXPECT_EQ(FCORREIOLOC->FCORREIOVER.data(), &leitor);
                leitor.close();
            });
        Variaveis().NomeUsuario = QStringLiteral("ANA");
        FCORREIOLOC = new TFCORREIOLOC;
        Ui::ShowModal(*FCORREIOLOC);
        EXPECT_EQ(buscaAberta, c.AbreLeitor);
        EXPECT_EQ(script.Pending(), 0);
        // Whatever the search leaves current is the caller's answer.
        EXPECT_EQ(Correio().FieldByName(QStringLiteral("CONTROLE")).AsInteger(), c.Controle);
        // The reader only shows: the row is not marked read.
        EXPECT_EQ(ColunaLog(QStringLiteral("SELECT COALESCE(IDLIDA, '-') FROM CORREIO WHERE CONTROLE = 8")).front(),
                  QStringLiteral("-"));
    });
}

}  // namespace
