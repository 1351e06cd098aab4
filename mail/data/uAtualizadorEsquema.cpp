/*
 * Holds the one updater the program hands over; a later hand-over replaces it, and asking while
 * none is held raises an exception.
 */
#include "uAtualizadorEsquema.h"

#include "Rtl.Exception.h"

namespace {

std::shared_ptr<IAtualizadorEsquema> &Instalado()
{
    static std::shared_ptr<IAtualizadorEsquema> a;
    return a;
}

}  // namespace

void DefineAtualizadorEsquema(std::shared_ptr<IAtualizadorEsquema> atualizador) { Instalado() = std::move(atualizador); }

IAtualizadorEsquema &AtualizadorEsquema()
{
    if (!Instalado())
        throw Exception(QStringLiteral("schema updater not built"));
    return *Instalado();
}
