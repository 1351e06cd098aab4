#pragma once
// Peers of an instance channel that hold its connections and never finish a request, as a hostile
// local peer of the same user would: plain sockets, so that hundreds cost this process nothing
// but their descriptors.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QtEndian>

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

class TCanalInundado {
public:
    explicit TCanalInundado(QString socket) : FSocket(std::move(socket)) {}
    ~TCanalInundado() { Fechar(); }
    TCanalInundado(const TCanalInundado &) = delete;
    TCanalInundado &operator=(const TCanalInundado &) = delete;

    // n connections that send nothing; false when one could not connect.
    bool Ociosas(int n)
    {
        for (int i = 0; i < n; ++i)
            if (Conectar() < 0) return false;
        return true;
    }
    // n connections that announce a payload of `tamanho` bytes and send all of it but the last byte.
    // A connection the holder drops while it writes counts as sent.
    bool MeioEnviadas(int n, quint32 tamanho)
    {
        QByteArray pedido(12, '\0');
        qToBigEndian<quint32>(tamanho, pedido.data() + 8);
        pedido += QByteArray(static_cast<qsizetype>(tamanho) - 1, 'x');
        for (int i = 0; i < n; ++i) {
            const int fd = Conectar();
            if (fd < 0) return false;
            for (qsizetype feito = 0; feito < pedido.size();) {
                const ssize_t r = ::send(fd, pedido.constData() + feito, static_cast<size_t>(pedido.size() - feito), MSG_NOSIGNAL);
                if (r < 0 && errno == EINTR) continue;
                if (r <= 0) break;
                feito += r;
            }
        }
        return true;
    }
    // Connections the holder still holds (not hung up on its side).
    int Seguras() const
    {
        int n = 0;
        for (int fd : FFds) {
            pollfd p{fd, POLLIN | POLLRDHUP, 0};
            if (::poll(&p, 1, 0) == 0) ++n;
        }
        return n;
    }
    int Total() const { return static_cast<int>(FFds.size()); }
    void Fechar()
    {
        for (int fd : FFds) ::close(fd);
        FFds.clear();
    }

private:
    int Conectar()
    {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return -1;
        sockaddr_un endereco{};
        endereco.sun_family = AF_UNIX;
        const QByteArray nome = QFile::encodeName(FSocket);
        std::strncpy(endereco.sun_path, nome.constData(), sizeof endereco.sun_path - 1);
        if (::connect(fd, reinterpret_cast<const sockaddr *>(&endereco), sizeof endereco) != 0) {
            ::close(fd);
            return -1;
        }
        FFds.push_back(fd);
        return fd;
    }

    QString FSocket;
    std::vector<int> FFds;
};
