/*
 * Turns the item list of a database error into one kind and a few single answers: first code,
 * system code and object name. KindOfCode is the one table of codes. The constructor runs it over
 * the items to fix the kind, and ObjName runs it again to find the item that gave that kind.
 */
#include "Fb.Error.h"

namespace Fb {

bool IsReadOnlyViolation(const EFbError &e)
{
    // Tests the items one by one because KindOfCode puts this code under Other, so Kind() cannot
    // tell it apart.
    for (const TFbErrorItem &item : e.Items())
        if (item.Code == 335544361) return true;  // isc_read_only_trans
    return false;
}

TFbErrorKind KindOfCode(int64_t code)
{
    switch (code) {
    case 335544665: case 335544349: return TFbErrorKind::UniqueKey;
    case 335544466: return TFbErrorKind::ForeignKey;
    case 335544345: case 335544336: case 335544451: case 335544878: case 335544510:
        return TFbErrorKind::RecordLocked;
    // table, column, column of a table, sequence, function, DDL on a missing table, index
    case 335544580: case 335544578: case 335544581: case 335544463: case 335544586: case 336397206:
    case 336068656:
        return TFbErrorKind::ObjectMissing;
    case 335544652: return TFbErrorKind::TooManyRows;
    case 335544472: return TFbErrorKind::BadLogin;
    case 335544721: case 335544741: case 335544648: case 335544726: case 335544727:
    case 335544528: case 335544856:
        return TFbErrorKind::ServerGone;
    case 335544794: return TFbErrorKind::Cancelled;
    default: return TFbErrorKind::Other;
    }
}

EFbError::EFbError(QString message, std::vector<TFbErrorItem> items, int sqlCode)
    : Exception(std::move(message)), FItems(std::move(items)), FSqlCode(sqlCode)
{
    // The first item whose code has a kind decides: codes 0 and 335544665 give UniqueKey. The loop
    // reads FItems because the items argument has already been moved from.
    for (const TFbErrorItem &item : FItems) {
        const TFbErrorKind k = KindOfCode(item.Code);
        if (k != TFbErrorKind::Other) {
            FKind = k;
            break;
        }
    }
}

int64_t EFbError::ErrorCode() const
{
    for (const TFbErrorItem &item : FItems)
        if (item.Code != 0) return item.Code;
    return 0;
}

int EFbError::SystemCode() const
{
    for (const TFbErrorItem &item : FItems)
        if (item.SystemCode != 0) return item.SystemCode;
    return 0;
}

QString EFbError::ObjName() const
{
    // The name should come from the item that set the kind. With ForeignKey and the items (0, "A")
    // and (335544466, "B") this gives "B", while the fallback below would give "A".
    if (FKind != TFbErrorKind::Other)
        for (const TFbErrorItem &item : FItems)
            if (KindOfCode(item.Code) == FKind && !item.ObjName.isEmpty()) return item.ObjName;
    for (const TFbErrorItem &item : FItems)
        if (!item.ObjName.isEmpty()) return item.ObjName;
    return {};
}

}  // namespace Fb
