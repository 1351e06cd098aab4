// Reading a 1 MB rich-text body into a QTextDocument, beside Qt's own HTML import of the same
// content in the same run. Target: the RTF read within 2x the HTML import.
#include "BenchCurto.h"
#include "Rtf.Reader.h"

#include <QGuiApplication>
#include <QTextDocument>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

// The same paragraphs in both forms: plain, bold, coloured italic, an accented word.
struct TCorpo {
    QByteArray Rtf;
    QString Html;
    TCorpo()
    {
        // The header fixes what the HTML body states in its styles: \fs20 counts half-points, so
        // it is 10pt, and the colour table's first entry is left empty, so \cf1 picks the second
        // one, red, the same as #ff0000.
        Rtf = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fnil Tahoma;}}{\\colortbl ;\\red255\\green0\\blue0;}\r\n"
              "\\viewkind4\\uc1\\pard\\f0\\fs20 ";
        Html = QStringLiteral("<html><body style=\"font-family:Tahoma; font-size:10pt\">");
        // Only the RTF's size ends the loop. The HTML gets one paragraph per pass whatever its own
        // length, so both forms hold the same paragraphs.
        for (int i = 0; Rtf.size() < 1024 * 1024; ++i) {
            // \'e7 and \'e3 are the CP1252 bytes of ç and ã. One space after a control word only
            // ends it, so "\i0  com" needs two to show one, while "\b0 ," shows none.
            Rtf += "Pedido " + QByteArray::number(i) + " do cliente \\b Auto Pe\\'e7as Sul\\b0 , entrega em "
                   "\\cf1\\i regi\\'e3o norte\\cf0\\i0  com frete pago e prazo de trinta dias.\\par\r\n";
            Html += QStringLiteral("<p>Pedido %1 do cliente <b>Auto Peças Sul</b>, entrega em "
                                   "<i style=\"color:#ff0000\">região norte</i> com frete pago e prazo de trinta dias.</p>")
                        .arg(i);
        }
        Rtf += "}";
        Html += QStringLiteral("</body></html>");
    }
};

const TCorpo &Corpo()
{
    // Built on the first call and shared afterwards, so both benchmarks read the same texts.
    static const TCorpo c;
    return c;
}

double GRtf = 0, GHtml = 0;

void BM_LerRtf_1MB(benchmark::State &state)
{
    for (auto _ : state) {
        QTextDocument doc;
        const auto t0 = std::chrono::steady_clock::now();
        Rtf::LerRtf(Corpo().Rtf, doc);
        // Overwritten at every pass: the ratio printed at the end uses the last pass of each
        // benchmark.
        GRtf = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        benchmark::DoNotOptimize(doc.blockCount());
    }
}

void BM_HtmlQt_1MB(benchmark::State &state)
{
    for (auto _ : state) {
        QTextDocument doc;
        const auto t0 = std::chrono::steady_clock::now();
        doc.setHtml(Corpo().Html);
        GHtml = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        benchmark::DoNotOptimize(doc.blockCount());
    }
}

}  // namespace

BENCHMARK(BM_LerRtf_1MB)->Iterations(BenchCurto::Vezes(3))->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_HtmlQt_1MB)->Iterations(BenchCurto::Vezes(3))->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv)
{
    // Must come before the application object, which picks its platform plugin when constructed;
    // the 1 replaces a value already in the environment.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // Stays 0 when a benchmark filter leaves the HTML import out, and the division is then
    // skipped.
    if (GHtml > 0)
        std::printf("RTF read / Qt HTML import of the same content: %.2f (target 2.00 or less)\n", GRtf / GHtml);
    benchmark::Shutdown();
    return 0;
}
