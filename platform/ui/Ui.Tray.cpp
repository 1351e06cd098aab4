#include "Ui.Tray.h"

#include "Ui.Application.h"
#include "Ui.Controls.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QHBoxLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStringList>
#include <QSystemTrayIcon>
#include <QVBoxLayout>
#include <QVariantMap>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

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

// The session bus's address, without ever starting one: for an address that is not set, or that
// says "autolaunch:", libdbus forks a launcher under the program's running threads. Empty: no bus.
QString SessionBusAddress()
{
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
    TJanelaAviso() : QWidget(nullptr, Qt::Window)
    {
        setObjectName(QStringLiteral("JanelaAviso"));
        // It comes while the user types elsewhere: seen, not in the way.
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
        botoes->addWidget(btnOK);
        l->addLayout(botoes);
        connect(btnOK, &QPushButton::clicked, this, &QWidget::close);
    }
    void Mostra(const QString &title, const QString &text)
    {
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
};

void ShowNoticeWindow(const QString &title, const QString &text)
{
    static QPointer<TJanelaAviso> janela;
    if (!janela)
        janela = new TJanelaAviso;
    janela->Mostra(title, text);
}

// A connection of the notices' own to that bus (Qt's session bus connection is made once, from the
// address as it was then); a failed one is dropped so that a later notice tries again.
QDBusConnection NoticeBus(const QString &address)
{
    const QString nome = QStringLiteral("tv-avisos ") + address;
    QDBusConnection c = QDBusConnection::connectToBus(address, nome);
    if (!c.isConnected()) {
        qCInfo(lcTray).noquote() << "no session bus at" << address << ":" << c.lastError().message();
        QDBusConnection::disconnectFromBus(nome);
    }
    return c;
}

// How long a notification service may take to answer before the notice window takes its place.
constexpr int EsperaServicoMs = 10000;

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
        if (FDisponivel && FVisible) {
            FIcon->showMessage(title, text, ToQt(icon));
            return;
        }
        qCInfo(lcTray).noquote() << title << ":" << text;
        // As a balloon would show, with the icon "in the tray": while the owner's window is away.
        if (!FDisponivel && FVisible)
            ShowDesktopNotice(title, text, icon);
    }
    QSystemTrayIcon *SystemIcon() const override { return FIcon.get(); }

private:
    const bool FDisponivel;
    std::unique_ptr<QSystemTrayIcon> FIcon;
    bool FVisible = false;
};

}  // namespace

std::unique_ptr<ITrayNotifier> NewTrayNotifier()
{
    if (Factory())
        return Factory()();
    return std::make_unique<TSystemTray>();
}

TTrayFactory SetTrayFactory(TTrayFactory factory) { return std::exchange(Factory(), std::move(factory)); }

TTrayAvailability SetTrayAvailability(TTrayAvailability check) { return std::exchange(Availability(), std::move(check)); }

void ShowDesktopNotice(const QString &title, const QString &text, TBalloonIcon icon, std::function<void(bool)> entregue)
{
    const auto janela = [title, text, entregue] {
        ShowNoticeWindow(title, text);
        if (entregue)
            entregue(false);
    };
    const QString address = SessionBusAddress();
    if (address.isEmpty())
        return janela();
    QDBusConnection bus = NoticeBus(address);
    if (!bus.isConnected())
        return janela();
    QDBusMessage m = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    m << ApplicationTitle() << 0u << IconName(icon) << title << text << QStringList() << QVariantMap() << -1;
    auto *espera = new QDBusPendingCallWatcher(bus.asyncCall(m, EsperaServicoMs), qApp);
    QObject::connect(espera, &QDBusPendingCallWatcher::finished, qApp, [espera, janela, entregue] {
        espera->deleteLater();
        if (!espera->isError()) {
            if (entregue)
                entregue(true);
            return;
        }
        qCInfo(lcTray).noquote() << "no notification service answered:" << espera->error().message();
        janela();
    });
}

}  // namespace Ui
