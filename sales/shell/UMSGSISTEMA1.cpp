/*
 * Builds another notice form with FormDeFigura, changing only name and caption.
 */
#include "UMSGSISTEMA1.h"

#include "UMSGSISTEMA.h"

TFMSGSISTEMA1::TFMSGSISTEMA1(QWidget *AOwner) : QDialog(AOwner)
{
    Image1 = FormDeFigura(*this, QStringLiteral("FMSGSISTEMA1"), QStringLiteral("Comunicado importante"));
}
