/*
 * Covers the engine's error item, the exception that carries a list of such items, and the
 * translation of Firebird errors into kinds. The exception owns its items: Merge moves them out of
 * another exception, Remove hands one to the caller, Append takes one over and Duplicate makes an
 * independent copy.
 */
#include "Fb.Error.h"
#include "Infra.DBEngine.Error.h"
#include <gtest/gtest.h>

using K = TDBEngineCommandExceptionKind;

TEST(DBEngineError, ItemDefaults)
{
    TDBEngineError item;
    EXPECT_EQ(item.CommandTextOffset(), -1);
    EXPECT_EQ(item.RowIndex(), -1);
    EXPECT_EQ(item.ErrorCode(), 0);
    EXPECT_EQ(item.Kind(), K::Other);
    EXPECT_EQ(item.Message(), "");
}

TEST(DBEngineException, CodeAndKindOfTheItems)
{
    // With no items to ask, the kind and the code fall back to Other and 0 instead of failing.
    EDBEngineException empty;
    EXPECT_EQ(empty.Kind(), K::Other);
    EXPECT_EQ(empty.ErrorCode(), 0);
    EXPECT_EQ(empty.ErrorCount(), 0);

    EDBEngineException e(335544665, QStringLiteral("msg"));
    EXPECT_EQ(e.Message(), "msg");
    EXPECT_EQ(e.Code(), 335544665);
    e.AppendError(0, 0, QStringLiteral("a"), {}, K::Other, -1, -1);
    e.AppendError(0, 0, QStringLiteral("b"), {}, K::Other, -1, -1);
    // The first two items carry code 0 and kind Other, so the exception has to look past them to
    // report the kind of this third one.
    e.AppendError(0, 335544665, QStringLiteral("c"), QStringLiteral("PK"), K::UKViolated, -1, 3);
    EXPECT_EQ(e.ErrorCode(), 335544665);
    EXPECT_EQ(e.Kind(), K::UKViolated);
    EXPECT_EQ(e.GetErrors(2).RowIndex(), 3);
}

namespace {
// Collects the texts in list order, so one comparison checks both the content and the position of
// the items.
QStringList Messages(const EDBEngineException &e)
{
    QStringList out;
    for (int i = 0; i < e.ErrorCount(); ++i) out << e.GetErrors(i).Message();
    return out;
}
}  // namespace

TEST(DBEngineException, MergeRemoveClearAndDuplicate)
{
    EDBEngineException target, source;
    target.AppendError(0, 1, QStringLiteral("X"), {}, K::Other, -1, -1);
    target.AppendError(0, 2, QStringLiteral("Y"), {}, K::Other, -1, -1);
    source.AppendError(0, 3, QStringLiteral("A"), {}, K::Other, -1, -1);
    source.AppendError(0, 4, QStringLiteral("B"), {}, K::Other, -1, -1);
    // Inserts at index 1: X stays at 0, A and B land at 1 and 2, and Y moves to 3. The items are
    // moved, which leaves the source empty.
    target.Merge(source, 1);
    EXPECT_EQ(Messages(target), (QStringList{"X", "A", "B", "Y"}));
    EXPECT_EQ(source.ErrorCount(), 0);

    TDBEngineError *a = &target.GetErrors(1);
    target.Remove(a);
    EXPECT_EQ(Messages(target), (QStringList{"X", "B", "Y"}));
    EXPECT_EQ(a->Message(), "A");  // still alive: the caller owns it now
    // Gives the item back to the exception, at the end of the list. Without this the caller would
    // have to delete it.
    target.Append(a);
    EXPECT_EQ(Messages(target), (QStringList{"X", "B", "Y", "A"}));

    target.SetMessage(QStringLiteral("falhou"));
    target.SetCode(7);
    target.SetObjName(QStringLiteral("OBJ"));
    target.SetSQL(QStringLiteral("SELECT 1"));
    target.SetParams({QStringLiteral("P=1")});
    std::unique_ptr<EDBEngineException> copy;
    target.Duplicate(copy);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->Message(), "falhou");
    EXPECT_EQ(copy->Code(), 7);
    EXPECT_EQ(copy->ObjName(), "OBJ");
    EXPECT_EQ(copy->SQL(), "SELECT 1");
    EXPECT_EQ(copy->Params(), QStringList{"P=1"});
    EXPECT_EQ(Messages(*copy), Messages(target));
    // Changing the copy's first item must leave the target's "X" alone, which shows that the items
    // themselves were copied and not shared.
    copy->GetErrors(0).SetMessage(QStringLiteral("changed"));
    EXPECT_EQ(target.GetErrors(0).Message(), "X");

    target.Clear();
    EXPECT_EQ(target.ErrorCount(), 0);
}

// A singleton select that finds several rows is the framework's "too many rows"; missing objects
// of every sort are "object does not exist".
TEST(DBEngineException, KindsFromFirebirdCodes)
{
    const struct {
        int64_t Code;
        K Kind;
    } cases[] = {{335544652, K::TooManyRows}, {335544463, K::ObjNotExists}, {336397206, K::ObjNotExists},
                 {335544586, K::ObjNotExists}, {336068656, K::ObjNotExists}, {335544580, K::ObjNotExists},
                 {335544665, K::UKViolated}, {335544321, K::Other}};
    for (const auto &c : cases) {
        // Each error carries a single item, so the resulting kind can come only from the code
        // under test. The last case shows that a code with no kind of its own ends as Other.
        const Fb::EFbError fb(QStringLiteral("x"), {{c.Code, QStringLiteral("x"), {}}});
        EXPECT_EQ(EDBEngineException::FromFbError(fb).Kind(), c.Kind) << c.Code;
    }
}
