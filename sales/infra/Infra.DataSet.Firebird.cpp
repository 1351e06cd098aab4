/*
 * Carries data both ways between Firebird results and the in-memory data set. On loading,
 * FieldDefsOf gives each column a unique name and a field type, and LoadDataSet uses that type to
 * pick the setter for each value. On saving, TFbUpdateExecutor turns the parameters of an update
 * command into Firebird values through ValueOf and runs it on the connection it refers to. The
 * type mapping in TypeOf and the two switches over field types must therefore stay in step.
 */
#include "Infra.DataSet.Firebird.h"

#include <QDate>
#include <QDateTime>
#include <QSet>
#include <QTime>

namespace Infra {

using namespace Fb;

namespace {

constexpr int kSqlShort = 500, kSqlLong = 496, kSqlInt64 = 580, kSqlBlob = 520;

TFieldType TypeOf(const TFbColumn &c)
{
    switch (c.Kind) {
    case TFbValueKind::Integer:
        // A negative scale means a decimal number kept as an integer: 1234 with scale -2 is 12.34.
        // An integer field would lose the decimals, so it becomes a float.
        if (c.Scale < 0) return TFieldType::ftFloat;
        return (c.SqlType == kSqlShort || c.SqlType == kSqlLong) ? TFieldType::ftInteger : TFieldType::ftLargeint;
    case TFbValueKind::Double: return TFieldType::ftFloat;
    case TFbValueKind::Currency: return TFieldType::ftCurrency;
    case TFbValueKind::String: return c.SqlType == kSqlBlob ? TFieldType::ftMemo : TFieldType::ftString;
    case TFbValueKind::Bytes: return TFieldType::ftBlob;
    case TFbValueKind::Date: return TFieldType::ftDate;
    case TFbValueKind::Time: return TFieldType::ftTime;
    case TFbValueKind::Timestamp: return TFieldType::ftDateTime;
    case TFbValueKind::Boolean: return TFieldType::ftBoolean;
    case TFbValueKind::Null: break;
    }
    // A column of kind Null says nothing about its values, so only the SQL type is left to decide.
    return c.SqlType == kSqlInt64 ? TFieldType::ftLargeint : TFieldType::ftString;
}

}  // namespace

std::vector<TFieldDef> FieldDefsOf(const TFbResult &result)
{
    std::vector<TFieldDef> defs;
    QSet<QString> used;
    for (const TFbColumn &c : result.Columns) {
        TFieldDef d;
        QString name = c.Name.isEmpty() ? c.Field : c.Name;
        // Names are compared without regard to case, and generated names count as used too: ID,
        // id, ID become ID, id_1, ID_2.
        if (used.contains(name.toUpper())) {
            int n = 1;
            while (used.contains(QStringLiteral("%1_%2").arg(name).arg(n).toUpper())) ++n;
            name = QStringLiteral("%1_%2").arg(name).arg(n);
        }
        used.insert(name.toUpper());
        d.Name = name;
        d.DataType = TypeOf(c);
        d.Size = d.DataType == TFieldType::ftString ? c.Length : 0;
        d.Required = !c.Nullable;
        // Name may be an alias or carry a suffix, so the underlying column is kept separately.
        d.Origin = c.Field;
        d.Relation = c.Relation;
        defs.push_back(d);
    }
    return defs;
}

void LoadDataSet(TDataSet &ds, const TFbResult &result)
{
    ds.Close();
    ds.FieldDefs() = FieldDefsOf(result);
    // Only one table can be the update target. In a join it is the first column with a relation
    // that decides, and without any the name stays empty.
    QString table;
    for (const TFbColumn &c : result.Columns)
        if (!c.Relation.isEmpty()) {
            table = c.Relation;
            break;
        }
    ds.SetUpdateTableName(table);
    const std::vector<TFieldDef> &defs = ds.FieldDefs();
    ds.LoadRows([&](TRowWriter &w) {
        for (const TFbRow &row : result.Rows) {
            for (size_t i = 0; i < row.size(); ++i) {
                const TFbValue &v = row[i];
                const int f = static_cast<int>(i);
                // Handled before the switch, so the typed conversions below see only real values.
                if (v.IsNull()) {
                    w.SetNull(f);
                    continue;
                }
                switch (defs[i].DataType) {
                case TFieldType::ftInteger:
                case TFieldType::ftLargeint: w.SetInt(f, v.AsInt64()); break;
                case TFieldType::ftCurrency: w.SetCurrency(f, v.AsCurrency()); break;
                case TFieldType::ftBoolean: w.SetBool(f, v.AsBoolean()); break;
                case TFieldType::ftBlob: w.SetBytes(f, v.AsBytes()); break;
                case TFieldType::ftString:
                case TFieldType::ftMemo: w.SetString(f, v.AsString()); break;
                // Floats, dates, times and timestamps all end here, since the data set takes date
                // and time values as doubles.
                default: w.SetDouble(f, v.AsDouble()); break;
                }
            }
            w.Post();
        }
    });
}

TFbValue ValueOf(TFieldType type, const QVariant &v)
{
    // A default-constructed value stands for NULL, whatever the field type.
    if (!v.isValid() || v.isNull()) return {};
    switch (type) {
    case TFieldType::ftInteger:
    case TFieldType::ftLargeint: return TFbValue::FromInt(v.toLongLong());
    case TFieldType::ftFloat: return TFbValue::FromDouble(v.toDouble());
    case TFieldType::ftCurrency: return TFbValue::FromCurrency(Currency::FromDouble(v.toDouble()));
    case TFieldType::ftBoolean: return TFbValue::FromBool(v.toBool());
    case TFieldType::ftBlob: return TFbValue::FromBytes(v.toByteArray());
    case TFieldType::ftDate:
    case TFieldType::ftTime:
    case TFieldType::ftDateTime: {
        // Accepts Qt date and time variants; anything else is read as a number already in
        // TDateTime form. The field type, not the variant's, then decides which Firebird value is
        // made.
        TDateTime dt = 0;
        if (v.typeId() == QMetaType::QDate) dt = Rtl::FromQDate(v.toDate());
        else if (v.typeId() == QMetaType::QDateTime) dt = Rtl::FromQDateTime(v.toDateTime());
        else if (v.typeId() == QMetaType::QTime) dt = Rtl::FromQTime(v.toTime());
        else dt = v.toDouble();
        if (type == TFieldType::ftDate) return TFbValue::FromDate(dt);
        if (type == TFieldType::ftTime) return TFbValue::FromTime(dt);
        return TFbValue::FromTimestamp(dt);
    }
    default: break;
    }
    // String and memo fields, among others, get here and go by the variant's own type: an int held
    // for a string field is sent as an integer.
    switch (v.typeId()) {
    case QMetaType::Bool: return TFbValue::FromBool(v.toBool());
    case QMetaType::Int:
    case QMetaType::LongLong: return TFbValue::FromInt(v.toLongLong());
    case QMetaType::Double: return TFbValue::FromDouble(v.toDouble());
    case QMetaType::QByteArray: return TFbValue::FromBytes(v.toByteArray());
    default: return TFbValue::FromString(v.toString());
    }
}

int64_t TFbUpdateExecutor::Execute(const TUpdateCommand &command)
{
    TFbParams params;
    // A parameter name that occurs again is skipped, so the first value given for it counts.
    for (const TSqlParam &p : command.Params)
        if (!params.FindParam(p.Name)) params.Add(p.Name).SetValue(ValueOf(p.DataType, p.Value));
    return FConn.Execute(command.SQL, params);
}

int64_t TFbUpdateExecutor::NextSequenceValue(const QString &sequence)
{
    // GEN_ID with step 1 advances the generator and returns the new value, and RDB$DATABASE has
    // exactly one row, so it advances once. A rollback does not take the number back. The name is
    // put into the text because an identifier cannot be a parameter.
    const TFbResult r = FConn.OpenQuery(QStringLiteral("SELECT GEN_ID(%1, 1) FROM RDB$DATABASE").arg(sequence));
    return r.Rows.at(0).at(0).AsInt64();
}

QStringList PrimaryKeyFields(TFbConnection &conn, const QString &table)
{
    TFbParams p;
    // Firebird stores unquoted names in upper case, so a name given in lower case is found as
    // well.
    p.Add(QStringLiteral("T")).SetAsString(table.toUpper());
    // System tables pad names with blanks, hence TRIM; sorting by field position gives the key
    // order of a composite key.
    const TFbResult r = conn.OpenQuery(
        QStringLiteral("SELECT TRIM(S.RDB$FIELD_NAME) FROM RDB$RELATION_CONSTRAINTS C "
                       "JOIN RDB$INDEX_SEGMENTS S ON S.RDB$INDEX_NAME = C.RDB$INDEX_NAME "
                       "WHERE C.RDB$RELATION_NAME = :T AND C.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY' "
                       "ORDER BY S.RDB$FIELD_POSITION"),
        p);
    QStringList out;
    for (const TFbRow &row : r.Rows) out << row.at(0).AsString();
    return out;
}

}  // namespace Infra
