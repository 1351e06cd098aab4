// The order print to bytes against the same cells drawn straight with libharu, in alternating rounds
// of one run; then the print's time and memory per 1,000 lines at 5,000 lines.
#include "BenchRodadas.h"
#include "Infra.SysInfo.h"
#include "Tarvondo.Database.h"
#include "Tarvondo.Pedido.Model.h"
#include "Tarvondo.Relatorio.Configuracao.DAOFirebird.h"
#include "Tarvondo.Relatorio.FPDF.Base.h"
#include "Tarvondo.Relatorio.ImpressaoPedidoDeVenda.h"
#include "Tarvondo.Sessao.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QUrl>
#include <benchmark/benchmark.h>
#include <hpdf.h>
#include <malloc.h>

#include <cstdio>
#include <map>
#include <memory>

namespace {

// Times the printing of an order to PDF bytes and, as a floor, the drawing of similar rows
// straight on libharu. A print goes through the session, whose controller is this viewer: it
// displays nothing and notes the document's size and the heap in use. The benchmarks share one
// session from Ambiente() and leave their mean times in GSegundos, from which main takes the
// settings read. The printed ratio comes from separate alternating rounds that main runs after the
// benchmarks.
struct TVisorNulo : IPDFController {
    void CarregarPDF(const QByteArray &aPDF, const QString &) override
    {
        Bytes = aPDF.size();
        // What the finished document holds while the writer still has it.
        Heap = mallinfo2().uordblks;
    }
    void SetAllowPrintFromPreview(bool) override {}
    void SetAllowSaveFromPreview(bool) override {}
    void SetAllowSendFromPreview(bool) override {}
    void SetAllowShareFromPreview(bool) override {}
    void Exibir() override {}
    qsizetype Bytes = 0;
    size_t Heap = 0;
};

struct TAmbiente {
    QTemporaryDir Pasta;
    std::unique_ptr<TDadosSessao> Sessao;
    // Shared with the session, so the benchmarks can read here what a print delivered there.
    std::shared_ptr<TVisorNulo> Visor = std::make_shared<TVisorNulo>();

    TAmbiente()
    {
        // Path and name are global state, set before the session and the database check can read
        // them.
        SystemInfo.fAppPath = Pasta.path() + QLatin1Char('/');
        SystemInfo.fAppName = QStringLiteral("App.Tarvondo");
        Sessao = std::make_unique<TDadosSessao>(
            QStringLiteral("001"), std::make_shared<TConfiguracoesApp>(Pasta.filePath(QStringLiteral("App.Tarvondo.ini"))));
        TBancoDeDados(Sessao->RepositorioLocal(), *Sessao).VerficarBancoDeDados();
        Sessao->Empresa().SetRazaoSocial(QStringLiteral("AUTO PEÇAS VALE LTDA"));
        Sessao->SetPDFController(Visor);
    }
};

TAmbiente &Ambiente()
{
    static TAmbiente a;
    return a;
}

std::unique_ptr<TPedidoDeVenda> Pedido(int linhas)
{
    auto p = std::make_unique<TPedidoDeVenda>();
    p->SetCodigoVendedor(12);
    p->SetIdPedido({1, 345});
    auto c = std::make_unique<TCliente>();
    c->SetIdCliente({4321});
    c->SetNomeRazao(QStringLiteral("OFICINA DO ZE"));
    c->SetCnpj(QStringLiteral("11222333000181"));
    p->SetCliente(std::move(c));
    for (int i = 0; i < linhas; ++i) {
        auto item = std::make_unique<TItemPedido>();
        item->SetIdProduto({1000 + i, QStringLiteral("FAB-%1").arg(i)});
        auto produto = std::make_unique<TProduto>();
        produto->SetDescricao(QStringLiteral("PASTILHA DE FREIO DIANTEIRA CERAMICA %1").arg(i));
        produto->SetUnidade(QStringLiteral("PC"));
        item->SetProduto(std::move(produto));
        item->SetQuantidade(1 + i % 7);
        item->SetPrecoTabela(10.5 + i);
        item->SetPrecoUnitario(10.5 + i);
        p->Itens().push_back(std::move(item));
    }
    return p;
}

// Mean seconds per iteration, by name. The library may call a benchmark several times while it
// looks for an iteration count; the last call overwrites the earlier ones.
std::map<std::string, double> GSegundos;

void Imprimir(TAmbiente &a, const TPedidoDeVenda &aPedido)
{
    // A new print object each time, so its construction is part of the measured time and nothing
    // in it carries over to the next print.
    TImpressaoPedidoDeVenda impressao(*a.Sessao);
    impressao.Imprimir(aPedido);
}

void ImprimirPedido(benchmark::State &state)
{
    TAmbiente &a = Ambiente();
    const auto pedido = Pedido(static_cast<int>(state.range(0)));
    size_t heap = 0;
    double total = 0;
    for (auto _ : state) {
        const size_t antes = mallinfo2().uordblks;
        total += Bench::Segundos([&] { Imprimir(a, *pedido); });
        // Both values are unsigned, so a plain subtraction would wrap to a huge number if the heap
        // had shrunk. The figure kept is that of the last iteration.
        heap = a.Visor->Heap > antes ? a.Visor->Heap - antes : 0;
    }
    const double mil = double(state.range(0)) / 1000.0;
    state.counters["pdf_bytes"] = double(a.Visor->Bytes);
    // Scales to 1,000 lines: 0.1 s for 500 lines is 100 ms divided by 0.5, or 200 ms.
    state.counters["ms_per_1000_lines"] = total / double(state.iterations()) * 1000.0 / mil;
    state.counters["heap_KiB_per_1000_lines"] = double(heap) / 1024.0 / mil;
    GSegundos["print_" + std::to_string(state.range(0))] = total / double(state.iterations());
}

// The item rows of the print, cell by cell, straight on libharu: Courier 8, bottom border, aligned
// text, a new page 20 mm above the bottom. Returns the document's size.
size_t LibharuLinhas(int linhas)
{
    // k is points per millimetre, and cw the width of a Courier character in millimetres: 0.6 of 8
    // points, about 1.69 mm. Positions are kept in millimetres and multiplied by k at each libharu
    // call.
    constexpr double k = 72.0 / 25.4, altura = 3, tamanho = 8, cw = 0.6 * tamanho / k;
    const int larguras[] = {9, 20, 30, 3, 9, 12, 12};
    HPDF_Doc doc = HPDF_New(nullptr, nullptr);
    HPDF_SetCompressionMode(doc, HPDF_COMP_ALL);
    HPDF_Font fonte = HPDF_GetFont(doc, "Courier", "WinAnsiEncoding");
    HPDF_Page pagina = nullptr;
    // A height beyond any page makes the first line open a page; with zero lines no page is added.
    double y = 1e9;
    for (int i = 0; i < linhas; ++i) {
        // Rows start at 10 mm and may end at 277 mm at the latest, so 89 rows of 3 mm fit on a
        // page and 500 lines take 6 pages.
        if (y + altura > 297 - 20) {
            pagina = HPDF_AddPage(doc);
            HPDF_Page_SetWidth(pagina, HPDF_REAL(210 * k));
            HPDF_Page_SetHeight(pagina, HPDF_REAL(297 * k));
            // Each PDF page starts with a default graphics state, so the line width is set again
            // on every new page.
            HPDF_Page_SetLineWidth(pagina, HPDF_REAL(0.2 * k));
            y = 10;
        }
        // Same codes, quantities and prices as Pedido gives its lines. The description is already
        // cut to 30 characters, the width of its column.
        const QString textos[] = {QString::number(1000 + i), QStringLiteral("FAB-%1").arg(i),
                                  QStringLiteral("PASTILHA DE FREIO DIANTEIRA CE"), QStringLiteral("PC"),
                                  QStringLiteral("%1,000").arg(1 + i % 7), QStringLiteral("%1,5000").arg(10 + i),
                                  QStringLiteral("%1,50").arg(10 + i)};
        double x = 10;
        for (int c = 0; c < 7; ++c) {
            const double w = (larguras[c] + 1) * cw;
            // PDF measures upwards from the bottom of the page while y runs down from the top,
            // hence 297 - y - altura: 284 mm for the first row.
            HPDF_Page_MoveTo(pagina, HPDF_REAL(x * k), HPDF_REAL((297 - y - altura) * k));
            HPDF_Page_LineTo(pagina, HPDF_REAL((x + w) * k), HPDF_REAL((297 - y - altura) * k));
            // The path must be painted before BeginText, as libharu refuses to start a text object
            // while a path is open.
            HPDF_Page_Stroke(pagina);
            const QByteArray t = textos[c].toLatin1();
            HPDF_Page_SetRGBFill(pagina, 0, 0, 0);
            HPDF_Page_BeginText(pagina);
            HPDF_Page_SetFontAndSize(pagina, fonte, HPDF_REAL(tamanho));
            // The last three columns are right-aligned with a 1 mm margin; the others start 1 mm
            // in. Text width comes in thousandths of the font size: 2,000 in the 9-character
            // column is 8.47 mm wide in a 16.93 mm cell, so dx is 7.47.
            const double dx = c >= 4 ? w - 1 - HPDF_Font_TextWidth(fonte, reinterpret_cast<const HPDF_BYTE *>(t.constData()), HPDF_UINT(t.size())).width * tamanho / 1000.0 / k : 1;
            // The baseline sits 0.3 of the font size, about 0.85 mm, below the middle of the row,
            // so the text looks centred.
            HPDF_Page_TextOut(pagina, HPDF_REAL((x + dx) * k), HPDF_REAL((297 - y - .5 * altura - .3 * tamanho / k) * k), t.constData());
            HPDF_Page_EndText(pagina);
            x += w;
        }
        y += altura;
    }
    HPDF_SaveToStream(doc);
    HPDF_UINT32 n = HPDF_GetStreamSize(doc);
    QByteArray saida(qsizetype(n), Qt::Uninitialized);
    // n goes in as the buffer's capacity and comes back as the number of bytes read. The copy is
    // made before HPDF_Free releases the stream.
    HPDF_ReadFromStream(doc, reinterpret_cast<HPDF_BYTE *>(saida.data()), &n);
    const size_t bytes = n;
    HPDF_Free(doc);
    return bytes;
}

void LibharuDireto(benchmark::State &state)
{
    const int linhas = static_cast<int>(state.range(0));
    double total = 0;
    size_t bytes = 0;
    for (auto _ : state) total += Bench::Segundos([&] { bytes = LibharuLinhas(linhas); });
    state.counters["pdf_bytes"] = double(bytes);
    GSegundos["libharu_" + std::to_string(state.range(0))] = total / double(state.iterations());
}

// The settings read every print makes on the local file: a part of the print that is not PDF work.
void LerConfiguracao(benchmark::State &state)
{
    TAmbiente &a = Ambiente();
    // Created outside the loop, so only the read itself is timed.
    auto dao = TConfigurcaoRelatorioDAOFirebird::New(*a.Sessao);
    const TConfigPadrao padrao{QStringLiteral("A4"), 7, TOrientacaoPapel::Retrato};
    double total = 0;
    for (auto _ : state)
        total += Bench::Segundos([&] { benchmark::DoNotOptimize(dao->ObterConfiguracao(TImpressaoPedidoDeVenda::Descricao, padrao)); });
    GSegundos["settings"] = total / double(state.iterations());
}

}  // namespace

BENCHMARK(LerConfiguracao)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(LibharuDireto)->Arg(500)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ImprimirPedido)->Arg(500)->Unit(benchmark::kMillisecond)->UseRealTime();
// A fixed number of iterations bounds the time spent on this long print.
BENCHMARK(ImprimirPedido)->Arg(5000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(BenchCurto::Vezes(3));

int main(int argc, char **argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // The ratio comes from rounds of its own, the print and its floor in turns.
    TAmbiente &a = Ambiente();
    const auto pedido = Pedido(500);
    // An odd number of rounds leaves a single middle value for a median.
    constexpr int Rodadas = 21;
    const auto r = Bench::RodadasAlternadas(
        Rodadas, [&] { Imprimir(a, *pedido); }, [] { benchmark::DoNotOptimize(LibharuLinhas(500)); });
    std::printf("\nmedians of %d alternating rounds: print of 500 lines %.1f ms, same cells on libharu %.1f ms\n", Rodadas,
                r.MedianaProduto() * 1000, r.MedianaPiso() * 1000);
    std::printf("print / libharu, median of the per-round ratios: %.2fx (target at most 1.5x)\n", r.MedianaRazao());
    // A filter can leave the settings benchmark out, so its presence is checked first. This figure
    // divides one median by the other, unlike the line above it, which is a median of per-round
    // ratios: with 60, 2 and 40 ms it is 58 / 40 = 1.45.
    if (GSegundos.count("settings"))
        std::printf("the same without its settings read (%.1f ms): %.2fx\n", GSegundos["settings"] * 1000,
                    (r.MedianaProduto() - GSegundos["settings"]) / r.MedianaPiso());
    benchmark::Shutdown();
    return 0;
}
