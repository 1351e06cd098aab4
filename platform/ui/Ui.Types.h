#pragma once
// Small VCL control types that forms set on our Qt controls.
#include <QString>

namespace Ui {

enum TLabelPosition { lpAbove, lpBelow, lpLeft, lpRight };
enum TAlignment { taLeftJustify, taRightJustify, taCenter };
enum TBiDiMode { bdLeftToRight, bdRightToLeft, bdRightToLeftNoAlign, bdRightToLeftReadingOnly };
enum TEditCharCase { ecNormal, ecUpperCase, ecLowerCase };

// Left and right exchanged for a control that reads right to left.
inline TAlignment ScreenAlignment(TAlignment a, TBiDiMode b)
{
    if (b != bdRightToLeft) return a;
    return a == taLeftJustify ? taRightJustify : a == taRightJustify ? taLeftJustify : a;
}

inline QString ApplyCharCase(const QString &s, TEditCharCase c)
{
    return c == ecUpperCase ? s.toUpper() : c == ecLowerCase ? s.toLower() : s;
}

}  // namespace Ui
