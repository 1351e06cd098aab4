// Which payment forms an order may use, over a small catalogue of forms, ranges and links.
#include "FinalizacaoFixture.h"
#include "LinhaTest.h"

// Checks which payment forms an order may use by filling the local tables with the fixture's
// catalogue and comparing sorted codes from Permitidas. A fixed code on the customer settles the
// matter alone; otherwise the order's value, kind and condition and the type of user select among
// the ranges and their forms. An add-on is judged by the order it belongs to, and a condition
// passed in separately takes the place of the order's own.
class FormasPermitidasTest : public FinalizacaoTest {
protected:
    void SetUp() override
    {
        // The base comes first: the catalogue is inserted through the session's local repository,
        // which must be ready by then.
        FinalizacaoTest::SetUp();
        FormasPagamento();
    }
};

TEST_F(FormasPermitidasTest, RuleAsATable)
{
    // A 0 in ViaRepresentante or ViaCliente means no fixed code. Minimo is pasted into the SQL as
    // it stands, so it needs a decimal point, and it changes range 1 only; form 19 keeps its own
    // minimum of 250.
    struct Caso {
        const char *Nome;
        double Valor;
        TTipoPedido Tipo;
        QString Condicao;
        int ViaRepresentante;
        int ViaCliente;
        QString Minimo;
        TTipoUsuario Usuario;
        std::vector<int> Esperadas;
    };
    const QString avista = QStringLiteral("À vista");
    const QString aprazo = QStringLiteral("A prazo");
    const QString m250 = QStringLiteral("250");
    const auto rep = TTipoUsuario::Vendedor;
    const auto tar = TTipoPedido::Tarvondo;
    // The minimum is inclusive: 1000 in four instalments is 250 each, which passes 250 but not
    // 250.01. A fixed code skips the other tests: 7 is returned for a cash order though it has no
    // cash discount, and 9 at 9000 though the ranges end at 5000. A fixed code of an inactive form
    // gives an empty list, with no return to the ranges.
    const std::vector<Caso> casos = {
        {"a prazo: every active form in range", 1000, tar, aprazo, 0, 0, m250, rep, {7, 9, 11, 12, 13, 19}},
        {"a vista: only the cash-discount forms", 1000, tar, avista, 0, 0, m250, rep, {12, 13, 19}},
        {"4 x 250,00 against 250,01 leaves the four instalments out", 1000, tar, aprazo, 0, 0, QStringLiteral("250.01"), rep, {7, 9, 12, 13, 19}},
        {"QTDEPARCELAS 0 and NULL are one instalment", 300, tar, avista, 0, 0, QStringLiteral("300"), rep, {12, 13, 19}},
        {"fixed codes: the representative's wins", 1000, tar, avista, 7, 9, m250, rep, {7}},
        {"fixed code whatever the value", 0, tar, aprazo, 7, 9, m250, rep, {7}},
        {"fixed code of the customer", 9000, tar, avista, 0, 9, m250, rep, {9}},
        {"fixed code of an inactive form", 1000, tar, aprazo, 14, 0, m250, rep, {}},
        {"a customer user: ranges for customers", 1000, tar, aprazo, 0, 0, m250, TTipoUsuario::Cliente, {7, 9, 11, 12, 13, 20}},
        {"retail: the retail ranges", 1000, TTipoPedido::TarvondoVarejo, aprazo, 0, 0, m250, rep, {18}},
        {"value outside every range", 6000, tar, aprazo, 0, 0, m250, rep, {}},
    };
    for (const Caso &c : casos) TestLinha::Rodar(c.Nome, [&] {
        // The table and the session outlive a row, so each row sets both the minimum and the user
        // type. The customer is new with each order, so fixed codes do not carry over.
        MinimoParcela(c.Minimo);
        Sessao().Usuario().SetTipo(c.Usuario);
        std::unique_ptr<TPedidoDeVenda> p = PedidoDeValor(c.Valor, c.Tipo, c.Condicao);
        p->Cliente()->SetTipoPagamentoViaRepresentante(c.ViaRepresentante);
        p->Cliente()->SetTipoPagamentoViaCliente(c.ViaCliente);
        EXPECT_EQ(Permitidas(*p), c.Esperadas);
    });
}

TEST_F(FormasPermitidasTest, AnAddOnIsJudgedByItsOriginal)
{
    struct Caso {
        const char *Nome;
        double ValorOriginal;
        TTipoPedido TipoOriginal;
        QString CondicaoOriginal;
        std::vector<int> Esperadas;
    };
    // The add-on alone would give the first row's list every time. The last row is empty because
    // the original's 6000 lies above the 5000 limit, though the add-on is worth 1000.
    const std::vector<Caso> casos = {
        {"original of 1.000,00 on credit", 1000, TTipoPedido::Tarvondo, QStringLiteral("A prazo"), {7, 9, 11, 12, 13, 19}},
        {"original in cash", 1000, TTipoPedido::Tarvondo, QStringLiteral("À vista"), {12, 13, 19}},
        {"retail original", 1000, TTipoPedido::TarvondoVarejo, QStringLiteral("A prazo"), {18}},
        {"original outside every range", 6000, TTipoPedido::Tarvondo, QStringLiteral("A prazo"), {}},
    };
    for (const Caso &c : casos) TestLinha::Rodar(c.Nome, [&] {
        // The add-on itself: 1.000,00 on credit of an ordinary order's kind; only its original counts.
        TPedidoDeVendaAcrescimo acrescimo(PedidoDeValor(c.ValorOriginal, c.TipoOriginal, c.CondicaoOriginal));
        acrescimo.SetTipoPedido(TTipoPedido::TarvondoAcrescimo);
        acrescimo.SetCondicaoPagamento(QStringLiteral("A prazo"));
        acrescimo.SetCliente(Cliente());
        // The line is moved out of a temporary order, which lives until the end of this statement.
        acrescimo.Itens().push_back(std::move(PedidoDeValor(1000)->Itens().front()));
        EXPECT_EQ(Permitidas(acrescimo), c.Esperadas);
    });
}

TEST_F(FormasPermitidasTest, TheConditionSelectedDecidesWithoutTouchingTheOrder)
{
    std::unique_ptr<TPedidoDeVenda> p = PedidoDeValor(1000);
    EXPECT_EQ(Permitidas(*p, QStringLiteral("À vista")), (std::vector<int>{12, 13, 19}));
    // The condition passed in was used for the choice only; the order still holds its own.
    EXPECT_EQ(S(p->CondicaoPagamento()), "A prazo");
    EXPECT_EQ(Permitidas(*p, QStringLiteral("A prazo")), (std::vector<int>{7, 9, 11, 12, 13, 19}));

    // Into a combo box: descriptions with their codes, in the catalogue's order, nothing selected.
    QComboBox combo;
    // An old entry is present and selected beforehand, so the count of three and the index of -1
    // below prove that both were reset.
    combo.addItem(QStringLiteral("ANTIGA"), 99);
    combo.setCurrentIndex(0);
    TFormasPagamentoPermitidas(Sessao(), *p, QStringLiteral("À vista")).FormasPagamentoToStringList(combo);
    ASSERT_EQ(combo.count(), 3);
    EXPECT_EQ(combo.itemText(0), QStringLiteral("PIX"));
    EXPECT_EQ(combo.itemData(2).toInt(), 19);
    EXPECT_EQ(combo.currentIndex(), -1);
}
