/*
 * Registers the newest log module for dmLog(), which gives null once that module is destroyed.
 */
#include "u_DmLog.h"

namespace {
TdmLog *GdmLog = nullptr;
}

TdmLog::TdmLog() : TdmBase(QStringLiteral("dmLog"))
{
    AdicionaConjunto(QStringLiteral("LOG"));
    AdicionaConjunto(QStringLiteral("CORREIO"));
    GdmLog = this;
}

TdmLog::~TdmLog()
{
    if (GdmLog == this)
        GdmLog = nullptr;
}

TdmLog *dmLog() { return GdmLog; }
