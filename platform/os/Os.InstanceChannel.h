#pragma once
// One running instance per user and name: a lock file decides who runs, and the holder listens on a
// local socket beside it where later starts hand over their requests. Both live in the user's
// runtime folder. Knows nothing of what the requests mean.
//
// Wire: a request is kind, identifier and payload length (three 32-bit big-endian numbers) followed
// by the payload; the answer is one 32-bit big-endian number.
#include <QByteArray>
#include <QLockFile>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QLocalServer;
class QLocalSocket;

namespace Os {

struct TInstanceRequest {
    quint32 Tipo = 0;
    quint32 Identificador = 0;
    QByteArray Dados;
};

// Not a QObject: the claim may run on any thread, the listening belongs to the thread of Ouvir.
class TInstanceChannel {
public:
    // Payloads larger than this are refused (the connection is dropped unanswered).
    static constexpr quint32 MaxDados = 1u << 20;

    // nome: a file name (no "/"); pasta: empty for the user's runtime folder.
    explicit TInstanceChannel(const QString &nome, const QString &pasta = {});
    ~TInstanceChannel();
    TInstanceChannel(const TInstanceChannel &) = delete;
    TInstanceChannel &operator=(const TInstanceChannel &) = delete;

    QString ArquivoTrava() const { return FPasta + QLatin1Char('/') + FNome + QStringLiteral(".lock"); }
    QString ArquivoSocket() const { return FPasta + QLatin1Char('/') + FNome + QStringLiteral(".sock"); }
    // Present while the holder is ending (Encerrar) and still holds what the lock guards.
    QString ArquivoFim() const { return FPasta + QLatin1Char('/') + FNome + QStringLiteral(".fim"); }

    enum TPapel {
        Dono,       // this object holds the lock: the process may start
        Conectado,  // another process holds it and listens: requests go to it through Enviar
        Isolado,    // the lock is held but nobody listened in time (or the lock cannot be made)
        Encerrando  // the holder is ending and still held the lock after esperaFimMs
    };
    // Takes the lock (a dead holder's is taken over) or connects to the holder; a holder not yet
    // listening is retried for esperaMs, one that is ending is waited for esperaFimMs. Blocking;
    // may run on any thread.
    TPapel Reivindicar(int esperaMs, int esperaFimMs = 0);
    bool TemTrava() const;
    // Closes the connection of Reivindicar (on its thread).
    void Desconectar();

    // Connected side: sends one request and waits for its answer; nothing on time-out or a closed
    // connection. Blocking; same thread as Reivindicar.
    std::optional<quint32> Enviar(const TInstanceRequest &pedido, int esperaMs);

    // Holder side: listens; each complete request goes to the handler on the calling thread and
    // its result is written back at once. Removes a socket file left by an earlier holder. False
    // without the lock or when listening fails.
    using THandler = std::function<quint32(const TInstanceRequest &)>;
    bool Ouvir(THandler handler);
    bool Ouvindo() const;

    // Holder side, the process is ending: stops listening and marks the end, keeping the lock, so
    // that a later start waits instead of taking what the holder has not let go of yet.
    void Encerrar();
    // Stops listening and releases the lock.
    void Liberar();

private:
    void NovaConexao();
    void Ler(QLocalSocket *s);

    QString FNome;
    QString FPasta;
    std::unique_ptr<QLockFile> FTrava;
    std::unique_ptr<QLocalSocket> FCliente;
    std::unique_ptr<QLocalServer> FServidor;
    THandler FHandler;
};

}  // namespace Os
