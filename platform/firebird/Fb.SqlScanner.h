#pragma once
// Named parameters in SQL text. Quotes (' " `) hide their contents up to the same quote; "::" is an
// escaped colon; ":"name" or :'name' takes the name up to the matching quote; any other ":" takes
// the name up to a space, CR, LF, comma, semicolon, ")" or the end. A tab, "=" or "+" belong to the name.
#include <QString>
#include <QStringList>
#include <vector>

namespace Fb {

struct TFbScannedSql {
    QString Text;       // the text with every parameter replaced by "?" and "::" by ":"
    QStringList Names;  // one entry per occurrence, in order; a repeated name appears again
    std::vector<qsizetype> Markers;  // position of each "?" in Text, in order
};

// Parameter names in order of appearance, one per occurrence.
QStringList ScanParamNames(const QString &sql);
// The text ready for Firebird's positional markers.
TFbScannedSql ScanSql(const QString &sql);

}  // namespace Fb
