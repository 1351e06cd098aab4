// 100,000 product-like rows written with "UPDATE OR INSERT ... MATCHING" in batches of 5,000 through
// the query engine's array execution, into an empty table and over existing rows, beside the same
// rows written by the engine itself in one EXECUTE BLOCK loop on the same file, and the floor of any
// per-row path: the engine's OO API fed straight from a message buffer.
// The same through a loopback server of the benchmark's own (20,000 rows, into an empty table):
// per row, in blocks and in the default mode, each beside the OO API floor through that server.
#include "BenchSupport.h"
#include "Fb.Connection.h"
#include "Infra.DBConfig.Memory.h"
#include "Infra.DBEngine.h"
#include "Infra.QueryEngine.h"
#include "Rtl.DateTime.h"
#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <firebird/Interface.h>
#include <chrono>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

int GRows = 100000;  // of the attachment kind being measured
// One batch of rows in the short form.
const int kEmbeddedRows = BenchCurto::Curto() ? 5000 : 100000;
const int kServerRows = BenchCurto::Curto() ? 5000 : 20000;
// WriteThroughQueryEngine fills whole batches and has no shorter last one, so the row counts above
// must stay multiples of this: 100,000 rows make 20 batches, 20,000 make 4.
constexpr int kBatch = 5000;

// One database holding the PRO table, either an embedded file or one behind a private server. The
// member order matters at destruction: Engine goes first, while the server still runs, then Server
// stops, and Dir with the embedded file is removed last.
struct TBenchDb {
    QTemporaryDir Dir;
    std::unique_ptr<TBenchServer> Server;  // null: an embedded file
    std::shared_ptr<TDbEngineAbstract> Engine;

    // The bare file path, without host or port. The engine's configuration receives those
    // separately, while Connection() joins them for the OO API.
    QString Path() const
    {
        return Server ? Server->DataPath(QStringLiteral("bench.fdb")) : Dir.filePath(QStringLiteral("bench.fdb"));
    }
    // What the client library is given.
    QString Connection() const { return Server ? Server->Connection(QStringLiteral("bench.fdb")) : Path(); }
    // Empty for an embedded file, which WriteThroughOoApi takes as the sign to leave the password
    // out of its attach parameters.
    QString Password() const { return Server ? Server->Password : QString(); }

    explicit TBenchDb(bool server)
    {
        IDbEngineConfigPtr cfg = TDBConfigMemory::New();
        if (server) {
            // The server has to be up before the configuration is filled, because its constructor
            // is what reads the port and password used just below.
            Server = std::make_unique<TBenchServer>();
            cfg->Driver(TDBDriver::Firebird)
                .Host(QStringLiteral("localhost"))
                .Port(Server->Port)
                .Password(Server->Password);
        } else {
            cfg->Driver(TDBDriver::FirebirdEmbedded);
        }
        // Path() looks at Server to choose the folder, so this call must come after the branch
        // that may create it.
        cfg->User(QStringLiteral("SYSDBA")).Database(Path()).CharSet(QStringLiteral("WIN1252")).BuildDatabase(true);
        Engine = TDBEngineFactory::Create(cfg);
        Engine->ExecSQL(QStringLiteral(
            "CREATE TABLE PRO (PROCODIGO INTEGER NOT NULL PRIMARY KEY, PROCODIGOFAB VARCHAR(30), "
            "DESCRICAO VARCHAR(80), UNIDADE VARCHAR(4), MARCA VARCHAR(30), GRUPO VARCHAR(30), "
            "APLICACAO VARCHAR(120), PRECO NUMERIC(13,4), PRECOPROMO NUMERIC(13,4), ALTERADO TIMESTAMP)"));
    }
    // Run calls this with the clock paused. A DELETE in Firebird leaves the old record versions in
    // the file until they are collected later, so what is done between the delete and the next
    // write can affect the time of that write.
    void Empty() { Engine->ExecSQL(QStringLiteral("DELETE FROM PRO")); Engine->ExecSQL(QStringLiteral("SELECT COUNT(*) FROM PRO")); }
};

bool GServer = false;  // which attachment kind the current benchmark measures

// Each database is built on first use and kept until the program ends, so the server starts only
// if a server benchmark is run. The embedded one is built by the first call whichever kind is
// asked for. GServer is read at every call and must be set before a benchmark first comes here.
TBenchDb &Db()
{
    static TBenchDb embedded(false);
    if (!GServer) return embedded;
    static TBenchDb server(true);
    return server;
}

// Best rows per second by benchmark name, with "/exec" appended for the time inside the execution
// alone. Looking up a benchmark that was filtered out yields 0, which is what the tests in main
// rely on.
std::map<std::string, double> GRates;
bool GOneTransaction = false;  // all batches in one explicit transaction: shows the cost of the batch commits
double GExecSeconds = 0;  // time spent inside Exec, of the last write through the query engine

// The other two writers carry their own text of this statement. A column added or removed here has
// to change there and in the table as well, or the rates no longer compare equal work.
const QString kUpsert = QStringLiteral(
    "UPDATE OR INSERT INTO PRO (PROCODIGO, PROCODIGOFAB, DESCRICAO, UNIDADE, MARCA, GRUPO, APLICACAO, PRECO, "
    "PRECOPROMO, ALTERADO)\r\nVALUES (:PROCODIGO, :PROCODIGOFAB, :DESCRICAO, :UNIDADE, :MARCA, :GRUPO, :APLICACAO, "
    ":PRECO, :PRECOPROMO, :ALTERADO)\r\nMATCHING (PROCODIGO)");

// Writes rows 1 to GRows batch by batch: the statement is set, its parameters are sized and filled
// as arrays, then one Exec sends the batch. `round` shifts the price and the date, so a later
// round changes rows that already exist: row 3 costs 0.75 + 1 = 1.75 in round 1 and is dated 2
// January 2026.
void WriteThroughQueryEngine(int round)
{
    IQueryEnginePtr q = TQueryEngine::New(Db().Engine.get());
    // Cleared here because the batches add to it one by one.
    GExecSeconds = 0;
    if (GOneTransaction) Db().Engine->StartTx();
    const TDateTime now = Rtl::EncodeDate(2026, 1, 1) + round;
    for (int start = 0; start < GRows; start += kBatch) {
        q->Reset().Add(kUpsert);
        Fb::TFbParams &p = q->Params();
        // The size comes before the values, since the setters below address elements 0 to kBatch -
        // 1.
        p.SetArraySize(kBatch);
        // The names are looked up once per batch, which keeps ten searches by name out of the loop
        // over its 5,000 rows.
        Fb::TFbParam &cod = p.ParamByName(QStringLiteral("PROCODIGO")), &fab = p.ParamByName(QStringLiteral("PROCODIGOFAB")),
                     &desc = p.ParamByName(QStringLiteral("DESCRICAO")), &un = p.ParamByName(QStringLiteral("UNIDADE")),
                     &marca = p.ParamByName(QStringLiteral("MARCA")), &grupo = p.ParamByName(QStringLiteral("GRUPO")),
                     &apl = p.ParamByName(QStringLiteral("APLICACAO")), &preco = p.ParamByName(QStringLiteral("PRECO")),
                     &promo = p.ParamByName(QStringLiteral("PRECOPROMO")), &alt = p.ParamByName(QStringLiteral("ALTERADO"));
        for (int i = 0; i < kBatch; ++i) {
            // Codes start at 1 and run on across batches: the second batch, with start 5,000,
            // holds 5,001 to 10,000.
            const int id = start + i + 1;
            cod.SetAsIntegers(i, id);
            fab.SetAsStrings(i, QStringLiteral("FAB-%1").arg(id));
            desc.SetAsStrings(i, QStringLiteral("Peça de reposição número %1").arg(id));
            un.SetAsStrings(i, QStringLiteral("PC"));
            marca.SetAsStrings(i, QStringLiteral("Marca %1").arg(id % 50));
            grupo.SetAsStrings(i, QStringLiteral("Grupo %1").arg(id % 20));
            apl.SetAsStrings(i, QStringLiteral("Aplicação veicular %1").arg(id % 300));
            preco.SetAsFloats(i, (id % 1000) / 4.0 + round);
            // The raw value counts ten-thousandths: row 7 gives 70, which is 0.0070, the same as
            // the 7 * 0.001 of the engine's own loop.
            promo.SetAsCurrencies(i, Currency::FromRaw(id * 10));
            alt.SetAsDateTimes(i, now);
        }
        // Only Exec is inside this clock. Building the strings and filling the arrays counts in
        // Run's total but not here.
        const auto t0 = std::chrono::steady_clock::now();
        q->Exec(false);
        GExecSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        // An upsert touches one row per element whether it inserts or updates, so any other count
        // means the batch was not written whole and its rate would be false.
        if (q->RowsAffected() != kBatch) std::abort();
    }
    if (GOneTransaction) Db().Engine->CommitTX();
}

// Only the row count and the round travel to the engine, so this is the reference without any
// per-row work on the client. It leaves GExecSeconds at 0, and therefore gets no "/exec" entry.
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
                              .arg(GRows)
                              .arg(round));
}

// The floor of any per-row path: the engine's own OO API on a second attachment, the statement
// prepared once and each row written straight into a message of the statement's own layout, with a
// commit every kBatch rows (or one at the end); the commit time is kept apart.
int GOoApiBatch = kBatch;
// Set by WriteThroughOoApi alone. Run shows it as the commit_s counter when it is above zero and
// then clears it.
double GCommitSeconds = 0;

// Attaches anew on each call and detaches at the end. Run's clock covers that too, while
// GExecSeconds leaves out attaching, detaching and the commits.
void WriteThroughOoApi(int round)
{
    using namespace Firebird;
    static IMaster *master = fb_get_master_interface();
    // This wrapper turns an error status into a C++ exception, which is why none of the calls
    // below is followed by a check.
    ThrowStatusWrapper st(master->getStatus());
    IProvider *prov = master->getDispatcher();
    IXpbBuilder *dpb = master->getUtilInterface()->getXpbBuilder(&st, IXpbBuilder::DPB, nullptr, 0);
    dpb->insertString(&st, isc_dpb_user_name, "SYSDBA");
    if (!Db().Password().isEmpty()) dpb->insertString(&st, isc_dpb_password, Db().Password().toUtf8().constData());
    // The character set makes the engine read the text as WIN1252 bytes, so the strings below are
    // written in that encoding and their lengths count bytes.
    dpb->insertString(&st, isc_dpb_lc_ctype, "WIN1252");
    const QByteArray path = QFile::encodeName(Db().Connection());
    IAttachment *att = prov->attachDatabase(&st, path.constData(), dpb->getBufferLength(&st), dpb->getBuffer(&st));
    dpb->dispose();
    const char *sql = "UPDATE OR INSERT INTO PRO (PROCODIGO, PROCODIGOFAB, DESCRICAO, UNIDADE, MARCA, GRUPO, APLICACAO, "
                      "PRECO, PRECOPROMO, ALTERADO) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?) MATCHING (PROCODIGO)";
    const auto t0 = std::chrono::steady_clock::now();
    ITransaction *tx = att->startTransaction(&st, 0, nullptr);
    // The length 0 tells the engine that the text ends at its null character, and 3 is the SQL
    // dialect. A prepared statement belongs to the attachment, not to the transaction, so this one
    // goes on serving after each commit.
    IStatement *stmt = att->prepare(&st, tx, 0, sql, 3, IStatement::PREPARE_PREFETCH_METADATA);
    IMessageMetadata *meta = stmt->getInputMetadata(&st);
    const unsigned n = meta->getCount(&st);
    // One zeroed message is reused for all rows, and each row overwrites every value in it.
    std::vector<unsigned char> buf(meta->getMessageLength(&st), 0);
    std::vector<unsigned> off(n);
    for (unsigned i = 0; i < n; ++i) off[i] = meta->getOffset(&st, i);  // null flags stay 0
    // A VARCHAR in the message is a two-byte length followed by its bytes, so what a longer
    // earlier text left behind it is ignored. Nothing here checks the column's size: the longest
    // description, for row 100,000, takes 31 bytes of 80.
    auto text = [&](unsigned i, const QByteArray &b) {
        const auto len = static_cast<unsigned short>(b.size());
        std::memcpy(&buf[off[i]], &len, 2);
        std::memcpy(&buf[off[i] + 2], b.constData(), len);
    };
    // The first part is the day and the second the time, where 0 is midnight, matching the date
    // the query engine writes for the same round.
    const ISC_TIMESTAMP alt{Rtl::ToIscDate(Rtl::EncodeDate(2026, 1, 1) + round), 0};
    double commit = 0;
    for (int id = 1; id <= GRows; ++id) {
        const int32_t cod = id;
        std::memcpy(&buf[off[0]], &cod, 4);
        text(1, "FAB-" + QByteArray::number(id));
        // The literal is split after \xe7 because the letter a that follows is also a hexadecimal
        // digit and would be read as part of the escape.
        text(2, "Pe\xe7" "a de reposi\xe7\xe3o n\xfa" "mero " + QByteArray::number(id));
        text(3, "PC");
        text(4, "Marca " + QByteArray::number(id % 50));
        text(5, "Grupo " + QByteArray::number(id % 20));
        text(6, "Aplica\xe7\xe3o veicular " + QByteArray::number(id % 300));
        // NUMERIC(13,4) travels as a 64-bit integer of ten-thousandths, and a quarter is 2,500 of
        // them. Row 3 in round 1 gives 3 * 2,500 + 10,000 = 17,500, or 1.75, and a promotional
        // price of 30, or 0.0030.
        const int64_t preco = int64_t(id % 1000) * 2500 + int64_t(round) * 10000, promo = int64_t(id) * 10;
        std::memcpy(&buf[off[7]], &preco, 8);
        std::memcpy(&buf[off[8]], &promo, 8);
        std::memcpy(&buf[off[9]], &alt, sizeof alt);
        stmt->execute(&st, tx, meta, buf.data(), nullptr, nullptr);
        // The second condition commits the tail when the batch size does not divide the row count.
        // After the last row no new transaction is opened, so none is left pending when the
        // attachment is closed.
        if (id % GOoApiBatch == 0 || id == GRows) {
            const auto c0 = std::chrono::steady_clock::now();
            tx->commit(&st);
            commit += std::chrono::duration<double>(std::chrono::steady_clock::now() - c0).count();
            tx = id < GRows ? att->startTransaction(&st, 0, nullptr) : nullptr;
        }
    }
    // This still includes preparing the statement, building each row and starting transactions, so
    // it spans more than the query engine's figure of the same name.
    GExecSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() - commit;
    GCommitSeconds = commit;
    meta->release();
    // A successful free or detach also releases its interface, so neither is followed by a
    // release. The statement must go before the attachment it belongs to.
    stmt->free(&st);
    att->detach(&st);
    prov->release();
}

// Runs one writer under the settings given: it sets the shared globals the writers read, times the
// rounds, stores the best rate under `name` for main, and puts the row count, attachment kind and
// transaction choice back for the next benchmark.
template <void (*Write)(int)>
void Run(benchmark::State &state, const char *name, bool overExisting, Fb::TFbArrayMode mode = Fb::TFbArrayMode::PerRow,
         bool oneTransaction = false, bool server = false)
{
    // Must come before the first Db() call below, which otherwise would reach the embedded file.
    GServer = server;
    GRows = server ? kServerRows : kEmbeddedRows;
    // BM_OoApiOneTx_Existing copies GRows before the line above sets it. In the short form, with
    // no benchmark run earlier, that copy is 100,000 and is cut here to 5,000.
    GOoApiBatch = std::min(GOoApiBatch, GRows);
    GOneTransaction = oneTransaction;
    // The engine is shared by all benchmarks of its kind and keeps the last mode, so each run sets
    // its own.
    Db().Engine->ConnectionComponent()->SetArrayMode(mode);
    int round = 0;
    double best = 0, bestExec = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Db().Empty();
        // Round 1000 is far from the timed rounds, which count from 1, so the updates really
        // change price and date. This write is not timed, and any times it leaves in the globals
        // are replaced by the timed write of the same writer.
        if (overExisting) Write(1000);
        state.ResumeTiming();
        // A second clock beside the library's, because main compares the fastest round and the
        // library reports over all of them.
        const auto t0 = std::chrono::steady_clock::now();
        Write(++round);
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        best = std::max(best, GRows / s);
        if (GExecSeconds > 0) bestExec = std::max(bestExec, GRows / GExecSeconds);
        if (GCommitSeconds > 0) state.counters["commit_s"] = GCommitSeconds;
        // Cleared so that a writer which does not set these figures cannot inherit those of the
        // one before.
        GExecSeconds = 0;
        GCommitSeconds = 0;
    }
    // Rows of all iterations over their total time, hence an average, whereas GRates keeps the
    // best round.
    state.counters["rows_per_s"] = benchmark::Counter(double(GRows) * double(state.iterations()), benchmark::Counter::kIsRate);
    GOneTransaction = false;
    GServer = false;
    GRows = kEmbeddedRows;
    GRates[name] = best;
    if (bestExec > 0) GRates[std::string(name) + "/exec"] = bestExec;
}

// The names given to Run in these functions are the keys main looks up. One spelled differently
// would read as 0 there, as if the benchmark had not run.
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
    // The last argument puts all batches in one explicit transaction, to set against the plain
    // Existing run.
    Run<WriteThroughQueryEngine>(s, "ArrayExecOneTx_Existing", true, Fb::TFbArrayMode::PerRow, true);
}
void BM_ArrayExecBlockOneTx_Existing(benchmark::State &s)
{
    Run<WriteThroughQueryEngine>(s, "ArrayExecBlockOneTx_Existing", true, Fb::TFbArrayMode::Block, true);
}
void BM_EngineLoop_Existing(benchmark::State &s) { Run<WriteThroughEngineLoop>(s, "EngineLoop_Existing", true); }
void BM_ArrayExec_Existing(benchmark::State &s) { Run<WriteThroughQueryEngine>(s, "ArrayExec_Existing", true); }

void BM_OoApi_Empty(benchmark::State &s)
{
    // Set before each run because the one-transaction variant leaves its larger value in the
    // global.
    GOoApiBatch = kBatch;
    Run<WriteThroughOoApi>(s, "OoApi_Empty", false);
}
void BM_OoApi_Existing(benchmark::State &s)
{
    GOoApiBatch = kBatch;
    Run<WriteThroughOoApi>(s, "OoApi_Existing", true);
}
void BM_OoApiOneTx_Existing(benchmark::State &s)
{
    // A batch as large as the whole table means a single commit, after the last row.
    GOoApiBatch = GRows;
    Run<WriteThroughOoApi>(s, "OoApiOneTx_Existing", true);
}

// Through the server: per row, in blocks, the default, and the OO API floor through it.
void BM_Server_ArrayExec_Empty(benchmark::State &s)
{
    Run<WriteThroughQueryEngine>(s, "Server_ArrayExec_Empty", false, Fb::TFbArrayMode::PerRow, false, true);
}
void BM_Server_ArrayExecBlock_Empty(benchmark::State &s)
{
    Run<WriteThroughQueryEngine>(s, "Server_ArrayExecBlock_Empty", false, Fb::TFbArrayMode::Block, false, true);
}
void BM_Server_ArrayExecAuto_Empty(benchmark::State &s)
{
    Run<WriteThroughQueryEngine>(s, "Server_ArrayExecAuto_Empty", false, Fb::TFbArrayMode::Auto, false, true);
}
void BM_Server_OoApi_Empty(benchmark::State &s)
{
    GOoApiBatch = kBatch;
    // The array mode has no effect here, as this writer uses an attachment of its own; it is
    // passed only to reach the server argument after it.
    Run<WriteThroughOoApi>(s, "Server_OoApi_Empty", false, Fb::TFbArrayMode::PerRow, false, true);
}

// A fixed iteration count keeps the library from repeating these long writes to find a count
// itself. Real time is needed because processor time of this thread would miss disk waits and,
// further down, the work of the server process.
BENCHMARK(BM_EngineLoop_Empty)->Iterations(BenchCurto::Vezes(3))->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ArrayExec_Empty)->Iterations(BenchCurto::Vezes(3))->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ArrayExecBlock_Empty)->Iterations(BenchCurto::Vezes(3))->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EngineLoop_Existing)->Iterations(BenchCurto::Vezes(3))->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ArrayExec_Existing)->Iterations(BenchCurto::Vezes(3))->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ArrayExecBlock_Existing)->Iterations(BenchCurto::Vezes(3))->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ArrayExecOneTx_Existing)->Iterations(BenchCurto::Vezes(3))->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ArrayExecBlockOneTx_Existing)->Iterations(BenchCurto::Vezes(3))->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OoApi_Empty)->Iterations(BenchCurto::Vezes(3))->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OoApi_Existing)->Iterations(BenchCurto::Vezes(3))->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OoApiOneTx_Existing)->Iterations(BenchCurto::Vezes(3))->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Server_OoApi_Empty)->Iterations(BenchCurto::Vezes(3))->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Server_ArrayExec_Empty)->Iterations(BenchCurto::Vezes(3))->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Server_ArrayExecBlock_Empty)->Iterations(BenchCurto::Vezes(3))->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Server_ArrayExecAuto_Empty)->Iterations(BenchCurto::Vezes(3))->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

// Runs the benchmarks first, then prints ratios between the best rates they left in GRates. A
// filter on the command line may skip some, so most lines are printed only when their figures are
// above zero.
int main(int argc, char **argv)
{
    RunBenchmarks(argc, argv);
    for (const char *kind : {"Empty", "Existing"}) {
        const double engine = GRates[std::string("EngineLoop_") + kind];
        const double array = GRates[std::string("ArrayExec_") + kind];
        const double block = GRates[std::string("ArrayExecBlock_") + kind];
        if (engine > 0 && array > 0 && block > 0)
            std::printf("%-8s best rows/s: engine loop %.0f; array per row %.0f (ratio %.2f); array in blocks %.0f "
                        "(ratio %.2f)\n",
                        kind, engine, array, array / engine, block, block / engine);
        // The time inside Exec is set against the engine loop's whole rate, which has no such
        // split: 80,000 rows/s against 100,000 prints 0.80.
        const double arrayExec = GRates[std::string("ArrayExec_") + kind + "/exec"];
        const double blockExec = GRates[std::string("ArrayExecBlock_") + kind + "/exec"];
        if (engine > 0 && arrayExec > 0 && blockExec > 0)
            std::printf("%-8s inside Exec only (parameters already filled): per row %.0f (ratio %.2f); in blocks %.0f "
                        "(ratio %.2f)\n",
                        kind, arrayExec, arrayExec / engine, blockExec, blockExec / engine);
    }
    // The engine loop writes its rows in one statement, so the runs with all batches in one
    // transaction are its closer match on commits.
    const double engine = GRates["EngineLoop_Existing"];
    const double oneTx = GRates["ArrayExecOneTx_Existing"], oneTxBlock = GRates["ArrayExecBlockOneTx_Existing"];
    if (engine > 0 && oneTx > 0 && oneTxBlock > 0)
        std::printf("Existing, all batches in one transaction: per row %.0f (ratio %.2f); in blocks %.0f (ratio %.2f)\n",
                    oneTx, oneTx / engine, oneTxBlock, oneTxBlock / engine);
    // Each figure as a ratio of the OO API floor on the same attachment kind (above 1: faster).
    for (const char *kind : {"Empty", "Existing"}) {
        const double floor = GRates[std::string("OoApi_") + kind];
        // Also prevents dividing by zero. The other rates on the line are not tested and print as
        // 0 when their benchmarks were skipped.
        if (floor <= 0) continue;
        std::printf("Embedded %-8s OO API floor %.0f rows/s; per row %.0f (ratio %.2f); in blocks %.0f (ratio %.2f)\n",
                    kind, floor, GRates[std::string("ArrayExec_") + kind], GRates[std::string("ArrayExec_") + kind] / floor,
                    GRates[std::string("ArrayExecBlock_") + kind], GRates[std::string("ArrayExecBlock_") + kind] / floor);
    }
    if (const double floor = GRates["Server_OoApi_Empty"]; floor > 0) {
        const double perRow = GRates["Server_ArrayExec_Empty"], block = GRates["Server_ArrayExecBlock_Empty"],
                     automatic = GRates["Server_ArrayExecAuto_Empty"];
        // 5000e3 over the rate turns rows per second into milliseconds per 5,000 rows: at 50,000
        // rows/s that is 100 ms. The rates that may be zero are tested before they divide.
        std::printf("Server   Empty    OO API floor %.0f rows/s (%.0f ms per 5,000 rows); per row %.0f (ratio %.2f, "
                    "%.0f ms per 5,000); in blocks %.0f (ratio %.2f, %.0f ms per 5,000); default mode %.0f (ratio %.2f)\n",
                    floor, 5000e3 / floor, perRow, perRow / floor, perRow > 0 ? 5000e3 / perRow : 0, block, block / floor,
                    block > 0 ? 5000e3 / block : 0, automatic, automatic / floor);
    }
    for (const char *kind : {"OoApi_Empty", "OoApi_Existing", "OoApiOneTx_Existing"}) {
        // Picks the engine loop of the same starting state: a name containing "Empty" takes that
        // one, and both others, the one-transaction run included, take "Existing".
        const double loop = GRates[std::string("EngineLoop_") + (std::string(kind).find("Empty") != std::string::npos ? "Empty" : "Existing")];
        const double oo = GRates[kind];
        if (loop > 0 && oo > 0)
            std::printf("OO API floor, %-20s %.0f rows/s (ratio %.2f to the engine loop)\n", kind, oo, oo / loop);
    }
    return 0;
}
