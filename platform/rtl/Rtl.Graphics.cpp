#include "Rtl.Graphics.h"

#include <array>

namespace {

// GetSysColor on a Windows 10 desktop, by index, as 0xRRGGBB.
constexpr std::array<uint32_t, 31> kSystem = {
    0xC8C8C8, 0x000000, 0x99B4D1, 0xBFCDDB, 0xF0F0F0, 0xFFFFFF, 0x646464, 0x000000,
    0x000000, 0x000000, 0xB4B4B4, 0xF4F7FC, 0xABABAB, 0x0078D7, 0xFFFFFF, 0xF0F0F0,
    0xA0A0A0, 0x6D6D6D, 0x000000, 0x000000, 0xFFFFFF, 0x696969, 0xE3E3E3, 0x000000,
    0xFFFFE1, 0x000000, 0x0066CC, 0xB9D1EA, 0xD7E4F2, 0x0078D7, 0xF0F0F0};

}  // namespace

namespace Rtl {

QColor ColorToQColor(TColor color)
{
    if (color == clNone) return QColor(Qt::transparent);
    const auto bits = static_cast<uint32_t>(color);
    if ((bits & 0xFF000000u) == 0xFF000000u) {
        const uint32_t index = bits & 0xFFu;
        if ((bits & 0x00FFFF00u) != 0 || index >= kSystem.size()) return {};
        return QColor::fromRgb(kSystem[index]);
    }
    if ((bits >> 24) > 2) return {};  // clDefault and other markers; 1 and 2 are palette forms of RGB
    return QColor(static_cast<int>(bits & 0xFF), static_cast<int>((bits >> 8) & 0xFF), static_cast<int>((bits >> 16) & 0xFF));
}

}  // namespace Rtl
