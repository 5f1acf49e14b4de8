/*
 * Holds the light and dark colour tables and turns a VtColor role into a colour of one of them.
 * Each table is built on the first call to its function and shared by reference from then on, so
 * callers can keep the reference but cannot change it.
 */
#include "design/palette.h"

#include <algorithm>

namespace vt {

namespace {

// Values read as 0xAARRGGBB. fromRgba keeps the alpha byte, which QColor's plain QRgb constructor
// would drop; the shadow colours depend on it.
QColor argb(quint32 v) { return QColor::fromRgba(v); }

}  // namespace

QColor vtWithAlpha(const QColor& c, double alpha) {
    QColor out = c;
    // Out-of-range alpha is clamped first: 1.4 becomes opaque and -0.2 fully transparent.
    out.setAlphaF(static_cast<float>(std::clamp(alpha, 0.0, 1.0)));
    return out;
}

// The switch has no default, so a compiler can warn when a new role lacks a case. The return after
// it covers values outside the enumerators.
QColor VtPalette::color(VtColor role) const {
    switch (role) {
    case VtColor::bg: return bg;
    case VtColor::surface: return surface;
    case VtColor::surfaceHigh: return surfaceHigh;
    case VtColor::border: return border;
    case VtColor::text: return text;
    case VtColor::textMuted: return textMuted;
    case VtColor::textSubtle: return textSubtle;
    case VtColor::accent: return accent;
    case VtColor::up: return up;
    case VtColor::down: return down;
    case VtColor::grid: return grid;
    case VtColor::surfaceLow: return surfaceLow;
    case VtColor::onFill: return onFill;
    case VtColor::onAccent: return onAccent;
    case VtColor::focus: return focus;
    case VtColor::onFocus: return onFocus;
    case VtColor::ma5: return ma5;
    case VtColor::ma20: return ma20;
    }
    return text;
}

const VtPalette& VtPalette::light() {
    // Aggregate initialisation goes by position, so the entries must follow the field order of
    // VtPalette. Most neighbours are QColor, and two swapped lines would still compile. The
    // shadow's alpha 0x29 is 41 of 255, about 16 percent.
    static const VtPalette p{
        QStringLiteral("复盘"),
        VtBrightness::light,
        argb(0xFFF2F4F7),  // bg
        argb(0xFFFFFFFF),  // surface
        argb(0xFFF7F9FB),  // surfaceHigh
        argb(0xFFDCE1E8),  // border
        argb(0xFF141922),  // text
        argb(0xFF66707E),  // textMuted
        argb(0xFF66707E),  // textSubtle
        argb(0xFF8C6112),  // accent
        argb(0xFFC8352E),  // up
        argb(0xFF1F7A5C),  // down
        argb(0xFFE7EBF0),  // grid
        argb(0xFFE9EDF2),  // surfaceLow
        argb(0xFFFFFFFF),  // onFill
        argb(0xFFFFFFFF),  // onAccent
        argb(0xFF2946D8),  // focus
        argb(0xFFFFFFFF),  // onFocus
        argb(0xFF2E6FD0),  // ma5
        argb(0xFF7A4FD0),  // ma20
        {VtShadow{QPointF(0, 10), 26, 0, argb(0x29141922)}},
        6,
    };
    return p;
}

const VtPalette& VtPalette::dark() {
    // Same order as in light(). The shadow here has alpha 0x8C, 140 of 255 or about 55 percent.
    static const VtPalette p{
        QStringLiteral("终端"),
        VtBrightness::dark,
        argb(0xFF0A0D12),  // bg
        argb(0xFF121722),  // surface
        argb(0xFF161D29),  // surfaceHigh
        argb(0xFF1E2634),  // border
        argb(0xFFDCE3ED),  // text
        argb(0xFF7C8798),  // textMuted
        argb(0xFF8A94A6),  // textSubtle
        argb(0xFFD9A441),  // accent
        argb(0xFFE5484D),  // up
        argb(0xFF17A67F),  // down
        argb(0xFF161D29),  // grid
        argb(0xFF10151E),  // surfaceLow
        argb(0xFF0A0D12),  // onFill
        argb(0xFF2A1C02),  // onAccent
        argb(0xFF4C5FD8),  // focus
        argb(0xFFFFFFFF),  // onFocus
        argb(0xFF5B9DFF),  // ma5
        argb(0xFFB98CFF),  // ma20
        {VtShadow{QPointF(0, 10), 26, 0, argb(0x8C04070E)}},
        4,
    };
    return p;
}

}  // namespace vt
