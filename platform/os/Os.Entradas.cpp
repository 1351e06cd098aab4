#include "Os.Entradas.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

namespace Os {

namespace {

QByteArray Nome(const QString &caminho) { return QFile::encodeName(caminho); }

// Everything inside the open folder goes, each entry by its name in it: a link goes itself, a folder
// is opened without following a link. True when the folder is empty afterwards.
bool Esvaziar(int pasta)
{
    const int copia = ::dup(pasta);
    if (copia < 0) return false;
    DIR *d = ::fdopendir(copia);
    if (!d) {
        ::close(copia);
        return false;
    }
    std::vector<std::string> nomes;
    while (const dirent *e = ::readdir(d)) {
        const std::string n = e->d_name;
        if (n != "." && n != "..") nomes.push_back(n);
    }
    ::closedir(d);
    bool vazia = true;
    for (const std::string &n : nomes) {
        if (::unlinkat(pasta, n.c_str(), 0) == 0 || errno == ENOENT) continue;
        const int sub = ::openat(pasta, n.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (sub < 0) {
            vazia = false;
            continue;
        }
        const bool esvaziada = Esvaziar(sub);
        ::close(sub);
        if (!esvaziada || ::unlinkat(pasta, n.c_str(), AT_REMOVEDIR) != 0) vazia = false;
    }
    return vazia;
}


}  // namespace

TEntrada Entrada(const QString &caminho)
{
    struct stat st {};
    if (::lstat(Nome(caminho).constData(), &st) != 0)
        return errno == ENOENT ? TEntrada::Nada : TEntrada::Outra;
    if (S_ISREG(st.st_mode)) return TEntrada::Arquivo;
    if (S_ISDIR(st.st_mode)) return TEntrada::Pasta;
    if (S_ISLNK(st.st_mode)) return TEntrada::Link;
    return TEntrada::Outra;
}

bool ArquivoComumDaPasta(const QString &pasta, const QString &caminho)
{
    if (Entrada(caminho) != TEntrada::Arquivo) return false;
    // The folders on the way may be links; the file's real place is what counts.
    const QString real = CaminhoReal(caminho);
    const QString dentro = CaminhoReal(pasta);
    return !real.isEmpty() && !dentro.isEmpty() && PastaDoCaminho(real) == dentro;
}

QString CaminhoReal(const QString &caminho)
{
    if (caminho.isEmpty()) return {};
    char *real = ::realpath(Nome(caminho).constData(), nullptr);
    if (!real) return {};
    const QString r = QFile::decodeName(real);
    std::free(real);
    return r;
}

QString PastaDoCaminho(const QString &caminho)
{
    QString c = caminho.startsWith(QLatin1Char('/')) ? caminho : QDir::currentPath() + QLatin1Char('/') + caminho;
    while (c.size() > 1 && c.endsWith(QLatin1Char('/'))) c.chop(1);
    const qsizetype barra = c.lastIndexOf(QLatin1Char('/'));
    if (barra <= 0) return QStringLiteral("/");
    c.truncate(barra);
    while (c.size() > 1 && c.endsWith(QLatin1Char('/'))) c.chop(1);
    return c;
}

int AbrirNovo(const QString &caminho, int modo)
{
    int fd;
    do
        fd = ::open(Nome(caminho).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                    static_cast<mode_t>(modo));
    while (fd < 0 && errno == EINTR);
    return fd;
}

bool CriarNovo(const QString &caminho, const QByteArray &conteudo, int modo)
{
    const int fd = AbrirNovo(caminho, modo);
    if (fd < 0) return false;
    int erro = 0;
    for (qsizetype feito = 0; feito < conteudo.size();) {
        const ssize_t n = ::write(fd, conteudo.constData() + feito, static_cast<size_t>(conteudo.size() - feito));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            erro = n < 0 ? errno : EIO;
            break;
        }
        feito += n;
    }
    if (::close(fd) != 0 && erro == 0) erro = errno;
    if (erro == 0) return true;
    // Made here a moment ago by this call: the name is still this file's.
    ::unlink(Nome(caminho).constData());
    errno = erro;
    return false;
}

bool RemoverEntrada(const QString &caminho)
{
    const QByteArray nome = Nome(caminho);
    // Something else may take the name meanwhile: each turn looks again, and none follows a link
    // (rmdir and unlink act on the name itself; rename moves the entry, never its target).
    for (int tentativa = 0; tentativa < 8; ++tentativa) {
        switch (Entrada(caminho)) {
        case TEntrada::Nada:
            return true;
        case TEntrada::Pasta:
            if (::rmdir(nome.constData()) == 0) break;
            if (errno == ENOTEMPTY || errno == EEXIST) {
                const QByteArray aParte =
                    nome + ".removido-" + QByteArray::number(QRandomGenerator::global()->generate64(), 36);
                ::rename(nome.constData(), aParte.constData());
            }
            break;
        default:
            ::unlink(nome.constData());
            break;
        }
    }
    return Entrada(caminho) == TEntrada::Nada;
}

bool RenomearSemSobrepor(const QString &de, const QString &para)
{
    const QByteArray origem = Nome(de), destino = Nome(para);
    if (::renameat2(AT_FDCWD, origem.constData(), AT_FDCWD, destino.constData(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL) return false;
    // Without the flag: a link refuses an existing entry as the flag does (and is made of a
    // symbolic link itself, never of its target); the old name goes once the new one stands.
    if (::linkat(AT_FDCWD, origem.constData(), AT_FDCWD, destino.constData(), 0) != 0) return false;
    // Should the old name stay, the entry stands at both: the new one is never taken back, for
    // someone else may have put something there meanwhile.
    ::unlink(origem.constData());
    return true;
}

bool PastaPropria(const QString &caminho)
{
    if (caminho.isEmpty()) return false;
    const QByteArray nome = Nome(caminho);
    if (Entrada(caminho) == TEntrada::Nada) {
        const QString acima = QFileInfo(caminho).absolutePath();
        if (!QDir().mkpath(acima)) return false;
        if (::mkdir(nome.constData(), 0700) != 0 && errno != EEXIST) return false;
    }
    struct stat st {};
    if (::lstat(nome.constData(), &st) != 0) return false;
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

bool GrupoDaPasta(int fd, const QString &pasta)
{
    struct stat daPasta {}, st {};
    if (::stat(Nome(pasta).constData(), &daPasta) != 0 || ::fstat(fd, &st) != 0) return false;
    return st.st_gid == daPasta.st_gid || ::fchown(fd, uid_t(-1), daPasta.st_gid) == 0;
}

bool ComoAPastaDoGrupo(int fd, const QString &pasta)
{
    struct stat daPasta {}, st {};
    if (::stat(Nome(pasta).constData(), &daPasta) != 0 || ::fstat(fd, &st) != 0) return false;
    // Only a folder that its group, and nobody else, may write is shared by that group.
    if ((daPasta.st_mode & (S_IWGRP | S_IWOTH)) != S_IWGRP) return true;
    if (!GrupoDaPasta(fd, pasta)) return false;
    const mode_t grupo = S_ISDIR(st.st_mode) ? (daPasta.st_mode & (S_IRWXG | S_ISGID)) : (daPasta.st_mode & (S_IRGRP | S_IWGRP));
    const mode_t modo = (st.st_mode & 07777) | grupo;
    return modo == (st.st_mode & 07777) || ::fchmod(fd, modo) == 0;
}

bool CriarPastas(const QString &caminho)
{
    if (caminho.isEmpty()) return false;
    // The folders missing on the way, the highest first.
    QStringList faltam;
    // As the path is given: a ".." after a link goes up from where the link leads.
    QString p = caminho.startsWith(QLatin1Char('/')) ? caminho : QDir::currentPath() + QLatin1Char('/') + caminho;
    while (p.size() > 1 && p.endsWith(QLatin1Char('/'))) p.chop(1);
    for (; p != QLatin1String("/") && Entrada(p) == TEntrada::Nada; p = PastaDoCaminho(p))
        faltam.prepend(p);
    for (const QString &p : faltam) {
        if (::mkdir(Nome(p).constData(), 0777) != 0) {
            if (errno == EEXIST) continue;  // made by someone else meanwhile
            return false;
        }
        const int fd = ::open(Nome(p).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) continue;
        ComoAPastaDoGrupo(fd, PastaDoCaminho(p));
        ::close(fd);
    }
    struct stat st {};
    return ::stat(Nome(caminho).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

QString PastaSemPassagem(const QString &pasta)
{
    // As the path is given, each name looked up where the one before led (a ".." after a link included).
    const QString absoluta = pasta.startsWith(QLatin1Char('/')) ? pasta : QDir::currentPath() + QLatin1Char('/') + pasta;
    const QStringList partes = absoluta.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString caminho = QStringLiteral("/");
    for (qsizetype i = 0;; ++i) {
        // The rights of the account the program runs as, as the kernel checks them on the way.
        if (::faccessat(AT_FDCWD, Nome(caminho).constData(), X_OK, AT_EACCESS) != 0 && errno != ENOENT) {
            const int e = errno;
            const QString r = caminho;
            errno = e;
            return r;
        }
        if (i == partes.size()) return {};
        caminho += (caminho.endsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/")) + partes.at(i);
    }
}

bool RemoverPastaPropria(const QString &caminho)
{
    if (caminho.isEmpty()) return false;
    const QFileInfo info(caminho);
    const int acima = ::open(Nome(info.absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (acima < 0) return false;
    const QByteArray nome = Nome(info.fileName());
    bool removida = false;
    const int pasta = ::openat(acima, nome.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (pasta >= 0) {
        // What is emptied is the folder looked at, whatever comes to its name meanwhile; the name
        // itself goes only as an empty folder.
        struct stat st {};
        if (::fstat(pasta, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && Esvaziar(pasta))
            removida = ::unlinkat(acima, nome.constData(), AT_REMOVEDIR) == 0;
        ::close(pasta);
    }
    ::close(acima);
    return removida;
}

}  // namespace Os
