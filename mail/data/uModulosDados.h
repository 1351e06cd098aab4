#pragma once
// The program's three data modules, made in the order the main block makes them and freed in the
// opposite order: dmBase, F_DM, dmLog.
#include "U_DM.h"
#include "u_DmLog.h"
#include <memory>

struct TModulosDados {
    TModulosDados();
    ~TModulosDados();
    std::unique_ptr<TdmBase> Base;
    std::unique_ptr<TF_DM> DM;
    std::unique_ptr<TdmLog> Log;
};
