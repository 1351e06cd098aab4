#include "Infra.QueryEngine.FireDAC.h"

#include "Fb.Connection.h"
#include "Fb.Error.h"
#include "Fb.SqlScanner.h"
#include "Infra.DBEngine.Abstract.h"
#include "Infra.DBEngine.Error.h"
#include "Ds.Firebird.h"

namespace {

Fb::TFbConnection &ConnectionOf(TDbEngineAbstract *engine)
{
    Fb::TFbConnection *c = engine->ConnectionComponent();
    if (!c) throw Exception(QStringLiteral("The engine has no connection"));
    return *c;
}

}  // namespace

TQueryEngineFireDAC::TQueryEngineFireDAC(TDbEngineAbstract *AConnection)
    : TQueryEngineAbstract(AConnection), FQuery(std::make_unique<TDataSet>())
{
}

TQueryEngineFireDAC::~TQueryEngineFireDAC() = default;

IQueryEngine &TQueryEngineFireDAC::Reset()
{
    Close();
    return Clear();
}

IQueryEngine &TQueryEngineFireDAC::Clear()
{
    FParams.Clear();
    FQuerySQL.clear();
    FComandoSQL.clear();
    return *this;
}

IQueryEngine &TQueryEngineFireDAC::Add(const QString &Str)
{
    FComandoSQL << Str;
    return *this;
}

Fb::TFbParams &TQueryEngineFireDAC::Params()
{
    const QString text = SQLCommandParameterized();
    if (FParams.IsEmpty() && text.contains(QLatin1Char(':')))
        for (const QString &name : Fb::ScanParamNames(text)) FParams.Add(name);
    return FParams;
}

IQueryEngine &TQueryEngineFireDAC::Close()
{
    FQuery->Close();
    return *this;
}

IQueryEngine &TQueryEngineFireDAC::IndexFieldNames(const QString &Fields)
{
    FQuery->SetIndexFieldNames(Fields);
    return *this;
}

QString TQueryEngineFireDAC::IndexFieldNames() { return FQuery->IndexFieldNames(); }

void TQueryEngineFireDAC::PrepareQuery(const QString &sql, bool keepParams)
{
    FQuery->Close();
    FQuery->SetIndexFieldNames(QString());
    FQuerySQL = sql;
    // Always the current list, also when empty: a marker nobody gave a value must fail, not run
    // with the value of the statement before. A data set keeps a copy for Refresh; a statement
    // runs on the caller's own list, which may hold a batch of thousands of rows.
    if (keepParams)
        FQueryParams = FParams;
    else
        FQueryParams.Clear();
}

void TQueryEngineFireDAC::RunOpen()
{
    Fb::TFbConnection &conn = ConnectionOf(FDbEngine);
    FQuery->Close();
    FQuery->SetAutoIncField(FAutoIncField);
    FQuery->SetGeneratorName(FGeneratorName);
    // Rows go into the data set as they are fetched: a large select is never held twice.
    TDataSetFb::Open(*FQuery, conn, FQuerySQL, FQueryParams);
}

IQueryEngine &TQueryEngineFireDAC::Open()
{
    FExecutionStartTime = Rtl::Now();
    QString sql = SQLCommandParameterized();
    const bool paged = FPaginate && FRowsPerPage > 0 && FPage > 0;
    if (paged) {
        // The rewritten text goes to the data set only: the buffered text stays the caller's, so a
        // second Open pages the original query again instead of wrapping the wrapped one.
        QStringList lines = FComandoSQL;
        FDMLGenerator->GenerateSQLPaginating(FPage, FRowsPerPage, lines);
        sql = lines.join(QStringLiteral("\r\n"));
    }
    PrepareQuery(sql, true);
    RunOpen();
    FExecutionEndTime = Rtl::Now();
    if (FPaginate) FTotalPages = FQuery->FieldByName(FDMLGenerator->GetColumnNameTotalPages()).AsInteger();
    return *this;
}

IQueryEngine &TQueryEngineFireDAC::Exec(bool AReturn)
{
    QString sql;
    FExecutionStartTime = Rtl::Now();
    try {
        PrepareQuery(SQLCommandParameterized(), false);
        sql = FQuerySQL;
        int affected = 0;
        if (AReturn) {
            // Every parameter row runs, and the data set gets what each returns, in row order.
            Fb::TFbConnection &conn = ConnectionOf(FDbEngine);
            Fb::TFbResult rows;
            affected = static_cast<int>(FParams.ArraySize() > 1 ? conn.ExecuteArray(FQuerySQL, FParams, &rows)
                                                                : conn.Execute(FQuerySQL, FParams, &rows));
            TDataSetFb::Load(*FQuery, std::move(rows));
        } else {
            // Prepared for this call only: a statement kept prepared would hold its tables against
            // DROP and ALTER, here and in other attachments, and preparing costs little beside a batch.
            affected = static_cast<int>(ConnectionOf(FDbEngine).ExecuteArray(FQuerySQL, FParams));
        }
        FExecutionEndTime = Rtl::Now();
        FRowsAffected = affected;
    } catch (const Fb::EFbError &e) {
        throw EDBEngineException::FromFbError(e);
    } catch (const Exception &e) {
        throw Exception(QStringLiteral("Erro ao executar Query: ") + sql + QStringLiteral("\r\nExcessão: ") + e.Message());
    } catch (const std::exception &e) {
        throw Exception(QStringLiteral("Erro ao executar Query: ") + sql + QStringLiteral("\r\nExcessão: ") +
                        QString::fromUtf8(e.what()));
    }
    return *this;
}

IQueryEngine &TQueryEngineFireDAC::ProviderFlags(const QString &FieldName, TProviderFlags AProviderFlags)
{
    FQuery->FieldByName(FieldName).SetProviderFlags(AProviderFlags);
    return *this;
}

bool TQueryEngineFireDAC::ApplyUpdates()
{
    // The data set finds its rows again by the table's primary key unless the caller marked key fields.
    TFbUpdateExecutor executor(ConnectionOf(FDbEngine));
    return FQuery->ApplyUpdates(executor, 0) == 0;
}

bool TQueryEngineFireDAC::Refresh()
{
    RunOpen();
    return true;
}

bool TQueryEngineFireDAC::UpdatesPending() { return FQuery->Active() && FQuery->UpdatesPending(); }

IQueryEngine &TQueryEngineFireDAC::CancelUpdates()
{
    if (FQuery->Active()) FQuery->CancelUpdates();
    return *this;
}

bool TQueryEngineFireDAC::FindKey(const QVariantList &KeyValues)
{
    if (!FQuery->Active()) return false;
    return FQuery->FindKey(KeyValues);
}

void TQueryEngineFireDAC::FindNearest(const QVariantList &AKeyValues) { FQuery->FindNearest(AKeyValues); }

int TQueryEngineFireDAC::RetornaAutoIncremento(const QString &ASequenceName)
{
    Reset();
    Add(QStringLiteral("SELECT GEN_ID(") + ASequenceName + QStringLiteral(",1) AS CONTROLE FROM RDB$DATABASE"));
    Open();
    return FQuery->FieldByName(QStringLiteral("CONTROLE")).AsInteger();
}

int TQueryEngineFireDAC::RetornaAutoIncremento(const QString &ASequenceName, const QString &ATableDest,
                                               const QString &AFieldDest)
{
    for (;;) {
        const int value = RetornaAutoIncremento(ASequenceName);
        Reset();
        Add(QStringLiteral("SELECT COUNT(*) AS QTDE"));
        Add(QStringLiteral("FROM ") + ATableDest);
        Add(QStringLiteral("WHERE ") + AFieldDest + QStringLiteral(" = :FIELDVALUE"));
        Params().ParamByName(QStringLiteral("FIELDVALUE")).SetAsInteger(value);
        Open();
        if (FQuery->FieldByName(QStringLiteral("QTDE")).AsInteger() <= 0) return value;
    }
}

IQueryEngine &TQueryEngineFireDAC::SetAutoIncField(const QString &AFieldName)
{
    if (FQuery->Active())
        throw Exception(QStringLiteral("SetAutoIncField - Operation not allowed with active dataset."));
    FAutoIncField = AFieldName;
    FQuery->SetAutoIncField(AFieldName);
    return *this;
}

IQueryEngine &TQueryEngineFireDAC::SetAutoIncGeneratorName(const QString &AGeneratorName)
{
    if (FQuery->Active())
        throw Exception(QStringLiteral("SetAutoIncGeneratorName - Operation not allowed with active dataset."));
    FGeneratorName = AGeneratorName;
    FQuery->SetGeneratorName(AGeneratorName);
    return *this;
}
