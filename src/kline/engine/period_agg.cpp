#include "kline/engine/period_agg.h"

#include "kline/engine/indicator_state.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace vt {

namespace {

const KlineBar& rawAt(std::span<const KlineBar> first, std::span<const KlineBar> second, std::size_t p) {
    return p < first.size() ? first[p] : second[p - first.size()];
}

// A merged extreme starts from the first bar's value; a later finite value replaces a bound
// that is not finite or lies beyond it. So one bad bar cannot hide a group's range.
void widenHigh(double& bound, double value) {
    if (std::isfinite(value) && (!std::isfinite(bound) || value > bound)) bound = value;
}

void widenLow(double& bound, double value) {
    if (std::isfinite(value) && (!std::isfinite(bound) || value < bound)) bound = value;
}

// The open row's extremes by the rule above, from its first bar.
void rescanExtremes(PeriodAggregator::OpenRow& open, std::span<const KlineBar> first, std::span<const KlineBar> second) {
    const KlineBar& start = rawAt(first, second, open.first);
    open.high = start.high;
    open.low = start.low;
    for (std::size_t p = open.first + 1; p <= open.last; ++p) {
        const KlineBar& bar = rawAt(first, second, p);
        widenHigh(open.high, bar.high);
        widenLow(open.low, bar.low);
    }
}

// Bars join the open row with a plain max / min. That agrees with the rule above whenever
// the result is finite: a NaN or −inf high (+inf low) is passed over by both, and a bound
// that is NaN or +inf (−inf) stays so. Otherwise the row is measured again.
void settleExtremes(PeriodAggregator::OpenRow& open, std::span<const KlineBar> first, std::span<const KlineBar> second) {
    if (!std::isfinite(open.high) || !std::isfinite(open.low)) [[unlikely]] rescanExtremes(open, first, second);
}

// Index, close, date and benchmark come from the row's last bar, open and groups from its
// first, the rest from the running values. Built once, when the row closes or the feed ends;
// a row an earlier feed stored is replaced.
void storeRow(std::vector<KlineBar>& rows, std::vector<RowSpan>& spans, PeriodAggregator::OpenRow& open,
              std::span<const KlineBar> first, std::span<const KlineBar> second) {
    settleExtremes(open, first, second);
    const KlineBar& head = rawAt(first, second, open.first);
    const KlineBar& last = rawAt(first, second, open.last);
    const std::optional<double> extra = open.hasExtra ? std::optional<double>(open.extra) : std::nullopt;
    const RowSpan span{static_cast<int>(open.first), static_cast<int>(open.last)};
    if (open.stored) {
        rows.back() = KlineBar{last.index,  head.groups, head.open, open.high,      open.low,    last.close,
                               open.volume, open.amount, last.date, last.benchmark, extra};
        spans.back() = span;
    } else {
        // Built in place: a bar built aside and moved in would copy the date twice.
        rows.emplace_back(last.index, head.groups, head.open, open.high, open.low, last.close, open.volume, open.amount,
                          last.date, last.benchmark, extra);
        spans.push_back(span);
        open.stored = true;
    }
}

// Grows by doubling, so that feeding one bar at a time stays O(1) amortised.
template <class V>
void reserveGrowing(V& v, std::size_t need) {
    if (v.capacity() < need) v.reserve(std::max(need, v.capacity() * 2));
}

}  // namespace

AggregateResult aggregate(const std::vector<KlineBar>& bars, VtPeriod period, bool extraAdditive) {
    AggregateResult out;
    PeriodAggregator agg(period, extraAdditive, false);
    if (!agg.merges() || bars.empty()) {
        out.bars = bars;
        out.spans.reserve(bars.size());
        for (int i = 0; i < static_cast<int>(bars.size()); ++i) out.spans.push_back({i, i});
        return out;
    }
    agg.feed(bars, {});
    return agg.release();
}

PeriodAggregator::PeriodAggregator(VtPeriod period, bool extraAdditive, bool mapRaw) : mapRaw_(mapRaw) {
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

// Positions fed_ … total − 1 into the rows. `phase` counts bars since the last point a
// group may start at (the start of the data, or the last day start), wrapped at the group
// length; phaseIn is its value for the position before fed_.
template <PeriodAggregator::GroupRule Rule>
void PeriodAggregator::mergeRange(std::span<const KlineBar> first, std::span<const KlineBar> second, std::size_t total,
                                  OpenRow& openRow, std::size_t phaseIn, std::size_t& phaseOut) {
    const int flag = flag_;
    const std::size_t perGroup = static_cast<std::size_t>(perGroup_);
    const bool additive = additive_;
    // Whether position p starts a row, and the phase at p (given the phase before it).
    const auto startsAt = [flag, perGroup](std::size_t p, const KlineBar& bar, std::size_t before, std::size_t& at) {
        if constexpr (Rule == GroupRule::byFlag) {
            at = before;
            return p == 0 || (bar.groups & flag) != 0;
        } else {
            at = (p > 0 && before + 1 < perGroup) ? before + 1 : 0;
            if constexpr (Rule == GroupRule::byDay) {
                if ((bar.groups & flag) != 0) at = 0;  // groups never cross a day start
            }
            return p == 0 || at == 0;
        }
    };
    // The open row's running values as plain locals (no whole-record copies), so that they
    // live in registers through the loop below. The extremes go as one two-lane maximum of
    // {high, −low}: max(new, bound) keeps the bound on ties and on a NaN bar, exactly as
    // std::max(bound, new) and std::min do.
    namespace simd = detail::simd;
    simd::V2 extremes{openRow.high, -openRow.low};
    simd::V2 sums{openRow.volume, openRow.amount};
    double extra = openRow.extra;
    bool hasExtra = openRow.hasExtra, stored = openRow.stored;
    std::size_t rowFirst = openRow.first, rowLast = openRow.last;
    std::size_t phase = phaseIn;
    const auto current = [&] {
        return OpenRow{extremes[0], -extremes[1], sums[0], sums[1], extra, hasExtra, rowFirst, rowLast, stored};
    };
    // Folds the bars at positions q, q + 1 … (bars[q - offset]) into the open row until one
    // starts a row or `end` is reached; returns where it stopped. The loop the time goes into.
    const auto foldRun = [&](const KlineBar* bars, std::size_t offset, std::size_t q, std::size_t end) {
        const std::size_t from = q;
        for (; q < end; ++q) {
            const KlineBar& bar = bars[q - offset];
            std::size_t at;
            if (startsAt(q, bar, phase, at)) break;
            phase = at;
            extremes = simd::max(simd::V2{bar.high, -bar.low}, extremes);
            sums += simd::V2{bar.volume, bar.amount};
            if (bar.extra) {
                extra = additive && hasExtra ? extra + *bar.extra : *bar.extra;
                hasExtra = true;
            }
        }
        if (q > from) rowLast = q - 1;
        return q;
    };

    const std::size_t split = first.size();
    std::size_t p = fed_;
    while (p < total) {
        const KlineBar& bar = rawAt(first, second, p);
        std::size_t at;
        if (startsAt(p, bar, phase, at)) {
            if (p > 0) {  // every later position has a row before it
                OpenRow row = current();
                storeRow(rows_, spans_, row, first, second);
            }
            extremes = simd::V2{bar.high, -bar.low};
            sums = simd::V2{bar.volume, bar.amount};
            extra = bar.extra.value_or(0);
            hasExtra = bar.extra.has_value();
            stored = false;
            rowFirst = rowLast = p;
            phase = at;
            ++p;
        }
        const std::size_t joinFrom = std::max(rowFirst, fed_);
        if (p < split) p = foldRun(first.data(), 0, p, split);
        if (p >= split && p < total) p = foldRun(second.data(), split, p, total);
        if (mapRaw_) {
            // The open row's number: the rows stored so far, plus one unless it is among them.
            const int row = static_cast<int>(rows_.size()) - (stored ? 1 : 0);
            std::fill(rawToRow_.begin() + static_cast<std::ptrdiff_t>(joinFrom),
                      rawToRow_.begin() + static_cast<std::ptrdiff_t>(p), row);
        }
    }
    openRow = current();
    phaseOut = phase;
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
    if (mapRaw_) {
        reserveGrowing(rawToRow_, total);
        rawToRow_.resize(total);  // every new position is written below
    }

    // The open (last) row's running values stay in locals while bars join it and the row is
    // written once when it closes: no round trip through memory per bar.
    const std::size_t rowsBefore = rows_.size();
    const int lastBefore = rowsBefore > 0 ? spans_.back().last : -1;
    OpenRow open;
    if (rowsBefore > 0) {
        const KlineBar& r = rows_.back();
        open = {r.high,
                r.low,
                r.volume,
                r.amount,
                r.extra.value_or(0),
                r.extra.has_value(),
                static_cast<std::size_t>(spans_.back().first),
                static_cast<std::size_t>(spans_.back().last),
                true};
    }
    const std::size_t phaseIn = (minutes_ && flagSeen_) ? static_cast<std::size_t>(counter_)
                                : fed_ == 0                ? 0
                                                           : (fed_ - 1) % static_cast<std::size_t>(perGroup_);
    std::size_t phaseOut = 0;
    if (flagSeen_ && !minutes_) {
        mergeRange<GroupRule::byFlag>(first, second, total, open, phaseIn, phaseOut);
    } else if (flagSeen_) {
        mergeRange<GroupRule::byDay>(first, second, total, open, phaseIn, phaseOut);
    } else {
        mergeRange<GroupRule::byCount>(first, second, total, open, phaseIn, phaseOut);
    }
    counter_ = static_cast<int>(phaseOut);
    storeRow(rows_, spans_, open, first, second);
    // The only row before the new ones that can change is the one that was open.
    if (rowsBefore > 0 && spans_[rowsBefore - 1].last != lastBefore) changed = std::min(changed, rowsBefore - 1);
    fed_ = total;
    return changed;
}

}  // namespace vt
