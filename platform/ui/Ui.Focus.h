#pragma once
// Entering and leaving a control as forms expect: a control is entered when it becomes the active
// control of its window and left when another control of the window takes over. A window losing or
// regaining activation (another window, a message box) and a pop-up menu move Qt's focus but are
// neither, so checks that run on leaving a field do not fire because a dialog opened.
#include <Qt>

class QWidget;

namespace Ui {

// False for the reasons that only say the window or a pop-up took the keyboard for a while.
bool LeavesControl(Qt::FocusReason reason);

class TEntryTracker {
public:
    // True when this focus-in is an entry into the control.
    bool FocusIn(Qt::FocusReason reason);
    // True when this focus-out leaves the control.
    bool FocusOut(Qt::FocusReason reason);
    // The control takes the focus back after a refused exit: the coming focus-in is no new entry.
    void StayEntered() { FEntered = true; }
    bool Entered() const { return FEntered; }

private:
    bool FEntered = false;
};

// Whether the widget can take the focus now (visible, enabled, in a window, accepts focus).
bool CanFocus(const QWidget *w);

}  // namespace Ui
