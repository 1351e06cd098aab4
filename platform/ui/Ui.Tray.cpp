#include "Ui.Tray.h"

#include "Ui.Controls.h"

#include <QLoggingCategory>
#include <QSystemTrayIcon>
#include <utility>

namespace Ui {

namespace {

Q_LOGGING_CATEGORY(lcTray, "tv.ui.tray")

TTrayFactory &Factory()
{
    static TTrayFactory f;
    return f;
}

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

class TSystemTray : public ITrayNotifier {
public:
    // The icon exists on every desktop, so that its clicks reach the owner by one road; without a
    // notification area it is never shown and its balloons go to the log.
    TSystemTray() : FDisponivel(QSystemTrayIcon::isSystemTrayAvailable()), FIcon(std::make_unique<QSystemTrayIcon>())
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
        if (FDisponivel && FVisible)
            FIcon->showMessage(title, text, ToQt(icon));
        else
            qCInfo(lcTray).noquote() << title << ":" << text;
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

}  // namespace Ui
