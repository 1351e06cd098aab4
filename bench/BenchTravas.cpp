// Every benchmark program: the embedded engine's lock files go to a folder of this run's own, set
// before anything attaches (some programs attach before main or before their benchmarks run). The
// engine's default folder (/tmp/firebird) belongs to whoever made it first, often the engine's own
// account: another user's attachment there fails with "Permission denied".
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

struct TPastaTravas {
    std::string Pasta;
    TPastaTravas()
    {
        if (std::getenv("FIREBIRD_LOCK")) return;
        const char *tmp = std::getenv("TMPDIR");
        std::string modelo = std::string(tmp && *tmp ? tmp : "/tmp") + "/tv-bench-firebird-XXXXXX";
        if (!::mkdtemp(modelo.data())) return;
        Pasta = modelo;
        ::setenv("FIREBIRD_LOCK", Pasta.c_str(), 1);
    }
    ~TPastaTravas()
    {
        std::error_code e;
        if (!Pasta.empty()) std::filesystem::remove_all(Pasta, e);
    }
};

// Before the other static objects of the program, some of which may attach.
__attribute__((init_priority(101))) const TPastaTravas GPastaTravas;

}  // namespace
