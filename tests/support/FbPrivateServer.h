#pragma once
// A loopback Firebird server of one test's own (scripts/firebird-server.sh in a folder of its own),
// for tests that kill the server: the shared one stays up for every other test. The server and its
// folder end with the test program too, when it is cut (a kill, a time limit): a watcher of its own.
#include "FbTestDb.h"
#include "ProcessoDeTeste.h"
#include <QString>
#include <QTemporaryDir>
#include <sys/resource.h>

namespace TestFb {

class TPrivateServer {
public:
    // Starts it, under `locale` where one is named (C.UTF-8 otherwise); Started() tells whether it runs.
    explicit TPrivateServer(QString locale = {});
    ~TPrivateServer();  // stops it and removes its folder (its watcher's work, done now)
    TPrivateServer(const TPrivateServer &) = delete;
    TPrivateServer &operator=(const TPrivateServer &) = delete;

    bool Started() const { return FInfo.Port != 0; }
    const QString &Log() const { return FLog; }  // the script's output when it failed
    const ServerInfo &Info() const { return FInfo; }
    // A folder outside the server's own root (kept when it restarts), writable by the server.
    QString DataPath(const QString &file) const;

    void Kill();     // SIGKILL of the server's processes; returns once its port is closed
    bool Restart();  // starts it again on the same port and password
    // A full disk for the running server: no file its processes write may grow past `bytes` from
    // now on (their RLIMIT_FSIZE; a restart lifts it). A write past it fails with EFBIG where the
    // server was started with SIGXFSZ ignored, and ends the server otherwise. False when it could
    // not be set.
    bool LimitFileSize(rlim_t bytes);

private:
    bool Run(const QString &command);

    QTemporaryDir FDir;
    TesteProcessos::TVigia FVigia;
    QString FLocale;
    ServerInfo FInfo;
    QString FLog;
    int FPid = 0;
};

}  // namespace TestFb
