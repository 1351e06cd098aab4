#pragma once
// The data-set stream of downloads (docs/dataset-stream.md): a decoder that hands rows out one at
// a time, and the encoder that writes the same format.
#include "Ds.DataSet.h"
#include <QByteArray>
#include <QIODevice>
#include <memory>

// A stream that breaks the format: the message says what is wrong and where.
class EDataSetStreamError : public Exception { using Exception::Exception; };

class IDataSetDecoder {
public:
    virtual ~IDataSetDecoder() = default;
    // The columns as field definitions; reads the header on the first call.
    virtual const std::vector<TFieldDef> &Columns() = 0;
    // The row count the header declares, -1 when it declares none.
    virtual qint64 DeclaredRowCount() = 0;
    // Reads the next row; false once the stream ended (and was checked to end well).
    virtual bool Next() = 0;
    // The row read last, as an open one-row data set with the columns as fields.
    virtual TDataSet &Row() = 0;
    virtual qint64 RowNumber() const = 0;  // 1-based number of the row read last
    // The remaining rows into target, whose fields become the columns; returns how many.
    virtual qint64 ReadAll(TDataSet &target) = 0;
};

// What one stream may cost; a stream beyond either limit fails with EDataSetStreamError.
struct TCborDecodeLimits {
    qint64 MaxRows = 9999999;  // the in-memory table's cap
    // The rows' size in memory: all the rows ReadAll keeps, or the one row Next holds.
    qint64 MaxBytes = qint64(512) * 1024 * 1024;
};

class TCborDataSetDecoder {
public:
    // The device must stay open and alive while the decoder reads.
    static std::shared_ptr<IDataSetDecoder> New(QIODevice &device, TCborDecodeLimits limits = {});
    static std::shared_ptr<IDataSetDecoder> New(const QByteArray &data, TCborDecodeLimits limits = {});
};

struct TCborEncodeOptions {
    bool DatesAsText = false;     // ISO texts instead of tag 1 seconds
    bool DecimalsAsText = false;  // "123.45" instead of tag 4
};

class TCborDataSetEncoder {
public:
    explicit TCborDataSetEncoder(QIODevice &device, TCborEncodeOptions options = {});
    ~TCborDataSetEncoder();
    // rowCount -1: the row count is not known ahead (indefinite array, no "rows" in the header).
    void Begin(const std::vector<TFieldDef> &columns, qint64 rowCount = -1);
    void WriteRow(const TDataSet &ds);  // the current record, fields by position
    void End();
    // Every row of ds, from the first, in its current order.
    static QByteArray Encode(TDataSet &ds, TCborEncodeOptions options = {});
    static QString TypeName(TFieldType t);

private:
    struct TImpl;
    std::unique_ptr<TImpl> FImpl;
};
