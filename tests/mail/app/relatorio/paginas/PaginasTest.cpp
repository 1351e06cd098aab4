// What the list reports print: header and footer read back from the pages, paper, the print
// routines, and the spreadsheet mode read back from its file.
#include "RelatorioFixture.h"
#include "LinhaTest.h"

#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

namespace {

// Each case stores one combination of the footer columns in the row, prints, and looks for the
// four footer texts in the PDF.
TEST_F(Relatorio, FooterVariants)
{
    const QString nome = QStringLiteral("REL - RODAPE");
    // The expected date is made with the date format in force, as a fixed text would depend on the
    // machine's settings.
    const QString data = Rtl::FormatDateTime(QStringLiteral("dddddd"), Rtl::Now());
    const QString versao = QStringLiteral("ERP Quva - versão: 05/11/2026 - REL - RODAPE");
    // The four strings go into the row as they are; the four flags say which text must then be on
    // the page: version line, page number, user and date.
    struct TCaso {
        const char *NomeRel, *NrPag, *DataHora, *Usuario;
        bool Versao, Pagina, Usr, Data;
    };
    // The second and fourth cases both ask for the date. With EXIBEUSUARIO at NAO the date is
    // printed, with it empty it is not, so an empty column does not count as NAO.
    const TCaso casos[] = {
        {"SIM", "SIM", "SIM", "SIM", true, true, true, true},
        {"NAO", "NAO", "SIM", "NAO", false, false, false, true},
        {"NAO", "NAO", "NAO", "SIM", false, false, true, false},
        {"NAO", "NAO", "SIM", "", false, false, false, false},  // no date line without EXIBEUSUARIO
        {"SIM", "NAO", "NAO", "NAO", true, false, false, false},
        {"NAO", "SIM", "NAO", "NAO", false, true, false, false},
        {"NAO", "NAO", "NAO", "NAO", false, false, false, false},
    };
    for (const TCaso &c : casos) TestLinha::Rodar(std::string(c.NomeRel) + c.NrPag + c.DataHora + c.Usuario, [&] {
        Principal({QStringLiteral("DELETE FROM CFGREL")});
        Configura(nome, {}, {});
        // The first three placeholders stand inside quotes in the statement. The fourth has none
        // because its argument brings its own, also when the value is empty.
        Principal({QStringLiteral("UPDATE CFGREL SET EXIBENOMEREL = '%1', EXIBENRPAG = '%2', EXIBEDATAHORA = '%3', "
                                  "EXIBEUSUARIO = %4")
                       .arg(QString::fromLatin1(c.NomeRel), QString::fromLatin1(c.NrPag), QString::fromLatin1(c.DataHora),
                            *c.Usuario ? QStringLiteral("'%1'").arg(QString::fromLatin1(c.Usuario)) : QStringLiteral("''"))});
        const QString texto = PdfTexto(EmPdf(nome));
        EXPECT_EQ(texto.contains(versao), c.Versao) << texto.toStdString();
        // The listing fits on one page here, so both the number and the total are 1.
        EXPECT_EQ(texto.contains(QStringLiteral("Pág. 1 de 1")), c.Pagina);
        EXPECT_EQ(texto.contains(QStringLiteral("ANA")), c.Usr);
        EXPECT_EQ(texto.contains(data), c.Data);
    });
}

// The first page carries the full company block; later pages repeat just the name and the title.
// The same listing is then printed with changed settings to see which parts of the header follow
// them.
TEST_F(Relatorio, HeaderOnFirstAndLaterPages)
{
    const QString nome = QStringLiteral("REL - CABECALHO");
    Configura(nome, {}, {});
    // Enough lines for a second page and no third, as the check for "Pág. 2 de 2" confirms.
    Origem.Linhas = 130;
    auto palavras = PdfPalavras(EmPdf(nome));
    // The words of a page's top (the footer repeats the report's name).
    const auto texto = [&](int pagina, double ateMm = 300) {
        // The lambda reads palavras by reference, so after the later reassignment it works on the
        // new PDF. The default limit of 300 mm exceeds the 297 mm of A4's longer side and so takes
        // in the whole page.
        QString t;
        for (const auto &p : palavras)
            if (p.Pagina == pagina && p.YMax < ateMm) t += p.Texto + QLatin1Char(' ');
        return t;
    };
    // The upper 60 mm hold the header. Without this limit the report's name in the footer would
    // satisfy the title checks.
    const QString p1 = texto(1, 60), p2 = texto(2, 60);
    EXPECT_TRUE(p1.contains(QStringLiteral("AUTOPECAS QUVA LTDA")));
    EXPECT_TRUE(p1.contains(QStringLiteral("CNPJ: 12.345.678/0001-90 IE: 123456")));
    EXPECT_TRUE(p1.contains(QStringLiteral("RUA DAS FLORES, 100 - CENTRO - CEP:80000-000 - CURITIBA / PR")));
    EXPECT_TRUE(p1.contains(QStringLiteral("Fone: 41-3333-4444 e-mail: contato@quva.com.br"))) << p1.toStdString();
    EXPECT_TRUE(p1.contains(QStringLiteral("CABECALHO")));
    EXPECT_TRUE(p2.contains(QStringLiteral("AUTOPECAS QUVA LTDA")));
    EXPECT_TRUE(p2.contains(QStringLiteral("CABECALHO")));
    EXPECT_FALSE(p2.contains(QStringLiteral("CNPJ")));
    EXPECT_FALSE(p2.contains(QStringLiteral("Fone")));
    EXPECT_TRUE(texto(2).contains(QStringLiteral("Pág. 2 de 2"))) << texto(2).toStdString();
    // The body starts below the header on every page.
    const auto *nome1 = AcharPalavra(palavras, QStringLiteral("CABECALHO"), 1);
    const auto *linha1 = AcharPalavra(palavras, QStringLiteral("LINHA1"), 1);
    // A missing word gives a null pointer, so this has to stop the test before the comparison
    // reads through it.
    ASSERT_TRUE(nome1 && linha1);
    // Positions grow downwards: the top of the first line must have a larger value than the bottom
    // of the title.
    EXPECT_GT(linha1->YMin, nome1->YMax);

    // Both phones: joined by " / ".
    Variaveis().DadosEmpresa.TELEFONE2 = QStringLiteral("5555-6666");
    Origem.Linhas = 1;
    QString t = PdfTexto(EmPdf(nome));
    // The area code 41 is repeated before the second number, giving 41-3333-4444 / 41-5555-6666.
    EXPECT_TRUE(t.contains(QStringLiteral("Fone: 41-3333-4444 / 41-5555-6666 e-mail:"))) << t.toStdString();

    // Without the company block the name goes too; the title stays.
    Principal({QStringLiteral("UPDATE CFGREL SET EXIBECABECEMP = 'NAO'")});
    t = PdfTexto(EmPdf(nome));
    EXPECT_FALSE(t.contains(QStringLiteral("AUTOPECAS")));
    EXPECT_TRUE(t.contains(QStringLiteral("CABECALHO")));

    // WIMPRIMECABECEMP "NAO": the next header without company and title, later ones as usual.
    Principal({QStringLiteral("UPDATE CFGREL SET EXIBECABECEMP = 'SIM'")});
    Origem.Linhas = 130;
    // A request for a single header. Page 1 comes without company and title, page 2 has them
    // again, and the field itself is back at SIM after the listing.
    F_REL->WIMPRIMECABECEMP = QStringLiteral("NAO");
    palavras = PdfPalavras(EmPdf(nome));
    EXPECT_FALSE(texto(1, 60).contains(QStringLiteral("AUTOPECAS")));
    EXPECT_FALSE(texto(1, 60).contains(QStringLiteral("CABECALHO")));
    EXPECT_TRUE(texto(2, 60).contains(QStringLiteral("AUTOPECAS")));
    EXPECT_TRUE(texto(2, 60).contains(QStringLiteral("CABECALHO")));
    EXPECT_EQ(F_REL->WIMPRIMECABECEMP, QStringLiteral("SIM"));
}

// Paper and orientation are read from the row, and the resulting page size is checked in points,
// 72 to the inch.
TEST_F(Relatorio, PaperAndOrientationFromTheRow)
{
    const struct {
        // OFICIO is 14 by 8.5 inches when lying down: 14 x 72 = 1008 and 8.5 x 72 = 612. Landscape
        // exchanges width and height, and an orientation that is not recognised exchanges nothing.
        const char *Papel, *Orientacao, *Tamanho;
    } casos[] = {
        {"CARTA", "RETRATO", "612 x 792 pts (letter)"},
        {"OFICIO", "PAISAGEM", "1008 x 612 pts"},
        {"A4", "DE LADO", "595 x 842 pts (A4)"},  // an unknown orientation leaves the paper upright
    };
    const QString nome = QStringLiteral("REL - PAPEL");
    Origem.Linhas = 1;
    for (const auto &c : casos) TestLinha::Rodar(c.Papel, [&] {
        Principal({QStringLiteral("DELETE FROM CFGREL")});
        Configura(nome, {}, {});
        Principal({QStringLiteral("UPDATE CFGREL SET TAMANHOPAPEL = '%1', ORIENTACAO = '%2'")
                       .arg(QString::fromLatin1(c.Papel), QString::fromLatin1(c.Orientacao))});
        const QString info = PdfInfo(EmPdf(nome));
        EXPECT_TRUE(info.contains(QString::fromLatin1(c.Tamanho))) << info.toStdString();
    });
}

TEST_F(Relatorio, TitleFromTheNameWithoutHyphen)
{
    Configura(QStringLiteral("LISTA GERAL"), {}, {});
    // Called in lower case, while the row is in capitals. With no hyphen to split at, the whole
    // name serves as the title.
    const QString texto = PdfTexto(EmPdf(QStringLiteral("lista geral")));
    EXPECT_TRUE(texto.contains(QStringLiteral("LISTA GERAL"))) << texto.toStdString();
}

// Checks the drawn parts of the header by rendering the page and looking at its pixels, since the
// text extracted from a PDF shows neither picture, colour nor rule.
TEST_F(Relatorio, LogoColourAndRule)
{
    const QString nome = QStringLiteral("REL - LOGO");
    Configura(nome, {}, {});
    Principal({QStringLiteral("UPDATE CFGREL SET CORFONTE = 'VERMELHO'")});
    // A plain green bitmap: the colour is found nowhere else in this header, so green at the
    // expected place can only be the logo.
    QImage logo(40, 20, QImage::Format_RGB32);
    logo.fill(QColor(0, 160, 0));
    // The header picks up the logo under this file name, so the file must exist before the listing
    // runs.
    ASSERT_TRUE(logo.save(TempFile(QStringLiteral("logoemp.bmp")), "BMP"));
    Origem.Linhas = 1;
    const QByteArray pdf = EmPdf(nome);
    const QImage pagina = PdfPagina(pdf, 1, 100);
    const double pxPorCm = 100 / 2.54;
    // Turns centimetres on the page into a pixel. At 100 dots per inch a centimetre is about 39.4
    // pixels, so (2, 1.5) is read at pixel 78, 59.
    const auto em = [&](double x, double y) { return pagina.pixelColor(int(x * pxPorCm), int(y * pxPorCm)); };
    EXPECT_TRUE(TestUi::SameColor(em(2, 1.5), QColor(0, 160, 0), 30)) << em(2, 1.5).name().toStdString();
    // A point to the right of the logo must still be white, which bounds the width at which the
    // picture is drawn.
    EXPECT_TRUE(TestUi::SameColor(em(3.5, 1.2), Qt::white, 10));
    // The company's name in red: some pixel of its word is red.
    const auto palavras = PdfPalavras(pdf);
    const auto *empresa = AcharPalavra(palavras, QStringLiteral("AUTOPECAS"), 1);
    ASSERT_NE(empresa, nullptr);
    bool vermelho = false;
    // The word positions are in millimetres, unlike the centimetres used above, hence a second
    // factor.
    const double pxPorMm = 100 / 25.4;
    for (int x = int(empresa->XMin * pxPorMm); x < int(empresa->XMax * pxPorMm); ++x)
        for (int y = int(empresa->YMin * pxPorMm); y < int(empresa->YMax * pxPorMm); ++y) {
            const QColor c = pagina.pixelColor(x, y);
            // One clearly red pixel is enough, because the box around the word is mostly
            // background and smoothing lightens the edges of the letters.
            vermelho = vermelho || (c.red() > 180 && c.green() < 90 && c.blue() < 90);
        }
    EXPECT_TRUE(vermelho);
    // The rule under the name starts after the logo, at 3.2 cm.
    const double yRegra = empresa->YMax / 10 + 0.1;
    bool achou = false;
    // The rule is thin and its exact height depends on rounding, so a band of 0.35 cm is searched
    // in steps of 0.01 cm. Both conditions must hold at the same height: dark at 3.4 cm and white
    // at 3.1 cm, which places the start between them.
    for (double y = yRegra - 0.15; y < yRegra + 0.2 && !achou; y += 0.01)
        achou = TestUi::SameColor(em(3.4, y), Qt::black, 90) && TestUi::SameColor(em(3.1, y), Qt::white, 10);
    EXPECT_TRUE(achou);
}

// The print routines need a listing in progress, so they are called from Antes. Measurements taken
// there are later compared with the positions of the words in the finished PDF.
TEST_F(Relatorio, RoutinesOnThePage)
{
    const QString nome = QStringLiteral("REL - ROTINAS");
    Configura(nome, {}, {});
    Principal({QStringLiteral("UPDATE CFGREL SET MARGEM = '1,5', TAMANHOFONTE = '09,5'")});
    double alturaLinha = 0, avanco = 0, largura11 = 0;
    bool novaAntes = false, novaDepois = true;
    // No lines from the origin itself, so the words found on the page come from the calls below.
    Origem.Linhas = 0;
    QString status;
    Origem.Antes = [&] {
        // FPROGRESSO is not created here, so the listing shows a status window of its own. It is
        // found by its title and must be gone from view once the listing ends.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->windowTitle() == QStringLiteral("Gerando relatório... Aguarde!"))
                if (auto *l = w->findChild<QLabel *>(QStringLiteral("labelStatus"))) status = l->text();
        Report::TCanvas *c = F_REL->Canvas();
        EXPECT_EQ(TamanhoFontePadrao(), 9.5);
        EXPECT_EQ(FontePadrao(), QStringLiteral("Courier New"));
        // WNovaPagina is true while nothing has advanced on the page, and NovaLinha turns it off;
        // hence one reading before the call and one after.
        novaAntes = F_REL->WNovaPagina;
        alturaLinha = c->AlturaLinhaCm();
        const double y = c->Y();
        // The argument counts extra blank lines: NovaLinha(1) moves down by two line heights, one
        // for the line break and one for the blank line.
        NovaLinha(1);
        avanco = c->Y() - y;
        novaDepois = F_REL->WNovaPagina;
        // A column of 10 characters occupies 11 character widths, the last one as a gap to its
        // neighbour. The dashes measure that step in the font of the body.
        largura11 = c->LarguraTextoCm(QString(11, QLatin1Char('-')));
        // Three columns of equal width, each placed after the one before. The second is shifted by
        // 50 inside its tab and the third is aligned to the right.
        ImprimeColuna(10, QStringLiteral("PRIMEIRA"), 0, kColunaAposAnterior, 1, kTodasLinhasRel, 0, 0);
        ImprimeColuna(10, QStringLiteral("SEGUNDA"), 0, kColunaAposAnterior, 1, kSemLinhasRel, 0, 50);
        ImprimeColuna(10, QStringLiteral("DIREITA"), 1, kColunaAposAnterior, 0, kSemLinhasRel, 0, 0);
        NegritoLigado();
        // Printed 4 cm from the left. The tab character is dropped and not replaced by a space, so
        // the two words come back joined as "umparagrafo".
        ImprimeMemo(QStringLiteral("um\tparagrafo curto"), QStringLiteral("ARIAL"), 4, 8);
        NegritoDesligado();
    };
    const auto palavras = PdfPalavras(EmPdf(nome));
    EXPECT_EQ(status, QStringLiteral("Imprimindo página 1"));
    for (QWidget *w : QApplication::topLevelWidgets())
        EXPECT_FALSE(w->isVisible() && w->windowTitle() == QStringLiteral("Gerando relatório... Aguarde!"));
    EXPECT_TRUE(novaAntes);
    EXPECT_FALSE(novaDepois);
    EXPECT_NEAR(avanco, 2 * alturaLinha, 1e-9);
    const auto *p1 = AcharPalavra(palavras, QStringLiteral("PRIMEIRA"));
    const auto *p2 = AcharPalavra(palavras, QStringLiteral("SEGUNDA"));
    const auto *p3 = AcharPalavra(palavras, QStringLiteral("DIREITA"));
    const auto *memo = AcharPalavra(palavras, QStringLiteral("umparagrafo"));
    ASSERT_TRUE(p1 && p2 && p3 && memo);
    EXPECT_NEAR(p1->XMin, 15.0, 0.6);                              // MARGEM 1,5 cm
    // Starts from the 15 mm margin, adds one tab (the width in centimetres times 10 gives
    // millimetres) and then the shift: 50 hundredths of an inch are 0.5 x 25.4 = 12.7 mm.
    EXPECT_NEAR(p2->XMin, 15.0 + largura11 * 10 + 12.7, 0.6);      // 50 hundredths of an inch inside its tab
    // The right edge is compared here, as the left one would depend on the length of the word.
    EXPECT_NEAR(p3->XMax, 15.0 + 3 * largura11 * 10, 0.6);         // right-aligned in the third tab
    EXPECT_NEAR(memo->XMin, 40.0, 0.6);
}

// Spreadsheet mode --------------------------------------------------------------------------------

QByteArray DoZip(const QString &arquivo, const char *entrada)
{
    // Returns the unpacked bytes of one entry. A file that cannot be opened as a zip and an entry
    // that is missing both give an empty array, so callers have to check for emptiness before they
    // conclude that a text is absent.
    int erro = 0;
    zip_t *z = zip_open(QFile::encodeName(arquivo).constData(), ZIP_RDONLY, &erro);
    if (!z) return {};
    QByteArray r;
    zip_stat_t st;
    if (zip_stat(z, entrada, 0, &st) == 0) {
        if (zip_file_t *f = zip_fopen(z, entrada, 0)) {
            // The buffer gets the unpacked size before the read, because zip_fread writes straight
            // into it.
            r.resize(static_cast<qsizetype>(st.size));
            zip_fread(f, r.data(), st.size);
            zip_fclose(f);
        }
    }
    zip_close(z);
    return r;
}

// Receives the files a listing asks the desktop to open and notes their paths instead of starting
// a program. QDesktopServices calls the slot by its name, which is why the class needs Q_OBJECT
// and the moc file included at the end.
class TAbertos : public QObject {
    Q_OBJECT
public:
    QStringList Arquivos;
public slots:
    void Abre(const QUrl &u) { Arquivos << u.toLocalFile(); }
};

// Two listings in spreadsheet mode. The test checks where the files are put and that each is
// opened, then unpacks the first workbook to compare its cells with what the body printed.
TEST_F(Relatorio, SpreadsheetReadBack)
{
    TAbertos abertos;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &abertos, "Abre");
    // The desktop service keeps a pointer to abertos. Declared after it, this guard runs first on
    // the way out and removes the handler before the object is destroyed.
    const auto solta = qScopeGuard([] { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); });
    const QString nome = QStringLiteral("REL - PLANILHA");
    Configura(nome, {}, {});
    // A spreadsheet in the temporary folder that no listing made. It must still be there after
    // both runs.
    const QString alheio = QDir(Variaveis().PastaTemp).filePath(QStringLiteral("OUTRO.XLSX"));
    ASSERT_TRUE(QFile(alheio).open(QIODevice::WriteOnly));
    Origem.Linhas = 0;
    Origem.Antes = [] {
        ImprimeColuna(10, QStringLiteral("CODIGO"), 0, kColunaAposAnterior, 1, kTodasLinhasRel, 0, 0);
        // Marks the next column as a number and is raised again for each one. The 007 printed
        // without it stays text and so keeps its zeros.
        F_REL->FormataValorExcel = true;
        ImprimeColuna(10, QStringLiteral("1.234,56"), 0, kColunaAposAnterior, 0, 0, 0, 0);
        F_REL->FormataValorExcel = true;
        ImprimeColuna(10, QStringLiteral("12,5%"), 0, kColunaAposAnterior, 0, 0, 0, 0);
        ImprimeColuna(10, QStringLiteral("007"), 1, kColunaAposAnterior, 0, 0, 0, 0);
        NovaLinha(0);
        ImprimeMemo(QStringLiteral("observacao"), QStringLiteral("ARIAL"), 1, 8);
    };
    // Unlike the e-mail request, this mode is not switched off by a listing: the second call
    // relies on it, and the test turns it off itself at the end.
    F_REL->WGERAREXCEL = true;
    F_REL->GeraRelatorio(&Origem, nome, QStringLiteral("Relatorio"), 8, 1, QStringLiteral("Planilha de teste"), {});
    // Copied at once because the next listing puts its own path into EXCEL.
    const QString primeiro = F_REL->EXCEL;
    F_REL->GeraRelatorio(&Origem, nome, QStringLiteral("Relatorio"), 8, 1, {}, {});
    const QString segundo = F_REL->EXCEL;
    EXPECT_NE(primeiro, segundo);
    // In the program's temporary folder, in its folder for this terminal and user.
    const QString pasta = QDir(Variaveis().PastaTemp).filePath(QStringLiteral("PLANILHAS_T01_ANA"));
    EXPECT_EQ(QFileInfo(primeiro).absolutePath(), pasta);
    EXPECT_EQ(QFileInfo(segundo).absolutePath(), pasta);
    // The first file has to survive the second listing, since the user may still have it open.
    EXPECT_TRUE(QFile::exists(primeiro));
    EXPECT_TRUE(QFile::exists(segundo));
    EXPECT_TRUE(QFile::exists(alheio));
    EXPECT_EQ(abertos.Arquivos, (QStringList{primeiro, segundo}));
    EXPECT_TRUE(Impressoras->Trabalhos.empty());

    const QString folha = QString::fromUtf8(DoZip(primeiro, "xl/worksheets/sheet1.xml"));
    const QString textos = QString::fromUtf8(DoZip(primeiro, "xl/sharedStrings.xml"));
    const QString estilos = QString::fromUtf8(DoZip(primeiro, "xl/styles.xml"));
    ASSERT_FALSE(folha.isEmpty());
    // Three heading rows, each merged over the nine columns A to I; the body then starts in row 5.
    for (const char *m : {"A1:I1", "A2:I2", "A3:I3"})
        EXPECT_TRUE(folha.contains(QStringLiteral("<mergeCell ref=\"%1\"/>").arg(QString::fromLatin1(m)))) << m;
    EXPECT_TRUE(folha.contains(QStringLiteral("orientation=\"landscape\"")));
    EXPECT_TRUE(textos.contains(QStringLiteral("AUTOPECAS QUVA LTDA")));
    EXPECT_TRUE(textos.contains(QStringLiteral("PLANILHA DE TESTE")));
    EXPECT_TRUE(textos.contains(QStringLiteral("observacao")));
    EXPECT_TRUE(estilos.contains(QStringLiteral("numFmtId=\"49\"")));  // "@"
    const auto celula = [&](const QString &ref) {
        // Gives the cell's attributes, a bar and its content, or an empty string when there is no
        // such cell. The content is matched as briefly as possible so that it ends at the first
        // closing tag and does not run into later cells.
        const auto m = QRegularExpression(QStringLiteral("<c r=\"%1\"([^>]*)>(.*?)</c>").arg(ref)).match(folha);
        return m.hasMatch() ? m.captured(1) + QLatin1Char('|') + m.captured(2) : QString();
    };
    // t="s" marks a text cell, whose value is an index into the shared strings.
    EXPECT_TRUE(celula(QStringLiteral("A5")).contains(QStringLiteral("t=\"s\""))) << celula(QStringLiteral("A5")).toStdString();
    // Nothing before the bar means no text type, so this is a real number: 1.234,56 loses its
    // thousands point and the comma becomes a decimal point.
    EXPECT_EQ(celula(QStringLiteral("B5")), QStringLiteral("|<v>1234.56</v>"));
    // The percent sign is dropped without dividing, so 12,5% is stored as 12.5 and not as 0.125.
    EXPECT_EQ(celula(QStringLiteral("C5")), QStringLiteral("|<v>12.5</v>"));
    EXPECT_TRUE(celula(QStringLiteral("D5")).contains(QStringLiteral("t=\"s\"")));
    EXPECT_TRUE(celula(QStringLiteral("A7")).contains(QStringLiteral("t=\"s\"")));  // the memo, after a line
    // The second report's title: the name part, the first one's title gone.
    EXPECT_TRUE(QString::fromUtf8(DoZip(segundo, "xl/sharedStrings.xml")).contains(QStringLiteral(">PLANILHA<")));
    F_REL->WGERAREXCEL = false;
}

// The desktop's opener as Qt calls it: a program started detached, with nothing run in the child
// between its fork and its exec. The one started here lists where its descriptors lead into `Lista`.
class TAbridorQueListaDescritores : public QObject {
    Q_OBJECT
public:
    QString Lista;
    // Two flags tell a handler that was never called from one whose program could not be run or
    // failed.
    bool Chamado = false, Rodou = false;
public slots:
    void Abre(const QUrl &)
    {
        // Encoded before the fork, so the child has nothing left to do but start the shell.
        const QByteArray saida = QFile::encodeName(Lista);
        const pid_t pid = ::fork();
        // The shell gets the output path as $0 and lists its own descriptors, which are those it
        // inherited. The final colon makes it end with 0 even if a readlink fails. If the shell
        // cannot be started, _exit(127) ends the child without running the parent's exit handlers.
        if (pid == 0) {
            ::execl("/bin/sh", "sh", "-c", "for f in /proc/$$/fd/*; do readlink \"$f\"; done > \"$0\"; :", saida.constData(),
                    static_cast<char *>(nullptr));
            ::_exit(127);
        }
        // The wait is repeated when a signal interrupts it. After a failed fork r stays at -1, so
        // Rodou becomes false below.
        int estado = 0;
        pid_t r = -1;
        do
            r = pid > 0 ? ::waitpid(pid, &estado, 0) : -1;
        while (r < 0 && errno == EINTR);
        Rodou = r == pid && WIFEXITED(estado) && WEXITSTATUS(estado) == 0;
        Chamado = true;
        if (!Rodou) std::printf("[  NOTE    ] the opener's program: pid %d, wait %d (%s), state %#x\n", int(pid), int(r), std::strerror(errno), estado);
    }
};

// The spreadsheet's program holds nothing of this process's but the standard streams: a file the
// database engine opened without close-on-exec (its files, opened again after the attachment) would
// stay open in that program, its lock with it, past this program's end.
TEST_F(Relatorio, TheSpreadsheetsProgramGetsNoDescriptorOfTheProgram)
{
    TAbridorQueListaDescritores abridor;
    // Must be set before the listing, because the slot passes this path to the shell.
    abridor.Lista = TempFile(QStringLiteral("descritores"));
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &abridor, "Abre");
    const auto solta = qScopeGuard([] { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); });
    const QString doMotor = WriteFile(QStringLiteral("do motor"), "");
    const QString nome = QStringLiteral("REL - PLANILHA");
    Configura(nome, {}, {});
    Origem.Linhas = 0;
    // Opened while the report is written, after the program's attachments were made (and marked), as
    // the engine opens a file of its own: no close-on-exec.
    int fd = -1;
    // Closes the descriptor on every way out, and does nothing if the listing never reached the
    // point of opening it.
    const auto fecha = qScopeGuard([&fd] {
        if (fd >= 0) ::close(fd);
    });
    Origem.Antes = [&] {
        ImprimeColuna(10, QStringLiteral("CODIGO"), 0, kColunaAposAnterior, 1, kTodasLinhasRel, 0, 0);
        // Opened once even if Antes is called again; a second open would overwrite fd and lose the
        // first descriptor.
        if (fd < 0) fd = ::open(QFile::encodeName(doMotor).constData(), O_RDONLY);
    };
    F_REL->WGERAREXCEL = true;
    // A guard and not a last line, because the assertions below can leave the test early and the
    // mode would then carry over to later tests.
    const auto volta = qScopeGuard([] { F_REL->WGERAREXCEL = false; });
    F_REL->GeraRelatorio(&Origem, nome, QStringLiteral("Relatorio"), 8, 1, {}, {});
    // Shows that the file was really open during the listing, and on a descriptor beyond the
    // standard streams 0 to 2, which the program may inherit.
    ASSERT_GE(fd, 3);
    ASSERT_TRUE(abridor.Chamado);
    ASSERT_TRUE(abridor.Rodou);
    const QByteArray lista = Le(abridor.Lista);
    // An empty list would let the final check pass without proving anything; the standard streams
    // alone should give it some content.
    ASSERT_FALSE(lista.isEmpty());
    // readlink yields the path behind each descriptor, so an inherited one would appear here under
    // the file's name.
    EXPECT_FALSE(lista.contains(QFile::encodeName(doMotor))) << lista.toStdString();
}

}  // namespace

#include "PaginasTest.moc"
