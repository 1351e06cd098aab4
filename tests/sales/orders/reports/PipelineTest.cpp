// Where a finished print goes, and the number format of the prints.
#include "RelatorioFixture.h"
#include "Rtl.Exception.h"
#include "U_FUNCOES.h"
#include "LinhaTest.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace {
// Shorthand for the not-informed value, passed to Celula in the arguments a drawing leaves unset.
constexpr double V = IRelatorio::ValorNaoInformado;
}

// Runs one print per row and checks which of three destinations received it: the printer, the
// viewer, or a file handed to the opener. The PDF returned by Gerar is the reference, so a
// destination must hold those same bytes and not just some output.
TEST_F(RelatorioTest, OutputDecisionTable)
{
    // The first four fields are the input and the last four the outcome. In each row exactly one
    // of Impresso, VisorExibido and ArquivoAberto is true, so a print has one destination.
    struct Caso {
        const char *Nome;
        bool Visor;
        const char *Impressora;
        bool OcultarPrevia;
        const char *Selecionada;  // "" none selected
        bool Impresso;
        bool VisorExibido;
        bool ArquivoAberto;
    };
    // Hiding the preview only counts together with a printer that is found: with HP-Balcao the job
    // prints directly, while with an empty name the viewer or the file is still used. An unlisted
    // name such as Nenhuma selects the system default but does not print by itself.
    const Caso casos[] = {
        {"hidden preview, installed printer", true, "HP-Balcao", true, "HP-Balcao", true, false, false},
        {"printer names ignore case", true, "hp-balcao", true, "HP-Balcao", true, false, false},
        {"unknown printer: default one, viewer shown", true, "Nenhuma", false, "Padrao-do-Sistema", false, true, false},
        {"hidden preview without a printer still shows", true, "", true, "", false, true, false},
        {"default settings", true, "", false, "", false, true, false},
        {"no viewer, default settings", false, "", false, "", false, false, true},
        {"no viewer, printer set, preview asked", false, "HP-Balcao", false, "HP-Balcao", false, false, true},
        {"no viewer, hidden preview, no printer", false, "", true, "", false, false, true},
        {"no viewer, hidden preview, printer", false, "HP-Balcao", true, "HP-Balcao", true, false, false},
    };
    // The body is a lambda, so a failed ASSERT leaves only that row's body and not the whole test
    // function.
    for (const Caso &c : casos) TestLinha::Rodar(c.Nome, [&] {
        // The fakes belong to the fixture and outlive a row. Without this clearing, an earlier
        // row's job or address would be counted again.
        FImpressora->FSelecionada.clear();
        FImpressora->Trabalhos.clear();
        FAbridor->Enderecos.clear();
        // Made even for the rows whose writer gets a null viewer, so the later checks on Chamadas
        // read an empty list instead of a null pointer.
        auto visor = std::make_shared<TVisorGravador>();
        TRelatorioFPDF w(c.Visor ? visor : nullptr);
        auto cfg = ConfigPadrao();
        // This description, and not the title given to Gerar, is what the print job's name is
        // built from below.
        cfg->SetDescricao(QStringLiteral("Tarvondo.Relatorio.ImpressaoPedidoDeVenda"));
        cfg->SetImpressora(QString::fromLatin1(c.Impressora));
        cfg->SetOcultarPrevia(c.OcultarPrevia);
        const QByteArray pdf = Gerar(w, *cfg, [&] { w.Celula(10, QStringLiteral("conteudo"), V, 1, 1, 0, false, V); });
        ASSERT_TRUE(pdf.startsWith("%PDF"));
        EXPECT_EQ(FImpressora->FSelecionada, QString::fromLatin1(c.Selecionada));
        EXPECT_EQ(FImpressora->Trabalhos.size(), c.Impresso ? 1 : 0);
        if (c.Impresso) {
            // The job name is the description in upper case, then groups of eight and four digits,
            // then .PDF. The digits vary by run, so only their number is checked.
            static const QRegularExpression titulo(QStringLiteral("^TARVONDO\\.RELATORIO\\.IMPRESSAOPEDIDODEVENDA_\\d{8}_\\d{4}\\.PDF$"));
            EXPECT_TRUE(titulo.match(FImpressora->Trabalhos.value(0)).hasMatch()) << FImpressora->Trabalhos.value(0).toStdString();
            // The fake printer names its file after the selected printer, so the rows that print
            // on HP-Balcao share one file. Opening it for writing truncates it, which leaves this
            // row's bytes.
            QFile f(TempFile(QStringLiteral("impresso-") + FImpressora->FSelecionada + QStringLiteral(".pdf")));
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_EQ(f.readAll(), pdf);
        }
        EXPECT_EQ(visor->Chamadas.contains(QStringLiteral("Exibir")), c.VisorExibido);
        if (c.VisorExibido) {
            EXPECT_EQ(visor->PDF, pdf);
        }
        // Holds also for the rows that print directly: a viewer that is never shown still gets its
        // permissions.
        if (c.Visor) {
            EXPECT_EQ(visor->Chamadas.value(0), QStringLiteral("Print=1")) << "permissions first";
        }
        // Must stop the row on a wrong size, because front() on an empty list is undefined.
        ASSERT_EQ(FAbridor->Enderecos.size(), c.ArquivoAberto ? 1 : 0);
        if (c.ArquivoAberto) {
            const QUrl url = FAbridor->Enderecos.front();
            EXPECT_EQ(url.scheme(), QStringLiteral("file"));
            const QFileInfo arquivo(url.toLocalFile());
            static const QRegularExpression nome(QStringLiteral("^Report\\d{17}\\.pdf$"));
            EXPECT_TRUE(nome.match(arquivo.fileName()).hasMatch()) << arquivo.fileName().toStdString();
            // Gerar points TMPDIR at the test's folder before printing, which is why the file is
            // expected there.
            EXPECT_EQ(arquivo.absolutePath(), QFileInfo(TempPath()).absoluteFilePath());
            // Masks out the owner's bits and compares with no permission at all: a report may hold
            // customer data, and group and others must neither read nor write it.
            EXPECT_EQ(arquivo.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
                      QFile::Permissions());
            QFile f(arquivo.filePath());
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_EQ(f.readAll(), pdf);
        }
    });
}

// The opened files must outlive the print, since another program may still be reading them, and go
// only when the last holder of the shared TArquivosTemporarios lets go.
TEST_F(RelatorioTest, TemporaryFilesGoWithTheirOwner)
{
    TRelatorioFPDF w(nullptr);
    auto cfg = ConfigPadrao();
    Gerar(w, *cfg, [] {});
    Gerar(w, *cfg, [] {});
    ASSERT_EQ(FAbridor->Enderecos.size(), 2);
    const QString a = FAbridor->Enderecos[0].toLocalFile(), b = FAbridor->Enderecos[1].toLocalFile();
    EXPECT_NE(a, b) << "two prints in one millisecond get two files";
    EXPECT_TRUE(QFile::exists(a));
    // The complement of the owner's read and write bits is tested, so an execute bit for anyone
    // would fail here too.
    EXPECT_EQ(QFileInfo(a).permissions() & ~(QFile::ReadUser | QFile::WriteUser | QFile::ReadOwner | QFile::WriteOwner),
              QFile::Permissions());
    // Two holders remain at this point, the fixture and the writer. The reset drops the first and
    // the new SetSaida replaces the second; if either kept its pointer, both files would still
    // exist.
    FTemporarios.reset();
    w.SetSaida({FImpressora, FAbridor, std::make_shared<TArquivosTemporarios>()});
    EXPECT_FALSE(QFile::exists(a));
    EXPECT_FALSE(QFile::exists(b));
}

// The settings ask for direct printing to an installed printer, so a drawing that succeeded would
// leave a job. The empty lists below therefore come from the exception.
TEST_F(RelatorioTest, DrawingThatRaisesOutputsNothingAndResetsTheControlNumber)
{
    auto visor = std::make_shared<TVisorGravador>();
    TRelatorioFPDF w(visor);
    auto cfg = ConfigPadrao();
    cfg->SetImpressora(QStringLiteral("HP-Balcao"));
    cfg->SetOcultarPrevia(true);
    // Starts from a value other than zero so that the zero found afterwards proves a reset.
    w.SetNumeroControleBarras(77);
    try {
        // The other drawings pass 1 and 1 where this one passes 0 and 3; the message names the
        // alignment as the refused argument.
        Gerar(w, *cfg, [&] { w.Celula(10, QStringLiteral("x"), V, 0, 3, 0, false, V); });
        FAIL() << "no exception";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Alinhamento não permitido: aBloco"));
    }
    EXPECT_EQ(w.NumeroControleBarras(), 0);
    EXPECT_TRUE(w.PDF().isEmpty());
    // Not even a permission call is recorded, so the viewer is first touched after the drawing has
    // finished.
    EXPECT_TRUE(visor->Chamadas.isEmpty());
    EXPECT_TRUE(FImpressora->Trabalhos.isEmpty());
    EXPECT_TRUE(FAbridor->Enderecos.isEmpty());
}

// Calls the writer directly because the fixture's Gerar always names Desenhar. A name that the
// object lacks must neither raise nor leave a PDF.
TEST_F(RelatorioTest, UnknownDrawingMethodProducesNothing)
{
    auto visor = std::make_shared<TVisorGravador>();
    TRelatorioFPDF w(visor);
    auto cfg = ConfigPadrao();
    TOrigemTeste origem;
    w.SetSaida(Saida());
    w.Gerar(&origem, cfg.get(), QStringLiteral("_NaoExiste"), 7, 1, QStringLiteral("T"), QString());
    EXPECT_TRUE(w.PDF().isEmpty());
    EXPECT_TRUE(visor->Chamadas.isEmpty());
    EXPECT_TRUE(FAbridor->Enderecos.isEmpty());
}

TEST_F(RelatorioTest, EmailOutputWritesTheFileAndClearsTheRequest)
{
    auto visor = std::make_shared<TVisorGravador>();
    TRelatorioFPDF w(visor);
    auto cfg = ConfigPadrao();
    // The request is good for one generation. The file name is given beforehand, and the PDF goes
    // there instead of to the viewer.
    w.SetEnviarEmail(true).SetNomeArquivoEmail(TempFile(QStringLiteral("para-email.pdf")));
    const QByteArray pdf = Gerar(w, *cfg, [] {});
    QFile f(TempFile(QStringLiteral("para-email.pdf")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), pdf);
    EXPECT_FALSE(visor->Chamadas.contains(QStringLiteral("Exibir")));
    // Same writer, request not repeated. Chamadas keeps growing across both generations, so the
    // check for its absence above is what makes Exibir below belong to this one.
    Gerar(w, *cfg, [] {});
    EXPECT_TRUE(visor->Chamadas.contains(QStringLiteral("Exibir"))) << "the next generation previews again";
}

// The value is first cut to one decimal more than asked and then rounded: 1234.5678 with 2 becomes
// 1234.567 and prints 1.234,57.
TEST(ACVTest, CutsOneDecimalBeyondThenFormatsBrazilian)
{
    struct Caso {
        double Valor;
        int Casas;
        bool Limpo;
        const char *Texto;
    };
    // The clean flag blanks a value that is zero after the cut, not one that merely prints as
    // zeros. With 3 decimals, 0.00004 is cut to 0.0000 and gives an empty text, while 0.0004
    // survives the cut and prints 0,000.
    const Caso casos[] = {
        {1234.5678, 2, false, "1.234,57"}, {0.00004, 3, true, ""},       {0.0004, 3, true, "0,000"},
        {0.0004, 3, false, "0,000"},       {0, 2, true, ""},            {0, 2, false, "0,00"},
        {1234567.891, 0, false, "1.234.568"}, {-2.5, 2, false, "-2,50"}, {10, 4, false, "10,0000"},
    };
    for (const Caso &c : casos)
        EXPECT_EQ(TRelatorioUtils::ACV(c.Valor, c.Casas, c.Limpo), QString::fromUtf8(c.Texto)) << c.Valor << " " << c.Casas;
}

// Punctuation is optional on input, and an invalid number gives an empty text instead of a partly
// masked one.
TEST(MascaraCPFTest, OnlyAValidCpfShowsDigitsSevenToNine)
{
    EXPECT_EQ(MascaraCPF(QStringLiteral("529.982.247-25")), QStringLiteral("***.***.247-**"));
    EXPECT_EQ(MascaraCPF(QStringLiteral("52998224725")), QStringLiteral("***.***.247-**"));
    EXPECT_EQ(MascaraCPF(QStringLiteral("529.982.247-26")), QString());
    // Equal digits satisfy the check digit arithmetic, so this number has to be refused by a rule
    // of its own.
    EXPECT_EQ(MascaraCPF(QStringLiteral("111.111.111-11")), QString());
    EXPECT_EQ(MascaraCPF(QString()), QString());
    EXPECT_EQ(MascaraCPF(QStringLiteral("529982247250")), QString()) << "twelve digits";
}
