// The in-memory data set at 100,000 rows of 20 fields: memory, loading from an embedded Firebird
// file, sorting, searching and the download stream.
#include "BenchSupport.h"
#include "Ds.DataSet.h"
#include "Ds.Filter.h"
#include "Ds.Firebird.h"
#include "Ds.Stream.h"
#include "Rtl.DateTime.h"
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <malloc.h>
#include <string>
#include <sys/resource.h>
#include <cstdlib>

namespace {

// A fiftieth of them in the short form.
const int Rows = BenchCurto::Curto() ? 2000 : 100000;

// Time per operation of the last run of each timed benchmark, for the ratios printed at the end.
std::map<std::string, double> GPerOpNs;

// The clock starts at the declaration and stops in the destructor, so declare it after the data is
// ready and right before the loop. Locals die in reverse order: a timer declared after the data
// set stops before the data set is freed, which keeps that cost out of the figure. It holds only
// the pointer to the name, so pass a string literal.
struct TOpTimer {
    benchmark::State &State;
    const char *Name;
    std::chrono::steady_clock::time_point Start = std::chrono::steady_clock::now();
    ~TOpTimer()
    {
        const double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - Start).count();
        // The quickest of repeated runs: the machine's other work only ever adds time.
        if (State.iterations() > 0) {
            // An average over the whole run: 2,000 iterations in 10 ms give 5,000 ns each. A
            // benchmark with no fixed iteration count is called several times while the library
            // looks for one, and those trial calls enter the minimum too. The test on the count
            // above avoids a division by zero.
            const double perOp = ns / double(State.iterations());
            const auto it = GPerOpNs.find(Name);
            GPerOpNs[Name] = it == GPerOpNs.end() ? perOp : std::min(it->second, perOp);
        }
    }
};

// This is the highest point the process has reached and it never goes down. A difference between
// two readings therefore shows only growth above every earlier peak, which makes it depend on the
// benchmarks that ran before.
long PeakRss()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;  // KiB
}

size_t HeapInUse()
{
    const struct mallinfo2 mi = mallinfo2();
    // Large blocks are mapped straight from the system and are missing from the first figure, so
    // both are added; without the second, a data set kept in a few big buffers would look almost
    // free.
    return mi.uordblks + mi.hblkhd;
}

// 20 fields: 5 integers, 2 large integers, 3 floats, 2 currencies, 2 dates, 5 texts, 1 boolean.
void Define(TDataSet &ds)
{
    // The order of these definitions fixes the positions that the rest of the code uses as plain
    // numbers: integers take 0 to 4, texts 14 to 18 and B0 is 19. A field inserted in the middle
    // shifts all those behind it.
    for (int i = 0; i < 5; ++i)
        ds.AddFieldDef(QStringLiteral("I%1").arg(i), TFieldType::ftInteger);
    for (int i = 0; i < 2; ++i)
        ds.AddFieldDef(QStringLiteral("L%1").arg(i), TFieldType::ftLargeint);
    for (int i = 0; i < 3; ++i)
        ds.AddFieldDef(QStringLiteral("F%1").arg(i), TFieldType::ftFloat);
    for (int i = 0; i < 2; ++i)
        ds.AddFieldDef(QStringLiteral("C%1").arg(i), TFieldType::ftCurrency);
    for (int i = 0; i < 2; ++i)
        ds.AddFieldDef(QStringLiteral("D%1").arg(i), TFieldType::ftDateTime);
    for (int i = 0; i < 5; ++i)
        ds.AddFieldDef(QStringLiteral("S%1").arg(i), TFieldType::ftString, 60);
    ds.AddFieldDef(QStringLiteral("B0"), TFieldType::ftBoolean);
}

// Writes by position, with f moving on one field per value, so the loops must follow the order and
// counts of Define exactly.
void Fill(TDataSet &ds)
{
    Define(ds);
    ds.LoadRows([](TRowWriter &w) {
        for (int r = 0; r < Rows; ++r) {
            int f = 0;
            // I0 becomes the row number times 7: unique, rising and with gaps. Row 10 holds 70,
            // and nothing loaded lies between 70 and 77. The searches rebuild keys by the same
            // rule and the key edits use the gaps.
            for (int i = 0; i < 5; ++i)
                w.SetInt(f++, r * 7 + i);
            // Widened before the multiplication: row 99,999 gives 99,999,299,997, far beyond a
            // 32-bit integer.
            for (int i = 0; i < 2; ++i)
                w.SetInt(f++, int64_t(r) * 1000003);
            for (int i = 0; i < 3; ++i)
                w.SetDouble(f++, r * 0.25 + i);
            for (int i = 0; i < 2; ++i)
                w.SetCurrency(f++, Currency::FromRaw(r * 1234));
            // A date is a day number with the time as its fraction, so 100 rows share a day: row
            // 250 gets 45002.5, which is noon.
            for (int i = 0; i < 2; ++i)
                w.SetDouble(f++, 45000 + r / 100.0);
            // The last number is that of the text field, so S0 ends in 0 and S1 in 1 on every row.
            // The text searches and filters rely on this wording.
            for (int i = 0; i < 5; ++i)
                w.SetString(f++, QStringLiteral("Produto %1 da linha de freios %2").arg(r).arg(i));  // ~30 characters
            w.SetBool(f++, r % 2);
            w.Post();
        }
    });
}

// The database is made once: 100,000 rows of 20 columns through one EXECUTE BLOCK loop.
struct TFbFixture {
    // Must stay declared before the connection: members are destroyed in reverse order, so the
    // connection goes first and the directory with its file is removed after it.
    QTemporaryDir Dir;
    std::unique_ptr<Fb::TFbConnection> Conn;
    TFbFixture()
    {
        Fb::TFbConnectOptions o;
        o.Database = Dir.filePath(QStringLiteral("bench.fdb"));
        o.UserName = QStringLiteral("SYSDBA");
        o.Embedded = true;
        o.OpenOrCreate = true;
        Conn = std::make_unique<Fb::TFbConnection>(o);
        Conn->Open();
        Conn->ExecSQL(QStringLiteral(
            "CREATE TABLE T (I0 INTEGER NOT NULL PRIMARY KEY, I1 INTEGER, I2 INTEGER, I3 INTEGER, I4 INTEGER, L0 BIGINT, L1 BIGINT, "
            "F0 DOUBLE PRECISION, F1 DOUBLE PRECISION, F2 DOUBLE PRECISION, C0 NUMERIC(15,2), C1 NUMERIC(15,4), "
            "D0 TIMESTAMP, D1 DATE, S0 VARCHAR(60), S1 VARCHAR(60), S2 VARCHAR(60), S3 VARCHAR(60), S4 VARCHAR(60), B0 BOOLEAN)"));
        Conn->ExecSQL(QStringLiteral(
            "EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < %1) DO BEGIN "
            "INSERT INTO T VALUES (:I, :I + 1, :I + 2, :I + 3, :I + 4, :I * 1000003, :I * 7, :I * 0.25, :I * 0.5, :I * 0.75, "
            ":I * 1.23, :I * 0.0001, DATEADD(:I SECOND TO TIMESTAMP '2024-01-01 00:00:00'), DATEADD(MOD(:I, 3000) DAY TO DATE '2020-01-01'), "
            "'Produto ' || :I || ' da linha de freios', 'Descrição ' || :I, 'MARCA', 'Grupo ' || MOD(:I, 50), 'Obs', MOD(:I, 2) = 0); "
            "I = I + 1; END END").arg(Rows));
    }
};

// The file is created by the first benchmark that asks for it, ahead of its loop, and then shared,
// so the creation enters no timing.
TFbFixture &Fb()
{
    static TFbFixture f;
    return f;
}

void BM_OpenFromFirebird100kRows(benchmark::State &state)
{
    TFbFixture &fb = Fb();
    for (auto _ : state) {
        TDataSet ds;
        // Read with the data set still empty, so the difference after the open is what the loaded
        // rows occupy. Counters are overwritten on each pass and the report shows those of the
        // last one.
        const size_t before = HeapInUse();
        const long rssBefore = PeakRss();
        TDataSetFb::Open(ds, *fb.Conn, QStringLiteral("SELECT * FROM T"));
        state.counters["MB"] = double(HeapInUse() - before) / (1024 * 1024);
        // Growth of the process's peak while the result and the data set were both alive (first
        // iteration; later ones reuse freed memory).
        state.counters["PeakGrowthMB"] = double(PeakRss() - rssBefore) / 1024;
        state.counters["PeakMB"] = double(PeakRss()) / 1024;
        // Marks the run as failed, so that a partial load is not reported as a fast one.
        if (ds.RecordCount() != Rows)
            state.SkipWithError("wrong row count");
    }
}
// The single pass is registered ahead of the three-pass run so that its peak growth is taken
// before other loads have raised the peak. In the longer run the last pass is the one reported,
// and its growth may well be zero.
BENCHMARK(BM_OpenFromFirebird100kRows)->Unit(benchmark::kMillisecond)->Iterations(BenchCurto::Vezes(1));
BENCHMARK(BM_OpenFromFirebird100kRows)->Unit(benchmark::kMillisecond)->Iterations(BenchCurto::Vezes(3));

// The same rows fetched whole first and then copied (the path of callers that hold a TFbResult):
// its peak growth is counted above the peak the row-by-row open left.
void BM_OpenFromWholeResult100kRows(benchmark::State &state)
{
    TFbFixture &fb = Fb();
    for (auto _ : state) {
        TDataSet ds;
        const size_t before = HeapInUse();
        const long rssBefore = PeakRss();
        // The fetched result is a temporary that lives until the end of this statement: it is
        // there while the rows are copied, which raises the peak, and gone before the heap is read
        // below.
        TDataSetFb::Load(ds, fb.Conn->OpenQuery(QStringLiteral("SELECT * FROM T")));
        state.counters["MB"] = double(HeapInUse() - before) / (1024 * 1024);
        state.counters["PeakGrowthMB"] = double(PeakRss() - rssBefore) / 1024;
        state.counters["PeakMB"] = double(PeakRss()) / 1024;
        if (ds.RecordCount() != Rows)
            state.SkipWithError("wrong row count");
    }
}
BENCHMARK(BM_OpenFromWholeResult100kRows)->Unit(benchmark::kMillisecond)->Iterations(BenchCurto::Vezes(1));

void BM_Load100kRows(benchmark::State &state)
{
    for (auto _ : state) {
        // Taken before the data set exists, so the figure includes the object and its field
        // definitions as well as the rows.
        const size_t before = HeapInUse();
        TDataSet ds;
        Fill(ds);
        state.counters["MB"] = double(HeapInUse() - before) / (1024 * 1024);
        benchmark::DoNotOptimize(ds.RecordCount());
    }
}
BENCHMARK(BM_Load100kRows)->Unit(benchmark::kMillisecond)->Iterations(BenchCurto::Vezes(3));

// The share of the Firebird layer alone: fetching the same rows into its own buffer.
void BM_FetchOnlyFromFirebird100kRows(benchmark::State &state)
{
    TFbFixture &fb = Fb();
    // Set beside the whole-result open, this tells how much of that time goes to fetching and how
    // much to filling the data set.
    for (auto _ : state)
        benchmark::DoNotOptimize(fb.Conn->OpenQuery(QStringLiteral("SELECT * FROM T")).Rows.size());
}
BENCHMARK(BM_FetchOnlyFromFirebird100kRows)->Unit(benchmark::kMillisecond)->Iterations(BenchCurto::Vezes(3));

void BM_SortTwoFields100k(benchmark::State &state)
{
    TDataSet ds;
    Fill(ds);
    // Two orders take turns, so no iteration asks for the order that is already active. The
    // reported time is the average of the two sorts.
    bool flip = false;
    for (auto _ : state) {
        ds.SetIndexFieldNames(flip ? QStringLiteral("S3;I0") : QStringLiteral("B0;F0:D"));
        flip = !flip;
    }
}
BENCHMARK(BM_SortTwoFields100k)->Unit(benchmark::kMillisecond);

// Rows ordered by `index`; `search(ds, k)` is timed once per iteration, k counting from 0.
template <class F>
void SearchOnIndex(benchmark::State &state, const char *name, const QString &index, F &&search)
{
    TDataSet ds;
    Fill(ds);
    ds.SetIndexFieldNames(index);
    int k = 0;
    TOpTimer timer{state, name};
    for (auto _ : state) {
        search(ds, k);
        ++k;
    }
}

void BM_FindKey100k(benchmark::State &state)
{
    // Steps of 7919 wrapped at Rows make consecutive searches land far apart instead of walking
    // the index in order, and the 7 turns a row number into the I0 that Fill gave it. In the full
    // form k = 13 gives 102,947, wrapped to 2,947, hence key 20,629.
    SearchOnIndex(state, "FindKey", QStringLiteral("I0"),
                  [](TDataSet &ds, int k) { benchmark::DoNotOptimize(ds.FindKey({(k * 7919 % Rows) * 7})); });
}
BENCHMARK(BM_FindKey100k);

// Locate on the field the active index starts with: the index narrows the search.
void BM_LocateOnIndex100k(benchmark::State &state)
{
    // Uses the same key sequence as the FindKey run, its baseline in the final table, so the ratio
    // shows what Locate adds.
    SearchOnIndex(state, "LocateOnIndex", QStringLiteral("I0"), [](TDataSet &ds, int k) {
        benchmark::DoNotOptimize(ds.Locate(QStringLiteral("I0"), (k * 7919 % Rows) * 7));
    });
}
BENCHMARK(BM_LocateOnIndex100k);

// The same for a text searched without regard to case on a case-sensitive index.
void BM_LocateTextOnIndex100k(benchmark::State &state)
{
    SearchOnIndex(state, "LocateTextOnIndex", QStringLiteral("S0"), [](TDataSet &ds, int k) {
        // Differs from the stored text in case only; the closing 0 is the number Fill puts at the
        // end of S0.
        benchmark::DoNotOptimize(ds.Locate(QStringLiteral("S0"), QStringLiteral("PRODUTO %1 DA LINHA DE FREIOS 0").arg(k * 7919 % Rows),
                                           TLocateOption::loCaseInsensitive));
    });
}
BENCHMARK(BM_LocateTextOnIndex100k);

void BM_LocateCaseInsensitive100k(benchmark::State &state)
{
    TDataSet ds;
    Fill(ds);
    // No index is set here. The text belongs to the last row loaded in the full form and to none
    // in the short form of 2,000 rows, so a search from the top has to pass every row in both.
    for (auto _ : state)
        benchmark::DoNotOptimize(ds.Locate(QStringLiteral("S0"), QStringLiteral("PRODUTO 99999 DA LINHA DE FREIOS 0"), TLocateOption::loCaseInsensitive));
}
BENCHMARK(BM_LocateCaseInsensitive100k)->Unit(benchmark::kMillisecond);

void BM_TextFilter100k(benchmark::State &state)
{
    TDataSet ds;
    Fill(ds);
    // Filtering is on before any text is given, so each SetFilter below acts on an active filter.
    ds.SetFiltered(true);
    bool flip = false;
    for (auto _ : state) {
        // Alternates a text that only rows with 99 in their number pass with one that every row
        // passes; the time is the average of a narrow and a full result.
        ds.SetFilter(flip ? QStringLiteral("UPPER(S1) LIKE '%LINHA%'") : QStringLiteral("UPPER(S1) LIKE '%99%'"));
        flip = !flip;
        benchmark::DoNotOptimize(ds.RecordCount());
    }
}
BENCHMARK(BM_TextFilter100k)->Unit(benchmark::kMillisecond);

// What a user typing 9999 sends, one character at a time. Each text keeps a part of the rows the
// one before kept, down to 19 of 100,000 for the last and none in the short form.
const QString KeystrokeFilters[] = {QStringLiteral("UPPER(S1) LIKE '%9%'"), QStringLiteral("UPPER(S1) LIKE '%99%'"),
                                    QStringLiteral("UPPER(S1) LIKE '%999%'"), QStringLiteral("UPPER(S1) LIKE '%9999%'")};

// A grid's search box: per keystroke the filter goes off, gets the new text and comes on again,
// on rows sorted by name.
void BM_FilterPerKeystrokeSorted100k(benchmark::State &state)
{
    TDataSet ds;
    Fill(ds);
    ds.SetIndexFieldNames(QStringLiteral("S0"));
    int k = 0;
    TOpTimer timer{state, "FilterPerKeystroke"};
    for (auto _ : state) {
        ds.SetFiltered(false);
        // The 4 is the length of KeystrokeFilters, here and in the plain pass; change them
        // together. After the last text the sequence starts again at the broadest.
        ds.SetFilter(KeystrokeFilters[k++ % 4]);
        ds.SetFiltered(true);
        benchmark::DoNotOptimize(ds.RecordCount());
    }
}
BENCHMARK(BM_FilterPerKeystrokeSorted100k)->Unit(benchmark::kMillisecond);

// Its floor: one plain pass over the rows that evaluates the same predicates.
void BM_FilterPlainPass100k(benchmark::State &state)
{
    TDataSet ds;
    Fill(ds);
    std::vector<TFilterParser::TPredicate> predicates;
    // Parsed ahead of the timer, so the floor holds evaluation only, while the search box above
    // pays for its parsing too.
    for (const QString &f : KeystrokeFilters)
        predicates.push_back(TFilterParser::Parse(f, ds));
    const int n = ds.RecordCount();
    int k = 0;
    TOpTimer timer{state, "FilterPlainPass"};
    for (auto _ : state) {
        const auto &p = predicates[k++ % 4];
        int passed = 0;
        for (int r = 0; r < n; ++r) {
            // The predicate receives only the data set, so the row it is to read is set through
            // this object. It needs a name: an unnamed temporary would end before the next line.
            TDataSet::TRowScope scope(ds, r);
            passed += p(ds);
        }
        benchmark::DoNotOptimize(passed);
    }
}
BENCHMARK(BM_FilterPlainPass100k)->Unit(benchmark::kMillisecond);

// A post that changes the sort field, with a clone sorted by that field open (or none).
void PostAt20k(benchmark::State &state, bool withClone, const char *name)
{
    TDataSet ds;
    Define(ds);
    ds.LoadRows([](TRowWriter &w) {
        // This count is fixed and does not shrink in the short form, unlike Rows.
        for (int r = 0; r < 20000; ++r) {
            w.SetInt(0, r);
            w.SetString(15, QStringLiteral("Produto %1").arg(r * 7919 % 20000));
            w.Post();
        }
    });
    TDataSet clone;
    // Opened after the load and not touched in the loop, so the gap between the two runs is what
    // an open clone adds to a post.
    if (withClone) {
        clone.CloneCursor(ds);
        clone.SetIndexFieldNames(QStringLiteral("S0"));
    }
    int k = 0;
    TOpTimer timer{state, name};
    for (auto _ : state) {
        // Record numbers start at 1: k = 0 picks record 1, k = 19,999 picks 20,000, and then it
        // wraps.
        ds.SetRecNo(k % 20000 + 1);
        ds.Edit();
        ds.Fields(15).SetAsString(QStringLiteral("Produto %1").arg(k * 104729 % 20000));
        ds.Post();
        ++k;
    }
}
void BM_PostWithSortedClone20k(benchmark::State &state) { PostAt20k(state, true, "PostWithSortedClone"); }
void BM_PostWithoutClone20k(benchmark::State &state) { PostAt20k(state, false, "PostWithoutClone"); }
BENCHMARK(BM_PostWithSortedClone20k)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PostWithoutClone20k)->Unit(benchmark::kMicrosecond);

// 2,000 posts on 100,000 rows, with the rows ordered by I0 or in load order: an edit of a field
// outside the order, an append whose key sorts last, and an edit that moves the row.
enum class TPost { Edit, Append, EditKey };
// Each call fills its own data set, so posts of one run do not pile up in the next. Fill loads
// rows with I0 already rising, so the indexed and plain variants start from the same sequence and
// differ only by the index being active.
void PostAt100k(benchmark::State &state, TPost kind, bool indexed, const char *name)
{
    TDataSet ds;
    Fill(ds);
    if (indexed)
        ds.SetIndexFieldNames(QStringLiteral("I0"));
    int k = 0;
    TOpTimer timer{state, name};
    for (auto _ : state) {
        if (kind == TPost::Append) {
            ds.Append();
            // The highest I0 loaded is (Rows - 1) * 7, or 699,993 in the full form. Appended keys
            // start at 700,000 and rise with k, so each one sorts after all the others.
            ds.Fields(0).SetAsInteger(Rows * 7 + k);
        } else {
            // A position in the current order, not a row identity: once key edits have moved rows,
            // the same number may name another row.
            ds.SetRecNo(k * 7919 % Rows + 1);
            ds.Edit();
            if (kind == TPost::Edit)
                ds.Fields(15).SetAsString(QStringLiteral("Descrição %1").arg(k));
            else
                ds.Fields(0).SetAsInteger((k * 104729 % Rows) * 7 + 3);
        }
        ds.Post();
        ++k;
    }
}
void BM_EditPostIndexed100k(benchmark::State &state) { PostAt100k(state, TPost::Edit, true, "EditPostIndexed"); }
void BM_EditPostPlain100k(benchmark::State &state) { PostAt100k(state, TPost::Edit, false, "EditPostPlain"); }
void BM_AppendPostIndexed100k(benchmark::State &state) { PostAt100k(state, TPost::Append, true, "AppendPostIndexed"); }
void BM_AppendPostPlain100k(benchmark::State &state) { PostAt100k(state, TPost::Append, false, "AppendPostPlain"); }
void BM_MovePostIndexed100k(benchmark::State &state) { PostAt100k(state, TPost::EditKey, true, "MovePostIndexed"); }
void BM_MovePostPlain100k(benchmark::State &state) { PostAt100k(state, TPost::EditKey, false, "MovePostPlain"); }
// The iteration count is fixed so that the indexed and plain runs make the same posts, and appends
// grow both data sets equally. Each repetition calls the function again on fresh data, and the
// timer keeps the quickest.
BENCHMARK(BM_EditPostIndexed100k)->Unit(benchmark::kMicrosecond)->Iterations(BenchCurto::Vezes(2000))->Repetitions(BenchCurto::Vezes(5));
BENCHMARK(BM_EditPostPlain100k)->Unit(benchmark::kMicrosecond)->Iterations(BenchCurto::Vezes(2000))->Repetitions(BenchCurto::Vezes(5));
BENCHMARK(BM_AppendPostIndexed100k)->Unit(benchmark::kMicrosecond)->Iterations(BenchCurto::Vezes(2000))->Repetitions(BenchCurto::Vezes(5));
BENCHMARK(BM_AppendPostPlain100k)->Unit(benchmark::kMicrosecond)->Iterations(BenchCurto::Vezes(2000))->Repetitions(BenchCurto::Vezes(5));
BENCHMARK(BM_MovePostIndexed100k)->Unit(benchmark::kMicrosecond)->Iterations(BenchCurto::Vezes(2000))->Repetitions(BenchCurto::Vezes(5));
BENCHMARK(BM_MovePostPlain100k)->Unit(benchmark::kMicrosecond)->Iterations(BenchCurto::Vezes(2000))->Repetitions(BenchCurto::Vezes(5));

// Deleting every row with the change log off: what the emptied data set still holds.
void BM_DeleteAllLogOff100k(benchmark::State &state)
{
    for (auto _ : state) {
        const size_t before = HeapInUse();
        TDataSet ds;
        Fill(ds);
        const size_t full = HeapInUse();
        ds.SetLogChanges(false);
        // Moves to the last row before each test, so rows are taken from the end until none is
        // left.
        for (ds.Last(); !ds.IsEmpty(); ds.Last())
            ds.Delete();
        state.counters["LoadedMB"] = double(full - before) / (1024 * 1024);
        // Read while the emptied data set is still alive, so this is the memory it keeps after its
        // rows are gone, to be set against LoadedMB.
        state.counters["HeldMB"] = double(HeapInUse() - before) / (1024 * 1024);
    }
}
BENCHMARK(BM_DeleteAllLogOff100k)->Unit(benchmark::kMillisecond)->Iterations(BenchCurto::Vezes(1));

// The names must match those given to the timers letter for letter. The targets are only printed:
// no ratio is checked against them, and the exit code does not depend on them.
void PrintRatios()
{
    struct Pair {
        const char *Figure, *Baseline, *Target;
    };
    const Pair pairs[] = {{"LocateOnIndex", "FindKey", "at most 3"},
                          {"LocateTextOnIndex", "FindKey", "(text, case ignored)"},
                          {"FilterPerKeystroke", "FilterPlainPass", "at most 2"},
                          {"PostWithSortedClone", "PostWithoutClone", "(incremental placing)"},
                          {"EditPostIndexed", "EditPostPlain", "at most 1.5"},
                          {"AppendPostIndexed", "AppendPostPlain", "at most 1.5"},
                          {"MovePostIndexed", "MovePostPlain", "(shifts the rows it passes)"}};
    std::printf("\n%-22s %12s   %-18s %12s   %s\n", "figure", "time", "baseline", "time", "ratio");
    for (const auto &p : pairs) {
        const auto f = GPerOpNs.find(p.Figure), b = GPerOpNs.find(p.Baseline);
        // When a command-line filter leaves out either side of a pair, its row is dropped instead
        // of dividing by a missing time.
        if (f == GPerOpNs.end() || b == GPerOpNs.end())
            continue;
        // Stored times are nanoseconds, shown as microseconds: 3,000 against 1,500 prints 3.0 us,
        // 1.5 us and a ratio of 2.00.
        std::printf("%-22s %10.1f us   %-18s %10.1f us   %.2f %s\n", p.Figure, f->second / 1000, p.Baseline, b->second / 1000,
                    f->second / b->second, p.Target);
    }
}

void BM_StreamDecode100k(benchmark::State &state)
{
    TDataSet src;
    Fill(src);
    // Encoded once outside the loop, so only decoding is timed. The bytes also outlive each
    // decoder made from them.
    const QByteArray bytes = TCborDataSetEncoder::Encode(src);
    state.counters["StreamMB"] = double(bytes.size()) / (1024 * 1024);
    for (auto _ : state) {
        // A new decoder and an empty target on each pass, so every iteration reads the stream from
        // its first byte.
        auto dec = TCborDataSetDecoder::New(bytes);
        TDataSet dst;
        benchmark::DoNotOptimize(dec->ReadAll(dst));
    }
}
BENCHMARK(BM_StreamDecode100k)->Unit(benchmark::kMillisecond)->Iterations(BenchCurto::Vezes(3));

}  // namespace

int main(int argc, char **argv)
{
    const int rc = RunBenchmarks(argc, argv);
    // Has to follow the runs, since the timers fill the table of times as each benchmark ends.
    PrintRatios();
    return rc;
}
