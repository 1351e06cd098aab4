#include "uCalendario.h"

#include "Rtl.DateTime.h"
#include "Rtl.Graphics.h"
#include "Ui.Fonts.h"

#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TFormCalendario *FormCalendario = nullptr;

TFormCalendario::TFormCalendario(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("FormCalendario"));
    setWindowTitle(QStringLiteral("Calendário"));
    setFont(Ui::WindowsFontPx(QStringLiteral("Tahoma"), 11));
    resize(271, 202);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedHeight(29);
    auto *top = new QHBoxLayout(Panel1);
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(0);

    Button2 = new QPushButton(QStringLiteral("Anterior"), Panel1);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setFixedWidth(75);

    LabelMes = new QLabel(Panel1);
    LabelMes->setObjectName(QStringLiteral("LabelMes"));
    LabelMes->setAlignment(Qt::AlignCenter);
    QFont f = Ui::WindowsFontPx(QStringLiteral("Times New Roman"), 13);
    f.setBold(true);
    LabelMes->setFont(f);
    LabelMes->setAutoFillBackground(true);
    QPalette pal = LabelMes->palette();
    pal.setColor(QPalette::Window, Rtl::ColorToQColor(clBlue));
    pal.setColor(QPalette::WindowText, Rtl::ColorToQColor(clWhite));
    LabelMes->setPalette(pal);

    Button1 = new QPushButton(QStringLiteral("Próximo"), Panel1);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setFixedWidth(75);

    top->addWidget(Button2);
    top->addWidget(LabelMes, 1);
    top->addWidget(Button1);

    Calendario = new QCalendarWidget(this);
    Calendario->setObjectName(QStringLiteral("Calendario"));
    Calendario->setNavigationBarVisible(false);
    Calendario->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    Calendario->setGridVisible(true);
    Calendario->setFirstDayOfWeek(Qt::Sunday);
    Calendario->setLocale(QLocale(QLocale::Portuguese, QLocale::Brazil));
    Calendario->setSelectedDate(Rtl::ToQDate(Rtl::Date()));

    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(3, 3, 3, 3);
    lay->setSpacing(3);
    lay->addWidget(Panel1);
    lay->addWidget(Calendario, 1);

    connect(Button2, &QPushButton::clicked, this, &TFormCalendario::Button2Click);
    connect(Button1, &QPushButton::clicked, this, &TFormCalendario::Button1Click);
    // A double click on a day and Enter both choose it; Escape and the close button back out.
    connect(Calendario, &QCalendarWidget::activated, this, &TFormCalendario::CalendarioDblClick);
    // The day grid's keys: the calendar widget takes Escape for itself, so the dialog would never see it.
    if (auto *grade = Calendario->findChild<QAbstractItemView *>()) grade->installEventFilter(this);
    // The caption follows the calendar also when the keys move it into another month.
    connect(Calendario, &QCalendarWidget::selectionChanged, this, &TFormCalendario::AtualizarMes);
}

QDate TFormCalendario::Date() const { return Calendario->selectedDate(); }

QString TFormCalendario::NomeDoMes(int mes)
{
    static const char16_t *const kMeses[] = {u"Janeiro", u"Fevereiro", u"Março", u"Abril", u"Maio", u"Junho",
                                             u"Julho", u"Agosto", u"Setembro", u"Outubro", u"Novembro", u"Dezembro"};
    return mes >= 1 && mes <= 12 ? QString::fromUtf16(kMeses[mes - 1]) : QString();
}

void TFormCalendario::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    FormShow();
}

// The day grid takes the keys from the start: arrows move the day, Enter chooses it.
void TFormCalendario::FormShow()
{
    AtualizarMes();
    Calendario->setFocus(Qt::OtherFocusReason);
}

void TFormCalendario::AtualizarMes()
{
    const QDate d = Calendario->selectedDate();
    LabelMes->setText(NomeDoMes(d.month()) + QStringLiteral(" / ") + QString::number(d.year()));
}

void TFormCalendario::Button2Click()
{
    Calendario->setSelectedDate(Calendario->selectedDate().addMonths(-1));
    AtualizarMes();
}

void TFormCalendario::Button1Click()
{
    Calendario->setSelectedDate(Calendario->selectedDate().addMonths(1));
    AtualizarMes();
}

void TFormCalendario::CalendarioDblClick() { accept(); }

bool TFormCalendario::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress)
        if (CalendarioKeyDown(static_cast<QKeyEvent *>(event)->key(), event->type() == QEvent::KeyPress)) {
            event->accept();
            return event->type() == QEvent::KeyPress;
        }
    return QDialog::eventFilter(watched, event);
}

// Escape backs out of the dialog; Enter (the calendar's own activation) and every other key keep
// the calendar's handling. True when the key is the dialog's.
bool TFormCalendario::CalendarioKeyDown(int key, bool pressed)
{
    if (key != Qt::Key_Escape) return false;
    if (pressed) reject();
    return true;
}
