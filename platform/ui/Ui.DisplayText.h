#pragma once
// Texts as the message boxes show them.
#include <QString>

namespace Ui {

// The text with every line end as Qt breaks lines: a carriage return alone ends a line in the
// messages of both programs, where Qt's labels would show a blank instead.
QString DisplayLines(const QString &text);

}  // namespace Ui
