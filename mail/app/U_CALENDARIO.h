#pragma once
// TF_CALENDARIO: the calendar the date field opens; the shared calendar dialog with this program's
// caption, opened on a given day.
#include "uCalendario.h"

class TF_CALENDARIO : public TFormCalendario {
    Q_OBJECT
public:
    explicit TF_CALENDARIO(QWidget *owner = nullptr);
    // The day the calendar opens on (today unless set).
    void DefineData(const QDate &d);
};

// The calendar while a date field has it open.
extern TF_CALENDARIO *F_CALENDARIO;
