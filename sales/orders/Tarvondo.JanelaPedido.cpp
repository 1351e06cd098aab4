#include "Tarvondo.JanelaPedido.h"

#include "Ui.Controls.h"
#include "Ui.Fonts.h"
#include "Ui.Messages.h"

#include <QKeyEvent>

TJanelaPedido::TJanelaPedido(QWidget *aOwner, const QString &aNome, const QString &aTitulo, int aLargura, int aAltura)
    : QDialog(aOwner)
{
    setObjectName(aNome);
    setWindowTitle(aTitulo);
    resize(aLargura, aAltura);
}

QFont TJanelaPedido::FonteTitulo(int aPontos)
{
    QFont f = Ui::WindowsFont(QStringLiteral("Tahoma"), aPontos);
    f.setBold(true);
    return f;
}

void TJanelaPedido::Legendas(QWidget *aPai, int aLeft, int aTop, const std::vector<std::pair<QString, TColor>> &aItens)
{
    int x = aLeft;
    int n = 0;
    for (const auto &[texto, cor] : aItens) {
        ++n;
        Ui::Place(Ui::Panel(aPai, QStringLiteral("shpLegenda%1").arg(n), Rtl::ColorToQColor(cor)), x, aTop + 1, 14, 14);
        QLabel *l = Ui::Caption(aPai, QStringLiteral("lblLegenda%1").arg(n), texto, x + 18, aTop);
        x += 18 + l->width() + 14;
    }
}

void TJanelaPedido::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    if (FMostrado) return;
    FMostrado = true;
    Ui::Guarded([this] { FormShow(); });
}

// Reached only by keys no control took: Enter presses no default button and Esc closes nothing
// (what was typed stays; a field whose Esc closes the window says so itself).
void TJanelaPedido::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Escape) {
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}
