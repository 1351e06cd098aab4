#include "Fb.Sinais.h"

#include <ibase.h>

namespace Fb {
namespace {

void (*avisar)() = nullptr;

int Confirmar(const int motivo, const int, void *)
{
    if (motivo != fb_shutrsn_signal) return 0;
    if (avisar) avisar();
    return 1;  // not now: the program closes its files and ends
}

}  // namespace

void RecusarParadaPorSinal(void (*aviso)())
{
    avisar = aviso;
    ISC_STATUS_ARRAY status{};
    fb_shutdown_callback(status, &Confirmar, fb_shut_confirmation, nullptr);
}

}  // namespace Fb
