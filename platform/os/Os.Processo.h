#pragma once
// Starting another program: an argument vector handed to the program as it is, never through a
// shell, so no argument can become a command. Behind one replaceable runner, so that tests see the
// arguments without starting anything. A program the runner starts gets none of this process's
// descriptors but its standard streams (which go to the null device).
#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>

namespace Os {

class IProcessRunner {
public:
    virtual ~IProcessRunner() = default;
    // Runs the program (looked up in PATH unless it names a path) and waits for it to end.
    // -1 when it cannot be found or started or does not end normally; else its exit status.
    virtual int Executar(const QString &programa, const QStringList &argumentos) = 0;
    // Starts the program in the folder and returns at once; it outlives this process and holds none
    // of its standard streams. False when it could not be started (a runner that cannot: always).
    virtual bool IniciarSeparado(const QString &programa, const QStringList &argumentos, const QString &pasta);
    // Starts the program and returns without waiting for it: `aoTerminar` gets what Executar would
    // return once it ends, from this thread's event loop (at once when it cannot be started). A
    // runner that cannot wait so runs Executar and answers at once.
    virtual void Iniciar(const QString &programa, const QStringList &argumentos, std::function<void(int)> aoTerminar);
};

class TProcessRunner : public IProcessRunner {
public:
    int Executar(const QString &programa, const QStringList &argumentos) override;
    bool IniciarSeparado(const QString &programa, const QStringList &argumentos, const QString &pasta) override;
    void Iniciar(const QString &programa, const QStringList &argumentos, std::function<void(int)> aoTerminar) override;
};

// Hands a file to the program the desktop has for its type (GLib's "gio open", which answers once
// the program is started, else xdg-open) and returns without waiting for the opener, which may take
// as long as it likes; `aoFalhar` runs afterwards, from the event loop, when no program took the
// file: none for the type, or no opener on the machine.
void AbrirDocumento(const QString &aCaminho, std::function<void()> aoFalhar = {});

// A variable of this process's environment that belongs to this run alone (a folder it made for
// itself, removed at its end): the programs it starts never get it.
void SoDestaExecucao(const QByteArray &aVariavel);
// The environment the programs this process starts get: its own, without the variables above.
QProcessEnvironment AmbienteDosProgramas();

// A live process of this user that runs the same program as this one (by the process's name); a
// process that has ended but is not yet reaped counts as gone.
bool MesmoProgramaVivo(int64_t aPid);

// The runner in use (TProcessRunner unless replaced).
IProcessRunner &Processos();
// Puts a runner in place (null restores the real one) and returns the one it replaced.
std::shared_ptr<IProcessRunner> SetProcessRunner(std::shared_ptr<IProcessRunner> runner);

}  // namespace Os
