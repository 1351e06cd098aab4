/*
 * Shows a run of consecutive records as stacked panels and keeps it in step with the data set's
 * cursor. Clicks, keys and the scroll bar end in VaiPara, which moves the cursor, while data set
 * events arrive in OnDataEvent and lead to Atualizar, which scrolls and refills the panels. FTopo
 * is the record on the first panel, so panel i stands for record FTopo + i. A new size, panel
 * height or design rebuilds the panels.
 */
#include "DBCtrlGrid.h"

#include "Ui.Controls.h"
#include "Ui.Messages.h"
#include <QKeyEvent>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>

namespace {

void FiltraTudo(QWidget *w, QObject *filtro)
{
    w->installEventFilter(filtro);
    for (QWidget *filho : w->findChildren<QWidget *>())
        filho->installEventFilter(filtro);
}

}  // namespace

TDBCtrlGrid::TDBCtrlGrid(QWidget *parent) : QFrame(parent)
{
    setFrameShape(QFrame::StyledPanel);
    setFocusPolicy(Qt::StrongFocus);
    FBarra = new QScrollBar(Qt::Vertical, this);
    FBarra->setObjectName(QStringLiteral("ScrollBar"));
    FBarra->setFocusPolicy(Qt::NoFocus);
    // The bar shows and moves the current record, as the grid's own scroll bar does.
    connect(FBarra, &QScrollBar::valueChanged, this, [this](int v) {
        if (!FAtualizando)
            Ui::Guarded([&] { VaiPara(v); });
    });
    CriaPaineis();
}

TDBCtrlGrid::~TDBCtrlGrid() { SetDataSet(nullptr); }

void TDBCtrlGrid::SetDataSet(TDataSet *ds)
{
    // The observer must leave the old data set before FDataSet changes; its callback captures this
    // grid and would outlive it. FObservador is 0 while nothing is registered.
    if (FDataSet && FObservador)
        FDataSet->RemoveObserver(FObservador);
    FObservador = 0;
    FDataSet = ds;
    FTopo = 0;
    if (FDataSet)
        FObservador = FDataSet->AddRowObserver([this](TDataEvent e, int arg, int) { OnDataEvent(e, arg); });
    Atualizar();
}

void TDBCtrlGrid::SetDesenhoPainel(TDesenhoPainel desenho)
{
    FDesenho = std::move(desenho);
    CriaPaineis();
}

void TDBCtrlGrid::SetOnPaintPanel(TPaintPanelEvent e)
{
    FOnPaintPanel = std::move(e);
    Atualizar();
}

void TDBCtrlGrid::SetPanelHeight(int v)
{
    FPanelHeight = std::max(1, v);
    CriaPaineis();
}

void TDBCtrlGrid::SetColor(TColor v)
{
    FCor = v;
    Atualizar();
}

void TDBCtrlGrid::SetSelectedColor(TColor v)
{
    FCorSelecionada = v;
    Atualizar();
}

QRect TDBCtrlGrid::AreaPaineis() const
{
    QRect r = contentsRect();
    r.setRight(r.right() - FBarra->sizeHint().width());
    return r;
}

void TDBCtrlGrid::CriaPaineis()
{
    for (QWidget *p : FPaineis)
        delete p;
    FPaineis.clear();
    const QRect area = AreaPaineis();
    FBarra->setGeometry(area.right() + 1, area.top(), FBarra->sizeHint().width(), area.height());
    // Whole panels that fit: a height of 300 with panels of 72 gives 4. A grid lower than one
    // panel still gets one.
    const int n = std::max(1, area.height() / FPanelHeight);
    for (int i = 0; i < n; ++i) {
        auto *p = new QWidget(this);
        p->setObjectName(QStringLiteral("Painel%1").arg(i));
        p->setGeometry(area.left(), area.top() + i * FPanelHeight, area.width(), FPanelHeight);
        if (FDesenho)
            FDesenho(*p);
        // Comes after FDesenho has added its controls, since the filter goes on the children that
        // exist at this moment.
        FiltraTudo(p, this);
        p->show();
        FPaineis.push_back(p);
    }
    Atualizar();
}

int TDBCtrlGrid::PanelIndex() const
{
    if (!FDataSet || !FDataSet->Active())
        return -1;
    const int atual = FDataSet->CurrentRow();
    if (atual < FTopo || atual >= FTopo + RowCount())
        return -1;
    return atual - FTopo;
}

void TDBCtrlGrid::MostraAtual()
{
    if (!FDataSet || !FDataSet->Active()) {
        FTopo = 0;
        return;
    }
    const int total = FDataSet->RecordCount();
    const int atual = FDataSet->CurrentRow();
    if (atual >= 0) {
        if (atual < FTopo)
            FTopo = atual;
        else if (atual >= FTopo + RowCount())
            FTopo = atual - RowCount() + 1;
    }
    // Keeps the last panels filled when records run out: with 10 records and 4 panels FTopo is at
    // most 6. Before that, moving to record 6 from FTopo 0 gives 6 - 4 + 1 = 3, which puts it on
    // the last panel.
    FTopo = std::clamp(FTopo, 0, std::max(0, total - RowCount()));
}

void TDBCtrlGrid::Atualizar()
{
    // Setting the bar's value below emits valueChanged, and a paint hook may touch the data set;
    // the flag stops either from starting a second pass. TFim clears it even when the hook throws.
    if (FAtualizando)
        return;
    FAtualizando = true;
    struct TFim {
        bool &F;
        ~TFim() { F = false; }
    } fim{FAtualizando};
    MostraAtual();
    const bool ativo = FDataSet && FDataSet->Active();
    const int total = ativo ? FDataSet->RecordCount() : 0;
    const int atual = PanelIndex();
    // The bar counts records, not scroll positions: its value is the current record's row, so
    // dragging it moves the cursor.
    FBarra->setRange(0, std::max(0, total - 1));
    FBarra->setPageStep(RowCount());
    FBarra->setValue(ativo ? std::max(0, FDataSet->CurrentRow()) : 0);
    for (int i = 0; i < RowCount(); ++i) {
        QWidget *p = FPaineis[i];
        const int row = FTopo + i;
        if (row >= total) {
            p->hide();
            continue;
        }
        Ui::FillBackground(p, Ui::Color(i == atual ? FCorSelecionada : FCor));
        if (FOnPaintPanel) {
            TDataSet::TRowScope registro(*FDataSet, row);
            FOnPaintPanel(*this, i, *p);
        }
        p->show();
    }
}

void TDBCtrlGrid::OnDataEvent(TDataEvent e, int arg)
{
    switch (e) {
    case TDataEvent::deDestroying:
        // The data set is going away, so the pointer is dropped without RemoveObserver; the
        // destructor's SetDataSet(nullptr) then finds nothing to detach from.
        FDataSet = nullptr;
        FObservador = 0;
        break;
    case TDataEvent::deRowInserted:
        // The records in view stay in view.
        if (arg < FTopo)
            ++FTopo;
        break;
    case TDataEvent::deRowRemoved:
        if (arg < FTopo)
            --FTopo;
        break;
    default:
        break;
    }
    Atualizar();
}

void TDBCtrlGrid::VaiPara(int row)
{
    // Rows outside the data are ignored, which is what stops Up on the first record and Down on
    // the last. SetRecNo counts from 1, rows from 0.
    if (!FDataSet || !FDataSet->Active() || row < 0 || row >= FDataSet->RecordCount())
        return;
    if (row != FDataSet->CurrentRow())
        FDataSet->SetRecNo(row + 1);
}

void TDBCtrlGrid::resizeEvent(QResizeEvent *e)
{
    QFrame::resizeEvent(e);
    CriaPaineis();
}

void TDBCtrlGrid::keyPressEvent(QKeyEvent *e)
{
    if (FDataSet && FDataSet->Active() && e->modifiers() == Qt::NoModifier) {
        const int atual = std::max(0, FDataSet->CurrentRow());
        int destino = -1;
        switch (e->key()) {
        case Qt::Key_Up: destino = atual - 1; break;
        case Qt::Key_Down: destino = atual + 1; break;  // never past the last: no new record
        case Qt::Key_PageUp: destino = std::max(0, atual - RowCount()); break;
        case Qt::Key_PageDown: destino = std::min(FDataSet->RecordCount() - 1, atual + RowCount()); break;
        case Qt::Key_Home: destino = 0; break;
        case Qt::Key_End: destino = FDataSet->RecordCount() - 1; break;
        default: break;
        }
        // Up on the first record also gives -1 but is still consumed here. For the other keys -1
        // means not handled, as with PageDown or End on an empty data set, and the key goes to the
        // owner.
        if (destino != -1 || e->key() == Qt::Key_Up) {
            Ui::Guarded([&] { VaiPara(destino); });
            e->accept();
            return;
        }
    }
    e->ignore();  // the owner's key handler decides
}

void TDBCtrlGrid::wheelEvent(QWheelEvent *e)
{
    if (!FOnMouseWheel) {
        e->ignore();
        return;
    }
    bool tratado = false;
    Ui::Guarded([&] { FOnMouseWheel(this, e->modifiers(), e->angleDelta().y(), e->position().toPoint(), tratado); });
    e->setAccepted(tratado);
}

bool TDBCtrlGrid::eventFilter(QObject *o, QEvent *e)
{
    if (e->type() == QEvent::MouseButtonPress) {
        // A click on a panel or any of its controls makes that panel's record current.
        for (QObject *w = o; w && w != this; w = w->parent()) {
            const auto it = std::find(FPaineis.begin(), FPaineis.end(), w);
            if (it != FPaineis.end()) {
                const int row = FTopo + static_cast<int>(it - FPaineis.begin());
                Ui::Guarded([&] { VaiPara(row); });
                setFocus(Qt::MouseFocusReason);
                break;
            }
        }
    }
    return QFrame::eventFilter(o, e);
}

void TDBCtrlGridUtil::DBGridMouseWheel(QObject *Sender, Qt::KeyboardModifiers, int WheelDelta, QPoint, bool &)
{
    if (WheelDelta == 0)
        return;
    // A null sender or one of another class gives null here, and the turn is then ignored, as it
    // is without an active data set.
    auto *grid = qobject_cast<TDBCtrlGrid *>(Sender);
    if (!grid || !grid->DataSet() || !grid->DataSet()->Active())
        return;
    if (WheelDelta > 0)
        grid->DataSet()->Prior();
    else
        grid->DataSet()->Next();
    grid->update();
}
