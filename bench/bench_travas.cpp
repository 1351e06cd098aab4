// A look at the kernel's list of locks with 20,000 locks held on the machine: at a free file (the
// whole list read) and at a held file whose lock comes last in the list, on a quiet machine and with
// other processes taking and letting go locks all along. Each beside its target of one second; and
// how many looks could not tell (which a start says, asking to be started again), beside none.
#include "BenchCurto.h"
#include "Os.Travas.h"
#include "ProcessoDeTeste.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int Travas = 20000;
constexpr double MetaSegundos = 1.0;
constexpr int Olhadas = 10;

using TesteProcessos::Processadores;
using TesteProcessos::TProcesso;

// A process of the benchmark's own that runs `toma`, then `depois` for ever (or waits), on processor
// `cpu`; killed with the object. The benchmark cannot go on without what `toma` takes.
std::unique_ptr<TProcesso> Processo(const std::function<bool()> &toma, const std::function<void()> &depois, int cpu)
{
    auto p = std::make_unique<TProcesso>([&toma] { return toma() ? 0 : EIO; }, depois, cpu);
    if (p->Resposta != 0) {
        std::fprintf(stderr, "a helper process of the benchmark did not take its locks\n");
        std::exit(1);
    }
    return p;
}

struct TCenario {
    QTemporaryDir Pasta;
    QByteArray Alvo, Livre, Muitas;
    struct stat StAlvo{}, StLivre{};
    std::vector<std::unique_ptr<TProcesso>> Fixos, Vaivem;

    QByteArray Arquivo(const char *nome, struct stat *st)
    {
        const QByteArray c = QFile::encodeName(Pasta.filePath(QString::fromLatin1(nome)));
        const int fd = ::open(c.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (st) ::fstat(fd, st);
        ::close(fd);
        return c;
    }

    TCenario()
    {
        Alvo = Arquivo("alvo", &StAlvo);
        Livre = Arquivo("livre", &StLivre);
        Muitas = Arquivo("muitas", nullptr);
        const std::vector<int> cpus = Processadores();
        // The held file's lock first, on the last processor: the many on the first come before it.
        Fixos.push_back(Processo(
            [this] {
                const int fd = ::open(Alvo.constData(), O_RDWR);
                return fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
            },
            std::function<void()>{}, cpus.back()));
        // Over a few files: each lock taken walks the file's own locks.
        Fixos.push_back(Processo(
            [this] {
                constexpr int arquivos = 8;
                for (int a = 0; a < arquivos; ++a) {
                    const int fd = ::open((Muitas + QByteArray::number(a)).constData(), O_RDWR | O_CREAT, 0600);
                    for (int i = a; i < Travas; i += arquivos)
                        if (!Os::TravaFaixa(fd, F_WRLCK, 2 * off_t(i), 1)) return false;
                }
                return true;
            },
            std::function<void()>{}, cpus.front()));
    }

    // Other processes, one a processor (four at most), each taking and letting go a lock of its own.
    void ComMudanca(bool sim)
    {
        Vaivem.clear();
        if (!sim) return;
        const std::vector<int> cpus = Processadores();
        for (size_t i = 0; i < std::min<size_t>(cpus.size(), 4); ++i) {
            const QByteArray proprio = Arquivo(("vaivem" + std::to_string(i)).c_str(), nullptr);
            Vaivem.push_back(Processo(
                [] { return true; },
                [proprio] {
                    const int fd = ::open(proprio.constData(), O_RDWR);
                    for (;;) {
                        Os::TravaFaixa(fd, F_WRLCK, 0, 0);
                        Os::TravaFaixa(fd, F_UNLCK, 0, 0);
                    }
                },
                cpus[i]));
        }
    }
};

TCenario &Cenario()
{
    static TCenario c;
    return c;
}

std::map<std::string, std::vector<double>> GVezes;  // seconds of each look
std::map<std::string, int> GIncertas;                // looks that could not tell

void Olha(benchmark::State &state, bool travado, bool mudanca)
{
    TCenario &c = Cenario();
    c.ComMudanca(mudanca);
    const std::string nome = std::string(travado ? "held file" : "free file") + (mudanca ? ", locks coming and going" : ", quiet");
    std::vector<double> &vezes = GVezes[nome];
    for (auto _ : state) {
        const auto inicio = std::chrono::steady_clock::now();
        const std::optional<bool> r = travado ? Os::TravadoNaLista(c.Alvo, c.StAlvo) : Os::TravadoNaLista(c.Livre, c.StLivre);
        vezes.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count());
        if (!r) {
            ++GIncertas[nome];
        } else if (*r != travado) {
            state.SkipWithError("the look told wrong");
            break;
        }
    }
    c.ComMudanca(false);
}

void BM_LivreQuieta(benchmark::State &s) { Olha(s, false, false); }
void BM_TravadoQuieta(benchmark::State &s) { Olha(s, true, false); }
void BM_LivreComMudanca(benchmark::State &s) { Olha(s, false, true); }
void BM_TravadoComMudanca(benchmark::State &s) { Olha(s, true, true); }
BENCHMARK(BM_LivreQuieta)->Iterations(BenchCurto::Vezes(Olhadas))->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TravadoQuieta)->Iterations(BenchCurto::Vezes(Olhadas))->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LivreComMudanca)->Iterations(BenchCurto::Vezes(Olhadas))->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TravadoComMudanca)->Iterations(BenchCurto::Vezes(Olhadas))->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (auto &[nome, vezes] : GVezes) {
        if (vezes.empty()) continue;
        std::sort(vezes.begin(), vezes.end());
        const double mediana = vezes[vezes.size() / 2];
        std::printf("look at a %s, %d locks held: median %.1f ms, best %.1f ms of %zu (target %.0f ms): ratio %.3f\n",
                    nome.c_str(), Travas, mediana * 1000, vezes.front() * 1000, vezes.size(), MetaSegundos * 1000,
                    mediana / MetaSegundos);
        std::printf("look at a %s: could not tell %d of %zu (target 0): ratio %.3f\n", nome.c_str(), GIncertas[nome], vezes.size(),
                    double(GIncertas[nome]) / double(vezes.size()));
    }
    return 0;
}
