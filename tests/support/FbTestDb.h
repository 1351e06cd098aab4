#pragma once
// Firebird fixtures for tests: a fresh embedded database file per test, and the loopback server
// that scripts/firebird-server.sh starts for the tests labelled "server".
#include "TempDir.h"
#include <QString>
#include <optional>
#include <vector>

namespace TestFb {

// Creates a database (dialect 3, default character set WIN1252) as SYSDBA. A plain path goes
// through the embedded engine, "host/port:path" through a server (then a password is needed).
void CreateDatabase(const QString &connString, const QString &password = {});
// Switches off forced writes of a database the tests did not create themselves.
void AsyncWrites(const QString &connString, const QString &password = {});
// Copies a closed embedded database file to a new path (which must not exist yet).
void CopyDatabase(const QString &from, const QString &to);

// Runs statements, each committed on its own, through a short-lived attachment.
void Exec(const QString &connString, const std::vector<QString> &sql, const QString &password = {});

// The first column of every row of a select, as text (NULL gives "<null>").
std::vector<QString> QueryColumn(const QString &connString, const QString &sql, const QString &password = {});

struct ServerInfo {
    int Port = 0;
    QString Password;  // SYSDBA's password on that server
    QString Root;      // the server's own folder; databases may be created under Root + "/data"
    QString Connection(const QString &path) const;  // "localhost/<port>:<path>"
};
// Reads the state file scripts/firebird-server.sh leaves (key=value lines) into `info`, and the
// server's pid when asked; false when the file cannot be read. Keys it lacks leave fields as they were.
bool ReadServerState(const QString &file, ServerInfo &info, int *pid = nullptr);

// The server started for this test run, or nothing when no server is running.
std::optional<ServerInfo> RunningServer();

// This test program's folder for the databases on `server` that the ERP's CONFIG.INI names: its
// values hold 100 characters, which a folder under the server's root (in the build tree) passes in a
// checkout of ordinary depth. Short whatever the checkout's depth, on disk, reached by the server
// (which may run as the engine's account) and no other user; removed when the program ends. Empty
// when it cannot be made.
QString ShortDataFolder(const ServerInfo &server);

}  // namespace TestFb

// A fresh embedded database in a temporary folder for each test.
class FbDatabaseTest : public TempDirTest {
protected:
    void SetUp() override;
    const QString &DbPath() const { return FDbPath; }

private:
    QString FDbPath;
};
