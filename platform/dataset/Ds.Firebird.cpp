/*
 * Moves data between Firebird and the data set in both directions. On the way in, column metadata
 * is turned into field definitions, with a catalog query for precision where a connection is at
 * hand, and rows are then written by those definitions. On the way out, an update command's values
 * are converted by field type into parameters and executed on the connection. The field type
 * chosen on loading therefore also decides how a value is sent back, so the type switches here
 * have to be kept in step.
 */
#include "Ds.Firebird.h"
#include "Ds.Convert.h"
#include "Fb.Error.h"
#include <QRegularExpression>

namespace {
// Firebird SQL types (without the nullable bit).
constexpr int SqlVarying = 448, SqlText = 452, SqlDouble = 480, SqlFloat = 482, SqlLong = 496, SqlShort = 500,
              SqlTimestamp = 510, SqlBlob = 520, SqlTime = 560, SqlDate = 570, SqlInt64 = 580, SqlBoolean = 32764;

// Plain names stay unquoted, so Firebird folds them to capitals as it does in ordinary SQL. Others
// keep their exact spelling in quotes, with inner quotes doubled: a"b becomes "a""b".
QString QuoteIfNeeded(const QString &name)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]*$"));
    if (plain.match(name).hasMatch())
        return name;
    QString q = name;
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}
}  // namespace

bool TDataSetFb::FitsCurrency(const Fb::TFbColumn &c, int precision)
{
    // Firebird gives decimals as a negative scale: -2 means two decimals.
    const int scale = -c.Scale;
    if (scale > 4)
        return false;
    if (c.SqlType != SqlInt64 || scale == 4)
        return true;  // 9 digits at most, or the very count of ten-thousandths Currency keeps
    // Currency is a 64-bit count of ten-thousandths and ends near 922 trillion, so 14 whole digits
    // fit but not every 15-digit number. NUMERIC(15,2) has 13 and fits; NUMERIC(18,2) has 16 and
    // does not. An unknown precision counts as not fitting.
    return precision > 0 && precision - scale <= 14;
}

TFieldType TDataSetFb::FieldTypeOf(const Fb::TFbColumn &c, int precision)
{
    using K = Fb::TFbValueKind;
    // The value kind decides first. A column of kind Null tells nothing about its type, so it
    // falls through to the SQL type below.
    switch (c.Kind) {
    case K::Integer:
    case K::Currency:
        // Scaled numbers must be caught before the whole-number types, or their decimals would be
        // lost.
        if (c.Scale < 0)
            return FitsCurrency(c, precision) ? TFieldType::ftCurrency : TFieldType::ftFMTBcd;
        if (c.Kind == K::Currency)
            return TFieldType::ftCurrency;
        return c.SqlType == SqlInt64 ? TFieldType::ftLargeint : TFieldType::ftInteger;
    case K::Double: return TFieldType::ftFloat;
    case K::String: return c.SqlType == SqlBlob ? TFieldType::ftMemo : TFieldType::ftString;
    case K::Bytes: return TFieldType::ftBlob;
    case K::Date: return TFieldType::ftDate;
    case K::Time: return TFieldType::ftTime;
    case K::Timestamp: return TFieldType::ftDateTime;
    case K::Boolean: return TFieldType::ftBoolean;
    case K::Null: break;
    }
    switch (c.SqlType) {
    case SqlShort:
    case SqlLong: return TFieldType::ftInteger;
    case SqlInt64: return TFieldType::ftLargeint;
    case SqlFloat:
    case SqlDouble: return TFieldType::ftFloat;
    case SqlTimestamp: return TFieldType::ftDateTime;
    case SqlDate: return TFieldType::ftDate;
    case SqlTime: return TFieldType::ftTime;
    case SqlBoolean: return TFieldType::ftBoolean;
    // Subtype 1 is Firebird's text blob; other subtypes are kept as raw bytes.
    case SqlBlob: return c.SubType == 1 ? TFieldType::ftMemo : TFieldType::ftBlob;
    case SqlText:
    case SqlVarying:
    default: return TFieldType::ftString;
    }
}

namespace {
// The declared precision of scaled BIGINT columns of base tables, which the column's metadata does
// not carry; 0 where unknown (expressions, or no connection to ask).
std::vector<int> PrecisionsOf(const std::vector<Fb::TFbColumn> &columns, Fb::TFbConnection *conn)
{
    // Has one entry per column in the same order, so the caller can index it by column number.
    std::vector<int> out(columns.size(), 0);
    if (!conn)
        return out;
    // One catalog select for every column that needs it.
    QStringList terms;
    Fb::TFbParams p;
    for (size_t i = 0; i < columns.size(); ++i) {
        const Fb::TFbColumn &c = columns[i];
        // Only BIGINT columns with one to three decimals depend on the precision; FitsCurrency
        // settles all others without it. Columns without a base table and field name cannot be
        // looked up.
        if (c.SqlType != SqlInt64 || c.Scale >= 0 || c.Scale < -3 || c.Relation.isEmpty() || c.Field.isEmpty())
            continue;
        // Numbers the terms, not the columns, so parameter names run without gaps: the first
        // column that needs a lookup gets R0 and F0.
        const int n = static_cast<int>(terms.size());
        terms << QStringLiteral("(RF.RDB$RELATION_NAME = :R%1 AND RF.RDB$FIELD_NAME = :F%1)").arg(n);
        p.Add(QStringLiteral("R%1").arg(n)).SetAsString(c.Relation);
        p.Add(QStringLiteral("F%1").arg(n)).SetAsString(c.Field);
    }
    if (terms.isEmpty())
        return out;
    // Catalog names are padded with blanks, so they are trimmed to compare equal to the column's
    // names below.
    const Fb::TFbResult r = conn->OpenQuery(QStringLiteral(
        "SELECT TRIM(RF.RDB$RELATION_NAME), TRIM(RF.RDB$FIELD_NAME), F.RDB$FIELD_PRECISION FROM RDB$RELATION_FIELDS RF "
        "JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE WHERE ") + terms.join(QStringLiteral(" OR ")), p);
    for (const auto &row : r.Rows) {
        if (row.size() < 3 || row[2].IsNull())
            continue;
        const QString rel = row[0].AsString(), field = row[1].AsString();
        // Does not stop at the first match: a query may show the same table column more than once,
        // as in a self-join, and each occurrence needs the precision.
        for (size_t i = 0; i < columns.size(); ++i)
            if (columns[i].Relation == rel && columns[i].Field == field)
                out[i] = static_cast<int>(row[2].AsInt64());
    }
    return out;
}

// Without a connection all precisions are 0, so the same BIGINT column may become an FMTBcd
// through Load and a Currency through Open.
std::vector<TFieldDef> FieldDefsOf(const std::vector<Fb::TFbColumn> &columns, Fb::TFbConnection *conn = nullptr)
{
    std::vector<TFieldDef> defs;
    const std::vector<int> precisions = PrecisionsOf(columns, conn);
    for (size_t ci = 0; ci < columns.size(); ++ci) {
        const Fb::TFbColumn &c = columns[ci];
        TFieldDef d;
        d.Name = c.Name;
        d.DataType = TDataSetFb::FieldTypeOf(c, precisions[ci]);
        // Size means the length for strings and the number of decimals for FMTBcd; other types
        // leave it at 0.
        d.Size = d.DataType == TFieldType::ftString ? c.Length : (d.DataType == TFieldType::ftFMTBcd ? -c.Scale : 0);
        if (d.DataType == TFieldType::ftFMTBcd)
            d.Precision = precisions[ci] > 0 ? precisions[ci] : (c.SqlType == SqlInt64 ? 18 : 9);
        // Origin keeps the real column name, so it stays right when Name gets a suffix below.
        d.Origin = c.Field;
        d.Relation = c.Relation;
        if (c.Field.isEmpty() || c.Relation.isEmpty())
            d.ProviderFlags = 0;
        // Two columns of one name (a join) keep the first name; the second gets a suffix.
        for (int n = 1;; ++n) {
            // Names are compared without regard to case, and the suffix is always added to the
            // original name: three columns ID become ID, ID_1 and ID_2.
            bool clash = false;
            for (const auto &o : defs)
                clash = clash || o.Name.compare(d.Name, Qt::CaseInsensitive) == 0;
            if (!clash)
                break;
            d.Name = c.Name + QStringLiteral("_%1").arg(n);
        }
        defs.push_back(d);
    }
    return defs;
}

// Values are matched to fields by position, so the row must hold at least as many values as there
// are definitions, in the same order.
void WriteRow(TRowWriter &w, const std::vector<TFieldDef> &defs, const Fb::TFbRow &row)
{
    const int n = static_cast<int>(defs.size());
    for (int i = 0; i < n; ++i) {
        const Fb::TFbValue &v = row[i];
        if (v.IsNull()) {
            w.SetNull(i);
            continue;
        }
        switch (defs[i].DataType) {
        case TFieldType::ftInteger:
        case TFieldType::ftLargeint: w.SetInt(i, v.AsInt64()); break;
        case TFieldType::ftFloat: w.SetDouble(i, v.AsDouble()); break;
        case TFieldType::ftCurrency: w.SetCurrency(i, v.AsCurrency()); break;
        case TFieldType::ftFMTBcd:
            // Integer and Currency values pass as unscaled digits with their scale, so nothing is
            // rounded; a Currency's raw count always has scale 4. Other kinds go through a double.
            if (v.Kind() == Fb::TFbValueKind::Integer)
                w.SetScaled(i, v.Unscaled(), v.Scale());
            else if (v.Kind() == Fb::TFbValueKind::Currency)
                w.SetScaled(i, v.AsCurrency().Raw(), 4);
            else
                w.SetDouble(i, v.AsDouble());
            break;
        case TFieldType::ftDate:
        case TFieldType::ftTime:
        case TFieldType::ftDateTime: w.SetDouble(i, v.AsDateTime()); break;
        case TFieldType::ftBoolean: w.SetBool(i, v.AsBoolean()); break;
        case TFieldType::ftBlob: w.SetBytes(i, v.AsBytes()); break;
        default: w.SetString(i, v.AsString()); break;
        }
    }
    // Completes the row; it comes after every field has been set, nulls included.
    w.Post();
}
}  // namespace

void TDataSetFb::Load(TDataSet &ds, Fb::TFbResult &&result)
{
    // The old rows were laid out by the old definitions, so the data set is closed before these
    // are replaced, and the new ones must be in place before LoadRows.
    ds.Close();
    const std::vector<TFieldDef> defs = FieldDefsOf(result.Columns);
    ds.FieldDefs() = defs;
    ds.LoadRows([&](TRowWriter &w) {
        for (auto &row : result.Rows) {
            WriteRow(w, defs, row);
            Fb::TFbRow().swap(row);  // release the copied row at once
        }
    });
    result.Rows.clear();
}

void TDataSetFb::Open(TDataSet &ds, Fb::TFbConnection &conn, const QString &sql, const Fb::TFbParams &params)
{
    try {
        // The first try is read-only. Fetch's cursor is a local, so it is already destroyed when
        // the handler runs and is not open beside the second one.
        Fetch(ds, conn, sql, params, false);
    } catch (const Fb::EFbError &e) {
        // It wrote after its first rows (a function that writes) in its read-only transaction:
        // what was loaded goes, and it runs again read-write.
        if (conn.InTransaction() || !Fb::IsReadOnlyViolation(e)) throw;
        Fetch(ds, conn, sql, params, true);
    }
}

void TDataSetFb::Fetch(TDataSet &ds, Fb::TFbConnection &conn, const QString &sql, const Fb::TFbParams &params, bool readWrite)
{
    // Row by row from the cursor: the whole result never sits in memory beside the data set.
    Fb::TFbCursor cursor(conn, sql, params, readWrite);
    // The cursor is opened first, so a statement that fails there leaves the current rows
    // untouched by this method. From here on the old content is gone.
    ds.Close();
    const std::vector<TFieldDef> defs = FieldDefsOf(cursor.Columns(), &conn);
    ds.FieldDefs() = defs;
    try {
        ds.LoadRows([&](TRowWriter &w) {
            Fb::TFbRow row;
            while (cursor.Next(row))
                WriteRow(w, defs, row);
        });
    } catch (...) {
        ds.Close();  // no half-loaded data set after a failed fetch
        throw;
    }
}

Fb::TFbValue TFbUpdateExecutor::ToFbValue(TFieldType type, const QVariant &v)
{
    // Null comes first, whatever the type, because the conversions below would turn it into 0,
    // false or an empty text.
    if (!v.isValid() || v.isNull())
        return {};
    switch (type) {
    case TFieldType::ftInteger:
    case TFieldType::ftLargeint: return Fb::TFbValue::FromInt(v.toLongLong());
    case TFieldType::ftFloat: return Fb::TFbValue::FromDouble(v.toDouble());
    case TFieldType::ftCurrency:
        // A Currency passes exactly; anything else is converted through a double.
        if (v.metaType() == QMetaType::fromType<Currency>())
            return Fb::TFbValue::FromCurrency(v.value<Currency>());
        return Fb::TFbValue::FromCurrency(Currency::FromDouble(v.toDouble()));
    case TFieldType::ftFMTBcd:
        if (v.metaType() == QMetaType::fromType<TBcd>()) {
            const TBcd b = v.value<TBcd>();
            return Fb::TFbValue::FromInt(b.Value, b.Scale);
        }
        if (v.metaType() == QMetaType::fromType<Currency>())
            return Fb::TFbValue::FromCurrency(v.value<Currency>());
        if (v.typeId() == QMetaType::QString) {
            __int128 digits;
            int decimals;
            int64_t x;
            // The scale stays the same in Rescale, so no digit changes; the call brings the
            // 128-bit digits into 64 bits. Digits 1250 with 2 decimals are sent as 1250 at scale
            // 2. If either step fails, the text itself is sent.
            if (Ds::ParseDecimal(v.toString(), QLatin1Char(','), true, digits, decimals) && decimals <= 18 &&
                Ds::Rescale(digits, decimals, decimals, x))
                return Fb::TFbValue::FromInt(x, decimals);
            return Fb::TFbValue::FromString(v.toString());  // the database says what is wrong with it
        }
        if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float)
            return Fb::TFbValue::FromDouble(v.toDouble());
        return Fb::TFbValue::FromInt(v.toLongLong());
    case TFieldType::ftDate: return Fb::TFbValue::FromDate(v.toDouble());
    case TFieldType::ftTime: return Fb::TFbValue::FromTime(v.toDouble());
    case TFieldType::ftDateTime: return Fb::TFbValue::FromTimestamp(v.toDouble());
    case TFieldType::ftBoolean: return Fb::TFbValue::FromBool(v.toBool());
    case TFieldType::ftBlob: return Fb::TFbValue::FromBytes(v.toByteArray());
    default: return Fb::TFbValue::FromString(v.toString());
    }
}

namespace {
// Must cover the same field types as ToFbValue. FMTBcd counts as Integer because its usual form is
// an unscaled integer with a scale.
Fb::TFbValueKind KindOf(TFieldType t)
{
    using K = Fb::TFbValueKind;
    switch (t) {
    case TFieldType::ftInteger:
    case TFieldType::ftLargeint: return K::Integer;
    case TFieldType::ftFloat: return K::Double;
    case TFieldType::ftCurrency: return K::Currency;
    case TFieldType::ftFMTBcd: return K::Integer;
    case TFieldType::ftDate: return K::Date;
    case TFieldType::ftTime: return K::Time;
    case TFieldType::ftDateTime: return K::Timestamp;
    case TFieldType::ftBoolean: return K::Boolean;
    case TFieldType::ftBlob: return K::Bytes;
    default: return K::String;
    }
}
}  // namespace

namespace {
Fb::TFbParams ParamsOf(const TUpdateCommand &command)
{
    Fb::TFbParams params;
    for (const auto &p : command.Params) {
        Fb::TFbParam &fp = params.Add(p.Name);
        fp.SetValue(TFbUpdateExecutor::ToFbValue(p.DataType, p.Value));
        // Set from the field type even though a value is already there, since a null value carries
        // no type of its own.
        fp.SetDataType(KindOf(p.DataType));
    }
    return params;
}
}  // namespace

int64_t TFbUpdateExecutor::Execute(const TUpdateCommand &command) { return FConn.Execute(command.SQL, ParamsOf(command)); }

// Hands back only the first column of the first row. Text stays text and everything else becomes a
// 64-bit integer; with no row or a null there, returned is left invalid.
int64_t TFbUpdateExecutor::ExecuteReturning(const TUpdateCommand &command, QVariant &returned)
{
    Fb::TFbResult rows;
    const int64_t n = FConn.Execute(command.SQL, ParamsOf(command), &rows);
    // Cleared first, so a value from an earlier call cannot pass for a new key.
    returned = QVariant();
    if (!rows.Rows.empty() && !rows.Rows[0].empty() && !rows.Rows[0][0].IsNull()) {
        const Fb::TFbValue &v = rows.Rows[0][0];
        if (v.Kind() == Fb::TFbValueKind::String)
            returned = v.AsString();
        else
            returned = QVariant(static_cast<qlonglong>(v.AsInt64()));
    }
    // Firebird reports no affected-row count for some RETURNING inserts: a returned row is one.
    return n == 0 && returned.isValid() ? 1 : n;
}

int64_t TFbUpdateExecutor::NextSequenceValue(const QString &sequence)
{
    // An identifier cannot be a parameter, so the name goes into the text. GEN_ID advances the
    // sequence by 1 outside transaction control: a rollback does not give the number back, and
    // gaps are normal.
    const Fb::TFbResult r = FConn.OpenQuery(QStringLiteral("SELECT GEN_ID(%1, 1) FROM RDB$DATABASE").arg(QuoteIfNeeded(sequence)));
    if (r.Rows.empty() || r.Rows[0].empty())
        throw EDatabaseError(QStringLiteral("Sequence '%1' gave no value").arg(sequence));
    return r.Rows[0][0].AsInt64();
}

QStringList TFbUpdateExecutor::PrimaryKey(const QString &table)
{
    Fb::TFbParams params;
    // Unquoted names are stored in capitals; quoted ones as written.
    const bool quoted = table.startsWith(QLatin1Char('"'));
    // The catalog is searched by the stored name: orders becomes ORDERS, while "My""T" loses its
    // outer quotes and becomes My"T.
    QString name = quoted ? table.mid(1, table.size() - 2).replace(QStringLiteral("\"\""), QStringLiteral("\"")) : table.toUpper();
    params.Add(QStringLiteral("TABELA")).SetAsString(name);
    const Fb::TFbResult r = FConn.OpenQuery(QStringLiteral(
        "SELECT TRIM(S.RDB$FIELD_NAME) FROM RDB$RELATION_CONSTRAINTS C "
        "JOIN RDB$INDEX_SEGMENTS S ON S.RDB$INDEX_NAME = C.RDB$INDEX_NAME "
        "WHERE C.RDB$RELATION_NAME = :TABELA AND C.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY' "
        "ORDER BY S.RDB$FIELD_POSITION"), params);
    // Keys come in the order of the index segments, which matters for a key of several columns. A
    // table without a primary key gives an empty list, not an error.
    QStringList keys;
    for (const auto &row : r.Rows)
        keys << row[0].AsString();
    return keys;
}
