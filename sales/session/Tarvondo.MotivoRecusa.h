#pragma once
// The one rule for the reason of a refused call that a message shows. A message box lays a long text
// out slowly and grows past the screen with it, so the reason is cut to its first MaximoLinhasMotivo
// lines and MaximoMotivo characters and marked with "…"; a cut reason is logged whole up to
// MaximoMotivoLog characters with the address that gave it. A control character other than a line
// break shows as a space (a box draws it as a missing glyph). Of the answer's body only the first
// MaximoCorpoRecusa bytes are read: a body of many megabytes costs no more than the text it yields.
#include "Http.Response.h"

#include <QString>

inline constexpr qsizetype MaximoMotivo = 300;
inline constexpr qsizetype MaximoLinhasMotivo = 8;
inline constexpr qsizetype MaximoMotivoLog = 64 * 1024;
// Enough for the logged copy of a reason however its JSON escapes it.
inline constexpr qsizetype MaximoCorpoRecusa = 6 * MaximoMotivoLog;

QString ResumirMotivo(const QString &aMotivo, const IResponse &aResposta);
// Why a service refused a call: the "error" text of a JSON answer, else the status text (the code
// when there is none); resumed.
QString MotivoRecusa(const IResponse &aResposta);
// The reason of a refusal as the platform gives it: the "error" of a JSON answer, the text of any
// other answer, else as MotivoRecusa; resumed.
QString MotivoDaPlataforma(const IResponse &aResposta);
// The status text of the answer (the code when there is none); resumed.
QString MotivoStatus(const IResponse &aResposta);
// The answer's status text, else the standard reason phrase of its code ("Service Unavailable");
// empty when there is neither.
QString TextoStatus(const IResponse &aResposta);
// The code and the status text (TextoStatus) apart by aSeparador, "503 - Service Unavailable"; the
// code alone where there is no text; resumed.
QString CodigoEMotivoStatus(const IResponse &aResposta, const QString &aSeparador = QStringLiteral(" - "));
