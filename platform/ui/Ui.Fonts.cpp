/*
 * Builds Qt fonts from Windows family names and sizes. WindowsFont converts points to pixels and
 * passes them to WindowsFontPx, which maps the family; a size set in pixels does not depend on the
 * screen's dpi.
 */
#include "Ui.Fonts.h"

#include <cmath>

namespace Ui {

QString FontFamilyFor(const QString &windowsFamily)
{
    static const struct {
        const char *Windows;
        const char *Here;
    } kMap[] = {
        {"Arial", "Liberation Sans"},
        {"Tahoma", "Liberation Sans"},
        {"Segoe UI", "Liberation Sans"},
        {"MS Sans Serif", "Liberation Sans"},
        {"Microsoft Sans Serif", "Liberation Sans"},
        {"Times New Roman", "Liberation Serif"},
        {"Courier New", "Liberation Mono"},
        {"Courier", "Liberation Mono"},
        {"Verdana", "DejaVu Sans"},
    };
    // Case and outer spaces are ignored in the lookup, but an unknown name is returned exactly as
    // given.
    const QString name = windowsFamily.trimmed();
    for (const auto &m : kMap)
        if (name.compare(QLatin1String(m.Windows), Qt::CaseInsensitive) == 0) return QString::fromLatin1(m.Here);
    return windowsFamily;
}

int PointsToPixels(int points)
{
    // 8 pt is 10.67 and becomes 11 px; 10 pt is 13.33 and becomes 13 px.
    return static_cast<int>(std::lround(points * 96.0 / 72.0));
}

QFont WindowsFontPx(const QString &windowsFamily, int pixels)
{
    QFont f(FontFamilyFor(windowsFamily));
    f.setPixelSize(pixels);
    f.setStyleHint(QFont::AnyStyle, QFont::PreferMatch);
    // Whole-pixel advances, as GDI lays text out: ten "0" of Courier New at 13 px take 80 px, not 78.
    f.setHintingPreference(QFont::PreferFullHinting);
    return f;
}

QFont WindowsFont(const QString &windowsFamily, int points)
{
    return WindowsFontPx(windowsFamily, PointsToPixels(points));
}

int BorderWidth() { return 1; }

}  // namespace Ui
