/*
 * Gives the shared calendar dialog its own name, caption and size, and selects a requested day
 * with the month label kept in step; an invalid date changes neither.
 */
#include "U_CALENDARIO.h"

#include <QCalendarWidget>
#include <QLabel>

TF_CALENDARIO *F_CALENDARIO = nullptr;

TF_CALENDARIO::TF_CALENDARIO(QWidget *owner) : TFormCalendario(owner)
{
    setObjectName(QStringLiteral("F_CALENDARIO"));
    setWindowTitle(QStringLiteral("Calendario"));
    Calendario->setObjectName(QStringLiteral("CALENDARIO"));
    resize(271, 202);
}

void TF_CALENDARIO::DefineData(const QDate &d)
{
    if (!d.isValid())
        return;
    Calendario->setSelectedDate(d);
    LabelMes->setText(NomeDoMes(d.month()) + QStringLiteral(" / ") + QString::number(d.year()));
}
