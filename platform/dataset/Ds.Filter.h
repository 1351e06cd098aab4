#pragma once
// The text filters the programs write, parsed into a predicate over the current record:
//   FIELD = value, FIELD <> value, <, <=, >, >=   (value: 'text' with '' for a quote, or a number)
//   FIELD LIKE 'pattern'  and  UPPER(FIELD) LIKE 'PATTERN'   (% any run, _ one character)
//   FIELD IS NULL, FIELD IS NOT NULL
// joined by AND. Anything else is refused with EDatabaseError naming the position.
#include <QString>
#include <functional>

class TDataSet;

class TFilterParser {
public:
    using TPredicate = std::function<bool(const TDataSet &)>;
    static TPredicate Parse(const QString &text, const TDataSet &ds);
    // SQL LIKE matching with % and _, letter case as given.
    static bool Like(QStringView value, QStringView pattern);
};
