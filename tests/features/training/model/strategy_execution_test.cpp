/*
 * Checks how a finished or running game is judged against a strategy's rules: up to three lines,
 * for the entry price, the stop and the number of bars held. The fixtures build 20 warm-up bars,
 * ten game bars and a few fills, from which strategyExecutionFor() works out the levels and
 * verdicts. The last test reaches the same logic through a SessionView, whose strategy id is
 * looked up in a StrategyBook. The expected prices depend on the exact highs and lows of the
 * fixtures, so a change there shifts many cases.
 */
#include "features/strategy/model/strategy_levels.h"
#include "features/strategy/model/train_strategy.h"
#include "features/training/model/session_view.h"
#include "features/training/model/strategy_execution.h"

#include <gtest/gtest.h>

#include <limits>

namespace vt {
namespace {

// Open equals close, as the cases depend on lows, highs and indices. Mind the argument order: low
// and high come before close.
KlineBar bar(int index, double low, double high, double close) {
    KlineBar b;
    b.index = index;
    b.open = close;
    b.close = close;
    b.low = low;
    b.high = high;
    return b;
}

// 20 warm-up bars whose highest high is 11 and lowest low 9.
std::vector<KlineBar> warmup20() {
    // Indices run from -20 to -1, so the warm-up ends right before game bar 0. The high of 11 and
    // the low of 9 sit on different bars, inside the window of 20 that the strategies below ask
    // for.
    std::vector<KlineBar> w;
    for (int i = 0; i < 20; ++i) w.push_back(bar(i - 20, 9.5, 10.5, 10));
    w[5].high = 11;
    w[12].low = 9;
    return w;
}

// Game bars 0..9 at 10, except the lows given.
std::vector<KlineBar> game(std::initializer_list<std::pair<int, double>> lows = {}) {
    // The usual low of 9.8 stays above the warm-up low of 9, so a stop at 9 is touched just where
    // a case lowers a bar.
    std::vector<KlineBar> b;
    for (int i = 0; i < 10; ++i) b.push_back(bar(i, 9.8, 10.5, 10));
    for (const auto& [i, low] : lows) b[static_cast<std::size_t>(i)].low = low;
    return b;
}

TrainFill fill(int barIndex, const char* side, double price) {
    TrainFill f;
    f.barIndex = barIndex;
    f.side = QString::fromLatin1(side);
    f.price = price;
    f.qty = 100;
    return f;
}

StrategySpec spec(const char* text) {
    const auto doc = json::parse(text);
    return StrategySpec::fromJson(json::Obj(doc));
}

// With warmup20() this strategy enters at 11, the highest high of 20 bars, stops at 9, their
// lowest low, and asks for 5 bars held.
const char* kDonchian = R"({"entry": {"kind": "indicator", "id": "donchian_high_break", "params": {"n": 20}},
    "exit": {"kind": "rule", "rule": "donchian_low_break", "params": {"n": 20, "hold_bars": 5}}})";

struct Line {
    const char* title;
    const char* detail;
    const char* verdict;  // nullptr: none
    std::optional<bool> ok;
};

// The size check protects the indexing below. As an ASSERT in a helper it leaves this function
// alone, so the caller goes on with its next case.
void expectLines(const std::vector<ExecutionLine>& got, const std::vector<Line>& want, const char* name) {
    ASSERT_EQ(got.size(), want.size()) << name;
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(got[i].title, QString::fromUtf8(want[i].title)) << name;
        EXPECT_EQ(got[i].detail, QString::fromUtf8(want[i].detail)) << name;
        // A null verdict in the table means that the line has none, which is not the same as an
        // empty text.
        EXPECT_EQ(got[i].verdict, want[i].verdict ? std::optional(QString::fromUtf8(want[i].verdict)) : std::nullopt)
            << name << " line " << i;
        EXPECT_EQ(got[i].ok, want[i].ok) << name << " line " << i;
    }
}

// The bars held are the index of the last sell, or of the last game bar if nothing was sold, less
// the index of the first buy: bought on bar 2 and never sold gives 9 - 2 = 7. An `ok` without a
// value marks a neutral line, for example a stop that was never touched.
TEST(StrategyExecution, Cases) {
    const auto w = warmup20();
    struct Case {
        const char* name;
        std::vector<KlineBar> bars;
        std::vector<TrainFill> fills;
        StrategySpec spec;
        std::vector<Line> lines;
    };
    // In the third case the low of 8.9 goes through the stop at 9 on bar 3, and the sale on that
    // bar at 9.2 passes; the fourth sells at 8.95, below the stop, and fails that line although
    // its hold line passes. Percent levels start from the buy price: 5% under 10 is 9.50, and a
    // take-profit of 10% is 11, so a sale at 11.5 counts as reaching it and one at 10.5 as leaving
    // early. Strategies that name no hold count are measured against 10 bars.
    const Case cases[] = {
        {"entry at the level, held to the end above the stop",
         game(),
         {fill(2, "buy", 11)},
         spec(kDonchian),
         {{"进场位", "买价 11.00 · 突破线 11.00", "在突破线之上进的", true},
          {"规则止损", "止损线 9.00 · 期间最低 9.80", "期间没碰到止损线", std::nullopt},
          {"拿根数", "实际 7 根 · 规则拿满 5 根", "拿到最后一根，够 5 根", true}}},
        {"bought below the level, broke the line and stayed",
         game({{6, 8.5}}),
         {fill(2, "buy", 10.9)},
         spec(kDonchian),
         {{"进场位", "买价 10.90 · 突破线 11.00", "还没到突破线就买了", false},
          {"规则止损", "止损线 9.00 · 期间最低 8.50", "破线后没走", false},
          {"拿根数", "实际 7 根 · 规则拿满 5 根", "拿到最后一根，够 5 根", true}}},
        {"touched the line and left on that bar; only first buy and last sell count",
         game({{3, 8.9}}),
         {fill(1, "buy", 11), fill(2, "buy", 12), fill(2, "sell", 10), fill(3, "sell", 9.2)},
         spec(kDonchian),
         {{"进场位", "买价 11.00 · 突破线 11.00", "在突破线之上进的", true},
          {"规则止损", "止损线 9.00 · 期间最低 8.90", "触线当根走了", true},
          {"拿根数", "实际 2 根 · 规则拿满 5 根", "第 2 根触线离场", true}}},
        {"sold below the stop",
         game({{3, 8.9}}),
         {fill(1, "buy", 11), fill(3, "sell", 8.95)},
         spec(kDonchian),
         {{"进场位", "买价 11.00 · 突破线 11.00", "在突破线之上进的", true},
          {"规则止损", "止损线 9.00 · 期间最低 8.90", "破线了才走", false},
          {"拿根数", "实际 2 根 · 规则拿满 5 根", "第 2 根触线离场", true}}},
        {"left early above the stop",
         game(),
         {fill(1, "buy", 11), fill(3, "sell", 10)},
         spec(kDonchian),
         {{"进场位", "买价 11.00 · 突破线 11.00", "在突破线之上进的", true},
          {"规则止损", "止损线 9.00 · 期间最低 9.80", "离在止损线上方", std::nullopt},
          {"拿根数", "实际 2 根 · 规则拿满 5 根", "提前走了（规则是拿满 5 根）", false}}},
        {"held exactly the rule's count",
         game(),
         {fill(1, "buy", 11), fill(6, "sell", 10)},
         spec(kDonchian),
         {{"进场位", "买价 11.00 · 突破线 11.00", "在突破线之上进的", true},
          {"规则止损", "止损线 9.00 · 期间最低 9.80", "离在止损线上方", std::nullopt},
          {"拿根数", "实际 5 根 · 规则拿满 5 根", "拿满了 5 根", true}}},
        {"reversal entry above the previous high",
         game(),
         {fill(1, "buy", 11.5)},
         spec(R"({"entry": {"kind": "indicator", "id": "sperandeo_123_reversal", "params": {"swing": 20}},
                  "exit": {"kind": "rule", "rule": "ma_break", "params": {"ma": 20}}, "risk": {"max_hold_bars": 20}})"),
         {{"进场位", "买价 11.50 · 前高 11.00", "追过前高才买的", false},
          {"拿根数", "实际 8 根 · 规则拿满 20 根", "拿到最后一根，共 8 根", std::nullopt}}},
        {"percent stop; exit at take-profit",
         game(),
         {fill(1, "buy", 10), fill(3, "sell", 11.5)},
         spec(R"({"entry": {"kind": "pattern", "id": "p1"}, "exit": {"kind": "rule", "rule": "ma_break", "params": {}},
                  "risk": {"stop_pct": 5, "take_pct": 10}})"),
         {{"规则止损", "止损线（\u22125%） 9.50 · 期间最低 9.80", "离在止损线上方", std::nullopt},
          {"拿根数", "实际 2 根 · 规则拿满 10 根", "到止盈走了", true}}},
        {"no stop percent: no stop line, early exit without take-profit",
         game(),
         {fill(1, "buy", 10), fill(3, "sell", 10.5)},
         spec(R"({"exit": {"kind": "rule", "rule": "ma_break"}, "risk": {"take_pct": 10}})"),
         {{"拿根数", "实际 2 根 · 规则拿满 10 根", "提前走了（规则是拿满 10 根）", false}}},
        {"a fractional stop percent in its label",
         game(),
         {fill(1, "buy", 10)},
         spec(R"({"risk": {"stop_pct": 2.5}})"),
         {{"规则止损", "止损线（\u22122.5%） 9.75 · 期间最低 9.80", "期间没碰到止损线", std::nullopt},
          {"拿根数", "实际 8 根 · 规则拿满 10 根", "拿到最后一根，共 8 根", std::nullopt}}},
    };
    for (const auto& c : cases) expectLines(strategyExecutionFor(c.bars, c.fills, c.spec, w), c.lines, c.name);
}

TEST(StrategyExecution, OnlyLongStrategiesWithABuyAreJudged) {
    const auto w = warmup20();
    // Three ways to get no lines at all: a short strategy, a game whose one fill opens a short
    // instead of buying, and no strategy.
    EXPECT_TRUE(strategyExecutionFor(game(), std::vector{fill(1, "buy", 11)}, spec(R"({"side": "short"})"), w).empty());
    EXPECT_TRUE(strategyExecutionFor(game(), std::vector{fill(1, "short", 11)}, spec(kDonchian), w).empty());
    EXPECT_TRUE(strategyExecutionFor(game(), std::vector{fill(1, "buy", 11)}, std::nullopt, w).empty());
    // Too short a warm-up for the breakout level: no entry line, the others still come.
    const std::vector<KlineBar> shortWarmup(w.begin() + 5, w.end());
    // Dropping five bars leaves 15, too few for a 20-bar level. The bar with the high of 11 is
    // still among them, so it is the count that removes the entry line and not a changed high.
    const auto lines = strategyExecutionFor(game(), std::vector{fill(1, "buy", 11)},
                                            spec(R"({"entry": {"kind": "indicator", "id": "donchian_high_break",
                                                      "params": {"n": 20}}, "risk": {"stop_pct": 5}})"),
                                            shortWarmup);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].title, QStringLiteral("规则止损"));
    // No bars: the hold line is left out.
    EXPECT_EQ(strategyExecutionFor({}, std::vector{fill(1, "buy", 11)}, spec(kDonchian), w).size(), 1u);
}

// Bar indices are the server's: the hold count of a game whose indices lie far apart is
// taken wide instead of wrapping.
TEST(StrategyExecution, FarApartBarIndicesDoNotWrap) {
    // The distance between the two ends is 2^32 - 1 = 4294967295, which a 32-bit int can't hold,
    // so the subtraction has to be done in a wider type.
    constexpr int kMax = std::numeric_limits<int>::max();
    constexpr int kMin = std::numeric_limits<int>::min();
    const std::vector<KlineBar> bars{bar(kMin, 9.8, 10.5, 10), bar(kMax, 9.8, 10.5, 10)};
    const auto held = strategyExecutionFor(bars, std::vector{fill(kMin, "buy", 10)},
                                           spec(R"({"exit": {"kind": "rule", "rule": "hold", "params": {"hold_bars": 5}}})"),
                                           warmup20());
    // The strategy names neither an entry nor a stop, which leaves the hold line alone.
    ASSERT_EQ(held.size(), 1u);
    EXPECT_EQ(held[0].detail, QStringLiteral("实际 4294967295 根 · 规则拿满 5 根"));
    EXPECT_EQ(held[0].ok, true);

    // Buying on the last index and selling on the first gives a negative count. It must stay
    // negative: wrapped to 32 bits it would be 1, a believable number of bars.
    const auto early = strategyExecutionFor(bars, std::vector{fill(kMax, "buy", 10), fill(kMin, "sell", 10)},
                                            spec(R"({"exit": {"kind": "rule", "rule": "hold", "params": {"hold_bars": 5}}})"),
                                            warmup20());
    ASSERT_EQ(early.size(), 1u);
    EXPECT_EQ(early[0].detail, QStringLiteral("实际 -4294967295 根 · 规则拿满 5 根"));
    EXPECT_EQ(early[0].ok, false);
}

TEST(StrategyExecution, FromTheSessionAndTheBook) {
    SessionView s;
    s.warmup = warmup20();
    s.bars = game();
    s.fills = {fill(1, "buy", 11)};
    // The book holds kDonchian under the id "s1", the id that the session's strategy is given
    // further down.
    const auto book = [] {
        const auto doc = json::parse(std::string(R"({"items": [{"id": "s1", "spec": )") + kDonchian + "}]}");
        return StrategyBook::fromJson(json::Obj(doc));
    }();

    // A session without a strategy gives nothing, even though it has bars, a buy and a book.
    EXPECT_TRUE(sessionStrategyLevels(s, &book).empty());
    EXPECT_TRUE(sessionExecutionLines(s, &book).empty());
    s.strategy = SessionStrategy{QStringLiteral("s1"), QStringLiteral("突破")};
    const auto levels = sessionStrategyLevels(s, &book);
    // The levels are in a fixed order, entry first and then the stop, and come from the session's
    // own warm-up bars: 11 and 9.
    ASSERT_EQ(levels.size(), 2u);
    EXPECT_EQ(levels[0], (StrategyLevel{11, QStringLiteral("前20根高 · 突破进场")}));
    EXPECT_EQ(levels[1], (StrategyLevel{9, QStringLiteral("前20根低 · 止损")}));
    EXPECT_EQ(sessionExecutionLines(s, &book).size(), 3u);
    EXPECT_TRUE(sessionStrategyLevels(s, nullptr).empty());

    // An id that the book doesn't have, and an empty id, end like a session with no strategy.
    s.strategy->id = QStringLiteral("other");
    EXPECT_TRUE(sessionStrategyLevels(s, &book).empty());
    EXPECT_TRUE(sessionExecutionLines(s, &book).empty());
    s.strategy->id.clear();
    EXPECT_TRUE(sessionStrategyLevels(s, &book).empty());
}

}  // namespace
}  // namespace vt
