// One million log lines through the program's sink (rotating into its folder at 5 MB) against
// spdlog's plain file sink, in the same run; the ratio must stay within 1.2.
#include "BenchCurto.h"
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

double Escrever(const std::function<spdlog::sink_ptr(const QString &)> &fazer)
{
    QTemporaryDir dir;
    auto logger = std::make_shared<spdlog::logger>("bench", fazer(dir.path()));
    logger->set_pattern("%Y-%m-%d %H:%M:%S.%e [%l] %v");
    const auto inicio = std::chrono::steady_clock::now();
    for (int i = 0; i < Linhas; ++i) logger->info("Pedido {} enviado ao servidor com {} itens", i, i % 37);
    logger->flush();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
}

spdlog::sink_ptr Basico(const QString &d)
{
    return std::make_shared<spdlog::sinks::basic_file_sink_mt>((d + QStringLiteral("/plain.log")).toStdString());
}

spdlog::sink_ptr Pasta(const QString &d)
{
    return std::make_shared<Os::TFolderRotatingSinkMt>(Os::TLogRotacao{(d + QStringLiteral("/LoggerAPP.TARVONDO.log")).toStdString(),
                                                                        (d + QStringLiteral("/RotatedLogs")).toStdString(),
                                                                        5ull * 1024 * 1024, 50});
}

// Both sinks in turns, the order swapped every round, so that a busy machine weighs on both alike.
void BM_SinksInTurns(benchmark::State &state)
{
    int volta = 0;
    for (auto _ : state) {
        for (int k = 0; k < 2; ++k) {
            const bool basico = (volta + k) % 2 == 0;
            const double s = Escrever(basico ? Basico : Pasta);
            auto &m = GMelhor[basico ? "basic" : "pasta"];
            if (m == 0 || s < m) m = s;
        }
        ++volta;
    }
    state.counters["basic_ms"] = GMelhor["basic"] * 1000;
    state.counters["folder_ms"] = GMelhor["pasta"] * 1000;
}
BENCHMARK(BM_SinksInTurns)->Iterations(BenchCurto::Vezes(6))->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (GMelhor["basic"] > 0 && GMelhor["pasta"] > 0)
        std::printf("folder-rotating sink / spdlog basic file sink, 1,000,000 lines (best of 6 each): %.3f (target <= 1.2)\n",
                    GMelhor["pasta"] / GMelhor["basic"]);
    return 0;
}
