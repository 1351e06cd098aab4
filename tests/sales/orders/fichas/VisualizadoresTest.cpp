// The product picture, application text and promotion picture windows, on files in a temporary folder.
#include "AbridorPreso.h"
#include "FichasFixture.h"

#include "EditVyr.h"
#include "Os.Arquivos.h"
#include "UFOTOPROM.h"
#include "UPROAPL.h"
#include "UPROIMG.h"
#include "LinhaTest.h"

#include <QClipboard>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QTimer>

namespace {

// A small picture in the format its name ends with, whatever the letter case.
void Imagem(const QString &caminho, QColor cor = Qt::blue)
{
    // The format is passed explicitly: names ending in bmp, in upper or lower case, are written as
    // BMP and all others as JPG.
    QImage i(8, 8, QImage::Format_RGB32);
    i.fill(cor);
    ASSERT_TRUE(i.save(caminho, caminho.endsWith(QLatin1String("bmp"), Qt::CaseInsensitive) ? "BMP" : "JPG")) << caminho.toStdString();
}

void LimparPasta(const QString &pasta)
{
    QDir d(pasta);
    // Only files are removed; subfolders stay.
    for (const QString &f : d.entryList(QDir::Files)) d.remove(f);
}

}  // namespace

// Works without a login or a backend: these windows need only the folders and the product row of
// the fake main window. Messages are scripted so that none waits for a user.
class VisualizadoresTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        FTela = std::make_unique<TTelaFake>(TempFile(QStringLiteral("trabalho")));
        // The pictures below are named after this product, by its factory code F-42 or by its
        // number padded to six digits, 000042.
        FTela->Produto(42, QStringLiteral("F-42"), QStringLiteral("PASTILHA DE FREIO"));
    }
    void TearDown() override
    {
        // A window closed by its test has deleted itself and set the QPointer to null, and
        // deleting null does nothing. One still open is deleted here, before the main window it
        // refers to.
        delete FImg.data();
        FTela.reset();
    }
    TFPROIMG &AbrirImagens()
    {
        // Created with new because the window deletes itself when closed. Callers use the
        // reference only while FImg is not null.
        FImg = new TFPROIMG(*FTela, QStringLiteral("42"));
        FImg->vDadosProduto = QStringLiteral("F-42  PASTILHA DE FREIO  GOL");
        FImg->show();
        return *FImg;
    }
    QString Nome(const QString &caminho) const { return QFileInfo(caminho).fileName(); }

    std::shared_ptr<Ui::TScriptedMessageService> FMsgs = std::make_shared<Ui::TScriptedMessageService>();
    Ui::TScopedMessageService FMsgScope{FMsgs};
    std::unique_ptr<TTelaFake> FTela;
    QPointer<TFPROIMG> FImg;
};

TEST_F(VisualizadoresTest, TheLastExistingCandidateOfTheButtonsLetterIsShown)
{
    // Button 1 stands for letter A, 2 for B, 5 for E and 6 for F. When several files fit the
    // letter, the later candidate wins: 000042A.JPG over F-42A.JPG, and a BMP over the JPG of the
    // same name. Files of other letters are ignored, and a lower-case file is found and reported
    // as it is spelled on disk.
    const struct {
        int Botao;
        QStringList Arquivos;
        QString Mostrado;
    } casos[] = {
        {1, {QStringLiteral("F-42A.JPG")}, QStringLiteral("F-42A.JPG")},
        {1, {QStringLiteral("F-42A.JPG"), QStringLiteral("000042A.JPG")}, QStringLiteral("000042A.JPG")},
        {1, {QStringLiteral("F-42A.JPG"), QStringLiteral("F-42A.BMP")}, QStringLiteral("F-42A.BMP")},
        {1, {QStringLiteral("000042A.BMP"), QStringLiteral("000042A.JPG"), QStringLiteral("F-42A.BMP")}, QStringLiteral("000042A.BMP")},
        {1, {QStringLiteral("f-42a.jpg")}, QStringLiteral("f-42a.jpg")},
        {2, {QStringLiteral("F-42A.JPG"), QStringLiteral("F-42B.JPG")}, QStringLiteral("F-42B.JPG")},
        {5, {QStringLiteral("F-42A.JPG"), QStringLiteral("F-42E.JPG"), QStringLiteral("000042F.JPG")}, QStringLiteral("F-42E.JPG")},
        {6, {QStringLiteral("F-42A.JPG"), QStringLiteral("F-42E.JPG"), QStringLiteral("000042F.BMP")}, QStringLiteral("000042F.BMP")},
    };
    for (const auto &c : casos) TestLinha::Rodar(c.Mostrado.toStdString(), [&] {
        // Pictures left from the row before could win over the ones under test.
        LimparPasta(FTela->WPATHFOTOS());
        for (const QString &a : c.Arquivos) Imagem(FTela->WPATHFOTOS() + a);
        TFPROIMG &w = AbrirImagens();
        // Botao counts from 1, the array from 0.
        w.BOTAOIMAGEM[c.Botao - 1]->click();
        EXPECT_EQ(Nome(w.ArquivoCarregado), c.Mostrado);
        EXPECT_FALSE(w.IMAGEM->pixmap().isNull());
        // The next row opens a window of its own, and FImg can follow only one.
        delete FImg.data();
    });
}

TEST_F(VisualizadoresTest, WithoutCandidatesTheFallbackShowsOrThePictureStays)
{
    Imagem(FTela->WPATHFOTOS() + QStringLiteral("F-42A.JPG"));
    // The fallback lies in the program folder, not among the product pictures.
    Imagem(FTela->WPATHEXE() + QStringLiteral("NAO2.JPG"));
    TFPROIMG &w = AbrirImagens();
    EXPECT_EQ(w.LabelDados->text(), QStringLiteral("F-42  PASTILHA DE FREIO  GOL"));
    // Picture A is already loaded on opening, without a click.
    EXPECT_EQ(Nome(w.ArquivoCarregado), QStringLiteral("F-42A.JPG"));
    // Index 2 is letter C, which has no file, so the fallback is loaded.
    w.BOTAOIMAGEM[2]->click();
    EXPECT_EQ(w.ArquivoCarregado, FTela->WPATHEXE() + QStringLiteral("NAO2.JPG"));

    // Without the fallback, letter A loads normally, and then letter D finds neither a picture nor
    // a replacement. The loaded picture must then stay, not give way to an empty one.
    QFile::remove(FTela->WPATHEXE() + QStringLiteral("NAO2.JPG"));
    w.BOTAOIMAGEM[0]->click();
    EXPECT_EQ(Nome(w.ArquivoCarregado), QStringLiteral("F-42A.JPG"));
    w.BOTAOIMAGEM[3]->click();
    EXPECT_EQ(Nome(w.ArquivoCarregado), QStringLiteral("F-42A.JPG"));
    EXPECT_FALSE(w.IMAGEM->pixmap().isNull());
}

TEST_F(VisualizadoresTest, ZoomStepsStayBetween5And1000AndCentreThePicture)
{
    // Sizes are cut to whole pixels, and each position is half the box minus half the size, both
    // halves cut as well. At 5 percent the height is 548 * 5 / 100 = 27 and the top is 278 - 13 =
    // 265, where halving the difference would give 264. At 1000 percent the left edge is 522 -
    // 5185 = -4663.
    const struct {
        int Zoom;
        QRect Esperado;
    } geometrias[] = {
        {100, {4, 4, 1037, 548}}, {5, {497, 265, 51, 27}}, {33, {351, 188, 342, 180}}, {1000, {-4663, -2462, 10370, 5480}},
    };
    for (const auto &g : geometrias)
        EXPECT_EQ(TFPROIMG::Geometria({1045, 556}, {1037, 548}, g.Zoom), g.Esperado) << g.Zoom;

    TFPROIMG &w = AbrirImagens();
    ASSERT_EQ(w.IMAGEM->geometry(), QRect(4, 4, 1037, 548));
    EXPECT_FALSE(w.BotaoNormal->isEnabled());
    // Steps are 5 points: 19 clicks lead from 100 to 5, and the 20th must change nothing.
    for (int i = 0; i < 20; ++i) w.BotaoMenos->click();
    EXPECT_EQ(w.ZOOM, 5);
    EXPECT_EQ(w.IMAGEM->geometry(), QRect(497, 265, 51, 27));
    EXPECT_TRUE(w.BotaoNormal->isEnabled());

    // From 5 to 1000 takes 199 clicks; the other 6 press against the upper limit.
    for (int i = 0; i < 205; ++i) w.BotaoMais->click();
    EXPECT_EQ(w.ZOOM, 1000);
    // Larger than the box: the box scrolls over the whole picture.
    EXPECT_EQ(w.IMAGEM->geometry(), QRect(0, 0, 10370, 5480));
    EXPECT_EQ(w.ConteudoScrollBox1->size(), QSize(10370, 5480));

    // "Normal" shows the design size and leaves the zoom where it was.
    w.BotaoNormal->click();
    EXPECT_EQ(w.IMAGEM->geometry(), QRect(4, 4, 1037, 548));
    EXPECT_EQ(w.ZOOM, 1000);
    // Still enabled, because it follows the zoom value, which is 1000, and not the size on show.
    EXPECT_TRUE(w.BotaoNormal->isEnabled());
    w.BotaoMenos->click();
    // The next step starts from the kept 1000, not from the 100 percent just shown.
    EXPECT_EQ(w.ZOOM, 995);

    // A click on the picture zooms in, with Ctrl out.
    QTest::mouseClick(w.ImageMARCADAGUA, Qt::RightButton);
    EXPECT_EQ(w.ZOOM, 1000);
    // 179 steps of 5 take 1000 down to 105. The button must stay enabled until the step after that
    // reaches exactly 100.
    for (int i = 0; i < 179; ++i) QTest::mouseClick(w.ImageMARCADAGUA, Qt::LeftButton, Qt::ControlModifier);
    EXPECT_EQ(w.ZOOM, 105);
    QTest::mouseClick(w.ImageMARCADAGUA, Qt::LeftButton, Qt::ControlModifier);
    EXPECT_EQ(w.ZOOM, 100);
    EXPECT_FALSE(w.BotaoNormal->isEnabled());
}

TEST_F(VisualizadoresTest, APictureLargerThanTheBoxScrollsToEachOfItsEdges)
{
    // Each end of the picture has a colour of its own, green between them.
    QImage i(20, 20, QImage::Format_RGB32);
    // At zoom 1000 the 20 pixels are stretched to 10370 by 5480, so a border of 2 becomes 1037
    // wide or 548 high. The points sampled a few pixels from an edge therefore lie well inside one
    // colour.
    i.fill(Qt::green);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) {
            // Left and right are tested first and so own the corners. Top and bottom are sampled
            // at mid-width, where this does not matter.
            if (x < 2) i.setPixelColor(x, y, Qt::red);
            else if (x >= 18) i.setPixelColor(x, y, Qt::blue);
            else if (y < 2) i.setPixelColor(x, y, Qt::yellow);
            else if (y >= 18) i.setPixelColor(x, y, Qt::magenta);
        }
    // BMP keeps the exact colours; JPG compression would shift them and break the comparison
    // below.
    ASSERT_TRUE(i.save(FTela->WPATHFOTOS() + QStringLiteral("F-42A.BMP"), "BMP"));
    TFPROIMG &w = AbrirImagens();
    QScrollBar *h = w.ScrollBox1->horizontalScrollBar(), *v = w.ScrollBox1->verticalScrollBar();
    QWidget *caixa = w.ScrollBox1->viewport();
    // Scroll bars appear and disappear during layout, so pending events are handled before they
    // are checked.
    QApplication::processEvents();
    EXPECT_FALSE(h->isVisible());
    EXPECT_FALSE(v->isVisible());

    // 180 steps of 5 raise the zoom from 100 to 1000.
    for (int k = 0; k < 180; ++k) w.BotaoMais->click();
    ASSERT_EQ(w.ZOOM, 1000);
    QApplication::processEvents();
    ASSERT_TRUE(h->isVisible());
    ASSERT_TRUE(v->isVisible());
    // The range is the picture minus the visible part, so at the maximum the far edge touches the
    // border of the box. A smaller range would leave part of the picture out of reach.
    EXPECT_EQ(h->maximum(), 10370 - caixa->width());
    EXPECT_EQ(v->maximum(), 5480 - caixa->height());
    EXPECT_EQ(w.ImageMARCADAGUA->geometry(), caixa->rect()) << "the clicks that zoom are taken over the whole box";
    // The direction not under test is held in the middle, away from the colours of the other two
    // edges.
    const int meioH = h->maximum() / 2, meioV = v->maximum() / 2;
    const struct {
        const char *Borda;
        int H, V;
        QPoint Ponto;
        QColor Cor;
    } bordas[] = {
        {"left", 0, meioV, {4, caixa->height() / 2}, Qt::red},
        {"right", h->maximum(), meioV, {caixa->width() - 5, caixa->height() / 2}, Qt::blue},
        {"top", meioH, 0, {caixa->width() / 2, 4}, Qt::yellow},
        {"bottom", meioH, v->maximum(), {caixa->width() / 2, caixa->height() - 5}, Qt::magenta},
    };
    for (const auto &b : bordas) TestLinha::Rodar(b.Borda, [&] {
        h->setValue(b.H);
        v->setValue(b.V);
        QApplication::processEvents();
        // Grabs what the box really paints, so a wrong offset shows up even if the scroll values
        // are right.
        EXPECT_EQ(caixa->grab().toImage().pixelColor(b.Ponto), b.Cor);
    });

    // Back to a size the box holds: no bars, centred.
    w.BotaoNormal->click();
    QApplication::processEvents();
    EXPECT_FALSE(h->isVisible());
    EXPECT_FALSE(v->isVisible());
    // Measured from the visible box: with the bars gone, the margin of 4 on each side is back.
    EXPECT_EQ(w.IMAGEM->mapTo(caixa, QPoint(0, 0)), QPoint(4, 4));
}

TEST_F(VisualizadoresTest, EscOrReturnCloseAndReleaseThePictures)
{
    for (const bool esc : {true, false}) {
        TFPROIMG &w = AbrirImagens();
        // Sent to a button and not to the window, because the focus usually sits on a child and
        // Esc must work from there.
        if (esc) QTest::keyClick(w.BOTAOIMAGEM[0], Qt::Key_Escape);
        else w.BotaoRetornar->click();
        // The deletion comes through the event loop, so it is waited for. The QPointer turning
        // null proves that the window was freed and not merely hidden.
        EXPECT_TRUE(TestUi::WaitFor([&] { return FImg.isNull(); })) << esc;
    }
}

TEST_F(VisualizadoresTest, TheApplicationTextIsShownAndCannotBeCopied)
{
    // In RTF, \par ends a paragraph, which is the line break expected in the plain text below.
    FTela->Aplicacao = QStringLiteral("{\\rtf1\\ansi GOL 1.0 2010\\par PALIO 1.4}");
    QPointer<TFPROAPL> w = new TFPROAPL(*FTela);
    w->wOrigem = QStringLiteral("FPRO");
    w->show();
    // The global pointer must refer to the open window and be null again after it closes.
    EXPECT_EQ(FPROAPL, w);
    EXPECT_EQ(w->PageControl1->currentIndex(), 0);
    EXPECT_EQ(w->PageControl1->tabText(0), QStringLiteral("&1 - Visualização"));
    EXPECT_EQ(w->EditPROCodigo->Text(), QStringLiteral("42"));
    EXPECT_EQ(w->EditPROCodigoFab->Text(), QStringLiteral("F-42"));
    EXPECT_EQ(w->EditPRODescricao->Text(), QStringLiteral("PASTILHA DE FREIO"));
    EXPECT_FALSE(w->EditPROCodigo->isEnabled());
    EXPECT_EQ(w->EDITPROAPLICACAO->toPlainText(), QStringLiteral("GOL 1.0 2010\nPALIO 1.4"));
    EXPECT_TRUE(w->EDITPROAPLICACAO->isReadOnly());
    EXPECT_TRUE(TestUi::SameColor(TestUi::PixelAt(*w->EDITPROAPLICACAO->viewport(), {300, 300}), QColor(255, 255, 213)));

    // A known clipboard text: if a copy got through, the comparison after the loop would no longer
    // find it.
    QApplication::clipboard()->setText(QStringLiteral("antes"));
    for (QTextEdit *t : {w->EDITPROAPLICACAO, w->redtAplicacao}) TestLinha::Rodar(t->objectName().toStdString(), [&] {
        EXPECT_EQ(t->contextMenuPolicy(), Qt::NoContextMenu);
        EXPECT_EQ(t->viewport()->contextMenuPolicy(), Qt::NoContextMenu);
        FMsgs->Clear();
        // Pressing Ctrl alone is already refused, before a letter turns it into a shortcut.
        QTest::keyPress(t, Qt::Key_Control);
        EXPECT_EQ(FMsgs->LastText(), QStringLiteral("Não é permitido copiar"));
        EXPECT_EQ(FMsgs->Count(), 1);
        QTest::keyRelease(t, Qt::Key_Control);
        // Each shortcut's Ctrl is refused on its own; the letter never reaches the text.
        for (Qt::Key k : {Qt::Key_A, Qt::Key_C, Qt::Key_Insert}) QTest::keyClick(t, k, Qt::ControlModifier);
        EXPECT_FALSE(t->textCursor().hasSelection());
        // QTest presses Ctrl itself ahead of each letter, so three shortcuts add three refusals to
        // the first one.
        EXPECT_EQ(FMsgs->Count(), 4);
        // Character 2 is what Ctrl+B produces as text. It comes here without the modifier, so the
        // refusal has to look at the character as well as at the Ctrl key.
        QKeyEvent codigo2(QEvent::KeyPress, Qt::Key_B, Qt::NoModifier, QString(QChar(2)));
        QApplication::sendEvent(t, &codigo2);
        EXPECT_EQ(FMsgs->Count(), 5);
        for (const Ui::TMessage &m : FMsgs->Shown()) EXPECT_EQ(m.Text, QStringLiteral("Não é permitido copiar"));
    });
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("antes"));

    w->close();
    // Closing deletes the window later, through the event loop, and has to clear the global
    // pointer too.
    EXPECT_TRUE(TestUi::WaitFor([&] { return w.isNull() && FPROAPL.isNull(); }));
}

TEST_F(VisualizadoresTest, PromotionPicturesPageTwoAtATimeAndOpenInTheViewer)
{
    Imagem(FTela->WPATHEXE() + QStringLiteral("SEMPROMOCAO.jpg"), Qt::gray);
    auto abridor = std::make_shared<TAbridorGravador>();
    TFFOTOPROM vazia(*FTela);
    vazia.Abridor = abridor;
    EXPECT_FALSE(vazia.isVisible());
    EXPECT_FALSE(vazia.BotaoImprimir->isEnabled());
    // Without any picture: the "no promotion" picture on both sides, and no endless search.
    vazia.show();
    // Number 0 marks a side that shows no promotion. The image itself is not empty, since the "no
    // promotion" picture fills it.
    EXPECT_EQ(vazia.NumeroEsquerda, 0);
    EXPECT_EQ(vazia.NumeroDireita, 0);
    EXPECT_FALSE(vazia.ImageEsquerda->pixmap().isNull());
    EXPECT_FALSE(vazia.ImageDireita->pixmap().isNull());
    QTest::mouseClick(vazia.ImageEsquerda, Qt::LeftButton);
    // A click on the placeholder opens nothing, because there is no promotion file behind it.
    EXPECT_TRUE(abridor->Abertos.empty());
    vazia.hide();

    // The gaps in the numbering are deliberate: the search has to skip missing numbers and find 3
    // and 7, whatever the case of the file name.
    Imagem(FTela->WPATHPROM() + QStringLiteral("PROMOCAO03.JPG"));
    Imagem(FTela->WPATHPROM() + QStringLiteral("promocao07.jpg"));
    TFFOTOPROM w(*FTela);
    w.Abridor = abridor;
    w.show();
    EXPECT_EQ(std::make_pair(w.NumeroEsquerda, w.NumeroDireita), std::make_pair(3, 7));
    EXPECT_EQ(w.Achou, QStringLiteral("SIM"));
    w.BotaoProxima->click();
    // With just two pictures, the page after 3 and 7 wraps round to the same pair, and so does the
    // page before it.
    EXPECT_EQ(std::make_pair(w.NumeroEsquerda, w.NumeroDireita), std::make_pair(3, 7));
    w.BotaoAnterior->click();
    EXPECT_EQ(std::make_pair(w.NumeroEsquerda, w.NumeroDireita), std::make_pair(3, 7));
    w.BotaoAnterior->click();
    EXPECT_EQ(std::make_pair(w.NumeroEsquerda, w.NumeroDireita), std::make_pair(3, 7));

    QTest::mouseClick(w.ImageDireita, Qt::LeftButton);
    ASSERT_EQ(abridor->Abertos.size(), 1u);
    // The name goes out as spelled on disk, which matters where file names are case-sensitive.
    EXPECT_EQ(abridor->Abertos[0], QUrl::fromLocalFile(FTela->WPATHPROM() + QStringLiteral("promocao07.jpg")));
}

// A promotion picture whose opener never answers holds neither the window nor its events.
TEST_F(VisualizadoresTest, APromotionPictureWhoseOpenerNeverAnswersHoldsNotTheWindow)
{
    Imagem(FTela->WPATHPROM() + QStringLiteral("promocao07.jpg"));
    TAbridorPreso abridor(TempFile(QStringLiteral("desktop")));
    // No recorder is set here, so the window uses the opener it was made with and a real process
    // starts.
    TFFOTOPROM w(*FTela);
    w.show();
    // The only picture, number 7, is taken for the left side.
    QTest::mouseClick(w.ImageEsquerda, Qt::LeftButton);
    ASSERT_FALSE(abridor.Terminou()) << "the window waited for the opener to end";
    ASSERT_TRUE(TestUi::WaitFor([&] { return abridor.Iniciado(); }, 30000)) << "no opener started";
    EXPECT_EQ(abridor.Aberto(), FTela->WPATHPROM() + QStringLiteral("promocao07.jpg"));
    bool disparou = false;
    // Fires only if the event loop turns while the opener is still running.
    QTimer::singleShot(0, &w, [&] { disparou = true; });
    EXPECT_TRUE(TestUi::WaitFor([&] { return disparou; }, 30000)) << "the event loop stands still";
    EXPECT_FALSE(abridor.Terminou());
    abridor.Soltar();
    EXPECT_TRUE(TestUi::WaitFor([&] { return abridor.Terminou(); }, 30000));
    // Unlike the credit sheet, this window shows no message when the opener ends.
    EXPECT_EQ(FMsgs->Count(), 0);
}

TEST_F(VisualizadoresTest, FilesAreFoundWhateverTheirLetterCase)
{
    const QString pasta = FTela->WPATHEXE();
    Imagem(pasta + QStringLiteral("Sempromocao.JPG"));
    // The result is the spelling on disk, not the one asked for, so callers can open it on a
    // case-sensitive file system.
    EXPECT_EQ(Os::ArquivoExistente(pasta + QStringLiteral("sempromocao.jpg")), pasta + QStringLiteral("Sempromocao.JPG"));
    EXPECT_EQ(Os::ArquivoExistente(pasta + QStringLiteral("Sempromocao.JPG")), pasta + QStringLiteral("Sempromocao.JPG"));
    EXPECT_EQ(Os::ArquivoExistente(pasta + QStringLiteral("sempromocao.bmp")), QString());
    // FOTOS exists, but as a folder. Only files count, so the answer is empty, as it is for the
    // missing bmp.
    EXPECT_EQ(Os::ArquivoExistente(pasta + QStringLiteral("FOTOS")), QString());
}
