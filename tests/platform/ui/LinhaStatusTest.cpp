// The status line of a long task on the interface thread, and the hook that waits for a window's
// first paint.
#include "Ui.Application.h"
#include "Ui.LinhaStatus.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <functional>
#include <memory>

namespace {

// Counts the events of one type that reach an object.
class TContador : public QObject {
public:
    // aoContar may be left out. The counter neither owns the target nor is owned by it; Qt drops
    // the event filter when the counter is destroyed.
    TContador(QObject *alvo, QEvent::Type tipo, std::function<void()> aoContar = {})
        : FTipo(tipo), FAoContar(std::move(aoContar))
    {
        alvo->installEventFilter(this);
    }
    int Vezes = 0;

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        // A filter runs before the target handles the event, so aoContar sees the target's state
        // just ahead of, say, the paint.
        if (e->type() == FTipo) {
            ++Vezes;
            // Calling an empty std::function throws, hence the test.
            if (FAoContar) FAoContar();
        }
        // False lets the event go on to the target; true would swallow it, and a counted widget
        // would never paint.
        return false;
    }

private:
    QEvent::Type FTipo;
    std::function<void()> FAoContar;
};

TEST(LinhaStatus, ALongTextLosesItsMiddleInsideTheLineAndIsKeptWhole)
{
    QWidget janela;
    auto *layout = new QVBoxLayout(&janela);
    auto *linha = new Ui::TLinhaStatus(&janela);
    layout->addWidget(linha);
    janela.resize(300, 40);
    janela.show();
    const QString texto = QStringLiteral("Verificando campo PERMITIRVENDAVAREJOTARVONDO na tabela TPPTARVONDOVAL...");
    linha->Define(texto);
    EXPECT_EQ(linha->Texto(), texto);
    // text() is the shortened text on show and Texto() the whole one; only the first has to fit
    // the line's width.
    EXPECT_LE(linha->fontMetrics().horizontalAdvance(linha->text()), linha->contentsRect().width());
    EXPECT_TRUE(linha->text().startsWith(QStringLiteral("Verificando campo"))) << linha->text().toStdString();
    EXPECT_TRUE(linha->text().endsWith(QStringLiteral("TPPTARVONDOVAL..."))) << linha->text().toStdString();
    // the line does not widen its window; a wider one shows the whole text
    EXPECT_LT(janela.minimumSizeHint().width(), linha->fontMetrics().horizontalAdvance(texto));
    // The extra 60 pixels leave room for the layout's margins around the line.
    janela.resize(linha->fontMetrics().horizontalAdvance(texto) + 60, 40);
    // Define is not called again: the line has to work out its shown text anew from the whole one
    // when its width changes, which may take a few events.
    EXPECT_TRUE(QTest::qWaitFor([&] { return linha->text() == texto; }));
    linha->Define(QStringLiteral("Verificando tabela PAR..."));
    EXPECT_EQ(linha->text(), QStringLiteral("Verificando tabela PAR..."));
}

// The first text takes pending events at once; a stream of texts goes on taking them while it lasts.
TEST(LinhaStatus, AStreamOfTextsKeepsTakingEvents)
{
    Ui::TLinhaStatus linha;
    linha.show();
    int entregues = 0;
    // The queued call runs only when events are processed. The test never does that itself, so a
    // rise in entregues shows that Define did.
    auto posta = [&] { QMetaObject::invokeMethod(&linha, [&] { ++entregues; }, Qt::QueuedConnection); };
    posta();
    linha.Define(QStringLiteral("Verificando tabela EMP..."));
    EXPECT_EQ(entregues, 1);
    for (int volta = 2; volta <= 3; ++volta) {
        posta();
        QElapsedTimer limite;
        limite.start();
        int n = 0;
        // Define may skip taking events on many of these calls, so the loop goes on until the
        // posted call arrives. The 10 seconds only keep a failure from looping for ever.
        while (entregues < volta && !limite.hasExpired(10000))
            linha.Define(QStringLiteral("Verificando campo CODIGO%1 na tabela PRO...").arg(++n));
        EXPECT_EQ(entregues, volta);
    }
}

// With no interval every text is painted before the next one comes.
TEST(LinhaStatus, WithoutIntervalEveryTextIsPainted)
{
    Ui::TLinhaStatus linha;
    linha.DefinirIntervaloEventos(0);
    linha.resize(400, 30);
    linha.show();
    QStringList pintados;
    // Notes which text the line holds as each paint arrives.
    TContador pinturas(&linha, QEvent::Paint, [&] { pintados << linha.Texto(); });
    const QStringList textos{QStringLiteral("Verificando tabela EMP..."), QStringLiteral("Verificando tabela PRO..."),
                             QStringLiteral("Verificando índice PROI01 da tabela PRO...")};
    for (const QString &t : textos) linha.Define(t);
    // One text may be painted more than once. What counts is that each appears, in the order
    // given, though the test takes no events between them.
    pintados.removeDuplicates();
    EXPECT_EQ(pintados, textos);
}

TEST(PrimeiraPintura, RunsOnceTheWindowHasBeenPainted)
{
    QWidget janela;
    auto *painel = new QWidget(&janela);
    painel->setAutoFillBackground(true);
    painel->setGeometry(0, 0, 100, 50);
    janela.resize(200, 100);
    TContador pinturas(painel, QEvent::Paint);
    // -1 tells "never called" from "called before any paint", which would give 0.
    int vezes = 0, pinturasAntes = -1;
    Ui::AposPrimeiraPintura(&janela, [&] {
        ++vezes;
        pinturasAntes = pinturas.Vezes;
    });
    QCoreApplication::processEvents();
    EXPECT_EQ(vezes, 0) << "not before the window shows";
    janela.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return vezes == 1; }));
    EXPECT_GT(pinturasAntes, 0);
    // shown again: nothing more
    janela.hide();
    // Read after hiding, so that the wait below ends only on a paint from the second showing.
    const int antes = pinturas.Vezes;
    janela.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return pinturas.Vezes > antes; }));
    // Gives a wrongly repeated call the chance to arrive before the count is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(vezes, 1);
}

TEST(PrimeiraPintura, NothingWhenTheWindowGoesFirst)
{
    bool chamou = false;
    auto janela = std::make_unique<QWidget>();
    Ui::AposPrimeiraPintura(janela.get(), [&] { chamou = true; });
    janela->show();
    // Destroyed straight after show, before the test lets any events run, so the callback is still
    // waiting for its paint.
    janela.reset();
    // A second window shown and exposed proves that events have run since, long enough for a
    // leftover callback to have fired.
    QWidget outra;
    outra.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&outra));
    QCoreApplication::processEvents();
    EXPECT_FALSE(chamou);
}

}  // namespace
