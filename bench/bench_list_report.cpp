// 10,000 rows of six tabbed columns built on the list-report canvas and replayed into a PDF, beside
// the same texts drawn straight with QPainter on a QPdfWriter in the same run. Target: within 1.5x.
#include "Report.Canvas.h"

#include <QApplication>
#include <QBuffer>
#include <QPainter>
#include <QPdfWriter>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {
constexpr int kLinhas = 10000;
double GCanvas = 0, GDireto = 0;
size_t GMemoria = 0;

QString Celula(int linha, int coluna) { return QStringLiteral("R%1C%2").arg(linha).arg(coluna); }

void BM_CanvasPdf_10000(benchmark::State &state)
{
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        Report::TCanvas c(Report::PapelA4(), Report::TOrientacao::Retrato);
        c.DefineTamanho(8);
        for (int col = 0; col < 6; ++col)
            c.DefineTab(Report::kAposAnterior, 12, Report::TAlinhamento::Esquerda, Report::kSemLinhas, 0, 0);
        for (int i = 0; i < kLinhas; ++i) {
            for (int col = 0; col < 6; ++col) c.ImprimeTab(Celula(i, col));
            c.NovaLinha();
        }
        c.Termina();
        GMemoria = c.MemoriaBytes();
        QBuffer b;
        b.open(QIODevice::WriteOnly);
        {
            QPdfWriter w(&b);
            c.Reproduz(w);
        }
        GCanvas = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        benchmark::DoNotOptimize(b.data().size());
    }
}

void BM_QPainterPdf_10000(benchmark::State &state)
{
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        QBuffer b;
        b.open(QIODevice::WriteOnly);
        {
            QPdfWriter w(&b);
            w.setPageSize(QPageSize(QPageSize::A4));
            w.setPageMargins(QMarginsF(0, 0, 0, 0));
            QPainter p(&w);
            QFont f(QStringLiteral("Liberation Mono"));
            f.setPointSizeF(8);
            p.setFont(f);
            const double porCm = w.logicalDpiX() / 2.54;
            const double linha = p.fontMetrics().lineSpacing();
            const double coluna = 13 * 0.6 * 8 / 72 * 2.54 * porCm;
            double y = porCm + linha;
            for (int i = 0; i < kLinhas; ++i) {
                for (int col = 0; col < 6; ++col) p.drawText(QPointF(porCm + col * coluna, y), Celula(i, col));
                y += linha;
                if (y > w.height() - porCm) {
                    w.newPage();
                    y = porCm + linha;
                }
            }
        }
        GDireto = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        benchmark::DoNotOptimize(b.data().size());
    }
}
}  // namespace

BENCHMARK(BM_CanvasPdf_10000)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_QPainterPdf_10000)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    if (GDireto > 0)
        std::printf("canvas + replay / QPainter straight: %.2f (target 1.50 or less)\n", GCanvas / GDireto);
    std::printf("display lists: %.1f KiB per 1,000 rows\n", GMemoria / 1024.0 / (kLinhas / 1000.0));
    benchmark::Shutdown();
    return 0;
}
