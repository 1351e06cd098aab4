/*
 * Turns a data set into a CBOR stream and back. The stream is one outer list: a header map, a list
 * of column maps, then one list of values per row. ReadHeader runs once before any row; ReadRow
 * then fills a row writer for Next, which holds one row at a time, or for ReadAll, which loads the
 * rest into a target. Errors in the data go through Fail, which adds the place to the message and
 * blocks further reading. The encoder needs its calls in the order Begin, WriteRow for each row,
 * End.
 */
#include "Ds.Stream.h"
#include "Ds.Convert.h"
#include "Rtl.DateTime.h"
#include <QBuffer>
#include <QCborStreamReader>
#include <QCborStreamWriter>
#include <QDate>
#include <QRegularExpression>
#include <QTime>
#include <cmath>
#include <utility>
#include <limits>

namespace {

// Written by the encoder and compared exactly by the decoder; a change makes existing streams
// unreadable.
constexpr const char *FormatName = "tarvondo-dataset";
// Limit for a single text or blob. The total over the rows is limited separately, by Charge.
constexpr qsizetype MaxValueBytes = 16 * 1024 * 1024;
constexpr int MaxColumns = 4096;
constexpr int MaxNameLength = 128;
constexpr int MaxSkipDepth = 8;
constexpr qint64 RowOverhead = 96;  // the row's record, its change-log state and the view's pointer
constexpr double UnixEpochDays = 25569.0;  // 1970-01-01 as TDateTime
constexpr double MinEpochSeconds = -62135596800.0;  // 0001-01-01
constexpr double MaxEpochSeconds = 253402300799.999;  // 9999-12-31 23:59:59.999

// Serves both directions: ReadHeader looks up the type by name and TypeName the name by type. The
// names are part of the stream format, so a type and its name must stay paired.
const struct {
    const char *Name;
    TFieldType Type;
} TypeNames[] = {
    {"integer", TFieldType::ftInteger}, {"largeint", TFieldType::ftLargeint}, {"float", TFieldType::ftFloat},
    {"currency", TFieldType::ftCurrency}, {"string", TFieldType::ftString}, {"memo", TFieldType::ftMemo},
    {"date", TFieldType::ftDate}, {"time", TFieldType::ftTime}, {"datetime", TFieldType::ftDateTime},
    {"boolean", TFieldType::ftBoolean}, {"blob", TFieldType::ftBlob}, {"decimal", TFieldType::ftFMTBcd},
};

// Names the item the reader stands on for an "expected, found" message. It only looks and does not
// move the reader, and an invalid item is reported as the end of the data.
QString Describe(const QCborStreamReader &r)
{
    switch (r.type()) {
    case QCborStreamReader::UnsignedInteger:
    case QCborStreamReader::NegativeInteger: return QStringLiteral("um número inteiro");
    case QCborStreamReader::ByteArray: return QStringLiteral("bytes");
    case QCborStreamReader::String: return QStringLiteral("um texto");
    case QCborStreamReader::Array: return QStringLiteral("uma lista");
    case QCborStreamReader::Map: return QStringLiteral("um mapa");
    case QCborStreamReader::Tag: return QStringLiteral("a etiqueta %1").arg(quint64(r.toTag()));
    case QCborStreamReader::SimpleType:
        if (r.isNull())
            return QStringLiteral("nulo");
        if (r.isBool())
            return QStringLiteral("um valor lógico");
        return QStringLiteral("um valor simples");
    case QCborStreamReader::Float16:
    case QCborStreamReader::Float:
    case QCborStreamReader::Double: return QStringLiteral("um número de ponto flutuante");
    case QCborStreamReader::Invalid: break;
    }
    return QStringLiteral("o fim dos dados");
}

// The CBOR reader takes a short read of a long text as a failure; a sequential device (a network
// reply) may hand its bytes out a few at a time. This one reads on until it has what was asked for
// or the source ends. The reader also asks how many bytes are left at nearly every item, which for a
// file is a system call each time: a device that is not sequential is taken to keep its size while
// it is read, and what is left of it is counted here.
class TWholeReads : public QIODevice {
public:
    explicit TWholeReads(QIODevice &source) : FSource(source), FFixed(!source.isSequential())
    {
        // Counted from the current position, so a source that has been partly read already is
        // taken from there on.
        if (FFixed) FLeft = std::max<qint64>(0, source.size() - source.pos());
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    // Sequential even for a file, so nobody seeks in it or relies on its size. The check for
    // trailing data in ReadRow therefore asks atEnd() on this path.
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override
    {
        return (FFixed ? FLeft : FSource.bytesAvailable()) + QIODevice::bytesAvailable();
    }
    bool atEnd() const override { return QIODevice::bytesAvailable() == 0 && (FFixed ? FLeft == 0 : FSource.atEnd()); }

protected:
    // If 100 bytes are asked for and the source hands out 40 and then 60, the loop returns 100 in
    // one go. Bytes already read win over a later error: -1 is returned only when there is nothing
    // to deliver.
    qint64 readData(char *data, qint64 maxSize) override
    {
        if (FFixed) maxSize = std::min(maxSize, FLeft);
        qint64 got = 0;
        while (got < maxSize) {
            const qint64 n = FSource.read(data + got, maxSize - got);
            if (n < 0)
                return got > 0 ? got : -1;
            // From a sequential source zero bytes may just mean "not yet". It is given up to 30
            // seconds for each pause, not for the whole read; a source of fixed size ends at once.
            if (n == 0 && (FFixed || FSource.atEnd() || !FSource.waitForReadyRead(30000)))
                break;
            got += n;
        }
        if (FFixed) FLeft -= got;
        return got;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QIODevice &FSource;
    const bool FFixed;
    qint64 FLeft = 0;
};

// Reads forward only, through one reader shared by all methods. Next and ReadAll may follow each
// other: each goes on at the row where the last one stopped, and FRowNo counts across both.
class TCborDecoder : public IDataSetDecoder {
public:
    TCborDecoder(QIODevice &device, TCborDecodeLimits limits) : FLimits(limits)
    {
        // The wrapper keeps a reference to the device, so the device must outlive the decoder.
        FWhole = std::make_unique<TWholeReads>(device);
        FReader.setDevice(FWhole.get());
    }
    // FBuffer is given the address of FOwned, so FOwned has to be declared before it. Holding the
    // byte array here lets the caller drop its own.
    TCborDecoder(const QByteArray &data, TCborDecodeLimits limits) : FLimits(limits), FOwned(data), FBuffer(&FOwned)
    {
        FBuffer.open(QIODevice::ReadOnly);
        FReader.setDevice(&FBuffer);
    }

    const std::vector<TFieldDef> &Columns() override
    {
        ReadHeader();
        return FColumns;
    }
    // Gives -1 when the header announces no row count.
    qint64 DeclaredRowCount() override
    {
        ReadHeader();
        return FDeclaredRows;
    }

    bool Next() override
    {
        ReadHeader();
        // The one-row data set is built once from the columns and only emptied for each further
        // row. Its change log is off, as the rows are only being read.
        if (!FRowReady) {
            FRow.FieldDefs() = FColumns;
            FRow.SetLogChanges(false);
            FRow.CreateDataSet();
            FRowReady = true;
        }
        FRow.EmptyDataSet();
        // With the count reset here the byte budget applies to each row by itself. ReadAll does
        // not reset it, so there the budget covers all rows that end up in memory together.
        FUsedBytes = 0;  // one row at a time
        bool got = false;
        // The row is posted only when ReadRow delivered one. At the end of the stream nothing is
        // posted, the data set stays empty and Next returns false.
        FRow.AppendRows([&](TRowWriter &w) {
            got = ReadRow(w);
            if (got)
                w.Post();
        });
        FRow.First();
        return got;
    }

    // The same object comes back each time and the following Next replaces its contents, so a
    // caller that wants to keep a row must copy it.
    TDataSet &Row() override
    {
        if (!FRowReady)
            throw EDataSetStreamError(QStringLiteral("Nenhuma linha foi lida do data set"));
        return FRow;
    }
    qint64 RowNumber() const override { return FRowNo; }

    qint64 ReadAll(TDataSet &target) override
    {
        // Done before the target is touched, so a bad header throws while the target still has its
        // old contents.
        ReadHeader();
        const qint64 before = FRowNo;
        target.Close();
        target.FieldDefs() = FColumns;
        target.LoadRows([&](TRowWriter &w) {
            while (ReadRow(w))
                w.Post();
        });
        // Counts only the rows this call read: after two calls to Next on a stream of ten rows the
        // result is 8.
        return FRowNo - before;
    }

private:
    // The single way out for bad data. FRowNo counts finished rows, so the row being read is
    // FRowNo + 1: with FRowNo 4 and FColNo 2 the message names row 5, column 2 and that column's
    // name.
    [[noreturn]] void Fail(const QString &what)
    {
        QString where;
        if (FStage == 0)
            where = QStringLiteral("no cabeçalho");
        else if (FStage == 1)
            where = QStringLiteral("na coluna %1").arg(FColNo);
        else if (FColNo > 0 && FColNo <= static_cast<int>(FColumns.size()))
            where = QStringLiteral("na linha %1, coluna %2 (%3)").arg(FRowNo + 1).arg(FColNo).arg(FColumns[FColNo - 1].Name);
        else
            where = QStringLiteral("na linha %1").arg(FRowNo + 1);
        // The reader now stands at some arbitrary place inside an item, so ReadHeader and ReadRow
        // refuse to go on once this is set.
        FFailed = true;
        throw EDataSetStreamError(QStringLiteral("Data set inválido %1, posição %2: %3").arg(where).arg(FReader.currentOffset()).arg(what));
    }

    // Turns a reader error into our failure; truncation reads as such.
    void Check()
    {
        // The reader does not throw; it keeps its error until asked. Hence a Check after the steps
        // that move it, before their result is used.
        const QCborError e = FReader.lastError();
        if (e.c == QCborError::NoError)
            return;
        if (e.c == QCborError::EndOfFile)
            Fail(QStringLiteral("o fluxo terminou antes do fim do data set"));
        Fail(QStringLiteral("CBOR malformado (%1)").arg(e.toString()));
    }

    void Expect(bool ok, const QString &expected)
    {
        // Goes first so that a cut or malformed stream is reported as such, and not as an item of
        // the wrong type.
        Check();
        if (!ok)
            Fail(QStringLiteral("esperado %1, encontrado %2").arg(expected, Describe(FReader)));
    }

    void Advance()
    {
        // Steps over a plain item, with no nesting allowed. On a tag it moves to the tagged item,
        // not past it, which the date and decimal readers rely on.
        FReader.next(0);
        Check();
    }

    // A text of at most limit bytes as the stream carries them (UTF-8), however it is chunked.
    QString ReadText(qsizetype limit)
    {
        QString out;
        qsizetype bytes = 0;
        for (;;) {
            // The size of the chunk is checked before it is read, so a huge announced length is
            // refused without fetching the text. With a limit of 64, chunks of 40 and 30 bytes
            // fail at the second, as only 24 are left.
            const qsizetype chunk = FReader.currentStringChunkSize();
            Check();
            if (chunk > 0) {
                if (chunk > limit - bytes)
                    Fail(QStringLiteral("texto maior que o limite de %1 bytes").arg(limit));
                bytes += chunk;
            }
            auto r = FReader.readString();
            if (r.status == QCborStreamReader::Error) {
                Check();
                Fail(QStringLiteral("texto ilegível"));
            }
            // At this status the reader has already moved to the next item, so callers must not
            // call Advance after a text. The same holds for ReadBytes.
            if (r.status == QCborStreamReader::EndOfString)
                break;
            out += r.data;
        }
        Check();
        return out;
    }

    // Counts bytes of the rows in memory against the budget.
    void Charge(qint64 bytes)
    {
        FUsedBytes += bytes;
        // Reaching the limit exactly is still allowed; the first byte beyond it fails.
        if (FUsedBytes > FLimits.MaxBytes)
            Fail(QStringLiteral("o data set passa do limite de %1 bytes na memória").arg(FLimits.MaxBytes));
    }

    QByteArray ReadBytes(qsizetype limit)
    {
        QByteArray out;
        for (;;) {
            const qsizetype chunk = FReader.currentStringChunkSize();
            Check();
            // Works as in ReadText, but the bytes collected so far serve as the count because no
            // decoding changes their number.
            if (chunk > limit - out.size() && chunk > 0)
                Fail(QStringLiteral("bytes além do limite de %1").arg(limit));
            auto r = FReader.readByteArray();
            if (r.status == QCborStreamReader::Error) {
                Check();
                Fail(QStringLiteral("bytes ilegíveis"));
            }
            if (r.status == QCborStreamReader::EndOfString)
                break;
            out += r.data;
        }
        Check();
        return out;
    }

    // A CBOR integer as int64; out-of-range values fail.
    int64_t ReadInt64()
    {
        // The caller must have checked that the item is an integer. CBOR integers reach beyond
        // int64 on both sides, so both branches test the range before converting.
        int64_t v;
        if (FReader.isUnsignedInteger()) {
            const quint64 u = FReader.toUnsignedInteger();
            if (u > static_cast<quint64>(std::numeric_limits<int64_t>::max()))
                Fail(QStringLiteral("número fora do intervalo de 64 bits"));
            v = static_cast<int64_t>(u);
        } else {
            // The reader gives the distance from zero, so 5 means -5. A value of 0 is the wrapped
            // form of -2^64, which does not fit.
            const quint64 n = quint64(FReader.toNegativeInteger());  // the value is -n
            if (n == 0 || n > (quint64(1) << 63))
                Fail(QStringLiteral("número fora do intervalo de 64 bits"));
            // 2^63 has no positive int64 counterpart to negate, so the smallest value is given
            // directly.
            v = n == (quint64(1) << 63) ? std::numeric_limits<int64_t>::min() : -static_cast<int64_t>(n);
        }
        Advance();
        return v;
    }

    double ReadFloat()
    {
        // All three CBOR float widths widen to double without loss. Infinities and NaN pass
        // through, and the callers have to reject them.
        double d;
        if (FReader.isFloat16())
            d = static_cast<double>(float(FReader.toFloat16()));
        else if (FReader.isFloat())
            d = FReader.toFloat();
        else
            d = FReader.toDouble();
        Advance();
        return d;
    }

    // Used for unknown header keys, so a header may carry additional entries. Column maps are
    // stricter: an unknown key there fails.
    void SkipValue()
    {
        // next() walks nested items itself; the depth limit keeps hostile nesting cheap.
        if (!FReader.next(MaxSkipDepth)) {
            if (FReader.lastError().c != QCborError::NestingTooDeep)
                Check();
            Fail(QStringLiteral("valor aninhado além de %1 níveis").arg(MaxSkipDepth));
        }
        Check();
    }

    void ReadHeader()
    {
        // Tested before FHeaderRead, which is set as soon as reading starts. Without this order a
        // second call after a failure would return as if the header were complete.
        if (FFailed)
            throw EDataSetStreamError(QStringLiteral("Data set inválido: leitura interrompida por um erro anterior"));
        if (FHeaderRead)
            return;
        FHeaderRead = true;
        FStage = 0;
        Check();
        Expect(FReader.isArray(), QStringLiteral("uma lista"));
        // The outer list stays open from here until ReadRow meets its end; the rows are its
        // remaining items.
        FReader.enterContainer();
        Check();
        Expect(FReader.hasNext(), QStringLiteral("o mapa do cabeçalho"));
        Expect(FReader.isMap(), QStringLiteral("o mapa do cabeçalho"));
        FReader.enterContainer();
        Check();
        // The keys may come in any order, so their presence is noted and judged after the loop.
        bool format = false, version = false;
        while (FReader.hasNext()) {
            Expect(FReader.isString(), QStringLiteral("um nome de chave"));
            const QString key = ReadText(1024);
            Check();
            if (key == QStringLiteral("format")) {
                Expect(FReader.isString(), QStringLiteral("o nome do formato"));
                const QString v = ReadText(1024);
                if (v != QString::fromLatin1(FormatName))
                    Fail(QStringLiteral("formato \"%1\" desconhecido").arg(v));
                format = true;
            } else if (key == QStringLiteral("version")) {
                Expect(FReader.isUnsignedInteger(), QStringLiteral("o número da versão"));
                const quint64 v = FReader.toUnsignedInteger();
                if (v != 1)
                    Fail(QStringLiteral("versão %1 não suportada").arg(v));
                Advance();
                version = true;
            } else if (key == QStringLiteral("rows")) {
                Expect(FReader.isUnsignedInteger(), QStringLiteral("a quantidade de linhas"));
                const quint64 v = FReader.toUnsignedInteger();
                // The count has to fit a signed number because -1 in FDeclaredRows stands for "not
                // announced".
                if (v > static_cast<quint64>(std::numeric_limits<qint64>::max()))
                    Fail(QStringLiteral("quantidade de linhas fora do intervalo"));
                FDeclaredRows = static_cast<qint64>(v);
                Advance();
            } else {
                SkipValue();
            }
        }
        // The loop also ends when the reader fails, so the error is checked before a key is called
        // missing.
        Check();
        if (!format)
            Fail(QStringLiteral("falta a chave \"format\""));
        if (!version)
            Fail(QStringLiteral("falta a chave \"version\""));
        FReader.leaveContainer();
        Check();

        FStage = 1;
        Expect(FReader.hasNext(), QStringLiteral("a lista de colunas"));
        Expect(FReader.isArray(), QStringLiteral("a lista de colunas"));
        // A known length is refused before any column is read. A list of unknown length is counted
        // in the loop instead.
        if (FReader.isLengthKnown() && (FReader.length() == 0 || FReader.length() > MaxColumns))
            Fail(QStringLiteral("%1 colunas; o data set deve ter de 1 a %2").arg(FReader.length()).arg(MaxColumns));
        FReader.enterContainer();
        Check();
        while (FReader.hasNext()) {
            // Counts from 1, as the messages show it, and set before the column is read so that an
            // error names the right one.
            FColNo = static_cast<int>(FColumns.size()) + 1;
            if (FColNo > MaxColumns)
                Fail(QStringLiteral("mais de %1 colunas").arg(MaxColumns));
            Expect(FReader.isMap(), QStringLiteral("o mapa da coluna"));
            FReader.enterContainer();
            Check();
            TFieldDef def;
            bool hasName = false, hasType = false;
            while (FReader.hasNext()) {
                Expect(FReader.isString(), QStringLiteral("um nome de chave"));
                const QString key = ReadText(1024);
                if (key == QStringLiteral("name")) {
                    Expect(FReader.isString(), QStringLiteral("o nome da coluna"));
                    // The byte limit stops the read early and the next line applies the real
                    // limit, in characters. Four bytes for each character is enough in UTF-8, so
                    // the first limit does not reject a name the second would accept.
                    def.Name = ReadText(MaxNameLength * 4);
                    if (def.Name.isEmpty() || def.Name.size() > MaxNameLength)
                        Fail(QStringLiteral("nome de coluna vazio ou com mais de %1 caracteres").arg(MaxNameLength));
                    // Names must be unique without regard to case: "Id" and "ID" in one stream
                    // fail.
                    for (const auto &c : FColumns)
                        if (c.Name.compare(def.Name, Qt::CaseInsensitive) == 0)
                            Fail(QStringLiteral("coluna \"%1\" repetida").arg(def.Name));
                    hasName = true;
                } else if (key == QStringLiteral("type")) {
                    Expect(FReader.isString(), QStringLiteral("o tipo da coluna"));
                    const QString t = ReadText(64);
                    bool known = false;
                    for (const auto &tn : TypeNames)
                        if (t == QString::fromLatin1(tn.Name)) {
                            def.DataType = tn.Type;
                            known = true;
                        }
                    if (!known)
                        Fail(QStringLiteral("tipo de coluna \"%1\" desconhecido").arg(t));
                    hasType = true;
                } else if (key == QStringLiteral("size")) {
                    Expect(FReader.isUnsignedInteger(), QStringLiteral("o tamanho da coluna"));
                    const quint64 v = FReader.toUnsignedInteger();
                    if (v > 32767)
                        Fail(QStringLiteral("tamanho de coluna %1 acima de 32767").arg(v));
                    def.Size = static_cast<int>(v);
                    Advance();
                } else {
                    Fail(QStringLiteral("chave \"%1\" desconhecida na coluna").arg(key));
                }
            }
            Check();
            if (!hasName)
                Fail(QStringLiteral("falta a chave \"name\""));
            if (!hasType)
                Fail(QStringLiteral("falta a chave \"type\""));
            // Decimals are held as a scaled int64, which has room for any number of 18 digits but
            // not for any of 19.
            if (def.DataType == TFieldType::ftFMTBcd && def.Size > 18)
                Fail(QStringLiteral("coluna decimal com %1 casas, acima de 18").arg(def.Size));
            // Size means a length for texts and the number of decimals for decimals. For other
            // types it carries nothing and is dropped.
            if (def.DataType != TFieldType::ftString && def.DataType != TFieldType::ftFMTBcd)
                def.Size = 0;
            FReader.leaveContainer();
            Check();
            FColumns.push_back(def);
        }
        Check();
        if (FColumns.empty())
            Fail(QStringLiteral("o data set não tem colunas"));
        FReader.leaveContainer();
        Check();
        FStage = 2;
        FColNo = 0;
        // Refuses an announced count over the limit before the first row is read. With no count,
        // or with rows beyond it, ReadRow does the checking.
        if (FDeclaredRows > FLimits.MaxRows)
            Fail(QStringLiteral("o cabeçalho anuncia %1 linhas, mais que o limite de %2").arg(FDeclaredRows).arg(FLimits.MaxRows));
    }

    // One row into the writer; false at the end of the stream.
    bool ReadRow(TRowWriter &w)
    {
        if (FFailed)
            throw EDataSetStreamError(QStringLiteral("Data set inválido: leitura interrompida por um erro anterior"));
        // Asking again after the end keeps answering false and leaves the reader alone.
        if (FEnded)
            return false;
        FColNo = 0;
        if (!FReader.hasNext()) {
            Check();
            FReader.leaveContainer();
            Check();
            // The announced count must be met exactly. Too few rows are noticed here, too many as
            // soon as the surplus row begins.
            if (FDeclaredRows >= 0 && FDeclaredRows != FRowNo)
                Fail(QStringLiteral("o cabeçalho anuncia %1 linhas, o data set tem %2").arg(FDeclaredRows).arg(FRowNo));
            QIODevice *d = FReader.device();
            // The outer list must be the last thing in the data. Both the reader and its device
            // are asked, the device by atEnd() when it is sequential and by offset against size
            // for a buffer in memory.
            if (FReader.type() != QCborStreamReader::Invalid ||
                (d && (d->isSequential() ? !d->atEnd() : FReader.currentOffset() < d->size())))
                Fail(QStringLiteral("dados após o fim do data set"));
            // Having nothing left after the outer list is the normal end, so an end-of-file error
            // is accepted at this point only.
            if (FReader.lastError().c != QCborError::NoError && FReader.lastError().c != QCborError::EndOfFile)
                Check();
            FEnded = true;
            return false;
        }
        if (FDeclaredRows >= 0 && FRowNo >= FDeclaredRows)
            Fail(QStringLiteral("mais linhas que as %1 anunciadas no cabeçalho").arg(FDeclaredRows));
        if (FRowNo >= FLimits.MaxRows)
            Fail(QStringLiteral("mais de %1 linhas, o limite").arg(FLimits.MaxRows));
        // The row's fixed part (null flags and one slot per column) and its bookkeeping.
        Charge(((static_cast<qint64>(FColumns.size()) + 63) / 64) * 8 + 8 * static_cast<qint64>(FColumns.size()) + RowOverhead);
        Expect(FReader.isArray(), QStringLiteral("a lista de valores da linha"));
        const int n = static_cast<int>(FColumns.size());
        // A row of known length with the wrong number of values fails before any of them is read;
        // for the rest the loop counts and the test after it decides.
        if (FReader.isLengthKnown() && FReader.length() != static_cast<quint64>(n))
            Fail(QStringLiteral("a linha tem %1 valores, o data set tem %2 colunas").arg(FReader.length()).arg(n));
        FReader.enterContainer();
        Check();
        int i = 0;
        while (FReader.hasNext()) {
            if (i >= n)
                Fail(QStringLiteral("a linha tem mais valores que as %1 colunas").arg(n));
            FColNo = i + 1;
            ReadValue(w, i);
            ++i;
        }
        Check();
        if (i < n)
            Fail(QStringLiteral("a linha tem %1 valores, o data set tem %2 colunas").arg(i).arg(n));
        FReader.leaveContainer();
        Check();
        // Raised only once the whole row has been read, which keeps the row number in Fail right
        // for errors inside it.
        ++FRowNo;
        return true;
    }

    TDateTime FromEpoch(double secs)
    {
        // The finite test comes first because NaN would pass both comparisons. Second 0 gives
        // 25569 and second 43200 gives 25569.5, noon of the same day.
        if (!std::isfinite(secs) || secs < MinEpochSeconds || secs > MaxEpochSeconds)
            Fail(QStringLiteral("data fora do intervalo dos anos 1 a 9999"));
        return UnixEpochDays + secs / 86400.0;
    }

    TDateTime ParseIsoDateTime(const QString &s)
    {
        // The time is optional, and so are its seconds and fraction; a date alone means midnight.
        // A zone suffix is matched but not applied, so the date and time are kept as written.
        static const QRegularExpression re(QStringLiteral(
            "^(\\d{4})-(\\d{2})-(\\d{2})(?:[T ](\\d{2}):(\\d{2})(?::(\\d{2})(?:\\.(\\d{1,9}))?)?)?(?:Z|[+-]\\d{2}:?\\d{2})?$"));
        const auto m = re.match(s);
        if (!m.hasMatch())
            Fail(QStringLiteral("data \"%1\" fora do formato AAAA-MM-DDTHH:MM:SS").arg(s.left(64)));
        const QDate d(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
        if (!d.isValid() || d.year() < 1)
            Fail(QStringLiteral("data \"%1\" inexistente").arg(s));
        TDateTime v = Rtl::FromQDate(d);
        if (m.capturedLength(4)) {
            // Appending two zeros and keeping three digits turns the fraction into milliseconds:
            // "5" becomes 500 and "1239" becomes 123, cut and not rounded.
            const int ms = m.capturedLength(7) ? QString(m.captured(7) + QStringLiteral("00")).left(3).toInt() : 0;
            const QTime t(m.captured(4).toInt(), m.captured(5).toInt(), m.capturedLength(6) ? m.captured(6).toInt() : 0, ms);
            if (!t.isValid())
                Fail(QStringLiteral("hora \"%1\" inexistente").arg(s));
            v += Rtl::FromQTime(t);
        }
        return v;
    }

    TDateTime ParseTime(const QString &s)
    {
        static const QRegularExpression re(QStringLiteral("^(\\d{2}):(\\d{2})(?::(\\d{2})(?:\\.(\\d{1,9}))?)?$"));
        const auto m = re.match(s);
        if (!m.hasMatch())
            Fail(QStringLiteral("hora \"%1\" fora do formato HH:MM:SS").arg(s.left(64)));
        const int ms = m.capturedLength(4) ? QString(m.captured(4) + QStringLiteral("00")).left(3).toInt() : 0;
        const QTime t(m.captured(1).toInt(), m.captured(2).toInt(), m.capturedLength(3) ? m.captured(3).toInt() : 0, ms);
        // The pattern only fixes the number of digits, so "25:00" gets this far and is refused by
        // QTime.
        if (!t.isValid())
            Fail(QStringLiteral("hora \"%1\" inexistente").arg(s));
        return Rtl::FromQTime(t);
    }

    TDateTime ReadDateTime()
    {
        // Three forms are accepted: tag 1 with seconds since 1970, tag 0 with a text, and a bare
        // text. After the tag the reader stands on its content, whose type is checked again.
        if (FReader.isTag()) {
            const auto tag = quint64(FReader.toTag());
            Advance();
            if (tag == 1) {
                Expect(FReader.isInteger() || FReader.isFloat16() || FReader.isFloat() || FReader.isDouble(),
                       QStringLiteral("segundos desde 1970 na etiqueta 1"));
                return FReader.isInteger() ? FromEpoch(static_cast<double>(ReadInt64())) : FromEpoch(ReadFloat());
            }
            if (tag == 0) {
                Expect(FReader.isString(), QStringLiteral("um texto de data na etiqueta 0"));
                return ParseIsoDateTime(ReadText(64));
            }
            Fail(QStringLiteral("etiqueta %1 não serve para datas").arg(tag));
        }
        Expect(FReader.isString(), QStringLiteral("uma data"));
        return ParseIsoDateTime(ReadText(64));
    }

    Currency ParseDecimalText(const QString &s)
    {
        static const QRegularExpression re(QStringLiteral("^([+-]?)(\\d{1,14})(?:\\.(\\d{1,18}))?$"));
        const auto m = re.match(s);
        if (!m.hasMatch())
            Fail(QStringLiteral("decimal \"%1\" fora do formato -123.45 ou além do intervalo").arg(s.left(64)));
        const QString frac = m.captured(3);
        // Whole and decimal digits are joined and cut to 18, which always fits int64. "12.34"
        // gives 1234 with scale 2. With 14 whole digits and 10 decimals only 4 decimals remain,
        // and the scale is lowered to match.
        const int64_t mantissa = (m.captured(2) + frac).left(18).toLongLong();
        Currency c = Currency::FromScaled(mantissa, static_cast<int>(std::min<qsizetype>(frac.size(), 18 - m.captured(2).size())));
        return m.captured(1) == QStringLiteral("-") ? -c : c;
    }

    // A decimal fraction (tag 4, [exponent, mantissa]) at the reader, the exponent within ±18.
    std::pair<int64_t, int64_t> ReadDecimalFraction()
    {
        const auto tag = quint64(FReader.toTag());
        Advance();
        if (tag != 4)
            Fail(QStringLiteral("etiqueta %1 não serve para decimais").arg(tag));
        // Only a list of known length two is accepted, so the two reads below take exactly its
        // contents. The pair [-2, 1234] means 12.34.
        Expect(FReader.isArray() && FReader.isLengthKnown() && FReader.length() == 2,
               QStringLiteral("a lista [expoente, mantissa] da etiqueta 4"));
        FReader.enterContainer();
        Check();
        Expect(FReader.isInteger(), QStringLiteral("o expoente inteiro"));
        const int64_t exp = ReadInt64();
        Expect(FReader.isInteger(), QStringLiteral("a mantissa inteira"));
        const int64_t mant = ReadInt64();
        FReader.leaveContainer();
        Check();
        // The bound also protects the callers: an int64 times 10^18 still fits in 128 bits, and
        // their loops stay short.
        if (exp < -18 || exp > 18)
            Fail(QStringLiteral("expoente %1 fora do intervalo").arg(exp));
        return {exp, mant};
    }

    Currency ReadCurrency()
    {
        if (FReader.isTag()) {
            const auto [exp, mant] = ReadDecimalFraction();
            if (exp <= 0)
                return Currency::FromScaled(mant, static_cast<int>(-exp));
            // Positive exponent: whole units times a power of ten, inside Currency's range.
            __int128 v = mant;
            // Four more factors of ten than the exponent, because the raw value counts
            // ten-thousandths: [2, 5] is 500 and gives 5000000. Testing after each step keeps the
            // product far from the 128-bit limit.
            for (int64_t i = 0; i < exp + 4; ++i) {
                v *= 10;
                if (v > std::numeric_limits<int64_t>::max() || v < std::numeric_limits<int64_t>::min())
                    Fail(QStringLiteral("decimal fora do intervalo"));
            }
            return Currency::FromRaw(static_cast<int64_t>(v));
        }
        if (FReader.isString())
            return ParseDecimalText(ReadText(64));
        if (FReader.isInteger()) {
            const int64_t v = ReadInt64();
            // The value will be multiplied by 10000, so the range is tested by division
            // beforehand, where nothing can overflow.
            if (v > std::numeric_limits<int64_t>::max() / 10000 || v < std::numeric_limits<int64_t>::min() / 10000)
                Fail(QStringLiteral("decimal fora do intervalo"));
            return Currency::FromInt(v);
        }
        Expect(FReader.isFloat16() || FReader.isFloat() || FReader.isDouble(), QStringLiteral("um decimal"));
        const double d = ReadFloat();
        if (!std::isfinite(d) || std::fabs(d) >= 922337203685477.0)
            Fail(QStringLiteral("decimal fora do intervalo"));
        return Currency::FromDouble(d);
    }

    // An exact decimal brought to `scale` decimals (half to even beyond them).
    int64_t ReadScaled(int scale)
    {
        int64_t out = 0;
        bool ok = true;
        if (FReader.isTag()) {
            const auto [exp, mant] = ReadDecimalFraction();
            __int128 v = mant;
            // Needs no test in the loop, since the exponent is at most 18. Whether the result fits
            // is left to Rescale, which reports it through ok.
            for (int64_t k = 0; k < exp; ++k)
                v *= 10;
            ok = Ds::Rescale(v, exp < 0 ? static_cast<int>(-exp) : 0, scale, out);
        } else if (FReader.isString()) {
            const QString t = ReadText(64);
            __int128 digits;
            int decimals;
            if (!Ds::ParseDecimal(t, QLatin1Char('.'), false, digits, decimals) || t.contains(QLatin1Char(' ')))
                Fail(QStringLiteral("decimal \"%1\" fora do formato -123.45").arg(t.left(64)));
            ok = Ds::Rescale(digits, decimals, scale, out);
        } else if (FReader.isInteger()) {
            ok = Ds::Rescale(ReadInt64(), 0, scale, out);
        } else {
            Expect(FReader.isFloat16() || FReader.isFloat() || FReader.isDouble(), QStringLiteral("um decimal"));
            const double d = ReadFloat();
            if (!std::isfinite(d))
                Fail(QStringLiteral("decimal fora do intervalo"));
            // Uses the same conversion as the search keys for decimal fields. Its exceptions
            // become ok = false so that the error goes out through Fail, with the position and
            // with further reading blocked.
            try {
                out = Ds::VariantToScaled(QVariant(d), scale, QString());
            } catch (const Exception &) {
                ok = false;
            }
        }
        if (!ok)
            Fail(QStringLiteral("decimal fora do intervalo"));
        return out;
    }

    void ReadValue(TRowWriter &w, int i)
    {
        // Null is accepted for any column type and therefore handled before the switch. The
        // branches below check the item's type first and leave the reader on the next value.
        if (FReader.isNull()) {
            w.SetNull(i);
            Advance();
            return;
        }
        switch (FColumns[i].DataType) {
        case TFieldType::ftInteger: {
            Expect(FReader.isInteger(), QStringLiteral("um número inteiro"));
            const int64_t v = ReadInt64();
            if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
                Fail(QStringLiteral("%1 fora do intervalo de 32 bits").arg(v));
            w.SetInt(i, v);
            break;
        }
        case TFieldType::ftLargeint:
            Expect(FReader.isInteger(), QStringLiteral("um número inteiro"));
            w.SetInt(i, ReadInt64());
            break;
        case TFieldType::ftFloat: {
            Expect(FReader.isInteger() || FReader.isFloat16() || FReader.isFloat() || FReader.isDouble(), QStringLiteral("um número"));
            // Whole numbers are accepted in a float column as well; beyond 2^53 the conversion to
            // double may lose the lowest digits.
            const double d = FReader.isInteger() ? static_cast<double>(ReadInt64()) : ReadFloat();
            // NaN and infinities have no place in the databases' columns nor in an index.
            if (!std::isfinite(d))
                Fail(QStringLiteral("número não finito"));
            w.SetDouble(i, d);
            break;
        }
        case TFieldType::ftCurrency: {
            Currency c;
            try {
                c = ReadCurrency();
            } catch (const ERangeError &) {
                Fail(QStringLiteral("decimal fora do intervalo"));
            }
            w.SetCurrency(i, c);
            break;
        }
        case TFieldType::ftFMTBcd: {
            const int scale = FColumns[i].Size;
            w.SetScaled(i, ReadScaled(scale), scale);
            break;
        }
        case TFieldType::ftString:
        case TFieldType::ftMemo: {
            Expect(FReader.isString(), QStringLiteral("um texto"));
            const QString text = ReadText(MaxValueBytes);
            // Charged as held in memory, two bytes for each UTF-16 unit, not as the UTF-8 bytes of
            // the stream: "abc" costs 6.
            Charge(text.size() * 2);
            w.SetString(i, text);
            break;
        }
        case TFieldType::ftBlob: {
            Expect(FReader.isByteArray(), QStringLiteral("bytes"));
            const QByteArray bytes = ReadBytes(MaxValueBytes);
            Charge(bytes.size());
            w.SetBytes(i, bytes);
            break;
        }
        case TFieldType::ftBoolean:
            Expect(FReader.isBool(), QStringLiteral("true ou false"));
            w.SetBool(i, FReader.toBool());
            Advance();
            break;
        // A time of day in the stream is dropped for a date column, so its values compare equal by
        // day, as the search keys do.
        case TFieldType::ftDate: w.SetDouble(i, Rtl::DateOf(ReadDateTime())); break;
        case TFieldType::ftDateTime: w.SetDouble(i, ReadDateTime()); break;
        case TFieldType::ftTime:
            Expect(FReader.isString(), QStringLiteral("uma hora HH:MM:SS"));
            w.SetDouble(i, ParseTime(ReadText(64)));
            break;
        case TFieldType::ftUnknown: Fail(QStringLiteral("coluna sem tipo"));
        }
    }

    TCborDecodeLimits FLimits;
    // Bytes charged so far; Next starts it again for each row.
    qint64 FUsedBytes = 0;
    // Declared before FReader so that it is destroyed after the reader that points to it.
    std::unique_ptr<TWholeReads> FWhole;
    QByteArray FOwned;
    QBuffer FBuffer;
    QCborStreamReader FReader;
    std::vector<TFieldDef> FColumns;
    qint64 FDeclaredRows = -1;
    qint64 FRowNo = 0;
    // Counts from 1; 0 means no particular column, and Fail then names the row alone.
    int FColNo = 0;
    int FStage = 0;  // 0 header, 1 columns, 2 rows
    bool FHeaderRead = false;
    bool FEnded = false;
    bool FFailed = false;
    bool FRowReady = false;
    TDataSet FRow;
};

}  // namespace

std::shared_ptr<IDataSetDecoder> TCborDataSetDecoder::New(QIODevice &device, TCborDecodeLimits limits)
{
    return std::make_shared<TCborDecoder>(device, limits);
}

std::shared_ptr<IDataSetDecoder> TCborDataSetDecoder::New(const QByteArray &data, TCborDecodeLimits limits)
{
    return std::make_shared<TCborDecoder>(data, limits);
}

// ---------------------------------------------------------------------------------------------

struct TCborDataSetEncoder::TImpl {
    QCborStreamWriter W;
    TCborEncodeOptions Options;
    std::vector<TFieldDef> Columns;
    // True between Begin and End, while the outer list is still to be closed.
    bool Open = false;
    explicit TImpl(QIODevice &d, TCborEncodeOptions o) : W(&d), Options(o) {}
};

TCborDataSetEncoder::TCborDataSetEncoder(QIODevice &device, TCborEncodeOptions options)
    : FImpl(std::make_unique<TImpl>(device, options))
{
}

// Defined here, where TImpl is complete, as the unique_ptr needs that to delete it. It does not
// call End, so the caller has to.
TCborDataSetEncoder::~TCborDataSetEncoder() = default;

QString TCborDataSetEncoder::TypeName(TFieldType t)
{
    for (const auto &tn : TypeNames)
        if (tn.Type == t)
            return QString::fromLatin1(tn.Name);
    // Reached for a type without a name in the table, such as ftUnknown.
    throw EDataSetStreamError(QStringLiteral("Tipo de campo sem representação no data set"));
}

void TCborDataSetEncoder::Begin(const std::vector<TFieldDef> &columns, qint64 rowCount)
{
    auto &w = FImpl->W;
    FImpl->Columns = columns;
    // The header map and the column list are items of the outer list too: 10 rows make a length of
    // 12. With a count given, exactly that many rows must be written; a negative count starts a
    // list of unknown length and leaves out the "rows" key.
    if (rowCount >= 0)
        w.startArray(static_cast<quint64>(rowCount) + 2);
    else
        w.startArray();
    w.startMap(rowCount >= 0 ? 3 : 2);
    w.append(QLatin1StringView("format"));
    w.append(QLatin1StringView(FormatName));
    w.append(QLatin1StringView("version"));
    w.append(quint64(1));
    if (rowCount >= 0) {
        w.append(QLatin1StringView("rows"));
        w.append(quint64(rowCount));
    }
    w.endMap();
    w.startArray(columns.size());
    for (const auto &c : columns) {
        // Has to agree with the keys written below, since the map's length is fixed when it is
        // opened. A decimal column carries its size even when that is 0, a string only when it has
        // one.
        const bool sized = (c.DataType == TFieldType::ftString && c.Size > 0) || c.DataType == TFieldType::ftFMTBcd;
        w.startMap(sized ? 3 : 2);
        w.append(QLatin1StringView("name"));
        w.append(c.Name);
        w.append(QLatin1StringView("type"));
        w.append(TypeName(c.DataType));
        if (sized) {
            w.append(QLatin1StringView("size"));
            w.append(quint64(c.Size));
        }
        w.endMap();
    }
    w.endArray();
    FImpl->Open = true;
}

namespace {
QString IsoText(TDateTime v, bool withTime)
{
    int y, mo, d, h, mi, s, ms;
    Rtl::DecodeDate(v, y, mo, d);
    // Fixed widths with leading zeros, the form ParseIsoDateTime accepts, for example
    // 2024-03-05T07:08:09.040. Milliseconds appear only when they are not zero.
    QString r = QStringLiteral("%1-%2-%3").arg(y, 4, 10, QLatin1Char('0')).arg(mo, 2, 10, QLatin1Char('0')).arg(d, 2, 10, QLatin1Char('0'));
    if (!withTime)
        return r;
    Rtl::DecodeTime(v, h, mi, s, ms);
    r += QStringLiteral("T%1:%2:%3").arg(h, 2, 10, QLatin1Char('0')).arg(mi, 2, 10, QLatin1Char('0')).arg(s, 2, 10, QLatin1Char('0'));
    if (ms)
        r += QStringLiteral(".%1").arg(ms, 3, 10, QLatin1Char('0'));
    return r;
}

// A decimal fraction (tag 4): mantissa and a power of ten, trailing zeros folded into the exponent.
void AppendDecimalFraction(QCborStreamWriter &w, int64_t mant, int scale)
{
    int64_t exp = -scale;
    // Raw 123400 with scale 4 becomes [-2, 1234]. The loop stops at exponent 0, so whole numbers
    // keep their zeros and a mantissa of 0 ends as [0, 0] instead of looping on.
    while (exp < 0 && mant % 10 == 0) {
        mant /= 10;
        ++exp;
    }
    w.append(QCborTag(4));
    w.startArray(2);
    w.append(qint64(exp));
    w.append(qint64(mant));
    w.endArray();
}
}  // namespace

// Writes the current record and does not move the cursor. Fields are taken by position, so their
// order must be that of the columns given to Begin.
void TCborDataSetEncoder::WriteRow(const TDataSet &ds)
{
    auto &w = FImpl->W;
    const auto &cols = FImpl->Columns;
    w.startArray(cols.size());
    for (size_t i = 0; i < cols.size(); ++i) {
        const TField &f = ds.Fields(static_cast<int>(i));
        if (f.IsNull()) {
            w.append(nullptr);
            continue;
        }
        switch (cols[i].DataType) {
        case TFieldType::ftInteger:
        case TFieldType::ftLargeint: w.append(qint64(f.AsLargeInt())); break;
        case TFieldType::ftFloat: w.append(f.AsFloat()); break;
        case TFieldType::ftCurrency: {
            const Currency c = f.AsCurrency();
            if (FImpl->Options.DecimalsAsText) {
                const int64_t raw = c.Raw();
                // The absolute value is formed in unsigned arithmetic because the smallest int64
                // has no positive counterpart.
                const uint64_t a = raw < 0 ? 0 - static_cast<uint64_t>(raw) : static_cast<uint64_t>(raw);
                // The sign is written separately, since the whole part may be 0: raw -5000 gives
                // "-0.5000".
                QString t = QStringLiteral("%1%2.%3").arg(raw < 0 ? QStringLiteral("-") : QString()).arg(a / 10000).arg(a % 10000, 4, 10, QLatin1Char('0'));
                w.append(t);
            } else {
                AppendDecimalFraction(w, c.Raw(), 4);
            }
            break;
        }
        case TFieldType::ftFMTBcd: {
            const TBcd b = f.AsBcd();
            if (FImpl->Options.DecimalsAsText) {
                w.append(Ds::ScaledToStr(b.Value, b.Scale, QLatin1Char('.')));
            } else {
                AppendDecimalFraction(w, b.Value, b.Scale);
            }
            break;
        }
        case TFieldType::ftString:
        case TFieldType::ftMemo: w.append(f.AsString()); break;
        case TFieldType::ftBlob: w.append(f.AsBytes()); break;
        case TFieldType::ftBoolean: w.append(f.AsBoolean()); break;
        case TFieldType::ftTime: {
            int h, mi, s, ms;
            Rtl::DecodeTime(f.AsDateTime(), h, mi, s, ms);
            QString t = QStringLiteral("%1:%2:%3").arg(h, 2, 10, QLatin1Char('0')).arg(mi, 2, 10, QLatin1Char('0')).arg(s, 2, 10, QLatin1Char('0'));
            if (ms)
                t += QStringLiteral(".%1").arg(ms, 3, 10, QLatin1Char('0'));
            w.append(t);
            break;
        }
        case TFieldType::ftDate:
        case TFieldType::ftDateTime: {
            const TDateTime v = f.AsDateTime();
            const bool withTime = cols[i].DataType == TFieldType::ftDateTime;
            if (FImpl->Options.DatesAsText) {
                w.append(IsoText(v, withTime));
            } else {
                // Rounded to whole milliseconds to remove the noise of the day fraction: 25569.5
                // gives 43200 seconds.
                const double secs = std::round((v - UnixEpochDays) * 86400000.0) / 1000.0;
                w.append(QCborTag(1));
                // Whole seconds go out as an integer and others as a double; the decoder takes
                // both under tag 1.
                if (secs == std::floor(secs))
                    w.append(qint64(secs));
                else
                    w.append(secs);
            }
            break;
        }
        case TFieldType::ftUnknown: w.append(nullptr); break;
        }
    }
    w.endArray();
}

void TCborDataSetEncoder::End()
{
    // A second call does nothing, so the outer list is closed only once.
    if (FImpl->Open) {
        FImpl->W.endArray();
        FImpl->Open = false;
    }
}

QByteArray TCborDataSetEncoder::Encode(TDataSet &ds, TCborEncodeOptions options)
{
    QByteArray out;
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    TCborDataSetEncoder e(buf, options);
    std::vector<TFieldDef> cols;
    for (int i = 0; i < ds.FieldCount(); ++i) {
        const TField &f = ds.Fields(i);
        TFieldDef d;
        d.Name = f.FieldName();
        d.DataType = f.DataType();
        d.Size = f.Size();
        cols.push_back(d);
    }
    // The announced count comes from RecordCount and the rows from the walk below; the two must
    // agree or the decoder refuses the stream. The walk moves the data set's own cursor and leaves
    // it at the end.
    e.Begin(cols, ds.RecordCount());
    for (ds.First(); !ds.Eof(); ds.Next())
        e.WriteRow(ds);
    e.End();
    return out;
}
