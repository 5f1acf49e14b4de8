/*
 * Turns a text style into pixel sizes at the text scale of the given widget.
 */
#include "design/measure.h"

#include <QFontMetricsF>

namespace vt {

double vtLinesHeight(const QWidget* context, const VtTextStyle& style, int lines) {
    // No lines, or a negative count, reserve no room.
    if (lines <= 0) return 0;
    const double scale = vtTextScale(context);
    return style.lineHeight(style.font(scale), scale) * lines;
}

double vtWidestText(const QWidget* context, const QStringList& texts, const VtTextStyle& style) {
    if (texts.isEmpty()) return 0;
    const QFontMetricsF fm(style.font(vtTextScale(context)));
    double widest = 0;
    // Each text is measured as one unwrapped line.
    for (const QString& t : texts) widest = std::max(widest, fm.horizontalAdvance(t));
    return widest;
}

}  // namespace vt
