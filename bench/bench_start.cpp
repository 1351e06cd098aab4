// The sales program's start as its user feels it: from the command to a painted login window that
// takes input, on a local file that is already up to date. Its floor is what the start cannot do
// without: a new process attaching the file with the bare OO API and running the check's reads
// (the very texts the check runs). Both in alternating rounds, the order swapped every round, so
// that a busy moment weighs on both alike; the median of the per-round ratios is the figure.
// Target: 1.5 or less.
#include "BenchSupport.h"
#include "Infra.DBConfig.Memory.h"
#include "Infra.DBEngine.h"
#include "Infra.QueryEngine.FireDAC.h"
#include "Tarvondo.Database.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <firebird/Interface.h>
#include <vector>

namespace {

using namespace Firebird;

// ---- the floor, in a process of its own: bench_start --piso <file> <reads>

int Piso(const char *arquivo, const char *leituras)
{
    UsaUtf8();
    QFile f(QString::fromLocal8Bit(leituras));
    if (!f.open(QIODevice::ReadOnly)) return 2;
    const QList<QByteArray> textos = f.readAll().split('\0');
    IMaster *master = fb_get_master_interface();
    ThrowStatusWrapper st(master->getStatus());
    try {
        IProvider *prov = master->getDispatcher();
        IUtil *util = master->getUtilInterface();
        IXpbBuilder *dpb = util->getXpbBuilder(&st, IXpbBuilder::DPB, nullptr, 0);
        dpb->insertString(&st, isc_dpb_user_name, "SYSDBA");
        dpb->insertString(&st, isc_dpb_lc_ctype, "WIN1252");
        IAttachment *att = prov->attachDatabase(&st, arquivo, dpb->getBufferLength(&st), dpb->getBuffer(&st));
        dpb->dispose();
        // Each read in a read-only transaction of its own, as the check's reads run.
        IXpbBuilder *tpb = util->getXpbBuilder(&st, IXpbBuilder::TPB, nullptr, 0);
        for (unsigned char tag : {isc_tpb_read, isc_tpb_read_committed, isc_tpb_rec_version, isc_tpb_nowait})
            tpb->insertTag(&st, tag);
        for (const QByteArray &sql : textos) {
            if (sql.isEmpty()) continue;
            ITransaction *tra = att->startTransaction(&st, tpb->getBufferLength(&st), tpb->getBuffer(&st));
            IStatement *stmt = att->prepare(&st, tra, 0, sql.constData(), 3, IStatement::PREPARE_PREFETCH_METADATA);
            IMessageMetadata *meta = stmt->getOutputMetadata(&st);
            std::vector<unsigned char> linha(meta->getMessageLength(&st));
            IResultSet *rs = stmt->openCursor(&st, tra, nullptr, nullptr, meta, 0);
            while (rs->fetchNext(&st, linha.data()) == IStatus::RESULT_OK) {}
            rs->close(&st);
            meta->release();
            stmt->free(&st);
            tra->commit(&st);
        }
        tpb->dispose();
        // Done: the parent's clock stops here; what follows is the process's end.
        std::fputs("pronto\n", stdout);
        std::fflush(stdout);
        att->detach(&st);
        prov->shutdown(&st, 0, fb_shutrsn_app_stopped);
        prov->release();
    } catch (const FbException &e) {
        char texto[512];
        master->getUtilInterface()->formatStatus(texto, sizeof texto, e.getStatus());
        std::fprintf(stderr, "%s\n", texto);
        return 1;
    }
    return 0;
}

// ---- the parent

// The read texts of one check of an up-to-date file, as the check sends them.
class TGravaLeituras : public TQueryEngineFireDAC {
public:
    TGravaLeituras(TDbEngineAbstract *banco, QStringList &leituras) : TQueryEngineFireDAC(banco), FLeituras(leituras) {}
    IQueryEngine &Open() override
    {
        FLeituras << SQLCommand();
        return TQueryEngineFireDAC::Open();
    }

private:
    QStringList &FLeituras;
};

struct TSessao : ISessaoForcarAtualizacao {
    void SetForcarAtualizacaoGeralProdutos(bool) override {}
};

struct TAmbiente {
    QTemporaryDir Dir;
    QString Programa, Banco, Leituras, Log;
    QProcessEnvironment Env = QProcessEnvironment::systemEnvironment();

    TAmbiente()
    {
        const QString pasta = Dir.filePath(QStringLiteral("programa"));
        for (const char *p : {"programa", "config/App.Tarvondo", "dados", "trava", "execucao"})
            QDir().mkpath(Dir.filePath(QString::fromLatin1(p)));
        // The program keeps its local file beside itself: a copy of its own in the temporary folder.
        Programa = pasta + QStringLiteral("/App.Tarvondo");
        QFile::copy(QStringLiteral(TV_APP_TARVONDO), Programa);
        Banco = pasta + QStringLiteral("/tarvondo.dat");
        Log = pasta + QStringLiteral("/LoggerAPP.TARVONDO.log");
        QFile ini(Dir.filePath(QStringLiteral("config/App.Tarvondo/App.Tarvondo.ini")));
        ini.open(QIODevice::WriteOnly);
        // No service is asked before the login; none is there to answer.
        ini.write("[Servicos]\nBackend=http://127.0.0.1:9\nServicoIP=http://127.0.0.1:9\nProvaConexao=\n");
        ini.close();
        Env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        Env.insert(QStringLiteral("XDG_CONFIG_HOME"), Dir.filePath(QStringLiteral("config")));
        Env.insert(QStringLiteral("XDG_DATA_HOME"), Dir.filePath(QStringLiteral("dados")));
        Env.insert(QStringLiteral("XDG_RUNTIME_DIR"), Dir.filePath(QStringLiteral("execucao")));
        Env.insert(QStringLiteral("FIREBIRD_LOCK"), Dir.filePath(QStringLiteral("trava")));
        qputenv("FIREBIRD_LOCK", Dir.filePath(QStringLiteral("trava")).toLocal8Bit());
        PrepararBanco();
    }

    // The file built and brought up to date (the second run adds PAR's row), then one more check
    // recorded: only reads. The engine goes before any child opens the file.
    void PrepararBanco()
    {
        IDbEngineConfigPtr config = TDBConfigMemory::New();
        config->Driver(TDBDriver::FirebirdEmbedded).Database(Banco).User(QStringLiteral("sysdba"));
        config->CharSet(QStringLiteral("WIN1252")).BuildDatabase(true);
        auto banco = TDBEngineFactory::Create(config);
        TSessao sessao;
        for (int i = 0; i < 2; ++i) TBancoDeDados(banco.get(), sessao).VerficarBancoDeDados();
        QStringList leituras;
        TBancoDeDados(std::make_shared<TGravaLeituras>(banco.get(), leituras), sessao).VerficarBancoDeDados();
        Leituras = Dir.filePath(QStringLiteral("leituras.sql"));
        QFile f(Leituras);
        f.open(QIODevice::WriteOnly);
        for (const QString &sql : leituras) f.write(sql.toLatin1() + '\0');
        std::printf("the check of an up-to-date file: %lld reads\n", static_cast<long long>(leituras.size()));
    }

    // Seconds from the command to the line that says the login window is painted and takes input.
    double Programa_()
    {
        QFile::remove(Log);
        QProcess p;
        p.setProcessEnvironment(Env);
        p.setWorkingDirectory(QFileInfo(Programa).path());
        p.setProgram(Programa);
        QElapsedTimer t;
        t.start();
        p.start();
        double s = -1;
        while (s < 0 && p.state() != QProcess::NotRunning && !t.hasExpired(120000)) {
            QFile log(Log);
            if (log.open(QIODevice::ReadOnly) && log.readAll().contains("Janela de acesso exibida.")) s = t.nsecsElapsed() / 1e9;
            else QThread::usleep(500);
        }
        Parar(p);
        if (s < 0) {
            std::fprintf(stderr, "the program showed no login window:\n%s\n", p.readAllStandardError().constData());
            std::exit(1);
        }
        return s;
    }

    // Seconds from the command to the floor process's word that its reads are done.
    double Piso_()
    {
        QProcess p;
        p.setProcessEnvironment(Env);
        p.setProgram(QCoreApplication::applicationFilePath());
        p.setArguments({QStringLiteral("--piso"), Banco, Leituras});
        QElapsedTimer t;
        t.start();
        p.start();
        while (!p.canReadLine() && p.state() != QProcess::NotRunning) p.waitForReadyRead(-1);
        const double s = t.nsecsElapsed() / 1e9;
        p.waitForFinished(60000);
        if (!p.readLine().startsWith("pronto")) {
            std::fprintf(stderr, "the floor did not run:\n%s\n", p.readAllStandardError().constData());
            std::exit(1);
        }
        return s;
    }

    static void Parar(QProcess &p)
    {
        p.terminate();
        if (!p.waitForFinished(30000)) {
            p.kill();
            p.waitForFinished(-1);
        }
    }
};

double Mediana(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

std::vector<double> GPrograma, GPiso, GRazao;

void BM_ComandoAteLogin(benchmark::State &state)
{
    static TAmbiente amb;
    amb.Programa_();  // a first start of this copy: its caches warm, as a second start finds them
    int volta = 0;
    for (auto _ : state) {
        double prog = 0, piso = 0;
        for (int k = 0; k < 2; ++k) {
            if ((volta + k) % 2 == 0) prog = amb.Programa_();
            else piso = amb.Piso_();
        }
        GPrograma.push_back(prog);
        GPiso.push_back(piso);
        GRazao.push_back(prog / piso);
        ++volta;
    }
    state.counters["program_ms"] = Mediana(GPrograma) * 1000;
    state.counters["floor_ms"] = Mediana(GPiso) * 1000;
}
BENCHMARK(BM_ComandoAteLogin)->Iterations(BenchCurto::Vezes(9))->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char **argv)
{
    if (argc == 4 && QByteArray(argv[1]) == "--piso") return Piso(argv[2], argv[3]);
    QCoreApplication app(argc, argv);
    RunBenchmarks(argc, argv);
    if (!GRazao.empty()) {
        std::printf("command to a painted login window, up-to-date local file (median of %zu rounds): %.0f ms\n", GRazao.size(),
                    Mediana(GPrograma) * 1000);
        std::printf("floor: a new process attaching it (bare OO API) and running the check's reads: %.0f ms\n",
                    Mediana(GPiso) * 1000);
        std::printf("start / floor, median of the per-round ratios: %.2f (target <= 1.5)\n", Mediana(GRazao));
    }
    return 0;
}
