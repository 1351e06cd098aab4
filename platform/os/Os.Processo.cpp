#include "Os.Processo.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <utility>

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

void IProcessRunner::Iniciar(const QString &programa, const QStringList &argumentos, std::function<void(int)> aoTerminar)
{
    const int codigo = Executar(programa, argumentos);
    if (aoTerminar) aoTerminar(codigo);
}

void TProcessRunner::Iniciar(const QString &programa, const QStringList &argumentos, std::function<void(int)> aoTerminar)
{
    const QString caminho = Caminho(programa);
    if (caminho.isEmpty()) {
        if (aoTerminar) aoTerminar(-1);
        return;
    }
    // Owned by the application where there is one on this thread, so that one still running when
    // the program ends is stopped with it; else it goes when it ends.
    QCoreApplication *app = QCoreApplication::instance();
    auto *p = new QProcess(app && app->thread() == QThread::currentThread() ? app : nullptr);
    p->setProgram(caminho);
    p->setArguments(argumentos);
    p->setStandardInputFile(QProcess::nullDevice());
    p->setStandardOutputFile(QProcess::nullDevice());
    p->setStandardErrorFile(QProcess::nullDevice());
    // Answered once: a program that cannot be started reports no end.
    auto fim = std::make_shared<std::function<void(int)>>(std::move(aoTerminar));
    const auto responder = [p, fim](int codigo) {
        p->deleteLater();
        if (std::function<void(int)> f = std::exchange(*fim, {})) f(codigo);
    };
    QObject::connect(p, &QProcess::finished, p, [responder](int codigo, QProcess::ExitStatus estado) {
        responder(estado == QProcess::NormalExit ? codigo : -1);
    });
    QObject::connect(p, &QProcess::errorOccurred, p, [responder](QProcess::ProcessError erro) {
        if (erro == QProcess::FailedToStart) responder(-1);
    });
    p->start();
}

void AbrirDocumento(const QString &aCaminho, std::function<void()> aoFalhar)
{
    // GLib's opener returns once the program is started and fails when the type has none; it is
    // not waited for all the same, for a program of the desktop may take long to start, or never
    // answer. xdg-open may wait for the program it starts and answers differently per desktop: it
    // is only started, where GLib's opener is missing.
    if (!QStandardPaths::findExecutable(QStringLiteral("gio")).isEmpty()) {
        Processos().Iniciar(QStringLiteral("gio"), {QStringLiteral("open"), aCaminho}, [aoFalhar = std::move(aoFalhar)](int codigo) {
            if (codigo != 0 && aoFalhar) aoFalhar();
        });
        return;
    }
    if (!Processos().IniciarSeparado(QStringLiteral("xdg-open"), {aCaminho}, QString()) && aoFalhar) aoFalhar();
}

IProcessRunner &Processos() { return *Atual(); }

std::shared_ptr<IProcessRunner> SetProcessRunner(std::shared_ptr<IProcessRunner> runner)
{
    std::shared_ptr<IProcessRunner> anterior = Atual();
    Atual() = runner ? std::move(runner) : std::make_shared<TProcessRunner>();
    return anterior;
}

}  // namespace Os
