// The system-message window: the freight rule and the system requirements are shown in it.
#include "Tarvondo.MensagemSistema.h"
#include "UiTest.h"

#include <QScrollBar>
#include <QTextBlock>
#include <QTextEdit>
#include <QLabel>

// Shows the system-message window with plain, empty and rich text and checks what the user sees
// and how it closes. The text goes into LMsg_Sistema before the window is shown, and the script
// then inspects the widgets from inside the modal loop and closes the window.
TEST(MensagemSistema, ShowsTheTextScrollsALongOneAndClosesWithEscape)
{
    QWidget principal;
    principal.resize(1000, 700);
    // Sixty lines are more than the 440-pixel window can show, while the empty text is the
    // opposite case that must not scroll.
    const QString longo = QStringList(60, QStringLiteral("Frete grátis para pedidos acima de R$ 500,00.")).join(QLatin1Char('\n'));
    for (const QString &texto : {QString(), longo}) {
        TMsg_Sistema m(&principal);
        m.LMsg_Sistema = texto;
        TestUi::TModalScript script;
        script.On<TMsg_Sistema>([&](TMsg_Sistema &f) {
            EXPECT_EQ(f.Mensagem->toPlainText(), texto);
            EXPECT_EQ(f.size(), QSize(714, 440));
            EXPECT_TRUE(f.Mensagem->isReadOnly());
            EXPECT_EQ(f.Mensagem->geometry().left(), 10);
            EXPECT_EQ(f.Mensagem->verticalScrollBar()->maximum() > 0, !texto.isEmpty()) << "a long text scrolls";
            // The label must be wide enough for its whole caption, or the text would be cut off.
            EXPECT_LE(f.LabelMensagem->sizeHint().width(), f.LabelMensagem->width());
            QTest::keyClick(&f, Qt::Key_Escape);
        });
        EXPECT_EQ(Ui::ShowModal(m), QDialog::Rejected);
        EXPECT_FALSE(m.isVisible());
    }
}

TEST(MensagemSistema, RichTextIsShownFormatted)
{
    TMsg_Sistema m(nullptr);
    // In RTF \b makes its group bold, \par ends the paragraph and \'f3 is the byte for ó, hence
    // the two plain lines expected below.
    m.LMsg_Sistema = QStringLiteral("{\\rtf1\\ansi {\\b Requisitos}\\par Mem\\'f3ria: 4 GB}");
    TestUi::TModalScript script;
    script.On<TMsg_Sistema>([](TMsg_Sistema &f) {
        EXPECT_EQ(f.Mensagem->toPlainText(), QStringLiteral("Requisitos\nMemória: 4 GB"));
        // The first fragment of the first block is the bold word, so this fails if only the plain
        // text survives.
        EXPECT_TRUE(f.Mensagem->document()->begin().begin().fragment().charFormat().font().bold());
        f.reject();
    });
    Ui::ShowModal(m);
}
