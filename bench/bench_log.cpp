// One million log lines through the program's sink (rotating into its folder at 5 MB) against
// spdlog's plain file sink, in the same run; the ratio must stay within 1.2.
#include "Os.LogSink.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <spdlog/logger.h>
#include <spdlog/sinks/basic_file_sink.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>

namespace {

constexpr int Linhas = 1000000;
std::map<std::string, double> GMelhor;  // best seconds per sink

void Escrever(benchmark::State &state, const std::string &nome, const std::function<spdlog::sink_ptr(const QString &)> &fazer)
{
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        auto logger = std::make_shared<spdlog::logger>("bench", fazer(dir.path()));
        logger->set_pattern("%Y-%m-%d %H:%M:%S.%e [%l] %v");
        state.ResumeTiming();
        const auto inicio = std::chrono::steady_clock::now();
        for (int i = 0; i < Linhas; ++i) logger->info("Pedido {} enviado ao servidor com {} itens", i, i % 37);
        logger->flush();
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
        auto &m = GMelhor[nome];
        if (m == 0 || s < m) m = s;
        state.PauseTiming();
        logger.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * Linhas);
}

void BM_SpdlogBasicFileSink(benchmark::State &state)
{
    Escrever(state, "basic", [](const QString &d) {
        return std::make_shared<spdlog::sinks::basic_file_sink_mt>((d + QStringLiteral("/plain.log")).toStdString());
    });
}
BENCHMARK(BM_SpdlogBasicFileSink)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_FolderRotatingSink(benchmark::State &state)
{
    Escrever(state, "pasta", [](const QString &d) {
        return std::make_shared<Os::TFolderRotatingSinkMt>(Os::TLogRotacao{(d + QStringLiteral("/LoggerAPP.TARVONDO.log")).toStdString(),
                                                                            (d + QStringLiteral("/RotatedLogs")).toStdString(),
                                                                            5ull * 1024 * 1024, 50});
    });
}
BENCHMARK(BM_FolderRotatingSink)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (GMelhor["basic"] > 0 && GMelhor["pasta"] > 0)
        std::printf("folder-rotating sink / spdlog basic file sink, 1,000,000 lines (best of 3): %.3f (target <= 1.2)\n",
                    GMelhor["pasta"] / GMelhor["basic"]);
    return 0;
}
