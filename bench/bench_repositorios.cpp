// The order repository on a local file: loading an order of 50 lines (a product look-up per
// line) and storing it back whole (a reload, then one update per line), each as its own
// transaction, as the order screens do.
#include "BenchArquivoLocal.h"
#include "BenchSupport.h"
#include <benchmark/benchmark.h>
#include <cstdlib>

namespace {

constexpr int Linhas = 50;

// The file with 50 products (each with a stock row) and an order of a line per product.
struct TArquivo : TBenchArquivoLocal {
    TArquivo()
    {
        for (int i = 1; i <= Linhas; ++i) {
            Sessao.Banco->ExecSQL(QStringLiteral("INSERT INTO PRO (CODIGO, PRO_FAB, PRO_DES) VALUES (%1, 'F-%1', 'PRODUTO %1')").arg(i));
            Sessao.Banco->ExecSQL(QStringLiteral("INSERT INTO ESTOQUESALDO (PROCODIGO, ESTOQUE) VALUES (%1, '12,5')").arg(i));
        }
        for (int i = 1; i <= Linhas; ++i) {
            TItemPedido item;
            item.SetIdProduto(TIdProduto{i, QStringLiteral("F-%1").arg(i)});
            item.SetQuantidade(i);
            item.SetPrecoTabela(10);
            item.SetPrecoUnitario(9);
            Daos->ItemPedidoDeVendaDAO()->Inserir(Id, item);
        }
    }
};

void BM_CarregarPedido50Linhas(benchmark::State &state)
{
    TArquivo arquivo;
    for (auto _ : state) {
        std::unique_ptr<TPedidoDeVenda> p = arquivo.Daos->PedidoDeVendaDAO()->ObterPorId(arquivo.Id);
        benchmark::DoNotOptimize(p.get());
    }
}
BENCHMARK(BM_CarregarPedido50Linhas)->Unit(benchmark::kMillisecond);

void BM_AtualizarPedido50Linhas(benchmark::State &state)
{
    TArquivo arquivo;
    std::unique_ptr<TPedidoDeVenda> p = arquivo.Daos->PedidoDeVendaDAO()->ObterPorId(arquivo.Id);
    for (auto _ : state) arquivo.Daos->PedidoDeVendaDAO()->Atualizar(*p);
}
BENCHMARK(BM_AtualizarPedido50Linhas)->Unit(benchmark::kMillisecond);

void BM_ProdutoPorCodigo(benchmark::State &state)
{
    TArquivo arquivo;
    IProdutoDAOPtr produtos = arquivo.Daos->ProdutoDAO();
    int codigo = 0;
    for (auto _ : state) {
        std::unique_ptr<TProduto> p = produtos->ObterPorCodigo(codigo % Linhas + 1);
        benchmark::DoNotOptimize(p.get());
        ++codigo;
    }
}
BENCHMARK(BM_ProdutoPorCodigo)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char **argv) { return RunBenchmarks(argc, argv); }
