/*
 * Draws a rounded chip from the current theme and hands clicks to a callback. A click leaves
 * selected_ alone: the callback's owner answers with setSelected, which stores the state and
 * repaints. The padding feeds sizeHint, and the fixed size policy makes that hint the size a
 * layout gives the chip.
 */
#include "design/option_chip.h"

#include "design/layout.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace vt {

VtOptionChip::VtOptionChip(const QString& label, bool selected, std::function<void()> onSelected, QWidget* parent)
    : VtStatefulButton(parent), selected_(selected), onSelected_(std::move(onSelected)) {
    setText(label);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The chip reports the tap either way; whether it becomes selected is the caller's call.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (onSelected_) onSelected_();
    });
}

void VtOptionChip::setSelected(bool selected) {
    if (selected_ == selected) return;
    selected_ = selected;
    update();
}

// Narrow layouts trade side padding for height. A label 16 high gives 16 + 24 = 40 there, but 16 +
// 12 = 28 otherwise, which sizeHint raises to 32.
QMarginsF VtOptionChip::padding() const {
    if (VtLayout::of(this).narrow) return QMarginsF(8, 12, 8, 12);
    return QMarginsF(12, 6, 12, 6);
}

QSize VtOptionChip::sizeHint() const {
    const VtChipTheme& t = vtThemeData(this).chip;
    // Measured with the unselected label style in both states, so setSelected needs a repaint but
    // no new layout.
    const QFontMetricsF fm(t.label.font(vtTextScale(this)));
    const QMarginsF pad = padding();
    const double w = fm.horizontalAdvance(text()) + pad.left() + pad.right();
    const double h = std::max(32.0, fm.height() + pad.top() + pad.bottom());
    return QSize(static_cast<int>(std::ceil(w)), static_cast<int>(std::ceil(h)));
}

void VtOptionChip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const VtThemeData& td = vtThemeData(this);
    const VtChipTheme& t = td.chip;
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // Caps the corner at a half circle: a chip 32 high has r 31 high, so the radius stops at 15.5.
    const double radius = std::min(t.radius, r.height() / 2);
    p.setPen(Qt::NoPen);
    p.setBrush(selected_ ? t.selectedColor : t.background);
    p.drawRoundedRect(r, radius, radius);
    paintOverlay(p, r, radius, *td.textButton.overlay);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(selected_ ? vtWithAlpha(td.palette.accent, 0.55) : t.side.color, t.side.width));
    p.drawRoundedRect(r, radius, radius);
    const VtTextStyle& ts = selected_ ? t.secondaryLabel : t.label;
    p.setFont(ts.font(vtTextScale(this)));
    p.setPen(isEnabled() ? ts.resolve(td.palette) : td.palette.textMuted);
    p.drawText(rect(), Qt::AlignCenter, text());
}

}  // namespace vt
