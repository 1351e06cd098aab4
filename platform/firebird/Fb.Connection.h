#pragma once
// One Firebird attachment over the OO API: embedded for a plain path, a server for "host[/port]:path".
// At most one explicit transaction at a time; outside it every statement runs in a transaction of
// its own that commits when the statement is done (a select once all rows are fetched). A select's
// own transaction is read-only, unless its plan runs a selectable procedure, which may write
// between the rows it hands out: that one is read-write from the start. A select that writes all
// the same (through a function) runs again read-write when it fails before giving a row.
// Transactions are read committed with record versions and wait on locks up to LockTimeout seconds.
// Not for use by two threads at once; two connections to one file in one process are fine.
#include "Fb.Params.h"
#include "Fb.Result.h"
#include <QString>
#include <QStringList>
#include <memory>

namespace Fb {

struct TFbConnectOptions {
    QString Database;      // file path or alias
    QString UserName;
    QString Password;
    QString Server;        // empty: a plain path (embedded unless the path carries its own host)
    int Port = 0;          // 0: the server's default
    QString Protocol;      // "TCPIP" or empty
    bool Embedded = false;
    QString CharacterSet;  // empty means WIN1252; "UTF8" is the only other codec
    bool OpenOrCreate = false;  // create a missing file (dialect 3, default character set WIN1252)
    bool OnlyAtItsName = false; // a local file: never opened or made through a link at its name, and the
                                // file the engine opened is the one at the name (else EFbError)
    QString VendorLib;     // client library file: used when it exists (Open raises EFbError when it does not
                           // load), else the system's libfbclient
    QString VendorHome;    // folder of VendorLib when that is relative
    int LockTimeout = 10;  // seconds

    // From "Name=Value" lines (names case-insensitive): Database, User_Name, Password, Server,
    // Port, Protocol, Embedded, CharacterSet, OpenMode ("OpenOrCreate" creates), LockTimeout,
    // VendorLib, VendorHome. Other lines (DriverID, GUIDEndian, ...) are ignored.
    static TFbConnectOptions FromParams(const QStringList &lines);
    // What the client library is given: "path", "host:path" or "host/port:path".
    QString ConnectionString() const;
};

class TFbConnection;
class TFbStatement;

namespace Detail {  // the implementation's own state, defined in Fb.Connection.cpp only
struct TConnectionImpl;
struct TStatementImpl;
struct TCursorImpl;
struct TProbeRunImpl;
TConnectionImpl &ImplOf(const TFbConnection &conn);
TStatementImpl &ImplOf(const TFbStatement &stmt);
}  // namespace Detail

// How ExecuteArray runs its rows: one execution of the prepared statement per row, or the rows of
// an INSERT/UPDATE/DELETE packed by the dozen into EXECUTE BLOCK statements (a failing block, or one
// whose text cannot be prepared, is run again row by row to name the failing row). Other statements
// always go row by row. Auto, the default, packs rows through a server, where each execution is a
// round trip, and runs them one by one on an embedded file, where that is as fast.
// Row by row through a server the total is taken from the attachment's change counters once before
// and once after the rows, so it includes rows that triggers write.
enum class TFbArrayMode { PerRow, Block, Auto };

class TFbConnection {
public:
    explicit TFbConnection(TFbConnectOptions options = {});
    ~TFbConnection();  // rolls back an open transaction and detaches
    TFbConnection(const TFbConnection &) = delete;
    TFbConnection &operator=(const TFbConnection &) = delete;

    const TFbConnectOptions &Options() const;
    void SetOptions(const TFbConnectOptions &options);  // takes effect at the next Open
    QString ClientLibrary() const;  // the library file in use ("" for the system's)

    void Open();   // EFbError on failure; nothing when already open
    void Close();  // rolls back an open transaction first
    bool Connected() const;

    void StartTransaction();  // EFbError when one is open; opens the connection when closed
    void Commit();
    void Rollback();
    bool InTransaction() const;

    // Runs a text as written, without parameter markers; rows affected. Opens when needed.
    int64_t ExecSQL(const QString &sql);
    // Runs a text with named parameters; rows of a select or RETURNING go to *rows when given.
    // Returns the rows affected (0 for a select).
    int64_t Execute(const QString &sql, const TFbParams &params = {}, TFbResult *rows = nullptr);
    // A select: all rows, held at once (TFbCursor reads them one by one).
    TFbResult OpenQuery(const QString &sql, const TFbParams &params = {});
    // One execution per parameter row (params.ArraySize() rows, at least one) in one transaction:
    // the open one, or one of its own that commits at the end and rolls back on failure. A failing
    // row (a database error, or a value that cannot be converted) raises EFbError with RowIndex()
    // set; a failing commit has RowIndex() -1. Returns the total rows affected. `rows`, when given,
    // gets what every parameter row returns (RETURNING, or a select's rows), in row order.
    int64_t ExecuteArray(const QString &sql, const TFbParams &params, TFbResult *rows = nullptr);

    TFbArrayMode ArrayMode() const;  // as set (Auto unless set)
    void SetArrayMode(TFbArrayMode mode);
    TFbArrayMode ArrayModeInUse() const;  // PerRow or Block: what Auto means for this attachment once open

private:
    friend Detail::TConnectionImpl &Detail::ImplOf(const TFbConnection &);
    std::unique_ptr<Detail::TConnectionImpl> FImpl;
};

// A statement prepared once and run many times on one connection, which must outlive it. It
// prepares again by itself after the connection was closed and opened again.
class TFbStatement {
public:
    // namedParams false sends the text as written (no parameter scanning).
    TFbStatement(TFbConnection &conn, const QString &sql, bool namedParams = true);
    ~TFbStatement();
    TFbStatement(const TFbStatement &) = delete;
    TFbStatement &operator=(const TFbStatement &) = delete;

    const QString &SQL() const;
    TFbConnection &Connection() const;
    const QStringList &ParamNames() const;  // one entry per marker, in order
    void Prepare();                         // done by the first Execute when not called
    bool ReturnsRows() const;               // a select, or RETURNING (after Prepare)

    // Binds row `row` of the parameters and runs once; see TFbConnection::Execute.
    int64_t Execute(const TFbParams &params, TFbResult *rows = nullptr, int row = 0);
    int64_t ExecuteArray(const TFbParams &params, TFbResult *rows = nullptr);

private:
    friend Detail::TStatementImpl &Detail::ImplOf(const TFbStatement &);
    std::unique_ptr<Detail::TStatementImpl> FImpl;
};

// A run of many small selects on one connection, such as the catalogue probes of a schema updater
// ("is there a table, column, index, trigger ... of this name?"): one read-only read-committed
// transaction for the whole run instead of one per probe, and each text prepared once and kept,
// by its text, until the run ends. Each probe sees what was committed before it (read committed),
// so the updater can probe, change the schema in its own transaction, commit, and probe again.
//
//     TFbProbeRun run(conn);
//     TFbParams p;
//     p.Add("NOME").SetAsString("CLIENTES");
//     if (!run.Exists("SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = :NOME", p)) ...
//
// Texts are kept prepared: a prepared statement holds the tables it reads against DROP/ALTER, so
// let the run go before changing tables its probes read (catalogue tables are never in the way).
// The connection may close and open again while the run lives (the run starts afresh); once the
// connection is gone the run's calls raise.
class TFbProbeRun {
public:
    explicit TFbProbeRun(TFbConnection &conn);  // opens the connection when closed
    ~TFbProbeRun();                             // ends the run's transaction, frees its statements
    TFbProbeRun(const TFbProbeRun &) = delete;
    TFbProbeRun &operator=(const TFbProbeRun &) = delete;

    TFbResult Query(const QString &sql, const TFbParams &params = {});  // every row; EFbError on failure
    bool Exists(const QString &sql, const TFbParams &params = {});      // at least one row (reads one)
    int PreparedCount() const;                                          // distinct texts so far

private:
    std::unique_ptr<Detail::TProbeRunImpl> FImpl;
};

// A select read one row at a time, so that no more than one row of the result is held. It runs in
// the connection's open transaction, or in one of its own that commits once the last row is read
// (or when the cursor goes); that one is read-only for a select that runs no procedure, as above,
// unless `readWrite`. A select that writes after rows were given fails (IsReadOnlyViolation): the
// caller may drop those rows and open it again with `readWrite`. The connection must stay open
// while the cursor lives. A statement without a cursor (RETURNING) gives its one row.
class TFbCursor {
public:
    // EFbError on failure
    TFbCursor(TFbConnection &conn, const QString &sql, const TFbParams &params = {}, bool readWrite = false);
    ~TFbCursor();
    TFbCursor(const TFbCursor &) = delete;
    TFbCursor &operator=(const TFbCursor &) = delete;

    const std::vector<TFbColumn> &Columns() const;
    // The next row into `row` (its cells replaced); false once there are no more rows.
    bool Next(TFbRow &row);

private:
    std::unique_ptr<Detail::TCursorImpl> FImpl;
};

}  // namespace Fb
