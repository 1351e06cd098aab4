/*
 * Owns the data modules; the explicit resets fix their destruction order whatever the field order.
 */
#include "uModulosDados.h"

TModulosDados::TModulosDados()
    : Base(std::make_unique<TdmBase>()), DM(std::make_unique<TF_DM>()), Log(std::make_unique<TdmLog>())
{
}

TModulosDados::~TModulosDados()
{
    Log.reset();
    DM.reset();
    Base.reset();
}
