#include "Fb.Params.h"
#include "Fb.Result.h"
#include "Rtl.Exception.h"
#include <gtest/gtest.h>

using namespace Fb;

TEST(FbValue, ConversionsBetweenKinds)
{
    struct Case {
        TFbValue Value;
        int64_t Int;
        double Dbl;
        int64_t CurrRaw;
        const char *Text;
    };
    const Case cases[] = {
        {TFbValue(), 0, 0, 0, ""},
        {TFbValue::FromInt(-42), -42, -42, -420000, "-42"},
        {TFbValue::FromInt(-12345, 3), -12, -12.345, -123450, "-12.345"},
        {TFbValue::FromInt(25, 1), 3, 2.5, 25000, "2.5"},  // integers round half away from zero
        {TFbValue::FromCurrency(Currency::FromRaw(15000)), 2, 1.5, 15000, "1.5000"},
        {TFbValue::FromDouble(0.1), 0, 0.1, 1000, "0.1"},
        {TFbValue::FromString(QStringLiteral(" 7 ")), 7, 7, 70000, " 7 "},
        {TFbValue::FromString(QStringLiteral("10.005")), 10, 10.005, 100050, "10.005"},
        {TFbValue::FromBool(true), 1, 1, 10000, "True"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(c.Value.AsInt64(), c.Int);
        EXPECT_DOUBLE_EQ(c.Value.AsDouble(), c.Dbl);
        EXPECT_EQ(c.Value.AsCurrency().Raw(), c.CurrRaw);
        EXPECT_EQ(c.Value.AsString(), QString::fromUtf8(c.Text));
    }
    EXPECT_THROW(TFbValue::FromString(QStringLiteral("abc")).AsInt64(), EConvertError);
    EXPECT_THROW(TFbValue::FromString(QStringLiteral("1,5")).AsDouble(), EConvertError);
    EXPECT_EQ(TFbValue::FromString(QStringLiteral("ção")).AsBytes(), QByteArray("\xE7\xE3o"));
    EXPECT_TRUE(TFbValue::FromString(QStringLiteral("TRUE")).AsBoolean());
    EXPECT_DOUBLE_EQ(TFbValue::FromString(QStringLiteral("2024-02-29T12:00:00")).AsDateTime(),
                     TFbValue::FromDate(45351).AsDateTime() + 0.5);
}

TEST(FbParams, NamesArraysAndCopies)
{
    TFbParams p;
    p.Add(QStringLiteral("Codigo")).SetAsInteger(1);
    p.Add(QStringLiteral("CODIGO")).SetAsInteger(2);
    EXPECT_EQ(p.ParamByName(QStringLiteral("codigo")).AsInteger(), 1);  // the first of the name
    try {
        p.ParamByName(QStringLiteral("NOME"));
        FAIL();
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), "Parameter [NOME] not found");
    }
    p.SetArraySize(3);
    p[0].SetAsStrings(2, QStringLiteral("x"));
    EXPECT_EQ(p[0].DataType(), TFbValueKind::String);
    EXPECT_EQ(p[0].ArraySize(), 3);
    EXPECT_EQ(p[0].AsInteger(), 1);  // row 0 kept
    EXPECT_THROW(p[0].Value(3), ERangeError);
    p[0].Clear(2);
    EXPECT_EQ(p[0].DataType(), TFbValueKind::String);  // a NULL keeps its declared kind

    TFbParams copy = p;
    copy[1].SetAsInteger(9);
    EXPECT_EQ(p[1].AsInteger(), 2);
    EXPECT_EQ(copy.ArraySize(), 3);
    EXPECT_EQ(copy.Add(QStringLiteral("NOVO")).ArraySize(), 3);

    TFbResult r;
    r.Columns.resize(2);
    r.Columns[1].Name = QStringLiteral("Nome");
    EXPECT_EQ(r.IndexOf(QStringLiteral("NOME")), 1);
    EXPECT_EQ(r.IndexOf(QStringLiteral("X")), -1);
}
