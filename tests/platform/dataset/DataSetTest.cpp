// The data set's cursor, fields, edit states, change log, indexes, searches, filters and clones.
#include "Ds.DataSet.h"
#include "Rtl.DateTime.h"
#include "QtPrinters.h"
#include "Rtl.SysUtils.h"
#include <gtest/gtest.h>
#include <algorithm>

namespace {

// One sample row in plain types. A null Grupo, as opposed to an empty one, is loaded as a null
// field.
struct TItem {
    int Codigo;
    QString Nome;
    double Preco;
    QString Grupo;
    bool Ativo;
};

// CODIGO, NOME(20), PRECO, GRUPO(5), ATIVO, DATA, OBS(memo)
void MakeSample(TDataSet &ds, const std::vector<TItem> &items)
{
    // The last argument makes CODIGO required, which the Post test relies on. Numbers after the
    // type are text sizes in characters; longer text is cut to them.
    ds.AddFieldDef(QStringLiteral("CODIGO"), TFieldType::ftInteger, 0, true)
        .AddFieldDef(QStringLiteral("NOME"), TFieldType::ftString, 20)
        .AddFieldDef(QStringLiteral("PRECO"), TFieldType::ftCurrency)
        .AddFieldDef(QStringLiteral("GRUPO"), TFieldType::ftString, 5)
        .AddFieldDef(QStringLiteral("ATIVO"), TFieldType::ftBoolean)
        .AddFieldDef(QStringLiteral("DATA"), TFieldType::ftDate)
        .AddFieldDef(QStringLiteral("OBS"), TFieldType::ftMemo);
    // LoadRows also opens the data set, and the rows it brings in do not count as changes. The
    // writer addresses fields by position, in the order defined above. OBS is not written and
    // reads as null.
    ds.LoadRows([&](TRowWriter &w) {
        for (const auto &it : items) {
            w.SetInt(0, it.Codigo);
            w.SetString(1, it.Nome);
            w.SetCurrency(2, Currency::FromDouble(it.Preco));
            if (it.Grupo.isNull())
                w.SetNull(3);
            else
                w.SetString(3, it.Grupo);
            w.SetBool(4, it.Ativo);
            // The remainder plus one lies between 1 and 28, so the day is valid in January for any
            // code that is not negative. Code 3 gives 4 January, which the conversion test
            // expects.
            w.SetDouble(5, Rtl::EncodeDate(2024, 1, it.Codigo % 28 + 1));
            w.Post();
        }
    });
}

// The codes are out of order on purpose of the tests: 3, 1, 4, 2, 5 is the order seen without an
// index, and differs from the sorted ones. Row 5 has the null group and the apostrophe that the
// index, Locate and filter cases need.
const std::vector<TItem> Items = {
    {3, QStringLiteral("Pastilha de freio"), 120.5, QStringLiteral("FREIO"), true},
    {1, QStringLiteral("Amortecedor"), 300.0, QStringLiteral("SUSP"), true},
    {4, QStringLiteral("amortecedor traseiro"), 280.0, QStringLiteral("SUSP"), false},
    {2, QStringLiteral("Disco de freio"), 95.9, QStringLiteral("FREIO"), true},
    {5, QStringLiteral("Vela d'ignição"), 15.0, QString(), false},
};

// Lists the codes of the visible rows in the current order, so it shows the effect of index and
// filter together. It moves the cursor and leaves it at the end; a caller that needs a certain row
// must go there again.
QList<int> Codes(TDataSet &ds)
{
    QList<int> r;
    for (ds.First(); !ds.Eof(); ds.Next())
        r << ds.FieldByName(QStringLiteral("CODIGO")).AsInteger();
    return r;
}

// Google Test builds a new fixture for each test, so each one starts with its own freshly loaded
// DS and may change it freely.
class DataSetTest : public ::testing::Test {
protected:
    void SetUp() override { MakeSample(DS, Items); }
    TField &F(const char *name) { return DS.FieldByName(QString::fromLatin1(name)); }
    TDataSet DS;
};

// The steps build on each other: each starts where the one before it stopped, so their order
// cannot be changed without new expectations.
TEST_F(DataSetTest, CursorWalksRowsAndReportsBofEof)
{
    struct Step {
        const char *Op;
        int RecNo;
        bool Bof, Eof;
    };
    // Last reports Eof at once, and Next from there stays on row 5. Prior leaves Eof and goes to
    // row 4. MoveBy(10) from row 4 stops at row 5 with Eof set instead of failing.
    const Step steps[] = {
        {"First", 1, true, false}, {"Next", 2, false, false}, {"Last", 5, false, true},
        {"Next", 5, false, true},  {"Prior", 4, false, false}, {"First", 1, true, false},
        {"Prior", 1, true, false}, {"MoveBy3", 4, false, false}, {"MoveBy10", 5, false, true},
    };
    for (const auto &s : steps) {
        const QString op = QString::fromLatin1(s.Op);
        // The final branch takes any name not listed before it as MoveBy(10), so a new step needs
        // its own branch.
        if (op == QStringLiteral("First")) DS.First();
        else if (op == QStringLiteral("Next")) DS.Next();
        else if (op == QStringLiteral("Last")) DS.Last();
        else if (op == QStringLiteral("Prior")) DS.Prior();
        else if (op == QStringLiteral("MoveBy3")) DS.MoveBy(3);
        else DS.MoveBy(10);
        SCOPED_TRACE(s.Op);
        EXPECT_EQ(DS.RecNo(), s.RecNo);
        EXPECT_EQ(DS.Bof(), s.Bof);
        EXPECT_EQ(DS.Eof(), s.Eof);
    }
    EXPECT_EQ(DS.RecordCount(), 5);
    EXPECT_EQ(Codes(DS), (QList<int>{3, 1, 4, 2, 5}));
}

// An open data set without rows can still be moved and read, while a closed one refuses such calls
// with a different message.
TEST_F(DataSetTest, EmptyAndClosedDataSets)
{
    TDataSet empty;
    empty.AddFieldDef(QStringLiteral("A"), TFieldType::ftInteger);
    empty.CreateDataSet();
    empty.First();
    EXPECT_TRUE(empty.Bof());
    EXPECT_TRUE(empty.Eof());
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_EQ(empty.RecNo(), 0);
    // Without a current row a field reads as null and converts to 0 instead of throwing. The
    // lower-case name finds the same field.
    EXPECT_TRUE(empty.FieldByName(QStringLiteral("a")).IsNull());
    EXPECT_EQ(empty.FieldByName(QStringLiteral("A")).AsInteger(), 0);
    try {
        empty.Delete();
        FAIL();
    } catch (const EDatabaseError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Cannot perform this operation on an empty dataset"));
    }
    // Counting rows and asking for pending updates still work after Close; moving, searching and
    // editing do not.
    empty.Close();
    EXPECT_EQ(empty.RecordCount(), 0);
    EXPECT_FALSE(empty.UpdatesPending());
    for (const auto &op : std::vector<std::function<void()>>{[&] { empty.First(); }, [&] { empty.FindNearest({1}); },
                                                             [&] { empty.FindKey({1}); }, [&] { empty.Edit(); }}) {
        try {
            op();
            ADD_FAILURE() << "no exception";
        } catch (const EDatabaseError &e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Cannot perform this operation on a closed dataset"));
        }
    }
}

TEST_F(DataSetTest, EventsAfterOpenAndAfterScroll)
{
    // The handlers are set before the rows are loaded, so the events of the opening itself are
    // counted.
    TDataSet ds;
    int opens = 0, scrolls = 0;
    ds.SetAfterOpen([&](TDataSet &) { ++opens; });
    ds.SetAfterScroll([&](TDataSet &d) {
        ++scrolls;
        EXPECT_GE(d.RecNo(), 1);
    });
    MakeSample(ds, Items);
    // Opening fires AfterOpen once and AfterScroll once, with the cursor already on a row, as the
    // handler's check of RecNo requires.
    EXPECT_EQ(opens, 1);
    EXPECT_EQ(scrolls, 1);
    ds.Next();
    ds.Last();
    ds.Next();  // already at the end: nothing moves
    // One scroll from opening, one from Next and one from Last make three; the second Next adds
    // none.
    EXPECT_EQ(scrolls, 3);
    // A successful search counts as one move, however many rows it passes over.
    EXPECT_TRUE(ds.Locate(QStringLiteral("CODIGO"), 1));
    EXPECT_EQ(scrolls, 4);
}

TEST_F(DataSetTest, FieldAccessByNameAndPosition)
{
    // The reference is kept across Close and a reload. Reading a value through it fails while the
    // data set is closed, but the object stays valid.
    TField &codigo = F("CODIGO");
    codigo.SetDisplayLabel(QStringLiteral("Código"));
    DS.Close();
    EXPECT_THROW(codigo.AsInteger(), EDatabaseError);
    // MakeSample adds its definitions to those present, so the old ones must go first or each name
    // would be there twice.
    DS.FieldDefs().clear();
    MakeSample(DS, {{8, QStringLiteral("x"), 1, QStringLiteral("G"), true}});
    EXPECT_EQ(&F("CODIGO"), &codigo);  // a reopen keeps the field object and its settings
    EXPECT_EQ(codigo.AsInteger(), 8);
    EXPECT_EQ(codigo.DisplayLabel(), QStringLiteral("Código"));

    EXPECT_EQ(&F("nome"), &DS.Fields(1));
    EXPECT_EQ(F("Nome").FieldName(), QStringLiteral("NOME"));
    // FindField answers a missing name with a null pointer, while FieldByName throws. Code that
    // uses FindField has to test the result.
    EXPECT_EQ(DS.FindField(QStringLiteral("XYZ")), nullptr);
    try {
        DS.FieldByName(QStringLiteral("XYZ"));
        FAIL();
    } catch (const EDatabaseError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Field 'XYZ' not found"));
    }
    // The sample has seven fields at positions 0 to 6, so 7 is the first one outside.
    EXPECT_THROW(DS.Fields(7), EDatabaseError);
}

TEST_F(DataSetTest, ConversionsBetweenKinds)
{
    DS.First();  // 3, Pastilha de freio, 120.5
    EXPECT_EQ(F("CODIGO").AsString(), QStringLiteral("3"));
    EXPECT_DOUBLE_EQ(F("CODIGO").AsFloat(), 3.0);
    EXPECT_EQ(F("PRECO").AsString(), QStringLiteral("120,5"));
    EXPECT_EQ(F("PRECO").AsInteger(), 120);  // half to even
    EXPECT_EQ(F("PRECO").AsCurrency(), Currency::FromDouble(120.5));
    EXPECT_EQ(F("ATIVO").AsString(), QStringLiteral("True"));
    EXPECT_EQ(F("DATA").AsString(), QStringLiteral("04/01/2024"));
    // A null reads as empty text, so AsString alone cannot tell null from empty; IsNull can.
    EXPECT_EQ(F("OBS").AsString(), QString());
    EXPECT_TRUE(F("OBS").IsNull());
    EXPECT_EQ(F("CODIGO").AsVariant(), QVariant(qlonglong(3)));

    // The conversions below share this one edit and are never posted; the Cancel near the end
    // takes them back together.
    DS.Edit();
    struct Case {
        const char *Field;
        QString Input;
        QString AsString;
    };
    // Text is cut to the field size, here 20 characters including the final space. Numbers may
    // have blanks around them and use a decimal comma. Booleans accept a short form and ignore
    // case. Empty text stores null in an integer field.
    const Case cases[] = {
        {"NOME", QStringLiteral("Texto bem maior que vinte letras"), QStringLiteral("Texto bem maior que ")},
        {"PRECO", QStringLiteral("1234,56"), QStringLiteral("1234,56")},
        {"CODIGO", QStringLiteral(" 42 "), QStringLiteral("42")},
        {"ATIVO", QStringLiteral("f"), QStringLiteral("False")},
        {"ATIVO", QStringLiteral("TRUE"), QStringLiteral("True")},
        {"DATA", QStringLiteral("29/02/2024"), QStringLiteral("29/02/2024")},
        {"CODIGO", QString(), QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Field);
        F(c.Field).SetAsString(c.Input);
        EXPECT_EQ(F(c.Field).AsString(), c.AsString);
    }
    // Holds because the last case wrote empty text to CODIGO; a later CODIGO case would change it.
    EXPECT_TRUE(F("CODIGO").IsNull());
    F("NOME").SetAsString(QStringLiteral("77"));
    EXPECT_EQ(F("NOME").AsInteger(), 77);
    // 2.03125 is exact in binary, so this is a true tie: times 10000 it is 20312.5, and the even
    // neighbour is 20312.
    F("PRECO").SetAsFloat(2.03125);
    EXPECT_EQ(F("PRECO").AsCurrency().Raw(), 20312);  // four decimals, half to even
    F("DATA").SetAsDateTime(Rtl::EncodeDate(2024, 3, 1) + 0.75);
    EXPECT_DOUBLE_EQ(F("DATA").AsDateTime(), Rtl::EncodeDate(2024, 3, 1));  // a date keeps no time

    // Pairs a call that must fail with its full message. Reads and writes are both covered, as
    // either can ask for a kind the field does not offer.
    struct Bad {
        const char *Field;
        std::function<void(TField &)> Do;
        QString Message;
    };
    // Thousands separators are refused on input. The last case passes 2^40, which fits the 64-bit
    // setter's argument but not the 32-bit field, so the setter reports the range instead of
    // cutting the value.
    const Bad bad[] = {
        {"PRECO", [](TField &f) { f.SetAsString(QStringLiteral("1.234,56")); }, QStringLiteral("'1.234,56' is not a valid floating point value")},
        {"CODIGO", [](TField &f) { f.SetAsString(QStringLiteral("12a")); }, QStringLiteral("'12a' is not a valid integer value")},
        {"ATIVO", [](TField &f) { f.SetAsString(QStringLiteral("talvez")); }, QStringLiteral("'talvez' is not a valid boolean value for field 'ATIVO'")},
        {"ATIVO", [](TField &f) { (void)f.AsDateTime(); }, QStringLiteral("Cannot access field 'ATIVO' as type DateTime")},
        {"DATA", [](TField &f) { (void)f.AsInteger(); }, QStringLiteral("Cannot access field 'DATA' as type Integer")},
        {"CODIGO", [](TField &f) { f.SetAsLargeInt(int64_t(1) << 40); }, QStringLiteral("1099511627776 is not a valid value for field 'CODIGO'. The allowed range is -2147483648 to 2147483647")},
    };
    for (const auto &b : bad) {
        SCOPED_TRACE(b.Message.toStdString());
        // Caught as Exception, the wider type, because a conversion error need not be an
        // EDatabaseError.
        try {
            b.Do(F(b.Field));
            ADD_FAILURE() << "no exception";
        } catch (const Exception &e) {
            EXPECT_EQ(e.Message(), b.Message);
        }
    }
    DS.Cancel();
    EXPECT_EQ(F("CODIGO").AsInteger(), 3);
}

// Three separate guards: a setter needs edit or insert state, a read-only field refuses even then,
// and a required field is checked when the row is posted.
TEST_F(DataSetTest, SettersNeedEditStateAndRespectReadOnlyAndRequired)
{
    DS.First();
    try {
        F("NOME").SetAsString(QStringLiteral("x"));
        FAIL();
    } catch (const EDatabaseError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Dataset not in edit or insert mode"));
    }
    // Set while browsing: the flag belongs to the field and not to the row, so it needs no edit
    // state.
    F("GRUPO").SetReadOnly(true);
    DS.Edit();
    try {
        F("GRUPO").SetAsString(QStringLiteral("x"));
        FAIL();
    } catch (const EDatabaseError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Field 'GRUPO' cannot be modified"));
    }
    DS.Cancel();
    // CODIGO is left unset in the new row, which makes Post refuse it.
    DS.Append();
    F("NOME").SetAsString(QStringLiteral("Sem código"));
    try {
        DS.Post();
        FAIL();
    } catch (const EDatabaseError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Field 'CODIGO' must have a value"));
    }
    // A refused Post stays in insert state, so the row can be completed and posted again or
    // dropped with Cancel. After Cancel the count is back at 5.
    EXPECT_EQ(DS.State(), TDataSetState::dsInsert);
    DS.Cancel();
    EXPECT_EQ(DS.RecordCount(), 5);
}

// Follows the cursor through edits and inserts, since Post decides where a new row ends up and
// which row is current afterwards.
TEST_F(DataSetTest, EditPostCancelAndInsertPositions)
{
    DS.First();
    DS.Next();  // code 1
    DS.Edit();
    F("NOME").SetAsString(QStringLiteral("Amortecedor novo"));
    // Cancel restores the stored values and leaves no entry in the change log.
    DS.Cancel();
    EXPECT_EQ(F("NOME").AsString(), QStringLiteral("Amortecedor"));
    EXPECT_EQ(DS.ChangeCount(), 0);

    DS.Edit();
    F("NOME").SetAsString(QStringLiteral("Amortecedor novo"));
    DS.Post();
    EXPECT_EQ(F("NOME").AsString(), QStringLiteral("Amortecedor novo"));
    // OldValue gives the value from before the change, even though the edit has been posted.
    EXPECT_EQ(F("NOME").OldValue(), QVariant(QStringLiteral("Amortecedor")));
    EXPECT_EQ(DS.UpdateStatus(), TUpdateStatus::usModified);

    DS.Insert();  // before the current row (code 1, position 2)
    // A row being inserted has no position yet and reports 0. Once posted it takes position 2 and
    // pushes code 1 down to 3.
    EXPECT_EQ(DS.RecNo(), 0);
    F("CODIGO").SetAsInteger(10);
    DS.Post();
    EXPECT_EQ(DS.RecNo(), 2);
    // Append places its row after the last one wherever the cursor is, here as row 7 of 7.
    DS.Append();
    F("CODIGO").SetAsInteger(11);
    DS.Post();
    EXPECT_EQ(DS.RecNo(), 7);
    EXPECT_EQ(Codes(DS), (QList<int>{3, 10, 1, 4, 2, 5, 11}));

    // Moving away from an edited row posts it: the edit is kept, not lost.
    DS.First();
    DS.Edit();
    F("GRUPO").SetAsString(QStringLiteral("X"));
    // Next posts the open edit before it moves, which is why the state is back to browsing and the
    // value is found again.
    DS.Next();
    EXPECT_EQ(DS.State(), TDataSetState::dsBrowse);
    DS.First();
    EXPECT_EQ(F("GRUPO").AsString(), QStringLiteral("X"));

    // Edit on an empty data set appends.
    TDataSet empty;
    empty.AddFieldDef(QStringLiteral("A"), TFieldType::ftInteger);
    empty.CreateDataSet();
    empty.Edit();
    EXPECT_EQ(empty.State(), TDataSetState::dsInsert);
}

// Follows the log through edits, inserts and deletes, then ends it in two ways: CancelUpdates goes
// back to the old rows, MergeChangeLog accepts the new ones.
TEST_F(DataSetTest, ChangeLogCountsAndCancelsUpdates)
{
    DS.First();
    DS.Edit();
    F("PRECO").SetAsFloat(130);
    DS.Post();
    DS.Edit();  // a second change of the same row is still one change
    F("NOME").SetAsString(QStringLiteral("Pastilha"));
    DS.Post();
    DS.Append();
    F("CODIGO").SetAsInteger(9);
    DS.Post();
    DS.Append();
    F("CODIGO").SetAsInteger(8);
    DS.Post();
    DS.Delete();  // the row just appended: it leaves no trace
    EXPECT_TRUE(DS.Locate(QStringLiteral("CODIGO"), 4));
    DS.Delete();
    // The three are the edited row 3, the added row 9 and the deleted row 4. Row 8 was added and
    // deleted again and does not count.
    EXPECT_EQ(DS.ChangeCount(), 3);
    EXPECT_TRUE(DS.UpdatesPending());
    EXPECT_EQ(Codes(DS), (QList<int>{3, 1, 2, 5, 9}));

    // Undoing brings row 4 back to its old place between 1 and 2, removes row 9 and restores both
    // edited fields of row 3.
    DS.CancelUpdates();
    EXPECT_EQ(DS.ChangeCount(), 0);
    EXPECT_EQ(Codes(DS), (QList<int>{3, 1, 4, 2, 5}));
    DS.First();
    EXPECT_EQ(F("NOME").AsString(), QStringLiteral("Pastilha de freio"));
    EXPECT_EQ(F("PRECO").AsCurrency(), Currency::FromDouble(120.5));

    // Merging keeps the values and forgets the changes.
    DS.Edit();
    F("NOME").SetAsString(QStringLiteral("Novo"));
    DS.Post();
    ASSERT_TRUE(DS.Locate(QStringLiteral("CODIGO"), 5));
    // Taken before the delete: a bookmark to a deleted row must be reported as invalid.
    const auto mark = DS.GetBookmark();
    DS.Delete();
    EXPECT_FALSE(DS.BookmarkValid(mark));
    // Merging makes the present state the new starting point: the old value equals the current one
    // and the deletion of row 5 is final.
    DS.MergeChangeLog();
    EXPECT_EQ(DS.ChangeCount(), 0);
    DS.First();
    EXPECT_EQ(F("NOME").AsString(), QStringLiteral("Novo"));
    EXPECT_EQ(F("NOME").OldValue(), QVariant(QStringLiteral("Novo")));
    // After the merge there is nothing left to undo, so row 5 does not come back.
    DS.CancelUpdates();
    EXPECT_EQ(Codes(DS), (QList<int>{3, 1, 4, 2}));

    // Without logging, a change takes effect directly and cannot be undone with CancelUpdates.
    DS.SetLogChanges(false);
    // Codes left the cursor on the last row, code 2, and that is the row removed here.
    DS.Delete();
    EXPECT_EQ(DS.ChangeCount(), 0);
    EXPECT_EQ(DS.RecordCount(), 3);
    EXPECT_EQ(Codes(DS), (QList<int>{3, 1, 4}));  // the last row, where the cursor stood, is gone
    ASSERT_TRUE(DS.Locate(QStringLiteral("CODIGO"), 1));
    // A bookmark remembers a row and not a position, so it leads back to code 1 after the cursor
    // has moved away.
    const auto one = DS.GetBookmark();
    DS.Last();
    DS.GotoBookmark(one);
    EXPECT_EQ(F("CODIGO").AsInteger(), 1);

    // Removes the rows but leaves the data set open, unlike Close.
    DS.EmptyDataSet();
    EXPECT_TRUE(DS.IsEmpty());
    EXPECT_TRUE(DS.Eof());
    EXPECT_TRUE(DS.Active());
}

TEST_F(DataSetTest, IndexFieldNamesOrdersBySeveralFields)
{
    struct Case {
        const char *Index;
        QList<int> Order;
    };
    // ":D" reverses just the field it follows: groups still ascend while prices fall inside each,
    // giving 3 (120.5) before 2 (95.9). ":N" ignores case. An empty string drops the index and
    // brings back the loaded order.
    const Case cases[] = {
        {"CODIGO", {1, 2, 3, 4, 5}},
        {"GRUPO;CODIGO", {5, 2, 3, 1, 4}},  // null group first
        {"GRUPO;PRECO:D", {5, 3, 2, 1, 4}},
        {"NOME", {1, 4, 2, 3, 5}},           // "Amortecedor" before "amortecedor traseiro"
        {"NOME:N", {1, 4, 2, 3, 5}},
        {"", {3, 1, 4, 2, 5}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Index);
        DS.SetIndexFieldNames(QString::fromLatin1(c.Index));
        EXPECT_EQ(Codes(DS), c.Order);
    }
    EXPECT_THROW(DS.SetIndexFieldNames(QStringLiteral("GRUPO;XYZ")), EDatabaseError);
}

// Checks that sorting and equality follow different rules: sorting puts accented letters next to
// their plain forms, while a search treats them as different.
TEST(DataSetTextOrderTest, AccentsAndCaseSortAsTheLocaleDid)
{
    TDataSet ds;
    ds.AddFieldDef(QStringLiteral("N"), TFieldType::ftString, 20).AddFieldDef(QStringLiteral("ID"), TFieldType::ftInteger);
    // ID holds the position in this list, so the tests can tell entries apart that differ only in
    // case or accent.
    const QStringList names = {QStringLiteral("Zinco"), QStringLiteral("Ação"), QStringLiteral("Água"), QStringLiteral("acao"),
                               QStringLiteral("ação"), QStringLiteral("Óleo"), QStringLiteral("oleo"), QStringLiteral("ACAO")};
    ds.LoadRows([&](TRowWriter &w) {
        for (int i = 0; i < names.size(); ++i) {
            w.SetString(0, names[i]);
            w.SetInt(1, i);
            w.Post();
        }
    });
    auto order = [&] {
        QStringList r;
        for (ds.First(); !ds.Eof(); ds.Next())
            r << ds.Fields(0).AsString();
        return r.join(QLatin1Char(' '));
    };
    // Letters are compared first, then accents, then case with small letters ahead: "acao" and
    // "ACAO" come before "ação" and "Ação".
    ds.SetIndexFieldNames(QStringLiteral("N"));
    EXPECT_EQ(order(), QStringLiteral("acao ACAO ação Ação Água oleo Óleo Zinco"));
    ds.SetIndexFieldNames(QStringLiteral("N:N"));  // case aside, ties keep the loaded order
    EXPECT_EQ(order(), QStringLiteral("acao ACAO Ação ação Água oleo Óleo Zinco"));
    // The exact reverse of the first order, including the entries that differ only in accent or
    // case.
    ds.SetIndexFieldNames(QStringLiteral("N:D"));
    EXPECT_EQ(order(), QStringLiteral("Zinco Óleo oleo Água Ação ação ACAO acao"));

    // Equality stays exact: case-insensitive search still tells accents apart.
    EXPECT_TRUE(ds.Locate(QStringLiteral("N"), QStringLiteral("ÁGUA"), TLocateOption::loCaseInsensitive));
    EXPECT_FALSE(ds.Locate(QStringLiteral("N"), QStringLiteral("AGUA"), TLocateOption::loCaseInsensitive));
    EXPECT_FALSE(ds.Locate(QStringLiteral("N"), QStringLiteral("água")));
    ds.SetIndexFieldNames(QStringLiteral("N"));
    EXPECT_TRUE(ds.FindKey({QStringLiteral("ação")}));
    // Number 4 is "ação" in small letters. A match on "Ação" would give 1, so the key search
    // respects case.
    EXPECT_EQ(ds.Fields(1).AsInteger(), 4);
    EXPECT_FALSE(ds.FindKey({QStringLiteral("acão")}));
    // "agu" equals no entry. It sorts after the "acao" group and before "Água", so the cursor
    // lands on the latter.
    ds.FindNearest({QStringLiteral("agu")});  // typed without the accent
    EXPECT_EQ(ds.Fields(0).AsString(), QStringLiteral("Água"));
}

// The current row is followed by identity: changing the index or a key value may change its
// position, but not which row is current.
TEST_F(DataSetTest, IndexKeepsCurrentRowAndPlacesPostedRows)
{
    ASSERT_TRUE(DS.Locate(QStringLiteral("CODIGO"), 4));
    // Code 4 was third in the loaded order and is fourth by code.
    DS.SetIndexFieldNames(QStringLiteral("CODIGO"));
    EXPECT_EQ(DS.RecNo(), 4);
    // With an index active, the key and not Append decides the place: code 0 goes to the front.
    DS.Append();
    F("CODIGO").SetAsInteger(0);
    DS.Post();
    EXPECT_EQ(DS.RecNo(), 1);
    DS.Last();
    // The last row has code 5. Its new key -1 moves it to the front on Post, and the cursor goes
    // with it.
    DS.Edit();
    F("CODIGO").SetAsInteger(-1);
    DS.Post();
    EXPECT_EQ(DS.RecNo(), 1);
    EXPECT_EQ(Codes(DS), (QList<int>{-1, 0, 1, 2, 3, 4}));
}

TEST_F(DataSetTest, IndexDefinitionsWithDescendingOption)
{
    DS.AddIndex(QStringLiteral("NOME_INV"), QStringLiteral("NOME"), TIndexOption::ixDescending);
    // The last argument names the fields to sort downwards, so this gives the same order as
    // "GRUPO;PRECO:D". The option in the line above reverses its whole index.
    DS.AddIndex(QStringLiteral("GRUPO_PRECO"), QStringLiteral("GRUPO;PRECO"), {}, QStringLiteral("PRECO"));
    DS.SetIndexFieldNames(QStringLiteral("NOME"));
    // A named index and a field list exclude each other: setting one clears the other, as the
    // checks here and below show in both directions.
    DS.SetIndexName(QStringLiteral("NOME_INV"));
    EXPECT_EQ(DS.IndexFieldNames(), QString());
    EXPECT_EQ(Codes(DS), (QList<int>{5, 3, 2, 4, 1}));
    DS.SetIndexName(QStringLiteral("GRUPO_PRECO"));
    EXPECT_EQ(Codes(DS), (QList<int>{5, 3, 2, 1, 4}));
    DS.SetIndexFieldNames(QStringLiteral("CODIGO"));
    EXPECT_EQ(DS.IndexName(), QString());
    try {
        DS.SetIndexName(QStringLiteral("NENHUM"));
        FAIL();
    } catch (const EDatabaseError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Index 'NENHUM' not found"));
    }
}

TEST_F(DataSetTest, FindKeyAndFindNearestOnTheCurrentIndex)
{
    EXPECT_THROW(DS.FindKey({1}), EDatabaseError);  // no index
    DS.SetIndexFieldNames(QStringLiteral("GRUPO;CODIGO"));
    // Fewer values than index fields are allowed; they are compared with the leading fields.
    EXPECT_TRUE(DS.FindKey({QStringLiteral("SUSP")}));
    EXPECT_EQ(F("CODIGO").AsInteger(), 1);  // the first of the group in index order
    EXPECT_TRUE(DS.FindKey({QStringLiteral("SUSP"), 4}));
    EXPECT_EQ(F("CODIGO").AsInteger(), 4);
    EXPECT_TRUE(DS.FindKey({QStringLiteral("FREIO"), QStringLiteral("3")}));  // text key for an integer
    EXPECT_EQ(F("CODIGO").AsInteger(), 3);
    EXPECT_FALSE(DS.FindKey({QStringLiteral("FREIO"), 9}));
    EXPECT_EQ(F("CODIGO").AsInteger(), 3);  // a miss does not move
    // Key searches respect case, so "susp" does not find the group SUSP.
    EXPECT_FALSE(DS.FindKey({QStringLiteral("susp")}));

    DS.SetIndexFieldNames(QStringLiteral("NOME"));
    struct Case {
        const char *Key;
        int Codigo;
    };
    // Lands on the first row that does not sort before the key. "B" falls between the Amortecedor
    // rows and "Disco", giving 2. "zzz" is beyond the last row and stays on it, and an empty key
    // gives the first row.
    const Case nearest[] = {{"Am", 1}, {"amortecedor t", 4}, {"B", 2}, {"Pastilha", 3}, {"Q", 5}, {"zzz", 5}, {"", 1}};
    for (const auto &c : nearest) {
        SCOPED_TRACE(c.Key);
        DS.FindNearest({QString::fromLatin1(c.Key)});
        EXPECT_EQ(F("CODIGO").AsInteger(), c.Codigo);
    }
    DS.SetIndexFieldNames(QStringLiteral("PRECO:D"));
    // The prices run 300, 280, 120.5, 95.9, 15, so the row wanted for 100 is the one at 95.9.
    DS.FindNearest({100});  // descending: the first row not above 100
    EXPECT_EQ(F("CODIGO").AsInteger(), 2);
}

// Locate works without an index and takes its fields by name.
TEST_F(DataSetTest, LocateOptions)
{
    struct Case {
        const char *Fields;
        QVariantList Values;
        TLocateOptions Options;
        int Codigo;  // 0: not found
    };
    // Exact text is the default; the two options relax case and length and can be combined. With
    // several fields each one must match. A null value finds a null field. Text is converted for
    // number fields, and "dois", which cannot be converted, counts as not found instead of
    // throwing.
    const Case cases[] = {
        {"NOME", {QStringLiteral("Amortecedor")}, {}, 1},
        {"NOME", {QStringLiteral("AMORTECEDOR")}, {}, 0},
        {"NOME", {QStringLiteral("AMORTECEDOR")}, TLocateOption::loCaseInsensitive, 1},
        {"NOME", {QStringLiteral("amortecedor t")}, TLocateOption::loPartialKey, 4},
        {"NOME", {QStringLiteral("AMORTECEDOR T")}, TLocateOption::loPartialKey | TLocateOption::loCaseInsensitive, 4},
        {"NOME", {QStringLiteral("Amortecedor tr")}, {}, 0},
        {"GRUPO;ATIVO", {QStringLiteral("SUSP"), false}, {}, 4},
        {"GRUPO", {QVariant()}, {}, 5},
        {"CODIGO", {QStringLiteral("2")}, TLocateOption::loCaseInsensitive, 2},
        {"CODIGO", {QStringLiteral("dois")}, {}, 0},
        {"PRECO", {95.9}, {}, 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Fields);
        // A fixed start for each case, so that a miss can be recognised by the cursor still being
        // on row 1.
        DS.First();
        const bool found = DS.Locate(QString::fromLatin1(c.Fields), c.Values, c.Options);
        EXPECT_EQ(found, c.Codigo != 0);
        if (found)
            EXPECT_EQ(F("CODIGO").AsInteger(), c.Codigo);
        else
            EXPECT_EQ(DS.RecNo(), 1);
    }
}

TEST_F(DataSetTest, TextFilters)
{
    struct Case {
        QString Filter;
        QList<int> Codes;
    };
    // LIKE respects case unless the field is wrapped in UPPER. "%" stands for any run of
    // characters and "_" for a single one, here the blank in "Disco de". A quote inside text is
    // doubled, decimals use a comma, names may stand in brackets and keywords may be in small
    // letters.
    const Case cases[] = {
        {QStringLiteral("GRUPO = 'SUSP'"), {1, 4}},
        {QStringLiteral("CODIGO = 2"), {2}},
        {QStringLiteral("CODIGO >= 3"), {3, 4, 5}},
        {QStringLiteral("PRECO < 100,5"), {2, 5}},
        {QStringLiteral("NOME LIKE '%freio%'"), {3, 2}},
        {QStringLiteral("NOME LIKE '%FREIO%'"), {}},
        {QStringLiteral("UPPER(NOME) LIKE '%AMORTECEDOR%'"), {1, 4}},
        {QStringLiteral("UPPER(NOME) LIKE 'VELA D''IGNI%'"), {5}},
        {QStringLiteral("NOME LIKE 'Disco_de%'"), {2}},
        {QStringLiteral("GRUPO IS NULL"), {5}},
        {QStringLiteral("GRUPO <> 'SUSP' AND ATIVO = True"), {3, 2}},
        {QStringLiteral("[GRUPO] = 'FREIO' and CODIGO > 2"), {3}},
    };
    // Switched on before a filter text is set, so each new text takes effect at once. RecordCount
    // then counts the rows that pass, not the stored ones.
    DS.SetFiltered(true);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Filter.toStdString());
        DS.SetFilter(c.Filter);
        EXPECT_EQ(Codes(DS), c.Codes);
        EXPECT_EQ(DS.RecordCount(), c.Codes.size());
    }
    DS.SetFiltered(false);
    EXPECT_EQ(DS.RecordCount(), 5);

    // Refused when the text is set, even though filtering is off at this point: OR, an unclosed
    // quote, arithmetic and an unknown field.
    for (const QString &bad : {QStringLiteral("GRUPO = 'SUSP' OR CODIGO = 1"), QStringLiteral("NOME LIKE 'abc"),
                               QStringLiteral("CODIGO + 1 = 2"), QStringLiteral("XYZ = 1")}) {
        SCOPED_TRACE(bad.toStdString());
        EXPECT_THROW(DS.SetFilter(bad), EDatabaseError);
    }
    // The loop above already proves that this text throws; here the wording is checked. Positions
    // count from 1: "GRUPO = 'SUSP'" takes 14 characters and a blank, so OR begins at 16.
    try {
        DS.SetFilter(QStringLiteral("GRUPO = 'SUSP' OR CODIGO = 1"));
    } catch (const EDatabaseError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Filter expression not supported: AND expected at position 16 in \"GRUPO = 'SUSP' OR CODIGO = 1\""));
    }

    // A reopen with the fields in other places reads the filter again.
    DS.SetFilter(QStringLiteral("GRUPO = 'SUSP'"));
    DS.SetFiltered(true);
    DS.Close();
    std::rotate(DS.FieldDefs().begin(), DS.FieldDefs().begin() + 1, DS.FieldDefs().end());  // GRUPO: 3 -> 2
    // CODIGO, now the last field, is not set: the loader accepts a row that lacks a required
    // value, which Post would refuse.
    DS.LoadRows([](TRowWriter &w) {
        w.SetString(2, QStringLiteral("SUSP"));
        w.Post();
        w.SetString(2, QStringLiteral("FREIO"));
        w.Post();
    });
    // Had the filter kept position 3, it would now read ATIVO instead of GRUPO and would not find
    // the single SUSP row.
    EXPECT_EQ(DS.RecordCount(), 1);
}

TEST_F(DataSetTest, FilterPredicateAndPostedRowsLeavingTheFilter)
{
    // The predicate receives the data set placed on the row under test and reads its fields by
    // name.
    DS.SetOnFilterRecord([](TDataSet &d) { return d.FieldByName(QStringLiteral("ATIVO")).AsBoolean(); });
    DS.SetFiltered(true);
    EXPECT_EQ(Codes(DS), (QList<int>{3, 1, 2}));
    DS.First();
    DS.Edit();
    DS.FieldByName(QStringLiteral("ATIVO")).SetAsBoolean(false);
    // Post tests the row against the filter again. Row 3 no longer passes and disappears from
    // view, but it is still stored, as the count of 5 without the filter shows.
    DS.Post();
    EXPECT_EQ(Codes(DS), (QList<int>{1, 2}));
    DS.SetFiltered(false);
    EXPECT_EQ(DS.RecordCount(), 5);
}

// A clone shares rows and change log with its source, while cursor, index and filter are its own.
TEST_F(DataSetTest, CloneCursorSharesRowsWithItsOwnPositionAndIndex)
{
    DS.SetIndexFieldNames(QStringLiteral("CODIGO"));
    ASSERT_TRUE(DS.FindKey({4}));
    TDataSet clone;
    clone.CloneCursor(DS);
    EXPECT_EQ(clone.IndexFieldNames(), QString());
    EXPECT_EQ(clone.FieldByName(QStringLiteral("CODIGO")).AsInteger(), 4);  // starts on the source's row
    EXPECT_EQ(Codes(clone), (QList<int>{3, 1, 4, 2, 5}));
    EXPECT_EQ(DS.FieldByName(QStringLiteral("CODIGO")).AsInteger(), 4);  // the source did not move

    clone.Append();
    clone.FieldByName(QStringLiteral("CODIGO")).SetAsInteger(0);
    clone.Post();
    // The row added through the clone shows up in DS at the place its index gives it, and in the
    // clone at the end, since that has no index.
    EXPECT_EQ(Codes(DS), (QList<int>{0, 1, 2, 3, 4, 5}));
    DS.First();
    DS.Delete();
    // Deleting works in the other direction too: DS removed the row with code 0, which was first
    // in its order.
    EXPECT_EQ(Codes(clone), (QList<int>{3, 1, 4, 2, 5}));
    EXPECT_EQ(DS.ChangeCount(), 0);  // inserted and deleted again
    clone.SetIndexFieldNames(QStringLiteral("NOME"));
    EXPECT_EQ(DS.IndexFieldNames(), QStringLiteral("CODIGO"));

    TDataSet kept;
    DS.SetFilter(QStringLiteral("GRUPO = 'FREIO'"));
    DS.SetFiltered(true);
    // With false as the second argument the clone takes over index and filter: the two FREIO rows
    // appear sorted by code.
    kept.CloneCursor(DS, false);
    EXPECT_EQ(Codes(kept), (QList<int>{2, 3}));
    DS.CancelUpdates();
    // The first clone has no filter of its own, so the one set on DS does not reduce its rows.
    EXPECT_EQ(clone.RecordCount(), 5);
}

TEST_F(DataSetTest, AppendCopyOfCopiesByPosition)
{
    TDataSet dest;
    // The names differ from the source on purpose of the copy by position: CODIGO, NOME and PRECO
    // go to ID, DESCRICAO and VALOR. The source's remaining four fields have no target and are
    // dropped.
    dest.AddFieldDef(QStringLiteral("ID"), TFieldType::ftLargeint)
        .AddFieldDef(QStringLiteral("DESCRICAO"), TFieldType::ftString, 10)
        .AddFieldDef(QStringLiteral("VALOR"), TFieldType::ftFloat);
    dest.CreateDataSet();
    ASSERT_TRUE(DS.Locate(QStringLiteral("CODIGO"), 2));
    dest.AppendCopyOf(DS);
    EXPECT_EQ(dest.RecordCount(), 1);
    EXPECT_EQ(dest.FieldByName(QStringLiteral("ID")).AsLargeInt(), 2);
    // Values are converted to the target field, so the text is cut to its 10 characters.
    EXPECT_EQ(dest.FieldByName(QStringLiteral("DESCRICAO")).AsString(), QStringLiteral("Disco de f"));
    EXPECT_DOUBLE_EQ(dest.FieldByName(QStringLiteral("VALOR")).AsFloat(), 95.9);
    // Copying reads the source's current row and leaves its cursor there.
    EXPECT_EQ(DS.RecNo(), 4);

    // A destination with more fields than the source cannot be filled.
    TDataSet wide;
    // Eight target fields against seven in the source.
    for (int i = 0; i < 8; ++i)
        wide.AddFieldDef(QStringLiteral("F%1").arg(i), TFieldType::ftString, 40);
    wide.CreateDataSet();
    EXPECT_THROW(wide.AppendCopyOf(DS), EDatabaseError);
}

// The writer's setters convert to the kind of the field, so the setter need not match the field
// type as long as a conversion exists.
TEST(DataSetWriterTest, RowWriterStoresInTheFieldsKind)
{
    TDataSet ds;
    ds.AddFieldDef(QStringLiteral("F"), TFieldType::ftFloat)
        .AddFieldDef(QStringLiteral("C"), TFieldType::ftCurrency)
        .AddFieldDef(QStringLiteral("I"), TFieldType::ftInteger)
        .AddFieldDef(QStringLiteral("S"), TFieldType::ftString, 3)
        .AddFieldDef(QStringLiteral("B"), TFieldType::ftBoolean);
    ds.LoadRows([](TRowWriter &w) {
        w.SetInt(0, 7);
        w.SetDouble(1, 2.5);
        w.SetDouble(2, 2.5);  // half to even
        w.SetInt(3, 12345);   // cut to the size
        // Any number other than 0 would be expected to read as true; 9 is stored as a plain true,
        // as the variant check below shows.
        w.SetInt(4, 9);
        w.Post();
        // Text is not converted for an integer field. The call comes after Post, so the row
        // checked below is already stored.
        EXPECT_THROW(w.SetString(2, QStringLiteral("x")), EDatabaseError);
    });
    EXPECT_DOUBLE_EQ(ds.Fields(0).AsFloat(), 7.0);
    EXPECT_EQ(ds.Fields(1).AsCurrency(), Currency::FromRaw(25000));
    EXPECT_EQ(ds.Fields(2).AsInteger(), 2);
    EXPECT_EQ(ds.Fields(3).AsString(), QStringLiteral("123"));
    EXPECT_TRUE(ds.Fields(4).AsBoolean());
    EXPECT_EQ(ds.Fields(4).AsVariant(), QVariant(true));
}

TEST_F(DataSetTest, PresentationHooks)
{
    DS.First();
    // The mask is written with a comma for thousands and a point for decimals, while the result
    // uses the decimal comma.
    F("PRECO").SetDisplayFormat(QStringLiteral("#,##0.00"));
    EXPECT_EQ(F("PRECO").DisplayText(), QStringLiteral("120,50"));
    F("DATA").SetDisplayFormat(QStringLiteral("dd/mm/yy"));
    EXPECT_EQ(F("DATA").DisplayText(), QStringLiteral("04/01/24"));
    // The flag tells the two uses apart: DisplayText passes true and gets the decorated text, Text
    // passes false and gets the plain value.
    F("GRUPO").SetOnGetText([](TField &f, bool display) { return display ? QStringLiteral("<%1>").arg(f.AsString()) : f.AsString(); });
    EXPECT_EQ(F("GRUPO").DisplayText(), QStringLiteral("<FREIO>"));
    EXPECT_EQ(F("GRUPO").Text(), QStringLiteral("FREIO"));
    // The default alignment follows the field kind: numbers to the right, text to the left.
    EXPECT_EQ(F("CODIGO").Alignment(), int(Qt::AlignRight | Qt::AlignVCenter));
    EXPECT_EQ(F("NOME").Alignment(), int(Qt::AlignLeft | Qt::AlignVCenter));
    F("NOME").SetDisplayLabel(QStringLiteral("Descrição"));
    EXPECT_EQ(F("NOME").DisplayLabel(), QStringLiteral("Descrição"));
    EXPECT_TRUE(F("ATIVO").IsCheckColumn());
    EXPECT_FALSE(F("GRUPO").IsCheckColumn());
}

}  // namespace
