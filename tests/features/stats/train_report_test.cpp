/*
 * Checks how the report of the training server is turned into a TrainReport. The tests go from the
 * empty object, through null parts, to a reply with every section filled, and end with replies
 * whose types are wrong. Together they fix one policy: what is absent or null falls back to a
 * default, but a value of the wrong type makes the whole read fail. The pages can therefore treat
 * a report they receive as complete in form, though not in content.
 */
#include "features/stats/model/train_report.h"
#include "features/training/reading.h"

#include <gtest/gtest.h>

namespace vt {
namespace {

using test::readAs;
using test::readError;

// Defaults matter beyond this test, because the empty result is the yardstick for the null cases
// further down.
TEST(TrainReport, EmptyObjectGivesTheDefaults) {
    const auto r = readAs<TrainReport>("{}");
    EXPECT_EQ(r.games, 0);
    EXPECT_EQ(r.allGames, 0);
    EXPECT_EQ(r.minN, 0);
    EXPECT_EQ(r.minBucketGames, 0);
    EXPECT_TRUE(r.trend.weekly.empty() && r.trend.monthly.empty());
    EXPECT_TRUE(r.matrix.modes.empty() && r.matrix.cells.empty());
    // Absent cost figures must test as not present, which is what lets costMetrics leave their
    // lines out instead of printing zeros.
    EXPECT_FALSE(r.costs.totalFee || r.costs.feePctAvg || r.costs.avgOpens || r.costs.slippageRule.pct);
    EXPECT_EQ(r.costs.slippageRule.note, "");
    EXPECT_EQ(r.split.same, SplitSide{});
    EXPECT_EQ(r.split.self, SplitSide{});
    EXPECT_TRUE(r.skill.empty() && r.notes.empty());
    // Null objects and lists read as their empty forms.
    EXPECT_EQ(readAs<TrainReport>(R"({"trend": null, "matrix": null, "costs": null, "split": null, "skill": null,
        "notes": null, "window": null})"),
              r);
    // The same rule one level deeper: a section that is present may still hold null lists and
    // objects.
    EXPECT_EQ(readAs<TrainReport>(R"({"trend": {"weekly": null}, "costs": {"slippage_rule": null},
        "split": {"same": null}, "matrix": {"modes": null, "patterns": null, "cells": null}})"),
              r);
}

TEST(TrainReport, ReadsEveryPart) {
    // The values differ between sections wherever a mix-up is likely, for instance weekly 1.5
    // against monthly -0.5. window is accepted here as a number and refused as a string below,
    // although no expectation reads it back.
    const auto r = readAs<TrainReport>(R"({"games": 12.9, "all_games": 15, "min_n": 5, "min_bucket_games": 3,
        "window": 28,
        "trend": {"weekly": [{"key": "2026-W20", "games": 4, "excess_pp": 1.5, "win_rate": 0.5,
                              "win_rate_lo": 0.15, "win_rate_hi": 0.85, "fees": 12.25},
                             {"key": "2026-W21", "games": 1}],
                  "monthly": [{"key": "2026-05", "games": 5, "excess_pp": -0.5}]},
        "matrix": {"modes": ["A 股", "ETF"], "patterns": ["w"],
                   "cells": [{"mode": "A 股", "pattern": "w", "n": 6, "reliable": true, "excess_pp": 2,
                              "win_rate": 0.6, "win_rate_lo": 0.3, "win_rate_hi": 0.85}]},
        "costs": {"total_fee": 88.8, "fee_pct_avg": 0.12, "avg_opens": 1.5,
                  "slippage_rule": {"pct": 0.1, "note": "成交价按不利方向挪 0.1%"}},
        "split": {"same": {"games": 2, "net": -1}, "self": {"games": 10, "net": 3.7}},
        "skill": [{"name": "w", "n": 6, "reliable": true, "win_rate": 0.6, "win_rate_lo": 0.3,
                   "win_rate_hi": 0.85, "excess_pp": 2.0, "hold_bars": 4.5, "max_drawdown": 3.25}],
        "notes": ["a", "b"]})");
    // Counts given as fractions are cut, not rounded: 12.9 becomes 12, and the net of 3.7 further
    // down becomes 3.
    EXPECT_EQ(r.games, 12);
    EXPECT_EQ(r.allGames, 15);
    EXPECT_EQ(r.minBucketGames, 3);
    ASSERT_EQ(r.trend.weekly.size(), 2u);
    // The initializers are positional, so they depend on the order in which the fields are
    // declared. A bucket has the excess before the win rate and its bounds, and so has a matrix
    // cell, while a skill row has the win rate first and the excess after the bounds.
    EXPECT_EQ(r.trend.weekly[0],
              (TrendBucket{QStringLiteral("2026-W20"), 4, 1.5, 0.5, 0.15, 0.85, 12.25}));
    EXPECT_TRUE(r.trend.weekly[0].judged());
    // A bucket with only its key and games has nothing to judge by.
    TrendBucket bare;
    // Starts from a default bucket and sets just the two known fields, so equality also proves
    // that the remaining figures were left unset.
    bare.key = QStringLiteral("2026-W21");
    bare.games = 1;
    EXPECT_EQ(r.trend.weekly[1], bare);
    EXPECT_FALSE(r.trend.weekly[1].judged());
    EXPECT_EQ(r.trend.monthly[0].excessPp, -0.5);
    EXPECT_EQ(r.matrix.modes, (std::vector<QString>{"A 股", "ETF"}));
    ASSERT_EQ(r.matrix.cells.size(), 1u);
    EXPECT_EQ(r.matrix.cells[0], (MatrixCell{"A 股", "w", 6, true, 2.0, 0.6, 0.3, 0.85}));
    EXPECT_EQ(r.costs.totalFee, 88.8);
    EXPECT_EQ(r.costs.avgOpens, 1.5);
    EXPECT_EQ(r.costs.slippageRule, (SlippageRule{0.1, "成交价按不利方向挪 0.1%"}));
    EXPECT_EQ(r.split.same, (SplitSide{2, -1}));
    // Zero or negative nets are valid: the other side has -1, so the sign must survive the
    // reading.
    EXPECT_EQ(r.split.self, (SplitSide{10, 3}));
    ASSERT_EQ(r.skill.size(), 1u);
    EXPECT_EQ(r.skill[0], (ReportSkill{"w", 6, true, 0.6, 0.3, 0.85, 2.0, 4.5, 3.25}));
    EXPECT_EQ(r.notes, (std::vector<QString>{"a", "b"}));
}

// Covers wrong types at each depth: plain fields, lists, list elements and nested objects. Null is
// accepted for a whole list but not as an element, as notes[1] and matrix.modes[0] show. There is
// no loose conversion either: 1 is not a boolean, false is not a number, and "3" is not a count.
TEST(TrainReport, WrongTypesFailTheWholeReport) {
    struct Case {
        const char* json;
        const char* path;  // what the error names
    };
    const Case cases[] = {
        {R"({"games": "3"})", "games"},
        {R"({"all_games": true})", "all_games"},
        {R"({"window": "4w"})", "window"},
        {R"({"notes": ["a", null]})", "notes[1]"},
        {R"({"notes": "a"})", "notes"},
        {R"({"trend": []})", "trend"},
        {R"({"trend": {"weekly": {}}})", "trend.weekly"},
        {R"({"trend": {"monthly": [3]}})", "trend.monthly[0]"},
        {R"({"trend": {"weekly": [{"key": 7}]}})", "key"},
        {R"({"trend": {"weekly": [{"fees": "1"}]}})", "fees"},
        {R"({"matrix": {"patterns": ["w", 3]}})", "matrix.patterns[1]"},
        {R"({"matrix": {"modes": [null]}})", "matrix.modes[0]"},
        {R"({"matrix": {"cells": [{"reliable": 1}]}})", "reliable"},
        {R"({"costs": {"slippage_rule": "0.1%"}})", "slippage_rule"},
        {R"({"costs": {"slippage_rule": {"note": 1}}})", "note"},
        {R"({"split": {"self": []}})", "self"},
        {R"({"split": {"same": {"net": "+1"}}})", "net"},
        {R"({"skill": {}})", "skill"},
        {R"({"skill": [{"max_drawdown": false}]})", "max_drawdown"},
    };
    for (const Case& c : cases) {
        const auto error = readError<TrainReport>(c.json);
        // Fatal because the message is dereferenced next; a reply that was wrongly accepted has no
        // message.
        ASSERT_TRUE(error) << c.json;
        // Looks for the path as a part of the message, so the surrounding wording is free to
        // change. For fields inside list elements the table asks just for the field name, such as
        // fees, and leaves open whether the message also gives the position.
        EXPECT_NE(error->find(c.path), std::string::npos) << c.json << " -> " << *error;
    }
}

}  // namespace
}  // namespace vt
