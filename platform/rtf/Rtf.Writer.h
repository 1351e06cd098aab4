#pragma once
// Writes a QTextDocument as the rich text a RichEdit control reads: a font table, a colour table
// and per paragraph its alignment and the runs of characters with their font, size, colour, bold,
// italic and underline. Characters outside ASCII go as \'hh (code page 1252) or \uN.
#include <QByteArray>
#include <QString>

class QTextDocument;

namespace Rtf {

QByteArray GravaRtf(const QTextDocument &documento);
// The document's text with its paragraphs and line breaks as CR LF.
QString TextoPlano(const QTextDocument &documento);

}  // namespace Rtf
