// The product step of the download end to end (request to a loopback backend streaming the table,
// decoding, batched UPDATE OR INSERT, the log row) against its floor: the same rows written through
// the query engine's array execution straight from memory. Also the step with the progress window
// attached (offscreen), and the peak resident memory of a step of 20,000 and of 200,000 rows, each
// measured in a process of its own. Every measured run starts from a fresh file.
#include "BenchHttp.h"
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
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

// A fiftieth of them in the short form.
const int kRows = BenchCurto::Curto() ? 2000 : 100000;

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
struct TBackend : TServidorHttpLocal {
    QTemporaryDir Pasta;
    QString Arquivo;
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
        Ouvir();
    }
    ~TBackend() { Parar(); }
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
    // The step's time runs from its first report to its last, as the reports reach the main thread:
    // the run's row estimates of every table, before it, are not the step's.
    QElapsedTimer relogio;
    relogio.start();
    qint64 inicio = -1, fim = -1;
    auto marcar = [&](TEstagioSincronismo e) {
        if (inicio < 0) inicio = relogio.nsecsElapsed();
        if (e != TEstagioSincronismo::EmAndamento) fim = relogio.nsecsElapsed();
    };
    std::unique_ptr<TFormDatabaseUpdate> janela;
    if (comJanela) {
        janela = std::make_unique<TFormDatabaseUpdate>(nullptr, sessao, t, false);
        TFormDatabaseUpdate *j = janela.get();
        t.SetOnProgressoAtualizacao([&, j](TTabelaSincronismo tb, const QString &m, int total, bool av, TEstagioSincronismo e) {
            marcar(e);
            j->ProgressoAtualizacao(tb, m, total, av, e);
        });
    } else {
        t.SetOnProgressoAtualizacao([&](TTabelaSincronismo, const QString &, int, bool, TEstagioSincronismo e) { marcar(e); });
    }
    QEventLoop espera;
    QObject::connect(&t, &QThread::finished, &espera, &QEventLoop::quit);
    if (comJanela)
        janela->show();  // starts the run
    else
        t.Atualizar();
    if (!t.isFinished()) espera.exec();
    return (fim - inicio) / 1e9;
}

// Runs on this machine vary by tens of per cent: each figure is the median of the rounds.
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

// The floor: the same statement and rows executed in arrays of 5000, the values made beforehand
// (outside the time) so that only binding and the array execution count. As in the step, the writes
// go through an attachment of their own while the session's attachment is open.
double RodarPiso(TDadosSessao &sessao)
{
    TQueryEngine::New(sessao.RepositorioLocal())->Reset().Add(QStringLiteral("SELECT ULT_ATU FROM PAR")).Open();
    std::shared_ptr<TDbEngineAbstract> proprio = TDBEngineFactory::Create(sessao.ConfiguracaoBancoLocal());
    TDbEngineAbstract *banco = proprio.get();
    const TPassoDownload &p = PassoDownload(TTabelaSincronismo::Produtos);
    const TDateTime hoje = Rtl::EncodeDate(2026, 12, 1);
    double total = 0;
    IQueryEnginePtr q = TQueryEngine::New(banco);
    for (int inicio = 1; inicio <= kRows; inicio += TAtualizacaoBancoLocal::TamanhoLote) {
        const int n = std::min(TAtualizacaoBancoLocal::TamanhoLote, kRows - inicio + 1);
        std::vector<std::vector<Fb::TFbValue>> valores(p.Colunas.size());
        for (size_t c = 0; c < p.Colunas.size(); ++c) {
            const TColunaPasso &col = p.Colunas[c];
            valores[c].reserve(static_cast<size_t>(n));
            for (int r = 0; r < n; ++r) {
                const int i = inicio + r;
                switch (col.Tipo) {
                case TTipoCampoPasso::Inteiro: valores[c].push_back(Fb::TFbValue::FromInt(c == 0 ? i : i % 97)); break;
                case TTipoCampoPasso::Flutuante: valores[c].push_back(Fb::TFbValue::FromDouble(i * 0.25 + static_cast<double>(c))); break;
                case TTipoCampoPasso::Data: valores[c].push_back(Fb::TFbValue::FromDate(hoje)); break;
                default:
                    valores[c].push_back(Fb::TFbValue::FromString(QStringLiteral("%1-%2").arg(col.Coluna.left(6)).arg(i)));
                    break;
                }
            }
        }
        QElapsedTimer relogio;
        relogio.start();
        q->Reset();
        for (const QString &l : p.Sql) q->Add(l);
        q->Params().SetArraySize(n);
        for (size_t c = 0; c < p.Colunas.size(); ++c) {
            Fb::TFbParam &par = q->Params().ParamByName(p.Colunas[c].Coluna);
            for (int r = 0; r < n; ++r) par.SetValue(valores[c][static_cast<size_t>(r)], r);
        }
        q->Exec(false);
        total += relogio.nsecsElapsed() / 1e9;
    }
    return total;
}

// Each round runs the floor, the step and the step with the window, one after the other, so that a
// slow spell of the disk weighs on all three; the ratios are taken per round.
std::vector<double> GPiso, GPasso, GJanela;

// A fresh file for the next timed run, made and written out beforehand, with a pause for the
// engine's own work on the new file: a run that came right after the making paid up to two seconds.
std::unique_ptr<TAmbiente> AmbientePronto()
{
    std::unique_ptr<TAmbiente> a = Ambiente();
    ::sync();
    std::this_thread::sleep_for(std::chrono::seconds(2));
    return a;
}

void BM_PassoContraPiso(benchmark::State &state)
{
    for (auto _ : state) {
        // The order turns each round, so that no run always follows the same one.
        double piso = 0, passo = 0, janela = 0;
        const std::function<void()> corridas[] = {
            [&] {
                std::unique_ptr<TAmbiente> a = AmbientePronto();
                piso = RodarPiso(*a->Sessao);
            },
            [&] {
                std::unique_ptr<TAmbiente> a = AmbientePronto();
                passo = RodarPasso(*a->Sessao, false);
            },
            [&] {
                std::unique_ptr<TAmbiente> a = AmbientePronto();
                janela = RodarPasso(*a->Sessao, true);
            }};
        const size_t rodada = GPiso.size();
        for (size_t k = 0; k < 3; ++k) corridas[(rodada + k) % 3]();
        GPiso.push_back(piso);
        GPasso.push_back(passo);
        GJanela.push_back(janela);
        state.SetIterationTime(passo);
    }
    state.counters["step_rows_per_s"] = kRows / Mediana(GPasso);
    state.counters["floor_rows_per_s"] = kRows / Mediana(GPiso);
}
BENCHMARK(BM_PassoContraPiso)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(BenchCurto::Vezes(6));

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

    std::vector<double> razao, razaoJanela;
    for (size_t i = 0; i < GPiso.size(); ++i) {
        razao.push_back(GPiso[i] / GPasso[i]);
        razaoJanela.push_back(GPiso[i] / GJanela[i]);
    }
    std::printf("\nrounds (s): floor / step / step with window\n");
    for (size_t i = 0; i < GPiso.size(); ++i) std::printf("  %.2f / %.2f / %.2f\n", GPiso[i], GPasso[i], GJanela[i]);
    std::printf("medians of %zu rounds, %d rows:\n", GPiso.size(), kRows);
    std::printf("product step end to end: %.0f rows/s; floor (array execution from memory): %.0f rows/s; "
                "ratio %.2f (target >= 0.90)\n",
                kRows / Mediana(GPasso), kRows / Mediana(GPiso), Mediana(razao));
    std::printf("with the progress window attached (offscreen): %.0f rows/s; ratio to the floor %.2f\n",
                kRows / Mediana(GJanela), Mediana(razaoJanela));
    const int parte = BenchCurto::Curto() ? 50 : 1;
    const long m20 = MedirMemoria(argv[0], 20000 / parte), m200 = MedirMemoria(argv[0], 200000 / parte);
    std::printf("peak resident memory: 20,000 rows %ld kB, 200,000 rows %ld kB; growth %.1f %% (target < 20 %%)\n", m20, m200,
                100.0 * (static_cast<double>(m200) / static_cast<double>(m20) - 1));
    return 0;
}
