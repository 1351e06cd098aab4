#pragma once
// The order's note lines as the finishing and maintenance windows edit them: upper case while typing
// (the cursor stays where it was) and no longer than the column that stores them.
#include "Ui.Controls.h"

#include <QLineEdit>

inline QLineEdit *CampoObservacao(QWidget *aPai, const QString &aNome, int aLeft, int aTop, int aLargura)
{
    auto *e = Ui::Place(Ui::Make<QLineEdit>(aPai, aNome), aLeft, aTop, aLargura, 21);
    e->setMaxLength(70);
    QObject::connect(e, &QLineEdit::textEdited, e, [e](const QString &t) {
        const int cursor = e->cursorPosition();
        e->setText(t.toUpper());
        e->setCursorPosition(cursor);
    });
    return e;
}
