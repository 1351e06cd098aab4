/*
 * Converts between Windows-1252 bytes and QString, and reads and writes text files in several
 * encodings on top of that. One table drives both directions: Decode looks it up directly and
 * EncodeTable inverts it once, so bytes read with FromCp1252 come back unchanged from ToCp1252.
 * FromTextFile picks the encoding from the leading mark and reports it as a form; passing that
 * form to ToTextFile writes the text back in the same encoding.
 */
#include "Rtl.Cp1252.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <array>
#include <unordered_map>

namespace {

// 0x80-0x9F of Windows-1252; 0 marks the five unassigned codes, which map to themselves.
constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Only 0x80 to 0x9F need the table: 0x80 gives U+20AC, while 0xE9 is already its own code point.
// 0x81 has a 0 in the table and stays U+0081.
char16_t Decode(unsigned char b)
{
    if (b >= 0x80 && b <= 0x9F && kHigh[b - 0x80] != 0)
        return kHigh[b - 0x80];
    return b;
}

const std::unordered_map<char16_t, char> &EncodeTable()
{
    // Built on the first call and shared afterwards. The unassigned codes are left out, so
    // ToCp1252 has to let them through itself.
    static const std::unordered_map<char16_t, char> table = [] {
        std::unordered_map<char16_t, char> t;
        for (int i = 0; i < 32; ++i)
            if (kHigh[i]) t.emplace(kHigh[i], static_cast<char>(0x80 + i));
        return t;
    }();
    return table;
}

}  // namespace

namespace Rtl {

QString FromCp1252(const char *data, qsizetype len)
{
    // The buffer starts uninitialised; the loop writes every position, one character per byte. The
    // cast to unsigned char keeps bytes from 0x80 up from turning negative.
    QString out(len, Qt::Uninitialized);
    QChar *dst = out.data();
    for (qsizetype i = 0; i < len; ++i)
        dst[i] = QChar(Decode(static_cast<unsigned char>(data[i])));
    return out;
}

QString FromCp1252(const QByteArray &bytes) { return FromCp1252(bytes.constData(), bytes.size()); }

QByteArray ToCp1252(const QString &text)
{
    QByteArray out;
    out.reserve(text.size());
    const auto &table = EncodeTable();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        // 0x81 and 0x9D are the lowest and highest unassigned codes, and the Decode test picks
        // just those in between that map to themselves. U+0080 fails it, is not in the table
        // either, and becomes '?'.
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF) || (c >= 0x81 && c <= 0x9D && Decode(c) == c)) {
            out.append(static_cast<char>(c));
        } else if (auto it = table.find(c); it != table.end()) {
            out.append(it->second);
        } else {
            // A surrogate pair is one character: one '?'.
            if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
                ++i;
            out.append('?');
        }
    }
    return out;
}

QString FromTextFile(const QByteArray &bytes, TTextFileForm *form)
{
    static constexpr char kBom[] = "\xEF\xBB\xBF";
    TTextFileForm lida = TTextFileForm::Cp1252;
    QString text;
    // Tested on the first two bytes only, so a CP1252 text that begins with this pair is read as
    // UTF-16 too.
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        // Saved as "Unicode" by a Windows editor: UTF-16, its byte order told by the mark.
        const bool le = bytes.startsWith("\xFF\xFE");
        text = QStringDecoder(le ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE).decode(QByteArrayView(bytes).sliced(2));
        lida = le ? TTextFileForm::Utf16Le : TTextFileForm::Utf16Be;
    } else if (bytes.startsWith(kBom)) {
        // An editor that adds its mark to a file that had one already leaves two: neither is text.
        QByteArrayView resto = QByteArrayView(bytes).sliced(3);
        while (resto.startsWith(kBom)) resto = resto.sliced(3);
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
        // The assignment to QString is what runs the conversion, so hasError can only be asked
        // after it.
        text = utf8.decode(resto);
        lida = TTextFileForm::Utf8;
        if (utf8.hasError()) {
            // One invalid sequence sends the whole remainder through CP1252, so a lone 0xE9
            // becomes an accented e and not a replacement character.
            text = FromCp1252(resto.data(), resto.size());
            lida = TTextFileForm::Cp1252AfterBom;
        }
    } else {
        text = FromCp1252(bytes);
    }
    // The same for a mark written twice in UTF-16.
    while (lida != TTextFileForm::Cp1252 && text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
    if (form) *form = lida;
    return text;
}

QByteArray ToTextFile(const QString &text, TTextFileForm form)
{
    switch (form) {
    // One mark is written even when the file read had two, since FromTextFile removes them all.
    case TTextFileForm::Utf8: return QByteArrayLiteral("\xEF\xBB\xBF") + text.toUtf8();
    case TTextFileForm::Cp1252AfterBom: return QByteArrayLiteral("\xEF\xBB\xBF") + ToCp1252(text);
    case TTextFileForm::Utf16Le:
    case TTextFileForm::Utf16Be:
        return QStringEncoder(form == TTextFileForm::Utf16Le ? QStringEncoder::Utf16LE : QStringEncoder::Utf16BE,
                              QStringEncoder::Flag::WriteBom)
            .encode(text);
    // The plain form has no mark and shares the return below the switch.
    case TTextFileForm::Cp1252: break;
    }
    return ToCp1252(text);
}

}  // namespace Rtl
