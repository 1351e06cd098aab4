#pragma once
// Small routines the order, return, account and main-window code of the sales program share.
#include <QString>

// "***.***." + digits 7 to 9 + "-**" for a valid CPF (points and hyphen allowed), else empty.
QString MascaraCPF(const QString &aCpf);
