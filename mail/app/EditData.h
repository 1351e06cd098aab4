#pragma once
// TEditData: the mail program's date field. A masked edit for DD/MM/YYYY with its caption label,
// the typed date, the date as an SQL literal, a check on leaving it and the calendar on a double
// click. Main thread only.
#include "EditVyr.h"

class TEditData : public TEditVyr {
    Q_OBJECT
public:
    explicit TEditData(QWidget *parent = nullptr);

    bool ValidaAoSair() const { return WValidaAoSair; }
    void SetValidaAoSair(bool v) { WValidaAoSair = v; }

    // The text as a date of the short date format; 0 when it is none.
    TDateTime Date() const;
    void SetDate(TDateTime d);
    // 'MM/DD/YYYY', or NULL when the text is no date.
    QString TextBD() const;

    // The empty text of the mask.
    static QString TextoVazio() { return QStringLiteral("  /  /    "); }

protected:
    void focusOutEvent(QFocusEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;

private:
    void DoExitData();
    void AbreCalendario();
    bool WValidaAoSair = false;
};
