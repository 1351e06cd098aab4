#pragma once
// The table data module F_DM (one query set per ERP table, named after it) and the SQL literal
// formatters for statements built as text. The formatters use the fixed Brazilian settings.
#include "uDmBase.h"
#include <QString>

// "1.234,56" -> "1234.56"; blank -> "NULL". Anything that is not a number raises EConvertError.
QString FormataNumeroSQL(const QString &texto);
// 0 -> "NULL"; otherwise the shortest general form with a point ("-1234.5", "1E20").
QString FormataFloatSQL(double valor);
// "16/03/2021" -> "'03/16/2021'"; unreadable text or the zero date -> "NULL".
QString FormataDataSQL(const QString &texto);
// "16/03/2021 15:51:16" -> "'03/16/2021 15:51:16'"; unreadable or zero -> "NULL".
QString FormataDataHoraSQL(const QString &texto);

class TF_DM : public TdmBase {
public:
    TF_DM();
    ~TF_DM() override;

    // A dbExpress-style data set for statements that run directly (no parameter check wanted).
    TSQLQuery &SQLDataSet() const { return Query(QStringLiteral("SQLDataSet")); }
    // The query sets besides the executor keys.
    static const QStringList &TabelasAvulsas();
    // Adds the query set of a table registered for the executors, unless there is one.
    void AdicionaTabela(const QString &tabela);
};

TF_DM *F_DM();
