#include "kline/engine/period_agg.h"

#include <cmath>

namespace vt {

namespace {

const KlineBar& rawAt(std::span<const KlineBar> first, std::span<const KlineBar> second, std::size_t p) {
    return p < first.size() ? first[p] : second[p - first.size()];
}

// A merged extreme starts from the first bar's value; a later finite value replaces a bound
// that is not finite or lies beyond it. So one bad bar cannot hide a group's range. (With
// both finite this is a plain max / min, which compiles without a branch: whether a day
// makes a new high is a coin toss.)
void widenHigh(double& bound, double value) {
    if (std::isfinite(value) && std::isfinite(bound)) [[likely]] {
        bound = std::max(bound, value);
    } else if (std::isfinite(value)) {
        bound = value;
    }
}

void widenLow(double& bound, double value) {
    if (std::isfinite(value) && std::isfinite(bound)) [[likely]] {
        bound = std::min(bound, value);
    } else if (std::isfinite(value)) {
        bound = value;
    }
}

void mergeInto(KlineBar& row, const KlineBar& bar, bool additive) {
    widenHigh(row.high, bar.high);
    widenLow(row.low, bar.low);
    row.volume += bar.volume;
    row.amount += bar.amount;
    if (bar.extra) row.extra = additive && row.extra ? *row.extra + *bar.extra : *bar.extra;
}

// Grows by doubling, so that feeding one bar at a time stays O(1) amortised.
template <class V>
void reserveGrowing(V& v, std::size_t need) {
    if (v.capacity() < need) v.reserve(std::max(need, v.capacity() * 2));
}

}  // namespace

AggregateResult aggregate(const std::vector<KlineBar>& bars, VtPeriod period, bool extraAdditive) {
    AggregateResult out;
    PeriodAggregator agg(period, extraAdditive);
    if (!agg.merges() || bars.empty()) {
        out.bars = bars;
        out.spans.reserve(bars.size());
        for (int i = 0; i < static_cast<int>(bars.size()); ++i) out.spans.push_back({i, i});
        return out;
    }
    agg.feed(bars, {});
    return agg.release();
}

PeriodAggregator::PeriodAggregator(VtPeriod period, bool extraAdditive) {
    reset(period, extraAdditive);
}

void PeriodAggregator::reset(VtPeriod period, bool extraAdditive) {
    period_ = period;
    additive_ = extraAdditive;
    perGroup_ = barsPerGroup(period);
    merges_ = perGroup_ > 1;
    minutes_ = !isDayPeriod(period);
    flag_ = period == VtPeriod::week ? KlineBar::kWeekStart
            : period == VtPeriod::month ? KlineBar::kMonthStart
                                        : KlineBar::kDayStart;
    flagSeen_ = false;
    counter_ = 0;
    fed_ = 0;
    rows_.clear();
    spans_.clear();
    rawToRow_.clear();
}

AggregateResult PeriodAggregator::release() {
    AggregateResult out{std::move(rows_), std::move(spans_)};
    reset(period_, additive_);
    return out;
}

inline bool PeriodAggregator::startsGroup(std::size_t position, const KlineBar& bar) {
    const bool flagged = (bar.groups & flag_) != 0;
    if (minutes_) {
        // Counting restarts with every trading day, so groups never cross one.
        if (flagSeen_) counter_ = (position == 0 || flagged) ? 0 : counter_ + 1;
        const std::size_t count = flagSeen_ ? static_cast<std::size_t>(counter_) : position;
        return position == 0 || count % perGroup_ == 0;
    }
    return position == 0 || (flagSeen_ ? flagged : position % perGroup_ == 0);
}

// The last row takes index, close, date and benchmark from its last bar; copying the date
// once per row rather than once per bar keeps merging cheap.
inline void PeriodAggregator::finishRow(std::span<const KlineBar> first, std::span<const KlineBar> second) {
    if (rows_.empty()) return;
    KlineBar& row = rows_.back();
    const KlineBar& last = rawAt(first, second, static_cast<std::size_t>(spans_.back().last));
    row.index = last.index;
    row.close = last.close;
    row.date = last.date;
    row.benchmark = last.benchmark;
}

std::size_t PeriodAggregator::feed(std::span<const KlineBar> first, std::span<const KlineBar> second) {
    const std::size_t total = first.size() + second.size();
    std::size_t changed = rows_.size();
    if (fed_ >= total) return changed;

    if (!merges_) {
        reserveGrowing(rows_, total);
        reserveGrowing(spans_, total);
        reserveGrowing(rawToRow_, total);
        for (std::size_t p = fed_; p < total; ++p) {
            const int row = static_cast<int>(rows_.size());
            rows_.push_back(rawAt(first, second, p));
            spans_.push_back({static_cast<int>(p), static_cast<int>(p)});
            rawToRow_.push_back(row);
        }
        fed_ = total;
        return changed;
    }

    if (!flagSeen_) {
        for (std::size_t p = fed_; p < total && !flagSeen_; ++p) flagSeen_ = (rawAt(first, second, p).groups & flag_) != 0;
        if (flagSeen_ && fed_ > 0) {
            // The rule for every bar changes with the first flag.
            fed_ = 0;
            counter_ = 0;
            rows_.clear();
            spans_.clear();
            rawToRow_.clear();
            changed = 0;
        }
    }

    const std::size_t expected = rows_.size() + (total - fed_) / static_cast<std::size_t>(perGroup_) + 2;
    reserveGrowing(rows_, expected);
    reserveGrowing(spans_, expected);
    reserveGrowing(rawToRow_, total);
    int lastRow = static_cast<int>(rows_.size()) - 1;
    const auto take = [&](std::span<const KlineBar> part, std::size_t offset) {
        for (std::size_t k = fed_ > offset ? fed_ - offset : 0; k < part.size(); ++k) {
            const KlineBar& bar = part[k];
            const std::size_t p = offset + k;
            if (startsGroup(p, bar)) {
                finishRow(first, second);
                rows_.push_back(bar);
                spans_.push_back({static_cast<int>(p), static_cast<int>(p)});
                ++lastRow;
            } else {
                mergeInto(rows_.back(), bar, additive_);
                spans_.back().last = static_cast<int>(p);
                changed = std::min(changed, static_cast<std::size_t>(lastRow));
            }
            rawToRow_.push_back(lastRow);
        }
    };
    take(first, 0);
    take(second, first.size());
    finishRow(first, second);
    fed_ = total;
    return changed;
}

}  // namespace vt
