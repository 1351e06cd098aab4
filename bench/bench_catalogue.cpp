// The products page on 100,000 products and 50,000 similar rows: filtering the similars on a row
// change against one plain pass evaluating the same condition (target: at most 2x), and repainting
// 40 product rows with the stock unscrambled for display against repainting them plainly (target:
// at most 2x). Both ratios, medians of alternating rounds, are printed after the runs.
#include "BenchRodadas.h"
#include "BenchSupport.h"
#include "DBGridVyr.h"
#include "Ds.DataSet.h"
#include "Erp.Crypto.h"
#include "Tarvondo.Catalogo.h"

#include <QApplication>
#include <QHeaderView>
#include <memory>
#include <random>

namespace {

const QString Chave = QStringLiteral("Kx7#pQ2@mZ9wLt");
constexpr int Produtos = 100000;
constexpr int Similares = 50000;
constexpr int LinhasVisiveis = 40;

struct TAmbiente {
    TDataSet PRO;
    TDataSet PROCS;
    TDataSet PROCSPlano;  // the same rows through a cursor of its own, never filtered
    std::unique_ptr<TDBGridVyr> Grade;
    int Produto = 0;

    TAmbiente()
    {
        std::mt19937 sorte(38);
        PRO.AddFieldDef(QStringLiteral("CODIGO"), TFieldType::ftInteger)
            .AddFieldDef(QStringLiteral("PRO_FAB"), TFieldType::ftString, 20)
            .AddFieldDef(QStringLiteral("PRO_DES"), TFieldType::ftString, 60)
            .AddFieldDef(QStringLiteral("ESTOQUE"), TFieldType::ftString, 20);
        PRO.LoadRows([&](TRowWriter &w) {
            for (int i = 1; i <= Produtos; ++i) {
                w.SetInt(0, i);
                w.SetString(1, QStringLiteral("F-%1").arg(i, 6, 10, QLatin1Char('0')));
                w.SetString(2, QStringLiteral("PECA %1").arg(i));
                w.SetString(3, Erp::Criptografar(QString::number(static_cast<int>(sorte() % 50)), Chave));
                w.Post();
            }
        });
        PROCS.AddFieldDef(QStringLiteral("ID"), TFieldType::ftInteger)
            .AddFieldDef(QStringLiteral("PROCODIGO"), TFieldType::ftInteger)
            .AddFieldDef(QStringLiteral("PROCODIGOSIM"), TFieldType::ftInteger)
            .AddFieldDef(QStringLiteral("STATUS"), TFieldType::ftString, 8);
        PROCS.LoadRows([&](TRowWriter &w) {
            for (int i = 1; i <= Similares; ++i) {
                w.SetInt(0, i);
                w.SetInt(1, static_cast<int>(sorte() % Produtos) + 1);
                w.SetInt(2, static_cast<int>(sorte() % Produtos) + 1);
                w.SetString(3, QStringLiteral("ATIVO"));
                w.Post();
            }
        });
        PROCSPlano.CloneCursor(PROCS, true);
        Grade = std::make_unique<TDBGridVyr>();
        for (const char *c : {"PRO_FAB", "PRO_DES", "ESTOQUE"}) Grade->AddColumn(QString::fromLatin1(c));
        Grade->SetDataSet(&PRO);
        Grade->resize(600, Grade->horizontalHeader()->height() + LinhasVisiveis * Grade->verticalHeader()->defaultSectionSize() + 4);
        Grade->show();
    }

    // The current product's similars, as a row change filters them.
    int Filtrar()
    {
        Produto = Produto % Produtos + 7919;
        PROCS.SetFilter(QStringLiteral("PROCODIGO = %1").arg(Produto));
        PROCS.SetFiltered(true);
        int n = 0;
        for (PROCS.First(); !PROCS.Eof(); PROCS.Next()) ++n;
        return n;
    }
    // One pass over every row evaluating the same condition.
    int Percorrer()
    {
        Produto = Produto % Produtos + 7919;
        TField &f = PROCSPlano.FieldByName(QStringLiteral("PROCODIGO"));
        int n = 0;
        for (PROCSPlano.First(); !PROCSPlano.Eof(); PROCSPlano.Next()) n += f.AsInteger() == Produto;
        return n;
    }
    void Estoque(bool aComTexto)
    {
        TField &f = PRO.FieldByName(QStringLiteral("ESTOQUE"));
        if (aComTexto)
            f.SetOnGetText([](TField &c, bool) { return Catalogo::TextoEstoque(c.AsString(), true, Chave); });
        else
            f.SetOnGetText({});
    }
    void Pintar() { Grade->viewport()->grab(); }
};

std::unique_ptr<TAmbiente> GAmbiente;
TAmbiente &Ambiente() { return *GAmbiente; }

void BM_FiltrarSimilares(benchmark::State &state)
{
    for (auto _ : state) benchmark::DoNotOptimize(Ambiente().Filtrar());
}
BENCHMARK(BM_FiltrarSimilares)->Unit(benchmark::kMillisecond);

void BM_PassagemSimples(benchmark::State &state)
{
    for (auto _ : state) benchmark::DoNotOptimize(Ambiente().Percorrer());
}
BENCHMARK(BM_PassagemSimples)->Unit(benchmark::kMillisecond);

void BM_PintarComEstoque(benchmark::State &state)
{
    Ambiente().Estoque(true);
    for (auto _ : state) Ambiente().Pintar();
}
BENCHMARK(BM_PintarComEstoque)->Unit(benchmark::kMillisecond);

void BM_PintarSemTratamento(benchmark::State &state)
{
    Ambiente().Estoque(false);
    for (auto _ : state) Ambiente().Pintar();
}
BENCHMARK(BM_PintarSemTratamento)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Built before the runs, so that no run counts the building; gone before the application.
    GAmbiente = std::make_unique<TAmbiente>();
    const int r = RunBenchmarks(argc, argv);
    TAmbiente &a = Ambiente();
    constexpr int Rodadas = 21;
    const auto filtro = Bench::RodadasAlternadas(Rodadas, [&] { a.Filtrar(); }, [&] { a.Percorrer(); });
    std::printf("similars filtered on a row change %.2f ms, one plain pass %.2f ms: median ratio %.2f (target <= 2.00)\n",
                filtro.MedianaProduto() * 1000, filtro.MedianaPiso() * 1000, filtro.MedianaRazao());
    // The steady state: each mode is set and painted once untimed, since the first paint after a
    // change of mode is not what a user scrolling the page sees; then its repaints are timed. The
    // modes take turns round by round.
    constexpr int Pinturas = 5;
    auto pinturas = [&](bool aComTexto) {
        a.Estoque(aComTexto);
        a.Pintar();
        return Bench::Segundos([&] {
                   for (int i = 0; i < Pinturas; ++i) a.Pintar();
               }) / Pinturas;
    };
    std::vector<double> com, sem, razao;
    for (int i = 0; i < Rodadas; ++i) {
        const bool primeiro = i % 2 == 0;
        const double x = pinturas(primeiro), y = pinturas(!primeiro);
        com.push_back(primeiro ? x : y);
        sem.push_back(primeiro ? y : x);
        razao.push_back(com.back() / sem.back());
    }
    std::printf("40 rows repainted with the stock unscrambled %.2f ms, plainly %.2f ms: median ratio %.2f (target <= 2.00)\n",
                Bench::Mediana(com) * 1000, Bench::Mediana(sem) * 1000, Bench::Mediana(razao));
    std::fflush(stdout);
    GAmbiente.reset();
    return r;
}
