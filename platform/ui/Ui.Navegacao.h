#pragma once
// Moving between a form's controls with Enter, Escape and the arrows, as the forms of both programs
// do in their key handlers. Main thread only.
class QWidget;

namespace Ui {

// Enter (or Down when arrows are allowed) moves the focus of the control's window to the next
// control, Escape (or Up) to the previous; Escape then closes the control when it is a window and
// fechaNoEsc is set. The key is returned unchanged: the caller decides whether to swallow it.
int NavegaTeclado(QWidget &controle, int tecla, bool fechaNoEsc, bool semSetas);

}  // namespace Ui
