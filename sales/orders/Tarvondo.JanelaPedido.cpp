#include "Tarvondo.JanelaPedido.h"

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

void TJanelaPedido::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    if (FMostrado) return;
    FMostrado = true;
    Ui::Guarded([this] { FormShow(); });
}

void TJanelaPedido::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}
