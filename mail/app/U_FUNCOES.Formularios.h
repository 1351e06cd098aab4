#pragma once
// The form helpers of the mail program: combo-box checks, keyboard moves between controls,
// bringing a window forward, the size of a text and giving an edit the caret. Main thread only.
#include <QSize>
#include <QString>

class QComboBox;
class QFont;
class QLineEdit;
class QWidget;

// False for anything but a plain (non-editable-list) combo box. A text that is not blank and
// matches no item (case ignored) shows "Opção inválida!", focuses the box and gives false; else the
// text takes the matched item's own letters (a blank text becomes empty) and the result is true.
bool ValidaComboBox(QWidget *controle);
// Opens the list of a combo box when no item is selected.
void AbreComboBox(QComboBox &combo);
// Enter (or Down when arrows are allowed) moves the focus to the next control, Escape (or Up) to
// the previous; Escape then closes the form when asked. The key is returned unchanged.
int NavegaTeclado(QWidget &controle, int tecla, bool fechaNoEsc, bool semSetas);
// Restores a minimised window and brings it to the front; true when it is the active window.
bool ForcaPrimeiroPlano(QWidget &janela);
// Width and height in pixels of the text drawn in the font.
QSize TamanhoTexto(const QString &texto, const QFont &fonte);
// Gives the edit the focus with the caret at its end; true when it could.
bool ClicaNoEdit(QLineEdit &edit);
