#include "Os.InstanceChannel.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QStandardPaths>
#include <QThread>
#include <QtEndian>

namespace Os {

namespace {

constexpr int Cabecalho = 12;

QByteArray Numero(quint32 v)
{
    QByteArray b(4, Qt::Uninitialized);
    qToBigEndian(v, b.data());
    return b;
}

quint32 LerNumero(const char *p) { return qFromBigEndian<quint32>(p); }

}  // namespace

TInstanceChannel::TInstanceChannel(const QString &nome, const QString &pasta)
    : FNome(nome),
      FPasta(pasta.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) : pasta)
{
    if (FPasta.isEmpty()) FPasta = QDir::tempPath();
}

TInstanceChannel::~TInstanceChannel() { Liberar(); }

bool TInstanceChannel::TemTrava() const { return FTrava && FTrava->isLocked(); }

TInstanceChannel::TPapel TInstanceChannel::Reivindicar(int esperaMs, int esperaFimMs)
{
    if (TemTrava()) return Dono;
    QDir().mkpath(FPasta);
    if (!FTrava) {
        FTrava = std::make_unique<QLockFile>(ArquivoTrava());
        // A running holder stays the holder however long it runs; only a dead one's lock is stale.
        FTrava->setStaleLockTime(0);
    }
    const QDeadlineTimer prazo(esperaMs);
    std::optional<QDeadlineTimer> prazoFim;  // from the moment the end is seen
    for (;;) {
        if (FTrava->tryLock(0)) {
            // A holder that died while ending left its mark.
            QFile::remove(ArquivoFim());
            return Dono;
        }
        if (FTrava->error() != QLockFile::LockFailedError) return Isolado;  // no folder, no right
        if (QFile::exists(ArquivoFim())) {
            // Ending: it listens no more, and lets go of the lock once it has let go of the rest.
            if (!prazoFim) prazoFim.emplace(esperaFimMs);
            if (prazoFim->hasExpired()) return Encerrando;
            QThread::msleep(50);
            continue;
        }
        auto s = std::make_unique<QLocalSocket>();
        s->connectToServer(ArquivoSocket());
        if (s->waitForConnected(std::max<qint64>(0, std::min<qint64>(prazo.remainingTime(), 1000)))) {
            FCliente = std::move(s);
            return Conectado;
        }
        if (prazo.hasExpired()) return Isolado;
        // The holder has not created its window yet, or has just ended: look again shortly.
        QThread::msleep(50);
    }
}

void TInstanceChannel::Desconectar() { FCliente.reset(); }

std::optional<quint32> TInstanceChannel::Enviar(const TInstanceRequest &pedido, int esperaMs)
{
    if (!FCliente || FCliente->state() != QLocalSocket::ConnectedState) return std::nullopt;
    const QDeadlineTimer prazo(esperaMs);
    const QByteArray quadro = Numero(pedido.Tipo) + Numero(pedido.Identificador) +
                        Numero(static_cast<quint32>(pedido.Dados.size())) + pedido.Dados;
    FCliente->write(quadro);
    const auto resta = [&] { return static_cast<int>(std::max<qint64>(1, prazo.remainingTime())); };
    while (FCliente->bytesToWrite() > 0)
        if (!FCliente->waitForBytesWritten(resta()) && FCliente->bytesToWrite() > 0)
            return std::nullopt;
    while (FCliente->bytesAvailable() < 4)
        if (!FCliente->waitForReadyRead(resta()) && FCliente->bytesAvailable() < 4)
            return std::nullopt;
    const QByteArray r = FCliente->read(4);
    return LerNumero(r.constData());
}

bool TInstanceChannel::Ouvir(THandler handler)
{
    if (!TemTrava()) return false;
    if (FServidor) return FServidor->isListening();
    FHandler = std::move(handler);
    FServidor = std::make_unique<QLocalServer>();
    FServidor->setSocketOptions(QLocalServer::UserAccessOption);
    // Only the lock holder gets here, so a socket file present is a dead holder's.
    QLocalServer::removeServer(ArquivoSocket());
    QObject::connect(FServidor.get(), &QLocalServer::newConnection, FServidor.get(), [this] { NovaConexao(); });
    if (!FServidor->listen(ArquivoSocket())) {
        FServidor.reset();
        return false;
    }
    return true;
}

bool TInstanceChannel::Ouvindo() const { return FServidor && FServidor->isListening(); }

void TInstanceChannel::NovaConexao()
{
    while (QLocalSocket *s = FServidor->nextPendingConnection()) {
        QObject::connect(s, &QLocalSocket::readyRead, s, [this, s] { Ler(s); });
        QObject::connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
        Ler(s);
    }
}

void TInstanceChannel::Ler(QLocalSocket *socket)
{
    // A handler that runs the event loop may see the peer go and the socket deleted.
    const QPointer<QLocalSocket> s(socket);
    // Partial requests stay in the socket's buffer until they are whole.
    while (s && s->bytesAvailable() >= Cabecalho) {
        const QByteArray cab = s->peek(Cabecalho);
        const quint32 tamanho = LerNumero(cab.constData() + 8);
        if (tamanho > MaxDados) {
            s->abort();
            return;
        }
        if (s->bytesAvailable() < Cabecalho + static_cast<qint64>(tamanho)) return;
        s->read(Cabecalho);
        TInstanceRequest pedido{LerNumero(cab.constData()), LerNumero(cab.constData() + 4), s->read(tamanho)};
        const quint32 resposta = FHandler ? FHandler(pedido) : 0;
        if (!s) return;
        s->write(Numero(resposta));
        s->flush();
    }
}

void TInstanceChannel::Encerrar()
{
    if (!TemTrava()) return;
    QFile fim(ArquivoFim());
    if (fim.open(QIODevice::WriteOnly)) fim.write(QByteArray::number(QCoreApplication::applicationPid()));
    if (FServidor) {
        FServidor->close();  // removes the socket file
        FServidor.reset();
    }
}

void TInstanceChannel::Liberar()
{
    if (FServidor) {
        FServidor->close();  // removes the socket file
        FServidor.reset();
    }
    FCliente.reset();
    if (TemTrava()) QFile::remove(ArquivoFim());
    if (FTrava) FTrava->unlock();
}

}  // namespace Os
