#pragma once
// The control grid: one panel per record, each built like the form's design panel, stacked down
// the grid as many as its height holds. The current record's panel is marked, a hook fills each
// panel from its record, a click makes its panel's record current, and the arrow and page keys
// move through the records; every other key goes on to the owner. The grid never adds a record.
#include "Ds.DataSet.h"
#include "Rtl.Graphics.h"
#include <QFrame>
#include <functional>
#include <vector>

class QScrollBar;

class TDBCtrlGrid : public QFrame {
    Q_OBJECT
public:
    // Builds one panel as the design panel is (its controls as children of the panel given).
    using TDesenhoPainel = std::function<void(QWidget &painel)>;
    // Fills the panel of visible row `index` from its record: the data set's fields read that
    // record while the hook runs, without moving the cursor.
    using TPaintPanelEvent = std::function<void(TDBCtrlGrid &grid, int index, QWidget &painel)>;
    using TMouseWheelEvent = std::function<void(QObject *Sender, Qt::KeyboardModifiers Shift, int WheelDelta,
                                                QPoint MousePos, bool &Handled)>;

    explicit TDBCtrlGrid(QWidget *parent = nullptr);
    ~TDBCtrlGrid() override;

    void SetDataSet(TDataSet *ds);
    TDataSet *DataSet() const { return FDataSet; }
    void SetDesenhoPainel(TDesenhoPainel desenho);
    void SetOnPaintPanel(TPaintPanelEvent e);
    void SetOnMouseWheel(TMouseWheelEvent e) { FOnMouseWheel = std::move(e); }

    int PanelHeight() const { return FPanelHeight; }
    void SetPanelHeight(int v);
    // Panels shown at once: the grid's height over the panel height, at least one.
    int RowCount() const { return static_cast<int>(FPaineis.size()); }
    QWidget *Painel(int index) const { return FPaineis.at(index); }
    // The visible row of the current record, -1 when there is none.
    int PanelIndex() const;
    int TopRow() const { return FTopo; }

    TColor Color() const { return FCor; }
    void SetColor(TColor v);
    TColor SelectedColor() const { return FCorSelecionada; }
    void SetSelectedColor(TColor v);

    // Fills every panel again from the data set.
    void Atualizar();

protected:
    void resizeEvent(QResizeEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void wheelEvent(QWheelEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void CriaPaineis();
    void OnDataEvent(TDataEvent e, int arg);
    void MostraAtual();
    void VaiPara(int row);
    QRect AreaPaineis() const;

    TDataSet *FDataSet = nullptr;
    int FObservador = 0;
    TDesenhoPainel FDesenho;
    TPaintPanelEvent FOnPaintPanel;
    TMouseWheelEvent FOnMouseWheel;
    int FPanelHeight = 72;
    int FTopo = 0;
    TColor FCor = clBtnFace;
    TColor FCorSelecionada = clHighlight;
    std::vector<QWidget *> FPaineis;
    QScrollBar *FBarra;
    bool FAtualizando = false;
};

// The mouse wheel of the control grids: one record back for a wheel turned away from the user,
// one forward towards the user, whatever the size of the turn; a delta of 0 does nothing.
class TDBCtrlGridUtil {
public:
    static void DBGridMouseWheel(QObject *Sender, Qt::KeyboardModifiers Shift, int WheelDelta, QPoint MousePos,
                                 bool &Handled);
};
