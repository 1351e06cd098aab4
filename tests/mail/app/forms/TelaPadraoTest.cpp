/*
 * Exercises the base form TFormTelaPadrao: moving between controls with Enter and Esc, holding
 * back the other windows while it is shown, the company bar, messages from peer windows and the
 * check of required fields. The fixture fills in a company before each test body runs, and the
 * bar's expected text is built from it. Keyboard cases use a form holding one control of each
 * kind, while the other tests work on a bare form or on the message form. Tables of cases run
 * through TestLinha::Rodar with one lambda per row, so a return or a failed ASSERT inside it ends
 * that row's lambda and not the test.
 */
#include "ComboBoxVyr.h"
#include "MailDataFixture.h"
#include "U_DMZ.h"
#include "U_MSG.h"
#include "UiTest.h"
#include "uTelaPadrao.h"
#include "LinhaTest.h"
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

namespace {

// A base form with one control of each kind, in tab order.
struct TFormControles : TFormTelaPadrao {
    QLineEdit *edit1, *edit2;
    QComboBox *combo;
    QCheckBox *check;
    QRadioButton *radio;
    QPlainTextEdit *memoLeitura, *memo;
    QPushButton *botao;
    TFormControles()
    {
        // Qt takes the default tab order from the order in which the widgets are constructed, so
        // the statements from here to botao are the chain the key test walks: edit1, combo, check,
        // radio, memoLeitura, memo, edit2, botao. Moving one of them changes the expected focus
        // targets.
        edit1 = Ui::Place(Ui::Make<QLineEdit>(this, QStringLiteral("edit1")), 10, 10, 100, 22);
        combo = Ui::Place(Ui::Make<QComboBox>(this, QStringLiteral("combo")), 10, 40, 100, 22);
        combo->addItems({QStringLiteral("A"), QStringLiteral("B")});
        check = Ui::Place(Ui::Make<QCheckBox>(this, QStringLiteral("check"), QStringLiteral("C")), 10, 70, 100, 22);
        radio = Ui::Place(Ui::Make<QRadioButton>(this, QStringLiteral("radio"), QStringLiteral("R")), 10, 100, 100, 22);
        memoLeitura = Ui::Place(Ui::Make<QPlainTextEdit>(this, QStringLiteral("memoLeitura")), 10, 130, 100, 40);
        // Read-only is what sets this memo apart from the next one: Enter leaves it, while the
        // editable memo takes Enter as text.
        memoLeitura->setReadOnly(true);
        memo = Ui::Place(Ui::Make<QPlainTextEdit>(this, QStringLiteral("memo")), 10, 180, 100, 40);
        edit2 = Ui::Place(Ui::Make<QLineEdit>(this, QStringLiteral("edit2")), 10, 230, 100, 22);
        botao = Ui::Place(Ui::Make<QPushButton>(this, QStringLiteral("botao"), QStringLiteral("OK")), 10, 260, 100, 26);
        resize(300, 320);
    }
};

void Mostra(QWidget &w)
{
    w.show();
    w.activateWindow();
    // A widget reports hasFocus only while its window is active, so the focus checks that follow
    // would be meaningless before activation, which may arrive some time after the request.
    ASSERT_TRUE(TestUi::WaitFor([&] { return w.isActiveWindow(); }));
}

}  // namespace

class TelaPadrao : public MailTest {
protected:
    void SetUp() override
    {
        MailTest::SetUp();
        // Code and name come out joined in the second panel of the bar as 7-AUTO PECAS LTDA, which
        // two tests below compare literally.
        Variaveis().CodigoEmpresa = QStringLiteral("7");
        Variaveis().DadosEmpresa.NOMERAZAO = QStringLiteral("AUTO PECAS LTDA");
    }
};

// Enter moves on and Esc moves back by the kind of the focused control; an editable memo keeps
// Enter for its new line; the key never reaches the control nor closes the form.
TEST_F(TelaPadrao, EnterAndEscByControlKind)
{
    TFormControles f;
    Mostra(f);
    // De gets the focus, Tecla is pressed on it, and Para must hold the focus afterwards; De and
    // Para are the same where the key stays with the control.
    struct TCaso {
        QWidget *De;
        int Tecla;
        QWidget *Para;
    };
    // Enter goes down the chain and Esc comes back up. The chain breaks at memo, which keeps its
    // Enter, so the way back starts by focusing edit2 directly. Key_Enter, the keypad key, appears
    // once among the Key_Return rows so that both are covered.
    const TCaso casos[] = {
        {f.edit1, Qt::Key_Return, f.combo},      {f.combo, Qt::Key_Return, f.check},
        {f.check, Qt::Key_Enter, f.radio},       {f.radio, Qt::Key_Return, f.memoLeitura},
        {f.memoLeitura, Qt::Key_Return, f.memo}, {f.memo, Qt::Key_Return, f.memo},
        {f.edit2, Qt::Key_Escape, f.memo},       {f.memo, Qt::Key_Escape, f.memoLeitura},
        {f.memoLeitura, Qt::Key_Escape, f.radio}, {f.radio, Qt::Key_Escape, f.check},
        {f.check, Qt::Key_Escape, f.combo},      {f.combo, Qt::Key_Escape, f.edit1},
    };
    for (const TCaso &c : casos) TestLinha::Rodar(testing::Message() << c.De->objectName().toStdString() << " key " << c.Tecla, [&] {
        c.De->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(c.De->hasFocus());
        // Taken before the key press, so a key that got through to the check box and toggled it
        // would show as a difference.
        const bool checado = f.check->isChecked();
        QTest::keyClick(c.De, Qt::Key(c.Tecla));
        EXPECT_TRUE(c.Para->hasFocus()) << QApplication::focusWidget()->objectName().toStdString();
        EXPECT_EQ(f.check->isChecked(), checado);
        EXPECT_TRUE(f.isVisible());
    });
    // Just one row presses Enter on memo, so its text must be a single line break. A second one
    // would mean that a key meant for another control had ended up here.
    EXPECT_EQ(f.memo->toPlainText(), QStringLiteral("\n")) << "the editable memo took its Enter";
    EXPECT_TRUE(f.memoLeitura->toPlainText().isEmpty());
    // A Qt dialog rejects itself on Esc by default. The button is tried separately from the table
    // because only the form staying open matters here, not where the focus goes.
    f.botao->setFocus();
    QTest::keyClick(f.botao, Qt::Key_Escape);
    EXPECT_TRUE(f.isVisible()) << "Esc never closes the form";
}

TEST_F(TelaPadrao, WithoutAutomaticNavigationTheControlsKeepTheirKeys)
{
    TFormControles f;
    // Set before the form is shown. The same keys that moved the focus in the previous test must
    // now leave it where it is, and Esc must still not close the form.
    f.DesabilitaNavegacaoAuto = true;
    Mostra(f);
    f.edit1->setFocus();
    QTest::keyClick(f.edit1, Qt::Key_Return);
    EXPECT_TRUE(f.edit1->hasFocus());
    QTest::keyClick(f.edit1, Qt::Key_Escape);
    EXPECT_TRUE(f.edit1->hasFocus());
    EXPECT_TRUE(f.isVisible());
    // With navigation on, Enter leaves the read-only memo, so this control shows that the flag
    // covers it as well.
    f.memoLeitura->setFocus();
    QTest::keyClick(f.memoLeitura, Qt::Key_Return);
    EXPECT_TRUE(f.memoLeitura->hasFocus());
}

// A blocking form gives the other windows back however it goes.
TEST_F(TelaPadrao, OtherWindowsDisabledWhileShownAndGivenBack)
{
    // A top-level window without a parent, standing for the rest of the application.
    QWidget outra;
    outra.resize(100, 100);
    outra.show();
    struct TCaso {
        const char *Como;
        std::function<void(TFormTelaPadrao &)> Fecha;
    };
    // The ways out differ: done carries a result of 5, close goes through the close event, and
    // hide ends the display without any result. The other window has to come back after each of
    // them.
    const TCaso casos[] = {
        {"accept", [](TFormTelaPadrao &f) { f.accept(); }},
        {"reject", [](TFormTelaPadrao &f) { f.reject(); }},
        {"done", [](TFormTelaPadrao &f) { f.done(5); }},
        {"close box", [](TFormTelaPadrao &f) { f.close(); }},
        {"hide", [](TFormTelaPadrao &f) { f.hide(); }},
    };
    for (const TCaso &c : casos) TestLinha::Rodar(c.Como, [&] {
        TFormTelaPadrao f;
        // Has to be set before show, since the other window is expected to be disabled as soon as
        // show returns.
        f.DesabilitaJanelas = true;
        f.show();
        EXPECT_FALSE(outra.isEnabled());
        EXPECT_TRUE(f.isEnabled());
        // At least one rather than exactly one, because other top-level windows of the process may
        // be counted too.
        EXPECT_GE(f.JanelasDesabilitadas(), 1);
        c.Fecha(f);
        EXPECT_FALSE(f.isVisible());
        EXPECT_TRUE(outra.isEnabled());
        EXPECT_EQ(f.JanelasDesabilitadas(), 0);
    });
    TFormTelaPadrao livre;
    livre.show();
    EXPECT_TRUE(outra.isEnabled()) << "only when asked";
}

// A disabled window stays disabled: the form gives back only what it took.
TEST_F(TelaPadrao, AWindowDisabledBeforeStaysDisabled)
{
    QWidget desabilitada;
    // Disabled before the form is shown, so the form finds it that way and must not enable it on
    // leaving.
    desabilitada.setEnabled(false);
    desabilitada.show();
    TFormTelaPadrao f;
    f.DesabilitaJanelas = true;
    f.show();
    f.accept();
    EXPECT_FALSE(desabilitada.isEnabled());
}

TEST_F(TelaPadrao, ColourAndCompanyInPurple)
{
    TFormTelaPadrao f;
    f.resize(400, 200);
    Mostra(f);
    EXPECT_EQ(f.statBarEmp->Panels.at(0).Text, QStringLiteral("Empresa: "));
    EXPECT_EQ(f.statBarEmp->Panels.at(1).Text, QStringLiteral("7-AUTO PECAS LTDA"));
    // QRect::bottom is the last row inside the rectangle, top + height - 1, so a bar flush with
    // the edge of a form 200 high ends at 199.
    EXPECT_EQ(f.statBarEmp->geometry().bottom(), f.height() - 1) << "at the bottom";
    EXPECT_TRUE(TestUi::SameColor(TestUi::PixelAt(f, QPoint(5, 5)), QColor(216, 228, 248)));
    // Some pixel of the company's text is purple.
    const QImage img = f.statBarEmp->grab().toImage();
    const QRect r = f.statBarEmp->PanelRect(1);
    // One matching pixel is enough to set a flag. Finding purple and no black in the panel shows
    // that the text is drawn in its own colour and not also in the default one.
    bool roxo = false, preto = false;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor c = img.pixelColor(x, y);
            roxo = roxo || TestUi::SameColor(c, QColor(128, 0, 128), 24);
            preto = preto || TestUi::SameColor(c, Qt::black, 24);
        }
    EXPECT_TRUE(roxo);
    EXPECT_FALSE(preto);
}

TEST_F(TelaPadrao, PeerWindowMessagesAreAcceptedAndIgnored)
{
    TFormTelaPadrao f;
    for (int m : {WM_USER_300, WM_USER_301}) {
        QEvent e(TFormTelaPadrao::TipoMensagem(m));
        // sendEvent returns what the receiver's event handling returned, so true means that the
        // form took the message as its own.
        EXPECT_TRUE(QCoreApplication::sendEvent(&f, &e));
    }
    // The message number is added to QEvent::User, which is 1000: 0x052C is 1324, giving event
    // type 2324.
    EXPECT_EQ(TFormTelaPadrao::TipoMensagem(0x052C), QEvent::User + 0x052C);
}

// The message form stands on the base form: the company bar below its title.
TEST_F(TelaPadrao, MessageFormCarriesTheCompanyBar)
{
    // Proves that the script ran; without it the expectations inside the lambda could be skipped
    // unnoticed.
    bool visto = false;
    DefineRoteiroMensagem([&](TF_MSG &f) {
        visto = true;
        EXPECT_TRUE(f.statBarEmp->isVisible());
        EXPECT_EQ(f.statBarEmp->Panels.at(1).Text, QStringLiteral("7-AUTO PECAS LTDA"));
        EXPECT_GE(f.statBarEmp->y(), f.labelTitulo->geometry().bottom());
        EXPECT_LE(f.statBarEmp->geometry().bottom(), f.painelContainerMsg->y());
        // Ticks the countdown by hand until its timer stops, so the click on OK comes after the
        // countdown without waiting in real time.
        while (f.TimerContagem->isActive())
            f.TimerContagemTimer();
        f.BotaoOK->click();
    });
    EXPECT_TRUE(MensagemDialogo(QStringLiteral("Olá"), QString(), {TBotaoMensagem::bmOK}, QLatin1Char('I'), 0, clBtnFace, false));
    // The script holds a reference to the local visto, so it must be removed before the test
    // returns.
    DefineRoteiroMensagem(nullptr);
    EXPECT_TRUE(visto);
}

// The first required field left empty stops the check: its message, the focus on it.
TEST_F(TelaPadrao, RequiredFields)
{
    struct TCaso {
        const char *Nome;
        std::function<QWidget *(TFormTelaPadrao &)> Monta;
        QString Mensagem;  // empty: passes
    };
    auto edit = [](TFormTelaPadrao &f, TTipoCampo tipo, TTipoMascara mascara, const QString &texto) {
        auto *e = new TEditVyr(&f);
        e->SetName(QStringLiteral("EditCampo"));
        e->SetTipoCampo(tipo);
        e->SetTipoMascara(mascara);
        // The caption the message should name. With the tmCEP mask the expected message names CEP
        // instead, even though Campo is set here after the mask.
        e->EditLabel()->SetCaption(QStringLiteral("Campo"));
        e->SetRequerido(true);
        e->SetFieldName(QStringLiteral("CAMPO"));
        e->SetText(texto);
        return e;
    };
    // The asterisk belongs to the label of a required field and goes into the message with it.
    // Where a combo has no title label, the message falls back to the bare field name, without an
    // asterisk.
    const QString falta = QStringLiteral("O campo *Campo deve ser preenchido.");
    // What counts as empty depends on the type: two spaces in a text, 0 or 0,00 in a number, a
    // mask with nothing typed in it. A time field passes even when empty, and a disabled field is
    // not checked.
    const TCaso casos[] = {
        {"text blank", [&](TFormTelaPadrao &f) { return edit(f, tcTexto, tmNenhuma, QStringLiteral("  ")); }, falta},
        {"text filled", [&](TFormTelaPadrao &f) { return edit(f, tcTexto, tmNenhuma, QStringLiteral("x")); }, QString()},
        {"mask characters only", [&](TFormTelaPadrao &f) { return edit(f, tcTexto, tmCEP, QString()); },
         QStringLiteral("O campo *CEP deve ser preenchido.")},
        {"mask filled", [&](TFormTelaPadrao &f) { return edit(f, tcTexto, tmCEP, QStringLiteral("01310100")); }, QString()},
        {"decimal 0", [&](TFormTelaPadrao &f) { return edit(f, tcDecimal, tmNenhuma, QStringLiteral("0,00")); }, falta},
        {"integer 0", [&](TFormTelaPadrao &f) { return edit(f, tcInteiro, tmNenhuma, QStringLiteral("0")); }, falta},
        {"integer 3", [&](TFormTelaPadrao &f) { return edit(f, tcInteiro, tmNenhuma, QStringLiteral("3")); }, QString()},
        {"date none", [&](TFormTelaPadrao &f) { return edit(f, tcDate, tmData, QString()); }, falta},
        {"time never checked", [&](TFormTelaPadrao &f) { return edit(f, tcTime, tmHora, QString()); }, QString()},
        {"not required when disabled",
         [&](TFormTelaPadrao &f) {
             auto *e = edit(f, tcTexto, tmNenhuma, QString());
             e->setEnabled(false);
             return e;
         },
         QString()},
        {"combo blank",
         [](TFormTelaPadrao &f) {
             auto *c = new TComboBoxVyr(&f);
             c->addItems({QStringLiteral("A"), QStringLiteral("B")});
             // Adding items to an empty QComboBox selects the first one, so the selection has to
             // be cleared for the combo to count as blank.
             c->setCurrentIndex(-1);
             auto *l = new QLabel(QStringLiteral("Tipo"), &f);
             c->SetLabelTitulo(l);
             c->SetRequerido(true);
             c->SetFieldName(QStringLiteral("TIPO"));
             return c;
         },
         QStringLiteral("O campo *Tipo deve ser preenchido.")},
        {"combo without title label",
         [](TFormTelaPadrao &f) {
             auto *c = new TComboBoxVyr(&f);
             c->SetRequerido(true);
             c->SetFieldName(QStringLiteral("TIPO"));
             return c;
         },
         QStringLiteral("O campo TIPO deve ser preenchido.")},
    };
    for (const TCaso &c : casos) TestLinha::Rodar(c.Nome, [&] {
        // Drops what the previous row recorded, so the count of one message below belongs to this
        // row alone.
        Servicos->Chamadas.clear();
        TFormTelaPadrao f;
        // Holds the focus before the check; without it the field could already have the focus and
        // the last expectation would prove nothing.
        auto *antes = new QLineEdit(&f);
        QWidget *campo = c.Monta(f);
        campo->setGeometry(10, 40, 120, 22);
        Mostra(f);
        antes->setFocus();
        if (c.Mensagem.isEmpty()) {
            EXPECT_TRUE(f.VerificaCamposObrigatorios());
            EXPECT_TRUE(Servicos->Mensagens().empty());
            return;
        }
        // The check fails by exception after showing its message, so whatever the caller does
        // next, such as saving, is skipped.
        EXPECT_THROW(f.VerificaCamposObrigatorios(), EAbortSilencioso);
        ASSERT_EQ(Servicos->Mensagens().size(), 1u);
        EXPECT_EQ(Servicos->Mensagens().at(0).Texto, c.Mensagem);
        EXPECT_EQ(Servicos->Mensagens().at(0).Titulo, QStringLiteral("Campo obrigatório"));
        EXPECT_EQ(Servicos->Mensagens().at(0).Especie, QLatin1Char('A'));
        EXPECT_TRUE(campo->hasFocus());
    });
}
