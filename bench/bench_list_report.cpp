// 10,000 rows of six tabbed columns built on the list-report canvas and replayed into a PDF, beside
// the same texts drawn straight with QPainter on a QPdfWriter, in alternating rounds of the same run.
// Target: within 1.3x.
#include "BenchRodadas.h"
#include "Report.Canvas.h"

#include <QApplication>
#include <QBuffer>
#include <QPainter>
#include <QPdfWriter>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>

namespace {
constexpr int kLinhas = 10000;
// Overwritten by every CanvasPdf run, so the figure printed at the end of main belongs to the last
// one.
size_t GMemoria = 0;

// Both sides draw these same texts, so the comparison rests on equal content: row 12, column 3
// gives "R12C3".
QString Celula(int linha, int coluna) { return QStringLiteral("R%1C%2").arg(linha).arg(coluna); }

// Returns the size of the PDF, so that the work cannot be left out.
qint64 CanvasPdf()
{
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
        // The inner block destroys the writer before the buffer's size is taken, so the PDF is
        // complete by then.
        QPdfWriter w(&b);
        c.Reproduz(w);
    }
    return b.data().size();
}

qint64 QPainterPdf()
{
    QBuffer b;
    b.open(QIODevice::WriteOnly);
    {
        QPdfWriter w(&b);
        w.setPageSize(QPageSize(QPageSize::A4));
        // With no margins, w.height() spans the whole sheet and the 1 cm border is applied by hand
        // through porCm. The page layout is set before the painter starts, so it holds from the
        // first page.
        w.setPageMargins(QMarginsF(0, 0, 0, 0));
        // Declared after the writer, so it is destroyed first and ends the painting while its
        // device still exists.
        QPainter p(&w);
        QFont f(QStringLiteral("Liberation Mono"));
        f.setPointSizeF(8);
        p.setFont(f);
        const double porCm = w.logicalDpiX() / 2.54;
        const double linha = p.fontMetrics().lineSpacing();
        // 13 * 0.6 * 8 is 62.4 points; divided by 72 that is 0.867 inch, or about 2.2 cm, then
        // turned into device dots.
        const double coluna = 13 * 0.6 * 8 / 72 * 2.54 * porCm;
        double y = porCm + linha;
        for (int i = 0; i < kLinhas; ++i) {
            for (int col = 0; col < 6; ++col) p.drawText(QPointF(porCm + col * coluna, y), Celula(i, col));
            y += linha;
            // y is already the next row's baseline here, so the page turns before a row would be
            // drawn inside the bottom border.
            if (y > w.height() - porCm) {
                w.newPage();
                y = porCm + linha;
            }
        }
    }
    return b.data().size();
}

void BM_CanvasPdf_10000(benchmark::State &state)
{
    for (auto _ : state) benchmark::DoNotOptimize(CanvasPdf());
}

void BM_QPainterPdf_10000(benchmark::State &state)
{
    for (auto _ : state) benchmark::DoNotOptimize(QPainterPdf());
}
}  // namespace

BENCHMARK(BM_CanvasPdf_10000)->Iterations(BenchCurto::Vezes(3))->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_QPainterPdf_10000)->Iterations(BenchCurto::Vezes(3))->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv)
{
    // Must precede QApplication, which picks its platform plugin when constructed; offscreen needs
    // no display.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    constexpr int Rodadas = 9;
    const auto r = Bench::RodadasAlternadas(
        Rodadas, [] { benchmark::DoNotOptimize(CanvasPdf()); }, [] { benchmark::DoNotOptimize(QPainterPdf()); });
    std::printf("medians of %d alternating rounds: canvas + replay %.0f ms, QPainter straight %.0f ms\n", Rodadas,
                r.MedianaProduto() * 1000, r.MedianaPiso() * 1000);
    std::printf("canvas + replay / QPainter straight, median of the per-round ratios: %.2f (target 1.30 or less)\n",
                r.MedianaRazao());
    // Bytes to KiB, then divided by 10 (10,000 rows / 1,000): 1,024,000 bytes would print 100.0.
    std::printf("display lists: %.1f KiB per 1,000 rows\n", GMemoria / 1024.0 / (kLinhas / 1000.0));
    benchmark::Shutdown();
    return 0;
}
