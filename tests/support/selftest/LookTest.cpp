// The look the tests read, pixels and sizes: Qt's own offscreen, whatever desktop the suite runs in.
// The entry test_support_selftest_look runs these with a desktop's style, platform theme and
// scaling named in its environment.
#include "UiTest.h"

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// The top line of a field's frame, as a grab of its window shows it with the field focused or not.
QString TopOfFrame(bool focused)
{
    QWidget janela;
    janela.resize(200, 60);
    auto *outro = new QLineEdit(&janela);
    outro->setGeometry(10, 34, 180, 24);
    auto *campo = new QLineEdit(&janela);
    campo->setGeometry(10, 4, 180, 24);
    janela.show();
    janela.activateWindow();
    QWidget *alvo = focused ? campo : outro;
    alvo->setFocus(Qt::OtherFocusReason);
    if (!TestUi::WaitFor([&] { return QApplication::focusWidget() == alvo; })) return QStringLiteral("no focus");
    const QImage grab = janela.grab().toImage();
    if (grab.size() != janela.size()) return QStringLiteral("a grab of %1x%2").arg(grab.width()).arg(grab.height());
    return grab.pixelColor(100, 4).name();
}

}  // namespace

// A focused field's frame in the colour the tests (and the sample scripts) look for: the Fusion
// style's, at the size the widget has.
TEST(Look, AFocusedFieldShowsTheFusionStylesFrame)
{
    EXPECT_EQ(TopOfFrame(true), QStringLiteral("#26709e"));
    EXPECT_EQ(TopOfFrame(false), QStringLiteral("#ababab"));
}
