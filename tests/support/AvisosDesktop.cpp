/*
 * Gives tests a desktop notification environment of their own. TBarramentoSessao starts a private
 * dbus-daemon and reads its address; TServicoNotificacoes connects to such an address, records the
 * calls it gets and answers them in the way chosen at construction. TBarramentoMudo instead
 * listens on a socket from its own thread and never acts as a working bus, for clients that must
 * cope with silence or a dropped connection. The remaining helpers find and close the program's
 * own notice windows and change an environment variable for one scope. Constructors do not throw:
 * a failed step ends the set-up early, so callers check the outcome first.
 */
#include "AvisosDesktop.h"

#include <QApplication>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QDeadlineTimer>
#include <QFile>
#include <QVariant>

#include <cerrno>
#include <cstring>
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace TestUi {

TBarramentoSessao::TBarramentoSessao(const QString &pasta, TSocket socket)
{
    // An abstract name is the machine's, not the folder's: the folder's unique path makes it unique.
    const QString escuta = socket == TSocket::Arquivo    ? QStringLiteral("unix:path=%1/bus").arg(pasta)
                           : socket == TSocket::Abstrato ? QStringLiteral("unix:abstract=%1/bus").arg(pasta)
                                                         : QStringLiteral("tcp:host=127.0.0.1,port=0,family=ipv4");
    // TCP carries no credentials of the client.
    const QString autenticacao = socket == TSocket::Tcp ? QStringLiteral("  <auth>ANONYMOUS</auth>\n  <allow_anonymous/>\n")
                                                        : QStringLiteral("  <auth>EXTERNAL</auth>\n");
    // The address is escaped on its way into this XML, since a folder with an ampersand in its
    // path would otherwise make the file invalid.
    const QString config = pasta + QStringLiteral("/barramento.conf");
    QFile f(config);
    if (!f.open(QIODevice::WriteOnly)) {
        FFalha = QStringLiteral("cannot write ") + config;
        return;
    }
    // No <servicedir>: a name nobody owns is answered at once as unknown, never started.
    f.write(QStringLiteral("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                           " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                           "<busconfig>\n"
                           "  <type>session</type>\n"
                           "  <listen>%1</listen>\n"
                           "%2"
                           "  <policy context=\"default\">\n"
                           "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                           "    <allow eavesdrop=\"true\"/>\n"
                           "    <allow own=\"*\"/>\n"
                           "  </policy>\n"
                           "</busconfig>\n")
                .arg(escuta.toHtmlEscaped(), autenticacao)
                .toUtf8());
    // Closing flushes the text to disk; the daemon must not read a half-written file.
    f.close();
    // Keeps error output apart, so that standard output holds only the address and the errors
    // remain for the failure message.
    FDaemon.setProcessChannelMode(QProcess::SeparateChannels);
    // Without --nofork the daemon would leave this process, and FDaemon could neither watch nor
    // stop it.
    FDaemon.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                                                  QStringLiteral("--nopidfile"), QStringLiteral("--print-address")});
    if (!FDaemon.waitForStarted(10000)) {
        FFalha = QStringLiteral("dbus-daemon did not start: ") + FDaemon.errorString();
        return;
    }
    // It prints the address once it listens.
    QByteArray saida;
    const QDeadlineTimer prazo(30000);
    // The line may arrive in pieces, so output is gathered until a newline, the 30 s limit or the
    // daemon's exit. With TCP the configured port is 0, so only this printed line tells the real
    // one.
    while (!saida.contains('\n') && !prazo.hasExpired() && FDaemon.state() == QProcess::Running) {
        FDaemon.waitForReadyRead(100);
        saida += FDaemon.readAllStandardOutput();
    }
    if (!saida.contains('\n')) {
        FFalha = QStringLiteral("dbus-daemon printed no address: ") + QString::fromUtf8(FDaemon.readAllStandardError());
        return;
    }
    FEndereco = QString::fromUtf8(saida.left(saida.indexOf('\n'))).trimmed();
}

TBarramentoSessao::~TBarramentoSessao()
{
    // Asks first and kills after 10 s; the last wait keeps FDaemon from being destroyed with its
    // process still running.
    if (FDaemon.state() != QProcess::NotRunning) {
        FDaemon.terminate();
        if (!FDaemon.waitForFinished(10000)) {
            FDaemon.kill();
            FDaemon.waitForFinished(10000);
        }
    }
}

// Takes raw messages for the path, without an adaptor. Returning false leaves a message to QtDBus,
// which answers with an error; true means it was dealt with here.
class TServicoNotificacoes::TObjeto : public QDBusVirtualObject {
public:
    explicit TObjeto(TResposta resposta) : FResposta(resposta) {}
    bool handleMessage(const QDBusMessage &m, const QDBusConnection &c) override
    {
        if (m.interface() != QStringLiteral("org.freedesktop.Notifications"))
            return false;
        const QVariantList a = m.arguments();
        if (m.member() == QStringLiteral("CloseNotification") && m.signature() == QStringLiteral("u")) {
            Fechadas.push_back(a[0].toUInt());
            c.send(m.createReply());
            return true;
        }
        if (m.member() != QStringLiteral("Notify"))
            return false;
        // The signature check guarantees the types read below. Hints, a[6], are required but not
        // recorded.
        if (a.size() != 8 || m.signature() != QStringLiteral("susssasa{sv}i")) {
            c.send(m.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"), m.signature()));
            return true;
        }
        // Recorded before the answer is chosen, so refused and delayed calls are seen too. The new
        // size is the notification's number: the first call gets 1, the second 2, even if it asks
        // to replace the first.
        Recebidas.push_back({a[0].toString(), a[1].toUInt(), a[2].toString(), a[3].toString(), a[4].toString(),
                             a[5].toStringList(), a[7].toInt()});
        switch (FResposta) {
        case TResposta::Recusa:
            c.send(m.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.Failed"), QStringLiteral("recusada")));
            break;
        case TResposta::Atrasa: Atrasadas.emplace_back(m, static_cast<uint>(Recebidas.size())); break;
        case TResposta::Responde: c.send(m.createReply(QVariant::fromValue(static_cast<uint>(Recebidas.size())))); break;
        }
        return true;
    }
    QString introspect(const QString &) const override { return QString(); }
    std::vector<TNotificacao> Recebidas;
    std::vector<uint> Fechadas;
    std::vector<std::pair<QDBusMessage, uint>> Atrasadas;

private:
    const TResposta FResposta;
};

TServicoNotificacoes::TServicoNotificacoes(const QString &endereco, TResposta resposta)
    : FObjeto(std::make_unique<TObjeto>(resposta)), FConexao(QStringLiteral("servico de notificacoes ") + endereco)
{
    QDBusConnection c = QDBusConnection::connectToBus(endereco, FConexao);
    // The object is registered before the name is claimed, so a client that sees the name already
    // finds something behind it.
    FValido = c.isConnected() &&
              c.registerVirtualObject(QStringLiteral("/org/freedesktop/Notifications"), FObjeto.get()) &&
              c.registerService(QStringLiteral("org.freedesktop.Notifications"));
}

TServicoNotificacoes::~TServicoNotificacoes()
{
    // The connection lives in Qt under its name, so it is fetched again here. It is taken down
    // before FObjeto, a member, is destroyed.
    QDBusConnection c(FConexao);
    if (c.isConnected()) {
        c.unregisterService(QStringLiteral("org.freedesktop.Notifications"));
        c.unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
    }
    QDBusConnection::disconnectFromBus(FConexao);
}

// The vector grows as calls come in, which may move its elements; keep no reference to one while
// events are processed.
const std::vector<TServicoNotificacoes::TNotificacao> &TServicoNotificacoes::Recebidas() const { return FObjeto->Recebidas; }

const std::vector<uint> &TServicoNotificacoes::Fechadas() const { return FObjeto->Fechadas; }

// Each held call gets the number assigned on arrival. The list is then cleared, so a second call
// sends nothing.
void TServicoNotificacoes::RespondeAtrasadas()
{
    QDBusConnection c(FConexao);
    for (const auto &[m, numero] : FObjeto->Atrasadas) c.send(m.createReply(QVariant::fromValue(numero)));
    FObjeto->Atrasadas.clear();
}

// The number is not checked against those given out, and true means only that the signal was sent,
// not that someone received it.
bool TServicoNotificacoes::Clica(uint numero)
{
    QDBusMessage s = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/Notifications"),
                                                QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("ActionInvoked"));
    s << numero << QStringLiteral("default");
    return QDBusConnection(FConexao).send(s);
}

TBarramentoMudo::TBarramentoMudo(const QString &caminho, TModo modo, int limiteMs)
    : FCaminho(QFile::encodeName(caminho)), FModo(modo), FLimiteMs(limiteMs)
{
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    // The path needs room for its terminating zero: on Linux sun_path has 108 bytes, so 107 is the
    // longest accepted. A longer one leaves the address empty.
    if (FCaminho.size() >= static_cast<qsizetype>(sizeof a.sun_path))
        return;
    std::memcpy(a.sun_path, FCaminho.constData(), static_cast<size_t>(FCaminho.size()));
    const int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (s < 0)
        return;
    if (::bind(s, reinterpret_cast<const sockaddr *>(&a), sizeof a) != 0) {
        ::close(s);
        return;
    }
    FEndereco = QStringLiteral("unix:path=") + caminho;
    Escuta(s);
}

TBarramentoMudo::TBarramentoMudo(TTcp, TModo modo, int limiteMs) : FModo(modo), FLimiteMs(limiteMs)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free one; getsockname then reads it back for the address.
    a.sin_port = 0;
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (s < 0)
        return;
    socklen_t n = sizeof a;
    if (::bind(s, reinterpret_cast<const sockaddr *>(&a), sizeof a) != 0 ||
        ::getsockname(s, reinterpret_cast<sockaddr *>(&a), &n) != 0) {
        ::close(s);
        return;
    }
    FEndereco = QStringLiteral("tcp:host=127.0.0.1,port=%1,family=ipv4").arg(ntohs(a.sin_port));
    Escuta(s);
}

void TBarramentoMudo::Escuta(int s)
{
    if (::listen(s, 16) != 0 || ::pipe2(FPare, O_CLOEXEC) != 0) {
        ::close(s);
        return;
    }
    // Set before the thread starts, because Roda polls it from its first turn.
    FEscuta = s;
    FFio = std::thread([this] { Roda(); });
}

TBarramentoMudo::~TBarramentoMudo()
{
    // The byte in the pipe wakes the poll and ends the loop. Descriptors are closed only after the
    // join, so the thread never polls one that is already closed.
    if (FFio.joinable()) {
        [[maybe_unused]] const ssize_t n = ::write(FPare[1], "x", 1);
        FFio.join();
    }
    if (FEscuta >= 0) {
        ::close(FEscuta);
        if (!FCaminho.isEmpty())
            ::unlink(FCaminho.constData());
    }
    for (int f : FPare)
        if (f >= 0)
            ::close(f);
}

// Entry 0 of the poll list is the stop pipe, entry 1 the listener, and client i sits at i + 2.
// Clients belong to this thread alone, which closes those left when it ends.
void TBarramentoMudo::Roda()
{
    struct TCliente {
        int Fd;
        QDeadlineTimer Limite;
        QByteArray Lido;
        bool Autenticado = false;
    };
    std::vector<TCliente> clientes;
    const auto solta = [&](std::size_t i) {
        ::close(clientes[i].Fd);
        clientes.erase(clientes.begin() + static_cast<std::ptrdiff_t>(i));
        --FAbertas;
    };
    for (;;) {
        std::vector<pollfd> p{{FPare[0], POLLIN, 0}, {FEscuta, POLLIN, 0}};
        for (const TCliente &c : clientes) p.push_back({c.Fd, POLLIN, 0});
        // The 100 ms timeout lets limits expire without traffic, so a client may be dropped up to
        // about that much late.
        if (::poll(p.data(), p.size(), 100) < 0 && errno != EINTR)
            break;
        if (p[0].revents)
            break;
        // Runs backwards because solta erases: with three clients the order is 2, 1, 0, and a
        // removal shifts only entries already visited. New clients are accepted after this loop,
        // so the indexes still match p.
        for (std::size_t i = p.size() - 2; i-- > 0;) {
            TCliente &c = clientes[i];
            if (c.Limite.hasExpired()) {
                solta(i);
                continue;
            }
            if (!p[i + 2].revents)
                continue;
            char parte[512];
            const ssize_t n = ::recv(c.Fd, parte, sizeof parte, 0);
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
                solta(i);
                continue;
            }
            // In Cala mode the bytes are read and thrown away; left unread, they would make every
            // poll return at once.
            if (n < 0 || FModo == TModo::Cala)
                continue;
            // A client whose first line was answered with OK is dropped at its next data, so it
            // authenticates but never reaches a bus.
            if (c.Autenticado) {
                solta(i);  // what follows the authentication
                continue;
            }
            c.Lido.append(parte, n);
            // A line may come in parts: a first byte alone gets no answer until the line ending
            // follows.
            if (c.Lido.contains("\r\n")) {
                c.Autenticado = true;
                const QByteArray ok("OK 0123456789abcdef0123456789abcdef\r\n");
                // MSG_NOSIGNAL matters here: a client already gone would otherwise raise SIGPIPE
                // and end the test program.
                [[maybe_unused]] const ssize_t e = ::send(c.Fd, ok.constData(), static_cast<size_t>(ok.size()), MSG_NOSIGNAL);
            }
        }
        if (p[1].revents & POLLIN)
            if (const int c = ::accept4(FEscuta, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK); c >= 0) {
                // A limit of 0 or less means the client is never dropped for time.
                clientes.push_back({c, FLimiteMs > 0 ? QDeadlineTimer(FLimiteMs) : QDeadlineTimer(QDeadlineTimer::Forever), {}});
                ++FAceitas;
                ++FAbertas;
            }
    }
    while (!clientes.empty()) solta(clientes.size() - 1);
}

QWidget *JanelaAviso()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == QStringLiteral("JanelaAviso") && w->isVisible())
            return w;
    return nullptr;
}

int JanelasAviso()
{
    int n = 0;
    for (QWidget *w : QApplication::topLevelWidgets())
        n += w->objectName() == QStringLiteral("JanelaAviso") && w->isVisible() ? 1 : 0;
    return n;
}

void FechaJanelaAviso()
{
    if (QWidget *w = JanelaAviso())
        w->close();
    // A window that deletes itself on close does so through a deferred event; sending it now means
    // the window is gone when this returns.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// No value removes the variable, while an empty one sets it to empty. FAntes keeps the same
// distinction, so the destructor can restore either state.
TVariavelAmbiente::TVariavelAmbiente(const char *nome, const std::optional<QByteArray> &valor) : FNome(nome)
{
    if (qEnvironmentVariableIsSet(nome))
        FAntes = qgetenv(nome);
    if (valor)
        qputenv(nome, *valor);
    else
        qunsetenv(nome);
}

TVariavelAmbiente::~TVariavelAmbiente()
{
    if (FAntes)
        qputenv(FNome, *FAntes);
    else
        qunsetenv(FNome);
}

}  // namespace TestUi
