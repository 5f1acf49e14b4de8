/*
 * Reads strategy texts, backtests, examples, rulers and practice hints from small JSON samples and
 * checks where each reader forgives and where it fails. Decorative content that is empty or of an
 * unexpected kind is often dropped, while a wrongly typed field inside an accepted object makes
 * the whole read fail. The samples pair the two outcomes, so a change that makes a reader stricter
 * or looser shows up here. The ruler tests also separate being present from being fit to draw.
 */
#include "features/strategy/model/train_strategy.h"
#include "reading.h"

#include <cmath>

namespace vt {
namespace {

using test::readFails;
using test::readStrategyModel;

TEST(StrategyTexts, DetailAndPlaybookKeepOnlyWhatShows) {
    // Elements that are not objects are skipped, and so are those with nothing to show. The first
    // playbook section goes although it has a title, because neither a blank string nor the number
    // 3 counts as an item.
    const auto s = readStrategyModel<TrainStrategy>(
        R"({"detail": [{"title": " ", "body": ""}, "text", {"body": "只有正文"}],
            "playbook": [{"title": "空", "items": ["  ", 3]}, {"title": "步骤", "items": [" 盯住前高 "]}, 5]})");
    ASSERT_EQ(s.detail.size(), 1u);
    EXPECT_EQ(s.detail[0].body, "只有正文");
    ASSERT_EQ(s.playbook.size(), 1u);
    EXPECT_EQ(s.playbook[0].title, "步骤");
    ASSERT_EQ(s.playbook[0].items.size(), 1u);
    // Blankness is tested on trimmed text, but the item itself is stored with its spaces.
    EXPECT_EQ(s.playbook[0].items[0], " 盯住前高 ");

    // Leniency ends inside an object: a title that is a number, or items that are not a list, fail
    // the read.
    EXPECT_TRUE(readFails<TrainStrategy>(R"({"detail": [{"title": 1}]})"));
    EXPECT_TRUE(readFails<TrainStrategy>(R"({"playbook": [{"items": "a"}]})"));
}

TEST(StrategyTexts, Backtest) {
    const auto s = readStrategyModel<TrainStrategy>(R"({"backtest": {"samples": 120.5, "annual_return_pct": 8, "note": "n"}})");
    ASSERT_TRUE(s.backtest);
    // A fractional count is cut to a whole number, 120.5 to 120, while the return stays a real and
    // an absent figure stays unset.
    EXPECT_EQ(s.backtest->samples, 120);
    EXPECT_EQ(s.backtest->annualReturnPct, 8.0);
    EXPECT_FALSE(s.backtest->profitFactor);
    EXPECT_TRUE(readFails<TrainStrategy>(R"({"backtest": {"note": 3}})"));
}

TEST(StrategyExamples, CurvesAndStrictElements) {
    const auto x = readStrategyModel<StrategyExamples>(
        R"({"strategy": {"id": "s1", "name": "突破"}, "cond": "c",
            "examples": [{"ts_code": "600000.SH", "curve": [1], "after_bars": 5},
                         {"curve": [1, 2.5]}, {"curve": "up"}]})");
    EXPECT_EQ(x.id, "s1");
    EXPECT_EQ(x.name, "突破");
    ASSERT_EQ(x.examples.size(), 3u);
    // One point makes no line, so the curve is dropped and the example itself stays in the list.
    EXPECT_FALSE(x.examples[0].curve);
    ASSERT_TRUE(x.examples[1].curve);
    EXPECT_EQ(*x.examples[1].curve, (std::vector<double>{1, 2.5}));
    EXPECT_FALSE(x.examples[2].curve);
    EXPECT_FALSE(x.ruler);
    EXPECT_FALSE(x.isEmpty());
    EXPECT_TRUE(readStrategyModel<StrategyExamples>("{}").isEmpty());

    // A curve that is no list at all is dropped, as above, but a list with text among its numbers
    // fails. So do an example or a strategy that is not an object, and a drawdown given as text.
    for (const char* text : {R"({"examples": [{"curve": [1, "2", 3]}]})", R"({"examples": [1]})",
                             R"({"strategy": "s1"})", R"({"examples": [{"max_drawdown": "big"}]})"}) {
        EXPECT_TRUE(readFails<StrategyExamples>(text)) << text;
    }
}

TEST(StrategyRuler, PresenceAndOk) {
    const auto ruler = [](const char* text) {
        const auto doc = json::parse(text);
        return StrategyRuler::from(json::Value(doc, "ruler"));
    };
    // Without entry_i there is no ruler, even with bars to show; a list in place of the object
    // gives none either.
    EXPECT_FALSE(ruler(R"({"bars": [{"c": 1}, {"c": 2}]})"));
    EXPECT_FALSE(ruler("[1]"));
    // Five bars with indices 0 to 4, where bar 2 has no close.
    const char* fiveBars = R"([{"c": 1}, {"c": 2, "h": null}, {"c": null}, {"c": 4}, {"c": 5}])";
    struct Case {
        std::string text;
        bool ok;
    };
    // An entry on the last bar, 4, is accepted when no exit is given. An exit on the entry bar
    // itself is refused, and one two bars later passes. A single bar is not enough, even though
    // its entry index is in range.
    const Case cases[] = {
        {std::string(R"({"entry_i": 4, "bars": )") + fiveBars + "}", true},
        {std::string(R"({"entry_i": 2, "exit_i": 2, "bars": )") + fiveBars + "}", false},
        {std::string(R"({"entry_i": 2, "exit_i": 4, "bars": )") + fiveBars + "}", true},
        {R"({"entry_i": 0, "bars": [{"c": 1}]})", false},
    };
    for (const auto& c : cases) {
        const auto r = ruler(c.text.c_str());
        ASSERT_TRUE(r) << c.text;
        EXPECT_EQ(r->ok(), c.ok) << c.text;
    }
    // A bar without a close is not read as 0.
    const auto closes = ruler(cases[0].text.c_str())->closes();
    ASSERT_EQ(closes.size(), 5u);
    EXPECT_TRUE(std::isnan(closes[2]));
    EXPECT_EQ(closes[4], 5);
    // ok() is true for this same ruler, so code that needs a close for each bar has to ask
    // hasEveryClose() as well.
    EXPECT_FALSE(ruler(cases[0].text.c_str())->hasEveryClose());
    EXPECT_TRUE(ruler(R"({"entry_i": 0, "bars": [{"c": 1}, {"c": 2}]})")->hasEveryClose());
    // A missing entry_i gives no ruler, but one of the wrong type throws.
    EXPECT_THROW(ruler(R"({"entry_i": "1"})"), FormatError);
    EXPECT_THROW(ruler(R"({"entry_i": 1, "bars": [3]})"), FormatError);
}

TEST(StrategyPractice, SignalOnlyFromTrue) {
    // The text "true" reads as false instead of failing, so a malformed flag cannot raise a
    // signal. The other fields are stricter: a null or missing text is accepted, a number is not.
    EXPECT_FALSE(readStrategyModel<StrategyPractice>(R"({"signal": "true", "text": "t"})").signal);
    const auto p = readStrategyModel<StrategyPractice>(R"({"signal": true, "why": null})");
    EXPECT_TRUE(p.signal);
    EXPECT_EQ(p.text, "");
    EXPECT_TRUE(readFails<StrategyPractice>(R"({"why": 1})"));
}

}  // namespace
}  // namespace vt
