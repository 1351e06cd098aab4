#include "Fb.Connection.h"

#include "Fb.Error.h"
#include "Fb.SqlScanner.h"
#include "Fb.TestHooks.h"
#include "Os.Descritores.h"
#include "Os.Entradas.h"
#include "Rtl.Cp1252.h"
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <firebird/Interface.h>
#include <dlfcn.h>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <set>
#include <mutex>
#include <utility>

using namespace Firebird;

namespace Fb {

namespace {
thread_local bool GFailMetadataRead = false;
}  // namespace

void TestHooks::FailNextMetadataRead() { GFailMetadataRead = true; }

namespace {

// The client library: the system's, or one loaded from the configured file.
struct TClient {
    IMaster *Master = nullptr;
    ISC_LONG (*Interpret)(ISC_SCHAR *, unsigned, const ISC_STATUS **) = nullptr;
    QString Library;
};

const TClient &SystemClient()
{
    static const TClient client{fb_get_master_interface(), &fb_interpret, {}};
    return client;
}

QString ClientPath(const TFbConnectOptions &o)
{
    QString lib = o.VendorLib;
    lib.replace(QLatin1Char('\\'), QLatin1Char('/'));
    QString home = o.VendorHome;
    home.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (lib.isEmpty()) {
        if (home.isEmpty()) return {};
        lib = QStringLiteral("libfbclient.so");
    }
    if (QFileInfo(lib).isRelative() && !home.isEmpty()) lib = QDir(home).filePath(lib);
    return lib;
}

// The configured client library when its file exists (one that does not load raises), else the
// system's.
const TClient &ClientFor(const TFbConnectOptions &o)
{
    const QString path = ClientPath(o);
    if (path.isEmpty() || !QFileInfo(path).isFile()) return SystemClient();  // a missing file is not fatal
    static std::mutex lock;
    static std::map<QString, TClient> loaded;
    std::lock_guard guard(lock);
    auto it = loaded.find(path);
    if (it != loaded.end()) return it->second;
    auto fail = [&](const QString &why) {
        return EFbError(QStringLiteral("Cannot load the Firebird client library \"%1\": %2").arg(path, why), {});
    };
    void *h = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!h) throw fail(QString::fromLocal8Bit(dlerror()));
    auto master = reinterpret_cast<IMaster *(*)()>(dlsym(h, "fb_get_master_interface"));
    auto interpret = reinterpret_cast<decltype(TClient::Interpret)>(dlsym(h, "fb_interpret"));
    if (!master || !interpret) {
        dlclose(h);
        throw fail(QStringLiteral("it is not a Firebird client library"));
    }
    return loaded.emplace(path, TClient{master(), interpret, path}).first->second;
}

// Owns one reference of an OO API object until Take() hands it on.
template <class T>
class TRef {
public:
    explicit TRef(T *p = nullptr) : FPtr(p) {}
    ~TRef() { Reset(); }
    TRef(const TRef &) = delete;
    TRef &operator=(const TRef &) = delete;
    T *operator->() const { return FPtr; }
    T *Get() const { return FPtr; }
    void Reset(T *p = nullptr)
    {
        if (FPtr) FPtr->release();
        FPtr = p;
    }
    T *Take() { return std::exchange(FPtr, nullptr); }

private:
    T *FPtr;
};

struct TStatus {
    explicit TStatus(IMaster *m) : Raw(m->getStatus()), W(Raw) {}
    ~TStatus() { Raw->dispose(); }
    TStatus(const TStatus &) = delete;
    TStatus &operator=(const TStatus &) = delete;
    IStatus *Raw;
    ThrowStatusWrapper W;
};

int BytesPerChar(unsigned charset)
{
    switch (charset & 0xFF) {
    case 4: return 4;  // UTF8
    case 3: return 3;  // UNICODE_FSS
    default: return 1;
    }
}

constexpr unsigned kOctets = 1;
constexpr int kIoOpenError = 335544734;

// The system's error code that an I/O error carries; 0 when it carries none.
int SystemError(const IStatus *st)
{
    const ISC_STATUS *p = st->getErrors();
    while (p && *p != isc_arg_end) {
        if (*p == isc_arg_unix) return int(p[1]);
        p += *p == isc_arg_cstring ? 3 : 2;
    }
    return 0;
}

bool IsTrue(const QString &v)
{
    const QString t = v.trimmed();
    return t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || t == QLatin1String("1") ||
           t.compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0;
}

// A file with a link at its name: whoever may write the folder (another user of a shared program
// folder) could lead it to a file of this user's, or make one wherever the link points.
EFbError LinkAtTheName(const QString &path)
{
    return EFbError(QStringLiteral("The local file \"%1\" is a link to another file: it is opened and made only at its own name").arg(path),
                    {});
}

// A local file is made under a name of its own beside it, ".<name>.criando-<random>", and given its
// name only once whole.
QString PrefixoCriacao(const QString &nome) { return QLatin1Char('.') + nome + QStringLiteral(".criando-"); }

// What a creation cut off (a power loss, a kill) left beside the file: this user's own plain files
// of that kind that no engine holds (the engine locks the file it makes). They never held anything
// but the engine's empty database.
void RemoverCriacoesCortadas(const QString &pasta, const QString &nome)
{
    const QByteArray dirNome = QFile::encodeName(pasta);
    const QByteArray prefixo = QFile::encodeName(PrefixoCriacao(nome));
    DIR *dir = ::opendir(dirNome.constData());
    if (!dir) return;
    while (const dirent *e = ::readdir(dir)) {
        if (std::strncmp(e->d_name, prefixo.constData(), size_t(prefixo.size())) != 0) continue;
        const int fd = ::openat(::dirfd(dir), e->d_name, O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat aberto {}, noNome {};
        if (::fstat(fd, &aberto) == 0 && S_ISREG(aberto.st_mode) && aberto.st_uid == ::geteuid() && aberto.st_nlink == 1 &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstatat(::dirfd(dir), e->d_name, &noNome, AT_SYMLINK_NOFOLLOW) == 0 &&
            noNome.st_dev == aberto.st_dev && noNome.st_ino == aberto.st_ino)
            ::unlinkat(::dirfd(dir), e->d_name, 0);
        ::close(fd);
    }
    ::closedir(dir);
}

// The engine's error about the name it was given, told of the name the file is made for.
EFbError ComONome(const EFbError &e, const QString &de, const QString &para)
{
    std::vector<TFbErrorItem> itens = e.Items();
    for (TFbErrorItem &i : itens) {
        i.Message.replace(de, para);
        i.ObjName.replace(de, para);
    }
    EFbError r(QString(e.Message()).replace(de, para), std::move(itens), e.SqlCode());
    r.SetSQL(e.SQL());
    return r;
}

// Whatever the system wrote of the file reaches the disk before the file has its name.
bool Sincronizar(const QByteArray &caminho, int modo)
{
    const int fd = ::open(caminho.constData(), modo | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
TFbConnectOptions TFbConnectOptions::FromParams(const QStringList &lines)
{
    TFbConnectOptions o;
    for (const QString &line : lines) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0) continue;
        const QString name = line.left(eq).trimmed().toLower();
        const QString value = line.mid(eq + 1);
        if (name == QLatin1String("database")) o.Database = value;
        else if (name == QLatin1String("user_name")) o.UserName = value;
        else if (name == QLatin1String("password")) o.Password = value;
        else if (name == QLatin1String("server")) o.Server = value.trimmed();
        else if (name == QLatin1String("port")) o.Port = value.trimmed().toInt();
        else if (name == QLatin1String("protocol")) o.Protocol = value.trimmed();
        else if (name == QLatin1String("embedded")) o.Embedded = IsTrue(value);
        else if (name == QLatin1String("characterset")) o.CharacterSet = value.trimmed();
        else if (name == QLatin1String("openmode"))
            o.OpenOrCreate = value.trimmed().compare(QLatin1String("OpenOrCreate"), Qt::CaseInsensitive) == 0;
        else if (name == QLatin1String("locktimeout")) o.LockTimeout = value.trimmed().toInt();
        else if (name == QLatin1String("vendorlib")) o.VendorLib = value;
        else if (name == QLatin1String("vendorhome")) o.VendorHome = value;
    }
    return o;
}

QString TFbConnectOptions::ConnectionString() const
{
    if (Embedded || Server.isEmpty()) return Database;
    if (Port > 0) return QStringLiteral("%1/%2:%3").arg(Server).arg(Port).arg(Database);
    return QStringLiteral("%1:%2").arg(Server, Database);
}

// ---------------------------------------------------------------------------------------------
struct Detail::TConnectionImpl {
    TFbConnectOptions Opt;
    const TClient *Client = &SystemClient();
    IProvider *Prov = nullptr;
    IAttachment *Att = nullptr;
    ITransaction *Tx = nullptr;  // the explicit transaction
    QByteArray Tpb;      // read-write, read committed, waits on locks
    QByteArray TpbRead;  // read-only, read committed: what a select needs, and cheap to end
    bool Remote = false; // attached through a server (each call a round trip)
    bool Utf8 = false;
    int Generation = 0;  // changes with every attachment, so statements know to prepare again
    mutable bool Lost = false;  // the last error said the server or the attachment is gone
    TFbArrayMode ArrayMode = TFbArrayMode::Auto;
    std::set<Detail::TStatementImpl *> Statements;  // alive on this connection
    std::set<Detail::TProbeRunImpl *> Runs;         // probe runs with a transaction on this connection

    IMaster *Master() const { return Client->Master; }

    QByteArray Encode(const QString &s) const { return Utf8 ? s.toUtf8() : Rtl::ToCp1252(s); }
    QString Decode(const char *p, qsizetype n) const
    {
        if (n < 0) n = p ? qsizetype(std::strlen(p)) : 0;
        return Utf8 ? QString::fromUtf8(p, n) : Rtl::FromCp1252(p, n);
    }

    EFbError MakeError(const IStatus *st, const QString &sql = {}) const
    {
        std::vector<TFbErrorItem> items;
        QStringList lines;
        const ISC_STATUS *vec = st->getErrors();
        const ISC_STATUS *p = vec;
        char buf[1024];
        while (p && *p != isc_arg_end) {
            const ISC_STATUS *start = p;
            const ISC_LONG len = Client->Interpret(buf, sizeof buf, &p);
            if (len <= 0 || p == start) break;
            TFbErrorItem item;
            const ISC_STATUS *q = start;
            if (q[0] == isc_arg_gds) {
                item.Code = q[1];
                q += 2;
            } else if (q[0] == isc_arg_unix) {
                item.SystemCode = int(q[1]);
            }
            while (q < p && item.ObjName.isEmpty()) {
                if (q[0] == isc_arg_cstring) {
                    item.ObjName = Decode(reinterpret_cast<const char *>(q[2]), q[1]);
                    q += 3;
                } else {
                    if (q[0] == isc_arg_string) {
                        const char *s = reinterpret_cast<const char *>(q[1]);
                        item.ObjName = Decode(s, qsizetype(std::strlen(s)));
                    }
                    q += 2;
                }
            }
            item.Message = Decode(buf, qsizetype(std::strlen(buf)));
            lines << item.Message;
            items.push_back(std::move(item));
        }
        EFbError e(lines.join(QLatin1Char('\n')), std::move(items), vec ? int(isc_sqlcode(vec)) : 0);
        e.SetSQL(sql);
        if (e.Kind() == TFbErrorKind::ServerGone && Att) Lost = true;
        return e;
    }

    ITransaction *StartTx(ThrowStatusWrapper &st, bool readOnly = false)
    {
        const QByteArray &tpb = readOnly ? TpbRead : Tpb;
        return Att->startTransaction(&st, unsigned(tpb.size()), reinterpret_cast<const unsigned char *>(tpb.constData()));
    }

    QByteArray MakeTpb(ThrowStatusWrapper &st, bool readOnly)
    {
        IXpbBuilder *b = Master()->getUtilInterface()->getXpbBuilder(&st, IXpbBuilder::TPB, nullptr, 0);
        b->insertTag(&st, readOnly ? isc_tpb_read : isc_tpb_write);
        b->insertTag(&st, isc_tpb_read_committed);
        b->insertTag(&st, isc_tpb_rec_version);
        b->insertTag(&st, isc_tpb_wait);
        if (Opt.LockTimeout > 0) b->insertInt(&st, isc_tpb_lock_timeout, Opt.LockTimeout);
        QByteArray tpb(reinterpret_cast<const char *>(b->getBuffer(&st)), int(b->getBufferLength(&st)));
        b->dispose();
        return tpb;
    }

    void BuildTpb(ThrowStatusWrapper &st)
    {
        Tpb = MakeTpb(st, false);
        TpbRead = MakeTpb(st, true);
    }

    // Rows inserted, updated and deleted through this attachment so far (every table, rows that
    // triggers write included): one call, so an array execution counts its rows without a round
    // trip per row. -1 when the server's answer did not fit.
    int64_t ChangesSoFar(ThrowStatusWrapper &st)
    {
        const unsigned char items[] = {isc_info_insert_count, isc_info_update_count, isc_info_delete_count, isc_info_end};
        std::vector<unsigned char> buf(65000);
        Att->getInfo(&st, sizeof items, items, unsigned(buf.size()), buf.data());
        int64_t total = 0;
        size_t i = 0;
        while (i < buf.size() && buf[i] != isc_info_end) {
            const unsigned char tag = buf[i];
            if (tag == isc_info_truncated || i + 3 > buf.size()) return -1;
            const size_t len = size_t(buf[i + 1]) | (size_t(buf[i + 2]) << 8);
            const size_t end = i + 3 + len;
            if (end > buf.size()) return -1;
            for (size_t j = i + 3; j + 6 <= end; j += 6)  // (relation id: 2 bytes, count: 4 bytes)
                total += uint32_t(buf[j + 2]) | (uint32_t(buf[j + 3]) << 8) | (uint32_t(buf[j + 4]) << 16) |
                         (uint32_t(buf[j + 5]) << 24);
            i = end;
        }
        return total;
    }

    // Makes the local file at `conn` whole under a name of its own and then gives it its name; then
    // attaches what stands at the name (a file someone else made there meanwhile is never replaced).
    IAttachment *CreateAside(ThrowStatusWrapper &st, const QByteArray &conn)
    {
        const QFileInfo arquivo(QFile::decodeName(conn));
        const QString pasta = arquivo.absolutePath(), nome = arquivo.fileName(), destino = pasta + QLatin1Char('/') + nome;
        RemoverCriacoesCortadas(pasta, nome);
        QString temporario;
        do {
            temporario = pasta + QLatin1Char('/') + PrefixoCriacao(nome) +
                         QString::number(QRandomGenerator::global()->generate64() & 0xFFFFFFFFFFull, 36);
        } while (Os::Entrada(temporario) != Os::TEntrada::Nada);
        const QByteArray tmp = QFile::encodeName(temporario);
        IAttachment *att = nullptr;
        try {
            att = Attach(st, tmp, true);
            att->detach(&st);
            att = nullptr;
        } catch (const FbException &e) {
            EFbError err = MakeError(e.getStatus());
            if (att) att->release();
            // The engine makes the file only where none stood: whatever is there now is its own.
            if (SystemError(e.getStatus()) != EEXIST) ::unlink(tmp.constData());
            throw ComONome(err, temporario, destino);
        }
        // A local file keeps saved passwords and tokens: its owner's alone.
        ::chmod(tmp.constData(), 0600);
        if (!Sincronizar(tmp, O_RDONLY) || !Os::RenomearSemSobrepor(temporario, destino)) {
            const int erro = errno;
            ::unlink(tmp.constData());
            if (erro != EEXIST) {
                const QString texto = QStringLiteral("The local file \"%1\" could not be made: %2")
                                          .arg(destino, QString::fromLocal8Bit(std::strerror(erro)));
                throw EFbError(texto, {TFbErrorItem{0, texto, {}, erro}});
            }
        }
        Sincronizar(QFile::encodeName(pasta), O_RDONLY | O_DIRECTORY);
        return Attach(st, conn, false);
    }

    IAttachment *Attach(ThrowStatusWrapper &st, const QByteArray &conn, bool create)
    {
        IXpbBuilder *dpb = Master()->getUtilInterface()->getXpbBuilder(&st, IXpbBuilder::DPB, nullptr, 0);
        IAttachment *att = nullptr;
        try {
            const QString user = Opt.UserName.isEmpty() ? QStringLiteral("SYSDBA") : Opt.UserName;
            dpb->insertString(&st, isc_dpb_user_name, user.toUtf8().constData());
            if (!Opt.Password.isEmpty()) dpb->insertString(&st, isc_dpb_password, Opt.Password.toUtf8().constData());
            dpb->insertString(&st, isc_dpb_lc_ctype, Utf8 ? "UTF8" : "WIN1252");
            if (create) {
                dpb->insertInt(&st, isc_dpb_sql_dialect, 3);
                dpb->insertString(&st, isc_dpb_set_db_charset, "WIN1252");
            }
            att = create ? Prov->createDatabase(&st, conn.constData(), dpb->getBufferLength(&st), dpb->getBuffer(&st))
                         : Prov->attachDatabase(&st, conn.constData(), dpb->getBufferLength(&st), dpb->getBuffer(&st));
        } catch (...) {
            dpb->dispose();
            throw;
        }
        dpb->dispose();
        return att;
    }
};

void FreeStatements(Detail::TConnectionImpl &d);
void DetachStatements(Detail::TConnectionImpl &d);
void EndRuns(Detail::TConnectionImpl &d);
void DetachRuns(Detail::TConnectionImpl &d);

TFbConnection::TFbConnection(TFbConnectOptions options) : FImpl(std::make_unique<Detail::TConnectionImpl>())
{
    FImpl->Opt = std::move(options);
}

TFbConnection::~TFbConnection()
{
    DetachStatements(*FImpl);
    DetachRuns(*FImpl);
    try {
        Close();
    } catch (...) {
        // a failing rollback or detach at the end cannot be reported anywhere
    }
}

Detail::TConnectionImpl &Detail::ImplOf(const TFbConnection &conn) { return *conn.FImpl; }

const TFbConnectOptions &TFbConnection::Options() const { return FImpl->Opt; }
void TFbConnection::SetOptions(const TFbConnectOptions &options) { FImpl->Opt = options; }
QString TFbConnection::ClientLibrary() const { return FImpl->Client->Library; }
bool TFbConnection::Connected() const { return FImpl->Att != nullptr && !FImpl->Lost; }
bool TFbConnection::InTransaction() const { return FImpl->Tx != nullptr; }
TFbArrayMode TFbConnection::ArrayMode() const { return FImpl->ArrayMode; }
void TFbConnection::SetArrayMode(TFbArrayMode mode) { FImpl->ArrayMode = mode; }
TFbArrayMode TFbConnection::ArrayModeInUse() const
{
    if (FImpl->ArrayMode != TFbArrayMode::Auto) return FImpl->ArrayMode;
    return FImpl->Remote ? TFbArrayMode::Block : TFbArrayMode::PerRow;
}

namespace {

// The client library puts handlers of its own on SIGINT and SIGTERM at the first attachment in the
// process, local or through a server. On a signal they start a thread that stops the engine; a program
// that ends on the signal by itself exits under that thread, which then meets the library's memory freed
// and brings the process down at its end. The handlers the process had before are put back once the
// library has put its own; the attachments are one at a time until then.
class TSinaisDoProcesso {
public:
    TSinaisDoProcesso()
    {
        FTrava = std::unique_lock(Mutex());
        if (Devolvidos()) {
            FTrava.unlock();
            return;
        }
        for (std::size_t i = 0; i < std::size(Sinais); ++i) ::sigaction(Sinais[i], nullptr, &FAntes[i]);
    }
    ~TSinaisDoProcesso()
    {
        if (!FTrava.owns_lock()) return;
        for (std::size_t i = 0; i < std::size(Sinais); ++i) {
            struct sigaction agora {};
            ::sigaction(Sinais[i], nullptr, &agora);
            if (agora.sa_handler == FAntes[i].sa_handler) continue;
            ::sigaction(Sinais[i], &FAntes[i], nullptr);
            Devolvidos() = true;
        }
    }
    TSinaisDoProcesso(const TSinaisDoProcesso &) = delete;
    TSinaisDoProcesso &operator=(const TSinaisDoProcesso &) = delete;

private:
    static constexpr int Sinais[] = {SIGINT, SIGTERM};
    static std::mutex &Mutex()
    {
        static std::mutex m;
        return m;
    }
    // Once: the engine puts its handlers on a single time.
    static bool &Devolvidos()
    {
        static bool d = false;
        return d;
    }
    std::unique_lock<std::mutex> FTrava;
    struct sigaction FAntes[std::size(Sinais)] {};
};

}  // namespace

void TFbConnection::Open()
{
    auto &d = *FImpl;
    if (d.Att && !d.Lost) return;
    if (d.Att) Close();  // what is left of a lost attachment goes first
    // The engine opens its files (the database, its lock files, its messages) without close-on-exec:
    // whatever it opened, also for an attachment it refused, is kept from the programs this process
    // starts.
    struct TMark {
        ~TMark() { Os::SoFluxosPadraoAosProgramas(); }
    } mark;
    const TSinaisDoProcesso sinais;
    d.Client = &ClientFor(d.Opt);
    const QString cs = d.Opt.CharacterSet.trimmed();
    d.Utf8 = cs.compare(QLatin1String("UTF8"), Qt::CaseInsensitive) == 0 ||
             cs.compare(QLatin1String("UTF-8"), Qt::CaseInsensitive) == 0;
    TStatus s(d.Master());
    const QByteArray conn = QFile::encodeName(d.Opt.ConnectionString());
    const bool onlyAtName = d.Opt.OnlyAtItsName && (d.Opt.Embedded || d.Opt.Server.isEmpty());
    struct stat atName {};
    if (onlyAtName && ::lstat(conn.constData(), &atName) == 0 && S_ISLNK(atName.st_mode)) throw LinkAtTheName(d.Opt.Database);
    try {
        d.Prov = d.Master()->getDispatcher();
        d.BuildTpb(s.W);
        try {
            d.Att = d.Attach(s.W, conn, false);
        } catch (const FbException &e) {
            EFbError err = d.MakeError(e.getStatus());
            bool missing = false;
            for (const TFbErrorItem &item : err.Items()) missing = missing || item.Code == kIoOpenError;
            // Only a file that is not there is created: one the system refused (another user's)
            // would meet a create that fails on the file being there, its cause lost.
            const int why = SystemError(e.getStatus());
            missing = missing && (why == 0 || why == ENOENT);
            if (!(d.Opt.OpenOrCreate && missing)) throw err;
            // A link that leads nowhere reads as a missing file: the engine would make one where it points.
            if (onlyAtName && ::lstat(conn.constData(), &atName) == 0 && S_ISLNK(atName.st_mode)) throw LinkAtTheName(d.Opt.Database);
            if (onlyAtName) {
                d.Att = d.CreateAside(s.W, conn);
            } else {
                d.Att = d.Attach(s.W, conn, true);
            }
            // A local file keeps saved passwords and tokens: its owner's alone.
            if (!onlyAtName && (d.Opt.Embedded || d.Opt.Server.isEmpty())) {
                const QString path = d.Opt.Database;
                if (QFileInfo(path).isFile())
                    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            }
        }
    } catch (const FbException &e) {
        EFbError err = d.MakeError(e.getStatus());
        if (d.Prov) d.Prov->release();
        d.Prov = nullptr;
        throw err;
    } catch (...) {
        if (d.Prov) d.Prov->release();
        d.Prov = nullptr;
        throw;
    }
    // "host:path" and "host/port:path" go through a server; "C:\\..." is a drive, not a host.
    const QString target = d.Opt.ConnectionString();
    const qsizetype colon = target.indexOf(QLatin1Char(':'));
    d.Remote = !d.Opt.Embedded && colon > 1 && !target.startsWith(QLatin1Char('/'));
    ++d.Generation;
    if (onlyAtName) {
        // A link put at the name between the look and the engine's open: the file the engine opened
        // (by the name it gives, its full path) must be the plain file at the name.
        QByteArray opened;
        try {
            const TFbResult r =
                OpenQuery(QStringLiteral("SELECT CAST(MON$DATABASE_NAME AS VARCHAR(1024) CHARACTER SET OCTETS) FROM MON$DATABASE"));
            if (!r.Rows.empty() && !r.Rows[0].empty()) opened = r.Rows[0][0].AsBytes();
        } catch (...) {
            Close();
            throw;
        }
        struct stat o {};
        const bool same = ::lstat(conn.constData(), &atName) == 0 && S_ISREG(atName.st_mode) && !opened.isEmpty() &&
                          ::lstat(opened.constData(), &o) == 0 && S_ISREG(o.st_mode) && o.st_dev == atName.st_dev &&
                          o.st_ino == atName.st_ino;
        if (!same) {
            Close();
            throw LinkAtTheName(d.Opt.Database);
        }
    }
}

void TFbConnection::Close()
{
    auto &d = *FImpl;
    if (!d.Att) return;
    FreeStatements(d);
    EndRuns(d);
    TStatus s(d.Master());
    if (d.Tx) {
        try {
            d.Tx->rollback(&s.W);
        } catch (const FbException &) {
            d.Tx->release();
        }
        d.Tx = nullptr;
    }
    try {
        d.Att->detach(&s.W);
    } catch (const FbException &) {
        d.Att->release();
    }
    d.Att = nullptr;
    d.Lost = false;
    d.Prov->release();
    d.Prov = nullptr;
    ++d.Generation;
}

void TFbConnection::StartTransaction()
{
    auto &d = *FImpl;
    if (d.Tx) throw EFbError(QStringLiteral("A transaction is already active"), {});
    Open();
    TStatus s(d.Master());
    try {
        d.Tx = d.StartTx(s.W);
    } catch (const FbException &e) {
        throw d.MakeError(e.getStatus());
    }
}

void TFbConnection::Commit()
{
    auto &d = *FImpl;
    if (!d.Tx) return;
    TStatus s(d.Master());
    try {
        d.Tx->commit(&s.W);
        d.Tx = nullptr;
    } catch (const FbException &e) {
        throw d.MakeError(e.getStatus());  // the transaction stays open for a rollback
    }
}

void TFbConnection::Rollback()
{
    auto &d = *FImpl;
    if (!d.Tx) return;
    TStatus s(d.Master());
    try {
        d.Tx->rollback(&s.W);
        d.Tx = nullptr;
    } catch (const FbException &e) {
        EFbError err = d.MakeError(e.getStatus());
        d.Tx->release();  // a transaction that cannot roll back is gone with its connection
        d.Tx = nullptr;
        throw err;
    }
}

int64_t TFbConnection::ExecSQL(const QString &sql)
{
    TFbStatement st(*this, sql, false);
    return st.Execute(TFbParams());
}

int64_t TFbConnection::Execute(const QString &sql, const TFbParams &params, TFbResult *rows)
{
    TFbStatement st(*this, sql, true);
    return st.Execute(params, rows);
}

TFbResult TFbConnection::OpenQuery(const QString &sql, const TFbParams &params)
{
    TFbResult r;
    Execute(sql, params, &r);
    return r;
}

int64_t TFbConnection::ExecuteArray(const QString &sql, const TFbParams &params, TFbResult *rows)
{
    TFbStatement st(*this, sql, true);
    return st.ExecuteArray(params, rows);
}

// ---------------------------------------------------------------------------------------------
namespace {

// Where one parameter or column lies in a message buffer, and what it holds.
struct TMsgField {
    unsigned Type = 0, Length = 0, Offset = 0, NullOffset = 0, CharSet = 0;
    int Scale = 0, SubType = 0;
};

std::vector<TMsgField> MessageFields(ThrowStatusWrapper &st, IMessageMetadata *meta)
{
    std::vector<TMsgField> r(meta->getCount(&st));
    for (unsigned i = 0; i < r.size(); ++i) {
        TMsgField &f = r[i];
        f.Type = meta->getType(&st, i) & ~1u;
        f.Length = meta->getLength(&st, i);
        f.Offset = meta->getOffset(&st, i);
        f.NullOffset = meta->getNullOffset(&st, i);
        f.CharSet = meta->getCharSet(&st, i);
        f.Scale = meta->getScale(&st, i);
        f.SubType = meta->getSubType(&st, i);
    }
    return r;
}

// Cuts a text to the parameter's room (callers write longer texts and expect them cut, not
// refused) and encodes it.
QByteArray FitText(const QString &text, unsigned room, unsigned charset, const Detail::TConnectionImpl &d)
{
    if ((charset & 0xFF) == kOctets) {
        QByteArray b = Rtl::ToCp1252(text);
        b.truncate(room);
        return b;
    }
    const qsizetype maxChars = room / BytesPerChar(charset);
    QString t = text;
    if (t.size() > maxChars) {
        qsizetype cut = maxChars;
        if (cut > 0 && t[cut - 1].isHighSurrogate()) --cut;
        t.truncate(cut);
    }
    QByteArray b = d.Encode(t);
    if (b.size() > qsizetype(room)) {  // multi-byte text: cut at a character boundary
        qsizetype cut = room;
        while (cut > 0 && (static_cast<unsigned char>(b[cut]) & 0xC0) == 0x80) --cut;
        b.truncate(cut);
    }
    return b;
}

constexpr __int128 kInt64Max = std::numeric_limits<int64_t>::max();
constexpr __int128 kInt64Min = std::numeric_limits<int64_t>::min();

__int128 Pow10(int n)
{
    __int128 p = 1;
    while (n-- > 0) p *= 10;
    return p;
}

// v * 10^-from as a count of 10^-to, halves away from zero as Firebird rounds; false when it does
// not fit 64 bits.
bool Rescale(__int128 v, int from, int to, int64_t &out)
{
    if (to >= from) {
        if (to - from > 19) return v == 0 ? (out = 0, true) : false;
        v *= Pow10(to - from);
    } else {
        if (from - to > 38) {
            out = 0;
            return true;
        }
        const __int128 p = Pow10(from - to);
        const __int128 q = v / p, r = v % p;
        v = r * 2 >= p ? q + 1 : (r * 2 <= -p ? q - 1 : q);
    }
    if (v > kInt64Max || v < kInt64Min) return false;
    out = int64_t(v);
    return true;
}

bool FitsCurrency(int64_t x, int scale)
{
    const __int128 raw = __int128(x) * Pow10(4 - scale);
    return raw <= kInt64Max && raw >= kInt64Min;
}

// Plain decimal text ("-123.4500") as digits and a scale; false for anything else.
bool ParseDecimal(const QString &text, __int128 &digits, int &scale)
{
    const QString t = text.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == QLatin1Char('-') || t[i] == QLatin1Char('+'))) negative = t[i++] == QLatin1Char('-');
    digits = 0;
    scale = 0;
    bool any = false, dot = false;
    for (; i < t.size(); ++i) {
        const QChar c = t[i];
        if (c == QLatin1Char('.') && !dot) {
            dot = true;
            continue;
        }
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
        any = true;
        if (digits > kInt64Max * 1000) {  // digits beyond what any column holds
            if (!dot) return false;
            continue;                     // further decimals cannot change a 64-bit result
        }
        digits = digits * 10 + (c.unicode() - '0');
        if (dot) ++scale;
    }
    if (negative) digits = -digits;
    return any;
}

// A parameter value as a NUMERIC/DECIMAL of `scale` decimals, exactly; ERangeError when the value
// does not fit 64 bits at that scale.
int64_t ScaledParam(const TFbValue &v, int scale, const QString &name)
{
    int64_t out = 0;
    bool ok = false;
    switch (v.Kind()) {
    case TFbValueKind::Integer: ok = Rescale(v.Unscaled(), v.Scale(), scale, out); break;
    case TFbValueKind::Currency: ok = Rescale(v.AsCurrency().Raw(), 4, scale, out); break;
    case TFbValueKind::String: {
        __int128 digits = 0;
        int from = 0;
        if (ParseDecimal(v.AsString(), digits, from)) {
            ok = Rescale(digits, from, scale, out);
            break;
        }
        [[fallthrough]];
    }
    case TFbValueKind::Double: {
        const double d = v.AsDouble() * std::pow(10.0, scale);
        ok = std::isfinite(d) && std::fabs(d) < 9.2e18;
        if (ok) out = std::llround(d);
        break;
    }
    default: ok = Rescale(v.AsInt64(), 0, scale, out); break;
    }
    if (!ok) throw ERangeError(QStringLiteral("Parameter [%1]: value %2 out of range").arg(name, v.AsString()));
    return out;
}

}  // namespace

struct Detail::TStatementImpl {
    TFbConnection *Conn;  // null once the connection is gone
    QString Sql;
    bool Named;
    QByteArray Sent;
    QStringList Names;
    QString Scanned;                 // the text with "?" markers
    std::vector<qsizetype> Markers;  // their positions
    IStatement *Stmt = nullptr;
    int Generation = -1;
    bool HasCursor = false;
    bool UpdatesOrDeletes = false;  // UPDATE (not UPDATE OR INSERT) or DELETE
    bool BlockUnusable = false;     // its EXECUTE BLOCK text failed to prepare
    bool WritesAfterAll = false;    // a select that failed in a read-only transaction
    bool ReadsProcedure = false;    // a select whose plan runs a selectable procedure
    int Binding = -1;               // the marker whose value is being bound, -1 once all are
    unsigned StmtType = 0;

    // EXECUTE BLOCK packing of array rows.
    struct TBlock {
        IStatement *Stmt = nullptr;
        IMessageMetadata *InMeta = nullptr, *OutMeta = nullptr;
        std::vector<TMsgField> In;
        std::vector<unsigned char> InBuf, OutBuf;
        int Rows = 0;
    };
    TBlock Blocks[2];  // a full block, and one for the rows left over
    IMessageMetadata *InMeta = nullptr, *OutMeta = nullptr;
    std::vector<TMsgField> In;
    std::vector<TMsgField> Out;
    std::vector<unsigned char> InBuf, OutBuf;
    std::vector<TFbColumn> Columns;
    std::vector<const TFbParam *> Bound;  // per marker, for the parameters of the current call

    TStatementImpl(TFbConnection &c, const QString &sql, bool named) : Conn(&c), Sql(sql), Named(named) {}

    Detail::TConnectionImpl &C() const
    {
        if (!Conn) throw Exception(QStringLiteral("The statement's connection no longer exists"));
        return Detail::ImplOf(*Conn);
    }

    void FreeBlock(TBlock &b, bool live)
    {
        if (b.InMeta) b.InMeta->release();
        if (b.OutMeta) b.OutMeta->release();
        if (b.Stmt) {
            if (live) {
                TStatus s(C().Master());
                try {
                    b.Stmt->free(&s.W);
                } catch (const FbException &) {
                    b.Stmt->release();
                }
            } else {
                b.Stmt->release();
            }
        }
        b = TBlock();
    }

    void FreeStatement()
    {
        BlockUnusable = false;
        const bool live = Conn && Generation == C().Generation && C().Att;
        for (TBlock &b : Blocks) FreeBlock(b, live);
        if (InMeta) InMeta->release();
        if (OutMeta) OutMeta->release();
        InMeta = OutMeta = nullptr;
        if (Stmt) {
            if (live) {
                TStatus s(C().Master());
                try {
                    Stmt->free(&s.W);
                } catch (const FbException &) {
                    Stmt->release();
                }
            } else {
                Stmt->release();
            }
        }
        Stmt = nullptr;
        Generation = -1;
    }

    void Prepare(ThrowStatusWrapper &st, ITransaction *tx)
    {
        if (Stmt && Generation == C().Generation) return;
        FreeStatement();
        if (Named) {
            const TFbScannedSql scanned = ScanSql(Sql);
            Sent = C().Encode(scanned.Text);
            Names = scanned.Names;
            Scanned = scanned.Text;
            Markers = scanned.Markers;
        } else {
            Sent = C().Encode(Sql);
            Names.clear();
            Scanned = Sql;
            Markers.clear();
        }
        // Everything is read into holders first; the statement counts as prepared only at the end,
        // so a failure on the way leaves nothing half-prepared and nothing leaked.
        TRef<IStatement> stmt(C().Att->prepare(&st, tx, unsigned(Sent.size()), Sent.constData(), 3,
                                               IStatement::PREPARE_PREFETCH_METADATA |
                                                   IStatement::PREPARE_PREFETCH_DETAILED_PLAN));
        HasCursor = (stmt->getFlags(&st) & IStatement::FLAG_HAS_CURSOR) != 0;
        StmtType = stmt->getType(&st);
        // A selectable procedure may write between the rows it hands out: once the caller has some
        // rows, a read-only transaction could neither finish it nor start it again unseen.
        ReadsProcedure = false;
        if (StmtType == isc_info_sql_stmt_select) {
            const char *plan = stmt->getPlan(&st, true);
            ReadsProcedure = plan && std::strstr(plan, "-> Procedure \"");
        }
        static const QRegularExpression updatesOrDeletes(
            QStringLiteral(R"(^\s*(?:(?:--[^\n]*\n|/\*.*?\*/)\s*)*(?:DELETE\b|UPDATE\b(?!\s+OR\b)))"),
            QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
        UpdatesOrDeletes = updatesOrDeletes.match(Scanned).hasMatch();

        // Input: CHAR goes as VARCHAR, small integers as BIGINT, floats as DOUBLE.
        if (std::exchange(GFailMetadataRead, false)) throw Exception(QStringLiteral("Metadata read failed (test)"));
        TRef<IMessageMetadata> meta(stmt->getInputMetadata(&st));
        TRef<IMetadataBuilder> b(meta->getBuilder(&st));
        const unsigned nIn = meta->getCount(&st);
        for (unsigned i = 0; i < nIn; ++i) {
            const unsigned t = meta->getType(&st, i) & ~1u;
            if (t == SQL_TEXT) b->setType(&st, i, SQL_VARYING);
            else if (t == SQL_SHORT || t == SQL_LONG) { b->setType(&st, i, SQL_INT64); b->setLength(&st, i, 8); }
            else if (t == SQL_FLOAT || t == SQL_D_FLOAT) { b->setType(&st, i, SQL_DOUBLE); b->setLength(&st, i, 8); }
        }
        TRef<IMessageMetadata> inMeta(b->getMetadata(&st));
        In = MessageFields(st, inMeta.Get());
        InBuf.assign(inMeta->getMessageLength(&st), 0);

        meta.Reset(stmt->getOutputMetadata(&st));
        b.Reset(meta->getBuilder(&st));
        const unsigned nOut = meta->getCount(&st);
        Columns.assign(nOut, {});
        for (unsigned i = 0; i < nOut; ++i) {
            TFbColumn &c = Columns[i];
            c.Name = C().Decode(meta->getAlias(&st, i), -1);
            c.Field = C().Decode(meta->getField(&st, i), -1);
            c.Relation = C().Decode(meta->getRelation(&st, i), -1);
            c.SqlType = int(meta->getType(&st, i) & ~1u);
            c.SubType = meta->getSubType(&st, i);
            c.Scale = meta->getScale(&st, i);
            c.CharSet = int(meta->getCharSet(&st, i) & 0xFF);
            c.Nullable = meta->isNullable(&st, i);
            const unsigned len = meta->getLength(&st, i);
            const bool text = c.SqlType == SQL_TEXT || c.SqlType == SQL_VARYING;
            c.Length = int(text ? len / unsigned(BytesPerChar(c.CharSet)) : len);
            switch (c.SqlType) {
            case SQL_SHORT: case SQL_LONG: case SQL_INT64:
                c.Kind = c.Scale == 0 ? TFbValueKind::Integer
                                      : (c.Scale >= -4 ? TFbValueKind::Currency : TFbValueKind::Integer);
                b->setType(&st, i, SQL_INT64);
                b->setLength(&st, i, 8);
                break;
            case SQL_FLOAT: case SQL_D_FLOAT: case SQL_DOUBLE:
                c.Kind = TFbValueKind::Double;
                b->setType(&st, i, SQL_DOUBLE);
                b->setLength(&st, i, 8);
                break;
            case SQL_TEXT: case SQL_VARYING:
                c.Kind = c.CharSet == int(kOctets) ? TFbValueKind::Bytes : TFbValueKind::String;
                break;
            case SQL_BLOB: c.Kind = c.SubType == 1 ? TFbValueKind::String : TFbValueKind::Bytes; break;
            case SQL_TYPE_DATE: c.Kind = TFbValueKind::Date; break;
            case SQL_TYPE_TIME: c.Kind = TFbValueKind::Time; break;
            case SQL_TIMESTAMP: c.Kind = TFbValueKind::Timestamp; break;
            case SQL_BOOLEAN: c.Kind = TFbValueKind::Boolean; break;
            default: c.Kind = TFbValueKind::Null; break;
            }
        }
        TRef<IMessageMetadata> outMeta(b->getMetadata(&st));
        Out = MessageFields(st, outMeta.Get());
        OutBuf.assign(outMeta->getMessageLength(&st), 0);

        Stmt = stmt.Take();
        InMeta = inMeta.Take();
        OutMeta = outMeta.Take();
        Generation = C().Generation;
    }

    void ResolveParams(const TFbParams &params)
    {
        Bound.assign(size_t(Names.size()), nullptr);
        for (qsizetype i = 0; i < Names.size(); ++i) {
            Bound[size_t(i)] = params.FindParam(Names[i]);
            if (!Bound[size_t(i)]) throw Exception(QStringLiteral("Parameter [%1] not found").arg(Names[i]));
        }
        if (In.size() != Bound.size())
            throw Exception(QStringLiteral("The statement has %1 parameter markers, %2 named parameters")
                                .arg(In.size()).arg(Bound.size()));
    }

    void WriteBlob(ThrowStatusWrapper &st, ITransaction *tx, ISC_QUAD *id, const QByteArray &data)
    {
        IBlob *blob = C().Att->createBlob(&st, tx, id, 0, nullptr);
        try {
            for (qsizetype pos = 0; pos < data.size(); pos += 32768) {
                const qsizetype n = std::min<qsizetype>(32768, data.size() - pos);
                blob->putSegment(&st, unsigned(n), data.constData() + pos);
            }
            blob->close(&st);
        } catch (...) {
            blob->release();
            throw;
        }
    }

    QByteArray ReadBlob(ThrowStatusWrapper &st, ITransaction *tx, ISC_QUAD *id)
    {
        IBlob *blob = C().Att->openBlob(&st, tx, id, 0, nullptr);
        QByteArray out;
        try {
            char buf[32768];
            for (;;) {
                unsigned got = 0;
                const int r = blob->getSegment(&st, sizeof buf, buf, &got);
                if (r == IStatus::RESULT_OK || r == IStatus::RESULT_SEGMENT) out.append(buf, got);
                else break;
            }
            blob->close(&st);
        } catch (...) {
            blob->release();
            throw;
        }
        return out;
    }

    // Text of a single-byte character set written straight into the message when every character
    // it keeps is ASCII or Latin-1 (the same byte in CP1252); false leaves the rest to FitText.
    bool PutSingleByteText(const TFbValue &v, const TMsgField &f, unsigned char *p) const
    {
        if (C().Utf8 || (f.CharSet & 0xFF) == kOctets || BytesPerChar(f.CharSet) != 1) return false;
        const QString text = v.AsString();
        const qsizetype n = std::min<qsizetype>(text.size(), qsizetype(f.Length));
        const char16_t *src = reinterpret_cast<const char16_t *>(text.constData());
        unsigned char *dst = p + 2;
        for (qsizetype i = 0; i < n; ++i) {
            const char16_t c = src[i];
            if (c >= 0x100 || (c >= 0x80 && c < 0xA0)) return false;
            dst[i] = static_cast<unsigned char>(c);
        }
        const auto len = static_cast<unsigned short>(n);
        std::memcpy(p, &len, 2);
        return true;
    }

    void Bind(ThrowStatusWrapper &st, ITransaction *tx, int row) { BindInto(st, tx, row, InBuf.data(), In, 0); }

    // Writes row `row` of the parameters into buf, whose fields[base ...] describe the markers.
    void BindInto(ThrowStatusWrapper &st, ITransaction *tx, int row, unsigned char *buf,
                  const std::vector<TMsgField> &fields, size_t base)
    {
        for (size_t i = 0; i < Bound.size(); ++i) {
            Binding = int(i);
            const TMsgField &f = fields[base + i];
            const TFbValue &v = Bound[i]->Value(Bound[i]->ArraySize() == 1 ? 0 : row);
            auto *nullFlag = reinterpret_cast<short *>(buf + f.NullOffset);
            if (v.IsNull()) {
                *nullFlag = -1;
                continue;
            }
            *nullFlag = 0;
            unsigned char *p = buf + f.Offset;
            switch (f.Type) {
            case SQL_VARYING: {
                if (v.Kind() == TFbValueKind::String && PutSingleByteText(v, f, p)) break;
                const QByteArray b = v.Kind() == TFbValueKind::Bytes && (f.CharSet & 0xFF) == kOctets
                                         ? v.AsBytes().left(f.Length)
                                         : FitText(v.AsString(), f.Length, f.CharSet, C());
                const auto len = static_cast<unsigned short>(b.size());
                std::memcpy(p, &len, 2);
                std::memcpy(p + 2, b.constData(), len);
                break;
            }
            case SQL_INT64: {
                const int64_t x = f.Scale == 0 ? v.AsInt64() : ScaledParam(v, -f.Scale, Names[qsizetype(i)]);
                std::memcpy(p, &x, 8);
                break;
            }
            case SQL_DOUBLE: {
                const double x = v.AsDouble();
                std::memcpy(p, &x, 8);
                break;
            }
            case SQL_TYPE_DATE: {
                const ISC_DATE x = Rtl::ToIscDate(v.AsDateTime());
                std::memcpy(p, &x, sizeof x);
                break;
            }
            case SQL_TYPE_TIME: {
                const ISC_TIME x = Rtl::ToIscTime(v.AsDateTime());
                std::memcpy(p, &x, sizeof x);
                break;
            }
            case SQL_TIMESTAMP: {
                const TDateTime dt = v.AsDateTime();
                ISC_TIMESTAMP x{Rtl::ToIscDate(dt), Rtl::ToIscTime(dt)};
                std::memcpy(p, &x, sizeof x);
                break;
            }
            case SQL_BOOLEAN: *p = v.AsBoolean() ? FB_TRUE : FB_FALSE; break;
            case SQL_BLOB: {
                ISC_QUAD id;
                const QByteArray data = f.SubType == 1 && v.Kind() != TFbValueKind::Bytes ? C().Encode(v.AsString())
                                                                                          : v.AsBytes();
                WriteBlob(st, tx, &id, data);
                std::memcpy(p, &id, sizeof id);
                break;
            }
            case SQL_NULL: break;
            default:
                throw Exception(QStringLiteral("Parameter [%1]: unsupported type %2").arg(Names[qsizetype(i)]).arg(f.Type));
            }
        }
        Binding = -1;
    }

    // ---- EXECUTE BLOCK packing -------------------------------------------------------------
    static QString CharSetName(unsigned id)
    {
        switch (id & 0xFF) {
        case 0: return QStringLiteral("NONE");
        case 1: return QStringLiteral("OCTETS");
        case 2: return QStringLiteral("ASCII");
        case 3: return QStringLiteral("UNICODE_FSS");
        case 4: return QStringLiteral("UTF8");
        case 21: return QStringLiteral("ISO8859_1");
        case 53: return QStringLiteral("WIN1252");
        default: return {};
        }
    }

    // The declaration of a block parameter that carries what the marker carries; empty when none.
    static QString TypeText(const TMsgField &f)
    {
        switch (f.Type) {
        case SQL_VARYING: {
            const QString cs = CharSetName(f.CharSet);
            if (cs.isEmpty() || f.Length == 0) return {};
            return QStringLiteral("VARCHAR(%1) CHARACTER SET %2").arg(f.Length / unsigned(BytesPerChar(f.CharSet))).arg(cs);
        }
        case SQL_INT64: return f.Scale == 0 ? QStringLiteral("BIGINT") : QStringLiteral("NUMERIC(18,%1)").arg(-f.Scale);
        case SQL_DOUBLE: return QStringLiteral("DOUBLE PRECISION");
        case SQL_TYPE_DATE: return QStringLiteral("DATE");
        case SQL_TYPE_TIME: return QStringLiteral("TIME");
        case SQL_TIMESTAMP: return QStringLiteral("TIMESTAMP");
        case SQL_BOOLEAN: return QStringLiteral("BOOLEAN");
        case SQL_BLOB: return QStringLiteral("BLOB SUB_TYPE %1").arg(f.SubType);
        default: return {};
        }
    }

    // Rows per block, or 0 when the statement cannot be packed.
    int BlockRows(int n) const
    {
        if (n < 2 || !Named || HasCursor || !Out.empty() || In.empty()) return 0;
        if (StmtType != isc_info_sql_stmt_insert && StmtType != isc_info_sql_stmt_update &&
            StmtType != isc_info_sql_stmt_delete)
            return 0;
        qsizetype declLen = 0;
        for (const TMsgField &f : In) {
            const QString t = TypeText(f);
            if (t.isEmpty()) return 0;
            declLen += t.size() + 16;
        }
        const qsizetype perRowText = Scanned.size() + declLen + qsizetype(In.size()) * 8 + 40;
        const qsizetype perRowMsg = qsizetype(InBuf.size()) + 8;
        const qsizetype byText = 60000 / perRowText, byMsg = 60000 / perRowMsg;
        const qsizetype byParams = 1000 / qsizetype(In.size());
        const qsizetype rows = std::min({byText, byMsg, byParams, qsizetype(kMaxBlockRows), qsizetype(n)});
        return rows >= 2 ? int(rows) : 0;
    }

    static constexpr int kMaxBlockRows = 64;

    QString BlockText(int rows) const
    {
        QString stmt = Scanned;
        qsizetype end = stmt.size();
        while (end > 0 && (stmt[end - 1] <= QLatin1Char(' ') || stmt[end - 1] == QLatin1Char(';'))) --end;
        stmt.truncate(end);
        QStringList decls;
        for (int r = 0; r < rows; ++r)
            for (size_t i = 0; i < In.size(); ++i)
                decls << QStringLiteral("P%1_%2 %3 = ?").arg(r).arg(i).arg(TypeText(In[i]));
        QString body;
        for (int r = 0; r < rows; ++r) {
            QString one;
            qsizetype from = 0;
            for (size_t i = 0; i < Markers.size() && Markers[i] < end; ++i) {
                one += QStringView(stmt).mid(from, Markers[i] - from);
                one += QStringLiteral(":P%1_%2").arg(r).arg(i);
                from = Markers[i] + 1;
            }
            one += QStringView(stmt).mid(from);
            body += one + QStringLiteral("\n;\nRC_ = RC_ + ROW_COUNT;\n");
        }
        return QStringLiteral("EXECUTE BLOCK (") + decls.join(QStringLiteral(", ")) +
               QStringLiteral(")\nRETURNS (RC_ BIGINT)\nAS\nBEGIN\nRC_ = 0;\n") + body + QStringLiteral("SUSPEND;\nEND");
    }

    void PrepareBlock(ThrowStatusWrapper &st, ITransaction *tx, int rows, TBlock &b)
    {
        FreeBlock(b, true);
        const QByteArray text = C().Encode(BlockText(rows));
        b.Stmt = C().Att->prepare(&st, tx, unsigned(text.size()), text.constData(), 3,
                                  IStatement::PREPARE_PREFETCH_METADATA);
        b.Rows = rows;
        b.InMeta = b.Stmt->getInputMetadata(&st);
        b.In = MessageFields(st, b.InMeta);
        b.InBuf.assign(b.InMeta->getMessageLength(&st), 0);
        b.OutMeta = b.Stmt->getOutputMetadata(&st);
        b.OutBuf.assign(b.OutMeta->getMessageLength(&st), 0);
    }

    int64_t RunBlock(ThrowStatusWrapper &st, ITransaction *tx, TBlock &b, int firstRow)
    {
        for (int r = 0; r < b.Rows; ++r) BindInto(st, tx, firstRow + r, b.InBuf.data(), b.In, size_t(r) * In.size());
        IResultSet *rs = b.Stmt->openCursor(&st, tx, b.InMeta, b.InBuf.data(), b.OutMeta, 0);
        int64_t affected = 0;
        try {
            if (rs->fetchNext(&st, b.OutBuf.data()) == IStatus::RESULT_OK)
                std::memcpy(&affected, b.OutBuf.data() + b.OutMeta->getOffset(&st, 0), 8);
            rs->close(&st);
        } catch (...) {
            rs->release();
            throw;
        }
        return affected;
    }

    // `rows`, when given, gets the rows every parameter row returns, in order (row by row then).
    int64_t RunArray(ThrowStatusWrapper &st, ITransaction *tx, int n, int &current, TFbResult *rows = nullptr)
    {
        int64_t total = 0;
        const TFbArrayMode mode = Conn->ArrayModeInUse();
        const int per = mode == TFbArrayMode::Block && !rows ? BlockRows(n) : 0;
        TFbResult one;
        if (rows) {
            rows->Columns = Columns;
            rows->Rows.clear();
        }
        // Row by row through a server: the attachment's change counters before and after, rather
        // than a round trip per row for its count.
        const bool counters = per == 0 && n > 1 && C().Remote && !HasCursor && Out.empty();
        const int64_t before = counters ? C().ChangesSoFar(st) : -1;
        current = 0;
        while (current < n) {
            const int packed = BlockUnusable ? 0 : std::min(per, n - current);
            if (packed < 2) {
                total += RunOnce(st, tx, current, rows ? &one : nullptr, before < 0);
                if (rows)
                    for (TFbRow &r : one.Rows) rows->Rows.push_back(std::move(r));
                ++current;
                continue;
            }
            TBlock &b = packed == per ? Blocks[0] : Blocks[1];
            const int first = current;
            try {
                if (!b.Stmt || b.Rows != packed) {
                    try {
                        PrepareBlock(st, tx, packed, b);
                    } catch (...) {
                        FreeBlock(b, true);
                        BlockUnusable = true;  // the text does not go as a block: the rest per row
                        throw;
                    }
                }
                total += RunBlock(st, tx, b, first);
                current += packed;
            } catch (const FbException &) {
                // The block's changes are undone with it: run its rows one by one, which names the
                // failing row (and applies the rows before it, as row-by-row execution would).
                for (current = first; current < first + packed; ++current) total += RunOnce(st, tx, current, nullptr);
            } catch (const Exception &) {
                for (current = first; current < first + packed; ++current) total += RunOnce(st, tx, current, nullptr);
            }
        }
        if (before >= 0) {
            const int64_t after = C().ChangesSoFar(st);
            if (after >= before) return after - before;
            // the counters did not fit the answer: this once, no total
        }
        return total;
    }

    TFbRow ReadRow(ThrowStatusWrapper &st, ITransaction *tx)
    {
        TFbRow row;
        ReadRow(st, tx, row);
        return row;
    }

    // The fetched row in OutBuf as cells of `row` (resized to the columns, every cell replaced).
    void ReadRow(ThrowStatusWrapper &st, ITransaction *tx, TFbRow &row)
    {
        row.resize(Out.size());
        for (TFbValue &v : row) v = TFbValue();
        const unsigned char *buf = OutBuf.data();
        for (size_t i = 0; i < Out.size(); ++i) {
            const TMsgField &f = Out[i];
            if (*reinterpret_cast<const short *>(buf + f.NullOffset)) continue;
            const unsigned char *p = buf + f.Offset;
            const char *cp = reinterpret_cast<const char *>(p);
            switch (f.Type) {
            case SQL_VARYING: {
                unsigned short len;
                std::memcpy(&len, p, 2);
                row[i] = (f.CharSet & 0xFF) == kOctets ? TFbValue::FromBytes(QByteArray(cp + 2, len))
                                                       : TFbValue::FromString(C().Decode(cp + 2, len));
                break;
            }
            case SQL_TEXT: {
                if ((f.CharSet & 0xFF) == kOctets) {
                    row[i] = TFbValue::FromBytes(QByteArray(cp, f.Length));
                } else {
                    qsizetype len = f.Length;
                    while (len > 0 && cp[len - 1] == ' ') --len;  // fixed-length text comes padded
                    row[i] = TFbValue::FromString(C().Decode(cp, len));
                }
                break;
            }
            case SQL_INT64: {
                int64_t x;
                std::memcpy(&x, p, 8);
                if (f.Scale == 0) {
                    row[i] = TFbValue::FromInt(x);
                } else if (f.Scale >= -4 && FitsCurrency(x, -f.Scale)) {
                    row[i] = TFbValue::FromCurrency(Currency::FromScaled(x, -f.Scale));
                } else {
                    row[i] = TFbValue::FromInt(x, -f.Scale);  // beyond Currency's range: exact as it is
                }
                break;
            }
            case SQL_DOUBLE: {
                double x;
                std::memcpy(&x, p, 8);
                row[i] = TFbValue::FromDouble(x);
                break;
            }
            case SQL_TYPE_DATE: {
                ISC_DATE x;
                std::memcpy(&x, p, sizeof x);
                row[i] = TFbValue::FromDate(Rtl::FromIscDate(x));
                break;
            }
            case SQL_TYPE_TIME: {
                ISC_TIME x;
                std::memcpy(&x, p, sizeof x);
                row[i] = TFbValue::FromTime(Rtl::FromIscTime(x));
                break;
            }
            case SQL_TIMESTAMP: {
                ISC_TIMESTAMP x;
                std::memcpy(&x, p, sizeof x);
                row[i] = TFbValue::FromTimestamp(Rtl::FromIscTimestamp(x.timestamp_date, x.timestamp_time));
                break;
            }
            case SQL_BOOLEAN: row[i] = TFbValue::FromBool(*p != FB_FALSE); break;
            case SQL_BLOB: {
                ISC_QUAD id;
                std::memcpy(&id, p, sizeof id);
                QByteArray data = ReadBlob(st, tx, &id);
                row[i] = f.SubType == 1 ? TFbValue::FromString(C().Decode(data.constData(), data.size()))
                                        : TFbValue::FromBytes(std::move(data));
                break;
            }
            default: break;  // SQL_NULL and types this layer does not read stay NULL
            }
        }
    }

    // Runs `body` in the explicit transaction, or in one of its own that commits at the end (a
    // read-only one when `readOnly`).
    template <class F>
    int64_t InTransaction(F &&body, int *failedRow, bool readOnly = false)
    {
        Detail::TConnectionImpl &c = C();
        Conn->Open();
        TStatus s(c.Master());
        ITransaction *own = nullptr;
        Binding = -1;
        try {
            ITransaction *tx = c.Tx;
            if (!tx) tx = own = c.StartTx(s.W, readOnly);
            const int64_t r = body(s.W, tx);
            if (own) {
                own->commit(&s.W);
                own = nullptr;
            }
            return r;
        } catch (const FbException &e) {
            EFbError err = c.MakeError(e.getStatus(), Sql);
            if (failedRow) err.SetRowIndex(*failedRow);
            RollbackOwn(own);
            throw err;
        } catch (const EFbError &) {
            RollbackOwn(own);
            throw;
        } catch (const Exception &e) {
            RollbackOwn(own);
            if (!failedRow || *failedRow < 0) throw;
            // A value of one row that cannot be converted: a database error naming that row and,
            // when binding failed, the parameter.
            EFbError err(e.Message(), {});
            err.SetSQL(Sql);
            err.SetRowIndex(*failedRow);
            if (Binding >= 0 && Binding < Names.size()) err.SetParamName(Names[Binding]);
            throw err;
        } catch (...) {
            RollbackOwn(own);
            throw;
        }
    }

    void RollbackOwn(ITransaction *own)
    {
        if (!own) return;
        TStatus s(C().Master());
        try {
            own->rollback(&s.W);
        } catch (const FbException &) {
            own->release();
        }
    }

    // A statement that only reads can run in a read-only transaction: a select (once prepared, by
    // its type; before, by its text). One that turned out to write is not tried read-only again.
    bool ReadsOnly() const
    {
        if (WritesAfterAll) return false;
        if (Stmt && Conn && Generation == C().Generation) return StmtType == isc_info_sql_stmt_select && !ReadsProcedure;
        static const QRegularExpression select(
            QStringLiteral(R"(^\s*(?:(?:--[^\n]*\n|/\*.*?\*/)\s*)*(?:SELECT|WITH)\b)"),
            QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
        static const QRegularExpression locks(QStringLiteral(R"(\bWITH\s+LOCK\b|\bFOR\s+UPDATE\b)"),
                                              QRegularExpression::CaseInsensitiveOption);
        return select.match(Sql).hasMatch() && !locks.match(Sql).hasMatch();
    }

    // Prepares the statement and runs `body` read-only when it only reads, read-write when its
    // plan runs a procedure (known once prepared, before it ran), and once more read-write when it
    // wrote after all (a function that changes rows).
    template <class F>
    int64_t InReadingTransaction(F &&body)
    {
        struct TWritable {};
        const bool readOnly = ReadsOnly();
        try {
            return InTransaction([&](ThrowStatusWrapper &st, ITransaction *tx) {
                Prepare(st, tx);
                if (readOnly && !ReadsOnly()) throw TWritable();
                return body(st, tx);
            }, nullptr, readOnly);
        } catch (const TWritable &) {
        } catch (const EFbError &e) {
            if (!readOnly || !IsReadOnlyViolation(e)) throw;
            WritesAfterAll = true;
        }
        return InTransaction([&](ThrowStatusWrapper &st, ITransaction *tx) {
            Prepare(st, tx);
            return body(st, tx);
        }, nullptr, false);
    }


    // `count` false skips asking the rows affected (a round trip of its own on a server).
    int64_t RunOnce(ThrowStatusWrapper &st, ITransaction *tx, int row, TFbResult *rows, bool count = true)
    {
        Bind(st, tx, row);
        if (HasCursor) {
            IResultSet *rs = Stmt->openCursor(&st, tx, InMeta, InBuf.data(), OutMeta, 0);
            try {
                if (rows) {
                    rows->Columns = Columns;
                    rows->Rows.clear();
                }
                while (rs->fetchNext(&st, OutBuf.data()) == IStatus::RESULT_OK)
                    if (rows) rows->Rows.push_back(ReadRow(st, tx));
                rs->close(&st);
            } catch (...) {
                rs->release();
                throw;
            }
            return 0;
        }
        const bool returns = !Out.empty();
        Stmt->execute(&st, tx, InMeta, InBuf.data(), returns ? OutMeta : nullptr, returns ? OutBuf.data() : nullptr);
        const int64_t affected = count || returns ? int64_t(Stmt->getAffectedRecords(&st)) : 0;
        if (rows) {
            rows->Columns = Columns;
            rows->Rows.clear();
            // An UPDATE or DELETE that matched nothing hands back an all-NULL message: no row.
            if (returns && !(affected == 0 && UpdatesOrDeletes)) rows->Rows.push_back(ReadRow(st, tx));
        }
        return affected;
    }
};

TFbStatement::TFbStatement(TFbConnection &conn, const QString &sql, bool namedParams)
    : FImpl(std::make_unique<Detail::TStatementImpl>(conn, sql, namedParams))
{
    if (namedParams) FImpl->Names = ScanParamNames(sql);
    Detail::ImplOf(conn).Statements.insert(FImpl.get());
}

TFbStatement::~TFbStatement()
{
    FImpl->FreeStatement();
    if (FImpl->Conn) Detail::ImplOf(*FImpl->Conn).Statements.erase(FImpl.get());
}

// Frees the prepared handles of every statement before the attachment goes.
void FreeStatements(Detail::TConnectionImpl &d)
{
    for (Detail::TStatementImpl *s : d.Statements) s->FreeStatement();
}

// A statement that outlives its connection fails instead of reaching a freed one.
void DetachStatements(Detail::TConnectionImpl &d)
{
    FreeStatements(d);
    for (Detail::TStatementImpl *s : d.Statements) s->Conn = nullptr;
    d.Statements.clear();
}

Detail::TStatementImpl &Detail::ImplOf(const TFbStatement &stmt) { return *stmt.FImpl; }

const QString &TFbStatement::SQL() const { return FImpl->Sql; }
TFbConnection &TFbStatement::Connection() const
{
    FImpl->C();
    return *FImpl->Conn;
}
const QStringList &TFbStatement::ParamNames() const { return FImpl->Names; }
bool TFbStatement::ReturnsRows() const { return FImpl->HasCursor || !FImpl->Out.empty(); }

void TFbStatement::Prepare()
{
    FImpl->InTransaction([&](ThrowStatusWrapper &st, ITransaction *tx) {
        FImpl->Prepare(st, tx);
        return int64_t(0);
    }, nullptr);
}

int64_t TFbStatement::Execute(const TFbParams &params, TFbResult *rows, int row)
{
    auto &d = *FImpl;
    return d.InReadingTransaction([&](ThrowStatusWrapper &st, ITransaction *tx) {
        d.ResolveParams(params);
        return d.RunOnce(st, tx, row, rows);
    });
}

int64_t TFbStatement::ExecuteArray(const TFbParams &params, TFbResult *rows)
{
    auto &d = *FImpl;
    const int n = std::max(1, params.ArraySize());
    int current = -1;
    return d.InTransaction([&](ThrowStatusWrapper &st, ITransaction *tx) {
        d.Prepare(st, tx);
        d.ResolveParams(params);
        const int64_t total = d.RunArray(st, tx, n, current, rows);
        current = -1;  // every row ran: what fails now (the commit) belongs to no row
        return total;
    }, &current);
}

// ---------------------------------------------------------------------------------------------
struct Detail::TCursorImpl {
    TFbStatement Stmt;
    TStatus Status;
    ITransaction *Own = nullptr;  // the cursor's own transaction, when the connection has none open
    IResultSet *Rs = nullptr;
    TFbResult Single;  // the row of a statement without a cursor
    size_t SingleAt = 0;
    bool Done = false;
    TFbParams Params;
    bool ReadOnly = false;   // its own transaction is read-only
    bool Delivered = false;  // a row was given

    // Opens the select in the connection's transaction or one of its own.
    void Open(bool readOnly)
    {
        Detail::TStatementImpl &s = S();
        Detail::TConnectionImpl &c = s.C();
        Done = false;
        ReadOnly = readOnly && !c.Tx;
        try {
            ITransaction *tx = c.Tx;
            if (!tx) tx = Own = c.StartTx(Status.W, ReadOnly);
            s.Prepare(Status.W, tx);
            if (ReadOnly && !s.ReadsOnly()) {
                // Prepared, it turned out to run a procedure: read-write before any row.
                s.RollbackOwn(std::exchange(Own, nullptr));
                ReadOnly = false;
                tx = Own = c.StartTx(Status.W, false);
            }
            s.ResolveParams(Params);
            if (s.HasCursor) {
                s.Bind(Status.W, tx, 0);
                Rs = s.Stmt->openCursor(&Status.W, tx, s.InMeta, s.InBuf.data(), s.OutMeta, 0);
            } else {
                s.RunOnce(Status.W, tx, 0, &Single);
                Finish(true);
            }
        } catch (const FbException &e) {
            Fail(e);
        } catch (...) {
            Finish(false);
            throw;
        }
    }

    TCursorImpl(TFbConnection &conn, const QString &sql) : Stmt(conn, sql, true), Status(Detail::ImplOf(conn).Master()) {}

    Detail::TStatementImpl &S() { return Detail::ImplOf(Stmt); }

    [[noreturn]] void Fail(const FbException &e)
    {
        EFbError err = S().C().MakeError(e.getStatus(), S().Sql);
        Finish(false);
        throw err;
    }

    // Ends the fetch: closes the result set and commits (or rolls back) the cursor's own transaction.
    void Finish(bool commit)
    {
        Done = true;
        TStatus s(S().C().Master());
        if (Rs) {
            try {
                Rs->close(&s.W);
            } catch (const FbException &) {
                Rs->release();
            }
            Rs = nullptr;
        }
        if (Own) {
            ITransaction *tx = Own;
            Own = nullptr;
            if (commit) {
                try {
                    tx->commit(&s.W);
                    return;
                } catch (const FbException &) {
                    // a select's own transaction has nothing to keep: roll it back instead
                }
            }
            S().RollbackOwn(tx);
        }
    }
};

namespace {
// Opened first, so that the cursor's status object comes from the client library in use.
TFbConnection &Opened(TFbConnection &conn)
{
    conn.Open();
    return conn;
}
}  // namespace

TFbCursor::TFbCursor(TFbConnection &conn, const QString &sql, const TFbParams &params, bool readWrite)
    : FImpl(std::make_unique<Detail::TCursorImpl>(Opened(conn), sql))
{
    auto &d = *FImpl;
    d.Params = params;
    const bool readOnly = !readWrite && !Detail::ImplOf(conn).Tx && d.S().ReadsOnly();
    try {
        d.Open(readOnly);
    } catch (const EFbError &e) {
        if (!readOnly || !IsReadOnlyViolation(e)) throw;
        d.S().WritesAfterAll = true;
        d.Open(false);
    }
}

TFbCursor::~TFbCursor()
{
    if (!FImpl->Done && Detail::ImplOf(FImpl->Stmt).Conn) FImpl->Finish(true);
}

const std::vector<TFbColumn> &TFbCursor::Columns() const { return Detail::ImplOf(FImpl->Stmt).Columns; }

bool TFbCursor::Next(TFbRow &row)
{
    auto &d = *FImpl;
    if (!d.Rs) {
        if (d.SingleAt >= d.Single.Rows.size()) return false;
        row = std::move(d.Single.Rows[d.SingleAt++]);
        return true;
    }
    Detail::TStatementImpl &s = d.S();
    ITransaction *tx = d.Own ? d.Own : s.C().Tx;
    try {
        if (d.Rs->fetchNext(&d.Status.W, s.OutBuf.data()) == IStatus::RESULT_OK) {
            s.ReadRow(d.Status.W, tx, row);
            d.Delivered = true;
            return true;
        }
    } catch (const FbException &e) {
        EFbError err = s.C().MakeError(e.getStatus(), s.Sql);
        d.Finish(false);
        // A select that writes through a function fails in a read-only transaction: before any row
        // was given, it opens again read-write.
        if (!d.ReadOnly || d.Delivered || !IsReadOnlyViolation(err)) throw err;
        s.WritesAfterAll = true;
        d.Open(false);
        return Next(row);
    }
    d.Finish(true);
    return false;
}

// ---------------------------------------------------------------------------------------------
struct Detail::TProbeRunImpl {
    TFbConnection *Conn;  // null once the connection is gone
    ITransaction *Tx = nullptr;
    std::map<QString, std::unique_ptr<TFbStatement>> Statements;

    explicit TProbeRunImpl(TFbConnection &c) : Conn(&c) {}

    Detail::TConnectionImpl &C() const
    {
        if (!Conn) throw Exception(QStringLiteral("The probe run's connection no longer exists"));
        return Detail::ImplOf(*Conn);
    }

    // The run's transaction, started on first use and after the connection opened again.
    ITransaction *Transaction(ThrowStatusWrapper &st)
    {
        Conn->Open();
        Detail::TConnectionImpl &c = C();
        if (!Tx) Tx = c.StartTx(st, true);
        return Tx;
    }

    void End()
    {
        if (!Tx) return;
        ITransaction *tx = std::exchange(Tx, nullptr);
        TStatus s(C().Master());
        try {
            tx->commit(&s.W);  // read-only: nothing to write
        } catch (const FbException &) {
            tx->release();
        }
    }

    Detail::TStatementImpl &Statement(const QString &sql)
    {
        auto it = Statements.find(sql);
        if (it == Statements.end()) it = Statements.emplace(sql, std::make_unique<TFbStatement>(*Conn, sql)).first;
        return Detail::ImplOf(*it->second);
    }

    // `first` stops after one row.
    void Run(const QString &sql, const TFbParams &params, TFbResult &out, bool first)
    {
        C();
        TStatus s(C().Master());
        Detail::TStatementImpl &stmt = Statement(sql);
        try {
            ITransaction *tx = Transaction(s.W);
            stmt.Prepare(s.W, tx);
            stmt.ResolveParams(params);
            if (!first || !stmt.HasCursor) {
                stmt.RunOnce(s.W, tx, 0, &out);
                return;
            }
            out.Columns = stmt.Columns;
            out.Rows.clear();
            stmt.Bind(s.W, tx, 0);
            IResultSet *rs = stmt.Stmt->openCursor(&s.W, tx, stmt.InMeta, stmt.InBuf.data(), stmt.OutMeta, 0);
            try {
                if (rs->fetchNext(&s.W, stmt.OutBuf.data()) == IStatus::RESULT_OK) out.Rows.push_back(stmt.ReadRow(s.W, tx));
                rs->close(&s.W);
            } catch (...) {
                rs->release();
                throw;
            }
        } catch (const FbException &e) {
            EFbError err = C().MakeError(e.getStatus(), sql);
            if (C().Lost) End();
            throw err;
        }
    }
};

// The connection closes: the runs' transactions end with it (the runs start afresh on next use).
void EndRuns(Detail::TConnectionImpl &d)
{
    for (Detail::TProbeRunImpl *run : d.Runs) run->End();
}

// The connection goes: its runs fail instead of reaching it.
void DetachRuns(Detail::TConnectionImpl &d)
{
    for (Detail::TProbeRunImpl *run : d.Runs) {
        run->End();
        run->Conn = nullptr;
    }
    d.Runs.clear();
}

TFbProbeRun::TFbProbeRun(TFbConnection &conn) : FImpl(std::make_unique<Detail::TProbeRunImpl>(conn))
{
    conn.Open();
    Detail::ImplOf(conn).Runs.insert(FImpl.get());
}

TFbProbeRun::~TFbProbeRun()
{
    FImpl->Statements.clear();  // freed while the transaction is still there
    if (!FImpl->Conn) return;
    try {
        FImpl->End();
    } catch (...) {
        // nothing of a read-only run is lost
    }
    Detail::ImplOf(*FImpl->Conn).Runs.erase(FImpl.get());
}

TFbResult TFbProbeRun::Query(const QString &sql, const TFbParams &params)
{
    TFbResult r;
    FImpl->Run(sql, params, r, false);
    return r;
}

bool TFbProbeRun::Exists(const QString &sql, const TFbParams &params)
{
    TFbResult r;
    FImpl->Run(sql, params, r, true);
    return !r.Rows.empty();
}

int TFbProbeRun::PreparedCount() const { return int(FImpl->Statements.size()); }

}  // namespace Fb
