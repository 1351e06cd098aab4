/*
 * Draws a data set as a table with settings per column, toggles check columns, sorts on title
 * clicks and appends records from the keyboard. A column is tied to its field by name: the model
 * gives the field of a header section, and ColumnAtSection finds the column of that name. A model
 * reset leads to CreateColumns and then ApplyColumns, which carries visibility, width and order
 * over to the header. The delegate reads the column settings at paint time. Failures caught in the
 * toggle, sort and key handlers go out through the Failed signal.
 */
#include "DBGridVyr.h"
#include "Rtl.Exception.h"
#include "Ui.Controls.h"
#include "Ui.Fonts.h"
#include "Ui.Messages.h"
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QStyle>

namespace {

QColor Cor(TColor c, const QColor &padrao)
{
    const QColor q = Rtl::ColorToQColor(c);
    return q.isValid() ? q : padrao;
}

// The field's text on a row of the view; the record being edited shows its pending values.
QString TextoNaLinha(TField &f, int row, bool display = false)
{
    TDataSet &ds = f.DataSet();
    // Optional because the row scope is wanted in some cases only, yet must last until the text
    // has been read. It is left out for the current row in edit state, so that the pending values
    // are read instead of the stored record.
    std::optional<TDataSet::TRowScope> scope;
    if (row != ds.CurrentRow() || ds.State() != TDataSetState::dsEdit)
        scope.emplace(ds, row);
    return display ? f.DisplayText() : f.Text();
}

// The data set's model with the grid's column titles.
class TGridModel : public TDataSetModel {
public:
    explicit TGridModel(TDBGridVyr *grid) : TDataSetModel(nullptr, grid), FGrid(grid) {}
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
            if (const TCheckColumn *c = FGrid->ColumnAtSection(section))
                return c->Title();
        return TDataSetModel::headerData(section, orientation, role);
    }

private:
    TDBGridVyr *FGrid;
};

}  // namespace

// Ignores case for the letters a to z alone: 's' (115) becomes 83 and equals 'S', while accented
// letters must match exactly. Used to compare a field's text with a column's checked and unchecked
// values.
bool MesmoTextoAZ(const QString &a, const QString &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        char16_t x = a.at(i).unicode(), y = b.at(i).unicode();
        if (x >= u'a' && x <= u'z')
            x = static_cast<char16_t>(x - 32);
        if (y >= u'a' && y <= u'z')
            y = static_cast<char16_t>(y - 32);
        if (x != y)
            return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------

TCheckColumn::TCheckColumn(TDBGridVyr *grid, const QString &fieldName) : FGrid(grid), FFieldName(fieldName) {}

// Common end of the column setters: the grid applies its columns again and repaints. A column
// without a grid just keeps the value.
void TCheckColumn::Changed()
{
    if (FGrid)
        FGrid->ColumnChanged();
}

void TCheckColumn::SetFieldName(const QString &v)
{
    FFieldName = v;
    Changed();
}

// Looked up by name at each call and never kept, so a column stays usable when the data set is
// replaced or its fields are rebuilt. Null without a grid, a data set or a field name.
TField *TCheckColumn::Field() const
{
    TDataSet *ds = FGrid ? FGrid->DataSet() : nullptr;
    return ds && !FFieldName.isEmpty() ? ds->FindField(FFieldName) : nullptr;
}

QString TCheckColumn::Title() const
{
    if (!FTitle.isEmpty())
        return FTitle;
    TField *f = Field();
    return f ? f->DisplayLabel() : FFieldName;
}

void TCheckColumn::SetTitle(const QString &v)
{
    FTitle = v;
    Changed();
}

int TCheckColumn::Width() const
{
    if (!FGrid)
        return 0;
    const int s = FGrid->SectionOf(this);
    // A hidden section has no width of its own in the header, so for it, and for a column whose
    // field is absent, the remembered width is the answer; 0 when none was remembered.
    if (s >= 0 && !FGrid->isColumnHidden(s))
        return FGrid->columnWidth(s);
    const auto w = FGrid->FLarguras.find(this);
    return w != FGrid->FLarguras.end() ? w->second : 0;
}

void TCheckColumn::SetWidth(int v)
{
    if (!FGrid)
        return;
    // Kept for a hidden column and for one whose field has not come yet.
    FGrid->FLarguras[this] = v;
    const int s = FGrid->SectionOf(this);
    if (s >= 0)
        FGrid->setColumnWidth(s, v);
}

void TCheckColumn::SetColor(TColor v)
{
    FColor = v;
    Changed();
}

bool TCheckColumn::ReadOnly() const
{
    // A value set on the column wins in both directions: false here makes the column writable even
    // in a read-only grid. The grid and the field decide only while nothing has been set.
    if (FReadOnly)
        return *FReadOnly;
    TField *f = Field();
    return (FGrid && FGrid->ReadOnly()) || (f && f->ReadOnly());
}

void TCheckColumn::SetReadOnly(bool v)
{
    FReadOnly = v;
    Changed();
}

void TCheckColumn::SetVisible(bool v)
{
    FVisible = v;
    Changed();
}

// 0 means no alignment of the column's own; painting then takes the one the model gives.
void TCheckColumn::SetAlignment(int v)
{
    FAlignment = v;
    Changed();
}

void TCheckColumn::SetNaoPintarCorAuto(bool v)
{
    FNaoPintarCorAuto = v;
    Changed();
}

void TCheckColumn::SetCheck(bool v)
{
    FCheck = v;
    Changed();
}

void TCheckColumn::SetValueAsBoolean(bool v)
{
    FValueAsBoolean = v;
    Changed();
}

void TCheckColumn::SetValueChecked(const QString &v)
{
    FValueCheck = v;
    Changed();
}

void TCheckColumn::SetValueUnChecked(const QString &v)
{
    FValueUnCheck = v;
    Changed();
}

// ---------------------------------------------------------------------------------------------

TDBGridVyr::TDBGridVyr(QWidget *parent) : QTableView(parent), FModel(new TGridModel(this))
{
    setFont(Ui::WindowsFont(QStringLiteral("Courier New"), 10));
    FCorLinhaSelecionada = 0xF0CAA6;
    FCorCelulaSelecionada = clTeal;
    FCorColunaOrdenada = 0xBBFFFF;
    FLinhaNegrito = false;
    setItemDelegate(new TDBGridVyrDelegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    // Comes before the disconnect below, which can remove only connections that already exist.
    FModel->AttachView(this);
    // Titles sort through this grid (check columns, colours), not through the model's own handler.
    disconnect(horizontalHeader(), &QHeaderView::sectionClicked, FModel, nullptr);
    horizontalHeader()->setSectionsClickable(true);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &TDBGridVyr::OnTitleClicked);
    connect(this, &QAbstractItemView::clicked, this, &TDBGridVyr::OnCellClicked);
    connect(FModel, &QAbstractItemModel::modelReset, this, &TDBGridVyr::CreateColumns);
    connect(FModel, &TDataSetModel::Failed, this, &TDBGridVyr::Failed);
    // The user reads every failure of the grid's events once control is back in the event loop.
    connect(this, &TDBGridVyr::Failed, this, [](const QString &message) { Ui::ShowExceptionLater(message); });
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int section, int, int size) {
        // Only widths changed from outside ApplyColumns are remembered. Hiding a section resizes
        // it to 0 and fires this signal too; without the test that 0 would replace the column's
        // real width.
        if (FApplying)
            return;
        if (TCheckColumn *c = ColumnAtSection(section))
            FLarguras[c] = size;
    });
}

TDBGridVyr::~TDBGridVyr()
{
    // The model goes with this grid; keep its signals from reaching a half-destroyed grid.
    disconnect(FModel, nullptr, this, nullptr);
}

void TDBGridVyr::SetDataSet(TDataSet *ds)
{
    FModel->SetDataSet(ds);
    if (ds && ds->CurrentRow() >= 0)
        setCurrentIndex(FModel->index(ds->CurrentRow(), TDataSetModel::FirstShownColumn(*this)));
}

TCheckColumn *TDBGridVyr::ColumnByFieldName(const QString &fieldName) const
{
    for (const auto &c : FColumns)
        if (c->FieldName().compare(fieldName, Qt::CaseInsensitive) == 0)
            return c.get();
    return nullptr;
}

// The first column added by hand throws away the automatic ones, so pointers taken to those are
// dead afterwards. The grid owns the new column; its address holds while more are added, since
// only the owning pointers move inside the vector.
TCheckColumn *TDBGridVyr::AddColumn(const QString &fieldName)
{
    if (!FColumnsCustom) {
        FColumns.clear();
        FLarguras.clear();
        FColumnsCustom = true;
    }
    FColumns.push_back(std::make_unique<TCheckColumn>(this, fieldName));
    ApplyColumns();
    return FColumns.back().get();
}

void TDBGridVyr::ClearColumns()
{
    // Must be reset before CreateColumns, which builds the automatic columns only while this flag
    // is false.
    FColumnsCustom = false;
    FColumns.clear();
    FLarguras.clear();
    CreateColumns();
}

TCheckColumn *TDBGridVyr::ColumnAtSection(int section) const
{
    // Goes through the field's name rather than the position, because FColumns may be in another
    // order than the model or lack some of its fields. If two columns name the same field, the
    // first one is found.
    TField *f = FModel->ColumnField(section);
    if (!f)
        return nullptr;
    for (const auto &c : FColumns)
        if (c->FieldName().compare(f->FieldName(), Qt::CaseInsensitive) == 0)
            return c.get();
    return nullptr;
}

int TDBGridVyr::SectionOf(const TCheckColumn *column) const
{
    return column ? FModel->ColumnOf(column->FieldName()) : -1;
}

TCheckColumn *TDBGridVyr::SelectedColumn() const
{
    const QModelIndex cur = currentIndex();
    return cur.isValid() ? ColumnAtSection(cur.column()) : nullptr;
}

void TDBGridVyr::CreateColumns()
{
    if (!FColumnsCustom) {
        // One column per field of the model; columns already set up for a field keep their settings.
        std::vector<std::unique_ptr<TCheckColumn>> novas;
        for (int s = 0; s < FModel->columnCount(); ++s) {
            const QString nome = FModel->ColumnField(s)->FieldName();
            // Entries already moved to the new list are null by now, hence the test on c before
            // its name is read.
            auto it = std::find_if(FColumns.begin(), FColumns.end(), [&](const auto &c) {
                return c && c->FieldName().compare(nome, Qt::CaseInsensitive) == 0;
            });
            if (it != FColumns.end())
                novas.push_back(std::move(*it));
            else
                novas.push_back(std::make_unique<TCheckColumn>(this, nome));
        }
        // What is left belongs to fields that no longer exist. Widths are keyed by the column's
        // address, so they go before the objects do; a later column allocated at the same address
        // would otherwise inherit one.
        for (auto &c : FColumns)
            if (c)
                FLarguras.erase(c.get());
        FColumns = std::move(novas);
    }
    ApplyColumns();
}

void TDBGridVyr::ApplyColumns()
{
    // Silences the sectionResized handler while this method itself hides and resizes sections.
    FApplying = true;
    QHeaderView *h = horizontalHeader();
    for (int s = 0; s < FModel->columnCount(); ++s) {
        TCheckColumn *c = ColumnAtSection(s);
        // A field without a column is hidden, which is how a hand-made column list limits what is
        // shown.
        h->setSectionHidden(s, !c || !c->Visible());
        if (c) {
            auto w = FLarguras.find(c);
            if (w != FLarguras.end() && h->sectionSize(s) != w->second)
                h->resizeSection(s, w->second);
        }
    }
    if (FColumnsCustom) {
        // Puts the sections in the order of FColumns. With model fields A, B, C and columns C, A,
        // section C moves to place 0, and A is then already at place 1. A column whose field is
        // absent takes no place.
        int visual = 0;
        for (const auto &c : FColumns) {
            const int s = SectionOf(c.get());
            if (s < 0)
                continue;
            if (h->visualIndex(s) != visual)
                h->moveSection(h->visualIndex(s), visual);
            ++visual;
        }
    }
    FApplying = false;
    viewport()->update();
}

void TDBGridVyr::ColumnChanged()
{
    ApplyColumns();
    // The signal needs a valid first and last section, so it is not sent for a model without
    // columns.
    if (FModel->columnCount() > 0)
        emit FModel->headerDataChanged(Qt::Horizontal, 0, FModel->columnCount() - 1);
    horizontalHeader()->viewport()->update();
}

void TDBGridVyr::SetZebrar(bool v)
{
    FZebrar = v;
    viewport()->update();
}

void TDBGridVyr::SetCorZebra(TColor v)
{
    FCorZebra = v;
    viewport()->update();
}

void TDBGridVyr::SetCorLinhaSelecionada(TColor v)
{
    FCorLinhaSelecionada = v;
    viewport()->update();
}

void TDBGridVyr::SetCorCelulaSelecionada(TColor v)
{
    FCorCelulaSelecionada = v;
    viewport()->update();
}

// Nothing to repaint: the colour takes effect the next time ColorirColunaOrdenada runs, and a
// column already coloured keeps its colour until then.
void TDBGridVyr::SetCorColunaOrdenada(TColor v) { FCorColunaOrdenada = v; }

void TDBGridVyr::SetLinhaNegrito(bool v)
{
    FLinhaNegrito = v;
    viewport()->update();
}

void TDBGridVyr::SetReadOnly(bool v) { FReadOnly = v; }

void TDBGridVyr::AlternarMarcacao()
{
    TCheckColumn *c = SelectedColumn();
    TField *f = c ? c->Field() : nullptr;
    TDataSet *ds = DataSet();
    if (!f || !ds)
        return;
    if (FReadOnly && c->ReadOnly())
        return;
    try {
        // In browse state the cursor first moves to the selected cell's record, so that the edit
        // falls on the row the user sees selected. Rows count from 0 and record numbers from 1.
        const int row = currentIndex().row();
        if (ds->State() == TDataSetState::dsBrowse && row >= 0 && row != ds->CurrentRow())
            ds->SetRecNo(row + 1);
        ds->Edit();
        // A boolean field is simply inverted. For other types, with values S and N, a stored "s"
        // becomes N, while N, an empty text or an unknown value becomes S.
        if (f->DataType() == TFieldType::ftBoolean)
            f->SetAsBoolean(!f->AsBoolean());
        else if (MesmoTextoAZ(f->AsString(), c->ValueChecked()))
            f->SetAsString(c->ValueUnChecked());
        else
            f->SetAsString(c->ValueChecked());
        ds->Post();
    } catch (const std::exception &e) {
        // A refused Post can leave the record in edit state; cancelling drops the change and
        // brings the data set back to browsing before the error is reported.
        if (ds->State() != TDataSetState::dsBrowse)
            ds->Cancel();
        Fail(e);
    }
}

void TDBGridVyr::ColorirColunaOrdenada(const QString &fieldName)
{
    // Gives the sort colour to one column and clWindow to the others, replacing any colour they
    // were given before. The loop can call SetColor because applying the columns does not change
    // the FColumns list.
    for (const auto &c : FColumns)
        c->SetColor(c->FieldName() == fieldName ? FCorColunaOrdenada : clWindow);
}

void TDBGridVyr::OnCellClicked(const QModelIndex &index)
{
    TCheckColumn *c = ColumnAtSection(index.column());
    // The toggle works on the current cell, not on index; the press that led to this click has
    // already made the clicked cell current. CellClick follows the toggle, so its receivers find
    // the new value, and it carries null for a section without a column.
    if (c && c->Check())
        AlternarMarcacao();
    emit CellClick(c);
}

void TDBGridVyr::OnTitleClicked(int section)
{
    const Ui::TCursorEspera espera;  // for the length of a title click
    TCheckColumn *c = ColumnAtSection(section);
    emit TitleClick(c);
    TField *f = c ? c->Field() : nullptr;
    if (!f || c->Check())
        return;
    TDataSet &ds = f->DataSet();
    // Remembered before the sort, because a reload of the model loses the current index.
    const int coluna = currentIndex().column();
    try {
        // Sorts by the clicked field, or, when the data set already reports that sort, switches to
        // a descending index. For a field Nome this is NOME_INV, created the first time and found
        // in IndexDefs after that.
        if (ds.IndexFieldNames() != f->FieldName()) {
            ds.SetIndexFieldNames(f->FieldName());
        } else {
            const QString nome = (f->FieldName() + QStringLiteral("_INV")).toUpper();
            bool existe = false;
            for (const auto &d : ds.IndexDefs())
                existe = existe || d.Name.compare(nome, Qt::CaseInsensitive) == 0;
            if (!existe)
                ds.AddIndex(nome, f->FieldName(), TIndexOption::ixDescending);
            ds.SetIndexName(nome);
        }
        // Reached only when the sort worked, so a failure leaves the colours alone. c is still
        // valid after a model reset, since CreateColumns carries over the column object of a field
        // that is still there.
        ColorirColunaOrdenada(c->FieldName());
    } catch (const std::exception &e) {
        Fail(e);
    }
    // Re-sorting reloads the model; the cursor's record comes back, the selected column with it.
    const int linha = ds.CurrentRow();
    if (coluna >= 0 && linha >= 0 && currentIndex() != FModel->index(linha, coluna))
        setCurrentIndex(FModel->index(linha, coluna));
}

void TDBGridVyr::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    TCheckColumn *antes = previous.isValid() ? ColumnAtSection(previous.column()) : nullptr;
    TCheckColumn *depois = current.isValid() ? ColumnAtSection(current.column()) : nullptr;
    if (antes != depois) {
        // Leaving comes before entering. Between two check columns, ColExit restores the real edit
        // triggers and ColEnter saves them again; the other way round, ColEnter would save
        // NoEditTriggers and editing would stay off in the whole grid.
        ColExit(antes);
        ColEnter(depois);
    }
    QTableView::currentChanged(current, previous);
}

void TDBGridVyr::ColEnter(TCheckColumn *column)
{
    // A check column is toggled, never edited in place.
    if (column && column->Check()) {
        OriginalOptions = editTriggers();
        setEditTriggers(QAbstractItemView::NoEditTriggers);
    }
}

void TDBGridVyr::ColExit(TCheckColumn *column)
{
    // Without saved triggers there is nothing to restore, as when the column became a check column
    // after the cursor had entered it.
    if (column && column->Check() && OriginalOptions) {
        setEditTriggers(*OriginalOptions);
        OriginalOptions.reset();
    }
}

void TDBGridVyr::keyPressEvent(QKeyEvent *e)
{
    // Taken before the base class moves the cursor. With 5 records, Down on the fourth lands on
    // the last and must not append; only the next Down, which starts on the last row, does.
    const int ultima = FModel->rowCount() - 1;
    const bool naUltima = currentIndex().isValid() && currentIndex().row() == ultima;
    QTableView::keyPressEvent(e);
    TDataSet *ds = DataSet();
    if (e->key() == Qt::Key_Space) {
        TCheckColumn *c = SelectedColumn();
        if (c && c->Check())
            AlternarMarcacao();
        e->accept();
    }
    if (e->key() == Qt::Key_Down && ds && ds->Active()) {
        try {
            // When new records are not allowed, an insertion that Down has started at the end is
            // cancelled at once.
            if (!FPermitirIncluir) {
                e->accept();
                // A record appended at the end: this data set does not mark Eof while inserting.
                const bool noFim = ds->Eof() || currentIndex().row() == FModel->rowCount() - 1;
                if (ds->State() == TDataSetState::dsInsert && noFim)
                    ds->Cancel();
            } else if (naUltima && ds->State() == TDataSetState::dsBrowse && !FReadOnly) {
                ds->Append();
            }
        } catch (const std::exception &ex) {
            Fail(ex);
        }
    }
}

void TDBGridVyr::Fail(const std::exception &e)
{
    // An Exception carries its text as a QString; for other types what() is read as UTF-8. The
    // error leaves as a signal because exceptions must not pass through Qt's event dispatch.
    const auto *ex = dynamic_cast<const Exception *>(&e);
    emit Failed(ex ? ex->Message() : QString::fromUtf8(e.what()));
}

// ---------------------------------------------------------------------------------------------

TDBGridVyrDelegate::TDBGridVyrDelegate(TDBGridVyr *grid) : QStyledItemDelegate(grid), FGrid(grid) {}

bool TDBGridVyrDelegate::editorEvent(QEvent *, QAbstractItemModel *, const QStyleOptionViewItem &, const QModelIndex &)
{
    // The inherited version flips a checkable item by itself on a click or Space. Turning it off
    // leaves AlternarMarcacao as the one way to toggle, so a click does not count twice.
    return false;
}

void TDBGridVyrDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // Colours are settled first and drawn afterwards: column colour, focus highlight, zebra,
    // current row, focused cell, then the form's hook. A later step overrides an earlier one. f is
    // non-null only with a column, which is why the later blocks use col after testing f alone.
    TCheckColumn *col = FGrid->ColumnAtSection(index.column());
    TField *f = col ? col->Field() : nullptr;
    TDataSet *ds = FGrid->DataSet();
    const QRect r = option.rect;
    const QPalette &pal = FGrid->palette();
    QColor pincel = Cor(col ? col->Color() : clWindow, pal.color(QPalette::Base));
    QFont fonte = FGrid->font();
    QColor corTexto = pal.color(QPalette::Text);
    QString texto = index.data(Qt::DisplayRole).toString();
    // The model shows fields it takes for check boxes as a check state only; a plain column
    // shows their text.
    if (f && f->IsCheckColumn() && !col->Check()) {
        try {
            texto = TextoNaLinha(*f, index.row(), true);
        } catch (const std::exception &) {
        }
    }
    const int alinhamento = col && col->Alignment() ? col->Alignment() : index.data(Qt::TextAlignmentRole).toInt();
    const bool linhaAtual = ds && ds->Active() && index.row() == FGrid->currentIndex().row();
    const bool celulaSelecionada = index == FGrid->currentIndex();
    const bool focada = celulaSelecionada && FGrid->hasFocus();

    painter->save();
    // Captures by reference, so the call further down uses the brush, font and text colour as they
    // stand after the hook.
    auto desenharTexto = [&] {
        painter->fillRect(r, pincel);
        painter->setFont(fonte);
        painter->setPen(corTexto);
        const QRect area = r.adjusted(2, 0, -2, 0);
        const Qt::Alignment a = Qt::Alignment(alinhamento ? alinhamento : int(Qt::AlignLeft)) | Qt::AlignVCenter;
        painter->drawText(area, int(a) | Qt::TextSingleLine,
                          QFontMetrics(fonte).elidedText(texto, Qt::ElideRight, area.width()));
    };
    // The inherited drawing: the column's colour, the focused cell highlighted.
    if (focada) {
        pincel = pal.color(QPalette::Highlight);
        corTexto = pal.color(QPalette::HighlightedText);
    }
    if (col && !col->NaoPintarCorAuto()) {
        if (FGrid->Zebrar()) {
            // Rows 0, 2 and 4 get the zebra colour and rows 1 and 3 white. The text colour goes
            // back to normal here because the focus highlight above may have changed it; the
            // focused cell sets it again below.
            pincel = Cor((index.row() + 1) % 2 == 1 ? FGrid->CorZebra() : clWhite, Qt::white);
            corTexto = pal.color(QPalette::Text);
        }
        if (linhaAtual) {
            pincel = Cor(FGrid->CorLinhaSelecionada(), pincel);
            if (FGrid->LinhaNegrito())
                fonte.setBold(true);
        }
        if (focada) {
            pincel = Cor(FGrid->CorCelulaSelecionada(), pincel);
            corTexto = pal.color(QPalette::HighlightedText);
        }
    }
    if (FGrid->OnDesenhaCelula && ds && ds->Active()) {
        // Starts with the look decided so far; whatever background, text colour and font it holds
        // after the hook are the ones drawn.
        TCelulaGrid celula{index.row(), col, linhaAtual, focada, pincel, corTexto, fonte};
        try {
            std::optional<TDataSet::TRowScope> scope;
            // The same rule as in TextoNaLinha: the hook reads this row's record, or the pending
            // values on the row being edited.
            if (index.row() != ds->CurrentRow() || ds->State() != TDataSetState::dsEdit)
                scope.emplace(*ds, index.row());
            FGrid->OnDesenhaCelula(celula);
        } catch (const std::exception &) {
            // a failing form hook leaves the grid's own look
        }
        pincel = celula.Fundo;
        corTexto = celula.Texto;
        fonte = celula.Fonte;
    }
    desenharTexto();
    if (f && (f->DataType() == TFieldType::ftMemo || f->DataType() == TFieldType::ftBlob)) {
        if (!celulaSelecionada)
            painter->fillRect(r, pincel);
        QString memo;
        try {
            memo = TextoNaLinha(*f, index.row());
        } catch (const std::exception &) {
        }
        // Line breaks become blanks so that the memo stays on one line.
        memo.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
        const QFontMetrics fm(fonte);
        painter->setFont(fonte);
        painter->setPen(corTexto);
        painter->setClipRect(r.adjusted(0, 0, 0, -2));
        // This form of drawText takes the baseline, not the top edge, hence the font's ascent.
        painter->drawText(r.left() + 3, r.top() + 2 + fm.ascent(), memo);
        painter->setClipping(false);
        const int larguraTexto = fm.horizontalAdvance(memo);
        // Painting widens the column to the longest memo drawn so far and never narrows it. From a
        // width of 100, a text of 180 gives 188; the repaint that follows finds enough room and
        // stops, so the resizing does not loop.
        if (col->Width() < larguraTexto)
            col->SetWidth(larguraTexto + 8);
        const int larguraTitulo = QFontMetrics(FGrid->horizontalHeader()->font()).horizontalAdvance(col->Title());
        if (larguraTitulo > col->Width() + 8)
            col->SetWidth(larguraTitulo + 8);
    }
    if (f && col->Check()) {
        // Covers the text drawn above, so that the cell shows the box alone.
        painter->fillRect(r, pincel);
        QString valor;
        try {
            valor = TextoNaLinha(*f, index.row());
        } catch (const std::exception &) {
        }
        QStyleOptionButton caixa;
        caixa.state = QStyle::State_Enabled;
        // A value matching neither text drops State_Enabled, which is what greys the box. An empty
        // text left by a failed read goes through the same comparisons.
        if (MesmoTextoAZ(valor, col->ValueUnChecked()))
            caixa.state |= QStyle::State_Off;
        else if (MesmoTextoAZ(valor, col->ValueChecked()))
            caixa.state |= QStyle::State_On;
        else
            caixa.state = QStyle::State_On;  // checked and greyed
        QStyle *estilo = FGrid->style();
        const int lado = estilo->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, FGrid);
        // Centres the box on the cell: with a side of 13 and a centre at 50, it starts at 50 - 6 =
        // 44.
        caixa.rect = QRect(r.center().x() - lado / 2, r.center().y() - lado / 2, lado, lado);
        caixa.palette = pal;
        if (!(caixa.state & QStyle::State_Enabled))
            caixa.palette.setCurrentColorGroup(QPalette::Disabled);
        estilo->drawPrimitive(QStyle::PE_IndicatorCheckBox, &caixa, painter, FGrid);
    }
    painter->restore();
}
