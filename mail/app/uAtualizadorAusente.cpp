/*
 * Each step goes straight to one helper that throws before looking at its arguments, so none
 * returns normally to its caller.
 */
#include "uAtualizadorAusente.h"

#include "Rtl.Exception.h"

namespace {
[[noreturn]] void Ausente() { throw Exception(QStringLiteral("schema updater not built")); }
}  // namespace

void TAtualizadorAusente::CriaBanco(const QString &, const QString &) { Ausente(); }
void TAtualizadorAusente::MostraSplash() { Ausente(); }
void TAtualizadorAusente::VERIFICA_TABELAS1() { Ausente(); }
void TAtualizadorAusente::CRIA_REGISTROS_PADROES() { Ausente(); }
