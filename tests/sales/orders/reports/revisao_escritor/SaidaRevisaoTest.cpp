// Where a finished print goes when the session has no viewer.
#include "../RelatorioFixture.h"

#include <QDir>
#include <QFileInfo>

TEST_F(RelatorioTest, WithoutAViewerTheDesktopIsHandedTheFileWrittenWhateverTheTemporaryFolderIsCalled)
{
    for (const char *pasta : {"temp comum", "temp #1", "temp 100%25 ação"}) {
        SCOPED_TRACE(pasta);
        const QString temporaria = TempFile(QString::fromUtf8(pasta));
        ASSERT_TRUE(QDir().mkpath(temporaria));
        qputenv("TMPDIR", temporaria.toLocal8Bit());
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
    }
}
