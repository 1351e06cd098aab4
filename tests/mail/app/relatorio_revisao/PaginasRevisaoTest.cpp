// The list report's pages as a reader sees them: how many there are and the page numbers under them.
#include "RelatorioFixture.h"
#include "LinhaTest.h"

namespace {

// The words of the footer's "Pág. x de y" on a page, joined, and its middle in millimetres.
struct TNumeroPagina {
    QString Texto;
    double Meio = 0;
};
// Without a footer on the page the result keeps an empty Texto and a Meio of 0, so the caller's
// comparisons fail rather than pass unnoticed. Should "Pág." occur more than once there, the last
// occurrence wins.
TNumeroPagina NumeroDaPagina(const std::vector<TPdfPalavra> &palavras, int pagina)
{
    TNumeroPagina n;
    // Adding to i, not subtracting from size(), keeps the bound right for lists shorter than four
    // words: the unsigned size would wrap around.
    for (size_t i = 0; i + 3 < palavras.size(); ++i) {
        const TPdfPalavra &p = palavras[i];
        if (p.Pagina != pagina || p.Texto != QStringLiteral("Pág.")) continue;
        const TPdfPalavra &fim = palavras[i + 3];
        n.Texto = QStringList{p.Texto, palavras[i + 1].Texto, palavras[i + 2].Texto, fim.Texto}.join(QLatin1Char(' '));
        // From the left edge of "Pág." to the right edge of the total, so the whole phrase is
        // measured.
        n.Meio = (p.XMin + fim.XMax) / 2;
    }
    return n;
}

TEST_F(Relatorio, APageFilledToItsLastLineEndsTheReportAndEveryPageNumberIsCentred)
{
    const QString nome = QStringLiteral("REL - PAGINA CHEIA");
    Configura(nome, {}, {});
    struct TCaso {
        int Apos;  // rows printed once the first page is full
        int Paginas;
    };
    // With 0 rows after the full page the report must stay at one page; with 1 it needs a second.
    for (const TCaso c : {TCaso{0, 1}, TCaso{1, 2}}) TestLinha::Rodar(c.Apos, [&] {
        int linhas = 0;
        Origem.Linhas = 0;
        Origem.Antes = [&] {
            // Rows until the line feed after one finds no line left on the page.
            const auto linha = [&] {
                ImprimeColuna(10, QStringLiteral("LINHA%1").arg(++linhas), 1, kColunaAposAnterior, 1, kSemLinhasRel, 0, 0);
            };
            while (F_REL->Canvas()->PaginaAtual() == 1) linha();
            // The canvas already stands on page 2 here. With Apos at 0 nothing is printed on it,
            // and the empty page must not count.
            for (int i = 0; i < c.Apos; ++i) linha();
        };
        const QByteArray pdf = EmPdf(nome);
        // The line feed closes the number: without it, an expected 1 would also match 12.
        EXPECT_TRUE(PdfInfo(pdf).contains(QStringLiteral("Pages:           %1\n").arg(c.Paginas)))
            << PdfInfo(pdf).toStdString();
        const auto palavras = PdfPalavras(pdf);
        const TPdfPalavra *ultima = AcharPalavra(palavras, QStringLiteral("LINHA%1").arg(linhas));
        ASSERT_TRUE(ultima);
        EXPECT_EQ(ultima->Pagina, c.Paginas) << "the last row is on the last page";
        for (int p = 1; p <= c.Paginas; ++p) {
            const TNumeroPagina n = NumeroDaPagina(palavras, p);
            EXPECT_EQ(n.Texto, QStringLiteral("Pág. %1 de %2").arg(p).arg(c.Paginas));
            // Centred between the margins of 1 cm on A4 portrait.
            EXPECT_NEAR(n.Meio, 105, 0.5) << "page " << p;
        }
    });
}

TEST_F(Relatorio, AMemoWordLongerThanTheLineGoesOnOverTheNextLinesInsideTheMargin)
{
    const QString nome = QStringLiteral("REL - MEMO");
    Configura(nome, {}, {});
    // One word of 239 characters without a blank, so it can only be continued by breaking inside
    // it.
    const QString endereco = QStringLiteral("http://intranet.quva.local/pedidos/") + QString(200, QLatin1Char('x')) +
                             QStringLiteral("/fim");
    const QString texto = QStringLiteral("Veja ") + endereco + QStringLiteral(" e responda.");
    Origem.Linhas = 0;
    Origem.Antes = [&] { ImprimeMemo(texto, FonteCorpo(), 1, 8); };
    const auto palavras = PdfPalavras(EmPdf(nome));
    QString corpo;
    for (const TPdfPalavra &p : palavras) {
        // Picks the memo's pieces out of the page's other words: a continued line of the address
        // starts with x, and its tail ends in "/fim".
        if (p.Texto.startsWith(QLatin1String("http")) || p.Texto.startsWith(QLatin1Char('x')) ||
            p.Texto == QLatin1String("Veja") || p.Texto.endsWith(QLatin1String("/fim")) ||
            p.Texto == QLatin1String("e") || p.Texto == QLatin1String("responda.")) {
            corpo += p.Texto;
            // A4's 210 mm less the 10 mm margin, with 0.2 mm of tolerance.
            EXPECT_LE(p.XMax, 200 + 0.2) << p.Texto.toStdString() << ": past the right margin";
        }
    }
    // The extracted words carry no blanks, so the source is compared without its own. A piece
    // lost, repeated or out of order shows up here.
    EXPECT_EQ(corpo, QString(texto).remove(QLatin1Char(' '))) << "nothing of the text is lost";
}

TEST_F(Relatorio, AMemoKeepsTheLineBreaksOfItsText)
{
    const QString nome = QStringLiteral("REL - PARAGRAFOS");
    Configura(nome, {}, {});
    Origem.Linhas = 0;
    Origem.Antes = [] {
        // CR LF and a lone LF each count as one break, and the closing one adds no blank line:
        // "DEPOIS" comes right under "Item tres".
        ImprimeMemo(QStringLiteral("Prezados,\r\n\r\nItem um\r\nItem dois\nItem tres\r\n"), FonteCorpo(), 1, 8);
        ImprimeColuna(10, QStringLiteral("DEPOIS"), 1, kColunaAposAnterior, 1, kSemLinhasRel, 0, 0);
    };
    const auto palavras = PdfPalavras(EmPdf(nome));
    const auto topo = [&](const char *texto) {
        const TPdfPalavra *p = AcharPalavra(palavras, QString::fromLatin1(texto));
        return p ? p->YMin : -1.0;
    };
    const double linha = topo("Item") - topo("Prezados,");  // a blank line between them: two lines
    // A missing "Item" gives -1 less the other top, which stops the test here.
    ASSERT_GT(linha, 0);
    struct TCaso {
        const char *Palavra;
        int Linhas;  // below "Prezados,"
    };
    for (const TCaso c : {TCaso{"um", 2}, TCaso{"dois", 3}, TCaso{"tres", 4}, TCaso{"DEPOIS", 5}}) {
        // The measured distance spans two lines, hence the half: were it 8 mm, "tres" would be due
        // 4 * 8 / 2 = 16 mm below.
        EXPECT_NEAR(topo(c.Palavra) - topo("Prezados,"), c.Linhas * linha / 2, 0.3) << c.Palavra;
        EXPECT_LT(AcharPalavra(palavras, QString::fromLatin1(c.Palavra))->XMin, 30) << c.Palavra << " starts its own line";
    }
}

}  // namespace
