// The current product's details: stock as each kind of user sees it, prices in promotion, the
// details held back while an arrow key is down, pictures and similar products.
#include "../CatalogoFixture.h"

#include "Tarvondo.Catalogo.h"
#include "UPROAPL.h"
#include "UPROIMG.h"
#include "LinhaTest.h"

#include <QCheckBox>
#include <QDir>
#include <QImage>

namespace {
// A fatal assertion can only stand in a function returning void, so Ir gives nothing back and
// reports a missing product itself.
void Ir(TF_MENU &m, const char *fab) { ASSERT_TRUE(m.PRO()->Locate(QStringLiteral("PRO_FAB"), QString::fromLatin1(fab))); }
// Reads the display text, since that is where the figure is unscrambled and fitted to the kind of
// user; the stored value would not show the difference.
QString EstoqueGrade(TF_MENU &m) { return m.PRO()->FieldByName(QStringLiteral("ESTOQUE")).DisplayText(); }

// One product and what both places must show for it: Grade in the products grid, Painel and Saldo
// in the details panel.
struct CasoEstoque {
    const char *Fab;
    const char *Grade;  // the stock column's text
    const char *Painel;
    // Picks the expected panel colour: light green when true, pure red when false.
    bool Verde;
    const char *Saldo;  // lblSaldo, empty when hidden
};

// "100": 5 scrambled below "0"; "120": 0; "125": not a number; "130": a plain "0".
void ConferirEstoque(TF_MENU &m, const std::vector<CasoEstoque> &casos)
{
    for (const CasoEstoque &c : casos) TestLinha::Rodar(c.Fab, [&] {
        Ir(m, c.Fab);
        EXPECT_EQ(EstoqueGrade(m), QString::fromUtf8(c.Grade));
        // Runs the timer's handler directly, so the panel is filled for the current row without
        // waiting for the interval.
        m.TimerExibirDadosProdutoTimer();
        // Two labels with similar names: labelSaldo carries the wording, lblSaldo the figure.
        QLabel *legenda = m.findChild<QLabel *>(QStringLiteral("labelSaldo"));
        EXPECT_EQ(legenda->text(), QString::fromUtf8(c.Painel));
        EXPECT_TRUE(TestUi::SameColor(TestUi::PixelAt(*m.painelSaldo, {2, 2}), c.Verde ? QColor(174, 255, 174) : QColor(255, 0, 0)));
        // Asking for visibility relative to the panel tells whether the label itself was hidden,
        // whatever the state of the windows around it. A hidden label is read as empty, so
        // leftover text in it does not count.
        EXPECT_EQ(m.lblSaldo->isVisibleTo(m.painelSaldo) ? m.lblSaldo->text() : QString(), QString::fromUtf8(c.Saldo));
    });
}
}  // namespace

TEST_F(CatalogoTest, ARepresentativeSeesTheUnscrambledStock)
{
    TF_MENU &m = Pronto();
    // Only "100" has a positive stock, so it alone shows a figure, in the grid and in the panel.
    ConferirEstoque(m, {{"100", "5", "Disponível", true, "5"},
                        {"120", "Indisponível", "Indisponível", false, ""},
                        {"125", "Indisponível", "Indisponível", false, ""},
                        {"130", "Indisponível", "Indisponível", false, ""}});
    EXPECT_TRUE(Textos().empty()) << "a stock that is no number raises nothing";
}

TEST_F(CatalogoTest, ACustomerUserSeesWhetherThereIsStock)
{
    TF_MENU &m = ProntoCliente();
    // Same products as for the representative: "100" turns the panel green too, but its figure 5
    // must appear nowhere.
    ConferirEstoque(m, {{"100", "Disponível", "Disponível", true, ""},
                        {"120", "Indisponível", "Indisponível", false, ""},
                        {"125", "Indisponível", "Indisponível", false, ""},
                        {"130", "Indisponível", "Indisponível", false, ""}});
    EXPECT_TRUE(Textos().empty());
}

TEST_F(CatalogoTest, PricesOfAProductInPromotionShowADash)
{
    TF_MENU &m = Pronto();
    Ir(m, "125");
    // Six price columns are hidden behind the dash through their display text.
    for (const char *c : {"PRO_PVN", "PRO_PACOTE", "PRECO_LIQ_AVISTA", "PRECO_LIQ_APRAZO", "PRECO_PCT_LIQ_AVISTA", "PRECO_PCT_LIQ_APRAZO"})
        EXPECT_EQ(m.PRO()->FieldByName(QString::fromLatin1(c)).DisplayText(), QStringLiteral("-")) << c;
    Ir(m, "120");
    // The counterpart: a product outside a promotion keeps its price, so the dash is not simply
    // shown for every row.
    EXPECT_EQ(m.PRO()->FieldByName(QStringLiteral("PRO_PVN")).DisplayText(), QStringLiteral("20"));
    // The promotions page lists it with its promotional price.
    m.AtivarTabSheeet(TPaginaPrincipal::TabSheetPROMOCAO);
    TDataSet *p = m.ProdutosPromocao();
    ASSERT_EQ(p->RecordCount(), 1);
    EXPECT_EQ(p->FieldByName(QStringLiteral("PRO_FAB")).AsString(), QStringLiteral("125"));
    // The raw value and the shown one differ: the stored 25 is displayed with three decimals and a
    // comma.
    EXPECT_EQ(p->FieldByName(QStringLiteral("PRECOPROMOCAO")).AsString(), QStringLiteral("25"));
    EXPECT_EQ(p->FieldByName(QStringLiteral("PRECOPROMOCAO")).DisplayText(), QStringLiteral("25,000"));
    EXPECT_TRUE(m.DBGridPRODUTOSPROMOCAO->hasFocus());
}

TEST_F(CatalogoTest, DetailsWaitWhileAnArrowKeyIsHeld)
{
    TF_MENU &m = Pronto();
    TDBGridVyr *g = GradeProdutos(m);
    g->setFocus();
    Ir(m, "100");
    m.TimerExibirDadosProdutoTimer();
    ASSERT_EQ(m.EDITAPLICACAO(), QStringLiteral("GOL G5 1.0 / gol g6"));
    // Moving to "100" may have armed the timer. Stopping it here makes the later isActive check
    // prove that the arrow key's row change started it.
    m.TimerExibirDadosProduto->stop();

    // A press without its release leaves the key held, and the grid moves from "100" to "120".
    QTest::keyPress(g, Qt::Key_Down);
    ASSERT_EQ(Atual(m), QStringLiteral("120"));
    EXPECT_TRUE(m.TeclaPressionada());
    EXPECT_TRUE(m.TimerExibirDadosProduto->isActive()) << "a row change arms the details";
    // Stands for the timer expiring while the key is down: the handler runs but must leave the
    // text of the previous product in place.
    m.TimerExibirDadosProdutoTimer();
    EXPECT_EQ(m.EDITAPLICACAO(), QStringLiteral("GOL G5 1.0 / gol g6")) << "held: not refreshed";
    // The key repeating sends releases of its own: still held.
    QKeyEvent repetida(QEvent::KeyRelease, Qt::Key_Down, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(g, &repetida);
    EXPECT_TRUE(m.TeclaPressionada());
    EXPECT_EQ(m.EDITAPLICACAO(), QStringLiteral("GOL G5 1.0 / gol g6"));
    // The real release refreshes at once: the new text is expected without another call to the
    // timer's handler.
    QTest::keyRelease(g, Qt::Key_Down);
    EXPECT_FALSE(m.TeclaPressionada());
    EXPECT_EQ(m.EDITAPLICACAO(), QStringLiteral("PALIO FIRE"));
}

TEST_F(CatalogoTest, TheLastExistingPictureIsShown)
{
    TF_MENU &m = Pronto();
    // Each file is a single flat colour, so one pixel is enough to tell which picture is on
    // screen.
    auto gravar = [](const QString &arquivo, QColor cor, const char *formato) {
        QImage i(8, 8, QImage::Format_RGB32);
        i.fill(cor);
        ASSERT_TRUE(i.save(arquivo, formato));
    };
    // Reads the label afresh on each call. It needs a loaded pixmap, so it is used only after a
    // picture is expected.
    auto cor = [&] { return m.Image2->pixmap().toImage().pixelColor(4, 4); };
    // The files pile up from here on: each step adds one and leaves the earlier ones, so a change
    // of colour proves that the new file takes precedence over those already there.
    Ir(m, "100");
    m.ExibirFotoProduto();
    EXPECT_TRUE(m.Image2->pixmap().isNull()) << "no picture and no no-picture file";
    gravar(m.WPATHEXE() + QStringLiteral("produto_sem_foto.png"), Qt::green, "PNG");
    m.ExibirFotoProduto();
    EXPECT_TRUE(TestUi::SameColor(cor(), Qt::green));
    // The code's picture in lower case is found all the same; the six-digit one comes after it.
    gravar(m.WPATHFOTOS() + QStringLiteral("100.jpg"), Qt::red, "JPG");
    m.ExibirFotoProduto();
    // JPEG is lossy, so the red may come back slightly changed; the tolerance of 8 absorbs that.
    // The PNG and BMP checks need none.
    EXPECT_TRUE(TestUi::SameColor(cor(), Qt::red, 8)) << "a compressed picture";
    // The number 10 padded to six digits, with the BMP ending, is the last candidate for product
    // "100", so it wins over 100.jpg.
    gravar(m.WPATHFOTOS() + QStringLiteral("000010.BMP"), Qt::blue, "BMP");
    m.ExibirFotoProduto();
    EXPECT_TRUE(TestUi::SameColor(cor(), Qt::blue));

    // A click on it opens the picture window for the product.
    TestUi::TModalScript script;
    QString dados;
    // Registered before the click, because the window is modal and the click does not return until
    // it is closed. The text is copied out while the window still exists.
    script.On<TFPROIMG>([&](TFPROIMG &w) {
        dados = w.vDadosProduto;
        w.accept();
    });
    m.TimerExibirDadosProdutoTimer();
    QTest::mouseClick(m.Image2, Qt::LeftButton);
    // Code, description and application, joined by two spaces.
    EXPECT_EQ(dados, QStringLiteral("100  BOMBA D'AGUA  GOL G5 1.0 / gol g6"));
    EXPECT_TRUE(GradeProdutos(m)->hasFocus());
}

TEST_F(CatalogoTest, TheApplicationTextCannotBeCopiedAndOpensItsWindow)
{
    TF_MENU &m = Pronto();
    Ir(m, "100");
    m.TimerExibirDadosProdutoTimer();
    // Control alone is enough to raise the message, before any C follows, and the focus is sent
    // back to the grid.
    QTest::keyClick(m.EditAplicacao(), Qt::Key_Control);
    EXPECT_EQ(Textos(), (std::vector<QString>{QStringLiteral("Não é permitido copiar")}));
    EXPECT_TRUE(GradeProdutos(m)->hasFocus());
    TestUi::TModalScript script;
    QString origem;
    script.On<TFPROAPL>([&](TFPROAPL &w) {
        origem = w.wOrigem;
        w.accept();
    });
    // A scrolling text widget receives its mouse events on the viewport, so the double click is
    // sent there and not to the widget itself.
    QTest::mouseDClick(m.EditAplicacao()->viewport(), Qt::LeftButton);
    EXPECT_EQ(origem, QStringLiteral("FPRO"));
}

TEST_F(CatalogoTest, AnInactiveSimilarAsksBeforeListingInactiveProducts)
{
    TF_MENU &m = Pronto();
    Ir(m, "100");
    QTest::keyClick(&m, Qt::Key_F12);
    ASSERT_TRUE(m.painelSimilares->isVisible());
    m.TimerExibirDadosProdutoTimer();
    TDataSet *s = m.PROCS();
    ASSERT_EQ(s->RecordCount(), 2) << "the similars of the current product";
    TDBGridVyr *g = m.GridSimilares()->DBGrid();
    // Pergunta tells whether the question must appear and Resposta what is answered; mrNone only
    // fills the row where nothing is asked. Marcado and Destino are the state of the box and the
    // current product afterwards.
    struct Caso {
        const char *Similar;
        Ui::TModalResult Resposta;
        bool Pergunta, Marcado;
        const char *Destino;
    };
    // The row answered with Yes has to stay last: it leaves the box ticked, and the rows before it
    // expect it clear.
    const std::vector<Caso> casos = {
        {"140", Ui::mrNo, true, false, "100"},
        {"120", Ui::mrNone, false, false, "120"},
        // Yes ticks the box without listing again: the search lands on the nearest listed code.
        {"140", Ui::mrYes, true, true, "130"},
    };
    for (const Caso &c : casos) TestLinha::Rodar(c.Similar, [&] {
        // Drops the messages of the previous row, so that the count and Shown()[0] belong to this
        // one.
        FMsg->Clear();
        // An earlier row may have moved to another product, so each starts again from "100" and
        // filters its similars anew before looking one up.
        Ir(m, "100");
        m.FiltrarSimilares();
        ASSERT_TRUE(s->Locate(QStringLiteral("PRO_FAB"), QString::fromLatin1(c.Similar)));
        // The answer has to be waiting before Enter is pressed, since the question is asked during
        // that key.
        if (c.Pergunta) FMsg->Answer(c.Resposta);
        g->setFocus();
        Enter(g);
        // Fatal, because Shown()[0] is read next and would not exist without a message.
        ASSERT_EQ(FMsg->Count(), c.Pergunta ? 1 : 0);
        if (c.Pergunta) {
            EXPECT_EQ(FMsg->Shown()[0].Caption, QStringLiteral("Item inativo"));
            EXPECT_EQ(FMsg->Shown()[0].Text, QStringLiteral("Este item similar está inativo. Deseja listar todos os itens inativos?"));
            EXPECT_EQ(FMsg->Shown()[0].Buttons, Ui::mbYesNo);
        }
        EXPECT_EQ(m.OPCINATIVOS->isChecked(), c.Marcado);
        EXPECT_EQ(Atual(m), QString::fromLatin1(c.Destino));
    });
    // The search box keeps the code that was looked for, although the grid stopped at "130".
    EXPECT_EQ(m.EditProLocaliza1()->text(), QStringLiteral("140"));
    EXPECT_EQ(Codigos(m).size(), 4) << "the lists are not run again";
}
