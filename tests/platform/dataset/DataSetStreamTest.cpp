// The data-set stream: round trips through the encoder, the encodings the decoder accepts, and
// broken or hostile streams.
#include "Ds.Stream.h"
#include "QtPrinters.h"
#include "Rtl.DateTime.h"
#include "TrickleDevice.h"
#include <QBuffer>
#include <QCborArray>
#include <QCborMap>
#include <QCborValue>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <functional>
#include <utility>

namespace {

// A negative count leaves the "rows" key out, and the decoder then reports a declared count of -1.
// Zero is still written, so an announced empty data set differs from an unannounced one.
QCborMap Header(qint64 rows = -1)
{
    QCborMap h{{QStringLiteral("format"), QStringLiteral("tarvondo-dataset")}, {QStringLiteral("version"), 1}};
    if (rows >= 0)
        h.insert(QStringLiteral("rows"), rows);
    return h;
}

// Column description with name and type alone, without a size. Both texts are read as Latin-1,
// which is enough for the ASCII names used here.
QCborMap Col(const char *name, const char *type)
{
    return {{QStringLiteral("name"), QString::fromLatin1(name)}, {QStringLiteral("type"), QString::fromLatin1(type)}};
}

// Lays the stream out as one array: header, column list, then one array per row. The declared
// count goes into the header without being compared with the rows, so a test can announce 2 rows
// and supply 1.
QByteArray Stream(const QCborArray &columns, const QList<QCborArray> &rows, qint64 declared = -1)
{
    QCborArray all{Header(declared), columns};
    for (const auto &r : rows)
        all.append(r);
    return QCborValue(all).toCbor();
}

// One column per field type and three rows: extreme values, nulls throughout, and a row that sets
// just four fields. The positions passed to the writer follow the order of these definitions, so a
// new column in the middle shifts the indexes below.
void MakeAllTypes(TDataSet &ds)
{
    ds.AddFieldDef(QStringLiteral("I"), TFieldType::ftInteger)
        .AddFieldDef(QStringLiteral("L"), TFieldType::ftLargeint)
        .AddFieldDef(QStringLiteral("F"), TFieldType::ftFloat)
        .AddFieldDef(QStringLiteral("C"), TFieldType::ftCurrency)
        .AddFieldDef(QStringLiteral("S"), TFieldType::ftString, 10)
        .AddFieldDef(QStringLiteral("D"), TFieldType::ftDate)
        .AddFieldDef(QStringLiteral("T"), TFieldType::ftTime)
        .AddFieldDef(QStringLiteral("DT"), TFieldType::ftDateTime)
        .AddFieldDef(QStringLiteral("B"), TFieldType::ftBoolean)
        .AddFieldDef(QStringLiteral("M"), TFieldType::ftMemo)
        .AddFieldDef(QStringLiteral("BL"), TFieldType::ftBlob);
    ds.LoadRows([](TRowWriter &w) {
        // Written as a subtraction because 2147483648 does not fit an int: the literal -2147483648
        // would have a wider type.
        w.SetInt(0, -2147483647 - 1);
        w.SetInt(1, std::numeric_limits<int64_t>::max());
        w.SetDouble(2, -0.1);
        w.SetCurrency(3, Currency::FromRaw(-1234567));  // -123,4567
        w.SetString(4, QStringLiteral("Ação \"x\""));
        // In the Delphi date convention this is day zero, so the stored number is 0 and must still
        // come back as a value and not as null.
        w.SetDouble(5, Rtl::EncodeDate(1899, 12, 30));
        w.SetDouble(6, Rtl::EncodeTime(23, 59, 58, 250));
        // A date counts whole days and a time is a fraction of a day, so the sum is one moment:
        // 10:20:30 adds 37230 / 86400, about 0.4309.
        w.SetDouble(7, Rtl::EncodeDate(2024, 2, 29) + Rtl::EncodeTime(10, 20, 30, 0));
        w.SetBool(8, true);
        // More than 65535 characters, so the length no longer fits a 16-bit CBOR length field.
        w.SetString(9, QString(70000, QLatin1Char('m')));
        // The explicit length is needed because the data starts with a zero byte; read as a C
        // string it would be empty.
        w.SetBytes(10, QByteArray("\x00\xff\x01", 3));
        w.Post();
        // The bound is the number of fields defined above and has to grow with them.
        for (int i = 0; i < 11; ++i)
            w.SetNull(i);
        w.Post();
        w.SetInt(0, 7);
        w.SetCurrency(3, Currency::FromInt(100));
        // Year 1 is the lower end of the range the decoder accepts, which its error message gives
        // as years 1 to 9999.
        w.SetDouble(7, Rtl::EncodeDate(1, 1, 1));
        w.SetBool(8, false);
        w.Post();
    });
}

// Encodes the sample with the default options and again with both options on, then compares source
// and copy field by field. Encoding a whole data set announces its row count in the header, so 3
// is known before a row is read.
TEST(DataSetStreamTest, RoundTripKeepsEveryKindAndNulls)
{
    TDataSet src;
    MakeAllTypes(src);
    for (const TCborEncodeOptions opts : {TCborEncodeOptions{}, TCborEncodeOptions{true, true}}) {
        SCOPED_TRACE(opts.DatesAsText);
        const QByteArray bytes = TCborDataSetEncoder::Encode(src, opts);
        auto dec = TCborDataSetDecoder::New(bytes);
        EXPECT_EQ(dec->DeclaredRowCount(), 3);
        ASSERT_EQ(dec->Columns().size(), 11u);
        EXPECT_EQ(dec->Columns()[4].Size, 10);
        TDataSet dst;
        EXPECT_EQ(dec->ReadAll(dst), 3);
        ASSERT_EQ(dst.RecordCount(), 3);
        // The comparison loop leaves src at its end on each pass over the options, so it has to be
        // rewound. The loop tests dst alone; the row count asserted just above keeps src from
        // running short.
        src.First();
        for (dst.First(); !dst.Eof(); dst.Next(), src.Next())
            for (int i = 0; i < src.FieldCount(); ++i) {
                SCOPED_TRACE(src.Fields(i).FieldName().toStdString());
                EXPECT_EQ(dst.Fields(i).IsNull(), src.Fields(i).IsNull());
                EXPECT_EQ(dst.Fields(i).AsVariant(), src.Fields(i).AsVariant());
            }
        // ReadAll has used up the stream, and asking for another row afterwards answers false
        // instead of throwing.
        EXPECT_FALSE(dec->Next());
    }
}

// Writes rows as they are produced and reads them back singly, so neither side needs the row
// total. The encoder gets Begin, one WriteRow for each row, then End.
TEST(DataSetStreamTest, RowsComeOneAtATime)
{
    // Declared before the buffer, which keeps a pointer to it and must not outlive it.
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    TCborDataSetEncoder enc(buf);
    TDataSet src;
    src.AddFieldDef(QStringLiteral("CODIGO"), TFieldType::ftInteger).AddFieldDef(QStringLiteral("NOME"), TFieldType::ftString);
    src.CreateDataSet();
    // as_const picks read access to the definitions; on a non-const data set FieldDefs gives a
    // list that can be changed.
    enc.Begin(std::as_const(src).FieldDefs());  // no row count ahead: indefinite array
    for (int i = 1; i <= 1000; ++i) {
        src.Append();
        src.Fields(0).SetAsInteger(i);
        src.Fields(1).SetAsString(QStringLiteral("N%1").arg(i));
        src.Post();
        // WriteRow writes the row the cursor stands on, so it comes after Post, while the new row
        // is current.
        enc.WriteRow(src);
    }
    // End closes the indefinite array. Without that closing mark the decoder could not tell a
    // finished stream from one cut short.
    enc.End();
    buf.close();

    // Opening again starts reading at the first byte; the close before it is required because a
    // QBuffer that is open cannot be opened a second time.
    buf.open(QIODevice::ReadOnly);
    auto dec = TCborDataSetDecoder::New(buf);
    EXPECT_EQ(dec->DeclaredRowCount(), -1);
    int n = 0;
    while (dec->Next()) {
        ++n;
        // Row() is itself a data set that holds just the current row, so its count stays 1 while
        // RowNumber, which starts at 1, goes up.
        ASSERT_EQ(dec->Row().RecordCount(), 1);
        EXPECT_EQ(dec->RowNumber(), n);
        EXPECT_EQ(dec->Row().FieldByName(QStringLiteral("codigo")).AsInteger(), n);
        EXPECT_EQ(dec->Row().FieldByName(QStringLiteral("NOME")).AsString(), QStringLiteral("N%1").arg(n));
    }
    EXPECT_EQ(n, 1000);
    EXPECT_FALSE(dec->Next());
}

// Each case is a stream of one column and one row. It lists the CBOR forms that may stand for a
// field type besides the form the encoder writes.
TEST(DataSetStreamTest, AcceptedValueEncodings)
{
    struct Case {
        const char *Type;
        QCborValue Value;
        QVariant Expected;
    };
    // The same moment is 1706696430 in Unix seconds: 19753 days of 86400 leave 37230 seconds,
    // which is 10:20:30. Epoch values are thus read without a zone shift.
    const double dt = Rtl::EncodeDate(2024, 1, 31) + Rtl::EncodeTime(10, 20, 30, 0);
    // Tag 4 holds exponent and mantissa: [-2, 12345] is 12345 x 10^-2 = 123.45 and [3, 7] is 7000.
    // Text with the offset -03:00 keeps its written clock time, so the offset is not applied. A
    // date column drops the time of day from an epoch value.
    const Case cases[] = {
        {"currency", QStringLiteral("123.45"), 123.45},
        {"currency", QStringLiteral("-0.00005"), 0.0},  // half to even at the fourth decimal
        {"currency", QCborValue(QCborTag(4), QCborArray{-2, 12345}), 123.45},
        {"currency", QCborValue(QCborTag(4), QCborArray{3, 7}), 7000.0},
        {"currency", 5, 5.0},
        {"currency", 1.5, 1.5},
        {"float", 3, 3.0},
        {"datetime", QCborValue(QCborTag(1), 1706696430), dt},
        {"datetime", QCborValue(QCborTag(1), 1706696430.5), dt + 0.5 / 86400},
        {"datetime", QCborValue(QCborTag(0), QStringLiteral("2024-01-31T10:20:30-03:00")), dt},
        {"datetime", QStringLiteral("2024-01-31 10:20:30"), dt},
        {"datetime", QStringLiteral("2024-01-31"), Rtl::EncodeDate(2024, 1, 31)},
        {"date", QCborValue(QCborTag(1), 1706696430), Rtl::EncodeDate(2024, 1, 31)},
        {"time", QStringLiteral("10:20"), Rtl::EncodeTime(10, 20, 0, 0)},
        {"largeint", QCborValue(std::numeric_limits<qint64>::min()), QVariant(qlonglong(std::numeric_limits<qint64>::min()))},
        {"string", QStringLiteral("abc"), QStringLiteral("abc")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QString::fromLatin1(c.Type).toStdString() + " " + c.Value.toDiagnosticNotation().toStdString());
        auto dec = TCborDataSetDecoder::New(Stream({Col("V", c.Type)}, {QCborArray{c.Value}}));
        ASSERT_TRUE(dec->Next());
        const QVariant got = dec->Row().Fields(0).AsVariant();
        // The type of the expected value picks the comparison. Doubles get a tolerance of 1e-9,
        // which for dates is about 0.09 milliseconds, far less than the half second (about 5.8e-6
        // days) one case has to show. Integers and text must match exactly.
        if (c.Expected.typeId() == QMetaType::Double)
            EXPECT_NEAR(got.toDouble(), c.Expected.toDouble(), 1e-9);
        else
            EXPECT_EQ(got, c.Expected);
        EXPECT_FALSE(dec->Next());
    }

    // Chunked text and an indefinite row array: [h, cols, [_ (_ "ab", "c")]]
    QByteArray raw = QCborValue(Header()).toCbor();
    // 0x9f opens the outer array and later the row, 0x7f opens chunked text, and 0x62 and 0x61
    // start chunks of two and one bytes. The three 0xff close text, row and outer array. The
    // literals are split because a hex escape swallows following hex digits: "\x62ab" would be one
    // escape.
    raw = QByteArray("\x9f", 1) + raw + QCborValue(QCborArray{Col("V", "string")}).toCbor() + QByteArray("\x9f\x7f\x62" "ab" "\x61" "c\xff\xff\xff", 10);
    auto dec = TCborDataSetDecoder::New(raw);
    ASSERT_TRUE(dec->Next());
    EXPECT_EQ(dec->Row().Fields(0).AsString(), QStringLiteral("abc"));
    EXPECT_FALSE(dec->Next());
}

// Raw CBOR pieces for hostile streams.
QByteArray Cbor(const QCborValue &v) { return v.toCbor(); }
// Takes ints so that values such as 0xff can be listed without a narrowing error; each is cut down
// to one byte.
QByteArray Bytes(std::initializer_list<int> b)
{
    QByteArray r;
    for (int x : b)
        r.append(static_cast<char>(x));
    return r;
}

// Each case must fail with its own message and place, and the decoder must go on failing
// afterwards. Streams that QCborValue cannot produce, such as false lengths or reserved codes, are
// put together from raw bytes.
TEST(DataSetStreamTest, BrokenAndHostileStreamsFailClearly)
{
    const QByteArray head = Cbor(Header());
    const QByteArray oneInt = Cbor(QCborArray{Col("CODIGO", "integer")});
    // Two complete rows, correctly announced. The cases below cut off its last byte or add one
    // item after it, so the rest of the stream is known to be well formed.
    const QByteArray good = Stream({Col("CODIGO", "integer"), Col("NOME", "string")}, {QCborArray{1, QStringLiteral("a")}, QCborArray{2, QStringLiteral("b")}}, 2);
    // A header map of three pairs (0xa3) whose unknown key "x" holds the nested value. The decoder
    // has to skip that value, and it must limit the depth while doing so.
    QByteArray deep = Bytes({0x9f}) + Bytes({0xa3}) + Cbor(QStringLiteral("format")) + Cbor(QStringLiteral("tarvondo-dataset")) +
                      Cbor(QStringLiteral("version")) + Cbor(1) + Cbor(QStringLiteral("x"));
    // 0x81 is an array of one element, so each byte adds a level. A recursive skip without a limit
    // would go 100000 calls deep.
    for (int i = 0; i < 100000; ++i)
        deep.append('\x81');
    deep.append('\x00');
    // Reuses the header up to the nested value; no earlier byte is 0x81, so the search stops at
    // the right place. With 20 levels and a proper ending this stream is complete, which leaves
    // the depth limit of 8 as the reason for refusing it.
    QByteArray nested = deep.left(deep.indexOf('\x81'));
    nested += QByteArray(20, '\x81') + Bytes({0x00}) + oneInt + Bytes({0xff});

    // Where must match exactly, while Message need only begin the reported text.
    struct Case {
        const char *Name;
        QByteArray Bytes;
        QString Message;  // the part after the position
        QString Where;    // the part before it
    };
    // Some raw values: 0x3b with eight 0xff is -2^64, below the 64-bit range. The text length
    // 0x7b... is 2^40 and must be refused from the length alone, as one byte follows. The decimal
    // [15, 1] is 10^15, which at four decimals needs 10^19 and overflows 64 bits. 0xf97e00 is a
    // half-precision NaN, and 0x1c uses a reserved length code.
    const Case cases[] = {
        {"empty", QByteArray(), QStringLiteral("o fluxo terminou antes do fim do data set"), QStringLiteral("no cabeçalho")},
        {"truncated row", good.left(good.size() - 1), QStringLiteral("o fluxo terminou antes do fim do data set"), QStringLiteral("na linha 2, coluna 2 (NOME)")},
        {"map at the top", Cbor(Header()), QStringLiteral("esperado uma lista, encontrado um mapa"), QStringLiteral("no cabeçalho")},
        {"wrong format", Cbor(QCborArray{QCborMap{{QStringLiteral("format"), QStringLiteral("fdac")}, {QStringLiteral("version"), 1}}}),
         QStringLiteral("formato \"fdac\" desconhecido"), QStringLiteral("no cabeçalho")},
        {"version 2", Cbor(QCborArray{QCborMap{{QStringLiteral("format"), QStringLiteral("tarvondo-dataset")}, {QStringLiteral("version"), 2}}}),
         QStringLiteral("versão 2 não suportada"), QStringLiteral("no cabeçalho")},
        {"unknown type", Stream({Col("V", "money")}, {}), QStringLiteral("tipo de coluna \"money\" desconhecido"), QStringLiteral("na coluna 1")},
        {"repeated column", Stream({Col("V", "integer"), Col("v", "string")}, {}), QStringLiteral("coluna \"v\" repetida"), QStringLiteral("na coluna 2")},
        {"no columns", Stream({}, {}), QStringLiteral("0 colunas; o data set deve ter de 1 a 4096"), QStringLiteral("na coluna 0")},
        {"text for integer", Stream({Col("CODIGO", "integer")}, {QCborArray{1}, QCborArray{QStringLiteral("2")}}),
         QStringLiteral("esperado um número inteiro, encontrado um texto"), QStringLiteral("na linha 2, coluna 1 (CODIGO)")},
        {"beyond 32 bits", Stream({Col("CODIGO", "integer")}, {QCborArray{qint64(1) << 31}}),
         QStringLiteral("2147483648 fora do intervalo de 32 bits"), QStringLiteral("na linha 1, coluna 1 (CODIGO)")},
        {"beyond 64 bits", Bytes({0x83}) + head + oneInt + Bytes({0x81, 0x3b, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff}),
         QStringLiteral("número fora do intervalo de 64 bits"), QStringLiteral("na linha 1, coluna 1 (CODIGO)")},
        {"more values", Stream({Col("CODIGO", "integer")}, {QCborArray{1, 2}}), QStringLiteral("a linha tem 2 valores, o data set tem 1 colunas"),
         QStringLiteral("na linha 1")},
        {"more values, indefinite", Bytes({0x83}) + head + oneInt + Bytes({0x9f, 0x01, 0x02, 0xff}),
         QStringLiteral("a linha tem mais valores que as 1 colunas"), QStringLiteral("na linha 1, coluna 1 (CODIGO)")},
        {"fewer values", Bytes({0x83}) + head + Cbor(QCborArray{Col("A", "integer"), Col("B", "integer")}) + Bytes({0x9f, 0x01, 0xff}),
         QStringLiteral("a linha tem 1 valores, o data set tem 2 colunas"), QStringLiteral("na linha 1, coluna 1 (A)")},
        {"count differs", Stream({Col("CODIGO", "integer")}, {QCborArray{1}}, 2), QStringLiteral("o cabeçalho anuncia 2 linhas, o data set tem 1"),
         QStringLiteral("na linha 2")},
        {"absurd text length", Bytes({0x83}) + head + Cbor(QCborArray{Col("S", "string")}) + Bytes({0x81, 0x7b, 0, 0, 0x01, 0, 0, 0, 0, 0, 0x61}),
         QStringLiteral("texto maior que o limite de 16777216 bytes"), QStringLiteral("na linha 1, coluna 1 (S)")},
        {"absurd row length", Bytes({0x83}) + head + oneInt + Bytes({0x9b, 0x7f, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x01}),
         QStringLiteral("a linha tem 9223372036854775807 valores, o data set tem 1 colunas"), QStringLiteral("na linha 1")},
        {"deep nesting", deep, QStringLiteral("valor aninhado além de 8 níveis"), QStringLiteral("no cabeçalho")},
        {"nesting beyond the limit", nested, QStringLiteral("valor aninhado além de 8 níveis"), QStringLiteral("no cabeçalho")},
        {"data after the end", good + Cbor(1), QStringLiteral("dados após o fim do data set"), QStringLiteral("na linha 3")},
        {"bignum decimal", Stream({Col("C", "currency")}, {QCborArray{QCborValue(QCborTag(4), QCborArray{0, QCborValue(QCborTag(2), QByteArray(20, 'x'))})}}),
         QStringLiteral("esperado a mantissa inteira, encontrado a etiqueta 2"), QStringLiteral("na linha 1, coluna 1 (C)")},
        {"decimal out of range", Stream({Col("C", "currency")}, {QCborArray{QCborValue(QCborTag(4), QCborArray{15, 1})}}),
         QStringLiteral("decimal fora do intervalo"), QStringLiteral("na linha 1, coluna 1 (C)")},
        {"bad date", Stream({Col("D", "date")}, {QCborArray{QStringLiteral("2023-02-29")}}), QStringLiteral("data \"2023-02-29\" inexistente"),
         QStringLiteral("na linha 1, coluna 1 (D)")},
        {"date far away", Stream({Col("D", "datetime")}, {QCborArray{QCborValue(QCborTag(1), 1e300)}}),
         QStringLiteral("data fora do intervalo dos anos 1 a 9999"), QStringLiteral("na linha 1, coluna 1 (D)")},
        {"NaN", Stream({Col("F", "float")}, {QCborArray{1.5}, QCborArray{std::numeric_limits<double>::quiet_NaN()}}),
         QStringLiteral("número não finito"), QStringLiteral("na linha 2, coluna 1 (F)")},
        {"infinity", Stream({Col("F", "float")}, {QCborArray{-std::numeric_limits<double>::infinity()}}),
         QStringLiteral("número não finito"), QStringLiteral("na linha 1, coluna 1 (F)")},
        {"half-precision NaN", Bytes({0x83}) + head + Cbor(QCborArray{Col("F", "float")}) + Bytes({0x81, 0xf9, 0x7e, 0x00}),
         QStringLiteral("número não finito"), QStringLiteral("na linha 1, coluna 1 (F)")},
        {"malformed item", Bytes({0x83}) + head + oneInt + Bytes({0x81, 0x1c}), QStringLiteral("CBOR malformado"), QStringLiteral("na linha 1")},
    };
    // Splits a message into place and reason. The byte position between them has to be a number,
    // but its value is not compared.
    static const QRegularExpression shape(QStringLiteral("^Data set inválido (.*), posição \\d+: (.*)$"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        // Built outside the try block, so New must not throw even for an empty stream: a bad
        // header is reported by the first read. The decoder is also needed after the catch.
        auto dec = TCborDataSetDecoder::New(c.Bytes);
        try {
            TDataSet ds;
            dec->ReadAll(ds);
            ADD_FAILURE() << "no exception";
        } catch (const EDataSetStreamError &e) {
            const auto m = shape.match(e.Message());
            ASSERT_TRUE(m.hasMatch()) << e.Message().toStdString();
            EXPECT_EQ(m.captured(1), c.Where);
            EXPECT_TRUE(m.captured(2).startsWith(c.Message)) << m.captured(2).toStdString();
        }
        EXPECT_THROW(dec->Next(), EDataSetStreamError);  // a failed stream stays failed
    }
}

// The message of the failure a stream ends in, "" when it decodes.
QString Failure(const std::function<void()> &read)
{
    // Only stream errors become text. An exception of another type leaves the helper and fails the
    // test that called it.
    try {
        read();
    } catch (const EDataSetStreamError &e) {
        return e.Message();
    }
    return {};
}

// Two separate limits: MaxRows stops long streams, MaxBytes stops streams that are small to send
// but large once loaded.
TEST(DataSetStreamLimits, RowLimitAndByteBudgetRefuseClearly)
{
    QList<QCborArray> rows;
    for (int i = 0; i < 5; ++i)
        rows << QCborArray{i};
    const QByteArray five = Stream({Col("CODIGO", "integer")}, rows);
    // The same rows with their count announced. This one is refused because of the header's
    // number, hence the different message, while the other is refused for the rows it delivers.
    const QByteArray fiveDeclared = Stream({Col("CODIGO", "integer")}, rows, 5);
    TCborDecodeLimits rowsLimit;
    rowsLimit.MaxRows = 4;
    TDataSet ds;
    EXPECT_TRUE(Failure([&] { TCborDataSetDecoder::New(five, rowsLimit)->ReadAll(ds); }).endsWith(QStringLiteral("mais de 4 linhas, o limite")));
    EXPECT_TRUE(Failure([&] { TCborDataSetDecoder::New(fiveDeclared, rowsLimit)->ReadAll(ds); })
                    .endsWith(QStringLiteral("o cabeçalho anuncia 5 linhas, mais que o limite de 4")));
    // The limit is inclusive: five rows pass with a limit of 5. The count checked below also shows
    // that the two refused reads into the same ds left no rows to add up.
    rowsLimit.MaxRows = 5;
    EXPECT_EQ(Failure([&] { TCborDataSetDecoder::New(five, rowsLimit)->ReadAll(ds); }), QString());
    EXPECT_EQ(ds.RecordCount(), 5);
    EXPECT_EQ(TCborDecodeLimits().MaxRows, 9999999);

    // Null rows of many columns: few bytes in the stream, many in memory.
    QCborArray cols;
    // 4096 is the largest column count the decoder accepts. The temporary name lives until the end
    // of the statement, and Col has copied it by then.
    for (int i = 0; i < 4096; ++i)
        cols.append(Col(QByteArray("C" + QByteArray::number(i)).constData(), "largeint"));
    QByteArray wide = Bytes({0x9f}) + Cbor(Header()) + Cbor(cols);
    for (int r = 0; r < 200; ++r) {
        // 0x99 announces a 16-bit length, 0x1000 = 4096, and each 0xf6 is a null of one byte. A
        // row therefore takes 4099 bytes, and 200 rows stay near 820 KB, well below the 4 MB
        // budget.
        wide += Bytes({0x99, 0x10, 0x00});
        wide += QByteArray(4096, '\xf6');
    }
    wide += Bytes({0xff});
    TCborDecodeLimits budget;
    budget.MaxBytes = 4 * 1024 * 1024;
    const QString m = Failure([&] { TCborDataSetDecoder::New(wide, budget)->ReadAll(ds); });
    EXPECT_TRUE(m.endsWith(QStringLiteral("o data set passa do limite de 4194304 bytes na memória"))) << m.toStdString();
    // At that size 4194304 bytes are used up near row 127. The text searched for has no closing
    // mark after the 1, so it fits any row number that begins with 1 and does not tie the test to
    // an exact row size.
    EXPECT_TRUE(m.contains(QStringLiteral("na linha 1"))) << m.toStdString();  // about 33 KB a row
    // Row by row only one row is held at a time.
    auto dec = TCborDataSetDecoder::New(wide, budget);
    int n = 0;
    EXPECT_EQ(Failure([&] {
                  while (dec->Next())
                      ++n;
              }),
              QString());
    EXPECT_EQ(n, 200);
}

// The limit of 16777216 bytes applies to the sum of the chunks, so splitting a text neither gets
// it past the limit nor makes it fail earlier.
TEST(DataSetStreamLimits, TextLimitCountsStreamBytesWhateverTheChunks)
{
    const int mib = 1024 * 1024;
    // Builds one row with one memo as chunked text: 0x81 is the row, 0x7f opens the text and the
    // final 0xff closes it. The arrays around it have fixed lengths and need no closing byte. The
    // letter "a" is one byte in UTF-8, so a chunk's character count is its byte count.
    auto text = [](const QList<int> &chunks) {
        QByteArray b = Bytes({0x83}) + Cbor(Header()) + Cbor(QCborArray{Col("M", "memo")}) + Bytes({0x81, 0x7f});
        for (int size : chunks)
            b += QCborValue(QString(size, QLatin1Char('a'))).toCbor();
        return b + Bytes({0xff});
    };
    struct Case {
        QList<int> Chunks;
        bool Ok;
    };
    // 6 + 6 MiB passes and exactly 16 MiB still passes. 10 MiB plus 6 MiB and one byte is over by
    // that byte, though neither chunk is too long alone.
    const Case cases[] = {{{6 * mib, 6 * mib}, true}, {{16 * mib}, true}, {{10 * mib, 6 * mib + 1}, false}, {{16 * mib + 1}, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Chunks.size());
        TDataSet ds;
        const QString m = Failure([&] { TCborDataSetDecoder::New(text(c.Chunks))->ReadAll(ds); });
        if (c.Ok)
            EXPECT_EQ(m, QString());
        else
            EXPECT_TRUE(m.endsWith(QStringLiteral("texto maior que o limite de 16777216 bytes"))) << m.toStdString();
    }
}

// Decodes from a device instead of a byte array and compares each row as text with the source,
// which is moved on in step.
TEST(DataSetStreamTest, RowByRowFromASequentialDevice)
{
    TDataSet src;
    MakeAllTypes(src);
    const QByteArray bytes = TCborDataSetEncoder::Encode(src);
    TTrickleDevice device(bytes);
    auto dec = TCborDataSetDecoder::New(device);
    int n = 0;
    // The decoder decides when the loop ends, so a stream that stopped early would go unnoticed
    // here; the count after the loop catches that.
    for (src.First(); dec->Next(); src.Next(), ++n)
        for (int i = 0; i < src.FieldCount(); ++i)
            EXPECT_EQ(dec->Row().Fields(i).AsString(), src.Fields(i).AsString()) << i;
    EXPECT_EQ(n, src.RecordCount());

    // With the last byte missing, the loop must end in an exception. A false from Next would pass
    // the cut data off as complete.
    TTrickleDevice cut(bytes.left(bytes.size() - 1));
    auto broken = TCborDataSetDecoder::New(cut);
    EXPECT_THROW(
        while (broken->Next()) {}, EDataSetStreamError);
    // One extra item after the data set. The rows themselves are intact, so the error can come
    // only when the decoder looks beyond the last one.
    TTrickleDevice more(bytes + Cbor(1));
    auto after = TCborDataSetDecoder::New(more);
    EXPECT_THROW(
        while (after->Next()) {}, EDataSetStreamError);
}

}  // namespace
