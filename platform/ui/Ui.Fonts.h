#pragma once
// Forms name Windows fonts and sizes made for a 96-dpi screen. Here each family becomes its
// metric-compatible Liberation twin (or the nearest stand-in) and each size a pixel size, so that
// texts take the widths they took on Windows whatever the screen's resolution.
#include <QFont>
#include <QString>

namespace Ui {

// The installed family that stands in for a Windows family; unknown names pass unchanged.
//   Arial, Tahoma, Segoe UI, MS Sans Serif, Microsoft Sans Serif -> Liberation Sans
//   Times New Roman -> Liberation Serif;  Courier New, Courier -> Liberation Mono
//   Verdana -> DejaVu Sans
QString FontFamilyFor(const QString &windowsFamily);
// A font of that family at `points` as the VCL sizes it on a 96-dpi screen (10 pt = 13 px).
QFont WindowsFont(const QString &windowsFamily, int points);
// A font of that family with its height given in pixels.
QFont WindowsFontPx(const QString &windowsFamily, int pixels);
// The pixel height of a point size on a 96-dpi screen, rounded as the VCL does.
int PointsToPixels(int points);
// The width of a window border (SM_CXBORDER).
int BorderWidth();

}  // namespace Ui
