#pragma once
// The real program started as a user would start it, on the offscreen platform, in a folder of the
// test's with a runtime folder ("run") and settings ("config") of its own below it. Its time
// servers are not there: nothing leaves this machine.
#include "ModeloBancoLocal.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <memory>
#include <pwd.h>
#include <unistd.h>

// A copy of the built program in `pasta`, its local file beside it ready (no schema to build).
inline bool CopiarProgramaReal(const QString &pasta)
{
    const QDir d(pasta);
    return d.mkpath(QStringLiteral(".")) &&
           QFile::copy(qEnvironmentVariable("TV_BINARY_DIR") + QStringLiteral("/sales/shell/App.Tarvondo"),
                       d.filePath(QStringLiteral("App.Tarvondo"))) &&
           QFile::copy(TestSupport::ModeloBancoLocal(), d.filePath(QStringLiteral("tarvondo.dat")));
}

// The folder of the test's plugin (TV_CONDUTOR_PLUGINS) as QT_PLUGIN_PATH can name it: that list is
// split at each ':', so a build folder whose path holds one is named through a link to it in a
// folder of the temp dir (removed when the test program ends).
inline QString PluginsDoCondutor()
{
    const QString pasta = qEnvironmentVariable("TV_CONDUTOR_PLUGINS");
    if (!pasta.contains(QLatin1Char(':'))) return pasta;
    static QTemporaryDir links;
    const QString link = links.filePath(QStringLiteral("plugins"));
    if (!QFileInfo(link).isSymLink()) QFile::link(pasta, link);
    return link;
}

// aIni: more lines of its settings' section [Servicos]; aAmbiente: more of its environment;
// aNoFilho: run in the child before the program (to start it as another user).
inline std::unique_ptr<QProcess> IniciarProgramaReal(const QString &programa, const QString &pasta, const QStringList &params,
                                                     const QByteArray &aIni = {},
                                                     const QProcessEnvironment &aAmbiente = {},
                                                     const std::function<void()> &aNoFilho = {})
{
    const QDir d(pasta);
    d.mkpath(QStringLiteral("run"));
    QFile::setPermissions(d.filePath(QStringLiteral("run")), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    d.mkpath(QStringLiteral("config/App.Tarvondo"));
    QFile ini(d.filePath(QStringLiteral("config/App.Tarvondo/App.Tarvondo.ini")));
    if (ini.open(QIODevice::WriteOnly)) ini.write("[Servicos]\nNTP1=127.0.0.1:9\nNTP2=127.0.0.1:9\n" + aIni);
    ini.close();
    auto p = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), d.filePath(QStringLiteral("run")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), d.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    for (const QString &nome : aAmbiente.keys()) env.insert(nome, aAmbiente.value(nome));
    p->setProcessEnvironment(env);
    p->setWorkingDirectory(pasta);
    p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    if (aNoFilho) p->setChildProcessModifier(aNoFilho);
    p->start(programa, params);
    return p;
}

// An ordinary user for a program that root starts where the test needs one (nobody): everything
// under `pasta` given to it, and the child's step that makes it that user. As any other user the
// program runs as that user itself and nothing is given. False when the user cannot be had.
struct TUsuarioComum {
    uid_t Uid = ::geteuid();
    gid_t Gid = ::getegid();
    bool Preparar(const QString &pasta)
    {
        if (::geteuid() != 0) return true;
        const passwd *pw = ::getpwnam("nobody");
        if (!pw) return false;
        Uid = pw->pw_uid;
        Gid = pw->pw_gid;
        if (::chown(QFile::encodeName(pasta).constData(), Uid, Gid) != 0) return false;
        QDirIterator it(pasta, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext())
            if (::lchown(QFile::encodeName(it.next()).constData(), Uid, Gid) != 0) return false;
        return true;
    }
    // aErros: the file that takes the program's stderr (none: the test's own).
    std::function<void()> NoFilho(const QString &aErros = {}) const
    {
        const uid_t uid = Uid;
        const gid_t gid = Gid;
        const QByteArray erros = QFile::encodeName(aErros);
        return [uid, gid, erros] {
            if (!erros.isEmpty()) {
                const int fd = ::open(erros.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
                if (fd < 0 || ::dup2(fd, 2) < 0) ::_exit(125);
            }
            if (::geteuid() == 0 && uid != 0 && (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)) ::_exit(126);
        };
    }
};
