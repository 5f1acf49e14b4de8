/*
 * Checks the indicator functions and IndicatorSet, which computes the same indicators together.
 * Hand-made cases fix the formulas and where each line starts, and the functions are then compared
 * within a tolerance with the plain versions in namespace ref over random prices. IndicatorSet is
 * held to the single functions bit by bit. It can be filled by compute() in one call or by push()
 * one position at a time, with checkpoint() and rollback() to undo pushes, and both ways must
 * agree exactly. NaN means no value throughout, so gaps are compared like numbers.
 */
#include "kline/engine/indicators.h"

#include "kline/kline_fixtures.h"
#include "kline/reference_indicators.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace vt {
namespace {

using test::expectNearSeries;
using test::expectSameSeries;
using test::near;

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// An empty series also gives true, so a test that cares about the length has to check it
// separately.
bool allNaN(const Series& s) {
    return std::all_of(s.begin(), s.end(), [](double v) { return std::isnan(v); });
}

// Returns the size when nothing is defined, a result that no real position can equal.
std::size_t firstDefined(const Series& s) {
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (!std::isnan(s[i])) return i;
    }
    return s.size();
}

// ---- small hand-made cases ----------------------------------------------------------------

TEST(Indicators, MovingAveragesOfHandFixtures) {
    expectNearSeries(movingAverage({1, 2, 3, 4}, 2), Series{NaN, 1.5, 2.5, 3.5}, "ma2");
    EXPECT_TRUE(allNaN(movingAverage({1, 2, 3, 4}, 5)));
    EXPECT_TRUE(movingAverage({}, 3).empty());
    // The EMA starts from the first price and has no gap. A period of 3 gives the weight 2 / (3 +
    // 1) = 0.5, so the second value is 10 + 0.5 * (20 - 10) = 15.
    expectNearSeries(exponentialMovingAverage({10, 20}, 3), Series{10, 15}, "ema3");

    const auto b = boll({1, 2, 3, 4, 5}, 3);
    // The deviation divides by n, not by n - 1: around their mean of 2, the squares for 1, 2, 3
    // add up to 2, and 2 / 3 is the variance. The other two windows have the same spread.
    const double sd = std::sqrt(2.0 / 3.0);
    expectNearSeries(b.middle, Series{NaN, NaN, 2, 3, 4}, "middle");
    expectNearSeries(b.upper, Series{NaN, NaN, 2 + 2 * sd, 3 + 2 * sd, 4 + 2 * sd}, "upper");
    expectNearSeries(b.lower, Series{NaN, NaN, 2 - 2 * sd, 3 - 2 * sd, 4 - 2 * sd}, "lower");
    // The third argument is the band width in deviations, which is 2 when left out.
    expectNearSeries(boll({1, 2, 3}, 3, 1).upper, Series{NaN, NaN, 2 + sd}, "band width");

    // Bias is the distance from the mean in percent: the mean of 10, 10, 13 is 11, and (13 - 11) /
    // 11 * 100 gives 18.18.
    expectNearSeries(bias({10, 10, 13}, 3), Series{NaN, NaN, 18.181818181818182}, "bias");
}

TEST(Indicators, OscillatorsOfHandFixtures) {
    // Both averages start from the same first price, so the difference, its signal line and the
    // histogram begin at 0. Values exist from the first bar, even with a period of 26 over three
    // prices.
    const auto m = macd({5, 7, 6}, 12, 26, 9);
    EXPECT_EQ(m.dif[0], 0);
    EXPECT_EQ(m.dea[0], 0);
    EXPECT_EQ(m.hist[0], 0);
    EXPECT_FALSE(std::isnan(m.hist[2]));

    // RSI works on the changes between closes, so a period of 12 needs 13 closes and the first
    // value stands at position 12.
    Series thirteen(13);
    for (int i = 0; i < 13; ++i) thirteen[i] = 10 + i % 3;
    const auto r = rsi(thirteen, 12);
    EXPECT_EQ(firstDefined(r), 12u);

    Series rising(20), falling(20);
    for (int i = 0; i < 20; ++i) {
        rising[i] = 10 + i;
        falling[i] = 50 - i;
    }
    // Prices that only rise have an average loss of 0, and the result must be exactly 100 instead
    // of a division by that 0. Falling prices give the opposite end, 0.
    for (double v : rsi(rising, 6)) EXPECT_TRUE(std::isnan(v) || v == 100);
    for (double v : rsi(falling, 6)) EXPECT_TRUE(std::isnan(v) || v == 0);

    // high = low everywhere: K and D never leave 50.
    const Series flat(12, 7.5);
    // The window's range is 0, so the raw value cannot be divided out and counts as 50. The first
    // full window of 9 ends at position 8, and J follows as 3 * 50 - 2 * 50 = 50.
    const auto k = kdj(flat, flat, flat, 9);
    for (std::size_t i = 8; i < 12; ++i) {
        EXPECT_EQ(k.k[i], 50);
        EXPECT_EQ(k.d[i], 50);
        EXPECT_EQ(k.j[i], 50);
    }
    // Williams %R has the same zero range here and takes the middle of its scale from -100 to 0.
    for (double v : williamsR({5, 5, 5}, {5, 5, 5}, {5, 5, 5}, 2)) EXPECT_TRUE(std::isnan(v) || v == -50);
    // A flat stretch at a price where a plain running mean misses by an ulp (and the ulp
    // alone passes the 1e-12 threshold), after a stretch that set the sums going.
    Series high, low, close;
    // High and low lie equally far from the close, so the typical price is v in both stretches and
    // the flat one has no spread at all.
    for (int i = 0; i < 80; ++i) {
        const double v = i < 60 ? 12000 + (i * 37 % 11) : 12345.678;
        high.push_back(v + (i < 60 ? 5 : 0));
        low.push_back(v - (i < 60 ? 5 : 0));
        close.push_back(v);
    }
    const Series c = cci(high, low, close, 3);
    // The window of 3 is flat from position 62 on, when it holds 60, 61 and 62. The result must be
    // exactly 0: a rounding remainder divided by a mean deviation of the same tiny size would give
    // a large CCI out of nothing.
    for (int i = 62; i < 80; ++i) EXPECT_EQ(c[i], 0) << i;

    // Williams %R and KDJ's raw value by hand: window highs 3, lows 1.
    expectNearSeries(williamsR({2, 3}, {1, 2}, {1.5, 2.5}, 2), Series{NaN, -25}, "wr");
    // The close of 2.5 lies 1.5 above the low in a range of 2, so the raw value is 75. K takes one
    // third of it and two thirds of its starting value of 50, about 58.33.
    expectNearSeries(kdj({2, 3}, {1, 2}, {1.5, 2.5}, 2).k, Series{NaN, (2 * 50 + 75) / 3.0}, "k");
    // True range takes the gap from the previous close; ATR seeds with a plain mean.
    expectNearSeries(trueRange({10, 12, 11}, {9, 11, 8}, {9.5, 11.5, 9}), Series{1, 2.5, 3.5}, "tr");
    // The second bar's true range is 12 - 9.5 = 2.5 and the third's is 11.5 - 8 = 3.5, both wider
    // than the bars themselves. The seed is (1 + 2.5) / 2 = 1.75, and the next value is (1.75 * 1
    // + 3.5) / 2 = 2.625.
    expectNearSeries(atr({10, 12, 11}, {9, 11, 8}, {9.5, 11.5, 9}, 2), Series{NaN, 1.75, 2.625}, "atr");
}

TEST(Indicators, ParabolicSarStartsOnTheFifthBarAndFlips) {
    const Series h{10, 11, 12, 13, 14, 15, 16, 17};
    const Series l{9, 10, 11, 12, 13, 14, 15, 16};
    // Four bars are one too few for any value, and with five or six the first value still stands
    // at position 4.
    for (std::size_t n : {4u, 5u, 6u}) {
        const auto s = parabolicSar(Series(h.begin(), h.begin() + n), Series(l.begin(), l.begin() + n));
        for (std::size_t i = 0; i < n; ++i) EXPECT_EQ(std::isnan(s[i].value), i < 4) << n << " bars, at " << i;
    }
    auto s = parabolicSar(h, l);
    EXPECT_TRUE(s[4].rising);
    EXPECT_EQ(s[4].value, 9);  // lowest low of the first five

    // A rising run whose low then collapses: the SAR jumps to the highest high reached.
    Series h2 = h, l2 = l;
    h2.push_back(16);
    l2.push_back(1);
    // The low of 1 breaks through the rising SAR. On the flip the value becomes the highest high
    // of the run, 17, and not the last bar's own high of 16.
    s = parabolicSar(h2, l2);
    EXPECT_FALSE(s.back().rising);
    EXPECT_EQ(s.back().value, 17);
}

TEST(Indicators, AveragePriceStartsAtTheGame) {
    // The third argument is the position where averaging starts. With all volumes 0 there is no
    // weight to divide by, so the result falls back to the plain mean: 13, then (13 + 14) / 2 =
    // 13.5, then 14.
    const auto a = averagePrice({10, 11, 12, 13, 14, 15}, {0, 0, 0, 0, 0, 0}, 3);
    expectNearSeries(a, Series{NaN, NaN, NaN, 13, 13.5, 14}, "plain mean without volume");
    // Weighted by volume, the second value is (10 * 1 + 20 * 3) / 4 = 17.5.
    expectNearSeries(averagePrice({10, 20}, {1, 3}, 0), Series{10, 17.5}, "volume weighted");
    // The volume list ends after the first bar, so the later prices weigh nothing and the average
    // stays at 10. A negative start acts like 0.
    expectNearSeries(averagePrice({10, 20, 30}, {1}, -4), Series{10, 10, 10}, "short volumes count 0");
    // A start beyond the data leaves nothing to average.
    EXPECT_TRUE(allNaN(averagePrice({10, 20}, {1, 1}, 9)));
}

// Every function: empty input, a period of 0 or less, and a period longer than the data.
TEST(Indicators, DegenerateInputsGiveNaNOfTheRightLength) {
    using Fn = std::function<Series(const Series&, int)>;
    // The functions that also need highs and lows use these through the reference captures below,
    // while the closes are passed in for each case.
    const Series h{3, 4, 5}, l{1, 2, 3};
    const std::vector<std::pair<const char*, Fn>> fns{
        {"ma", [](const Series& c, int n) { return movingAverage(c, n); }},
        {"boll", [](const Series& c, int n) { return boll(c, n).upper; }},
        {"kdj", [&](const Series& c, int n) { return kdj(h, l, c, n).k; }},
        {"rsi", [](const Series& c, int n) { return rsi(c, n); }},
        {"atr", [&](const Series& c, int n) { return atr(h, l, c, n); }},
        {"cci", [&](const Series& c, int n) { return cci(h, l, c, n); }},
        {"bias", [](const Series& c, int n) { return bias(c, n); }},
        {"wr", [&](const Series& c, int n) { return williamsR(h, l, c, n); }},
    };
    const Series c{2, 3, 4};
    for (const auto& [name, fn] : fns) {
        // The period 4 is just one longer than the data. With the largest int, a sum such as n + 1
        // would overflow, so a period has to be compared with the length before it goes into such
        // arithmetic.
        for (int n : {0, -3, 4, std::numeric_limits<int>::max()}) {
            const Series out = fn(c, n);
            EXPECT_EQ(out.size(), 3u) << name;
            EXPECT_TRUE(allNaN(out)) << name << " n=" << n;
        }
        // Only the closes are empty here, the highs and lows still have three values: the length
        // of the result follows the closes.
        EXPECT_TRUE(fn({}, 3).empty()) << name;
    }
    // EMA is not in the table because it has values from the first bar even when the period is
    // longer than the data. Only a period of 0 leaves it empty of numbers.
    EXPECT_TRUE(allNaN(exponentialMovingAverage(c, 0)));
    // One bad period out of the three is enough to make the whole line NaN.
    EXPECT_TRUE(allNaN(macd(c, 12, 0, 9).dif));
    EXPECT_TRUE(parabolicSar({}, {}).empty());
    // One bar: only the indicators without a warm-up have a value.
    EXPECT_EQ(exponentialMovingAverage({4}, 5), Series{4});
    EXPECT_EQ(movingAverage({4}, 1), Series{4});
    // One close has no change to measure, so even a period of 1 gives no RSI.
    EXPECT_TRUE(allNaN(rsi({4}, 1)));
}

// ---- against the plain reading ------------------------------------------------------------

struct Params {
    int a, b, c;  // three periods used across the indicators
};

TEST(Indicators, AgreeWithAPlainImplementation) {
    const std::vector<test::Prices> data{
        test::randomPrices(600, 1),
        test::randomPrices(600, 2, 0.05),     // penny prices
        test::randomPrices(600, 3, 25000.0),  // large prices: rounding shows first here
        test::randomPrices(40, 4),
    };
    // The periods run from 1, where a window is a single price, up to 250. Against the 40-bar
    // data, those from 50 up leave the windowed indicators without values, and the two sides must
    // agree on that too.
    const std::vector<Params> params{{1, 2, 3}, {5, 10, 20}, {6, 12, 24}, {9, 14, 26}, {50, 120, 250}};
    for (std::size_t d = 0; d < data.size(); ++d) {
        const auto& p = data[d];
        for (const auto& q : params) {
            // The tag names the data set and periods, since one failing line could come from any
            // pass of these loops.
            const std::string tag = "data " + std::to_string(d) + " periods " + std::to_string(q.a) + "," +
                                    std::to_string(q.b) + "," + std::to_string(q.c);
            for (int n : {q.a, q.b, q.c}) {
                const std::string t = tag + " n=" + std::to_string(n);
                expectNearSeries(movingAverage(p.close, n), ref::ma(p.close, n), "ma " + t);
                expectNearSeries(exponentialMovingAverage(p.close, n), ref::ema(p.close, n), "ema " + t);
                const auto b = boll(p.close, n);
                const auto rb = ref::boll(p.close, n);
                expectNearSeries(b.upper, rb.upper, "boll upper " + t);
                expectNearSeries(b.middle, rb.middle, "boll middle " + t);
                expectNearSeries(b.lower, rb.lower, "boll lower " + t);
                const auto k = kdj(p.high, p.low, p.close, n);
                const auto rk = ref::kdj(p.high, p.low, p.close, n);
                expectNearSeries(k.k, rk.k, "k " + t);
                expectNearSeries(k.d, rk.d, "d " + t);
                expectNearSeries(k.j, rk.j, "j " + t);
                expectNearSeries(rsi(p.close, n), ref::rsi(p.close, n), "rsi " + t);
                expectNearSeries(atr(p.high, p.low, p.close, n), ref::atr(p.high, p.low, p.close, n), "atr " + t);
                expectNearSeries(cci(p.high, p.low, p.close, n), ref::cci(p.high, p.low, p.close, n), "cci " + t);
                expectNearSeries(bias(p.close, n), ref::bias(p.close, n), "bias " + t);
                expectNearSeries(williamsR(p.high, p.low, p.close, n), ref::williamsR(p.high, p.low, p.close, n),
                                 "wr " + t);
            }
            // Up to here each period was tried alone; now the three serve together as the MACD
            // periods. The average price below takes the first of them as its start position.
            const auto m = macd(p.close, q.a, q.b, q.c);
            const auto rm = ref::macd(p.close, q.a, q.b, q.c);
            expectNearSeries(m.dif, rm.dif, "dif " + tag);
            expectNearSeries(m.dea, rm.dea, "dea " + tag);
            expectNearSeries(m.hist, rm.hist, "hist " + tag);
            expectNearSeries(averagePrice(p.close, p.volume, q.a), ref::averagePrice(p.close, p.volume, q.a),
                             "avg " + tag);
        }
        // SAR and true range take no period, so they are compared once for each data set.
        const auto s = parabolicSar(p.high, p.low);
        const auto rs = ref::sar(p.high, p.low);
        ASSERT_EQ(s.size(), rs.size());
        for (std::size_t i = 0; i < s.size(); ++i) {
            ASSERT_TRUE(near(s[i].value, rs[i].value)) << "sar data " << d << " at " << i;
            // The direction is compared only where the reference has a value. Ahead of the first
            // SAR there is no direction to agree on.
            if (!std::isnan(rs[i].value)) {
                ASSERT_EQ(s[i].rising, rs[i].rising) << "sar data " << d << " at " << i;
            }
        }
        expectNearSeries(trueRange(p.high, p.low, p.close), ref::trueRange(p.high, p.low, p.close), "tr");
    }
}

// ---- non-finite prices --------------------------------------------------------------------

// A bad bar leaves a gap where it stands; the recursions carry on as if it were not there.
TEST(Indicators, NonFinitePricesDoNotPoisonTheSeries) {
    const auto p = test::randomPrices(120, 7);
    for (double bad : {NaN, std::numeric_limits<double>::infinity()}) {
        Series h = p.high, l = p.low, c = p.close;
        const std::size_t at = 50;
        // All three prices of the bar are spoiled together, so removing that bar leaves clean data
        // to compare with.
        h[at] = l[at] = c[at] = bad;
        Series hw = p.high, lw = p.low, cw = p.close;  // the same data without the bad bar
        hw.erase(hw.begin() + at);
        lw.erase(lw.begin() + at);
        cw.erase(cw.begin() + at);

        // After the bad bar, position i must equal position i - 1 of the data without it, to the
        // bit. A tolerance would hide a recursion that had taken an extra step.
        const auto shiftedEqual = [&](const Series& withBad, const Series& without, const char* what) {
            EXPECT_TRUE(std::isnan(withBad[at])) << what;
            for (std::size_t i = at + 1; i < withBad.size(); ++i) {
                ASSERT_TRUE(test::same(withBad[i], without[i - 1])) << what << " at " << i;
            }
        };
        shiftedEqual(exponentialMovingAverage(c, 10), exponentialMovingAverage(cw, 10), "ema");
        shiftedEqual(rsi(c, 6), rsi(cw, 6), "rsi");
        shiftedEqual(macd(c, 12, 26, 9).dea, macd(cw, 12, 26, 9).dea, "dea");
        // The true range at position 51 needs a previous close. For the two results to match, it
        // has to be the one from position 49, not the bad one in between.
        shiftedEqual(atr(h, l, c, 14), atr(hw, lw, cw, 14), "atr");
        // SAR results pair a value with a direction and are not a Series, so they need a loop of
        // their own.
        const auto sar = parabolicSar(h, l), sarw = parabolicSar(hw, lw);
        for (std::size_t i = at + 1; i < sar.size(); ++i) ASSERT_TRUE(test::same(sar[i].value, sarw[i - 1].value));

        // Windows are NaN while the bad value is inside them, and only then.
        const Series ma = movingAverage(c, 5);
        // A window of 5 holds position 50 from 50 to 54, and 55 is the first clean one. A running
        // sum that had taken in NaN or infinity could not get rid of it by subtracting, so the bad
        // value must be kept out of the sum.
        for (std::size_t i = 4; i < ma.size(); ++i) EXPECT_EQ(std::isnan(ma[i]), i >= at && i < at + 5) << i;
        const Series bb = boll(c, 5).upper;
        EXPECT_FALSE(std::isnan(bb[at + 5]));
        const Series cc = cci(h, l, c, 5);
        EXPECT_FALSE(std::isnan(cc[at + 5]));
        // Extremes skip the bad bar; KDJ keeps going.
        const auto k = kdj(h, l, c, 9);
        EXPECT_TRUE(std::isnan(k.k[at]));
        for (std::size_t i = at + 1; i < k.k.size(); ++i) EXPECT_FALSE(std::isnan(k.k[i])) << i;
        const Series wr = williamsR(h, l, c, 9);
        // The window of 9 at this position still contains the bad bar, so a value here shows that
        // the extremes came from the other bars.
        EXPECT_FALSE(std::isnan(wr[at + 1]));
        // The average price skips the bar but counts on.
        const Series avg = averagePrice(c, p.volume, 0);
        EXPECT_TRUE(std::isnan(avg[at]));
        EXPECT_FALSE(std::isnan(avg[at + 1]));
    }
}

// ---- the incremental set ------------------------------------------------------------------

void expectSameOutputs(const IndicatorSet& a, const IndicatorSet& b, const std::string& what) {
    const auto& x = a.out();
    const auto& y = b.out();
    for (int k = 0; k < 3; ++k) {
        expectSameSeries(x.ma[k], y.ma[k], what + " ma");
        expectSameSeries(x.ema[k], y.ema[k], what + " ema");
        expectSameSeries(x.bias[k], y.bias[k], what + " bias");
    }
    // RSI has two periods in the set, where ma, ema and bias have three.
    for (int k = 0; k < 2; ++k) expectSameSeries(x.rsi[k], y.rsi[k], what + " rsi");
    expectSameSeries(x.bollUpper, y.bollUpper, what + " boll upper");
    expectSameSeries(x.bollMiddle, y.bollMiddle, what + " boll middle");
    expectSameSeries(x.bollLower, y.bollLower, what + " boll lower");
    expectSameSeries(x.dif, y.dif, what + " dif");
    expectSameSeries(x.dea, y.dea, what + " dea");
    expectSameSeries(x.hist, y.hist, what + " hist");
    expectSameSeries(x.k, y.k, what + " k");
    expectSameSeries(x.d, y.d, what + " d");
    expectSameSeries(x.j, y.j, what + " j");
    expectSameSeries(x.sar, y.sar, what + " sar");
    // With four iterators std::equal compares the lengths as well, and would not run past the
    // shorter array.
    EXPECT_TRUE(std::equal(x.sarRising.begin(), x.sarRising.end(), y.sarRising.begin(), y.sarRising.end())) << what;
    expectSameSeries(x.atr, y.atr, what + " atr");
    expectSameSeries(x.cci, y.cci, what + " cci");
    expectSameSeries(x.wr, y.wr, what + " wr");
    expectSameSeries(x.avg, y.avg, what + " avg");
}

// The set against the single functions (same numbers to the bit) and, through them, against
// the plain reading.
TEST(IndicatorSet, MatchesTheSingleFunctions) {
    const auto p = test::randomPrices(700, 11);
    // The values are positional, so their order must follow the fields of VtIndicatorParams.
    // Periods such as 15 for boll differ from the defaults, so a set that ignored its parameters
    // would fail here.
    const VtIndicatorParams params{{3, 7, 30}, {4, 9, 40}, 15, {5, 14}, 8, 10, 12, 16, {2, 11, 33}, {6, 19, 5}};
    IndicatorSet set(params);
    // The 100 is the first position that counts for the average price, and must be the same as the
    // start given to averagePrice() below.
    set.compute(p.high, p.low, p.close, p.volume, 100);
    const auto& o = set.out();
    for (int k = 0; k < 3; ++k) {
        expectSameSeries(o.ma[k], movingAverage(p.close, params.ma[k]), "ma");
        expectSameSeries(o.ema[k], exponentialMovingAverage(p.close, params.ema[k]), "ema");
        expectSameSeries(o.bias[k], bias(p.close, params.bias[k]), "bias");
    }
    for (int k = 0; k < 2; ++k) expectSameSeries(o.rsi[k], rsi(p.close, params.rsi[k]), "rsi");
    const auto b = boll(p.close, params.boll);
    expectSameSeries(o.bollUpper, b.upper, "upper");
    expectSameSeries(o.bollLower, b.lower, "lower");
    const auto m = macd(p.close, params.macd[0], params.macd[1], params.macd[2]);
    expectSameSeries(o.dif, m.dif, "dif");
    expectSameSeries(o.dea, m.dea, "dea");
    expectSameSeries(o.hist, m.hist, "hist");
    const auto k = kdj(p.high, p.low, p.close, params.kdj);
    expectSameSeries(o.k, k.k, "k");
    expectSameSeries(o.j, k.j, "j");
    expectSameSeries(o.atr, atr(p.high, p.low, p.close, params.atr), "atr");
    expectSameSeries(o.cci, cci(p.high, p.low, p.close, params.cci), "cci");
    expectSameSeries(o.wr, williamsR(p.high, p.low, p.close, params.wr), "wr");
    expectSameSeries(o.avg, averagePrice(p.close, p.volume, 100), "avg");
    const auto s = parabolicSar(p.high, p.low);
    // The set keeps SAR values and directions in separate arrays, while the single function
    // returns them in pairs.
    for (std::size_t i = 0; i < s.size(); ++i) ASSERT_TRUE(test::same(o.sar[i], s[i].value)) << i;
}

// Growing the set one position at a time gives exactly what a full computation gives, and
// both agree with the plain reading of the formulas.
TEST(IndicatorSet, AppendingAgreesWithAFullComputation) {
    for (std::uint64_t seed : {21u, 22u, 23u}) {
        const auto p = test::randomPrices(900, seed, seed == 23 ? 9000.0 : 15.0);
        IndicatorSet grown;
        // push() takes a flag for each position where compute() takes a start, so i >= 30 here has
        // to go with the 30 below, or the average prices would differ.
        for (std::size_t i = 0; i < p.size(); ++i) grown.push(p.high[i], p.low[i], p.close[i], p.volume[i], i >= 30);
        IndicatorSet full;
        full.compute(p.high, p.low, p.close, p.volume, 30);
        // This comparison is exact, so a running sum may not depend on how the positions arrived.
        // The price level of 9000 for the last seed makes rounding differences larger in absolute
        // terms.
        expectSameOutputs(grown, full, "seed " + std::to_string(seed));

        const auto& o = grown.out();
        // The slots hold the default periods: slot 2 of ma is 20 bars, slot 0 of rsi is 6 and slot
        // 2 of bias is 24. Against the reference only closeness is asked for.
        expectNearSeries(o.ma[2], ref::ma(p.close, 20), "ma20");
        expectNearSeries(o.bollUpper, ref::boll(p.close, 20).upper, "boll");
        expectNearSeries(o.k, ref::kdj(p.high, p.low, p.close, 9).k, "k");
        expectNearSeries(o.rsi[0], ref::rsi(p.close, 6), "rsi6");
        expectNearSeries(o.cci, ref::cci(p.high, p.low, p.close, 14), "cci");
        expectNearSeries(o.wr, ref::williamsR(p.high, p.low, p.close, 14), "wr");
        expectNearSeries(o.bias[2], ref::bias(p.close, 24), "bias24");
        expectNearSeries(o.dea, ref::macd(p.close, 12, 26, 9).dea, "dea");
        expectNearSeries(o.atr, ref::atr(p.high, p.low, p.close, 14), "atr");
        expectNearSeries(o.avg, ref::averagePrice(p.close, p.volume, 30), "avg");
    }
}

TEST(IndicatorSet, RollbackReplacesTheLastPositions) {
    const auto p = test::randomPrices(300, 31);
    IndicatorSet set;
    for (std::size_t i = 0; i < 200; ++i) set.push(p.high[i], p.low[i], p.close[i], p.volume[i], true);
    set.checkpoint();
    // If rollback left anything behind, the extremes of 1e6 and -1e6 would dominate the high and
    // low windows, and the NaN close would upset the recursions.
    set.push(1e6, -1e6, NaN, 0, true);  // garbage that must leave no trace
    set.push(3, 2, 1, 0, true);
    // One rollback undoes both pushes, back to the 200 positions held at the checkpoint.
    set.rollback();
    EXPECT_EQ(set.size(), 200u);
    for (std::size_t i = 200; i < 300; ++i) set.push(p.high[i], p.low[i], p.close[i], p.volume[i], true);
    IndicatorSet full;
    // The start of 0 matches the true flag given with each push.
    full.compute(p.high, p.low, p.close, p.volume, 0);
    expectSameOutputs(set, full, "after rollback");
}

// Non-finite input switches the set to its careful path; growing and computing still agree.
TEST(IndicatorSet, NonFiniteInputGrowsLikeAFullComputation) {
    auto p = test::randomPrices(200, 41);
    // The first two bad values sit on neighbouring bars, so one gap follows directly on another,
    // and they spoil different prices.
    p.close[60] = NaN;
    p.high[61] = std::numeric_limits<double>::infinity();
    p.low[120] = NaN;
    IndicatorSet grown;
    for (std::size_t i = 0; i < p.size(); ++i) grown.push(p.high[i], p.low[i], p.close[i], p.volume[i], true);
    IndicatorSet full;
    full.compute(p.high, p.low, p.close, p.volume, 0);
    expectSameOutputs(grown, full, "nan");
    // Two series that were NaN to the end would also count as equal, so these checks make sure
    // that the lines recovered.
    EXPECT_FALSE(std::isnan(full.out().ema[0].back()));
    EXPECT_FALSE(std::isnan(full.out().k.back()));

    // Long histories are computed a stretch at a time; a bad value far in takes the careful
    // path from its own stretch on, and the result is still what growing gives.
    auto q = test::randomPrices(1600, 42);
    q.close[1100] = NaN;
    q.low[1101] = -std::numeric_limits<double>::infinity();
    IndicatorSet grownLong;
    // The average starts at 700, well ahead of the bad values at 1100 and 1101, so it is already
    // under way when they arrive.
    for (std::size_t i = 0; i < q.size(); ++i) grownLong.push(q.high[i], q.low[i], q.close[i], q.volume[i], i >= 700);
    IndicatorSet fullLong;
    fullLong.compute(q.high, q.low, q.close, q.volume, 700);
    expectSameOutputs(grownLong, fullLong, "late nan");
}

// Copies own their values; a moved-from set is empty and usable again.
TEST(IndicatorSet, CopiesAndMovesKeepTheirOwnValues) {
    const auto p = test::randomPrices(700, 51);
    IndicatorSet a;
    a.compute(p.high, p.low, p.close, p.volume, 10);
    // This copy keeps the state of 700 positions untouched, for comparison with the other copy and
    // later with the reused set.
    IndicatorSet reference = a;
    IndicatorSet copy = a;
    // If the copies shared storage with a, this push would show up in them, as extra length or as
    // changed values.
    a.push(5, 4, 4.5, 100, true);  // changes a only
    expectSameOutputs(copy, reference, "copy");
    EXPECT_EQ(copy.size(), 700u);

    IndicatorSet moved = std::move(a);
    EXPECT_EQ(moved.size(), 701u);
    EXPECT_EQ(a.size(), 0u);  // NOLINT(bugprone-use-after-move): the moved-from state is specified
    // compute() fills the emptied set from the start, and nothing of the extra position pushed
    // before the move may come back.
    a.compute(p.high, p.low, p.close, p.volume, 10);
    expectSameOutputs(a, reference, "reused after move");

    // The target already holds 700 positions, and all of them must give way to the 701 of the
    // other set.
    copy = moved;
    expectSameOutputs(copy, moved, "assigned");
    // Emptying the set that was assigned from shows that the assignment made a real copy: copy
    // still has its 701 positions afterwards.
    moved = IndicatorSet();
    EXPECT_EQ(moved.size(), 0u);
    EXPECT_EQ(copy.size(), 701u);
}

}  // namespace
}  // namespace vt
