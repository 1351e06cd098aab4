// The report writer: widths, fonts, colours, header and refusals, read back from the PDF.
#include "RelatorioFixture.h"
#include "LinhaTest.h"

#include <QDir>
#include <QImage>

namespace {
// Passed where a call leaves a number out. TextoComFonte, for one, then writes at the current X.
constexpr double V = IRelatorio::ValorNaoInformado;
// Width in millimetres of n Courier characters, each 0.6 of the font size wide, with points turned
// into millimetres by 25.4 / 72. Ten characters at 8 points are 48 points, or 16.93 mm.
double Hifens(int n, double tamanho) { return n * 0.6 * tamanho * 25.4 / 72; }
}  // namespace

// An empty cell cannot be found in the PDF, so each one is followed by a cell with a marker word,
// and the marker's left edge gives the width. For 9 characters at 8 points that is 10 + 16.93 + 1
// = 27.93 mm.
TEST_F(RelatorioTest, CellWidthIsOneHyphenMoreThanItsCharactersAtTheCurrentSize)
{
    TRelatorioFPDF w(nullptr);
    auto cfg = ConfigPadrao();
    const QByteArray pdf = Gerar(w, *cfg, [&] {
        w.SetTamanhoFonte(8).Celula(9, QString(), V, 0, 1, 0, false, V).Celula(3, QStringLiteral("A8"), V, 1, 1, 0, false, V);
        w.SetTamanhoFonte(9).Negrito().Celula(9, QString(), V, 0, 1, 0, false, V).Celula(3, QStringLiteral("B9"), V, 1, 1, 0, false, V);
        w.Normal().SetTamanhoFonte(8).Celula(-1, QString(), V, 0, 1, 0, false, V).Celula(3, QStringLiteral("C0"), V, 1, 1, 0, false, V);
    });
    const auto p = PdfPalavras(pdf);
    // Each marker starts 1 mm inside the cell that follows the measured one.
    EXPECT_NEAR(AcharPalavra(p, QStringLiteral("A8"))->XMin, 10 + Hifens(10, 8) + 1, 0.05);
    EXPECT_NEAR(AcharPalavra(p, QStringLiteral("B9"))->XMin, 10 + Hifens(10, 9) + 1, 0.05) << "bold: same width";
    // A negative count is width 0, which the document reads as "to the right margin".
    EXPECT_NEAR(AcharPalavra(p, QStringLiteral("C0"))->XMin, 200 + 1, 0.05);
}

// Three pages are made, two by filling and one by request, to tell what the header repeats from
// what it writes once. It also has to give back the font of the text it interrupted.
TEST_F(RelatorioTest, CompanyBlockOnFirstPageOnlyAndNameAndTitleOnEvery)
{
    TRelatorioFPDF w(nullptr);
    auto cfg = ConfigPadrao();
    cfg->SetExibirCabecalhoEmpresa(true);
    TConfiguracaoRelatorio::TDadosEmpresa &e = cfg->Empresa();
    e.SetRazaoSocial(QStringLiteral("AUTO PEÇAS VALE LTDA"));
    e.SetCnpj(QStringLiteral("11.222.333/0001-81"));
    e.SetInscricaoEstadual(QStringLiteral("254"));
    // The blanks around the street and the first area code must not reach the printed lines
    // checked below.
    e.SetLogradouro(QStringLiteral(" Rua A "));
    e.SetNumero(QStringLiteral("12"));
    e.SetBairro(QStringLiteral("Centro"));
    e.SetCep(QStringLiteral("89010-000"));
    e.SetCidade(QStringLiteral("Blumenau"));
    e.SetUF(QStringLiteral("SC"));
    e.SetDDD1(QStringLiteral(" 47 "));
    e.SetTelefone1(QStringLiteral("3333-1111"));
    e.SetDDD2(QStringLiteral("47"));  // no second number: no second phone
    e.SetEmail(QStringLiteral("vendas@vale.com.br"));
    const QByteArray pdf = Gerar(w, *cfg, [&] {
        // Bold at 9 points is set before the page fills up, so there is a font to restore when the
        // header is drawn in the middle of the text.
        w.Negrito().SetTamanhoFonte(9);
        while (w.Documento().PageNo() < 2) w.Celula(10, QStringLiteral("linha"), V, 1, 1, 0, false, V);
        // The line that broke the page is in the font it was drawn in, not the header's.
        EXPECT_EQ(w.Documento().FontFamily(), QStringLiteral("courier"));
        EXPECT_EQ(w.Documento().FontStyle(), QStringLiteral("B"));
        EXPECT_EQ(w.Documento().FontSizePt(), 9);
        // but the writer's own style was cleared by the header: the next family change is regular.
        w.SetFonte(QStringLiteral("Courier"));
        EXPECT_EQ(w.Documento().FontStyle(), QString());
        // This page is asked for, not reached by a cell that did not fit, and the new-page flag is
        // down after it.
        w.NovaPagina();
        EXPECT_FALSE(w.IniciouNovaPagina());
    });
    const QString info = PdfInfo(pdf);
    EXPECT_TRUE(info.contains(QStringLiteral("Pages:           3"))) << info.toStdString();
    const auto p = PdfPalavras(pdf);
    auto naPagina = [&](const QString &t, int pg) { return AcharPalavra(p, t, pg) != nullptr; };
    for (int pg = 1; pg <= 3; ++pg) {
        EXPECT_TRUE(naPagina(QStringLiteral("VALE"), pg)) << pg;
        EXPECT_TRUE(naPagina(QStringLiteral("TESTE"), pg)) << "title, upper-cased, on page " << pg;
    }
    EXPECT_TRUE(naPagina(QStringLiteral("CNPJ:"), 1));
    EXPECT_FALSE(naPagina(QStringLiteral("CNPJ:"), 2));
    EXPECT_FALSE(naPagina(QStringLiteral("CNPJ:"), 3));
    const QString texto = PdfTexto(pdf);
    EXPECT_TRUE(texto.contains(QStringLiteral("Fone: 47-3333-1111 e-mail: vendas@vale.com.br"))) << texto.toStdString();
    EXPECT_TRUE(texto.contains(QStringLiteral("Rua A, 12 - Centro - CEP:89010-000 - Blumenau / SC")));
    // An area code without a number would have left this behind. The 47 is part of the search
    // because the city line has a slash of its own.
    EXPECT_FALSE(texto.contains(QStringLiteral(" / 47")));
}

// Counterpart of the lone area code in the previous test. The e-mail is not set here, and its
// label is printed all the same.
TEST_F(RelatorioTest, SecondPhoneShownWhenBothPartsAreThere)
{
    TRelatorioFPDF w(nullptr);
    auto cfg = ConfigPadrao();
    cfg->SetExibirCabecalhoEmpresa(true);
    cfg->Empresa().SetDDD1(QStringLiteral("47"));
    cfg->Empresa().SetTelefone1(QStringLiteral("1111"));
    cfg->Empresa().SetDDD2(QStringLiteral("48"));
    cfg->Empresa().SetTelefone2(QStringLiteral(" 2222 "));
    // The body writes nothing, so the text read back comes from the header alone.
    const QString texto = PdfTexto(Gerar(w, *cfg, [] {}));
    EXPECT_TRUE(texto.contains(QStringLiteral("Fone: 47-1111 / 48-2222 e-mail:"))) << texto.toStdString();
}

// The document is drawn first and its pixels are read afterwards, so the Y of each cell is kept
// while drawing.
TEST_F(RelatorioTest, GreyCellFillsThenLeavesBlackAndLevelZeroFillsNothing)
{
    TRelatorioFPDF w(nullptr);
    auto cfg = ConfigPadrao();
    double yCinza = 0, yPreto = 0, yZero = 0;
    const QByteArray pdf = Gerar(w, *cfg, [&] {
        yCinza = w.Documento().GetY();
        w.CelulaComFundo(20, QString(), V, 7 /* not a line break: stays on the line */, 1, 0, 240, V);
        EXPECT_NEAR(w.Documento().GetY(), yCinza, 1e-9);
        // The grey must not linger: the plain filled cell drawn next takes the current fill colour
        // and is expected to be black.
        EXPECT_EQ(w.Documento().FillColor(), (Pdf::TCor{0, 0, 0}));
        w.PularLinhas(0);
        yPreto = w.Documento().GetY();
        w.Celula(20, QString(), V, 1, 1, 0, true, V);
        yZero = w.Documento().GetY();
        w.CelulaComFundo(20, QString(), V, 1, 1, 0, 0, V);
    });
    // 127 dots per inch are exactly 5 pixels per millimetre, the scale handed to PixelMm.
    const QImage pg = PdfPagina(pdf, 1, 127);
    EXPECT_EQ(qGray(PixelMm(pg, 15, yCinza + 1.5, 5)), 240);
    EXPECT_EQ(qGray(PixelMm(pg, 15, yPreto + 1.5, 5)), 0);
    // Level 0 means no fill, so the paper stays white; as a grey level it would have been black.
    EXPECT_EQ(qGray(PixelMm(pg, 15, yZero + 1.5, 5)), 255);
}

// Each line is 3 mm. PularLinhas(0) moves one line and PularLinhas(2) three more, which puts the
// last check at y + 12.
TEST_F(RelatorioTest, LineBreaksCountNPlusOneAndNoneBelowZero)
{
    TRelatorioFPDF w(nullptr);
    auto cfg = ConfigPadrao();
    Gerar(w, *cfg, [&] {
        // Moves X away from the left margin, so that its return to 10 after a line break can be
        // seen.
        w.Celula(5, QStringLiteral("x"), V, 0, 1, 0, false, V);
        const double y = w.Documento().GetY();
        w.PularLinhas(-1);
        EXPECT_NEAR(w.Documento().GetY(), y, 1e-9);
        w.PularLinhas(0);
        EXPECT_NEAR(w.Documento().GetY(), y + 3, 1e-9);
        EXPECT_NEAR(w.Documento().GetX(), 10, 1e-9);
        w.PularLinhas(2);
        EXPECT_NEAR(w.Documento().GetY(), y + 12, 1e-9);
    });
}

// Each row starts from green, so a name that is not recognised shows up as a colour left
// unchanged. Lower-case "vermelho" is such a name, since the comparison minds the letter case.
TEST_F(RelatorioTest, ConfiguredTextColourIsComparedExactly)
{
    struct Caso {
        const char *Cor;
        Pdf::TCor Esperada;
    };
    const Caso casos[] = {{"VERMELHO", {255, 0, 0}}, {"PRETO", {0, 0, 0}},    {"AZUL", {0, 0, 255}},
                          {"vermelho", {0, 128, 0}}, {"VERDE", {0, 128, 0}}, {"", {0, 128, 0}}};
    for (const Caso &c : casos) TestLinha::Rodar(c.Cor, [&] {
        TRelatorioFPDF w(nullptr);
        auto cfg = ConfigPadrao();
        cfg->SetCorFonte(QString::fromLatin1(c.Cor));
        Gerar(w, *cfg, [&] {
            w.SetCorFonte(8);  // green
            w.CorFonteConfigurada();
            EXPECT_EQ(w.Documento().TextColor(), c.Esperada) << c.Cor;
            w.SetCorFonte(99);
            EXPECT_EQ(w.Documento().TextColor(), (Pdf::TCor{0, 0, 0})) << "unknown codes are black";
        });
    });
}

// The arguments are width, decimals and value. "1.234,50" needs 8 characters and gets them
// although the width is 6; with no decimals 1234.5 rounds to "1.235".
TEST_F(RelatorioTest, NumberIsWrittenWholeEvenWhenWiderThanItsWidth)
{
    TRelatorioFPDF w(nullptr);
    auto cfg = ConfigPadrao();
    double x = 0;
    const QByteArray pdf = Gerar(w, *cfg, [&] {
        // Also holds for the second number, because a line break takes X back to the left margin
        // where the page began.
        x = w.Documento().GetX();
        w.TextoNumero(6, 2, 1234.5);
        w.PularLinhas(1);
        w.TextoNumero(12, 0, 1234.5);
        w.PularLinhas(1);
        w.TextoNumero(0, 3, 0.5);
    });
    const auto p = PdfPalavras(pdf);
    ASSERT_NE(AcharPalavra(p, QStringLiteral("1.234,50")), nullptr) << PdfTexto(pdf).toStdString();
    // What a cut at six characters would have printed.
    EXPECT_EQ(AcharPalavra(p, QStringLiteral("1.234,")), nullptr);
    // Padded on the left to its width: right-aligned in 12 characters.
    const TPdfPalavra *inteiro = AcharPalavra(p, QStringLiteral("1.235"));
    ASSERT_NE(inteiro, nullptr);
    // "1.235" has 5 characters, so 7 blanks fill the width of 12. The other 12, in Hifens, is the
    // font size in points.
    EXPECT_NEAR(inteiro->XMin, x + Hifens(7, 12), 0.05) << "the size a new document starts with";
    EXPECT_NE(AcharPalavra(p, QStringLiteral("0,500")), nullptr);
}

// After text in a font of its own the writer returns to Courier at 7 points, not to the size 10
// chosen just before.
TEST_F(RelatorioTest, CentredTextAndCustomFontGoBackToTheDefault)
{
    TRelatorioFPDF w(nullptr);
    auto cfg = ConfigPadrao();
    const QByteArray pdf = Gerar(w, *cfg, [&] {
        w.SetTamanhoFonte(10).TextoCentralizado(QStringLiteral("MEIO"), false, {});
        w.TextoComFonte(QStringLiteral("arial"), QStringLiteral("ARIAL"), 50, 14);
        EXPECT_EQ(w.Documento().FontFamily(), QStringLiteral("courier"));
        EXPECT_EQ(w.Documento().FontSizePt(), 7);
        w.TextoComFonte(QStringLiteral("aqui"), QStringLiteral("ARIAL"), V, 9);
    });
    const auto p = PdfPalavras(pdf);
    const TPdfPalavra *meio = AcharPalavra(p, QStringLiteral("MEIO"));
    // 105 mm is the middle of a page 210 mm wide.
    EXPECT_NEAR((meio->XMin + meio->XMax) / 2, 105, 0.05);
    EXPECT_NEAR(AcharPalavra(p, QStringLiteral("arial"))->XMin, 50, 0.3);
    EXPECT_NEAR(AcharPalavra(p, QStringLiteral("aqui"))->XMin, 10, 0.3) << "the current X";
    // Arial is written with the PDF's standard Helvetica. The blank after the name keeps a variant
    // such as Helvetica-Bold from matching.
    EXPECT_TRUE(PdfFontes(pdf).contains(QStringLiteral("Helvetica ")));
}

TEST_F(RelatorioTest, RefusedAlignmentAndBarCodeTypes)
{
    TRelatorioFPDF w(nullptr);
    auto cfg = ConfigPadrao();
    Gerar(w, *cfg, [&] {
        auto mensagem = [](const std::function<void()> &f) {
            try {
                f();
            } catch (const Exception &e) {
                return e.Message();
            }
            return QStringLiteral("<none>");
        };
        EXPECT_EQ(mensagem([&] { w.Celula(5, QStringLiteral("x"), V, 0, 3, 0, false, V); }),
                  QStringLiteral("Alinhamento não permitido: aBloco"));
        EXPECT_EQ(mensagem([&] { w.CodigoDeBarras(QStringLiteral("123"), 3, 20, 20); }),
                  QStringLiteral("Não implementado código de barras no formato UPC."));
        EXPECT_EQ(mensagem([&] { w.CodigoDeBarras(QStringLiteral("123"), 6, 20, 20); }),
                  QStringLiteral("Não implementado código de barras no formato Post Net."));
        // The same text "12X" is refused by type 2 and accepted by type 7: which characters are
        // allowed depends on the code type.
        EXPECT_EQ(mensagem([&] { w.CodigoDeBarras(QStringLiteral("12X"), 2, 20, 20); }),
                  QStringLiteral("CodeI25, Invalid character: X"));
        EXPECT_EQ(mensagem([&] { w.CodigoDeBarras(QStringLiteral("12X"), 7, 20, 20); }), QStringLiteral("<none>"));
        EXPECT_EQ(mensagem([&] { w.CodigoDeBarras(QStringLiteral("ABC-123"), 4, 20, 20); }), QStringLiteral("<none>"));
    });
}

// The number is set on the writer before the document is made and is back to 0 afterwards, so the
// next document does not repeat the bar code.
TEST_F(RelatorioTest, ControlNumberBarCodeInTheHeaderThenReset)
{
    TRelatorioFPDF w(nullptr);
    auto cfg = ConfigPadrao();
    w.SetNumeroControleBarras(1234);
    const QByteArray pdf = Gerar(w, *cfg, [] {});
    EXPECT_EQ(w.NumeroControleBarras(), 0);
    const QImage pg = PdfPagina(pdf, 1, 127);
    // Start pattern of the code at the top-left: four narrow elements of 0.5 mm.
    EXPECT_LT(qGray(PixelMm(pg, 10.25, 14, 5)), 128);
    EXPECT_GT(qGray(PixelMm(pg, 10.75, 14, 5)), 128);
    EXPECT_LT(qGray(PixelMm(pg, 11.25, 14, 5)), 128);
}

TEST_F(RelatorioTest, LogoBesideTheCompanyNameAndAnUnreadableOneRaises)
{
    // Twice as wide as it is high, so a height of 10 mm gives a width of 20 mm and the logo spans
    // 10 to 30 mm across the page.
    QImage logo(40, 20, QImage::Format_RGB32);
    logo.fill(Qt::black);
    const QString arquivo = TempFile(QStringLiteral("LOGOEMP.BMP"));
    ASSERT_TRUE(logo.save(arquivo, "BMP"));
    TRelatorioFPDF w(nullptr);
    auto cfg = ConfigPadrao();
    cfg->SetExibirCabecalhoEmpresa(true);
    cfg->SetExibirLogotipo(true);
    cfg->Empresa().SetLogotipo(arquivo);
    cfg->Empresa().SetRazaoSocial(QStringLiteral("EMPRESA"));
    const QByteArray pdf = Gerar(w, *cfg, [] {});
    const QImage pg = PdfPagina(pdf, 1, 127);
    // 10 mm high from the top margin, 20 mm wide.
    EXPECT_LT(qGray(PixelMm(pg, 15, 15, 5)), 64);
    // Just past the logo's right edge at 30 mm, where the paper must still be white.
    EXPECT_GT(qGray(PixelMm(pg, 32, 15, 5)), 192);
    const auto palavras = PdfPalavras(pdf);
    const TPdfPalavra *nome = AcharPalavra(palavras, QStringLiteral("EMPRESA"));
    ASSERT_NE(nome, nullptr);
    EXPECT_LT(nome->YMax, 20) << "the name is written beside the logo, not below it";

    // A file that exists but holds no picture raises an error, unlike a missing one, which only
    // leaves the logo out.
    QFile ruim(TempFile(QStringLiteral("RUIM.BMP")));
    ASSERT_TRUE(ruim.open(QIODevice::WriteOnly));
    ruim.write("not a picture");
    // Closing writes the buffered bytes to disk before the report opens the file.
    ruim.close();
    cfg->Empresa().SetLogotipo(ruim.fileName());
    TRelatorioFPDF w2(nullptr);
    EXPECT_THROW(Gerar(w2, *cfg, [] {}), Exception);
}

// The configuration names LOGOEMP.BMP in every row, while the file on disk is spelled differently
// or, in the last row, is absent.
TEST_F(RelatorioTest, TheLogoIsFoundWhateverTheLetterCaseOfItsFile)
{
    QImage logo(40, 20, QImage::Format_RGB32);
    logo.fill(Qt::black);
    int caso = 0;
    for (const char *arquivo : {"LOGOEMP.BMP", "logoemp.bmp", "LogoEmp.Bmp", ""}) TestLinha::Rodar(arquivo, [&] {
        // A folder for each row, so the file of an earlier spelling cannot be found in place of
        // the one under test.
        const QString pasta = TempFile(QStringLiteral("programa%1").arg(++caso));
        ASSERT_TRUE(QDir().mkpath(pasta));
        // The empty name creates no file and leaves the folder empty.
        if (*arquivo) {
            ASSERT_TRUE(logo.save(pasta + QLatin1Char('/') + QString::fromLatin1(arquivo), "BMP"));
        }
        TRelatorioFPDF w(nullptr);
        auto cfg = ConfigPadrao();
        cfg->SetExibirCabecalhoEmpresa(true);
        cfg->SetExibirLogotipo(true);
        // The name the session gives, as written.
        cfg->Empresa().SetLogotipo(pasta + QStringLiteral("/LOGOEMP.BMP"));
        cfg->Empresa().SetRazaoSocial(QStringLiteral("EMPRESA"));
        const QImage pg = PdfPagina(Gerar(w, *cfg, [] {}), 1, 127);
        if (*arquivo) {
            // The point is 5 mm inside the logo's place, black when it is drawn and white paper
            // when it is not.
            EXPECT_LT(qGray(PixelMm(pg, 15, 15, 5)), 64) << "the logo is drawn";
        } else {
            EXPECT_GT(qGray(PixelMm(pg, 15, 15, 5)), 192) << "no file, no logo";
        }
    });
}
