#include "Os.Entradas.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Os {

namespace {

QByteArray Nome(const QString &caminho) { return QFile::encodeName(caminho); }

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
    const QString real = QFileInfo(caminho).canonicalFilePath();
    const QString dentro = QDir(pasta).canonicalPath();
    return !real.isEmpty() && !dentro.isEmpty() && QFileInfo(real).path() == dentro;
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

}  // namespace Os
