/*
 * Sorts Qt focus events into entries and exits. FEntered stays set while another window, a pop-up
 * or the menu bar has the focus, so the focus-in on return is no new entry.
 */
#include "Ui.Focus.h"

#include <QWidget>

namespace Ui {

bool LeavesControl(Qt::FocusReason reason)
{
    switch (reason) {
    case Qt::ActiveWindowFocusReason:
    case Qt::PopupFocusReason:
    case Qt::MenuBarFocusReason:
        return false;
    default:
        return true;
    }
}

bool TEntryTracker::FocusIn(Qt::FocusReason)
{
    if (FEntered) return false;
    FEntered = true;
    return true;
}

bool TEntryTracker::FocusOut(Qt::FocusReason reason)
{
    if (!FEntered || !LeavesControl(reason)) return false;
    FEntered = false;
    return true;
}

bool CanFocus(const QWidget *w)
{
    // isVisible is also false while a parent is hidden.
    return w && w->isVisible() && w->isEnabled() && w->focusPolicy() != Qt::NoFocus;
}

}  // namespace Ui
