#pragma once
// The notification-area icon of a program that lives in the tray: visibility, icon, tool tip,
// balloons and the clicks on the icon and on a balloon. Behind an interface so that tests (and
// desktops without a tray) get their own. Without a notification area a balloon still reaches the
// user: through the desktop's notification service where one answers, else in a notice window.
#include <QIcon>
#include <QString>
#include <functional>
#include <memory>

class QSystemTrayIcon;

namespace Ui {

enum class TBalloonIcon { None, Info, Warning, Error };

class ITrayNotifier {
public:
    virtual ~ITrayNotifier() = default;
    // False on a desktop without a notification area: the owner then minimises as an ordinary window.
    // The system's notifier looks again from time to time, and one that appears later takes the
    // icon and the balloons. Qt looks for a notification area on the session bus once per process,
    // so only one of the X11 kind (XEmbed) can be found later.
    virtual bool Available() const = 0;
    virtual void SetVisible(bool visible) = 0;
    virtual bool Visible() const = 0;
    virtual void SetIcon(const QIcon &icon) = 0;
    virtual void SetToolTip(const QString &text) = 0;
    virtual void ShowBalloon(const QString &title, const QString &text, TBalloonIcon icon) = 0;
    // The system's icon behind the notifier; none for other notifiers.
    virtual QSystemTrayIcon *SystemIcon() const { return nullptr; }

    // Set by the owner; called on the main thread, after the signal that reported the click has
    // returned, so that they may hide the icon. A click on a balloon that went to the desktop's
    // notices (their service's popup, the notice window) is the balloon's click.
    std::function<void()> OnClick;
    std::function<void()> OnBalloonClick;
};

using TTrayFactory = std::function<std::unique_ptr<ITrayNotifier>()>;

// Looks, before the application object and any thread exist, whether the session bus that the
// environment names (a Unix socket, by path or abstract name, or TCP; an address of another kind is
// left as it is) answers the authentication a connection begins with, waiting 10 s at most. A bus
// that takes the connection and never answers would hold Qt's own connection to it (the look for a
// notification area, the accessibility bridge) with no end on the interface thread, TERM unheard:
// such a bus is then named to the rest of the process, and to the programs it starts, as one that
// is not there, and only the desktop's notices (which never wait on it) look at it again. None is
// ever started.
void PrepareSessionBus();

// A new notifier: the factory in place, else the system's tray icon.
std::unique_ptr<ITrayNotifier> NewTrayNotifier();
// Puts a factory in place (empty: the system's again) and returns the one it replaced.
TTrayFactory SetTrayFactory(TTrayFactory factory);

// Whether the desktop has a notification area, as the system's notifiers ask it when they are made:
// Qt's answer unless a check is put in place (empty: Qt's again); returns the one it replaced.
using TTrayAvailability = std::function<bool()>;
TTrayAvailability SetTrayAvailability(TTrayAvailability check);

// A notice for a desktop without a notification area: to the desktop's notification service
// (org.freedesktop.Notifications on the session bus) when one answers, else in the notice window
// (object name "JanelaAviso": the title as its caption, the text, "OK"), shown without taking the
// focus and asking for attention. The bus is the one the environment names (or the user's bus in
// XDG_RUNTIME_DIR); none is ever started, and neither the connection nor the call is waited for:
// what has not answered within 10 s leaves the notice to the window, once (a service that answers
// later has its popup taken back). `entregue`, when given, is told once which road the notice took:
// true to the service, false to the window. `aoClicar`, when given, runs when the notice is clicked
// (the service's default action, or the window outside its button), on the calling thread.
void ShowDesktopNotice(const QString &title, const QString &text, TBalloonIcon icon,
                       std::function<void(bool)> entregue = {}, std::function<void()> aoClicar = {});

}  // namespace Ui
