// A message box's preparation on a hostile text from outside, beside a box of just what it shows
// (the text it ends up with, which fits): from the call to the box shown and closed, on the
// offscreen platform. Texts: a letter with 60,000 combining marks (it held the interface a minute), a
// parameter of 60,000 characters in words (six seconds), a line of 60,000 characters with no break,
// a million characters in words. Rounds alternate the two boxes; the figure is the median of the
// per-round ratios. Printed: both times, the ratio (target <= 20: a box costs about what it shows,
// not what its text holds), how many times the box laid its text out and the most characters one
// layout held.
#include "BenchRodadas.h"
#include "Ui.Messages.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kRodadas = 5;

// Closes every message box as soon as it shows, as a click on its button would, and keeps the
// text it showed.
class TFechaCaixas : public QObject {
public:
    QString Mostrado;

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::Show)
            if (auto *box = qobject_cast<QMessageBox *>(o)) QTimer::singleShot(0, box, [this, box] {
                Mostrado = box->text();
                box->done(0);
            });
        return false;
    }
};

TFechaCaixas *GFecha = nullptr;

void Mostrar(const QString &aTexto)
{
    Ui::TQtMessageService().Show({Ui::mtError, QStringLiteral("Tarvondo"), aTexto, Ui::Btn(Ui::mbOK), Ui::mbOK});
}

struct TCaso {
    const char *Nome;
    QString Texto;
    Bench::TRodadas Rodadas;
    Ui::TTrabalhoCaixas Trabalho;
    QString Mostrado;
};

std::vector<TCaso> &Casos()
{
    static std::vector<TCaso> casos = {
        {"a letter with 60,000 combining marks", QStringLiteral("Parâmetro: a") + QString(60000, QChar(0x0301)), {}, {}, {}},
        {"a parameter of 60,000 characters in words", QStringLiteral("parametro ").repeated(6000), {}, {}, {}},
        {"a line of 60,000 characters with no break", QString(60000, QLatin1Char('x')), {}, {}, {}},
        {"a million characters in words", QStringLiteral("parametro ").repeated(100000), {}, {}, {}},
    };
    return casos;
}

void BM_CaixaDeTextoHostil(benchmark::State &state)
{
    TCaso &c = Casos()[size_t(state.range(0))];
    Ui::ZerarTrabalhoCaixas();
    Mostrar(c.Texto);
    c.Trabalho = Ui::TrabalhoCaixas();
    c.Mostrado = GFecha->Mostrado;
    const QString piso = c.Mostrado.endsWith(QStringLiteral("…")) ? c.Mostrado.chopped(1) : c.Mostrado;
    for (auto _ : state) {
        c.Rodadas = Bench::RodadasAlternadas(kRodadas, [&] { Mostrar(c.Texto); }, [&] { Mostrar(piso); });
        state.SetIterationTime(c.Rodadas.MedianaProduto());
    }
}
BENCHMARK(BM_CaixaDeTextoHostil)->DenseRange(0, 3)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(BenchCurto::Vezes(1));

}  // namespace

int main(int argc, char **argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    TFechaCaixas fecha;
    GFecha = &fecha;
    app.installEventFilter(&fecha);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (const TCaso &c : Casos()) {
        if (c.Rodadas.Produto.empty()) continue;
        std::printf("\n%s (%lld characters): the box in %.4f s, a box of the %lld characters it shows in %.4f s: ratio %.2f "
                    "(target <= 20), medians of %zu rounds\n",
                    c.Nome, static_cast<long long>(c.Texto.size()), c.Rodadas.MedianaProduto(), static_cast<long long>(c.Mostrado.size()),
                    c.Rodadas.MedianaPiso(), c.Rodadas.MedianaRazao(), c.Rodadas.Produto.size());
        std::printf("  laid out %d times, at most %lld characters at once\n", c.Trabalho.Layouts,
                    static_cast<long long>(c.Trabalho.MaisCaracteres));
    }
    return 0;
}
