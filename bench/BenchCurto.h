#pragma once
// The short form of the benchmarks (TV_BENCH_CURTO=1): each timed once where the full form times it
// several times or for a while, so that the suite sees every benchmark run to its end and print its
// figures in little time. Its figures mean nothing.
#include <cstdlib>
#include <cstring>

namespace BenchCurto {

inline bool Curto()
{
    static const bool curto = [] {
        const char *v = std::getenv("TV_BENCH_CURTO");
        return v && std::strcmp(v, "1") == 0;
    }();
    return curto;
}

// `n` runs, rounds or repetitions in the full form; one in the short.
inline int Vezes(int n) { return Curto() ? 1 : n; }

// A benchmark's minimum time in seconds: a single run in the short form.
inline double TempoMinimo(double segundos) { return Curto() ? 1e-6 : segundos; }

}  // namespace BenchCurto
