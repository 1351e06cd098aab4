// Feeds arbitrary bytes to the RTF reader. Any input must end in a document or in ERtfError: never
// a crash, a hang or an exception of another kind. A document read must write out and read back to
// the same text, and its written form must read back to the same written form.
#include "Rtf.Reader.h"
#include "Rtf.Writer.h"
#include <QGuiApplication>
#include <QTextDocument>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    QTextDocument doc;
    try {
        Rtf::LerRtf(bytes, doc);
    } catch (const Rtf::ERtfError &) {
        return 0;
    }
    const QByteArray escrito = Rtf::GravaRtf(doc);
    QTextDocument denovo;
    Rtf::LerRtf(escrito, denovo);  // our own output is never refused
    if (denovo.toPlainText() != doc.toPlainText())
        abort();
    if (Rtf::GravaRtf(denovo) != escrito)
        abort();
    return 0;
}
