#include "Ui.LinhaStatus.h"

#include <QCoreApplication>

namespace Ui {

TLinhaStatus::TLinhaStatus(QWidget *parent) : QLabel(parent)
{
    // The line takes the width it is given: a long text never widens its window.
    setSizePolicy(QSizePolicy::Ignored, sizePolicy().verticalPolicy());
}

void TLinhaStatus::Mostrar()
{
    setText(fontMetrics().elidedText(FTexto, Qt::ElideMiddle, contentsRect().width()));
}

void TLinhaStatus::Define(const QString &texto)
{
    FTexto = texto;
    Mostrar();
    // The last text is painted with the next events taken, here or by the caller's own loop.
    if (FIntervalo > 0 && FUltimosEventos.isValid() && !FUltimosEventos.hasExpired(FIntervalo)) return;
    QCoreApplication::processEvents();
    FUltimosEventos.start();
}

void TLinhaStatus::resizeEvent(QResizeEvent *e)
{
    QLabel::resizeEvent(e);
    Mostrar();
}

}  // namespace Ui
