#include "Tarvondo.Log.h"

#include "Os.LogSink.h"

#include <QDir>
#include <QFile>
#include <cstdio>
#include <spdlog/logger.h>
#include <spdlog/spdlog.h>
#include <sys/stat.h>

QString NomeArquivoLog(const QString &appName)
{
    return QStringLiteral("Logger") + appName.toUpper() + QStringLiteral(".log");
}

namespace {

Os::TLogRotacao Configuracao(const QDir &base, const QString &appName, uint64_t tamanhoMaximo)
{
    Os::TLogRotacao config;
    config.Arquivo = QFile::encodeName(base.absoluteFilePath(NomeArquivoLog(appName))).toStdString();
    config.PastaRotacao = QFile::encodeName(base.absoluteFilePath(QStringLiteral("RotatedLogs"))).toStdString();
    config.TamanhoMaximo = tamanhoMaximo;
    config.ArquivosMantidos = 50;
    return config;
}

// The user's own cache folder for the program ($XDG_CACHE_HOME, else ~/.cache), made the user's
// alone when it is new: the log holds the user's e-mail and the servers' answers.
QDir PastaDoUsuario(const QString &appName)
{
    QString cache = qEnvironmentVariable("XDG_CACHE_HOME");
    if (cache.isEmpty() || QDir::isRelativePath(cache)) cache = QDir::homePath() + QStringLiteral("/.cache");
    QDir().mkpath(cache);
    const QString pasta = cache + QLatin1Char('/') + appName;
    ::mkdir(QFile::encodeName(pasta).constData(), 0700);
    return QDir(pasta);
}

}  // namespace

std::shared_ptr<spdlog::logger> ConfigurarLogPrograma(const QString &appName, const QString &pasta, uint64_t tamanhoMaximo)
{
    // Fixed at start-up: a later change of the current folder does not move the log.
    const QDir base(pasta.isEmpty() ? QDir::currentPath() : pasta);
    auto sink = std::make_shared<Os::TFolderRotatingSinkMt>(Configuracao(base, appName, tamanhoMaximo));
    // A program folder shared by the users of a computer holds the first one's log, which the others
    // may not write: theirs goes to a folder of their own, and they are told where, once.
    QString recusado;
    if (!sink->Aberto()) {
        recusado = QString::fromStdString(sink->FalhaAbertura());
        const QDir propria = PastaDoUsuario(appName);
        auto outro = std::make_shared<Os::TFolderRotatingSinkMt>(Configuracao(propria, appName, tamanhoMaximo));
        const QByteArray nome = appName.toLocal8Bit(), causa = recusado.toLocal8Bit();
        const QByteArray arquivo = QFile::encodeName(propria.absoluteFilePath(NomeArquivoLog(appName)));
        if (outro->Aberto()) {
            sink = std::move(outro);
            std::fprintf(stderr, "%s: o log não pode ser escrito na pasta do programa (%s); o log deste usuário vai para %s\n",
                         nome.constData(), causa.constData(), arquivo.constData());
        } else {
            std::fprintf(stderr, "%s: o log não pode ser escrito na pasta do programa (%s) nem na do usuário (%s): não há log\n",
                         nome.constData(), causa.constData(), outro->FalhaAbertura().c_str());
        }
    }
    auto logger = std::make_shared<spdlog::logger>(appName.toStdString(), sink);
    logger->set_level(spdlog::level::trace);
    logger->flush_on(spdlog::level::info);
    logger->set_error_handler([sink](const std::string &m) { sink->ErroProprio(m); });
    spdlog::set_default_logger(logger);
    if (!recusado.isEmpty()) spdlog::warn("Log da pasta do programa recusado: {}", recusado.toStdString());
    return logger;
}
