// The schema builder at a normal start: the local file is already up to date, so a run is only
// catalogue reads (61 of them). Target: 50 ms or less per run. The first benchmark counts a new
// attachment per run as well, as a program start does; the second runs on an attached engine.
#include "BenchSupport.h"
#include "Infra.DBConfig.Memory.h"
#include "Infra.DBEngine.h"
#include "Tarvondo.Database.h"
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdlib>

namespace {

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

void BM_VerificarBancoAtualizado(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tarvondo.dat"));
    TSessao sessao;
    {
        const auto banco = NovoBanco(path);
        TBancoDeDados(banco.get(), sessao).VerficarBancoDeDados();  // creates everything
    }
    // Each iteration is one start: a new engine (its attachment included) and one run.
    for (auto _ : state) {
        const auto banco = NovoBanco(path);
        TBancoDeDados builder(banco.get(), sessao);
        builder.VerficarBancoDeDados();
    }
}
BENCHMARK(BM_VerificarBancoAtualizado)->Unit(benchmark::kMillisecond);

// The run alone, on an engine that is already attached.
void BM_VerificarBancoAtualizadoConectado(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tarvondo.dat"));
    TSessao sessao;
    const auto banco = NovoBanco(path);
    TBancoDeDados(banco.get(), sessao).VerficarBancoDeDados();
    for (auto _ : state) {
        TBancoDeDados builder(banco.get(), sessao);
        builder.VerficarBancoDeDados();
    }
}
BENCHMARK(BM_VerificarBancoAtualizadoConectado)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) { return RunBenchmarks(argc, argv); }
