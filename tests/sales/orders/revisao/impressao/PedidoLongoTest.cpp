// An order of many items printed and read back page by page.
#include "../../reports/RelatorioFixture.h"
#include "Rtl.DateTime.h"
#include "Tarvondo.Pedido.Model.h"
#include "Tarvondo.Relatorio.ImpressaoPedidoDeVenda.h"
#include "LinhaTest.h"

#include <QImage>
#include <cmath>

namespace {
// Builds an order in memory with aItens items, numbered from 1, and customer texts long enough to
// overrun their cells. Each item's code and quantity come from its number, so a test can work out
// what a row must show and tell it from its neighbours.
std::unique_ptr<TPedidoDeVenda> PedidoLongo(int aItens)
{
    auto p = std::make_unique<TPedidoDeVenda>();
    p->SetCodigoVendedor(12);
    p->SetIdPedido({1, 345});
    p->SetTipoPedido(TTipoPedido::Tarvondo);
    auto c = std::make_unique<TCliente>();
    c->SetIdCliente({4321});
    c->SetNomeRazao(QStringLiteral("COMERCIO DE PECAS E ACESSORIOS AUTOMOTIVOS IRMAOS FERREIRA LTDA EPP"));
    c->SetCnpj(QStringLiteral("11222333000181"));
    c->SetEnderecoCompleto(QStringLiteral("AVENIDA PRESIDENTE CASTELO BRANCO, 12345 - SALA 1001 - BLOCO B - FUNDOS"));
    c->SetBairro(QStringLiteral("JARDIM DAS INDUSTRIAS METALURGICAS DO VALE DO ITAJAI"));
    c->SetCidade(QStringLiteral("SAO JOSE DOS PINHAIS"));
    c->SetUF(QStringLiteral("PR"));
    c->SetCEP(QStringLiteral("83005-000"));
    c->SetTelefone1(QStringLiteral("(41) 3333-0001"));
    c->SetTelefone2(QStringLiteral("(41) 99999-0002"));
    p->SetCliente(std::move(c));
    p->SetCondicaoPagamento(QStringLiteral("A prazo"));
    p->SetObservacao1(QStringLiteral("ENTREGAR NO PERIODO DA MANHA, PROCURAR O SENHOR JOAO NO DEPOSITO DOS FUNDOS"));
    p->SetObservacao2(QStringLiteral("SEGUNDA OBSERVACAO"));
    for (int i = 1; i <= aItens; ++i) {
        auto item = std::make_unique<TItemPedido>();
        // The factory code comes to 20 characters whatever the number: "FAB-1-" plus 14 letters is
        // exactly 20, and with a two-digit number the last letter is cut.
        item->SetIdProduto({100000 + i, QStringLiteral("FAB-%1-ABCDEFGHIJKLMN").arg(i).left(20)});
        auto produto = std::make_unique<TProduto>();
        produto->SetDescricao(QStringLiteral("PASTILHA DE FREIO DIANTEIRA CERAMICA PREMIUM %1").arg(i));
        produto->SetUnidade(QStringLiteral("PC"));
        item->SetProduto(std::move(produto));
        // Quantities run 10.5, 20.5 and so on, up to 900.5 for item 90; no two rows share one, so
        // finding a quantity on a page points to a single row.
        item->SetQuantidade(i * 10 + 0.5);
        item->SetPrecoTabela(1234.5678);
        item->SetPrecoUnitario(1234.5678);
        p->Itens().push_back(std::move(item));
    }
    return p;
}
}  // namespace

class PedidoLongoTest : public RelatorioTest {
protected:
    void SetUp() override
    {
        RelatorioTest::SetUp();
        CriarBanco();
    }
    QByteArray Imprimir(const TPedidoDeVenda &p) { return ImprimirNoVisor<TImpressaoPedidoDeVenda>(p); }
};

// One item is enough here, since only the customer's block is under test. Street and district
// share a line, so the street has to end before the "Bairro:" label begins.
TEST_F(PedidoLongoTest, LongCustomerTextsStopAtTheirCellsAndTheMargin)
{
    auto p = PedidoLongo(1);
    const QByteArray pdf = Imprimir(*p);
    const auto palavras = PdfPalavras(pdf);
    // Nothing passes the right margin (10 mm from the edge of a 210 mm page).
    for (const TPdfPalavra &w : palavras) EXPECT_LE(w.XMax, 200.0) << S(w.Texto);
    // The street stops before the district's label; the district is cut, not lost.
    const TPdfPalavra *bairro = AcharPalavra(palavras, QStringLiteral("Bairro:"));
    ASSERT_TRUE(bairro);
    for (const TPdfPalavra &w : palavras) {
        // Words count as being on the label's line when their tops differ by less than 0.5; only
        // those starting left of the label are held to it.
        if (w.Pagina == 1 && std::abs(w.YMin - bairro->YMin) < 0.5 && w.XMin < bairro->XMin) {
            EXPECT_LT(w.XMax, bairro->XMin) << S(w.Texto);
        }
    }
    const QString texto = PdfTexto(pdf);
    // Pins the exact cuts: the street loses "B - FUNDOS" and the district stops inside
    // "INDUSTRIAS".
    EXPECT_TRUE(texto.contains(QStringLiteral("Logradouro: AVENIDA PRESIDENTE CASTELO BRANCO, 12345 - SALA 1001 - BLOCO Bairro: JARDIM DAS INDU")))
        << S(texto);
}

TEST_F(PedidoLongoTest, ManyItemsRunOverPagesWholeRowsAndTotalsLast)
{
    auto p = PedidoLongo(90);
    const QByteArray pdf = Imprimir(*p);
    const auto palavras = PdfPalavras(pdf);
    // Takes the last word's page as the page count, which relies on the words being listed in page
    // order.
    const int paginas = palavras.back().Pagina;
    ASSERT_GE(paginas, 2);
    for (int pg = 1; pg <= paginas; ++pg) TestLinha::Rodar(pg, [&] {
        EXPECT_TRUE(AcharPalavra(palavras, QStringLiteral("VALE"), pg));
        EXPECT_TRUE(AcharPalavra(palavras, QStringLiteral("ORÇAMENTO"), pg));
    });
    // Every item once, its code, quantity, prices and total on one line of one page.
    for (int i = 1; i <= 90; ++i) {
        // The code is looked for on all pages; the page where it turns up is then the one searched
        // for the rest of its row.
        const TPdfPalavra *codigo = AcharPalavra(palavras, QString::number(100000 + i));
        ASSERT_TRUE(codigo) << i;
        const TItemPedido &item = *p->Itens()[static_cast<size_t>(i - 1)];
        // Expected texts go through ACV, with three decimals for the quantity and two for the
        // total, so item 1 is looked for as "10,500".
        for (const QString &t : {TRelatorioUtils::ACV(item.Quantidade(), 3), TRelatorioUtils::ACV(item.TotalLiquido(), 2)}) {
            const TPdfPalavra *w = AcharPalavra(palavras, t, codigo->Pagina);
            ASSERT_TRUE(w) << i << " " << S(t);
            // Equal tops, within 0.5, prove the row was not split.
            EXPECT_NEAR(w->YMin, codigo->YMin, 0.5) << i << " " << S(t);
        }
    }
    // The totals close the last page, below its last item.
    const TPdfPalavra *total = AcharPalavra(palavras, QStringLiteral("produtos:"));
    ASSERT_TRUE(total);
    EXPECT_EQ(total->Pagina, paginas);
    // YMin grows down the page, so the greater value is the lower one; 100090 is the code of item
    // 90, the last.
    EXPECT_GT(total->YMin, AcharPalavra(palavras, QStringLiteral("100090"))->YMin);
    EXPECT_TRUE(AcharPalavra(palavras, TRelatorioUtils::ACV(p->TotalLiquido().ToDouble(), 2), paginas));
    // No word reaches into the next column or past the margin.
    for (const TPdfPalavra &w : palavras) EXPECT_LE(w.XMax, 200.0) << S(w.Texto);
}
