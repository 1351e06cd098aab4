#pragma once
// TFormCalendario: the small dialog in which a date field's user picks a day. A day is chosen by a
// double click or Enter (the dialog is accepted); Escape or closing it backs out (rejected).
#include <QDate>
#include <QDialog>

class QCalendarWidget;
class QFrame;
class QLabel;
class QPushButton;

class TFormCalendario : public QDialog {
    Q_OBJECT
public:
    explicit TFormCalendario(QWidget *owner = nullptr);

    // The calendar's date.
    QDate Date() const;
    // "Janeiro" .. "Dezembro" for 1 .. 12.
    static QString NomeDoMes(int mes);

    QFrame *Panel1;
    QPushButton *Button2;  // "Anterior"
    QLabel *LabelMes;
    QPushButton *Button1;  // "Próximo"
    QCalendarWidget *Calendario;

protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormShow();
    void Button2Click();
    void Button1Click();
    void CalendarioDblClick();
    bool CalendarioKeyDown(int key, bool pressed);
    void AtualizarMes();
};

// The dialog while a date field has it open.
extern TFormCalendario *FormCalendario;
