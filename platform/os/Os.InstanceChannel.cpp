#include "Os.InstanceChannel.h"

#include "Os.Entradas.h"
#include "Os.PastaExecucao.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QtEndian>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <future>
#include <list>
#include <mutex>
#include <spdlog/spdlog.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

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

// The plain file at the lock's name, opened as it is or made, never through a link; whatever else
// stands there (a folder, a link, a FIFO: what a killed run or anyone may leave) goes first. -1 when
// none can be had.
int AbrirTrava(const QString &caminho)
{
    const QByteArray nome = QFile::encodeName(caminho);
    for (int tentativa = 0; tentativa < 8; ++tentativa) {
        const TEntrada e = Entrada(caminho);
        if (e != TEntrada::Nada && e != TEntrada::Arquivo) {
            if (!RemoverEntrada(caminho)) return -1;
            continue;
        }
        // Non-blocking: a FIFO put there meanwhile never holds the open.
        const int fd = ::open(nome.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
        if (fd < 0) {
            if (errno == EINTR || errno == ELOOP || errno == EISDIR || errno == ENXIO) continue;
            return -1;
        }
        struct stat st {};
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) return fd;
        ::close(fd);
    }
    return -1;
}

// The open file is still the one at the name.
bool NoNome(int fd, const QString &caminho)
{
    struct stat aberto {}, nome {};
    return ::fstat(fd, &aberto) == 0 && ::lstat(QFile::encodeName(caminho).constData(), &nome) == 0 &&
           aberto.st_dev == nome.st_dev && aberto.st_ino == nome.st_ino;
}

// The process at the other end of a connection is this user's: a name in the abstract namespace can
// be taken, or connected to, by anyone on the machine.
bool DoUsuario(const QLocalSocket &s)
{
    struct ucred cred {};
    socklen_t tamanho = sizeof cred;
    const auto fd = s.socketDescriptor();
    return fd >= 0 && ::getsockopt(static_cast<int>(fd), SOL_SOCKET, SO_PEERCRED, &cred, &tamanho) == 0 &&
           tamanho == sizeof cred && cred.uid == ::geteuid();
}

}  // namespace

// The listening thread: its server and connections live and die on it.
class TInstanceChannel::TOuvinte : public QThread {
public:
    TOuvinte(QString socket, bool abstrato, THandler handler, int prazoPedidoMs)
        : FSocket(std::move(socket)), FAbstrato(abstrato), FHandler(std::move(handler)), FPrazoPedidoMs(prazoPedidoMs)
    {
    }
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

    // The end begins: marcar runs between two answers, and from then on every answer is 0.
    void Encerrar(const std::function<void()> &marcar)
    {
        std::lock_guard fim(FFim);
        FEncerrando = true;
        marcar();
    }

protected:
    void run() override
    {
        QLocalServer servidor;
        servidor.setSocketOptions(FAbstrato ? QLocalServer::AbstractNamespaceOption : QLocalServer::UserAccessOption);
        QObject::connect(&servidor, &QLocalServer::newConnection, &servidor, [&] {
            while (QLocalSocket *s = servidor.nextPendingConnection()) Aceitar(s);
        });
        Ouvindo = Escutar(servidor);
        FPronto.set_value(Ouvindo);
        if (!Ouvindo) return;
        QTimer ronda;
        ronda.callOnTimeout([&] { Rondar(servidor); });
        ronda.start(IntervaloRonda);
        exec();
        Ouvindo = false;
        servidor.close();  // removes the socket file
    }

private:
    // Looked at this often: requests overdue, and a server that stopped.
    static constexpr int IntervaloRonda = 500;

    struct TConexao {
        QLocalSocket *Socket;
        QDeadlineTimer Prazo;
        bool EmAtendimento = false;
        qint64 Restante = 0;  // of its time, while in the handler
    };

    // Only the lock holder gets here, so a socket file present is a dead holder's, or its own that
    // the server left when it stopped. A name in the abstract namespace goes with its holder.
    bool Escutar(QLocalServer &servidor)
    {
        if (!FAbstrato) QLocalServer::removeServer(FSocket);
        return servidor.listen(FSocket);
    }

    std::list<TConexao>::iterator Achar(const QLocalSocket *s)
    {
        return std::find_if(FConexoes.begin(), FConexoes.end(), [s](const TConexao &c) { return c.Socket == s; });
    }

    void Aceitar(QLocalSocket *s)
    {
        if (!DoUsuario(*s)) {
            s->abort();
            s->deleteLater();
            return;
        }
        // Full: the one that came first goes, never the newcomer, so that a later start always
        // finds room.
        if (FConexoes.size() >= static_cast<size_t>(MaxConexoes)) {
            const auto velha = std::find_if(FConexoes.begin(), FConexoes.end(), [](const TConexao &c) { return !c.EmAtendimento; });
            if (velha != FConexoes.end()) Largar(velha->Socket);
        }
        FConexoes.push_back({s, QDeadlineTimer(FPrazoPedidoMs)});
        QObject::connect(s, &QLocalSocket::readyRead, s, [this, s] { Ler(s); });
        QObject::connect(s, &QLocalSocket::disconnected, s, [this, s] { Largar(s); });
        Ler(s);
    }

    void Largar(QLocalSocket *s)
    {
        const auto c = Achar(s);
        if (c == FConexoes.end()) return;
        FConexoes.erase(c);
        s->abort();
        s->deleteLater();
    }

    void Rondar(QLocalServer &servidor)
    {
        std::vector<QLocalSocket *> vencidas;
        for (const TConexao &c : FConexoes)
            if (!c.EmAtendimento && c.Prazo.hasExpired()) vencidas.push_back(c.Socket);
        for (QLocalSocket *s : vencidas) Largar(s);

        // Qt closes the server when an accept fails (no descriptor left, for one): later starts
        // would find the lock held and nobody listening for the rest of the run.
        if (servidor.isListening()) return;
        if (!FParado) {
            FParado = true;
            spdlog::warn("A escuta de outras instâncias do programa parou ({}); ela é retomada assim que possível.",
                         servidor.errorString().toStdString());
        }
        if (Escutar(servidor)) {
            FParado = false;
            spdlog::info("Escuta de outras instâncias do programa retomada em {}.", FSocket.toStdString());
        }
        Ouvindo = servidor.isListening();
    }

    void Ler(QLocalSocket *socket)
    {
        // A handler that runs the event loop may see the peer go and the socket deleted.
        const QPointer<QLocalSocket> s(socket);
        // Partial requests stay in the socket's buffer until they are whole, or their time is up.
        while (s && s->bytesAvailable() >= Cabecalho) {
            const QByteArray cab = s->peek(Cabecalho);
            const quint32 tamanho = LerNumero(cab.constData() + 8);
            if (tamanho > MaxDados) {
                Largar(s);
                return;
            }
            if (s->bytesAvailable() < Cabecalho + static_cast<qint64>(tamanho)) return;
            s->read(Cabecalho);
            TInstanceRequest pedido{LerNumero(cab.constData()), LerNumero(cab.constData() + 4), s->read(tamanho)};
            Atendendo(s, true);
            quint32 resposta = 0;
            if (!Encerrando() && FHandler) resposta = FHandler(pedido);
            if (!s) return;
            Atendendo(s, false);
            // An answer given once the end is marked would send the later start away from a
            // program that can no longer take its request.
            std::lock_guard fim(FFim);
            if (FEncerrando) resposta = 0;
            s->write(Numero(resposta));
            s->flush();
        }
    }

    bool Encerrando()
    {
        std::lock_guard fim(FFim);
        return FEncerrando;
    }

    // In the handler, a connection neither times out nor makes room, and its time stands still.
    void Atendendo(QLocalSocket *s, bool sim)
    {
        const auto c = Achar(s);
        if (c == FConexoes.end()) return;
        c->EmAtendimento = sim;
        if (sim)
            c->Restante = std::max<qint64>(0, c->Prazo.remainingTime());
        else
            c->Prazo.setRemainingTime(c->Restante);
    }

    const QString FSocket;
    const bool FAbstrato;
    const THandler FHandler;
    const int FPrazoPedidoMs;
    std::promise<bool> FPronto;
    std::mutex FFim;
    bool FEncerrando = false;
    // Oldest first.
    std::list<TConexao> FConexoes;
    bool FParado = false;
};

TInstanceChannel::TInstanceChannel(const QString &nome, const QString &pasta)
    : FNome(nome), FPasta(pasta.isEmpty() ? PastaExecucao() : pasta)
{
}

TInstanceChannel::~TInstanceChannel() { Liberar(); }

bool TInstanceChannel::TemTrava() const { return FTrava >= 0; }

bool TInstanceChannel::TravaDeOutro() const
{
    if (TemTrava()) return false;
    const int fd = ::open(QFile::encodeName(ArquivoTrava()).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    int r;
    do
        r = ::flock(fd, LOCK_SH | LOCK_NB);
    while (r != 0 && errno == EINTR);
    const bool deOutro = r != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return deOutro;
}

bool TInstanceChannel::SocketCabe() const
{
    // Qt listens first at "s" in a new folder of six characters in the socket's folder, then moves
    // it to its name (so that it is never there with other rights than the user's).
    constexpr int pastaDoQt = 1 + 6 + 2;
    return QFile::encodeName(ArquivoSocket()).size() <= MaxCaminhoSocket &&
           QFile::encodeName(FPasta).size() + pastaDoQt <= MaxCaminhoSocket;
}

QString TInstanceChannel::NomeAbstrato() const
{
    // Short whatever the folder: the user, and a digest of the folder and the name.
    const QByteArray resumo = QCryptographicHash::hash(QFile::encodeName(ArquivoSocket()), QCryptographicHash::Sha256).toHex().left(32);
    return QStringLiteral("%1.%2.%3").arg(FNome.left(48)).arg(::geteuid()).arg(QString::fromLatin1(resumo));
}

bool TInstanceChannel::FimMarcado() const { return !FPasta.isEmpty() && Entrada(ArquivoFim()) == TEntrada::Arquivo; }

TInstanceChannel::TPapel TInstanceChannel::Reivindicar(int esperaMs, int esperaFimMs,
                                                       const std::function<void(TEspera)> &aoEsperar)
{
    if (TemTrava()) return Dono;
    // Where others may write, what stands at a name could be anyone's: no guard rather than theirs.
    if (FPasta.isEmpty() || !PastaPropria(FPasta)) return SemTrava;
    QDeadlineTimer prazo(esperaMs);
    std::optional<QDeadlineTimer> prazoFim;  // from the moment the end is seen
    bool fimVisto = false;
    const auto esperar = [&](TEspera e) {
        if (aoEsperar) aoEsperar(e);
        QThread::msleep(50);
    };
    for (;;) {
        // Held only by a live process: the lock goes with its holder, however it ends. What the file
        // says (an older version wrote its owner there) means nothing.
        const int fd = AbrirTrava(ArquivoTrava());
        if (fd < 0) return SemTrava;
        if (AntesDeTravar) AntesDeTravar();
        int r;
        do
            r = ::flock(fd, LOCK_EX | LOCK_NB);
        while (r != 0 && errno == EINTR);
        const int erro = errno;
        if (r == 0 && !NoNome(fd, ArquivoTrava())) {
            // Let go of and cleared by its last holder after this one opened it: made anew.
            ::close(fd);
            continue;
        }
        if (r == 0) {
            // A holder that still listens lost its lock file (a cleaner of the folder): it lives,
            // and this one goes to it instead of running beside it.
            if (auto s = Conectar(1000)) {
                ::close(fd);
                spdlog::warn("A trava de instância {} foi refeita, mas a instância em execução responde em {}.",
                             ArquivoTrava().toStdString(), EnderecoSocket().toStdString());
                FCliente = std::move(s);
                return Conectado;
            }
            FTrava = fd;
            // An earlier holder's end mark, or whatever else took its name.
            RemoverEntrada(ArquivoFim());
            return Dono;
        }
        ::close(fd);
        if (erro != EWOULDBLOCK) return SemTrava;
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
        if (auto s = Conectar(std::max<qint64>(0, std::min<qint64>(prazo.remainingTime(), 1000)))) {
            FCliente = std::move(s);
            return Conectado;
        }
        if (prazo.hasExpired()) return Isolado;
        // The holder has not created its window yet, or has just ended: look again shortly.
        esperar(EsperaOuvinte);
    }
}

std::unique_ptr<QLocalSocket> TInstanceChannel::Conectar(qint64 esperaMs) const
{
    auto s = std::make_unique<QLocalSocket>();
    if (!SocketCabe()) s->setSocketOptions(QLocalSocket::AbstractNamespaceOption);
    s->connectToServer(EnderecoSocket());
    if (!s->waitForConnected(static_cast<int>(esperaMs))) return nullptr;
    // Another user's process at the name is nobody to hand anything to.
    if (!DoUsuario(*s)) {
        spdlog::warn("O canal de instância {} é de outro usuário; ignorado.", EnderecoSocket().toStdString());
        return nullptr;
    }
    return s;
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

bool TInstanceChannel::Ouvir(THandler handler, int prazoPedidoMs)
{
    if (!TemTrava()) return false;
    if (FOuvinte) return FOuvinte->Ouvindo;
    FOuvinte = std::make_unique<TOuvinte>(EnderecoSocket(), !SocketCabe(), std::move(handler), prazoPedidoMs);
    if (FOuvinte->Iniciar()) return true;
    FOuvinte.reset();
    return false;
}

bool TInstanceChannel::Ouvindo() const { return FOuvinte && FOuvinte->Ouvindo; }

void TInstanceChannel::PararDeOuvir() { FOuvinte.reset(); }

void TInstanceChannel::Encerrar()
{
    if (!TemTrava()) return;
    const auto marcar = [this] {
        const QByteArray pid = QByteArray::number(QCoreApplication::applicationPid());
        // Something put at the name since the claim cleared it: it goes, and the mark is made anew.
        if (!CriarNovo(ArquivoFim(), pid) && errno == EEXIST) {
            RemoverEntrada(ArquivoFim());
            CriarNovo(ArquivoFim(), pid);
        }
    };
    if (FOuvinte)
        FOuvinte->Encerrar(marcar);
    else
        marcar();
    PararDeOuvir();
}

void TInstanceChannel::Liberar()
{
    PararDeOuvir();
    FCliente.reset();
    if (!TemTrava()) return;
    // The name goes while held: whoever opened the file meanwhile finds, once it holds it, that it is
    // no longer the lock, and makes it anew.
    if (NoNome(FTrava, ArquivoTrava())) ::unlink(QFile::encodeName(ArquivoTrava()).constData());
    ::close(FTrava);
    FTrava = -1;
    // After the lock: a later start that still sees the mark keeps waiting instead of looking for
    // a listener that will not come. A new holder clears it too, should this one die in between.
    RemoverEntrada(ArquivoFim());
}

}  // namespace Os
