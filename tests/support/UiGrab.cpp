#include "UiGrab.h"

#include <QImage>
#include <QToolButton>
#include <algorithm>
#include <cmath>
#include <map>

namespace TestUi {
namespace {

double Luminancia(const QColor &c)
{
    const auto canal = [](int v) {
        const double x = v / 255.0;
        return x <= 0.04045 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * canal(c.red()) + 0.7152 * canal(c.green()) + 0.0722 * canal(c.blue());
}

}  // namespace

double Contraste(const QColor &a, const QColor &b)
{
    const double la = Luminancia(a), lb = Luminancia(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

double ContrasteNaGrade(QWidget &w, const QRect &area)
{
    const QImage imagem = w.grab().toImage();
    const QRect r = area.intersected(imagem.rect());
    std::map<QRgb, int> cores;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) ++cores[imagem.pixel(x, y) & 0xFFFFFF];
    if (cores.empty()) return 1;
    const QColor fundo(std::max_element(cores.begin(), cores.end(), [](const auto &a, const auto &b) {
                           return a.second < b.second;
                       })->first);
    double maior = 1;
    for (const auto &[cor, vezes] : cores) maior = std::max(maior, Contraste(fundo, QColor(cor)));
    return maior;
}

double ContrasteMedioNaGrade(QWidget &w, const QRect &area)
{
    const QImage imagem = w.grab().toImage();
    const QRect r = area.intersected(imagem.rect());
    std::map<QRgb, int> cores;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) ++cores[imagem.pixel(x, y) & 0xFFFFFF];
    if (cores.empty()) return 1;
    const QColor fundo(std::max_element(cores.begin(), cores.end(), [](const auto &a, const auto &b) {
                           return a.second < b.second;
                       })->first);
    double soma[3] = {0, 0, 0};
    int n = 0;
    for (const auto &[cor, vezes] : cores)
        if (Contraste(fundo, QColor(cor)) >= 1.5) {
            const QColor c(cor);
            soma[0] += c.red() * vezes, soma[1] += c.green() * vezes, soma[2] += c.blue() * vezes;
            n += vezes;
        }
    if (!n) return 1;
    return Contraste(fundo, QColor(int(soma[0] / n), int(soma[1] / n), int(soma[2] / n)));
}

int TintaDaFigura(QAbstractButton &b)
{
    const QImage imagem = b.grab().toImage();
    const auto *ferramenta = qobject_cast<QToolButton *>(&b);
    const bool comLegenda = ferramenta && ferramenta->toolButtonStyle() == Qt::ToolButtonTextUnderIcon;
    const int acima = imagem.height() - (comLegenda ? b.fontMetrics().height() + 2 : 0);
    const QColor fundo = imagem.pixelColor(1, 1);
    int tinta = 0;
    for (int y = 0; y < acima; ++y)
        for (int x = 0; x < imagem.width(); ++x)
            if (Contraste(fundo, imagem.pixelColor(x, y)) >= 1.5) ++tinta;
    return tinta;
}

}  // namespace TestUi
