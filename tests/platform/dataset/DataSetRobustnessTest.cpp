// The data set under use that goes wrong easily: clones editing the same rows, refused filters,
// reused bookmarks, odd texts and numbers in indexes, conversions at the edge of a kind's range and
// rows freed while nothing needs them.
#include "Ds.Collation.h"
#include "Ds.DataSet.h"
#include "Ds.Stream.h"
#include "QtPrinters.h"
#include <QPoint>
#include <gtest/gtest.h>
#if defined(__SANITIZE_ADDRESS__)
// Exercises a data set in awkward states and compares its rows, cursor position and change log
// with what they should be afterwards. Many tests build a small set with MakeRows, provoke a
// refusal or a conflict, and read the view back with Codes, which moves the cursor. The random
// tests use fixed seeds and check a general rule, or a plain walk over the rows, instead of a list
// of answers. The change log tests name a table and a key field first, then read the SQL from the
// pending commands or from TRecordingExecutor, so no database is needed.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <set>
#include <utility>

namespace {

// CODIGO, NOME(30), VALOR(float)
void MakeRows(TDataSet &ds, const QList<QPair<int, QString>> &rows)
{
    // The definitions come before LoadRows because the writer addresses fields by position: 0 is
    // CODIGO, 1 is NOME, 2 is VALOR.
    ds.AddFieldDef(QStringLiteral("CODIGO"), TFieldType::ftInteger)
        .AddFieldDef(QStringLiteral("NOME"), TFieldType::ftString, 30)
        .AddFieldDef(QStringLiteral("VALOR"), TFieldType::ftFloat);
    ds.LoadRows([&](TRowWriter &w) {
        for (const auto &r : rows) {
            w.SetInt(0, r.first);
            w.SetString(1, r.second);
            // VALOR rises with CODIGO (1 gives 1.5, 3 gives 4.5), so sorting by either one puts
            // rows with positive codes in the same order.
            w.SetDouble(2, r.first * 1.5);
            w.Post();
        }
    });
}

// Walks the view under the current filter and index and leaves the cursor past the last row, so a
// caller must move it again before reading or editing a row.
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
    // With the log on, the deleted row may live on in the log until the merge; with it off there
    // is no entry to hold it. The bookmark must die in both cases.
    for (bool log : {true, false}) {
        SCOPED_TRACE(log);
        TDataSet ds;
        MakeRows(ds, Three);
        ds.SetLogChanges(log);
        ds.Last();
        const auto mark = ds.GetBookmark();
        ds.Delete();
        ds.MergeChangeLog();
        // A new row is added right after the old one is gone, so a bookmark that only named a
        // reusable place would now point at row 9.
        ds.Append();
        ds.FieldByName(QStringLiteral("CODIGO")).SetAsInteger(9);
        ds.Post();
        EXPECT_FALSE(ds.BookmarkValid(mark));
        EXPECT_THROW(ds.GotoBookmark(mark), EDatabaseError);
        // The refused jump must leave the cursor on the new row, not at the start or nowhere.
        EXPECT_EQ(ds.FieldByName(QStringLiteral("CODIGO")).AsInteger(), 9);
    }
}

TEST(DataSetClones, EditOfRowDeletedByCloneIsRefusedAndChangesNothing)
{
    // The single-row case matters because the clone's delete then empties the set while the other
    // cursor is still editing.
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
            // The refused Post does not end the edit, so it is cancelled before the cursor walks
            // the rows.
            ds.Cancel();
            QStringList names;
            for (ds.First(); !ds.Eof(); ds.Next())
                names << ds.FieldByName(QStringLiteral("NOME")).AsString();
            EXPECT_EQ(names, rows.size() == 3 ? QStringList({QStringLiteral("dois"), QStringLiteral("três")}) : QStringList());
            // The one logged change is the clone's delete. The refused edit must add nothing, and
            // with the log off the count stays at 0.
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
    // Deleting row 1 moves the edited row from position 3 to position 2. A Post that remembered
    // the position instead of the row would write to the wrong place or to none.
    clone.First();
    clone.Delete();
    ds.Post();
    EXPECT_EQ(ds.FieldByName(QStringLiteral("CODIGO")).AsInteger(), 3);
    EXPECT_EQ(ds.FieldByName(QStringLiteral("NOME")).AsString(), QStringLiteral("editado"));
    // Row 2 is the neighbour that a shifted write would hit, so its name must still be the loaded
    // one.
    ASSERT_TRUE(ds.Locate(QStringLiteral("CODIGO"), 2));
    EXPECT_EQ(ds.FieldByName(QStringLiteral("NOME")).AsString(), QStringLiteral("dois"));
}

TEST(DataSetFilters, RefusedFilterKeepsTheOldOne)
{
    TDataSet ds;
    MakeRows(ds, Three);
    ds.SetFilter(QStringLiteral("CODIGO > 1"));
    ds.SetFiltered(true);
    ASSERT_EQ(ds.RecordCount(), 2);
    // Three kinds of refusal: a comparison with no right side, a field that does not exist, and
    // OR, which this filter language does not accept.
    for (const char *bad : {"CODIGO >", "NADA = 1", "CODIGO = 1 OR CODIGO = 2"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(ds.SetFilter(QString::fromLatin1(bad)), EDatabaseError);
        EXPECT_EQ(ds.Filter(), QStringLiteral("CODIGO > 1"));
        EXPECT_EQ(ds.RecordCount(), 2);
        // Turning the filter off and on makes the set apply it again, which shows that the kept
        // filter still works and is not just returned as text.
        ds.SetFiltered(false);
        EXPECT_EQ(ds.RecordCount(), 3);
        ds.SetFiltered(true);
        EXPECT_EQ(Codes(ds), (QList<int>{2, 3}));
    }
    ds.SetFiltered(false);
    // A bad filter is refused even while filtering is off, so the error comes from SetFilter and
    // not later from SetFiltered.
    EXPECT_THROW(ds.SetFilter(QStringLiteral("CODIGO >")), EDatabaseError);
    EXPECT_EQ(ds.Filter(), QStringLiteral("CODIGO > 1"));
}

TEST(DataSetFilters, ThrowingFilterEventLeavesTheViewAsItWas)
{
    TDataSet ds;
    MakeRows(ds, Three);
    ds.Last();
    bool fail = true;
    // The event accepts row 1 and then throws on row 2, so the failure comes when the new view is
    // only partly built.
    ds.SetOnFilterRecord([&](TDataSet &d) {
        if (fail && d.FieldByName(QStringLiteral("CODIGO")).AsInteger() == 2)
            throw EDatabaseError(QStringLiteral("falhou"));
        return true;
    });
    EXPECT_THROW(ds.SetFiltered(true), EDatabaseError);
    EXPECT_FALSE(ds.Filtered());
    EXPECT_EQ(ds.RecordCount(), 3);
    EXPECT_EQ(ds.RecNo(), 3);
    EXPECT_EQ(ds.FieldByName(QStringLiteral("CODIGO")).AsInteger(), 3);
    // fail is still true here, so this walk would throw if the event were asked while filtering is
    // off.
    EXPECT_EQ(Codes(ds), (QList<int>{1, 2, 3}));

    fail = false;
    ds.SetFiltered(true);
    ds.Last();
    // The old event is made to throw as well. If the set recovered from the bad new event by
    // running the old one again, it would fail a second time, so the existing view has to be kept.
    fail = true;
    EXPECT_THROW(ds.SetOnFilterRecord([](TDataSet &) -> bool { throw EDatabaseError(QStringLiteral("x")); }), EDatabaseError);
    EXPECT_EQ(ds.RecordCount(), 3);
    EXPECT_EQ(ds.RecNo(), 3);
    fail = false;
    EXPECT_EQ(Codes(ds), (QList<int>{1, 2, 3}));  // the old event still filters
}

// Reduces a comparison result to -1, 0 or 1, since two results can agree in direction and differ
// in size.
int Sign(int c) { return (c > 0) - (c < 0); }

TEST(DataSetCollation, TextOrderIsTotalOverRandomTexts)
{
    // These letters upset simple case rules: the long s has the same capital as s, and the sharp s
    // becomes two letters in capitals.
    const QString alphabet = QStringLiteral("sSſaáAÁàbBßæÆ ẞ");
    std::mt19937 rnd(7);
    QStringList texts;
    for (int i = 0; i < 400; ++i) {
        QString t;
        // Lengths run from 0 to 4, so empty texts and repeated texts turn up among the 400.
        const int n = static_cast<int>(rnd() % 5);
        for (int k = 0; k < n; ++k)
            t += alphabet.at(static_cast<qsizetype>(rnd() % alphabet.size()));
        texts << t;
    }
    for (bool ci : {false, true}) {
        SCOPED_TRACE(ci);
        int faults = 0;
        for (const QString &a : texts)
            for (const QString &b : texts) {
                const int ab = Ds::CompareText(a, b, ci), ba = Ds::CompareText(b, a, ci);
                // Swapping the texts must swap the sign. Only with case respected must a result of
                // 0 mean identical texts, since "abc" and "ABC" are equal otherwise. The counter
                // goes up for every fault, but only the first four are printed.
                if ((Sign(ab) != -Sign(ba) || (!ci && (ab == 0) != (a == b))) && ++faults < 5)
                    ADD_FAILURE() << a.toStdString() << " / " << b.toStdString() << ": " << ab << ", " << ba;
            }
        // All triples of 400 texts would be 64 million, so a random sample is tested. If a <= b
        // and b <= c, then a > c is a fault.
        for (int i = 0; i < 100000; ++i) {
            const QString &a = texts[rnd() % texts.size()], &b = texts[rnd() % texts.size()], &c = texts[rnd() % texts.size()];
            if (Ds::CompareText(a, b, ci) <= 0 && Ds::CompareText(b, c, ci) <= 0 && Ds::CompareText(a, c, ci) > 0 && ++faults < 10)
                ADD_FAILURE() << "not transitive: " << a.toStdString() << " " << b.toStdString() << " " << c.toStdString();
        }
        EXPECT_EQ(faults, 0);
    }
    // The expected order itself: base letters, then accents, then small before capital.
    EXPECT_LT(Ds::CompareText(QStringLiteral("agua"), QStringLiteral("Água"), false), 0);
    // By plain character codes Á comes after Z, so this fails if accents are not treated as
    // variants of their base letter.
    EXPECT_LT(Ds::CompareText(QStringLiteral("Água"), QStringLiteral("Zinco"), false), 0);
    EXPECT_LT(Ds::CompareText(QStringLiteral("abc"), QStringLiteral("Abc"), false), 0);
    EXPECT_EQ(Ds::CompareText(QStringLiteral("abc"), QStringLiteral("ABC"), true), 0);
}

TEST(DataSetCollation, FindKeyFindsEveryKeyWhateverTheLoadOrder)
{
    // Pairs that differ only in the form of the s, its case or an accent are where an inconsistent
    // comparison would let the sorted order depend on the load order and make a key search miss
    // rows.
    const QStringList names = {QStringLiteral("ſa"), QStringLiteral("sa"), QStringLiteral("Sa"), QStringLiteral("sá"), QStringLiteral("ſb"), QStringLiteral("sb")};
    QStringList order = names;
    std::mt19937 rnd(3);
    for (int round = 0; round < 20; ++round) {
        std::shuffle(order.begin(), order.end(), rnd);
        TDataSet ds;
        QList<QPair<int, QString>> rows;
        for (int i = 0; i < order.size(); ++i)
            rows.append({i, order[i]});
        MakeRows(ds, rows);
        ds.SetIndexFieldNames(QStringLiteral("NOME"));
        for (const QString &n : names)
            EXPECT_TRUE(ds.FindKey({n})) << n.toStdString() << " in round " << round;
    }
}

TEST(DataSetCollation, NaNSortsLastAndKeepsTheIndexWhole)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Sorted, these become -infinity, 1, 2, 3, 5, NaN, NaN, which gives the record numbers checked
    // below.
    const std::vector<double> values = {3, nan, 1, nan, 2, -std::numeric_limits<double>::infinity(), 5};
    TDataSet ds;
    ds.AddFieldDef(QStringLiteral("V"), TFieldType::ftFloat);
    ds.LoadRows([&](TRowWriter &w) {
        for (double v : values) {
            w.SetDouble(0, v);
            w.Post();
        }
    });
    ds.SetIndexFieldNames(QStringLiteral("V"));
    for (double v : values) {
        // NaN is unequal even to itself, so it is left out here and searched for separately at the
        // end.
        if (!std::isnan(v)) {
            EXPECT_TRUE(ds.FindKey({v})) << v;
        }
    }
    ds.Last();
    EXPECT_TRUE(std::isnan(ds.Fields(0).AsFloat()));
    ds.SetRecNo(5);
    EXPECT_EQ(ds.Fields(0).AsFloat(), 5.0);
    // For the index NaN must equal NaN, and the search stops at the first of the two, record 6 of
    // 7.
    EXPECT_TRUE(ds.FindKey({nan}));
    EXPECT_EQ(ds.RecNo(), 6);
}

TEST(DataSetStructure, FieldDefsCannotChangeWhileOpen)
{
    TDataSet ds;
    MakeRows(ds, Three);
    EXPECT_THROW(ds.FieldDefs().clear(), EDatabaseError);
    // The const overload only reads, while the other one hands out a list that could be changed
    // and so is refused while the set is open.
    EXPECT_EQ(std::as_const(ds).FieldDefs().size(), 3u);  // reading stays possible
    ds.SetIndexFieldNames(QStringLiteral("VALOR;NOME"));
    EXPECT_EQ(Codes(ds), (QList<int>{1, 2, 3}));
    // The definition removed below is VALOR, which the index names, so the index is cleared first.
    ds.SetIndexFieldNames(QString());
    ds.Close();
    ds.FieldDefs().pop_back();
    ds.CreateDataSet();
    EXPECT_EQ(ds.FieldCount(), 2);
}

TEST(DataSetConversions, EveryConversionIntoCurrencyIsChecked)
{
    TDataSet ds;
    ds.AddFieldDef(QStringLiteral("C"), TFieldType::ftCurrency).AddFieldDef(QStringLiteral("L"), TFieldType::ftLargeint);
    ds.CreateDataSet();
    TField &c = ds.Fields(0), &l = ds.Fields(1);
    ds.Append();
    // A currency holds ten-thousandths in 64 bits, so raw 7 is 0.0007. It is an odd little value
    // that shows at once if a refused assignment overwrites it.
    c.SetAsCurrency(Currency::FromRaw(7));
    // 2^60 fits a large integer, but multiplied by 10000 it is far beyond 64 bits.
    const int64_t big = int64_t(1) << 60;
    EXPECT_THROW(c.SetAsLargeInt(big), ERangeError);
    EXPECT_THROW(c.SetAsVariant(QVariant(qlonglong(big))), ERangeError);
    EXPECT_THROW(c.SetAsFloat(1e300), ERangeError);
    EXPECT_EQ(c.AsCurrency(), Currency::FromRaw(7));  // unchanged by the refused values
    // The largest whole number that fits: times 10000 it gives 9223372036854770000, below the
    // limit of 9223372036854775807. One more would pass it.
    c.SetAsLargeInt(922337203685477);
    EXPECT_EQ(c.AsCurrency(), Currency::FromRaw(9223372036854770000));
    l.SetAsLargeInt(big);
    ds.Post();
    // The check also applies on reading, when a large integer field is asked for its value as
    // currency.
    EXPECT_THROW(l.AsCurrency(), ERangeError);
    ds.SetIndexFieldNames(QStringLiteral("C"));
    // No currency can equal this number, so Locate simply finds nothing, while FindKey must
    // convert the key to the field's kind and reports the range error.
    EXPECT_FALSE(ds.Locate(QStringLiteral("C"), QVariant(qlonglong(big))));
    EXPECT_THROW(ds.FindKey({qlonglong(big)}), ERangeError);
}

TEST(DataSetConversions, VariantsOfEveryKindOrARefusal)
{
    TDataSet ds;
    ds.AddFieldDef(QStringLiteral("C"), TFieldType::ftCurrency)
        .AddFieldDef(QStringLiteral("F"), TFieldType::ftFloat)
        .AddFieldDef(QStringLiteral("S"), TFieldType::ftString, 20)
        .AddFieldDef(QStringLiteral("I"), TFieldType::ftInteger);
    ds.CreateDataSet();
    ds.Append();
    const QVariant money = QVariant::fromValue(Currency::FromRaw(12345));
    for (int i = 0; i < 4; ++i)
        ds.Fields(i).SetAsVariant(money);
    EXPECT_EQ(ds.Fields(0).AsCurrency(), Currency::FromRaw(12345));
    EXPECT_DOUBLE_EQ(ds.Fields(1).AsFloat(), 1.2345);
    EXPECT_EQ(ds.Fields(2).AsCurrency(), Currency::FromRaw(12345));
    // 1.2345 becomes 1 whether the fraction is cut or rounded, so this does not settle which of
    // the two happens.
    EXPECT_EQ(ds.Fields(3).AsInteger(), 1);
    // Qt itself can turn a list with exactly one text into a string, so the refusal by the string
    // field has to come from the data set.
    for (const QVariant &v : {QVariant(QPoint(1, 2)), QVariant(QStringList{QStringLiteral("a")})}) {
        SCOPED_TRACE(v.typeName());
        EXPECT_THROW(ds.Fields(0).SetAsVariant(v), EDatabaseError);
        EXPECT_THROW(ds.Fields(2).SetAsVariant(v), EDatabaseError);
    }
    EXPECT_EQ(ds.Fields(0).AsCurrency(), Currency::FromRaw(12345));
    EXPECT_FALSE(ds.Fields(2).IsNull());
    // The character must give the digit 3 and not its code, 51.
    for (const QVariant &v : {QVariant(short(3)), QVariant(QChar(u'3')), QVariant(uint(3)), QVariant(qulonglong(3))}) {
        SCOPED_TRACE(v.typeName());
        ds.Fields(3).SetAsVariant(v);
        EXPECT_EQ(ds.Fields(3).AsInteger(), 3);
    }
}

// Under the address sanitizer malloc is replaced, so glibc's own counters would not see these
// allocations and the sanitizer's count is used.
size_t HeapInUse()
{
#if defined(__SANITIZE_ADDRESS__)
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 mi = mallinfo2();
    // glibc maps large blocks separately and counts them in hblkhd, so both figures are needed for
    // the total.
    return mi.uordblks + mi.hblkhd;
#endif
}

TEST(DataSetMemory, RowsDeletedWithTheLogOffAreFreed)
{
    for (bool clone : {false, true}) {
        SCOPED_TRACE(clone);
        TDataSet ds;
        ds.AddFieldDef(QStringLiteral("CODIGO"), TFieldType::ftInteger).AddFieldDef(QStringLiteral("OBS"), TFieldType::ftMemo);
        ds.LoadRows([](TRowWriter &w) {
            for (int i = 0; i < 4000; ++i) {
                w.SetInt(0, i);
                w.SetString(1, QString(1000, QLatin1Char('x')));
                w.Post();
            }
        });
        TDataSet other;
        // A clone shares the rows, and its cursor must not keep deleted ones alive. In the other
        // pass this set is never opened and still counts 0 rows.
        if (clone)
            other.CloneCursor(ds);
        // The log must be off before the deletes, because a logged delete has to keep the row's
        // original values for the update command and for cancelling.
        ds.SetLogChanges(false);
        const size_t before = HeapInUse();
        // There is no Next, because each Delete leaves the cursor on a remaining row until the set
        // is empty.
        for (ds.First(); !ds.IsEmpty();)
            ds.Delete();
        // About 8 MB of text goes, and asking for 6 MB leaves room for other allocations. The
        // amount is added on the left because the sizes are unsigned and a subtraction would wrap
        // if the heap had grown.
        EXPECT_LT(HeapInUse() + 6 * 1000 * 1000, before);  // 4000 rows of 2 KB of text
        EXPECT_EQ(other.RecordCount(), 0);
    }
}

TEST(DataSetMemory, ALoggedChangeOutlivesADeleteWithTheLogOff)
{
    TDataSet ds;
    MakeRows(ds, Three);
    ds.First();
    ds.Edit();
    ds.FieldByName(QStringLiteral("NOME")).SetAsString(QStringLiteral("mudado"));
    ds.Post();
    ds.Append();
    ds.FieldByName(QStringLiteral("CODIGO")).SetAsInteger(9);
    ds.Post();
    // From here on deletes leave no entry. Row 1 has a logged update, row 9 a logged insert and
    // row 2 nothing, so the three deletes cover each of these cases.
    ds.SetLogChanges(false);
    ASSERT_TRUE(ds.Locate(QStringLiteral("CODIGO"), 1));
    ds.Delete();
    ASSERT_TRUE(ds.Locate(QStringLiteral("CODIGO"), 9));
    ds.Delete();
    ASSERT_TRUE(ds.Locate(QStringLiteral("CODIGO"), 2));
    ds.Delete();
    EXPECT_EQ(Codes(ds), (QList<int>{3}));
    EXPECT_EQ(ds.ChangeCount(), 2);  // the update of 1 and the insert of 9 stay in the log
    ds.SetUpdateTableName(QStringLiteral("T"));
    ds.Fields(0).SetProviderFlags(TProviderFlag::pfInUpdate | TProviderFlag::pfInWhere | TProviderFlag::pfInKey);
    const auto cmds = ds.PendingUpdateCommands();
    ASSERT_EQ(cmds.size(), 2u);
    EXPECT_EQ(cmds[0].Kind, TUpdateKind::ukModify);
    EXPECT_EQ(cmds[1].Kind, TUpdateKind::ukInsert);
    // Cancelling empties the log without bringing back 1 or 9, although their entries were in it.
    ds.CancelUpdates();
    EXPECT_EQ(ds.ChangeCount(), 0);
    EXPECT_EQ(Codes(ds), (QList<int>{3}));  // the deletes outside the log stay
}

// Runs nothing: records the statements ApplyUpdates sends, in order, each touching one row.
class TRecordingExecutor : public IUpdateExecutor {
public:
    bool InTransaction() override { return FOpen; }
    void StartTransaction() override { FOpen = true; }
    void Commit() override { FOpen = false; }
    // Only the flag changes; the recorded commands stay in the list even after a rollback.
    void Rollback() override { FOpen = false; }
    int64_t Execute(const TUpdateCommand &command) override
    {
        // Keeps a copy, so the tests can read the commands after ApplyUpdates has returned.
        Commands.push_back(command);
        return 1;
    }
    int64_t NextSequenceValue(const QString &) override { return 0; }
    std::vector<TUpdateCommand> Commands;

private:
    bool FOpen = false;
};

// Makes CODIGO the field that identifies a row, which gives the WHERE clause its CODIGO =
// :OLD_CODIGO. The InUpdate flag still lets the field itself be written.
void KeyOnCodigo(TDataSet &ds)
{
    ds.SetUpdateTableName(QStringLiteral("T"));
    ds.FieldByName(QStringLiteral("CODIGO")).SetProviderFlags(TProviderFlag::pfInUpdate | TProviderFlag::pfInWhere | TProviderFlag::pfInKey);
}

TEST(DataSetChangeLog, ApplyUpdatesRunsChangesInTheOrderTheyWereMade)
{
    TDataSet ds;
    MakeRows(ds, Three);
    KeyOnCodigo(ds);
    ASSERT_TRUE(ds.Locate(QStringLiteral("CODIGO"), 3));
    ds.Edit();
    ds.FieldByName(QStringLiteral("NOME")).SetAsString(QStringLiteral("c"));
    ds.Post();
    ds.First();
    ds.Delete();  // 1
    // After the delete the cursor is on 2, so the new row lands above it. Commands built in row
    // order would put the insert before the update of 3.
    ds.Insert();  // before 2 in the rows, last in the log
    ds.FieldByName(QStringLiteral("CODIGO")).SetAsInteger(7);
    ds.Post();
    ASSERT_TRUE(ds.Locate(QStringLiteral("CODIGO"), 2));
    ds.Edit();
    ds.FieldByName(QStringLiteral("NOME")).SetAsString(QStringLiteral("b"));
    ds.Post();
    ASSERT_TRUE(ds.Locate(QStringLiteral("CODIGO"), 3));
    ds.Edit();  // a second change to 3 keeps its first place
    ds.FieldByName(QStringLiteral("VALOR")).SetAsFloat(1);
    ds.Post();
    TRecordingExecutor ex;
    ASSERT_EQ(ds.ApplyUpdates(ex), 0);
    QStringList sql;
    for (const auto &c : ex.Commands)
        sql << c.SQL;
    // Both edits of 3 end up in one UPDATE at the place of the first. The INSERT names only
    // CODIGO, because no other field was set.
    EXPECT_EQ(sql, (QStringList{QStringLiteral("UPDATE T SET NOME = :NEW_NOME, VALOR = :NEW_VALOR WHERE CODIGO = :OLD_CODIGO"),
                                QStringLiteral("DELETE FROM T WHERE CODIGO = :OLD_CODIGO"),
                                QStringLiteral("INSERT INTO T (CODIGO) VALUES (:NEW_CODIGO)"),
                                QStringLiteral("UPDATE T SET NOME = :NEW_NOME WHERE CODIGO = :OLD_CODIGO")}));
    EXPECT_EQ(ex.Commands[1].Params[0].Value, QVariant(qlonglong(1)));
    // The parameters follow the order of the SQL: the new NOME is at 0 and the old key at 1.
    EXPECT_EQ(ex.Commands[3].Params[1].Value, QVariant(qlonglong(2)));
    EXPECT_EQ(ds.ChangeCount(), 0);
}

TEST(DataSetChangeLog, ADeletedRowKeepsItsOriginalValues)
{
    TDataSet ds;
    MakeRows(ds, Three);
    KeyOnCodigo(ds);
    // In this mode the WHERE compares all three fields with their old values, so each one edited
    // below would show if the new value leaked in.
    ds.SetUpdateMode(TUpdateMode::upWhereAll);
    ds.First();
    ds.Edit();
    // The key changes too, from 1 to 10. The delete must still look for 1, since the edit never
    // reached the database.
    ds.FieldByName(QStringLiteral("CODIGO")).SetAsInteger(10);
    ds.FieldByName(QStringLiteral("NOME")).SetAsString(QStringLiteral("novo"));
    ds.Post();
    ds.Delete();
    // The WHERE of the delete finds the row as it is in the database.
    const auto cmds = ds.PendingUpdateCommands();
    // The edit and the delete of the same row merge into one command; an update before the delete
    // would be pointless.
    ASSERT_EQ(cmds.size(), 1u);
    EXPECT_EQ(cmds[0].SQL, QStringLiteral("DELETE FROM T WHERE CODIGO = :OLD_CODIGO AND NOME = :OLD_NOME AND VALOR = :OLD_VALOR"));
    ASSERT_EQ(cmds[0].Params.size(), 3u);
    EXPECT_EQ(cmds[0].Params[0].Value, QVariant(qlonglong(1)));
    EXPECT_EQ(cmds[0].Params[1].Value, QVariant(QStringLiteral("um")));
    // Cancelling brings the row back as it was loaded, not as it was edited.
    ds.CancelUpdates();
    EXPECT_EQ(Codes(ds), (QList<int>{1, 2, 3}));
    ds.First();
    EXPECT_EQ(ds.FieldByName(QStringLiteral("NOME")).AsString(), QStringLiteral("um"));
    EXPECT_EQ(ds.UpdateStatus(), TUpdateStatus::usUnmodified);
}

TEST(DataSetChangeLog, QuotedNamesDoubleTheirQuotes)
{
    TDataSet ds;
    ds.AddFieldDef(QStringLiteral("CODIGO"), TFieldType::ftInteger).AddFieldDef(QStringLiteral("DIZ \"OI\""), TFieldType::ftString, 5);
    ds.CreateDataSet();
    KeyOnCodigo(ds);
    ds.SetUpdateTableName(QStringLiteral("A\"B"));
    ds.Append();
    ds.Fields(0).SetAsInteger(1);
    ds.Fields(1).SetAsString(QStringLiteral("x"));
    ds.Post();
    // Names that contain a quote are quoted with either setting, and only the plain CODIGO depends
    // on it. The parameter for the second field is called NEW_F2, after its position, because its
    // name cannot serve as a parameter name.
    for (bool quote : {false, true}) {
        ds.SetQuoteIdentifiers(quote);
        EXPECT_EQ(ds.PendingUpdateCommands()[0].SQL,
                  QStringLiteral("INSERT INTO \"A\"\"B\" (%1, \"DIZ \"\"OI\"\"\") VALUES (:NEW_CODIGO, :NEW_F2)")
                      .arg(quote ? QStringLiteral("\"CODIGO\"") : QStringLiteral("CODIGO")));
    }
}

TEST(DataSetConversions, FloatsKeepDoublePrecision)
{
    // The small addend lies beyond the seven or so digits of a single-precision float, so any step
    // through one changes the value and the exact comparisons fail.
    const double v = 0.1 + 1e-12;
    TDataSet ds;
    ds.AddFieldDef(QStringLiteral("CODIGO"), TFieldType::ftInteger).AddFieldDef(QStringLiteral("F"), TFieldType::ftFloat);
    ds.LoadRows([&](TRowWriter &w) {
        w.SetInt(0, 1);
        w.SetDouble(1, v);
        w.Post();
    });
    EXPECT_EQ(ds.Fields(1).AsFloat(), v);
    EXPECT_EQ(ds.Fields(1).AsVariant(), QVariant(v));
    TDataSet back;
    // The value must also survive being encoded to CBOR and decoded into another set, bit for bit.
    TCborDataSetDecoder::New(TCborDataSetEncoder::Encode(ds))->ReadAll(back);
    EXPECT_EQ(back.Fields(1).AsFloat(), v);
    KeyOnCodigo(ds);
    ds.Edit();
    ds.Fields(1).SetAsFloat(v * 3);
    ds.Post();
    EXPECT_EQ(ds.Fields(1).AsFloat(), v * 3);
    // Parameter 0 is the new value of F, since SET comes before WHERE.
    EXPECT_EQ(ds.PendingUpdateCommands()[0].Params[0].Value, QVariant(v * 3));
}

TEST(DataSetSearch, LocateOnAnIndexFindsWhatAScanFinds)
{
    const QString alphabet = QStringLiteral("aAáÁbBsSſ");
    std::mt19937 rnd(11);
    auto randomText = [&](int maxLen) {
        QString t;
        const int n = static_cast<int>(rnd() % (maxLen + 1));
        for (int k = 0; k < n; ++k)
            t += alphabet.at(static_cast<qsizetype>(rnd() % alphabet.size()));
        return t;
    };
    QList<QPair<int, QString>> rows;
    // With 7 codes and texts of at most 3 letters, 300 rows hold many duplicates, so finding the
    // first match is a real test and not just finding one.
    for (int i = 0; i < 300; ++i)
        rows.append({static_cast<int>(rnd() % 7), randomText(3)});
    TDataSet ds;
    MakeRows(ds, rows);
    // In some of these orders the searched fields do not lead the index, so matching rows are
    // scattered and Locate must still return the first in view order.
    for (const char *index : {"NOME", "NOME:N", "NOME:D", "CODIGO;NOME", "NOME;CODIGO", "CODIGO:D;NOME:N"}) {
        ds.SetIndexFieldNames(QString::fromLatin1(index));
        for (int round = 0; round < 150; ++round) {
            const bool ci = rnd() % 2, partial = rnd() % 2, both = rnd() % 2;
            const QString name = randomText(3);
            const int code = static_cast<int>(rnd() % 7);
            TLocateOptions o;
            if (ci)
                o |= TLocateOption::loCaseInsensitive;
            if (partial)
                o |= TLocateOption::loPartialKey;
            // The first row in view order that matches, by walking every row.
            int expected = 0;
            ds.First();
            for (int r = 1; !ds.Eof(); ds.Next(), ++r) {
                QString v = ds.FieldByName(QStringLiteral("NOME")).AsString();
                // A partial key compares only as many characters as were searched for. An empty
                // search text therefore matches every row, and the expected answer is row 1.
                if (partial && v.size() > name.size())
                    v = v.left(name.size());
                if (Ds::CompareText(v, name, ci) == 0 && (!both || ds.FieldByName(QStringLiteral("CODIGO")).AsInteger() == code)) {
                    expected = r;
                    break;
                }
            }
            // The walk has left the cursor on the match or past the end, so Locate must search
            // from the first row wherever the cursor is.
            const bool found = both ? ds.Locate(QStringLiteral("CODIGO;NOME"), {code, name}, o) : ds.Locate(QStringLiteral("NOME"), name, o);
            ASSERT_EQ(found, expected > 0) << index << " " << name.toStdString() << " ci " << ci << " partial " << partial << " both " << both;
            if (found) {
                ASSERT_EQ(ds.RecNo(), expected) << index << " " << name.toStdString() << " ci " << ci << " partial " << partial;
            }
        }
    }
}

// Posts that move rows among many equal keys, with a clone sorted by another field: after each
// one both cursors are in order and hold every row once, the poster sits on the posted row and the
// clone on the row it was on.
TEST(DataSetClones, PostsAmongEqualKeysKeepEveryCursorInOrder)
{
    std::mt19937 rnd(5);
    QList<QPair<int, QString>> rows;
    // 200 rows share 60 codes and 8 names, so each index holds long runs of equal keys.
    for (int i = 0; i < 200; ++i)
        rows.append({static_cast<int>(rnd() % 60), QStringLiteral("n%1").arg(rnd() % 8)});
    TDataSet ds;
    MakeRows(ds, rows);
    ds.SetIndexFieldNames(QStringLiteral("CODIGO"));
    TDataSet clone;
    clone.CloneCursor(ds);
    clone.SetIndexFieldNames(QStringLiteral("NOME:D"));
    // In order by `key` (a > b when `desc`) and every row once; the cursor is left where it was.
    auto sound = [](TDataSet &d, const std::function<bool(TDataSet &, TDataSet::TBookmark)> &before) {
        const TDataSet::TBookmark at = d.GetBookmark();
        std::set<TDataSet::TBookmark> seen;
        bool ordered = true;
        TDataSet::TBookmark prev = 0;
        for (d.First(); !d.Eof(); d.Next()) {
            seen.insert(d.GetBookmark());
            // Only a row that should strictly precede the one before it is a fault, so equal keys
            // may stand in any order. A prev of 0 means there is no earlier row yet.
            ordered = ordered && (prev == 0 || !before(d, prev));
            prev = d.GetBookmark();
        }
        d.GotoBookmark(at);
        // A row shown twice in place of a lost one leaves RecordCount at 200 but gives only 199
        // different bookmarks, so both are checked.
        return ordered && seen.size() == 200 && d.RecordCount() == 200;
    };
    // Whether the current row must come before the row `b` (read through a second cursor).
    TDataSet probe;
    // A third cursor reads the earlier row, so the comparison does not move the cursor that is
    // being walked.
    probe.CloneCursor(ds);
    auto codeBefore = [&](TDataSet &d, TDataSet::TBookmark b) {
        probe.GotoBookmark(b);
        return d.FieldByName(QStringLiteral("CODIGO")).AsInteger() < probe.FieldByName(QStringLiteral("CODIGO")).AsInteger();
    };
    auto nameBefore = [&](TDataSet &d, TDataSet::TBookmark b) {
        probe.GotoBookmark(b);
        // The clone sorts descending, hence the greater-than sign. Plain text comparison is enough
        // because the names run only from n0 to n7.
        return d.FieldByName(QStringLiteral("NOME")).AsString() > probe.FieldByName(QStringLiteral("NOME")).AsString();
    };
    for (int round = 0; round < 300; ++round) {
        clone.SetRecNo(static_cast<int>(rnd() % 200) + 1);
        const TDataSet::TBookmark cloneAt = clone.GetBookmark();
        ds.SetRecNo(static_cast<int>(rnd() % 200) + 1);
        const TDataSet::TBookmark posted = ds.GetBookmark();
        ds.Edit();
        ds.FieldByName(QStringLiteral("CODIGO")).SetAsInteger(static_cast<int>(rnd() % 60));
        // About half of the posts leave NOME alone, so the clone's index is tested both when its
        // key may change and when it does not.
        if (rnd() % 2)
            ds.FieldByName(QStringLiteral("NOME")).SetAsString(QStringLiteral("n%1").arg(rnd() % 8));
        ds.Post();
        ASSERT_EQ(ds.GetBookmark(), posted) << round;
        // The bookmark is compared and not the record number, because a posted row that moves past
        // the clone's row rightly changes its number. The clone may even be on the posted row and
        // must then follow it.
        ASSERT_EQ(clone.GetBookmark(), cloneAt) << round;
        ASSERT_TRUE(sound(ds, codeBefore)) << round;
        ASSERT_TRUE(sound(clone, nameBefore)) << round;
    }
}

}  // namespace
