#include "TelaVirtual.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcessEnvironment>
#include <QThread>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace TestUi {

namespace {

// A client's command on the display; its standard output, or null when it failed.
QByteArray NaTela(const QString &aDisplay, const QStringList &aArgs)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), aDisplay);
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("xdotool"), aArgs);
    if (!p.waitForFinished(10000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        p.kill();
        p.waitForFinished(1000);
        return {};
    }
    const QByteArray saida = p.readAllStandardOutput();
    return saida.isNull() ? QByteArray("") : saida;
}

// Whether the X server `pid` holds the number `n`: its lock file names it. Another user's server
// on that number answers a client while this one is still finding the number taken.
bool DonoDoNumero(int n, qint64 pid)
{
    QFile f(QStringLiteral("/tmp/.X%1-lock").arg(n));
    return pid > 0 && f.open(QIODevice::ReadOnly) && f.readAll().trimmed().toLongLong() == pid;
}

}  // namespace

TTelaVirtual::TTelaVirtual()
{
    for (int n = 120; n < 220 && FDisplay.isEmpty(); ++n) {
        // The scripts' lock of that number (tests/tools/display.sh), held until the end.
        const QByteArray trava = QStringLiteral("/tmp/.tv-xvfb-%1-%2.lock").arg(getuid()).arg(n).toLocal8Bit();
        FTrava = ::open(trava.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        if (FTrava < 0) continue;
        if (flock(FTrava, LOCK_EX | LOCK_NB) != 0) {
            ::close(FTrava);
            FTrava = -1;
            continue;
        }
        const QString display = QStringLiteral(":%1").arg(n);
        FXvfb.setStandardOutputFile(QProcess::nullDevice());
        FXvfb.setStandardErrorFile(QProcess::nullDevice());
        // -noreset: a server that resets when its last client leaves refuses the next one meanwhile.
        FXvfb.start(QStringLiteral("Xvfb"), {display, QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("1280x1024x24"),
                                              QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-noreset")});
        if (FXvfb.waitForStarted(10000)) {
            // Another X server holding the number makes this one end at once.
            const QDeadlineTimer prazo(10000);
            while (!prazo.hasExpired() && FXvfb.state() == QProcess::Running) {
                if (DonoDoNumero(n, FXvfb.processId()) && !NaTela(display, {QStringLiteral("getdisplaygeometry")}).isNull()) {
                    FDisplay = display;
                    break;
                }
                QThread::msleep(100);
            }
        }
        if (FDisplay.isEmpty()) Parar();
    }
}

TTelaVirtual::~TTelaVirtual() { Parar(); }

void TTelaVirtual::NoAmbiente(QProcessEnvironment &ambiente) const
{
    ambiente.insert(QStringLiteral("DISPLAY"), FDisplay);
    ambiente.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/dev/null/sem-barramento"));
}

void TTelaVirtual::Parar()
{
    if (FXvfb.state() != QProcess::NotRunning) {
        FXvfb.terminate();
        if (!FXvfb.waitForFinished(5000)) {
            FXvfb.kill();
            FXvfb.waitForFinished(5000);
        }
    }
    if (FTrava >= 0) ::close(FTrava);
    FTrava = -1;
    FDisplay.clear();
}

QStringList TTelaVirtual::NomesDasJanelas() const
{
    QStringList nomes;
    const QByteArray ids = NaTela(FDisplay, {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), QString()});
    for (const QByteArray &id : ids.split('\n')) {
        if (id.trimmed().isEmpty()) continue;
        const QByteArray nome = NaTela(FDisplay, {QStringLiteral("getwindowname"), QString::fromLatin1(id.trimmed())});
        if (!nome.isNull()) nomes << QString::fromUtf8(nome).chopped(nome.endsWith('\n') ? 1 : 0);
    }
    return nomes;
}

}  // namespace TestUi
