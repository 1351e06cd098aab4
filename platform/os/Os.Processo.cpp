#include "Os.Processo.h"

#include <QProcess>
#include <QStandardPaths>

namespace Os {

namespace {

std::shared_ptr<IProcessRunner> &Atual()
{
    static std::shared_ptr<IProcessRunner> r = std::make_shared<TProcessRunner>();
    return r;
}

// The program as given when it names a path, else looked up in PATH; empty when not found.
QString Caminho(const QString &programa)
{
    return programa.contains(QLatin1Char('/')) ? programa : QStandardPaths::findExecutable(programa);
}

}  // namespace

int TProcessRunner::Executar(const QString &programa, const QStringList &argumentos)
{
    const QString caminho = Caminho(programa);
    if (caminho.isEmpty())
        return -1;
    QProcess p;
    p.setProgram(caminho);
    p.setArguments(argumentos);
    // Nothing reads its output, and a program it starts in turn must hold no pipe of ours.
    p.setStandardInputFile(QProcess::nullDevice());
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
    p.start();
    if (!p.waitForStarted(-1))
        return -1;
    p.waitForFinished(-1);
    if (p.exitStatus() != QProcess::NormalExit)
        return -1;
    return p.exitCode();
}

bool IProcessRunner::IniciarSeparado(const QString &, const QStringList &, const QString &) { return false; }

bool TProcessRunner::IniciarSeparado(const QString &programa, const QStringList &argumentos, const QString &pasta)
{
    const QString caminho = Caminho(programa);
    if (caminho.isEmpty())
        return false;
    QProcess p;
    p.setProgram(caminho);
    p.setArguments(argumentos);
    p.setWorkingDirectory(pasta);
    p.setStandardInputFile(QProcess::nullDevice());
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
    return p.startDetached();
}

bool AbrirDocumento(const QString &aCaminho)
{
    // GLib's opener returns once the program is started and fails when the type has none. xdg-open
    // may wait for the program it starts and answers differently per desktop: it is only started,
    // where GLib's opener is missing.
    if (!QStandardPaths::findExecutable(QStringLiteral("gio")).isEmpty())
        return Processos().Executar(QStringLiteral("gio"), {QStringLiteral("open"), aCaminho}) == 0;
    return Processos().IniciarSeparado(QStringLiteral("xdg-open"), {aCaminho}, QString());
}

IProcessRunner &Processos() { return *Atual(); }

std::shared_ptr<IProcessRunner> SetProcessRunner(std::shared_ptr<IProcessRunner> runner)
{
    std::shared_ptr<IProcessRunner> anterior = Atual();
    Atual() = runner ? std::move(runner) : std::make_shared<TProcessRunner>();
    return anterior;
}

}  // namespace Os
