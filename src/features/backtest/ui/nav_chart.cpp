/*
 * Plots a series of values as a line over a filled area, with the value range written at its
 * right. NavChart decides on each paint event whether a plot is possible, and writes a centred
 * sentence instead when the series is not ok or the widget is too narrow. Otherwise it passes its
 * size to a NavPainter, which it replaces only when the palette gives other colours. The painter
 * scales the values to that size and keeps the finished paths, so a repaint at the same size does
 * not build them again.
 */
#include "features/backtest/ui/nav_chart.h"

#include "core/format/number_text.h"
#include "design/text.h"
#include "design/theme.h"

#include <QPainter>

#include <algorithm>

namespace vt {

namespace {

constexpr double kLabelSpace = 44;
constexpr double kPad = 8;

}  // namespace

NavPainter::NavPainter(std::shared_ptr<const NavSeries> series, NavPainterColors colors)
    : series_(std::move(series)), colors_(std::move(colors)) {}

bool NavPainter::shouldRepaint(const NavPainter& old) const {
    return &series_->nav != &old.series_->nav || colors_.line != old.colors_.line;
}

void NavPainter::paint(QPainter& p, const QSizeF& size) const {
    const std::vector<double>& nav = series_->nav;
    const int n = int(nav.size());
    const double w = size.width() - kLabelSpace, h = size.height();
    // x() divides by n - 1, so a single point cannot be placed, and without a positive width there
    // is nothing to scale to.
    if (w <= 0 || n < 2) return;
    const auto [lowIt, highIt] = std::minmax_element(nav.begin(), nav.end());
    double lo = *lowIt, hi = *highIt;
    // A flat series would make y() divide by zero. Widening the range puts the line at mid height:
    // all values 1.2 give a range of 0.7 to 1.7.
    if (hi - lo < 1e-9) {
        lo -= 0.5;
        hi += 0.5;
    }
    // The highest value lands at kPad and the lowest at h - kPad: for a height of 160 that is 8
    // and 152.
    auto y = [&](double v) { return kPad + (1 - (v - lo) / (hi - lo)) * (h - 2 * kPad); };
    auto x = [&](int i) { return double(i) * w / (n - 1); };
    // A default QSizeF is -1 by -1, so the first paint builds the paths.
    if (builtFor_ != size) {
        line_ = QPainterPath();
        line_.moveTo(x(0), y(nav[0]));
        if (n <= 2 * w) {
            for (int i = 1; i < n; ++i) line_.lineTo(x(i), y(nav[std::size_t(i)]));
        } else {
            // More points than pixels: per pixel column the first, lowest, highest and last
            // point, in order, draw the same line as all of them.
            int i = 1;
            while (i < n) {
                const int col = int(x(i));
                int first = i, low = i, high = i, last = i;
                for (; i < n && int(x(i)) == col; ++i) {
                    if (nav[std::size_t(i)] < nav[std::size_t(low)]) low = i;
                    if (nav[std::size_t(i)] > nav[std::size_t(high)]) high = i;
                    last = i;
                }
                // Ordering the two extremes by index keeps x from running backwards. It also puts
                // repeated indices side by side: a column that rises from point 3 to point 6 gives
                // 3, 3, 6, 6, and prev reduces that to 3 and 6.
                int keep[4] = {first, std::min(low, high), std::max(low, high), last};
                int prev = -1;
                for (int k : keep) {
                    if (k == prev) continue;
                    line_.lineTo(x(k), y(nav[std::size_t(k)]));
                    prev = k;
                }
            }
        }
        // The area is a closed copy; line_ stays open, so its stroke does not run along the bottom
        // edge.
        area_ = line_;
        area_.lineTo(w, h - kPad);
        area_.lineTo(0, h - kPad);
        area_.closeSubpath();
        builtFor_ = size;
    }
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    if (lo < 1 && 1 < hi) {
        p.setPen(QPen(colors_.grid, 1));
        p.drawLine(QPointF(0, y(1)), QPointF(w, y(1)));
    }
    // Filled before the area and the curve, so that both are drawn over the band.
    if (const auto span = report_text::maxDrawdownSpan(nav))
        p.fillRect(QRectF(QPointF(x(span->first), kPad), QPointF(x(span->second), h - kPad)), colors_.drawdown);
    p.fillPath(area_, colors_.fill);
    p.setPen(QPen(colors_.line, 1.6));
    p.setBrush(Qt::NoBrush);
    p.drawPath(line_);
    VtTextStyle label(10, 400);
    label = label.withTabular().withColor(colors_.label);
    p.setFont(label.font());
    p.setPen(colors_.label);
    const QFontMetricsF fm(p.font());
    p.drawText(QPointF(w + 4, 2 + fm.ascent()), fmt::fixed(hi, 2));
    p.drawText(QPointF(w + 4, h - 14 + fm.ascent()), fmt::fixed(lo, 2));
    p.restore();
}

NavChart::NavChart(std::shared_ptr<const NavSeries> series, QWidget* parent) : QWidget(parent), series_(std::move(series)) {
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    if (series_->ok()) {
        setAccessibleName(QStringLiteral("净值曲线，从 %1 到 %2").arg(fmt::fixed(series_->nav.front(), 2), fmt::fixed(series_->nav.back(), 2)));
        setObjectName(QStringLiteral("nav-chart"));
    }
}

QString NavChart::drawdownCaption() { return QStringLiteral("绿底是最大回撤那一段"); }

void NavChart::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const VtPalette& pal = vtPalette(this);
    auto centred = [&](const QString& text) {
        VtTextBlock block(text, VtTextStyle(12, 400, VtColor::textMuted), 0, true);
        const double bw = std::min<double>(width(), block.naturalWidth() + 1);
        block.paint(p, QPointF((width() - bw) / 2, (height() - block.height(bw)) / 2), bw, pal, Qt::AlignHCenter);
    };
    if (!series_->ok()) {
        centred(QStringLiteral("平仓日太少，画不出曲线"));
        return;
    }
    if (width() < kMinPlotWidth) {
        centred(QStringLiteral("太窄，画不下曲线"));
        return;
    }
    NavPainterColors colors{pal.up, vtWithAlpha(pal.up, 0.12), vtWithAlpha(pal.down, 0.16), pal.border, pal.textMuted};
    if (!painter_ || painter_->colors() != colors) painter_ = std::make_unique<NavPainter>(series_, colors);
    painter_->paint(p, QSizeF(size()));
}

}  // namespace vt
