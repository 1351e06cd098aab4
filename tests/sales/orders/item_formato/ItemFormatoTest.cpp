// The order item window shows quantity and price with their display formats while they are not
// being edited, and the plain values while they are.
#include "../forms/ItemFixture.h"
#include "LinhaTest.h"

TEST_F(PedidoItemFormTest, QuantityAndPriceShowTheirFormatsWhileNotEdited)
{
    SemConsultaOnline();
    struct Caso {
        const char *Nome;
        bool Alterar;
        QString Quantidade;    // typed; empty keeps the item's
        QString Preco;         // typed; empty keeps the one the window sets
        QString QtdeMostrada;
        QString PrecoMostrado;
        QString PrecoEditado;  // shown while the price has the focus
        double PrecoGravado;
    };
    const Caso casos[] = {
        {"new item, calculated price", false, QStringLiteral("1500"), QString(), QStringLiteral("1.500"),
         QStringLiteral("R$ 925,000"), QStringLiteral("925,000"), 925},
        {"new item, typed price", false, QStringLiteral("2"), QStringLiteral("1234567,25"), QStringLiteral("2"),
         QStringLiteral("R$ 1.234.567,250"), QStringLiteral("1234567,250"), 1234567.25},
        {"changed item", true, QString(), QString(), QStringLiteral("2.000"), QStringLiteral("R$ 1.950,500"),
         QStringLiteral("1950,500"), 1950.5},
    };
    for (const Caso &c : casos) TestLinha::Rodar(c.Nome, [&] {
        FPedido = NovoPedidoGravado();
        TProduto produto = Produto(10, 0, 2000);
        if (!c.Alterar) produto.SetPrecoTabela(1000);
        TItemPedido *item = c.Alterar ? &Item(*FPedido, 10, 2000, 2000, 1950.5, Dia(12)) : nullptr;
        auto f = Abrir(produto, item);
        ASSERT_TRUE(f->EditQUANTIDADE->hasFocus());
        if (!c.Quantidade.isEmpty()) Digitar(f->EditQUANTIDADE, c.Quantidade);
        EXPECT_EQ(f->EditQUANTIDADE->DisplayText(), f->EditQUANTIDADE->EditText()) << "plain while typed";
        Sair(f->EditVLRUNITARIO);
        if (!c.Preco.isEmpty()) Digitar(f->EditVLRUNITARIO, c.Preco);
        EXPECT_EQ(f->EditQUANTIDADE->DisplayText(), c.QtdeMostrada);
        Sair(f->CheckBoxAceitaSimilar);
        EXPECT_EQ(f->EditVLRUNITARIO->DisplayText(), c.PrecoMostrado);
        f->EditVLRUNITARIO->setFocus(Qt::BacktabFocusReason);
        QApplication::processEvents();
        EXPECT_EQ(f->EditVLRUNITARIO->DisplayText(), c.PrecoEditado);
        Sair(f->CheckBoxAceitaSimilar);
        EXPECT_EQ(Mensagens(), std::vector<std::string>{});
        // What the window reads and stores stays the value.
        f->BOTAOCONFIRMA->click();
        EXPECT_EQ(f->result(), QDialog::Accepted);
        EXPECT_DOUBLE_EQ(Rtl::StrToFloat(Pedi("PED_PDI")), c.PrecoGravado);
    });
}
