// 4,500 catalogue probes of the kind the ERP schema updater makes (does this table, column, index,
// trigger, procedure, sequence, constraint or default row exist?) against a loopback server: one by
// one, each in a transaction of its own and prepared each time, beside one probe run (one read-only
// transaction, each text prepared once). Target for the run: 0.8 s or less.
// The benchmark starts a server of its own with scripts/firebird-server.sh and stops it at the end.
#include "BenchSupport.h"
#include "Fb.Connection.h"
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

// Creates a schema of small tables on a Firebird server, puts together a list of existence queries
// about it, and times two ways of answering them all. Bench() builds server, schema and list once,
// and both benchmarks walk the same list on the same connection. Measure keeps the best time of
// each way in GSeconds and compares how many queries found something, so a difference between the
// two is reported as an error. main reads the best times back by name, and those names must match
// the ones given to Measure.
constexpr int kProbes = 4500;
constexpr int kTables = 120;
constexpr int kColumns = 12;

struct TProbe {
    QString Sql;
    Fb::TFbParams Params;
};

// The server is declared first because the connection needs its port and password; in destruction
// the order reverses and the connection goes before the server.
struct TBench {
    TBenchServer Server;
    std::unique_ptr<Fb::TFbConnection> Conn;
    std::vector<TProbe> Probes;

    TBench()
    {
        Fb::TFbConnectOptions o;
        o.Server = QStringLiteral("localhost");
        o.Port = Server.Port;
        o.Database = Server.DataPath(QStringLiteral("probes.fdb"));
        o.UserName = QStringLiteral("SYSDBA");
        o.Password = Server.Password;
        o.OpenOrCreate = true;
        Conn = std::make_unique<Fb::TFbConnection>(o);
        BuildSchema();
        BuildProbes();
    }

    void BuildSchema()
    {
        for (int t = 0; t < kTables; ++t) {
            // The primary key has no name of its own, so the probe for it searches by table and
            // constraint type.
            QStringList cols{QStringLiteral("ID INTEGER NOT NULL PRIMARY KEY")};
            for (int c = 0; c < kColumns; ++c) cols << QStringLiteral("C%1 VARCHAR(40)").arg(c);
            // Unquoted names are stored in upper case, and the probes compare with upper-case text
            // for that reason.
            Conn->ExecSQL(QStringLiteral("CREATE TABLE TAB%1 (%2)").arg(t).arg(cols.join(QStringLiteral(", "))));
            Conn->ExecSQL(QStringLiteral("CREATE INDEX IX_TAB%1_C0 ON TAB%1 (C0)").arg(t));
            Conn->ExecSQL(QStringLiteral("CREATE SEQUENCE SEQ_TAB%1").arg(t));
            Conn->ExecSQL(QStringLiteral("CREATE TRIGGER TR_TAB%1 FOR TAB%1 BEFORE INSERT AS BEGIN END").arg(t));
            // The row with ID 1 is the one the default-row probe looks for.
            Conn->ExecSQL(QStringLiteral("INSERT INTO TAB%1 (ID, C0) VALUES (1, 'padrão')").arg(t));
        }
        Conn->ExecSQL(QStringLiteral("CREATE PROCEDURE PRC_X AS BEGIN END"));
    }

    void BuildProbes()
    {
        // Values are bound under the same names that the SQL text uses after its colons.
        auto add = [&](const QString &sql, std::initializer_list<std::pair<const char *, Fb::TFbValue>> values) {
            TProbe p{sql, {}};
            for (const auto &[name, v] : values) p.Params.Add(QString::fromUtf8(name)).SetValue(v);
            Probes.push_back(std::move(p));
        };
        using V = Fb::TFbValue;
        // Every case below adds exactly one probe, so i runs from 0 to 4499.
        for (int i = 0; Probes.size() < size_t(kProbes); ++i) {
            // Some names exist, some do not, as in an updater's run over an older database.
            const int t = i % (kTables + 10);
            // t runs from 0 to 129 while the tables stop at TAB119, so TAB120 to TAB129 are
            // misses.
            const QString table = QStringLiteral("TAB%1").arg(t);
            // C12 and C13 do not exist. For i = 26 the column probe asks for C12 of TAB26 and
            // finds nothing, although the table is there.
            const QString column = QStringLiteral("C%1").arg(i % (kColumns + 2));
            // Two of the eight remainders go to columns, which makes them a quarter of all probes.
            switch (i % 8) {
            case 0:
                add(QStringLiteral("SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = :NOME"), {{"NOME", V::FromString(table)}});
                break;
            case 1:
            case 2:
                add(QStringLiteral("SELECT F.RDB$FIELD_SOURCE FROM RDB$RELATION_FIELDS F "
                                   "WHERE F.RDB$RELATION_NAME = :TABELA AND F.RDB$FIELD_NAME = :CAMPO"),
                    {{"TABELA", V::FromString(table)}, {"CAMPO", V::FromString(column)}});
                break;
            case 3:
                add(QStringLiteral("SELECT 1 FROM RDB$INDICES WHERE RDB$INDEX_NAME = :NOME"),
                    {{"NOME", V::FromString(QStringLiteral("IX_%1_C0").arg(table))}});
                break;
            case 4:
                add(QStringLiteral("SELECT 1 FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME = :NOME"),
                    {{"NOME", V::FromString(QStringLiteral("TR_%1").arg(table))}});
                break;
            case 5:
                add(QStringLiteral("SELECT 1 FROM RDB$GENERATORS WHERE RDB$GENERATOR_NAME = :NOME"),
                    {{"NOME", V::FromString(QStringLiteral("SEQ_%1").arg(table))}});
                break;
            case 6:
                add(QStringLiteral("SELECT 1 FROM RDB$RELATION_CONSTRAINTS WHERE RDB$RELATION_NAME = :TABELA "
                                   "AND RDB$CONSTRAINT_TYPE = 'PRIMARY KEY'"),
                    {{"TABELA", V::FromString(table)}});
                break;
            default:
                // Selecting from a missing table would fail instead of returning no row, so t from
                // 120 up asks for the procedure: i = 127 does. The table name is part of the text
                // here, so each table means another statement to prepare, while the catalogue
                // probes vary only in their parameters.
                if (t < kTables)
                    add(QStringLiteral("SELECT 1 FROM %1 WHERE ID = :ID").arg(table), {{"ID", V::FromInt(1)}});
                else
                    add(QStringLiteral("SELECT 1 FROM RDB$PROCEDURES WHERE RDB$PROCEDURE_NAME = :NOME"),
                        {{"NOME", V::FromString(QStringLiteral("PRC_X"))}});
                break;
            }
        }
    }
};

TBench &Bench()
{
    static TBench b;
    return b;
}

std::map<std::string, double> GSeconds;
// -1 means no run has finished yet; from then on it holds the last count, carried over from one
// benchmark to the next.
int GFound = -1;

void Measure(benchmark::State &state, const char *name, const std::function<int()> &run)
{
    double best = 1e9;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        const int found = run();
        // The minimum is kept because other load on the machine can only lengthen a run.
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        if (GFound >= 0 && found != GFound) state.SkipWithError("the runs disagree on what exists");
        GFound = found;
    }
    state.counters["probes"] = kProbes;
    GSeconds[name] = best;
}

// Each probe on its own, as the updater does today through the connection.
void BM_ProbesOneByOne(benchmark::State &state)
{
    Fb::TFbConnection &c = *Bench().Conn;
    Measure(state, "one by one", [&] {
        int found = 0;
        // The rows are fetched and then merely tested for being empty: a probe counts once,
        // however many rows it returns.
        for (const TProbe &p : Bench().Probes) found += c.OpenQuery(p.Sql, p.Params).Rows.empty() ? 0 : 1;
        return found;
    });
}

// The same probes in one probe run.
void BM_ProbeRun(benchmark::State &state)
{
    Fb::TFbConnection &c = *Bench().Conn;
    Measure(state, "probe run", [&] {
        // Built inside the measured function, so the set-up of the run, its prepares and its
        // destruction on return all count towards the time.
        Fb::TFbProbeRun run(c);
        int found = 0;
        for (const TProbe &p : Bench().Probes) found += run.Exists(p.Sql, p.Params) ? 1 : 0;
        return found;
    });
}

// Measure keeps the best iteration and not the sum, so the two benchmarks can have different
// iteration counts.
BENCHMARK(BM_ProbesOneByOne)->Iterations(BenchCurto::Vezes(3))->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ProbeRun)->Iterations(BenchCurto::Vezes(5))->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char **argv)
{
    Bench();  // the server and the schema before any timing
    RunBenchmarks(argc, argv);
    // Looking up a name that was never measured inserts 0, and the test below then skips the
    // report, as when a filter leaves one benchmark out.
    const double one = GSeconds["one by one"], run = GSeconds["probe run"];
    if (one > 0 && run > 0) {
        std::printf("%d probes on a loopback server, best of the runs:\n", kProbes);
        std::printf("  one by one  %.3f s (before probe runs existed: 2.0-2.9 s)\n", one);
        // With 0.4 s for the run and 2.0 s one by one, the ratios are 0.20 and 0.50; a second
        // ratio of 1 or less meets the target.
        std::printf("  probe run   %.3f s: ratio %.2f to one by one; ratio %.2f to the 0.8 s target\n", run, run / one,
                    run / 0.8);
    }
    return 0;
}
