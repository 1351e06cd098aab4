#pragma once
// Shared start of the benchmarks that open embedded Firebird files.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>

// A loopback Firebird server of the benchmark's own (scripts/firebird-server.sh), stopped when the
// object goes, so that `make bench` needs nothing started by hand. Databases go under DataPath().
struct TBenchServer {
    QTemporaryDir Dir;
    int Port = 0;
    QString Password;

    TBenchServer()
    {
        // The server runs as its own user: it must reach the database folder.
        const auto open = QFileDevice::Permissions(0x7777);
        QFile::setPermissions(Dir.path(), open);
        QDir(Dir.path()).mkpath(QStringLiteral("db"));
        QFile::setPermissions(Dir.filePath(QStringLiteral("db")), open);
        QString log;
        if (!Run(QStringLiteral("start"), log)) {
            std::fprintf(stderr, "the benchmark's Firebird server did not start:\n%s\n", qPrintable(log));
            std::exit(1);
        }
        QFile f(Dir.filePath(QStringLiteral("server/state")));
        if (f.open(QIODevice::ReadOnly)) {
            QTextStream in(&f);
            while (!in.atEnd()) {
                const QString line = in.readLine();
                if (line.startsWith(QLatin1String("port="))) Port = line.mid(5).toInt();
                if (line.startsWith(QLatin1String("password="))) Password = line.mid(9);
            }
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
        p.start(QStringLiteral("bash"), {QStringLiteral(TV_SOURCE_DIR "/scripts/firebird-server.sh"), command,
                                         Dir.filePath(QStringLiteral("server"))});
        p.waitForFinished(120000);
        log = QString::fromLocal8Bit(p.readAll());
        return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }
};

// The embedded engine keeps its lock files in one writable folder for the life of the process
// (its default folder belongs to the firebird user). Runs every registered benchmark.
inline int RunBenchmarks(int argc, char **argv)
{
    static QTemporaryDir lock;
    if (!getenv("FIREBIRD_LOCK"))
        setenv("FIREBIRD_LOCK", lock.path().toUtf8().constData(), 1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
