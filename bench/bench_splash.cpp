// The status line of the schema check's splash: 3,000 statuses (one check's probes) through the
// splash, beside the same texts each set and repainted at once. Target: a fraction of it.
#include "BenchCurto.h"
#include "USplash.h"

#include <QApplication>
#include <QLabel>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {
constexpr int kStatus = 3000;
double GSplash = 0, GCadaUm = 0;

// Twelve columns to a table: status 0 is TABELA0.COLUNA0 and status 2999 is TABELA249.COLUNA11.
QString Texto(int i) { return QStringLiteral("Verificando campo TABELA%1.COLUNA%2...").arg(i / 12).arg(i % 12); }

template <typename F>
double Mede(benchmark::State &state, F &&define)
{
    // Holds the last pass only, since each one overwrites it. Building the texts is timed too, at
    // the same cost for both benchmarks.
    double s = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < kStatus; ++i) define(Texto(i));
        // Runs the repaints still queued before the clock is read, so work put off by define is
        // counted as well.
        QApplication::processEvents();
        s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    return s;
}

void BM_StatusPeloSplash_3000(benchmark::State &state)
{
    TFSplash s;
    s.show();
    GSplash = Mede(state, [&](const QString &t) { s.DefineStatus(t); });
}

void BM_StatusRepintadoCadaUm_3000(benchmark::State &state)
{
    TFSplash s;
    s.show();
    // Goes past DefineStatus straight to the label. setText only schedules a repaint, so the event
    // loop has to run after each text; without that, Qt would merge the repaints and this baseline
    // would lose its meaning.
    GCadaUm = Mede(state, [&](const QString &t) {
        s.StatusBar1->setText(t);
        QApplication::processEvents();
    });
}
}  // namespace

BENCHMARK(BM_StatusPeloSplash_3000)->Iterations(BenchCurto::Vezes(3))->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StatusRepintadoCadaUm_3000)->Iterations(BenchCurto::Vezes(3))->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // Zero when a filter skipped the baseline; there is then nothing to divide by.
    if (GCadaUm > 0)
        std::printf("splash status line / repainted for each status: %.2f (target well under 1)\n", GSplash / GCadaUm);
    benchmark::Shutdown();
    return 0;
}
