/*
 * Runs a private X server, with a window manager if asked, and questions it through xdotool. The
 * constructor tries display numbers until one server is proved to be this object's own and answers
 * a client; only then is FDisplay filled, and the other methods build on it. Parar undoes
 * everything, both between attempts and at the end, so a failed start leaves the object with no
 * display and no lock. NaTela blocks its caller and names the display itself, while Xdotool uses
 * the process's own DISPLAY and keeps Qt's events running.
 */
#include "TelaVirtual.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QTest>
#include <QThread>

#include <QTemporaryDir>

#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/prctl.h>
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
    // waitForFinished is false for a program that never started as well as for one that overran
    // its 10 seconds.
    if (!p.waitForFinished(10000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        p.kill();
        p.waitForFinished(1000);
        return {};
    }
    const QByteArray saida = p.readAllStandardOutput();
    // Null is kept for failure, so a command that succeeded without printing anything gives an
    // empty, non-null array.
    return saida.isNull() ? QByteArray("") : saida;
}

// Whether the X server `pid` holds the number `n`: its lock file names it. Another user's server
// on that number answers a client while this one is still finding the number taken.
bool DonoDoNumero(int n, qint64 pid)
{
    // The file holds the pid as padded text, hence the trim. Text that is no number converts to 0,
    // which `pid > 0` keeps from matching a process that is not running.
    QFile f(QStringLiteral("/tmp/.X%1-lock").arg(n));
    return pid > 0 && f.open(QIODevice::ReadOnly) && f.readAll().trimmed().toLongLong() == pid;
}

// A process of the test's that ends with it, also when the test is killed.
void ComOTeste(QProcess &p)
{
    // Set in the child between fork and exec, and kept across the exec. Linux sends the signal
    // when the thread that started the child ends, so that thread must outlive the process's use.
    p.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
}

}  // namespace

TTelaVirtual::TTelaVirtual(const QString &aTamanho, bool aGerenciador, bool aMolduraGrossa)
{
    // Numbers 120 to 219 are tried in turn: with 120 locked by another run, 121 is next. If none
    // works, FDisplay stays empty.
    for (int n = 120; n < 220 && FDisplay.isEmpty(); ++n) {
        // The scripts' lock of that number (tests/tools/display.sh), held until the end.
        const QByteArray trava = QStringLiteral("/tmp/.tv-xvfb-%1-%2.lock").arg(getuid()).arg(n).toLocal8Bit();
        // O_CLOEXEC keeps the descriptor out of the started programs; an inherited copy would hold
        // the lock after this object closed its own.
        FTrava = ::open(trava.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        if (FTrava < 0) continue;
        if (flock(FTrava, LOCK_EX | LOCK_NB) != 0) {
            ::close(FTrava);
            // Back to -1, so that Parar does not close a descriptor number that may since belong
            // to something else.
            FTrava = -1;
            continue;
        }
        const QString display = QStringLiteral(":%1").arg(n);
        FXvfb.setStandardOutputFile(QProcess::nullDevice());
        FXvfb.setStandardErrorFile(QProcess::nullDevice());
        ComOTeste(FXvfb);
        // -noreset: a server that resets when its last client leaves refuses the next one meanwhile.
        FXvfb.start(QStringLiteral("Xvfb"), {display, QStringLiteral("-screen"), QStringLiteral("0"), aTamanho + QStringLiteral("x24"),
                                              QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-noreset")});
        if (FXvfb.waitForStarted(10000)) {
            // Another X server holding the number makes this one end at once.
            const QDeadlineTimer prazo(10000);
            while (!prazo.hasExpired() && FXvfb.state() == QProcess::Running) {
                // Ownership is checked first, so xdotool never asks a foreign server. Its answer
                // then shows that this one already accepts clients.
                if (DonoDoNumero(n, FXvfb.processId()) && !NaTela(display, {QStringLiteral("getdisplaygeometry")}).isNull()) {
                    FDisplay = display;
                    break;
                }
                QThread::msleep(100);
            }
        }
        // Stops this attempt's server and frees its lock, since the next number reuses both FXvfb
        // and FTrava.
        if (FDisplay.isEmpty()) Parar();
    }
    // Without the manager that was asked for, the display is taken down too, and Valida() is
    // false.
    if (!FDisplay.isEmpty() && aGerenciador && !Gerenciar(aMolduraGrossa)) Parar();
}

// Needs FDisplay set. The folder is local and goes on return, by which time openbox has started or
// failed; on false the caller stops whatever is still running.
bool TTelaVirtual::Gerenciar(bool aMolduraGrossa)
{
    // openbox runs its start-up command once it manages the screen.
    QTemporaryDir pasta;
    if (!pasta.isValid()) return false;
    if (aMolduraGrossa) {
        // Read as openbox starts: borders of 12 px and a title of a large font with room around it.
        const auto grava = [&](const QString &nome, const QByteArray &texto) {
            // QFile creates no folders, so the file's parents are made first.
            QDir().mkpath(QFileInfo(pasta.filePath(nome)).path());
            QFile f(pasta.filePath(nome));
            return f.open(QIODevice::WriteOnly) && f.write(texto) == texto.size();
        };
        // The theme's folder name and the <name> in rc.xml must agree. The theme is found through
        // HOME and rc.xml through XDG_CONFIG_HOME, both pointed at this folder below.
        if (!grava(QStringLiteral(".themes/Grossa/openbox-3/themerc"),
                   "border.width: 12\npadding.width: 10\npadding.height: 14\n"
                   "window.client.padding.width: 8\nwindow.client.padding.height: 8\n") ||
            !grava(QStringLiteral("config/openbox/rc.xml"),
                   "<?xml version=\"1.0\"?>\n<openbox_config xmlns=\"http://openbox.org/3.4/rc\">\n<theme><name>Grossa</name>"
                   "<titleLayout>NLIMC</titleLayout>"
                   "<font place=\"ActiveWindow\"><name>DejaVu Sans</name><size>28</size></font>"
                   "<font place=\"InactiveWindow\"><name>DejaVu Sans</name><size>28</size></font></theme>\n</openbox_config>\n"))
            return false;
    }
    // The start-up command creates this file, and its appearance is the signal the loop below
    // waits for.
    const QString pronto = pasta.filePath(QStringLiteral("pronto"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    NoAmbiente(env);
    env.insert(QStringLiteral("HOME"), pasta.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), pasta.filePath(QStringLiteral("config")));
    FGerenciador.setProcessEnvironment(env);
    FGerenciador.setStandardOutputFile(QProcess::nullDevice());
    FGerenciador.setStandardErrorFile(QProcess::nullDevice());
    ComOTeste(FGerenciador);
    FGerenciador.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable"), QStringLiteral("--startup"),
                                                    QStringLiteral("touch '") + pronto + QLatin1Char('\'')});
    if (!FGerenciador.waitForStarted(10000)) return false;
    const QDeadlineTimer prazo(30000);
    // An openbox that exits early ends the wait at once instead of using up the 30 seconds.
    while (!prazo.hasExpired() && FGerenciador.state() == QProcess::Running) {
        if (QFile::exists(pronto)) return true;
        QThread::msleep(50);
    }
    return false;
}

TTelaVirtual::~TTelaVirtual() { Parar(); }

void TTelaVirtual::NoAmbiente(QProcessEnvironment &ambiente) const
{
    ambiente.insert(QStringLiteral("DISPLAY"), FDisplay);
    ambiente.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/dev/null/sem-barramento"));
}

// The manager goes first, being a client of the server; the lock goes last, so the number is not
// offered to others while the server still runs. Each step checks its own state, so a second call
// does nothing.
void TTelaVirtual::Parar()
{
    if (FGerenciador.state() != QProcess::NotRunning) {
        FGerenciador.terminate();
        if (!FGerenciador.waitForFinished(5000)) {
            FGerenciador.kill();
            FGerenciador.waitForFinished(5000);
        }
    }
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
    // The list ends in a newline, so "12\n34\n" splits into three pieces, the last one empty. A
    // failed search gives one empty piece and so no names.
    for (const QByteArray &id : ids.split('\n')) {
        if (id.trimmed().isEmpty()) continue;
        const QByteArray nome = NaTela(FDisplay, {QStringLiteral("getwindowname"), QString::fromLatin1(id.trimmed())});
        // A window gone since the search gives null and is left out, while one with an empty name
        // stays. Only the newline xdotool adds is cut, not spaces of the name.
        if (!nome.isNull()) nomes << QString::fromUtf8(nome).chopped(nome.endsWith('\n') ? 1 : 0);
    }
    return nomes;
}

bool Xdotool(const QStringList &aArgs)
{
    QProcess p;
    p.start(QStringLiteral("xdotool"), aArgs);
    // Waiting through QTest keeps the event loop turning; a blocking wait would leave the
    // program's own windows deaf to the input being sent.
    const bool acabou = QTest::qWaitFor([&] { return p.state() == QProcess::NotRunning; }, 20000);
    if (!acabou) {
        p.kill();
        p.waitForFinished(1000);
    }
    return acabou && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

}  // namespace TestUi
