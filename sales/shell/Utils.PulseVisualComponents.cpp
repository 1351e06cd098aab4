/*
 * Each call to Pulsar sets the target and a new end time and restarts the timer, whose ticks
 * toggle the target until the clock has passed that end.
 */
#include "Utils.PulseVisualComponents.h"

TPulseControl::TPulseControl(TRelogio aRelogio) : FRelogio(std::move(aRelogio))
{
    if (!FRelogio) FRelogio = [] { return QDateTime::currentDateTimeUtc(); };
    QObject::connect(&FTimer, &QTimer::timeout, [this] { Tick(); });
}

IPulseControlPtr TPulseControl::New(TRelogio aRelogio) { return std::make_shared<TPulseControl>(std::move(aRelogio)); }

void TPulseControl::Pulsar(QWidget *aControl, uint16_t aDuracaoSegundos, uint16_t aIntervaloMs, bool aVisivelAoFinal)
{
    if (FDuration == 0) {
        FTimer.stop();
        FDuration = aDuracaoSegundos;
        FVisibleOnEnd = aVisivelAoFinal;
        FTimer.setInterval(aIntervaloMs);
    }
    FControl = aControl;
    FEndTime = FRelogio().addSecs(FDuration);
    FTimer.start();
}

void TPulseControl::Tick()
{
    if (!FControl) {
        FTimer.stop();
        return;
    }
    // isHidden reads the widget's own flag, so the toggle also works under a parent that is not
    // shown, where isVisible would stay false.
    FControl->setVisible(FControl->isHidden());
    if (FRelogio() > FEndTime) {
        FTimer.stop();
        FControl->setVisible(FVisibleOnEnd);
    }
}
