// The schema builder at a normal start: the local file is already up to date, so a run is only
// catalogue reads (61 of them). Target: 50 ms or less per run. The first benchmark counts a new
// attachment per run as well, as a program start does; the second runs on an attached engine.
#include "BenchSupport.h"
#include "Infra.DBConfig.Memory.h"
#include "Infra.DBEngine.h"
#include "Tarvondo.Database.h"
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

namespace {

std::map<std::string, double> GMean;  // milliseconds per iteration

// Times every iteration of `body` (the benchmark's own clock keeps running as usual).
template <class F>
void Timed(benchmark::State &state, const char *name, F &&body)
{
    const auto t0 = std::chrono::steady_clock::now();
    int64_t n = 0;
    for (auto _ : state) {
        body();
        ++n;
    }
    if (n > 0) GMean[name] = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count() / double(n);
}

struct TSessao : ISessaoForcarAtualizacao {
    void SetForcarAtualizacaoGeralProdutos(bool) override {}
};

// The session's settings for the local file; a missing file is created.
std::shared_ptr<TDbEngineAbstract> NovoBanco(const QString &path)
{
    IDbEngineConfigPtr config = TDBConfigMemory::New();
    config->Driver(TDBDriver::FirebirdEmbedded).Database(path).User(QStringLiteral("sysdba"));
    config->CharSet(QStringLiteral("WIN1252")).BuildDatabase(true);
    return TDBEngineFactory::Create(config);
}

// The engine of a run that brought the file at `path` up to date (creating it and everything in it).
std::shared_ptr<TDbEngineAbstract> BancoAtualizado(const QString &path, TSessao &sessao)
{
    auto banco = NovoBanco(path);
    TBancoDeDados(banco.get(), sessao).VerficarBancoDeDados();
    return banco;
}

void BM_VerificarBancoAtualizado(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tarvondo.dat"));
    TSessao sessao;
    BancoAtualizado(path, sessao);  // creates everything, then lets its engine go
    // Each iteration is one start: a new engine (its attachment included) and one run.
    Timed(state, "start", [&] {
        const auto banco = NovoBanco(path);
        TBancoDeDados builder(banco.get(), sessao);
        builder.VerficarBancoDeDados();
    });
}
BENCHMARK(BM_VerificarBancoAtualizado)->Unit(benchmark::kMillisecond);

// The run alone, on an engine that is already attached.
void BM_VerificarBancoAtualizadoConectado(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tarvondo.dat"));
    TSessao sessao;
    const auto banco = BancoAtualizado(path, sessao);
    Timed(state, "run", [&] {
        TBancoDeDados builder(banco.get(), sessao);
        builder.VerficarBancoDeDados();
    });
}
BENCHMARK(BM_VerificarBancoAtualizadoConectado)->Unit(benchmark::kMillisecond);

// The floor of a start: a new engine attaching and detaching, with no reads at all.
void BM_SoConexao(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tarvondo.dat"));
    TSessao sessao;
    BancoAtualizado(path, sessao);
    Timed(state, "attach", [&] {
        const auto banco = NovoBanco(path);
        banco->Connect();
    });
}
BENCHMARK(BM_SoConexao)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv)
{
    RunBenchmarks(argc, argv);
    const double start = GMean["start"], run = GMean["run"], attach = GMean["attach"];
    if (start > 0 && run > 0 && attach > 0) {
        std::printf("schema check, mean per run:\n");
        std::printf("  reads alone, attached   %6.2f ms: ratio %.2f to the 50 ms target; %.2f-%.2f to the 42-68 ms of "
                    "read-write transactions per read\n",
                    run, run / 50.0, run / 68.0, run / 42.0);
        std::printf("  a whole start           %6.2f ms: ratio %.2f to the 50 ms target (attaching alone %.2f ms, "
                    "ratio %.2f of the start)\n",
                    start, start / 50.0, attach, attach / start);
    }
    return 0;
}
