#pragma once
// The colours the chart reads, by palette role. Rise is red, fall is green.

#include <QColor>

namespace vt {

struct VtChartPalette {
    bool isDark = false;
    QColor bg, surface, surfaceHigh, border, text, textMuted, textSubtle, accent, up, down, grid, onFill;
    double radius = 6;

    static const VtChartPalette& light();
    static const VtChartPalette& dark();
    bool operator==(const VtChartPalette&) const = default;
};

// A colour with its opacity set to `percent` (not multiplied).
inline QColor vtAlpha(QColor c, double percent) {
    c.setAlphaF(static_cast<float>(percent / 100.0));
    return c;
}

}  // namespace vt
