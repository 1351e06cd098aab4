#include "Tarvondo.PastaTravas.h"

#include "Os.Entradas.h"
#include "Os.PastaExecucao.h"
#include "Os.Processo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <spdlog/spdlog.h>
#include <unistd.h>

namespace PastaTravas {

namespace {

constexpr char Variavel[] = "FIREBIRD_LOCK";

// The process id in the name of a folder made for a run; 0 when the name is not one.
int64_t PidDaPasta(const QString &aNome)
{
    const QString prefixo = QString::fromLatin1(Prefixo);
    if (!aNome.startsWith(prefixo)) return 0;
    const QString resto = aNome.mid(prefixo.size());
    const qsizetype traco = resto.indexOf(QLatin1Char('-'));
    if (traco <= 0 || resto.size() - traco - 1 != 6) return 0;
    bool ok = false;
    const qint64 pid = resto.left(traco).toLongLong(&ok);
    return ok && pid > 0 ? pid : 0;
}

// The engine takes its folder from the environment; a folder chosen here is this run's alone.
void Usar(const QByteArray &aPasta)
{
    qputenv(Variavel, aPasta);
    Os::SoDestaExecucao(Variavel);
}

QMutex GMutexDaExecucao;
QString GDaExecucao;

}  // namespace

void RemoverDeExecucoesEncerradas()
{
    const QDir temporaria(QDir::tempPath());
    const QStringList nomes = temporaria.entryList({QString::fromLatin1(Prefixo) + QLatin1Char('*')},
                                                   QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &nome : nomes) {
        const int64_t pid = PidDaPasta(nome);
        if (pid == 0 || Os::MesmoProgramaVivo(pid)) continue;
        const QString pasta = temporaria.filePath(nome);
        // Only a folder of the user's own goes; whatever else carries the name stays untouched.
        if (Os::Entrada(pasta) != Os::TEntrada::Pasta) continue;
        if (Os::RemoverPastaPropria(pasta))
            spdlog::info("Pasta das travas do banco de dados {} de uma execução encerrada removida.", pasta.toStdString());
    }
}

QString Escolher()
{
    RemoverDeExecucoesEncerradas();
    const QByteArray herdada = qgetenv(Variavel);
    if (!herdada.isEmpty()) {
        const QString pasta = QFile::decodeName(herdada);
        // A folder made for another run is removed at that run's end, and its name is known to all.
        if (PidDaPasta(QFileInfo(pasta).fileName()) == 0 && Os::PastaPropria(pasta)) return {};
        spdlog::warn("Pasta das travas do banco de dados \"{}\" recusada (não é só do usuário, ou é de outra execução).",
                     pasta.toStdString());
    }
    const QString execucao = Os::PastaExecucao();
    const QString propria = execucao + QStringLiteral("/App.Tarvondo/firebird");
    if (!execucao.isEmpty() && Os::PastaPropria(propria)) {
        Usar(QFile::encodeName(propria));
        return {};
    }
    // mkdtemp makes it new, 0700 and the user's, or fails: never a folder someone put there first.
    QByteArray modelo = QFile::encodeName(QDir::tempPath() + QLatin1Char('/') + QString::fromLatin1(Prefixo) +
                                          QString::number(::getpid()) + QStringLiteral("-XXXXXX"));
    if (!::mkdtemp(modelo.data())) {
        spdlog::warn("Nenhuma pasta própria para as travas do banco de dados, nem uma nova em {} ({}); fica a do motor.",
                     QDir::tempPath().toStdString(), std::strerror(errno));
        // The engine's own folder then, never one refused above.
        qunsetenv(Variavel);
        return {};
    }
    Usar(modelo);
    spdlog::info("Nenhuma pasta própria para as travas do banco de dados; usada {}, feita para esta execução.",
                 modelo.toStdString());
    return QFile::decodeName(modelo);
}

TPastaDaExecucao::TPastaDaExecucao(QString aCaminho)
{
    if (aCaminho.isEmpty()) return;
    const QMutexLocker l(&GMutexDaExecucao);
    GDaExecucao = std::move(aCaminho);
    static const bool registrada = std::at_quick_exit(&TPastaDaExecucao::Remover) == 0;
    if (!registrada) spdlog::warn("A pasta das travas do banco de dados fica num fim rápido do programa.");
}

TPastaDaExecucao::~TPastaDaExecucao() { Remover(); }

void TPastaDaExecucao::Remover()
{
    const QMutexLocker l(&GMutexDaExecucao);
    if (GDaExecucao.isEmpty()) return;
    if (!Os::RemoverPastaPropria(GDaExecucao))
        spdlog::warn("Pasta das travas do banco de dados {} não removida.", GDaExecucao.toStdString());
    GDaExecucao.clear();
}

}  // namespace PastaTravas
