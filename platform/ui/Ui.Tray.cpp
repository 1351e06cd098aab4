#include "Ui.Tray.h"

#include "Ui.Application.h"
#include "Ui.Controls.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusPendingReply>
#include <QDeadlineTimer>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QHBoxLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QStringList>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantMap>
#include <QWindow>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <map>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace Ui {

namespace {

Q_LOGGING_CATEGORY(lcTray, "tv.ui.tray")

TTrayFactory &Factory()
{
    static TTrayFactory f;
    return f;
}

TTrayAvailability &Availability()
{
    static TTrayAvailability f;
    return f;
}

bool TrayAvailable() { return Availability() ? Availability()() : QSystemTrayIcon::isSystemTrayAvailable(); }

QSystemTrayIcon::MessageIcon ToQt(TBalloonIcon icon)
{
    switch (icon) {
    case TBalloonIcon::Info: return QSystemTrayIcon::Information;
    case TBalloonIcon::Warning: return QSystemTrayIcon::Warning;
    case TBalloonIcon::Error: return QSystemTrayIcon::Critical;
    case TBalloonIcon::None: break;
    }
    return QSystemTrayIcon::NoIcon;
}

// The freedesktop icon names of the balloon kinds.
QString IconName(TBalloonIcon icon)
{
    switch (icon) {
    case TBalloonIcon::Info: return QStringLiteral("dialog-information");
    case TBalloonIcon::Warning: return QStringLiteral("dialog-warning");
    case TBalloonIcon::Error: return QStringLiteral("dialog-error");
    case TBalloonIcon::None: break;
    }
    return QString();
}

// A value inside a D-Bus address: bytes outside the plain set are written %XX.
QString EscapeAddressValue(const QByteArray &value)
{
    QString r;
    for (const char c : value) {
        const auto u = static_cast<unsigned char>(c);
        if ((u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u == '-' || u == '_' ||
            u == '/' || u == '.' || u == '\\' || u == '*')
            r += QLatin1Char(c);
        else
            r += QStringLiteral("%%1").arg(u, 2, 16, QLatin1Char('0'));
    }
    return r;
}

// The bus the environment named at the start, when it was found mute there and taken away from Qt.
QString &EnderecoGuardado()
{
    static QString endereco;
    return endereco;
}

// The session bus's address, without ever starting one: for an address that is not set, or that
// says "autolaunch:", libdbus forks a launcher under the program's running threads. Empty: no bus.
QString SessionBusAddress()
{
    if (!EnderecoGuardado().isEmpty())
        return EnderecoGuardado();
    const QString named = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
    if (!named.isEmpty())
        return named.contains(QLatin1String("autolaunch:")) ? QString() : named;
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (runtime.isEmpty())
        return QString();
    const QByteArray socket = runtime + "/bus";
    struct stat st {};
    if (::stat(socket.constData(), &st) != 0 || !S_ISSOCK(st.st_mode) || st.st_uid != ::getuid())
        return QString();
    return QStringLiteral("unix:path=") + EscapeAddressValue(socket);
}

// The one notice window; a later notice takes its place.
class TJanelaAviso : public QWidget {
public:
    // It comes while the user types elsewhere: seen, never in the way of the keyboard (typed keys
    // would press its button and send it away unread).
    TJanelaAviso() : QWidget(nullptr, Qt::Window | Qt::WindowDoesNotAcceptFocus)
    {
        setObjectName(QStringLiteral("JanelaAviso"));
        setAttribute(Qt::WA_ShowWithoutActivating);
        setAttribute(Qt::WA_QuitOnClose, false);
        setAttribute(Qt::WA_DeleteOnClose);
        auto *l = new QVBoxLayout(this);
        lblAviso = new QLabel(this);
        lblAviso->setObjectName(QStringLiteral("lblAviso"));
        lblAviso->setTextFormat(Qt::PlainText);
        lblAviso->setWordWrap(true);
        l->addWidget(lblAviso);
        auto *botoes = new QHBoxLayout;
        botoes->addStretch();
        btnOK = new QPushButton(QStringLiteral("OK"), this);
        btnOK->setObjectName(QStringLiteral("btnOK"));
        btnOK->setFocusPolicy(Qt::NoFocus);
        botoes->addWidget(btnOK);
        l->addLayout(botoes);
        connect(btnOK, &QPushButton::clicked, this, &QWidget::close);
    }
    void Mostra(const QString &title, const QString &text, std::function<void()> aoClicar)
    {
        FAoClicar = std::move(aoClicar);
        if (QWindow *foco = QGuiApplication::focusWindow(); foco != windowHandle() || !foco)
            FAnterior = foco;
        setWindowTitle(title);
        lblAviso->setText(text);
        // One line up to a width a balloon would have, wrapped beyond it.
        lblAviso->setMinimumWidth(qMin(lblAviso->fontMetrics().horizontalAdvance(text) + 1, 420));
        adjustSize();
        // Where a balloon comes up: the screen's lower right corner.
        if (QScreen *tela = QGuiApplication::primaryScreen()) {
            const QRect area = tela->availableGeometry();
            move(area.right() - frameGeometry().width() - 16, area.bottom() - frameGeometry().height() - 16);
        }
        show();
        raise();
        QApplication::alert(this);
    }
    QLabel *lblAviso;
    QPushButton *btnOK;

protected:
    void changeEvent(QEvent *e) override
    {
        QWidget::changeEvent(e);
        // A platform that activates every window it shows: the keyboard goes back where it was.
        if (e->type() == QEvent::ActivationChange && isActiveWindow() && FAnterior)
            FAnterior->requestActivate();
    }
    void mousePressEvent(QMouseEvent *e) override { e->accept(); }
    // Clicked outside its button, as a balloon is clicked: the notice is taken up.
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        if (e->button() != Qt::LeftButton || !rect().contains(e->position().toPoint()))
            return;
        const std::function<void()> aoClicar = FAoClicar;
        close();
        if (aoClicar)
            aoClicar();
    }

private:
    std::function<void()> FAoClicar;
    QPointer<QWindow> FAnterior;
};

void ShowNoticeWindow(const QString &title, const QString &text, std::function<void()> aoClicar)
{
    static QPointer<TJanelaAviso> janela;
    if (!janela)
        janela = new TJanelaAviso;
    janela->Mostra(title, text, std::move(aoClicar));
}

// How long the bus and its notification service may take, together, before the notice window takes
// the notice's place.
constexpr int EsperaServicoMs = 10000;
// How long a service's late answer is still taken in, so that its popup can be taken back.
constexpr int EsperaTardiaMs = 300000;

// How long the look at the session bus at the start may take.
constexpr int EsperaBarramentoMs = 10000;
// An address where no bus can be: a connection there fails at once.
constexpr char SemBarramento[] = "unix:path=/dev/null/sem-barramento";

const QString ServicoAvisos = QStringLiteral("org.freedesktop.Notifications");
const QString CaminhoAvisos = QStringLiteral("/org/freedesktop/Notifications");

// What a look at the bus's address found before any connection is made there. libdbus waits with no
// end for a server that accepts and never answers, and it waits in Qt's one D-Bus thread: every
// connection of the program, and the program's end, would wait with it. Ninguem: nothing took the
// connection, and libdbus fails at once.
enum class TSonda { Responde, Cala, Ninguem, Desconhecida };

// Asks a socket for the authentication a connection begins with; any line back is an answer.
TSonda SondaSocket(const sockaddr *endereco, socklen_t tamanho, const QDeadlineTimer &prazo, const std::atomic<bool> &parar)
{
    const int s = ::socket(endereco->sa_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (s < 0)
        return TSonda::Cala;
    const auto fecha = qScopeGuard([s] { ::close(s); });
    // In short steps, so that the program's end is seen.
    const auto espera = [&](short eventos) {
        while (!parar.load() && !prazo.hasExpired()) {
            pollfd p{s, eventos, 0};
            const int r = ::poll(&p, 1, static_cast<int>(qBound(qint64{0}, prazo.remainingTime(), qint64{100})));
            if (r > 0)
                return true;
            if (r < 0 && errno != EINTR)
                return false;
        }
        return false;
    };
    if (::connect(s, endereco, tamanho) != 0) {
        if (errno != EAGAIN && errno != EINPROGRESS)
            return TSonda::Ninguem;
        int erro = 0;
        socklen_t n = sizeof erro;
        // A connection still not taken at the end of the wait: libdbus, which waits with no end, would wait on.
        if (!espera(POLLOUT))
            return TSonda::Cala;
        if (::getsockopt(s, SOL_SOCKET, SO_ERROR, &erro, &n) != 0 || erro != 0)
            return TSonda::Ninguem;
    }
    // The same words over TCP: a bus there refuses this way in a line of its own, which is an answer.
    const QByteArray pedido = QByteArray(1, '\0') + "AUTH EXTERNAL " +
                              QByteArray::number(static_cast<qulonglong>(::getuid())).toHex() + "\r\n";
    for (qsizetype enviados = 0; enviados < pedido.size();) {
        const ssize_t n = ::send(s, pedido.constData() + enviados, static_cast<size_t>(pedido.size() - enviados), MSG_NOSIGNAL);
        if (n > 0)
            enviados += n;
        else if (n == 0 || (errno != EAGAIN && errno != EINTR) || !espera(POLLOUT))
            return TSonda::Cala;
    }
    QByteArray resposta;
    while (!resposta.contains("\r\n")) {
        if (!espera(POLLIN))
            return TSonda::Cala;
        char parte[256];
        const ssize_t n = ::recv(s, parte, sizeof parte, 0);
        if (n > 0)
            resposta.append(parte, n);
        else if (n == 0 || (errno != EAGAIN && errno != EINTR))
            return TSonda::Cala;
    }
    return TSonda::Responde;
}

// The keys of one entry of an address ("unix:path=/run/user/1000/bus"), their values unescaped.
std::map<QString, QByteArray> Chaves(const QString &entrada)
{
    std::map<QString, QByteArray> r;
    for (const QString &par : entrada.section(QLatin1Char(':'), 1).split(QLatin1Char(','), Qt::SkipEmptyParts))
        r[par.section(QLatin1Char('='), 0, 0)] = QByteArray::fromPercentEncoding(par.section(QLatin1Char('='), 1).toUtf8());
    return r;
}

// A Unix socket's entry: its path, or its name in the abstract namespace.
TSonda SondaEntradaUnix(const std::map<QString, QByteArray> &chaves, const QDeadlineTimer &prazo, const std::atomic<bool> &parar)
{
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    socklen_t tamanho = 0;
    for (const auto &[chave, valor] : chaves) {
        const bool abstrato = chave == QLatin1String("abstract");
        if ((!abstrato && chave != QLatin1String("path")) || valor.isEmpty() ||
            valor.size() >= static_cast<qsizetype>(sizeof a.sun_path) - 1)
            continue;
        std::memcpy(a.sun_path + (abstrato ? 1 : 0), valor.constData(), static_cast<size_t>(valor.size()));
        tamanho = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + static_cast<size_t>(valor.size()) + 1);
    }
    if (tamanho == 0)
        return TSonda::Desconhecida;
    return SondaSocket(reinterpret_cast<const sockaddr *>(&a), tamanho, prazo, parar);
}

// A TCP entry, as libdbus takes it: each address of the host in turn ("localhost" when none is
// named), the first that takes the connection being the bus.
TSonda SondaEntradaTcp(const std::map<QString, QByteArray> &chaves, const QDeadlineTimer &prazo, const std::atomic<bool> &parar)
{
    const auto valor = [&](const char *chave) {
        const auto i = chaves.find(QString::fromLatin1(chave));
        return i == chaves.end() ? QByteArray() : i->second;
    };
    const QByteArray host = valor("host").isEmpty() ? QByteArray("localhost") : valor("host");
    const QByteArray porta = valor("port");
    const QByteArray familia = valor("family");
    if (porta.isEmpty())
        return TSonda::Ninguem;  // refused by libdbus at once
    addrinfo dica{};
    dica.ai_family = familia == "ipv4" ? AF_INET : familia == "ipv6" ? AF_INET6 : AF_UNSPEC;
    dica.ai_socktype = SOCK_STREAM;
    dica.ai_flags = AI_ADDRCONFIG;
    addrinfo *lista = nullptr;
    if (::getaddrinfo(host.constData(), porta.constData(), &dica, &lista) != 0)
        return TSonda::Ninguem;
    const auto solta = qScopeGuard([lista] { ::freeaddrinfo(lista); });
    for (const addrinfo *a = lista; a; a = a->ai_next)
        if (const TSonda r = SondaSocket(a->ai_addr, a->ai_addrlen, prazo, parar); r != TSonda::Ninguem)
            return r;
    return TSonda::Ninguem;
}

// Each entry of the address in turn, as libdbus takes them: the first that takes the connection is
// the bus, whether it answers or not. An entry of another kind than a Unix socket or TCP is left to
// libdbus.
TSonda Sonda(const QString &endereco, const QDeadlineTimer &prazo, const std::atomic<bool> &parar)
{
    for (const QString &entrada : endereco.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString tipo = entrada.section(QLatin1Char(':'), 0, 0);
        TSonda r = TSonda::Desconhecida;
        if (tipo == QLatin1String("unix"))
            r = SondaEntradaUnix(Chaves(entrada), prazo, parar);
        else if (tipo == QLatin1String("tcp"))
            r = SondaEntradaTcp(Chaves(entrada), prazo, parar);
        if (r != TSonda::Ninguem)
            return r;
    }
    return TSonda::Ninguem;
}

// The notices' road to the desktop's notification service. Connections are made off the interface
// thread, one at a time, each address looked at first; a failed one is dropped, so that a later
// notice tries again. A connection made is kept for the notices after it.
class TCanalAvisos : public QObject {
    Q_OBJECT
public:
    struct TAviso {
        QString Endereco, Titulo, Texto;
        TBalloonIcon Icone;
        std::function<void(bool)> Entregue;
        std::function<void()> AoClicar;
        bool Resolvido = false;
        bool AntesDaTentativa = false;  // waiting when the current attempt began
    };
    explicit TCanalAvisos(QObject *parent) : QObject(parent) {}
    ~TCanalAvisos() override
    {
        FParar = true;
        if (FFio.joinable())
            FFio.join();
    }
    void Avisa(const std::shared_ptr<TAviso> &a)
    {
        QTimer::singleShot(EsperaServicoMs, this, [this, a] {
            if (a->Resolvido)
                return;
            qCInfo(lcTray).noquote() << "no notification service answered within" << EsperaServicoMs << "ms at" << a->Endereco;
            Janela(*a);
        });
        const QDBusConnection c(Nome(a->Endereco));
        if (c.isConnected())
            return Envia(c, a);
        FEspera.push_back(a);
        Tenta();
    }

public Q_SLOTS:
    void AcaoInvocada(uint id, const QString &acao)
    {
        const auto i = FCliques.find(id);
        if (acao != QLatin1String("default") || i == FCliques.end())
            return;
        const std::function<void()> aoClicar = std::move(i->second);
        FCliques.erase(i);
        aoClicar();
    }
    void AvisoFechado(uint id, uint) { FCliques.erase(id); }

private:
    static QString Nome(const QString &endereco) { return QStringLiteral("tv-avisos ") + endereco; }

    void Janela(TAviso &a)
    {
        a.Resolvido = true;
        ShowNoticeWindow(a.Titulo, a.Texto, a.AoClicar);
        if (a.Entregue)
            a.Entregue(false);
    }

    // One connection at a time: the notices that come meanwhile wait for it.
    void Tenta()
    {
        if (FTentando || FEspera.empty())
            return;
        FTentando = true;
        const QString endereco = FEspera.front()->Endereco;
        for (const auto &a : FEspera)
            a->AntesDaTentativa = a->Endereco == endereco;
        if (FFio.joinable())
            FFio.join();  // the last one is over
        FFio = std::thread([this, endereco] {
            const QString nome = Nome(endereco);
            QString falha;
            if (const TSonda r = Sonda(endereco, QDeadlineTimer(EsperaServicoMs), FParar); r == TSonda::Cala || r == TSonda::Ninguem) {
                falha = QStringLiteral("nothing answers there");
            } else if (!FParar) {
                // A connection of the notices' own (Qt's session bus connection is made once, from the
                // address as it was then); one left by a bus that went away is dropped first.
                if (!QDBusConnection(nome).isConnected())
                    QDBusConnection::disconnectFromBus(nome);
                QDBusConnection c = QDBusConnection::connectToBus(endereco, nome);
                if (c.isConnected()) {
                    c.connect(QString(), CaminhoAvisos, ServicoAvisos, QStringLiteral("ActionInvoked"), this,
                              SLOT(AcaoInvocada(uint,QString)));
                    c.connect(QString(), CaminhoAvisos, ServicoAvisos, QStringLiteral("NotificationClosed"), this,
                              SLOT(AvisoFechado(uint,uint)));
                } else {
                    falha = c.lastError().message();
                    QDBusConnection::disconnectFromBus(nome);
                }
            } else {
                falha = QStringLiteral("the program ends");
            }
            QMetaObject::invokeMethod(this, [this, endereco, falha] { Tentou(endereco, falha); }, Qt::QueuedConnection);
        });
    }

    void Tentou(const QString &endereco, const QString &falha)
    {
        FTentando = false;
        if (!falha.isEmpty())
            qCInfo(lcTray).noquote() << "no session bus at" << endereco << ":" << falha;
        std::vector<std::shared_ptr<TAviso>> espera;
        espera.swap(FEspera);
        for (const auto &a : espera) {
            if (a->Endereco != endereco)
                FEspera.push_back(a);
            else if (a->Resolvido)
                continue;
            else if (falha.isEmpty())
                Envia(QDBusConnection(Nome(endereco)), a);
            else if (!a->AntesDaTentativa)
                FEspera.push_back(a);  // came after the look began: a bus may be there now
            else
                Janela(*a);
        }
        Tenta();
    }

    void Envia(const QDBusConnection &c, const std::shared_ptr<TAviso> &a)
    {
        QDBusMessage m = QDBusMessage::createMethodCall(ServicoAvisos, CaminhoAvisos, ServicoAvisos, QStringLiteral("Notify"));
        const QStringList acoes = a->AoClicar ? QStringList{QStringLiteral("default"), QStringLiteral("Abrir")} : QStringList();
        m << ApplicationTitle() << 0u << IconName(a->Icone) << a->Titulo << a->Texto << acoes << QVariantMap() << -1;
        auto *espera = new QDBusPendingCallWatcher(c.asyncCall(m, EsperaTardiaMs), this);
        const QString nome = c.name();
        connect(espera, &QDBusPendingCallWatcher::finished, this, [this, espera, a, nome] {
            espera->deleteLater();
            const QDBusPendingReply<uint> resposta = *espera;
            if (resposta.isError()) {
                if (!a->Resolvido) {
                    qCInfo(lcTray).noquote() << "no notification service answered:" << resposta.error().message();
                    Janela(*a);
                }
                return;
            }
            if (a->Resolvido) {
                // Too late: the notice window has it, and the service's popup is taken back.
                QDBusConnection(nome).send(QDBusMessage::createMethodCall(ServicoAvisos, CaminhoAvisos, ServicoAvisos,
                                                                          QStringLiteral("CloseNotification"))
                                           << resposta.value());
                return;
            }
            a->Resolvido = true;
            if (a->AoClicar)
                FCliques[resposta.value()] = a->AoClicar;
            if (a->Entregue)
                a->Entregue(true);
        });
    }

    std::atomic<bool> FParar{false};
    std::thread FFio;
    bool FTentando = false;
    std::vector<std::shared_ptr<TAviso>> FEspera;
    std::map<uint, std::function<void()>> FCliques;  // the notices the service shows, by its number
};

TCanalAvisos &CanalAvisos()
{
    static QPointer<TCanalAvisos> canal;
    if (!canal)
        canal = new TCanalAvisos(qApp);
    return *canal;
}

// How often a desktop without a notification area is looked at again.
constexpr int VigiaBandejaMs = 5000;

class TSystemTray : public ITrayNotifier {
public:
    // The icon exists on every desktop, so that its clicks reach the owner by one road; without a
    // notification area it is never shown and its balloons go to the desktop's notices.
    TSystemTray() : FDisponivel(TrayAvailable()), FIcon(std::make_unique<QSystemTrayIcon>())
    {
        // Queued: the owner's handlers hide the icon, and on X11 one press on it while a balloon is
        // up emits both signals from the icon's own widget, which hiding destroys.
        QObject::connect(
            FIcon.get(), &QSystemTrayIcon::activated, FIcon.get(),
            [this](QSystemTrayIcon::ActivationReason r) {
                if ((r == QSystemTrayIcon::Trigger || r == QSystemTrayIcon::DoubleClick) && OnClick)
                    OnClick();
            },
            Qt::QueuedConnection);
        QObject::connect(
            FIcon.get(), &QSystemTrayIcon::messageClicked, FIcon.get(),
            [this] {
                if (OnBalloonClick)
                    OnBalloonClick();
            },
            Qt::QueuedConnection);
        // A notification area may come after the start (a panel started later); Qt asks the session
        // bus only once, so only one of the X11 kind is found then.
        if (!FDisponivel) {
            FVigia = new QTimer(FIcon.get());
            FVigia->setInterval(VigiaBandejaMs);
            QObject::connect(FVigia, &QTimer::timeout, FIcon.get(), [this] { OlhaBandeja(); });
            FVigia->start();
        }
    }
    bool Available() const override { return FDisponivel; }
    void SetVisible(bool visible) override
    {
        FVisible = visible;
        FIcon->setVisible(visible);  // without a notification area Qt finds none to show it in
    }
    bool Visible() const override { return FVisible; }
    void SetIcon(const QIcon &icon) override { FIcon->setIcon(icon); }
    void SetToolTip(const QString &text) override { FIcon->setToolTip(PlainToolTip(text)); }
    void ShowBalloon(const QString &title, const QString &text, TBalloonIcon icon) override
    {
        OlhaBandeja();
        if (FDisponivel && FVisible) {
            FIcon->showMessage(title, text, ToQt(icon));
            return;
        }
        qCInfo(lcTray).noquote() << title << ":" << text;
        // As a balloon would show, with the icon "in the tray": while the owner's window is away.
        // Clicked, it is the balloon's click.
        if (!FDisponivel && FVisible)
            ShowDesktopNotice(title, text, icon, {}, [icone = QPointer<QSystemTrayIcon>(FIcon.get())] {
                if (icone)
                    emit icone->messageClicked();
            });
    }
    QSystemTrayIcon *SystemIcon() const override { return FIcon.get(); }

private:
    void OlhaBandeja()
    {
        if (FDisponivel || !TrayAvailable())
            return;
        FDisponivel = true;
        if (FVigia)
            FVigia->stop();
        // Shown where there was none to show it in: shown again, now in the notification area.
        if (FVisible) {
            FIcon->setVisible(false);
            FIcon->setVisible(true);
        }
    }

    bool FDisponivel;
    std::unique_ptr<QSystemTrayIcon> FIcon;
    QTimer *FVigia = nullptr;
    bool FVisible = false;
};

}  // namespace

std::unique_ptr<ITrayNotifier> NewTrayNotifier()
{
    if (Factory())
        return Factory()();
    return std::make_unique<TSystemTray>();
}

void PrepareSessionBus()
{
    const QString endereco = SessionBusAddress();
    if (endereco.isEmpty())
        return;
    const std::atomic<bool> nunca{false};
    if (Sonda(endereco, QDeadlineTimer(EsperaBarramentoMs), nunca) != TSonda::Cala)
        return;
    qCInfo(lcTray).noquote() << "the session bus at" << endereco << "took the connection and did not answer within"
                             << EsperaBarramentoMs << "ms: the program goes on as without one";
    EnderecoGuardado() = endereco;
    qputenv("DBUS_SESSION_BUS_ADDRESS", SemBarramento);
}

TTrayFactory SetTrayFactory(TTrayFactory factory) { return std::exchange(Factory(), std::move(factory)); }

TTrayAvailability SetTrayAvailability(TTrayAvailability check) { return std::exchange(Availability(), std::move(check)); }

void ShowDesktopNotice(const QString &title, const QString &text, TBalloonIcon icon, std::function<void(bool)> entregue,
                       std::function<void()> aoClicar)
{
    auto a = std::make_shared<TCanalAvisos::TAviso>(
        TCanalAvisos::TAviso{SessionBusAddress(), title, text, icon, std::move(entregue), std::move(aoClicar)});
    if (a->Endereco.isEmpty()) {
        ShowNoticeWindow(a->Titulo, a->Texto, a->AoClicar);
        if (a->Entregue)
            a->Entregue(false);
        return;
    }
    CanalAvisos().Avisa(a);
}

}  // namespace Ui

#include "Ui.Tray.moc"
