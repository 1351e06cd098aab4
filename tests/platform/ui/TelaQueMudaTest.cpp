// A screen made smaller under open windows, as a resolution lowered makes it, or taken away, as a
// monitor unplugged does (RandR on a real X display with openbox): each window is fitted again to what
// the screen it is left on has free and moved into it, its buttons whole on the screen.
#include "JanelasNaTela.h"
#include "LinhaTest.h"
#include "TelaTeste.h"
#include "TelaVirtual.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>
#include <QtMath>
#include <QWindow>
#include <gtest/gtest.h>

#include <cstdlib>
#include <initializer_list>

namespace {

// The size the test's display starts with, and the one it is made smaller to (in the screen's pixels).
constexpr QSize Antes(1920, 1080), Depois(1280, 1024);
// Two monitors side by side on one screen: the left one Depois, the right one what is left of this.
constexpr QSize DoisMonitores(1920, 1024);

// xrandr's command on the test's display; its output, or null when it failed.
QByteArray Xrandr(const QStringList &aArgs)
{
    QProcess p;
    p.start(QStringLiteral("xrandr"), aArgs);
    if (!p.waitForFinished(20000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        p.kill();
        p.waitForFinished(1000);
        return {};
    }
    const QByteArray saida = p.readAllStandardOutput();
    return saida.isNull() ? QByteArray("") : saida;
}

// A window placed by position: fields across it, "Gravar" and "Fechar" at its lower right.
struct TFicha {
    QDialog Janela;
    QPushButton *Gravar, *Fechar;
    TFicha(QSize aTamanho, const QString &aTitulo)
    {
        Janela.setWindowTitle(aTitulo);
        Janela.resize(aTamanho);
        for (int i = 0; i < 3; ++i)
            (new QLineEdit(&Janela))->setGeometry(8 + i * (aTamanho.width() / 3), 24, aTamanho.width() / 3 - 16, 24);
        (new QLabel(QStringLiteral("Observações"), &Janela))->setGeometry(8, 60, 200, 20);
        Gravar = new QPushButton(QStringLiteral("&Gravar"), &Janela);
        Gravar->setGeometry(aTamanho.width() - 232, aTamanho.height() - 44, 108, 32);
        Fechar = new QPushButton(QStringLiteral("&Fechar"), &Janela);
        Fechar->setGeometry(aTamanho.width() - 116, aTamanho.height() - 44, 108, 32);
        QObject::connect(Fechar, &QPushButton::clicked, &Janela, &QDialog::close);
    }
};

// Shown, and framed by the window manager.
void Mostrar(TFicha &f)
{
    f.Janela.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.Janela, 20000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !f.Janela.windowHandle()->frameMargins().isNull(); }, 20000)) << "openbox did not frame the window";
}

// The display's output given a mode of that size, as a driver lists it: the screen becomes so large.
void DarModo(QSize aTamanho)
{
    const QByteArray estado = Xrandr({});
    const QRegularExpressionMatch saida =
        QRegularExpression(QStringLiteral("^(\\S+) connected"), QRegularExpression::MultilineOption).match(QString::fromLatin1(estado));
    ASSERT_TRUE(saida.hasMatch()) << "no output: " << estado.toStdString();
    const QString modo = QStringLiteral("%1x%2").arg(aTamanho.width()).arg(aTamanho.height());
    ASSERT_FALSE(Xrandr({QStringLiteral("--newmode"), modo, QStringLiteral("60"), QString::number(aTamanho.width()),
                         QString::number(aTamanho.width() + 8), QString::number(aTamanho.width() + 16), QString::number(aTamanho.width() + 24),
                         QString::number(aTamanho.height()), QString::number(aTamanho.height() + 2), QString::number(aTamanho.height() + 4),
                         QString::number(aTamanho.height() + 6)})
                     .isNull());
    ASSERT_FALSE(Xrandr({QStringLiteral("--addmode"), saida.captured(1), modo}).isNull());
    ASSERT_FALSE(Xrandr({QStringLiteral("--output"), saida.captured(1), QStringLiteral("--mode"), modo}).isNull());
}

// Each as its user sees it now: on the screen, its buttons whole there and taking the press.
void ConferirCada(std::initializer_list<TFicha *> aFichas)
{
    for (TFicha *f : aFichas) TestLinha::Rodar(f->Janela.windowTitle().toStdString(), [&] {
        TelaTeste::Conferir(f->Janela, f->Janela.windowTitle());
        for (QPushButton *b : {f->Gravar, f->Fechar}) {
            EXPECT_TRUE(b->isVisible()) << b->text().toStdString();
            EXPECT_TRUE(f->Janela.screen()->availableGeometry().contains(TelaTeste::NaTela(*b)))
                << b->text().toStdString() << " is not whole on the screen";
        }
        QTest::mouseClick(f->Fechar, Qt::LeftButton);
        EXPECT_FALSE(f->Janela.isVisible());
    });
}

// Runs the child `teste` at 1 and at 1.5, each on a display of its own with openbox, whose screen
// starts at `tamanho`.
void EmCadaEscala(const QSize &tamanho, const QString &teste)
{
    for (const char *escala : {"1", "1.5"}) TestLinha::Rodar(std::string("at ") + escala, [&] {
        TestUi::TTelaVirtual tela(QStringLiteral("%1x%2").arg(tamanho.width()).arg(tamanho.height()), true);
        ASSERT_TRUE(tela.Valida()) << "no X display with openbox on it";
        const TelaTeste::TResultado r = TelaTeste::Rodar(teste, tela.Display(), QString::fromLatin1(escala));
        EXPECT_TRUE(r.Passou) << r.Saida.toStdString();
    });
}

}  // namespace

// Run by the test below on a display of its own, at the scale given.
TEST(TelaQueMuda, ASmallerScreenGiven)
{
    if (!qEnvironmentVariableIsSet("TV_TESTE_DISPLAY")) GTEST_SKIP() << "only on the displays of OpenWindowsFollowTheirScreenAsItShrinks";
    QScreen *tela = QGuiApplication::primaryScreen();
    const qreal dpr = tela->devicePixelRatio();
    const QRect livre = tela->availableGeometry();
    const QSize novo(qFloor(Depois.width() / dpr), qFloor(Depois.height() / dpr));
    // The screen's size in its own pixels, as far as Qt's larger ones round each edge.
    const auto tem = [&](QSize aPixels) {
        return std::abs(tela->geometry().width() * dpr - aPixels.width()) <= dpr && std::abs(tela->geometry().height() * dpr - aPixels.height()) <= dpr;
    };
    ASSERT_TRUE(tem(Antes));

    // One that fits the screen as it is but not the smaller one, and a small one at its right edge.
    TFicha grande(QSize(livre.width() * 4 / 5, livre.height() * 3 / 4), QStringLiteral("grande"));
    TFicha pequena(QSize(novo.width() / 3, novo.height() / 3), QStringLiteral("pequena"));
    for (TFicha *f : {&grande, &pequena}) ASSERT_NO_FATAL_FAILURE(Mostrar(*f));
    // Against the right edge, beyond where the smaller screen ends.
    for (TFicha *f : {&grande, &pequena}) {
        const QRect moldura = f->Janela.frameGeometry();
        f->Janela.move(livre.right() + 1 - moldura.width(), livre.top() + (f == &grande ? 0 : livre.height() / 2));
        ASSERT_TRUE(QTest::qWaitFor([&] { return f->Janela.frameGeometry().right() >= novo.width(); }, 20000))
            << "the window did not go to the right edge";
        EXPECT_EQ(f->Janela.size(), f == &grande ? QSize(livre.width() * 4 / 5, livre.height() * 3 / 4) : QSize(novo.width() / 3, novo.height() / 3))
            << "fitted before the screen changed";
    }

    // The screen made smaller: a mode of that size given to its output.
    ASSERT_NO_FATAL_FAILURE(DarModo(Depois));
    ASSERT_TRUE(QTest::qWaitFor([&] { return tem(Depois) && tela->geometry().contains(tela->availableGeometry()); }, 20000))
        << "the screen did not become " << Depois.width() << "x" << Depois.height();

    ConferirCada({&grande, &pequena});
}

TEST(TelaQueMuda, OpenWindowsFollowTheirScreenAsItShrinks)
{
    // A display of its own each time: the screen starts at its full size.
    EmCadaEscala(Antes, QStringLiteral("TelaQueMuda.ASmallerScreenGiven"));
}

// Run by the test below on a display of its own, at the scale given: its one output split into two
// monitors side by side, as RandR reports a second one plugged in.
TEST(TelaQueMuda, AMonitorUnpluggedGiven)
{
    if (!qEnvironmentVariableIsSet("TV_TESTE_DISPLAY")) GTEST_SKIP() << "only on the displays of OpenWindowsGoToTheScreenLeftWhenTheirsIsUnplugged";
    const QByteArray estado = Xrandr({});
    const QRegularExpressionMatch saida =
        QRegularExpression(QStringLiteral("^(\\S+) connected"), QRegularExpression::MultilineOption).match(QString::fromLatin1(estado));
    ASSERT_TRUE(saida.hasMatch()) << "no output: " << estado.toStdString();
    // The left one holds the output, so the output has no monitor of its own beside the two.
    ASSERT_FALSE(Xrandr({QStringLiteral("--setmonitor"), QStringLiteral("esquerda"),
                         QStringLiteral("%1/339x%2/271+0+0").arg(Depois.width()).arg(Depois.height()), saida.captured(1)})
                     .isNull());
    ASSERT_FALSE(Xrandr({QStringLiteral("--setmonitor"), QStringLiteral("direita"),
                         QStringLiteral("%1/169x%2/271+%3+0").arg(DoisMonitores.width() - Depois.width()).arg(Depois.height()).arg(Depois.width()),
                         QStringLiteral("none")})
                     .isNull());
    const auto tela = [](const QString &aNome) -> QScreen * {
        for (QScreen *t : QGuiApplication::screens())
            if (t->name() == aNome) return t;
        return nullptr;
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return QGuiApplication::screens().size() == 2 && tela(QStringLiteral("esquerda")) && tela(QStringLiteral("direita")); }, 20000))
        << "Qt did not take the two monitors for its screens";
    QScreen *esquerda = tela(QStringLiteral("esquerda")), *direita = tela(QStringLiteral("direita"));
    const QRect livre = direita->availableGeometry();

    // Both on the right-hand monitor against its right edge, well inside it: a large one and a small one.
    // Even sizes: whole pixels of the screen at 150 % too. The small one is still wide enough for its buttons.
    const QSize grandeTamanho(livre.width() * 4 / 5 & ~1, livre.height() * 3 / 4 & ~1), pequenaTamanho(livre.width() * 2 / 3 & ~1, livre.height() / 3 & ~1);
    TFicha grande(grandeTamanho, QStringLiteral("grande"));
    TFicha pequena(pequenaTamanho, QStringLiteral("pequena"));
    for (TFicha *f : {&grande, &pequena}) ASSERT_NO_FATAL_FAILURE(Mostrar(*f));
    for (TFicha *f : {&grande, &pequena}) {
        const QRect moldura = f->Janela.frameGeometry();
        f->Janela.move(livre.right() + 1 - moldura.width(), livre.top() + (f == &grande ? 0 : livre.height() / 2));
        ASSERT_TRUE(QTest::qWaitFor([&] { return f->Janela.screen() == direita && livre.contains(f->Janela.frameGeometry()); }, 20000))
            << "the window did not go to the right-hand monitor";
        // As asked, but for a pixel Qt may round away as the window crosses to a screen at 150 %.
        const QSize pedido = f == &grande ? grandeTamanho : pequenaTamanho;
        EXPECT_LE(std::abs(f->Janela.width() - pedido.width()) + std::abs(f->Janela.height() - pedido.height()), 1)
            << "fitted before the monitor went: " << f->Janela.width() << "x" << f->Janela.height();
    }

    // Unplugged: its monitor gone, and the screen no larger than the one left.
    ASSERT_FALSE(Xrandr({QStringLiteral("--delmonitor"), QStringLiteral("direita")}).isNull());
    ASSERT_NO_FATAL_FAILURE(DarModo(Depois));
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return QGuiApplication::screens() == QList<QScreen *>{esquerda} && grande.Janela.screen() == esquerda && pequena.Janela.screen() == esquerda;
    }, 20000)) << "the windows were not left on the remaining screen";

    // Moved there in its own time, after the screen went.
    for (TFicha *f : {&grande, &pequena})
        EXPECT_TRUE(QTest::qWaitFor([&] { return esquerda->availableGeometry().contains(f->Janela.frameGeometry()); }, 20000))
            << f->Janela.windowTitle().toStdString() << " was not moved onto the screen left";
    ConferirCada({&grande, &pequena});
}

TEST(TelaQueMuda, OpenWindowsGoToTheScreenLeftWhenTheirsIsUnplugged)
{
    EmCadaEscala(DoisMonitores, QStringLiteral("TelaQueMuda.AMonitorUnpluggedGiven"));
}
