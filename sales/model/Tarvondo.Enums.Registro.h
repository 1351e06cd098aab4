#pragma once
// The label arrays the program registers at start-up, in the order of its unit initialisations.
#include "Enum.h"

#include <QList>

const QList<const TEnumTypeInfo *> &EnumeracoesComRotulosDeInicializacao();
