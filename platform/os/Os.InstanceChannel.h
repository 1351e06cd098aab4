#pragma once
// One running instance per user and name: an operating-system lock on a file decides who runs (it
// ends with its holder's process, so nothing a dead holder left keeps anyone out), and the holder
// listens on a local socket beside it where later starts hand over their requests. Both live in a
// folder of the user's own; where the socket's path in it would pass the limit of a local socket,
// the socket has a name in the abstract namespace instead, made from the user and the folder. Either
// way only the user's own processes are talked to (their credentials are checked at each connection).
// Knows nothing of what the requests mean.
//
// Wire: a request is kind, identifier and payload length (three 32-bit big-endian numbers) followed
// by the payload; the answer is one 32-bit big-endian number.
#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QLocalSocket;

namespace Os {

struct TInstanceRequest {
    quint32 Tipo = 0;
    quint32 Identificador = 0;
    QByteArray Dados;
};

// Not a QObject: the claim may run on any thread; the listening runs on a thread of its own.
class TInstanceChannel {
public:
    // Payloads larger than this are refused (the connection is dropped unanswered).
    static constexpr quint32 MaxDados = 1u << 20;
    // A connection is dropped this long after it came (unless Ouvir is given another time), however
    // it sends meanwhile; the time its requests spend in the handler is not counted.
    static constexpr int PrazoPedidoMs = 5000;
    // The longest path a local socket is listened on (Qt's limit, one under the system's 107).
    static constexpr int MaxCaminhoSocket = 106;
    // Connections held at once; a newcomer beyond them drops the one that came first.
    static constexpr int MaxConexoes = 16;

    // nome: a file name (no "/"); pasta: empty for the user's runtime folder (PastaExecucao). Only a
    // folder of the user's own is used.
    explicit TInstanceChannel(const QString &nome, const QString &pasta = {});
    ~TInstanceChannel();
    TInstanceChannel(const TInstanceChannel &) = delete;
    TInstanceChannel &operator=(const TInstanceChannel &) = delete;

    // Empty when the user has no folder of their own.
    QString Pasta() const { return FPasta; }
    // The socket's path, and that of the folder Qt first makes beside it to listen in, are within
    // MaxCaminhoSocket; past it nobody can listen there, and the socket is NomeAbstrato instead.
    bool SocketCabe() const;
    // The socket's name in the abstract namespace (no file): this user's and this folder's.
    QString NomeAbstrato() const;
    // Where the holder listens: ArquivoSocket, or NomeAbstrato where that does not fit.
    QString EnderecoSocket() const { return SocketCabe() ? ArquivoSocket() : NomeAbstrato(); }
    QString ArquivoTrava() const { return FPasta + QLatin1Char('/') + FNome + QStringLiteral(".lock"); }
    QString ArquivoSocket() const { return FPasta + QLatin1Char('/') + FNome + QStringLiteral(".sock"); }
    // Present while the holder is ending (Encerrar) and still holds what the lock guards; only a
    // plain file counts.
    QString ArquivoFim() const { return FPasta + QLatin1Char('/') + FNome + QStringLiteral(".fim"); }

    enum TPapel {
        Dono,       // this object holds the lock: the process may start
        Conectado,  // another process holds it and listens: requests go to it through Enviar
        Isolado,    // the lock is held but nobody listened in time
        Encerrando, // the holder is ending and still held the lock after esperaFimMs
        SemTrava    // no lock (no folder of the user's own, no right)
    };
    // What a claim is waiting for, told to its observer on each look.
    enum TEspera { EsperaOuvinte, EsperaFim };
    // Takes the lock (a dead holder's is taken over, with what it left behind) or connects to the
    // holder; a holder not yet listening is retried for esperaMs, one that is ending is waited for
    // esperaFimMs and its successor's listener for esperaMs afresh. A lock taken while a holder
    // still listens (its lock file removed under it) is let go, and the claim connects to it.
    // Blocking; may run on any thread; aoEsperar runs on it between looks.
    TPapel Reivindicar(int esperaMs, int esperaFimMs = 0, const std::function<void(TEspera)> &aoEsperar = {});
    // The holder's end is marked.
    bool FimMarcado() const;
    bool TemTrava() const;
    // Another process holds the lock now.
    bool TravaDeOutro() const;
    // Closes the connection of Reivindicar (on its thread).
    void Desconectar();

    // Connected side: sends one request and waits for its answer; nothing on time-out or a closed
    // connection. Blocking; same thread as Reivindicar.
    std::optional<quint32> Enviar(const TInstanceRequest &pedido, int esperaMs);

    // Holder side: listens on a thread of its own, so that a caller's thread busy for long never
    // keeps a later start from its answer; each complete request goes to the handler on that thread
    // and its result is written back at once. Removes a socket file left by an earlier holder. False
    // without the lock or when listening fails. A server stopped later by an error listens again,
    // with a line in the log.
    using THandler = std::function<quint32(const TInstanceRequest &)>;
    bool Ouvir(THandler handler, int prazoPedidoMs = PrazoPedidoMs);
    bool Ouvindo() const;

    // Holder side, the process is ending: marks the end and stops listening, keeping the lock, so
    // that a later start waits instead of taking what the holder has not let go of yet. From the
    // mark on, no request reaches the handler and every answer is 0, also that of a request the
    // handler was taking meanwhile: the later start waits for the end instead.
    void Encerrar();
    // Stops listening and releases the lock.
    void Liberar();

    // Tests only: runs at each claim between the lock file's open and its lock.
    std::function<void()> AntesDeTravar;

private:
    class TOuvinte;
    void PararDeOuvir();
    // Connected to a listener at the socket within esperaMs, or nothing.
    std::unique_ptr<QLocalSocket> Conectar(qint64 esperaMs) const;

    QString FNome;
    QString FPasta;
    int FTrava = -1;  // the lock file's descriptor while held
    std::unique_ptr<QLocalSocket> FCliente;
    std::unique_ptr<TOuvinte> FOuvinte;
};

}  // namespace Os
