#pragma once
// Brazilian state registration (inscrição estadual) check, driven by rule texts per state and
// weight rows. The codes "CNPJ" and "CPF" check those numbers by the same machinery. The edit
// control offers it as its FunChecaIE method; it uses nothing of a control's state.
#include <QString>
#include <QStringList>

// True when IE is acceptable for the state code sUF ("SP", "MG", ..., "CNPJ", "CPF"): "ISENTO",
// an empty text and a text beginning with "PR" are always accepted; unknown codes accept nothing else.
bool FunChecaIE(const QString &IE, const QString &sUF);

// The rule texts of a state code (up to three, exact upper-case code), empty for an unknown code.
QStringList RegrasIE(const QString &sUF);
