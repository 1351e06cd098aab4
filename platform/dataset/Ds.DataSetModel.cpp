/*
 * Adapts a data set to Qt's table model by asking it for rows and values on demand, so the model
 * itself holds just a column-to-field map and the last known row count. Changes arrive through one
 * observer callback, OnDataEvent, which turns them into model resets, row signals and
 * CurrentRowChanged. Writes go the other way: check box toggles and sorting act on the data set,
 * and their exceptions end in Fail instead of reaching Qt. AttachView ties a view's current row to
 * the data set's cursor, and FSyncing keeps the two directions from answering each other.
 */
#include "Ds.DataSetModel.h"
#include <QAbstractItemView>
#include <QHeaderView>
#include <QTableView>
#include <QItemSelectionModel>
#include <optional>

TDataSetModel::TDataSetModel(TDataSet *ds, QObject *parent) : QAbstractTableModel(parent) { SetDataSet(ds); }

TDataSetModel::~TDataSetModel()
{
    // The observer's lambda captures this, so it must be gone before the model is. After
    // deDestroying the pointer is already null and nothing is removed.
    if (FDataSet)
        FDataSet->RemoveObserver(FObserver);
}

void TDataSetModel::SetDataSet(TDataSet *ds)
{
    beginResetModel();
    // The old registration is dropped while FDataSet still names its owner; FObserver means
    // nothing to another data set.
    if (FDataSet)
        FDataSet->RemoveObserver(FObserver);
    FDataSet = ds;
    if (FDataSet)
        FObserver = FDataSet->AddRowObserver([this](TDataEvent e, int arg, int arg2) { OnDataEvent(e, arg, arg2); });
    // Columns number the visible fields without gaps: with fields 0, 1, 2 and field 1 hidden,
    // FColumns is {0, 2} and column 1 shows field 2.
    FColumns.clear();
    if (FDataSet)
        for (int i = 0; i < FDataSet->FieldCount(); ++i)
            if (FDataSet->Fields(i).Visible())
                FColumns.push_back(i);
    endResetModel();
}

void TDataSetModel::RefreshColumns()
{
    beginResetModel();
    FColumns.clear();
    if (FDataSet)
        for (int i = 0; i < FDataSet->FieldCount(); ++i)
            if (FDataSet->Fields(i).Visible())
                FColumns.push_back(i);
    endResetModel();
    // A reset clears the view's current cell, so the cursor row is announced again; -1 stands for
    // no data set and is ignored by attached views.
    emit CurrentRowChanged(FDataSet ? FDataSet->CurrentRow() : -1);
}

TField *TDataSetModel::ColumnField(int column) const
{
    // The stored field index is checked against FieldCount too, because the map can be older than
    // the field list until the next change event rebuilds it. Callers may pass an unchecked column
    // and test for null, which also covers a missing data set.
    if (!FDataSet || column < 0 || column >= static_cast<int>(FColumns.size()) || FColumns[column] >= FDataSet->FieldCount())
        return nullptr;
    return &FDataSet->Fields(FColumns[column]);
}

int TDataSetModel::ColumnOf(const QString &fieldName) const
{
    for (int c = 0; c < static_cast<int>(FColumns.size()); ++c)
        if (ColumnField(c) && ColumnField(c)->FieldName().compare(fieldName, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

int TDataSetModel::rowCount(const QModelIndex &parent) const
{
    // A table has no child rows, so a valid parent gets 0 and the remembered count stays
    // untouched.
    if (parent.isValid() || !FDataSet)
        return 0;
    // No exception may cross into Qt: a view that cannot be rebuilt keeps the count it had.
    try {
        FRowCount = FDataSet->RecordCount();
    } catch (const std::exception &) {
    }
    return FRowCount;
}

int TDataSetModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(FColumns.size());
}

Qt::CheckState TDataSetModel::CheckStateAt(const TField &f) const
{
    const QString text = f.AsString();
    // Unchecked is tested first and wins if both texts are equal. Text matching neither value
    // gives the partial state.
    if (text.compare(f.ValueUnChecked(), Qt::CaseInsensitive) == 0)
        return Qt::Unchecked;
    if (text.compare(f.ValueChecked(), Qt::CaseInsensitive) == 0)
        return Qt::Checked;
    return Qt::PartiallyChecked;
}

QVariant TDataSetModel::data(const QModelIndex &index, int role) const
{
    TField *f = index.isValid() ? ColumnField(index.column()) : nullptr;
    if (!f || index.row() >= rowCount())
        return {};
    // Alignment belongs to the field and not to the row, so it is answered before any row is
    // selected.
    if (role == Qt::TextAlignmentRole)
        return f->Alignment();
    if (role != Qt::DisplayRole && role != Qt::EditRole && role != Qt::CheckStateRole)
        return {};
    try {
        // The row being edited shows its pending values.
        const bool live = index.row() == FDataSet->CurrentRow() && FDataSet->State() == TDataSetState::dsEdit;
        // The fields read whichever row the data set stands on, so the scope must stay alive until
        // the value has been taken. It is left empty for the live row, whose pending edit would
        // otherwise not be shown.
        std::optional<TDataSet::TRowScope> scope;
        if (!live)
            scope.emplace(*FDataSet, index.row());
        // Check columns show a box and no text; the other columns return nothing for the check
        // role, so that no box is drawn.
        if (f->IsCheckColumn()) {
            if (role == Qt::CheckStateRole)
                return CheckStateAt(*f);
            return {};
        }
        if (role == Qt::CheckStateRole)
            return {};
        return role == Qt::DisplayRole ? f->DisplayText() : f->Text();
    } catch (const std::exception &) {
        return {};
    }
}

QVariant TDataSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical)
        return role == Qt::DisplayRole ? QVariant(section + 1) : QVariant();
    TField *f = ColumnField(section);
    if (!f)
        return {};
    if (role == Qt::DisplayRole)
        return f->DisplayLabel();
    if (role == Qt::TextAlignmentRole)
        return f->Alignment();
    return {};
}

Qt::ItemFlags TDataSetModel::flags(const QModelIndex &index) const
{
    TField *f = index.isValid() ? ColumnField(index.column()) : nullptr;
    if (!f)
        return Qt::NoItemFlags;
    // Qt::ItemIsEditable is never set, so the view opens no cell editor; check boxes are the one
    // way to change data through this model.
    Qt::ItemFlags fl = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (f->IsCheckColumn() && !f->ReadOnly())
        fl |= Qt::ItemIsUserCheckable;
    return fl;
}

bool TDataSetModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    (void)value;
    TField *f = index.isValid() ? ColumnField(index.column()) : nullptr;
    if (!f || role != Qt::CheckStateRole || !f->IsCheckColumn() || f->ReadOnly())
        return false;
    try {
        // Model rows count from 0 and record numbers from 1, so row 4 is record 5. The cursor has
        // to be on the row before Edit.
        FDataSet->SetRecNo(index.row() + 1);
        FDataSet->Edit();
        // The passed value is ignored and the stored one is flipped. For text fields anything
        // other than the checked value, including the partial state, becomes checked.
        if (f->DataType() == TFieldType::ftBoolean)
            f->SetAsBoolean(!f->AsBoolean());
        else if (f->AsString().compare(f->ValueChecked(), Qt::CaseInsensitive) == 0)
            f->SetAsString(f->ValueUnChecked());
        else
            f->SetAsString(f->ValueChecked());
        FDataSet->Post();
        return true;
    } catch (const std::exception &e) {
        // A failed Post can leave the edit open; cancelling it drops the half-made toggle before
        // the failure is reported.
        if (FDataSet->State() != TDataSetState::dsBrowse)
            FDataSet->Cancel();
        Fail(e);
        return false;
    }
}

void TDataSetModel::sort(int column, Qt::SortOrder order)
{
    TField *f = ColumnField(column);
    if (!f || !FDataSet->Active())
        return;
    try {
        if (order == Qt::AscendingOrder) {
            FDataSet->SetIndexFieldNames(f->FieldName());
            return;
        }
        // The fixed name lets a later descending sort of the same field find its index again
        // instead of adding another. A field "Name" uses "NAME_INV".
        const QString name = f->FieldName().toUpper() + QStringLiteral("_INV");
        bool exists = false;
        for (const auto &d : FDataSet->IndexDefs())
            exists = exists || d.Name.compare(name, Qt::CaseInsensitive) == 0;
        if (!exists)
            FDataSet->AddIndex(name, f->FieldName(), TIndexOption::ixDescending);
        FDataSet->SetIndexName(name);
    } catch (const std::exception &e) {
        Fail(e);
    }
}

bool TDataSetModel::TitleClick(int column)
{
    TField *f = ColumnField(column);
    if (!f || f->IsCheckColumn() || !FDataSet->Active())
        return false;
    // The first click on NAME sets IndexFieldNames to NAME; the second finds it there and asks for
    // descending.
    const bool ascending = FDataSet->IndexFieldNames() != f->FieldName();
    sort(column, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
    return true;
}

void TDataSetModel::Fail(const std::exception &e)
{
    const auto *ex = dynamic_cast<const Exception *>(&e);
    // The text is stored before the signal, so a slot may already read LastError.
    FLastError = ex ? ex->Message() : QString::fromUtf8(e.what());
    emit Failed(FLastError);
}

void TDataSetModel::OnDataEvent(TDataEvent e, int arg, int arg2)
{
    switch (e) {
    case TDataEvent::deDestroying:
        beginResetModel();
        // Cleared inside the reset, so views see an empty table and the destructor does not touch
        // the dying data set.
        FDataSet = nullptr;
        FColumns.clear();
        endResetModel();
        return;
    case TDataEvent::deDataSetChange: {
        // A reopen may bring other fields.
        std::vector<int> cols;
        for (int i = 0; i < FDataSet->FieldCount(); ++i)
            if (FDataSet->Fields(i).Visible())
                cols.push_back(i);
        beginResetModel();
        FColumns = cols;
        endResetModel();
        emit CurrentRowChanged(FDataSet->CurrentRow());
        return;
    }
    case TDataEvent::deRowsChanged:
        beginResetModel();
        endResetModel();
        emit CurrentRowChanged(FDataSet->CurrentRow());
        return;
    // Single rows are told as such, so that views keep their current cell and selection.
    case TDataEvent::deRowInserted:
        beginInsertRows({}, arg, arg);
        endInsertRows();
        emit CurrentRowChanged(FDataSet->CurrentRow());
        return;
    case TDataEvent::deRowRemoved:
        beginRemoveRows({}, arg, arg);
        endRemoveRows();
        emit CurrentRowChanged(FDataSet->CurrentRow());
        return;
    case TDataEvent::deRowMoved:
        // Qt wants the row in front of which the moved one lands, counted before the move: from 2
        // to 5 passes 6, from 5 to 2 passes 2. Qt refuses a move onto itself, hence the first
        // test.
        if (arg != arg2 && beginMoveRows({}, arg, arg, {}, arg2 > arg ? arg2 + 1 : arg2))
            endMoveRows();
        emit CurrentRowChanged(FDataSet->CurrentRow());
        return;
    case TDataEvent::deRecordChange:
    case TDataEvent::deStateChange:
        // Events with a row outside the table, such as a negative one, are ignored, because
        // index() would give invalid corners.
        if (arg >= 0 && arg < rowCount() && !FColumns.empty())
            emit dataChanged(index(arg, 0), index(arg, static_cast<int>(FColumns.size()) - 1));
        return;
    case TDataEvent::deScroll:
        emit CurrentRowChanged(FDataSet->CurrentRow());
        return;
    }
}

int TDataSetModel::FirstShownColumn(const QAbstractItemView &view)
{
    if (const auto *table = qobject_cast<const QTableView *>(&view)) {
        const QHeaderView *h = table->horizontalHeader();
        // Walks the visual order, so with sections shown as 2, 0, 1 and section 2 hidden the
        // answer is 0. With every section hidden, or no table view, it falls back to 0.
        for (int v = 0; v < h->count(); ++v)
            if (const int s = h->logicalIndex(v); !h->isSectionHidden(s))
                return s;
    }
    return 0;
}

void TDataSetModel::AttachView(QAbstractItemView *view)
{
    if (auto *table = qobject_cast<QTableView *>(view)) {
        table->setSortingEnabled(false);
        QHeaderView *header = table->horizontalHeader();
        header->setSectionsClickable(true);
        connect(header, &QHeaderView::sectionClicked, this, [this, header](int section) {
            if (!TitleClick(section))
                return;
            header->setSortIndicatorShown(true);
            // The arrow follows the data set and not the click: sort names an index just for
            // descending, so an empty IndexName is read as ascending.
            header->setSortIndicator(section, FDataSet->IndexName().isEmpty() ? Qt::AscendingOrder : Qt::DescendingOrder);
        });
    }
    // Must come before the connection below, since setModel gives the view a new selection model.
    if (view->model() != this)
        view->setModel(this);
    // View to cursor
    connect(view->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex &cur) {
        if (FSyncing || !FDataSet || !cur.isValid() || cur.row() == FDataSet->CurrentRow())
            return;
        // Moving the cursor can send CurrentRowChanged back at once; the flag makes the other
        // handler ignore it. The catch ensures the flag is cleared when the data set refuses the
        // move.
        FSyncing = true;
        try {
            FDataSet->SetRecNo(cur.row() + 1);
        } catch (const std::exception &e) {
            Fail(e);
        }
        FSyncing = false;
    });
    // Cursor to view
    connect(this, &TDataSetModel::CurrentRowChanged, view, [this, view](int row) {
        if (FSyncing || row < 0 || row >= rowCount())
            return;
        const QModelIndex cur = view->currentIndex();
        if (cur.isValid() && cur.row() == row)
            return;
        FSyncing = true;
        // The current column is kept, so moving the cursor does not shift the view sideways.
        view->setCurrentIndex(index(row, cur.isValid() ? cur.column() : FirstShownColumn(*view)));
        FSyncing = false;
    });
    // Brings a newly attached view to the cursor's row without waiting for the next scroll.
    if (FDataSet && FDataSet->CurrentRow() >= 0)
        emit CurrentRowChanged(FDataSet->CurrentRow());
}
