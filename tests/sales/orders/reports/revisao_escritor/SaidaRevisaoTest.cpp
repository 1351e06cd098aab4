// Where a finished print goes when the session has no viewer.
#include "../RelatorioFixture.h"
#include "LinhaTest.h"

#include <QDir>
#include <QFileInfo>
#include <QPrinter>
#include <QProcess>

// Follows a finished print along two ways out: handed to the desktop as a file address, and sent
// to a printer. The first test makes each temporary folder current, prints, and opens whatever
// address the recorder received, comparing its bytes with the writer's own PDF. The second prints
// through a Qt printer that writes a PDF, then reads paper and picture size back with outside
// tools.
TEST_F(RelatorioTest, WithoutAViewerTheDesktopIsHandedTheFileWrittenWhateverTheTemporaryFolderIsCalled)
{
    // A raw "#" in an address starts a fragment and "%25" decodes to "%", so a path pasted in
    // unescaped would name another file.
    for (const char *pasta : {"temp comum", "temp #1", "temp 100%25 ação"}) TestLinha::Rodar(pasta, [&] {
        const QString temporaria = TempFile(QString::fromUtf8(pasta));
        ASSERT_TRUE(QDir().mkpath(temporaria));
        qputenv("TMPDIR", temporaria.toLocal8Bit());
        // Addresses pile up across turns; without this the count of one below would fail from the
        // second folder on.
        FAbridor->Enderecos.clear();
        TRelatorioFPDF w(nullptr);
        w.SetSaida(Saida());
        auto cfg = ConfigPadrao();
        TOrigemTeste origem;
        w.Gerar(&origem, cfg.get(), QStringLiteral("Desenhar"), 7, 1, QStringLiteral("Teste"), QString());
        ASSERT_EQ(FAbridor->Enderecos.size(), 1);
        const QUrl url = FAbridor->Enderecos.front();
        EXPECT_TRUE(url.isValid()) << url.errorString().toStdString();
        const QFileInfo aberto(url.toLocalFile());
        EXPECT_EQ(aberto.absolutePath(), QFileInfo(temporaria).absoluteFilePath()) << url.toString().toStdString();
        QFile f(aberto.filePath());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << "the address names the file written";
        EXPECT_EQ(f.readAll(), w.PDF());
    });
}

TEST_F(RelatorioTest, PrintedWithoutPreviewEachPageKeepsItsPaperAndAPictureOfAtMost300Dpi)
{
    for (const TOrientacaoPapel orientacao : {TOrientacaoPapel::Retrato, TOrientacaoPapel::Paisagem}) {
        const bool deitada = orientacao == TOrientacaoPapel::Paisagem;
        SCOPED_TRACE(deitada);
        TRelatorioFPDF w(nullptr);
        auto cfg = ConfigPadrao(orientacao);
        const QByteArray pdf = Gerar(w, *cfg, [&] { w.Celula(10, QStringLiteral("PAGINA"), IRelatorio::ValorNaoInformado, 1, 1, 7, false, IRelatorio::ValorNaoInformado); });
        // A fine printer whose paper is Letter unless told otherwise.
        const QString saida = TempFile(QStringLiteral("impresso.pdf"));
        {
            QPrinter impressora(QPrinter::HighResolution);
            impressora.setOutputFormat(QPrinter::PdfFormat);
            impressora.setOutputFileName(saida);
            impressora.setResolution(1200);
            // Letter is 612 x 792 points, so the A4 size expected below can only come from the
            // print itself.
            impressora.setPageSize(QPageSize(QPageSize::Letter));
            TImpressoraQt::ImprimirEm(impressora, pdf);
        }
        QFile f(saida);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray impresso = f.readAll();
        const QString info = PdfInfo(impresso);
        EXPECT_TRUE(info.contains(deitada ? QStringLiteral("842 x 595 pts (A4)") : QStringLiteral("595 x 842 pts (A4)")))
            << info.toStdString();
        QProcess lista;
        lista.start(QStringLiteral("pdfimages"), {QStringLiteral("-list"), saida});
        ASSERT_TRUE(lista.waitForFinished(20000));
        const QStringList linhas = QString::fromUtf8(lista.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // The first two lines are the heading and its rule; the first picture is the third.
        ASSERT_GE(linhas.size(), 3) << "the page's picture";
        const QStringList campos = linhas[2].simplified().split(QLatin1Char(' '));
        // Fields 3 and 4 are width and height: 210 mm / 25.4 x 300 gives 2480 dots and 297 mm
        // gives 3508, though the printer is set to 1200.
        EXPECT_EQ(campos.value(3).toInt(), deitada ? 3508 : 2480) << linhas[2].toStdString();
        EXPECT_EQ(campos.value(4).toInt(), deitada ? 2480 : 3508) << linhas[2].toStdString();
    }
}
