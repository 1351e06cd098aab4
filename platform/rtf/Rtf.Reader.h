#pragma once
// Reads the rich text a RichEdit control saves into a QTextDocument: font and colour tables, bold,
// italic, underline, size, colour and font of the characters, paragraph alignment, paragraph and
// line breaks, tabs, characters escaped in code page 1252 (\'hh) and Unicode (\uN with \ucN).
// Destinations the text does not show ({\*...}, pictures, style sheets, information) and unknown
// control words are skipped. Input that is not RTF loads as plain text.
#include "Rtl.Exception.h"
#include <QByteArray>
#include <QString>

class QTextDocument;

namespace Rtf {

// Input the reader refuses: nested too deeply, binary data beyond the budget, a group never closed.
class ERtfError : public Exception { using Exception::Exception; };

struct TLimites {
    int ProfundidadeMaxima = 200;      // nested groups
    qint64 BinarioMaximo = 16 << 20;   // bytes of \binN data in the whole input
};

// True when the bytes start (after blanks) with "{\rtf".
bool EhRtf(const QByteArray &dados);
// Replaces the document's content. ERtfError for refused input; the document is then left empty.
void LerRtf(const QByteArray &dados, QTextDocument &documento, const TLimites &limites = {});

}  // namespace Rtf
