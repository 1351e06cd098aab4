/*
 * Looks a column up by name; among equal names the first wins.
 */
#include "Fb.Result.h"

namespace Fb {

int TFbResult::IndexOf(const QString &name) const
{
    for (size_t i = 0; i < Columns.size(); ++i)
        if (Columns[i].Name.compare(name, Qt::CaseInsensitive) == 0) return static_cast<int>(i);
    return -1;
}

}  // namespace Fb
