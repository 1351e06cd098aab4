#include "Ui.Figuras.h"

#include <QToolButton>

namespace Ui {

QIcon IconeDoTema(const QString &aNome, QSize aTamanho)
{
    const QIcon icone = QIcon::fromTheme(aNome);
    // A theme entry whose picture cannot be drawn (no SVG support) would be an empty box as well.
    if (icone.isNull() || icone.pixmap(aTamanho).isNull()) return {};
    return icone;
}

void Figura(QToolButton *aBotao, const QString &aIcone, const QString &aLegenda, QSize aTamanho)
{
    const QIcon icone = IconeDoTema(aIcone, aTamanho);
    aBotao->setIcon(icone);
    aBotao->setIconSize(aTamanho);
    const QString texto = aLegenda.isEmpty() && icone.isNull() ? aBotao->toolTip() : aLegenda;
    aBotao->setText(texto);
    if (icone.isNull()) aBotao->setToolButtonStyle(Qt::ToolButtonTextOnly);
    else aBotao->setToolButtonStyle(texto.isEmpty() ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextUnderIcon);
}

}  // namespace Ui
