// The main window's list loading (CarregarListas) on 100,000 products, 20,000 customers and 5,000
// orders, against the same statements opened through the query engine alone, in the same run.
// Target: the window at most 1.3 times the engine alone. Prints the peak memory of the process.
#include "BenchCatalogoMenu.h"
#include "BenchSupport.h"

#include "Infra.Configuracoes.h"
#include "Infra.QueryEngine.h"
#include "Infra.SysInfo.h"
#include "Tarvondo.Database.h"
#include "Tarvondo.Sessao.h"
#include "EditVyr.h"
#include "U_MENU.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QRadioButton>
#include <sys/resource.h>

namespace {

// Times TF_MENU::CarregarListas against a fixed set of SELECTs run one after another through
// TQueryEngine, both over the window's local repository. Ambiente() builds the window, the
// database in a temporary folder and the catalogue rows on first use. Segundos measures each call,
// and the benchmarks pass its result to the library as manual time. After the benchmarks, main
// repeats both in alternating rounds, prints the ratio of the summed times and destroys the window
// while QApplication still exists.
struct TAmbiente {
    QTemporaryDir Dir;
    std::unique_ptr<TF_MENU> Menu;

    TAmbiente()
    {
        // This is global state, set after main's InitSystemInfo() and before the window is built,
        // so the temporary folder is the path in force from then on.
        SystemInfo.fAppPath = Dir.path() + QLatin1Char('/');
        TDependenciasMenu d;
        d.Configuracoes = std::make_shared<TConfiguracoesApp>(Dir.filePath(QStringLiteral("App.Tarvondo.ini")));
        d.PastaTrabalho = Dir.path();
        Menu = std::make_unique<TF_MENU>(std::move(d));
        TDadosSessao &s = Menu->Sessao();
        // The database check comes before the catalogue rows go in, as they need their tables.
        TBancoDeDados(s.RepositorioLocal(), s).VerficarBancoDeDados();
        PreencheCatalogo(*s.RepositorioLocal());
        // The orders period the start-up sets.
        Menu->EditDataIni->SetDate(Rtl::Date() - 30);
        // SoMotor reads both date fields back for its orders statement, so they must be set before
        // either side is timed.
        Menu->EditDataFin->SetDate(Rtl::Date());
        Menu->rbTodosPedidos->setChecked(true);
    }

    // The same statements, each opened through its own engine.
    void SoMotor()
    {
        TDbEngineAbstract *b = Menu->Sessao().RepositorioLocal();
        const QStringList sqls = {
            QStringLiteral("SELECT CLI.*, CLI.CIDADE||'/'||CLI.UF AS CIDADEUF FROM CLI ORDER BY CLI.CARTEIRA DESC, CLI.NOMERAZAO, CLI.CNPJ"),
            QStringLiteral("SELECT * FROM PAR"),
            QStringLiteral("SELECT PRO.*, ESTOQUESALDO.ESTOQUE FROM PRO LEFT OUTER JOIN ESTOQUESALDO ON ESTOQUESALDO.PROCODIGO = PRO.CODIGO "
                           "WHERE 1 = 1 AND PRO.STATUS <> 'INATIVO'"),
            QStringLiteral("SELECT PRO.*, ESTOQUESALDO.ESTOQUE FROM PRO LEFT OUTER JOIN ESTOQUESALDO ON ESTOQUESALDO.PROCODIGO = PRO.CODIGO "
                           "WHERE ( CURRENT_DATE >= PRO.INICIOPROMOCAO ) AND ( CURRENT_DATE <= PRO.FINALPROMOCAO ) AND STATUS <> 'INATIVO'"),
            QStringLiteral("SELECT * FROM PROCO"),
            QStringLiteral("SELECT PROCS.*, PRO.*, ESTOQUESALDO.ESTOQUE FROM PROCS INNER JOIN PRO ON PRO.CODIGO = PROCS.PROCODIGOSIM "
                           "LEFT OUTER JOIN ESTOQUESALDO ON ESTOQUESALDO.PROCODIGO = PROCS.PROCODIGOSIM "
                           "WHERE COALESCE(PROCS.STATUS, '') <> 'INATIVO'"),
            QStringLiteral("SELECT PROPART.* FROM PROPART ORDER BY CODIGOPARTIDA"),
            Menu::SqlPedidos(Menu->EditDataIni->TextBD(), Menu->EditDataFin->TextBD(), Menu::TFiltroPedidos::Todos, true)
                .join(QLatin1Char('\n')),
        };
        for (const QString &sql : sqls) {
            // A new engine for each statement keeps its creation inside the measured time.
            IQueryEnginePtr q = TQueryEngine::New(b);
            q->Reset().Add(sql).Open();
            benchmark::DoNotOptimize(q->DataSet().RecordCount());
        }
    }
};

TAmbiente &Ambiente()
{
    // Each benchmark calls this ahead of its loop, which keeps the set-up out of the iteration
    // times.
    static TAmbiente a;
    return a;
}

double Segundos(const std::function<void()> &f)
{
    QElapsedTimer t;
    t.start();
    f();
    // Nanoseconds to seconds: 250,000,000 becomes 0.25, the unit SetIterationTime expects.
    return t.nsecsElapsed() / 1e9;
}

void BM_CarregarListas(benchmark::State &state)
{
    TAmbiente &a = Ambiente();
    for (auto _ : state) state.SetIterationTime(Segundos([&] { a.Menu->CarregarListas(); }));
}
BENCHMARK(BM_CarregarListas)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(BenchCurto::Vezes(3));

void BM_SoMotor(benchmark::State &state)
{
    TAmbiente &a = Ambiente();
    for (auto _ : state) state.SetIterationTime(Segundos([&] { a.SoMotor(); }));
}
BENCHMARK(BM_SoMotor)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(BenchCurto::Vezes(3));

}  // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    InitSystemInfo();
    const int r = RunBenchmarks(argc, argv);
    // The ratio per round, the two alternating so that a slow spell of the disk weighs on both.
    TAmbiente &a = Ambiente();
    // Sums over the rounds, so the printed ratio weighs longer rounds more: 2.6 s against 2.0 s
    // gives 1.30.
    double menu = 0, motor = 0;
    for (int i = 0; i < BenchCurto::Vezes(3); ++i) {
        menu += Segundos([&] { a.Menu->CarregarListas(); });
        motor += Segundos([&] { a.SoMotor(); });
    }
    rusage uso{};
    // Linux reports ru_maxrss in KiB, hence the division by 1024. It is the peak of the whole
    // process, with the set-up and both measurements included.
    getrusage(RUSAGE_SELF, &uso);
    std::printf("CarregarListas %.0f ms, query engine alone %.0f ms (3 rounds): ratio %.2f (target <= 1.30); "
                "peak memory %.0f MB\n",
                menu * 1000, motor * 1000, menu / motor, uso.ru_maxrss / 1024.0);
    // The static environment outlives main's QApplication, and widgets must be destroyed before
    // the application object.
    a.Menu.reset();
    return r;
}
