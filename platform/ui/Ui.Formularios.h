#pragma once
// Habits both programs' forms share: moving between controls with Enter, Escape and the arrows, and
// a combo box whose text must be one of its items. Main thread only.
#include <functional>

class QWidget;

namespace Ui {

// Enter (or Down when arrows are allowed) moves the focus of the control's window to the next
// control, Escape (or Up) to the previous; Escape then closes the control when it is a window and
// fechaNoEsc is set. The key is returned unchanged: the caller decides whether to swallow it.
int NavegaTeclado(QWidget &controle, int tecla, bool fechaNoEsc, bool semSetas);

// False for anything but a combo box. A text that is not blank and matches no item (case ignored)
// calls `avisar` (when given), focuses the box and gives false; else the text takes the matched
// item's own letters (a blank text becomes empty) and the result is true.
bool ValidaComboBox(QWidget *controle, const std::function<void()> &avisar);

}  // namespace Ui
