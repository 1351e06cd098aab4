/*
 * Checks the splash window and the SQL history window with picture and log files written to a
 * temporary folder. The splash is given that folder and its choice of picture is read back from
 * the size and colour shown. The history window gets its file name and its way of giving notices
 * as callbacks, so a test can supply both and inspect the result.
 */
#include "TempDir.h"
#include "UHistoricoSQL.h"
#include "USplash.h"
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <gtest/gtest.h>

namespace {

class SplashTest : public TempDirTest {};

// ASSERT_TRUE leaves only this helper when saving fails; the calling test goes on with the failure
// recorded.
void Imagem(const QString &arquivo, QColor cor, const char *formato) {
    QImage i(200, 100, QImage::Format_RGB32);
    i.fill(cor);
    ASSERT_TRUE(i.save(arquivo, formato));
}

// The splash picks its picture, shows the status lines as they come and keeps the last one.
TEST_F(SplashTest, ShowsThePictureAndTheStatusLines) {
    Imagem(TempFile(QStringLiteral("LOGOEMP.BMP")), Qt::red, "BMP");
    TFSplash s;
    s.FormCreate(TempPath());
    ASSERT_FALSE(s.Image1->pixmap().isNull());
    EXPECT_EQ(s.Image1->pixmap().size(), QSize(584, 434 - 31));  // stretched without keeping proportion
    s.show();
    for (const char *t : {"Verificando tabela PAR...", "Verificando gatilhos VDP_ACUMULA_QTDE_PERDIDA..."})
        s.DefineStatus(QString::fromUtf8(t));
    EXPECT_EQ(s.Status(), QStringLiteral("Verificando gatilhos VDP_ACUMULA_QTDE_PERDIDA..."));
    EXPECT_EQ(s.StatusBar1->height(), 31);
    EXPECT_EQ(s.StatusBar1->geometry().bottom(), s.height() - 1);
    EXPECT_TRUE(s.windowFlags() & Qt::FramelessWindowHint);
    const QImage tela = s.grab().toImage();
    EXPECT_EQ(QColor(tela.pixel(s.width() / 2, 10)), QColor(Qt::red));

    // the database picture replaces it, kept in proportion
    Imagem(TempFile(QStringLiteral("ImgSplashBD.jpg")), Qt::blue, "JPG");
    s.MostraImagemBanco(TempPath());
    // The 200 by 100 picture is widened to 584, and keeping its proportion gives a height of 584 *
    // 100 / 200 = 292.
    EXPECT_EQ(s.Image1->pixmap().size(), QSize(584, 292));
    // imgSplash.png wins over the logo
    Imagem(TempFile(QStringLiteral("imgSplash.png")), Qt::green, "PNG");
    TFSplash t;
    t.FormCreate(TempPath());
    EXPECT_EQ(t.Image1->pixmap().size(), QSize(584, 292));
    TFSplash vazio;
    // A folder without pictures leaves the label empty and raises no error.
    vazio.FormCreate(TempFile(QStringLiteral("nada")));
    EXPECT_TRUE(vazio.Image1->pixmap().isNull());
}

TEST_F(SplashTest, OneSplashPerProcess) {
    TFSplash &a = CriaSplash(TempPath());
    EXPECT_EQ(&CriaSplash(TempPath()), &a);
    EXPECT_EQ(FSplash(), &a);
}

TEST_F(SplashTest, SqlLogWindowShowsTheDaysLogOrSaysItIsEmpty) {
    const QString arquivo = TempFile(QStringLiteral("LOG.TXT"));
    QStringList avisos;
    // The file doesn't exist yet, so showing the form must give the notice and leave the text
    // already in the editor untouched.
    TF_ARQUIVOSForm f([&] { return arquivo; }, [&](const QString &t, const QString &c) { avisos << c + QLatin1Char(':') + t; });
    f.MEMOHISTORICO->setPlainText(QStringLiteral("antes"));
    f.show();
    EXPECT_EQ(avisos, QStringList{QStringLiteral("Aviso:Histórico de comandos SQL esta vazio!")});
    EXPECT_EQ(f.MEMOHISTORICO->toPlainText(), QStringLiteral("antes"));
    QFile l(arquivo);
    ASSERT_TRUE(l.open(QIODevice::WriteOnly));
    // The log is written in a single-byte encoding, where C7 and C3 are Ç and Ã; read as UTF-8
    // they would not give the expected word.
    l.write("SELECT 1\r\nCONSTRU\xc7\xc3O\r\n");
    l.close();
    f.FORMSHOW();
    EXPECT_TRUE(f.MEMOHISTORICO->toPlainText().contains(QStringLiteral("CONSTRUÇÃO")));
    EXPECT_TRUE(f.MEMOHISTORICO->isReadOnly());
    // The comparison stops at the first digit after LOGSQL, so it doesn't depend on the rest of
    // the name.
    EXPECT_EQ(ArquivoLogSQLDoDia(QStringLiteral("/srv/"), QStringLiteral("T01")).left(19), QStringLiteral("/srv/LOG\\T01LOGSQL2"));
}

}  // namespace
