#pragma once
#include "Fb.Connection.h"
#include "Infra.QueryEngine.Abstract.h"

// The query engine over the Firebird layer and the in-memory data set.
class TQueryEngineFireDAC : public TQueryEngineAbstract {
public:
    explicit TQueryEngineFireDAC(TDbEngineAbstract *AConnection);
    ~TQueryEngineFireDAC() override;

    IQueryEngine &Reset() override;
    IQueryEngine &Clear() override;
    IQueryEngine &Add(const QString &Str) override;
    IQueryEngine &Open() override;
    IQueryEngine &Exec(bool AReturn) override;
    IQueryEngine &Close() override;
    IQueryEngine &IndexFieldNames(const QString &Fields) override;
    QString IndexFieldNames() override;
    TDataSet &DataSet() override { return *FQuery; }
    IQueryEngine &ProviderFlags(const QString &FieldName, TProviderFlags AProviderFlags) override;
    bool ApplyUpdates() override;
    bool Refresh() override;
    bool UpdatesPending() override;
    IQueryEngine &CancelUpdates() override;
    bool FindKey(const QVariantList &KeyValues) override;
    void FindNearest(const QVariantList &AKeyValues) override;
    Fb::TFbParams &Params() override;
    int RowsAffected() override { return FRowsAffected; }
    int RetornaAutoIncremento(const QString &ASequenceName) override;
    int RetornaAutoIncremento(const QString &ASequenceName, const QString &ATableDest, const QString &AFieldDest) override;
    IQueryEngine &SetAutoIncField(const QString &AFieldName) override;
    IQueryEngine &SetAutoIncGeneratorName(const QString &AGeneratorName) override;

    // The text the data set last ran (after paging) and the parameters it ran with.
    const QString &QuerySQL() const { return FQuerySQL; }

private:
    void PrepareQuery(const QString &sql, bool keepParams);
    void RunOpen();

    std::unique_ptr<TDataSet> FQuery;
    Fb::TFbParams FParams;
    bool FParamsParsed = false;
    QString FQuerySQL;          // the data set's SQL text
    Fb::TFbParams FQueryParams;  // the data set's own parameter list
    int FRowsAffected = 0;
    QString FAutoIncField;
    QString FGeneratorName;
};
