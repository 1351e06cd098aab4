/*
 * Draws small documents with TFPDFExt, takes the finished bytes from Output and reads them back as
 * text, font list, page data, placed words or a rendered page, so most checks look at what a
 * reader of the PDF would see. Positions are given in millimetres, and a rendering at 254 dpi
 * turns them into pixels by a factor of ten. For the bar code, one helper measures the runs in a
 * pixel row and another encodes the digits by hand, so the drawing is compared with a second,
 * separate encoding.
 */
#include "Pdf.FPDF.h"
#include "PdfLeitura.h"

#include <QBuffer>
#include <QImage>
#include <gtest/gtest.h>

using Pdf::TFPDFExt;
using Pdf::TOrientacao;

namespace {
// Dark runs and light runs along one row of a rendering, from the first dark pixel to the last.
std::vector<int> Faixas(const QImage &img, int y)
{
    // A first pass finds the outermost dark pixels, so the white of the page on both sides never
    // counts as a run.
    std::vector<int> faixas;
    int inicio = -1, fim = -1;
    for (int x = 0; x < img.width(); ++x)
        if (qGray(img.pixel(x, y)) < 128) {
            if (inicio < 0) inicio = x;
            fim = x;
        }
    // A row without ink gives an empty list, which the bar code test uses to tell where the bars
    // begin.
    if (inicio < 0) return faixas;
    // The range starts on a dark pixel, so even indexes are bars and odd ones spaces.
    bool escuro = true;
    int n = 0;
    for (int x = inicio; x <= fim; ++x) {
        const bool e = qGray(img.pixel(x, y)) < 128;
        if (e == escuro) {
            ++n;
        } else {
            faixas.push_back(n);
            escuro = e;
            n = 1;
        }
    }
    // The last run ends with the range and not at a change of tone, so it is added here.
    faixas.push_back(n);
    return faixas;
}

// Interleaved 2 of 5 by hand: N narrow (1), W wide (3); start NNNN, stop WNN.
std::vector<int> EsperadoI25(const std::string &digitos)
{
    // Indexed by the digit itself, so the input must hold digits only; two of the five elements
    // are wide in each row.
    static const char *const tabela[] = {"NNWWN", "WNNNW", "NWNNW", "WWNNN", "NNWNW",
                                         "WNWNN", "NWWNN", "NNNWW", "WNNWN", "NWNWN"};
    std::vector<int> r = {1, 1, 1, 1};
    // Digits go in pairs, the first drawn by the bars and the second by the spaces between them:
    // "12" gives 3,1, 1,3, 1,1, 1,1, 3,3. Six digits make 4 + 30 + 3 = 37 runs.
    for (size_t i = 0; i + 1 < digitos.size(); i += 2) {
        const char *barras = tabela[digitos[i] - '0'];
        const char *espacos = tabela[digitos[i + 1] - '0'];
        for (int k = 0; k < 5; ++k) {
            r.push_back(barras[k] == 'W' ? 3 : 1);
            r.push_back(espacos[k] == 'W' ? 3 : 1);
        }
    }
    r.insert(r.end(), {3, 1, 1});
    return r;
}
}  // namespace

TEST(FPDFTest, StandardFontsAreNotEmbeddedAndTextIsWinAnsi)
{
    TFPDFExt pdf;
    pdf.SetFont(QStringLiteral("Courier"));
    pdf.AddPage();
    pdf.Cell(50, 5, QStringLiteral("Ação R$ 1,00 €"), QStringLiteral("0"), 1);
    pdf.SetFont(QStringLiteral("ARIAL"), QStringLiteral("B"), 10);
    pdf.Cell(50, 5, QStringLiteral("Negrito"), QStringLiteral("1"), 1);
    const QByteArray bytes = pdf.Output();
    const QString fontes = PdfFontes(bytes);
    // The space after the name keeps Courier-Bold and the like from matching.
    EXPECT_TRUE(fontes.contains(QStringLiteral("Courier "))) << fontes.toStdString();
    EXPECT_TRUE(fontes.contains(QStringLiteral("Helvetica-Bold"))) << fontes.toStdString();
    EXPECT_FALSE(fontes.contains(QStringLiteral(" yes "))) << fontes.toStdString();
    // The euro sign is in WinAnsi but not in Latin-1, so plain Latin-1 output would lose it.
    EXPECT_TRUE(PdfTexto(bytes).contains(QStringLiteral("Ação R$ 1,00 €")));
    const QString info = PdfInfo(bytes);
    EXPECT_TRUE(info.contains(QStringLiteral("595.276 x 841.89 pts (A4)"))) << info.toStdString();
}

TEST(FPDFTest, HeaderRunsOnEveryPageAndTheFontAndColoursComeBack)
{
    TFPDFExt pdf;
    int cabecalhos = 0;
    // The header changes font, text colour, fill colour and line width and puts none of them back;
    // restoring them is left to the page change.
    pdf.SetHeader([&] {
        ++cabecalhos;
        pdf.SetFont(QStringLiteral("Arial"), QStringLiteral("B"), 10);
        pdf.SetTextColor(0, 0, 255);
        pdf.SetFillColor(200);
        pdf.SetLineWidth(1);
        pdf.Cell(0, 5, QStringLiteral("CABECALHO %1").arg(cabecalhos), QStringLiteral("0"), 1, QStringLiteral("C"));
    });
    // Set before the first page, so that there is already a font to come back to once the header
    // has run.
    pdf.SetFont(QStringLiteral("Courier"));
    pdf.AddPage();
    EXPECT_EQ(pdf.FontFamily(), QStringLiteral("courier")) << "the header's font is not left behind";
    EXPECT_EQ(pdf.FontSizePt(), 12) << "a new document's size";
    pdf.SetFont(QStringLiteral("Courier"), QStringLiteral("B"), 7);
    pdf.SetTextColor(255, 0, 0);
    // The body starts here on page one. The header takes the same height on page two, so the line
    // carried over must lie below this Y too.
    const double y0 = pdf.GetY();
    int linhas = 0;
    // The cell that does not fit changes the page itself, so the loop ends with `linhas` naming
    // the first line of page two. At 3 mm a line a page holds fewer than 99, so 200 only stops a
    // loop that would never end.
    while (pdf.PageNo() == 1) {
        pdf.Cell(20, 3, QStringLiteral("L%1").arg(++linhas), QStringLiteral("0"), 1);
        ASSERT_LT(linhas, 200);
    }
    EXPECT_EQ(cabecalhos, 2);
    EXPECT_EQ(pdf.FontFamily(), QStringLiteral("courier"));
    EXPECT_EQ(pdf.FontStyle(), QStringLiteral("B"));
    EXPECT_EQ(pdf.FontSizePt(), 7);
    EXPECT_EQ(pdf.TextColor(), (Pdf::TCor{255, 0, 0}));
    // No fill colour was set outside the header, so black comes back and not the header's 200.
    EXPECT_EQ(pdf.FillColor(), (Pdf::TCor{0, 0, 0}));
    // The line that did not fit went to the new page below the header, at the same X.
    const auto palavras = PdfPalavras(pdf.Output());
    const TPdfPalavra *ultima = AcharPalavra(palavras, QStringLiteral("L%1").arg(linhas));
    ASSERT_NE(ultima, nullptr);
    EXPECT_EQ(ultima->Pagina, 2);
    EXPECT_GT(ultima->YMin, y0);
    const TPdfPalavra *anterior = AcharPalavra(palavras, QStringLiteral("L%1").arg(linhas - 1));
    ASSERT_NE(anterior, nullptr);
    EXPECT_EQ(anterior->Pagina, 1);
    EXPECT_LE(anterior->YMax, 297 - 20 + 0.5) << "nothing ends below the break line";
}

TEST(FPDFTest, CellsAlignInsideTheirWidthWithTheOneMillimetreMargin)
{
    TFPDFExt pdf;
    pdf.SetFont(QStringLiteral("Courier"), {}, 10);
    pdf.AddPage();
    // Each cell runs from 10 to 70 mm. With 1 mm kept free inside, left text starts at 11, right
    // text ends at 69 and centred text has its middle at 40.
    pdf.Cell(60, 5, QStringLiteral("ESQ"), QStringLiteral("0"), 1, QStringLiteral("L"));
    pdf.Cell(60, 5, QStringLiteral("DIR"), QStringLiteral("0"), 1, QStringLiteral("R"));
    pdf.Cell(60, 5, QStringLiteral("MEIO"), QStringLiteral("0"), 2, QStringLiteral("C"));
    pdf.Cell(60, 5, QStringLiteral("ABAIXO"), QStringLiteral("0"), 0);
    const auto p = PdfPalavras(pdf.Output());
    EXPECT_NEAR(AcharPalavra(p, QStringLiteral("ESQ"))->XMin, 11, 0.05);
    EXPECT_NEAR(AcharPalavra(p, QStringLiteral("DIR"))->XMax, 69, 0.05);
    const TPdfPalavra *meio = AcharPalavra(p, QStringLiteral("MEIO"));
    EXPECT_NEAR((meio->XMin + meio->XMax) / 2, 40, 0.05);
    // Line break 2: below the cell, at its X.
    const TPdfPalavra *abaixo = AcharPalavra(p, QStringLiteral("ABAIXO"));
    EXPECT_NEAR(abaixo->XMin, 11, 0.05);
    EXPECT_NEAR(abaixo->YMin - meio->YMin, 5, 0.05);
}

TEST(FPDFTest, Interleaved2Of5ReadsBackAsNarrowAndWideBars)
{
    TFPDFExt pdf;
    pdf.AddPage();
    pdf.I25(20, 20, QStringLiteral("123456"), 0.5, 8);
    const QImage pagina = PdfPagina(pdf.Output(), 1, 254);  // 10 pixels per millimetre
    // Row 240 is 24 mm down, halfway through bars that run from 20 to 28 mm.
    const std::vector<int> faixas = Faixas(pagina, 240);
    const std::vector<int> esperado = EsperadoI25("123456");
    ASSERT_EQ(faixas.size(), esperado.size());
    for (size_t i = 0; i < faixas.size(); ++i)
        EXPECT_NEAR(faixas[i], esperado[i] * 5, 1) << "bar or space " << i;
    EXPECT_TRUE(Faixas(pagina, 195).empty()) << "bars start at y = 20 mm";
    EXPECT_FALSE(Faixas(pagina, 275).empty()) << "and are 8 mm high";
}

TEST(FPDFTest, FailuresAreRaisedWithTheirText)
{
    TFPDFExt pdf;
    pdf.AddPage();
    // Caught by hand because the text is compared too, down to the character that was refused.
    try {
        pdf.I25(10, 10, QStringLiteral("12A4"), 0.5, 8);
        FAIL();
    } catch (const EPdfError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("CodeI25, Invalid character: A"));
    }
    EXPECT_THROW(pdf.SetFont(QStringLiteral("Times")), EPdfError);
    EXPECT_THROW(pdf.EAN13(10, 10, QStringLiteral("12A45"), 0.3, 10), EPdfError);
    EXPECT_THROW(pdf.Image(QByteArray("not a jpeg"), 10, 10, 10, 0), EPdfError);
    // The document is still usable after a refusal.
    pdf.SetFont(QStringLiteral("Courier"));
    pdf.Cell(10, 5, QStringLiteral("ok"));
    EXPECT_TRUE(PdfTexto(pdf.Output()).contains(QStringLiteral("ok")));
}

TEST(FPDFTest, PageCountAliasAndLandscapePages)
{
    TFPDFExt pdf(TOrientacao::Paisagem);
    pdf.AliasNbPages();
    pdf.SetFont(QStringLiteral("Arial"), {}, 10);
    // The page number is read when the header runs, but the total is not known on page one, so
    // {nb} stays in the text until the document is put out.
    pdf.SetHeader([&] { pdf.Cell(40, 5, QStringLiteral("Página %1/{nb}").arg(pdf.PageNo()), QStringLiteral("0"), 1); });
    pdf.AddPage();
    pdf.AddPage(TOrientacao::Retrato);
    const QByteArray bytes = pdf.Output();
    const QString texto = PdfTexto(bytes);
    EXPECT_TRUE(texto.contains(QStringLiteral("Página 1/2"))) << texto.toStdString() << PdfInfo(bytes).toStdString();
    EXPECT_TRUE(texto.contains(QStringLiteral("Página 2/2")));
    // The page size listed is that of the first page, which takes the landscape given to the
    // constructor; only the second asks for portrait.
    EXPECT_TRUE(PdfInfo(bytes).contains(QStringLiteral("841.89 x 595.276 pts (A4)")));
}

TEST(FPDFTest, JpegPictureAtTheCurrentPositionMovesYBelowIt)
{
    QImage img(40, 20, QImage::Format_RGB32);
    img.fill(Qt::black);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(img.save(&buffer, "JPEG", 100));
    TFPDFExt pdf;
    pdf.AddPage();
    pdf.SetXY(30, 40);
    // A width of 0 is worked out from the height and the picture's 40 x 20 pixels: 10 mm high
    // gives 20 mm wide, so it covers 30 to 50 mm across and 40 to 50 mm down.
    pdf.Image(jpeg, TFPDFExt::PosicaoAtual, TFPDFExt::PosicaoAtual, 0, 10);
    EXPECT_NEAR(pdf.GetY(), 50, 1e-9);
    const QImage pagina = PdfPagina(pdf.Output(), 1, 254);
    // The first sample is at 40 mm, inside the picture, and the second at 51 mm, just past its
    // right edge.
    EXPECT_LT(qGray(pagina.pixel(300 + 100, 400 + 50)), 64) << "20 mm wide, following the height";
    EXPECT_GT(qGray(pagina.pixel(300 + 210, 400 + 50)), 192);
}
