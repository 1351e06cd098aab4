#pragma once
// Firebird paging: the caller's query in a CTE, a page-count CTE, FIRST/SKIP over it, and the
// caller's order applied again outside (column names only: the outer query sees no table prefixes).
#include "Infra.DML.GeneratorAbstract.h"

class TDMLGeneratorFirebid : public TDMLGeneratorAbstract {
public:
    static IDMLGeneratorCommandPtr New() { return std::make_shared<TDMLGeneratorFirebid>(); }
    void GenerateSQLPaginating(int APage, int ARowsPerPage, QStringList &ASQL) override;
    QString GetColumnNameTotalPages() override { return QStringLiteral("TotalPages"); }

    // The 19-line template (CRLF between lines, none after the last).
    static QString Template();
    // ORDER BY fields with table prefixes dropped ("P.NOME DESC, C.CODIGO" -> "NOME DESC, CODIGO").
    static QString OuterOrderBy(const QString &fields);
    // Registers a generator for Firebird and one for FirebirdEmbedded.
    static void RegisterDefaults();
};
