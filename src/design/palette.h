#pragma once
// The two fixed palettes every screen draws with: light "复盘" and dark "终端".
// Rise is red and fall is green in both.

#include <QColor>
#include <QPointF>
#include <QString>

#include <vector>

namespace vt {

enum class VtBrightness { light, dark };

struct VtShadow {
    QPointF offset;
    double blurRadius = 0;
    double spreadRadius = 0;
    QColor color;
    bool operator==(const VtShadow&) const = default;
};

// Palette roles, so widgets can keep a role and resolve it against whichever
// palette is current when they paint.
enum class VtColor {
    bg, surface, surfaceHigh, border, text, textMuted, textSubtle, accent, up, down,
    grid, surfaceLow, onFill, onAccent, focus, onFocus, ma5, ma20,
};

struct VtPalette {
    QString name;
    VtBrightness brightness = VtBrightness::dark;
    QColor bg;
    QColor surface;
    QColor surfaceHigh;
    QColor border;
    QColor text;
    QColor textMuted;
    QColor textSubtle;
    QColor accent;
    QColor up;
    QColor down;
    QColor grid;
    QColor surfaceLow;
    QColor onFill;
    QColor onAccent;
    QColor focus;
    QColor onFocus;
    QColor ma5;
    QColor ma20;
    std::vector<VtShadow> shadows;
    double radius = 4;

    QColor color(VtColor role) const;
    bool isDark() const { return brightness == VtBrightness::dark; }
    bool operator==(const VtPalette&) const = default;

    static const VtPalette& light();
    static const VtPalette& dark();
};

// A colour with its alpha replaced (not multiplied) by `alpha` (0..1).
QColor vtWithAlpha(const QColor& c, double alpha);

}  // namespace vt
