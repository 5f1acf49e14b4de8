/*
 * Turns a visible range and an axis length in pixels into the places to label. The pixel spacing
 * is converted to a smallest step in data units, raised to a round step, and the multiples of that
 * step inside the range are listed. An invalid viewport or a size of zero gives no ticks.
 */
#include "kline/view/ticker.h"

#include "kline/view/viewport.h"

#include <cmath>

namespace vt {

std::vector<double> roundTicks(double start, double end, double size, double minSpacing) {
    std::vector<double> out;
    if (!(end > start) || !std::isfinite(start) || !std::isfinite(end) || size <= 0) return out;
    const double span = end - start;
    // Over 0 to 100 on 400 px with 60 px spacing, minStep is 15 and mag 10, so 2 wins and the step
    // is 20.
    const double minStep = span * std::max(minSpacing, 1.0) / size;
    const double mag = std::pow(10.0, std::floor(std::log10(minStep)));
    double step = mag * 10;
    for (double f : {1.0, 2.0, 2.5, 5.0, 10.0}) {
        if (mag * f >= minStep * (1 - 1e-9)) {
            step = mag * f;
            break;
        }
    }
    // Counting whole multiples keeps rounding errors from adding up, and the tolerance keeps a
    // tick lying right on an end.
    const double first = std::ceil(start / step - 1e-9);
    const double last = std::floor(end / step + 1e-9);
    if (last - first > 10000) return out;
    out.reserve(static_cast<size_t>(last - first + 1));
    for (double k = first; k <= last; k += 1) {
        double v = k * step;
        if (std::abs(v) < step * 1e-9) v = 0;  // no "-0.00"
        out.push_back(v);
    }
    return out;
}

std::vector<double> StandardValueTicker::valueTicks(const ValueViewport& viewport, double size) const {
    if (!viewport.isValid()) return {};
    return roundTicks(viewport.range()->start, viewport.range()->end, size, minSpacing_);
}

std::vector<int> StandardPointTicker::pointTicks(const PointViewport& viewport, double size) const {
    std::vector<int> out;
    if (!viewport.isValid() || size <= 0) return out;
    const double a = viewport.range()->start, b = viewport.range()->end;
    const double perPoint = size / (b - a);
    const double minStep = minSpacing_ / perPoint;
    long step = 1;
    for (long mag = 1; step < minStep; mag *= 10) {
        for (long f : {1L, 2L, 5L, 10L}) {
            step = mag * f;
            if (step >= minStep) break;
        }
    }
    // Starts at the first multiple not before a, so labels stay on the same rows while scrolling.
    for (long i = static_cast<long>(std::ceil(a / step)) * step; i <= b; i += step) out.push_back(static_cast<int>(i));
    return out;
}

}  // namespace vt
