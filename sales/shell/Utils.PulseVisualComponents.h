#pragma once
// Makes a control blink for a while: its visibility is inverted at each tick of a timer on the
// main thread until the time is up, then it takes the visibility asked for the end. The first call
// fixes duration, interval and end visibility for the object's life.
#include <QDateTime>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>

class IPulseControl {
public:
    virtual ~IPulseControl() = default;
    virtual void Pulsar(QWidget *aControl, uint16_t aDuracaoSegundos, uint16_t aIntervaloMs, bool aVisivelAoFinal) = 0;
};
using IPulseControlPtr = std::shared_ptr<IPulseControl>;

class TPulseControl : public IPulseControl {
public:
    using TRelogio = std::function<QDateTime()>;
    // Without a clock the current time of the machine.
    explicit TPulseControl(TRelogio aRelogio = {});
    static IPulseControlPtr New(TRelogio aRelogio = {});

    void Pulsar(QWidget *aControl, uint16_t aDuracaoSegundos, uint16_t aIntervaloMs, bool aVisivelAoFinal) override;

    bool Ativo() const { return FTimer.isActive(); }
    uint16_t Duracao() const { return FDuration; }
    int Intervalo() const { return FTimer.interval(); }
    bool VisivelAoFinal() const { return FVisibleOnEnd; }

private:
    void Tick();

    QTimer FTimer;
    QPointer<QWidget> FControl;
    uint16_t FDuration = 0;
    bool FVisibleOnEnd = false;
    QDateTime FEndTime;
    TRelogio FRelogio;
};
