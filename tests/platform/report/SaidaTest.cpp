// A finished canvas into a PDF file, onto a printer prepared by name, and into the preview.
#include "PdfLeitura.h"
#include "QtPrinters.h"
#include "Report.Saida.h"

#include <QFile>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Report;

namespace {
// Finishes the canvas with Termina before handing it back, so callers can write or show it at
// once. Each page carries a different word, which lets a test prove that a text landed on page 2
// and not merely somewhere in the document.
void DuasPaginas(TCanvas &c)
{
    c.DefineTamanho(12);
    c.ImprimeCentro(QStringLiteral("PRIMEIRA"));
    c.NovaPagina();
    c.ImprimeCentro(QStringLiteral("SEGUNDA"));
    c.Termina();
}
}  // namespace

TEST(ReportSaida, PdfFileWithTitleAndUnwritablePath)
{
    TCanvas c(PapelA4(), TOrientacao::Retrato);
    DuasPaginas(c);
    QTemporaryDir pasta;
    const QString arquivo = pasta.filePath(QStringLiteral("rel.pdf"));
    // Stops the test on failure, because everything below reads this file back.
    ASSERT_TRUE(GravaPdf(c, arquivo, QStringLiteral("Relatório ERP Quva - X")));
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray pdf = f.readAll();
    const QString info = PdfInfo(pdf);
    EXPECT_TRUE(info.contains(QStringLiteral("Relatório ERP Quva - X"))) << info.toStdString();
    // The line end in the pattern keeps a count such as 20 from matching as 2.
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+2\\n")))) << info.toStdString();
    const auto palavras = PdfPalavras(pdf);
    ASSERT_TRUE(AcharPalavra(palavras, QStringLiteral("SEGUNDA"), 2));
    // The folder nao/existe is never created, so the path cannot be opened, and the failure has to
    // come back as false.
    EXPECT_FALSE(GravaPdf(c, pasta.filePath(QStringLiteral("nao/existe/rel.pdf"))));
}

TEST(ReportSaida, PrinterPreparedByName)
{
    const struct {
        const char *Nome;
        int Copias, CopiasEsperadas;
    } casos[] = {{"", 2, 2}, {"impressora que nao existe", 3, 3}, {"  ", 0, 1}};
    for (const auto &k : casos) {
        SCOPED_TRACE(k.Nome);
        QPrinter p;
        // Read before the call, since the default printer differs from machine to machine and
        // cannot be written as a constant.
        const QString antes = p.printerName();
        EXPECT_FALSE(PreparaImpressora(p, {QString::fromLatin1(k.Nome), k.Copias, QStringLiteral("Relatório ERP Quva - Y")}));
        EXPECT_EQ(p.printerName(), antes);  // the platform's choice stays
        EXPECT_EQ(p.copyCount(), k.CopiasEsperadas);
        EXPECT_EQ(p.docName(), QStringLiteral("Relatório ERP Quva - Y"));
    }
}

TEST(ReportSaida, PreviewButtonsFollowTheFlags)
{
    TCanvas c(PapelA4(), TOrientacao::Paisagem);
    DuasPaginas(c);
    const struct {
        bool Imprimir, Salvar;
    } casos[] = {{true, true}, {true, false}, {false, true}, {false, false}};
    for (const auto &k : casos) {
        // Labels the four cases 11, 10, 1 and 0.
        SCOPED_TRACE(k.Imprimir * 10 + k.Salvar);
        TPrevia d(c, QStringLiteral("Visualizador de relatório - X"), k.Imprimir, k.Salvar);
        d.show();
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Visualizador de relatório - X"));
        EXPECT_TRUE(d.windowState() & Qt::WindowMaximized);
        EXPECT_TRUE(d.isModal());
        EXPECT_EQ(d.BotaoImprimir()->isVisible(), k.Imprimir);
        EXPECT_EQ(d.BotaoSalvar()->isVisible(), k.Salvar);
        // The spies must be connected before the clicks, or the signals would go uncounted.
        QSignalSpy imprimir(&d, &TPrevia::ImprimirPedido), salvar(&d, &TPrevia::SalvarPedido);
        d.BotaoImprimir()->click();
        d.BotaoSalvar()->click();
        // A hidden button still emits when clicked in code; the user cannot reach it.
        EXPECT_EQ(imprimir.count(), 1);
        EXPECT_EQ(salvar.count(), 1);
        const QImage tela = d.grab().toImage();
        ASSERT_FALSE(tela.isNull());
        int escuros = 0;
        // Samples every second pixel both ways, about a quarter of the image. Each comparison adds
        // 0 or 1 to the count.
        for (int y = 0; y < tela.height(); y += 2)
            for (int x = 0; x < tela.width(); x += 2) escuros += qGray(tela.pixel(x, y)) < 60;
        EXPECT_GT(escuros, 20);  // the first page's text shows
    }
}

TEST(ReportSaida, PageImageHoldsTheTextWhereThePdfHasIt)
{
    TCanvas c(PapelA4(), TOrientacao::Retrato);
    DuasPaginas(c);
    const QImage img = ImagemDaPagina(c, 2, 100);
    // A4 is 210 x 297 mm; at 100 dots per inch that is 826.8 x 1169.3, cut down to whole pixels.
    EXPECT_EQ(img.size(), QSize(826, 1169));
    const auto palavras = PdfPalavras([&] {
        QTemporaryDir pasta;
        const QString arquivo = pasta.filePath(QStringLiteral("p.pdf"));
        EXPECT_TRUE(GravaPdf(c, arquivo));
        QFile f(arquivo);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        // The bytes are read out before the return destroys the temporary folder and the file with
        // it.
        return f.readAll();
    }());
    const TPdfPalavra *w = AcharPalavra(palavras, QStringLiteral("SEGUNDA"), 2);
    // The pointer is dereferenced below, so a missing word has to end the test here.
    ASSERT_TRUE(w);
    int escuros = 0;
    // The word's box is in millimetres: x = 105 gives pixel 105 / 25.4 * 100 = 413. A step of 0.25
    // mm is just under one pixel, so no pixel inside the box is skipped.
    for (double x = w->XMin; x < w->XMax; x += 0.25)
        for (double y = w->YMin; y < w->YMax; y += 0.25) escuros += qGray(img.pixel(int(x / 25.4 * 100), int(y / 25.4 * 100))) < 128;
    EXPECT_GT(escuros, 10);
}
