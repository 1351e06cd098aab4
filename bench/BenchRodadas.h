#pragma once
// A product timed beside its floor in alternating rounds: the order swaps every round, so that a
// busy spell of the machine weighs on both alike, and the figure is the median of the per-round
// ratios, which one slow round cannot move.
#include "BenchCurto.h"
#include <algorithm>
#include <chrono>
#include <vector>

namespace Bench {

inline double Mediana(std::vector<double> v)
{
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

template <class F>
double Segundos(F &&f)
{
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

struct TRodadas {
    std::vector<double> Produto, Piso, Razao;  // seconds per round, and product / floor per round
    double MedianaProduto() const { return Mediana(Produto); }
    double MedianaPiso() const { return Mediana(Piso); }
    double MedianaRazao() const { return Mediana(Razao); }
};

template <class FProduto, class FPiso>
TRodadas RodadasAlternadas(int aRodadas, FProduto &&aProduto, FPiso &&aPiso)
{
    TRodadas r;
    aRodadas = BenchCurto::Vezes(aRodadas);
    for (int i = 0; i < aRodadas; ++i) {
        double p = 0, f = 0;
        if (i % 2 == 0) {
            p = Segundos(aProduto);
            f = Segundos(aPiso);
        } else {
            f = Segundos(aPiso);
            p = Segundos(aProduto);
        }
        r.Produto.push_back(p);
        r.Piso.push_back(f);
        r.Razao.push_back(f > 0 ? p / f : 0);
    }
    return r;
}

}  // namespace Bench
