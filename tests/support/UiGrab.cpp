/*
 * Turns grabs of widgets into numbers a test can compare, and checks a grid's column widths
 * against its text. The contrast functions share one path: CoresNaGrade counts the colours of an
 * area and picks the background, and Contraste then rates other colours against it.
 * ColunasInteiras grabs nothing; it measures with font metrics and reports through gtest itself.
 */
#include "UiGrab.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QImage>
#include <QTableView>
#include <QToolButton>
#include <algorithm>
#include <cmath>
#include <map>

#include <gtest/gtest.h>

namespace TestUi {
namespace {

// Relative luminance of an sRGB colour: each channel is made linear before weighting, giving 0 for
// black and 1 for white.
double Luminancia(const QColor &c)
{
    const auto canal = [](int v) {
        const double x = v / 255.0;
        return x <= 0.04045 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * canal(c.red()) + 0.7152 * canal(c.green()) + 0.0722 * canal(c.blue());
}

}  // namespace

// The order of the colours does not matter. Black on white gives 1.05 / 0.05 = 21, equal colours
// 1.
double Contraste(const QColor &a, const QColor &b)
{
    const double la = Luminancia(a), lb = Luminancia(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

namespace {

// The colours drawn in `area` of the widget's grab, with how often, and the most common of them.
struct TCoresNaGrade {
    std::map<QRgb, int> Cores;
    // Stays an invalid colour when the area misses the image; Cores is then empty too, and both
    // callers return 1.
    QColor Fundo;
};

TCoresNaGrade CoresNaGrade(QWidget &w, const QRect &area)
{
    // `area` is applied to the image's pixels, which match the widget's coordinates at a device
    // pixel ratio of 1.
    const QImage imagem = w.grab().toImage();
    const QRect r = area.intersected(imagem.rect());
    TCoresNaGrade g;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) ++g.Cores[imagem.pixel(x, y) & 0xFFFFFF];
    // On a tie the lowest RGB value wins, as the map is ordered by it.
    if (!g.Cores.empty())
        g.Fundo = QColor(std::max_element(g.Cores.begin(), g.Cores.end(), [](const auto &a, const auto &b) {
                             return a.second < b.second;
                         })->first);
    return g;
}

}  // namespace

double ContrasteNaGrade(QWidget &w, const QRect &area)
{
    const TCoresNaGrade g = CoresNaGrade(w, area);
    double maior = 1;
    for (const auto &[cor, vezes] : g.Cores) maior = std::max(maior, Contraste(g.Fundo, QColor(cor)));
    return maior;
}

double ContrasteMedioNaGrade(QWidget &w, const QRect &area)
{
    const TCoresNaGrade g = CoresNaGrade(w, area);
    double soma[3] = {0, 0, 0};
    int n = 0;
    // Colours under 1.5 count as background. The others weigh by their pixels: 30 black and 10 of
    // grey 100 on white average to grey 25.
    for (const auto &[cor, vezes] : g.Cores)
        if (Contraste(g.Fundo, QColor(cor)) >= 1.5) {
            const QColor c(cor);
            soma[0] += c.red() * vezes, soma[1] += c.green() * vezes, soma[2] += c.blue() * vezes;
            n += vezes;
        }
    if (!n) return 1;
    return Contraste(g.Fundo, QColor(int(soma[0] / n), int(soma[1] / n), int(soma[2] / n)));
}

int TintaDaFigura(QAbstractButton &b)
{
    const QImage imagem = b.grab().toImage();
    const auto *ferramenta = qobject_cast<QToolButton *>(&b);
    const bool comLegenda = ferramenta && ferramenta->toolButtonStyle() == Qt::ToolButtonTextUnderIcon;
    // With a caption, its line and 2 px are left out: a height of 60 and a font of 15 leave rows 0
    // to 42.
    const int acima = imagem.height() - (comLegenda ? b.fontMetrics().height() + 2 : 0);
    const QColor fundo = imagem.pixelColor(1, 1);
    int tinta = 0;
    for (int y = 0; y < acima; ++y)
        for (int x = 0; x < imagem.width(); ++x)
            if (Contraste(fundo, imagem.pixelColor(x, y)) >= 1.5) ++tinta;
    return tinta;
}

void ColunasInteiras(QTableView &g, bool aEnchem)
{
    QFont negrito = g.font(), negritoTitulo = g.horizontalHeader()->font();
    negrito.setBold(true);
    negritoTitulo.setBold(true);
    const QFontMetrics valor(negrito), titulo(negritoTitulo);
    const QAbstractItemModel &m = *g.model();
    // Without rows no value would be measured. The ASSERT leaves only this function; the calling
    // test goes on.
    ASSERT_GT(m.rowCount(), 0);
    int direita = 0;
    for (int c = 0; c < m.columnCount(); ++c) {
        if (g.isColumnHidden(c)) continue;
        const QString t = m.headerData(c, Qt::Horizontal).toString();
        SCOPED_TRACE(t.toStdString());
        // Text needs 8 px beyond its own width: a title of 92 px asks for a column of 100.
        EXPECT_LE(titulo.horizontalAdvance(t) + 8, g.columnWidth(c));
        for (int r = 0; r < m.rowCount(); ++r) {
            const QString v = m.index(r, c).data().toString();
            EXPECT_LE(valor.horizontalAdvance(v) + 8, g.columnWidth(c)) << v.toStdString();
        }
        // The maximum is kept because the last column of the model need not be the rightmost one
        // shown.
        direita = std::max(direita, g.columnViewportPosition(c) + g.columnWidth(c));
    }
    if (aEnchem)
        EXPECT_EQ(direita, g.viewport()->width()) << "the columns fill the grid";
    else
        EXPECT_LE(direita, g.viewport()->width());
}

}  // namespace TestUi
