// An order of 500 lines on a local file: loading it through the repository alone (a product
// look-up per line) against loading it, re-pricing every line from the catalogue (one read of the
// products) and rendering the order file. Target: the second at most 1.5 times the first.
#include "BenchArquivoLocal.h"
#include "BenchSupport.h"
#include "Tarvondo.AtualizacaoPrecoDescontoPedido.h"
#include "Tarvondo.EnvioDoPedido.h"

#include <algorithm>
#include <chrono>
#include <vector>

namespace {

constexpr int Linhas = 500;

// Products 1 to 500 (every third with a promotion price in force), an order of a line per product.
struct TArquivo : TBenchArquivoLocal {
    TArquivo()
    {
        Sessao.Banco->StartTx();
        for (int i = 1; i <= Linhas; ++i)
            Sessao.Banco->ExecSQL(QStringLiteral("INSERT INTO PRO (CODIGO, PRO_FAB, PRO_DES, PRO_PVN, INICIOPROMOCAO, "
                                                 "FINALPROMOCAO, PRECOPROMOCAO, TIPOPROMOCAO, QTDEPROMOCAO) VALUES "
                                                 "(%1, 'F-%1', 'PRODUTO %1', %2, CURRENT_DATE - 1, CURRENT_DATE + 1, %3, "
                                                 "'PRECO SUGERIDO', 10)")
                                      .arg(i)
                                      .arg(10 + i % 97)
                                      .arg(i % 3 == 0 ? 9 : 0));
        for (int i = 1; i <= Linhas; ++i) {
            TItemPedido item;
            item.SetIdProduto(TIdProduto{i, QStringLiteral("F-%1").arg(i)});
            item.SetQuantidade(i % 20);
            item.SetPrecoTabela(10);
            item.SetPrecoUnitario(9);
            item.SetDataPedido(Rtl::Date() - 3);
            Daos->ItemPedidoDeVendaDAO()->Inserir(Id, item);
        }
        Sessao.Banco->CommitTX();
    }
};

TArquivo &Arquivo()
{
    static TArquivo a;
    return a;
}

std::vector<double> GCarregar, GCompleto;

double Segundos(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

std::unique_ptr<TPedidoDeVenda> Carregar()
{
    std::unique_ptr<TPedidoDeVenda> p = Arquivo().Daos->PedidoDeVendaDAO()->ObterPorId(Arquivo().Id);
    if (!p || p->Itens().size() != Linhas) std::abort();
    return p;
}

void CarregarRepreciarRenderizar()
{
    std::unique_ptr<TPedidoDeVenda> p = Carregar();
    TAtualizacaoPrecoDesconto::New(Arquivo().Sessao)->AtualizarPreco(*p, true, 7.5);
    TArquivoPedidoWeb arquivo(QString(), QStringLiteral("r0050000001"));
    TEnvioDoPedido::PreencherArquivo(arquivo, *p, QStringLiteral("001"), 5, 3);
    const QByteArray bytes = arquivo.Bytes();
    if (bytes.size() < Linhas * 13 * 20) std::abort();
    benchmark::DoNotOptimize(bytes);
}

// Each round times both, one after the other, so that both meet the same load of the machine.
void BM_Rodadas(benchmark::State &state)
{
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(Carregar());
        GCarregar.push_back(Segundos(t0));
        t0 = std::chrono::steady_clock::now();
        CarregarRepreciarRenderizar();
        GCompleto.push_back(Segundos(t0));
    }
}

double Mediana(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

BENCHMARK(BM_Rodadas)->Iterations(BenchCurto::Vezes(15))->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv)
{
    Carregar();  // the file's first reads, before any timing
    RunBenchmarks(argc, argv);
    const double carregar = Mediana(GCarregar), completo = Mediana(GCompleto);
    std::printf("\nmedians of %zu rounds, %d lines: loading alone %.1f ms; loading, re-pricing and rendering %.1f ms; "
                "ratio %.2f (target <= 1.50)\n",
                GCarregar.size(), Linhas, carregar * 1000, completo * 1000, completo / carregar);
    return 0;
}
