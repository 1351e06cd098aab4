#pragma once
// Turns one changed row of a data set into its INSERT, UPDATE or DELETE for the base table,
// following the fields' provider flags and the data set's update mode.
#include "Ds.Types.h"
#include <QString>
#include <optional>
#include <vector>

class TDataSet;
struct TDataRow;

class TUpdateSqlBuilder {
public:
    explicit TUpdateSqlBuilder(const TDataSet &ds);
    // Nothing for a modified row whose values did not change.
    std::optional<TUpdateCommand> Build(const TDataRow &row) const;
    // Gives a new row its auto-increment value from the generator, when both are named and the
    // field is still empty.
    void FillAutoInc(TDataRow &row, IUpdateExecutor &executor) const;
    // Puts a value the database returned for a new row into its field.
    void StoreReturned(TDataRow &row, const QString &field, const QVariant &v) const;
    QString TableName() const;
    QString Quote(const QString &name) const;  // as the statements write it

private:
    QString ColumnName(int field) const;
    QString ParamName(const char *prefix, int field) const;
    bool Eligible(int field) const;
    QVariant ValueOf(const TDataRow &row, int field, bool old) const;

    const TDataSet &FDataSet;
    std::vector<QString> FParamNames;  // per field
};
