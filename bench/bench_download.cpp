// The product step of the download end to end (request to a loopback backend streaming the table,
// decoding, batched UPDATE OR INSERT, the log row) against its floor: the same rows written through
// the query engine's array execution straight from memory. Also the step with the progress window
// attached (offscreen), and the peak resident memory of a step of 20,000 and of 200,000 rows, each
// measured in a process of its own. Every measured run starts from a fresh file.
#include "BenchSupport.h"
#include "Ds.Stream.h"
#include "Infra.Configuracoes.h"
#include "Infra.DBConfig.Memory.h"
#include "Infra.DBEngine.h"
#include "Infra.QueryEngine.h"
#include "Infra.SysInfo.h"
#include "Tarvondo.Database.Update.View.h"
#include "Tarvondo.Database.Update.h"
#include "Tarvondo.Database.h"
#include "Tarvondo.Sessao.h"
#include "Ui.Messages.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <thread>

namespace {

constexpr int kRows = 100000;

const std::vector<TColunaPasso> &Colunas() { return PassoDownload(TTabelaSincronismo::Produtos).Colunas; }

TFieldType Tipo(TTipoCampoPasso t)
{
    switch (t) {
    case TTipoCampoPasso::Inteiro: return TFieldType::ftInteger;
    case TTipoCampoPasso::Flutuante: return TFieldType::ftFloat;
    case TTipoCampoPasso::Data: return TFieldType::ftDate;
    case TTipoCampoPasso::DataHora: return TFieldType::ftDateTime;
    default: return TFieldType::ftString;
    }
}

// The PRO table as the backend streams it, n changed rows, written to a file.
void TabelaProdutos(int n, const QString &arquivo)
{
    std::vector<TFieldDef> defs;
    for (const TColunaPasso &c : Colunas()) {
        if (c.Campo != c.Coluna) continue;  // PRECOPROMOCAOFUTURO reads PRECOPROMOCAO
        TFieldDef d;
        d.Name = c.Campo;
        d.DataType = Tipo(c.Tipo);
        defs.push_back(d);
    }
    QFile buf(arquivo);
    buf.open(QIODevice::WriteOnly);
    TCborDataSetEncoder enc(buf);
    enc.Begin(defs, n);
    TDataSet row;
    for (const TFieldDef &d : defs) row.AddFieldDef(d.Name, d.DataType);
    row.CreateDataSet();
    const TDateTime hoje = Rtl::EncodeDate(2026, 12, 1);
    for (int i = 1; i <= n; ++i) {
        row.EmptyDataSet();
        row.AppendRows([&](TRowWriter &w) {
            for (size_t c = 0; c < defs.size(); ++c) {
                const int k = static_cast<int>(c);
                switch (defs[c].DataType) {
                case TFieldType::ftInteger: w.SetInt(k, c == 0 ? i : i % 97); break;
                case TFieldType::ftFloat: w.SetDouble(k, i * 0.25 + static_cast<double>(c)); break;
                case TFieldType::ftDate: w.SetDouble(k, hoje); break;
                default: w.SetString(k, QStringLiteral("%1-%2").arg(defs[c].Name.left(6)).arg(i)); break;
                }
            }
            w.Post();
        });
        row.First();
        enc.WriteRow(row);
    }
    enc.End();
}

// Serves the table from its file, so that the backend's memory stays out of the figures.
struct TBackend {
    QTemporaryDir Pasta;
    QString Arquivo;
    httplib::Server Server;
    std::thread Thread;
    int Port = 0;
    explicit TBackend(int n) : Arquivo(Pasta.filePath(QStringLiteral("pro.cbor")))
    {
        TabelaProdutos(n, Arquivo);
        Server.Get("/tarvondo/produtos", [this](const httplib::Request &, httplib::Response &res) {
            res.set_header("X-DataHora-Sincronismo", "12/12/2026 10:00:00");
            auto f = std::make_shared<QFile>(Arquivo);
            f->open(QIODevice::ReadOnly);
            res.set_content_provider(static_cast<size_t>(f->size()), "application/cbor",
                                     [f](size_t off, size_t len, httplib::DataSink &sink) {
                                         f->seek(static_cast<qint64>(off));
                                         const QByteArray b = f->read(static_cast<qint64>(std::min<size_t>(len, 65536)));
                                         return !b.isEmpty() && sink.write(b.constData(), static_cast<size_t>(b.size()));
                                     });
        });
        Port = Server.bind_to_any_port("127.0.0.1");
        Thread = std::thread([this] { Server.listen_after_bind(); });
        while (!Server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~TBackend()
    {
        Server.stop();
        Thread.join();
    }
};

// A program folder with a fresh "tarvondo.dat" and its settings pointing at the backend.
struct TAmbiente {
    QTemporaryDir Pasta;
    std::shared_ptr<TConfiguracoesApp> Config;
    std::unique_ptr<TDadosSessao> Sessao;
    explicit TAmbiente(int porta)
    {
        SystemInfo.fAppPath = Pasta.path() + QLatin1Char('/');
        IDbEngineConfigPtr cfg = TDBConfigMemory::New();
        cfg->Driver(TDBDriver::FirebirdEmbedded).User(QStringLiteral("SYSDBA")).Database(Pasta.filePath(QStringLiteral("tarvondo.dat")))
            .CharSet(QStringLiteral("WIN1252")).BuildDatabase(true);
        {
            std::shared_ptr<TDbEngineAbstract> engine = TDBEngineFactory::Create(cfg);
            struct : ISessaoForcarAtualizacao { void SetForcarAtualizacaoGeralProdutos(bool) override {} } forcar;
            TBancoDeDados(engine.get(), forcar).VerficarBancoDeDados();
        }
        Config = std::make_shared<TConfiguracoesApp>(Pasta.filePath(QStringLiteral("App.Tarvondo.ini")));
        const QString host = QStringLiteral("http://127.0.0.1:%1").arg(porta);
        Config->Gravar(Configuracoes::HostBackend, host);
        Config->Gravar(Configuracoes::HostServicoIP, host);
        Sessao = std::make_unique<TDadosSessao>(QStringLiteral("001"), Config);
    }
};

// One run of the product step; the window, when given, receives every report.
double RodarPasso(TDadosSessao &sessao, bool comJanela)
{
    sessao.SetForcarAtualizacaoGeralProdutos(true);
    TAtualizacaoBancoLocal t(sessao);
    t.SetSomente({QStringLiteral("/produtos")});
    std::unique_ptr<TFormDatabaseUpdate> janela;
    if (comJanela) {
        janela = std::make_unique<TFormDatabaseUpdate>(nullptr, sessao, t, false);
        janela->show();  // starts the run
    }
    QElapsedTimer relogio;
    relogio.start();
    if (!comJanela) t.Atualizar();
    while (!t.isFinished()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return relogio.nsecsElapsed() / 1e9;
}

std::map<std::string, double> GTaxas;

// Runs on this machine vary by tens of per cent: each figure is the median of three.
double Mediana(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The end of a run shows no box: the figure is the download's.
struct TSemCaixas : Ui::IMessageService {
    Ui::TModalResult Show(const Ui::TMessage &) override { return Ui::mrOk; }
};

TBackend &Backend()
{
    static TBackend b(kRows);
    return b;
}

// Every measured run starts from a fresh file, so that the step and its floor insert the same rows
// into the same empty table.
std::unique_ptr<TAmbiente> Ambiente() { return std::make_unique<TAmbiente>(Backend().Port); }

void BM_PassoProdutos(benchmark::State &state)
{
    const bool janela = state.range(0) != 0;
    std::vector<double> tempos;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<TAmbiente> ambiente = Ambiente();
        state.ResumeTiming();
        const double s = RodarPasso(*ambiente->Sessao, janela);
        state.SetIterationTime(s);
        tempos.push_back(s);
    }
    const double taxa = kRows / Mediana(tempos);
    state.counters["rows_per_s"] = taxa;
    GTaxas[janela ? "janela" : "passo"] = taxa;
}
BENCHMARK(BM_PassoProdutos)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// The floor: the same statement and rows, bound from memory and executed in arrays of 5000.
void BM_PisoExecucaoEmArray(benchmark::State &state)
{
    const TPassoDownload &p = PassoDownload(TTabelaSincronismo::Produtos);
    const TDateTime hoje = Rtl::EncodeDate(2026, 12, 1);
    std::vector<double> tempos;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<TAmbiente> ambiente = Ambiente();
        TDbEngineAbstract *banco = ambiente->Sessao->RepositorioLocal();
        state.ResumeTiming();
        QElapsedTimer relogio;
        relogio.start();
        IQueryEnginePtr q = TQueryEngine::New(banco);
        for (int inicio = 1; inicio <= kRows; inicio += TAtualizacaoBancoLocal::TamanhoLote) {
            const int n = std::min(TAtualizacaoBancoLocal::TamanhoLote, kRows - inicio + 1);
            q->Reset();
            for (const QString &l : p.Sql) q->Add(l);
            q->Params().SetArraySize(n);
            int c = 0;
            for (const TColunaPasso &col : p.Colunas) {
                Fb::TFbParam &par = q->Params().ParamByName(col.Coluna);
                for (int r = 0; r < n; ++r) {
                    const int i = inicio + r;
                    switch (col.Tipo) {
                    case TTipoCampoPasso::Inteiro: par.SetAsIntegers(r, c == 0 ? i : i % 97); break;
                    case TTipoCampoPasso::Flutuante: par.SetAsFloats(r, i * 0.25 + c); break;
                    case TTipoCampoPasso::Data: par.SetAsDates(r, hoje); break;
                    default: par.SetAsStrings(r, QStringLiteral("%1-%2").arg(col.Coluna.left(6)).arg(i)); break;
                    }
                }
                ++c;
            }
            q->Exec(false);
        }
        const double s = relogio.nsecsElapsed() / 1e9;
        state.SetIterationTime(s);
        tempos.push_back(s);
    }
    GTaxas["piso"] = kRows / Mediana(tempos);
    state.counters["rows_per_s"] = GTaxas["piso"];
}
BENCHMARK(BM_PisoExecucaoEmArray)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

long PicoResidenteKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray &l : f.readAll().split('\n'))
        if (l.startsWith("VmHWM:")) return l.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

// In a child process: one step of n rows; prints the peak resident memory in kB.
int Memoria(int n)
{
    TBackend backend(n);
    TAmbiente ambiente(backend.Port);
    RodarPasso(*ambiente.Sessao, false);
    std::printf("%ld\n", PicoResidenteKb());
    return 0;
}

long MedirMemoria(const char *programa, int n)
{
    QProcess p;
    p.start(QString::fromLocal8Bit(programa), {QStringLiteral("--memoria=%1").arg(n)});
    p.waitForFinished(600000);
    return QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed().split(QLatin1Char('\n')).last().toLong();
}

}  // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]).rfind("--memoria=", 0) == 0) return Memoria(std::stoi(argv[i] + 10));
    Ui::TScopedMessageService semCaixas(std::make_shared<TSemCaixas>());
    RunBenchmarks(argc, argv);

    const double piso = GTaxas["piso"];
    std::printf("\nproduct step end to end: %.0f rows/s; floor (array execution from memory): %.0f rows/s; ratio %.2f (target >= 0.80)\n",
                GTaxas["passo"], piso, GTaxas["passo"] / piso);
    std::printf("with the progress window attached (offscreen): %.0f rows/s; ratio to the floor %.2f\n", GTaxas["janela"],
                GTaxas["janela"] / piso);
    const long m20 = MedirMemoria(argv[0], 20000), m200 = MedirMemoria(argv[0], 200000);
    std::printf("peak resident memory: 20,000 rows %ld kB, 200,000 rows %ld kB; growth %.1f %% (target < 20 %%)\n", m20, m200,
                100.0 * (static_cast<double>(m200) / static_cast<double>(m20) - 1));
    return 0;
}
