#pragma once
// Puts the steps of the objects after the tables (sequences, exceptions, the view, keys, indexes,
// procedures) into the chain driver.
#include "ErpAtualizador.h"
#include "U_ARQUIVOS.Objetos.h"

namespace ErpSchema {

// `objetos` must outlive the driver's runs.
void LigaPassosObjetos(TAtualizadorErp &driver, TVerificaObjetos &objetos);

}  // namespace ErpSchema
