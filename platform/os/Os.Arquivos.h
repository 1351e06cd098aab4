#pragma once
// File names the programs keep from a case-blind file system ("sempromocao.JPG" may be stored as
// "SEMPROMOCAO.jpg"): looked up here by name without regard to letter case.
#include <QString>

namespace Os {

// The path as given when it exists; else the entry of its folder whose name matches the file name
// ignoring case (the first in name order); empty when none does. The folder itself is taken as given.
QString ArquivoExistente(const QString &aCaminho);

}  // namespace Os
