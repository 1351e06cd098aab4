#pragma once
// The keyed scrambler of saved passwords and of the stock values and part codes the backend sends:
// each UTF-16 unit is XORed with the key unit at the same position (the key repeating), except where
// the two are equal, which keeps the unit and so never makes a 0. The routine undoes itself.
#include <QString>

namespace Erp {
// With an empty key the text comes back unchanged: there is nothing to scramble with.
QString Criptografar(const QString &aTexto, const QString &aChave);
QString Descriptografar(const QString &aTexto, const QString &aChave);
}  // namespace Erp
