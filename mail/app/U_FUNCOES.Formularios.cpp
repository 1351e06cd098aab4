#include "U_FUNCOES.Formularios.h"

#include "Rtl.SysUtils.h"
#include "Ui.Navegacao.h"
#include "uServicosUsuario.h"
#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QLineEdit>
#include <QWidget>

bool ValidaComboBox(QWidget *controle)
{
    auto *combo = qobject_cast<QComboBox *>(controle);
    if (!combo)
        return false;
    const QString texto = combo->currentText();
    const int i = combo->findText(texto, Qt::MatchFixedString);  // whole text, case ignored
    if (!Rtl::Trim(texto).isEmpty() && i < 0) {
        Mensagem(QStringLiteral("Opção inválida!"), QString(), {TBotaoMensagem::bmOK}, QLatin1Char('A'));
        combo->setFocus();
        return false;
    }
    if (i >= 0) {
        combo->setCurrentIndex(i);
        if (combo->isEditable())
            combo->setEditText(combo->itemText(i));
    } else {
        combo->setCurrentIndex(-1);
        if (combo->isEditable())
            combo->setEditText(QString());
    }
    return true;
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
    if (janela.isMinimized())
        janela.setWindowState((janela.windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    if (janela.isActiveWindow())
        return true;
    janela.show();
    janela.raise();
    janela.activateWindow();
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
