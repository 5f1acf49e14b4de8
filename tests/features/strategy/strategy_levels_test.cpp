/*
 * Checks the price lines drawn for a strategy's entry and exit rules, using made-up bars whose
 * extremes and means can be worked out by hand. The small helpers over the last n bars are tested
 * first, then the function that turns a spec and bars into labelled levels, with the entry line
 * before the exit line. Specs are built from JSON text, so reading the parameters is exercised
 * too. The last tests cover input that gives no line and an exit line that nearly meets the entry
 * line.
 */
#include "features/strategy/model/strategy_levels.h"
#include "features/strategy/model/strategy_spec.h"
#include "kline/model/kline_bar.h"
#include "reading.h"

#include <cmath>
#include <numeric>

namespace vt {
namespace {

// Bar i has high 100 + i, low 50 - i and close 10 + i, so the last n bars' extremes and
// means are easy to tell apart.
std::vector<KlineBar> ramp(int count) {
    std::vector<KlineBar> bars;
    for (int i = 0; i < count; ++i) {
        KlineBar b;
        // Indexes run from -count up to -1, so the last bar is -1 whatever the length.
        b.index = i - count;
        b.open = b.close = 10 + i;
        b.high = 100 + i;
        b.low = 50 - i;
        bars.push_back(b);
    }
    return bars;
}

std::vector<KlineBar> flat(int count, double price) {
    std::vector<KlineBar> bars(static_cast<std::size_t>(count));
    for (auto& b : bars) b.open = b.high = b.low = b.close = price;
    return bars;
}

// The params are pasted in as raw JSON and must be valid objects. An id of "x" matches no known
// block, which lets a case test one side alone.
StrategySpec spec(const std::string& entryId, const std::string& entryParams, const std::string& exitRule,
                  const std::string& exitParams) {
    std::string text = R"({"entry": {"kind": "indicator", "id": ")" + entryId + R"(", "params": )" + entryParams +
                       R"(}, "exit": {"kind": "rule", "rule": ")" + exitRule + R"(", "params": )" + exitParams + "}}";
    return test::readStrategyModel<StrategySpec>(text);
}

TEST(StrategyLevels, HelpersOverTheLastBars) {
    const auto bars = ramp(30);
    // Thirty bars have highs 100 to 129 and lows 50 down to 21, and both extremes sit on the last
    // bar.
    EXPECT_EQ(highestHighOf(bars, 20), 129.0);
    EXPECT_EQ(lowestLowOf(bars, 20), 21.0);
    // A missing, zero or negative count gives nothing, and so does one larger than the 30 bars; a
    // shorter window is not used in its place.
    for (std::optional<int> n :
         {std::optional<int>(), std::optional<int>(0), std::optional<int>(-1), std::optional<int>(31)}) {
        EXPECT_FALSE(highestHighOf(bars, n));
        EXPECT_FALSE(lowestLowOf(bars, n));
        EXPECT_TRUE(warmupTail(bars, n).empty());
    }
    // Asking for exactly as many bars as there are is still allowed.
    EXPECT_EQ(warmupTail(bars, 30).size(), 30u);
    // Mean of closes 30..39.
    EXPECT_DOUBLE_EQ(*movingAvgOf(bars, 10), 34.5);
    EXPECT_FALSE(movingAvgOf(bars, 31));
    EXPECT_FALSE(movingAvgOf(bars, 0));

    // Closes 1, 2, 3, 4: mean 2.5, population deviation sqrt(1.25).
    std::vector<KlineBar> four = flat(4, 0);
    for (int i = 0; i < 4; ++i) four[static_cast<std::size_t>(i)].close = i + 1;
    // The squared distances add up to 5, and 5 / 4 = 1.25, so the band is about 4.736. Dividing by
    // 3, as a sample deviation does, would give about 5.082 and fail.
    EXPECT_NEAR(*bollUpperOf(four, 4, 2), 2.5 + 2 * std::sqrt(1.25), 1e-9);
    EXPECT_FALSE(bollUpperOf(four, 5, 2));
}

TEST(StrategyLevels, LinesByBlock) {
    struct Case {
        const char* name;
        StrategySpec spec;
        int bars;
        std::vector<StrategyLevel> expected;
    };
    const auto bars300 = ramp(300);
    // The last 250 closes are 60 to 309, so the mean is 184.5. Sums of whole numbers this small
    // are exact in a double, so the exact comparison below holds.
    const double mean250 = (std::accumulate(bars300.end() - 250, bars300.end(), 0.0,
                                            [](double s, const KlineBar& b) { return s + b.close; })) /
                           250;
    // A count of 20.7 is read as 20, while 19 bars are too few for 20. Averages and middle bands
    // over 20 bars give no line; those over 60, 120 and 250 do. The last 120 closes are 190 to
    // 309, mean 249.5, and the last 60 are 250 to 309, mean 279.5. A missing k gives no upper
    // band.
    const Case cases[] = {
        {"donchian over too few bars", spec("donchian_high_break", R"({"n": 20})", "hold", "{}"), 19, {}},
        {"donchian", spec("donchian_high_break", R"({"n": 20.7})", "hold", "{}"), 30, {{129, "前20根高 · 突破进场"}}},
        {"high60_vol", spec("high60_vol", R"({"n": 5})", "x", "{}"), 30, {{129, "前5根高 · 放量突破"}}},
        {"sperandeo", spec("sperandeo_123_reversal", R"({"swing": 3})", "x", "{}"), 30, {{129, "前高 · 反抽不过"}}},
        {"boll upper without k", spec("boll_break_upper", R"({"n": 20})", "x", "{}"), 30, {}},
        {"donchian low", spec("x", "{}", "donchian_low_break", R"({"n": 10})"), 30, {{21, "前10根低 · 止损"}}},
        {"swing low", spec("x", "{}", "swing_low_break", R"({"swing": 5})"), 30, {{21, "前低 · 跌破离场"}}},
        {"short ma", spec("x", "{}", "ma_break", R"({"ma": 20})"), 300, {}},
        {"short boll mid", spec("x", "{}", "boll_mid_break", R"({"n": 20})"), 300, {}},
        {"year line", spec("x", "{}", "ma_break", R"({"ma": 250})"), 300, {{mean250, "年线 · 跌破离场"}}},
        {"ma 120", spec("x", "{}", "ma_break", R"({"ma": 120})"), 300, {{(190 + 309) / 2.0, "MA120 · 跌破离场"}}},
        {"boll mid 60",
         spec("x", "{}", "boll_mid_break", R"({"n": 60})"),
         300,
         {{(250 + 309) / 2.0, "中轨 · 跌破离场"}}},
        {"entry then exit",
         spec("donchian_high_break", R"({"n": 20})", "donchian_low_break", R"({"n": 20})"),
         30,
         {{129, "前20根高 · 突破进场"}, {21, "前20根低 · 止损"}}},
    };
    for (const auto& c : cases) {
        const auto all = ramp(c.bars);
        EXPECT_EQ(strategyLevelsFor(c.spec, all), c.expected) << c.name;
    }
}

TEST(StrategyLevels, NoSpecPatternsAndDegeneratePrices) {
    const auto bars = ramp(30);
    EXPECT_TRUE(strategyLevelsFor(std::nullopt, bars).empty());
    EXPECT_TRUE(strategyLevelsFor(spec("donchian_high_break", R"({"n": 5})", "x", "{}"), {}).empty());
    // A pattern entry has no price to draw, and neither does holding for a number of bars.
    const auto patternSpec = test::readStrategyModel<StrategySpec>(
        R"({"entry": {"kind": "pattern", "id": "p1"}, "exit": {"kind": "rule", "rule": "hold"}})");
    EXPECT_TRUE(strategyLevelsFor(patternSpec, bars).empty());
    // Lows 50 - i reach zero and below at the end of a long ramp.
    EXPECT_TRUE(strategyLevelsFor(spec("x", "{}", "donchian_low_break", R"({"n": 10})"), ramp(60)).empty());
}

TEST(StrategyLevels, AnExitLineTooCloseToTheEntryLineIsLeftOut) {
    // Entry at the highest high 10.0; the exit line sits at the lowest low.
    const auto withLow = [](double low) {
        // The highs stay at 10.0, so the entry line is fixed and low alone sets the gap to the
        // exit line.
        auto bars = flat(5, 10.0);
        for (auto& b : bars) b.low = low;
        return strategyLevelsFor(spec("donchian_high_break", R"({"n": 5})", "donchian_low_break", R"({"n": 5})"), bars);
    };
    // The low can't sit above the high in a real bar, but the rule only looks at prices.
    EXPECT_EQ(withLow(10.0005).size(), 1u);
    // A gap of 0.0005 loses the exit line and one of 0.002 keeps it, so the limit must stay
    // between the two at a price of 10.
    EXPECT_EQ(withLow(10.002).size(), 2u);
}

}  // namespace
}  // namespace vt
