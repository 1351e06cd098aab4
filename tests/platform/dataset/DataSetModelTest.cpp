// The grid model in a real QTableView on the offscreen platform.
#include "Ds.DataSetModel.h"
#include "QtPrinters.h"
#include "Rtl.DateTime.h"
#include <QHeaderView>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Puts a data set, the model over it and a shown table view together, so the tests can act on one
// end and look at the other. Rows are loaded in the order 3, 1, 2, which makes sorting visible.
class DataSetModelTest : public ::testing::Test {
protected:
    // Fields are fully set up before the model is created, and the view is laid out and shown
    // after attaching, so header sections have real positions for mouse clicks.
    void SetUp() override
    {
        DS.AddFieldDef(QStringLiteral("CODIGO"), TFieldType::ftInteger)
            .AddFieldDef(QStringLiteral("NOME"), TFieldType::ftString, 30)
            .AddFieldDef(QStringLiteral("PRECO"), TFieldType::ftCurrency)
            .AddFieldDef(QStringLiteral("ATIVO"), TFieldType::ftBoolean)
            .AddFieldDef(QStringLiteral("MARCADO"), TFieldType::ftString, 10)
            .AddFieldDef(QStringLiteral("INTERNO"), TFieldType::ftString, 10);
        Load(DS);
        DS.FieldByName(QStringLiteral("INTERNO")).SetVisible(false);
        // Gives a text field two values that stand for checked and unchecked, which makes the
        // model treat its column as a check box column.
        DS.FieldByName(QStringLiteral("MARCADO")).SetCheckValues(QStringLiteral("True"), QStringLiteral("False"));
        DS.FieldByName(QStringLiteral("PRECO")).SetDisplayFormat(QStringLiteral("#,##0.00"));
        DS.FieldByName(QStringLiteral("NOME")).SetDisplayLabel(QStringLiteral("Descrição"));
        Model = std::make_unique<TDataSetModel>(&DS);
        View.resize(600, 300);
        Model->AttachView(&View);
        View.show();
    }
    // The sample texts test the check values: "true" and "FALSE" differ from True and False in
    // case alone, and "talvez" matches neither.
    static void Load(TDataSet &ds)
    {
        const struct {
            int Codigo;
            const char *Nome;
            double Preco;
            bool Ativo;
            const char *Marcado;
        } rows[] = {{3, "Pastilha", 1234.5, true, "true"}, {1, "Amortecedor", 300, false, "FALSE"}, {2, "Disco", 95.9, true, "talvez"}};
        // Field numbers follow the order of the definitions, and each Post ends one record.
        // INTERNO is filled too, although its column is hidden.
        ds.LoadRows([&](TRowWriter &w) {
            for (const auto &r : rows) {
                w.SetInt(0, r.Codigo);
                w.SetString(1, QString::fromLatin1(r.Nome));
                w.SetCurrency(2, Currency::FromDouble(r.Preco));
                w.SetBool(3, r.Ativo);
                w.SetString(4, QString::fromLatin1(r.Marcado));
                w.SetString(5, QStringLiteral("x"));
                w.Post();
            }
        });
    }
    QString Text(int row, int col) const { return Model->index(row, col).data().toString(); }
    // Row order as the grid sees it, read from the text of column 0. It works as long as CODIGO is
    // the first visible column and shows a plain number.
    QList<int> Codes() const
    {
        QList<int> r;
        for (int i = 0; i < Model->rowCount(); ++i)
            r << Text(i, 0).toInt();
        return r;
    }
    // Clicks the centre of a section, away from the edges where a press would start a resize. A
    // section at 100 with width 80 is hit at x = 140.
    void ClickHeader(int section)
    {
        QHeaderView *h = View.horizontalHeader();
        const QPoint p(h->sectionViewportPosition(section) + h->sectionSize(section) / 2, h->height() / 2);
        QTest::mouseClick(h->viewport(), Qt::LeftButton, Qt::NoModifier, p);
    }

    // Members are destroyed in reverse order: first the view, then the model it shows, then the
    // data set the model points to. Reordering them would leave dangling pointers during teardown.
    TDataSet DS;
    std::unique_ptr<TDataSetModel> Model;
    QTableView View;
};

TEST_F(DataSetModelTest, ColumnsTextsAndHeadersFollowTheFields)
{
    ASSERT_EQ(Model->columnCount(), 5);  // INTERNO is hidden
    ASSERT_EQ(Model->rowCount(), 3);
    EXPECT_EQ(Model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Descrição"));
    // The display format groups thousands with a point and writes decimals after a comma, so
    // 1234.5 becomes 1.234,50.
    EXPECT_EQ(Text(0, 2), QStringLiteral("1.234,50"));
    EXPECT_EQ(Model->index(0, 2).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignRight | Qt::AlignVCenter));
    EXPECT_EQ(Text(1, 1), QStringLiteral("Amortecedor"));
    // Names are looked up without regard to case, as the lookup after the field is made visible
    // shows; a hidden field has no column and gives -1.
    EXPECT_EQ(Model->ColumnOf(QStringLiteral("interno")), -1);
    DS.FieldByName(QStringLiteral("INTERNO")).SetVisible(true);
    EXPECT_EQ(Model->columnCount(), 6);
    EXPECT_EQ(Model->ColumnOf(QStringLiteral("interno")), 5);
    DS.FieldByName(QStringLiteral("NOME")).SetVisible(false);
    // Columns are numbered over visible fields, so hiding NOME moves PRECO from 2 to 1. A column
    // number kept across such a change may point to another field.
    EXPECT_EQ(Model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("PRECO"));
    DS.FieldByName(QStringLiteral("CODIGO")).SetOnGetText([](TField &f, bool) { return QStringLiteral("#%1").arg(f.AsInteger()); });
    EXPECT_EQ(Text(2, 0), QStringLiteral("#2"));
    EXPECT_EQ(View.currentIndex().row(), 0);  // the resets kept the current row
}

// Check columns are boolean fields and text fields with check values. The first half reads their
// states, the second toggles cells through the model and looks at the records.
TEST_F(DataSetModelTest, CheckBoxRoleAndToggling)
{
    const int ativo = Model->ColumnOf(QStringLiteral("ATIVO")), marcado = Model->ColumnOf(QStringLiteral("MARCADO"));
    EXPECT_TRUE(Model->flags(Model->index(0, marcado)).testFlag(Qt::ItemIsUserCheckable));
    EXPECT_FALSE(Model->flags(Model->index(0, 1)).testFlag(Qt::ItemIsUserCheckable));
    struct Case {
        int Row, Col;
        Qt::CheckState State;
    };
    // Text is matched without regard to case, and a text that is neither value gives
    // PartiallyChecked.
    const Case before[] = {{0, ativo, Qt::Checked}, {1, ativo, Qt::Unchecked}, {0, marcado, Qt::Checked},
                           {1, marcado, Qt::Unchecked}, {2, marcado, Qt::PartiallyChecked}};
    for (const auto &c : before)
        EXPECT_EQ(Model->index(c.Row, c.Col).data(Qt::CheckStateRole).toInt(), c.State) << c.Row << "," << c.Col;
    // An invalid variant tells the view to draw no box in an ordinary column.
    EXPECT_FALSE(Model->index(0, 1).data(Qt::CheckStateRole).isValid());

    // What the view's delegate does on a click on the box.
    for (const auto &c : before)
        ASSERT_TRUE(Model->setData(Model->index(c.Row, c.Col), Qt::Checked, Qt::CheckStateRole));
    // The calls above pass Checked for each cell, yet the first row ends up False: the model flips
    // what the field holds and does not store the state it is given.
    DS.SetRecNo(1);
    EXPECT_EQ(DS.FieldByName(QStringLiteral("MARCADO")).AsString(), QStringLiteral("False"));  // over "true"
    EXPECT_FALSE(DS.FieldByName(QStringLiteral("ATIVO")).AsBoolean());
    DS.SetRecNo(2);
    EXPECT_EQ(DS.FieldByName(QStringLiteral("MARCADO")).AsString(), QStringLiteral("True"));
    DS.SetRecNo(3);
    EXPECT_EQ(DS.FieldByName(QStringLiteral("MARCADO")).AsString(), QStringLiteral("True"));  // over any other text
    // Five toggles on three records make three changes, because repeated edits of one record share
    // a log entry. Each toggle also posts, so the data set is back in browse state.
    EXPECT_EQ(DS.ChangeCount(), 3);
    EXPECT_EQ(DS.State(), TDataSetState::dsBrowse);

    // setData refuses a read-only field by returning false.
    DS.FieldByName(QStringLiteral("ATIVO")).SetReadOnly(true);
    EXPECT_FALSE(Model->setData(Model->index(0, ativo), Qt::Checked, Qt::CheckStateRole));
}

// The first click on a title sorts by that field through IndexFieldNames; the second switches to a
// descending index named after the field with _INV added.
TEST_F(DataSetModelTest, HeaderClicksSortAscendingThenDescending)
{
    const int nome = Model->ColumnOf(QStringLiteral("NOME"));
    ClickHeader(nome);
    EXPECT_EQ(DS.IndexFieldNames(), QStringLiteral("NOME"));
    // By name the order is Amortecedor, Disco, Pastilha, which are codes 1, 2, 3.
    EXPECT_EQ(Codes(), (QList<int>{1, 2, 3}));
    ClickHeader(nome);
    EXPECT_EQ(DS.IndexName(), QStringLiteral("NOME_INV"));
    // One ordering is active at a time: choosing an index by name clears the field list.
    EXPECT_EQ(DS.IndexFieldNames(), QString());
    EXPECT_EQ(Codes(), (QList<int>{3, 2, 1}));
    EXPECT_EQ(View.horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
    ClickHeader(nome);
    EXPECT_EQ(DS.IndexFieldNames(), QStringLiteral("NOME"));
    EXPECT_EQ(View.horizontalHeader()->sortIndicatorOrder(), Qt::AscendingOrder);
    EXPECT_EQ(View.horizontalHeader()->sortIndicatorSection(), nome);
    EXPECT_EQ(DS.IndexDefs().size(), 1u);  // the descending index is made once
    ClickHeader(Model->ColumnOf(QStringLiteral("PRECO")));
    // Prices 95.9, 300 and 1234.5 belong to codes 2, 1 and 3. A new column starts ascending
    // whatever the last one had.
    EXPECT_EQ(Codes(), (QList<int>{2, 1, 3}));
}

// Header clicks are handled by way of the data set's indexes, so the view's own sorting must stay
// disabled. A click on a check column leaves both index properties empty and the rows in load
// order.
TEST_F(DataSetModelTest, CheckColumnTitlesDoNotSortAndQtSortingStaysOff)
{
    EXPECT_FALSE(View.isSortingEnabled());
    ClickHeader(Model->ColumnOf(QStringLiteral("ATIVO")));
    EXPECT_EQ(DS.IndexFieldNames(), QString());
    EXPECT_EQ(DS.IndexName(), QString());
    EXPECT_EQ(Codes(), (QList<int>{3, 1, 2}));
}

TEST_F(DataSetModelTest, CurrentRowFollowsTheCursorBothWays)
{
    EXPECT_EQ(View.currentIndex().row(), 0);
    // The move starts in the data set and the grid follows. Code 2 was loaded last, so it is row
    // 2.
    ASSERT_TRUE(DS.Locate(QStringLiteral("CODIGO"), 2));
    EXPECT_EQ(View.currentIndex().row(), 2);
    View.setCurrentIndex(Model->index(1, 1));
    // Here the grid leads. RecNo counts from 1 and view rows from 0, so row 1 is RecNo 2.
    EXPECT_EQ(DS.RecNo(), 2);
    EXPECT_EQ(DS.FieldByName(QStringLiteral("CODIGO")).AsInteger(), 1);
    QTest::keyClick(View.viewport(), Qt::Key_Down);
    QTest::keyClick(&View, Qt::Key_Down);
    // The cursor stops at the last of three records even if more Down presses arrive.
    EXPECT_EQ(DS.RecNo(), 3);
    // Sorting keeps the same record current.
    DS.SetIndexFieldNames(QStringLiteral("CODIGO"));
    // The current record is followed by identity, not by position: code 2 moves from row 2 to row
    // 1 in key order.
    EXPECT_EQ(View.currentIndex().row(), 1);
    EXPECT_EQ(Text(View.currentIndex().row(), 0), QStringLiteral("2"));
}

TEST_F(DataSetModelTest, LiveUpdatesOnPostDeleteAndReopen)
{
    // Counts full model resets. A reset would cost the view its selection, so single changes must
    // be signalled as row changes.
    int resets = 0;
    QObject::connect(Model.get(), &QAbstractItemModel::modelReset, [&] { ++resets; });
    DS.Append();
    DS.FieldByName(QStringLiteral("CODIGO")).SetAsInteger(9);
    DS.FieldByName(QStringLiteral("NOME")).SetAsString(QStringLiteral("Vela"));
    DS.Post();
    EXPECT_EQ(Model->rowCount(), 4);
    EXPECT_EQ(Text(3, 1), QStringLiteral("Vela"));
    EXPECT_EQ(View.currentIndex().row(), 3);

    DS.Edit();
    DS.FieldByName(QStringLiteral("NOME")).SetAsString(QStringLiteral("Vela nova"));
    EXPECT_EQ(Text(3, 1), QStringLiteral("Vela nova"));  // the row being edited shows its new value
    DS.Cancel();
    EXPECT_EQ(Text(3, 1), QStringLiteral("Vela"));

    DS.First();
    DS.Delete();
    EXPECT_EQ(Model->rowCount(), 3);
    EXPECT_EQ(Text(0, 1), QStringLiteral("Amortecedor"));

    // A clone's changes reach a model on the source.
    TDataSet clone;
    // The clone works on the same records, so what it deletes vanishes from DS as well. Its last
    // record is Vela, added above.
    clone.CloneCursor(DS);
    clone.Last();
    clone.Delete();
    EXPECT_EQ(Model->rowCount(), 2);
    EXPECT_EQ(resets, 0);  // rows come and go as such

    // Closing, shrinking to the first two fields and loading again would each disturb the grid.
    // With controls disabled the model keeps its old five columns, and EnableControls brings it up
    // to date in one reset.
    DS.DisableControls();
    DS.Close();
    DS.FieldDefs().resize(2);
    DS.LoadRows([](TRowWriter &w) {
        w.SetInt(0, 1);
        w.SetString(1, QStringLiteral("Só"));
        w.Post();
    });
    EXPECT_EQ(Model->columnCount(), 5);  // nothing seen while controls are disabled
    DS.EnableControls();
    EXPECT_EQ(Model->columnCount(), 2);
    EXPECT_EQ(Model->rowCount(), 1);
    EXPECT_EQ(resets, 1);
}

// Qt calls the model while painting and handling events, where an exception must not pass through.
// The model has to answer with what it last knew and recover later.
TEST_F(DataSetModelTest, NoExceptionLeavesTheModelWhenTheFilterFails)
{
    bool fail = false;
    DS.SetOnFilterRecord([&](TDataSet &) -> bool {
        if (fail)
            throw EDatabaseError(QStringLiteral("falhou"));
        return true;
    });
    DS.SetFiltered(true);
    // Set after filtering has been turned on, so the model has seen three good rows before the
    // filter starts to throw.
    fail = true;
    // A clone's post leaves DS to rebuild its view on the next read, which the filter makes fail.
    TDataSet clone;
    clone.CloneCursor(DS);
    clone.Edit();
    clone.FieldByName(QStringLiteral("NOME")).SetAsString(QStringLiteral("Outro"));
    clone.Post();
    int rows = -1;
    EXPECT_NO_THROW(rows = Model->rowCount());
    EXPECT_EQ(rows, 3);
    EXPECT_NO_THROW(Model->index(1, 1).data());
    // Rendering the view makes Qt ask the model for sizes, texts and states, as a real repaint
    // would.
    EXPECT_NO_THROW(View.grab());
    fail = false;
    // Once the filter works again the rows are read normally; the failure is not remembered.
    EXPECT_EQ(Model->rowCount(), 3);
}

// Toggling by keyboard posts the record. The post must not reset the model, since that would clear
// the current cell and the next press of the space bar would have nothing to act on.
TEST_F(DataSetModelTest, CurrentCellAndSelectionSurviveAPost)
{
    const int marcado = Model->ColumnOf(QStringLiteral("MARCADO"));
    int resets = 0;
    QObject::connect(Model.get(), &QAbstractItemModel::modelReset, [&] { ++resets; });
    View.setFocus();
    View.setCurrentIndex(Model->index(1, marcado));
    ASSERT_EQ(View.selectionModel()->selectedIndexes(), QModelIndexList{Model->index(1, marcado)});
    // The space bar toggles the check box of the current cell, twice.
    for (const char *expected : {"True", "False"}) {
        // Row 1 starts as "FALSE", so the first press writes True and the second False.
        QTest::keyClick(&View, Qt::Key_Space);
        EXPECT_EQ(DS.FieldByName(QStringLiteral("MARCADO")).AsString(), QString::fromLatin1(expected));
        EXPECT_EQ(View.currentIndex(), Model->index(1, marcado));
        EXPECT_EQ(View.selectionModel()->selectedIndexes(), QModelIndexList{Model->index(1, marcado)});
    }
    EXPECT_EQ(resets, 0);
    EXPECT_EQ(DS.ChangeCount(), 1);
}

// Two models on shared records must each report a change in their own row numbers, as an insert,
// removal, move or data change. The events are collected as text such as "clone moved 2 1".
TEST_F(DataSetModelTest, PostsAndDeletesSignalRowsAsSuch)
{
    // A second grid on a clone sorted by name: Disco, Pastilha, Amortecedor -> Amortecedor, Disco, Pastilha.
    TDataSet clone;
    clone.CloneCursor(DS);
    clone.SetIndexFieldNames(QStringLiteral("NOME"));
    TDataSetModel sorted(&clone);
    QTableView other;
    sorted.AttachView(&other);
    QStringList events;
    // The label is captured by value because the handlers outlive this call, while events is
    // shared by reference so that both models write into one list.
    auto watch = [&](TDataSetModel &m, const QString &who) {
        QObject::connect(&m, &QAbstractItemModel::modelReset, [&events, who] { events << who + QStringLiteral(" reset"); });
        QObject::connect(&m, &QAbstractItemModel::rowsInserted, [&events, who](const QModelIndex &, int a, int) {
            events << who + QStringLiteral(" inserted %1").arg(a);
        });
        QObject::connect(&m, &QAbstractItemModel::rowsRemoved, [&events, who](const QModelIndex &, int a, int) {
            events << who + QStringLiteral(" removed %1").arg(a);
        });
        // The last argument is the row before which the moved one is placed. For an upward move
        // from 2 to 1 that equals its new row.
        QObject::connect(&m, &QAbstractItemModel::rowsMoved, [&events, who](const QModelIndex &, int a, int, const QModelIndex &, int to) {
            events << who + QStringLiteral(" moved %1 %2").arg(a).arg(to);
        });
        QObject::connect(&m, &QAbstractItemModel::dataChanged, [&events, who](const QModelIndex &a, const QModelIndex &) {
            events << who + QStringLiteral(" changed %1").arg(a.row());
        });
    };
    watch(*Model, QStringLiteral("ds"));
    watch(sorted, QStringLiteral("clone"));
    // Parks the clone on the record about to be renamed, to see its cursor travel with the record.
    clone.Last();  // Pastilha

    // Renaming Pastilha (DS row 0) to Bucha moves it in the clone from 2 to 1.
    DS.First();
    DS.Edit();
    DS.FieldByName(QStringLiteral("NOME")).SetAsString(QStringLiteral("Bucha"));
    // Cleared just before the post, so signals from typing into the field do not count as its
    // result.
    events.clear();
    DS.Post();
    EXPECT_TRUE(events.contains(QStringLiteral("ds changed 0")));
    EXPECT_TRUE(events.contains(QStringLiteral("clone moved 2 1")));
    // A move alone does not refresh the text, so the clone also reports its row as changed at the
    // new position 1.
    EXPECT_TRUE(events.contains(QStringLiteral("clone changed 1")));
    EXPECT_EQ(clone.FieldByName(QStringLiteral("NOME")).AsString(), QStringLiteral("Bucha"));  // the clone's cursor went along
    EXPECT_EQ(other.currentIndex().row(), 1);
    EXPECT_EQ(sorted.index(1, 1).data().toString(), QStringLiteral("Bucha"));

    events.clear();
    DS.Append();
    DS.FieldByName(QStringLiteral("CODIGO")).SetAsInteger(9);
    DS.FieldByName(QStringLiteral("NOME")).SetAsString(QStringLiteral("Correia"));
    DS.Post();
    EXPECT_TRUE(events.contains(QStringLiteral("ds inserted 3")));
    // The same new record lands in different places: at the end in DS, and between Bucha and
    // Disco, row 2, in the clone.
    EXPECT_TRUE(events.contains(QStringLiteral("clone inserted 2")));
    EXPECT_EQ(View.currentIndex().row(), 3);
    EXPECT_EQ(sorted.index(2, 1).data().toString(), QStringLiteral("Correia"));

    events.clear();
    clone.First();  // Amortecedor: DS row 1
    clone.Delete();
    EXPECT_TRUE(events.contains(QStringLiteral("clone removed 0")));
    EXPECT_TRUE(events.contains(QStringLiteral("ds removed 1")));
    EXPECT_FALSE(events.filter(QStringLiteral("reset")).size()) << events.join(QLatin1Char(',')).toStdString();
    EXPECT_EQ(Codes(), (QList<int>{3, 2, 9}));
    // The deleted row was above the current one, so the record with code 9 stays current while its
    // row drops from 3 to 2.
    EXPECT_EQ(DS.FieldByName(QStringLiteral("CODIGO")).AsInteger(), 9);  // DS stayed on its row
    EXPECT_EQ(View.currentIndex().row(), 2);

    // Re-sorting is a reset.
    events.clear();
    // A new order can move many rows at once, so it is announced as a reset and not as single
    // moves.
    DS.SetIndexFieldNames(QStringLiteral("CODIGO"));
    EXPECT_TRUE(events.contains(QStringLiteral("ds reset")));
}

}  // namespace
