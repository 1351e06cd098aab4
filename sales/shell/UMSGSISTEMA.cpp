/*
 * Gives notice forms their common look through one shared function, which returns the picture
 * label so that each form can keep it.
 */
#include "UMSGSISTEMA.h"

#include "Ui.Controls.h"
#include <QLabel>
#include <QVBoxLayout>

QLabel *FormDeFigura(QDialog &form, const QString &nome, const QString &titulo)
{
    form.setObjectName(nome);
    form.setWindowTitle(titulo);
    form.resize(600, 400);
    // Passing the form as parent installs the layout on it.
    auto *l = new QVBoxLayout(&form);
    // Without this the style's default margins would frame the picture.
    l->setContentsMargins(0, 0, 0, 0);
    auto *figura = Ui::Make<QLabel>(&form, QStringLiteral("Image1"));
    figura->setAlignment(Qt::AlignCenter);
    l->addWidget(figura);
    return figura;
}

TFMSGSISTEMA::TFMSGSISTEMA(QWidget *AOwner) : QDialog(AOwner)
{
    Image1 = FormDeFigura(*this, QStringLiteral("FMSGSISTEMA"), QStringLiteral("Aviso sistema tarvondo"));
}
