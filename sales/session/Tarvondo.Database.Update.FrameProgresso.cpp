/*
 * Shows the progress of a database update as a title, a message and a bar stacked in a white
 * frame. The bar counts steps: SetProgressoTotal sets how many there are and AvancarProgresso adds
 * one. SetMensagemProgresso changes the text and also lets the window handle its events, so work
 * that blocks the GUI thread stays visible only while it keeps reporting.
 */
#include "Tarvondo.Database.Update.FrameProgresso.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

TFrameDatabaseUpdateProgresso::TFrameDatabaseUpdateProgresso(QWidget *AOwner) : QFrame(AOwner)
{
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
    setMinimumHeight(50);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *painelMensagem = new QWidget(this);
    painelMensagem->setObjectName(QStringLiteral("painelMensagem"));
    auto *lm = new QVBoxLayout(painelMensagem);
    lm->setContentsMargins(0, 0, 0, 0);
    lm->setSpacing(0);
    auto *panel1 = new QWidget(painelMensagem);
    panel1->setObjectName(QStringLiteral("Panel1"));
    auto *lp = new QVBoxLayout(panel1);
    lp->setContentsMargins(0, 0, 0, 0);
    lp->setSpacing(0);
    LabelTitulo = new QLabel(panel1);
    LabelTitulo->setObjectName(QStringLiteral("LabelTitulo"));
    LabelTitulo->setAlignment(Qt::AlignCenter);
    LabelTitulo->setAutoFillBackground(true);
    QFont negrito = LabelTitulo->font();
    negrito.setBold(true);
    negrito.setPointSize(9);
    LabelTitulo->setFont(negrito);
    QPalette pt = LabelTitulo->palette();
    pt.setColor(QPalette::Window, QColor(0, 102, 204));  // the system's hot-light colour
    pt.setColor(QPalette::WindowText, Qt::white);
    LabelTitulo->setPalette(pt);
    lp->addWidget(LabelTitulo);
    labelMensagem = new QLabel(panel1);
    labelMensagem->setObjectName(QStringLiteral("labelMensagem"));
    labelMensagem->setAlignment(Qt::AlignCenter);
    labelMensagem->setWordWrap(true);
    // Plain text keeps Qt from reading markup in the message as formatting.
    labelMensagem->setTextFormat(Qt::PlainText);  // a step's failure carries the backend's words
    QFont f9 = labelMensagem->font();
    f9.setPointSize(9);
    labelMensagem->setFont(f9);
    lp->addWidget(labelMensagem);
    lm->addWidget(panel1);
    layout->addWidget(painelMensagem);

    Progresso = new QProgressBar(this);
    Progresso->setObjectName(QStringLiteral("Progresso"));
    Progresso->setTextVisible(false);
    Progresso->setRange(0, 100);
    Progresso->setValue(0);
    // Stays hidden until the first total or step arrives.
    Progresso->hide();
    layout->addWidget(Progresso);
}

void TFrameDatabaseUpdateProgresso::SetMensagemProgresso(const QString &aMensagem)
{
    labelMensagem->setText(aMensagem);
    // A report comes per row: the window repaints and takes clicks at most every 40 ms, so that
    // painting never sets the pace of the download.
    static QElapsedTimer ultima;
    if (!ultima.isValid() || ultima.elapsed() >= 40) {
        // Any pending event can run in here, clicks included, so the caller's state may have
        // changed on return. A message that comes too soon is still set on the label and shows at
        // a later repaint.
        QApplication::processEvents();
        ultima.restart();
    }
}

void TFrameDatabaseUpdateProgresso::AvancarProgresso()
{
    FPasso = 1;
    // Stops at the maximum: with a total of 3, a fourth call leaves the bar at 3. If no total was
    // set, the range is the constructor's 100.
    if (Progresso->value() < Progresso->maximum()) Progresso->setValue(Progresso->value() + FPasso);
    AtualizarVisibilidadeProgresso();
}

void TFrameDatabaseUpdateProgresso::SetProgressoTotal(int aTotal)
{
    FPasso = 1;
    // Repeating the current total keeps the value already reached; only a different one starts
    // again from 0. A total of 0 makes Qt show a busy indicator, and steps then leave the value
    // alone.
    if (aTotal != Progresso->maximum()) {
        Progresso->setValue(0);
        Progresso->setMaximum(aTotal);
    }
    AtualizarVisibilidadeProgresso();
}

// Both callers set FPasso to 1 first, so either of them makes the bar appear.
void TFrameDatabaseUpdateProgresso::AtualizarVisibilidadeProgresso() { Progresso->setVisible(FPasso > 0); }
