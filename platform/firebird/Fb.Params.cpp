/*
 * Keeps parameters in the order they were added, each with a vector of row values that never gets
 * empty, so row 0 can be read at once. The collection hands its array size down to its parameters,
 * both when the size changes and when a parameter is added later.
 */
#include "Fb.Params.h"

#include "Rtl.Exception.h"

namespace Fb {

const TFbValue &TFbParam::Value(int row) const
{
    if (row < 0 || row >= static_cast<int>(FValues.size()))
        throw ERangeError(QStringLiteral("Parameter [%1]: row %2 out of range").arg(FName).arg(row));
    return FValues[row];
}

void TFbParam::SetValue(const TFbValue &v, int row)
{
    if (row < 0 || row >= static_cast<int>(FValues.size()))
        throw ERangeError(QStringLiteral("Parameter [%1]: row %2 out of range").arg(FName).arg(row));
    FValues[row] = v;
    if (!v.IsNull()) FDataType = v.Kind();
}

void TFbParam::SetValue(TFbValue &&v, int row)
{
    if (row < 0 || row >= static_cast<int>(FValues.size()))
        throw ERangeError(QStringLiteral("Parameter [%1]: row %2 out of range").arg(FName).arg(row));
    // The kind is read before v is moved from.
    if (!v.IsNull()) FDataType = v.Kind();
    FValues[row] = std::move(v);
}

// Growing adds NULL rows; shrinking from 5 to 2 drops rows 2 to 4.
void TFbParam::SetArraySize(int n) { FValues.resize(n < 1 ? 1 : n); }

TFbParams::TFbParams(const TFbParams &o) : FArraySize(o.FArraySize)
{
    FItems.reserve(o.FItems.size());
    for (const auto &p : o.FItems) FItems.push_back(std::make_unique<TFbParam>(*p));
}

TFbParams &TFbParams::operator=(const TFbParams &o)
{
    if (this != &o) {
        // The copy is complete before anything is replaced, so an exception while copying leaves
        // this collection as it was.
        TFbParams copy(o);
        *this = std::move(copy);
    }
    return *this;
}

TFbParam &TFbParams::Add(const QString &name)
{
    FItems.push_back(std::make_unique<TFbParam>(name));
    if (FArraySize > 0) FItems.back()->SetArraySize(FArraySize);
    // Each parameter has its own heap object, so this reference outlives further Add calls, but
    // not Clear or an assignment to the collection.
    return *FItems.back();
}

TFbParam *TFbParams::FindParam(const QString &name)
{
    for (auto &p : FItems)
        if (p->Name().compare(name, Qt::CaseInsensitive) == 0) return p.get();
    return nullptr;
}

const TFbParam *TFbParams::FindParam(const QString &name) const
{
    return const_cast<TFbParams *>(this)->FindParam(name);
}

TFbParam &TFbParams::ParamByName(const QString &name)
{
    if (TFbParam *p = FindParam(name)) return *p;
    throw Exception(QStringLiteral("Parameter [%1] not found").arg(name));
}

void TFbParams::SetArraySize(int n)
{
    FArraySize = n < 0 ? 0 : n;
    for (auto &p : FItems) p->SetArraySize(FArraySize);
}

}  // namespace Fb
