/*
 * Builds bars from a random walk or from given prices, and combines them into complete
 * LearnChartData values with averages, marks, tags, levels, zones and lower panels. Each figure
 * function asks learnBars for a fixed number of bars with a fixed seed, then computes its series
 * from those same bars, so entry k of a series belongs to bar k. No state survives a call, so a
 * figure comes out the same each time within one build. Another standard library may give other
 * prices, because the algorithm of std::normal_distribution is not fixed by the standard.
 */
#pragma once
// Lesson figures for the layout and render tests: a seeded walk of bars and the four
// kinds of figure (price only, volume panel, histogram panel, line panel).

#include "features/learn/model/learn_chart_data.h"

#include <cmath>
#include <random>

namespace vt::test {

// Each bar takes four draws in a fixed order: close, high, low, volume. Adding or moving a draw
// changes the bars that follow, and with them the figures built from the same seed.
inline std::vector<KlineBar> learnBars(int n, unsigned seed = 3, double start = 10) {
    std::mt19937 rng(seed);
    std::normal_distribution<double> step(0, 0.02);
    std::vector<KlineBar> bars;
    double close = start;
    for (int i = 0; i < n; ++i) {
        KlineBar b;
        b.index = i;
        b.open = close;
        // The floor of 0.5 keeps a long falling walk from reaching zero.
        close = std::max(0.5, close * (1 + step(rng)));
        b.close = close;
        // The wicks start from the ends of the body, so open and close stay between low and high.
        // A draw of 0.02 puts the high 1 % above the body.
        b.high = std::max(b.open, b.close) * (1 + std::abs(step(rng)) / 2);
        b.low = std::min(b.open, b.close) * (1 - std::abs(step(rng)) / 2);
        b.volume = 1e5 * (1 + std::abs(step(rng)) * 40);
        bars.push_back(b);
    }
    return bars;
}

// A bar with the given prices at position i.
inline KlineBar learnBar(int i, double o, double h, double l, double c, double v = 0) {
    KlineBar b;
    b.index = i;
    b.open = o;
    b.high = h;
    b.low = l;
    b.close = c;
    b.volume = v;
    return b;
}

// Keeps a running sum and returns one entry per bar, empty until n closes are in. With n = 5 the
// first value is at k = 4, and at k = 5 bars[0] leaves the sum. n must be at least 1.
inline LearnSeries movingAverage(const std::vector<KlineBar>& bars, int n) {
    LearnSeries out;
    double sum = 0;
    for (std::size_t k = 0; k < bars.size(); ++k) {
        sum += bars[k].close;
        if (k >= static_cast<std::size_t>(n)) sum -= bars[k - n].close;
        out.push_back(k + 1 >= static_cast<std::size_t>(n) ? std::optional<double>(sum / n) : std::nullopt);
    }
    return out;
}

// Bars, two averages, marks on both sides, tags, levels and two zones.
inline LearnChartData priceFigure() {
    LearnChartData d;
    d.bars = learnBars(40);
    d.lines = {{QStringLiteral("MA5"), movingAverage(d.bars, 5)}, {QStringLiteral("MA10"), movingAverage(d.bars, 10)}};
    const auto& b = d.bars;
    // Bars 21 and 22 are neighbours marked on the same side, so their labels compete for the same
    // room.
    d.marks = {{8, QStringLiteral("放量"), true}, {21, QStringLiteral("突破"), true}, {22, QStringLiteral("回踩"), true},
               {30, QStringLiteral("缩量"), false}};
    d.tags = {{12, b[12].high, QStringLiteral("前高")}, {33, b[33].low, QStringLiteral("止损")}};
    double top = b[0].high, bottom = b[0].low;
    for (const KlineBar& bar : b) {
        top = std::max(top, bar.high);
        bottom = std::min(bottom, bar.low);
    }
    d.levels = {{top, QStringLiteral("压力位")}, {bottom, QStringLiteral("支撑位")}};
    d.zones = {{3, 9, QStringLiteral("整理")}, {24, 31, QStringLiteral("回调")}};
    return d;
}

inline LearnChartData volumeFigure() {
    LearnChartData d;
    d.bars = learnBars(30, 5);
    d.marks = {{14, QStringLiteral("天量"), true}};
    // The walk gives no volume below 1e5, so the marked bar has at least 4e5.
    d.bars[14].volume *= 4;
    d.sub = LearnChartSub{QStringLiteral("vol"), {}, std::nullopt, {}};
    return d;
}

// A MACD-like panel: two lines, a histogram around zero and a zero line.
inline LearnChartData histogramFigure() {
    LearnChartData d;
    d.bars = learnBars(60, 9);
    LearnSeries dif, dea, hist;
    // Both averages start at the first close, so the first entry of all three series is 0.
    double fast = d.bars[0].close, slow = fast, signal = 0;
    for (const KlineBar& b : d.bars) {
        fast += (b.close - fast) * 2 / 13;
        slow += (b.close - slow) * 2 / 27;
        const double x = fast - slow;
        signal += (x - signal) * 2 / 10;
        dif.push_back(x);
        dea.push_back(signal);
        // Twice the distance between the lines, negative while x is under the signal: x = 0.10 and
        // signal = 0.06 give 0.08.
        hist.push_back(2 * (x - signal));
    }
    d.marks = {{40, QStringLiteral("金叉"), false}};
    d.sub = LearnChartSub{QStringLiteral("macd"), {{QStringLiteral("DIF"), dif}, {QStringLiteral("DEA"), dea}}, hist, {0}};
    return d;
}

// A KDJ-like panel: three lines between 0 and 100 and two reference levels.
inline LearnChartData linePanelFigure() {
    LearnChartData d;
    d.bars = learnBars(45, 11);
    LearnSeries k, dd, j;
    double kv = 50, dv = 50;
    for (std::size_t i = 0; i < d.bars.size(); ++i) {
        double hi = d.bars[i].high, lo = d.bars[i].low;
        // The window is the last nine bars, or fewer at the start. The index is unsigned, so i - 8
        // would wrap round for i below 8.
        for (std::size_t m = i >= 8 ? i - 8 : 0; m <= i; ++m) {
            hi = std::max(hi, d.bars[m].high);
            lo = std::min(lo, d.bars[m].low);
        }
        // A window without any range gives 50 instead of a division by zero. With lo 9, hi 11 and
        // close 10.5 rsv is 75; from 50 and 50, kv becomes 58.33, dv 52.78 and j 69.44.
        const double rsv = hi > lo ? (d.bars[i].close - lo) / (hi - lo) * 100 : 50;
        kv = kv * 2 / 3 + rsv / 3;
        dv = dv * 2 / 3 + kv / 3;
        k.push_back(kv);
        dd.push_back(dv);
        // This one can leave 0 to 100: kv = 90 and dv = 70 give 130.
        j.push_back(3 * kv - 2 * dv);
    }
    d.levels = {{d.bars[20].close, QStringLiteral("参考价")}};
    d.sub = LearnChartSub{QStringLiteral("kdj"), {{QStringLiteral("K"), k}, {QStringLiteral("D"), dd}, {QStringLiteral("J"), j}},
                          std::nullopt, {80, 20}};
    return d;
}

}  // namespace vt::test
