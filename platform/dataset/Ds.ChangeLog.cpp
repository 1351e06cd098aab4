// The change log: what was inserted, modified and deleted since loading, undoing and merging it,
// and applying it to the base table as generated SQL in the order the changes were made.
#include "Ds.DataSet.h"
#include "Ds.Record.h"
#include "Ds.UpdateSql.h"
#include <algorithm>

// Keeps no separate list of changes: each row of the store carries its own Status, its Old values
// and a ChangeSeq. CancelUpdates goes back to Old, MergeChangeLog accepts the current Data, and
// ApplyUpdates turns changed rows into commands through TUpdateSqlBuilder and runs them on an
// executor. All three reset the rows they settle to usUnmodified with an empty Old, then purge the
// store. Rows marked Dead no longer count as changes.
bool TDataSet::LogChanges() const { return FStore ? FStore->LogChanges : FLogChanges; }

// The dataset's own copy serves while there is no store; once there is one, the getter reads the
// store's flag, so both are written.
void TDataSet::SetLogChanges(bool v)
{
    FLogChanges = v;
    if (FStore)
        FStore->LogChanges = v;
}

// Counts changed rows, not edits: a row modified three times adds one.
int TDataSet::ChangeCount() const
{
    if (!FActive)
        return 0;
    int n = 0;
    for (const auto &r : FStore->Rows)
        if (!r->Dead && r->Status != TUpdateStatus::usUnmodified)
            ++n;
    return n;
}

void TDataSet::CancelUpdates()
{
    if (!FActive)
        return;
    Cancel();
    for (auto &r : FStore->Rows) {
        switch (r->Status) {
        case TUpdateStatus::usInserted: r->Dead = true; break;
        case TUpdateStatus::usModified:
        case TUpdateStatus::usDeleted:
            // Without valid Old values the row keeps its Data and is still reset to unmodified
            // below.
            if (r->Old.IsValid())
                r->Data = r->Old;
            break;
        case TUpdateStatus::usUnmodified: break;
        }
        if (r->Unlisted)
            r->Dead = true;  // its delete was never logged: only the logged change is undone
        if (!r->Dead) {
            r->Status = TUpdateStatus::usUnmodified;
            r->Old = TRecordData();
        }
    }
    FStore->Purge(false);
}

void TDataSet::MergeChangeLog()
{
    if (!FActive)
        return;
    for (auto &r : FStore->Rows) {
        if (r->Unlisted)
            r->Dead = true;
        // Deleted rows keep their status and are left to Purge, which gets true here and false on
        // the undo and apply paths.
        if (r->Status != TUpdateStatus::usDeleted) {
            r->Status = TUpdateStatus::usUnmodified;
            r->Old = TRecordData();
        }
    }
    FStore->Purge(true);
}

void TDataSet::SetAutoIncField(const QString &f)
{
    if (FActive)
        throw EDatabaseError(QStringLiteral("SetAutoIncField - Operation not allowed with active dataset."));
    FAutoIncField = f;
}

void TDataSet::SetGeneratorName(const QString &g)
{
    if (FActive)
        throw EDatabaseError(QStringLiteral("SetAutoIncGeneratorName - Operation not allowed with active dataset."));
    FGeneratorName = g;
}

// Runs nothing: no sequence value is drawn and no primary key looked up, so the commands can
// differ from those ApplyUpdates sends. Rows for which Build yields no command are left out.
std::vector<TUpdateCommand> TDataSet::PendingUpdateCommands() const
{
    CheckActive();
    std::vector<TDataRow *> rows;
    for (auto &r : FStore->Rows)
        if (!r->Dead && r->Status != TUpdateStatus::usUnmodified)
            rows.push_back(r.get());
    // Store order need not be change order: rows with ChangeSeq 7, 3, 5 go out as 3, 5, 7.
    std::stable_sort(rows.begin(), rows.end(), [](const TDataRow *a, const TDataRow *b) { return a->ChangeSeq < b->ChangeSeq; });
    std::vector<TUpdateCommand> r;
    TUpdateSqlBuilder b(*this);
    for (TDataRow *row : rows)
        if (auto c = b.Build(*row))
            r.push_back(std::move(*c));
    return r;
}

// Returns the number of errors, with their texts in FUpdateErrors. A negative maxErrors tolerates
// any number; 0 fails at the first error, 2 at the third. Within the limit, rows that failed stay
// pending while the others are settled.
int TDataSet::ApplyUpdates(IUpdateExecutor &executor, int maxErrors)
{
    CheckBrowse();
    FUpdateErrors.clear();
    std::vector<TDataRow *> rows;
    for (auto &r : FStore->Rows)
        if (!r->Dead && r->Status != TUpdateStatus::usUnmodified)
            rows.push_back(r.get());
    if (rows.empty())
        return 0;
    std::stable_sort(rows.begin(), rows.end(), [](const TDataRow *a, const TDataRow *b) { return a->ChangeSeq < b->ChangeSeq; });
    // Modes other than upWhereAll need key fields. If no field is flagged, the table's primary key
    // is asked for and matched by Origin, or by field name when Origin is empty. The flags stay
    // set, so a later call finds them and skips the lookup.
    if (FUpdateMode != TUpdateMode::upWhereAll) {
        bool anyKey = false;
        for (const auto &f : FFields)
            anyKey = anyKey || f->FProviderFlags.testFlag(TProviderFlag::pfInKey);
        if (!anyKey) {
            const TUpdateSqlBuilder builder(*this);
            const QStringList keys = executor.PrimaryKey(builder.Quote(builder.TableName()));
            for (const auto &f : FFields) {
                const QString column = f->Origin().isEmpty() ? f->FieldName() : f->Origin();
                if (keys.contains(column, Qt::CaseInsensitive))
                    f->FProviderFlags |= TProviderFlag::pfInKey;
            }
        }
    }
    TUpdateSqlBuilder b(*this);
    // Inside a caller's transaction nothing is committed or rolled back here; that stays with the
    // caller, even after a failure.
    const bool own = !executor.InTransaction();
    if (own)
        executor.StartTransaction();
    int errors = 0;
    std::vector<TDataRow *> applied;
    for (TDataRow *row : rows) {
        try {
            // Must precede Build, so that the command is built from a row that already has its key
            // value.
            if (row->Status == TUpdateStatus::usInserted)
                b.FillAutoInc(*row, executor);
            if (auto cmd = b.Build(*row)) {
                int64_t n;
                if (cmd->ReturningField.isEmpty()) {
                    n = executor.Execute(*cmd);
                } else {
                    QVariant returned;
                    n = executor.ExecuteReturning(*cmd, returned);
                    b.StoreReturned(*row, cmd->ReturningField, returned);
                }
                // Thrown inside the try, so an unmatched row counts against maxErrors like a
                // database error.
                if (n == 0)
                    throw EDatabaseError(QStringLiteral("Record not found or changed by another user"));
                // A key that is not unique after all: the change would reach other rows too.
                if (n > 1 && cmd->Kind != TUpdateKind::ukInsert)
                    throw EDatabaseError(QStringLiteral("The change reached %1 records instead of one").arg(n));
            }
            // A row that needed no command also counts as applied.
            applied.push_back(row);
        } catch (const std::exception &e) {
            ++errors;
            FUpdateErrors << QString::fromUtf8(e.what());
            if (maxErrors >= 0 && errors > maxErrors)
                break;
        }
    }
    const bool failed = maxErrors >= 0 && errors > maxErrors;
    if (own) {
        if (failed) {
            try {
                executor.Rollback();
            } catch (const std::exception &e) {
                FUpdateErrors << QString::fromUtf8(e.what());
            }
        } else {
            try {
                executor.Commit();
            } catch (const std::exception &e) {
                FUpdateErrors << QString::fromUtf8(e.what());
                try {
                    executor.Rollback();
                } catch (...) {
                }
                // Leaves before any row is settled, so every change is still pending for another
                // attempt.
                return errors + 1;
            }
        }
    }
    // Rows are settled only after the commit, when the transaction is owned here; on failure their
    // Status and Old stay as they were.
    if (!failed) {
        for (TDataRow *row : applied) {
            if (row->Status == TUpdateStatus::usDeleted || row->Unlisted)
                row->Dead = true;
            row->Status = TUpdateStatus::usUnmodified;
            row->Old = TRecordData();
        }
        FStore->Purge(false);
    } else {
        // Values drawn from the sequence stay in their rows; other cursors see them.
        FStore->Touch(nullptr);
    }
    return errors;
}
