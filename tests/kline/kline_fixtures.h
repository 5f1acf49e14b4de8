/*
 * Makes random price series from a seed, turns them into KlineBar lists, and compares numbers or
 * whole series with messages that name the failing position. randomPrices fills a Prices and
 * barsOf converts it one to one. The comparisons come in two strengths, within a tolerance or bit
 * for bit.
 */
#pragma once
// Small helpers shared by the chart-engine tests: generated price series and comparisons.

#include "kline/model/kline_bar.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace vt::test {

// Parallel columns: position i in each vector is the same bar. size looks at close alone, so all
// five must grow together.
struct Prices {
    std::vector<double> open, high, low, close, volume;
    std::size_t size() const { return close.size(); }
};

// A random walk with the awkward bits real data has: flat stretches where every price is
// the same, bars whose high equals their low, jumps, and zero volumes.
inline Prices randomPrices(std::size_t n, std::uint64_t seed, double start = 20) {
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> u(0, 1);
    Prices p;
    double price = start;
    std::size_t flat = 0;
    for (std::size_t i = 0; i < n; ++i) {
        // A run lasts 3 to 32 bars, because u stays below 1, and no new run starts while one is
        // being counted down.
        if (flat == 0 && u(rng) < 0.03) flat = 3 + static_cast<std::size_t>(u(rng) * 30);
        double o, h, l, c;
        if (flat > 0) {
            --flat;
            o = h = l = c = price;
        } else {
            o = price;
            // The close moves by at most 3%, or 15% on about one bar in fifty: from 20, that is
            // 19.4 to 20.6, or 17 to 23.
            c = price * (1 + (u(rng) - 0.5) * (u(rng) < 0.02 ? 0.3 : 0.06));
            h = std::max(o, c) * (1 + u(rng) * 0.02);
            l = std::min(o, c) * (1 - u(rng) * 0.02);
            // Must come before price is updated, so that a one-price bar passes its open on as the
            // next open.
            if (u(rng) < 0.03) h = l = c = o;
            price = c;
        }
        p.open.push_back(o);
        p.high.push_back(h);
        p.low.push_back(l);
        p.close.push_back(c);
        p.volume.push_back(u(rng) < 0.05 ? 0 : 1e5 * (1 + u(rng)));
    }
    return p;
}

// firstIndex may be negative: with -30, the bar at position 30 has index 0. Fields not set here,
// such as date and groups, keep their defaults.
inline std::vector<KlineBar> barsOf(const Prices& p, int firstIndex = 0) {
    std::vector<KlineBar> bars;
    for (std::size_t i = 0; i < p.size(); ++i) {
        KlineBar b;
        b.index = firstIndex + static_cast<int>(i);
        b.open = p.open[i];
        b.high = p.high[i];
        b.low = p.low[i];
        b.close = p.close[i];
        b.volume = p.volume[i];
        b.amount = p.volume[i] * p.close[i];
        bars.push_back(b);
    }
    return bars;
}

// Equal within 1e-9 of the larger magnitude (at least 1); NaN matches only NaN.
inline ::testing::AssertionResult near(double a, double b, double rel = 1e-9) {
    if (std::isnan(a) || std::isnan(b)) {
        if (std::isnan(a) && std::isnan(b)) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << a << " vs " << b;
    }
    const double scale = std::max({1.0, std::abs(a), std::abs(b)});
    if (std::abs(a - b) <= rel * scale) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << a << " vs " << b << " (diff " << (a - b) << ")";
}

// Bit for bit, NaN matching NaN.
inline bool same(double a, double b) {
    if (std::isnan(a) && std::isnan(b)) return true;
    std::uint64_t x, y;
    // Comparing bits tells 0.0 from -0.0, which == would not. memcpy reads them without breaking
    // the aliasing rules.
    std::memcpy(&x, &a, sizeof x);
    std::memcpy(&y, &b, sizeof y);
    return x == y;
}

template <class A, class B>
void expectNearSeries(const A& actual, const B& expected, const std::string& what) {
    // Sizes are checked first so that indexing stays in range. A failed ASSERT returns from this
    // helper only, and the calling test goes on.
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (std::size_t i = 0; i < actual.size(); ++i) {
        ASSERT_TRUE(near(actual[i], expected[i])) << what << " at " << i;
    }
}

template <class A, class B>
void expectSameSeries(const A& actual, const B& expected, const std::string& what) {
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (std::size_t i = 0; i < actual.size(); ++i) {
        ASSERT_TRUE(same(actual[i], expected[i])) << what << " at " << i << ": " << actual[i] << " vs " << expected[i];
    }
}

}  // namespace vt::test
