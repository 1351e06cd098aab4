#include "Tarvondo.Log.h"

#include "Os.LogSink.h"
#include "Ui.Messages.h"

#include <QCoreApplication>
#include <cerrno>
#include <cstring>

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

// Why the log takes no more lines, in the person's words.
QString MotivoPerda(int codigo)
{
    if (codigo == EFBIG)
        return QStringLiteral("o arquivo do log já tem o tamanho máximo de arquivo que este computador permite ao programa "
                              "(limite de tamanho de arquivo, ulimit -f)");
    if (codigo == ENOSPC || codigo == EDQUOT) return QStringLiteral("não há espaço livre no disco");
    return QString::fromLocal8Bit(std::strerror(codigo));
}

// Lines the log no longer takes (a log already past the file-size limit, a full disk) were lost with
// no word: the person is told once, in a box as the other logs' failures are, and on stderr.
void AvisarPerda(Os::TFolderRotatingSinkMt &sink, const QString &arquivo, const QString &appName)
{
    sink.AoPerderLinhas([arquivo, appName](int codigo) {
        const QString texto = QStringLiteral("Não foi possível gravar o log do programa (%1).\r\nMotivo: %2.\r\n"
                                             "As próximas linhas do log serão perdidas.")
                                  .arg(arquivo, MotivoPerda(codigo));
        std::fprintf(stderr, "%s: %s\n", appName.toLocal8Bit().constData(),
                     QString(texto).replace(QStringLiteral("\r\n"), QStringLiteral(" ")).toLocal8Bit().constData());
        // On the interface thread, whichever thread wrote the line; never from under the log's lock.
        if (QCoreApplication *app = QCoreApplication::instance())
            QMetaObject::invokeMethod(app, [texto] { Ui::Messages().Show({Ui::mtError, QStringLiteral("Erro"), texto}); },
                                      Qt::QueuedConnection);
    });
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
    AvisarPerda(*sink, QFile::decodeName(QByteArray::fromStdString(sink->Arquivo())), appName);
    auto logger = std::make_shared<spdlog::logger>(appName.toStdString(), sink);
    logger->set_level(spdlog::level::trace);
    logger->flush_on(spdlog::level::info);
    logger->set_error_handler([sink](const std::string &m) { sink->ErroProprio(m); });
    spdlog::set_default_logger(logger);
    if (!recusado.isEmpty()) spdlog::warn("Log da pasta do programa recusado: {}", recusado.toStdString());
    return logger;
}
