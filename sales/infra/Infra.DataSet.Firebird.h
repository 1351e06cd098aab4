#pragma once
// Between the Firebird layer and the in-memory data set: loading query rows, and running the
// statements of ApplyUpdates on a connection.
#include "Ds.DataSet.h"
#include "Fb.Connection.h"

namespace Infra {

// Field definitions for the columns (a repeated name gets "_1", "_2", ... as the original layer did).
std::vector<TFieldDef> FieldDefsOf(const Fb::TFbResult &result);
// Closes the data set and opens it with the result's columns and rows; the update table is the
// relation of the first column that has one.
void LoadDataSet(TDataSet &ds, const Fb::TFbResult &result);
// A data set parameter value as a Firebird value.
Fb::TFbValue ValueOf(TFieldType type, const QVariant &v);

class TFbUpdateExecutor : public IUpdateExecutor {
public:
    explicit TFbUpdateExecutor(Fb::TFbConnection &conn) : FConn(conn) {}
    bool InTransaction() override { return FConn.InTransaction(); }
    void StartTransaction() override { FConn.StartTransaction(); }
    void Commit() override { FConn.Commit(); }
    void Rollback() override { FConn.Rollback(); }
    int64_t Execute(const TUpdateCommand &command) override;
    int64_t NextSequenceValue(const QString &sequence) override;

private:
    Fb::TFbConnection &FConn;
};

// The primary-key columns of a table, in key order (empty when it has none).
QStringList PrimaryKeyFields(Fb::TFbConnection &conn, const QString &table);

}  // namespace Infra
