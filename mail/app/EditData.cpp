/*
 * Keeps a date as masked text and nothing else: Date and TextBD parse that text anew on each call,
 * and SetDate and the calendar write it. Leaving the field runs DoExitData, which either rewrites
 * the text in its standard form or reports it and brings the focus back.
 */
#include "EditData.h"

#include "Rtl.SysUtils.h"
#include "U_CALENDARIO.h"
#include "Ui.Focus.h"
#include "Ui.Fonts.h"
#include "Ui.Messages.h"
#include "Ui.Modal.h"
#include "uServicosUsuario.h"
#include <QFocusEvent>
#include <QPointer>
#include <QTimer>

TEditData::TEditData(QWidget *parent) : TEditVyr(parent)
{
    SetCorOnEnter(clWindow);
    // The 1 keeps the slashes in Text() and the last part makes an unfilled position a space, so
    // an untouched field equals TextoVazio().
    SetEditMask(QStringLiteral("!99/99/9999;1; "));
    SetLabelPosition(lpLeft);
    SetLabelSpacing(6);
    setFont(Ui::WindowsFont(QStringLiteral("Courier New"), 10));
    SetWidth(90);
}

TDateTime TEditData::Date() const
{
    TDateTime d = 0;
    return Rtl::TryStrToDate(Rtl::Trim(Text()), d) ? d : 0;
}

void TEditData::SetDate(TDateTime d) { SetText(Rtl::DateToStr(d)); }

QString TEditData::TextBD() const
{
    TDateTime d = 0;
    // The parse result decides, not a zero date, so text that parses to day 0 still gives a
    // literal. For example, 25/12/2024 becomes '12/25/2024', quotes included.
    if (!Rtl::TryStrToDate(Rtl::Trim(Text()), d))
        return QStringLiteral("NULL");
    return Rtl::QuotedStr(Rtl::FormatDateTime(QStringLiteral("mm/dd/yyyy"), d));
}

void TEditData::focusOutEvent(QFocusEvent *e)
{
    TEditVyr::focusOutEvent(e);
    if (Ui::LeavesControl(e->reason()))
        DoExitData();
}

void TEditData::DoExitData()
{
    const QString texto = Text();
    // An empty field passes unless WValidaAoSair is set; a half-typed date is checked either way.
    if (!WValidaAoSair && texto == TextoVazio())
        return;
    TDateTime d = 0;
    if (Rtl::TryStrToDate(Rtl::Trim(texto), d)) {
        SetText(Rtl::DateToStr(d));
        return;
    }
    const QString msg = texto + (WValidaAoSair && texto == TextoVazio() ? QStringLiteral(" data em branco não permitida")
                                                                         : QStringLiteral(" não é uma data válida"));
    // Told once the focus change is over; then the field takes the focus back.
    QPointer<TEditData> self(this);
    // The context object drops the call if the field is destroyed before the timer fires; self
    // covers its destruction while the message is open.
    QTimer::singleShot(0, this, [self, msg] {
        CaixaMensagemSistema(msg, QStringLiteral("Erro"), TIconeSistema::Erro);
        if (self && Ui::CanFocus(self))
            self->setFocus(Qt::OtherFocusReason);
    });
}

void TEditData::mouseDoubleClickEvent(QMouseEvent *e)
{
    TEditVyr::mouseDoubleClickEvent(e);
    if (!ReadOnly())
        Ui::Guarded([this] { AbreCalendario(); });
}

// The calendar opens on the field's date and writes only a day the user chose (Enter or a double
// click); closed any other way it leaves the field as it was.
void TEditData::AbreCalendario()
{
    QPointer<TEditData> self(this);
    TF_CALENDARIO form(nullptr);
    F_CALENDARIO = &form;
    if (Date() != 0)
        form.DefineData(Rtl::ToQDate(Date()));
    const int r = Ui::ShowModal(form);
    F_CALENDARIO = nullptr;
    // The field may have been destroyed while the calendar's modal loop ran, so no member is
    // touched before this test.
    if (!self)
        return;
    if (r == QDialog::Accepted) {
        const QDate d = form.Date();
        // Zero padding fills the mask's fixed positions: 5 March 2024 is written 05/03/2024.
        SetText(QStringLiteral("%1/%2/%3")
                    .arg(d.day(), 2, 10, QLatin1Char('0'))
                    .arg(d.month(), 2, 10, QLatin1Char('0'))
                    .arg(d.year(), 4, 10, QLatin1Char('0')));
    }
    window()->activateWindow();
    setFocus(Qt::OtherFocusReason);
}
