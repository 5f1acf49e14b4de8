#include "kline/engine/period_agg.h"

#include <cmath>
#include <optional>

namespace vt {

namespace {

const KlineBar& rawAt(std::span<const KlineBar> first, std::span<const KlineBar> second, std::size_t p) {
    return p < first.size() ? first[p] : second[p - first.size()];
}

// A merged extreme starts from the first bar's value; a later finite value replaces a bound
// that is not finite or lies beyond it. So one bad bar cannot hide a group's range. (The
// usual case, both finite, is a plain max / min and compiles without a branch: whether a
// day makes a new high is a coin toss.)
void widenHigh(double& bound, double value) {
    if (std::isfinite(value) && (!std::isfinite(bound) || value > bound)) bound = value;
}

void widenLow(double& bound, double value) {
    if (std::isfinite(value) && (!std::isfinite(bound) || value < bound)) bound = value;
}

// Index, close, date and benchmark come from the row's last bar; the running values are
// written back.
void closeRow(std::vector<KlineBar>& rows, std::vector<RowSpan>& spans, const PeriodAggregator::OpenRow& open,
              std::span<const KlineBar> first, std::span<const KlineBar> second) {
    KlineBar& r = rows.back();
    const KlineBar& last = rawAt(first, second, open.last);
    r.date = last.date;
    if (open.last == open.first) return;
    r.index = last.index;
    r.close = last.close;
    r.benchmark = last.benchmark;
    r.high = open.high;
    r.low = open.low;
    r.volume = open.volume;
    r.amount = open.amount;
    r.extra = open.extra;
    spans.back().last = static_cast<int>(open.last);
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
    // Members in locals: the row-map stores below could otherwise alias them.
    const std::size_t split = first.size();
    const KlineBar* firstData = first.data();
    const KlineBar* secondData = second.data();
    const int flag = flag_;
    const std::size_t perGroup = static_cast<std::size_t>(perGroup_);
    const bool additive = additive_;
    int* toRow = rawToRow_.data();
    const bool mapRaw = mapRaw_;
    OpenRow open = openRow;
    bool clean = std::isfinite(open.high) && std::isfinite(open.low);  // both bounds usable
    std::size_t phase = phaseIn;
    int row = static_cast<int>(rows_.size()) - 1;
    for (std::size_t p = fed_; p < total; ++p) {
        const KlineBar& bar = p < split ? firstData[p] : secondData[p - split];
        bool starts;
        if constexpr (Rule == GroupRule::byFlag) {
            starts = p == 0 || (bar.groups & flag) != 0;
        } else {
            phase = (p > 0 && phase + 1 < perGroup) ? phase + 1 : 0;
            if constexpr (Rule == GroupRule::byDay) {
                if ((bar.groups & flag) != 0) phase = 0;  // groups never cross a day start
            }
            starts = p == 0 || phase == 0;
        }
        if (starts) {
            if (row >= 0) closeRow(rows_, spans_, open, first, second);
            // Everything but the date, which closeRow takes from the last bar.
            rows_.push_back(KlineBar{bar.index, bar.open, bar.high, bar.low, bar.close, bar.volume, bar.amount,
                                     std::nullopt, bar.benchmark, bar.groups, bar.extra});
            spans_.push_back({static_cast<int>(p), static_cast<int>(p)});
            open = {bar.high, bar.low, bar.volume, bar.amount, bar.extra, p, p};
            clean = std::isfinite(open.high) && std::isfinite(open.low);
            ++row;
        } else {
            if (clean && std::isfinite(bar.high) && std::isfinite(bar.low)) [[likely]] {
                open.high = std::max(open.high, bar.high);
                open.low = std::min(open.low, bar.low);
            } else {
                widenHigh(open.high, bar.high);
                widenLow(open.low, bar.low);
                clean = std::isfinite(open.high) && std::isfinite(open.low);
            }
            open.volume += bar.volume;
            open.amount += bar.amount;
            if (bar.extra) open.extra = additive && open.extra ? *open.extra + *bar.extra : *bar.extra;
            open.last = p;
        }
        if (mapRaw) toRow[p] = row;
    }
    openRow = open;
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

    // The open (last) row's running values stay in locals while bars join it and are
    // written once when it closes: no round trip through memory per bar.
    const std::size_t rowsBefore = rows_.size();
    const int lastBefore = rowsBefore > 0 ? spans_.back().last : -1;
    OpenRow open;
    if (rowsBefore > 0) {
        const KlineBar& r = rows_.back();
        open = {r.high, r.low, r.volume, r.amount, r.extra, static_cast<std::size_t>(spans_.back().first),
                static_cast<std::size_t>(spans_.back().last)};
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
    if (!rows_.empty()) closeRow(rows_, spans_, open, first, second);
    // The only row before the new ones that can change is the one that was open.
    if (rowsBefore > 0 && spans_[rowsBefore - 1].last != lastBefore) changed = std::min(changed, rowsBefore - 1);
    fed_ = total;
    return changed;
}

}  // namespace vt
