/*
 * Helpers for focus, windows and text size: the combo-box check and the keyboard moves are passed
 * on to the Ui functions, with this program's message added to the check, and the others work on
 * the Qt widgets directly.
 */
#include "U_FUNCOES.Formularios.h"

#include "Rtl.SysUtils.h"
#include "Ui.Formularios.h"
#include "uServicosUsuario.h"
#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QLineEdit>
#include <QWidget>

bool ValidaComboBox(QWidget *controle)
{
    return Ui::ValidaComboBox(controle, [] {
        Mensagem(QStringLiteral("Opção inválida!"), QString(), {TBotaoMensagem::bmOK}, QLatin1Char('A'));
    });
}

void AbreComboBox(QComboBox &combo)
{
    if (combo.currentIndex() < 0)
        combo.showPopup();
}

int NavegaTeclado(QWidget &controle, int tecla, bool fechaNoEsc, bool semSetas)
{
    return Ui::NavegaTeclado(controle, tecla, fechaNoEsc, semSetas);
}

bool ForcaPrimeiroPlano(QWidget &janela)
{
    // Clears just the minimised bit, so a window that was maximised before comes back maximised.
    if (janela.isMinimized())
        janela.setWindowState((janela.windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    if (janela.isActiveWindow())
        return true;
    janela.show();
    janela.raise();
    janela.activateWindow();
    // Activation can still be pending in the window system, so false may precede the window
    // becoming active.
    return janela.isActiveWindow();
}

QSize TamanhoTexto(const QString &texto, const QFont &fonte)
{
    const QFontMetrics m(fonte);
    return QSize(m.horizontalAdvance(texto), m.height());
}

bool ClicaNoEdit(QLineEdit &edit)
{
    if (!edit.isVisible() || !edit.isEnabled())
        return false;
    edit.setFocus(Qt::MouseFocusReason);
    edit.setCursorPosition(edit.text().size());
    return true;
}
