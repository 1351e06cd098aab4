/*
 * Callers gather text with Add, fill Params, then call Open for rows or Exec for a statement, and
 * read the outcome from DataSet, RowsAffected or TotalPages. Calls that return IQueryEngine & hand
 * back the same engine, so they chain. The engine holds its TDbEngineAbstract by raw pointer,
 * which must stay valid while statements run.
 */
#pragma once
// The fluent SQL command of the program: text line by line, named parameters (also as arrays of
// rows), Open into an in-memory data set with cached updates, Exec, paging, SQL for logs.
#include "Ds.DataSet.h"
#include "Fb.Params.h"
#include "Rtl.DateTime.h"
#include <QString>
#include <QVariantList>
#include <memory>

class TDbEngineAbstract;

class IQueryEngine {
public:
    virtual ~IQueryEngine() = default;
    // Closes the data set as well as clearing text and parameters; Clear alone leaves the data set
    // open.
    virtual IQueryEngine &Reset() = 0;
    virtual IQueryEngine &Clear() = 0;
    virtual IQueryEngine &Add(const QString &Str) = 0;
    virtual IQueryEngine &Open() = 0;
    virtual IQueryEngine &Exec(bool AReturn) = 0;
    virtual IQueryEngine &Close() = 0;
    virtual IQueryEngine &IndexFieldNames(const QString &Fields) = 0;
    virtual QString IndexFieldNames() = 0;
    virtual TDataSet &DataSet() = 0;
    virtual IQueryEngine &ProviderFlags(const QString &FieldName, TProviderFlags AProviderFlags) = 0;
    virtual bool ApplyUpdates() = 0;
    virtual bool Refresh() = 0;
    virtual bool UpdatesPending() = 0;
    virtual IQueryEngine &CancelUpdates() = 0;
    virtual bool FindKey(const QVariantList &KeyValues) = 0;
    virtual void FindNearest(const QVariantList &AKeyValues) = 0;
    // While the list is empty, names come from the text added so far, so Add comes first.
    virtual Fb::TFbParams &Params() = 0;
    virtual QString SQLCommand() = 0;
    virtual QString SQLCommandParameterized() = 0;
    virtual int RowsAffected() = 0;
    // Uses up one generator value and replaces the buffered text with its own query.
    virtual int RetornaAutoIncremento(const QString &ASequenceName) = 0;
    virtual int RetornaAutoIncremento(const QString &ASequenceName, const QString &ATableDest, const QString &AFieldDest) = 0;
    virtual IQueryEngine &Paginate(int APage, int ARowsPerPage) = 0;
    virtual int TotalPages() = 0;
    virtual IQueryEngine &SetAutoIncField(const QString &AFieldName) = 0;
    virtual IQueryEngine &SetAutoIncGeneratorName(const QString &AGeneratorName) = 0;
    virtual TDbEngineAbstract *DBEngine() = 0;
    virtual TDateTime ExecutionStartTime() = 0;
    virtual TDateTime ExecutionEndTime() = 0;
};
using IQueryEnginePtr = std::shared_ptr<IQueryEngine>;
