/*
 * Gives the single-instance guard a factory for this program's class and shows received
 * parameters.
 */
#include "Tarvondo.Application.SingleInstance.h"

#include "Ui.Messages.h"

void RegistrarSingleInstTarvondo()
{
    SetSingleInstClass([] { return std::make_unique<TTarvondoSingleInst>(); });
}

void MostrarParametro(const QString &Param) { Ui::ShowMessage(Param); }
