#pragma once
// Pictures of buttons from the program's icon theme (see PrepareApplication), never an empty box.
#include <QIcon>
#include <QSize>
#include <QString>

class QToolButton;

namespace Ui {

// The icon `aNome` of the program's icon theme, null when the theme has none or cannot draw it at
// `aTamanho`.
QIcon IconeDoTema(const QString &aNome, QSize aTamanho);
// A picture button: the theme's icon over its caption, or alone when it has none. Without the icon
// the caption alone (else the hint), so that no empty picture box ever shows.
void Figura(QToolButton *aBotao, const QString &aIcone, const QString &aLegenda, QSize aTamanho);

}  // namespace Ui
