/*
 * Builds a progress dialog in code and lets a polled flag decide when it appears. A caller sets
 * WExibeForm and gives timerExibe a positive interval; the next tick shows the window, repaints it
 * and lets pending events run. Showing may disable the other windows, and hiding or closing brings
 * them back through the shared FDesabilitadas. FechaProgresso ends the cycle for the instance in
 * FPROGRESSO, either hiding it for later use or closing and deleting it.
 */
#include "UPROGRESSO.h"

#include "Rtl.Graphics.h"
#include "Ui.Fonts.h"
#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>

QPointer<TFPROGRESSO> FPROGRESSO;

namespace {

QLabel *Texto(QWidget *pai, const QString &nome, const QString &texto)
{
    auto *l = Ui::Make<QLabel>(pai, nome, texto);
    l->setAlignment(Qt::AlignCenter);
    l->setWordWrap(true);
    return l;
}

}  // namespace

TFPROGRESSO::TFPROGRESSO(QWidget *parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("FPROGRESSO"));
    setWindowTitle(QStringLiteral("Processando..."));

    auto *raiz = new QVBoxLayout(this);
    // The window follows the layout's size hint, so it grows and shrinks by itself when painelTRT
    // or a gauge is shown or hidden.
    raiz->setSizeConstraint(QLayout::SetFixedSize);
    raiz->setContentsMargins(0, 0, 0, 0);
    painelContainer = Ui::Make<QWidget>(this, QStringLiteral("painelContainer"));
    auto *c = new QVBoxLayout(painelContainer);
    c->setContentsMargins(4, 4, 4, 4);
    painelCaption = Texto(painelContainer, QStringLiteral("painelCaption"), QStringLiteral("Processando..."));
    QFont fc = Ui::WindowsFontPx(QStringLiteral("Verdana"), 15);
    fc.setBold(true);
    painelCaption->setFont(fc);
    Ui::FillBackground(painelCaption, palette().color(QPalette::Highlight));
    Ui::SetTextColor(painelCaption, Qt::white);
    Label1 = Texto(painelContainer, QStringLiteral("Label1"), QStringLiteral("..."));
    Label1->setMinimumWidth(400);
    Gauge1 = Ui::Make<QProgressBar>(painelContainer, QStringLiteral("Gauge1"));
    Gauge1->setValue(0);
    ProgressBar = Ui::Make<QProgressBar>(painelContainer, QStringLiteral("ProgressBar"));
    ProgressBar->setRange(0, 0);  // marquee
    ProgressBar->setTextVisible(false);
    labelSubProgresso = Texto(painelContainer, QStringLiteral("labelSubProgresso"), QStringLiteral("..."));
    GaugeSubProgresso = Ui::Make<QProgressBar>(painelContainer, QStringLiteral("GaugeSubProgresso"));
    QPalette pg = GaugeSubProgresso->palette();
    pg.setColor(QPalette::Highlight, Rtl::ColorToQColor(clNavy));
    GaugeSubProgresso->setPalette(pg);
    GaugeSubProgresso->hide();
    for (QWidget *w : std::initializer_list<QWidget *>{painelCaption, Label1, Gauge1, ProgressBar, labelSubProgresso,
                                                       GaugeSubProgresso})
        c->addWidget(w);
    raiz->addWidget(painelContainer);

    painelTRT = Ui::Make<QWidget>(this, QStringLiteral("painelTRT"));
    auto *t = new QVBoxLayout(painelTRT);
    labelTRT = Texto(painelTRT, QStringLiteral("labelTRT"), QStringLiteral("Aguardando liberação do registro..."));
    QFont ft = Ui::WindowsFont(QStringLiteral("Tahoma"), 12);
    ft.setBold(true);
    labelTRT->setFont(ft);
    Ui::SetTextColor(labelTRT, Rtl::ColorToQColor(4194432));
    pbTR = Ui::Make<QProgressBar>(painelTRT, QStringLiteral("pbTR"));
    pbTR->hide();
    lblCAMPOTR = Texto(painelTRT, QStringLiteral("lblCAMPOTR"), QStringLiteral("..."));
    QFont fl = lblCAMPOTR->font();
    fl.setBold(true);
    lblCAMPOTR->setFont(fl);
    Ui::SetTextColor(lblCAMPOTR, Rtl::ColorToQColor(clRed));
    t->addWidget(labelTRT);
    t->addWidget(pbTR);
    t->addWidget(lblCAMPOTR);
    painelTRT->hide();
    raiz->addWidget(painelTRT);

    timerExibe = new QTimer(this);
    timerExibe->setInterval(0);
    connect(timerExibe, &QTimer::timeout, this, &TFPROGRESSO::timerExibeTimer);
    timerTR = new QTimer(this);
    timerTR->setInterval(1000);
    connect(timerTR, &QTimer::timeout, this, &TFPROGRESSO::timerTRTimer);

    // Only records the wish to run: the interval is still 0, so the timer stays stopped until
    // DefineIntervaloExibe gets a positive value.
    AtivaExibe(true);
}

TFPROGRESSO::~TFPROGRESSO() = default;

// An interval of 0 would fire on every pass of the event loop here; it means "never".
void TFPROGRESSO::AtivaExibe(bool ativo)
{
    FExibeAtivo = ativo;
    if (ativo && timerExibe->interval() > 0)
        timerExibe->start();
    else
        timerExibe->stop();
}

// A negative value counts as 0. The remembered FExibeAtivo is applied again: going from 0 to 500
// starts the timer and going back to 0 stops it, while after a close the new interval is stored
// but nothing starts.
void TFPROGRESSO::DefineIntervaloExibe(int ms)
{
    timerExibe->setInterval(std::max(0, ms));
    AtivaExibe(FExibeAtivo);
}

// WExibeForm is not cleared here, so every tick shows the window again for as long as the flag
// stays set. Other event handlers may run inside processEvents, before this tick ends.
void TFPROGRESSO::timerExibeTimer()
{
    if (!WExibeForm)
        return;
    show();
    Label1->repaint();
    QApplication::processEvents();
    if (ProgressBar->isVisible())
        ProgressBar->repaint();
}

void TFPROGRESSO::timerTRTimer()
{
    // Counts up by one and wraps: with the default range of 0 to 100, a value of 100 goes back to
    // 0.
    pbTR->setValue(pbTR->value() >= pbTR->maximum() ? pbTR->minimum() : pbTR->value() + 1);
    painelTRT->show();
}

void TFPROGRESSO::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    if (DesabilitaJanelas && FDesabilitadas.Desabilita(this)) {
        activateWindow();  // to the front
    }
}

// Hidden or closed, the other windows come back.
void TFPROGRESSO::hideEvent(QHideEvent *e)
{
    FDesabilitadas.Reabilita();
    QDialog::hideEvent(e);
}

void TFPROGRESSO::closeEvent(QCloseEvent *e)
{
    FDesabilitadas.Reabilita();
    // The QPointer is null once the form is gone, and deleting null does nothing, so a second
    // close is harmless here.
    delete FormBackground.data();
    // Also clears FExibeAtivo, so no later tick can bring the closed window back.
    AtivaExibe(false);
    QDialog::closeEvent(e);
}

void FechaProgresso(bool libera)
{
    if (!FPROGRESSO)
        return;
    if (libera) {
        TFPROGRESSO *f = FPROGRESSO.data();
        // Cleared before closing, so code that runs during the close already finds no progress
        // window. The close must come before the delete, because closeEvent does the releasing.
        FPROGRESSO = nullptr;
        f->close();
        delete f;
    } else {
        // The flag goes first: left set, the next tick of timerExibe would show the window again.
        FPROGRESSO->WExibeForm = false;
        FPROGRESSO->hide();
    }
}
