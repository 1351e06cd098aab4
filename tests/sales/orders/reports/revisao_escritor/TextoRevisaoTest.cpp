// What the printed page shows of the texts and numbers a print hands the writer, read back from the PDF.
#include "../RelatorioFixture.h"

namespace {
constexpr double V = IRelatorio::ValorNaoInformado;
}  // namespace

TEST_F(RelatorioTest, EveryTextShowsItsWordsApartAndTheDocumentStaysReadable)
{
    struct TCaso {
        const char *Texto;  // one cell of its own line
        const char *Lido;   // as the page reads, blanks made one
    };
    const TCaso casos[] = {
        {"Ação coração ÁÉÍÓÚ àèìòù âêô ãõ ç Ç", "Ação coração ÁÉÍÓÚ àèìòù âêô ãõ ç Ç"},
        {"1ª via nº 2 € 10,00 R$ 1.234,56 “aspas” ‘x’ – — … «»", "1ª via nº 2 € 10,00 R$ 1.234,56 “aspas” ‘x’ – — … «»"},
        // a line break or a tab inside a text (observations, reasons) must not glue the words
        {"Primeira linha\r\nsegunda\tcoluna\nfim", "Primeira linha segunda coluna fim"},
        {"antes\001depois", "antes depois"},
        // characters the standard fonts have no code for are replaced, one mark each
        {"Ωmega 😀 ≥ fim", "?mega ? ? fim"},
    };
    TRelatorioFPDF w(nullptr);
    auto cfg = ConfigPadrao();
    const QByteArray pdf = Gerar(w, *cfg, [&] {
        w.SetTamanhoFonte(8);
        for (const TCaso &c : casos) w.Celula(100, QString::fromUtf8(c.Texto), V, 1, 1, 0, false, V);
        w.SetFonte(QStringLiteral("ARIAL"));
        for (const TCaso &c : casos) w.Celula(100, QString::fromUtf8(c.Texto), V, 1, 1, 0, false, V);
        w.PularLinhas(0).Texto(QStringLiteral("Texto\r\nsolto"));
    });
    ASSERT_TRUE(PdfInfo(pdf).contains(QStringLiteral("Pages:           1"))) << PdfInfo(pdf).toStdString();
    const QString texto = PdfTexto(pdf);
    for (const TCaso &c : casos)
        EXPECT_EQ(texto.count(QString::fromUtf8(c.Lido)), 2) << c.Lido << "\n" << texto.toStdString();
    EXPECT_TRUE(texto.contains(QStringLiteral("Texto solto"))) << texto.toStdString();
    // measured as drawn: a centred text with a line break sits where its blank twin does
    Pdf::TFPDFExt &d = w.Documento();
    d.SetFont(QStringLiteral("Courier"), {}, 8);
    EXPECT_DOUBLE_EQ(d.GetStringWidth(QStringLiteral("a\r\nb")), d.GetStringWidth(QStringLiteral("a  b")));
}

TEST(ACVRevisao, AHalfAtTheCutDecimalIsNotLostToTheDoubleItIsStoredIn)
{
    struct TCaso {
        double Valor;
        int Casas;
        const char *Texto;
    };
    // 1.005 and 2.675 are held as 1.00499.. and 2.67499..; the print must read them as the screens do.
    const TCaso casos[] = {
        {1.005, 2, "1,01"},     {2.675, 2, "2,68"},         {-1.005, 2, "-1,01"},     {1.00005, 4, "1,0001"},
        {1234.5678, 2, "1.234,57"}, {0.29, 2, "0,29"},       {10.0049, 2, "10,00"},    {99999.995, 2, "100.000,00"},
    };
    for (const TCaso &c : casos)
        EXPECT_EQ(TRelatorioUtils::ACV(c.Valor, c.Casas, false), QString::fromUtf8(c.Texto)) << c.Valor;
}
