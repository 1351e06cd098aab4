#pragma once
// The small fixed-size dialogs of the order windows: name, title, dialog border and size in one call;
// the answer is their face, with the bold one for their question.
#include "Ui.Fonts.h"

#include <QDialog>
#include <QFont>
#include <utility>

inline std::pair<QFont, QFont> DialogoFixo(QDialog &aDialogo, const QString &aNome, const QString &aTitulo, int aLargura,
                                           int aAltura)
{
    aDialogo.setObjectName(aNome);
    aDialogo.setWindowTitle(aTitulo);
    aDialogo.setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint);
    aDialogo.setFixedSize(aLargura, aAltura);
    std::pair<QFont, QFont> faces{Ui::WindowsFont(QStringLiteral("Tahoma"), 10), Ui::WindowsFont(QStringLiteral("Tahoma"), 10)};
    faces.second.setBold(true);
    return faces;
}
