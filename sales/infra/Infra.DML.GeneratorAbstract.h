#pragma once
#include "Infra.DML.Contracts.h"
#include "Rtl.Exception.h"

// Raised where a paging rule is broken by the caller's SQL text.
class EDMLGeneratorException : public Exception { using Exception::Exception; };

class TDMLGeneratorAbstract : public IDMLGeneratorCommand {
public:
    // The field list of the first "ORDER BY" of S (found in any letter case), trailing ";" removed.
    // EDMLGeneratorException when the text has no "ORDER BY" with one space between the words.
    virtual QString OrderByFields(const QString &S);
    // The common check: EDMLGeneratorException for an empty or blank text.
    void GenerateSQLPaginating(int APage, int ARowsPerPage, QStringList &ASQL) override;
};
