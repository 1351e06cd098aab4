#pragma once
// How the windows report a call the backend refused.
#include "Http.Response.h"

#include <QString>
#include <functional>

// The reply's "error" text, or the status line's text (the code when that is empty) when there is none.
QString MotivoRecusa(const IResponse &aResposta);
// "Resposta da plataforma: " + MotivoRecusa.
QString MensagemRecusa(const IResponse &aResposta);

// Runs a window's handler; a failure is shown at once as an error and false returned.
bool ExecutarMostrandoFalha(const std::function<void()> &aAcao);
