#pragma once
// A disk that really fills up: a file system of its own (tmpfs) of `tamanho` bytes at the folder
// `pasta`, which the object makes, for as long as the object lives; a write that finds no room
// there fails with ENOSPC, as on a full disk. Only root may mount one, and only in the test
// program's own mount namespace, which the tests' main makes for root and names in
// TV_MONTAGEM_PROPRIA: the mount goes with the program however it ends, and never shows outside
// it. The object unmounts it and removes the folder, also when the test fails.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <cerrno>
#include <cstring>
#include <string>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

class TDiscoPequeno {
public:
    TDiscoPequeno(const QString &pasta, qint64 tamanho) : FPasta(pasta)
    {
        if (::geteuid() != 0) {
            FMotivo = "a file system of the test's own can only be mounted by root";
            return;
        }
        struct stat proprio{};
        if (::stat("/proc/self/ns/mnt", &proprio) != 0 ||
            qgetenv("TV_MONTAGEM_PROPRIA") != QByteArray::number(static_cast<qulonglong>(proprio.st_ino))) {
            FMotivo = "the test program has no mount namespace of its own";
            return;
        }
        const QByteArray nome = QFile::encodeName(pasta);
        if (::mkdir(nome.constData(), 0755) != 0) {
            FMotivo = std::string("cannot make the mount's folder: ") + std::strerror(errno);
            return;
        }
        FFeita = true;
        const QByteArray opcoes = "size=" + QByteArray::number(tamanho) + ",mode=0755";
        if (::mount("tv-disco-pequeno", nome.constData(), "tmpfs", MS_NOSUID | MS_NODEV, opcoes.constData()) != 0) {
            FMotivo = std::string("cannot mount a small file system: ") + std::strerror(errno);
            return;
        }
        FMontada = true;
    }
    ~TDiscoPequeno()
    {
        const QByteArray nome = QFile::encodeName(FPasta);
        if (FMontada) ::umount2(nome.constData(), MNT_DETACH);
        if (FFeita) ::rmdir(nome.constData());
    }
    TDiscoPequeno(const TDiscoPequeno &) = delete;
    TDiscoPequeno &operator=(const TDiscoPequeno &) = delete;

    bool Valido() const { return FMontada; }
    // Why there is none, for the skip.
    const std::string &Motivo() const { return FMotivo; }

    // Fills what room is left with a file of its own, but for `livre` bytes: every write past them
    // fails with ENOSPC. True when the file system was found full.
    bool Encher(qint64 livre = 0) const
    {
        const QByteArray nome = QFile::encodeName(FPasta + QStringLiteral("/.enchimento"));
        const int fd = ::open(nome.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (fd < 0) return errno == ENOSPC;
        static const char bloco[65536] = {};
        size_t tamanho = sizeof bloco;
        for (;;) {
            if (::write(fd, bloco, tamanho) >= 0) continue;
            if (errno == EINTR) continue;
            // The last pages: smaller writes take what a whole block no longer finds.
            if (errno == ENOSPC && tamanho > 1) {
                tamanho /= 2;
                continue;
            }
            break;
        }
        bool cheio = errno == ENOSPC;
        struct stat st{};
        if (cheio && livre > 0)
            cheio = ::fstat(fd, &st) == 0 && st.st_size >= livre && ::ftruncate(fd, st.st_size - livre) == 0;
        ::close(fd);
        return cheio;
    }
    // Room for `tamanho` bytes in all, what is in it kept.
    bool Aumentar(qint64 tamanho) const
    {
        const QByteArray opcoes = "size=" + QByteArray::number(tamanho);
        return FMontada && ::mount("tv-disco-pequeno", QFile::encodeName(FPasta).constData(), "tmpfs",
                                   MS_REMOUNT | MS_NOSUID | MS_NODEV, opcoes.constData()) == 0;
    }
    // The room the filling took is free again.
    void Esvaziar() const { ::unlink(QFile::encodeName(FPasta + QStringLiteral("/.enchimento")).constData()); }

private:
    QString FPasta;
    std::string FMotivo;
    bool FFeita = false;
    bool FMontada = false;
};
