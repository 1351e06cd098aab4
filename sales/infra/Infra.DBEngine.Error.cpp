/*
 * Carries a database failure through the program as an exception that owns a list of error items.
 * FromFbError turns an error of the Firebird layer into this form, and ErrorCode and Kind then
 * summarise the items for callers. The items are raw pointers, so copying, assigning and
 * duplicating clone them, while Append, Remove and Merge move ownership without copying.
 */
#include "Infra.DBEngine.Error.h"

#include "Fb.Error.h"
#include <algorithm>

TDBEngineError::TDBEngineError(int ALevel, int AErrorCode, const QString &AMessage, const QString &AObjName,
                               TDBEngineCommandExceptionKind AKind, int ACmdOffset, int ARowIndex)
    : FMessage(AMessage), FErrorCode(AErrorCode), FLevel(ALevel), FObjName(AObjName), FKind(AKind),
      FCommandTextOffset(ACmdOffset), FRowIndex(ARowIndex)
{
}

void TDBEngineError::Assign(const TDBEngineError &ASource)
{
    FLevel = ASource.FLevel;
    FErrorCode = ASource.FErrorCode;
    FMessage = ASource.FMessage;
    FObjName = ASource.FObjName;
    FKind = ASource.FKind;
    FCommandTextOffset = ASource.FCommandTextOffset;
    FRowIndex = ASource.FRowIndex;
}

EDBEngineException::EDBEngineException() : EDatabaseError(QString()) {}

EDBEngineException::EDBEngineException(int ACode, const QString &AMessage) : EDatabaseError(AMessage), FCode(ACode) {}

EDBEngineException::EDBEngineException(const EDBEngineException &o)
    : EDatabaseError(o.Message()), FCode(o.FCode), FObjName(o.FObjName), FParams(o.FParams), FSQL(o.FSQL),
      FSystemCode(o.FSystemCode)
{
    for (const TDBEngineError *item : o.FItems) {
        // Asks the source for the new item, because a virtual call on the object under
        // construction would not reach a derived class's NewItem.
        auto *copy = o.NewItem();
        copy->Assign(*item);
        FItems.push_back(copy);
    }
}

EDBEngineException &EDBEngineException::operator=(const EDBEngineException &o)
{
    // Without this test, self-assignment would delete the items in Clear before they could be
    // copied.
    if (this != &o) {
        Clear();
        SetMessage(o.Message());
        FCode = o.FCode;
        FObjName = o.FObjName;
        FParams = o.FParams;
        FSQL = o.FSQL;
        FSystemCode = o.FSystemCode;
        for (const TDBEngineError *item : o.FItems) {
            auto *copy = NewItem();
            copy->Assign(*item);
            FItems.push_back(copy);
        }
    }
    return *this;
}

EDBEngineException::~EDBEngineException() { Clear(); }

namespace {

// Kinds the framework has no separate value for end as Other.
TDBEngineCommandExceptionKind KindOf(Fb::TFbErrorKind k)
{
    using K = TDBEngineCommandExceptionKind;
    switch (k) {
    case Fb::TFbErrorKind::UniqueKey: return K::UKViolated;
    case Fb::TFbErrorKind::ForeignKey: return K::FKViolated;
    case Fb::TFbErrorKind::RecordLocked: return K::RecordLocked;
    case Fb::TFbErrorKind::ObjectMissing: return K::ObjNotExists;
    case Fb::TFbErrorKind::BadLogin: return K::UserPwdInvalid;
    case Fb::TFbErrorKind::ServerGone: return K::ServerGone;
    case Fb::TFbErrorKind::Cancelled: return K::CmdAborted;
    case Fb::TFbErrorKind::TooManyRows: return K::TooManyRows;
    case Fb::TFbErrorKind::Other: break;
    }
    return K::Other;
}

}  // namespace

EDBEngineException EDBEngineException::FromFbError(const Fb::EFbError &AError)
{
    const int code = static_cast<int>(AError.ErrorCode());
    EDBEngineException e(code, AError.Message());
    e.SetObjName(AError.ObjName());
    e.SetSQL(AError.SQL());
    e.SetCode(code);
    e.SetSystemCode(AError.SystemCode());
    // The kind belongs to the error as a whole, so each item made below from the error's own items
    // gets the same one.
    const TDBEngineCommandExceptionKind kind = KindOf(AError.Kind());
    for (const Fb::TFbErrorItem &item : AError.Items())
        e.AppendError(0, static_cast<int>(item.Code), item.Message, item.ObjName, kind, -1, AError.RowIndex());
    // A failure the database never saw (a value that cannot be converted) has no items of its own:
    // one item keeps its row and parameter.
    if (AError.Items().empty()) {
        // With a parameter name the kind becomes InvalidParams, whatever the error's own kind, and
        // the name also serves as object name if none was given. The item's code is 0, so
        // ErrorCode() returns 0 here while Code() keeps the overall code.
        const bool param = !AError.ParamName().isEmpty();
        if (param && e.ObjName().isEmpty()) e.SetObjName(AError.ParamName());
        e.AppendError(0, 0, AError.Message(), AError.ParamName(), param ? TDBEngineCommandExceptionKind::InvalidParams : kind,
                      -1, AError.RowIndex());
    }
    return e;
}

int EDBEngineException::ErrorCode() const
{
    // Items with code 0 are passed over: codes 0, 0, 42 give 42. This can differ from Code(),
    // which is stored separately.
    for (const TDBEngineError *item : FItems)
        if (item->ErrorCode() != 0) return item->ErrorCode();
    return 0;
}

TDBEngineCommandExceptionKind EDBEngineException::Kind() const
{
    for (const TDBEngineError *item : FItems)
        if (item->Kind() != TDBEngineCommandExceptionKind::Other) return item->Kind();
    return TDBEngineCommandExceptionKind::Other;
}

TDBEngineError *EDBEngineException::AppendError(int ALevel, int AErrorCode, const QString &AMessage,
                                                const QString &AObjName, TDBEngineCommandExceptionKind AKind,
                                                int ACmdOffset, int ARowIndex)
{
    // Made through NewItem so that a derived exception gets its own item type; the returned
    // pointer stays owned by this exception.
    TDBEngineError *item = NewItem();
    item->Assign(TDBEngineError(ALevel, AErrorCode, AMessage, AObjName, AKind, ACmdOffset, ARowIndex));
    FItems.push_back(item);
    return item;
}

// The item must come from new and belong to no other exception, since Clear deletes it.
void EDBEngineException::Append(TDBEngineError *AItem) { FItems.push_back(AItem); }

void EDBEngineException::Remove(TDBEngineError *AItem)
{
    // Compares pointers, not contents; an item that is not in the list leaves it unchanged.
    auto it = std::find(FItems.begin(), FItems.end(), AItem);
    if (it != FItems.end()) FItems.erase(it);
}

void EDBEngineException::Clear()
{
    for (TDBEngineError *item : FItems) delete item;
    FItems.clear();
}

void EDBEngineException::Merge(EDBEngineException &AValue, int AIndex)
{
    // Merging with itself would insert a vector's own range into it and then clear the list.
    if (&AValue == this) return;
    // An index outside the list is pulled to its nearest end: with 3 items, 10 inserts after the
    // last and -1 before the first.
    const auto pos = FItems.begin() + std::clamp<qsizetype>(AIndex, 0, qsizetype(FItems.size()));
    FItems.insert(pos, AValue.FItems.begin(), AValue.FItems.end());
    // Empties the source without deleting, because the items now belong to this exception.
    AValue.FItems.clear();
}

// An index outside the list throws std::out_of_range; a negative one becomes a huge size_t and
// fails the same way.
TDBEngineError &EDBEngineException::GetErrors(int AIndex) const { return *FItems.at(size_t(AIndex)); }

void EDBEngineException::Duplicate(std::unique_ptr<EDBEngineException> &AValue) const
{
    // An existing target object is kept and overwritten, so its own class, through NewItem,
    // decides the type of the copied items.
    if (!AValue) AValue = std::make_unique<EDBEngineException>();
    AValue->SetMessage(Message());
    AValue->FCode = FCode;
    AValue->FObjName = FObjName;
    AValue->FParams = FParams;
    AValue->FSQL = FSQL;
    AValue->FSystemCode = FSystemCode;
    AValue->Clear();
    for (const TDBEngineError *item : FItems) {
        TDBEngineError *copy = AValue->NewItem();
        copy->Assign(*item);
        AValue->FItems.push_back(copy);
    }
}
