/*
 * Finds the days on which one named chart pattern completes in an instrument's daily bars, and
 * works out the figures shown beside one such day. The scan and the figures share the averaging
 * helpers and look no further than the day in question. The scan starts at index 60, which leaves
 * every lookback full; an unknown detector name gives an empty list.
 */
#include "patterns.h"

#include "rng.h"

#include <algorithm>
#include <cmath>

namespace vtdev {

// Near the start the window shrinks to the bars there are: day 2 with n = 5 averages three closes.
// n must be at least 1, or the division is by zero.
double movingAverage(const std::vector<DayBar>& bars, int day, int n) {
    const int from = std::max(0, day - n + 1);
    double sum = 0;
    for (int k = from; k <= day; ++k) sum += bars[std::size_t(k)].c;
    return sum / (day - from + 1);
}

namespace {

// Leaves out the day itself, so a volume spike doesn't raise the average it is measured against.
double avgVolume(const std::vector<DayBar>& bars, int day, int n) {
    const int from = std::max(0, day - n);
    double sum = 0;
    for (int k = from; k < day; ++k) sum += bars[std::size_t(k)].v;
    return day > from ? sum / (day - from) : bars[std::size_t(day)].v;
}

// Exact comparison of doubles: the close must be the very value limitUp returns.
bool closedAtLimitUp(const Instrument& in, const std::vector<DayBar>& bars, int k) {
    return in.limit > 0 && k > 0 && bars[std::size_t(k)].c == Market::limitUp(in, bars[std::size_t(k - 1)].c);
}

}  // namespace

std::vector<int> detectSignals(const std::string& detector, const Instrument& in, const std::vector<DayBar>& bars) {
    std::vector<int> out;
    const int n = int(bars.size());
    for (int k = 60; k < n; ++k) {
        const DayBar& b = bars[std::size_t(k)];
        const DayBar& p = bars[std::size_t(k - 1)];
        bool hit = false;
        if (detector == "limit_up") {
            hit = closedAtLimitUp(in, bars, k) && !b.onePrice();
        } else if (detector == "first_board") {
            hit = closedAtLimitUp(in, bars, k) && !b.onePrice();
            // A limit-up close in the 20 days before, one-price days included, spoils a first
            // board.
            for (int j = k - 20; hit && j < k; ++j)
                if (closedAtLimitUp(in, bars, j)) hit = false;
        } else if (detector == "new_high_60") {
            double high = 0;
            for (int j = k - 60; j < k; ++j) high = std::max(high, bars[std::size_t(j)].h);
            hit = b.c > high && p.c <= high;
        } else if (detector == "ma_golden_cross") {
            hit = movingAverage(bars, k, 5) > movingAverage(bars, k, 20) &&
                  movingAverage(bars, k - 1, 5) <= movingAverage(bars, k - 1, 20);
        } else if (detector == "hammer_low") {
            double low = 1e300;
            for (int j = k - 20; j < k; ++j) low = std::min(low, bars[std::size_t(j)].l);
            // With open 10, close 10.1 and low 9.7 the body is 0.1 and the lower shadow 0.3, which
            // passes the shadow test.
            const double body = std::fabs(b.c - b.o), shadow = std::min(b.o, b.c) - b.l;
            hit = b.l < low && shadow > 2 * body && shadow > 0;
        } else if (detector == "gap_up") {
            hit = b.o > p.h * 1.02 && b.l > p.h;
        } else if (detector == "big_bear_volume") {
            hit = b.c < p.c * 0.95 && b.c < b.o && b.v > 2 * avgVolume(bars, k, 20);
        } else if (detector == "break_ma20") {
            hit = b.c < movingAverage(bars, k, 20) && p.c >= movingAverage(bars, k - 1, 20);
        }
        if (hit) out.push_back(k);
    }
    return out;
}

nlohmann::ordered_json signalFacts(const std::vector<DayBar>& bars, int day) {
    const DayBar& b = bars[std::size_t(day)];
    const double ret5 = day >= 5 ? (b.c / bars[std::size_t(day - 5)].c - 1) * 100 : 0;
    // The floor of 1 avoids dividing by zero after days without volume.
    const double volRatio = b.v / std::max(1.0, avgVolume(bars, day, 20));
    const double ma20 = movingAverage(bars, day, 20);
    return {{"vars", {{"ret_5", roundTo(ret5, 2)}, {"vol_ratio", roundTo(volRatio, 2)}, {"dist_ma20", roundTo((b.c / ma20 - 1) * 100, 2)}}},
            {"labels", {{"ret_5", "近 5 根涨幅 %"}, {"vol_ratio", "量比（对 20 日均量）"}, {"dist_ma20", "离 MA20 %"}}}};
}

}  // namespace vtdev
