#pragma once
// The module of the log database: the query sets LOG and CORREIO.
#include "uDmBase.h"

class TdmLog : public TdmBase {
public:
    TdmLog();
    ~TdmLog() override;
};

TdmLog *dmLog();
