// The list-report canvas replayed onto real PDFs, read back with poppler-utils.
#include "PdfLeitura.h"
#include "QtPrinters.h"
#include "Report.Canvas.h"

#include <QBuffer>
#include <QFile>
#include <QPdfWriter>
#include <QPrinter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>

using namespace Report;

namespace {
// A 10-point character of 0.6 em is thus 6 points, or about 2.12 mm, wide.
constexpr double kMmPorPonto = 25.4 / 72.0;

// Replays the recorded canvas into memory. The canvas is const and replaying does not use it up,
// so a test may replay it again on another device.
QByteArray Pdf(const TCanvas &c)
{
    QBuffer b;
    b.open(QIODevice::WriteOnly);
    {
        // The writer is gone before the bytes are taken, so the document is complete when it is
        // read.
        QPdfWriter w(&b);
        c.Reproduz(w);
    }
    return b.data();
}

// Without a match the capture is empty and the answer is 0, which no test here expects, so an
// unreadable PDF fails the comparison.
int Paginas(const QByteArray &aPdf)
{
    static const QRegularExpression re(QStringLiteral("Pages:\\s+(\\d+)"));
    return re.match(PdfInfo(aPdf)).captured(1).toInt();
}

// Takes the rest of the line, with the paper's name where one is listed, as in "595 x 842 pts
// (A4)".
QString TamanhoPagina(const QByteArray &aPdf)
{
    static const QRegularExpression re(QStringLiteral("Page size:\\s+([^\\n]+)"));
    return re.match(PdfInfo(aPdf)).captured(1).trimmed();
}

// Liberation Mono advances 0.6 em: n characters at s points, in millimetres.
double Mono(int n, double s) { return n * 0.6 * s * kMmPorPonto; }
}  // namespace

TEST(ReportCanvas, TabWidthIsOneDashMoreThanAsked)
{
    const struct {
        double Pontos;
        int Largura;
    } casos[] = {{8, 10}, {10, 10}, {6, 4}, {12, 25}, {3, 10}};
    for (const auto &k : casos) {
        SCOPED_TRACE(k.Pontos);
        TCanvas c(PapelA4(), TOrientacao::Retrato);
        c.DefineFonte(QStringLiteral("Courier New"));
        c.DefineTamanho(k.Pontos);
        c.Inicia();
        // Ten dashes asked at 8 points give eleven: 11 * 0.6 * 8 = 52.8 points, about 18.6 mm.
        EXPECT_NEAR(c.LarguraTabCm(k.Largura) * 10, Mono(k.Largura + 1, k.Pontos), 0.05);
        c.DefineTab(2, k.Largura, TAlinhamento::Esquerda, kSemLinhas, 0, 0);
        // The second tab starts where the first one ends, so the distance from A to B in the PDF
        // is the first tab's full width.
        c.DefineTab(kAposAnterior, 3, TAlinhamento::Esquerda, kSemLinhas, 0, 0);
        c.ImprimeTab(QStringLiteral("A"));
        c.ImprimeTab(QStringLiteral("B"));
        c.NovaLinha();
        c.Termina();
        const auto palavras = PdfPalavras(Pdf(c));
        const TPdfPalavra *a = AcharPalavra(palavras, QStringLiteral("A"));
        const TPdfPalavra *b = AcharPalavra(palavras, QStringLiteral("B"));
        ASSERT_TRUE(a && b);
        EXPECT_NEAR(a->XMin, 20.0, 0.3);
        EXPECT_NEAR(b->XMin - a->XMin, Mono(k.Largura + 1, k.Pontos), 0.3);
    }
}

TEST(ReportCanvas, AlignmentsInsideATab)
{
    // Tab at 5 cm, width of 21 dashes of 10-point mono = 0.6 * 10 * 21 pt.
    const double inicio = 50, largura = Mono(21, 10);
    // The tab is about 44.45 mm wide and the word 8.47 mm, so code 0 (right) starts it near 85.98
    // mm and code 2 (centre) near 67.99 mm. The other three codes leave a single word at the left
    // edge.
    const struct {
        int Codigo;
        double XMinEsperado;  // of "ABCD" (4 characters)
    } casos[] = {
        {0, inicio + largura - Mono(4, 10)},
        {2, inicio + (largura - Mono(4, 10)) / 2},
        {1, inicio},
        {7, inicio},
        {3, inicio},
    };
    for (const auto &k : casos) {
        SCOPED_TRACE(k.Codigo);
        TCanvas c(PapelA4(), TOrientacao::Retrato);
        // No font is chosen, so the expected widths also require the canvas to start with one that
        // advances 0.6 em.
        c.DefineTamanho(10);
        c.DefineTab(5, 20, AlinhamentoDoCodigo(k.Codigo), kSemLinhas, 0, 0);
        c.ImprimeTab(QStringLiteral("ABCD"));
        c.NovaLinha();
        c.Termina();
        const auto palavras = PdfPalavras(Pdf(c));
        const TPdfPalavra *w = AcharPalavra(palavras, QStringLiteral("ABCD"));
        ASSERT_TRUE(w);
        EXPECT_NEAR(w->XMin, k.XMinEsperado, 0.3);
    }
}

// Every text of a tab, short or long, Latin-1 or not, in a fixed or a proportional font, comes out
// cut and placed as its measured width says: cut less one character while wider than the tab.
TEST(ReportCanvas, TabTextsAreCutAndPlacedByTheirMeasuredWidth)
{
    // None of the texts has a space, so each comes back as one word and can be matched by its
    // index.
    const QString textos[] = {
        QStringLiteral("AÇÃO"),           QStringLiteral("1234567890"),  QStringLiteral("12345678901"),
        QStringLiteral("123456789012"),   QStringLiteral("ABCDEFGHIJKLMNOPQRST"), QStringLiteral("WWWWWWWWWW"),
        QStringLiteral("iiiiiiiiiiiiiiii"), QStringLiteral("€UROS"),     QStringLiteral("ΩΩΩΩΩΩΩΩΩΩΩΩΩΩ"),
        QStringLiteral("ÁÉÍÓÚáéíóúçãõ"),
    };
    const TAlinhamento alinhamentos[] = {TAlinhamento::Esquerda, TAlinhamento::Direita, TAlinhamento::Centro,
                                         TAlinhamento::Bloco};
    // In Courier New ten W fit the tab and sixteen i do not; in Arial each letter has its own
    // width, so counting characters would not do.
    for (const QString &fonte : {QStringLiteral("Courier New"), QStringLiteral("Arial")}) {
        SCOPED_TRACE(fonte.toStdString());
        TCanvas c(PapelA4(), TOrientacao::Retrato);
        c.DefineFonte(fonte);
        c.DefineTamanho(8);
        // Measured after font and size are set, since the dash that gives the tab its width
        // depends on both.
        const double util = c.LarguraTabCm(10);
        struct TEsperado {
            QString Texto;
            double XMin;  // mm
        };
        std::vector<TEsperado> esperados;
        for (const TAlinhamento a : alinhamentos) {
            for (const QString &t : textos) {
                // Each text gets a line with a single tab of its own, so the tab of the line
                // before has to go first.
                c.LimpaTabs();
                c.DefineTab(2, 10, a, kSemLinhas, 0, 0);
                c.ImprimeTab(t);
                c.NovaLinha();
                QString cortado = t;
                // The test for fitting uses the whole tab, but the cut goes on until one dash is
                // free. In Courier New, where the tab is eleven dashes wide, 11 characters stay
                // whole while 12 are cut to 10. The 1e-9 keeps rounding from cutting a text that
                // fits exactly.
                if (c.LarguraTextoCm(cortado) > util + 1e-9)
                    while (!cortado.isEmpty() && c.LarguraTextoCm(cortado) > util - c.LarguraTextoCm(QStringLiteral("-")) + 1e-9)
                        cortado.chop(1);
                const double largura = c.LarguraTextoCm(cortado);
                // Block alignment falls in the last case, at the left edge, because a single word
                // leaves no gap to widen.
                const double x = a == TAlinhamento::Direita ? 2 + util - largura
                                 : a == TAlinhamento::Centro ? 2 + (util - largura) / 2
                                                             : 2;
                esperados.push_back({cortado, x * 10});
            }
        }
        c.Termina();
        const auto palavras = PdfPalavras(Pdf(c));
        // Must stop here on a difference, since the loop below indexes both lists together.
        ASSERT_EQ(palavras.size(), esperados.size());
        for (size_t i = 0; i < esperados.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(palavras[i].Texto, esperados[i].Texto);
            EXPECT_NEAR(palavras[i].XMin, esperados[i].XMin, 0.3);
        }
    }
}

TEST(ReportCanvas, BlockAlignmentSpreadsWordsOverTheTab)
{
    TCanvas c(PapelA4(), TOrientacao::Retrato);
    c.DefineTamanho(10);
    // Thirty dashes asked give 31, so the tab ends at about 50 + 65.6 = 115.6 mm. The one gap
    // between the two words takes all the spare width, which pushes the end of DOIS to that edge.
    c.DefineTab(5, 30, TAlinhamento::Bloco, kSemLinhas, 0, 0);
    c.ImprimeTab(QStringLiteral("UM DOIS"));
    c.NovaLinha();
    c.Termina();
    const auto palavras = PdfPalavras(Pdf(c));
    const TPdfPalavra *dois = AcharPalavra(palavras, QStringLiteral("DOIS"));
    ASSERT_TRUE(dois);
    EXPECT_NEAR(dois->XMax, 50 + Mono(31, 10), 0.3);
}

TEST(ReportCanvas, BoxLinesAndShade)
{
    // A cell with all four lines, one with none, one shaded: pixels sampled at 100 dpi.
    TCanvas c(PapelA4(), TOrientacao::Retrato);
    c.DefineTamanho(10);
    // Each cell is 21 dashes, about 4.4 cm, wide. They start 6 cm apart and do not touch, so a
    // line or shade of one cannot show in the next one's samples.
    c.DefineTab(2, 20, TAlinhamento::Esquerda, kTodasLinhas, 0, 0);
    c.DefineTab(8, 20, TAlinhamento::Esquerda, kSemLinhas, 0, 0);
    c.DefineTab(14, 20, TAlinhamento::Esquerda, kSemLinhas, 50, 0);
    // The row is about to be printed at the top margin; its top and height are what the samples
    // below are placed by.
    const double topo = c.Margens().Topo;
    const double altura = c.AlturaLinhaCm();
    // Empty texts, so that no letter can darken a sample.
    c.ImprimeTab(QString());
    c.ImprimeTab(QString());
    c.ImprimeTab(QString());
    c.NovaLinha();
    c.Termina();
    const QImage img = PdfPagina(Pdf(c), 1, 100);
    ASSERT_FALSE(img.isNull());
    const auto px = [&](double xCm, double yCm) {
        // Centimetres to pixels at 100 dpi: 3 cm falls on pixel 118.
        return qGray(img.pixel(int(xCm / 2.54 * 100), int(yCm / 2.54 * 100)));
    };
    const double meio = topo + altura / 2;
    const struct {
        const char *Onde;
        double X, Y;
        bool Escuro;
    } casos[] = {
        {"left line of the boxed cell", 2.0, meio, true},
        {"top line of the boxed cell", 3.0, topo, true},
        {"inside the boxed cell", 3.0, meio, false},
        {"left side of the bare cell", 8.0, meio, false},
        {"top side of the bare cell", 9.0, topo, false},
    };
    for (const auto &k : casos) {
        SCOPED_TRACE(k.Onde);
        EXPECT_EQ(px(k.X, k.Y) < 128, k.Escuro);
    }
    // A shade of 50 should come out near the middle of the 0 to 255 scale; the wide band allows
    // for the way it is drawn.
    const int sombra = px(15.0, meio);
    EXPECT_GT(sombra, 90);
    EXPECT_LT(sombra, 165);
}

TEST(ReportCanvas, PaperSizesAndOrientations)
{
    // Sizes are in points, 72 to the inch: 612 x 1008 is 8.5 x 14 inches. The listing gives that
    // size no name, so its text ends at "pts".
    const struct {
        TPapel Papel;
        TOrientacao Orientacao;
        const char *Esperado;
    } casos[] = {
        {PapelA4(), TOrientacao::Retrato, "595 x 842 pts (A4)"},
        {PapelA4(), TOrientacao::Paisagem, "842 x 595 pts (A4)"},
        {PapelCarta(), TOrientacao::Retrato, "612 x 792 pts (letter)"},
        {PapelCarta(), TOrientacao::Paisagem, "792 x 612 pts (letter)"},
        {PapelOficio(), TOrientacao::Retrato, "612 x 1008 pts"},
        {PapelOficio(), TOrientacao::Paisagem, "1008 x 612 pts"},
    };
    for (const auto &k : casos) {
        SCOPED_TRACE(k.Esperado);
        TCanvas c(k.Papel, k.Orientacao);
        c.ImprimeEsquerda(QStringLiteral("X"));
        c.Termina();
        EXPECT_EQ(TamanhoPagina(Pdf(c)), QString::fromLatin1(k.Esperado));
    }
}

TEST(ReportCanvas, NewPageWhenNoLineIsLeftWithEventsAndPageTotal)
{
    // Body lines: Vezes times the lines a page holds under its header, plus Extra. The feed that
    // leaves no line starts a new page at once (its events run); when nothing follows on it, the
    // report ends on the page before, without it.
    const struct {
        // An Extra of -1 stops one line short of a full page and 0 fills it exactly, the case
        // where a page is begun and then dropped.
        int Vezes, Extra;
        int PaginasEsperadas, PaginaDaUltima;
    } casos[] = {{1, -1, 1, 1}, {1, 0, 1, 1}, {2, -1, 2, 2}, {2, 0, 2, 2}};
    for (const auto &k : casos) {
        // Gives each case its own number in a failure: 99, 100, 199 and 200.
        SCOPED_TRACE(k.Vezes * 100 + k.Extra);
        TCanvas c(PapelA4(), TOrientacao::Retrato, TMargens{1, 1, 1, 1.5});
        c.DefineTamanho(10);
        std::vector<QString> eventos;
        // Prints the footer first, in the strip that the smaller bottom margin opens under the
        // body. The check further down that body lines end above 282.5 mm holds only if this
        // margin does not outlast the event.
        c.AoNovaPagina = [&] {
            eventos.push_back(QStringLiteral("nova %1").arg(c.PaginaAtual()));
            c.DefineMargemInferior(0.5);
            c.IrParaRodape();
            c.DefineTamanho(8);
            // Page one's footer is printed before the later pages exist, so the total goes in as a
            // mark that is replaced by the real count at replay.
            c.ImprimeCentro(QStringLiteral("Pág. %1 de %2").arg(c.PaginaAtual()).arg(TotalPaginas()));
        };
        c.AoCabecalho = [&] {
            eventos.push_back(QStringLiteral("cabecalho %1").arg(c.PaginaAtual()));
            c.ImprimeCentro(QStringLiteral("TITULO"));
            c.NovaLinha();
        };
        // Runs the events of page one, so the lines counted next are those left under the header;
        // counting earlier would include the header's own line.
        c.Inicia();
        const int porPagina = c.LinhasRestantes();
        const int total = k.Vezes * porPagina + k.Extra;
        for (int i = 0; i < total; ++i) {
            c.ImprimeEsquerda(QStringLiteral("L%1").arg(i));
            c.NovaLinha();
        }
        c.Termina();
        const QByteArray pdf = Pdf(c);
        const int paginas = Paginas(pdf);
        EXPECT_EQ(paginas, k.PaginasEsperadas);
        EXPECT_EQ(c.TotalDePaginas(), k.PaginasEsperadas);
        std::vector<QString> esperados;
        // When the last line fills its page, the events have also run for the page begun after it:
        // one full page logs "nova 2" and "cabecalho 2", yet the PDF has a single page.
        for (int p = 1; p <= paginas + (k.Extra == 0 ? 1 : 0); ++p) {
            esperados.push_back(QStringLiteral("nova %1").arg(p));
            esperados.push_back(QStringLiteral("cabecalho %1").arg(p));
        }
        EXPECT_EQ(eventos, esperados);
        const auto palavras = PdfPalavras(pdf);
        // Only the footer starts below 280 mm; its words are joined again to compare the page
        // number and the total as printed.
        for (int p = 1; p <= paginas; ++p) {
            QString linha;
            for (const TPdfPalavra &w : palavras)
                if (w.Pagina == p && w.YMin > 280) linha += (linha.isEmpty() ? QString() : QStringLiteral(" ")) + w.Texto;
            EXPECT_EQ(linha, QStringLiteral("Pág. %1 de %2").arg(p).arg(paginas));
        }
        // Body lines stay above the bottom margin, the last one on the last page.
        for (const TPdfPalavra &w : palavras) {
            // Neither the title nor the footer has a word starting with L, so the letter picks out
            // the body lines.
            if (w.Texto.startsWith(QLatin1Char('L'))) {
                EXPECT_LT(w.YMax, 297 - 15 + 0.5) << w.Texto.toStdString();
            }
        }
        const TPdfPalavra *ultima = AcharPalavra(palavras, QStringLiteral("L%1").arg(total - 1));
        ASSERT_TRUE(ultima);
        EXPECT_EQ(ultima->Pagina, k.PaginaDaUltima);
    }
}

TEST(ReportCanvas, JustifiedParagraphContinuesOnTheNextPage)
{
    QStringList palavras;
    for (int i = 0; i < 160; ++i) palavras << QStringLiteral("palavra%1").arg(i);
    TCanvas c(PapelA4(), TOrientacao::Retrato, TMargens{1, 1, 1, 1.5});
    c.Inicia();
    c.DefineFonte(QStringLiteral("ARIAL"));
    // Set before the position is worked out, because the line height follows the font size.
    c.DefineTamanho(10);
    c.IrPara(1, 29.7 - 1.5 - 3 * c.AlturaLinhaCm());  // three lines left
    // The mixed blanks and tabs between words must count as one separator, or the words read back
    // would differ from the list. The 3 is the left edge in centimetres, which the lines keep on
    // both pages.
    c.ImprimeParagrafo(palavras.join(QStringLiteral(" \t ")), 3);
    c.Termina();
    const QByteArray pdf = Pdf(c);
    EXPECT_EQ(Paginas(pdf), 2);
    const auto lidas = PdfPalavras(pdf);
    QStringList textos;
    // Words of one line share page and top, so they meet under one key. The order of the keys puts
    // the last line of the paragraph at the end of the map.
    std::map<std::pair<int, int>, std::pair<double, double>> linhas;  // (page, top in 0.1 mm) -> extent
    for (const TPdfPalavra &w : lidas) {
        textos << w.Texto;
        // The first word of a line sets its extent and the later ones widen it.
        auto [it, novo] = linhas.try_emplace({w.Pagina, int(w.YMin * 10)}, w.XMin, w.XMax);
        if (!novo) it->second = {std::min(it->second.first, w.XMin), std::max(it->second.second, w.XMax)};
    }
    EXPECT_EQ(textos, palavras);
    int naPagina1 = 0;
    for (const auto &[chave, extensao] : linhas) {
        naPagina1 += chave.first == 1;
        EXPECT_NEAR(extensao.first, 30, 0.3);
        // The key's address tells whether this is the map's last entry. Each line before it is
        // stretched to the right margin, 210 - 10 = 200 mm; the last one keeps its natural width.
        if (&chave != &std::prev(linhas.end())->first) {
            EXPECT_NEAR(extensao.second, 200, 0.3);
        } else {
            EXPECT_LT(extensao.second, 199);
        }
    }
    EXPECT_EQ(naPagina1, 3);
    EXPECT_EQ(AcharPalavra(lidas, QStringLiteral("palavra159"))->Pagina, 2);
}

TEST(ReportCanvas, WindowsFontNamesBoldSmallSizesAndColour)
{
    TCanvas c(PapelA4(), TOrientacao::Retrato);
    c.DefineFonte(QStringLiteral("ARIAL"));
    c.DefineTamanho(10);
    c.DefineNegrito(true);
    c.DefineCor(Qt::red);
    c.ImprimeEsquerda(QStringLiteral("NEGRITO"));
    c.NovaLinha();
    c.DefineNegrito(false);
    c.DefineCor(Qt::black);
    c.DefineFonte(QStringLiteral("Courier New"));
    // Three points must be kept as asked and not raised to some smallest size: nine characters
    // then measure about 5.7 mm.
    c.DefineTamanho(3);
    c.ImprimeEsquerda(QStringLiteral("MINUSCULO"));
    c.Regua(1, 20, 3.2);
    c.Termina();
    const QByteArray pdf = Pdf(c);
    const QString fontes = PdfFontes(pdf);
    EXPECT_TRUE(fontes.contains(QStringLiteral("LiberationSans-Bold"))) << fontes.toStdString();
    EXPECT_TRUE(fontes.contains(QStringLiteral("LiberationMono"))) << fontes.toStdString();
    const auto lidas = PdfPalavras(pdf);
    const TPdfPalavra *m = AcharPalavra(lidas, QStringLiteral("MINUSCULO"));
    ASSERT_TRUE(m);
    EXPECT_NEAR(m->XMax - m->XMin, Mono(9, 3), 0.2);
    const QImage img = PdfPagina(pdf, 1, 100);
    const TPdfPalavra *n = AcharPalavra(lidas, QStringLiteral("NEGRITO"));
    ASSERT_TRUE(n);
    bool vermelho = false;
    // The steps of 0.2 mm are finer than a pixel, 0.254 mm at 100 dpi, so no pixel of the word is
    // skipped. One clearly red pixel is enough, as the edges of the letters blend with the white.
    for (double x = n->XMin; x < n->XMax; x += 0.2)
        for (double y = n->YMin; y < n->YMax; y += 0.2) {
            const QColor p = img.pixelColor(int(x / 25.4 * 100), int(y / 25.4 * 100));
            vermelho = vermelho || (p.red() > 180 && p.green() < 80 && p.blue() < 80);
        }
    EXPECT_TRUE(vermelho);
    // The rule: dark at 3.2 cm, light 1 mm above and below.
    const auto cinza = [&](double yCm) { return qGray(img.pixel(int(10 / 2.54 * 100), int(yCm / 2.54 * 100))); };
    EXPECT_LT(cinza(3.2), 128);
    EXPECT_GT(cinza(3.0), 200);
    EXPECT_GT(cinza(3.4), 200);
}

TEST(ReportCanvas, ReplayOntoAPrinterWritingAPdfFile)
{
    TCanvas c(PapelCarta(), TOrientacao::Paisagem);
    c.DefineTab(4, 10, TAlinhamento::Esquerda, kTodasLinhas, 0, 0);
    for (int i = 0; i < 3; ++i) {
        c.ImprimeTab(QStringLiteral("linha%1").arg(i));
        // The feed is asked for after each row, the last one included, so three rows make four
        // pages. A page asked for this way stays in the report though empty, unlike one begun only
        // because the page before was full.
        c.NovaPagina();
    }
    c.Termina();
    QTemporaryDir pasta;
    const QString arquivo = pasta.filePath(QStringLiteral("impresso.pdf"));
    {
        // The printer is given no paper size, so the letter landscape read back must come from the
        // canvas. It goes out of scope before the file is opened, so the file is complete by then.
        QPrinter impressora(QPrinter::HighResolution);
        impressora.setOutputFormat(QPrinter::PdfFormat);
        impressora.setOutputFileName(arquivo);
        c.Reproduz(impressora);
    }
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray pdf = f.readAll();
    EXPECT_EQ(Paginas(pdf), 4);
    EXPECT_EQ(TamanhoPagina(pdf), QStringLiteral("792 x 612 pts (letter)"));
    const auto impressas = PdfPalavras(pdf);
    // The same canvas replayed through the PDF writer: both devices must put the words at the same
    // place on paper, whatever their own resolution.
    const auto escritas = PdfPalavras(Pdf(c));
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const TPdfPalavra *a = AcharPalavra(impressas, QStringLiteral("linha%1").arg(i));
        const TPdfPalavra *b = AcharPalavra(escritas, QStringLiteral("linha%1").arg(i));
        ASSERT_TRUE(a && b);
        EXPECT_EQ(a->Pagina, i + 1);
        EXPECT_NEAR(a->XMin, b->XMin, 0.3);
        EXPECT_NEAR(a->YMin, b->YMin, 0.3);
        EXPECT_NEAR(a->XMin, 40, 0.3);
    }
}

TEST(ReportCanvas, BitmapFillsItsRectangle)
{
    QImage logo(40, 20, QImage::Format_RGB32);
    logo.fill(Qt::blue);
    TCanvas c(PapelA4(), TOrientacao::Retrato);
    // The second point is the opposite corner and not a size: the picture covers 1 to 3 cm across
    // and 1 to 2 cm down.
    c.Imagem(QRectF(QPointF(1, 1), QPointF(3, 2)), logo);
    c.Termina();
    const QImage img = PdfPagina(Pdf(c), 1, 100);
    const auto azul = [&](double xCm, double yCm) {
        const QColor p = img.pixelColor(int(xCm / 2.54 * 100), int(yCm / 2.54 * 100));
        // White is high in blue as well, so only the low red tells the picture from the paper.
        return p.blue() > 200 && p.red() < 60;
    };
    const struct {
        double X, Y;
        // Apart from the centre, the samples lie 1 mm inside two opposite corners and 1 mm outside
        // each of the four sides.
        bool Azul;
    } casos[] = {{1.1, 1.1, true}, {2.9, 1.9, true}, {2.0, 1.5, true}, {0.9, 1.5, false},
                 {3.1, 1.5, false}, {2.0, 0.9, false}, {2.0, 2.1, false}};
    for (const auto &k : casos) {
        SCOPED_TRACE(k.X * 100 + k.Y);
        EXPECT_EQ(azul(k.X, k.Y), k.Azul);
    }
}

TEST(ReportCanvas, HomeMarginsAndFooterArea)
{
    TCanvas c(PapelA4(), TOrientacao::Paisagem, TMargens{1.5, 1, 1, 1.5});
    c.DefineTamanho(10);
    c.Inicia();
    const double linha = c.AlturaLinhaCm();
    // Changed after the page has begun; Home then moves to the new corner, 4 cm across and 2 cm
    // down.
    c.DefineMargemSuperior(2);
    c.DefineMargemEsquerda(4);
    c.Home();
    c.ImprimeEsquerda(QStringLiteral("CASA"));
    // Printed on the same line as CASA, with no feed between them, and ending at the right margin:
    // 297 - 10 = 287 mm.
    c.ImprimeDireita(QStringLiteral("DIREITA"));
    // Has to come before the move to the footer, whose position is counted from the bottom margin.
    c.DefineMargemInferior(0.5);
    c.IrParaRodape();
    c.ImprimeEsquerda(QStringLiteral("RODAPE"));
    c.Termina();
    // Printing the footer feeds no line and ending the report does not move the position, so Y is
    // still the top of the last line above the margin.
    EXPECT_NEAR(c.Y(), 21.0 - 0.5 - linha, 1e-9);
    const auto palavras = PdfPalavras(Pdf(c));
    const TPdfPalavra *casa = AcharPalavra(palavras, QStringLiteral("CASA"));
    const TPdfPalavra *direita = AcharPalavra(palavras, QStringLiteral("DIREITA"));
    const TPdfPalavra *rodape = AcharPalavra(palavras, QStringLiteral("RODAPE"));
    ASSERT_TRUE(casa && direita && rodape);
    EXPECT_NEAR(casa->XMin, 40, 0.3);
    EXPECT_NEAR(casa->YMin, 20, 0.3);  // the line's top at the top margin
    EXPECT_NEAR(direita->XMax, 297 - 10, 0.3);
    EXPECT_NEAR(rodape->YMin, 210 - 5 - linha * 10, 0.3);  // the last line above the bottom margin
    EXPECT_LT(rodape->YMax, 210 - 5 + 0.3);
}
