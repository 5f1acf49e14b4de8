/*
 * Checks how raw bars are merged into longer-period bars, both in one pass through aggregate and
 * step by step through a PeriodAggregator. The series are small or generated from a fixed seed. A
 * result pairs merged bars with spans, which hold the inclusive first and last raw positions of
 * each group. On each feed the aggregator gets the series so far, split into a leading part and
 * the rest, and its rows must end up equal to the one-pass answer.
 */
#include "kline/engine/period_agg.h"

#include "kline/kline_fixtures.h"

#include <QDate>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vt {
namespace {

// Prices, volume and amount rise by one per position, so a merged value shows which bar it came
// from: bar 2 has high 13, low 11 and close 12.5. Positions not in flagged keep the default
// groups, and extra stays null.
std::vector<KlineBar> plainBars(int n, const std::vector<int>& flagged = {}, int flag = 0) {
    std::vector<KlineBar> bars;
    for (int i = 0; i < n; ++i) {
        KlineBar b;
        b.index = i;
        b.open = 10 + i;
        b.high = 11 + i;
        b.low = 9 + i;
        b.close = 10.5 + i;
        b.volume = 100 + i;
        b.amount = 1000 + i;
        b.date = "d" + std::to_string(i);
        b.benchmark = 3000 + i;
        if (std::find(flagged.begin(), flagged.end(), i) != flagged.end()) b.groups = flag;
        bars.push_back(b);
    }
    return bars;
}

std::vector<RowSpan> spansOf(std::initializer_list<std::pair<int, int>> list) {
    std::vector<RowSpan> out;
    for (auto [a, b] : list) out.push_back({a, b});
    return out;
}

TEST(PeriodAggregation, GroupsByFlagsOrByCount) {
    struct Case {
        const char* name;
        VtPeriod period;
        int bars;
        std::vector<int> flagged;
        int flag;
        std::vector<RowSpan> spans;
    };
    // Without a flag for the period, groups are cut every 5 bars for weeks and 20 for months, and
    // the last may be short. With one, weeks and months break at flags alone, so a single week
    // flag at bar 0 keeps all 12 bars together. Minute periods use both rules: the count restarts
    // at each day start, so a flag at bar 3 gives min15 the groups 0-2, 3-17 and 18-19.
    const std::vector<Case> cases{
        {"weeks by count", VtPeriod::week, 12, {}, 0, spansOf({{0, 4}, {5, 9}, {10, 11}})},
        {"weeks by flag", VtPeriod::week, 12, {0, 3, 8}, KlineBar::kWeekStart, spansOf({{0, 2}, {3, 7}, {8, 11}})},
        {"one week flag", VtPeriod::week, 12, {0}, KlineBar::kWeekStart, spansOf({{0, 11}})},
        {"first bar always starts", VtPeriod::week, 6, {2}, KlineBar::kWeekStart, spansOf({{0, 1}, {2, 5}})},
        {"month flag is bit 2", VtPeriod::month, 6, {0, 4}, KlineBar::kMonthStart, spansOf({{0, 3}, {4, 5}})},
        {"week ignores month bits", VtPeriod::week, 7, {3}, KlineBar::kMonthStart, spansOf({{0, 4}, {5, 6}})},
        {"months by count", VtPeriod::month, 45, {}, 0, spansOf({{0, 19}, {20, 39}, {40, 44}})},
        {"min5 within days", VtPeriod::min5, 14, {0, 7}, KlineBar::kDayStart,
         spansOf({{0, 4}, {5, 6}, {7, 11}, {12, 13}})},
        {"min5 by count", VtPeriod::min5, 7, {}, 0, spansOf({{0, 4}, {5, 6}})},
        {"min15 with a late day start", VtPeriod::min15, 20, {3}, KlineBar::kDayStart, spansOf({{0, 2}, {3, 17}, {18, 19}})},
    };
    for (const auto& c : cases) {
        const auto r = aggregate(plainBars(c.bars, c.flagged, c.flag), c.period, true);
        EXPECT_EQ(r.spans, c.spans) << c.name;
        EXPECT_EQ(r.bars.size(), c.spans.size()) << c.name;
    }
    // These periods hold one bar per group and must return the input unchanged, even with the
    // three low bits of groups set on each bar.
    for (VtPeriod identity : {VtPeriod::day, VtPeriod::min1}) {
        const auto bars = plainBars(4, {0, 1, 2, 3}, 7);
        const auto r = aggregate(bars, identity, true);
        EXPECT_EQ(r.bars, bars);
        EXPECT_EQ(r.spans, spansOf({{0, 0}, {1, 1}, {2, 2}, {3, 3}}));
    }
    EXPECT_TRUE(aggregate({}, VtPeriod::week, true).bars.empty());
}

TEST(PeriodAggregation, MergesPricesVolumesAndTheExtraMetric) {
    auto bars = plainBars(3);
    bars[0].groups = KlineBar::kWeekStart | KlineBar::kMonthStart;
    bars[1].high = 30;
    bars[2].low = 1;
    bars[0].extra = 5;
    bars[1].extra = std::nullopt;
    bars[2].extra = 7;
    bars[2].benchmark = std::nullopt;

    const auto merged = aggregate(bars, VtPeriod::week, true).bars;
    ASSERT_EQ(merged.size(), 1u);
    const KlineBar& m = merged[0];
    EXPECT_EQ(m.index, 2);
    EXPECT_EQ(m.open, 10);
    EXPECT_EQ(m.close, 12.5);
    EXPECT_EQ(m.high, 30);
    EXPECT_EQ(m.low, 1);
    EXPECT_EQ(m.volume, 100 + 101 + 102);
    EXPECT_EQ(m.amount, 1000 + 1001 + 1002);
    EXPECT_EQ(m.date, "d2");
    EXPECT_EQ(m.benchmark, std::nullopt);  // the last bar's, even when it has none
    EXPECT_EQ(m.groups, KlineBar::kWeekStart | KlineBar::kMonthStart);
    EXPECT_EQ(m.extra, 12);  // summed

    EXPECT_EQ(aggregate(bars, VtPeriod::week, false).bars[0].extra, 7);  // open interest: the last one
    // With bars 1 and 2 null, the value left is the 5 of bar 0. Benchmark differs: it goes null
    // with its last bar.
    bars[2].extra = std::nullopt;
    EXPECT_EQ(aggregate(bars, VtPeriod::week, false).bars[0].extra, 5);  // the last non-null one
    // With no value in the group the sum is null, not 0, so an absent metric stays apart from a
    // true zero.
    bars[0].extra = std::nullopt;
    EXPECT_EQ(aggregate(bars, VtPeriod::week, true).bars[0].extra, std::nullopt);
}

// One bad price must not hide the range of its whole group.
TEST(PeriodAggregation, NonFinitePricesDoNotBecomeTheGroupsRange) {
    auto bars = plainBars(3);
    bars[0].high = std::numeric_limits<double>::quiet_NaN();
    bars[0].low = std::numeric_limits<double>::quiet_NaN();
    bars[1].high = std::numeric_limits<double>::infinity();
    const KlineBar m = aggregate(bars, VtPeriod::week, true).bars[0];
    EXPECT_EQ(m.high, 13);
    EXPECT_EQ(m.low, 10);
}

// The same rule while a group grows bar by bar: a bound that is not finite yet, or a bad
// value arriving later, never sticks.
TEST(PeriodAggregation, NonFinitePricesFedBarByBarKeepTheGroupsRange) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    auto bars = plainBars(5);  // one group of five: highs 11 … 15, lows 9 … 13
    bars[0].high = nan;
    bars[0].low = nan;
    bars[2].high = inf;
    bars[3].low = -inf;
    bars[4].low = inf;
    // Expected range after each feed. Bar 0 has nothing finite to offer, so the row stays NaN
    // until bar 1 brings 12 and 10. Bar 2's infinite high leaves 12 in place, and bar 3 raises the
    // high to 14 though its low is refused.
    const struct {
        double high, low;
    } after[] = {{nan, nan}, {12, 10}, {12, 10}, {14, 10}, {15, 10}};
    PeriodAggregator agg(VtPeriod::week, true);
    const std::span<const KlineBar> all(bars);
    for (std::size_t n = 1; n <= bars.size(); ++n) {
        // feed takes the whole series so far, not just the new bar, so this span grows from one
        // bar to five.
        agg.feed({}, all.first(n));
        ASSERT_EQ(agg.rows().size(), 1u);
        const KlineBar& row = agg.rows()[0];
        const auto same = [](double a, double b) { return std::isnan(a) ? std::isnan(b) : a == b; };
        EXPECT_TRUE(same(row.high, after[n - 1].high)) << n << " bars: high " << row.high;
        EXPECT_TRUE(same(row.low, after[n - 1].low)) << n << " bars: low " << row.low;
    }
    const KlineBar whole = aggregate(bars, VtPeriod::week, true).bars[0];
    EXPECT_EQ(whole.high, 15);
    EXPECT_EQ(whole.low, 10);
}

// Daily bars flagged from the calendar across a year end: weeks run Monday to Friday and
// the month flag splits December from January.
TEST(PeriodAggregation, FollowsTheCalendarAcrossYearAndMonthEnds) {
    std::vector<KlineBar> bars;
    QDate previous;
    for (QDate d(2023, 12, 20); d <= QDate(2024, 2, 6); d = d.addDays(1)) {
        // Skipped days never reach previous, so 2 January is compared with 29 December and gets
        // both flags.
        if (d.dayOfWeek() > 5 || d == QDate(2024, 1, 1)) continue;  // weekends and New Year's Day
        KlineBar b;
        b.index = static_cast<int>(bars.size());
        b.open = b.high = b.low = b.close = 10;
        b.date = d.toString(Qt::ISODate).toStdString();
        // Week numbers can be compared without the year because neighbouring bars are only days
        // apart: 29 December is in week 52, 2 January in week 1. The invalid previous makes the
        // first bar open both a week and a month.
        if (!previous.isValid() || d.weekNumber() != previous.weekNumber()) b.groups |= KlineBar::kWeekStart;
        if (!previous.isValid() || d.month() != previous.month()) b.groups |= KlineBar::kMonthStart;
        bars.push_back(b);
        previous = d;
    }
    const auto dateOf = [](const KlineBar& b) { return *b.date; };

    const auto months = aggregate(bars, VtPeriod::month, true);
    ASSERT_EQ(months.bars.size(), 3u);
    EXPECT_EQ(dateOf(months.bars[0]), "2023-12-29");
    EXPECT_EQ(dateOf(months.bars[1]), "2024-01-31");
    EXPECT_EQ(dateOf(months.bars[2]), "2024-02-06");
    EXPECT_EQ(dateOf(bars[static_cast<std::size_t>(months.spans[1].first)]), "2024-01-02");

    const auto weeks = aggregate(bars, VtPeriod::week, true);
    // The week of New Year runs Tuesday 2 January to Friday 5 January.
    const auto newYear = std::find_if(weeks.spans.begin(), weeks.spans.end(), [&](const RowSpan& s) {
        return dateOf(bars[static_cast<std::size_t>(s.first)]) == "2024-01-02";
    });
    ASSERT_NE(newYear, weeks.spans.end());
    EXPECT_EQ(dateOf(bars[static_cast<std::size_t>(newYear->last)]), "2024-01-05");
    EXPECT_EQ(dateOf(weeks.bars.front()), "2023-12-22");
    // The cut-off weeks at either end plus six between them. The week of 29 January to 2 February
    // stays whole, since the month flag on 1 February does not cut weeks.
    EXPECT_EQ(weeks.bars.size(), 8u);
}

// Feeding in steps gives what one pass gives, and says which rows changed.
void expectStepsMatchOnePass(const std::vector<KlineBar>& bars, const std::string& what) {
    const std::span<const KlineBar> all(bars);
    for (VtPeriod period : vtEnumValues<VtPeriod>()) {
        for (std::size_t warm : {0u, 30u}) {
            const std::string tag = what + " " + vtName(period).toStdString() + " warm " + std::to_string(warm);
            const auto expected = aggregate(bars, period, false);
            PeriodAggregator agg(period, false);
            std::size_t fed = warm;
            agg.feed(all.first(warm), {});
            // A copy, so that the rows can still be compared after the next feed changes the
            // aggregator.
            std::vector<KlineBar> before = agg.rows();
            for (std::size_t step : {1u, 3u, 1u, 9u, 2u}) {
                while (fed < bars.size()) {
                    fed = std::min(bars.size(), fed + step);
                    const std::size_t changed = agg.feed(all.first(warm), all.subspan(warm, fed - warm));
                    // Rows before the reported one are untouched.
                    for (std::size_t r = 0; r < changed && r < before.size(); ++r) ASSERT_EQ(agg.rows()[r], before[r]) << tag;
                    before = agg.rows();
                    // The step size changes when fed lands on a multiple of 40. With 120 bars,
                    // single steps run to 40, then steps of three reach 118, and min cuts the last
                    // one to 120.
                    if (fed % 40 == 0) break;
                }
            }
            EXPECT_EQ(agg.rows(), expected.bars) << tag;
            EXPECT_EQ(agg.spans(), expected.spans) << tag;
            ASSERT_EQ(agg.rawToRow().size(), bars.size());
            for (std::size_t r = 0; r < expected.spans.size(); ++r) {
                // The map is keyed by raw position, not by bar.index, which starts at -30 in these
                // series.
                for (int p = expected.spans[r].first; p <= expected.spans[r].last; ++p) {
                    EXPECT_EQ(agg.rawToRow()[static_cast<std::size_t>(p)], static_cast<int>(r)) << tag;
                }
            }
        }
    }
}

TEST(PeriodAggregation, FeedingInStepsMatchesOnePass) {
    const auto p = test::randomPrices(120, 5);
    auto flagged = test::barsOf(p, -30);
    // Week flags start at bar 2, month and day flags at bar 4, so the bars before them form a
    // leading group. With warm 0 those flags arrive after bars have already been grouped by count.
    for (std::size_t i = 0; i < flagged.size(); ++i) {
        if (i % 7 == 2) flagged[i].groups |= KlineBar::kWeekStart;
        if (i % 23 == 4) flagged[i].groups |= KlineBar::kMonthStart | KlineBar::kDayStart;
        if (i % 3 == 0) flagged[i].extra = static_cast<double>(i);
    }
    expectStepsMatchOnePass(flagged, "flags");
    expectStepsMatchOnePass(test::barsOf(p, -30), "by count");
}

// The first flag changes the rule for every bar already fed.
TEST(PeriodAggregation, ALateFlagRegroupsEverything) {
    auto bars = plainBars(9);
    bars[6].groups = KlineBar::kWeekStart;
    PeriodAggregator agg(VtPeriod::week, true);
    agg.feed(std::span(bars).first(6), {});
    EXPECT_EQ(agg.spans(), spansOf({{0, 4}, {5, 5}}));
    // Six bars by count gave 0-4 and 5. The week flag at bar 6 joins 0-5 into one group, so even
    // row 0 changes and feed reports 0.
    EXPECT_EQ(agg.feed(std::span(bars).first(6), std::span(bars).subspan(6)), 0u);
    EXPECT_EQ(agg.spans(), spansOf({{0, 5}, {6, 8}}));
}

}  // namespace
}  // namespace vt
