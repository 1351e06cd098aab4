// Label conversions of the labelled enumerations and the totals of a large order.
#include "Erp.PedidoDeVenda.Enums.h"
#include "Tarvondo.Pedido.Model.h"
#include "Tarvondo.Sincronizacao.Enums.h"

#include <benchmark/benchmark.h>

static void BM_LabelOfLastTable(benchmark::State &state)
{
    // Done before the loop, so registering the labels is not part of the measured time.
    RegistrarRotulosEnumeracoes();
    const TLabelledEnum<TTabelaSincronismo> tabela = TTabelaSincronismo::Rep;
    for (auto _ : state)
        benchmark::DoNotOptimize(tabela.Label());
}
BENCHMARK(BM_LabelOfLastTable);

static void BM_ParseLastLabel(benchmark::State &state)
{
    RegistrarRotulosEnumeracoes();
    const QString text = QStringLiteral("reservaprodutos");
    // The object is built from the text inside the loop, so each pass pays for the parse and not
    // just for reading the ordinal.
    for (auto _ : state)
        benchmark::DoNotOptimize(TLabelledEnum<TTabelaSincronismo>(text).Ordinal());
}
BENCHMARK(BM_ParseLastLabel);

static void BM_OrderTotals(benchmark::State &state)
{
    TPedidoDeVenda pedido;
    for (int i = 0; i < state.range(0); ++i) {
        auto item = std::make_unique<TItemPedido>();
        item->SetIdProduto({i, QString()});
        item->SetPrecoTabela(10.0 + i * 0.013);
        item->SetPrecoUnitario(9.5 + i * 0.011);
        item->SetQuantidade(1 + i % 7);
        item->SetPrecoPromocional(i % 5 == 0);
        // The order takes ownership; item is null after the move.
        pedido.Itens().push_back(std::move(item));
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(pedido.TotalLiquido());
        benchmark::DoNotOptimize(pedido.PercentualDescontoFinal());
    }
    // Counts order lines, so the rates of the 10-line and 500-line orders can be compared.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_OrderTotals)->Arg(10)->Arg(500);

BENCHMARK_MAIN();
