// The edit control as a real widget on the offscreen platform: construction, label, width, typing,
// keys, and the checks that run when the user leaves it.
#include "EditVyr.h"

#include "Ui.Fonts.h"
#include "Ui.Messages.h"

#include <QApplication>
#include <QDialog>
#include <QFontInfo>
#include <QInputMethodEvent>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Widths worked out once: "Courier New" 10 draws 8 pixels a character, plus six border widths of 1.

TEST(EditVyr, FreshEdit)
{
    // Declared first because it owns the edit created below and deletes it at the end of the test.
    QWidget form;
    auto *e = new TEditVyr(&form);
    // The label takes its object name from this one with "Label" in front.
    e->SetName(u"EditNome"_s);
    EXPECT_EQ(e->width(), 121);
    EXPECT_EQ(QFontInfo(e->font()).family(), u"Liberation Mono"_s);  // "Courier New" 10
    EXPECT_EQ(e->font().pixelSize(), 13);
    ASSERT_NE(e->EditLabel(), nullptr);
    EXPECT_EQ(e->EditLabel()->objectName(), u"LabelEditNome"_s);
    EXPECT_EQ(e->EditLabel()->parentWidget(), &form);
    EXPECT_EQ(e->EditLabel()->buddy(), e);
    EXPECT_EQ(QFontInfo(e->EditLabel()->font()).family(), u"Liberation Sans"_s);  // "Tahoma" 10
    EXPECT_EQ(e->LabelPosition(), lpLeft);
    EXPECT_EQ(e->LabelSpacing(), 6);
    // Maximum 0 with an empty minimum is the pair that LimitarValor reads as no bounds.
    EXPECT_EQ(e->ValorMaximo(), TValor(0));
    EXPECT_TRUE(e->ValorMinimo().Vazio());
    EXPECT_EQ(e->SGBD(), tBDDesconhecido);
    EXPECT_EQ(e->TipoCampo(), tcTexto);
    EXPECT_EQ(e->TipoMascara(), tmNenhuma);
    EXPECT_EQ(e->CorOnEnter(), clGradientActiveCaption);
    EXPECT_TRUE(e->Redimensionar());
    EXPECT_TRUE(e->GravarNoBD());
    EXPECT_TRUE(e->ExibirNoGrid());
    EXPECT_FALSE(e->MudaTabEnter());
    EXPECT_FALSE(e->Requerido());
    EXPECT_FALSE(e->ChaveEstrangeira().Habilitado());
    EXPECT_TRUE(e->ChaveEstrangeira().ExibirNoGrid());
    EXPECT_EQ(e->ChaveEstrangeira().Owner(), e);
    EXPECT_EQ(e->ChaveEstrangeira().CamposRetorno().Count(), 0);
    EXPECT_EQ(e->Criptografia(), tcrNenhuma);
    EXPECT_EQ(e->RestricaoLGPD(), rlNaoSeAplica);
    EXPECT_EQ(e->Ofuscamento(), toNaoSeAplica);

    // With the label on the left its right edge lands at 200 - 6 = 194, and it is centred on the
    // edit's height of 21.
    e->SetBounds(200, 40, 121, 21);
    const QWidget *l = e->EditLabel();
    EXPECT_EQ(l->x() + l->width() + 6, 200);
    EXPECT_EQ(l->y(), 40 + (21 - l->height()) / 2);
}

// Choosing a mask kind may change three things at once: the mask, the caption and the width. Which
// of them change depends on the kind, so callers that set their own caption or width should do it
// afterwards.
TEST(EditVyr, MaskKindSetsMaskLabelAndWidth)
{
    QWidget form;
    auto *e = new TEditVyr(&form);
    e->SetTipoMascara(tmCPF);
    EXPECT_EQ(e->EditMask(), u"999\\.999\\.999\\-99;0; "_s);
    EXPECT_EQ(e->EditLabel()->Caption(), u"CPF"_s);
    // 14 mask characters of 8 pixels plus 6 for the borders make 118.
    EXPECT_EQ(e->width(), 118);  // 14 characters
    EXPECT_EQ(e->EditText(), u"   .   .   -  "_s);

    e->SetWidth(200);
    e->SetTipoMascara(tmCelular);  // keeps the width, sets the caption
    EXPECT_EQ(e->width(), 200);
    EXPECT_EQ(e->EditLabel()->Caption(), u"Celular"_s);
    e->SetTipoMascara(tmData);     // caption stays
    EXPECT_EQ(e->EditLabel()->Caption(), u"Celular"_s);
    EXPECT_EQ(e->width(), 94);  // 11 characters
    // Without a mask the width is taken from the field type again: 45 * 8 + 6 = 366.
    e->SetTipoMascara(tmNenhuma);
    EXPECT_EQ(e->EditMask(), u""_s);
    EXPECT_EQ(e->width(), 366);  // by type: text, 45 characters
}

// The width comes from MaxLength when there is one and from the type otherwise, at 8 pixels a
// character plus 6. A length of 10 gives 86, and so does a time field.
TEST(EditVyr, WidthFollowsMaxLengthAndType)
{
    QWidget form;
    auto *e = new TEditVyr(&form);
    const struct {
        int N, Largura;
    } comprimentos[] = {{1, 14}, {5, 46}, {10, 86}, {30, 246}, {80, 646}};
    for (const auto &c : comprimentos) {
        e->SetMaxLength(c.N);
        // Asks for the resize again after the new length, so the width read next belongs to this
        // row.
        e->SetRedimensionar(true);
        EXPECT_EQ(e->width(), c.Largura) << c.N;
    }
    // Zero removes the length limit, which hands the width over to the type.
    e->SetMaxLength(0);
    const struct {
        TTipoCampo Tipo;
        int Largura;  // characters: 45, 15, 13, 11, 21, 10, 2, 25
    } cases[] = {{tcTexto, 366}, {tcDecimal, 126}, {tcInteiro, 110}, {tcDate, 94}, {tcDateTime, 174},
                 {tcTime, 86},   {tcBoolean, 22},  {tcLargeInt, 206}};
    for (const auto &c : cases) {
        e->SetTipoCampo(c.Tipo);
        EXPECT_EQ(e->width(), c.Largura) << c.Tipo;
    }
    e->SetWidth(77);
    e->SetTipoCampo(tcPath);  // the width is left alone
    EXPECT_EQ(e->width(), 77);
    // With resizing off even a type that has its own width leaves the 77 in place.
    e->SetRedimensionar(false);
    e->SetTipoCampo(tcTexto);
    EXPECT_EQ(e->width(), 77);
    // While loading, writers only store.
    e->SetRedimensionar(true);
    // The mask kind is stored but its mask is not applied before EndLoad, so EditMask is still
    // empty here.
    e->BeginLoad();
    e->SetTipoMascara(tmCNPJ);
    EXPECT_EQ(e->EditMask(), u""_s);
    e->EndLoad();
}

TEST(EditVyr, RequiredAsterisk)
{
    QWidget form;
    auto *e = new TEditVyr(&form);
    // The "*" inside the caption shows the difference between adding and removing: the second
    // SetRequerido(true) adds no second mark, but switching off strips the user's own one too.
    e->EditLabel()->SetCaption(u"Nome*do cliente"_s);
    e->SetRequerido(true);
    e->SetRequerido(true);
    EXPECT_EQ(e->EditLabel()->Caption(), u"*Nome*do cliente"_s);
    e->SetRequerido(false);
    EXPECT_EQ(e->EditLabel()->Caption(), u"Nomedo cliente"_s);  // every "*" goes
    // A description field is required by itself, but this path sets the flag without touching the
    // caption.
    e->SetCampoDescricao(true);
    EXPECT_TRUE(e->Requerido());
    EXPECT_EQ(e->EditLabel()->Caption(), u"Nomedo cliente"_s);  // the label is not updated
}

// Setting an integer type also sets the largest value its width can hold as the maximum.
// SetValorMaximo throws above that limit and keeps the bound it had.
TEST(EditVyr, IntegerFieldsRightAlignAndRefuseOversizedBounds)
{
    auto e = std::make_unique<TEditVyr>();
    e->SetTipoCampo(tcInteiro);
    EXPECT_EQ(e->ValorMaximo(), TValor(2147483647));
    EXPECT_TRUE(e->alignment() & Qt::AlignRight);
    try {
        e->SetValorMaximo(TValor(3000000000.0));
        ADD_FAILURE();
    } catch (const Exception &ex) {
        EXPECT_EQ(ex.Message(), u"Valor máximo permitido é 2.147.483.647"_s);
    }
    EXPECT_EQ(e->ValorMaximo(), TValor(2147483647));
    // Changing the type replaces the maximum by the new type's own, whatever was there.
    e->SetTipoCampo(tcLargeInt);
    EXPECT_EQ(e->ValorMaximo(), TValor(9223372036854775807LL));
    try {
        e->SetValorMaximo(TValor(1e19));
        ADD_FAILURE();
    } catch (const Exception &ex) {
        EXPECT_EQ(ex.Message(), u"Valor máximo permitido é 9.223.372.036.854.775.807"_s);
    }
    e->SetTipoCampo(tcDecimal);
    // Back to 0, which for bounds means that there is none above.
    EXPECT_EQ(e->ValorMaximo(), TValor(0));
    EXPECT_TRUE(e->alignment() & Qt::AlignRight);
    e->SetTipoCampo(tcTexto);
    EXPECT_TRUE(e->alignment() & Qt::AlignLeft);
}

TEST(EditVyr, LabelFollowsTheEdit)
{
    QWidget form;
    form.resize(600, 300);
    auto *e = new TEditVyr(&form);
    form.show();  // a hidden widget hears of its moves only once shown
    e->EditLabel()->SetCaption(u"Cidade"_s);
    const QWidget *l = e->EditLabel();
    e->move(300, 100);
    // This sum holds for a label on the left: its right edge plus the spacing meets the edit's
    // left edge.
    EXPECT_EQ(l->x() + l->width() + 6, 300);
    e->SetLabelPosition(lpAbove);
    EXPECT_EQ(l->pos(), QPoint(300, 100 - l->height() - 6));
    // The spacing stays at 2 from here on, which is the 2 in the sums that follow.
    e->SetLabelSpacing(2);
    EXPECT_EQ(l->y(), 100 - l->height() - 2);
    // Goes through QWidget and not through SetBounds, so the label has to follow the move event
    // and not one particular writer.
    e->setGeometry(10, 200, 150, 21);  // as a layout would move it
    EXPECT_EQ(l->pos(), QPoint(10, 200 - l->height() - 2));
    e->SetLabelPosition(lpBelow);
    EXPECT_EQ(l->y(), 200 + 21 + 2);
    e->SetLabelPosition(lpRight);
    EXPECT_EQ(l->x(), 10 + 150 + 2);
    e->SetTipoCampo(tcDecimal);  // right-justified: the label above lines up on the right
    e->SetLabelPosition(lpAbove);
    EXPECT_EQ(l->x() + l->width(), e->x() + e->width());
    // A longer caption re-places the label by itself.
    e->SetLabelPosition(lpLeft);
    e->EditLabel()->SetCaption(u"Cidade de entrega"_s);
    EXPECT_EQ(l->x() + l->width() + 2, e->x());

    // The label is a sibling of the edit, not a child, so Qt does not hide it along; the control
    // has to do it.
    e->hide();
    EXPECT_FALSE(l->isVisible());
    e->show();
    EXPECT_TRUE(l->isVisible());

    delete e->EditLabel();  // destroyed by someone else: the edit forgets it
    EXPECT_EQ(e->EditLabel(), nullptr);
    e->SetLabelPosition(lpAbove);
    EXPECT_EQ(e->LabelPosition(), lpLeft);  // not stored without a label
    // These two calls expect nothing back; they check that moving and the required mark work with
    // no label to act on.
    e->move(20, 20);
    e->SetRequerido(true);
}

TEST(EditVyr, LabelGoesWithTheEdit)
{
    QWidget form;
    auto *e = new TEditVyr(&form);
    // A QPointer turns null when its object is destroyed. The label's parent is the form, so it
    // would outlive the edit if the edit did not delete it.
    QPointer<QLabel> l = e->EditLabel();
    delete e;
    EXPECT_TRUE(l.isNull());

    auto *solto = new TEditVyr;  // no parent yet: the label waits for one
    EXPECT_EQ(solto->EditLabel()->parentWidget(), nullptr);
    // From here the form owns the edit, and the label moves to the same parent so that both share
    // coordinates.
    solto->setParent(&form);
    EXPECT_EQ(solto->EditLabel()->parentWidget(), &form);
}

// A small form: two edits and a button in tab order, shown and active, messages scripted.
struct TForm {
    // First member, so it is destroyed last, after the message scope has ended. It owns the three
    // child widgets, which is why they are plain pointers.
    QWidget W;
    TEditVyr *A;
    TEditVyr *B;
    QPushButton *Ok;
    // Shared between the scope, which answers the control's messages from it, and the tests, which
    // count and read them. No real message box can block a run.
    std::shared_ptr<Ui::TScriptedMessageService> Msgs = std::make_shared<Ui::TScriptedMessageService>();
    // Must be declared after Msgs, because members are initialised in order and this one is built
    // from it.
    Ui::TScopedMessageService Scope{Msgs};
    // Counts how often B announced an entry; a refused exit from A must leave it at 0.
    int EntradasB = 0;
    // Counts the exit events that a form would see from A.
    int SaidasA = 0;

    // Creates A, B and Ok in this order, which Qt takes as the tab order the tests rely on. Then
    // it shows the window and puts the focus on A.
    TForm()
    {
        W.resize(500, 200);
        A = new TEditVyr(&W);
        A->SetName(u"EditA"_s);
        A->SetBounds(150, 20, 200, 21);
        B = new TEditVyr(&W);
        B->SetName(u"EditB"_s);
        B->SetBounds(150, 60, 200, 21);
        Ok = new QPushButton(u"OK"_s, &W);
        Ok->move(150, 100);
        QObject::connect(B, &TEditVyr::Entered, [this] { ++EntradasB; });
        QObject::connect(A, &TEditVyr::Exited, [this] { ++SaidasA; });
        W.show();
        W.activateWindow();
        // Focus needs an active window. EXPECT is used because ASSERT returns from the function
        // and cannot stand in a constructor.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&W));
        A->setFocus(Qt::OtherFocusReason);
        EXPECT_TRUE(A->hasFocus());
    }
    // Leaves A for B with Tab and lets posted work run.
    void Tab()
    {
        // The key goes to whichever widget has the focus, so calling this twice moves on from A to
        // B and then to Ok, unless an exit is refused.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        // The result of a refused exit may still be waiting in the event queue; without this the
        // checks would look too early.
        QCoreApplication::processEvents();
    }
};

// Follows real keys through the filter that DecimalKeyFilter tests by itself, then through the
// formatting on exit.
TEST(EditVyrFocus, TypingIntoADecimalField)
{
    TForm f;
    f.A->SetTipoCampo(tcDecimal);
    f.A->SetCasasDecimais(2);
    f.A->SetText(QString());
    QTest::keyClicks(f.A, u"12.34"_s);  // the full stop becomes the comma
    EXPECT_EQ(f.A->Text(), u"12,34"_s);
    QTest::keyClick(f.A, Qt::Key_5);  // both decimals there
    QTest::keyClick(f.A, Qt::Key_Comma);
    QTest::keyClick(f.A, Qt::Key_A);
    EXPECT_EQ(f.A->Text(), u"12,34"_s);
    QTest::keyClick(f.A, Qt::Key_Backspace);
    EXPECT_EQ(f.A->Text(), u"12,3"_s);
    // Home and two steps right put the caret at 2, before the comma, where a digit is welcome
    // although a decimal is already present.
    QTest::keyClick(f.A, Qt::Key_Home);
    QTest::keyClick(f.A, Qt::Key_Right);
    QTest::keyClick(f.A, Qt::Key_Right);
    QTest::keyClick(f.A, Qt::Key_5);  // before the comma
    EXPECT_EQ(f.A->Text(), u"125,3"_s);
    QTest::keyClick(f.A, Qt::Key_End);
    QTest::keyClick(f.A, Qt::Key_Minus);  // the minus goes to the front
    EXPECT_EQ(f.A->Text(), u"-125,3"_s);
    f.Tab();
    // Leaving pads to the two decimals of the field, so 125,3 becomes 125,30.
    EXPECT_EQ(f.A->Text(), u"-125,30"_s);
    EXPECT_EQ(f.Msgs->Count(), 0);
}

TEST(EditVyrFocus, EnterAndEscapeMoveTheFocusWhenAsked)
{
    TForm f;
    // Enter moves the focus only with MudaTabEnter on, which is off in a fresh edit.
    QTest::keyClick(f.A, Qt::Key_Return);
    EXPECT_TRUE(f.A->hasFocus());  // not asked
    f.A->SetMudaTabEnter(true);
    f.B->SetMudaTabEnter(true);
    QTest::keyClick(f.A, Qt::Key_Return);
    EXPECT_TRUE(f.B->hasFocus());
    // Escape goes back one field, the opposite way to Enter.
    QTest::keyClick(f.B, Qt::Key_Escape);
    EXPECT_TRUE(f.A->hasFocus());
    // The keypad's Enter is a different Qt key from Return and needs to work too.
    QTest::keyClick(f.A, Qt::Key_Enter);
    EXPECT_TRUE(f.B->hasFocus());
}

TEST(EditVyrFocus, AFailedCheckKeepsTheFocusAndShowsTheMessageOnce)
{
    TForm f;
    // The number ends in 2 where its check digit is 1, so the mask's check fails on exit.
    f.A->SetTipoMascara(tmCNPJ);
    f.A->SetText(u"11222333000182"_s);
    f.Tab();
    EXPECT_TRUE(f.A->hasFocus());
    ASSERT_EQ(f.Msgs->Count(), 1);
    EXPECT_EQ(f.Msgs->LastText(), u"Atenção! CNPJ inválido."_s);
    EXPECT_EQ(f.Msgs->Shown()[0].Type, Ui::mtError);
    EXPECT_EQ(f.EntradasB, 0);  // the next field never saw the focus
    EXPECT_EQ(f.SaidasA, 0);    // nor did the form's exit event run

    // Clicking elsewhere is refused the same way.
    f.B->setFocus(Qt::MouseFocusReason);
    // The refusal is complete only when the posted events have run; then the focus is back on A
    // with a second message.
    QCoreApplication::processEvents();
    EXPECT_TRUE(f.A->hasFocus());
    EXPECT_EQ(f.Msgs->Count(), 2);

    // A window that opens over the form (a message box, say) is no exit.
    QDialog d(&f.W);
    // Losing the focus to another window must not run the checks, or showing the error message
    // would itself cause the next one.
    d.show();
    d.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&d));
    d.close();
    f.W.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&f.W));
    QCoreApplication::processEvents();
    // The invalid text is still in A, so an unchanged count proves that no check ran.
    EXPECT_EQ(f.Msgs->Count(), 2);
    EXPECT_TRUE(f.A->hasFocus());

    f.A->SetText(u"11222333000181"_s);
    f.Tab();
    EXPECT_TRUE(f.B->hasFocus());
    EXPECT_EQ(f.Msgs->Count(), 2);
    EXPECT_EQ(f.EntradasB, 1);
    // The two refused attempts are not counted; only the exit that went through is.
    EXPECT_EQ(f.SaidasA, 1);
}

// Each row types nothing but sets the text and presses Tab, so the outcome depends on the exit
// checks alone. Either the focus reaches B without a message, or it stays in A with exactly one.
TEST(EditVyrFocus, MaskChecksOnExit)
{
    // A blank or partly filled field may pass: the empty CNPJ and the CEP with one digit do.
    // Landlines are checked beyond their length: 33334444 passes, but 33333333 and 16667777 are
    // refused.
    const struct {
        TTipoMascara Mascara;
        QString Texto;
        QString Mensagem;  // empty: passes
    } cases[] = {
        {tmCNPJ, u""_s, u""_s},  // blank: no check
        {tmCNPJ, u"00000000000000"_s, u""_s},
        {tmCPF, u"52998224725"_s, u""_s},
        {tmCPF, u"11111111111"_s, u"Atenção! CPF inválido."_s},
        {tmCEI, u"300000000007"_s, u""_s},
        {tmCEI, u"300000000008"_s, u"Atenção! CEI inválido."_s},
        {tmUF, u"sp"_s, u""_s},
        {tmUF, u"XX"_s, u"Atenção! Unidade Federativa inválida"_s},
        {tmCEP, u"1"_s, u""_s},
        {tmTituloEleitor, u"123456789012"_s, u""_s},  // twelve digits fill the mask
        // The phone masks hold the local number alone (8 and 9 digits).
        {tmTelefone, u"33334444"_s, u""_s},
        {tmTelefone, u"16667777"_s, u"Número de Telefone Fixo inválido."_s},
        {tmTelefone, u"33333333"_s, u"Número de Telefone Fixo inválido."_s},
        {tmCelular, u"999998888"_s, u""_s},
        {tmCelular, u"599998888"_s, u"Atenção! Número de Telefone Celular inválido."_s},
        {tmFoneNaoGeografico, u"08001234567"_s, u""_s},
        {tmFoneNaoGeografico, u"07001234567"_s,
         u"Atenção! Número de Telefone Não Geográfico(0300/0500/0800/0900) inválido."_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE((QString::number(c.Mascara) + u" "_s + c.Texto).toStdString());
        // A fresh form for each row keeps message counts and focus from carrying over.
        TForm f;
        f.A->SetTipoMascara(c.Mascara);
        f.A->SetText(c.Texto);
        f.Tab();
        if (c.Mensagem.isEmpty()) {
            // Prints the unexpected message, which says more than a count of 1.
            EXPECT_EQ(f.Msgs->Count(), 0) << f.Msgs->LastText().toStdString();
            EXPECT_TRUE(f.B->hasFocus());
        } else {
            EXPECT_EQ(f.Msgs->Count(), 1);
            EXPECT_EQ(f.Msgs->LastText(), c.Mensagem);
            EXPECT_TRUE(f.A->hasFocus());
        }
    }
}

TEST(EditVyrFocus, TituloEleitorTakesTwelveDigits)
{
    TForm f;
    f.A->SetTipoMascara(tmTituloEleitor);
    // Only digits are typed; the dots come from the mask. They show in EditText but are left out
    // of Text.
    QTest::keyClicks(f.A, u"123456789012"_s);
    EXPECT_EQ(f.A->EditText(), u"1234.5678.9012"_s);
    EXPECT_EQ(f.A->Text(), u"123456789012"_s);
    f.Tab();
    EXPECT_TRUE(f.B->hasFocus());
    EXPECT_EQ(f.Msgs->Count(), 0);
}

TEST(EditVyrFocus, TypingIntoMaskedFields)
{
    TForm f;
    f.A->SetTipoCampo(tcDate);
    f.A->SetTipoMascara(tmData);
    // Places the caret on the first position, since setting a mask on a focused field does not by
    // itself say where typing starts.
    QTest::keyClick(f.A, Qt::Key_Home);
    // The "a" is refused by a digit position and typing goes on after it, while the slashes are
    // stepped over.
    QTest::keyClicks(f.A, u"05a032024"_s);
    EXPECT_EQ(f.A->EditText(), u"05/03/2024"_s);
    // In a masked field Backspace blanks the position and the text keeps its length of ten.
    QTest::keyClick(f.A, Qt::Key_Backspace);
    EXPECT_EQ(f.A->EditText(), u"05/03/202 "_s);
    // MudaTabEnter is off here, so Escape does not move the focus; it brings back the blank text
    // the field was entered with.
    QTest::keyClick(f.A, Qt::Key_Escape);  // abandons the changes made since entry
    EXPECT_EQ(f.A->EditText(), u"  /  /    "_s);

    f.A->SetTipoMascara(tmHora);
    f.A->SetTipoCampo(tcTime);
    QTest::keyClick(f.A, Qt::Key_Home);
    // Fills 10:3 and leaves one minute digit blank. The time mask demands hours and minutes, but
    // its seconds are optional.
    QTest::keyClicks(f.A, u"103"_s);
    f.Tab();  // a required digit is missing
    EXPECT_TRUE(f.A->hasFocus());
    EXPECT_EQ(f.Msgs->LastText(), Ui::MaskIncompleteMessage());
    // The entry is kept after the refusal, so this one digit completes 10:30 and the exit goes
    // through.
    QTest::keyClicks(f.A, u"0"_s);
    f.Tab();
    EXPECT_TRUE(f.B->hasFocus());
    EXPECT_EQ(f.A->Text(), u"10:30:00"_s);  // seconds left blank read as none
    EXPECT_EQ(f.A->TextBD(), u"'10:30:00'"_s);
}

// Each block builds its own form. ChecarAoSair decides between refusing an impossible date and
// letting it through unchanged.
TEST(EditVyrFocus, DatesOnExit)
{
    {
        TForm f;
        f.A->SetTipoCampo(tcDate);
        f.A->SetTipoMascara(tmData);
        // With the check on, the focus stays, the field is blanked and the message quotes the text
        // that was there before.
        f.A->SetChecarAoSair(true);
        f.A->SetText(u"31/02/2024"_s);
        f.Tab();
        EXPECT_TRUE(f.A->hasFocus());
        EXPECT_EQ(f.A->EditText(), u"  /  /    "_s);
        EXPECT_EQ(f.Msgs->LastText(), u"Atenção! \r\n31/02/2024 não é uma data válida."_s);
    }
    {
        TForm f;
        f.A->SetTipoCampo(tcDate);
        f.A->SetTipoMascara(tmData);
        // Without the check the same impossible date is kept as typed and nobody is told. TextBD
        // would still write NULL for it.
        f.A->SetText(u"31/02/2024"_s);
        f.Tab();
        EXPECT_TRUE(f.B->hasFocus());
        EXPECT_EQ(f.A->Text(), u"31/02/2024"_s);
        EXPECT_EQ(f.Msgs->Count(), 0);
    }
    {
        TForm f;
        f.A->SetTipoCampo(tcDate);
        f.A->SetTipoMascara(tmData);
        // The year is completed on exit, so the stored text has four digits.
        f.A->SetText(u"05/03/24"_s);  // two-digit year
        f.Tab();
        EXPECT_EQ(f.A->Text(), u"05/03/2024"_s);
    }
    {
        TForm f;
        f.A->SetTipoCampo(tcDateTime);
        f.A->SetTipoMascara(tmDataHora);
        // The blank time is filled in with the default when the field is left, not just when its
        // value is read.
        f.A->SetDefaultTimeEnd(true);
        f.A->SetText(u"05/03/2024"_s);
        f.Tab();
        EXPECT_EQ(f.A->Text(), u"05/03/2024 23:59:59"_s);
    }
    {
        TForm f;
        f.A->SetTipoCampo(tcTime);
        // This field has no mask, so the refused time leaves an empty text and not blank
        // positions.
        f.A->SetChecarAoSair(true);
        f.A->SetText(u"25:00:00"_s);
        f.Tab();
        EXPECT_EQ(f.Msgs->LastText(), u"Atenção! \r\n25:00:00 não é uma hora válida."_s);
        EXPECT_EQ(f.A->Text(), u""_s);
    }
}

// A time refused on exit is cleared; leaving the cleared field again is no unfinished entry.
TEST(EditVyrFocus, ARefusedTimeLetsTheUserOutOnTheNextTab)
{
    TForm f;
    f.A->SetTipoCampo(tcTime);
    f.A->SetTipoMascara(tmHora);
    f.A->SetChecarAoSair(true);
    QTest::keyClick(f.A, Qt::Key_Home);
    // The mask takes any digits, so 25:99 is a complete entry for it; the refusal comes from the
    // time check that ChecarAoSair switches on.
    QTest::keyClicks(f.A, u"2599"_s);
    // Each Tab: where the focus is, the messages shown so far, the last one.
    const QString recusa = u"Atenção! \r\n25:99:   não é uma hora válida."_s;
    // First round: the time is refused, A keeps the focus and one message is shown. Second round:
    // the blank field is left for B and the count is still 1.
    for (const auto &[campo, mensagens] : {std::pair{f.A, 1}, std::pair{f.B, 1}}) {
        f.Tab();
        EXPECT_TRUE(campo->hasFocus());
        EXPECT_EQ(f.Msgs->Count(), mensagens);
        EXPECT_EQ(f.Msgs->LastText(), recusa);
        EXPECT_EQ(f.A->EditText(), u"  :  :  "_s);
    }
}

// A text the program rewrites on exit shows from its start.
TEST(EditVyrFocus, ARewrittenTextShowsItsStart)
{
    TForm f;
    // At 80 pixels the field shows far fewer than the 29 characters typed, so the caret position
    // decides which part is visible.
    f.A->SetBounds(150, 20, 80, 21);
    // Turns on the rewriting of PrimeirasMaiusculas on exit, which replaces the text and would
    // otherwise leave the caret at its end.
    f.A->SetUpperLetterText(true);
    QTest::keyClicks(f.A, u"MARIA DA CONCEICAO DOS SANTOS"_s);
    f.Tab();
    EXPECT_EQ(f.A->Text(), u"Maria da Conceicao dos Santos"_s);
    EXPECT_EQ(f.A->cursorPosition(), 0);
    // A text set by the program while the focus is elsewhere is shown from its start as well.
    f.A->SetText(u"Rua das Acacias Amarelas, 1234"_s);
    EXPECT_EQ(f.A->cursorPosition(), 0);
}

TEST(EditVyrFocus, BoundsOnExit)
{
    {
        TForm f;
        f.A->SetTipoCampo(tcDecimal);
        f.A->SetCasasDecimais(2);
        f.A->SetValorMinimo(TValor(1));
        f.A->SetValorMaximo(TValor(100));
        // Selects the strict way: an outside value is reported and kept. Without it, as in the
        // next block, the value is moved to the nearest bound in silence.
        f.A->SetChecarAoSair(true);
        f.A->SetText(u"150"_s);
        f.Tab();
        EXPECT_TRUE(f.A->hasFocus());
        EXPECT_EQ(f.Msgs->LastText(), u"Valor deve estar entre 1,00 e 100,00"_s);
        // The whole text is selected, so the next key replaces the refused number.
        EXPECT_EQ(f.A->selectedText(), f.A->Text());
        EXPECT_EQ(f.A->Text(), u"150"_s);
        // Unlike a failed mask check, which stops before the exit event, a failed bound lets the
        // form's handler run first.
        EXPECT_EQ(f.SaidasA, 1);  // the form's exit event ran before the bounds
    }
    {
        TForm f;
        f.A->SetTipoCampo(tcDecimal);
        f.A->SetCasasDecimais(2);
        f.A->SetValorMinimo(TValor(1));
        f.A->SetValorMaximo(TValor(100));
        f.A->SetText(u"150"_s);
        f.Tab();
        EXPECT_TRUE(f.B->hasFocus());
        // 150 became the upper bound, written with the two decimals of the field.
        EXPECT_EQ(f.A->Text(), u"100,00"_s);
        EXPECT_EQ(f.A->Valor(), TValor(100.0));
    }
    {
        TForm f;
        f.A->SetTipoCampo(tcDecimal);
        // The maximum is still 0, below the minimum, so only the lower bound applies: 5 becomes
        // 10, and 5000 stays and gets its separator.
        f.A->SetValorMinimo(TValor(10));
        f.A->SetText(u"5"_s);
        f.Tab();
        EXPECT_EQ(f.A->Text(), u"10"_s);
        f.A->setFocus(Qt::MouseFocusReason);
        f.A->SetText(u"5000"_s);
        f.Tab();
        EXPECT_EQ(f.A->Text(), u"5.000"_s);
    }
}

// Separators are for reading, not for editing: they are added on exit and removed on entry, so the
// key filter meets plain digits.
TEST(EditVyrFocus, ThousandsSeparatorsOnExitAndOffOnEntry)
{
    TForm f;
    f.A->SetTipoCampo(tcInteiro);
    f.A->SetText(u"1234"_s);
    f.Tab();
    EXPECT_EQ(f.A->Text(), u"1.234"_s);
    f.A->setFocus(Qt::BacktabFocusReason);
    EXPECT_EQ(f.A->Text(), u"1234"_s);
    EXPECT_EQ(f.A->selectedText(), u"1234"_s);
    // The 9 replaces the selected text, "x" and "-" are refused, and the 8 follows.
    QTest::keyClicks(f.A, u"9x-8"_s);  // from now on digits only
    EXPECT_EQ(f.A->Text(), u"98"_s);

    f.B->SetTipoCampo(tcLargeInt);
    f.B->SetText(u"1234567890123"_s);
    // The first Tab leaves A for B and the second leaves B, which is when B gets its separators.
    f.Tab();
    f.Tab();
    EXPECT_EQ(f.B->Text(), u"1.234.567.890.123"_s);
}

TEST(EditVyrFocus, EntryColourOldValueAndAlterado)
{
    TForm f;
    // Leaves A first, so that the colour set next is the field's own and not the entry colour in
    // use.
    f.Tab();
    f.A->SetColor(clYellow);
    f.A->setFocus(Qt::BacktabFocusReason);
    // Color itself changes on entry, so code that reads it while the field has the focus gets the
    // entry colour. The own one returns on exit.
    EXPECT_EQ(f.A->Color(), clGradientActiveCaption);
    EXPECT_EQ(f.A->palette().color(QPalette::Base), Rtl::ColorToQColor(clGradientActiveCaption));
    f.A->SetUpperLetterText(true);
    // The spaces and capitals are tidied on exit, before the text is compared with the old one.
    QTest::keyClicks(f.A, u"  JOAO   DA  SILVA "_s);
    f.Tab();
    EXPECT_EQ(f.A->Color(), clYellow);
    EXPECT_EQ(f.A->Text(), u"Joao da Silva"_s);
    EXPECT_TRUE(f.A->Alterado());
    // OldValue is taken on entry, so during this round it stays at the empty text.
    EXPECT_EQ(f.A->OldValue(), u""_s);
    f.A->setFocus(Qt::BacktabFocusReason);
    EXPECT_EQ(f.A->OldValue(), u"Joao da Silva"_s);
    // Nothing was typed, so text and OldValue are equal and Alterado goes back to false.
    f.Tab();
    EXPECT_FALSE(f.A->Alterado());
    f.A->SetChavePrimaria(true);
    f.A->setFocus(Qt::BacktabFocusReason);
    QTest::keyClicks(f.A, u"x"_s);
    f.Tab();
    EXPECT_FALSE(f.A->Alterado());  // never on a key field
}

// Checks the order for one key: the form's handler first, then the letter case of the field, then
// its length limit.
TEST(EditVyrFocus, FormHandlersRunBeforeTheControlsOwn)
{
    TForm f;
    // The handler gets the key by reference and may change it or drop it by making it null: "a"
    // and "b" become capitals and "q" disappears.
    f.A->OnKeyPress = [](TEditVyr *, QChar &k) {
        if (k == u'q') k = QChar();
        else k = k.toUpper();
    };
    QTest::keyClicks(f.A, u"aqb"_s);
    EXPECT_EQ(f.A->Text(), u"AB"_s);
    // The case rule acts on what is typed from now on; the "AB" already there stays.
    f.A->SetCharCase(Ui::ecLowerCase);
    f.A->OnKeyPress = nullptr;
    QTest::keyClicks(f.A, u"CD"_s);
    EXPECT_EQ(f.A->Text(), u"ABcd"_s);
    // Four characters are present, so only the "e" of the next three still fits.
    f.A->SetMaxLength(5);
    QTest::keyClicks(f.A, u"efg"_s);
    EXPECT_EQ(f.A->Text(), u"ABcde"_s);
}

// Accents typed through an input method take the same way as typed keys.
TEST(EditVyrFocus, InputMethodTextGoesThroughTheFieldsRules)
{
    TForm f;
    // Sends the commit event straight to the widget, as an input method would, with no key event
    // involved.
    auto commit = [](QWidget *w, const QString &s) {
        QInputMethodEvent ev;
        ev.setCommitString(s);
        QCoreApplication::sendEvent(w, &ev);
    };
    f.A->SetCharCase(Ui::ecUpperCase);
    f.A->SetMaxLength(4);
    // All six letters arrive in one event; they are raised to capitals and cut at four.
    commit(f.A, u"açãoes"_s);
    EXPECT_EQ(f.A->Text(), u"AÇÃO"_s);
    f.B->SetTipoMascara(tmCEP);
    f.B->setFocus(Qt::TabFocusReason);
    // The mask filters the committed text character by character: "a" is refused and 1, 2 and 3
    // fill the first positions.
    commit(f.B, u"12a3"_s);
    EXPECT_EQ(f.B->EditText(), u"123  -   "_s);
}

// The entry colour is what the user sees: read back from the painted field.
TEST(EditVyrFocus, EntryColourIsPainted)
{
    // Compares pixels because the Color property could be right while the field is painted
    // otherwise.
    TForm f;
    f.A->SetCorOnEnter(clAqua);
    f.Tab();
    // Reads a point 5 pixels from the right edge at half height, inside the border and clear of
    // text, as the field is empty.
    auto meio = [](QWidget *w) { return w->grab().toImage().pixelColor(w->width() - 5, w->height() / 2); };
    EXPECT_EQ(meio(f.A), Rtl::ColorToQColor(clWindow));
    f.A->setFocus(Qt::BacktabFocusReason);
    EXPECT_EQ(meio(f.A), QColor(0, 255, 255));
    f.Tab();
    EXPECT_EQ(meio(f.A), Rtl::ColorToQColor(clWindow));
}

// A display format shows a number field's value while the field is not being edited; what forms
// read stays the plain value.
TEST(EditVyr, DisplayFormatShowsTheValueWhileNotEdited)
{
    // The part before the semicolon is for zero and positive values, the part after it for
    // negative ones. The leading comma asks for thousands separators, which are shown as full
    // stops.
    const QString moeda = u"R$ ,0.000;-R$ ,0.000"_s;
    const QString inteiro = u",0;-,0"_s;
    struct Caso {
        TTipoCampo Tipo;
        int Casas;
        QString Formato;
        // Set as the text and expected back from Text unchanged, whatever is displayed.
        QString Texto;
        QString Mostrado;
    };
    // Example: 1234567,1234 is shown as R$ 1.234.567,123, rounded to the three decimals of the
    // format. With the integer format 1234,4 is shown as 1.234 although the field has two
    // decimals.
    const Caso casos[] = {
        {tcDecimal, 3, moeda, u"1.234,5"_s, u"R$ 1.234,500"_s},
        {tcDecimal, 3, moeda, u"-1234,5"_s, u"-R$ 1.234,500"_s},
        {tcDecimal, 3, moeda, u"0"_s, u"R$ 0,000"_s},
        {tcDecimal, 3, moeda, u"1234567,1234"_s, u"R$ 1.234.567,123"_s},
        {tcDecimal, 2, moeda, u"12,35"_s, u"R$ 12,350"_s},  // the format's decimals, not the field's
        {tcDecimal, 0, inteiro, u"1234"_s, u"1.234"_s},
        {tcDecimal, 0, inteiro, u"-5"_s, u"-5"_s},
        {tcDecimal, 0, inteiro, u"0"_s, u"0"_s},
        {tcDecimal, 2, inteiro, u"1234,4"_s, u"1.234"_s},
        {tcInteiro, 0, inteiro, u"1234567"_s, u"1.234.567"_s},
        {tcLargeInt, 0, inteiro, u"-1234567890123"_s, u"-1.234.567.890.123"_s},
        {tcDecimal, 3, moeda, u""_s, u""_s},             // nothing typed, nothing shown
        {tcDecimal, 3, moeda, u"-"_s, u"-"_s},           // not a number: shown as typed
        {tcDecimal, 3, QString(), u"1.234,5"_s, u"1.234,5"_s},
        {tcTexto, 0, moeda, u"1234"_s, u"1234"_s},       // only number fields are formatted
    };
    // The edits never get the focus here, so DisplayText shows the formatted value throughout.
    for (const Caso &c : casos) {
        SCOPED_TRACE((c.Formato + u" | "_s + c.Texto).toStdString());
        QWidget form;
        auto *e = new TEditVyr(&form);
        e->SetTipoCampo(c.Tipo);
        e->SetCasasDecimais(c.Casas);
        e->SetDisplayFormat(c.Formato);
        e->SetText(c.Texto);
        EXPECT_EQ(e->DisplayText(), c.Mostrado);
        EXPECT_EQ(e->Text(), c.Texto);
    }
}

// Follows one field through entry, exit and re-entry. Text gains or loses its separators at each
// step, and DisplayText adds the currency sign only while the field is left alone.
TEST(EditVyrFocus, DisplayFormatGivesWayToThePlainValueWhileEditing)
{
    TForm f;
    f.A->SetTipoCampo(tcDecimal);
    f.B->SetTipoCampo(tcDecimal);  // the same width and alignment
    f.A->SetCasasDecimais(3);
    f.A->SetDisplayFormat(u"R$ ,0.000;-R$ ,0.000"_s);
    f.A->SetText(QString());
    QTest::keyClicks(f.A, u"1234,5"_s);
    EXPECT_EQ(f.A->DisplayText(), u"1234,5"_s);
    f.Tab();
    EXPECT_EQ(f.A->Text(), u"1.234,500"_s);
    EXPECT_EQ(f.A->DisplayText(), u"R$ 1.234,500"_s);
    f.A->setFocus(Qt::BacktabFocusReason);
    // The separator goes, but the decimals padded on the previous exit stay.
    EXPECT_EQ(f.A->Text(), u"1234,500"_s);
    EXPECT_EQ(f.A->DisplayText(), u"1234,500"_s);
    f.Tab();

    // What is painted is the formatted value: the field looks like a plain one holding that text.
    f.Ok->setFocus(Qt::TabFocusReason);
    // With the focus on the button neither field has a caret or entry colour, so their pictures
    // can be compared.
    QCoreApplication::processEvents();
    // B has no format, so it paints this text as it stands.
    f.B->SetText(u"R$ 1.234,500"_s);
    // Pictures of different sizes would differ anyway, which would make the comparison
    // meaningless.
    ASSERT_EQ(f.A->size(), f.B->size());
    EXPECT_EQ(f.A->grab().toImage(), f.B->grab().toImage());
    f.B->SetText(u"1.234,500"_s);
    // The counter-check: with the plain value in B the pictures must differ, so the equality above
    // was not just two fields that look alike with any text.
    EXPECT_NE(f.A->grab().toImage(), f.B->grab().toImage());
}

TEST(EditVyr, RequiredMaskedCaption)
{
    QWidget form;
    auto *e = new TEditVyr(&form);
    // Set before the mask kind, which then writes its own caption; the required mark has to
    // survive that.
    e->SetRequerido(true);
    e->SetTipoMascara(tmCNPJ);
    EXPECT_EQ(e->EditLabel()->Caption(), u"*CNPJ"_s);
    // 18 * 8 + 6 = 150; the asterisk belongs to the label and does not widen the edit.
    EXPECT_EQ(e->width(), 150);  // 18 characters
}

}  // namespace
