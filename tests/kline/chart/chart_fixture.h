#pragma once
// Bars for the chart controller tests.

#include "kline/model/kline_bar.h"

#include <cmath>
#include <random>
#include <vector>

namespace vt::test {

// n daily bars numbered from `first`, a seeded random walk from 10, week flags every
// fifth bar.
inline std::vector<KlineBar> walkBars(int n, int first = 0, unsigned seed = 3, double volume = 1e6) {
    std::mt19937 rng(seed);
    std::normal_distribution<double> step(0, 0.02);
    std::vector<KlineBar> bars;
    double close = 10;
    for (int i = 0; i < n; ++i) {
        KlineBar b;
        b.index = first + i;
        b.open = close;
        close = std::max(0.5, close * (1 + step(rng)));
        b.close = close;
        b.high = std::max(b.open, b.close) * (1 + std::abs(step(rng)) / 2);
        b.low = std::min(b.open, b.close) * (1 - std::abs(step(rng)) / 2);
        b.volume = volume * (1 + std::abs(step(rng)) * 20);
        b.groups = (first + i) % 5 == 0 ? KlineBar::kWeekStart : 0;
        bars.push_back(b);
    }
    return bars;
}

}  // namespace vt::test
