#pragma once
// The sales program's single-instance guard.
#include "App.SingleInstance.h"

class TTarvondoSingleInst : public TSingleInst {
    Q_OBJECT
public:
    QString MainWindowClassName() const override { return QStringLiteral("App.Tarvondo.1"); }
    quint32 CopyDataIdentifier() const override { return 0x54564E31u; }  // "TVN1"
};

// Registers TTarvondoSingleInst as the class of ActiveSingleInst.
void RegistrarSingleInstTarvondo();

// The handler of received parameters: each one alone in a message box.
void MostrarParametro(const QString &Param);
