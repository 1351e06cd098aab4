#pragma once
// Windows-1252 <-> QString. Characters that CP1252 cannot hold become '?'.
#include <QByteArray>
#include <QString>

namespace Rtl {
QString FromCp1252(const QByteArray &bytes);
QString FromCp1252(const char *data, qsizetype len);
QByteArray ToCp1252(const QString &text);
}  // namespace Rtl
