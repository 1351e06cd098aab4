#include "Tarvondo.Log.h"

#include "Os.LogSink.h"

#include <QDir>
#include <QFile>
#include <spdlog/logger.h>
#include <spdlog/spdlog.h>

QString NomeArquivoLog(const QString &appName)
{
    return QStringLiteral("Logger") + appName.toUpper() + QStringLiteral(".log");
}

std::shared_ptr<spdlog::logger> ConfigurarLogPrograma(const QString &appName, const QString &pasta, uint64_t tamanhoMaximo)
{
    // Fixed at start-up: a later change of the current folder does not move the log.
    const QDir base(pasta.isEmpty() ? QDir::currentPath() : pasta);
    Os::TLogRotacao config;
    config.Arquivo = QFile::encodeName(base.absoluteFilePath(NomeArquivoLog(appName))).toStdString();
    config.PastaRotacao = QFile::encodeName(base.absoluteFilePath(QStringLiteral("RotatedLogs"))).toStdString();
    config.TamanhoMaximo = tamanhoMaximo;
    config.ArquivosMantidos = 50;
    auto sink = std::make_shared<Os::TFolderRotatingSinkMt>(config);
    auto logger = std::make_shared<spdlog::logger>(appName.toStdString(), sink);
    logger->set_level(spdlog::level::trace);
    logger->flush_on(spdlog::level::info);
    logger->set_error_handler([sink](const std::string &m) { sink->ErroProprio(m); });
    spdlog::set_default_logger(logger);
    return logger;
}
