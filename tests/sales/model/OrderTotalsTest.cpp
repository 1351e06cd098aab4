/*
 * Checks the arithmetic of order amounts from the bottom up: rounding of doubles, adding a double
 * to a Currency, the totals of one line, then those of an order and their recalculation. Line
 * totals are doubles rounded to hundredths, and the order sums these rounded values into Currency.
 * A line's discount comes from its unrounded totals, the order's from the rounded ones, and
 * promotion lines do not weigh in it.
 */
#include "Tarvondo.Arredondamento.h"
#include "Tarvondo.Pedido.Model.h"
#include "LinhaTest.h"

#include <gtest/gtest.h>

namespace {

std::unique_ptr<TItemPedido> Linha(int produto, double tabela, double unitario, double quantidade, bool promocional)
{
    auto item = std::make_unique<TItemPedido>();
    item->SetIdProduto({produto, QStringLiteral("FAB-%1").arg(produto)});
    item->SetPrecoTabela(tabela);
    item->SetPrecoUnitario(unitario);
    item->SetQuantidade(quantidade);
    item->SetPrecoPromocional(promocional);
    return item;
}

// The cast cuts towards zero, so half a unit is added away from zero first; otherwise a product
// such as 54799.999 would lose one ten-thousandth.
Currency Reais(double v) { return Currency::FromRaw(static_cast<int64_t>(v * 10000 + (v < 0 ? -0.5 : 0.5))); }

}  // namespace

TEST(ArredondamentoABNT, HalvesGoToTheEvenHundredthAndAnythingAboveGoesUp)
{
    struct Case {
        double value, expected;
    };
    // An exact half goes to the even digit: 2.665 gives 2.66 and 2.675 gives 2.68. Doubles cannot
    // hold most of these halves exactly, hence the tolerance: 2.6650000001 still counts as a half,
    // 2.665001 does not.
    const Case cases[] = {
        {2.675, 2.68},    {2.665, 2.66},     {0.125, 0.12},       {0.135, 0.14},    {10.0051, 10.01},
        {12.345, 12.34},  {99.995, 100.00},  {-2.675, -2.68},     {-0.135, -0.14},  {0, 0},
        {1.005, 1.00},    {2.6651, 2.67},    {2.665001, 2.67},    {2.6649, 2.66},   {123456.785, 123456.78},
        {2.6650000001, 2.66},  // above the half by less than the tolerance
        {7.1, 7.1},       {0.004, 0},        {0.0051, 0.01},      {19.999, 20},
    };
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(ArredondarABNT2(c.value), c.expected) << c.value;
}

TEST(ArredondamentoABNT, AnyNumberOfDecimals)
{
    struct Case {
        double value;
        int decimals;
        double expected;
    };
    const Case cases[] = {
        {2.49975, 3, 2.5},   {2.4995, 3, 2.5},  {2.4985, 3, 2.498}, {2.49851, 3, 2.499}, {-2.4995, 3, -2.5},
        {33.3345, 3, 33.334}, {2.5, 0, 2},      {3.5, 0, 4},        {2.51, 0, 3},        {0.12345, 4, 0.1234},
        {0.12355, 4, 0.1236}, {19.9995, 3, 20},
    };
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(ArredondarABNT(c.value, c.decimals), c.expected) << c.value << " " << c.decimals;
    // A number of decimals outside the accepted range raises an exception instead of being
    // clamped.
    EXPECT_THROW(ArredondarABNT(1, 7), Exception);
    EXPECT_THROW(ArredondarABNT(1, -1), Exception);
}

TEST(ArredondamentoABNT, DoubleAddedToAmountRoundsHalfToEvenTenThousandth)
{
    // One raw unit is 0.0001, so 0.00005 is half a unit: 10000.5 goes down to 10000, and 10001.5
    // below goes up to 10002.
    EXPECT_EQ(SomarDouble(Currency::FromRaw(10000), 0.00005).Raw(), 10000);  // 0.5 count: to even
    EXPECT_EQ(SomarDouble(Currency::FromRaw(10001), 0.00005).Raw(), 10002);
    EXPECT_EQ(SomarDouble(Currency(), 2.68).Raw(), 26800);
    EXPECT_EQ(SomarDouble(Currency::FromRaw(50000), -7.25).Raw(), -22500);
}

TEST(ItemPedido, TotalsFollowThePromotionFlag)
{
    struct Case {
        const char *what;
        double tabela, unitario, quantidade;
        bool promocional;
        double bruto, liquido, promocionalTotal, desconto, brutoSem, liquidoSem;
    };
    // On a promotion line the unit price also replaces the list price in the gross total, 3 × 9 =
    // 27, leaving no discount. In the third row the discount is 0.01 / 2.675, or 0.37 percent; the
    // rounded totals would give 0.02 / 2.68, or 0.75. A quantity of 0 yields a discount of 0, not
    // a division by zero.
    const Case cases[] = {
        {"list price with a discount", 10.00, 9.00, 3, false, 30, 27, 0, 10, 30, 27},
        {"promotion price", 10.00, 9.00, 3, true, 27, 27, 27, 0, 0, 0},
        {"rounded totals, discount from the unrounded ones", 2.675, 2.665, 1, false, 2.68, 2.66, 0, 0.37, 2.675,
         2.665},
        {"unrounded promotion total", 1.0, 0.3333, 3, true, 1.0, 1.0, 0.9999, 0, 0, 0},
        {"no quantity", 10.00, 9.00, 0, false, 0, 0, 0, 0, 0, 0},
        {"price above the list", 10.00, 11.00, 2, false, 20, 22, 0, -10, 20, 22},
    };
    for (const Case &c : cases) TestLinha::Rodar(c.what, [&] {
        const auto item = Linha(1, c.tabela, c.unitario, c.quantidade, c.promocional);
        EXPECT_NEAR(item->TotalBruto(), c.bruto, 1e-9);
        EXPECT_NEAR(item->TotalLiquido(), c.liquido, 1e-9);
        EXPECT_NEAR(item->TotalPromocional(), c.promocionalTotal, 1e-9);
        EXPECT_NEAR(item->PercentualDesconto(), c.desconto, 1e-9);
        EXPECT_NEAR(item->TotalBrutoSemPromocao(), c.brutoSem, 1e-9);
        EXPECT_NEAR(item->TotalLiquidoSemPromocao(), c.liquidoSem, 1e-9);
    });
}

TEST(ItemPedido, TotalsFollowEveryChangeOfTheLine)
{
    const auto item = Linha(1, 10, 9, 3, false);
    EXPECT_DOUBLE_EQ(item->TotalLiquido(), 27);
    item->SetQuantidade(4);
    EXPECT_DOUBLE_EQ(item->TotalLiquido(), 36);
    item->SetPrecoPromocional(true);
    // Raising the flag moves the gross total from 4 × 10 to 4 × 9, so totals must follow the
    // current fields.
    EXPECT_DOUBLE_EQ(item->TotalBruto(), 36);
    EXPECT_DOUBLE_EQ(item->PercentualDesconto(), 0);
    item->SetQuantidadeReservaInterna(1.5);
    item->SetQuantidadeReservaExterna(2);
    EXPECT_DOUBLE_EQ(item->QuantidadeReservaTotal(), 3.5);
}

TEST(PedidoDeVenda, TotalsSumRoundedLinesAndDiscountWeighsOnlyLinesWithoutPromotion)
{
    struct Case {
        const char *what;
        std::vector<std::tuple<double, double, double, bool>> linhas;  // list, unit, quantity, promotion
        double bruto, liquido, promocional, desconto;
    };
    // In the second row the discount is 3 / 30 = 10 percent, as the promotion's 12.50 is left out.
    // The fourth sums 2.68 + 2.68 + 0.12 = 5.48 and takes 0.04 / 5.48 = 0.73. A net total of zero
    // gives 0, not 100.
    const Case cases[] = {
        {"no lines", {}, 0, 0, 0, 0},
        {"one line and one promotion line", {{10, 9, 3, false}, {2.5, 2.5, 5, true}}, 42.50, 39.50, 12.50, 10.00},
        {"promotion lines only", {{3, 2.5, 5, true}, {1, 0.9, 10, true}}, 21.50, 21.50, 21.50, 0},
        {"rounded line totals are summed",
         {{2.675, 2.665, 1, false}, {2.675, 2.665, 1, false}, {0.125, 0.125, 1, false}},
         5.48, 5.44, 0, 0.73},
        {"free line", {{10, 0, 1, false}}, 10, 0, 0, 0},
    };
    for (const Case &c : cases) TestLinha::Rodar(c.what, [&] {
        TPedidoDeVenda pedido;
        int produto = 0;
        for (const auto &[tabela, unitario, quantidade, promocao] : c.linhas)
            pedido.Itens().push_back(Linha(++produto, tabela, unitario, quantidade, promocao));
        EXPECT_EQ(pedido.TotalBruto(), Reais(c.bruto));
        EXPECT_EQ(pedido.TotalLiquido(), Reais(c.liquido));
        EXPECT_EQ(pedido.TotalPromocional(), Reais(c.promocional));
        EXPECT_NEAR(pedido.PercentualDescontoFinal(), c.desconto, 1e-9);
    });
}

TEST(PedidoDeVenda, RecalculationCallsTheRepricingFunctionFirst)
{
    TPedidoDeVenda pedido;
    pedido.Itens().push_back(Linha(1, 10, 9, 3, false));
    pedido.RecalcularTotais();
    EXPECT_EQ(pedido.DataRecalculoPrecos(), 0);

    // The function must run before the totals are taken: it lowers the price to 8, giving 3 × 8 =
    // 24 and a discount of 6 / 30 = 20 percent. Its result becomes the recalculation date, which
    // the call without a function left at 0.
    pedido.RecalcularTotais([&pedido] {
        pedido.Itens().front()->SetPrecoUnitario(8);
        return 46000.5;
    });
    EXPECT_EQ(pedido.DataRecalculoPrecos(), 46000.5);
    EXPECT_EQ(pedido.TotalLiquido(), Currency::FromInt(24));
    EXPECT_NEAR(pedido.PercentualDescontoFinal(), 20, 1e-9);

    // Removing a line frees it and the totals follow.
    pedido.Itens().clear();
    EXPECT_EQ(pedido.TotalBruto(), Currency());
}
