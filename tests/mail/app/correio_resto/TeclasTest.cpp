// Keys, list checks and the look-up grids of the composer and its searches, offscreen.
#include "ComboBoxVyr.h"
#include "ComposicaoFixture.h"
#include "DBGridVyr.h"
#include "EditData.h"
#include "EditVyr.h"
#include "Rtl.DateTime.h"
#include "UCORREIO.h"
#include "UCORREIOLOC.h"
#include "UUSRLOC.h"
#include "U_DM.h"
#include "U_FUNCOES.Grade.h"
#include "UiTest.h"
#include "Ui.Messages.h"
#include "LinhaTest.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTextEdit>
#include <QtTest/QTest>

namespace {

// Holds the composer under test in Form, which Abre fills and TearDown empties. A test may also
// let the form close itself or delete it, so Form has to be read again after either.
class Teclas : public ComposicaoTest, protected TCaixasRoteiro {
protected:
    void SetUp() override
    {
        ComposicaoTest::SetUp();
        // A fatal failure in the base only returns from the base's own SetUp, so it has to be
        // asked about here before the temporary folder is used.
        if (HasFatalFailure()) return;
        DefinePastaConfiguracao(TempPath());
    }
    void TearDown() override
    {
        // The form goes first, while the configuration folder and the databases of the fixture are
        // still in place. After a test whose form has already gone the pointer is null, and
        // deleting null does nothing.
        delete Form.data();
        DefinePastaConfiguracao(QString());
        MailErpTest::TearDown();
    }
    TFCORREIO &Abre()
    {
        Form = new TFCORREIO;
        Form->show();
        // Type 0 stands for every event type: whatever the form posted to itself while being shown
        // is delivered now, before a test touches a field.
        QCoreApplication::sendPostedEvents(Form.data(), 0);
        Form->activateWindow();
        // Keyboard focus only lands in an active window. This is an EXPECT because an ASSERT
        // returns without a value, which a method returning a reference does not allow.
        EXPECT_TRUE(TestUi::WaitFor([this] { return Form->isActiveWindow(); }));
        return *Form;
    }
    // Hands the widget a focus-out event directly, so its leaving code has run by the time the
    // call returns. The event alone does not move the application's focus.
    static void Sai(QWidget *w)
    {
        QFocusEvent e(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(w, &e);
    }
    // The texts of the recorded messages in order. Tests compare the whole list, so an extra
    // warning fails as surely as a missing one.
    std::vector<QString> Avisos() const
    {
        std::vector<QString> r;
        for (const auto &m : Servicos->Mensagens()) r.push_back(m.Texto);
        return r;
    }

    // Turns null by itself when the form is destroyed, which is how the key test sees that Escape
    // closed it.
    QPointer<TFCORREIO> Form;
};

// One key press: the object name of the field it starts from, the key, and where the focus must
// end.
struct TCasoTecla {
    const char *De;
    Qt::Key Tecla;
    const char *Para;  // the field with the focus afterwards; null: the form closed
};

TEST_F(Teclas, ComposerKeysMoveBetweenTheFields)
{
    // All rows share one form, so the row that closes it stands last. A row may name the same
    // field twice: Escape on EDITPARAUSRNOME must leave the focus where it is.
    const TCasoTecla casos[] = {
        {"EDITCONTROLE", Qt::Key_Down, "CBPRIORIDADE"},      {"EDITCONTROLE", Qt::Key_Return, "CBPRIORIDADE"},
        {"EDITCONTROLE", Qt::Key_Tab, "CBPRIORIDADE"},       {"CBPRIORIDADE", Qt::Key_Return, "EDITPARAUSRNOME"},
        {"CBPRIORIDADE", Qt::Key_Tab, "EDITPARAUSRNOME"},    {"CBPRIORIDADE", Qt::Key_Escape, "EDITCONTROLE"},
        {"EDITPARAUSRNOME", Qt::Key_Down, "EDITPARAUSRGRUPO"}, {"EDITPARAUSRNOME", Qt::Key_Return, "EDITPARAUSRGRUPO"},
        {"EDITPARAUSRNOME", Qt::Key_Up, "CBPRIORIDADE"},     {"EDITPARAUSRNOME", Qt::Key_Escape, "EDITPARAUSRNOME"},
        {"EDITPARAUSRGRUPO", Qt::Key_Return, "EDITTITULO"},  {"EDITPARAUSRGRUPO", Qt::Key_Up, "EDITPARAUSRNOME"},
        {"EDITTITULO", Qt::Key_Down, "redtOBSERVACOES2"},    {"EDITTITULO", Qt::Key_Tab, "redtOBSERVACOES2"},
        {"EDITTITULO", Qt::Key_Up, "EDITPARAUSRGRUPO"},      {"EDITTITULO", Qt::Key_Escape, "EDITPARAUSRGRUPO"},
        {"EDITCONTROLE", Qt::Key_Escape, nullptr},
    };
    for (const TCasoTecla &c : casos) TestLinha::Rodar(std::string(c.De) + " " + QKeySequence(c.Tecla).toString().toStdString(), [&] {
        // Opens a composer for the first row and again only if the last one has gone; otherwise
        // the row goes on with the form as the row before left it.
        TFCORREIO &f = Form.isNull() ? Abre() : *Form;
        auto *de = f.findChild<QWidget *>(QString::fromLatin1(c.De));
        ASSERT_NE(de, nullptr);
        de->setFocus(Qt::OtherFocusReason);
        // The key is sent only once the field really has the focus, or the move measured below
        // would start from somewhere else.
        ASSERT_TRUE(TestUi::WaitFor([de] { return de->hasFocus(); }));
        QTest::keyClick(de, c.Tecla);
        if (!c.Para) {
            // The form may be destroyed later than the key press, through the event loop, so its
            // end is waited for. The return keeps the checks below from using the dead reference
            // f.
            EXPECT_TRUE(TestUi::WaitFor([this] { return Form.isNull(); }));
            return;
        }
        EXPECT_TRUE(f.isVisible());
        // Guards the next line, which reads the name through this pointer.
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        EXPECT_EQ(QApplication::focusWidget()->objectName(), QString::fromLatin1(c.Para));
    });
}

// Enter on a focused button of the composer presses it once; Enter in a field that keeps no key of
// its own presses no button (the window has no default one).
TEST_F(Teclas, EnterPressesTheFocusedButtonOnlyAndNoButtonFromAField)
{
    // A button by object name and the check to run after it was pressed, while the form is still
    // alive.
    struct TCasoBotao {
        const char *Botao;
        std::function<void(TFCORREIO &)> Confere;
    };
    const TCasoBotao botoes[] = {
        {"BOTAOGRAVAR", [this](TFCORREIO &f) {
             // The title is filled but the recipient is not, so saving stops at one box, the
             // window stays open and Linhas() is still empty.
             EXPECT_TRUE(f.isVisible());
             // Has to be an ASSERT: back() on an empty list is undefined.
             ASSERT_EQ(Caixas->Count(), 1);
             EXPECT_EQ(Caixas->Shown().back().Text, QStringLiteral("O campo para, deve ser preenchido!"));
             EXPECT_TRUE(Linhas().empty());
         }},
        {"BOTAOCANCELAR", [](TFCORREIO &f) {
             // Cancelling a new message keeps the window and takes the focus back to the number.
             EXPECT_TRUE(f.isVisible());
             EXPECT_EQ(QApplication::focusWidget(), f.EDITCONTROLE);
         }},
        {"SpeedButton1", [](TFCORREIO &f) { EXPECT_EQ(f.EDITPARAUSRNOME->text(), QStringLiteral("BETO")); }},
    };
    // Every button meets every variant of Enter in TeclasEnter, each time on a fresh form, so
    // nothing typed or saved by one case reaches the next.
    for (const TCasoBotao &c : botoes)
        for (const TestUi::TTeclaEnter &t : TestUi::TeclasEnter) TestLinha::Rodar(std::string(c.Botao) + ", " + t.Nome, [&] {
            TFCORREIO &f = Abre();
            // Past the number: a new message, its buttons enabled.
            f.EDITTITULO->setFocus(Qt::TabFocusReason);
            // A disabled button ignores keys, so the press has to wait until leaving the number
            // has enabled it.
            ASSERT_TRUE(TestUi::WaitFor([&] { return f.BOTAOGRAVAR->isEnabled(); }));
            f.EDITTITULO->setText(QStringLiteral("ASSUNTO"));
            auto *botao = f.findChild<QPushButton *>(QString::fromLatin1(c.Botao));
            ASSERT_NE(botao, nullptr);
            QSignalSpy cliques(botao, &QPushButton::clicked);
            // Forgets any box shown while the form was opening, so that the count of 1 checked for
            // BOTAOGRAVAR belongs to the press alone.
            Caixas->Clear();
            TestUi::TModalScript script;
            // SpeedButton1 is the one button here that opens a modal window. Its handler must be
            // in place before the key, because the press does not return until that window closes;
            // the row left current, BETO, becomes the recipient.
            if (botao == f.SpeedButton1)
                script.On<TFUSRLOC>([](TFUSRLOC &l) {
                    TClientDataSet &usr = F_DM()->ClientDataSet(QStringLiteral("USRCDS"));
                    ASSERT_TRUE(usr.Locate(QStringLiteral("NOME"), QVariantList{QStringLiteral("BETO")}, {}));
                    l.close();
                });
            ASSERT_TRUE(TestUi::TeclaNoFoco(*botao, t.Key, t.Mods));
            // Runs what the press has queued before the clicks are counted, so a second, late
            // click would be seen too.
            QApplication::processEvents();
            EXPECT_EQ(cliques.count(), 1);
            c.Confere(f);
            delete Form.data();
        });
    // Fields whose Enter the window leaves alone.
    for (const char *campo : {"EDITDEUSRNOME", "EditData", "EDITHORA"})
        for (const TestUi::TTeclaEnter &t : TestUi::TeclasEnter) TestLinha::Rodar(std::string(campo) + ", " + t.Nome, [&] {
            TFCORREIO &f = Abre();
            f.EDITTITULO->setFocus(Qt::TabFocusReason);
            ASSERT_TRUE(TestUi::WaitFor([&] { return f.BOTAOGRAVAR->isEnabled(); }));
            // QSignalSpy is a QObject and can be neither copied nor moved, so the vector holds
            // pointers to the spies.
            std::vector<std::unique_ptr<QSignalSpy>> cliques;
            // Watches all the buttons of the form at any depth, since the key must not reach a
            // single one of them.
            for (QPushButton *b : f.findChildren<QPushButton *>())
                cliques.push_back(std::make_unique<QSignalSpy>(b, &QPushButton::clicked));
            Caixas->Clear();
            auto *w = f.findChild<QWidget *>(QString::fromLatin1(campo));
            ASSERT_NE(w, nullptr);
            ASSERT_TRUE(TestUi::TeclaNoFoco(*w, t.Key, t.Mods));
            // Gives a delayed click or box the chance to arrive; without it the zero counts below
            // could pass too early.
            QApplication::processEvents();
            EXPECT_TRUE(f.isVisible());
            for (const auto &s : cliques) EXPECT_EQ(s->count(), 0);
            EXPECT_EQ(Caixas->Count(), 0);
            delete Form.data();
        });
}

TEST_F(Teclas, DateAndTimeFieldsOfANewAndOfAStoredMessage)
{
    // The row is written before the composer opens, with a date and time that a new message would
    // not show.
    Log({QStringLiteral("INSERT INTO CORREIO (EMPCODIGO, CONTROLE, DEUSRNOME, PARAUSRNOME, TITULO, DATA, HORA) "
                        "VALUES (1, 5, 'BETO', 'ANA', 'ANTIGA', '2026-03-15', '10:30:00')")});
    TFCORREIO &f = Abre();
    EXPECT_EQ(f.EditData->Date(), Rtl::Date());
    EXPECT_EQ(f.EDITHORA->EditMask(), QStringLiteral("!90:00:00;1;_"));
    EXPECT_TRUE(f.EditData->isReadOnly());
    EXPECT_TRUE(f.EDITHORA->isReadOnly());
    // Entering, typing and leaving are called in the order a user goes through them. Leaving is
    // the step after which number 5 is shown: 2026-03-15 in the row becomes 15/03/2026 in the
    // field.
    f.EDITCONTROLEEnter();
    f.EDITCONTROLE->setText(QStringLiteral("5"));
    f.EDITCONTROLEExit();
    EXPECT_EQ(f.EditData->Date(), Rtl::EncodeDate(2026, 3, 15));
    EXPECT_EQ(f.EditData->text(), QStringLiteral("15/03/2026"));
    EXPECT_EQ(f.EDITHORA->Text(), QStringLiteral("10:30:00"));
}

TEST_F(Teclas, ALookUpFillsTheFieldAndMovesOn)
{
    TFCORREIO &f = Abre();
    // Button, field it fills, value expected there and field that gets the focus next. Both cases
    // choose the same row, BETO: the first takes the name from it, the second the group G1.
    const std::tuple<QPushButton *, QLineEdit *, const char *, const char *> casos[] = {
        {f.SpeedButton1, f.EDITPARAUSRNOME, "BETO", "EDITPARAUSRGRUPO"}, {f.SpeedButton2, f.EDITPARAUSRGRUPO, "G1", "EDITTITULO"}};
    for (const auto &[botao, campo, valor, proximo] : casos) TestLinha::Rodar(proximo, [&] {
        TestUi::TModalScript script;
        script.On<TFUSRLOC>([&](TFUSRLOC &l) {
            TClientDataSet &usr = F_DM()->ClientDataSet(QStringLiteral("USRCDS"));
            ASSERT_TRUE(usr.Locate(QStringLiteral("NOME"), QVariantList{QStringLiteral("BETO")}, {}));
            QTest::keyClick(l.DBGrid1, Qt::Key_Escape);  // back to the text
            l.close();
        });
        botao->click();
        // Zero pending means the look-up did open. Otherwise its handler, with the checks inside,
        // would have been skipped without a word.
        EXPECT_EQ(script.Pending(), 0);
        EXPECT_EQ(campo->text(), QString::fromLatin1(valor));
        // Just after a modal window closes there may be no focused widget for a moment, and the
        // next line reads the name through that pointer.
        ASSERT_TRUE(TestUi::WaitFor([] { return QApplication::focusWidget() != nullptr; }));
        EXPECT_EQ(QApplication::focusWidget()->objectName(), QString::fromLatin1(proximo));
    });
}

TEST_F(Teclas, PriorityOpensItsListWhenEmptyAndTakesOnlyItsItems)
{
    TFCORREIO &f = Abre();
    // Index -1 leaves no item chosen, the state in which arriving by Tab must drop the list down.
    f.CBPRIORIDADE->setCurrentIndex(-1);
    f.CBPRIORIDADE->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(TestUi::WaitFor([&] { return f.CBPRIORIDADE->view()->isVisible(); }));
    // An open popup takes keyboard and mouse input, so it is closed before the cases below move
    // the focus.
    f.CBPRIORIDADE->hidePopup();

    struct TCaso {
        const char *Texto, *Fica;
        bool Aviso;
    };
    // A text that differs from an item only in case is taken and becomes the item, alta giving
    // ALTA. One outside the list stays as typed, with a warning; an empty one passes.
    for (const TCaso &c : {TCaso{"alta", "ALTA", false}, TCaso{"URGENTE", "URGENTE", true}, TCaso{"", "", false}}) TestLinha::Rodar(c.Texto, [&] {
        Servicos->Chamadas.clear();
        f.CBPRIORIDADE->setEditText(QString::fromLatin1(c.Texto));
        // The focus really leaves before the check runs, so finding it on the box again further
        // down proves that the refusal brought it back.
        f.EDITPARAUSRNOME->setFocus(Qt::TabFocusReason);
        Sai(f.CBPRIORIDADE);
        EXPECT_EQ(f.CBPRIORIDADE->currentText(), QString::fromLatin1(c.Fica));
        EXPECT_EQ(Avisos(), c.Aviso ? std::vector<QString>{QStringLiteral("Opção inválida!")} : std::vector<QString>{});
        if (c.Aviso) {
            EXPECT_TRUE(TestUi::WaitFor([&] { return f.CBPRIORIDADE->hasFocus(); }));
        }
    });
}

TEST_F(Teclas, SearchBoxesTakeOnlyTheirItemsAndTheNumberFilterOnlyDigits)
{
    Variaveis().NomeUsuario = QStringLiteral("ANA");
    TestUi::TModalScript script;
    script.On<TFCORREIOLOC>([&](TFCORREIOLOC &f) {
        for (TComboBoxVyr *box : {f.cbbFiltro, f.cbbPeriodo}) TestLinha::Rodar(box->objectName().toStdString(), [&] {
            Servicos->Chamadas.clear();
            // setEditText has an effect only on an editable box, so the box is opened for typing
            // to get a text into it that its list does not hold.
            box->setEditable(true);
            box->setEditText(QStringLiteral("NADA"));
            Sai(box);
            EXPECT_EQ(Avisos(), std::vector<QString>{QStringLiteral("Opção inválida!")});
        });
        // The same keys, 1a2, go in under both filters: CONTROLE drops the letter and keeps 12,
        // TITULO keeps all three.
        const std::pair<const char *, const char *> filtros[] = {{"CONTROLE", "12"}, {"TITULO", "1a2"}};
        for (const auto &[filtro, fica] : filtros) TestLinha::Rodar(filtro, [&] {
            f.cbbFiltro->setCurrentText(QString::fromLatin1(filtro));
            f.Edit1->clear();
            // The filter is chosen first and the field entered after it, as a user would; the
            // event is sent by hand so that entering happens for each filter, wherever the focus
            // is.
            QFocusEvent entra(QEvent::FocusIn, Qt::TabFocusReason);
            QApplication::sendEvent(f.Edit1, &entra);
            QTest::keyClicks(f.Edit1, QStringLiteral("1a2"));
            EXPECT_EQ(f.Edit1->text(), QString::fromLatin1(fica));
        });
        // Ends the modal loop; ShowModal below does not return before the window closes.
        f.close();
    });
    Ui::ShowModal(*new TFCORREIOLOC);
    EXPECT_EQ(script.Pending(), 0);
}

TEST_F(Teclas, LookUpGridsSortByTitleAndPaintTheCurrentRow)
{
    TestUi::TModalScript script;
    script.On<TFUSRLOC>([&](TFUSRLOC &f) {
        TClientDataSet &usr = F_DM()->ClientDataSet(QStringLiteral("USRCDS"));
        // Walks the data set from first to last and so reads the order the grid shows. It leaves
        // the cursor at the end, which is why a row has to be made current again before the
        // colours are checked.
        const auto nomes = [&usr] {
            QStringList r;
            for (usr.First(); !usr.Eof(); usr.Next()) r << usr.FieldByName(QStringLiteral("NOME")).AsString();
            return r;
        };
        const int coluna = IndiceColunaGrid(*f.DBGrid1, QStringLiteral("NOME"));
        QHeaderView *titulos = f.DBGrid1->horizontalHeader();
        // The point is in the coordinates of the header's viewport, 5 pixels inside the left edge
        // of the title and half way down, so the click must go to that viewport and not to the
        // header.
        const QPoint titulo(titulos->sectionViewportPosition(coluna) + 5, titulos->height() / 2);
        QTest::mouseClick(titulos->viewport(), Qt::LeftButton, {}, titulo);
        EXPECT_EQ(nomes(), (QStringList{QStringLiteral("ANA"), QStringLiteral("BETO"), QStringLiteral("DINO"),
                                        QStringLiteral("EVA"), QStringLiteral("FALHA")}));
        // A second click on the same title turns the order round.
        QTest::mouseClick(titulos->viewport(), Qt::LeftButton, {}, titulo);
        EXPECT_EQ(nomes(), (QStringList{QStringLiteral("FALHA"), QStringLiteral("EVA"), QStringLiteral("DINO"),
                                        QStringLiteral("BETO"), QStringLiteral("ANA")}));

            // The current row in sky blue, the others in zebra stripes.
        usr.First();
        // One step from the first row makes row 1 current, counting from 0; after the descending
        // sort that is EVA.
        usr.Next();
        // repaint() draws before it returns, while update() would only ask for a later paint and
        // leave old pixels to be sampled.
        f.DBGrid1->viewport()->repaint();
        const auto centro = [&](int linha) { return f.DBGrid1->visualRect(f.DBGrid1->model()->index(linha, coluna)).center(); };
        // The point lies 30 pixels right of the cell's centre and must hit background: a letter
        // under it would give the colour of the text.
        EXPECT_TRUE(TestUi::SameColor(TestUi::PixelAt(*f.DBGrid1->viewport(), centro(1) + QPoint(30, 0)),
                                      Rtl::ColorToQColor(clSkyBlue)));
        EXPECT_TRUE(TestUi::SameColor(TestUi::PixelAt(*f.DBGrid1->viewport(), centro(0) + QPoint(30, 0)),
                                      Rtl::ColorToQColor(CorZebra)));
        EXPECT_TRUE(TestUi::SameColor(TestUi::PixelAt(*f.DBGrid1->viewport(), centro(2) + QPoint(30, 0)),
                                      Rtl::ColorToQColor(CorZebra)));
        // Rows 0 and 2 carry the stripe and row 3 is plain. Row 1 would be plain as well, but
        // being current it is blue.
        EXPECT_TRUE(TestUi::SameColor(TestUi::PixelAt(*f.DBGrid1->viewport(), centro(3) + QPoint(30, 0)), Qt::white));
        f.close();
    });
    Ui::ShowModal(*new TFUSRLOC);
    EXPECT_EQ(script.Pending(), 0);
}

}  // namespace
