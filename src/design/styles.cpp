/*
 * Paints decorated rectangles and soft shadows, and builds button, card and text styles from the
 * current theme. A button function starts from a default VtButtonStyle and fills in just the
 * fields it cares about. Fields that depend on state are functions of VtStates, and vtAll()
 * supplies those that give one value for every state. The colours are copied into the style when
 * it is built, so a style kept across a theme change has to be built again.
 */
#include "design/styles.h"

#include "design/layout.h"

#include <QPainter>
#include <QPainterPath>

namespace vt {

void vtPaintDecoration(QPainter& p, const QRectF& rect, const VtDecoration& d) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const double half = d.side.width / 2;
    // A pen is centred on its path, so half its width is taken off each side: a 2 px border is
    // inset by 1 and stays inside `rect`.
    const QRectF r = rect.adjusted(half, half, -half, -half);
    // Limits the corners to half the shorter side: a borderless 40 × 20 box with radius 50 gets
    // 10, a pill.
    const double radius = std::min(d.radius, std::min(r.width(), r.height()) / 2);
    p.setBrush(d.color);
    if (d.side.width > 0 && d.side.color.alpha() > 0) {
        p.setPen(QPen(d.side.color, d.side.width));
    } else {
        // Qt draws a pen of width 0 as a one-pixel line, so having no border needs NoPen.
        p.setPen(Qt::NoPen);
    }
    p.drawRoundedRect(r, radius, radius);
    p.restore();
}

void vtPaintShadows(QPainter& p, const QRectF& rect, double radius, const std::vector<VtShadow>& shadows) {
    constexpr int kLayers = 10;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    for (const VtShadow& s : shadows) {
        // The offset moves the shape first, then the spread widens it on every side; a negative
        // spread shrinks it.
        const QRectF base = rect.translated(s.offset).adjusted(-s.spreadRadius, -s.spreadRadius, s.spreadRadius, s.spreadRadius);
        for (int i = kLayers; i >= 1; --i) {
            // Outer layers are wider and fainter; together they add up to the shadow colour.
            const double grow = s.blurRadius * 0.5 * i / kLayers;
            QColor c = s.color;
            // With alpha 0.3 each layer gets 0.03. Where all ten overlap, blending gives 1 -
            // 0.97^10, about 0.26, a little under the full value.
            c.setAlphaF(static_cast<float>(s.color.alphaF() / kLayers));
            p.setBrush(c);
            const QRectF r = base.adjusted(-grow, -grow, grow, grow);
            p.drawRoundedRect(r, radius + grow, radius + grow);
        }
    }
    p.restore();
}

VtButtonStyle vtTapTarget(const QWidget* context) {
    VtButtonStyle s;
    // Only the height is set, and only on a narrow layout; otherwise the style is returned with
    // its defaults.
    if (VtLayout::of(context).narrow) s.minHeight = 44;
    return s;
}

static VtTextStyle filledText(const QWidget* context) {
    const auto& t = vtThemeData(context).filledButton.textStyle;
    // The weight is 600 whether the style comes from the theme or from the fallback.
    return (t ? *t : VtTextStyle{15, 400}).withWeight(600);
}

VtButtonStyle vtTonalButton(const QWidget* context) {
    const VtPalette& p = vtPalette(context);
    // Copied so that the lambdas hold their own colours and do not depend on the palette reference
    // once this function returns.
    const QColor text = p.text, muted = p.textMuted;
    VtButtonStyle s;
    s.background = [text](const VtStates& st) { return st.disabled ? QColor(Qt::transparent) : vtWithAlpha(text, 0.1); };
    s.foreground = [text, muted](const VtStates& st) { return st.disabled ? muted : text; };
    s.side = vtAll(VtSide{1, p.border});
    s.radius = vtOf(context).brSm();
    s.padding = QMarginsF(12, 8, 12, 8);
    s.textStyle = filledText(context);
    return s;
}

VtButtonStyle vtFocusButton(const QWidget* context) {
    const VtPalette& p = vtPalette(context);
    const QColor focus = p.focus, muted = p.textMuted, border = p.border;
    VtButtonStyle s;
    s.background = [focus](const VtStates& st) { return st.disabled ? QColor(Qt::transparent) : focus; };
    s.foreground = [muted](const VtStates& st) { return st.disabled ? muted : QColor(Qt::white); };
    // The type is written out because the field yields an optional colour, while vtWithAlpha()
    // gives a plain one.
    s.overlay = vtAll<std::optional<QColor>>(vtWithAlpha(Qt::white, 0.08));
    s.minHeight = 44;
    // Both states keep a width of 1 and only the colour changes, so enabling the button does not
    // alter its border width.
    s.side = [border](const VtStates& st) { return st.disabled ? VtSide{1, border} : VtSide{1, Qt::transparent}; };
    s.radius = vtOf(context).brSm();
    const auto& pad = vtThemeData(context).filledButton.padding;
    s.padding = pad ? *pad : QMarginsF(12, 8, 12, 8);
    s.textStyle = filledText(context);
    return s;
}

// `color` matters only when `filled` is true; the other form is a transparent button with muted
// text and a border.
VtButtonStyle vtPrimaryButton(const QWidget* context, VtColor color, bool filled) {
    const VtPalette& p = vtPalette(context);
    VtButtonStyle s;
    if (filled) {
        s.background = vtAll(p.color(color));
        s.foreground = vtAll(p.onFill);
        s.side = vtAll(VtSide{});
    } else {
        s.background = vtAll<QColor>(Qt::transparent);
        s.foreground = vtAll(p.textMuted);
        s.side = vtAll(VtSide{1, p.border});
    }
    s.overlay = vtAll<std::optional<QColor>>(vtWithAlpha(p.onFill, 0.08));
    s.textStyle = VtTextStyle{14, 600};
    s.padding = QMarginsF(12, 12, 12, 12);
    s.radius = vtOf(context).brSm();
    return s;
}

VtButtonStyle vtSecondaryButton(const QWidget* context, bool enabled) {
    const VtPalette& p = vtPalette(context);
    VtButtonStyle s;
    // `enabled` is settled here and the result ignores VtStates, so the style has to be built
    // again when it changes.
    s.foreground = vtAll(enabled ? p.text : p.textMuted);
    s.padding = QMarginsF(12, 8, 12, 8);
    s.radius = vtOf(context).brSm();
    s.side = vtAll(VtSide{1, p.border});
    s.textStyle = VtTextStyle{14, 500};
    return s;
}

VtButtonStyle vtTertiaryButton(const QWidget* context, bool enabled) {
    const VtPalette& p = vtPalette(context);
    VtButtonStyle s;
    // One step fainter than vtSecondaryButton() in both cases, and no border is set.
    s.foreground = vtAll(enabled ? p.textMuted : p.textSubtle);
    s.radius = vtOf(context).brSm();
    s.textStyle = VtTextStyle{14, 500};
    s.padding = QMarginsF(12, 8, 12, 8);
    return s;
}

VtButtonStyle vtChipButton(const QWidget* context) {
    const VtPalette& p = vtPalette(context);
    const QColor focus = p.focus, accent = p.accent;
    VtButtonStyle s;
    s.background = vtAll<QColor>(Qt::transparent);
    s.foreground = vtAll(p.text);
    s.overlay = [focus, accent](const VtStates& st) -> std::optional<QColor> {
        // Focus is tested first, so a chip both focused and hovered shows the focus tint. Hover
        // and press look alike, and no state means no overlay.
        if (st.focused) return vtWithAlpha(focus, 0.22);
        if (st.hovered || st.pressed) return vtWithAlpha(accent, 0.16);
        return std::nullopt;
    };
    s.side = vtAll(VtSide{1, p.border});
    s.radius = vtOf(context).brSm();
    s.textStyle = VtTextStyle{12, 400, VtColor::text};
    s.padding = QMarginsF(8, 5, 8, 5);
    s.minHeight = 28;
    return s;
}

VtDecoration vtCard(const QWidget* context, bool alt) {
    const VtPalette& p = vtPalette(context);
    return VtDecoration{alt ? p.surfaceHigh : p.surface, VtSide{1, p.border}, vtOf(context).brSm()};
}

// Holds a palette role instead of a colour, which is why the context is not needed: the role is
// resolved against a palette when the text is painted.
VtTextStyle vtNoteStyle(const QWidget*) { return VtTextStyle{12, 400, VtColor::textSubtle}; }

VtTextStyle vtNum(const QWidget*, double size) { return VtTextStyle(size, 600).withTabular(); }

}  // namespace vt
