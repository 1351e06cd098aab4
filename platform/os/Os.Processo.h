#pragma once
// Starting another program: an argument vector handed to the program as it is, never through a
// shell, so no argument can become a command. Behind one replaceable runner, so that tests see the
// arguments without starting anything.
#include <QString>
#include <QStringList>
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
};

class TProcessRunner : public IProcessRunner {
public:
    int Executar(const QString &programa, const QStringList &argumentos) override;
    bool IniciarSeparado(const QString &programa, const QStringList &argumentos, const QString &pasta) override;
};

// Hands a file to the program the desktop has for its type (GLib's "gio open", which answers once
// the program is started, else xdg-open); false when no program took it: none for the type, or no
// opener on the machine.
bool AbrirDocumento(const QString &aCaminho);

// The runner in use (TProcessRunner unless replaced).
IProcessRunner &Processos();
// Puts a runner in place (null restores the real one) and returns the one it replaced.
std::shared_ptr<IProcessRunner> SetProcessRunner(std::shared_ptr<IProcessRunner> runner);

}  // namespace Os
