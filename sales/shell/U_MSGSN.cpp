/*
 * Asks a yes/no question and leaves the answer as text in the hidden LABELOPCAO: "S" or "N". The
 * question goes into Label1 before showing, since setVisible lays out the window from it. Text
 * already in LABELOPCAO picks the button that gets the focus, and it stays there when a click on
 * the question closes the window.
 */
#include "U_MSGSN.h"

#include "Ui.Controls.h"
#include "Ui.Fonts.h"
#include "Ui.Messages.h"
#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <algorithm>

TF_MSGSN::TF_MSGSN(QWidget *AOwner) : QDialog(AOwner, Qt::Tool)
{
    setObjectName(QStringLiteral("F_MSGSN"));
    setWindowTitle(QStringLiteral("Pergunta do sistema!"));
    resize(560, 130);
    Ui::FillBackground(this, Ui::Color(0xC08000));
    Label1 = Ui::Caption(this, QStringLiteral("Label1"), QString(), 8, 8, Ui::WindowsFont(QStringLiteral("Courier New"), 16));
    Ui::SetTextColor(Label1, Qt::white);
    Label1->installEventFilter(this);
    BOTAOSIM = Ui::Place(Ui::Make<QPushButton>(this, QStringLiteral("BOTAOSIM"), QStringLiteral("&Sim")), 180, 80, 90, 30);
    BOTAONAO = Ui::Place(Ui::Make<QPushButton>(this, QStringLiteral("BOTAONAO"), QStringLiteral("&Não")), 290, 80, 90, 30);
    LABELOPCAO = Ui::Make<QLabel>(this, QStringLiteral("LABELOPCAO"));
    LABELOPCAO->hide();
    connect(BOTAOSIM, &QPushButton::clicked, this, [this] { Ui::Guarded([this] { BOTAOSIMClick(); }); });
    connect(BOTAONAO, &QPushButton::clicked, this, [this] { Ui::Guarded([this] { BOTAONAOClick(); }); });
}

void TF_MSGSN::setVisible(bool visible)
{
    // The caller writes the question after creation: the caption takes its size from it, before the
    // window is shown (and fitted to the screen). A question longer than the window wraps within it,
    // the buttons and the window's foot going down with it.
    if (visible) {
        const int largura = width() - 16;
        // Wrapping left on by an earlier showing would spoil the measurement of the unwrapped
        // width.
        Label1->setWordWrap(false);
        Label1->adjustSize();
        if (Label1->width() > largura) {
            Label1->setWordWrap(true);
            Label1->resize(largura, Label1->heightForWidth(largura));
        }
        // Keeps 16 pixels between the text and the buttons, whose usual top is 80. A caption 90
        // high ends at 98, so desce is 34, the buttons move to 114 and the window grows to 164.
        const int desce = std::max(0, Label1->geometry().bottom() + 1 + 16 - 80);
        // Counted from 80, not from the current position, so repeated showings don't add up.
        BOTAOSIM->move(BOTAOSIM->x(), 80 + desce);
        BOTAONAO->move(BOTAONAO->x(), 80 + desce);
        if (desce > 0 && BOTAOSIM->geometry().bottom() + 1 + 20 > height()) resize(width(), BOTAOSIM->geometry().bottom() + 1 + 20);
    }
    QDialog::setVisible(visible);
}

void TF_MSGSN::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    if (LABELOPCAO->text() == QLatin1String("S"))
        BOTAOSIM->setFocus(Qt::OtherFocusReason);
    else if (LABELOPCAO->text() == QLatin1String("N"))
        BOTAONAO->setFocus(Qt::OtherFocusReason);
    QApplication::beep();
}

void TF_MSGSN::BOTAOSIMClick()
{
    // Set before closing, so the answer is in place once the window is gone.
    LABELOPCAO->setText(QStringLiteral("S"));
    close();
}

void TF_MSGSN::BOTAONAOClick()
{
    LABELOPCAO->setText(QStringLiteral("N"));
    close();
}

bool TF_MSGSN::eventFilter(QObject *o, QEvent *e)
{
    if (o == Label1 && e->type() == QEvent::MouseButtonPress) {
        close();
        return true;
    }
    return QDialog::eventFilter(o, e);
}
