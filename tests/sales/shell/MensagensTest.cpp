/*
 * Shows the program's small message windows and drives them with keys and mouse clicks, then reads
 * back their visibility, focus, texts and pixels. PastaAtual moves the process into a temporary
 * folder, because the processing form finds its picture, loading.gif, through the current folder.
 * The question form takes its preset answer from LABELOPCAO and writes the new one to the same
 * label, so the tests set that label before show() and read it after the click.
 */
#include "TempDir.h"
#include "Tarvondo.FormProcessamento.h"
#include "U_MSG.h"
#include "U_MSGSN.h"
#include "UMSGSISTEMA.h"
#include "UMSGSISTEMA1.h"
#include "UiTest.h"
#include "LinhaTest.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMovie>
#include <QPushButton>
#include <QTextEdit>

namespace {

// A looping GIF of two frames, 1 x 1 pixel.
QByteArray GifAnimado()
{
    // The length is given because the data holds zero bytes: built from the bare pointer, the
    // array would end at the first one, after three bytes.
    const QByteArray quadro("\x21\xf9\x04\x00\x0a\x00\x00\x00" "\x2c\x00\x00\x00\x00\x01\x00\x01\x00\x00"
                            "\x02\x02\x44\x01\x00", 23);
    return QByteArray("GIF89a\x01\x00\x01\x00\x80\x00\x00" "\xff\xff\xff\x00\x00\x00", 19) +
           QByteArray("\x21\xff\x0bNETSCAPE2.0\x03\x01\x00\x00\x00", 19) + quadro + quadro + QByteArray(";");
}

// Runs the test inside a folder of its own, as the program runs in its working folder.
class PastaAtual : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        // Read before the change, as TearDown() needs the former folder to go back to.
        FAnterior = QDir::currentPath();
        QDir::setCurrent(TempPath());
    }
    // The current folder belongs to the whole process, so without this step later tests would
    // resolve relative paths here.
    void TearDown() override { QDir::setCurrent(FAnterior); }
    QString FAnterior;
};

}  // namespace

TEST_F(PastaAtual, ProcessingFormWithoutAPictureShowsOnlyTheLabel)
{
    TFormProcessamento f(nullptr);
    EXPECT_EQ(f.Animacao, nullptr);
    EXPECT_EQ(f.ACBrGIF1->movie(), nullptr);
    EXPECT_EQ(f.Label1->text(), QStringLiteral("Processando..."));
}

TEST_F(PastaAtual, ProcessingFormAnimatesLoadingGifWhileShownAndIgnoresABrokenOne)
{
    {
        // The inner block closes the file, which puts its bytes on disk before the form looks for
        // them. The content starts like a GIF but is none.
        QFile gif(TempFile(QStringLiteral("loading.gif")));
        ASSERT_TRUE(gif.open(QIODevice::WriteOnly));
        gif.write("GIF89a nada disso");
    }
    EXPECT_EQ(TFormProcessamento(nullptr).Animacao, nullptr) << "a picture that does not load is ignored";

    {
        QFile gif(TempFile(QStringLiteral("loading.gif")));
        ASSERT_TRUE(gif.open(QIODevice::WriteOnly | QIODevice::Truncate));
        gif.write(GifAnimado());
    }
    QWidget principal;
    principal.setGeometry(50, 60, 800, 500);
    principal.show();
    // The parent owns the form and deletes it when `principal` leaves scope, so there is no delete
    // here.
    auto *f = new TFormProcessamento(&principal);
    ASSERT_NE(f->Animacao, nullptr);
    EXPECT_EQ(f->ACBrGIF1->movie(), f->Animacao);
    f->show();
    EXPECT_EQ(f->Animacao->state(), QMovie::Running);
    EXPECT_EQ(f->size(), principal.size()) << "it covers its parent";
    f->close();
    // Reads the form after close(), so closing must hide it and stop the movie without deleting
    // it.
    EXPECT_EQ(f->Animacao->state(), QMovie::NotRunning);
}

TEST(MensagemAntiga, EnterEscapeAndClicksCloseTheNotice)
{
    // The third way sends the click to the form itself and the fourth to its label, so both must
    // react.
    const std::vector<std::function<void(TF_MSG &)>> fechar = {
        [](TF_MSG &f) { QTest::keyClick(&f, Qt::Key_Return); },
        [](TF_MSG &f) { QTest::keyClick(&f, Qt::Key_Escape); },
        [](TF_MSG &f) { QTest::mouseClick(&f, Qt::LeftButton, {}, QPoint(500, 110)); },
        [](TF_MSG &f) { QTest::mouseClick(f.Label2, Qt::LeftButton); },
    };
    for (size_t i = 0; i < fechar.size(); ++i) TestLinha::Rodar(i, [&] {
        TF_MSG f;
        f.Label2->setText(QStringLiteral("Pedido enviado."));
        f.show();
        // Without this check, a form that never appeared would pass the last one.
        ASSERT_TRUE(f.isVisible());
        fechar[i](f);
        EXPECT_FALSE(f.isVisible());
    });
}

TEST(MensagemAntiga, QuestionFocusesTheAnswerItHoldsAndWritesTheNewOne)
{
    const struct {
        const char *Opcao;
        const char *Foco;  // object name; empty: neither answer button
    } casos[] = {{"", ""}, {"N", "BOTAONAO"}, {"S", "BOTAOSIM"}, {"X", ""}};
    // Filled by the "" row and compared in the "X" row, so "" has to come first in the table.
    QString padrao;  // where the form puts the focus by itself
    for (const auto &c : casos) TestLinha::Rodar(c.Opcao, [&] {
        TF_MSGSN f;
        f.LABELOPCAO->setText(QString::fromLatin1(c.Opcao));
        f.show();
        f.activateWindow();
        // Activation comes from the window system some time after the request, so the focus is
        // read only once the window is active.
        ASSERT_TRUE(TestUi::WaitFor([&] { return f.isActiveWindow(); }));
        QWidget *foco = f.focusWidget();
        const QString nome = foco ? foco->objectName() : QString();
        if (*c.Foco)
            EXPECT_EQ(nome, QString::fromLatin1(c.Foco));
        else if (padrao.isEmpty())
            padrao = nome;
        else
            EXPECT_EQ(nome, padrao) << "an answer that is neither leaves the form's own focus";
        f.close();
    });
    // One form serves three rounds: it starts at "S", the first button turns it to "N", the second
    // back to "S", and the click on the text must leave that "S" alone.
    TF_MSGSN f;
    f.LABELOPCAO->setText(QStringLiteral("S"));
    f.show();
    TestUi::Acionar(f, QStringLiteral("BOTAONAO"));
    EXPECT_EQ(f.LABELOPCAO->text(), QStringLiteral("N"));
    EXPECT_FALSE(f.isVisible());
    f.show();
    TestUi::Acionar(f, QStringLiteral("BOTAOSIM"));
    EXPECT_EQ(f.LABELOPCAO->text(), QStringLiteral("S"));
    f.show();
    QTest::mouseClick(f.Label1, Qt::LeftButton);
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(f.LABELOPCAO->text(), QStringLiteral("S")) << "a click on the text closes without answering";
}

TEST(MensagemAntiga, NoticeFormsCloseWithEscape)
{
    TFMSGSISTEMA a;
    TFMSGSISTEMA1 b;
    EXPECT_EQ(a.windowTitle(), QStringLiteral("Aviso sistema tarvondo"));
    EXPECT_EQ(b.windowTitle(), QStringLiteral("Comunicado importante"));
    for (QDialog *f : {static_cast<QDialog *>(&a), static_cast<QDialog *>(&b)}) {
        f->show();
        QTest::keyClick(f, Qt::Key_Escape);
        EXPECT_FALSE(f->isVisible());
    }
}

// The callers write the texts after creating the forms: each caption shows its whole text.
TEST(MensagensCaptions, TextsWrittenAfterCreationShowWhole)
{
    const QString texto = QStringLiteral("Deseja realmente excluir o pedido 123?");
    TF_MSG msg;
    msg.Label2->setText(texto);
    TF_MSGSN pergunta;
    pergunta.Label1->setText(texto);
    for (auto [janela, rotulo] : {std::pair<QDialog *, QLabel *>{&msg, msg.Label2}, {&pergunta, pergunta.Label1}}) TestLinha::Rodar(janela->objectName().toStdString(), [&] {
        janela->show();
        // The sizes and the picture below are taken once the window is really on screen.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(janela));
        EXPECT_GE(rotulo->width(), rotulo->fontMetrics().horizontalAdvance(texto));
        // Ink of the last characters, far right of where an empty caption ends.
        const QImage img = rotulo->grab().toImage();
        // The top right corner stands for the background, a spot the text is not expected to
        // reach.
        const QColor fundo = img.pixelColor(img.width() - 1, 0);
        bool tinta = false;
        // Scans the last quarter, for example columns 225 to 299 of a picture 300 wide, and stops
        // at the first pixel that differs. The bounds come from the picture, whose size in pixels
        // can differ from the label's on a scaled screen.
        for (int y = 0; y < img.height() && !tinta; ++y)
            for (int x = img.width() * 3 / 4; x < img.width() && !tinta; ++x)
                tinta = img.pixelColor(x, y) != fundo;
        EXPECT_TRUE(tinta);
        EXPECT_GT(rotulo->width(), 200);
        janela->close();
    });
}
