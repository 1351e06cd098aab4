#pragma once
// Shows a data set in a Qt item view: one column per visible field, texts through the fields'
// presentation hooks, check boxes for check columns, sorting through the data set's index, and
// the view's current row kept in step with the cursor both ways.
#include "Ds.DataSet.h"
#include <QAbstractTableModel>

class QAbstractItemView;

class TDataSetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TDataSetModel(TDataSet *ds = nullptr, QObject *parent = nullptr);
    ~TDataSetModel() override;

    void SetDataSet(TDataSet *ds);
    TDataSet *DataSet() const { return FDataSet; }
    TField *ColumnField(int column) const;
    int ColumnOf(const QString &fieldName) const;  // -1 when the field has no column
    void RefreshColumns();  // after fields were shown or hidden
    // Keeps view and cursor on the same row; the view also gets this model. A table view's header
    // clicks sort through TitleClick; the view's own sorting is switched off, because Qt would
    // call sort() on its own when it is switched on.
    void AttachView(QAbstractItemView *view);
    // The column a view's cursor takes when it has no current cell: the first one the view shows,
    // which in a table with moved or hidden sections need not be column 0.
    static int FirstShownColumn(const QAbstractItemView &view);
    // The grid's title click: ascending by the column's field, or descending when the data set is
    // already ascending by it; check columns do not sort. Returns whether the order changed.
    bool TitleClick(int column);
    const QString &LastError() const { return FLastError; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // Qt::CheckStateRole on a check column toggles the value as the grid's click does, and posts.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    // Ascending: IndexFieldNames = the field; descending: the index "<FIELD>_INV" with the
    // descending option, added when missing.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

signals:
    void CurrentRowChanged(int row);
    // A failure inside a view's event (toggle, sort), for the UI layer to show.
    void Failed(const QString &message);

private:
    void OnDataEvent(TDataEvent e, int arg, int arg2 = -1);
    void Fail(const std::exception &e);
    Qt::CheckState CheckStateAt(const TField &f) const;

    TDataSet *FDataSet = nullptr;
    int FObserver = 0;
    std::vector<int> FColumns;  // field index per column
    bool FSyncing = false;
    mutable int FRowCount = 0;
    QString FLastError;
};
