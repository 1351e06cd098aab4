// The return item window's quantity: a number field showing thousands while it is not being edited.
#include "../devolucao/DevolucaoTelaFixture.h"

#include "EditVyr.h"
#include "Tarvondo.ItemDevolucao.View.h"
#include "Tarvondo.Produto.DAO.h"
#include "Tarvondo.Produto.Model.h"
#include "LinhaTest.h"

#include <QPushButton>

using ItemDevolucaoQuantidadeTest = DevolucaoTelaTest;

TEST_F(ItemDevolucaoQuantidadeTest, TheQuantityTakesOnlyANumberAndShowsThousandsWhileNotEdited)
{
    struct Caso {
        const char *Digitado;
        QString Editado;  // in the field while it has the focus
        QString Mostrado; // once left
        QString Gravado;
    };
    // The dot groups thousands and the comma starts the decimals. In the last case the display
    // rounds 1500,75 to 1.501 while the stored value keeps only the whole part, 1500.
    const Caso casos[] = {
        {"1a2b3c4d5", QStringLiteral("12345"), QStringLiteral("12.345"), QStringLiteral("12345")},
        {"7x", QStringLiteral("7"), QStringLiteral("7"), QStringLiteral("7")},
        {"1500,75", QStringLiteral("1500,75"), QStringLiteral("1.501"), QStringLiteral("1500")},
    };
    std::unique_ptr<TProduto> produto = Sessao().DAOEntidades()->ProdutoDAO()->ObterPorCodigo(10);
    for (const Caso &c : casos) TestLinha::Rodar(c.Digitado, [&] {
        // Empties the table so that the query at the end, which has no WHERE, finds only this
        // case's row.
        Exec({QStringLiteral("DELETE FROM CSDI")});
        std::unique_ptr<TDevolucao> d = NovaGravada();
        TFormItemDevolucao f(nullptr, Sessao(), *d, *produto);
        TestUi::TModalScript script;
        // Registered before ShowModal, which does not return until the window closes.
        script.On<TFormItemDevolucao>([&](TFormItemDevolucao &w) {
            ASSERT_TRUE(TestUi::WaitFor([&] { return w.EditQUANTIDADE->hasFocus(); }));
            QTest::keyClicks(w.EditQUANTIDADE, QString::fromLatin1(c.Digitado));
            EXPECT_EQ(w.EditQUANTIDADE->DisplayText(), c.Editado);
            // Return moves the focus to the confirm button, and leaving the field is what brings
            // up the grouped text.
            QTest::keyClick(w.EditQUANTIDADE, Qt::Key_Return);
            ASSERT_TRUE(TestUi::WaitFor([&] { return w.BOTAOCONFIRMA->hasFocus(); }));
            QApplication::processEvents();
            EXPECT_EQ(w.EditQUANTIDADE->DisplayText(), c.Mostrado);
            EXPECT_EQ(FMensagens->Count(), 0);
            QTest::keyClick(w.BOTAOCONFIRMA, Qt::Key_Return);
            // If confirming leaves the window open, this closes it, so the case fails on the
            // result below instead of hanging.
            if (w.isVisible()) w.reject();
        });
        EXPECT_EQ(Ui::ShowModal(f), QDialog::Accepted);
        EXPECT_EQ(Coluna(QStringLiteral("SELECT QTDE FROM CSDI")), std::vector<QString>{c.Gravado});
    });
}
