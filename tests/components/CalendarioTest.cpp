// The calendar dialog, alone and opened by a double click on a date field.
#include "EditVyr.h"
#include "Ui.Messages.h"
#include "uCalendario.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QFontInfo>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TEST(Calendario, LayoutAndMonthCaption)
{
    TFormCalendario dlg;
    EXPECT_EQ(dlg.windowTitle(), u"Calendário"_s);
    EXPECT_EQ(dlg.size(), QSize(271, 202));
    EXPECT_EQ(dlg.Button2->text(), u"Anterior"_s);
    EXPECT_EQ(dlg.Button1->text(), u"Próximo"_s);
    EXPECT_EQ(dlg.Button1->width(), 75);
    EXPECT_EQ(dlg.Calendario->firstDayOfWeek(), Qt::Sunday);
    EXPECT_EQ(dlg.Date(), QDate::currentDate());  // opens on today

    dlg.Calendario->setSelectedDate(QDate(2024, 3, 15));
    dlg.show();
    EXPECT_EQ(dlg.LabelMes->text(), u"Março / 2024"_s);
    // White bold caption on blue.
    const QImage mes = dlg.LabelMes->grab().toImage();
    EXPECT_EQ(mes.pixelColor(2, 2), QColor(0, 0, 255));
    EXPECT_TRUE(dlg.LabelMes->font().bold());
    EXPECT_EQ(QFontInfo(dlg.LabelMes->font()).family(), u"Liberation Serif"_s);
    QTest::mouseClick(dlg.Button2, Qt::LeftButton);
    EXPECT_EQ(dlg.LabelMes->text(), u"Fevereiro / 2024"_s);
    EXPECT_EQ(dlg.Date(), QDate(2024, 2, 15));
    // Starting from the 31st takes the steps over a year's end and into a shorter month: 31
    // January goes back to 31 December 2023, forward to 31 January, then to 29 February, 2024
    // being a leap year.
    dlg.Calendario->setSelectedDate(QDate(2024, 1, 31));
    QTest::mouseClick(dlg.Button2, Qt::LeftButton);
    EXPECT_EQ(dlg.LabelMes->text(), u"Dezembro / 2023"_s);
    QTest::mouseClick(dlg.Button1, Qt::LeftButton);
    QTest::mouseClick(dlg.Button1, Qt::LeftButton);
    EXPECT_EQ(dlg.LabelMes->text(), u"Fevereiro / 2024"_s);
    EXPECT_EQ(dlg.Date(), QDate(2024, 2, 29));  // the day kept within the month

    const char16_t *meses[] = {u"Janeiro", u"Fevereiro", u"Março", u"Abril", u"Maio", u"Junho",
                               u"Julho", u"Agosto", u"Setembro", u"Outubro", u"Novembro", u"Dezembro"};
    for (int m = 1; m <= 12; ++m) EXPECT_EQ(TFormCalendario::NomeDoMes(m), QString::fromUtf16(meses[m - 1]));
}

// Filled in by the lambdas of AoAbrir and TeclarAoAbrir through a reference, so it must stay alive
// until their zero timer has run. Visto left false means that the lambda found no dialog to act
// on.
struct TCalendarioAberto {
    bool Visto = false;
    bool FechadoPelasTeclas = false;  // closed by the keys, not by the deadline
};

// Once the dialog is open: picks the day and closes it the given way. A dialog left open is
// closed after a while so that a failing test cannot hang.
void AoAbrir(TCalendarioAberto &estado, QDate dia, bool duploClique)
{
    // Has to be queued before the double click: that call runs the dialog's own event loop and
    // returns only after it closes, so the test can reach the open dialog only from a timer that
    // fires inside that loop.
    QTimer::singleShot(0, qApp, [&estado, dia, duploClique] {
        TFormCalendario *dlg = FormCalendario;
        if (!dlg) return;
        estado.Visto = true;
        dlg->Calendario->setSelectedDate(dia);
        auto *view = dlg->Calendario->findChild<QTableView *>();
        // Inside a lambda a failed ASSERT leaves the lambda only; the dialog then stays open until
        // the deadline below closes it.
        ASSERT_NE(view, nullptr);
        if (duploClique) {
            const QRect r = view->visualRect(view->currentIndex());
            QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, r.center());
        } else {
            QTest::keyClick(view, Qt::Key_Return);
        }
    });
    // Captures nothing, so it may fire after the test has ended and its locals are gone; when no
    // dialog is open FormCalendario is null and nothing happens.
    QTimer::singleShot(5000, qApp, [] {
        if (FormCalendario) FormCalendario->close();
    });
}

// An active window holding one focused field. W is the parent of E and deletes it, and Scope is
// built from Msgs, so Msgs must stay declared before it.
struct TDateForm {
    QWidget W;
    TEditVyr *E;
    std::shared_ptr<Ui::TScriptedMessageService> Msgs = std::make_shared<Ui::TScriptedMessageService>();
    Ui::TScopedMessageService Scope{Msgs};
    TDateForm(TTipoCampo tipo, TTipoMascara mascara)
    {
        W.resize(400, 100);
        E = new TEditVyr(&W);
        E->SetBounds(150, 20, 150, 21);
        E->SetTipoCampo(tipo);
        E->SetTipoMascara(mascara);
        W.show();
        W.activateWindow();
        // Keyboard focus takes effect only in the active window; without this wait the tests that
        // use hasFocus could look too early.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&W));
        E->setFocus(Qt::OtherFocusReason);
    }
};

TEST(Calendario, DoubleClickOnADayFillsTheField)
{
    TDateForm f(tcDate, tmData);
    TCalendarioAberto aberto;
    AoAbrir(aberto, QDate(2024, 3, 5), true);
    QTest::mouseDClick(f.E, Qt::LeftButton);
    EXPECT_TRUE(aberto.Visto);
    EXPECT_EQ(FormCalendario, nullptr);  // released
    EXPECT_EQ(f.E->Text(), u"05/03/2024"_s);
    EXPECT_TRUE(QTest::qWaitForWindowActive(&f.W));
    EXPECT_TRUE(f.E->hasFocus());
    EXPECT_EQ(f.Msgs->Count(), 0);  // opening the dialog was no exit from the field
}

TEST(Calendario, EnterClosesAndADateTimeFieldGetsMidnight)
{
    TDateForm f(tcDateTime, tmDataHora);
    TCalendarioAberto aberto;
    AoAbrir(aberto, QDate(2023, 12, 31), false);
    QTest::mouseDClick(f.E, Qt::LeftButton);
    EXPECT_TRUE(aberto.Visto);
    EXPECT_EQ(f.E->Text(), u"31/12/2023 00:00:00"_s);
}

// Once the dialog is open and active: the keys go to whatever has the focus, as a user's would.
void TeclarAoAbrir(TCalendarioAberto &estado, QDate dia, std::vector<Qt::Key> teclas)
{
    QTimer::singleShot(0, qApp, [&estado, dia, teclas] {
        // The keys below go to the application's focus widget, so the dialog must be the active
        // window first. If 3 seconds pass without that, the return leaves Visto false and the test
        // fails on it.
        if (!QTest::qWaitFor([] { return FormCalendario && QApplication::activeWindow() == FormCalendario; }, 3000))
            return;
        TFormCalendario *dlg = FormCalendario;
        estado.Visto = true;
        dlg->Calendario->setSelectedDate(dia);
        QPointer<TFormCalendario> aberto(dlg);
        for (Qt::Key k : teclas) {
            QWidget *foco = QApplication::focusWidget();
            if (!foco || !aberto) return;
            QTest::keyClick(foco, k);
        }
        // A closed dialog still exists here, because this lambda runs inside its event loop and
        // the double click that opened it has not returned yet. Hidden with the object alive
        // therefore means that the keys closed it.
        estado.FechadoPelasTeclas = aberto && !aberto->isVisible();
    });
    QTimer::singleShot(5000, qApp, [] {
        if (FormCalendario) FormCalendario->close();
    });
}

TEST(Calendario, TheDayGridHasTheKeysArrowsMoveAndEnterChooses)
{
    TDateForm f(tcDate, tmData);
    TCalendarioAberto aberto;
    // Right goes from 5 to 6 March and Down one week further to the 13th, which Return then
    // chooses.
    TeclarAoAbrir(aberto, QDate(2024, 3, 5), {Qt::Key_Right, Qt::Key_Down, Qt::Key_Return});
    QTest::mouseDClick(f.E, Qt::LeftButton);
    EXPECT_TRUE(aberto.Visto);
    EXPECT_TRUE(aberto.FechadoPelasTeclas);
    EXPECT_EQ(FormCalendario, nullptr);
    EXPECT_EQ(f.E->Text(), u"13/03/2024"_s);
}

TEST(Calendario, EscapeLeavesTheFieldAsItWas)
{
    for (const QString &antes : {u"01/02/2020"_s, QString()}) {
        TDateForm f(tcDate, tmData);
        f.E->SetText(antes);
        // Taken after SetText, so the later comparison is with the text as the field itself holds
        // it, also in the empty case.
        const QString editado = f.E->EditText();
        TCalendarioAberto aberto;
        TeclarAoAbrir(aberto, QDate(2024, 3, 5), {Qt::Key_Right, Qt::Key_Escape});
        QTest::mouseDClick(f.E, Qt::LeftButton);
        EXPECT_TRUE(aberto.Visto);
        EXPECT_TRUE(aberto.FechadoPelasTeclas);
        EXPECT_EQ(FormCalendario, nullptr);
        EXPECT_EQ(f.E->EditText(), editado);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&f.W));
        EXPECT_TRUE(f.E->hasFocus());
    }
}

TEST(Calendario, OtherMasksKeepTheTextAndReadOnlyFieldsOpenNothing)
{
    {
        // A date field without a mask: the dialog opens and a day is chosen, yet the old text
        // stays.
        TDateForm f(tcDate, tmNenhuma);
        f.E->SetText(u"01/01/2020"_s);
        TCalendarioAberto aberto;
        AoAbrir(aberto, QDate(2024, 3, 5), false);
        QTest::mouseDClick(f.E, Qt::LeftButton);
        EXPECT_TRUE(aberto.Visto);
        EXPECT_EQ(f.E->Text(), u"01/01/2020"_s);
    }
    {
        TDateForm f(tcDate, tmData);
        f.E->SetReadOnly(true);
        TCalendarioAberto aberto;
        AoAbrir(aberto, QDate(2024, 3, 5), false);
        QTest::mouseDClick(f.E, Qt::LeftButton);
        // Lets the zero timer run before the check; otherwise Visto could be false merely because
        // the lambda had not looked for a dialog yet.
        QCoreApplication::processEvents();
        EXPECT_FALSE(aberto.Visto);
        EXPECT_EQ(f.E->Text(), u"  /  /    "_s);
    }
    {
        TDateForm f(tcTexto, tmNenhuma);
        TCalendarioAberto aberto;
        AoAbrir(aberto, QDate(2024, 3, 5), false);
        QTest::mouseDClick(f.E, Qt::LeftButton);
        QCoreApplication::processEvents();
        EXPECT_FALSE(aberto.Visto);
    }
}

}  // namespace
