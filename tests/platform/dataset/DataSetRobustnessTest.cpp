// The data set under use that goes wrong easily: clones editing the same rows, refused filters,
// reused bookmarks, odd texts and numbers in indexes, conversions at the edge of a kind's range and
// rows freed while nothing needs them.
#include "Ds.DataSet.h"
#include "QtPrinters.h"
#include <gtest/gtest.h>

namespace {

// CODIGO, NOME(30), VALOR(float)
void MakeRows(TDataSet &ds, const QList<QPair<int, QString>> &rows)
{
    ds.AddFieldDef(QStringLiteral("CODIGO"), TFieldType::ftInteger)
        .AddFieldDef(QStringLiteral("NOME"), TFieldType::ftString, 30)
        .AddFieldDef(QStringLiteral("VALOR"), TFieldType::ftFloat);
    ds.LoadRows([&](TRowWriter &w) {
        for (const auto &r : rows) {
            w.SetInt(0, r.first);
            w.SetString(1, r.second);
            w.SetDouble(2, r.first * 1.5);
            w.Post();
        }
    });
}

[[maybe_unused]] QList<int> Codes(TDataSet &ds)
{
    QList<int> r;
    for (ds.First(); !ds.Eof(); ds.Next())
        r << ds.FieldByName(QStringLiteral("CODIGO")).AsInteger();
    return r;
}

const QList<QPair<int, QString>> Three = {{1, QStringLiteral("um")}, {2, QStringLiteral("dois")}, {3, QStringLiteral("três")}};

TEST(DataSetBookmarks, DeletedRowsBookmarkNeverComesBack)
{
    for (bool log : {true, false}) {
        SCOPED_TRACE(log);
        TDataSet ds;
        MakeRows(ds, Three);
        ds.SetLogChanges(log);
        ds.Last();
        const auto mark = ds.GetBookmark();
        ds.Delete();
        ds.MergeChangeLog();
        ds.Append();
        ds.FieldByName(QStringLiteral("CODIGO")).SetAsInteger(9);
        ds.Post();
        EXPECT_FALSE(ds.BookmarkValid(mark));
        EXPECT_THROW(ds.GotoBookmark(mark), EDatabaseError);
        EXPECT_EQ(ds.FieldByName(QStringLiteral("CODIGO")).AsInteger(), 9);
    }
}

TEST(DataSetClones, EditOfRowDeletedByCloneIsRefusedAndChangesNothing)
{
    for (const auto &rows : {Three, QList<QPair<int, QString>>{{1, QStringLiteral("um")}}})
        for (bool log : {true, false}) {
            SCOPED_TRACE(rows.size());
            SCOPED_TRACE(log);
            TDataSet ds;
            MakeRows(ds, rows);
            ds.SetLogChanges(log);
            TDataSet clone;
            clone.CloneCursor(ds);
            ds.First();
            ds.Edit();
            ds.FieldByName(QStringLiteral("NOME")).SetAsString(QStringLiteral("editado"));
            clone.First();
            clone.Delete();
            EXPECT_THROW(ds.Post(), EDatabaseError);
            ds.Cancel();
            QStringList names;
            for (ds.First(); !ds.Eof(); ds.Next())
                names << ds.FieldByName(QStringLiteral("NOME")).AsString();
            EXPECT_EQ(names, rows.size() == 3 ? QStringList({QStringLiteral("dois"), QStringLiteral("três")}) : QStringList());
            EXPECT_EQ(ds.ChangeCount(), log ? 1 : 0);
        }
}

TEST(DataSetClones, EditFollowsItsRowWhenACloneDeletesAnother)
{
    TDataSet ds;
    MakeRows(ds, Three);
    TDataSet clone;
    clone.CloneCursor(ds);
    ds.Last();
    ds.Edit();
    ds.FieldByName(QStringLiteral("NOME")).SetAsString(QStringLiteral("editado"));
    clone.First();
    clone.Delete();
    ds.Post();
    EXPECT_EQ(ds.FieldByName(QStringLiteral("CODIGO")).AsInteger(), 3);
    EXPECT_EQ(ds.FieldByName(QStringLiteral("NOME")).AsString(), QStringLiteral("editado"));
    ASSERT_TRUE(ds.Locate(QStringLiteral("CODIGO"), 2));
    EXPECT_EQ(ds.FieldByName(QStringLiteral("NOME")).AsString(), QStringLiteral("dois"));
}

}  // namespace
