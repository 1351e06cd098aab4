// Every benchmark program: a folder of the run's own, made before anything else (some programs attach
// or make folders before main or before their benchmarks run), where all it makes goes (TMPDIR): the
// embedded engine's lock files among them (the engine's default folder, /tmp/firebird, belongs to
// whoever made it first, often the engine's own account: another user's attachment there fails with
// "Permission denied"). However the program ends (Ctrl-C, TERM, a kill), its watcher stops the servers
// it started (TBenchServer tells it of each) and then removes the folder.
#include "BenchSupport.h"
#include "ProcessoDeTeste.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

struct TExecucao {
    std::string Pasta;
    std::unique_ptr<TesteProcessos::TVigia> Vigia;
    TExecucao()
    {
        const char *tmp = std::getenv("TMPDIR");
        // A short name: the mail benchmarks' CONFIG.INI holds 100 characters a value, the path of the
        // databases below it with the server's address among them.
        std::string modelo = std::string(tmp && *tmp ? tmp : "/tmp") + "/tvb-XXXXXX";
        // Passable by the engine's account, which a server root starts runs as, on its way to the
        // server's folder.
        if (!::mkdtemp(modelo.data()) || ::chmod(modelo.c_str(), 0711) != 0) {
            std::fprintf(stderr, "the benchmark cannot make its temporary folder in %s\n", tmp && *tmp ? tmp : "/tmp");
            std::exit(1);
        }
        Pasta = modelo;
        Vigia = std::make_unique<TesteProcessos::TVigia>(TV_SOURCE_DIR "/scripts/firebird-server.sh");
        if (!Vigia->Pasta(QByteArray::fromStdString(Pasta))) {
            std::fprintf(stderr, "the benchmark cannot have %s removed should it be cut\n", Pasta.c_str());
            ::rmdir(Pasta.c_str());
            std::exit(1);
        }
        ::setenv("TMPDIR", Pasta.c_str(), 1);
        if (std::getenv("FIREBIRD_LOCK")) return;
        const std::string travas = Pasta + "/firebird";
        if (::mkdir(travas.c_str(), 0700) == 0) ::setenv("FIREBIRD_LOCK", travas.c_str(), 1);
    }
    // At the program's end: what its watcher does when it is cut, done now and waited for.
    ~TExecucao() { Vigia->Encerra(); }
};

// Before the other static objects of the program, some of which may attach.
__attribute__((init_priority(101))) TExecucao GExecucao;

}  // namespace

namespace BenchExecucao {

bool VigiaServidor(const QString &pasta) { return GExecucao.Vigia->Servidor(QFile::encodeName(pasta)); }

}  // namespace BenchExecucao
