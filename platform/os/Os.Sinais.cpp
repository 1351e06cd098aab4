#include "Os.Sinais.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <atomic>
#include <mutex>
#include <thread>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace Os {
namespace {

int pipeSinais[2] = {-1, -1};
std::function<void(int)> *callback = nullptr;
// Read by the thread of AoSolicitarFim, which waits on it.
int pipeImediato[2] = {-1, -1};
std::mutex mutexImediato;
std::function<void()> *imediato = nullptr;
std::atomic<bool> fimSolicitado{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set in a signal handler");

}  // namespace

void AnotarSinalDeFim(int sinal)
{
    if (pipeSinais[1] < 0) return;
    // One request to end, however many routes bring it: during its first attachment the database
    // engine's handler passes a TERM on and may report it again; a later signal finds the end under way.
    if (fimSolicitado.exchange(true)) return;
    const int erro = errno;
    const unsigned char n = static_cast<unsigned char>(sinal);
    // Non-blocking: a full pipe already holds a request to end.
    [[maybe_unused]] const ssize_t escritos = write(pipeSinais[1], &n, 1);
    if (pipeImediato[1] >= 0) {
        [[maybe_unused]] const ssize_t avisados = write(pipeImediato[1], &n, 1);
    }
    errno = erro;
}

bool FimSolicitado() { return fimSolicitado.load(); }

void AoSolicitarFim(std::function<void()> aoSolicitar)
{
    std::lock_guard trava(mutexImediato);
    if (!imediato) {
        if (pipe2(pipeImediato, O_CLOEXEC) != 0) return;
        fcntl(pipeImediato[1], F_SETFL, O_NONBLOCK);
        imediato = new std::function<void()>(std::move(aoSolicitar));
        // Lives as long as the process; only the first signal matters.
        std::thread([] {
            unsigned char n = 0;
            while (read(pipeImediato[0], &n, 1) != 1 && errno == EINTR) {
            }
            std::function<void()> f;
            {
                std::lock_guard trava(mutexImediato);
                f = *imediato;
            }
            if (f) f();
        }).detach();
        if (fimSolicitado.load()) {
            const unsigned char n = 0;
            [[maybe_unused]] const ssize_t escritos = write(pipeImediato[1], &n, 1);
        }
        return;
    }
    *imediato = std::move(aoSolicitar);
}

void AoReceberSinalDeFim(std::function<void(int)> aoReceber)
{
    if (!callback) {
        if (pipe2(pipeSinais, O_CLOEXEC | O_NONBLOCK) != 0) return;
        callback = new std::function<void(int)>();
        auto *aviso = new QSocketNotifier(pipeSinais[0], QSocketNotifier::Read, QCoreApplication::instance());
        QObject::connect(aviso, &QSocketNotifier::activated, aviso, [] {
            unsigned char n = 0;
            while (read(pipeSinais[0], &n, 1) == 1)
                if (*callback) (*callback)(n);
        });
    }
    *callback = std::move(aoReceber);
    struct sigaction acao {};
    acao.sa_handler = &AnotarSinalDeFim;
    sigemptyset(&acao.sa_mask);
    acao.sa_flags = SA_RESTART;
    for (int s : {SIGTERM, SIGINT, SIGHUP}) sigaction(s, &acao, nullptr);
}

void FalharGravacaoAlemDoLimite()
{
    struct sigaction acao {};
    acao.sa_handler = [](int) {};
    sigemptyset(&acao.sa_mask);
    acao.sa_flags = SA_RESTART;
    sigaction(SIGXFSZ, &acao, nullptr);
}

}  // namespace Os
