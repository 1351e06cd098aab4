#pragma once
// A driver's DML generator: pages a SELECT that has an ORDER BY clause.
#include <QString>
#include <QStringList>
#include <memory>

class IDMLGeneratorCommand {
public:
    virtual ~IDMLGeneratorCommand() = default;
    // Rewrites ASQL (one entry per line) in place into the paged query.
    virtual void GenerateSQLPaginating(int APage, int ARowsPerPage, QStringList &ASQL) = 0;
    virtual QString GetColumnNameTotalPages() = 0;
};
using IDMLGeneratorCommandPtr = std::shared_ptr<IDMLGeneratorCommand>;
