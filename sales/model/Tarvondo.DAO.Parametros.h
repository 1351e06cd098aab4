#pragma once
// Parameter helpers shared by the repositories.
#include "Fb.Params.h"
#include "Infra.QueryEngine.h"
#include "Rtl.DateTime.h"

namespace Tarvondo::DAO {

inline Fb::TFbParam &P(IQueryEngine &q, const char *nome) { return q.Params().ParamByName(QString::fromLatin1(nome)); }

// A date-time that is not set goes as NULL.
inline void DataHoraOuNulo(Fb::TFbParam &p, TDateTime value)
{
    if (value > 0)
        p.SetAsDateTime(value);
    else
        p.Clear();
}

}  // namespace Tarvondo::DAO
