// The data grid on a real data set, in real widgets on the offscreen platform.
#include "DBGridVyr.h"
#include "Ui.Fonts.h"
#include "Ui.Messages.h"
#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Loads four records in the unsorted order 3, 1, 2, 4. The ATIVO texts mix letter cases and
// include "talvez", which is neither the checked nor the unchecked text, so the check columns meet
// three states.
class DBGridVyrTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        DS.AddFieldDef(QStringLiteral("CODIGO"), TFieldType::ftInteger)
            .AddFieldDef(QStringLiteral("NOME"), TFieldType::ftString, 30)
            .AddFieldDef(QStringLiteral("ATIVO"), TFieldType::ftString, 10)
            .AddFieldDef(QStringLiteral("FLAG"), TFieldType::ftBoolean)
            .AddFieldDef(QStringLiteral("OBS"), TFieldType::ftMemo);
        const struct {
            int Codigo;
            const char *Nome, *Ativo;
            bool Flag;
        } rows[] = {{3, "Pastilha", "true", true}, {1, "Amortecedor", "FALSE", false}, {2, "Disco", "talvez", true}, {4, "Bucha", "False", false}};
        // The writer addresses fields by position, in the order of the definitions above, and
        // needs a Post for each row. Rows loaded this way do not count in ChangeCount, so the
        // tests can count from zero.
        DS.LoadRows([&](TRowWriter &w) {
            for (const auto &r : rows) {
                w.SetInt(0, r.Codigo);
                w.SetString(1, QString::fromLatin1(r.Nome));
                w.SetString(2, QString::fromLatin1(r.Ativo));
                w.SetBool(3, r.Flag);
                w.SetString(4, QStringLiteral("x"));
                w.Post();
            }
        });
        Grid.resize(700, 300);
        Grid.SetDataSet(&DS);
        // The columns come from the data set's fields, so they can be looked up only after
        // SetDataSet.
        Grid.ColumnByFieldName(QStringLiteral("ATIVO"))->SetCheck(true);
        Grid.ColumnByFieldName(QStringLiteral("FLAG"))->SetCheck(true);
        Grid.show();
        // Cell rectangles and mouse positions depend on a laid-out window. If this check fails,
        // the test body is skipped.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Grid));
    }

    // Gives the model's column number, which stays the same when the header shows the columns in
    // another order.
    int Section(const char *field) const { return Grid.DataSetModel()->ColumnOf(QString::fromLatin1(field)); }
    QModelIndex Index(int row, const char *field) const { return Grid.model()->index(row, Section(field)); }
    QString Value(int row, const char *field)
    {
        // Reads a zero-based row without disturbing the current record: the scope puts the cursor
        // back on leaving, which the sorting test relies on when it checks the record after
        // listing the names.
        TDataSet::TRowScope scope(DS, row);
        return DS.FieldByName(QString::fromLatin1(field)).AsString();
    }
    void ClickCell(int row, const char *field)
    {
        // Cells are drawn on the viewport and get their mouse events there; visualRect is in the
        // same coordinates.
        QTest::mouseClick(Grid.viewport(), Qt::LeftButton, Qt::NoModifier, Grid.visualRect(Index(row, field)).center());
    }
    void ClickTitle(const char *field)
    {
        QHeaderView *h = Grid.horizontalHeader();
        const int s = Section(field);
        // Aims at the middle of the title, since near an edge the header would take the press as
        // the start of a column resize.
        QTest::mouseClick(h->viewport(), Qt::LeftButton, Qt::NoModifier,
                          QPoint(h->sectionViewportPosition(s) + h->sectionSize(s) / 2, h->height() / 2));
    }
    // Keyboard tests need an active window as well as the focus. A failed check here leaves the
    // helper but does not stop the calling test.
    void Focus()
    {
        Grid.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&Grid));
        Grid.setFocus();
        ASSERT_TRUE(Grid.hasFocus());
    }
    // A pixel near the top-right corner of a cell, away from its text and grid lines.
    QColor CellColour(const QImage &img, int row, const char *field)
    {
        const QRect r = Grid.visualRect(Index(row, field));
        return img.pixelColor(r.right() - 2, r.top() + 2);
    }

    // The grid holds a pointer to the data set, so the data set is declared first and outlives it.
    TDataSet DS;
    TDBGridVyr Grid;
};

}  // namespace

TEST_F(DBGridVyrTest, Defaults)
{
    EXPECT_FALSE(Grid.AllowNewRecord());
    EXPECT_FALSE(Grid.Zebrar());
    EXPECT_FALSE(Grid.LinhaNegrito());
    EXPECT_EQ(Rtl::ColorToQColor(Grid.CorLinhaSelecionada()), QColor(166, 202, 240));
    EXPECT_EQ(Rtl::ColorToQColor(Grid.CorCelulaSelecionada()), QColor(0, 128, 128));
    EXPECT_EQ(Rtl::ColorToQColor(Grid.CorColunaOrdenada()), QColor(255, 255, 187));
    EXPECT_EQ(Grid.font(), Ui::WindowsFont(QStringLiteral("Courier New"), 10));
    ASSERT_EQ(Grid.ColumnCount(), 5);
    const TCheckColumn *c = Grid.Columns(0);
    EXPECT_FALSE(c->Check());
    EXPECT_FALSE(c->ValueAsBoolean());
    EXPECT_FALSE(c->NaoPintarCorAuto());
    EXPECT_EQ(c->ValueChecked(), QStringLiteral("True"));
    EXPECT_EQ(c->ValueUnChecked(), QStringLiteral("False"));
    EXPECT_TRUE(c->Tabela().isEmpty());
}

// The current text is compared with the checked text ignoring case. A match writes the unchecked
// text, and anything else, "talvez" included, writes the checked one. The written value uses the
// column's own spelling, so "true" turns into "False" and "FALSE" into "True".
TEST_F(DBGridVyrTest, ClickOnTextCheckColumnWritesTheOtherTextAndPosts)
{
    const struct {
        int Row;
        const char *Antes, *Depois;
    } casos[] = {{0, "true", "False"}, {1, "FALSE", "True"}, {2, "talvez", "True"}, {3, "False", "True"}};
    for (const auto &c : casos) {
        ASSERT_EQ(Value(c.Row, "ATIVO"), QString::fromLatin1(c.Antes));
        ClickCell(c.Row, "ATIVO");
        EXPECT_EQ(DS.State(), TDataSetState::dsBrowse);
        EXPECT_EQ(Value(c.Row, "ATIVO"), QString::fromLatin1(c.Depois)) << c.Antes;
    }
    // One change per clicked record shows that a click toggles once and posts by itself.
    EXPECT_EQ(DS.ChangeCount(), 4);
}

// The column's own pair of texts replaces True and False, which lets a plain text field work as a
// check column in both directions.
TEST_F(DBGridVyrTest, OwnCheckedAndUncheckedTexts)
{
    TCheckColumn *c = Grid.ColumnByFieldName(QStringLiteral("NOME"));
    c->SetCheck(true);
    c->SetValueChecked(QStringLiteral("Disco"));
    c->SetValueUnChecked(QStringLiteral("-"));
    ClickCell(2, "NOME");  // "Disco" is checked
    EXPECT_EQ(Value(2, "NOME"), QStringLiteral("-"));
    ClickCell(2, "NOME");
    EXPECT_EQ(Value(2, "NOME"), QStringLiteral("Disco"));
}

// A Boolean field takes the same toggle from the mouse and from Space on the current cell. The
// final count of two shows that Space on the NOME cell wrote nothing.
TEST_F(DBGridVyrTest, BooleanFieldFlipsOnClickAndSpace)
{
    ClickCell(1, "FLAG");
    EXPECT_EQ(Value(1, "FLAG"), QStringLiteral("True"));
    Focus();
    Grid.setCurrentIndex(Index(0, "FLAG"));
    QTest::keyClick(&Grid, Qt::Key_Space);
    EXPECT_EQ(Value(0, "FLAG"), QStringLiteral("False"));
    // Space elsewhere changes nothing.
    Grid.setCurrentIndex(Index(0, "NOME"));
    QTest::keyClick(&Grid, Qt::Key_Space);
    EXPECT_EQ(Value(0, "NOME"), QStringLiteral("Pastilha"));
    EXPECT_EQ(DS.ChangeCount(), 2);
}

// A click on a plain column is still reported, with the column object as the signal's argument,
// but it opens no edit.
TEST_F(DBGridVyrTest, ClickOnOtherColumnsDoesNotToggle)
{
    QSignalSpy clicks(&Grid, &TDBGridVyr::CellClick);
    ClickCell(0, "NOME");
    EXPECT_EQ(DS.ChangeCount(), 0);
    ASSERT_EQ(clicks.count(), 1);
    EXPECT_EQ(clicks.at(0).at(0).value<TCheckColumn *>(), Grid.ColumnByFieldName(QStringLiteral("NOME")));
}

// A toggle edits and posts, which refreshes the grid. The cell must remain both current and
// selected, or the next Space would act elsewhere.
TEST_F(DBGridVyrTest, TogglingACheckColumnKeepsTheCurrentCellAndSelection)
{
    Focus();
    const QModelIndex cell = Index(2, "ATIVO");
    Grid.setCurrentIndex(cell);
    ASSERT_TRUE(Grid.selectionModel()->isSelected(cell));
    QTest::keyClick(&Grid, Qt::Key_Space);
    EXPECT_EQ(Value(2, "ATIVO"), QStringLiteral("True"));
    // The index is asked for again rather than reusing the one from before the post, since a model
    // index is not meant to be kept across model changes.
    EXPECT_EQ(Grid.currentIndex(), Index(2, "ATIVO"));
    EXPECT_TRUE(Grid.selectionModel()->isSelected(Index(2, "ATIVO")));
    ClickCell(1, "FLAG");
    EXPECT_EQ(Value(1, "FLAG"), QStringLiteral("True"));
    EXPECT_EQ(Grid.currentIndex(), Index(1, "FLAG"));
    EXPECT_TRUE(Grid.selectionModel()->isSelected(Index(1, "FLAG")));
    EXPECT_EQ(Grid.selectionModel()->selectedIndexes().size(), 1);
}

// A column's explicit SetReadOnly(false) wins over the grid's setting, so a read-only list can
// still have a column to tick.
TEST_F(DBGridVyrTest, ReadOnlyGridTogglesOnlyColumnsSetWritable)
{
    Grid.SetReadOnly(true);
    ClickCell(0, "ATIVO");
    EXPECT_EQ(Value(0, "ATIVO"), QStringLiteral("true"));
    Grid.ColumnByFieldName(QStringLiteral("ATIVO"))->SetReadOnly(false);
    ClickCell(0, "ATIVO");
    EXPECT_EQ(Value(0, "ATIVO"), QStringLiteral("False"));
}

TEST_F(DBGridVyrTest, ToggleFailureIsReportedAndTheEditCancelled)
{
    // The scripted service collects messages for as long as the scope lives, so no dialog opens
    // and blocks the test.
    auto msgs = std::make_shared<Ui::TScriptedMessageService>();
    Ui::TScopedMessageService scope{msgs};
    // Makes the write fail while the column itself still looks writable. Failed is emitted during
    // the click, but the message comes later through the event loop, which is why events are
    // processed before counting it.
    DS.FieldByName(QStringLiteral("ATIVO")).SetReadOnly(true);
    QSignalSpy failed(&Grid, &TDBGridVyr::Failed);
    ClickCell(0, "ATIVO");
    EXPECT_EQ(failed.count(), 1);
    EXPECT_FALSE(failed.at(0).at(0).toString().isEmpty());
    QCoreApplication::processEvents();  // the message waits for the event loop
    ASSERT_EQ(msgs->Count(), 1);
    EXPECT_EQ(msgs->LastText(), failed.at(0).at(0).toString());
    // The failed toggle must not leave the record in edit state, and the old text stays.
    EXPECT_EQ(DS.State(), TDataSetState::dsBrowse);
    EXPECT_EQ(Value(0, "ATIVO"), QStringLiteral("true"));
}

TEST_F(DBGridVyrTest, DownOnTheLastRowAppendsOnlyWhenAllowed)
{
    Focus();
    Grid.setCurrentIndex(Index(1, "NOME"));
    QTest::keyClick(&Grid, Qt::Key_Down);  // elsewhere: next row
    EXPECT_EQ(Grid.currentIndex().row(), 2);
    // RecNo counts from 1 and grid rows from 0, so row 2 is record 3.
    EXPECT_EQ(DS.RecNo(), 3);
    QTest::keyClick(&Grid, Qt::Key_Down);
    QTest::keyClick(&Grid, Qt::Key_Down);  // on the last row
    EXPECT_EQ(Grid.currentIndex().row(), 3);
    EXPECT_EQ(DS.State(), TDataSetState::dsBrowse);
    EXPECT_EQ(DS.RecordCount(), 4);

    Grid.SetAllowNewRecord(true);
    // On the last row with permission given, Down opens a new record, which is pending until
    // posted.
    QTest::keyClick(&Grid, Qt::Key_Down);
    EXPECT_EQ(DS.State(), TDataSetState::dsInsert);

    // Refused again: a pending appended record at the end is cancelled.
    Grid.SetAllowNewRecord(false);
    // With permission withdrawn, the same key drops the pending record, so the count is again 4.
    QTest::keyClick(&Grid, Qt::Key_Down);
    EXPECT_EQ(DS.State(), TDataSetState::dsBrowse);
    EXPECT_EQ(DS.RecordCount(), 4);
}

TEST_F(DBGridVyrTest, TitleClickSortsAscendingThenDescendingKeepingTheRecord)
{
    // The current cell is put in OBS, a column that is not clicked, so the test can tell keeping
    // the column from jumping to the sorted one.
    DS.Locate(QStringLiteral("CODIGO"), 2);
    Grid.setCurrentIndex(Index(DS.RecNo() - 1, "OBS"));
    QSignalSpy titles(&Grid, &TDBGridVyr::TitleClick);
    auto nomes = [&] {
        QStringList r;
        for (int i = 0; i < DS.RecordCount(); ++i)
            r << Value(i, "NOME");
        return r;
    };
    ClickTitle("NOME");
    EXPECT_EQ(DS.IndexFieldNames(), QStringLiteral("NOME"));
    EXPECT_EQ(nomes(), (QStringList{QStringLiteral("Amortecedor"), QStringLiteral("Bucha"), QStringLiteral("Disco"), QStringLiteral("Pastilha")}));
    // The record is followed by its contents, not its row. Disco is third both as loaded and in
    // ascending order, so the descending pass, where it is second, is the one that really moves
    // it.
    EXPECT_EQ(DS.FieldByName(QStringLiteral("CODIGO")).AsInteger(), 2);
    EXPECT_EQ(Grid.currentIndex().row(), DS.RecNo() - 1);

    ClickTitle("NOME");
    // Descending order goes through a named index, the field name plus "_INV", and that empties
    // IndexFieldNames: one of the two is in force at a time.
    EXPECT_EQ(DS.IndexName(), QStringLiteral("NOME_INV"));
    EXPECT_TRUE(DS.IndexFieldNames().isEmpty());
    EXPECT_EQ(nomes(), (QStringList{QStringLiteral("Pastilha"), QStringLiteral("Disco"), QStringLiteral("Bucha"), QStringLiteral("Amortecedor")}));
    EXPECT_EQ(DS.FieldByName(QStringLiteral("CODIGO")).AsInteger(), 2);
    EXPECT_EQ(Grid.currentIndex(), Index(DS.RecNo() - 1, "OBS"));
    int inv = 0;
    for (const auto &d : DS.IndexDefs())
        if (d.Name == QStringLiteral("NOME_INV")) {
            ++inv;
            EXPECT_EQ(d.Fields, QStringLiteral("NOME"));
            EXPECT_TRUE(d.Options.testFlag(TIndexOption::ixDescending));
        }
    EXPECT_EQ(inv, 1);

    ClickTitle("NOME");  // ascending again
    EXPECT_EQ(DS.IndexFieldNames(), QStringLiteral("NOME"));
    ClickTitle("NOME");  // the descending index is reused, not added twice
    EXPECT_EQ(DS.IndexName(), QStringLiteral("NOME_INV"));
    // The third and fourth clicks go round once more, and the index made by the second click must
    // be found again instead of being defined twice.
    EXPECT_EQ(std::count_if(DS.IndexDefs().begin(), DS.IndexDefs().end(), [](const TIndexDef &d) { return d.Name == QStringLiteral("NOME_INV"); }), 1);

    EXPECT_EQ(titles.count(), 4);
    // A cursor override applies to the whole application, so one left behind by the sort would
    // stay after the click.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    for (int i = 0; i < Grid.ColumnCount(); ++i) {
        const TCheckColumn *c = Grid.Columns(i);
        // The sorted column takes the ordering colour and the others keep the window colour.
        // Sorting by CODIGO next has to hand the colour over, not add a second coloured column.
        EXPECT_EQ(c->Color(), c->FieldName() == QStringLiteral("NOME") ? Grid.CorColunaOrdenada() : clWindow) << c->FieldName().toStdString();
    }
    ClickTitle("CODIGO");
    EXPECT_EQ(Grid.ColumnByFieldName(QStringLiteral("NOME"))->Color(), clWindow);
    EXPECT_EQ(Grid.ColumnByFieldName(QStringLiteral("CODIGO"))->Color(), Grid.CorColunaOrdenada());
}

// A title click on a check column skips the sort and its colouring, leaving both index properties
// empty.
TEST_F(DBGridVyrTest, CheckColumnTitlesDoNotSort)
{
    QSignalSpy titles(&Grid, &TDBGridVyr::TitleClick);
    ClickTitle("ATIVO");
    EXPECT_TRUE(DS.IndexFieldNames().isEmpty());
    EXPECT_TRUE(DS.IndexName().isEmpty());
    EXPECT_EQ(titles.count(), 1);  // the form's event still runs
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(Grid.ColumnByFieldName(QStringLiteral("NOME"))->Color(), clWindow);
}

TEST_F(DBGridVyrTest, ZebraCurrentRowAndFocusedCellColours)
{
    Grid.SetZebrar(true);
    Grid.setCurrentIndex(Index(1, "NOME"));
    // The selected cell has one colour with focus and another without, so the focus is removed
    // first and given back later for the second picture.
    Grid.clearFocus();
    ASSERT_FALSE(Grid.hasFocus());
    QImage img = Grid.viewport()->grab().toImage();
    // Striping goes by the record number: row 0 is record 1 and row 2 is record 3, both odd and
    // tinted, while row 3 is record 4 and stays white. Row 1 is current, and its colour replaces
    // the stripe.
    EXPECT_EQ(CellColour(img, 0, "NOME"), QColor(241, 239, 241));  // record 1: odd
    EXPECT_EQ(CellColour(img, 2, "CODIGO"), QColor(241, 239, 241));
    EXPECT_EQ(CellColour(img, 3, "NOME"), QColor(255, 255, 255));
    EXPECT_EQ(CellColour(img, 1, "CODIGO"), QColor(166, 202, 240));  // current row
    EXPECT_EQ(CellColour(img, 1, "NOME"), QColor(166, 202, 240));    // selected, grid without focus

    Focus();
    img = Grid.viewport()->grab().toImage();
    // With focus, the cell colour wins over the row colour, but just in the current cell; the rest
    // of the row is unchanged.
    EXPECT_EQ(CellColour(img, 1, "NOME"), QColor(0, 128, 128));
    EXPECT_EQ(CellColour(img, 1, "CODIGO"), QColor(166, 202, 240));

    // A column left alone by the automatic colouring keeps its own colour.
    Grid.SetZebrar(false);
    // Checked on the current row on purpose: a column that opts out keeps its yellow even where
    // the row colour would otherwise cover it.
    TCheckColumn *c = Grid.ColumnByFieldName(QStringLiteral("CODIGO"));
    c->SetNaoPintarCorAuto(true);
    c->SetColor(clYellow);
    img = Grid.viewport()->grab().toImage();
    EXPECT_EQ(CellColour(img, 1, "CODIGO"), QColor(255, 255, 0));
    EXPECT_EQ(CellColour(img, 0, "NOME"), QColor(255, 255, 255));
}

// Widening happens while the cell is painted, so each grab here is what triggers it. The column
// grows from 100 to the text width plus 8.
TEST_F(DBGridVyrTest, MemoColumnWidensToItsText)
{
    const QString longo = QStringLiteral("Observação longa o bastante para passar de cem pixels");
    DS.First();
    DS.Edit();
    DS.FieldByName(QStringLiteral("OBS")).SetAsString(longo);
    DS.Post();
    TCheckColumn *c = Grid.ColumnByFieldName(QStringLiteral("OBS"));
    c->SetWidth(100);
    const int largura = QFontMetrics(Grid.font()).horizontalAdvance(longo);
    ASSERT_GT(largura, 100);
    Grid.viewport()->grab();
    EXPECT_EQ(c->Width(), largura + 8);
    // A second painting must leave the width alone; adding the 8 again on each repaint would make
    // the column creep wider.
    Grid.viewport()->grab();  // stays once wide enough
    EXPECT_EQ(c->Width(), largura + 8);
}

TEST_F(DBGridVyrTest, ColumnSettingsSurviveAPostAndAReopen)
{
    TCheckColumn *c = Grid.ColumnByFieldName(QStringLiteral("ATIVO"));
    c->SetWidth(77);
    // Plain cell clicks, an edit and a post must keep the same column object, because callers hold
    // pointers to it along with its settings.
    ClickCell(0, "NOME");
    DS.Edit();
    DS.FieldByName(QStringLiteral("NOME")).SetAsString(QStringLiteral("Outro"));
    DS.Post();
    EXPECT_EQ(Grid.ColumnByFieldName(QStringLiteral("ATIVO")), c);
    EXPECT_TRUE(c->Check());
    EXPECT_EQ(c->Width(), 77);
}

// A width given to a hidden column, or to a column whose field the data set does not bring yet,
// is the column's once it shows.
TEST_F(DBGridVyrTest, WidthSetWhileHiddenOrBeforeTheFieldIsKept)
{
    TCheckColumn *oculta = Grid.ColumnByFieldName(QStringLiteral("NOME"));
    oculta->SetVisible(false);
    oculta->SetWidth(123);
    // Qt's header gives a hidden section the size 0, so the column has to remember the width
    // itself and apply it when shown.
    EXPECT_EQ(oculta->Width(), 123);
    oculta->SetVisible(true);
    EXPECT_EQ(Grid.columnWidth(Section("NOME")), 123);

    TDataSet vazio;
    TDBGridVyr grade;
    grade.SetDataSet(&vazio);
    // At this point the data set has no fields, so the column has no section to resize and the 140
    // waits in the column.
    TCheckColumn *c = grade.AddColumn(QStringLiteral("CODIGO"));
    c->SetWidth(140);
    EXPECT_EQ(c->Width(), 140);
    vazio.AddFieldDef(QStringLiteral("CODIGO"), TFieldType::ftInteger);
    vazio.LoadRows([](TRowWriter &w) {
        w.SetInt(0, 1);
        w.Post();
    });
    // Setting the same data set again, now with its field and a row, is what ties the waiting
    // column to its section.
    grade.SetDataSet(&vazio);
    EXPECT_EQ(grade.columnWidth(grade.DataSetModel()->ColumnOf(QStringLiteral("CODIGO"))), 140);
}

// A column's own alignment puts the text where the field would not.
TEST_F(DBGridVyrTest, ColumnAlignmentMovesTheText)
{
    // At 300 pixels the short text "Bucha" fits within one half of the cell, so its side can be
    // told from where pixels differ.
    Grid.ColumnByFieldName(QStringLiteral("NOME"))->SetWidth(300);
    auto tinta = [&](bool esquerda) {
        const QImage img = Grid.viewport()->grab().toImage();
        const QRect r = Grid.visualRect(Index(3, "NOME"));
        // The background is sampled at the bottom centre, away from the text, and a pixel of
        // another colour in the chosen half counts as text.
        const QColor fundo = img.pixelColor(r.center().x(), r.bottom() - 1);
        const int de = esquerda ? r.left() : r.center().x(), ate = esquerda ? r.center().x() : r.right();
        for (int x = de; x < ate; ++x)
            for (int y = r.top(); y < r.bottom(); ++y)
                if (img.pixelColor(x, y) != fundo)
                    return true;
        return false;
    };
    EXPECT_TRUE(tinta(true));
    EXPECT_FALSE(tinta(false));
    Grid.ColumnByFieldName(QStringLiteral("NOME"))->SetAlignment(Qt::AlignRight);
    EXPECT_FALSE(tinta(true));
    EXPECT_TRUE(tinta(false));
}

// The first column added by hand replaces the five automatic ones. Order follows the calls, so
// NOME comes before CODIGO although its field comes later, and fields without a column are hidden.
// A column without its own title shows the field name.
TEST_F(DBGridVyrTest, AddedColumnsDecideWhatShowsAndInWhichOrder)
{
    Grid.AddColumn(QStringLiteral("NOME"))->SetTitle(QStringLiteral("Descrição"));
    Grid.AddColumn(QStringLiteral("CODIGO"));
    ASSERT_EQ(Grid.ColumnCount(), 2);
    QHeaderView *h = Grid.horizontalHeader();
    EXPECT_EQ(h->logicalIndex(0), Section("NOME"));
    EXPECT_EQ(h->logicalIndex(1), Section("CODIGO"));
    EXPECT_TRUE(h->isSectionHidden(Section("ATIVO")));
    EXPECT_TRUE(h->isSectionHidden(Section("OBS")));
    EXPECT_EQ(Grid.Columns(0)->Title(), QStringLiteral("Descrição"));
    EXPECT_EQ(Grid.model()->headerData(Section("NOME"), Qt::Horizontal).toString(), QStringLiteral("Descrição"));
    EXPECT_EQ(Grid.model()->headerData(Section("CODIGO"), Qt::Horizontal).toString(), QStringLiteral("CODIGO"));
    // With no columns of its own left, the grid goes back to one per field and shows the hidden
    // sections again.
    Grid.ClearColumns();
    EXPECT_EQ(Grid.ColumnCount(), 5);
    EXPECT_FALSE(h->isSectionHidden(Section("OBS")));
}

TEST_F(DBGridVyrTest, EnteringACheckColumnSwitchesOffCellEditing)
{
    // Set before entering the check column, because leaving it must restore these triggers, not a
    // default. While inside, a double click would otherwise open a text editor over the check box.
    Grid.setEditTriggers(QAbstractItemView::DoubleClicked);
    Grid.setCurrentIndex(Index(0, "ATIVO"));
    EXPECT_EQ(Grid.editTriggers(), QAbstractItemView::NoEditTriggers);
    Grid.setCurrentIndex(Index(0, "NOME"));
    EXPECT_EQ(Grid.editTriggers(), QAbstractItemView::DoubleClicked);
}

TEST_F(DBGridVyrTest, BooleanFieldInAPlainColumnShowsItsText)
{
    Grid.ColumnByFieldName(QStringLiteral("FLAG"))->SetCheck(false);
    Grid.ColumnByFieldName(QStringLiteral("FLAG"))->SetWidth(200);
    // Text drawn: the cell holds dark pixels beyond a check box's width.
    const QImage img = Grid.viewport()->grab().toImage();
    const QRect r = Grid.visualRect(Index(1, "FLAG"));
    int escuros = 0;
    // Looks across 58 pixels of the cell, wider than a check box, and asks for more than 20 dark
    // ones, so a blank cell fails.
    for (int x = r.left() + 2; x < r.left() + 60; ++x)
        for (int y = r.top(); y < r.bottom(); ++y)
            escuros += img.pixelColor(x, y).lightness() < 100 ? 1 : 0;
    EXPECT_GT(escuros, 20);
    ClickCell(1, "FLAG");  // no longer a check column: no toggle
    EXPECT_EQ(Value(1, "FLAG"), QStringLiteral("False"));
}

TEST_F(DBGridVyrTest, BoldCurrentRow)
{
    Grid.setCurrentIndex(Index(0, "CODIGO"));
    // Counts dark pixels in the NOME cell as a measure of stroke thickness. The current row's
    // background is pale enough not to count.
    auto tinta = [&](int row) {
        const QImage img = Grid.viewport()->grab().toImage();
        const QRect r = Grid.visualRect(Index(row, "NOME"));
        int n = 0;
        for (int x = r.left(); x < r.right(); ++x)
            for (int y = r.top(); y < r.bottom(); ++y)
                n += img.pixelColor(x, y).lightness() < 100 ? 1 : 0;
        return n;
    };
    // Both counts are taken before bold is switched on, so row 1 can be required to match exactly.
    const int normal = tinta(0);
    const int outra = tinta(1);
    Grid.SetLinhaNegrito(true);
    EXPECT_GT(tinta(0), normal);
    EXPECT_EQ(tinta(1), outra);  // only the current row
}

TEST_F(DBGridVyrTest, CheckBoxesShowCheckedUncheckedAndGreyed)
{
    DS.Last();  // row 3 "False" becomes "TRUE": checked, letter case aside
    DS.Edit();
    DS.FieldByName(QStringLiteral("ATIVO")).SetAsString(QStringLiteral("TRUE"));
    DS.Post();
    // Moves the current row off the three compared rows. With striping off they share one
    // background, and their pictures can differ through the box alone.
    Grid.setCurrentIndex(Index(0, "CODIGO"));
    Grid.clearFocus();
    const QImage img = Grid.viewport()->grab().toImage();
    auto cell = [&](int row) { return img.copy(Grid.visualRect(Index(row, "ATIVO"))); };
    const QImage desmarcado = cell(1), cinza = cell(2), marcado = cell(3);
    EXPECT_NE(desmarcado, marcado);
    EXPECT_NE(cinza, marcado);
    EXPECT_NE(cinza, desmarcado);
    // The Boolean column draws the same boxes for the same values.
    EXPECT_EQ(img.copy(Grid.visualRect(Index(1, "FLAG"))), desmarcado);
    // Image equality includes size, so this also needs ATIVO and FLAG cells of equal width.
    EXPECT_EQ(img.copy(Grid.visualRect(Index(2, "FLAG"))), marcado);
}

// The form's hook sees each cell with its record's fields and may change its look; a failing
// hook leaves the grid's own.
TEST_F(DBGridVyrTest, FormHookColoursCellsByTheirRecord)
{
    Grid.SetZebrar(true);
    Grid.setCurrentIndex(Index(0, "NOME"));
    Grid.clearFocus();
    std::vector<std::pair<int, QString>> vistos;
    // The hook gets the cell by reference and changes its look by writing to it. It runs while
    // painting, for cells of other columns too, hence the early return.
    Grid.OnDesenhaCelula = [&](TCelulaGrid &c) {
        if (!c.Coluna || c.Coluna->FieldName() != QLatin1String("NOME"))
            return;
        // No row is chosen here: the grid has already made the cell's record current, and puts the
        // cursor back when painting is done.
        const QString nome = DS.FieldByName(QStringLiteral("NOME")).AsString();
        vistos.emplace_back(c.Linha, nome);
        if (nome == QLatin1String("Disco"))
            c.Fundo = Qt::red;
        // An exception must not escape from painting: record 4 is then drawn in the grid's plain
        // white and the other cells still appear.
        if (nome == QLatin1String("Bucha"))
            throw Exception(QStringLiteral("falha"));
    };
    const QImage img = Grid.viewport()->grab().toImage();
    EXPECT_EQ(CellColour(img, 2, "NOME"), QColor(255, 0, 0));
    EXPECT_EQ(CellColour(img, 2, "CODIGO"), QColor(241, 239, 241)) << "only the hooked column";
    EXPECT_EQ(CellColour(img, 3, "NOME"), QColor(255, 255, 255));
    EXPECT_EQ(CellColour(img, 0, "NOME"), QColor(166, 202, 240)) << "the current row as the grid draws it";
    EXPECT_EQ(DS.RecNo(), 1) << "the cursor stays";
    // Without this check, a hook that was never called would let the loop below pass with nothing
    // compared.
    ASSERT_FALSE(vistos.empty());
    for (const auto &[linha, nome] : vistos) {
        TDataSet::TRowScope scope(DS, linha);
        EXPECT_EQ(DS.FieldByName(QStringLiteral("NOME")).AsString(), nome);
    }
}
