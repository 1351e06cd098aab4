#pragma once
// Firebird failures: the whole status vector as items, and one kind that callers can act on.
#include "Rtl.Exception.h"
#include <QString>
#include <cstdint>
#include <vector>

namespace Fb {

enum class TFbErrorKind {
    Other,
    UniqueKey,      // 335544665, 335544349
    ForeignKey,     // 335544466
    RecordLocked,   // 335544345, 335544336, 335544451, 335544878, 335544510
    ObjectMissing,  // 335544580, 335544578, 335544581, 335544463, 335544586, 336397206, 336068656
    BadLogin,       // 335544472
    ServerGone,     // 335544721, 335544741, 335544648, 335544726, 335544727, 335544528, 335544856
    Cancelled,      // 335544794
    TooManyRows,    // 335544652: a singleton select gave more than one row
};

// The kind a single Firebird error code belongs to (Other when none).
TFbErrorKind KindOfCode(int64_t code);

struct TFbErrorItem {
    int64_t Code = 0;  // the gds code (335544xxx); 0 for a text-only item
    QString Message;   // Firebird's text for this item, arguments filled in
    QString ObjName;   // the item's first name argument (constraint, table, ...), empty when none
    int SystemCode = 0;  // the system's error code (errno) of an I/O failure, 0 for other items
};

// A database error. Message() is Firebird's own text, items joined by line feeds.
class EFbError : public Exception {
public:
    EFbError(QString message, std::vector<TFbErrorItem> items, int sqlCode = 0);

    TFbErrorKind Kind() const { return FKind; }  // the first item whose code has a kind
    const std::vector<TFbErrorItem> &Items() const { return FItems; }
    int64_t ErrorCode() const;  // first non-zero item code, 0 when none
    QString ObjName() const;    // the object of the item that gave the kind, else the first named one
    int SystemCode() const;     // the system's error code an I/O failure carries, 0 when none
    int SqlCode() const { return FSqlCode; }
    const QString &SQL() const { return FSQL; }
    void SetSQL(const QString &sql) { FSQL = sql; }
    int RowIndex() const { return FRowIndex; }  // the failing parameter row of an array execution, -1
    void SetRowIndex(int row) { FRowIndex = row; }
    // The parameter whose value could not be converted (no database item then), empty otherwise.
    const QString &ParamName() const { return FParamName; }
    void SetParamName(const QString &name) { FParamName = name; }

private:
    std::vector<TFbErrorItem> FItems;
    TFbErrorKind FKind = TFbErrorKind::Other;
    int FSqlCode = 0;
    QString FSQL;
    int FRowIndex = -1;
    QString FParamName;
};

// A write in a read-only transaction ("attempted update during read-only transaction").
bool IsReadOnlyViolation(const EFbError &e);

}  // namespace Fb
