/*
 * Turns one changed row of a data set into a parameterised INSERT, UPDATE or DELETE, and writes
 * generated key values back into the row. Build reads the row through ValueOf, which points the
 * data set's FDisplayRow at a temporary row for the length of a read, so even these const methods
 * touch state shared with the data set. FillAutoInc has to run before Build for a sequence value
 * to reach the INSERT. StoreReturned belongs after execution and takes the field that Build named
 * in ReturningField.
 */
#include "Ds.UpdateSql.h"
#include "Ds.Convert.h"
#include "Ds.DataSet.h"
#include "Ds.Record.h"
#include <QRegularExpression>

namespace {
// Stricter than the pattern in the constructor: the first character must be an ASCII letter, so a
// column _ID is quoted in the SQL although it serves unchanged as a parameter name.
bool PlainIdentifier(const QString &name)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]*$"));
    return plain.match(name).hasMatch();
}
}  // namespace

TUpdateSqlBuilder::TUpdateSqlBuilder(const TDataSet &ds) : FDataSet(ds)
{
    // Parameter names: the field's name when it is a plain identifier, else F<position>; a name
    // another field already has gets the position appended, so no two parameters share a name.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_$]*$"));
    const int n = ds.FieldCount();
    QStringList taken;
    // All usable field names are collected before any name is made up, so a generated F3 also
    // avoids a field called F3 that comes later in the list.
    for (int i = 0; i < n; ++i)
        if (plain.match(ds.Fields(i).FieldName()).hasMatch())
            taken << ds.Fields(i).FieldName().toUpper();
    // Indexed by field position and filled only here, so the field list must stay as it is while
    // the builder is in use.
    FParamNames.resize(n);
    for (int i = 0; i < n; ++i) {
        const QString name = ds.Fields(i).FieldName();
        if (plain.match(name).hasMatch()) {
            FParamNames[i] = name;
            continue;
        }
        // Example: the third field is "Net Total" and another field is named f3. F3 is taken when
        // compared in upper case, so the parameter becomes F3_3.
        QString p = QStringLiteral("F%1").arg(i + 1);
        while (taken.contains(p.toUpper()))
            p += QStringLiteral("_%1").arg(i + 1);
        taken << p.toUpper();
        FParamNames[i] = p;
    }
}

// An explicit update table wins; otherwise the first field with a Relation decides. For a join
// this choice also settles, through Eligible, which fields are written at all.
QString TUpdateSqlBuilder::TableName() const
{
    if (!FDataSet.FUpdateTableName.trimmed().isEmpty())
        return FDataSet.FUpdateTableName.trimmed();
    for (int i = 0; i < FDataSet.FieldCount(); ++i)
        if (!FDataSet.Fields(i).Relation().isEmpty())
            return FDataSet.Fields(i).Relation();
    throw EDatabaseError(QStringLiteral("Unable to resolve record. Table name not found."));
}

QString TUpdateSqlBuilder::Quote(const QString &name) const
{
    // A name that is not a plain identifier is quoted whatever the setting: pasted raw it would
    // become part of the statement.
    if (!FDataSet.FQuoteIdentifiers && PlainIdentifier(name))
        return name;
    QString q = name;
    // An embedded quote is doubled so that it cannot end the identifier early: A"B becomes "A""B".
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

QString TUpdateSqlBuilder::ColumnName(int field) const
{
    const TField &f = FDataSet.Fields(field);
    return Quote(f.Origin().isEmpty() ? f.FieldName() : f.Origin());
}

// The prefix keeps the new and the old value of one field apart, since an UPDATE may need both:
// SET QTY = :NEW_QTY WHERE QTY = :OLD_QTY.
QString TUpdateSqlBuilder::ParamName(const char *prefix, int field) const
{
    return QString::fromLatin1(prefix) + FParamNames[field];
}

// A field with no known Relation counts as part of the update table; only a field known to come
// from another table is left out.
bool TUpdateSqlBuilder::Eligible(int field) const
{
    const TField &f = FDataSet.Fields(field);
    return f.Relation().isEmpty() || f.Relation().compare(TableName(), Qt::CaseInsensitive) == 0;
}

QVariant TUpdateSqlBuilder::ValueOf(const TDataRow &row, int field, bool old) const
{
    TDataRow tmp;
    // A row without an Old buffer answers with its current data, so asking for the old values of a
    // row deleted without prior edits still works.
    tmp.Data = old && row.Old.IsValid() ? row.Old : row.Data;
    const TDataRow *saved = FDataSet.FDisplayRow;
    FDataSet.FDisplayRow = &tmp;
    const TField &f = FDataSet.Fields(field);
    // Currency goes out exact rather than through a double; readers that ask the QVariant for a
    // double still get one.
    static const bool converter = QMetaType::registerConverter<Currency, double>(&Currency::ToDouble);
    (void)converter;
    QVariant v = f.DataType() == TFieldType::ftCurrency && !f.IsNull() ? QVariant::fromValue(f.AsCurrency()) : f.AsVariant();
    FDataSet.FDisplayRow = saved;
    return v;
}

void TUpdateSqlBuilder::StoreReturned(TDataRow &row, const QString &field, const QVariant &v) const
{
    const TField *f = FDataSet.FindField(field);
    // An unknown field or a missing value leaves the row as it was.
    if (!f || !v.isValid() || v.isNull())
        return;
    const auto &l = FDataSet.FStore->Layout;
    switch (f->DataType()) {
    case TFieldType::ftFloat: row.Data.SetDouble(f->Index(), v.toDouble(), l); break;
    case TFieldType::ftCurrency: row.Data.SetInt(f->Index(), Currency::FromScaled(v.toLongLong(), 0).Raw(), l); break;
    // Exact decimals are stored as a count of 10^-Size units, so a returned 15 in a field of Size
    // 2 is stored as 1500.
    case TFieldType::ftFMTBcd: row.Data.SetInt(f->Index(), Ds::VariantToScaled(v, f->Size(), f->FieldName()), l); break;
    case TFieldType::ftString:
    case TFieldType::ftMemo: row.Data.SetString(f->Index(), v.toString(), l); break;
    case TFieldType::ftInteger:
    case TFieldType::ftLargeint: row.Data.SetInt(f->Index(), v.toLongLong(), l); break;
    default: break;
    }
}

void TUpdateSqlBuilder::FillAutoInc(TDataRow &row, IUpdateExecutor &executor) const
{
    if (FDataSet.FAutoIncField.isEmpty() || FDataSet.FGeneratorName.isEmpty())
        return;
    const TField &f = FDataSet.FieldByName(FDataSet.FAutoIncField);
    const QVariant cur = ValueOf(row, f.Index(), false);
    // A value that converts to an integer above 0 is kept and uses up no sequence number; NULL, 0
    // or a negative value such as -1 is replaced.
    if (cur.isValid() && cur.toLongLong() > 0)
        return;
    const int64_t v = executor.NextSequenceValue(FDataSet.FGeneratorName);
    const auto &l = FDataSet.FStore->Layout;
    switch (f.DataType()) {
    case TFieldType::ftFloat: row.Data.SetDouble(f.Index(), static_cast<double>(v), l); break;
    case TFieldType::ftCurrency: row.Data.SetInt(f.Index(), Currency::FromScaled(v, 0).Raw(), l); break;
    case TFieldType::ftFMTBcd: row.Data.SetInt(f.Index(), Ds::VariantToScaled(QVariant(static_cast<qlonglong>(v)), f.Size(), f.FieldName()), l); break;
    case TFieldType::ftString: row.Data.SetString(f.Index(), QString::number(v), l); break;
    default: row.Data.SetInt(f.Index(), v, l); break;
    }
}

// Gives no command for an unmodified row or for an edit that leaves nothing to write. Throws when
// no table name or no usable WHERE condition can be found.
std::optional<TUpdateCommand> TUpdateSqlBuilder::Build(const TDataRow &row) const
{
    const QString table = Quote(TableName());
    const int n = FDataSet.FieldCount();
    const int autoInc = FDataSet.FAutoIncField.isEmpty() ? -1 : FDataSet.FieldByName(FDataSet.FAutoIncField).Index();
    TUpdateCommand cmd;
    auto addParam = [&](const QString &name, int field, const QVariant &v) {
        cmd.Params.push_back({name, FDataSet.Fields(field).DataType(), v});
    };
    auto isLob = [&](int i) {
        const auto t = FDataSet.Fields(i).DataType();
        return t == TFieldType::ftMemo || t == TFieldType::ftBlob;
    };
    // Stays all false for a deleted row, so upWhereChanged then narrows the DELETE by key fields
    // alone.
    std::vector<bool> changed(n, false);
    if (row.Status == TUpdateStatus::usModified)
        for (int i = 0; i < n; ++i)
            changed[i] = ValueOf(row, i, true) != ValueOf(row, i, false);

    if (row.Status == TUpdateStatus::usInserted) {
        cmd.Kind = TUpdateKind::ukInsert;
        QStringList cols, vals;
        for (int i = 0; i < n; ++i) {
            const TField &f = FDataSet.Fields(i);
            if (!Eligible(i) || !f.ProviderFlags().testFlag(TProviderFlag::pfInUpdate))
                continue;
            const QVariant v = ValueOf(row, i, false);
            if (!v.isValid())
                continue;  // the column's default applies
            cols << ColumnName(i);
            vals << QLatin1Char(':') + ParamName("NEW_", i);
            addParam(ParamName("NEW_", i), i, v);
        }
        // Reached when every field was NULL or not updatable; an empty column list would not be
        // valid SQL.
        if (cols.isEmpty())
            cmd.SQL = QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(table);
        else
            cmd.SQL = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, cols.join(QStringLiteral(", ")), vals.join(QStringLiteral(", ")));
        // Without a generator the database gives the auto-increment value (identity or trigger).
        if (autoInc >= 0 && FDataSet.FGeneratorName.isEmpty() && !ValueOf(row, autoInc, false).isValid()) {
            cmd.SQL += QStringLiteral(" RETURNING ") + ColumnName(autoInc);
            // Holds the field name rather than the column name, because StoreReturned looks it up
            // among the data set's fields.
            cmd.ReturningField = FDataSet.Fields(autoInc).FieldName();
        }
        return cmd;
    }

    QStringList where;
    auto addWhere = [&](int i) {
        const QVariant old = ValueOf(row, i, true);
        // In SQL a comparison with NULL is never true, so "= :OLD_X" would miss the row; IS NULL
        // finds it and needs no parameter.
        if (!old.isValid()) {
            where << ColumnName(i) + QStringLiteral(" IS NULL");
        } else {
            where << ColumnName(i) + QStringLiteral(" = :") + ParamName("OLD_", i);
            addParam(ParamName("OLD_", i), i, old);
        }
    };
    auto buildWhere = [&]() {
        for (int i = 0; i < n; ++i) {
            if (!Eligible(i))
                continue;
            const auto flags = FDataSet.Fields(i).ProviderFlags();
            bool use = false;
            switch (FDataSet.FUpdateMode) {
            case TUpdateMode::upWhereKeyOnly: use = flags.testFlag(TProviderFlag::pfInKey); break;
            // Memo and blob fields are kept out of the comparison here and among the changed
            // fields below; a field flagged pfInKey is used whatever its type.
            case TUpdateMode::upWhereAll: use = flags.testFlag(TProviderFlag::pfInWhere) && !isLob(i); break;
            case TUpdateMode::upWhereChanged:
                use = flags.testFlag(TProviderFlag::pfInKey) || (changed[i] && flags.testFlag(TProviderFlag::pfInWhere) && !isLob(i));
                break;
            }
            if (use)
                addWhere(i);
        }
        // Without this check, the statement would have no condition to limit it to one record.
        if (where.isEmpty())
            throw EDatabaseError(QStringLiteral("Unable to find record. No key specified."));
        return where.join(QStringLiteral(" AND "));
    };

    if (row.Status == TUpdateStatus::usModified) {
        cmd.Kind = TUpdateKind::ukModify;
        QStringList sets;
        for (int i = 0; i < n; ++i) {
            if (!Eligible(i) || !changed[i] || !FDataSet.Fields(i).ProviderFlags().testFlag(TProviderFlag::pfInUpdate))
                continue;
            sets << ColumnName(i) + QStringLiteral(" = :") + ParamName("NEW_", i);
            addParam(ParamName("NEW_", i), i, ValueOf(row, i, false));
        }
        // Tested before buildWhere, so an edit with nothing to write ends quietly even when the
        // data set has no key.
        if (sets.isEmpty())
            return std::nullopt;
        // Built after the SET list so that Params follows the order of the text: first the NEW_
        // values, then the OLD_ ones.
        const QString w = buildWhere();
        cmd.SQL = QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(table, sets.join(QStringLiteral(", ")), w);
        return cmd;
    }
    if (row.Status == TUpdateStatus::usDeleted) {
        cmd.Kind = TUpdateKind::ukDelete;
        // Matches on old values, so a row whose key was edited from 5 to 6 before deletion is
        // still looked up as 5.
        const QString w = buildWhere();
        cmd.SQL = QStringLiteral("DELETE FROM %1 WHERE %2").arg(table, w);
        return cmd;
    }
    return std::nullopt;
}
