#pragma once
// Where the notices of a desktop without a notification area go, as a test sees them: a session bus
// of the test's own (dbus-daemon on a socket in a folder of the test, knowing no service it could
// start: nothing answers on it but what the test puts there), a desktop notification service on it
// (a peer that owns org.freedesktop.Notifications and records each Notify), and the notice window.
#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <memory>
#include <optional>
#include <vector>

namespace TestUi {

class TBarramentoSessao {
public:
    // The socket is `pasta`/bus, where the user's bus sits in XDG_RUNTIME_DIR.
    explicit TBarramentoSessao(const QString &pasta);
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
    // Answers each Notify with an id, or, with `recusa`, with an error.
    explicit TServicoNotificacoes(const QString &endereco, bool recusa = false);
    ~TServicoNotificacoes();
    TServicoNotificacoes(const TServicoNotificacoes &) = delete;
    TServicoNotificacoes &operator=(const TServicoNotificacoes &) = delete;
    // Connected and owner of the name.
    bool Valido() const { return FValido; }
    const std::vector<TNotificacao> &Recebidas() const;

private:
    class TObjeto;
    std::unique_ptr<TObjeto> FObjeto;
    QString FConexao;
    bool FValido = false;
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
