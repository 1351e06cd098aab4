#include "U_MSG.h"

#include "Ui.Controls.h"
#include "Ui.Fonts.h"
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <algorithm>

TF_MSG::TF_MSG(QWidget *AOwner) : QDialog(AOwner, Qt::Tool)
{
    setObjectName(QStringLiteral("F_MSG"));
    setWindowTitle(QStringLiteral("Mensagem do sistema!"));
    resize(560, 120);
    Ui::FillBackground(this, Ui::Color(0x9EF5EB));
    const QFont fonte = Ui::WindowsFont(QStringLiteral("Courier New"), 15);
    int topo = 8;
    for (QLabel **l : {&Label1, &Label2, &Label3}) {
        const int n = static_cast<int>(l - &Label1) + 1;
        *l = Ui::Caption(this, QStringLiteral("Label%1").arg(n), QString(), 8, topo, fonte);
        Ui::SetTextColor(*l, Qt::black);
        (*l)->installEventFilter(this);
        topo += 34;
    }
}

void TF_MSG::setVisible(bool visible)
{
    // The callers write the texts after creation: the captions take their size from them, before the
    // window is shown (and fitted to the screen). A line longer than the window wraps within it, the
    // lines under it and the window's foot going down with it.
    if (visible) {
        const int largura = width() - 16;
        int topo = 8, fundo = 0;
        for (QLabel *l : {Label1, Label2, Label3}) {
            l->setWordWrap(false);
            l->adjustSize();
            if (l->width() > largura) {
                l->setWordWrap(true);
                l->resize(largura, l->heightForWidth(largura));
            }
            l->move(8, topo);
            topo += l->wordWrap() ? l->height() + 11 : 34;
            fundo = std::max(fundo, l->geometry().bottom() + 1);
        }
        if (fundo + 8 > height()) resize(width(), fundo + 8);
    }
    QDialog::setVisible(visible);
}

void TF_MSG::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    QApplication::beep();
}

void TF_MSG::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QDialog::keyPressEvent(e);
}

void TF_MSG::mousePressEvent(QMouseEvent *e)
{
    QDialog::mousePressEvent(e);
    close();
}

bool TF_MSG::eventFilter(QObject *o, QEvent *e)
{
    if (e->type() == QEvent::MouseButtonPress && (o == Label1 || o == Label2 || o == Label3)) {
        close();
        return true;
    }
    return QDialog::eventFilter(o, e);
}
