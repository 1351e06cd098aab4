#include "Os.Travas.h"

#include <QByteArray>
#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace Os {

bool TravaFaixa(int fd, short tipo, off_t inicio, off_t tamanho)
{
    struct flock l{};
    l.l_type = tipo;
    l.l_whence = SEEK_SET;
    l.l_start = inicio;
    l.l_len = tamanho;
    for (;;) {
        if (::fcntl(fd, F_OFD_SETLK, &l) == 0) return true;
        if (errno != EINTR) return false;
    }
}

std::optional<TTravaVista> TravaNoCaminho(int fd, short tipo, off_t inicio, off_t tamanho)
{
    struct flock l{};
    l.l_type = tipo;
    l.l_whence = SEEK_SET;
    l.l_start = inicio;
    l.l_len = tamanho;
    int r;
    do
        r = ::fcntl(fd, F_OFD_GETLK, &l);
    while (r != 0 && errno == EINTR);
    if (r != 0 || l.l_type == F_UNLCK) return std::nullopt;
    return TTravaVista{l.l_type, l.l_start, l.l_len, l.l_pid};
}

namespace {

// One line of the list: "12: OFDLCK  ADVISORY  WRITE -1 08:01:1234 100 100", a waiting request
// with "->" after the number.
std::optional<TTravaListada> Linha(const QByteArray &linha)
{
    QList<QByteArray> p = linha.simplified().split(' ');
    if (p.size() < 2 || !p[0].endsWith(':')) return std::nullopt;
    p.removeFirst();
    TTravaListada t;
    if (p.first() == "->") {
        t.Esperando = true;
        p.removeFirst();
    }
    if (p.size() < 7) return std::nullopt;
    t.DeArquivoAberto = p[0] == "OFDLCK";
    t.Posix = p[0] == "POSIX";
    t.Escrita = p[2] == "WRITE";
    bool ok = false;
    t.Pid = p[3].toLongLong(&ok);
    if (!ok) return std::nullopt;
    const QList<QByteArray> id = p[4].split(':');
    if (id.size() != 3) return std::nullopt;
    t.Inode = id[2].toULongLong(&ok);
    if (!ok) return std::nullopt;
    t.Inicio = p[5].toLongLong(&ok);
    if (!ok) return std::nullopt;
    if (p[6] != "EOF") {
        t.Fim = p[6].toLongLong(&ok);
        if (!ok) return std::nullopt;
    }
    return t;
}

std::optional<QByteArray> Le(const char *arquivo)
{
    const int fd = ::open(arquivo, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    QByteArray tudo;
    char pedaco[16384];
    for (;;) {
        const ssize_t n = ::read(fd, pedaco, sizeof pedaco);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) break;
        tudo.append(pedaco, n);
    }
    ::close(fd);
    return tudo;
}

}  // namespace

std::optional<QList<TTravaListada>> TravasListadas()
{
    QList<TTravaListada> travas;
    QList<QByteArray> vistas;
    for (int leitura = 0; leitura < 2; ++leitura) {
        const std::optional<QByteArray> lista = Le("/proc/locks");
        if (!lista) return std::nullopt;
        for (const QByteArray &l : lista->split('\n')) {
            const QByteArray sem = l.mid(l.indexOf(':') + 1).simplified();  // a lock numbered anew is the same lock
            if (l.isEmpty() || vistas.contains(sem)) continue;
            if (const auto t = Linha(l)) {
                vistas << sem;
                travas << *t;
            }
        }
    }
    return travas;
}

QString NomeDoProcesso(qint64 pid)
{
    if (pid <= 0) return {};
    const std::optional<QByteArray> nome = Le(QByteArray("/proc/" + QByteArray::number(pid) + "/comm").constData());
    return nome ? QString::fromLocal8Bit(nome->trimmed()) : QString();
}

}  // namespace Os
