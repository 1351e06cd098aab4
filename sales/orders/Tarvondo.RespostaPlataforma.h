#pragma once
// How the windows report a call the backend refused.
#include "Http.Response.h"
#include "Tarvondo.RequisicaoBackend.h"

#include <QString>
#include <functional>

// "Resposta da plataforma: " + MotivoRecusa.
QString MensagemRecusa(const IResponse &aResposta);

// Posts the request. A call that fails after the request went out sets aPodeTerChegado: the
// backend may have acted on it although its answer never came.
IResponsePtr PostarRegistrandoEnvio(IRequisicaoBackend &aRequisicao, bool &aPodeTerChegado);

// Runs a window's handler; a failure is shown at once as an error and false returned.
bool ExecutarMostrandoFalha(const std::function<void()> &aAcao);
