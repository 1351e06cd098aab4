/*
 * Builds a small shell script from the program's path, its folder and a process number, saves it
 * beside the program and starts it detached. Only then does Executar call the callback that ends
 * the program; a failure in an earlier step is logged and returns false.
 */
#include "Tarvondo.ReiniciaApp.h"

#include "Os.Processo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <spdlog/spdlog.h>

QString TReiniciaApp::AspasSh(const QString &texto)
{
    QString r = texto;
    // Nothing can be escaped inside single quotes in sh, so the quoting is closed, an escaped
    // quote added and the quoting reopened: a'b becomes 'a'\''b'.
    r.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + r + QLatin1Char('\'');
}

QString TReiniciaApp::TextoScript(const QString &programa, const QString &pasta, int64_t pidAtual)
{
    // 300 sleeps of 0.1 s make the 30 s. A zombie (state Z) counts as ended, since its /proc entry
    // stays until the parent collects it. One arg call fills in both paths, so a "%3" within the
    // folder name is not replaced.
    return QStringLiteral(
               "#!/bin/sh\n"
               "# Starts the program again once process %1 has ended (waits at most 30 s).\n"
               "n=0\n"
               "while [ $n -lt 300 ] && [ -e /proc/%1 ] && ! grep -qs ') Z ' /proc/%1/stat; do\n"
               "  sleep 0.1\n"
               "  n=$((n + 1))\n"
               "done\n"
               "cd %2 || exit 1\n"
               "exec %3\n")
        .arg(pidAtual)
        .arg(AspasSh(pasta), AspasSh(programa));
}

bool TReiniciaApp::Executar(const QString &programa, const QString &pasta, int64_t pidAtual,
                            const std::function<void()> &encerrar)
{
    const QString script = QFileInfo(programa).absoluteDir().filePath(QStringLiteral("restart.sh"));
    // QSaveFile puts the script under its final name only on commit, so sh cannot be handed a
    // half-written one.
    QSaveFile f(script);
    if (!f.open(QIODevice::WriteOnly) || f.write(TextoScript(programa, pasta, pidAtual).toUtf8()) < 0 || !f.commit()) {
        spdlog::warn("Não foi possível gravar {}: {}", script.toStdString(), f.errorString().toStdString());
        return false;
    }
    if (!Os::Processos().IniciarSeparado(QStringLiteral("/bin/sh"), {script}, pasta)) {
        spdlog::warn("Não foi possível iniciar {}", script.toStdString());
        return false;
    }
    spdlog::info("Reinício do programa iniciado por {}", script.toStdString());
    if (encerrar) encerrar();
    return true;
}
