#pragma once
// The data set over the Firebird layer: loading query results and applying the change log through
// a connection, inside the connection's open transaction or one of its own.
#include "Ds.DataSet.h"
#include "Fb.Connection.h"

class TDataSetFb {
public:
    // Redefines the fields from the result's columns and loads its rows; the rows of the result
    // are released as they are copied. Columns of a base table keep their table and column name
    // for updates; expression columns take no part in them.
    static void Load(TDataSet &ds, Fb::TFbResult &&result);
    // Runs a select on the connection and loads its rows as they are fetched, one at a time.
    // A failing fetch leaves the data set closed.
    static void Open(TDataSet &ds, Fb::TFbConnection &conn, const QString &sql, const Fb::TFbParams &params = {});
    // The field kind a column becomes. A NUMERIC/DECIMAL becomes a Currency field when every value
    // its type can hold fits Currency exactly (scale <= 4 and at most 14 whole digits), an FMTBcd
    // otherwise; `precision` is the declared one, 0 when unknown (then a scaled BIGINT below four
    // decimals becomes an FMTBcd).
    static TFieldType FieldTypeOf(const Fb::TFbColumn &column, int precision = 0);
    static bool FitsCurrency(const Fb::TFbColumn &column, int precision);

private:
    static void Fetch(TDataSet &ds, Fb::TFbConnection &conn, const QString &sql, const Fb::TFbParams &params, bool readWrite);
};

// Runs the generated statements of ApplyUpdates on a connection.
class TFbUpdateExecutor : public IUpdateExecutor {
public:
    explicit TFbUpdateExecutor(Fb::TFbConnection &conn) : FConn(conn) {}
    bool InTransaction() override { return FConn.InTransaction(); }
    void StartTransaction() override { FConn.StartTransaction(); }
    void Commit() override { FConn.Commit(); }
    void Rollback() override { FConn.Rollback(); }
    int64_t Execute(const TUpdateCommand &command) override;
    int64_t ExecuteReturning(const TUpdateCommand &command, QVariant &returned) override;
    int64_t NextSequenceValue(const QString &sequence) override;
    QStringList PrimaryKey(const QString &table) override;

    static Fb::TFbValue ToFbValue(TFieldType type, const QVariant &v);

private:
    Fb::TFbConnection &FConn;
};
