/*
 * Keeps the screen state of forms and grids in files of the configuration folder, and paints the
 * search grids through one delegate per grid. SalvaColunasGrid writes a section for each column;
 * the two loading functions read them back through LeLayout and hand them to AplicaLayout once the
 * column count agrees. For the look, PintaColunaGrid and DesenhaLinhaGrid store colours in the
 * grid's TDelegadoGrade and request a repaint, and initStyleOption picks them up cell by cell.
 * PreparaGridPesquisa joins both sides by sending title clicks to OrdenaGridTitulo.
 */
#include "U_FUNCOES.Grade.h"

#include "Ds.DataSetModel.h"
#include "Rtl.IniFiles.h"
#include "Rtl.SysUtils.h"
#include "Ui.FormSettings.h"
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QPainter>
#include <QPointer>
#include <QStandardPaths>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QWidget>
#include <map>

namespace {

// Holds the folder set by DefinePastaConfiguracao; empty means the default one.
QString &PastaDefinida()
{
    static QString p;
    return p;
}

QString Caminho(const QString &arquivo)
{
    if (QFileInfo(arquivo).isAbsolute())
        return arquivo;
    return QDir(PastaConfiguracao()).filePath(arquivo);
}

// Null when the grid has no model or one of another type, so callers test the result.
TDataSetModel *Modelo(const QTableView &grid) { return qobject_cast<TDataSetModel *>(grid.model()); }

// The look of the search grids' cells: colours per column, zebra rows, the current row and the
// focused cell, each painting over the previous one.
class TDelegadoGrade : public QStyledItemDelegate {
public:
    explicit TDelegadoGrade(QTableView *grid) : QStyledItemDelegate(grid), FGrid(grid) {}
    std::map<QString, QColor> CoresColunas;  // by upper-cased field name
    bool Zebra = false;
    // False until DesenhaLinhaGrid runs; till then the column colours are the only change to a
    // cell.
    bool Linhas = false;
    QColor CorLinhaAtual, CorFoco;
    bool Negrito = false;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        // The base call goes first because it fills the option from the model and would overwrite
        // the changes made below.
        QStyledItemDelegate::initStyleOption(option, index);
        const TDataSetModel *m = qobject_cast<const TDataSetModel *>(index.model());
        if (const TField *f = m ? m->ColumnField(index.column()) : nullptr) {
            const auto c = CoresColunas.find(f->FieldName().toUpper());
            if (c != CoresColunas.end())
                option->backgroundBrush = c->second;
        }
        if (!Linhas)
            return;
        // Row 0 gives 1 % 2 == 1 and takes CorZebra, row 1 gives 0 and is white, and so on.
        if (Zebra)
            option->backgroundBrush = (index.row() + 1) % 2 == 1 ? QColor(Rtl::ColorToQColor(CorZebra)) : QColor(Qt::white);
        const TDataSet *ds = m ? m->DataSet() : nullptr;
        // The highlighted row is the data set's current one, not the view's selection.
        if (ds && ds->Active() && ds->CurrentRow() == index.row()) {
            option->backgroundBrush = CorLinhaAtual;
            option->font.setBold(Negrito);
        }
        if (FGrid->hasFocus() && FGrid->currentIndex() == index)
            option->backgroundBrush = CorFoco;
        // Without this the style would paint its selection highlight instead of the colours chosen
        // here.
        option->state &= ~QStyle::State_Selected;
        if (const TField *f = m ? m->ColumnField(index.column()) : nullptr;
            f && ds && ds->Active() && (f->DataType() == TFieldType::ftMemo || f->DataType() == TFieldType::ftBlob)) {
            // Memo fields show their text, and their column grows to it and to its title.
            TDataSet::TRowScope linha(*ds, index.row());
            option->text = f->AsString();
            const int texto = option->fontMetrics.horizontalAdvance(option->text) + 8;
            const int titulo = FGrid->horizontalHeader()->fontMetrics().horizontalAdvance(
                                   m->headerData(index.column(), Qt::Horizontal).toString()) + 8;
            // Each width has 8 pixels of margin: a text of 120 and a title of 50 give max(128, 58)
            // = 128. The column is only ever widened.
            const int largura = std::max(texto, titulo);
            if (FGrid->columnWidth(index.column()) < largura) {
                const int coluna = index.column();
                QPointer<QTableView> grid(FGrid);
                // Resizing while the view is painting or measuring would change its layout midway,
                // so the change waits for the event loop. The width is tested again there, since
                // other cells may have queued a wider one meanwhile.
                QMetaObject::invokeMethod(
                    FGrid, [grid, coluna, largura] {
                        if (grid && grid->columnWidth(coluna) < largura)
                            grid->setColumnWidth(coluna, largura);
                    },
                    Qt::QueuedConnection);
            }
        }
    }

private:
    QTableView *FGrid;
};

TDelegadoGrade &Delegado(QTableView &grid)
{
    // dynamic_cast, since the class has no Q_OBJECT for qobject_cast to recognise. Reusing the
    // delegate keeps the colours set by earlier calls.
    if (auto *d = dynamic_cast<TDelegadoGrade *>(grid.itemDelegate()))
        return *d;
    auto *d = new TDelegadoGrade(&grid);
    grid.setItemDelegate(d);
    return *d;
}

// One column of a layout file.
struct TColunaLayout {
    QString Campo;
    QString Titulo;
    int Largura = 64;
    // Place on screen from the left, whereas the entry's index in the vector is the logical
    // column.
    int Posicao = 0;
    bool Visivel = true;
};

// Returns all the columns or none: with Quantidade 3 and no section Coluna2 the result is empty,
// which the callers then ignore. A missing Quantidade reads as 0 and is empty as well.
std::vector<TColunaLayout> LeLayout(const QString &arquivo)
{
    const TIniFile ini(Caminho(arquivo));
    const int n = ini.ReadInteger(QStringLiteral("Colunas"), QStringLiteral("Quantidade"), 0);
    std::vector<TColunaLayout> r;
    for (int i = 0; i < n; ++i) {
        const QString s = QStringLiteral("Coluna%1").arg(i);
        if (!ini.SectionExists(s))
            return {};
        TColunaLayout c;
        c.Campo = ini.ReadString(s, QStringLiteral("Campo"), QString());
        c.Titulo = ini.ReadString(s, QStringLiteral("Titulo"), QString());
        c.Largura = ini.ReadInteger(s, QStringLiteral("Largura"), 64);
        c.Posicao = ini.ReadInteger(s, QStringLiteral("Posicao"), i);
        c.Visivel = ini.ReadBool(s, QStringLiteral("Visivel"), true);
        r.push_back(c);
    }
    return r;
}

// The layout must have as many entries as the grid has columns; both callers check this first,
// since the indexes go straight to the header.
void AplicaLayout(QTableView &grid, const std::vector<TColunaLayout> &layout)
{
    QHeaderView *h = grid.horizontalHeader();
    for (int i = 0; i < static_cast<int>(layout.size()); ++i) {
        h->resizeSection(i, layout[i].Largura);
        h->setSectionHidden(i, !layout[i].Visivel);
    }
    // Visual order: place the columns by their saved position, lowest first.
    std::vector<int> ordem(layout.size());
    for (int i = 0; i < static_cast<int>(layout.size()); ++i)
        ordem[i] = i;
    // Positions 2, 0, 1 for columns 0, 1, 2 give the order 1, 2, 0. The stable sort leaves columns
    // with equal positions in logical order.
    std::stable_sort(ordem.begin(), ordem.end(), [&](int a, int b) { return layout[a].Posicao < layout[b].Posicao; });
    // Filled from the left: each column still to be placed lies at or to the right of destino, so
    // a move never disturbs those already set. visualIndex is asked anew each time because every
    // move shifts other columns.
    for (int destino = 0; destino < static_cast<int>(ordem.size()); ++destino)
        h->moveSection(h->visualIndex(ordem[destino]), destino);
}

int Colunas(const QTableView &grid) { return grid.model() ? grid.model()->columnCount() : 0; }

}  // namespace

QString PastaConfiguracao()
{
    QString p = PastaDefinida();
    if (p.isEmpty())
        p = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/Ostravelkin");
    QDir().mkpath(p);
    return p;
}

void DefinePastaConfiguracao(const QString &pasta) { PastaDefinida() = pasta; }

// The folder is looked up on each call, so DefinePastaConfiguracao takes effect at once.
QString ArquivoPosicaoForms() { return Ui::ArquivoPosicaoForms(PastaConfiguracao()); }

void SalvaPosicaoForm(QWidget &form, const QString &secao) { Ui::SalvaPosicaoForm(ArquivoPosicaoForms(), form, secao); }

void CarregaPosicaoForm(QWidget &form, const QString &secao) { Ui::CarregaPosicaoForm(ArquivoPosicaoForms(), form, secao); }

bool GravaConfigForm(const QWidget &form, const QString &chave, const QString &valor, int tipo)
{
    return Ui::GravaConfigForm(PastaConfiguracao(), form, chave, valor, tipo);
}

QString LeConfigForm(const QWidget &form, const QString &chave, int tipo)
{
    return Ui::LeConfigForm(PastaConfiguracao(), form, chave, tipo);
}

void SalvaColunasGrid(const QTableView &grid, const QString &arquivo)
{
    const QString caminho = Caminho(arquivo);
    // Starts from an empty file; otherwise going from 5 columns to 3 would leave the sections
    // Coluna3 and Coluna4 behind.
    QFile::remove(caminho);
    TIniFile ini(caminho);
    const TDataSetModel *m = Modelo(grid);
    const QHeaderView *h = grid.horizontalHeader();
    const int n = Colunas(grid);
    ini.WriteInteger(QStringLiteral("Colunas"), QStringLiteral("Quantidade"), n);
    for (int i = 0; i < n; ++i) {
        const QString s = QStringLiteral("Coluna%1").arg(i);
        const TField *f = m ? m->ColumnField(i) : nullptr;
        ini.WriteString(s, QStringLiteral("Campo"), f ? f->FieldName() : QString());
        // The model needs no test here: without one, Colunas gives 0 and the loop does not run.
        ini.WriteString(s, QStringLiteral("Titulo"), grid.model()->headerData(i, Qt::Horizontal).toString());
        ini.WriteInteger(s, QStringLiteral("Largura"), h->sectionSize(i));
        ini.WriteInteger(s, QStringLiteral("Posicao"), h->visualIndex(i));
        ini.WriteBool(s, QStringLiteral("Visivel"), !h->isSectionHidden(i));
    }
}

void CarregaColunasGrid(QWidget &, QTableView &grid, const QString &arquivo)
{
    if (!QFileInfo::exists(Caminho(arquivo)))
        return;
    const std::vector<TColunaLayout> layout = LeLayout(arquivo);
    const int n = static_cast<int>(layout.size());
    // Only the count is compared, not Campo or Titulo, so entries are matched to columns by index.
    if (n == Colunas(grid) && n > 1)
        AplicaLayout(grid, layout);
}

void CarregaLayoutGrid(QTableView &grid, const QString &arquivo)
{
    // Check columns come from their fields, so a layout leaves them as they are.
    if (!QFileInfo::exists(Caminho(arquivo)))
        return;
    const std::vector<TColunaLayout> layout = LeLayout(arquivo);
    // Unlike CarregaColunasGrid, accepts a grid with a single column.
    if (static_cast<int>(layout.size()) == Colunas(grid) && !layout.empty())
        AplicaLayout(grid, layout);
}

void PintaColunaGrid(QTableView &grid, const QString &campo, TColor cor, bool manterOutras)
{
    TDelegadoGrade &d = Delegado(grid);
    // The other columns get an explicit base colour instead of no entry. Keys are upper-cased to
    // match the lookup in initStyleOption.
    if (!manterOutras) {
        d.CoresColunas.clear();
        if (const TDataSetModel *m = Modelo(grid))
            for (int i = 0; i < m->columnCount(); ++i)
                if (const TField *f = m->ColumnField(i))
                    d.CoresColunas[f->FieldName().toUpper()] = grid.palette().color(QPalette::Base);
    }
    // Set after the loop, which also writes the base colour for this field.
    d.CoresColunas[campo.toUpper()] = Rtl::ColorToQColor(cor);
    // The cells are drawn on the viewport, so that is the widget to repaint.
    grid.viewport()->update();
}

int IndiceColunaGrid(const QTableView &grid, const QString &campo)
{
    // A result of 0 may mean the first column or no match. The loop runs on after a match, which
    // makes the last one win.
    int r = 0;
    if (const TDataSetModel *m = Modelo(grid))
        for (int i = 0; i < m->columnCount(); ++i)
            if (const TField *f = m->ColumnField(i); f && f->FieldName().compare(campo, Qt::CaseInsensitive) == 0)
                r = i;
    return r;
}

void OrdenaGridTitulo(QTableView &grid, int coluna)
{
    TDataSetModel *m = Modelo(grid);
    if (!m || !m->ColumnField(coluna))
        return;
    QApplication::setOverrideCursor(Qt::BusyCursor);
    // The destructor restores the cursor on every way out, an exception from the sort included.
    struct TRestaura {
        ~TRestaura() { QApplication::restoreOverrideCursor(); }
    } restaura;
    m->TitleClick(coluna);
    PintaColunaGrid(grid, m->ColumnField(coluna)->FieldName(), CorColunaOrdenada, false);
}

void DesenhaLinhaGrid(QTableView &grid, bool zebra, TColor corLinhaAtual, TColor corFoco, bool negrito)
{
    // Each call replaces all the row settings but leaves the column colours alone.
    TDelegadoGrade &d = Delegado(grid);
    d.Linhas = true;
    d.Zebra = zebra;
    d.CorLinhaAtual = Rtl::ColorToQColor(corLinhaAtual);
    d.CorFoco = Rtl::ColorToQColor(corFoco);
    d.Negrito = negrito;
    grid.viewport()->update();
}

void PreparaGridPesquisa(QTableView &grid)
{
    QHeaderView *titulos = grid.horizontalHeader();
    // Drops the handler of an earlier call, so preparing a grid twice does not sort twice per
    // click; the next line removes the model's own. The model must already be set, because Qt
    // takes a null receiver as every receiver.
    QObject::disconnect(titulos, &QHeaderView::sectionClicked, &grid, nullptr);
    QObject::disconnect(titulos, &QHeaderView::sectionClicked, grid.model(), nullptr);
    // The grid is also the connection's context, so the captured pointer is not used after the
    // grid is destroyed.
    QObject::connect(titulos, &QHeaderView::sectionClicked, &grid, [g = &grid](int coluna) { OrdenaGridTitulo(*g, coluna); });
    DesenhaLinhaGrid(grid, true, clSkyBlue, clTeal, true);
}
