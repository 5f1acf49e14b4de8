/*
 * Paints a track with either a filled share or a moving segment on it. An empty value_ means the
 * sweep, which tick() keeps going by scheduling itself again. Both setValue and showEvent can
 * start it, and both check timer_ first so that a second chain does not begin.
 */
#include "design/progress_bar.h"

#include "core/time/clock.h"
#include "design/modal.h"
#include "design/theme.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace vt {

VtProgressBar::VtProgressBar(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("vt-progress"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(4);
}

VtProgressBar::~VtProgressBar() = default;

void VtProgressBar::setValue(std::optional<double> fraction) {
    // Clamped before the comparison, so 1.2 after 1.0 counts as no change and causes no repaint.
    if (fraction) fraction = std::clamp(*fraction, 0.0, 1.0);
    if (value_ == fraction) return;
    value_ = fraction;
    if (value_) timer_.reset();
    else if (isVisible() && !timer_ && vtAnimationsEnabled()) tick();
    update();
}

void VtProgressBar::showEvent(QShowEvent*) {
    if (!value_ && !timer_ && vtAnimationsEnabled()) tick();
}

void VtProgressBar::hideEvent(QHideEvent*) { timer_.reset(); }

void VtProgressBar::tick() {
    // The phase wraps below 1. At 0.012 per 16 ms step, a sweep takes about 84 steps, or 1.3
    // seconds.
    phase_ = std::fmod(phase_ + 0.012, 1.0);
    update();
    timer_ = appClock().schedule(std::chrono::milliseconds(16), [this] { tick(); });
}

void VtProgressBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const VtPalette& pal = vtPalette(this);
    const QRectF r = rect();
    const double radius = r.height() / 2;
    p.setPen(Qt::NoPen);
    p.setBrush(vtWithAlpha(pal.accent, 0.18));
    p.drawRoundedRect(r, radius, radius);
    p.setBrush(pal.accent);
    if (value_) {
        p.drawRoundedRect(QRectF(r.left(), r.top(), r.width() * *value_, r.height()), radius, radius);
        return;
    }
    // A third of the width sweeping across and off the end.
    const double span = r.width() / 3;
    // At width 300 the segment is 100 wide: phase 0 puts it at -100, just outside, phase 0.5 at
    // 100, and near 1 it leaves at 300.
    const double left = -span + phase_ * (r.width() + span);
    p.setClipRect(r);
    p.drawRoundedRect(QRectF(left, r.top(), span, r.height()), radius, radius);
}

}  // namespace vt
