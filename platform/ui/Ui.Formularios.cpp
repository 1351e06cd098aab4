/*
 * Moves the focus between a form's controls from the keyboard and checks combo box texts against
 * their lists. NavegaTeclado follows Qt's focus chain; ValidaComboBox either settles the combo on
 * an item or on none, or warns and puts the focus back on it.
 */
#include "Ui.Formularios.h"

#include "Rtl.SysUtils.h"
#include <QApplication>
#include <QComboBox>
#include <QWidget>

namespace Ui {

int NavegaTeclado(QWidget &controle, int tecla, bool fechaNoEsc, bool semSetas)
{
    const bool frente = tecla == Qt::Key_Return || tecla == Qt::Key_Enter || (!semSetas && tecla == Qt::Key_Down);
    const bool tras = tecla == Qt::Key_Escape || (!semSetas && tecla == Qt::Key_Up);
    if (!frente && !tras)
        return tecla;
    QWidget *janela = controle.window();
    QWidget *atual = QApplication::focusWidget();
    // When the application's focus is elsewhere, the window's own last focus widget is the
    // starting point.
    if (!atual || atual->window() != janela)
        atual = janela->focusWidget();
    QWidget *proximo = nullptr;
    if (atual) {
        // The chain is a ring, so the search also ends on coming back to the start, and then the
        // focus does not move.
        proximo = frente ? atual->nextInFocusChain() : atual->previousInFocusChain();
        // The next control that takes the focus from the keyboard.
        while (proximo && proximo != atual &&
               (!(proximo->focusPolicy() & Qt::TabFocus) || !proximo->isVisible() || !proximo->isEnabled() ||
                proximo->window() != janela || atual->isAncestorOf(proximo)))  // an editable combo's own edit
            proximo = frente ? proximo->nextInFocusChain() : proximo->previousInFocusChain();
    }
    if (proximo && proximo != atual)
        proximo->setFocus(frente ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    // Escape first steps back and then closes, and only when controle is itself the window.
    if (tecla == Qt::Key_Escape && fechaNoEsc && controle.isWindow())
        controle.close();
    return tecla;
}

bool ValidaComboBox(QWidget *controle, const std::function<void()> &avisar)
{
    auto *combo = qobject_cast<QComboBox *>(controle);
    if (!combo)
        return false;
    const QString texto = combo->currentText();
    const int i = combo->findText(texto, Qt::MatchFixedString);  // whole text, case ignored
    if (!Rtl::Trim(texto).isEmpty() && i < 0) {
        if (avisar)
            avisar();
        combo->setFocus();
        return false;
    }
    // The item's own spelling replaces what was typed: "sp" becomes "SP" if the list has it so.
    if (i >= 0) {
        combo->setCurrentIndex(i);
        if (combo->isEditable())
            combo->setEditText(combo->itemText(i));
    } else {
        // Only a blank text without a matching item gets here, and it counts as valid.
        combo->setCurrentIndex(-1);
        if (combo->isEditable())
            combo->setEditText(QString());
    }
    return true;
}

}  // namespace Ui
