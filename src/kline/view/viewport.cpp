/*
 * Converts between pixels and data on the two chart axes and fits the value range to the visible
 * rows. Points grow with x, while values are flipped so that the range's end lies at y 0.
 * Listeners hear of a range only when it differs from the stored one, and autoScale goes through
 * the same setter.
 */
#include "kline/view/viewport.h"

#include "kline/view/data_source.h"

#include <algorithm>
#include <cmath>

namespace vt {

void PointViewport::setRange(const ChartRange& r) {
    if (range_ && *range_ == r) return;
    range_ = r;
    notifyListeners();
}

void PointViewport::clearRange() {
    if (!range_) return;
    range_.reset();
    notifyListeners();
}

double PointViewport::pointWidth(double width) const {
    if (!isValid() || width <= 0) return 0;
    return width / range_->length();
}

double PointViewport::pointAt(double x, double width) const {
    if (!isValid() || width <= 0) return std::nan("");
    return range_->start + x / width * range_->length();
}

// Needs no width check as pointAt does, because width only multiplies here.
double PointViewport::positionOf(double point, double width) const {
    if (!isValid()) return std::nan("");
    return (point - range_->start) * width / range_->length();
}

void ValueViewport::setRange(const ChartRange& r) {
    if (range_ && *range_ == r) return;
    range_ = r;
    notifyListeners();
}

void ValueViewport::clearRange() {
    if (!range_) return;
    range_.reset();
    notifyListeners();
}

std::optional<ChartRange> ValueViewport::fitRange(const ChartDataSource& source, int first, int last,
                                                  double height) const {
    // With both ends fixed, neither data nor margins matter.
    if (fixedStart && fixedEnd) return ChartRange{*fixedStart, *fixedEnd};
    ChartValueRange r;
    if (keys) {
        int columns[64];
        int n = 0;
        for (const auto& k : *keys) {
            const int c = source.indexOfKey(k);
            // Keys the source doesn't know are skipped, and the buffer takes 64 columns at most.
            if (c >= 0 && n < 64) columns[n++] = c;
        }
        r = source.valueRange(std::span<const int>(columns, static_cast<size_t>(n)), first, last);
    }
    // Comes before the empty check, so one fixed end yields a range even without data.
    if (fixedStart) r.include(*fixedStart);
    if (fixedEnd) r.include(*fixedEnd);
    if (r.empty) return std::nullopt;
    double lo = r.min, hi = r.max;
    if (!(hi > lo)) {
        // A flat stretch still needs a height: open it around the value.
        const double pad = lo == 0 ? 1 : std::abs(lo) * 0.01;
        // Only a free end moves: a flat 50 opens to 49.5 and 50.5, or to 50 and 50.5 with the
        // start fixed.
        if (!fixedStart) lo -= pad;
        if (!fixedEnd) hi += pad;
        if (!(hi > lo)) hi = lo + pad;
    }
    if (height <= 0) return ChartRange{lo, hi};
    double mStart = fixedStart ? 0 : marginStart.px(height);
    double mEnd = fixedEnd ? 0 : marginEnd.px(height);
    // A pane too short for its margins keeps at least 40 % of its height for data.
    const double room = height * 0.6;
    if (mStart + mEnd > room) {
        const double k = room / (mStart + mEnd);
        mStart *= k;
        mEnd *= k;
    }
    // Data spans only the pixels between the margins, and the same scale then extends over them: 0
    // to 100 on 200 px with margins of 20 and 30 gives about -13.3 to 120.
    const double perPx = (hi - lo) / (height - mStart - mEnd);
    return ChartRange{lo - mStart * perPx, hi + mEnd * perPx};
}

// Returns true only if the range changed; when nothing can be fitted, the old range stays.
bool ValueViewport::autoScale(const ChartDataSource& source, int first, int last, double height) {
    auto r = fitRange(source, first, last, height);
    if (!r || (range_ && *range_ == *r)) return false;
    setRange(*r);
    return true;
}

// For a range of 10 to 20 on 200 px, y 50 gives 17.5.
double ValueViewport::valueAt(double y, double height) const {
    if (!isValid() || height <= 0) return std::nan("");
    return range_->end - y / height * range_->length();
}

double ValueViewport::positionOf(double value, double height) const {
    if (!isValid()) return std::nan("");
    return (range_->end - value) * height / range_->length();
}

}  // namespace vt
