#include "Ui.Tray.h"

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
    TSystemTray()
    {
        if (!QSystemTrayIcon::isSystemTrayAvailable())
            return;
        FIcon = std::make_unique<QSystemTrayIcon>();
        QObject::connect(FIcon.get(), &QSystemTrayIcon::activated, [this](QSystemTrayIcon::ActivationReason r) {
            if ((r == QSystemTrayIcon::Trigger || r == QSystemTrayIcon::DoubleClick) && OnClick)
                OnClick();
        });
        QObject::connect(FIcon.get(), &QSystemTrayIcon::messageClicked, [this] {
            if (OnBalloonClick)
                OnBalloonClick();
        });
    }
    bool Available() const override { return FIcon != nullptr; }
    void SetVisible(bool visible) override
    {
        FVisible = visible;
        if (FIcon)
            FIcon->setVisible(visible);
    }
    bool Visible() const override { return FVisible; }
    void SetIcon(const QIcon &icon) override
    {
        if (FIcon)
            FIcon->setIcon(icon);
    }
    void SetToolTip(const QString &text) override
    {
        if (FIcon)
            FIcon->setToolTip(text);
    }
    void ShowBalloon(const QString &title, const QString &text, TBalloonIcon icon) override
    {
        if (FIcon && FVisible)
            FIcon->showMessage(title, text, ToQt(icon));
        else
            qCInfo(lcTray).noquote() << title << ":" << text;
    }

private:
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
