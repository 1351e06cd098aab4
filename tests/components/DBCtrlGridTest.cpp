/*
 * Drives TDBCtrlGrid, which shows one panel per record, over a ten-record data set and real
 * widgets. The grid builds its panels with the drawing callback and fills them through the paint
 * callback, which reads whichever record the grid has made current for that panel. Clicks, keys
 * and the wheel move the data set's cursor, and the grid follows by scrolling and marking the
 * current panel. A last test checks the page area of TPageControl.
 */
#include "DBCtrlGrid.h"
#include "PageControls.Utils.h"
#include "UiTest.h"

#include <QKeyEvent>
#include <QLabel>
#include <QWheelEvent>

namespace {

// The form that owns the grid: it records the keys that reach it.
class TDono : public QWidget {
public:
    std::vector<int> Teclas;

protected:
    // Receives the keys the grid leaves unhandled, since Qt passes an ignored key event on to the
    // parent widget.
    void keyPressEvent(QKeyEvent *e) override { Teclas.push_back(e->key()); }
};

class ControlGrid : public ::testing::Test {
protected:
    void SetUp() override
    {
        Ds.AddFieldDef(QStringLiteral("CODIGO"), TFieldType::ftInteger).AddFieldDef(QStringLiteral("NOME"), TFieldType::ftString, 30);
        Ds.CreateDataSet();
        for (int i = 1; i <= 10; ++i) {
            Ds.Append();
            Ds.FieldByName(QStringLiteral("CODIGO")).SetAsInteger(i);
            Ds.FieldByName(QStringLiteral("NOME")).SetAsString(QStringLiteral("Produto %1").arg(i));
            Ds.Post();
        }
        Ds.First();
        Grid = new TDBCtrlGrid(&Dono);
        // The height is 215 pixels: three panels take 180, and what remains is too little for a
        // fourth.
        Grid->setGeometry(0, 0, 300, 3 * 60 + 35);  // three panels and a bit
        Grid->SetPanelHeight(60);
        Grid->SetDesenhoPainel([](QWidget &p) {
            auto *l = new QLabel(&p);
            l->setObjectName(QStringLiteral("lblNome"));
            l->setGeometry(4, 4, 200, 20);
        });
        // The index is the panel's place on screen, not the record number: after scrolling by one,
        // panel 2 shows "2: Produto 4".
        Grid->SetOnPaintPanel([this](TDBCtrlGrid &, int i, QWidget &p) {
            ++Pinturas;
            p.findChild<QLabel *>(QStringLiteral("lblNome"))
                ->setText(QStringLiteral("%1: %2").arg(i).arg(Ds.FieldByName(QStringLiteral("NOME")).AsString()));
        });
        // The colour number holds red in its low byte, so 0xF0CAA6 is red A6, green CA, blue F0.
        Grid->SetSelectedColor(0xF0CAA6);
        Grid->SetColor(clWhite);
        Grid->SetDataSet(&Ds);
        Dono.resize(300, 300);
        Dono.show();
    }
    QString Texto(int painel) const
    {
        return Grid->Painel(painel)->findChild<QLabel *>(QStringLiteral("lblNome"))->text();
    }
    // Installs the shared wheel handler and delivers the event directly, so it is handled before
    // Roda returns.
    void Roda(QPoint delta)
    {
        Grid->SetOnMouseWheel(&TDBCtrlGridUtil::DBGridMouseWheel);
        QWheelEvent e(QPointF(10, 10), Grid->mapToGlobal(QPointF(10, 10)), QPoint(), delta, Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(Grid, &e);
    }

    // The data set is declared first and so destroyed last, after the form has taken its child
    // grid with it.
    TDataSet Ds;
    TDono Dono;
    TDBCtrlGrid *Grid = nullptr;
    int Pinturas = 0;
};

}  // namespace

TEST_F(ControlGrid, OnePanelPerRecordAsManyAsTheHeightHolds)
{
    ASSERT_EQ(Grid->RowCount(), 3);
    EXPECT_EQ(Texto(0), QStringLiteral("0: Produto 1"));
    EXPECT_EQ(Texto(2), QStringLiteral("2: Produto 3"));
    EXPECT_EQ(Ds.RecNo(), 1) << "painting reads the records without moving the cursor";
    EXPECT_EQ(Grid->PanelIndex(), 0);
    // The current record's panel is marked.
    EXPECT_TRUE(TestUi::SameColor(TestUi::PixelAt(*Grid->Painel(0), QPoint(250, 50)), QColor(0xA6, 0xCA, 0xF0)));
    EXPECT_TRUE(TestUi::SameColor(TestUi::PixelAt(*Grid->Painel(1), QPoint(250, 50)), Qt::white));

    // Both frame borders are added so that the inside holds exactly five panels.
    Grid->resize(300, 5 * 60 + 2 * Grid->frameWidth());
    EXPECT_EQ(Grid->RowCount(), 5);
    EXPECT_EQ(Texto(4), QStringLiteral("4: Produto 5"));
}

TEST_F(ControlGrid, ClicksKeysAndTheEndOfTheRecords)
{
    QTest::mouseClick(Grid->Painel(2)->findChild<QLabel *>(), Qt::LeftButton);
    EXPECT_EQ(Ds.RecNo(), 3) << "a click on a panel's control picks its record";
    EXPECT_EQ(Grid->PanelIndex(), 2);
    QTest::keyClick(Grid, Qt::Key_Down);
    EXPECT_EQ(Ds.RecNo(), 4);
    EXPECT_EQ(Grid->TopRow(), 1) << "the current record stays in view";
    EXPECT_EQ(Texto(2), QStringLiteral("2: Produto 4"));
    // End goes to record 10, where a further Down must stop instead of appending. The navigation
    // keys are used up by the grid, so the form has recorded none so far.
    QTest::keyClick(Grid, Qt::Key_End);
    QTest::keyClick(Grid, Qt::Key_Down);
    EXPECT_EQ(Ds.RecNo(), 10);
    EXPECT_EQ(Ds.RecordCount(), 10) << "Down at the last record adds nothing";
    EXPECT_TRUE(Dono.Teclas.empty());

    // These keys pass through to the form and leave the records untouched, so the form can give
    // them its own meaning.
    QTest::keyClick(Grid, Qt::Key_Return);
    QTest::keyClick(Grid, Qt::Key_Delete);
    QTest::keyClick(Grid, Qt::Key_Insert);
    EXPECT_EQ(Dono.Teclas, (std::vector<int>{Qt::Key_Return, Qt::Key_Delete, Qt::Key_Insert}));
    EXPECT_EQ(Ds.RecordCount(), 10);
}

TEST_F(ControlGrid, OneRecordPerWheelNotchWhateverTheDelta)
{
    // The cases build on one another from record 5: up to 4, up to 3, down to 4, down to 5. A
    // delta of 240 still counts as one step, and sideways or zero deltas move nothing.
    Ds.SetRecNo(5);
    const struct {
        QPoint Delta;
        int RecNo;
    } casos[] = {
        {{0, 120}, 4}, {{0, 240}, 3}, {{0, -240}, 4}, {{0, -120}, 5}, {{120, 0}, 5}, {{0, 0}, 5},
    };
    for (const auto &c : casos) {
        Roda(c.Delta);
        EXPECT_EQ(Ds.RecNo(), c.RecNo) << c.Delta.x() << "," << c.Delta.y();
    }
}

TEST_F(ControlGrid, ThePostedRecordStaysCurrentAndShowsItsNewValues)
{
    Ds.SetRecNo(2);
    // The count taken before the edit shows that posting repaints the panels.
    const int antes = Pinturas;
    Ds.Edit();
    Ds.FieldByName(QStringLiteral("NOME")).SetAsString(QStringLiteral("Filtro de óleo"));
    Ds.Post();
    EXPECT_EQ(Ds.RecNo(), 2);
    EXPECT_EQ(Grid->PanelIndex(), 1);
    EXPECT_EQ(Texto(1), QStringLiteral("1: Filtro de óleo"));
    EXPECT_GT(Pinturas, antes);

    // With the data set closed there is no current record, so the index is -1 and the panels are
    // hidden.
    Ds.Close();
    EXPECT_EQ(Grid->PanelIndex(), -1);
    EXPECT_FALSE(Grid->Painel(0)->isVisible());
}

TEST(PageControl, PagesCoverTheWholeAreaBelowTheTabs)
{
    TPageControl pc;
    pc.resize(400, 300);
    auto *pagina = new QWidget;
    pc.addTab(pagina, QStringLiteral("Pedidos"));
    pc.addTab(new QWidget, QStringLiteral("Clientes"));
    pc.show();
    QApplication::processEvents();
    // The page sits inside inner widgets, so its corner is mapped to the control before comparing.
    // QRect's right and bottom are the last pixels inside, hence 399 and 299 for a 400 by 300
    // control.
    const QRect r(pagina->mapTo(&pc, QPoint(0, 0)), pagina->size());
    EXPECT_EQ(r.left(), 0);
    EXPECT_EQ(r.right(), pc.width() - 1);
    EXPECT_EQ(r.bottom(), pc.height() - 1);
}
