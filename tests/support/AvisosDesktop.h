#pragma once
// Where the notices of a desktop without a notification area go, as a test sees them: a session bus
// of the test's own (dbus-daemon on a socket in a folder of the test, knowing no service it could
// start: nothing answers on it but what the test puts there), a desktop notification service on it
// (a peer that owns org.freedesktop.Notifications and records each Notify), a bus that accepts and
// never answers or hangs up, and the notice window.
#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <atomic>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace TestUi {

class TBarramentoSessao {
public:
    // The socket is `pasta`/bus, where the user's bus sits in XDG_RUNTIME_DIR; or, abstract, a name
    // of the abstract namespace made from `pasta` (nothing on disk), as some desktops give; or TCP at
    // 127.0.0.1 on a port the kernel picks, where a client is let in without credentials.
    enum class TSocket { Arquivo, Abstrato, Tcp };
    explicit TBarramentoSessao(const QString &pasta, TSocket socket = TSocket::Arquivo);
    ~TBarramentoSessao();
    TBarramentoSessao(const TBarramentoSessao &) = delete;
    TBarramentoSessao &operator=(const TBarramentoSessao &) = delete;
    // The address the daemon printed; empty when it did not start (Falha() says why).
    const QString &Endereco() const { return FEndereco; }
    const QString &Falha() const { return FFalha; }

private:
    QProcess FDaemon;
    QString FEndereco, FFalha;
};

class TServicoNotificacoes {
public:
    struct TNotificacao {
        QString Aplicativo;
        uint Substitui = 0;
        QString Icone, Titulo, Texto;
        QStringList Acoes;
        int Expira = 0;
    };
    // Answers each Notify with its number (1, 2, ...), with an error, or only once told to.
    enum class TResposta { Responde, Recusa, Atrasa };
    explicit TServicoNotificacoes(const QString &endereco, TResposta resposta = TResposta::Responde);
    ~TServicoNotificacoes();
    TServicoNotificacoes(const TServicoNotificacoes &) = delete;
    TServicoNotificacoes &operator=(const TServicoNotificacoes &) = delete;
    // Connected and owner of the name.
    bool Valido() const { return FValido; }
    const std::vector<TNotificacao> &Recebidas() const;
    // The numbers of the notices the program took back (CloseNotification).
    const std::vector<uint> &Fechadas() const;
    // Answers the Notify calls held so far (TResposta::Atrasa).
    void RespondeAtrasadas();
    // The person clicks the notice of that number: its default action.
    bool Clica(uint numero);

private:
    class TObjeto;
    std::unique_ptr<TObjeto> FObjeto;
    QString FConexao;
    bool FValido = false;
};

// A Unix socket at `caminho` where a bus would be, that accepts every connection and never answers
// (Cala), or answers the authentication and hangs up at what comes next (Desliga). It lets go of a
// connection once its client does, or after `limiteMs` (0: only when it is destroyed).
// With TTcp, the same on TCP at 127.0.0.1, on a port the kernel picks.
class TBarramentoMudo {
public:
    enum class TModo { Cala, Desliga };
    struct TTcp {};
    TBarramentoMudo(const QString &caminho, TModo modo, int limiteMs = 60000);
    TBarramentoMudo(TTcp, TModo modo, int limiteMs = 60000);
    ~TBarramentoMudo();
    TBarramentoMudo(const TBarramentoMudo &) = delete;
    TBarramentoMudo &operator=(const TBarramentoMudo &) = delete;
    bool Valido() const { return FEscuta >= 0; }
    // Its address as a session bus's is written: "unix:path=…" or "tcp:host=127.0.0.1,port=…,family=ipv4".
    const QString &Endereco() const { return FEndereco; }
    // Connections accepted so far, and those still held open.
    int Aceitas() const { return FAceitas.load(); }
    int Abertas() const { return FAbertas.load(); }

private:
    void Roda();
    void Escuta(int s);
    const QByteArray FCaminho;
    QString FEndereco;
    const TModo FModo;
    const int FLimiteMs;
    int FEscuta = -1;
    int FPare[2] = {-1, -1};
    std::atomic<int> FAceitas{0}, FAbertas{0};
    std::thread FFio;
};

// The notice window on the screen; none when it is not there.
QWidget *JanelaAviso();
// How many are on the screen.
int JanelasAviso();
// Closes it, and it is gone.
void FechaJanelaAviso();

// An environment variable set (a value) or removed (none) for a scope, then as it was.
class TVariavelAmbiente {
public:
    TVariavelAmbiente(const char *nome, const std::optional<QByteArray> &valor);
    ~TVariavelAmbiente();
    TVariavelAmbiente(const TVariavelAmbiente &) = delete;
    TVariavelAmbiente &operator=(const TVariavelAmbiente &) = delete;

private:
    const char *FNome;
    std::optional<QByteArray> FAntes;
};

}  // namespace TestUi
