/*
 * Paints a button from a style worked out anew at each use, so a change of look, colour or enabled
 * state needs only a repaint. The setters do nothing when the value is the same. shownKeycap is
 * the one gate for the key hint: both the tooltip and the painted cap go through it. Layout may
 * give the button less room than its label needs, and paintEvent then shrinks the text.
 */
#include "features/training/ui/parts/action_button.h"

#include "design/styles.h"
#include "features/training/ui/training_hotkeys.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace vt {

namespace {

constexpr double kCapFont = 9;

}  // namespace

ActionButton::ActionButton(const QString& label, bool secondary, std::optional<VtColor> color, QWidget* parent)
    : VtStatefulButton(parent), secondary_(secondary), color_(color) {
    setText(label);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFocusPolicy(Qt::TabFocus);  // a click must not steal the keys from the screen
}

void ActionButton::setLabel(const QString& label) {
    if (label == text()) return;
    setText(label);
    // sizeHint is computed from the label, so the layout has to ask again.
    updateGeometry();
}

void ActionButton::setColor(std::optional<VtColor> color) {
    if (color == color_) return;
    // Kept while the button is outlined too, but style uses it only for the filled look.
    color_ = color;
    update();
}

void ActionButton::setSecondary(bool secondary) {
    if (secondary == secondary_) return;
    secondary_ = secondary;
    update();
}

void ActionButton::setKeycap(std::optional<QString> cap) {
    if (cap == keycap_) return;
    keycap_ = std::move(cap);
    // The tooltip is stored text and must be renewed with the cap; painting asks shownKeycap
    // afresh each time.
    syncTooltip();
    update();
}

std::optional<QString> ActionButton::shownKeycap() const {
    if (!keycap_ || !hasHardwareKeyboard()) return std::nullopt;
    return keycap_;
}

void ActionButton::syncTooltip() {
    const auto cap = shownKeycap();
    setToolTip(cap ? QStringLiteral("快捷键 %1").arg(*cap) : QString());
}

VtButtonStyle ActionButton::style() const {
    if (secondary_) return vtSecondaryButton(this, isEnabled());
    return vtPrimaryButton(this, color_.value_or(VtColor::accent), isEnabled());
}

QSize ActionButton::sizeHint() const {
    const VtButtonStyle s = style();
    const QFontMetricsF fm(s.textStyle->font(vtTextScale(this)));
    // The 24 exceeds the 16 that paintEvent holds back, so at this width the label does not
    // shrink. An advance of 50.3 gives 74.3, rounded up to 75.
    const double w = fm.horizontalAdvance(text()) + 24;
    return QSize(static_cast<int>(std::ceil(w)), kHeight);
}

QSize ActionButton::minimumSizeHint() const { return QSize(24, kHeight); }

void ActionButton::changeEvent(QEvent* e) {
    if (e->type() == QEvent::EnabledChange) update();
    VtStatefulButton::changeEvent(e);
}

void ActionButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const VtPalette& pal = vtPalette(this);
    const VtButtonStyle s = style();
    const VtStates st = states();
    // Half a pixel in, so the 1 px outline lies on whole pixels instead of smearing over two.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const double radius = std::min(s.radius.value_or(4), r.height() / 2);
    const bool filled = !secondary_ && isEnabled();
    p.setPen(Qt::NoPen);
    p.setBrush(s.background ? (*s.background)(st) : QColor(Qt::transparent));
    p.drawRoundedRect(r, radius, radius);
    if (s.overlay) paintOverlay(p, r, radius, *s.overlay);
    // The filled style drops its border; a disabled or outlined button keeps one.
    const VtSide side = s.side ? (*s.side)(st) : VtSide{};
    if (!filled || side.width > 0) {
        // A style without a side of its own falls back to the palette's border.
        const QColor edge = side.width > 0 ? side.color : pal.border;
        if (!filled && edge.alpha() > 0) {
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(edge, 1));
            p.drawRoundedRect(r, radius, radius);
        }
    }
    const QColor fg = isEnabled() ? (s.foreground ? (*s.foreground)(st) : pal.text) : pal.textMuted;

    // The label shrinks to fit rather than being cut.
    const double scale = vtTextScale(this);
    QFont f = s.textStyle->font(scale);
    QFontMetricsF fm(f);
    const double avail = width() - 16;
    const double textW = fm.horizontalAdvance(text());
    // At 14 px, with 60 available and 80 needed, 10.5 is floored to 10; the size does not go below
    // 8. A button 16 px wide or less has no room to scale to and skips this. The font must be set
    // in pixels, as Qt reports a pixelSize of -1 for one set in points.
    if (textW > avail && avail > 0) {
        f.setPixelSize(std::max(8, static_cast<int>(std::floor(f.pixelSize() * avail / textW))));
        fm = QFontMetricsF(f);
    }
    p.setFont(f);
    p.setPen(fg);
    p.drawText(rect(), Qt::AlignCenter, text());

    if (const auto cap = shownKeycap()) {
        // The fixed scale of 1.0 keeps the cap small in its corner whatever the text scale.
        QFont cf = VtTextStyle(kCapFont, 600).font(1.0);
        const QFontMetricsF cfm(cf);
        // A key text 5 px wide gets the 14 px minimum; one of 20 px gets 28.
        const double cw = std::max(14.0, cfm.horizontalAdvance(*cap) + 8);
        const double ch = cfm.height() + 2;
        const QRectF box(width() - cw - 4, 4, cw, ch);
        // A disabled primary button does not count as filled, so its cap takes the muted colours.
        const QColor ink = filled ? vtWithAlpha(pal.onFill, 0.75) : pal.textMuted;
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(filled ? vtWithAlpha(pal.onFill, 0.45) : pal.border, 1));
        p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
        p.setFont(cf);
        p.setPen(ink);
        p.drawText(box, Qt::AlignCenter, *cap);
    }
}

}  // namespace vt
