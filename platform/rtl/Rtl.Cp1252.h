#pragma once
// Windows-1252 <-> QString. Characters that CP1252 cannot hold become '?'.
#include <QByteArray>
#include <QString>

namespace Rtl {
QString FromCp1252(const QByteArray &bytes);
QString FromCp1252(const char *data, qsizetype len);
QByteArray ToCp1252(const QString &text);

// How a text file of Windows' programs (a settings file) was read: CP1252, or, after the UTF-8 byte-
// order mark an editor may have saved it with, UTF-8 (or CP1252 where what follows is no valid UTF-8),
// or, after a UTF-16 mark (a Windows editor's "Unicode"), UTF-16 in the byte order it tells.
enum class TTextFileForm { Cp1252, Cp1252AfterBom, Utf8, Utf16Le, Utf16Be };
// The file's text, without the mark (nor a second one after it); its form in `form` when given.
QString FromTextFile(const QByteArray &bytes, TTextFileForm *form = nullptr);
// The text as a file of that form holds it, the mark first where it had one.
QByteArray ToTextFile(const QString &text, TTextFileForm form);
}  // namespace Rtl
