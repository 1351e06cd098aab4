// The composer's body toolbar offscreen: styles on a selection or on new text, colour, the three
// alignments, the font dialog, the clipboard, and RTF files saved and opened back through the
// dialogs answered by a script.
#include "ComposicaoFixture.h"
#include "UCORREIO.h"
#include "UiTest.h"
#include "Ui.Messages.h"
#include "LinhaTest.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFocusEvent>
#include <QFontDialog>
#include <QLineEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QToolButton>
#include <QtTest/QTest>

namespace {

// Clicks the composer's toolbar buttons and reads the formats back from the document of the body.
// SetUp shows the form, gives it a title and then sends the body a focus event, in that order,
// because the body accepts typing only if the title was not blank when it was entered. Tests pick
// text with Seleciona and read it with Formato. Dialogs are modal, so their answers are queued in
// a script before the click that opens them.
class BarraTexto : public ComposicaoTest, protected TCaixasRoteiro {
protected:
    void SetUp() override
    {
        ComposicaoTest::SetUp();
        if (HasFatalFailure()) return;
        Form = new TFCORREIO;
        Form->show();
        // Delivers what show() has posted to the form, since no event loop runs between here and
        // the first check.
        QCoreApplication::sendPostedEvents(Form.data(), 0);
        Form->EDITTITULO->setText(QStringLiteral("AVISO"));
        Entra();
        // The tests count on these positions: abc at 0 to 2, the blank at 3, def at 4 to 6.
        Corpo().setPlainText(QStringLiteral("abc def"));
    }
    void TearDown() override
    {
        // The QPointer is null if the form was never made or is already gone, and deleting null
        // does nothing. The form goes before the base class takes its databases down.
        delete Form.data();
        MailErpTest::TearDown();
    }
    QTextEdit &Corpo() { return *Form->redtOBSERVACOES2; }
    // The caret enters the body.
    void Entra()
    {
        QFocusEvent e(QEvent::FocusIn, Qt::MouseFocusReason);
        // sendEvent returns after the body has handled the event, so its read-only state is
        // settled for the next line.
        QApplication::sendEvent(&Corpo(), &e);
    }
    // Selects characters [de, ate) of the body, or puts the caret at `de` when they are equal.
    void Seleciona(int de, int ate)
    {
        QTextCursor c(Corpo().document());
        // The first call moves anchor and caret together and the second moves the caret alone;
        // equal positions leave nothing selected.
        c.setPosition(de);
        c.setPosition(ate, QTextCursor::KeepAnchor);
        Corpo().setTextCursor(c);
    }
    // The format of the character at `pos` (from 0).
    QTextCharFormat Formato(int pos)
    {
        QTextCursor c(Corpo().document());
        // The cursor reports the character before it, so character 0 is read from position 1.
        c.setPosition(pos + 1);
        return c.charFormat();
    }

    QPointer<TFCORREIO> Form;
};

// A toggle button by object name, with the check that tells whether a format carries its style.
struct TCasoEstilo {
    const char *Botao;
    std::function<bool(const QTextCharFormat &)> Tem;
};

TEST_F(BarraTexto, StylesGoOnTheSelectionOrOnNewText)
{
    const std::vector<TCasoEstilo> casos = {
        {"ToolButtonNegrito", [](const QTextCharFormat &f) { return f.fontWeight() == QFont::Bold; }},
        {"ToolButtonItalico", [](const QTextCharFormat &f) { return f.fontItalic(); }},
        {"ToolButtonSublinhado", [](const QTextCharFormat &f) { return f.fontUnderline(); }},
    };
    for (const TCasoEstilo &c : casos) TestLinha::Rodar(c.Botao, [&] {
        Corpo().setPlainText(QStringLiteral("abc def"));
        auto *botao = Form->findChild<QToolButton *>(QString::fromLatin1(c.Botao));
        // Inside the lambda a failed ASSERT ends this case and not the whole test.
        ASSERT_NE(botao, nullptr);
        // On the selection only.
        Seleciona(0, 3);
        botao->click();
        EXPECT_TRUE(botao->isChecked());
        EXPECT_TRUE(c.Tem(Formato(0)));
        EXPECT_TRUE(c.Tem(Formato(2)));
        EXPECT_FALSE(c.Tem(Formato(4)));
        // Nothing selected: the text typed next, nothing already there.
        Seleciona(7, 7);
        QTest::keyClicks(&Corpo(), QStringLiteral("gh"));
        EXPECT_FALSE(c.Tem(Formato(7)));
        // The button stayed down from the selection although the caret has moved to plain text, so
        // one click releases it and a second arms it for new text.
        botao->click();  // released
        EXPECT_FALSE(botao->isChecked());
        botao->click();  // pressed again, for what comes
        QTest::keyClicks(&Corpo(), QStringLiteral("ij"));
        // g and h land at 7 and 8, i and j at 9 and 10; the checks below use these numbers.
        EXPECT_EQ(Corpo().toPlainText(), QStringLiteral("abc defghij"));
        EXPECT_FALSE(c.Tem(Formato(6)));
        EXPECT_FALSE(c.Tem(Formato(8)));
        EXPECT_TRUE(c.Tem(Formato(9)));
        EXPECT_TRUE(c.Tem(Formato(10)));
        botao->click();
    });
}

TEST_F(BarraTexto, AlignmentsAsMappedColourAndFont)
{
    Corpo().setPlainText(QStringLiteral("um\ndois"));
    // Expected values follow what the buttons do: ToolButtonJustificado aligns right. Left comes
    // last so that it has to undo another alignment.
    const std::pair<const char *, Qt::Alignment> alinhamentos[] = {
        {"ToolButtonAliCen", Qt::AlignHCenter}, {"ToolButtonJustificado", Qt::AlignRight}, {"ToolButtonAliEsq", Qt::AlignLeft}};
    for (const auto &[botao, alinhamento] : alinhamentos) TestLinha::Rodar(botao, [&] {
        // "um" takes 0 and 1, the paragraph break 2 and "dois" 3 to 6, so the caret lies in the
        // second paragraph and the first must stay as it was.
        Seleciona(4, 4);  // in "dois"
        TestUi::Acionar(*Form, QString::fromLatin1(botao));
        EXPECT_EQ(Corpo().document()->findBlockByNumber(1).blockFormat().alignment() & Qt::AlignHorizontal_Mask, alinhamento);
        EXPECT_EQ(Corpo().document()->findBlockByNumber(0).blockFormat().alignment() & Qt::AlignHorizontal_Mask,
                  Qt::AlignLeading);
    });

    // A colour on the selection; without one, on the whole text.
    Seleciona(0, 2);
    Form->ColorBoxCor->setCurrentText(QStringLiteral("Red"));
    // Called by hand because changing a combo box from code does not emit the signal of a user's
    // choice.
    Form->ColorBoxCorSelect();
    EXPECT_EQ(Formato(0).foreground().color(), QColor(255, 0, 0));
    EXPECT_NE(Formato(4).foreground().color(), QColor(255, 0, 0));
    Seleciona(5, 5);
    Form->ColorBoxCor->setCurrentText(QStringLiteral("Blue"));
    Form->ColorBoxCorSelect();
    // Character 0 was red, so blue here shows that a caret without a selection recolours the text
    // from its start.
    EXPECT_EQ(Formato(0).foreground().color(), QColor(0, 0, 255));
    EXPECT_EQ(Formato(6).foreground().color(), QColor(0, 0, 255));

    // The font dialog starts on the selection's font and applies the choice to it.
    Seleciona(3, 7);
    TestUi::TModalScript script;
    QFont escolhida(QStringLiteral("Liberation Serif"), 16);
    script.On<QFontDialog>([&](QFontDialog &d) {
        EXPECT_EQ(d.objectName(), QStringLiteral("FontDialog1"));
        EXPECT_EQ(d.currentFont().family(), Formato(4).font().family());
        d.setCurrentFont(escolhida);
        d.accept();
    });
    Form->btnFonte->click();
    // The click returns once the dialog is closed. Nothing pending proves that the handler ran;
    // otherwise its checks would have been skipped silently.
    EXPECT_EQ(script.Pending(), 0);
    EXPECT_EQ(Formato(4).font().family(), escolhida.family());
    EXPECT_EQ(Formato(4).font().pointSize(), 16);
    EXPECT_NE(Formato(0).font().pointSize(), 16);
}

TEST_F(BarraTexto, ClipboardNewAndTheBodyReadOnlyWhileTheTitleIsBlank)
{
    // Takes "abc" with its blank, so the cut leaves "def" and pasting at the end gives "defabc ".
    Seleciona(0, 4);
    Form->ToolButtonRecortar->click();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("abc "));
    EXPECT_EQ(Corpo().toPlainText(), QStringLiteral("def"));
    Seleciona(3, 3);
    Form->ToolButtonColar->click();
    EXPECT_EQ(Corpo().toPlainText(), QStringLiteral("defabc "));
    Seleciona(0, 3);
    Form->ToolButtonCopiar->click();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("def"));
    Form->ToolButtonNovo->click();
    EXPECT_EQ(Corpo().toPlainText(), QString());

    for (const auto &[titulo, soLeitura] : {std::pair{"", true}, std::pair{"  ", true}, std::pair{"AVISO", false}}) TestLinha::Rodar(titulo, [&] {
        Form->EDITTITULO->setText(QString::fromLatin1(titulo));
        // The title is looked at when the body is entered, so the focus event is repeated after
        // each change of title.
        Entra();
        EXPECT_EQ(Corpo().isReadOnly(), soLeitura);
        // Read-only stops the user's input and not calls from code, so clear() works in the three
        // cases and the typed x alone decides.
        Corpo().clear();
        QTest::keyClicks(&Corpo(), QStringLiteral("x"));
        EXPECT_EQ(Corpo().toPlainText(), soLeitura ? QString() : QStringLiteral("x"));
    });
}

TEST_F(BarraTexto, RtfSavedAndOpenedBack)
{
    Seleciona(0, 3);
    Form->ToolButtonNegrito->click();
    const QString arquivo = TempFile(QStringLiteral("recado.rtf"));
    TestUi::TModalScript script;
    script.On<QFileDialog>([&](QFileDialog &d) {
        EXPECT_EQ(d.objectName(), QStringLiteral("dlgSave1"));
        EXPECT_EQ(d.nameFilters(), QStringList{QStringLiteral("Arquivos RichText (*.rtf)")});
        EXPECT_EQ(d.acceptMode(), QFileDialog::AcceptSave);
        d.selectFile(arquivo);
        // accept is protected in QFileDialog, so it is called by name, directly, to finish before
        // the handler returns.
        QMetaObject::invokeMethod(&d, "accept", Qt::DirectConnection);
    });
    Form->ToolButtonSalvar->click();
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().startsWith("{\\rtf"));

    // Empties the body, so the text found at the end can only have come from the file.
    Form->ToolButtonNovo->click();
    script.On<QFileDialog>([&](QFileDialog &d) {
        EXPECT_EQ(d.objectName(), QStringLiteral("dlgOpen1"));
        EXPECT_EQ(d.acceptMode(), QFileDialog::AcceptOpen);
        d.reject();  // cancelled: nothing changes
    });
    Form->ToolButtonAbrir->click();
    EXPECT_EQ(Corpo().toPlainText(), QString());
    script.On<QFileDialog>([&](QFileDialog &d) {
        d.selectFile(arquivo);
        QMetaObject::invokeMethod(&d, "accept", Qt::DirectConnection);
    });
    Form->ToolButtonAbrir->click();
    EXPECT_EQ(script.Pending(), 0);
    EXPECT_EQ(Corpo().toPlainText(), QStringLiteral("abc def"));
    // Bold went on abc alone, so characters 1 and 5 show that the file keeps where the style ends.
    EXPECT_EQ(Formato(1).fontWeight(), QFont::Bold);
    EXPECT_NE(Formato(5).fontWeight(), QFont::Bold);
}

}  // namespace
