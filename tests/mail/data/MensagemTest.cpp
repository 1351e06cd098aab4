/*
 * Drives the message dialog mostly through MensagemDialogo, with a script set by
 * DefineRoteiroMensagem that receives the live form. The script checks the widgets, calls the
 * timer handlers itself so that countdowns and fades need no waiting, and clicks a button, which
 * decides what the call returns. One test lets the real modal loop run instead, and another shows
 * a form of its own to drag it by the title.
 */
#include "MailDataFixture.h"
#include "U_MSG.h"
#include "LinhaTest.h"
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

namespace {

const TBotoesMensagem Aviso{TBotaoMensagem::bmOK};
// The bmFoco values are not buttons: they say which of the buttons shown gets the focus when the
// countdown ends.
const TBotoesMensagem PerguntaSim{TBotaoMensagem::bmSim, TBotaoMensagem::bmNao, TBotaoMensagem::bmFocoSim};
const TBotoesMensagem PerguntaNao{TBotaoMensagem::bmSim, TBotaoMensagem::bmNao, TBotaoMensagem::bmFocoNao};

// Runs the countdown until the buttons work.
void Libera(TF_MSG &f)
{
    // The limit turns a countdown that never stops into failed checks instead of an endless loop.
    // A dialog of 15 seconds needs 16 ticks.
    for (int i = 0; i < 1000 && f.TimerContagem->isActive(); ++i)
        f.TimerContagemTimer();
}

}  // namespace

class DialogoMensagem : public ::testing::Test {
protected:
    // Some scripts hold references to locals of their test, so none may stay set after it.
    void TearDown() override { DefineRoteiroMensagem(nullptr); }
};

TEST_F(DialogoMensagem, BlankTitlesTakeTheDefaultOfTheKind)
{
    const struct {
        char Tipo;
        const char *Titulo;
        const char *Mostrado;
        const char *Imagem;
    } casos[] = {
        {'E', "", "Contate o suporte", "ImageErro"},
        {'E', "   ", "Contate o suporte", "ImageErro"},
        {'I', "", "Mensagem do sistema", "ImageInformacao"},
        {'Q', " ", "Pergunta do sistema", "ImageQuestao"},
        {'A', "", "", "ImageAlerta"},
        {'D', "  ", "  ", "ImageExcluir"},
        {'X', "", "", "ImageInformacao"},
        {'E', " Falha ", " Falha ", "ImageErro"},
    };
    for (const auto &c : casos) TestLinha::Rodar(std::string(1, c.Tipo) + " '" + c.Titulo + "'", [&] {
        DefineRoteiroMensagem([&c](TF_MSG &f) {
            EXPECT_EQ(f.labelTitulo->text(), QString::fromLatin1(c.Mostrado));
            EXPECT_EQ(f.windowTitle(), QString::fromLatin1(c.Mostrado));
            EXPECT_EQ(f.LabelMsg->text(), QStringLiteral("Linha 1\r\nLinha 2"));
            // Goes through all five pictures, so the test also fails when a second one is left
            // showing. isHidden() tells the widget's own state, whatever its parent's.
            for (QLabel *img : {f.ImageErro, f.ImageQuestao, f.ImageExcluir, f.ImageInformacao, f.ImageAlerta})
                EXPECT_EQ(!img->isHidden(), img->objectName() == QLatin1String(c.Imagem)) << img->objectName().toStdString();
            Libera(f);
            f.BotaoOK->click();
        });
        EXPECT_TRUE(MensagemDialogo(QStringLiteral("Linha 1\r\nLinha 2"), QString::fromLatin1(c.Titulo), Aviso,
                                    QLatin1Char(c.Tipo), 0, clBtnFace, true));
    });
}

TEST_F(DialogoMensagem, NoticeIsUsableAtOnceAndFocused)
{
    DefineRoteiroMensagem([](TF_MSG &f) {
        EXPECT_FALSE(f.BotaoOK->isHidden());
        EXPECT_TRUE(f.BotaoSim->isHidden());
        EXPECT_TRUE(f.BotaoNao->isHidden());
        EXPECT_FALSE(f.BotaoOK->isEnabled()) << "until the first tick";
        // With a time of 0 the first tick already ends the countdown: it enables the button, gives
        // it the focus and stops the timer.
        f.TimerContagemTimer();
        EXPECT_TRUE(f.BotaoOK->isEnabled());
        EXPECT_EQ(f.BotaoOK->text(), QStringLiteral("&OK"));
        EXPECT_EQ(f.focusWidget(), f.BotaoOK);
        EXPECT_FALSE(f.TimerContagem->isActive());
        f.BotaoOK->click();
    });
    EXPECT_TRUE(MensagemDialogo(QStringLiteral("Pronto"), QStringLiteral("Aviso"), Aviso, QLatin1Char('I'), 0, clBtnFace, true));
}

TEST_F(DialogoMensagem, QuestionCountsDownThenFocusesSim)
{
    DefineRoteiroMensagem([](TF_MSG &f) {
        EXPECT_EQ(f.WFoco, QStringLiteral("SIM"));
        QStringList legendas;
        // A time of 15 takes 16 ticks: the first shows 15, the fifteenth shows 1, and only the
        // next one removes the number and enables both buttons.
        for (int i = 0; i < 15; ++i) {
            f.TimerContagemTimer();
            legendas << f.BotaoSim->text();
            EXPECT_FALSE(f.BotaoSim->isEnabled());
            EXPECT_FALSE(f.BotaoNao->isEnabled());
            f.BotaoSim->click();  // disabled: nothing happens
            EXPECT_TRUE(f.isVisible());
        }
        EXPECT_EQ(legendas.first(), QStringLiteral("&Sim (15)"));
        EXPECT_EQ(legendas.last(), QStringLiteral("&Sim (1)"));
        EXPECT_EQ(f.TimerContagem->interval(), 1000);
        EXPECT_EQ(f.BotaoOK->text(), QStringLiteral("&OK")) << "the countdown is on Sim when it is shown";
        f.TimerContagemTimer();
        EXPECT_EQ(f.BotaoSim->text(), QStringLiteral("&Sim"));
        EXPECT_TRUE(f.BotaoSim->isEnabled());
        EXPECT_TRUE(f.BotaoNao->isEnabled());
        EXPECT_EQ(f.focusWidget(), f.BotaoSim);
        // Answers against the focus, which shows that the result follows the button pressed and
        // not the one focused.
        f.BotaoNao->click();
    });
    EXPECT_FALSE(MensagemDialogo(QStringLiteral("Reconectar?"), QStringLiteral("Perda de conexão"), PerguntaSim,
                                 QLatin1Char('A'), 15, clBtnFace, true));
}

TEST_F(DialogoMensagem, FocusOnNaoAndAnswers)
{
    DefineRoteiroMensagem([](TF_MSG &f) {
        Libera(f);
        EXPECT_EQ(f.focusWidget(), f.BotaoNao);
        f.BotaoSim->click();
    });
    EXPECT_TRUE(MensagemDialogo(QStringLiteral("Excluir?"), QString(), PerguntaNao, QLatin1Char('D'), 0, clBtnFace, true));

    // Order in the array does not matter; the later focus wins.
    DefineRoteiroMensagem([](TF_MSG &f) {
        EXPECT_EQ(f.WFoco, QStringLiteral("SIM"));
        Libera(f);
        EXPECT_EQ(f.focusWidget(), f.BotaoSim);
        f.BotaoNao->click();
    });
    EXPECT_FALSE(MensagemDialogo(QStringLiteral("?"), QString(),
                                 {TBotaoMensagem::bmFocoNao, TBotaoMensagem::bmNao, TBotaoMensagem::bmFocoSim,
                                  TBotaoMensagem::bmSim},
                                 QLatin1Char('Q'), 0, clBtnFace, true));
}

TEST_F(DialogoMensagem, OkCountdownWhenSimIsNotShown)
{
    // With only OK on the form the number goes on its caption: a time of 2 shows (2), then (1),
    // and the third tick frees the button.
    DefineRoteiroMensagem([](TF_MSG &f) {
        f.TimerContagemTimer();
        EXPECT_EQ(f.BotaoOK->text(), QStringLiteral("&OK (2)"));
        f.TimerContagemTimer();
        EXPECT_EQ(f.BotaoOK->text(), QStringLiteral("&OK (1)"));
        EXPECT_FALSE(f.BotaoOK->isEnabled());
        f.TimerContagemTimer();
        EXPECT_TRUE(f.BotaoOK->isEnabled());
        EXPECT_EQ(f.BotaoOK->text(), QStringLiteral("&OK"));
        f.BotaoOK->click();
    });
    EXPECT_TRUE(MensagemDialogo(QStringLiteral("x"), QString(), Aviso, QLatin1Char('I'), 2, clBtnFace, true));
}

TEST_F(DialogoMensagem, ColourLastsUntilTheButtonsWork)
{
    DefineRoteiroMensagem([](TF_MSG &f) {
        EXPECT_EQ(f.palette().color(QPalette::Window), QColor(255, 0, 0));
        // Reads a drawn pixel near the bottom edge, because the palette alone would not prove that
        // the colour is painted.
        EXPECT_EQ(f.grab().toImage().pixelColor(f.width() / 2, f.height() - 3), QColor(255, 0, 0));
        Libera(f);
        EXPECT_EQ(f.Cor(), clBtnFace);
        EXPECT_NE(f.palette().color(QPalette::Window), QColor(255, 0, 0));
        f.BotaoOK->click();
    });
    MensagemDialogo(QStringLiteral("Erro na pesquisa"), QString(), Aviso, QLatin1Char('E'), 1, clRed, true);
}

TEST_F(DialogoMensagem, FadesInByFiveUpTo255)
{
    DefineRoteiroMensagem([](TF_MSG &f) {
        EXPECT_EQ(f.ModoFade, TModoFade::mfIn);
        EXPECT_EQ(f.AlphaBlendValue, 0);
        f.TimerFadeTimer();
        EXPECT_EQ(f.AlphaBlendValue, 5);
        // One step was made above, and 50 more give 51 times 5, exactly 255. At that value the
        // mode changes to mfOut and the fade timer stops.
        for (int i = 0; i < 50; ++i)
            f.TimerFadeTimer();
        EXPECT_EQ(f.AlphaBlendValue, 255);
        EXPECT_EQ(f.ModoFade, TModoFade::mfOut);
        EXPECT_FALSE(f.TimerFade->isActive());
        Libera(f);
        f.BotaoOK->click();
    });
    MensagemDialogo(QStringLiteral("x"), QString(), Aviso, QLatin1Char('I'), 0, clBtnFace, true);

    // With the last argument false there is no fade: the form is opaque from the start.
    DefineRoteiroMensagem([](TF_MSG &f) {
        EXPECT_EQ(f.ModoFade, TModoFade::mfNone);
        EXPECT_EQ(f.AlphaBlendValue, 255);
        Libera(f);
        f.BotaoOK->click();
    });
    MensagemDialogo(QStringLiteral("x"), QString(), Aviso, QLatin1Char('I'), 0, clBtnFace, false);
}

TEST_F(DialogoMensagem, OnlyTheButtonsCloseItAndOtherWindowsWait)
{
    QWidget outra;
    // Must be showing before the dialog opens, so that there is a window for it to disable and,
    // after the answer, enable again.
    outra.show();
    DefineRoteiroMensagem([&outra](TF_MSG &f) {
        EXPECT_TRUE(f.windowFlags().testFlag(Qt::FramelessWindowHint));
        EXPECT_TRUE(f.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        EXPECT_GE(f.width(), 576);
        EXPECT_GE(f.height(), 280);
        EXPECT_FALSE(outra.isEnabled()) << "the program's other windows are disabled";
        Libera(f);
        // Tries the usual ways out of a Qt dialog: closing the window, rejecting it and pressing
        // Escape. The buttons already work here, so the countdown is not what keeps it open.
        f.close();
        f.reject();
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(&f, &esc);
        EXPECT_TRUE(f.isVisible());
        f.BotaoOK->click();
    });
    EXPECT_TRUE(MensagemDialogo(QStringLiteral("x"), QString(), Aviso, QLatin1Char('I'), 0, clBtnFace, true));
    EXPECT_TRUE(outra.isEnabled());
}

TEST_F(DialogoMensagem, AScriptThatDoesNotAnswerNeverBlocks)
{
    DefineRoteiroMensagem([](TF_MSG &) {});
    // A script that returns without pressing a button makes the call raise instead of waiting for
    // an answer, and no modal window may be left behind.
    EXPECT_THROW(MensagemDialogo(QStringLiteral("x"), QString(), Aviso, QLatin1Char('I'), 0, clBtnFace, true), Exception);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// The real modal loop, answered by a timer once the countdown has let the buttons work.
TEST_F(DialogoMensagem, ModalLoopReturnsWhenAButtonIsPressed)
{
    QTimer resposta;
    resposta.setInterval(5);
    // The timer fires inside the dialog's own event loop. It has to wait until the button is
    // enabled, since click() on a disabled button does nothing.
    QObject::connect(&resposta, &QTimer::timeout, [] {
        auto *f = dynamic_cast<TF_MSG *>(QApplication::activeModalWidget());
        if (f && f->BotaoNao->isEnabled())
            f->BotaoNao->click();
    });
    resposta.start();
    // Captures nothing, because it can come due after this test's locals are gone.
    QTimer::singleShot(10000, [] {
        if (auto *f = dynamic_cast<TF_MSG *>(QApplication::activeModalWidget()))
            f->done(mrOk);  // never reached when the dialog works
    });
    EXPECT_FALSE(MensagemDialogo(QStringLiteral("Tentar de novo?"), QStringLiteral("Sem conexão"), PerguntaSim,
                                 QLatin1Char('A'), 0, clBtnFace, true));
}

TEST_F(DialogoMensagem, TheProgramsServicesShowTheForm)
{
    DefineServicosUsuario(std::make_shared<TServicosUsuarioQt>());
    // Counts the showings: if the form never came up, the checks in the script would not run and
    // could not fail.
    int vistos = 0;
    DefineRoteiroMensagem([&vistos](TF_MSG &f) {
        ++vistos;
        EXPECT_EQ(f.LabelMsg->text(), QStringLiteral("Opção inválida!"));
        Libera(f);
        f.BotaoOK->click();
    });
    EXPECT_TRUE(Mensagem(QStringLiteral("Opção inválida!"), QString(), Aviso, QLatin1Char('A')));
    EXPECT_EQ(vistos, 1);
    // TearDown clears only the script, so the services are taken back here.
    DefineServicosUsuario(nullptr);
}

namespace {

// Takes a screen position and works out the local one at the time of sending, since the form moves
// between events. A release reports no button held, as Qt does for the button just let go.
void Mouse(QWidget *w, QEvent::Type tipo, QPoint global)
{
    QMouseEvent e(tipo, w->mapFromGlobal(global), global, Qt::LeftButton,
                  tipo == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

}  // namespace

TEST_F(DialogoMensagem, DraggingTheTitleMovesTheForm)
{
    TF_MSG f;
    f.move(100, 100);
    f.show();
    const QPoint inicio = f.labelTitulo->mapToGlobal(QPoint(20, 10));
    // Read back instead of assuming (100, 100), as the window system may place the form elsewhere.
    const QPoint antes = f.pos();
    Mouse(f.labelTitulo, QEvent::MouseButtonPress, inicio);
    Mouse(f.labelTitulo, QEvent::MouseMove, inicio + QPoint(30, 40));
    Mouse(f.labelTitulo, QEvent::MouseButtonRelease, inicio + QPoint(30, 40));
    EXPECT_EQ(f.pos(), antes + QPoint(30, 40));
    // This event still reports the left button as held, so the form has to remember the release
    // itself; otherwise it would follow the pointer again.
    Mouse(f.labelTitulo, QEvent::MouseMove, inicio + QPoint(90, 90));
    EXPECT_EQ(f.pos(), antes + QPoint(30, 40)) << "the button is up";
    f.done(mrOk);
}
