#include "uArquivoAberto.h"

#include "Fb.Connection.h"
#include "Os.Entradas.h"
#include "Os.Travas.h"
#include <QFile>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <utility>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

// The name as octets: no character set has to write it (a real path may hold any letter). The
// creation moment as the two numbers the header keeps.
const char *const SqlArquivoAberto =
    "SELECT CAST(MON$DATABASE_NAME AS VARCHAR(1024) CHARACTER SET OCTETS), "
    "CAST(CAST(MON$CREATION_DATE AS DATE) - DATE '1858-11-17' AS INTEGER), "
    "CAST(EXTRACT(HOUR FROM MON$CREATION_DATE) * 36000000 + EXTRACT(MINUTE FROM MON$CREATION_DATE) * 600000 + "
    "EXTRACT(SECOND FROM MON$CREATION_DATE) * 10000 AS INTEGER) FROM MON$DATABASE";

TArquivoAberto LeArquivoAberto(Fb::TFbConnection &c)
{
    const Fb::TFbResult r = c.OpenQuery(QString::fromLatin1(SqlArquivoAberto));
    TArquivoAberto a;
    if (r.Rows.empty() || r.Rows[0].size() < 3)
        return a;
    a.Nome = r.Rows[0][0].AsBytes();
    a.Dia = r.Rows[0][1].AsInt64();
    a.Hora = r.Rows[0][2].AsInt64();
    return a;
}

namespace {

// A database file's first page is its header: page type 1, and the creation moment at bytes 44 to 51.
constexpr int TipoCabecalho = 1;
constexpr off_t PosicaoCriacao = 44;

bool Mesmo(const struct stat &st, const TArquivoDaPasta &id)
{
    return st.st_dev == id.Dispositivo && st.st_ino == id.Inode;
}

// A file as the file system tells it from any other, also from one made later under an inode number
// given back: device, inode and the moment it was made (where the file system keeps it).
struct TChaveArquivo {
    dev_t Dispositivo = 0;
    ino_t Inode = 0;
    qint64 Segundos = 0;
    quint32 Nanos = 0;
    auto operator<=>(const TChaveArquivo &) const = default;
};

// The creation moment the server gave for each file this user may not read, at its first attachment.
struct TMomentosDoServidor {
    std::mutex Trava;
    std::map<TChaveArquivo, std::pair<qint64, qint64>> Momentos;
};

TMomentosDoServidor &MomentosDoServidor()
{
    static TMomentosDoServidor m;
    return m;
}

// True when the server's moment for the file at `nome` (`st` as lstat found it) is the one it gave
// for that file before, or is the first it gives.
bool MesmoMomentoDoServidor(const QByteArray &nome, const struct stat &st, const TArquivoAberto &aberto)
{
    struct statx sx{};
    if (::statx(AT_FDCWD, nome.constData(), AT_SYMLINK_NOFOLLOW, STATX_TYPE | STATX_INO | STATX_BTIME, &sx) != 0 ||
        !S_ISREG(sx.stx_mode) || sx.stx_ino != st.st_ino || makedev(sx.stx_dev_major, sx.stx_dev_minor) != st.st_dev)
        return false;
    TChaveArquivo chave{st.st_dev, st.st_ino};
    if (sx.stx_mask & STATX_BTIME) {
        chave.Segundos = sx.stx_btime.tv_sec;
        chave.Nanos = sx.stx_btime.tv_nsec;
    }
    TMomentosDoServidor &m = MomentosDoServidor();
    const std::lock_guard<std::mutex> trava(m.Trava);
    const auto [i, novo] = m.Momentos.try_emplace(chave, aberto.Dia, aberto.Hora);
    return novo || i->second == std::pair(aberto.Dia, aberto.Hora);
}

}  // namespace

bool IdentificaArquivoDaPasta(const QString &pasta, const QString &nome, TArquivoDaPasta &id)
{
    id = {};
    QString p = pasta;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QString caminho = p + nome;
    if (!Os::ArquivoComumDaPasta(p, caminho))
        return false;
    const QByteArray local = QFile::encodeName(caminho);
    struct stat st{};
    if (::lstat(local.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    id.Dispositivo = st.st_dev;
    id.Inode = st.st_ino;
    const int fd = ::open(local.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        // The engine's own file, which this user may not read: told by its identity alone.
        return errno == EACCES;
    struct stat aberto{};
    const bool ok = ::fstat(fd, &aberto) == 0 && S_ISREG(aberto.st_mode) && Mesmo(aberto, id);
    if (ok) {
        id.Lido = true;
        unsigned char tipo = 0;
        qint32 criacao[2] = {0, 0};
        if (::pread(fd, &tipo, 1, 0) == 1 && tipo == TipoCabecalho &&
            ::pread(fd, criacao, sizeof criacao, PosicaoCriacao) == ssize_t(sizeof criacao)) {
            id.TemCabecalho = true;
            id.Dia = criacao[0];
            id.Hora = criacao[1];
        }
    }
    ::close(fd);
    return ok;
}

bool MesmoArquivo(const QString &pasta, const QString &nome, const TArquivoDaPasta &esperado, const TArquivoAberto &aberto)
{
    if (aberto.Nome.isEmpty())
        return false;
    // A file too short for a header is no database: whatever the server opened is another.
    if (esperado.Lido && (!esperado.TemCabecalho || aberto.Dia != esperado.Dia || aberto.Hora != esperado.Hora))
        return false;
    struct stat st{};
    if (::lstat(aberto.Nome.constData(), &st) != 0 || !S_ISREG(st.st_mode) || !Mesmo(st, esperado))
        return false;
    TArquivoDaPasta agora;
    if (!IdentificaArquivoDaPasta(pasta, nome, agora) || agora.Dispositivo != esperado.Dispositivo || agora.Inode != esperado.Inode)
        return false;
    if (esperado.Lido)
        return true;
    // Unread here, the moment alone would take whatever the server gave first for this file: the
    // server locks each database's file while it has it open, so the folder's file, unlocked while
    // this attachment lasts, is not the one it opened (an older file it still holds by that name).
    if (Os::TravadoNaLista(aberto.Nome, st) == false)
        return false;
    return MesmoMomentoDoServidor(aberto.Nome, st, aberto);
}

EArquivoTrocado::EArquivoTrocado(const QString &aberto, const QString &daPasta)
    : Exception(aberto != daPasta ? QStringLiteral("o servidor abriu o arquivo ") + aberto + QStringLiteral(", e não o da pasta")
                                  : QStringLiteral("o servidor abriu pelo nome ") + aberto +
                                        QStringLiteral(" um arquivo que não é o que está na pasta com esse nome agora")),
      FAberto(aberto)
{
}

namespace {

std::function<void(const QString &, const TArquivoAberto &)> &Conferencia()
{
    static std::function<void(const QString &, const TArquivoAberto &)> f;
    return f;
}

std::function<void(const QString &)> &Antes()
{
    static std::function<void(const QString &)> f;
    return f;
}

}  // namespace

std::function<void(const QString &, const TArquivoAberto &)>
DefineConfereAnexo(std::function<void(const QString &arquivo, const TArquivoAberto &aberto)> f)
{
    return std::exchange(Conferencia(), std::move(f));
}

void ConfereAnexo(const QString &arquivo, const TArquivoAberto &aberto)
{
    if (Conferencia())
        Conferencia()(arquivo, aberto);
}

bool ConfereAnexoDefinido() { return bool(Conferencia()); }

void DefineAntesDeAnexar(std::function<void(const QString &arquivo)> f) { Antes() = std::move(f); }

void AntesDeAnexar(const QString &arquivo)
{
    if (Antes())
        Antes()(arquivo);
}
