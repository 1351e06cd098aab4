#pragma once
// Puts the steps of the objects after the tables (sequences, exceptions, the view, keys, indexes,
// procedures) into the chain driver.
#include "ErpAtualizador.h"
#include "U_ARQUIVOS.Objetos.h"
#include <functional>

namespace ErpSchema {

// `objetos` must outlive the driver's runs.
void LigaPassosObjetos(TAtualizadorErp &driver, TVerificaObjetos &objetos);

// Creates the three databases as files of this process (`aposCriar` runs on each right after it is
// made) and runs the whole chain over them on embedded attachments: a new schema without a server
// round trip per statement.
void ConstroiBancosLocais(const QString &principal, const QString &imagens, const QString &log,
                          const std::function<void(const QString &arquivo)> &aposCriar);

}  // namespace ErpSchema
