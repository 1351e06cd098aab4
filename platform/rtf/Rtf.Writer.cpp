/*
 * Builds RTF in two steps: GravaRtf first walks the paragraphs and their fragments into a body,
 * collecting fonts and colours as it meets them, then writes the header with the finished tables
 * and puts the body behind it. The indexes in the body are positions in those tables, so the lists
 * may only grow during the walk. Character formats go out as differences from the previous run,
 * starting from the values the header sets. TextoPlano gives the same document without formatting.
 */
#include "Rtf.Writer.h"

#include "Rtl.Cp1252.h"
#include <QColor>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <cmath>
#include <vector>

namespace Rtf {

namespace {

// The run's first family, or the document's default when the run names none, so each run has a
// font to index.
QString Familia(const QTextCharFormat &f, const QTextDocument &doc)
{
    const QStringList familias = f.fontFamilies().toStringList();
    if (!familias.isEmpty() && !familias.first().isEmpty())
        return familias.first();
    return doc.defaultFont().family();
}

// A run without its own size reports 0, and a default font sized in pixels reports -1; hence the
// two fallbacks, the last being 12 points. Rounding to whole half-points turns 10.5 into 21 and
// 11.25 into 23.
int MeiosPontos(const QTextCharFormat &f, const QTextDocument &doc)
{
    double pontos = f.fontPointSize();
    if (pontos <= 0)
        pontos = doc.defaultFont().pointSizeF();
    if (pontos <= 0)
        pontos = 12;
    return static_cast<int>(std::lround(pontos * 2));
}

// Position of the value, appended when new. Entries are never moved or removed, so an index
// already written into the body stays right.
template <class T>
int IndiceDe(std::vector<T> &lista, const T &valor)
{
    for (size_t i = 0; i < lista.size(); ++i)
        if (lista[i] == valor)
            return static_cast<int>(i);
    lista.push_back(valor);
    return static_cast<int>(lista.size() - 1);
}

void Texto(QByteArray &out, const QString &texto)
{
    for (const QChar c : texto) {
        const char16_t u = c.unicode();
        // Comes before the ASCII branch, which would otherwise write these three bare and break
        // the group structure.
        if (u == '\\' || u == '{' || u == '}') {
            out += '\\';
            out += static_cast<char>(u);
        } else if (u == '\t') {
            out += "\\tab ";
        } else if (u == QChar::LineSeparator || u == '\n') {
            out += "\\line ";
        } else if (u == 0x00A0) {
            out += "\\~";
        } else if (u >= 0x20 && u < 0x80) {
            out += static_cast<char>(u);
        } else if (u < 0x20) {
            // other control characters are not text
        } else {
            // '?' here means that code page 1252 lacks the character: a real '?' was written by
            // the ASCII branch. The euro sign gives byte 0x80 and goes out as \'80.
            const QByteArray b = Rtl::ToCp1252(QString(c));
            if (b.size() == 1 && b[0] != '?') {
                out += "\\'";
                out += QByteArray::number(static_cast<unsigned char>(b[0]), 16).rightJustified(2, '0');
            } else {
                out += "\\u";
                out += QByteArray::number(static_cast<qint16>(u));
                out += '?';
            }
        }
    }
}

}  // namespace

QByteArray GravaRtf(const QTextDocument &documento)
{
    // The default family takes index 0, which \deff0 and the \f0 in the header refer to.
    std::vector<QString> fontes{documento.defaultFont().family()};
    std::vector<QRgb> cores;  // entries from 1; entry 0 is automatic
    QByteArray corpo;
    corpo.reserve(documento.characterCount() + 64);

    // The format a reader has reached at this point of the body. It is not reset per paragraph,
    // because \pard leaves character formats alone.
    struct {
        int Fonte = 0, Tamanho = 24, Cor = 0;
        bool Negrito = false, Italico = false, Sublinhado = false;
    } atual;
    bool primeiroBloco = true;
    for (QTextBlock b = documento.begin(); b.isValid(); b = b.next()) {
        // Written between paragraphs; the last paragraph gets its mark from the end of the file.
        if (!primeiroBloco)
            corpo += "\\par\r\n";
        primeiroBloco = false;
        corpo += "\\pard";
        const Qt::Alignment a = b.blockFormat().alignment() & Qt::AlignHorizontal_Mask;
        // Left needs no word of its own, as \pard has just set it.
        if (a & Qt::AlignHCenter)
            corpo += "\\qc";
        else if (a & Qt::AlignRight)
            corpo += "\\qr";
        else if (a & Qt::AlignJustify)
            corpo += "\\qj";
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment frag = it.fragment();
            if (!frag.isValid())
                continue;
            const QTextCharFormat f = frag.charFormat();
            const int fonte = IndiceDe(fontes, Familia(f, documento));
            const int tamanho = MeiosPontos(f, documento);
            int cor = 0;
            // A run without a foreground keeps 0, automatic. The others are shifted by one: the
            // first colour met is at position 0 of the list and becomes \cf1.
            if (f.hasProperty(QTextFormat::ForegroundBrush) && f.foreground().style() != Qt::NoBrush)
                cor = IndiceDe(cores, f.foreground().color().rgb()) + 1;
            const bool negrito = f.fontWeight() >= QFont::DemiBold;
            const bool italico = f.fontItalic();
            const bool sublinhado = f.fontUnderline();
            if (fonte != atual.Fonte)
                corpo += "\\f" + QByteArray::number(fonte);
            if (tamanho != atual.Tamanho)
                corpo += "\\fs" + QByteArray::number(tamanho);
            if (cor != atual.Cor)
                corpo += "\\cf" + QByteArray::number(cor);
            if (negrito != atual.Negrito)
                corpo += negrito ? "\\b" : "\\b0";
            if (italico != atual.Italico)
                corpo += italico ? "\\i" : "\\i0";
            if (sublinhado != atual.Sublinhado)
                corpo += sublinhado ? "\\ul" : "\\ulnone";
            atual = {fonte, tamanho, cor, negrito, italico, sublinhado};
            corpo += ' ';
            Texto(corpo, frag.text());
        }
    }

    QByteArray rtf = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1046{\\fonttbl";
    for (size_t i = 0; i < fontes.size(); ++i) {
        rtf += "{\\f" + QByteArray::number(static_cast<int>(i)) + "\\fnil\\fcharset0 ";
        QString nome = fontes[i];
        // ';' would end the entry early and cut the name.
        nome.removeIf([](QChar c) { return c.unicode() < 0x20 || c == QLatin1Char(';'); });
        Texto(rtf, nome.trimmed());
        rtf += ";}";
    }
    rtf += "}\r\n";
    if (!cores.empty()) {
        // The bare ';' is the automatic entry 0, which makes the first listed colour number 1.
        rtf += "{\\colortbl ;";
        for (const QRgb c : cores)
            rtf += "\\red" + QByteArray::number(qRed(c)) + "\\green" + QByteArray::number(qGreen(c)) + "\\blue" +
                   QByteArray::number(qBlue(c)) + ';';
        rtf += "}\r\n";
    }
    rtf += "\\viewkind4\\uc1\\f0\\fs24 ";
    rtf += corpo;
    // LerRtf drops this closing mark again, so a round trip does not add an empty paragraph.
    rtf += "\\par\r\n}\r\n";
    return rtf;
}

QString TextoPlano(const QTextDocument &documento)
{
    QString t = documento.toPlainText();
    t.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return t;
}

}  // namespace Rtf
