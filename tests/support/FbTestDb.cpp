/*
 * Creates, copies, changes and queries Firebird databases for tests, and finds the server they may
 * use. Connections take their parameters from one builder, and client library errors leave as
 * std::runtime_error with the library's text. A connection string with a colon goes to a server; a
 * plain path gets a copy of an empty database that the process makes on first need. SQL and column
 * text cross as CP1252 bytes, matching the WIN1252 connection character set. Server details come
 * from a key=value state file named by the environment.
 */
#include "FbTestDb.h"
#include "ProcessoDeTeste.h"

#include "Rtl.Cp1252.h"

#include <firebird/Interface.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>
#include <stdexcept>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <string>

using namespace Firebird;

namespace {

IMaster *Master() { return fb_get_master_interface(); }

// Flattens a status into text. Text longer than the buffer is cut to fit it.
std::string StatusText(IStatus *st)
{
    char buf[2048];
    Master()->getUtilInterface()->formatStatus(buf, sizeof buf, st);
    return buf;
}

// Calls given `st` throw FbException when the library reports an error, which is why the code here
// checks no status after a call. The destructor disposes of the status on each way out.
struct Status {
    ThrowStatusWrapper st{Master()->getStatus()};
    ~Status() { st.dispose(); }
};

// The caller owns the returned block and must dispose of it. An empty password is left out
// altogether, as for embedded files. Dialect and database character set are given just for a
// creation, being properties of the new file.
IXpbBuilder *Dpb(ThrowStatusWrapper *st, const QString &password, bool create, bool asyncWrites = false)
{
    IXpbBuilder *dpb = Master()->getUtilInterface()->getXpbBuilder(st, IXpbBuilder::DPB, nullptr, 0);
    dpb->insertString(st, isc_dpb_user_name, "SYSDBA");
    if (!password.isEmpty())
        dpb->insertString(st, isc_dpb_password, password.toUtf8().constData());
    dpb->insertString(st, isc_dpb_lc_ctype, "WIN1252");
    if (create) {
        dpb->insertInt(st, isc_dpb_sql_dialect, 3);
        dpb->insertString(st, isc_dpb_set_db_charset, "WIN1252");
    }
    // Test files need no flush to disk on every commit; schema runs commit per statement.
    if (create || asyncWrites)
        dpb->insertInt(st, isc_dpb_force_write, 0);
    return dpb;
}

// Runs `f` between an attach and a detach, so an attachment lasts for one call. `f` gets the
// throwing status and must not detach or keep the attachment.
template <class F>
void WithAttachment(const QString &conn, const QString &password, F &&f, bool asyncWrites = false)
{
    Status s;
    IXpbBuilder *dpb = nullptr;
    IAttachment *att = nullptr;
    IProvider *prov = Master()->getDispatcher();
    try {
        dpb = Dpb(&s.st, password, false, asyncWrites);
        att = prov->attachDatabase(&s.st, conn.toUtf8().constData(), dpb->getBufferLength(&s.st),
                                   dpb->getBuffer(&s.st));
        f(&s.st, att);
        att->detach(&s.st);
        // A detach that succeeded has already given up the handle; clearing it keeps the catch
        // block from releasing it a second time should anything later throw.
        att = nullptr;
    } catch (const FbException &e) {
        // The text is copied out before the handles go. `att` is still null when the attach itself
        // failed, and `dpb` when building the block failed, hence the two tests.
        const std::string text = StatusText(e.getStatus());
        if (att) att->release();
        if (dpb) dpb->dispose();
        prov->release();
        throw std::runtime_error(text);
    }
    if (dpb) dpb->dispose();
    prov->release();
}

void Create(const QString &conn, const QString &password)
{
    Status s;
    IProvider *prov = Master()->getDispatcher();
    IXpbBuilder *dpb = nullptr;
    try {
        dpb = Dpb(&s.st, password, true);
        IAttachment *att = prov->createDatabase(&s.st, conn.toUtf8().constData(),
                                                dpb->getBufferLength(&s.st), dpb->getBuffer(&s.st));
        // Detaching at once leaves a closed file behind, which CopyDatabase needs of its source.
        att->detach(&s.st);
    } catch (const FbException &e) {
        const std::string text = StatusText(e.getStatus());
        if (dpb) dpb->dispose();
        prov->release();
        throw std::runtime_error("create " + conn.toStdString() + ": " + text);
    }
    dpb->dispose();
    prov->release();
}

}  // namespace

namespace TestFb {

// The colon alone decides: "localhost/3050:/x/a.fdb" is created on the server, "/x/a.fdb" is a
// copy. `password` has no part in the second case. Both ways throw when the database cannot be
// made.
void CreateDatabase(const QString &conn, const QString &password)
{
    if (conn.contains(QLatin1Char(':'))) {
        Create(conn, password);
        return;
    }
    // An embedded file is a copy of one empty database made once per process: a closed database
    // is a plain file, and a copy costs far less than a creation.
    static std::mutex lock;
    static QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/tv-fbempty-XXXXXX"));
    static QString empty;
    {
        std::lock_guard<std::mutex> g(lock);
        if (empty.isEmpty()) {
            if (!folder.isValid()) throw std::runtime_error("cannot make a folder for the empty database");
            // Gone with the program however it ends.
            if (!TesteProcessos::PastaDoPrograma(QFile::encodeName(folder.path())))
                throw std::runtime_error("no watcher to remove the empty database's folder should the program be cut");
            Create(folder.filePath(QStringLiteral("empty.fdb")), {});
            // Set only after Create returned, so a call that threw leaves it empty and the next
            // call tries again.
            empty = folder.filePath(QStringLiteral("empty.fdb"));
        }
    }
    // The copy needs no lock: once set, the path does not change, and the source file stays
    // closed.
    CopyDatabase(empty, conn);
}

void CopyDatabase(const QString &from, const QString &to)
{
    if (QFileInfo::exists(to)) throw std::runtime_error("create " + to.toStdString() + ": the file exists");
    if (!QFile::copy(from, to)) throw std::runtime_error("cannot copy " + from.toStdString() + " to " + to.toStdString());
}

void AsyncWrites(const QString &conn, const QString &password)
{
    // The attach does the work: its parameter block carries force_write 0, which Firebird stores
    // in the database itself, so the setting outlasts this attachment and the callback has nothing
    // to do.
    WithAttachment(conn, password, [](ThrowStatusWrapper *, IAttachment *) {}, true);
}

void Exec(const QString &conn, const std::vector<QString> &sql, const QString &password)
{
    WithAttachment(conn, password, [&](ThrowStatusWrapper *st, IAttachment *att) {
        for (const QString &stmt : sql) {
            // One transaction for each statement lets a later one use a table that an earlier one
            // created. When one fails, those before it stay committed and those after it do not
            // run.
            ITransaction *tra = att->startTransaction(st, 0, nullptr);
            att->execute(st, tra, 0, Rtl::ToCp1252(stmt).constData(), 3, nullptr, nullptr, nullptr, nullptr);
            tra->commit(st);
        }
    });
}

std::vector<QString> QueryColumn(const QString &conn, const QString &sql, const QString &password)
{
    std::vector<QString> out;
    WithAttachment(conn, password, [&](ThrowStatusWrapper *st, IAttachment *att) {
        ITransaction *tra = att->startTransaction(st, 0, nullptr);
        IStatement *stmt = att->prepare(st, tra, 0, Rtl::ToCp1252(sql).constData(), 3, IStatement::PREPARE_PREFETCH_METADATA);
        IMessageMetadata *meta = stmt->getOutputMetadata(st);
        // Ask for the first column as text.
        IMetadataBuilder *b = meta->getBuilder(st);
        // The engine converts the column to VARCHAR whatever its own type, so the fetch loop reads
        // one layout for numbers, dates and text alike.
        b->setType(st, 0, SQL_VARYING);
        b->setLength(st, 0, 32000);
        b->setCharSet(st, 0, 0);
        IMessageMetadata *outMeta = b->getMetadata(st);
        b->release();
        IResultSet *rs = stmt->openCursor(st, tra, nullptr, nullptr, outMeta, 0);
        std::vector<unsigned char> buf(outMeta->getMessageLength(st));
        // Offsets and buffer size must come from the rebuilt metadata, not from `meta`: changing
        // the first column's type moves what lies in the row.
        const unsigned off = outMeta->getOffset(st, 0), nullOff = outMeta->getNullOffset(st, 0);
        while (rs->fetchNext(st, buf.data()) == IStatus::RESULT_OK) {
            if (*reinterpret_cast<short *>(&buf[nullOff]))
                out.push_back(QStringLiteral("<null>"));
            else {
                // A VARYING value is a two-byte length, then the bytes without a terminator. For
                // "abc", `len` is 3 and the text starts at `off + 2`. A length of 0 gives an empty
                // string, distinct from "<null>".
                const auto len = *reinterpret_cast<unsigned short *>(&buf[off]);
                out.push_back(Rtl::FromCp1252(reinterpret_cast<char *>(&buf[off + 2]), len));
            }
        }
        rs->close(st);
        outMeta->release();
        meta->release();
        stmt->free(st);
        tra->commit(st);
    });
    return out;
}

QString ServerInfo::Connection(const QString &path) const
{
    // The colon sends this string down CreateDatabase's server branch.
    return QStringLiteral("localhost/%1:%2").arg(Port).arg(path);
}

bool ReadServerState(const QString &file, ServerInfo &info, int *pid)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    QTextStream in(&f);
    while (!in.atEnd()) {
        const QString line = in.readLine();
        // The line splits at the first '=', so a value may hold more of them: "password=a=b" gives
        // the value "a=b".
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0) continue;
        const QString key = line.left(eq), value = line.mid(eq + 1);
        if (key == QLatin1String("port")) info.Port = value.toInt();
        else if (key == QLatin1String("password")) info.Password = value;
        else if (key == QLatin1String("root")) info.Root = value;
        else if (key == QLatin1String("pid") && pid) *pid = value.toInt();
    }
    return true;
}

std::optional<ServerInfo> RunningServer()
{
    const char *state = getenv("TV_FB_SERVER_STATE");
    if (!state)
        return std::nullopt;
    ServerInfo info;
    // Port 0 is ServerInfo's default, so a state file without a usable port counts as no server.
    if (!ReadServerState(QString::fromUtf8(state), info) || info.Port == 0)
        return std::nullopt;
    return info;
}

QString ShortDataFolder(const ServerInfo &server)
{
    // Both statics are set up by the first call, so its `server` alone decides the owner; later
    // calls return the same folder.
    static QTemporaryDir pasta(QStringLiteral("/var/tmp/tv-erp-XXXXXX"));
    // Made the test's alone; as root, whose server runs as the owner of its root, given to that one.
    // Gone with the program however it ends.
    static const bool pronta = pasta.isValid() && TesteProcessos::PastaDoPrograma(QFile::encodeName(pasta.path())) && [&] {
        struct stat st {};
        // Without root there is no owner to change and the test passes at once.
        return ::geteuid() != 0 || (::stat(QFile::encodeName(server.Root).constData(), &st) == 0 &&
                                    ::chown(QFile::encodeName(pasta.path()).constData(), st.st_uid, st.st_gid) == 0);
    }();
    return pronta ? pasta.path() : QString();
}

}  // namespace TestFb

void FbDatabaseTest::SetUp()
{
    TempDirTest::SetUp();
    // A path without a colon takes the copying branch, so only the first test of a process pays
    // for a creation.
    FDbPath = TempFile(QStringLiteral("test.fdb"));
    TestFb::CreateDatabase(FDbPath);
}
