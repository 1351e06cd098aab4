// The data set's life cycle: the row store its clones share, opening and closing, the cursor,
// editing and posting, clones and observers. Values live in Ds.Field.cpp, views in Ds.View.cpp,
// indexes and searches in Ds.Search.cpp, the change log in Ds.ChangeLog.cpp, the order of values in
// Ds.Collation.cpp.
#include "Ds.Convert.h"
#include "Ds.DataSet.h"
#include "Ds.Record.h"
#include <algorithm>
#include <utility>

int TDataStore::IndexOf(const TDataRow *row) const
{
    for (size_t i = 0; i < Rows.size(); ++i)
        if (Rows[i].get() == row)
            return static_cast<int>(i);
    return -1;
}

// Scans every row, including those marked Dead that still hold a place in Rows, so a caller that
// needs a live row must check the flag itself.
TDataRow *TDataStore::FindById(uint64_t id) const
{
    for (const auto &r : Rows)
        if (r->Id == id)
            return r.get();
    return nullptr;
}

// Empties the row's values at once but leaves the object in Rows, so a pointer still held by a
// stale view stays valid until the compaction below.
void TDataStore::Free(TDataRow *row)
{
    ++Version;
    row->Dead = true;
    row->Data = TRecordData();
    row->Old = TRecordData();
    // The places themselves go in one pass once enough have gathered, not one shift per row.
    if (++DeadRows > 1024 && DeadRows * 2 > Rows.size()) {
        // Compaction needs more than 1024 dead rows that also make up over half of Rows: with 3000
        // places it runs at the 1501st. Views drop their dead pointers before Rows destroys the
        // objects.
        for (TDataSet *c : Cursors) {
            std::erase_if(c->FView, [](const TDataRow *r) { return r->Dead; });
            c->FCur = std::min(c->FCur, static_cast<int>(c->FView.size()) - 1);
        }
        std::erase_if(Rows, [](const std::unique_ptr<TDataRow> &r) { return r->Dead; });
        DeadRows = 0;
    }
}

// Announces a bulk change to every cursor but `except`. The view is marked dirty before the event
// goes out, so an observer that reads during the call gets a rebuilt view instead of the old one.
void TDataStore::Touch(TDataSet *except)
{
    ++Version;
    for (TDataSet *c : Cursors)
        if (c != except) {
            c->MarkViewDirty();
            c->Notify(TDataEvent::deRowsChanged, -1);
        }
}

void TDataStore::Purge(bool deletedToo)
{
    ++Version;
    // Dead rows always go; rows whose deletion is still in the change log go only with deletedToo.
    auto gone = [deletedToo](const TDataRow *r) { return r->Dead || (deletedToo && r->Status == TUpdateStatus::usDeleted); };
    // Views, stale ones included, lose the rows first, so that none keeps a pointer to a freed row.
    std::vector<std::pair<TDataSet *, uint64_t>> keep;
    for (TDataSet *c : Cursors) {
        // The position is remembered as an id because the row itself may be freed below. In a
        // dirty view the row to return to was already saved in FDirtyKeepId, so that id is used
        // instead of the one under FCur.
        const uint64_t id = c->FViewDirty ? c->FDirtyKeepId : c->CurrentId();
        keep.emplace_back(c, id);
        std::erase_if(c->FView, gone);
        c->FViewWhole = false;  // values may have gone back to older ones: sort anew
        c->FCur = std::min(c->FCur, static_cast<int>(c->FView.size()) - 1);
    }
    std::erase_if(Rows, [&](const std::unique_ptr<TDataRow> &r) { return gone(r.get()); });
    DeadRows = 0;
    // Rebuilding waits until every view has been trimmed and the rows are gone; a failure in one
    // cursor does not stop the others from being rebuilt and told.
    for (auto &[c, id] : keep) {
        try {
            c->RebuildView(id);
        } catch (...) {
            // The cursor keeps its (valid) old view and tries again on its next read.
            c->FViewDirty = true;
            c->FDirtyKeepId = id;
        }
        c->Notify(TDataEvent::deDataSetChange, -1);
    }
}

// ---------------------------------------------------------------------------------------------
// TDataSet: structure and life cycle

TDataSet::TDataSet() = default;

// Observers are called directly, not through Notify, so deDestroying arrives even while controls
// are disabled. The loop runs over a copy because an observer may remove itself during the call.
// Detach comes last, so the rows still exist while observers run.
TDataSet::~TDataSet()
{
    FDisableCount = 0;
    const auto copy = FObservers;
    for (const auto &p : copy)
        p.second(TDataEvent::deDestroying, -1, -1);
    Detach();
}

std::vector<TFieldDef> &TDataSet::FieldDefs()
{
    if (FActive)
        throw EDatabaseError(QStringLiteral("Cannot change the field definitions of an open dataset"));
    return FFieldDefs;
}

TDataSet &TDataSet::AddFieldDef(const QString &name, TFieldType type, int size, bool required)
{
    if (FActive)
        throw EDatabaseError(QStringLiteral("Cannot perform this operation on an open dataset"));
    // An FMTBcd is held as a 64-bit integer scaled by 10^Size. At 18 decimals that leaves room for
    // values up to about 9.22; a 19th decimal would not even leave room for 1.
    if (type == TFieldType::ftFMTBcd && (size < 0 || size > 18))
        throw EDatabaseError(QStringLiteral("Field '%1': an FMTBcd keeps 0 to 18 decimals, not %2").arg(name).arg(size));
    TFieldDef d;
    d.Name = name;
    d.DataType = type;
    d.Size = size;
    if (type == TFieldType::ftFMTBcd)
        d.Precision = 18;
    d.Required = required;
    FFieldDefs.push_back(d);
    return *this;
}

// The store lists its cursors by raw pointer, so a cursor must leave the old store before it joins
// another. FOrder is emptied because its pointers belong to the previous store's rows.
void TDataSet::Attach(std::shared_ptr<TDataStore> store)
{
    Detach();
    FStore = std::move(store);
    FStore->Cursors.push_back(this);
    FOrder = {};
    FOrderVersion = 0;
    FViewWhole = false;
}

// Releasing the last reference destroys the store with its rows, which is why the view is emptied
// and the position reset here. A second call does nothing.
void TDataSet::Detach()
{
    if (!FStore)
        return;
    std::erase(FStore->Cursors, this);
    FStore.reset();
    FView.clear();
    FCur = -1;
}

void TDataSet::BuildFields()
{
    // A field that survives a reopen (same name and kind) stays the same object, so references
    // that callers hold remain valid and its presentation settings and flags are kept.
    std::vector<std::unique_ptr<TField>> old = std::move(FFields);
    // A moved-from vector is only guaranteed to be valid, not empty.
    FFields.clear();
    for (size_t i = 0; i < FFieldDefs.size(); ++i) {
        std::unique_ptr<TField> f;
        // Entries already taken over are null, hence the test of o before its name is read.
        // Whatever remains in old is destroyed on return, so references to a field whose name or
        // type changed end with it.
        for (auto &o : old)
            if (o && o->FDef.Name.compare(FFieldDefs[i].Name, Qt::CaseInsensitive) == 0 && o->FDef.DataType == FFieldDefs[i].DataType) {
                f = std::move(o);
                const bool readOnly = f->FDef.ReadOnly, required = f->FDef.Required;
                f->FIndex = static_cast<int>(i);
                f->FDef = FFieldDefs[i];
                // ReadOnly and Required add up: a flag set either on the old field or in the new
                // definition stays set. Clearing it in the definition alone does not clear it on a
                // field that survives.
                f->FDef.ReadOnly = f->FDef.ReadOnly || readOnly;
                f->FDef.Required = f->FDef.Required || required;
                break;
            }
        if (!f) {
            f = std::unique_ptr<TField>(new TField(this, static_cast<int>(i), FFieldDefs[i]));
            // Only a new field takes its provider flags from the definition; a surviving one keeps
            // those it had.
            f->FProviderFlags = TProviderFlags::fromInt(FFieldDefs[i].ProviderFlags);
        }
        FFields.push_back(std::move(f));
    }
}

// Goes through LoadRows with a writer callback that adds nothing, so an empty data set gets the
// same checks, setup and events as a loaded one.
void TDataSet::CreateDataSet()
{
    LoadRows([](TRowWriter &) {});
}

// Closes first, then builds a fresh store, fills it and only then becomes active. The layout must
// exist before the writer does, and the fields before ResolveIndex. Observers hear of the opening
// first, then AfterOpen runs, and a scroll follows only if there is a row.
void TDataSet::LoadRows(const std::function<void(TRowWriter &)> &fill)
{
    if (FActive)
        Close();
    if (FFieldDefs.empty())
        throw EDatabaseError(QStringLiteral("Field definitions are missing"));
    // Names are compared without case because FindField looks them up that way and stops at the
    // first match; a second field with the same name could never be reached by name.
    for (size_t i = 0; i < FFieldDefs.size(); ++i)
        for (size_t j = i + 1; j < FFieldDefs.size(); ++j)
            if (FFieldDefs[i].Name.compare(FFieldDefs[j].Name, Qt::CaseInsensitive) == 0)
                throw EDatabaseError(QStringLiteral("Duplicate field name '%1'").arg(FFieldDefs[j].Name));
    auto store = std::make_shared<TDataStore>();
    store->LogChanges = FLogChanges;
    store->Defs = FFieldDefs;
    store->Layout.Build(FFieldDefs);
    // The all-null record serves twice: it is what fields read when no row is current, and the
    // starting copy for Append and Insert.
    store->Empty.Init(store->Layout);
    Attach(store);
    BuildFields();
    FTextFilter = nullptr;  // compiled against the previous fields
    FSort = ResolveIndex();
    // Called only for its exception: a name that matches no field stops the opening here.
    if (!FAutoIncField.isEmpty())
        FieldByName(FAutoIncField);
    // FActive is still false during the fill, so Close would return without doing anything; Detach
    // drops the half-filled store instead. The later failure in RebuildView happens once the set
    // is active and therefore goes through Close, with its events.
    try {
        TRowWriter w(*this);
        fill(w);
    } catch (...) {
        Detach();
        throw;
    }
    FActive = true;
    FState = TDataSetState::dsBrowse;
    try {
        RebuildView(nullptr);
    } catch (...) {
        Close();
        throw;
    }
    FCur = FView.empty() ? -1 : 0;
    FBof = true;
    FEof = FView.empty();
    Notify(TDataEvent::deDataSetChange, -1);
    if (FAfterOpen)
        FAfterOpen(*this);
    if (!FView.empty())
        DoAfterScroll();
}

void TDataSet::AppendRows(const std::function<void(TRowWriter &)> &fill)
{
    CheckBrowse();
    // Touch runs from a destructor so that rows posted before an exception in fill still reach
    // every cursor, this one included. Being declared before the writer, it is destroyed after it.
    struct TTouch {
        TDataStore &S;
        ~TTouch() { S.Touch(nullptr); }
    } touch{*FStore};
    TRowWriter w(*this);
    fill(w);
}

// Throws away a pending edit without Cancel's events. The rows are released before observers are
// told, so they find the set closed. FFields stays, which lets BuildFields reuse the objects at
// the next opening.
void TDataSet::Close()
{
    if (!FActive)
        return;
    FEditBuffer.reset();
    FState = TDataSetState::dsInactive;
    FActive = false;
    Detach();
    FBof = FEof = true;
    Notify(TDataEvent::deDataSetChange, -1);
    if (FAfterClose)
        FAfterClose(*this);
}

void TDataSet::EmptyDataSet()
{
    CheckActive();
    if (FState != TDataSetState::dsBrowse)
        Cancel();
    // Marking rows Dead bypasses the log: Purge removes them whatever their status, leaving no
    // deletions to apply. Clones lose them too, since the store is shared.
    for (auto &r : FStore->Rows)
        r->Dead = true;
    FStore->Purge(true);
    FBof = FEof = true;
}

TField &TDataSet::Fields(int i) const
{
    if (i < 0 || i >= FieldCount())
        throw EDatabaseError(QStringLiteral("List index out of bounds (%1)").arg(i));
    return *FFields[i];
}

TField *TDataSet::FindField(const QString &name) const
{
    for (const auto &f : FFields)
        if (f->FieldName().compare(name, Qt::CaseInsensitive) == 0)
            return f.get();
    return nullptr;
}

TField &TDataSet::FieldByName(const QString &name) const
{
    TField *f = FindField(name);
    if (!f)
        throw EDatabaseError(Ds::FieldMsg("Field '%1' not found", name));
    return *f;
}

QStringList TDataSet::FieldNames() const
{
    QStringList r;
    for (const auto &f : FFields)
        r << f->FieldName();
    return r;
}

void TDataSet::CheckActive() const
{
    if (!FActive)
        throw EDatabaseError(QStringLiteral("Cannot perform this operation on a closed dataset"));
}

// Settles a pending edit before the cursor moves or rows are appended: with at least one field set
// it is posted, otherwise dropped. Navigation can therefore throw whatever Post throws, for
// instance for a required field left null.
void TDataSet::CheckBrowse()
{
    CheckActive();
    if (FState == TDataSetState::dsEdit || FState == TDataSetState::dsInsert) {
        bool modified = false;
        for (bool m : FModifiedFields)
            modified = modified || m;
        if (modified)
            Post();
        else
            Cancel();
    }
}

// The order of the sources matters. A TRowScope row wins even over the edit buffer, so a grid
// reading through a scope sees the stored values of the row it asked for. Then come the edit
// buffer, the row under the cursor and, in an empty view, the all-null record.
const TRecordData &TDataSet::ReadData() const
{
    if (FDisplayRow)
        return FDisplayRow->Data;
    if (!FActive || !FStore)
        throw EDatabaseError(QStringLiteral("Cannot perform this operation on a closed dataset"));
    if (FEditBuffer)
        return *FEditBuffer;
    EnsureView();
    if (FCur >= 0 && FCur < static_cast<int>(FView.size()))
        return FView[FCur]->Data;
    return FStore->Empty;
}

// Fields write only into the edit buffer; the shared row stays as it was until Post, so clones do
// not see a half-finished edit.
TRecordData &TDataSet::WriteData()
{
    if (!FEditBuffer)
        throw EDatabaseError(QStringLiteral("Dataset not in edit or insert mode"));
    return *FEditBuffer;
}

void TDataSet::SetFieldChanged(int field)
{
    if (field >= 0 && field < static_cast<int>(FModifiedFields.size()))
        FModifiedFields[field] = true;
    Notify(TDataEvent::deRecordChange, FCur);
}

// ---------------------------------------------------------------------------------------------
// Cursor

void TDataSet::DoAfterScroll()
{
    Notify(TDataEvent::deScroll, FCur);
    if (FAfterScroll)
        FAfterScroll(*this);
}

void TDataSet::First()
{
    CheckBrowse();
    EnsureView();
    FCur = FView.empty() ? -1 : 0;
    FBof = true;
    FEof = FView.empty();
    DoAfterScroll();
}

void TDataSet::Last()
{
    CheckBrowse();
    EnsureView();
    // An empty view gives -1, the same mark for no current row that First sets.
    FCur = static_cast<int>(FView.size()) - 1;
    FEof = true;
    FBof = FView.empty();
    DoAfterScroll();
}

void TDataSet::Next() { MoveBy(1); }
void TDataSet::Prior() { MoveBy(-1); }

// Returns how far the cursor really went, with the sign of the direction. When it could not go the
// whole way, Eof or Bof is set; Next on the last row moves 0 and sets Eof, which is what ends a
// loop that runs until Eof.
int TDataSet::MoveBy(int distance)
{
    CheckBrowse();
    EnsureView();
    const int n = static_cast<int>(FView.size());
    if (n == 0) {
        FBof = FEof = true;
        return 0;
    }
    int moved = 0;
    if (distance > 0) {
        FBof = false;
        // With 10 rows, FCur 7 and distance 5, the target is min(12, 9) = 9; moved is 2, less than
        // 5, so Eof is set. The sum is taken in 64 bits so that a huge distance cannot overflow.
        const int target = std::min<int64_t>(static_cast<int64_t>(FCur) + distance, n - 1);
        moved = target - FCur;
        FCur = target;
        if (moved < distance)
            FEof = true;
    } else if (distance < 0) {
        FEof = false;
        const int target = std::max<int64_t>(static_cast<int64_t>(FCur) + distance, 0);
        moved = target - FCur;
        FCur = target;
        if (moved > distance)
            FBof = true;
    }
    // A call that only sets Eof or Bof fires no scroll event.
    if (moved)
        DoAfterScroll();
    return moved;
}

int TDataSet::RecNo() const
{
    if (!FActive || FState == TDataSetState::dsInsert)
        return 0;
    EnsureView();
    return FCur + 1;
}

// A number outside 1..RecordCount, or the current one, is ignored without an error, but a pending
// edit has been posted or cancelled by then.
void TDataSet::SetRecNo(int recNo)
{
    CheckBrowse();
    EnsureView();
    const int n = static_cast<int>(FView.size());
    if (n == 0 || recNo < 1 || recNo > n || recNo - 1 == FCur)
        return;
    FCur = recNo - 1;
    FBof = FEof = false;
    DoAfterScroll();
}

int TDataSet::RecordCount() const
{
    if (!FActive)
        return 0;
    EnsureView();
    return static_cast<int>(FView.size());
}

// Gives the row's id, not its position, so the bookmark still finds the row after a new sort or
// after other rows come and go.
TDataSet::TBookmark TDataSet::GetBookmark() const
{
    if (!FActive)
        return 0;
    EnsureView();
    return FCur >= 0 && FCur < static_cast<int>(FView.size()) ? FView[FCur]->Id : 0;
}

// Looks only in this cursor's view: a row hidden by its filter counts as invalid here while a
// clone may still accept the same bookmark.
bool TDataSet::BookmarkValid(TBookmark b) const
{
    if (!FActive || !b)
        return false;
    EnsureView();
    return PositionOfId(b) >= 0;
}

void TDataSet::GotoBookmark(TBookmark b)
{
    CheckBrowse();
    EnsureView();
    const int pos = b ? PositionOfId(b) : -1;
    if (pos < 0)
        throw EDatabaseError(QStringLiteral("Record not found"));
    FCur = pos;
    FBof = FEof = false;
    DoAfterScroll();
}

TUpdateStatus TDataSet::UpdateStatus() const
{
    if (!FActive)
        return TUpdateStatus::usUnmodified;
    if (FState == TDataSetState::dsInsert)
        return TUpdateStatus::usInserted;
    EnsureView();
    return FCur >= 0 ? FView[FCur]->Status : TUpdateStatus::usUnmodified;
}

// ---------------------------------------------------------------------------------------------
// Editing

void TDataSet::Edit()
{
    CheckActive();
    if (FState == TDataSetState::dsEdit || FState == TDataSetState::dsInsert)
        return;
    EnsureView();
    // With no row to edit, the call starts a new one, so the state afterwards is dsInsert, not
    // dsEdit.
    if (FView.empty()) {
        Append();
        return;
    }
    FEditBuffer = std::make_unique<TRecordData>(FView[FCur]->Data);
    FEditRowId = FView[FCur]->Id;
    FModifiedFields.assign(FieldCount(), false);
    FState = TDataSetState::dsEdit;
    Notify(TDataEvent::deStateChange, FCur);
}

void TDataSet::Append()
{
    CheckBrowse();
    FEditBuffer = std::make_unique<TRecordData>(FStore->Empty);
    FModifiedFields.assign(FieldCount(), false);
    // Zero means no neighbour, and Post then puts the row at the end of Rows. Insert stores the
    // current row's id here instead, which is also 0 when the view is empty.
    FInsertBeforeId = 0;
    FState = TDataSetState::dsInsert;
    Notify(TDataEvent::deStateChange, FCur);
}

void TDataSet::Insert()
{
    CheckBrowse();
    EnsureView();
    FEditBuffer = std::make_unique<TRecordData>(FStore->Empty);
    FModifiedFields.assign(FieldCount(), false);
    FInsertBeforeId = CurrentId();
    FState = TDataSetState::dsInsert;
    Notify(TDataEvent::deStateChange, FCur);
}

// Checks, writes the buffer into the store, then places the row in every cursor. An exception from
// BeforePost, a required field or a deleted row comes before the buffer is released, so the edit
// stays open and can be corrected or cancelled.
void TDataSet::Post()
{
    CheckActive();
    if (FState != TDataSetState::dsEdit && FState != TDataSetState::dsInsert)
        return;
    // Runs before the required check, so the handler can still fill in missing values.
    if (FBeforePost)
        FBeforePost(*this);
    // The auto-increment field may stay null even if it is required.
    for (const auto &f : FFields)
        if (f->Required() && FEditBuffer->IsNull(f->Index()) && f->FieldName().compare(FAutoIncField, Qt::CaseInsensitive) != 0)
            throw EDatabaseError(Ds::FieldMsg("Field '%1' must have a value", f->FieldName()));
    EnsureView();
    TDataStore &s = *FStore;
    TDataRow *row;
    bool changed = true;
    // Where each cursor holds the row before the post (-1: nowhere), found while its values still
    // match the order it was placed by.
    std::vector<std::pair<TDataSet *, int>> places;
    places.reserve(s.Cursors.size());
    if (FState == TDataSetState::dsInsert) {
        for (TDataSet *c : s.Cursors)
            places.emplace_back(c, -1);
        auto fresh = std::make_unique<TDataRow>();
        row = fresh.get();
        row->Data = *FEditBuffer;
        row->Id = s.NewId();
        if (s.LogChanges) {
            row->Status = TUpdateStatus::usInserted;
            row->ChangeSeq = ++s.Seq;
        }
        // The neighbour is looked up again by id because a clone may have removed it since Insert;
        // the new row then goes to the end.
        const TDataRow *before = FInsertBeforeId ? s.FindById(FInsertBeforeId) : nullptr;
        const int at = before ? s.IndexOf(before) : -1;
        if (at >= 0)
            s.Rows.insert(s.Rows.begin() + at, std::move(fresh));
        else
            s.Rows.push_back(std::move(fresh));
    } else {
        // The edit belongs to its row, not to a position: a clone may have moved or deleted it.
        row = FCur >= 0 && FCur < static_cast<int>(FView.size()) && FView[FCur]->Id == FEditRowId ? FView[FCur] : s.FindById(FEditRowId);
        if (!row || row->Dead || row->Unlisted || row->Status == TUpdateStatus::usDeleted)
            throw EDatabaseError(QStringLiteral("The record being edited was deleted; the changes cannot be posted"));
        bool modified = false;
        for (bool m : FModifiedFields)
            modified = modified || m;
        // Setting a field to the value it already had changes nothing: no log entry, no new
        // version and no placing in other cursors.
        changed = modified && !(row->Data == *FEditBuffer);
        if (changed) {
            for (TDataSet *c : s.Cursors)
                places.emplace_back(c, c == this && FCur >= 0 && FView[FCur] == row ? FCur : c->PlaceInView(row));
            // Old is saved only at the first change. A value loaded as 5 and posted as 7, then as
            // 9, keeps 5 in Old and its first ChangeSeq, and an inserted row stays usInserted.
            if (s.LogChanges && row->Status == TUpdateStatus::usUnmodified) {
                row->Old = row->Data;
                row->Status = TUpdateStatus::usModified;
                row->ChangeSeq = ++s.Seq;
            }
            row->Data = *FEditBuffer;
            ++s.Version;
        }
    }
    FEditBuffer.reset();
    FInsertBeforeId = 0;
    FState = TDataSetState::dsBrowse;
    // Every cursor places the row where its order and filter want it, and tells its grids so.
    int at = -1;
    if (changed) {
        for (const auto &[c, old] : places)
            if (c == this)
                at = PlaceRow(row, old);
        for (const auto &[c, old] : places)
            if (c != this)
                c->PlaceRow(row, old);
    } else {
        at = FCur >= 0 && FCur < static_cast<int>(FView.size()) && FView[FCur] == row ? FCur : PositionOf(row);
    }
    // When the row is not in this view, for instance because the filter rejects it, at is -1 and
    // FCur stays where it is.
    if (at >= 0)
        FCur = at;
    FBof = FEof = false;
    if (FView.empty())
        FBof = FEof = true;
    Notify(TDataEvent::deStateChange, FCur);
    Notify(TDataEvent::deScroll, FCur);
    if (FAfterPost)
        FAfterPost(*this);
}

// Needs no undo in the store, since the discarded buffer was the only place holding the new
// values. The state is back to browse before any observer or AfterCancel runs.
void TDataSet::Cancel()
{
    if (FState != TDataSetState::dsEdit && FState != TDataSetState::dsInsert)
        return;
    FEditBuffer.reset();
    FInsertBeforeId = 0;
    FState = TDataSetState::dsBrowse;
    Notify(TDataEvent::deStateChange, FCur);
    Notify(TDataEvent::deRecordChange, FCur);
    if (FAfterCancel)
        FAfterCancel(*this);
}

void TDataSet::Delete()
{
    CheckActive();
    if (FState == TDataSetState::dsInsert) {
        Cancel();
        return;
    }
    if (FState == TDataSetState::dsEdit)
        Cancel();
    EnsureView();
    if (FView.empty())
        throw EDatabaseError(QStringLiteral("Cannot perform this operation on an empty dataset"));
    TDataStore &s = *FStore;
    TDataRow *row = FView[FCur];
    // A row no log needs is freed at once; one with a logged change keeps it, out of sight.
    bool free = false;
    // An inserted row that leaves before being applied needs no trace in the log, so it is freed
    // as if it had never been added.
    if (s.LogChanges && row->Status == TUpdateStatus::usInserted) {
        free = true;
    } else if (!s.LogChanges) {
        // With logging off, a row that still carries an earlier logged change is only hidden
        // through Unlisted, so that its entry survives.
        free = row->Status == TUpdateStatus::usUnmodified;
        row->Unlisted = !free;
    } else {
        // A modified row already holds its loaded values in Old; copying Data again would
        // overwrite them with the edited ones.
        if (row->Status == TUpdateStatus::usUnmodified)
            row->Old = row->Data;
        row->Status = TUpdateStatus::usDeleted;
        row->ChangeSeq = ++s.Seq;
    }
    ++s.Version;
    const int pos = FCur;
    FView.erase(FView.begin() + FCur);
    const int n = static_cast<int>(FView.size());
    // The next row slides into the deleted one's position. Only deleting the last row steps back:
    // with 5 rows and FCur 4, 4 remain and FCur becomes 3; with none left it becomes -1.
    if (FCur >= n)
        FCur = n - 1;
    FBof = n == 0 || FCur == 0;
    FEof = n == 0;
    Notify(TDataEvent::deRowRemoved, pos);
    // Other cursors let the row go as well, each telling its grids.
    for (TDataSet *c : std::vector<TDataSet *>(s.Cursors))
        if (c != this)
            c->DropRow(row);
    // Comes after every cursor has dropped the row, because Free empties its values and may
    // destroy rows in a compaction.
    if (free)
        s.Free(row);
    if (FAfterDelete)
        FAfterDelete(*this);
    DoAfterScroll();
}

// Matches fields by position, not by name, and passes values as variants so that differing types
// convert. The source needs at least as many fields as this set, or Fields throws.
void TDataSet::AppendCopyOf(const TDataSet &source)
{
    source.CheckActive();
    Append();
    for (int i = 0; i < FieldCount(); ++i)
        Fields(i).SetAsVariant(source.Fields(i).AsVariant());
    Post();
}

// ---------------------------------------------------------------------------------------------
// Clones, observers

void TDataSet::CloneCursor(TDataSet &source, bool reset)
{
    source.CheckActive();
    // Without this test the Close below would shut the very data set that is to be cloned.
    if (&source == this)
        return;
    Close();
    // The source's view must be current before its row pointer is taken; that pointer is later
    // used to start the clone on the same row.
    source.EnsureView();
    const TDataRow *current = source.FCur >= 0 ? source.FView[source.FCur] : nullptr;
    FFieldDefs = source.FStore->Defs;
    Attach(source.FStore);
    BuildFields();
    for (int i = 0; i < FieldCount(); ++i) {
        // Provider flags and definitions are taken from the source's fields because callers may
        // have changed them there since the store was built.
        FFields[i]->FProviderFlags = source.FFields[i]->FProviderFlags;
        FFields[i]->FDef = source.FFields[i]->FDef;
    }
    if (reset) {
        FIndexFieldNames.clear();
        FIndexName.clear();
        FIndexDefs.clear();
        FFilterText.clear();
        FTextFilter = nullptr;
        FFiltered = false;
        FOnFilterRecord = nullptr;
    } else {
        FIndexFieldNames = source.FIndexFieldNames;
        FIndexName = source.FIndexName;
        FIndexDefs = source.FIndexDefs;
        FFilterText = source.FFilterText;
        // Cleared even when the filter text is copied: the compiled form belongs to the source's
        // fields, not to this set's.
        FTextFilter = nullptr;
        FFiltered = source.FFiltered;
        FOnFilterRecord = source.FOnFilterRecord;
    }
    FUpdateTableName = source.FUpdateTableName;
    FUpdateMode = source.FUpdateMode;
    FQuoteIdentifiers = source.FQuoteIdentifiers;
    FAutoIncField = source.FAutoIncField;
    FGeneratorName = source.FGeneratorName;
    FSort = ResolveIndex();
    FActive = true;
    FState = TDataSetState::dsBrowse;
    // The source's current row may be hidden by this cursor's own filter; the clone then starts on
    // its first row.
    RebuildView(current);
    if (FCur < 0 && !FView.empty())
        FCur = 0;
    FBof = FCur <= 0;
    FEof = FView.empty();
    Notify(TDataEvent::deDataSetChange, -1);
    if (FAfterOpen)
        FAfterOpen(*this);
}

// Calls nest, and only the one that brings the count to 0 refreshes; a surplus call is ignored. A
// single deDataSetChange stands for everything held back, so observers must reread it all.
void TDataSet::EnableControls()
{
    if (FDisableCount > 0 && --FDisableCount == 0 && FPendingRefresh) {
        FPendingRefresh = false;
        Notify(TDataEvent::deDataSetChange, -1);
    }
}

// Wraps the callback to drop the second argument, so a deRowMoved arrives without its target;
// AddRowObserver passes both.
int TDataSet::AddObserver(TObserver o)
{
    return AddRowObserver([o = std::move(o)](TDataEvent e, int arg, int) { o(e, arg); });
}

int TDataSet::AddRowObserver(TRowObserver o)
{
    const int id = FNextObserverId++;
    FObservers.emplace_back(id, std::move(o));
    return id;
}

void TDataSet::RemoveObserver(int id)
{
    std::erase_if(FObservers, [id](const auto &p) { return p.first == id; });
}

// While controls are disabled an event is not queued, only noted in FPendingRefresh. Otherwise the
// list is copied first, so observers may add or remove entries during the call; one removed
// meanwhile still gets this event.
void TDataSet::Notify(TDataEvent e, int arg, int arg2)
{
    if (FDisableCount > 0) {
        FPendingRefresh = true;
        return;
    }
    const auto copy = FObservers;
    for (const auto &p : copy)
        p.second(e, arg, arg2);
}

// A negative row, or one past the end of the view, changes nothing, and fields go on reading what
// they read before.
TDataSet::TRowScope::TRowScope(const TDataSet &ds, int row) : FDataSet(ds), FSaved(ds.FDisplayRow)
{
    if (row >= 0) {
        ds.EnsureView();
        if (row < static_cast<int>(ds.FView.size()))
            ds.FDisplayRow = ds.FView[row];
    }
}

// Restores the previous row, so scopes can nest as long as they end in reverse order. FDisplayRow
// is a plain pointer, so the row must not be freed while the scope lives.
TDataSet::TRowScope::~TRowScope() { FDataSet.FDisplayRow = FSaved; }
