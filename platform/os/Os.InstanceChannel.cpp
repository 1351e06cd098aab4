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
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <future>
#include <sys/stat.h>
#include <unistd.h>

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

// Whatever sits at the name, of any kind, goes; a link goes itself, never what it points to.
void Remover(const QString &caminho)
{
    const QByteArray nome = QFile::encodeName(caminho);
    struct stat st {};
    if (::lstat(nome.constData(), &st) != 0) return;
    if (S_ISDIR(st.st_mode)) QDir(caminho).removeRecursively();
    else ::unlink(nome.constData());
}

bool ArquivoComum(const QString &caminho)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(caminho).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

// Made new, never through a link or over what is there.
bool CriarNovo(const QString &caminho, const QByteArray &conteudo)
{
    const int fd = ::open(QFile::encodeName(caminho).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const bool ok = ::write(fd, conteudo.constData(), static_cast<size_t>(conteudo.size())) == conteudo.size();
    ::close(fd);
    return ok;
}

}  // namespace

// The listening thread: its server and connections live and die on it.
class TInstanceChannel::TOuvinte : public QThread {
public:
    TOuvinte(QString socket, THandler handler) : FSocket(std::move(socket)), FHandler(std::move(handler)) {}
    ~TOuvinte() override
    {
        quit();
        wait();
    }
    // Starts the thread; true once it listens.
    bool Iniciar()
    {
        auto pronto = FPronto.get_future();
        start();
        return pronto.get();
    }
    std::atomic<bool> Ouvindo{false};

protected:
    void run() override
    {
        QLocalServer servidor;
        servidor.setSocketOptions(QLocalServer::UserAccessOption);
        // Only the lock holder gets here, so a socket file present is a dead holder's.
        QLocalServer::removeServer(FSocket);
        QObject::connect(&servidor, &QLocalServer::newConnection, &servidor, [&] {
            while (QLocalSocket *s = servidor.nextPendingConnection()) {
                QObject::connect(s, &QLocalSocket::readyRead, s, [this, s] { Ler(s); });
                QObject::connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
                Ler(s);
            }
        });
        Ouvindo = servidor.listen(FSocket);
        FPronto.set_value(Ouvindo);
        if (!Ouvindo) return;
        exec();
        Ouvindo = false;
        servidor.close();  // removes the socket file
    }

private:
    void Ler(QLocalSocket *socket)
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

    const QString FSocket;
    const THandler FHandler;
    std::promise<bool> FPronto;
};

TInstanceChannel::TInstanceChannel(const QString &nome, const QString &pasta)
    : FNome(nome),
      FPasta(pasta.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) : pasta)
{
    if (FPasta.isEmpty()) FPasta = QDir::tempPath();
}

TInstanceChannel::~TInstanceChannel() { Liberar(); }

bool TInstanceChannel::TemTrava() const { return FTrava && FTrava->isLocked(); }

bool TInstanceChannel::FimMarcado() const { return ArquivoComum(ArquivoFim()); }

TInstanceChannel::TPapel TInstanceChannel::Reivindicar(int esperaMs, int esperaFimMs,
                                                       const std::function<void(TEspera)> &aoEsperar)
{
    if (TemTrava()) return Dono;
    QDir().mkpath(FPasta);
    if (!FTrava) {
        FTrava = std::make_unique<QLockFile>(ArquivoTrava());
        // A running holder stays the holder however long it runs; only a dead one's lock is stale.
        FTrava->setStaleLockTime(0);
    }
    QDeadlineTimer prazo(esperaMs);
    std::optional<QDeadlineTimer> prazoFim;  // from the moment the end is seen
    bool fimVisto = false;
    const auto esperar = [&](TEspera e) {
        if (aoEsperar) aoEsperar(e);
        QThread::msleep(50);
    };
    for (;;) {
        if (FTrava->tryLock(0)) {
            // An earlier holder's end mark, or whatever else took its name.
            Remover(ArquivoFim());
            return Dono;
        }
        if (FTrava->error() != QLockFile::LockFailedError) return SemTrava;
        if (FimMarcado()) {
            // Ending: it listens no more, and lets go of the lock once it has let go of the rest.
            if (!prazoFim) prazoFim.emplace(esperaFimMs);
            if (prazoFim->hasExpired()) return Encerrando;
            fimVisto = true;
            esperar(EsperaFim);
            continue;
        }
        if (fimVisto) {
            // The end is over and the lock has a new holder: its window is yet to come.
            fimVisto = false;
            prazo.setRemainingTime(esperaMs);
        }
        auto s = std::make_unique<QLocalSocket>();
        s->connectToServer(ArquivoSocket());
        if (s->waitForConnected(std::max<qint64>(0, std::min<qint64>(prazo.remainingTime(), 1000)))) {
            FCliente = std::move(s);
            return Conectado;
        }
        if (prazo.hasExpired()) return Isolado;
        // The holder has not created its window yet, or has just ended: look again shortly.
        esperar(EsperaOuvinte);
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
    if (FOuvinte) return FOuvinte->Ouvindo;
    FOuvinte = std::make_unique<TOuvinte>(ArquivoSocket(), std::move(handler));
    if (FOuvinte->Iniciar()) return true;
    FOuvinte.reset();
    return false;
}

bool TInstanceChannel::Ouvindo() const { return FOuvinte && FOuvinte->Ouvindo; }

void TInstanceChannel::PararDeOuvir() { FOuvinte.reset(); }

void TInstanceChannel::Encerrar()
{
    if (!TemTrava()) return;
    const QByteArray pid = QByteArray::number(QCoreApplication::applicationPid());
    // Something put at the name since the claim cleared it: it goes, and the mark is made anew.
    if (!CriarNovo(ArquivoFim(), pid) && errno == EEXIST) {
        Remover(ArquivoFim());
        CriarNovo(ArquivoFim(), pid);
    }
    PararDeOuvir();
}

void TInstanceChannel::Liberar()
{
    PararDeOuvir();
    FCliente.reset();
    if (!TemTrava()) return;
    FTrava->unlock();
    // After the lock: a later start that still sees the mark keeps waiting instead of looking for
    // a listener that will not come. A new holder clears it too, should this one die in between.
    Remover(ArquivoFim());
}

}  // namespace Os
