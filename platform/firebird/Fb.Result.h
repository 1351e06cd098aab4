#pragma once
// The rows of a query, fetched whole: column metadata and typed cells (see Fb.Value.h).
// Cell kinds per column: integers of scale 0 are Integer; NUMERIC/DECIMAL with scale -1..-4 are
// Currency (a value beyond Currency's range comes exact as an Integer of that scale), with a
// smaller scale Integer with that scale; FLOAT/DOUBLE Double; CHAR/VARCHAR and
// text blobs String (CHAR trailing blanks cut); OCTETS text and other blobs Bytes; DATE, TIME,
// TIMESTAMP their own kinds; BOOLEAN Boolean. Any cell may be Null.
#include "Fb.Value.h"
#include <QString>
#include <vector>

namespace Fb {

struct TFbColumn {
    QString Name;      // the select's name for the column (alias when given): what callers look up
    QString Field;     // the underlying column name, empty for an expression
    QString Relation;  // the table or view, empty for an expression
    int SqlType = 0;   // Firebird SQL_* type, without the nullable bit
    int SubType = 0;   // blob sub-type (1 = text) or NUMERIC(1)/DECIMAL(2) marker
    int Length = 0;    // characters for text, bytes otherwise
    int Scale = 0;     // <= 0
    int CharSet = 0;   // Firebird character set id of text (1 = OCTETS)
    bool Nullable = true;
    TFbValueKind Kind = TFbValueKind::Null;  // the kind of every non-null cell of the column
};

using TFbRow = std::vector<TFbValue>;

struct TFbResult {
    std::vector<TFbColumn> Columns;
    std::vector<TFbRow> Rows;

    // Index of the column whose Name matches (case-insensitive), -1 when none.
    int IndexOf(const QString &name) const;
};

}  // namespace Fb
