#pragma once
// Shared start of the benchmarks that open embedded Firebird files.
#include "BenchCurto.h"
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <benchmark/benchmark.h>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <langinfo.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace BenchExecucao {
// Has the program's watcher stop the server of scripts/firebird-server.sh in the folder `pasta` when
// the program ends, however it ends (BenchExecucao.cpp).
bool VigiaServidor(const QString &pasta);
}  // namespace BenchExecucao

// A loopback Firebird server of the benchmark's own (scripts/firebird-server.sh), stopped when the
// object goes, or by the program's watcher when the program is cut, so that `make bench` needs nothing
// started by hand and leaves nothing running. Databases go under DataPath().
struct TBenchServer {
    QTemporaryDir Dir;
    int Port = 0;
    QString Password;

    TBenchServer()
    {
        // The server's folder, and each above it, written by none but its owner (the script refuses
        // it otherwise). The server may run as its own user: it passes through the temporary folder
        // and writes db, which its group is given once it runs, as the suite's private servers do.
        QFile::setPermissions(Dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                              QFileDevice::ExeGroup | QFileDevice::ExeOther);
        QDir(Dir.path()).mkpath(QStringLiteral("db"));
        if (!BenchExecucao::VigiaServidor(Dir.filePath(QStringLiteral("server")))) {
            std::fprintf(stderr, "the benchmark's Firebird server would outlive a cut run: its watcher is gone\n");
            std::exit(1);
        }
        QString log;
        if (!Run(QStringLiteral("start"), log)) {
            std::fprintf(stderr, "the benchmark's Firebird server did not start:\n%s\n", qPrintable(log));
            std::exit(1);
        }
        QFile f(Dir.filePath(QStringLiteral("server/state")));
        QString root;
        if (f.open(QIODevice::ReadOnly)) {
            QTextStream in(&f);
            while (!in.atEnd()) {
                const QString line = in.readLine();
                if (line.startsWith(QLatin1String("port="))) Port = line.mid(5).toInt();
                if (line.startsWith(QLatin1String("password="))) Password = line.mid(9);
                if (line.startsWith(QLatin1String("root="))) root = line.mid(5);
            }
        }
        struct stat server {};
        const QByteArray db = QFile::encodeName(Dir.filePath(QStringLiteral("db")));
        if (::stat(QFile::encodeName(root).constData(), &server) != 0 || ::chown(db.constData(), uid_t(-1), server.st_gid) != 0 ||
            ::chmod(db.constData(), 0770) != 0) {
            std::fprintf(stderr, "the benchmark's Firebird server cannot be given its data folder %s\n", db.constData());
            Run(QStringLiteral("stop"), log);
            std::exit(1);
        }
    }
    ~TBenchServer()
    {
        QString log;
        Run(QStringLiteral("stop"), log);
    }
    TBenchServer(const TBenchServer &) = delete;
    TBenchServer &operator=(const TBenchServer &) = delete;

    QString DataPath(const QString &file) const { return Dir.filePath(QStringLiteral("db/") + file); }
    QString Connection(const QString &file) const
    {
        return QStringLiteral("localhost/%1:%2").arg(Port).arg(DataPath(file));
    }

private:
    bool Run(const QString &command, QString &log)
    {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        // A start goes on to its end when the benchmark is cut (Ctrl-C reaches its group alone), and
        // the watcher's stop then finds what it started.
        p.setChildProcessModifier([] { ::setpgid(0, 0); });
        p.start(QStringLiteral("bash"), {QStringLiteral(TV_SOURCE_DIR "/scripts/firebird-server.sh"), command,
                                         Dir.filePath(QStringLiteral("server"))});
        p.waitForFinished(120000);
        log = QString::fromLocal8Bit(p.readAll());
        return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }
};

// File names beyond ASCII (a temporary folder under "Área de Trabalho") reach the database engine
// whole only under a UTF-8 character set: the environment's where it is one, else C.UTF-8, as the
// programs and the test programs take it.
inline void UsaUtf8()
{
    std::setlocale(LC_CTYPE, "");
    const char *cs = nl_langinfo(CODESET);
    if (!cs || (strcasecmp(cs, "UTF-8") != 0 && strcasecmp(cs, "UTF8") != 0)) std::setlocale(LC_CTYPE, "C.UTF-8");
}
// Before main: some benchmarks attach before they run RunBenchmarks.
inline const bool GUtf8 = (UsaUtf8(), true);

// The embedded engine keeps its lock files in one writable folder for the life of the process
// (its default folder belongs to the firebird user). Runs every registered benchmark.
inline int RunBenchmarks(int argc, char **argv)
{
    UsaUtf8();
    static QTemporaryDir lock;
    if (!getenv("FIREBIRD_LOCK"))
        setenv("FIREBIRD_LOCK", lock.path().toUtf8().constData(), 1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
