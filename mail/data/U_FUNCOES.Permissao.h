#pragma once
// Rights per form: whether the logged-in user may use a form and, when asked, record in it, print
// from it or export it. The rights are rows of PRM in the main database, kept by the ERP.
#include <QString>

// SUPERVISOR and VYRSISTEMAS (exact case) pass without a look-up. A form name starting with
// "ACTION" (any case) is looked up without it, trimmed. The user's own PRM row of the form decides
// when there is one, else a row of the group naming no user; a row naming another user never
// decides. Each demanded right that is missing is refused with its message when ExibirMsg (record,
// then print, then export); no deciding row is refused as a whole.
bool VerificaPermissao(const QString &Grupo, const QString &Formulario, bool VerificaGravar, bool VerificaImpressao,
                       bool ExibirMsg, bool VerificaExcel);

// The form name looked up for Formulario.
QString FormularioPermissao(const QString &Formulario);
