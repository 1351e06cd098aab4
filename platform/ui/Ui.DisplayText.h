#pragma once
// Texts as the message boxes show them.
#include <QString>

namespace Ui {

// The text with a carriage return alone turned into a line feed: it ends a line in the messages of
// both programs, where Qt's labels would show a blank instead (CR LF already breaks there).
QString DisplayLines(const QString &text);

}  // namespace Ui
