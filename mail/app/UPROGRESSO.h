#pragma once
// TFPROGRESSO: a borderless progress window with two gauges, a marquee bar and a panel for the
// wait on a locked record; it may hold the other windows while it shows. FechaProgresso hides or
// releases the one in FPROGRESSO. Main thread only.
#include "Ui.Controls.h"
#include <QDialog>
#include <QPointer>

class QLabel;
class QProgressBar;
class QTimer;

class TFPROGRESSO : public QDialog {
    Q_OBJECT
public:
    explicit TFPROGRESSO(QWidget *parent = nullptr);
    ~TFPROGRESSO() override;

    QWidget *painelContainer;
    QLabel *painelCaption;
    QLabel *Label1;
    QProgressBar *Gauge1;
    QProgressBar *ProgressBar;  // marquee
    QLabel *labelSubProgresso;
    QProgressBar *GaugeSubProgresso;
    QWidget *painelTRT;
    QLabel *labelTRT;
    QProgressBar *pbTR;
    QLabel *lblCAMPOTR;
    QTimer *timerExibe;
    QTimer *timerTR;

    // A background form it owns and releases when it closes.
    QPointer<QWidget> FormBackground;
    // Disable the other windows while shown.
    bool DesabilitaJanelas = false;
    // The window is wanted on screen: the next tick of timerExibe shows it.
    bool WExibeForm = false;
    // The report system it reports for.
    QObject *ReportSystem = nullptr;

    int JanelasDesabilitadas() const { return FDesabilitadas.Quantidade(); }
    // timerExibe's interval; 0 (the default) means it never fires.
    void DefineIntervaloExibe(int ms);

    void timerExibeTimer();
    void timerTRTimer();

protected:
    void showEvent(QShowEvent *e) override;
    void hideEvent(QHideEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

private:
    void AtivaExibe(bool ativo);
    bool FExibeAtivo = false;
    Ui::TJanelasDesabilitadas FDesabilitadas;
};

// The progress window in use; none in this program unless a caller creates one.
extern QPointer<TFPROGRESSO> FPROGRESSO;
// With true closes and releases FPROGRESSO and clears it; with false only hides it.
void FechaProgresso(bool libera);
