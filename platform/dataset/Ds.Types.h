#pragma once
// Types shared by the data set, its update SQL and its readers.
#include "Rtl.Currency.h"
#include "Rtl.Exception.h"
#include <QMetaType>
#include <QFlags>
#include <QStringList>
#include <QString>
#include <QVariant>
#include <cstdint>
#include <vector>

// Failures of the data set itself (unknown field, wrong state, bad conversion of a field).
class EDatabaseError : public Exception { using Exception::Exception; };

enum class TFieldType {
    ftUnknown,
    ftInteger,   // 32-bit
    ftLargeint,  // 64-bit
    ftFloat,
    ftCurrency,  // fixed point, four decimals
    ftString,    // Size = maximum characters (0: unlimited)
    ftDate,
    ftTime,
    ftDateTime,
    ftBoolean,
    ftMemo,
    ftBlob,
    // Exact decimal: a 64-bit count of 10^-Size units (Size = scale, 0..18), for NUMERIC/DECIMAL
    // columns that Currency cannot hold exactly.
    ftFMTBcd,
};
QString FieldTypeName(TFieldType t);  // "Integer", "String", ... for messages

enum class TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert };
enum class TUpdateStatus { usUnmodified, usModified, usInserted, usDeleted };

enum class TProviderFlag { pfInUpdate = 1, pfInWhere = 2, pfInKey = 4, pfHidden = 8 };
Q_DECLARE_FLAGS(TProviderFlags, TProviderFlag)
Q_DECLARE_OPERATORS_FOR_FLAGS(TProviderFlags)

enum class TLocateOption { loCaseInsensitive = 1, loPartialKey = 2 };
Q_DECLARE_FLAGS(TLocateOptions, TLocateOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TLocateOptions)

enum class TIndexOption { ixPrimary = 1, ixUnique = 2, ixDescending = 4, ixCaseInsensitive = 8 };
Q_DECLARE_FLAGS(TIndexOptions, TIndexOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TIndexOptions)

// How UPDATE and DELETE find their row: by the key fields, by every pfInWhere field, or by the key
// fields plus the changed ones.
enum class TUpdateMode { upWhereAll, upWhereChanged, upWhereKeyOnly };

struct TFieldDef {
    QString Name;
    TFieldType DataType = TFieldType::ftString;
    int Size = 0;
    int Precision = 0;  // digits of an ftFMTBcd column, 0 when unknown
    bool Required = false;
    bool ReadOnly = false;
    QString Origin;    // base column name, for generated updates (empty: Name)
    QString Relation;  // base table the column comes from (empty: unknown)
    // Part in generated updates; expression columns of a query get none.
    int ProviderFlags = 3;  // pfInUpdate | pfInWhere
};

struct TIndexDef {
    QString Name;
    QString Fields;      // "A;B"
    TIndexOptions Options;
    QString DescFields;  // fields sorted descending when the whole index is not
    QString CaseInsFields;
};

// An exact decimal as a QVariant carries it: Value * 10^-Scale. Converts to double and, in the
// fixed Brazilian format, to QString.
struct TBcd {
    int64_t Value = 0;
    int Scale = 0;
    bool operator==(const TBcd &o) const { return Value == o.Value && Scale == o.Scale; }
};
Q_DECLARE_METATYPE(TBcd)

// One generated statement of ApplyUpdates. Parameters are named in the text as :NAME.
struct TSqlParam {
    QString Name;
    TFieldType DataType = TFieldType::ftUnknown;
    // Invalid for NULL; kinds as TField::AsVariant gives them, except that a currency value is the
    // exact Currency (value<Currency>()) and an exact decimal a TBcd, which both still convert
    // with toDouble().
    QVariant Value;
};

enum class TUpdateKind { ukInsert, ukModify, ukDelete };

struct TUpdateCommand {
    TUpdateKind Kind = TUpdateKind::ukInsert;
    QString SQL;
    std::vector<TSqlParam> Params;
    // An insert whose auto-increment field the database fills: the SQL ends in RETURNING and the
    // value goes back into this field.
    QString ReturningField;
};

// Where ApplyUpdates runs its statements: a database connection, or anything that can run SQL.
class IUpdateExecutor {
public:
    virtual ~IUpdateExecutor() = default;
    virtual bool InTransaction() = 0;
    virtual void StartTransaction() = 0;
    virtual void Commit() = 0;
    virtual void Rollback() = 0;
    virtual int64_t Execute(const TUpdateCommand &command) = 0;  // rows affected
    // Runs a command with RETURNING and hands back the returned value (invalid when none).
    virtual int64_t ExecuteReturning(const TUpdateCommand &command, QVariant &returned)
    {
        returned = QVariant();
        return Execute(command);
    }
    virtual int64_t NextSequenceValue(const QString &sequence) = 0;
    // The primary-key columns of a table, asked for when no field is flagged as key.
    virtual QStringList PrimaryKey(const QString &table) { (void)table; return {}; }
};

