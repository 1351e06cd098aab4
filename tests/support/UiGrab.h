#pragma once
// What a grab of a widget shows: whether a picture is drawn, and how its text stands against its
// background.
#include <QColor>
#include <QRect>

class QAbstractButton;
class QTableView;
class QWidget;

namespace TestUi {

// The contrast ratio of two colours by their relative luminance, from 1 to 21; text needs 4.5.
double Contraste(const QColor &a, const QColor &b);
// The contrast of what is drawn in `area` of the widget's grab: between its background (its most
// common colour) and the colour of its text (the drawn colour farthest from that background).
double ContrasteNaGrade(QWidget &w, const QRect &area);
// The same with the text's colour as its strokes blend on the screen: the mean of the drawn pixels.
double ContrasteMedioNaGrade(QWidget &w, const QRect &area);
// The pixels of a picture button's grab, above its caption, that stand apart from the button's
// background: 0 for an empty picture box.
int TintaDaFigura(QAbstractButton &b);
// Every shown column of the grid is as wide as its title and each of its values need, measured bold
// (a sorted column's title and some rows are drawn bold), and the columns lie inside the grid;
// `aEnchem`: they fill it exactly.
void ColunasInteiras(QTableView &g, bool aEnchem);

}  // namespace TestUi
