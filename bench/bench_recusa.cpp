// The reason of a 32 MiB JSON refusal, read on the interface thread before its box shows: the time and
// the peak memory of MotivoDaPlataforma beside the floor of what it replaced, parsing the whole body
// into a document and taking its "error". Two bodies: the "error" first, before 32 MiB of details, and
// no "error" at all (the reason is then the status text, after everything that is read). Rounds
// alternate the two readings; the figure is the median of the per-round ratios. Printed: both times,
// the ratio (target <= 0.01: the reading costs what the shown and logged text needs, not what the body
// holds), and the peak resident memory each adds above what the process held before it.
#include "BenchMemoria.h"
#include "BenchRodadas.h"

#include "Http.Response.h"
#include "Tarvondo.MotivoRecusa.h"

#include <QFile>
#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <malloc.h>
#include <string>

namespace {

// A sixteenth of it in the short form.
const size_t kTamanho = (BenchCurto::Curto() ? 2u : 32u) * 1024 * 1024;
constexpr int kRodadas = 5;

std::string Corpo(bool aComErro)
{
    std::string corpo = aComErro ? R"({"error": "Reserva 70005 em uso por outro pedido", "detalhes": [)" : R"({"detalhes": [)";
    const std::string item = R"({"linha": 123456, "produto": "PASTILHA DE FREIO", "saldo": 12.5, "ok": true}, )";
    while (corpo.size() + item.size() < kTamanho - 16) corpo += item;
    corpo += "{}]}";
    return corpo;
}

// The reading it replaced: the whole body parsed, then its "error".
QString LeituraInteira(const IResponse &aResposta)
{
    const QByteArray &b = aResposta.RawBytes();
    const nlohmann::json corpo = nlohmann::json::parse(b.constData(), b.constData() + b.size(), nullptr, false);
    const auto it = corpo.is_object() ? corpo.find("error") : corpo.end();
    if (corpo.is_object() && it != corpo.end() && it->is_string()) return QString::fromStdString(it->get<std::string>());
    return aResposta.StatusText();
}

// What the reading adds to the peak resident memory above what the process holds before it.
template <class F>
double PicoMb(F &&f)
{
    malloc_trim(0);
    Bench::ZeraPico();
    const long antes = Bench::KbDe("VmRSS:");
    f();
    return static_cast<double>(Bench::KbDe("VmHWM:") - antes) / 1024;
}

struct TCaso {
    const char *Nome;
    bool ComErro;
    Bench::TRodadas Rodadas;
    double PicoProduto = 0, PicoPiso = 0;
    QString Motivo, MotivoPiso;
};
TCaso GCasos[2] = {{"\"error\" first, then 32 MiB of details", true, {}}, {"32 MiB without \"error\"", false, {}}};

void BM_RecusaDe32MiB(benchmark::State &state)
{
    TCaso &c = GCasos[state.range(0)];
    const TResponse resposta(QStringLiteral("http://127.0.0.1/tarvondo/reservaProduto/reservar"), 409, QStringLiteral("Conflict"),
                             {{QStringLiteral("Content-Type"), QStringLiteral("application/json")}},
                             QByteArray::fromStdString(Corpo(c.ComErro)), QString());
    for (auto _ : state) {
        c.Rodadas = Bench::RodadasAlternadas(
            kRodadas, [&] { c.Motivo = MotivoDaPlataforma(resposta); }, [&] { c.MotivoPiso = LeituraInteira(resposta); });
        state.SetIterationTime(c.Rodadas.MedianaProduto());
    }
    c.PicoProduto = PicoMb([&] { benchmark::DoNotOptimize(MotivoDaPlataforma(resposta)); });
    c.PicoPiso = PicoMb([&] { benchmark::DoNotOptimize(LeituraInteira(resposta)); });
}
BENCHMARK(BM_RecusaDe32MiB)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(BenchCurto::Vezes(1));

}  // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (const TCaso &c : GCasos) {
        if (c.Rodadas.Produto.empty()) continue;
        std::printf("\n%s: reason \"%s\" (whole parse: \"%s\")\n", c.Nome, c.Motivo.toUtf8().constData(), c.MotivoPiso.toUtf8().constData());
        std::printf("  MotivoDaPlataforma %.4f s, whole parse %.3f s: ratio %.4f (target <= 0.01), medians of %zu rounds\n",
                    c.Rodadas.MedianaProduto(), c.Rodadas.MedianaPiso(), c.Rodadas.MedianaRazao(), c.Rodadas.Produto.size());
        std::printf("  peak resident memory above the process: %.1f MB, whole parse %.1f MB: ratio %.3f (target <= 0.05)\n",
                    c.PicoProduto, c.PicoPiso, c.PicoPiso > 0 ? c.PicoProduto / c.PicoPiso : 0.0);
    }
    return 0;
}
