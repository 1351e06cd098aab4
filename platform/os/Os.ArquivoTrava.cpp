#include "Os.ArquivoTrava.h"

#include "Os.Entradas.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace Os {

namespace {

// A lock in the way that is a start's: of an open file (no process told), on that byte alone.
bool TravaDeInicio(const TTravaVista &t, off_t byte) { return t.Pid == -1 && t.Inicio == byte && t.Tamanho == 1; }

// Whether this process's account is in the group `gid`.
bool NoGrupo(gid_t gid)
{
    if (::getegid() == gid)
        return true;
    std::vector<gid_t> grupos(size_t(std::max(::getgroups(0, nullptr), 0)));
    grupos.resize(size_t(std::max(::getgroups(int(grupos.size()), grupos.data()), 0)));
    return std::find(grupos.cbegin(), grupos.cend(), gid) != grupos.cend();
}

// A lock file at the name that this user may not open, another account's that no longer has the
// folder's group (the folder given another group, a group's number changed with groupmod -g): it
// holds nothing, and what the program makes in the folder follows the folder. A new one of this
// user's and the folder's group takes its name; a start that holds the old one is still told by the
// kernel's list of locks (a lock on the starts' byte of a file no longer at the name). Only a plain
// file of one name, and only by an account in the folder's group. The new file open, or -1.
int SubstituiArquivoTrava(const QByteArray &arquivo, const QString &pasta)
{
    struct stat st{}, daPasta{};
    constexpr mode_t grupoLeGrava = S_IRGRP | S_IWGRP;
    if (::lstat(arquivo.constData(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1 || st.st_uid == ::geteuid() ||
        ::stat(QFile::encodeName(pasta).constData(), &daPasta) != 0 || !S_ISDIR(daPasta.st_mode) ||
        (st.st_gid == daPasta.st_gid && (st.st_mode & grupoLeGrava) == grupoLeGrava) || !NoGrupo(daPasta.st_gid))
        return -1;
    const QByteArray novo = arquivo + ".novo-" + QByteArray::number(::getpid());
    const int fd = ::open(novo.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0660);
    if (fd < 0)
        return -1;
    if (!GrupoDaPasta(fd, pasta) || ::fchmod(fd, 0660) != 0 || ::rename(novo.constData(), arquivo.constData()) != 0) {
        ::unlink(novo.constData());
        ::close(fd);
        return -1;
    }
    return fd;
}

// The lock file, opened (made, where `criar`, where nothing stands) never through a link; -1 for
// anything else at its name: a link, a folder, a file with a second name elsewhere, or one that
// others may open and that is not this user's to close to them, with why (`sem`). This user's is
// made its owner's and the folder's group's to lock (0660, whatever the umask, and the folder's group
// even where the folder lacks the setgid bit): the other accounts of the program that start it.
int AbreArquivoTrava(const QByteArray &arquivo, const QString &pasta, bool criar, TSemArquivoTrava *sem = nullptr)
{
    int fd = ::open(arquivo.constData(), (criar ? O_RDWR | O_CREAT : O_RDONLY) | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC,
                    0660);
    if (fd < 0 && criar && errno == EACCES) {
        fd = SubstituiArquivoTrava(arquivo, pasta);
        if (fd < 0)
            errno = EACCES;
    }
    if (fd < 0) {
        if (sem)
            *sem = {errno, false};
        return -1;
    }
    constexpr mode_t modo = S_IRUSR | S_IWUSR | S_IRGRP | S_IWGRP;
    struct stat st{};
    const bool comum = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1;
    const bool meu = comum && st.st_uid == ::geteuid();
    // Where this user is not in the folder's group, the others are told when they start.
    if (meu)
        GrupoDaPasta(fd, pasta);
    const bool proprio = comum && (meu ? (st.st_mode & 07777) == modo || ::fchmod(fd, modo) == 0 : (st.st_mode & S_IRWXO) == 0);
    if (!proprio) {
        ::close(fd);
        if (sem)
            *sem = {0, comum};
        return -1;
    }
    return fd;
}

// The exclusive lock of this process: one open file for the whole run, however many parts of the
// process hold it, so that nothing in this process ever meets its own lock as another start's.
struct TTravaProcesso {
    QByteArray Arquivo;
    int Fd = -1;
    int Donos = 0;
};

TTravaProcesso &TravaProcesso()
{
    static TTravaProcesso t;
    return t;
}

// A start's lock on a lock file that no longer stands at the name (removed, or replaced, while that
// start worked): the kernel lists it by the starts' byte. Nothing where the list cannot be read whole,
// a few reads tried (on a machine whose locks come and go by thousands, one read may not tell).
std::optional<bool> InicioEmArquivoRemovido(ino_t inode, off_t byte)
{
    std::optional<QList<TTravaListada>> travas;
    for (int leitura = 0; !travas && leitura < 3; ++leitura)
        travas = TravasListadas();
    if (!travas)
        return std::nullopt;
    return std::any_of(travas->cbegin(), travas->cend(), [&](const TTravaListada &t) {
        return t.DeArquivoAberto && t.Escrita && !t.Esperando && t.Inicio == byte && t.Fim == byte && t.Inode != quint64(inode);
    });
}

}  // namespace

off_t ByteDaTrava(const QString &pasta)
{
    constexpr off_t base = off_t(1) << 40;
    struct stat st{};
    if (::stat(QFile::encodeName(pasta).constData(), &st) != 0)
        return base;
    quint64 h = quint64(st.st_ino) * 0x9E3779B97F4A7C15ULL ^ quint64(st.st_dev);
    h ^= h >> 29;
    return base + off_t(h & ((quint64(1) << 39) - 1));
}

TTomada TomaTravaExclusiva(const QByteArray &arquivo, off_t byte, const QString &pasta)
{
    TTravaProcesso &t = TravaProcesso();
    if (t.Fd >= 0 && t.Arquivo == arquivo) {
        ++t.Donos;
        return {TTrava::Tomada, {}, {}};
    }
    for (int tentativa = 0;; ++tentativa) {
        TSemArquivoTrava sem;
        const int fd = AbreArquivoTrava(arquivo, pasta, true, &sem);
        if (fd < 0)
            return {TTrava::SemTrava, sem, {}};
        if (!TravaFaixa(fd, F_WRLCK, byte, 1)) {
            const int erro = errno;
            if (erro != EAGAIN && erro != EACCES) {
                ::close(fd);
                return {TTrava::SemTrava, {erro, false}, {}};
            }
            const std::optional<TTravaVista> vista = TravaNoCaminho(fd, F_WRLCK, byte, 1);
            ::close(fd);
            if (!vista && tentativa < 8)
                continue;  // let go meanwhile
            if (!vista || TravaDeInicio(*vista, byte))
                return {TTrava::Ocupada, {}, {}};
            return {TTrava::Alheia, {}, *vista};
        }
        // Locked where the name still leads: a file removed or replaced meanwhile is nobody's lock.
        struct stat st{}, noNome{};
        if (::fstat(fd, &st) != 0 || ::lstat(arquivo.constData(), &noNome) != 0 || st.st_dev != noNome.st_dev ||
            st.st_ino != noNome.st_ino) {
            ::close(fd);
            if (tentativa < 8)
                continue;
            return {TTrava::SemTrava, {0, false}, {}};
        }
        if (const std::optional<bool> removido = InicioEmArquivoRemovido(st.st_ino, byte); !removido || *removido) {
            ::close(fd);
            return {removido ? TTrava::Ocupada : TTrava::Incerta, {}, {}};
        }
        if (t.Fd >= 0)
            ::close(t.Fd);  // another installation's, of an earlier run in this process
        t = {arquivo, fd, 1};
        return {TTrava::Tomada, {}, {}};
    }
}

void SoltaTravaExclusiva()
{
    TTravaProcesso &t = TravaProcesso();
    if (t.Fd < 0 || --t.Donos > 0)
        return;
    ::close(t.Fd);  // and the lock with it
    t = {};
}

bool TravaDoProcesso(const QByteArray &arquivo) { return TravaProcesso().Fd >= 0 && TravaProcesso().Arquivo == arquivo; }

TOlhada OlhaTrava(const QByteArray &arquivo, off_t byte, const QString &pasta)
{
    int fd = AbreArquivoTrava(arquivo, pasta, false);
    for (int tentativa = 0; fd >= 0 && !TravaFaixa(fd, F_RDLCK, byte, 1); ++tentativa) {
        const bool outro = errno == EAGAIN || errno == EACCES;
        const std::optional<TTravaVista> vista = outro ? TravaNoCaminho(fd, F_RDLCK, byte, 1) : std::nullopt;
        if (vista && TravaDeInicio(*vista, byte)) {
            ::close(fd);
            return {-1, true};
        }
        // Nothing to lock, or another program's lock: nothing is held.
        if (!outro || vista || tentativa == 8) {
            ::close(fd);
            fd = -1;
        }
    }
    return {fd, false};
}

}  // namespace Os
