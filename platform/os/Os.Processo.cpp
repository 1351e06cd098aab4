#include "Os.Processo.h"

#include "Os.Descritores.h"

#include <QCoreApplication>
#include <QFile>
#include <QMutex>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace Os {

namespace {

std::shared_ptr<IProcessRunner> &Atual()
{
    static std::shared_ptr<IProcessRunner> r = std::make_shared<TProcessRunner>();
    return r;
}

QMutex GMutexAmbiente;
QList<QByteArray> GSoDestaExecucao;

// The process's name as the system keeps it; empty when there is no such process.
QByteArray NomeDoProcesso(const QByteArray &aPid)
{
    QFile f(QByteArrayLiteral("/proc/") + aPid + QByteArrayLiteral("/comm"));
    return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed() : QByteArray();
}

// The program as given when it names a path, else looked up in PATH; empty when not found.
QString Caminho(const QString &programa)
{
    return programa.contains(QLatin1Char('/')) ? programa : QStandardPaths::findExecutable(programa);
}

// A program started holds no descriptor of this process but its standard streams: the database
// engine opens its files without close-on-exec, and a program holding the local file keeps its lock
// past this process's end. Marked, not closed, so that Qt still hears of a failed exec.
void SoOsFluxosPadrao() { SoFluxosPadraoAosProgramas(); }

// The program, its arguments and this process's environment for the programs, with no standard
// stream of ours and, in the child before its exec, none of our descriptors either.
void Preparar(QProcess &p, const QString &caminho, const QStringList &argumentos)
{
    p.setProgram(caminho);
    p.setArguments(argumentos);
    p.setProcessEnvironment(AmbienteDosProgramas());
    // Nothing reads its output, and a program it starts in turn must hold no pipe of ours.
    p.setStandardInputFile(QProcess::nullDevice());
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
    p.setChildProcessModifier(&SoOsFluxosPadrao);
}

}  // namespace

int TProcessRunner::Executar(const QString &programa, const QStringList &argumentos)
{
    const QString caminho = Caminho(programa);
    if (caminho.isEmpty())
        return -1;
    QProcess p;
    Preparar(p, caminho, argumentos);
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
    Preparar(p, caminho, argumentos);
    p.setWorkingDirectory(pasta);
    // Qt runs no modifier in a detached start: what this process has open is marked here.
    SoOsFluxosPadrao();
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
    Preparar(*p, caminho, argumentos);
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

void SoDestaExecucao(const QByteArray &aVariavel)
{
    const QMutexLocker l(&GMutexAmbiente);
    if (!GSoDestaExecucao.contains(aVariavel)) GSoDestaExecucao << aVariavel;
}

QProcessEnvironment AmbienteDosProgramas()
{
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    const QMutexLocker l(&GMutexAmbiente);
    for (const QByteArray &v : GSoDestaExecucao) ambiente.remove(QString::fromLocal8Bit(v));
    return ambiente;
}

bool MesmoProgramaVivo(int64_t aPid)
{
    if (aPid <= 0) return false;
    const QByteArray pid = QByteArray::number(static_cast<qint64>(aPid));
    struct stat st {};
    if (::stat((QByteArrayLiteral("/proc/") + pid).constData(), &st) != 0 || st.st_uid != ::geteuid()) return false;
    QFile estado(QByteArrayLiteral("/proc/") + pid + QByteArrayLiteral("/stat"));
    if (!estado.open(QIODevice::ReadOnly)) return false;
    const QByteArray linha = estado.readAll();
    // The state follows the name in parentheses, which may itself hold any character.
    const qsizetype fim = linha.lastIndexOf(") ");
    if (fim < 0 || linha.mid(fim + 2, 1) == "Z") return false;
    const QByteArray nome = NomeDoProcesso(pid);
    return !nome.isEmpty() && nome == NomeDoProcesso(QByteArray::number(static_cast<qint64>(::getpid())));
}

IProcessRunner &Processos() { return *Atual(); }

std::shared_ptr<IProcessRunner> SetProcessRunner(std::shared_ptr<IProcessRunner> runner)
{
    std::shared_ptr<IProcessRunner> anterior = Atual();
    Atual() = runner ? std::move(runner) : std::make_shared<TProcessRunner>();
    return anterior;
}

}  // namespace Os
