#pragma once
// PDFs read back with poppler-utils: words with their boxes (millimetres from the top-left corner),
// plain text, pdfinfo and pdffonts output, and a page rendered to a picture.
#include <QByteArray>
#include <QImage>
#include <QString>
#include <vector>

struct TPdfPalavra {
    int Pagina = 0;  // from 1
    QString Texto;
    double XMin = 0, YMin = 0, XMax = 0, YMax = 0;
};

std::vector<TPdfPalavra> PdfPalavras(const QByteArray &aPdf);
// The text line by line as laid out (pdftotext -layout), every run of blanks and line ends made one blank.
QString PdfTexto(const QByteArray &aPdf);
QString PdfInfo(const QByteArray &aPdf);
QString PdfFontes(const QByteArray &aPdf);
// One page (from 1) at the given resolution.
QImage PdfPagina(const QByteArray &aPdf, int aPagina, int aDpi);
// The first word equal to the text (and on that page, when given), or none.
const TPdfPalavra *AcharPalavra(const std::vector<TPdfPalavra> &aPalavras, const QString &aTexto, int aPagina = 0);
