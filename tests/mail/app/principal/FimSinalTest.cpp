// The program's end on a signal (a logout, `kill`, Ctrl+C) with a start-up box up: the box, which
// has no escape button and refuses to be closed, is closed all the same, with no answer. Each case
// runs in a child of this test program: the handler and the end it notes last for the process.
#include "Ostravelkin.Programa.h"
#include "U_MSG.h"
#include "Ui.Messages.h"
#include "Ui.Modal.h"
#include "UiTest.h"
#include "LinhaTest.h"

#include <QApplication>
#include <QProcess>
#include <QTimer>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {

void Diz(const QString &linha)
{
    std::fputs((linha + QLatin1Char('\n')).toUtf8().constData(), stdout);
    std::fflush(stdout);
}

int CaixasNaTela()
{
    int n = 0;
    for (QWidget *w : QApplication::topLevelWidgets())
        n += qobject_cast<TF_MSG *>(w) && w->isVisible() ? 1 : 0;
    return n;
}

// The start-up's box, "OK" only: the person has not answered when the signal comes.
bool CaixaDoInicio()
{
    return MensagemDialogo(QStringLiteral("Usuários padrão criados com senha própria."), QStringLiteral("Aviso"),
                           {TBotaoMensagem::bmOK}, QLatin1Char('A'), 0, clBtnFace, false);
}

// TV_FIM_FILHO=laco: the box in its own modal loop inside the main loop, as the start-up shows it;
// =sem-laco: the box up while no loop runs (the end can only close it). The signal is sent once the
// box is on the screen.
TEST(FimSinalFilho, RunsWhenAskedTo)
{
    const QString caso = qEnvironmentVariable("TV_FIM_FILHO");
    if (caso.isEmpty()) GTEST_SKIP() << "only as the child of the ends on a signal";
    TrataSinaisDeFim();
    QApplication::setQuitOnLastWindowClosed(false);  // as the main window has it
    bool resposta = true;
    if (caso == QStringLiteral("laco")) {
        QTimer vigia;
        QObject::connect(&vigia, &QTimer::timeout, [&vigia] {
            if (CaixasNaTela() == 0) return;
            vigia.stop();
            Diz(QStringLiteral("CAIXA"));
            ::kill(::getpid(), SIGTERM);
        });
        vigia.start(10);
        QTimer::singleShot(0, [&] { resposta = CaixaDoInicio(); });
        QApplication::exec();
    } else {
        const Ui::TScopedModalRunner semLaco([](QDialog &caixa) {
            Diz(QStringLiteral("CAIXA"));
            ::kill(::getpid(), SIGTERM);
            TestUi::WaitFor([&caixa] { return !caixa.isVisible(); }, 10000);
        });
        try {
            resposta = CaixaDoInicio();
        } catch (...) {
            Diz(QStringLiteral("FALHA ") + Ui::ExceptionMessage(std::current_exception()));
        }
    }
    Diz(QStringLiteral("RESPOSTA %1 CAIXAS %2").arg(resposta ? 1 : 0).arg(CaixasNaTela()));
}

TEST(FimSinal, AStartUpBoxUpWhenTheSignalComesIsClosedWithNoAnswer)
{
    for (const char *caso : {"laco", "sem-laco"}) TestLinha::Rodar(caso, [&] {
        QProcess filho;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TV_FIM_FILHO"), QString::fromLatin1(caso));
        filho.setProcessEnvironment(env);
        filho.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        filho.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=FimSinalFilho.*")});
        ASSERT_TRUE(filho.waitForStarted(10000));
        const bool terminou = filho.waitForFinished(120000);
        if (!terminou) {
            filho.kill();
            filho.waitForFinished(10000);
        }
        const QByteArray saida = filho.readAllStandardOutput();
        EXPECT_TRUE(terminou) << "still up after the signal: " << saida.toStdString();
        EXPECT_TRUE(saida.contains("\nCAIXA\n")) << saida.toStdString();
        EXPECT_TRUE(saida.contains("\nRESPOSTA 0 CAIXAS 0\n")) << saida.toStdString();
        EXPECT_FALSE(saida.contains("\nFALHA ")) << saida.toStdString();
    });
}

}  // namespace
