/*
 * Runs the engine's operations over a single Firebird connection, either built from the
 * configuration or injected by the caller. The constructor writes the configuration as
 * "Name=Value" lines, derives the connect options from them and creates the connection; Connect
 * and StartTx are the places that call Open on it. Statements reach it through Require, and those
 * that return rows pass through RunWithResult, which moves them into a new data set. With an
 * injected connection, StartTx and RollbackTx leave the transaction to the connection's owner.
 */
#include "Infra.DBEngine.FireDAC.h"

#include "Fb.Connection.h"
#include "Fb.Error.h"
#include "Infra.DBDriver.Register.h"
#include "Infra.DBEngine.Error.h"
#include "Ds.Firebird.h"
#include <QFile>
#include <atomic>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Shared by the whole process, and atomic so that one thread may set it while another builds an
// engine. An engine copies it into its options when constructed, so a later change reaches only
// engines built afterwards.
std::atomic<int> GLockTimeout{10};

struct TDriverSettings {
    QString DriverId;
    QString OpenMode;
    QString GuidEndian;
    QString Protocol;
};

// An empty OpenMode, GuidEndian or Protocol makes the constructor leave that line out. SQLite, for
// example, yields DriverID=SQLite and OpenMode=CreateUTF8 whatever build says, with no Protocol or
// GUIDEndian line.
TDriverSettings SettingsOf(TDBDriver driver, bool build)
{
    const QString openMode = build ? QStringLiteral("OpenOrCreate") : QStringLiteral("Open");
    switch (driver) {
    case TDBDriver::Firebird: return {QStringLiteral("FB"), openMode, QStringLiteral("Big"), QStringLiteral("TCPIP")};
    case TDBDriver::FirebirdEmbedded: return {QStringLiteral("FB"), openMode, QStringLiteral("Big"), {}};
    case TDBDriver::Interbase: return {QStringLiteral("IB"), openMode, {}, QStringLiteral("TCPIP")};
    case TDBDriver::SQLite: return {QStringLiteral("SQLite"), QStringLiteral("CreateUTF8"), {}, {}};
    case TDBDriver::Oracle: return {QStringLiteral("Ora"), {}, {}, {}};
    case TDBDriver::PostgreSQL: return {QStringLiteral("PG"), {}, {}, {}};
    default: return {DBDriverToString(driver), {}, {}, {}};
    }
}

// Rows of a text run as written: a new data set when the statement returns rows.
int64_t RunWithResult(Fb::TFbConnection &conn, const QString &sql, std::unique_ptr<TDataSet> &out)
{
    // Cleared before the statement runs, so that a failure cannot leave the caller holding rows of
    // an earlier query.
    out.reset();
    Fb::TFbStatement st(conn, sql, false);
    Fb::TFbResult rows;
    const int64_t affected = st.Execute(Fb::TFbParams(), &rows);
    // The test is on columns, not rows: a SELECT that finds nothing still gives an empty data set,
    // while a statement without a result set leaves out null.
    if (!rows.Columns.empty()) {
        out = std::make_unique<TDataSet>();
        TDataSetFb::Load(*out, std::move(rows));
    }
    return affected;
}

}  // namespace

int TDbEngineFireDAC::LockTimeout() { return GLockTimeout; }
void TDbEngineFireDAC::SetLockTimeout(int seconds) { GLockTimeout = seconds; }

TDbEngineFireDAC::TDbEngineFireDAC(IDbEngineConfigPtr ADbConfig, const QString &ASuffixDBName)
    : TDbEngineAbstract(std::move(ADbConfig), ASuffixDBName)
{
    // Without a configuration the engine stays without a connection, and Require throws until
    // InjectConnection supplies one.
    if (!FDbEngineConfig) return;
    IDbEngineConfig &cfg = *FDbEngineConfig;
    const TDriverSettings s = SettingsOf(FDbDriver, cfg.BuildDatabase());
    FDriverName = s.DriverId;

    FParams << QStringLiteral("Database=") + FDBName;
    FParams << QStringLiteral("User_Name=") + cfg.User();
    if (!s.Protocol.isEmpty()) FParams << QStringLiteral("Protocol=") + s.Protocol;
    if (FDbDriver == TDBDriver::FirebirdEmbedded) {
        FParams << QStringLiteral("Embedded=True");
    } else {
        FParams << QStringLiteral("Password=") + cfg.Password();
        FParams << QStringLiteral("Port=") + QString::number(cfg.Port());
        FParams << QStringLiteral("Server=") + cfg.Host();
    }
    FParams << QStringLiteral("CharacterSet=") + cfg.CharSet();
    FParams << QStringLiteral("DriverID=") + s.DriverId;
    if (!s.OpenMode.isEmpty()) FParams << QStringLiteral("OpenMode=") + s.OpenMode;
    if (!s.GuidEndian.isEmpty()) FParams << QStringLiteral("GUIDEndian=") + s.GuidEndian;

    const QString vendorLib = cfg.VendorLib(), vendorHome = cfg.VendorHome();
    if (!vendorLib.isEmpty() || !vendorHome.isEmpty()) {
        TFDPhysFBDriverLink link;
        link.Embedded = FDbDriver == TDBDriver::FirebirdEmbedded;
        if (!vendorLib.isEmpty()) {
            link.VendorHome.clear();
            link.VendorLib = vendorLib;
        }
        if (!vendorHome.isEmpty()) link.VendorHome = vendorHome;
        FFDPhysFBDriverLink = link;
    }

    // The lines must be complete by now, since anything added to FParams later would not reach
    // these options. Library paths and lock timeout have no line of their own and are set
    // directly.
    Fb::TFbConnectOptions options = Fb::TFbConnectOptions::FromParams(FParams);
    if (FFDPhysFBDriverLink) {
        options.VendorLib = FFDPhysFBDriverLink->VendorLib;
        options.VendorHome = FFDPhysFBDriverLink->VendorHome;
    }
    options.LockTimeout = GLockTimeout;
    // The local file lies in the program's folder, which other users of the computer may share.
    options.OnlyAtItsName = FDbDriver == TDBDriver::FirebirdEmbedded;
    FOwnConnection = std::make_unique<Fb::TFbConnection>(options);
    FConnectionComponent = FOwnConnection.get();
}

TDbEngineFireDAC::~TDbEngineFireDAC()
{
    // Rollback can throw, and an exception that leaves a destructor ends the program, hence the
    // catch-all. An injected connection belongs to the caller and is not touched.
    if (!FInjectedConnection && FOwnConnection) {
        try {
            if (FOwnConnection->Connected()) FOwnConnection->Rollback();
        } catch (...) {
            // the connection's own destructor closes it in any case
        }
        FOwnConnection.reset();
    }
}

TConnectionComponent *TDbEngineFireDAC::ConnectionComponent() { return FConnectionComponent; }

namespace {
// Turns a null connection into an exception before it is dereferenced. IsConnected and
// InTransaction do not use it, because for them no connection simply means false.
Fb::TFbConnection &Require(Fb::TFbConnection *c)
{
    if (!c) throw Exception(QStringLiteral("The engine has no connection"));
    return *c;
}
}  // namespace

namespace {

// A local file that this user may not open because it is another user's of this computer (two
// sellers on one program folder): EDBEngineException that says so and whose; nothing otherwise.
void RecusarArquivoDeOutroUsuario(const QString &aArquivo)
{
    const QByteArray caminho = QFile::encodeName(aArquivo);
    struct stat st {};
    // When the file cannot be examined or is this user's own, ownership does not explain the
    // failure, and returning lets Connect rethrow the original error.
    if (::stat(caminho.constData(), &st) != 0 || st.st_uid == ::geteuid()) return;
    if (::access(caminho.constData(), R_OK | W_OK) == 0) return;
    // The result is null for a user id without an account entry, and then the number itself is
    // shown. The name is copied at once because getpwuid reuses its buffer.
    const passwd *dono = ::getpwuid(st.st_uid);
    const QString nome = dono ? QString::fromLocal8Bit(dono->pw_name) : QStringLiteral("uid %1").arg(st.st_uid);
    throw EDBEngineException(
        0, QStringLiteral("O banco de dados local %1 pertence a outro usuário deste computador (%2) e não pode ser aberto por este usuário.")
               .arg(aArquivo, nome));
}

}  // namespace

void TDbEngineFireDAC::Connect()
{
    Fb::TFbConnection &c = Require(FConnectionComponent);
    try {
        c.Open();
    } catch (const Fb::EFbError &) {
        // If the helper throws, its clearer message replaces the Firebird error; if it returns,
        // the bare throw passes on the original exception unchanged.
        if (FDbDriver == TDBDriver::FirebirdEmbedded) RecusarArquivoDeOutroUsuario(c.Options().Database);
        throw;
    }
}
void TDbEngineFireDAC::Disconnect() { Require(FConnectionComponent).Close(); }
bool TDbEngineFireDAC::IsConnected() { return FConnectionComponent && FConnectionComponent->Connected(); }
bool TDbEngineFireDAC::InTransaction() { return FConnectionComponent && FConnectionComponent->InTransaction(); }

int TDbEngineFireDAC::ExecSQL(const QString &ASQL)
{
    FRowsAffected = static_cast<int>(Require(FConnectionComponent).ExecSQL(ASQL));
    return FRowsAffected;
}

int TDbEngineFireDAC::ExceSQL(const QString &ASQL, std::unique_ptr<TDataSet> &AResultDataSet)
{
    FRowsAffected = static_cast<int>(RunWithResult(Require(FConnectionComponent), ASQL, AResultDataSet));
    return FRowsAffected;
}

int TDbEngineFireDAC::OpenSQL(const QString &ASQL, std::unique_ptr<TDataSet> &AResultDataSet)
{
    // FRowsAffected is left alone, so RowsAffected() still reports the last ExecSQL or ExceSQL. A
    // result of 0 covers both an empty result and a statement without one.
    RunWithResult(Require(FConnectionComponent), ASQL, AResultDataSet);
    return AResultDataSet ? AResultDataSet->RecordCount() : 0;
}

int TDbEngineFireDAC::OpenSQL(const QString &ASQL, std::unique_ptr<TDataSet> &AResultDataSet, int APage,
                              int ARowsPerPage)
{
    // The generator takes a list of lines and rewrites it in place. Text with bare line feeds
    // stays a single entry, which does no harm because the lines are joined again.
    QStringList sql = ASQL.split(QStringLiteral("\r\n"));
    TDBDriverRegister::GetDMLGeneratorCommand(FDbDriver)->GenerateSQLPaginating(APage, ARowsPerPage, sql);
    return OpenSQL(sql.join(QStringLiteral("\r\n")), AResultDataSet);
}

void TDbEngineFireDAC::StartTx()
{
    Fb::TFbConnection &c = Require(FConnectionComponent);
    // Transactions do not nest here, which is why TTransactionGuard asks InTransaction first and
    // joins an open one.
    if (c.InTransaction())
        throw EStartTransactionException(
            QStringLiteral("Necessário commit ou rollback da transação anterior para iniciar uma nova transação."));
    // A transaction needs an open attachment, so this step comes first and callers may start one
    // without calling Connect.
    if (!c.Connected()) c.Open();
    if (!FInjectedConnection) c.StartTransaction();
}

void TDbEngineFireDAC::CommitTX() { Require(FConnectionComponent).Commit(); }

void TDbEngineFireDAC::RollbackTx()
{
    if (FInjectedConnection) return;
    Require(FConnectionComponent).Rollback();
}

void TDbEngineFireDAC::InjectConnection(TConnectionComponent *AConn, void *)
{
    if (!AConn)
        throw Exception(QStringLiteral("Invalid connection component instance for FireDAC. Infra.DBEngine.FireDAC"));
    // The engine's own connection is destroyed here. From now on the engine only borrows AConn,
    // which must outlive its use, while FParams and FDriverName keep describing the configuration.
    FOwnConnection.reset();
    FInjectedConnection = true;
    FConnectionComponent = AConn;
}
