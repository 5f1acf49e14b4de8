/*
 * Checks the wording of the statistics page without any widget: JSON is read into the report
 * types, handed to the formatting functions, and the resulting text is compared in full. Absent
 * figures are the recurring theme, since a line, metric or sentence has to drop what it cannot
 * state instead of printing a zero. The later tests cover the choice between weekly and monthly
 * buckets, the text for the trend line, and the grouping of matrix cells by mode. The cases share
 * no state, so they can run in any order.
 */
#include "features/stats/model/stats_format.h"
#include "features/training/reading.h"

#include <gtest/gtest.h>

namespace vt {
namespace {

TEST(StatsFormat, NumberTexts) {
    EXPECT_EQ(vtSigned(0), "+0");
    EXPECT_EQ(vtSigned(3), "+3");
    EXPECT_EQ(vtSigned(-2), "-2");
    EXPECT_EQ(vtPct(0.456), "46%");
    EXPECT_EQ(vtPct(0.005), "1%");  // halves away from zero
    EXPECT_EQ(vtPp(1.5), "+1.50pp");
    EXPECT_EQ(vtPp(0), "+0.00pp");
    EXPECT_EQ(vtPp(-0.25), "-0.25pp");
    EXPECT_EQ(vtWinRate(0.55, 0.41, 0.68), "55%（41~68%）");
    // A win rate is stated only together with its range, so a missing upper bound or a missing
    // rate yields no text at all, not a partial one.
    EXPECT_EQ(vtWinRate(0.55, 0.41, std::nullopt), std::nullopt);
    EXPECT_EQ(vtWinRate(std::nullopt, 0.41, 0.68), std::nullopt);
}

TEST(StatsFormat, RowLines) {
    struct Case {
        const char* json;
        const char* bucket;  // the line of the trend bucket
        const char* cell;    // the line of the matrix cell read from the same object
    };
    const Case cases[] = {
        // Nothing to judge by: only the game count.
        {R"({"key": "W20", "pattern": "w", "games": 2, "n": 2})", "W20 · 2 局（还不够比高低）", "w · 2 局（还不够比高低）"},
        // An unreliable cell prints only its count, whatever it carries.
        {R"({"key": "W20", "pattern": "w", "games": 6, "n": 6, "excess_pp": 1.5, "win_rate": 0.55,
            "win_rate_lo": 0.41, "win_rate_hi": 0.68, "fees": 12.34})",
         "W20 · 6 局 · 胜率 55%（41~68%） · 超额 +1.50pp · 费用 12.3 元", "w · 6 局（还不够比高低）"},
        // A missing bound leaves the win rate out.
        {R"({"key": "W21", "pattern": "w", "games": 5, "n": 5, "reliable": true, "win_rate": 0.5, "win_rate_lo": 0.2,
            "excess_pp": -0.25})",
         "W21 · 5 局 · 超额 -0.25pp", "w · 5 局 · 超额 -0.25pp"},
        {R"({"key": "W22", "pattern": "头肩底", "games": 8, "n": 8, "reliable": true, "win_rate": 0.625,
            "win_rate_lo": 0.3, "win_rate_hi": 0.86})",
         "W22 · 8 局 · 胜率 63%（30~86%）", "头肩底 · 8 局 · 胜率 63%（30~86%）"},
        // Fees alone make a bucket judged; a reliable cell without numbers shows its count.
        {R"({"key": "W23", "pattern": "v", "games": 3, "n": 3, "reliable": true, "fees": 0})", "W23 · 3 局 · 费用 0.0 元",
         "v · 3 局"},
    };
    // One object feeds both readers: the bucket takes key and games, the cell takes pattern and n.
    // The two counts are kept equal in every case, so a difference between the two lines comes
    // from the rules and not from the data.
    for (const Case& c : cases) {
        EXPECT_EQ(bucketLine(test::readAs<TrendBucket>(c.json)), QString::fromUtf8(c.bucket)) << c.json;
        EXPECT_EQ(cellLine(test::readAs<MatrixCell>(c.json)), QString::fromUtf8(c.cell)) << c.json;
    }
    EXPECT_EQ(splitSideText({12, 3}), "12 局 · 净胜 +3 局");
    EXPECT_EQ(splitSideText({5, -2}), "5 局 · 净胜 -2 局");
    // A default side still gives a full line with zeros, unlike the metrics below, which vanish
    // when their figure is absent.
    EXPECT_EQ(splitSideText({}), "0 局 · 净胜 +0 局");
}

TEST(StatsFormat, SkillFiguresAndCostMetrics) {
    // excess_pp and max_drawdown arrive in percent units and are not scaled, while the win rate is
    // a fraction. The decimals differ per figure: 4.25 bars rounds to 4.3 and a drawdown of 3.04
    // to 3.0%, but the excess keeps two places.
    const auto full = test::readAs<ReportSkill>(R"({"win_rate": 0.6, "win_rate_lo": 0.3, "win_rate_hi": 0.85,
        "excess_pp": 2, "hold_bars": 4.25, "max_drawdown": 3.04})");
    EXPECT_EQ(skillFigures(full), (std::vector<QString>{"胜率 60%（30~85%）", "超额 +2.00pp", "平均持有 4.3 根", "最深回撤 3.0%"}));
    EXPECT_TRUE(skillFigures(ReportSkill{}).empty());

    EXPECT_TRUE(costMetrics(ReportCosts{}).empty());
    // One known cost gives one metric, so a card may hold fewer entries than the four below. The
    // third member of each entry is the key by which the screen test finds the metric.
    const auto onlyOpens = costMetrics(test::readAs<ReportCosts>(R"({"avg_opens": 1.5})"));
    EXPECT_EQ(onlyOpens, (std::vector<StatsMetricText>{{"一局平均开仓", "1.50 笔", "cost-avg-opens"}}));
    // fee_pct_avg is already a percentage: 0.125 prints as 0.13%, not 12.5%. The expected order is
    // the order of display, and vector equality checks it too.
    const auto all = costMetrics(test::readAs<ReportCosts>(
        R"({"total_fee": 88.85, "fee_pct_avg": 0.125, "avg_opens": 2, "slippage_rule": {"pct": 0.1}})"));
    EXPECT_EQ(all, (std::vector<StatsMetricText>{{"手续费合计（元）", "88.9", "cost-total-fee"},
                                                 {"平均占本金", "0.13%", "cost-fee-pct"},
                                                 {"一局平均开仓", "2.00 笔", "cost-avg-opens"},
                                                 {"滑点（规则值）", "0.10%", "cost-slippage"}}));
}

TEST(StatsFormat, TrendValuesSentenceAndSpan) {
    // The parsed document is a named local, so it stays alive until fromJson has returned the
    // trend by value.
    const auto buckets = [](const char* json) {
        const json::Json doc = json::parse(json);
        return ReportTrend::fromJson(json::Obj(doc));
    };
    const char* kNone = "这一档服务端还没有分桶 —— 有打过的局之后才会按周/按月分出来。";
    const char* kTooFew = "有数的桶还连不成一条折线，下面就逐桶看。";
    const char* kGaps = "折线只连有数的桶；表里只印局数的桶没有数，连上去就得插一个编出来的值。";
    const char* kAll = "折线是每一桶的平均超额，0 那条线是跟「一直拿着」打平。";
    struct Case {
        const char* json;
        std::vector<double> values;  // of the weekly buckets
        const char* sentence;
        bool weekly;  // the span the card opens on
    };
    const Case cases[] = {
        {"{}", {}, kNone, true},
        {R"({"monthly": [{"key": "m"}]})", {}, kNone, false},
        {R"({"weekly": [{"key": "a", "excess_pp": 1}], "monthly": [{"key": "m"}]})", {1}, kTooFew, true},
        {R"({"weekly": [{"excess_pp": 1}, {"games": 1}, {"excess_pp": -2}]})", {1, -2}, kGaps, true},
        {R"({"weekly": [{"excess_pp": 1}, {"excess_pp": 0}]})", {1, 0}, kAll, true},
    };
    // The sentence follows from two counts, buckets and buckets with a value. No buckets gives
    // kNone, a single value gives kTooFew, two values among three buckets give kGaps, and two out
    // of two give kAll. The card opens on months only in the case where weeks are empty and months
    // are not; with both empty it stays on weeks.
    for (const Case& c : cases) {
        const ReportTrend t = buckets(c.json);
        // Buckets without an excess are left out, not filled with 0: the fourth case has three
        // buckets but yields {1, -2}. A position in this list is therefore not a position in the
        // bucket list. A real 0, as in the last case, is kept.
        EXPECT_EQ(trendValues(t.weekly), c.values) << c.json;
        EXPECT_EQ(trendSentence(t.weekly), QString::fromUtf8(c.sentence)) << c.json;
        EXPECT_EQ(trendOpensWeekly(t), c.weekly) << c.json;
    }
}

TEST(StatsFormat, TrendText) {
    EXPECT_EQ(trendText({1.0, -2.5, 3.25}),
              "超额趋势折线：3 个桶，最新一桶 +3.25 个百分点，中途最好 +3.25、最差 -2.50；0 那条线是跟「一直拿着」打平。");
    // The added part is the latest value minus the one before it, 2.00 - 3.25 = -1.25. The best
    // and worst are taken over the whole list, so the best here is the third value and not the
    // latest.
    EXPECT_EQ(trendText({1.0, -2.5, 3.25, 2.0}),
              "超额趋势折线：4 个桶，最新一桶 +2.00 个百分点，中途最好 +3.25、最差 -2.50，最近一段 -1.25；0 那条线是跟「一直拿着」打平。");
    // Equal best and worst values are both printed, and zero again takes the plus sign.
    EXPECT_EQ(trendText({0, 0}), "超额趋势折线：2 个桶，最新一桶 +0.00 个百分点，中途最好 +0.00、最差 +0.00；0 那条线是跟「一直拿着」打平。");
}

TEST(StatsFormat, MatrixGroups) {
    struct Case {
        const char* json;
        std::vector<std::pair<QString, std::vector<QString>>> groups;  // mode, then its cells' patterns
    };
    const Case cases[] = {
        {"{}", {}},
        // Listed modes first in their order, then the others by their first cell; a listed
        // mode without cells is skipped.
        {R"({"modes": ["b", "x", "a"], "cells": [{"mode": "a", "pattern": "1"}, {"mode": "b", "pattern": "2"},
            {"mode": "c", "pattern": "3"}, {"mode": "a", "pattern": "4"}, {"mode": "d", "pattern": "5"},
            {"mode": "c", "pattern": "6"}]})",
         {{"b", {"2"}}, {"a", {"1", "4"}}, {"c", {"3", "6"}}, {"d", {"5"}}}},
        // A mode listed twice is one group.
        {R"({"modes": ["a", "a"], "cells": [{"mode": "a", "pattern": "1"}]})", {{"a", {"1"}}}},
        // Cells without a mode form the group of the empty mode.
        {R"({"cells": [{"pattern": "1"}]})", {{"", {"1"}}}},
    };
    // In the long case the listed modes give b, then a, with x dropped for having no cells; c and
    // d follow because their first cells come in that order. Within a group the cells keep the
    // order of the reply, hence a holds 1 and 4.
    for (const Case& c : cases) {
        const json::Json doc = json::parse(c.json);
        const ReportMatrix m = ReportMatrix::fromJson(json::Obj(doc));
        std::vector<std::pair<QString, std::vector<QString>>> got;
        // The groups refer to cells by pointer, so the matrix stays in the local m while they are
        // read. Only the patterns are copied out, which is enough to tell the cells apart.
        for (const ModeGroup& g : groupedByMode(m)) {
            got.emplace_back(g.mode, std::vector<QString>{});
            for (const MatrixCell* cell : g.cells) got.back().second.push_back(cell->pattern);
        }
        EXPECT_EQ(got, c.groups) << c.json;
    }
}

}  // namespace
}  // namespace vt
