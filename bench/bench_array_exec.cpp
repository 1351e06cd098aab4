// 100,000 product-like rows written with "UPDATE OR INSERT ... MATCHING" in batches of 5,000 through
// the query engine's array execution, into an empty table and over existing rows, beside the same
// rows written by the engine itself in one EXECUTE BLOCK loop on the same file.
#include "Fb.Connection.h"
#include "Infra.DBConfig.Memory.h"
#include "Infra.DBEngine.h"
#include "Infra.QueryEngine.h"
#include "Rtl.DateTime.h"
#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

namespace {

constexpr int kRows = 100000;
constexpr int kBatch = 5000;

struct TBenchDb {
    QTemporaryDir Dir;
    std::shared_ptr<TDbEngineAbstract> Engine;

    TBenchDb()
    {
        if (!getenv("FIREBIRD_LOCK")) {
            const QByteArray lock = QFile::encodeName(Dir.filePath(QStringLiteral("lock")));
            QDir().mkpath(Dir.filePath(QStringLiteral("lock")));
            setenv("FIREBIRD_LOCK", lock.constData(), 1);
        }
        IDbEngineConfigPtr cfg = TDBConfigMemory::New();
        cfg->Driver(TDBDriver::FirebirdEmbedded)
            .User(QStringLiteral("SYSDBA"))
            .Database(Dir.filePath(QStringLiteral("bench.fdb")))
            .CharSet(QStringLiteral("WIN1252"))
            .BuildDatabase(true);
        Engine = TDBEngineFactory::Create(cfg);
        Engine->ExecSQL(QStringLiteral(
            "CREATE TABLE PRO (PROCODIGO INTEGER NOT NULL PRIMARY KEY, PROCODIGOFAB VARCHAR(30), "
            "DESCRICAO VARCHAR(80), UNIDADE VARCHAR(4), MARCA VARCHAR(30), GRUPO VARCHAR(30), "
            "APLICACAO VARCHAR(120), PRECO NUMERIC(13,4), PRECOPROMO NUMERIC(13,4), ALTERADO TIMESTAMP)"));
    }
    void Empty() { Engine->ExecSQL(QStringLiteral("DELETE FROM PRO")); Engine->ExecSQL(QStringLiteral("SELECT COUNT(*) FROM PRO")); }
};

TBenchDb &Db()
{
    static TBenchDb db;
    return db;
}

std::map<std::string, double> GRates;
bool GOneTransaction = false;  // all batches in one explicit transaction: shows the cost of the batch commits
double GExecSeconds = 0;  // time spent inside Exec, of the last write through the query engine

const QString kUpsert = QStringLiteral(
    "UPDATE OR INSERT INTO PRO (PROCODIGO, PROCODIGOFAB, DESCRICAO, UNIDADE, MARCA, GRUPO, APLICACAO, PRECO, "
    "PRECOPROMO, ALTERADO)\r\nVALUES (:PROCODIGO, :PROCODIGOFAB, :DESCRICAO, :UNIDADE, :MARCA, :GRUPO, :APLICACAO, "
    ":PRECO, :PRECOPROMO, :ALTERADO)\r\nMATCHING (PROCODIGO)");

void WriteThroughQueryEngine(int round)
{
    IQueryEnginePtr q = TQueryEngine::New(Db().Engine.get());
    GExecSeconds = 0;
    if (GOneTransaction) Db().Engine->StartTx();
    const TDateTime now = Rtl::EncodeDate(2026, 1, 1) + round;
    for (int start = 0; start < kRows; start += kBatch) {
        q->Reset().Add(kUpsert);
        Fb::TFbParams &p = q->Params();
        p.SetArraySize(kBatch);
        Fb::TFbParam &cod = p.ParamByName(QStringLiteral("PROCODIGO")), &fab = p.ParamByName(QStringLiteral("PROCODIGOFAB")),
                     &desc = p.ParamByName(QStringLiteral("DESCRICAO")), &un = p.ParamByName(QStringLiteral("UNIDADE")),
                     &marca = p.ParamByName(QStringLiteral("MARCA")), &grupo = p.ParamByName(QStringLiteral("GRUPO")),
                     &apl = p.ParamByName(QStringLiteral("APLICACAO")), &preco = p.ParamByName(QStringLiteral("PRECO")),
                     &promo = p.ParamByName(QStringLiteral("PRECOPROMO")), &alt = p.ParamByName(QStringLiteral("ALTERADO"));
        for (int i = 0; i < kBatch; ++i) {
            const int id = start + i + 1;
            cod.SetAsIntegers(i, id);
            fab.SetAsStrings(i, QStringLiteral("FAB-%1").arg(id));
            desc.SetAsStrings(i, QStringLiteral("Peça de reposição número %1").arg(id));
            un.SetAsStrings(i, QStringLiteral("PC"));
            marca.SetAsStrings(i, QStringLiteral("Marca %1").arg(id % 50));
            grupo.SetAsStrings(i, QStringLiteral("Grupo %1").arg(id % 20));
            apl.SetAsStrings(i, QStringLiteral("Aplicação veicular %1").arg(id % 300));
            preco.SetAsFloats(i, (id % 1000) / 4.0 + round);
            promo.SetAsCurrencies(i, Currency::FromRaw(id * 10));
            alt.SetAsDateTimes(i, now);
        }
        const auto t0 = std::chrono::steady_clock::now();
        q->Exec(false);
        GExecSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (q->RowsAffected() != kBatch) std::abort();
    }
    if (GOneTransaction) Db().Engine->CommitTX();
}

void WriteThroughEngineLoop(int round)
{
    // The same rows, built by the engine itself; the statement commits on its own.
    Db().Engine->ExecSQL(QStringLiteral(
        "EXECUTE BLOCK AS\n"
        "DECLARE I INTEGER = 1;\n"
        "BEGIN\n"
        "  WHILE (I <= %1) DO BEGIN\n"
        "    UPDATE OR INSERT INTO PRO (PROCODIGO, PROCODIGOFAB, DESCRICAO, UNIDADE, MARCA, GRUPO, APLICACAO, PRECO, "
        "PRECOPROMO, ALTERADO)\n"
        "    VALUES (:I, 'FAB-' || :I, 'Peça de reposição número ' || :I, 'PC', 'Marca ' || MOD(:I, 50), "
        "'Grupo ' || MOD(:I, 20), 'Aplicação veicular ' || MOD(:I, 300), MOD(:I, 1000) / 4.0 + %2, :I * 0.001, "
        "DATEADD(%2 DAY TO TIMESTAMP '2026-01-01 00:00:00'))\n"
        "    MATCHING (PROCODIGO);\n"
        "    I = I + 1;\n"
        "  END\n"
        "END")
                              .arg(kRows)
                              .arg(round));
}

template <void (*Write)(int)>
void Run(benchmark::State &state, const char *name, bool overExisting, Fb::TFbArrayMode mode = Fb::TFbArrayMode::PerRow,
         bool oneTransaction = false)
{
    GOneTransaction = oneTransaction;
    Db().Engine->ConnectionComponent()->SetArrayMode(mode);
    int round = 0;
    double best = 0, bestExec = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Db().Empty();
        if (overExisting) Write(1000);
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        Write(++round);
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        best = std::max(best, kRows / s);
        if (GExecSeconds > 0) bestExec = std::max(bestExec, kRows / GExecSeconds);
        GExecSeconds = 0;
    }
    state.counters["rows_per_s"] = benchmark::Counter(double(kRows) * double(state.iterations()), benchmark::Counter::kIsRate);
    GOneTransaction = false;
    GRates[name] = best;
    if (bestExec > 0) GRates[std::string(name) + "/exec"] = bestExec;
}

void BM_EngineLoop_Empty(benchmark::State &s) { Run<WriteThroughEngineLoop>(s, "EngineLoop_Empty", false); }
void BM_ArrayExec_Empty(benchmark::State &s) { Run<WriteThroughQueryEngine>(s, "ArrayExec_Empty", false); }
void BM_ArrayExecBlock_Empty(benchmark::State &s)
{
    Run<WriteThroughQueryEngine>(s, "ArrayExecBlock_Empty", false, Fb::TFbArrayMode::Block);
}
void BM_ArrayExecBlock_Existing(benchmark::State &s)
{
    Run<WriteThroughQueryEngine>(s, "ArrayExecBlock_Existing", true, Fb::TFbArrayMode::Block);
}
void BM_ArrayExecOneTx_Existing(benchmark::State &s)
{
    Run<WriteThroughQueryEngine>(s, "ArrayExecOneTx_Existing", true, Fb::TFbArrayMode::PerRow, true);
}
void BM_ArrayExecBlockOneTx_Existing(benchmark::State &s)
{
    Run<WriteThroughQueryEngine>(s, "ArrayExecBlockOneTx_Existing", true, Fb::TFbArrayMode::Block, true);
}
void BM_EngineLoop_Existing(benchmark::State &s) { Run<WriteThroughEngineLoop>(s, "EngineLoop_Existing", true); }
void BM_ArrayExec_Existing(benchmark::State &s) { Run<WriteThroughQueryEngine>(s, "ArrayExec_Existing", true); }

BENCHMARK(BM_EngineLoop_Empty)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ArrayExec_Empty)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ArrayExecBlock_Empty)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EngineLoop_Existing)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ArrayExec_Existing)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ArrayExecBlock_Existing)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ArrayExecOneTx_Existing)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ArrayExecBlockOneTx_Existing)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (const char *kind : {"Empty", "Existing"}) {
        const double engine = GRates[std::string("EngineLoop_") + kind];
        const double array = GRates[std::string("ArrayExec_") + kind];
        const double block = GRates[std::string("ArrayExecBlock_") + kind];
        if (engine > 0 && array > 0 && block > 0)
            std::printf("%-8s best rows/s: engine loop %.0f; array per row %.0f (ratio %.2f); array in blocks %.0f "
                        "(ratio %.2f)\n",
                        kind, engine, array, array / engine, block, block / engine);
        const double arrayExec = GRates[std::string("ArrayExec_") + kind + "/exec"];
        const double blockExec = GRates[std::string("ArrayExecBlock_") + kind + "/exec"];
        if (engine > 0 && arrayExec > 0 && blockExec > 0)
            std::printf("%-8s inside Exec only (parameters already filled): per row %.0f (ratio %.2f); in blocks %.0f "
                        "(ratio %.2f)\n",
                        kind, arrayExec, arrayExec / engine, blockExec, blockExec / engine);
    }
    const double engine = GRates["EngineLoop_Existing"];
    const double oneTx = GRates["ArrayExecOneTx_Existing"], oneTxBlock = GRates["ArrayExecBlockOneTx_Existing"];
    if (engine > 0 && oneTx > 0 && oneTxBlock > 0)
        std::printf("Existing, all batches in one transaction: per row %.0f (ratio %.2f); in blocks %.0f (ratio %.2f)\n",
                    oneTx, oneTx / engine, oneTxBlock, oneTxBlock / engine);
    return 0;
}
