#pragma once
// Text routines both programs share: digit extraction and splitting at a delimiter.
#include <QChar>
#include <QString>
#include <QStringList>

namespace Rtl {

// The digits '0'..'9' of the text in order; "0" when there are none and zeroQuandoVazio is set.
QString ExtraiNumeros(const QString &texto, bool zeroQuandoVazio);
// Clears the list and splits the text into it at the delimiter only (blanks do not split); an item
// that starts with '"' runs to its closing quote, with "" standing for one quote. A trailing
// delimiter gives a last, empty item; an empty text gives no item.
void SeparaTextoDelimitado(QChar delimitador, const QString &texto, QStringList &lista);

}  // namespace Rtl
