/*
 * Draws a win rate as a marker over a track, with its interval as a band and a tick at the middle.
 * The painter gets its positions from the static geometry() and its colours from its fields, so it
 * works without the widget, which builds a new one for each paint event.
 */
#include "features/strategy/ui/strategy_win_rate_bar.h"

#include "design/theme.h"
#include "features/strategy/model/strategy_stat_texts.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace vt {

namespace {

// NaN needs its own test because std::clamp would pass it through.
double clamp01(double x) { return std::isnan(x) ? 0 : std::clamp(x, 0.0, 1.0); }

bool sameNumber(double a, double b) { return !std::isnan(a) && !std::isnan(b) && a == b; }

}  // namespace

void StrategyWinRateBarPainter::paint(QPainter& p, double w, double h) const {
    const StrategyWinRateGeometry g = StrategyWinRateBar::geometry(rate, lo, hi, w);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(trackColor);
    p.drawRoundedRect(QRectF(0, h / 4, w, h / 2), h / 2, h / 2);
    // An empty or reversed interval draws no band; the marker is still drawn.
    if (g.bandEnd > g.bandStart) {
        p.setBrush(bandColor);
        p.drawRoundedRect(QRectF(g.bandStart, h / 4, g.bandEnd - g.bandStart, h / 2), h / 2, h / 2);
    }
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(midColor, 1));
    p.drawLine(QPointF(w / 2, h / 4), QPointF(w / 2, 3 * h / 4));
    p.setPen(QPen(markerColor, 2));
    p.drawLine(QPointF(g.marker, 0), QPointF(g.marker, h));
    p.restore();
}

bool StrategyWinRateBarPainter::shouldRepaint(const StrategyWinRateBarPainter& old) const {
    return !sameNumber(rate, old.rate) || !sameNumber(lo, old.lo) || !sameNumber(hi, old.hi) ||
           trackColor != old.trackColor || bandColor != old.bandColor || markerColor != old.markerColor ||
           midColor != old.midColor;
}

StrategyWinRateBar::StrategyWinRateBar(double rate, double lo, double hi, QWidget* parent)
    : QWidget(parent), rate_(rate), lo_(lo), hi_(hi) {
    setFixedSize(64, 8);
    setAccessibleName(QStringLiteral("胜率 %1，区间 %2 到 %3")
                          .arg(strategyPercent(rate), strategyPercent(lo), strategyPercent(hi)));
}

StrategyWinRateGeometry StrategyWinRateBar::geometry(double rate, double lo, double hi, double width) {
    return {clamp01(lo) * width, clamp01(hi) * width, clamp01(rate) * width};
}

// StrategyStatLineLayout::paint lists the same colours in the same order, so change both together
// to keep the bars alike.
StrategyWinRateBarPainter StrategyWinRateBar::painter() const {
    const VtPalette& pal = vtPalette(this);
    return {rate_, lo_, hi_, pal.border, vtWithAlpha(pal.textMuted, 0.45), pal.text, pal.textSubtle};
}

void StrategyWinRateBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    painter().paint(p, width(), height());
}

}  // namespace vt
