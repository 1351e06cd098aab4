// The user look-up offscreen over USR on the loopback server.
#include "DBGridVyr.h"
#include "MailErpFixture.h"
#include "UUSRLOC.h"
#include "U_DM.h"
#include "U_FUNCOES.Grade.h"
#include "UiTest.h"
#include "LinhaTest.h"

#include <QLineEdit>
#include <QRadioButton>
#include <QtTest/QTest>

namespace {

// Runs the user look-up form against five seeded USR rows and checks which names it lists and
// which row is current once it closes. Each test queues handlers in a modal script, then calls
// ShowModal, and the handlers act on the form while it is up. Results are read from the shared
// USRCDS set of F_DM, not from the form, so they can still be checked after it closes.
class LocalizaUsuario : public MailErpTest {
protected:
    void SetUp() override
    {
        MailErpTest::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so it has to be
        // tested here before the rows are inserted.
        if (HasFatalFailure()) return;
        DefinePastaConfiguracao(TempPath());
        // MARIANA's NULL status counts as active, while ANALIA's INATIVO keeps her out though her
        // name also starts with ANA. VENDAS2 lets a group prefix match more than one group.
        Principal({QStringLiteral("INSERT INTO USR (ID, EMPCODIGO, NOME, GRUNOME, STATUS) VALUES (1, 1, 'ANA', 'VENDAS', 'ATIVO')"),
                   QStringLiteral("INSERT INTO USR (ID, EMPCODIGO, NOME, GRUNOME, STATUS) VALUES (2, 1, 'MARIANA', 'COMPRAS', NULL)"),
                   QStringLiteral("INSERT INTO USR (ID, EMPCODIGO, NOME, GRUNOME, STATUS) VALUES (3, 1, 'ANALIA', 'VENDAS', 'INATIVO')"),
                   QStringLiteral("INSERT INTO USR (ID, EMPCODIGO, NOME, GRUNOME, STATUS) VALUES (4, 1, 'BRUNO', 'VENDAS2', 'ATIVO')"),
                   QStringLiteral("INSERT INTO USR (ID, EMPCODIGO, NOME, GRUNOME, STATUS) VALUES (5, 1, 'O''HARA', 'COMPRAS', 'ATIVO')")});
    }
    void TearDown() override
    {
        DefinePastaConfiguracao(QString());
        MailErpTest::TearDown();
    }
    // The NOME column of the USR set, in its order.
    static QStringList Nomes()
    {
        TClientDataSet &ds = F_DM()->ClientDataSet(QStringLiteral("USRCDS"));
        QStringList r;
        const int atual = ds.RecNo();
        for (ds.First(); !ds.Eof(); ds.Next()) r << ds.FieldByName(QStringLiteral("NOME")).AsString();
        // Walking the set moves its current row, which is the look-up's answer, so the row is put
        // back.
        ds.SetRecNo(atual);
        return r;
    }
    static QString Atual() { return F_DM()->ClientDataSet(QStringLiteral("USRCDS")).FieldByName(QStringLiteral("NOME")).AsString(); }
};

struct TCasoBusca {
    const char *Descricao;
    bool Grupo;
    const char *Texto;
    QStringList Esperado;
};

TEST_F(LocalizaUsuario, ActiveUsersByNameOrGroupPrefixEmptyTextKeepsTheList)
{
    // The order matters: the last two cases search for nothing and expect the O'HARA row left by
    // the third.
    const std::vector<TCasoBusca> casos = {
        {"name prefix, not inside", false, "ANA", {QStringLiteral("ANA")}},
        {"group prefix, by group", true, "VENDAS", {QStringLiteral("ANA"), QStringLiteral("BRUNO")}},
        {"a quote is text", false, "O'H", {QStringLiteral("O'HARA")}},
        {"empty keeps the last list", false, "", {QStringLiteral("O'HARA")}},
        {"blanks keep it too", true, "  ", {QStringLiteral("O'HARA")}},
    };
    TestUi::TModalScript script;
    script.On<TFUSRLOC>([&](TFUSRLOC &f) {
        // Opens on every active user by name.
        EXPECT_EQ(Nomes(), (QStringList{QStringLiteral("ANA"), QStringLiteral("BRUNO"), QStringLiteral("MARIANA"),
                                        QStringLiteral("O'HARA")}));
        for (const TCasoBusca &c : casos) TestLinha::Rodar(c.Descricao, [&] {
            (c.Grupo ? f.OPCGRU : f.OPCNOM)->click();
            EXPECT_TRUE(f.Edit1->text().isEmpty());
            f.Edit1->setText(QString::fromUtf8(c.Texto));
            QTest::keyClick(f.Edit1, Qt::Key_Return);
            EXPECT_EQ(Nomes(), c.Esperado);
        });
        f.close();
    });
    TFUSRLOC *f = new TFUSRLOC;
    Ui::ShowModal(*f);
    // Zero pending shows the handler ran; otherwise its checks would have been skipped unnoticed.
    EXPECT_EQ(script.Pending(), 0);
}

TEST_F(LocalizaUsuario, EscKeepsTheCurrentRowAsTheAnswerAndTheLayoutIsKept)
{
    TestUi::TModalScript script;
    script.On<TFUSRLOC>([&](TFUSRLOC &f) {
        f.DBGrid1->setColumnWidth(IndiceColunaGrid(*f.DBGrid1, QStringLiteral("NOME")), 177);
        // MARIANA is not the first row by name, so a reset to the top would show in the final
        // check.
        ASSERT_TRUE(f.DBGrid1->DataSet()->Locate(QStringLiteral("NOME"), QStringLiteral("MARIANA"), {}));
        QTest::keyClick(f.Edit1, Qt::Key_Escape);
    });
    script.On<TFUSRLOC>([&](TFUSRLOC &f) {
        EXPECT_EQ(f.DBGrid1->columnWidth(IndiceColunaGrid(*f.DBGrid1, QStringLiteral("NOME"))), 177);
        QTest::keyClick(f.DBGrid1, Qt::Key_Escape);  // back to the text
        EXPECT_TRUE(f.isVisible());
        f.close();
    });
    Ui::ShowModal(*new TFUSRLOC);
    // Checked before the form is opened again, so the row is the one the first Esc left.
    EXPECT_EQ(Atual(), QStringLiteral("MARIANA"));
    Ui::ShowModal(*new TFUSRLOC);
}

}  // namespace
