// Views: which rows a cursor shows and in what order, kept up to date row by row as rows are
// posted and deleted, rebuilt aside and swapped in when the index or the filter changes.
#include "Ds.Collation.h"
#include "Ds.Convert.h"
#include "Ds.DataSet.h"
#include "Ds.Filter.h"
#include "Ds.Record.h"
#include <algorithm>
#include <utility>

void TDataSet::MarkViewDirty()
{
    if (!FActive)
        return;
    if (!FViewDirty) {
        FDirtyKeepId = CurrentId();
        FViewDirty = true;
    }
}

uint64_t TDataSet::CurrentId() const
{
    return FCur >= 0 && FCur < static_cast<int>(FView.size()) ? FView[FCur]->Id : 0;
}

void TDataSet::EnsureView() const
{
    // A rebuild that fails (a filter event that throws) leaves the old view and the mark.
    if (FViewDirty)
        const_cast<TDataSet *>(this)->RebuildView(FDirtyKeepId);
}

bool TDataSet::Accepts(const TDataRow *row) const { return Visible(row) && Passes(row); }

bool TDataSet::Visible(const TDataRow *row) { return !row->Dead && !row->Unlisted && row->Status != TUpdateStatus::usDeleted; }

bool TDataSet::Passes(const TDataRow *row) const
{
    if (!FFiltered || (!FTextFilter && !FOnFilterRecord))
        return true;
    const TDataRow *saved = FDisplayRow;
    FDisplayRow = row;
    bool ok = true;
    try {
        if (FTextFilter)
            ok = FTextFilter(*this);
        if (ok && FOnFilterRecord)
            ok = FOnFilterRecord(const_cast<TDataSet &>(*this));
    } catch (...) {
        FDisplayRow = saved;
        throw;
    }
    FDisplayRow = saved;
    return ok;
}

bool TDataSet::RowLess(const TDataRow *a, const TDataRow *b) const
{
    const auto &l = FStore->Layout;
    for (const auto &s : FSort) {
        int c = Ds::CompareValues(FStore->Defs[s.Field].DataType, a->Data, b->Data, s.Field, l, s.CaseIns);
        if (c)
            return s.Desc ? c > 0 : c < 0;
    }
    return false;
}

std::vector<TDataSet::TSortField> TDataSet::ResolveIndex() const
{
    std::vector<TSortField> r;
    // Open: the fields the rows are laid out by.
    const std::vector<TFieldDef> &defs = FStore ? FStore->Defs : FFieldDefs;
    auto fieldIndex = [&](const QString &name) {
        for (size_t i = 0; i < defs.size(); ++i)
            if (defs[i].Name.compare(name, Qt::CaseInsensitive) == 0)
                return static_cast<int>(i);
        throw EDatabaseError(Ds::FieldMsg("Field '%1' not found", name));
    };
    auto split = [](const QString &s) {
        QStringList parts;
        for (const QString &p : s.split(QLatin1Char(';'), Qt::SkipEmptyParts))
            if (!p.trimmed().isEmpty())
                parts << p.trimmed();
        return parts;
    };
    if (!FIndexName.isEmpty()) {
        const TIndexDef *def = nullptr;
        for (const auto &d : FIndexDefs)
            if (d.Name.compare(FIndexName, Qt::CaseInsensitive) == 0)
                def = &d;
        if (!def)
            throw EDatabaseError(QStringLiteral("Index '%1' not found").arg(FIndexName));
        const QStringList desc = split(def->DescFields), ci = split(def->CaseInsFields);
        for (const QString &f : split(def->Fields)) {
            TSortField s{fieldIndex(f), def->Options.testFlag(TIndexOption::ixDescending), def->Options.testFlag(TIndexOption::ixCaseInsensitive)};
            s.Desc = s.Desc || desc.contains(f, Qt::CaseInsensitive);
            s.CaseIns = s.CaseIns || ci.contains(f, Qt::CaseInsensitive);
            r.push_back(s);
        }
        return r;
    }
    // "A;B:D;C:N": ':D' descending, ':A' ascending, ':N' case-insensitive.
    for (const QString &part : split(FIndexFieldNames)) {
        QString name = part;
        bool desc = false, ci = false;
        const int colon = part.indexOf(QLatin1Char(':'));
        if (colon >= 0) {
            name = part.left(colon).trimmed();
            const QString opts = part.mid(colon + 1).toUpper();
            desc = opts.contains(QLatin1Char('D'));
            ci = opts.contains(QLatin1Char('N'));
        }
        r.push_back({fieldIndex(name), desc, ci});
    }
    return r;
}

void TDataSet::RebuildView(const TDataRow *keep) { RebuildView(keep ? keep->Id : 0); }

void TDataSet::RebuildView(uint64_t keepId)
{
    if (!FActive || !FStore) {
        FViewDirty = false;
        FDirtyKeepId = 0;
        FView.clear();
        FCur = -1;
        return;
    }
    if (FFiltered && !FFilterText.isEmpty() && !FTextFilter)
        FTextFilter = TFilterParser::Parse(FFilterText, *this);
    // Built aside: a filter that throws leaves the current view and cursor as they were.
    const bool filtering = FFiltered && (FTextFilter || FOnFilterRecord);
    std::vector<TDataRow *> view;
    if (FSort.empty()) {
        FOrder = {};
        FOrderVersion = 0;
        view.reserve(FStore->Rows.size());
        for (auto &r : FStore->Rows)
            if (Accepts(r.get()))
                view.push_back(r.get());
    } else {
        // Every visible row in index order, kept while no row changes: a filter changed key by key
        // only filters it again instead of sorting anew.
        if (FOrderVersion != FStore->Version) {
            if (!FViewDirty && FViewWhole) {
                FOrder = FView;  // kept in order row by row since it was built
            } else {
                FOrder.clear();
                FOrder.reserve(FStore->Rows.size());
                for (auto &r : FStore->Rows)
                    if (Visible(r.get()))
                        FOrder.push_back(r.get());
                std::stable_sort(FOrder.begin(), FOrder.end(), [this](const TDataRow *a, const TDataRow *b) { return RowLess(a, b); });
            }
            FOrderVersion = FStore->Version;
        }
        if (filtering) {
            for (TDataRow *r : FOrder)
                if (Passes(r))
                    view.push_back(r);
        } else {
            view = FOrder;
        }
    }
    FViewWhole = !filtering;
    FViewDirty = false;
    FDirtyKeepId = 0;
    const int oldCur = FCur;
    FView = std::move(view);
    const int n = static_cast<int>(FView.size());
    int pos = keepId ? PositionOfId(keepId) : -1;
    if (pos < 0)
        pos = n == 0 ? -1 : std::clamp(oldCur, 0, n - 1);
    FCur = pos;
    if (n == 0) {
        FBof = FEof = true;
    } else {
        FBof = FBof && FCur == 0;
        FEof = FEof && FCur == n - 1;
    }
}

int TDataSet::PositionOf(const TDataRow *row) const
{
    for (size_t i = 0; i < FView.size(); ++i)
        if (FView[i] == row)
            return static_cast<int>(i);
    return -1;
}

int TDataSet::PositionOfId(uint64_t id) const
{
    for (size_t i = 0; i < FView.size(); ++i)
        if (FView[i]->Id == id)
            return static_cast<int>(i);
    return -1;
}


int TDataSet::PlaceInView(const TDataRow *row) const
{
    if (!FActive || FViewDirty)
        return -1;  // rebuilt on its next read
    if (!FSort.empty()) {
        // Among the rows of equal keys: the view is in order by the values the row still holds.
        auto less = [this](const TDataRow *a, const TDataRow *b) { return RowLess(a, b); };
        for (auto it = std::lower_bound(FView.begin(), FView.end(), row, less); it != FView.end() && !RowLess(row, *it); ++it)
            if (*it == row)
                return static_cast<int>(it - FView.begin());
    }
    return PositionOf(row);
}

int TDataSet::PlaceRow(TDataRow *row, int old)
{
    if (!FActive || FViewDirty)
        return -1;  // rebuilt on its next read
    bool accept;
    try {
        accept = Accepts(row);
    } catch (...) {
        // A filter that fails here fails again on the next read, where it is reported.
        MarkViewDirty();
        Notify(TDataEvent::deRowsChanged, -1);
        return -1;
    }
    if (!accept) {
        if (old >= 0)
            DropAt(old);
        return -1;
    }
    const int n = static_cast<int>(FView.size());
    auto less = [this](const TDataRow *a, const TDataRow *b) { return RowLess(a, b); };
    const auto begin = FView.begin();
    if (old >= 0) {
        // Only the rows between the old and the new place shift.
        int pos = old;
        if (!FSort.empty() && old > 0 && RowLess(row, FView[old - 1])) {
            pos = static_cast<int>(std::upper_bound(begin, begin + old, row, less) - begin);
            std::rotate(begin + pos, begin + old, begin + old + 1);
        } else if (!FSort.empty() && old < n - 1 && RowLess(FView[old + 1], row)) {
            pos = static_cast<int>(std::upper_bound(begin + old + 1, FView.end(), row, less) - begin) - 1;
            std::rotate(begin + old, begin + old + 1, begin + pos + 1);
        }
        if (pos == old) {
            Notify(TDataEvent::deRecordChange, old);
            return old;
        }
        if (FCur == old)
            FCur = pos;
        else if (old < FCur && pos >= FCur)
            --FCur;
        else if (old > FCur && pos <= FCur)
            ++FCur;
        Notify(TDataEvent::deRowMoved, old, pos);
        Notify(TDataEvent::deRecordChange, pos);
        return pos;
    }
    int pos;
    if (!FSort.empty()) {
        // New keys mostly sort last (growing numbers): no search for those.
        pos = n == 0 || !RowLess(row, FView.back()) ? n : static_cast<int>(std::upper_bound(begin, FView.end(), row, less) - begin);
    } else if (FStore->Rows.back().get() == row) {
        pos = n;  // appended: after every row
    } else {
        // Unsorted views keep the store's order: count the view's rows that come before it there.
        pos = 0;
        for (const auto &r : FStore->Rows) {
            if (r.get() == row)
                break;
            if (pos < n && FView[pos] == r.get())
                ++pos;
        }
    }
    FView.insert(FView.begin() + pos, row);
    if (FCur >= pos)
        ++FCur;
    else if (FCur < 0)
        FCur = 0;
    FEof = FEof && FCur == n;
    FBof = FBof && FCur == 0;
    Notify(TDataEvent::deRowInserted, pos);
    return pos;
}

void TDataSet::DropAt(int pos)
{
    FView.erase(FView.begin() + pos);
    const int n = static_cast<int>(FView.size());
    if (FCur > pos || FCur >= n)
        --FCur;
    if (n == 0)
        FBof = FEof = true;
    if (!FViewDirty)
        Notify(TDataEvent::deRowRemoved, pos);
}

void TDataSet::DropRow(const TDataRow *row)
{
    const int pos = PositionOf(row);
    if (pos >= 0)
        DropAt(pos);
}

// Filters

void TDataSet::SetFilter(const QString &text)
{
    // Parsed first: a refused text leaves the filter in force as it was.
    TFilterParser::TPredicate parsed;
    if (FActive && !text.trimmed().isEmpty())
        parsed = TFilterParser::Parse(text, *this);
    if (!FActive || !FFiltered) {
        FFilterText = text;
        FTextFilter = std::move(parsed);
        return;
    }
    CheckBrowse();
    EnsureView();
    QString oldText = std::exchange(FFilterText, text);
    auto oldFilter = std::exchange(FTextFilter, std::move(parsed));
    try {
        RebuildView(CurrentId());
    } catch (...) {
        FFilterText = std::move(oldText);
        FTextFilter = std::move(oldFilter);
        throw;
    }
    Notify(TDataEvent::deDataSetChange, -1);
}

void TDataSet::SetFiltered(bool v)
{
    if (FFiltered == v)
        return;
    if (!FActive) {
        FFiltered = v;
        return;
    }
    CheckBrowse();
    EnsureView();
    const uint64_t keep = CurrentId();
    FFiltered = v;
    try {
        RebuildView(keep);
    } catch (...) {
        FFiltered = !v;
        throw;
    }
    if (FView.empty() || PositionOfId(keep) < 0) {
        FCur = FView.empty() ? -1 : 0;
        FBof = true;
        FEof = FView.empty();
    }
    Notify(TDataEvent::deDataSetChange, -1);
}

void TDataSet::SetOnFilterRecord(TFilterRecordEvent e)
{
    if (!FActive || !FFiltered) {
        FOnFilterRecord = std::move(e);
        return;
    }
    EnsureView();
    auto old = std::exchange(FOnFilterRecord, std::move(e));
    try {
        RebuildView(CurrentId());
    } catch (...) {
        FOnFilterRecord = std::move(old);
        throw;
    }
    Notify(TDataEvent::deDataSetChange, -1);
}
