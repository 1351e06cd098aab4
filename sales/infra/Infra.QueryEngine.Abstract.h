#pragma once
#include "Infra.DML.Contracts.h"
#include "Infra.QueryEngine.Contract.h"
#include <QStringList>

// The engine-independent half of a query engine: the buffered text, paging settings, time stamps
// and the SQL text for logs.
class TQueryEngineAbstract : public IQueryEngine {
public:
    // Takes the paging generator of the engine's driver (its exception when there is none).
    explicit TQueryEngineAbstract(TDbEngineAbstract *AConnection);

    QString SQLCommand() override;
    QString SQLCommandParameterized() override;
    IQueryEngine &Paginate(int APage, int ARowsPerPage) override;
    int TotalPages() override { return FTotalPages; }
    TDateTime ExecutionStartTime() override { return FExecutionStartTime; }
    TDateTime ExecutionEndTime() override { return FExecutionEndTime; }
    TDbEngineAbstract *DBEngine() override { return FDbEngine; }

    // A parameter value as SQLCommand writes it: texts and dates quoted with quotes doubled.
    static QString ParamText(const Fb::TFbParam &AParam);

protected:
    TDbEngineAbstract *FDbEngine;
    IDMLGeneratorCommandPtr FDMLGenerator;
    bool FPaginate = false;
    int FPage = 0;
    int FRowsPerPage = 0;
    int FTotalPages = 0;
    TDateTime FExecutionStartTime = 0;
    TDateTime FExecutionEndTime = 0;
    QStringList FComandoSQL;
};
