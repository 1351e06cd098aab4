#pragma once
// Shared start of the benchmarks that open embedded Firebird files.
#include <QByteArray>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdlib>

// The embedded engine keeps its lock files in one writable folder for the life of the process
// (its default folder belongs to the firebird user). Runs every registered benchmark.
inline int RunBenchmarks(int argc, char **argv)
{
    static QTemporaryDir lock;
    if (!getenv("FIREBIRD_LOCK"))
        setenv("FIREBIRD_LOCK", lock.path().toUtf8().constData(), 1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
