#include "Os.PastaExecucao.h"

#include "Os.Entradas.h"

#include <QMutex>
#include <QStandardPaths>
#include <QSysInfo>
#include <spdlog/spdlog.h>

namespace Os {

namespace {

// Said once per answer, though each part of the start asks.
void Anotar(const QString &runtime, const QString &candidata, bool usada)
{
    static QMutex mutex;
    static QString dito;
    const QMutexLocker l(&mutex);
    const QString chave = runtime + QLatin1Char('\n') + candidata + QLatin1Char('\n') + QLatin1Char(usada ? '1' : '0');
    if (chave == dito) return;
    dito = chave;
    if (usada)
        spdlog::info("Pasta de execução \"{}\" recusada (não é só do usuário); usada {}.", runtime.toStdString(),
                     candidata.toStdString());
    else
        spdlog::warn("Pasta de execução \"{}\" recusada (não é só do usuário), e também \"{}\": nenhuma própria dele.",
                     runtime.toStdString(), candidata.toStdString());
}

}  // namespace

QString PastaExecucao()
{
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (PastaPropria(runtime)) return runtime;
    // A home shared by several machines has one cache folder for all of them; a run belongs to one.
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    QString candidata;
    if (!cache.isEmpty()) {
        QString nome = QStringLiteral("execucao-") + QSysInfo::machineHostName();
        nome.replace(QLatin1Char('/'), QLatin1Char('_'));
        candidata = cache + QLatin1Char('/') + nome;
    }
    const bool usada = !candidata.isEmpty() && PastaPropria(candidata);
    Anotar(runtime, candidata, usada);
    return usada ? candidata : QString();
}

}  // namespace Os
