#pragma once
// The data grid of the forms: a table view over a data set whose columns can show a field as a
// check box (toggled with a click or the space bar), with zebra rows, fixed colours for the
// current row and the focused cell, memo columns widened to their text, the Down key refused at
// the end unless new records are allowed, and sorting by a clicked title through the data set's
// indexes (ascending, then descending).
#include "Ds.DataSet.h"
#include "Ds.DataSetModel.h"
#include "Rtl.Graphics.h"
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTableView>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class TDBGridVyr;

class TCheckColumn {
public:
    explicit TCheckColumn(TDBGridVyr *grid, const QString &fieldName = {});

    TDBGridVyr *Grid() const { return FGrid; }
    const QString &FieldName() const { return FFieldName; }
    void SetFieldName(const QString &v);
    TField *Field() const;  // none when the grid has no data set or the field is missing
    QString Title() const;  // the caption set, else the field's display label
    void SetTitle(const QString &v);
    // A width set while the column is hidden or before the data set brings its field is kept.
    int Width() const;
    void SetWidth(int v);
    TColor Color() const { return FColor; }
    void SetColor(TColor v);
    // Read-only unless set: the grid's or the field's read-only flag.
    bool ReadOnly() const;
    void SetReadOnly(bool v);
    bool Visible() const { return FVisible; }
    void SetVisible(bool v);
    // The text's Qt alignment in this column; 0: the field's.
    int Alignment() const { return FAlignment; }
    void SetAlignment(int v);

    bool NaoPintarCorAuto() const { return FNaoPintarCorAuto; }
    void SetNaoPintarCorAuto(bool v);
    bool Check() const { return FCheck; }
    void SetCheck(bool v);
    bool ValueAsBoolean() const { return FValueAsBoolean; }
    void SetValueAsBoolean(bool v);
    const QString &ValueChecked() const { return FValueCheck; }
    void SetValueChecked(const QString &v);
    const QString &ValueUnChecked() const { return FValueUnCheck; }
    void SetValueUnChecked(const QString &v);
    const QString &Tabela() const { return FTabela; }
    void SetTabela(const QString &v) { FTabela = v; }

private:
    void Changed();

    TDBGridVyr *FGrid;
    QString FFieldName;
    QString FTitle;
    TColor FColor = clWindow;
    std::optional<bool> FReadOnly;
    bool FVisible = true;
    int FAlignment = 0;
    bool FValueAsBoolean = false;
    bool FCheck = false;
    QString FValueCheck = QStringLiteral("True");
    QString FValueUnCheck = QStringLiteral("False");
    QString FTabela;
    bool FNaoPintarCorAuto = false;
};

// One data cell about to be painted, with the look the grid chose for it.
struct TCelulaGrid {
    int Linha;             // the view's row, from 0
    TCheckColumn *Coluna;  // none for a field without a column
    bool LinhaAtual;
    bool Focada;
    QColor Fundo;
    QColor Texto;
    QFont Fonte;
};

class TDBGridVyr : public QTableView {
    Q_OBJECT
public:
    explicit TDBGridVyr(QWidget *parent = nullptr);
    ~TDBGridVyr() override;

    void SetDataSet(TDataSet *ds);
    TDataSet *DataSet() const { return FModel->DataSet(); }
    TDataSetModel *DataSetModel() const { return FModel; }

    // Columns: one per visible field unless columns were added, which then decide what shows.
    int ColumnCount() const { return static_cast<int>(FColumns.size()); }
    TCheckColumn *Columns(int i) const { return FColumns.at(i).get(); }
    TCheckColumn *ColumnByFieldName(const QString &fieldName) const;
    TCheckColumn *AddColumn(const QString &fieldName);
    void ClearColumns();  // back to one column per field
    TCheckColumn *ColumnAtSection(int section) const;  // by the model's column
    int SectionOf(const TCheckColumn *column) const;   // -1 when its field has no column
    TCheckColumn *SelectedColumn() const;

    bool AllowNewRecord() const { return FPermitirIncluir; }
    void SetAllowNewRecord(bool v) { FPermitirIncluir = v; }
    bool Zebrar() const { return FZebrar; }
    void SetZebrar(bool v);
    // The odd rows' colour while zebra rows are on.
    TColor CorZebra() const { return FCorZebra; }
    void SetCorZebra(TColor v);
    TColor CorLinhaSelecionada() const { return FCorLinhaSelecionada; }
    void SetCorLinhaSelecionada(TColor v);
    TColor CorCelulaSelecionada() const { return FCorCelulaSelecionada; }
    void SetCorCelulaSelecionada(TColor v);
    TColor CorColunaOrdenada() const { return FCorColunaOrdenada; }
    void SetCorColunaOrdenada(TColor v);
    bool LinhaNegrito() const { return FLinhaNegrito; }
    void SetLinhaNegrito(bool v);
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool v);

    // Toggles the check column's field of the current record and posts it.
    void AlternarMarcacao();
    void ColorirColunaOrdenada(const QString &fieldName);
    void ColumnChanged();  // a column's look changed

    // The form's say in a cell's look: called before each data cell paints, with the data set's
    // fields reading that cell's record; it may change the colours and the font.
    std::function<void(TCelulaGrid &)> OnDesenhaCelula;

signals:
    // The form's events: a data cell clicked, a title clicked (before the grid sorts).
    void CellClick(TCheckColumn *column);
    void TitleClick(TCheckColumn *column);
    // A failure inside an event of the grid (toggle, sort); the grid also shows it through the
    // message service.
    void Failed(const QString &message);

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;

private:
    friend class TDBGridVyrDelegate;
    friend class TCheckColumn;
    void CreateColumns();
    void ApplyColumns();
    void OnCellClicked(const QModelIndex &index);
    void OnTitleClicked(int section);
    void ColEnter(TCheckColumn *column);
    void ColExit(TCheckColumn *column);
    void Fail(const std::exception &e);

    TDataSetModel *FModel;
    std::vector<std::unique_ptr<TCheckColumn>> FColumns;
    bool FColumnsCustom = false;
    bool FPermitirIncluir = false;
    std::optional<QAbstractItemView::EditTriggers> OriginalOptions;
    bool FZebrar = false;
    TColor FCorZebra = 0xF1EFF1;
    TColor FCorLinhaSelecionada = 0;
    TColor FCorCelulaSelecionada = 0;
    bool FLinhaNegrito = false;
    TColor FCorColunaOrdenada = 0;
    bool FReadOnly = false;
    bool FApplying = false;
    std::map<const TCheckColumn *, int> FLarguras;  // widths set by code or the user, kept over resets
};

// Paints the cells the way the grid's colours and check columns ask.
class TDBGridVyrDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit TDBGridVyrDelegate(TDBGridVyr *grid);
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

protected:
    // Clicks and keys on check columns are the grid's, not the model's.
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

private:
    TDBGridVyr *FGrid;
};

// Equal texts, the letters A to Z compared without case.
bool MesmoTextoAZ(const QString &a, const QString &b);
