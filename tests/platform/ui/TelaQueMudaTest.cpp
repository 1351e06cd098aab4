// A screen made smaller under open windows, as a monitor unplugged or a resolution lowered makes it
// (RandR on a real X display with openbox): each window is fitted again to what the screen now has
// free and moved into it, its buttons whole on the screen.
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

namespace {

// The size the test's display starts with, and the one it is made smaller to (in the screen's pixels).
constexpr QSize Antes(1920, 1080), Depois(1280, 1024);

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
    for (TFicha *f : {&grande, &pequena}) {
        f->Janela.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&f->Janela, 20000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !f->Janela.windowHandle()->frameMargins().isNull(); }, 20000))
            << "openbox did not frame the window";
    }
    // Against the right edge, beyond where the smaller screen ends.
    for (TFicha *f : {&grande, &pequena}) {
        const QRect moldura = f->Janela.frameGeometry();
        f->Janela.move(livre.right() + 1 - moldura.width(), livre.top() + (f == &grande ? 0 : livre.height() / 2));
        ASSERT_TRUE(QTest::qWaitFor([&] { return f->Janela.frameGeometry().right() >= novo.width(); }, 20000))
            << "the window did not go to the right edge";
        EXPECT_EQ(f->Janela.size(), f == &grande ? QSize(livre.width() * 4 / 5, livre.height() * 3 / 4) : QSize(novo.width() / 3, novo.height() / 3))
            << "fitted before the screen changed";
    }

    // The screen made smaller: a mode of that size given to its output, as a driver lists it.
    const QByteArray estado = Xrandr({});
    const QRegularExpressionMatch saida =
        QRegularExpression(QStringLiteral("^(\\S+) connected"), QRegularExpression::MultilineOption).match(QString::fromLatin1(estado));
    ASSERT_TRUE(saida.hasMatch()) << "no output: " << estado.toStdString();
    const QString modo = QStringLiteral("%1x%2").arg(Depois.width()).arg(Depois.height());
    ASSERT_FALSE(Xrandr({QStringLiteral("--newmode"), modo, QStringLiteral("60"), QString::number(Depois.width()),
                         QString::number(Depois.width() + 8), QString::number(Depois.width() + 16), QString::number(Depois.width() + 24),
                         QString::number(Depois.height()), QString::number(Depois.height() + 2), QString::number(Depois.height() + 4),
                         QString::number(Depois.height() + 6)})
                     .isNull());
    ASSERT_FALSE(Xrandr({QStringLiteral("--addmode"), saida.captured(1), modo}).isNull());
    ASSERT_FALSE(Xrandr({QStringLiteral("--output"), saida.captured(1), QStringLiteral("--mode"), modo}).isNull());
    ASSERT_TRUE(QTest::qWaitFor([&] { return tem(Depois) && tela->geometry().contains(tela->availableGeometry()); }, 20000))
        << "the screen did not become " << Depois.width() << "x" << Depois.height();

    // Each as its user sees it now: on the screen, its buttons whole there and taking the press.
    for (TFicha *f : {&grande, &pequena}) TestLinha::Rodar(f->Janela.windowTitle().toStdString(), [&] {
        TelaTeste::Conferir(f->Janela, f->Janela.windowTitle());
        for (QPushButton *b : {f->Gravar, f->Fechar}) {
            EXPECT_TRUE(b->isVisible()) << b->text().toStdString();
            EXPECT_TRUE(tela->availableGeometry().contains(TelaTeste::NaTela(*b))) << b->text().toStdString() << " is not whole on the screen";
        }
        QTest::mouseClick(f->Fechar, Qt::LeftButton);
        EXPECT_FALSE(f->Janela.isVisible());
    });
}

TEST(TelaQueMuda, OpenWindowsFollowTheirScreenAsItShrinks)
{
    for (const char *escala : {"1", "1.5"}) TestLinha::Rodar(std::string("at ") + escala, [&] {
        // A display of its own each time: the screen starts at its full size.
        TestUi::TTelaVirtual tela(QStringLiteral("%1x%2").arg(Antes.width()).arg(Antes.height()), true);
        ASSERT_TRUE(tela.Valida()) << "no X display with openbox on it";
        const TelaTeste::TResultado r = TelaTeste::Rodar(QStringLiteral("TelaQueMuda.ASmallerScreenGiven"), tela.Display(), QString::fromLatin1(escala));
        EXPECT_TRUE(r.Passou) << r.Saida.toStdString();
    });
}
