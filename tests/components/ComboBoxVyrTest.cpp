/*
 * Exercises TComboBoxVyr as a data-entry combo whose text is written by code, typed or picked,
 * then read back plain through Value() or quoted through TextBD(). A written value is first looked
 * up among the sorted items, which sets the index and fires Change or Select. MaxLength and Style
 * alter what those same calls return or store. Two labels hang on the combo: the caption handed in
 * with SetLabelTitulo, marked by SetRequerido, and the combo's own EditLabel, placed by SetBounds
 * and the label setters.
 */
#include "ComboBoxVyr.h"
#include "Ui.Fonts.h"
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

// MaxLength shortens what is read, not the item itself: with 1, "B - Beta" reads as "B", and once
// the limit is 0 (no limit) the whole text is back. Code lists can thus show a description and
// store just the code.
TEST(ComboBoxVyr, ValueIsCutToMaxLengthAndTextBDQuoted)
{
    TComboBoxVyr c;
    c.addItems({QStringLiteral("A - Alfa"), QStringLiteral("B - Beta")});
    c.SetMaxLength(1);
    c.setCurrentIndex(1);
    EXPECT_EQ(c.Value(), QStringLiteral("B"));
    EXPECT_EQ(c.TextBD(), QStringLiteral("'B'"));
    c.SetMaxLength(0);
    EXPECT_EQ(c.Value(), QStringLiteral("B - Beta"));
    EXPECT_EQ(c.TextBD(), QStringLiteral("'B - Beta'"));
}

// TextBD doubles an inner quote so the result stays one quoted literal. With a limit the text is
// cut before it is trimmed: " D'Ávila " becomes " D'Á" (4 characters, the leading space counted)
// and then 'D''Á'. Trimming first would have given 'D''Áv'.
TEST(ComboBoxVyr, TextBDQuotesAndTrimsOnlyWithMaxLength)
{
    TComboBoxVyr c;
    c.SetValue(QStringLiteral(" D'Ávila "));
    EXPECT_EQ(c.TextBD(), QStringLiteral("' D''Ávila '"));
    c.SetMaxLength(4);
    EXPECT_EQ(c.Value(), QStringLiteral(" D'Á"));
    EXPECT_EQ(c.TextBD(), QStringLiteral("'D''Á'"));
}

// A whole-text match ignores case, while the prefix match that follows respects it, so "beta"
// finds 1 but "be" finds nothing. A prefix takes the first sorted item, hence "Be" gives Beta and
// "Betan" has to go on to Betania.
TEST(ComboBoxVyr, WritingValueLooksUpExactIgnoringCaseThenPrefix)
{
    TComboBoxVyr c;
    c.addItems({QStringLiteral("Alfa"), QStringLiteral("Beta"), QStringLiteral("Betania")});
    EXPECT_EQ(c.currentIndex(), -1);  // adding items selects nothing
    const struct {
        const char *Escrito;
        int Indice;
    } casos[] = {
        {"beta", 1}, {"BETANIA", 2}, {"Be", 1}, {"be", -1}, {"", -1}, {"Alfa", 0}, {"Gama", -1}, {"Betan", 2},
    };
    for (const auto &caso : casos) {
        // Starts from a selected item, so that an expected -1 proves the failed lookup cleared the
        // selection.
        c.setCurrentIndex(0);
        c.SetValue(QString::fromLatin1(caso.Escrito));
        EXPECT_EQ(c.currentIndex(), caso.Indice) << caso.Escrito;
    }
}

// A list-only combo has no free text to hold an unknown value, so it is added as an item. The
// second write finds that item and must not add a duplicate.
TEST(ComboBoxVyr, EmptyListComboAddsTheValueOnce)
{
    TComboBoxVyr c;
    c.SetStyle(TComboBoxVyr::csDropDownList);
    c.SetValue(QStringLiteral("X"));
    EXPECT_EQ(c.count(), 1);
    EXPECT_EQ(c.currentText(), QStringLiteral("X"));
    c.SetValue(QStringLiteral("X"));
    EXPECT_EQ(c.count(), 1);
    EXPECT_EQ(c.currentIndex(), 0);

    TComboBoxVyr editavel;  // any other style takes the value as its text
    editavel.SetValue(QStringLiteral("livre"));
    EXPECT_EQ(editavel.count(), 0);
    EXPECT_EQ(editavel.Value(), QStringLiteral("livre"));
    editavel.addItem(QStringLiteral("item"));  // adding items keeps the text
    EXPECT_EQ(editavel.Value(), QStringLiteral("livre"));
}

TEST(ComboBoxVyr, ItemsAreSortedIgnoringCase)
{
    TComboBoxVyr c;
    c.addItems({QStringLiteral("Gama"), QStringLiteral("alfa"), QStringLiteral("Beta")});
    c.addItem(QStringLiteral("Delta"));
    QStringList itens;
    for (int i = 0; i < c.count(); ++i)
        itens << c.itemText(i);
    EXPECT_EQ(itens, (QStringList{QStringLiteral("alfa"), QStringLiteral("Beta"), QStringLiteral("Delta"), QStringLiteral("Gama")}));
    c.SetValue(QStringLiteral("Gama"));
    // Epsilon sorts in before Gama and pushes it from index 3 to 4, so keeping the old index would
    // silently change the selected value.
    c.addItem(QStringLiteral("Epsilon"));  // the selection follows its item
    EXPECT_EQ(c.currentText(), QStringLiteral("Gama"));
}

TEST(ComboBoxVyr, ConstructionDefaults)
{
    TComboBoxVyr c;
    EXPECT_EQ(c.LabelPosition(), TComboBoxVyr::lpLeft);
    EXPECT_EQ(c.LabelSpacing(), 6);
    EXPECT_FALSE(c.ExibirNoGrid());
    EXPECT_TRUE(c.GravarNoBD());
    EXPECT_TRUE(c.Redimensionar());
    EXPECT_FALSE(c.Requerido());
    EXPECT_TRUE(c.FieldName().isEmpty());
    EXPECT_EQ(c.LabelTitulo(), nullptr);
    EXPECT_TRUE(c.isEditable());
    // Through the font mapping, sized in pixels like the edits.
    EXPECT_EQ(c.font(), Ui::WindowsFont(QStringLiteral("Courier New"), 10));
    EXPECT_EQ(c.EditLabel()->font(), Ui::WindowsFont(QStringLiteral("Tahoma"), 10));
    EXPECT_FALSE(c.EditLabel()->isVisible());
    // Width of twenty "0" plus six border widths.
    EXPECT_EQ(c.width(), QFontMetrics(c.font()).horizontalAdvance(QString(20, QLatin1Char('0'))) + 6);
    // The limit feeds the width: at 2 the combo is five zeros wide plus the border, against twenty
    // zeros when no limit is set.
    c.SetMaxLength(2);
    c.SetRedimensionar(true);
    EXPECT_EQ(c.width(), QFontMetrics(c.font()).horizontalAdvance(QString(5, QLatin1Char('0'))) + 6);
}

TEST(ComboBoxVyr, CreatedWhileLoadingIsListOnlyInCapitals)
{
    // The second constructor argument stands for loading. It yields a combo that cannot be edited
    // and turns added items into capitals, so a value written as "beta" matches through the
    // case-blind lookup and reads back as "BETA".
    TComboBoxVyr c(nullptr, true);
    EXPECT_EQ(c.Style(), TComboBoxVyr::csOwnerDrawFixed);
    EXPECT_FALSE(c.isEditable());
    c.addItems({QStringLiteral("beta"), QStringLiteral("Alfa")});
    EXPECT_EQ(c.itemText(0), QStringLiteral("ALFA"));
    EXPECT_EQ(c.itemText(1), QStringLiteral("BETA"));
    c.SetValue(QStringLiteral("beta"));
    EXPECT_EQ(c.Value(), QStringLiteral("BETA"));
}

// Marking puts an asterisk before the caption and moves the label 8 pixels left, from 100 to 92.
// Repeating the same state must do nothing, or asterisks and shifts would pile up and clearing the
// flag would not bring the label back to 100.
TEST(ComboBoxVyr, RequiredMarksTheCaptionLabelOnce)
{
    QWidget form;
    QLabel titulo(QStringLiteral("Regime"), &form);
    titulo.move(100, 20);
    TComboBoxVyr c(&form);
    c.SetLabelTitulo(&titulo);
    c.SetRequerido(true);
    EXPECT_EQ(titulo.text(), QStringLiteral("*Regime"));
    EXPECT_EQ(titulo.x(), 92);
    c.SetRequerido(true);
    EXPECT_EQ(titulo.text(), QStringLiteral("*Regime"));
    EXPECT_EQ(titulo.x(), 92);
    c.SetRequerido(false);
    EXPECT_EQ(titulo.text(), QStringLiteral("Regime"));
    EXPECT_EQ(titulo.x(), 100);
    c.SetRequerido(false);
    EXPECT_EQ(titulo.x(), 100);
}

namespace {
// The rightmost column of a picture holding a dark pixel (-1: none): where the drawn text ends.
int UltimaColunaEscrita(const QImage &img)
{
    // Going from the right, the first dark pixel found is already the answer. The limit of 128
    // leaves out pale smoothing pixels at the edge of the letters.
    for (int x = img.width() - 1; x >= 0; --x)
        for (int y = 0; y < img.height(); ++y)
            if (qGray(img.pixel(x, y)) < 128) return x;
    return -1;
}
}  // namespace

// A caption sized to its text keeps its whole text once the asterisk is in front of it.
TEST(ComboBoxVyr, RequiredCaptionGrowsByItsAsterisk)
{
    QWidget form;
    form.resize(400, 100);
    const QString texto = QStringLiteral("Regime tributário");
    QLabel titulo(texto, &form);
    // The label is exactly as wide as its text, so one more character would be cut off unless the
    // label grows.
    titulo.setGeometry(100, 20, titulo.fontMetrics().horizontalAdvance(texto), titulo.sizeHint().height());
    TComboBoxVyr c(&form);
    c.SetLabelTitulo(&titulo);
    // The same text drawn where nothing cuts it.
    QLabel livre(QLatin1Char('*') + texto, &form);
    livre.setGeometry(0, 60, 300, titulo.height());
    form.show();
    // Both grabs use the label's own coordinates, so end columns compare directly although the
    // labels sit at different places. The check for a positive column matters because two blank
    // pictures would both give -1 and pass as equal.
    const int fimLivre = UltimaColunaEscrita(livre.grab().toImage());
    ASSERT_GT(fimLivre, 0);

    // Ends on true so that the last picture includes the asterisk. In between, the right edge must
    // stay put while the left edge takes up the change in width.
    for (bool requerido : {true, false, true}) {
        SCOPED_TRACE(requerido);
        c.SetRequerido(requerido);
        EXPECT_GE(titulo.width(), titulo.fontMetrics().horizontalAdvance(titulo.text()));
        EXPECT_EQ(titulo.x() + titulo.width(), 100 + titulo.fontMetrics().horizontalAdvance(texto));
    }
    EXPECT_EQ(UltimaColunaEscrita(titulo.grab().toImage()), fimLivre);
}

TEST(ComboBoxVyr, RequiredWithoutCaptionLabelOrAfterItIsGone)
{
    TComboBoxVyr c;
    c.SetRequerido(true);  // no label: stored only
    EXPECT_TRUE(c.Requerido());
    auto *titulo = new QLabel(QStringLiteral("Regime"));
    c.SetLabelTitulo(titulo);
    // The combo does not own the caption and has to notice its deletion. Its pointer turns null,
    // and the later SetRequerido(false) must not reach for the old label.
    delete titulo;
    EXPECT_EQ(c.LabelTitulo(), nullptr);
    c.SetRequerido(false);
}

TEST(ComboBoxVyr, BoundLabelPlacement)
{
    QWidget form;
    TComboBoxVyr c(&form);
    QLabel *l = c.EditLabel();
    // The label's size enters the placement sums, so it is fixed before SetBounds. On the left
    // that gives x = 100 - 40 - 6 = 54 and y = 50 + 4 = 54.
    l->resize(40, 16);
    c.SetBounds(100, 50, 120, 24);
    EXPECT_EQ(l->pos(), QPoint(100 - 40 - 6, 50 + (24 - 16) / 2));
    c.SetLabelPosition(TComboBoxVyr::lpRight);
    EXPECT_EQ(l->pos(), QPoint(100 + 120 + 6, 54));
    c.SetLabelPosition(TComboBoxVyr::lpAbove);
    EXPECT_EQ(l->pos(), QPoint(100, 50 - 16 - 6));
    c.SetLabelSpacing(2);
    EXPECT_EQ(l->pos(), QPoint(100, 50 - 16 - 2));
    c.SetLabelPosition(TComboBoxVyr::lpBelow);
    EXPECT_EQ(l->pos(), QPoint(100, 50 + 24 + 2));
    // Qt holds back the move event of a hidden widget until it is shown, so a plain move() can
    // carry the label just on a visible form. The setters above place it without that.
    form.show();
    c.move(10, 10);  // moving the combo carries the label
    EXPECT_EQ(l->pos(), QPoint(10, 10 + 24 + 2));
}

// Without focus a write fires Change alone. With focus it acts like a user's choice and adds
// Select, or a second Change when nothing is connected to Select.
TEST(ComboBoxVyr, WritingValueFiresChangeAndWithFocusSelect)
{
    QWidget form;
    TComboBoxVyr c(&form);
    c.addItems({QStringLiteral("Alfa"), QStringLiteral("Beta")});
    std::vector<QString> eventos;
    QObject::connect(&c, &TComboBoxVyr::Change, [&] { eventos.push_back(QStringLiteral("change")); });
    c.SetValue(QStringLiteral("Beta"));
    EXPECT_EQ(eventos, std::vector<QString>{QStringLiteral("change")});

    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    c.setFocus();
    ASSERT_TRUE(c.hasFocus());
    eventos.clear();
    c.SetValue(QStringLiteral("Alfa"));  // no select handler: change twice
    EXPECT_EQ(eventos, (std::vector<QString>{QStringLiteral("change"), QStringLiteral("change")}));

    QObject::connect(&c, &TComboBoxVyr::Select, [&] { eventos.push_back(QStringLiteral("select")); });
    eventos.clear();
    c.SetValue(QStringLiteral("Beta"));
    EXPECT_EQ(eventos, (std::vector<QString>{QStringLiteral("change"), QStringLiteral("select")}));
}

TEST(ComboBoxVyr, UserTypingFiresChangeAndStopsAtMaxLength)
{
    TComboBoxVyr c;
    c.SetMaxLength(2);
    QSignalSpy change(&c, &TComboBoxVyr::Change);
    // The third key is refused by the limit, so it changes no text and fires no Change.
    QTest::keyClicks(c.lineEdit(), QStringLiteral("abc"));
    EXPECT_EQ(change.count(), 2);
    EXPECT_EQ(c.currentText(), QStringLiteral("ab"));
}

TEST(ComboBoxVyr, UserChoiceFiresSelectOrElseChange)
{
    TComboBoxVyr c;
    c.addItems({QStringLiteral("Alfa"), QStringLiteral("Beta")});
    QSignalSpy change(&c, &TComboBoxVyr::Change);
    emit c.activated(1);  // what the list does when the user picks an item
    EXPECT_EQ(change.count(), 1);
    // Creating this spy connects to Select, and that alone redirects the next choice from Change
    // to Select.
    QSignalSpy select(&c, &TComboBoxVyr::Select);
    emit c.activated(0);
    EXPECT_EQ(select.count(), 1);
    EXPECT_EQ(change.count(), 1);
}

// The label can be destroyed from outside, after which placement calls have to run without one.
TEST(ComboBoxVyr, BoundLabelDestroyedElsewhereIsLeftAlone)
{
    TComboBoxVyr c;
    delete c.EditLabel();
    EXPECT_EQ(c.EditLabel(), nullptr);
    c.SetBounds(10, 10, 100, 24);
    c.SetLabelSpacing(3);
    c.SetupInternalLabel();  // a new one when none exists
    ASSERT_NE(c.EditLabel(), nullptr);
}
