/*
 * Feeds a chart data source with bars in two parts, warm-up bars that sit ahead of the game and
 * revealed bars that arrive by reset or append, and checks the rows and series values that come
 * out. Bars are made by hand with bar() or from random price fixtures. A recurring pattern brings
 * one source to a state step by step, builds a second one directly, and compares the two with
 * expectSameRows. Spy counts change notifications, so the tests also fix which calls stay silent
 * when nothing has changed.
 */
#include "kline/chart/reveal_source.h"

#include "kline/kline_fixtures.h"

#include <gtest/gtest.h>

#include <limits>

namespace vt {
namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// The wick reaches exactly 1 beyond the body on both sides, so extremes can be worked out by hand:
// bar(1, 10, 11) has a high of 12 and a low of 9. Groups, date, benchmark and extra keep their
// KlineBar defaults until a test sets them.
KlineBar bar(int index, double open, double close, double volume = 100) {
    KlineBar b;
    b.index = index;
    b.open = open;
    b.close = close;
    b.high = std::max(open, close) + 1;
    b.low = std::min(open, close) - 1;
    b.volume = volume;
    return b;
}

// Counts notifications.
struct Spy {
    // The listener holds this object's address, so a Spy must stay where it was built for as long
    // as the source may notify. It counts from its construction on and knows nothing of earlier
    // changes.
    explicit Spy(RevealDataSource& s) { s.addListener([this] { ++calls; }); }
    int calls = 0;
};

// Both sources show the same rows, to the bit.
void expectSameRows(const RevealDataSource& a, const RevealDataSource& b, const std::string& what) {
    // A failed ASSERT leaves only this helper, and the calling test runs on. The row counts come
    // first because the loop below reads both sources at the same row numbers.
    ASSERT_EQ(a.rowCount(), b.rowCount()) << what;
    EXPECT_EQ(a.view(), b.view()) << what;
    EXPECT_EQ(a.spans(), b.spans()) << what;
    EXPECT_EQ(a.rawToRow(), b.rawToRow()) << what;
    EXPECT_EQ(a.warmupCount(), b.warmupCount()) << what;
    EXPECT_EQ(a.trends(), b.trends()) << what;
    EXPECT_EQ(a.axisBase(), b.axisBase()) << what;
    for (int r = 0; r < a.rowCount(); ++r) {
        const auto x = a.rowValues(r), y = b.rowValues(r);
        // Values are compared with test::same and not with ==, since gaps are NaN and NaN never
        // equals itself.
        for (int s = 0; s < kSeriesCount; ++s) {
            ASSERT_TRUE(test::same(x[s], y[s])) << what << " row " << r << " series " << s << ": " << x[s] << " vs " << y[s];
        }
    }
}

TEST(RevealDataSource, StartsEmptyWithTheDefaultSeries) {
    RevealDataSource s;
    EXPECT_EQ(s.rowCount(), 0);
    EXPECT_EQ(s.barCount(), 0);
    EXPECT_FALSE(s.hasVolume());
    EXPECT_EQ(s.axisBase(), 0);
    EXPECT_EQ(s.period(), VtPeriod::day);
    EXPECT_EQ(s.params(), VtIndicatorParams::defaults());
    ASSERT_EQ(s.seriesProperties().size(), 49u);
    const auto& p = s.seriesProperties();
    EXPECT_EQ(p[kSeriesMa5].key, "ma5");
    EXPECT_EQ(p[kSeriesMa5].label, "MA5");
    EXPECT_EQ(p[kSeriesRsi6].label, "RSI6");
    EXPECT_EQ(p[kSeriesAtr].label, "ATR14");
    EXPECT_EQ(p[kSeriesAtr].decimals, 3);
    EXPECT_EQ(p[kSeriesWr].label, "WR14");
    EXPECT_EQ(p[kSeriesBias24].label, "BIAS24");
    EXPECT_EQ(p[kSeriesExtra].label, "第三个数");
    EXPECT_EQ(p[kSeriesExtra].decimals, 2);
    // The offset from a group's open series picks the price: + 1 is the high and + 3 the close.
    EXPECT_EQ(p[kSeriesCandleDownOpen + 3].key, "cdc");
    EXPECT_EQ(p[kSeriesCandleDownOpen + 3].label, "收");
    EXPECT_EQ(p[kSeriesCandleFlatOpen + 1].label, "高");
    EXPECT_EQ(p[kSeriesVolumeFlat].key, "vf");
    EXPECT_EQ(p[kSeriesVolumeFlat].decimals, 0);
    EXPECT_EQ(s.seriesCount(), 49);
    EXPECT_EQ(s.indexOfKey(QStringLiteral("bench")), kSeriesBench);
    EXPECT_EQ(s.indexOfKey(QStringLiteral("nope")), -1);
    // With no rows, a value reads as NaN and a point or an extent as nullopt, but a bar lookup
    // still answers row 0. A caller has to look at rowCount() before using that 0.
    EXPECT_TRUE(std::isnan(s.seriesValue(kSeriesClose, 0)));
    EXPECT_EQ(s.pointValue(0), std::nullopt);
    EXPECT_EQ(s.viewRowOfBarIndex(3), 0);
    EXPECT_EQ(s.extentOf(0, 5), std::nullopt);
}

TEST(RevealDataSource, LabelsRowsByBarNumberAndLeavesWarmupUnlabelled) {
    RevealDataSource s;
    // Warm-up bars have negative indices and take the first rows: rows 0 and 1 hold bars -2 and
    // -1, rows 2 and 3 hold bars 0 and 1. Labels count from one, so row 2 with bar 0 reads #1.
    s.setWarmup({bar(-2, 9, 9.5), bar(-1, 9.5, 10)});
    s.reset({bar(0, 10, 11), bar(1, 11, 12)});
    EXPECT_EQ(s.pointLabelAt(0), "");
    EXPECT_EQ(s.pointLabelAt(2), "#1");
    EXPECT_EQ(s.pointLabelAt(3), "#2");
    EXPECT_EQ(s.pointLabelAt(7), "#8");  // past the rows: the point itself
    EXPECT_EQ(s.pointValue(2), 0);
    EXPECT_EQ(s.dailyLabelOfRow(3), "#2");
    EXPECT_EQ(s.dailyLabelOfRow(1), "");
    // When a second argument is given, the label comes from it and not from the first: 9 gives
    // #10.
    EXPECT_EQ(RevealDataSource::formatPoint(4, 9), "#10");
    EXPECT_EQ(RevealDataSource::formatPoint(-1), "");
    EXPECT_EQ(s.warmupCount(), 2);
    EXPECT_EQ(s.barCount(), 2);
    // In the daily period the row is the bar index plus the warm-up count, here 1 + 2 = 3.
    EXPECT_EQ(s.viewRowOfBarIndex(1), 3);
    EXPECT_EQ(s.viewRowOfBarIndex(99), 3);  // clamped
    EXPECT_EQ(s.viewRowOfBarIndex(-99), 0);
    ASSERT_NE(s.barAtRow(1), nullptr);
    EXPECT_EQ(s.barAtRow(1)->index, -1);
    EXPECT_EQ(s.barAtRow(4), nullptr);
    // Both ends of a span are inclusive and count positions over warm-up and revealed bars
    // together. A daily row covers one bar, hence {2, 2}.
    EXPECT_EQ(s.spanOfRow(2), (RowSpan{2, 2}));
    EXPECT_EQ(s.spanOfRow(-1), std::nullopt);
}

// Trend of each row, and the series that follow it.
TEST(RevealDataSource, TrendsDecideCandleGroupsAndVolumeColours) {
    RevealDataSource s;
    s.reset({
        bar(0, 10, 10),  // first row, close = open: flat
        bar(1, 10, 11),  // up
        bar(2, 12, 12),  // close = open above the previous close: up
        bar(3, 12, 12),  // equal to the previous close: flat
        bar(4, 12, 11),  // down
        bar(5, 10, 10),  // below the previous close: down
    });
    using T = VtBarTrend;
    // Rows 2, 3 and 5 close where they opened, so the previous close settles them: 12 against 11
    // is up, 12 against 12 is flat, 10 against 11 is down. Row 0 has no previous close and stays
    // flat.
    EXPECT_EQ(s.trends(), (std::vector<T>{T::flat, T::up, T::up, T::flat, T::down, T::down}));
    EXPECT_EQ(s.trendAt(9), T::flat);

    // seriesValue applies the row's trend to the candle and volume series, while storedValue
    // returns the number kept in the row. The close of row 4 is read both ways below: NaN through
    // the up group, 11 from storage.
    const auto value = [&s](const char* key, int row) { return s.seriesValue(QString::fromLatin1(key), row); };
    EXPECT_EQ(value("cuc", 1), 11);
    EXPECT_TRUE(std::isnan(value("cuc", 4)));  // a down row draws in the down group only
    EXPECT_EQ(value("cdc", 4), 11);
    EXPECT_EQ(value("cfo", 3), 12);
    EXPECT_EQ(s.storedValue(kSeriesCandleUpOpen + 3, 4), 11);  // stored, though never drawn
    // Volume colours differ from candle groups here: a colour that does not match the trend reads
    // 0, not NaN.
    EXPECT_EQ(value("vu", 4), 0);
    EXPECT_EQ(value("vd", 4), 100);
    EXPECT_EQ(value("vf", 0), 100);
    EXPECT_EQ(value("vu", 1), 100);
    EXPECT_EQ(value("h", 1), 12);
    // kSeriesCount is one past the last series, and must read as NaN instead of reaching outside
    // the row.
    EXPECT_TRUE(std::isnan(s.seriesValue(kSeriesCount, 1)));
}

TEST(RevealDataSource, RowsCarryTheIndicatorsUnderTheirKeys) {
    const auto p = test::randomPrices(80, 3);
    auto bars = test::barsOf(p);
    bars[5].extra = 42;
    bars[6].benchmark = 1.5;
    RevealDataSource s;
    s.reset(bars);
    IndicatorSet set;
    // A separate set over the same prices gives the expected values. Its last argument is the
    // position where the game starts, 0 here because there is no warm-up, and the average price
    // depends on it.
    set.compute(p.high, p.low, p.close, p.volume, 0);
    const auto& o = set.out();
    for (int r : {0, 25, 79}) {
        const auto v = s.rowValues(r);
        const auto i = static_cast<std::size_t>(r);
        // The array slots are positions in the parameter list, not periods: slot 2 of ma is the
        // 20-bar average, slot 1 of ema the 10-bar one.
        EXPECT_TRUE(test::same(v[kSeriesMa20], o.ma[2][i]));
        EXPECT_TRUE(test::same(v[kSeriesEma10], o.ema[1][i]));
        EXPECT_TRUE(test::same(v[kSeriesBollUpper], o.bollUpper[i]));
        EXPECT_TRUE(test::same(v[kSeriesK], o.k[i]));
        EXPECT_TRUE(test::same(v[kSeriesRsi12], o.rsi[1][i]));
        EXPECT_TRUE(test::same(v[kSeriesAtr], o.atr[i]));
        EXPECT_TRUE(test::same(v[kSeriesCci], o.cci[i]));
        EXPECT_TRUE(test::same(v[kSeriesBias12], o.bias[1][i]));
        EXPECT_TRUE(test::same(v[kSeriesWr], o.wr[i]));
        EXPECT_TRUE(test::same(v[kSeriesAverage], o.avg[i]));
        EXPECT_TRUE(test::same(v[kSeriesMacdDif], o.dif[i]));
        const double hist = o.hist[i];
        // The histogram is split by sign into two series, and the side that does not apply gets 0.
        // The isnan test is needed because NaN compares false with 0 and would otherwise turn from
        // a gap into a 0.
        EXPECT_TRUE(test::same(v[kSeriesMacdHistUp], std::isnan(hist) || hist > 0 ? hist : 0));
        EXPECT_TRUE(test::same(v[kSeriesMacdHistDown], std::isnan(hist) || hist < 0 ? hist : 0));
        const bool rising = o.sarRising[i] != 0;
        // The SAR is split by direction, but here the side that does not apply is NaN, a gap.
        EXPECT_TRUE(test::same(v[kSeriesSarUp], rising ? o.sar[i] : NaN));
        EXPECT_TRUE(test::same(v[kSeriesSarDown], rising ? NaN : o.sar[i]));
    }
    EXPECT_EQ(s.storedValue(kSeriesExtra, 5), 42);
    EXPECT_TRUE(std::isnan(s.storedValue(kSeriesExtra, 4)));
    // The benchmark is a factor, scaled by the close of the first revealed bar to bring it to the
    // price level.
    EXPECT_EQ(s.storedValue(kSeriesBench, 6), 1.5 * bars[0].close);
    EXPECT_TRUE(std::isnan(s.storedValue(kSeriesBench, 7)));  // no benchmark on that bar
    EXPECT_TRUE(s.hasVolume());
}

TEST(RevealDataSource, AppendTakesOnlyNewBarsInOrder) {
    RevealDataSource s;
    Spy spy(s);
    s.reset({bar(0, 10, 11), bar(1, 11, 12)});
    EXPECT_EQ(spy.calls, 1);
    // An empty append and one with known bars both return 0 and stay silent, so the count remains
    // at the 1 from the reset.
    EXPECT_EQ(s.appendBars({}), 0);
    const std::vector<KlineBar> old{bar(0, 1, 1), bar(1, 1, 1)};
    EXPECT_EQ(s.appendBars(old), 0);
    EXPECT_EQ(spy.calls, 1);
    // This batch is out of order and repeats a bar already held. Only indices above the last one,
    // 1, are taken, then sorted, so three bars go in and listeners hear a single notification for
    // the batch.
    const std::vector<KlineBar> fresh{bar(4, 14, 15), bar(1, 1, 1), bar(2, 12, 13), bar(3, 13, 14)};
    EXPECT_EQ(s.appendBars(fresh), 3);
    EXPECT_EQ(spy.calls, 2);
    ASSERT_EQ(s.bars().size(), 5u);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(s.bars()[static_cast<std::size_t>(i)].index, i);
    EXPECT_EQ(s.bars()[1].close, 12);  // the old bar 1 was not replaced
}

// Revealing bar by bar, in any period, ends where a fresh reset with the same bars starts.
TEST(RevealDataSource, AppendingAgreesWithReset) {
    const auto p = test::randomPrices(260, 9);
    auto all = test::barsOf(p, -60);
    for (std::size_t i = 0; i < all.size(); ++i) {
        // These marks leave a group open where the game starts, at i = 60: week marks stand at 56
        // and 61, month marks at 43 and 64, day marks at 54 and 71. With warm-up, the first
        // revealed bar can therefore join a row begun before it.
        if (i % 5 == 1) all[i].groups |= KlineBar::kWeekStart;
        if (i % 21 == 1) all[i].groups |= KlineBar::kMonthStart;
        if (i % 17 == 3) all[i].groups |= KlineBar::kDayStart;
        if (i % 4 == 0) all[i].benchmark = 1 + i * 0.01;
        if (i % 3 == 0) all[i].extra = static_cast<double>(i);
    }
    const std::vector<KlineBar> warm(all.begin(), all.begin() + 60);
    const std::vector<KlineBar> game(all.begin() + 60, all.end());
    const VtExtraMetric oi{QStringLiteral("oi"), QStringLiteral("持仓"), QString(), 0};
    for (VtPeriod period : {VtPeriod::day, VtPeriod::week, VtPeriod::month, VtPeriod::min5, VtPeriod::min30}) {
        for (bool withWarmup : {false, true}) {
            const std::string what = vtName(period).toStdString() + (withWarmup ? " with warm-up" : "");
            RevealDataSource grown;
            grown.setPeriod(period);
            grown.setExtraMetric(oi);
            if (withWarmup) grown.setWarmup(warm);
            std::size_t at = 0;
            std::size_t chunk = 1;
            while (at < game.size()) {
                const std::size_t n = std::min(chunk, game.size() - at);
                ASSERT_EQ(grown.appendBars(std::span(game).subspan(at, n)), static_cast<int>(n));
                at += n;
                // Chunk sizes run 1, 2, 3, 4 and start over, so appends end at changing places
                // within a group.
                chunk = chunk % 4 + 1;
                // Comparing about once in 37 bars is enough to catch drift. A chunk has at most 4
                // bars and the residues 0 to 3 are four in a row, so no step can jump over them:
                // from 36 the longest lands on 40, residue 3. The end is checked in any case.
                if (at % 37 < 4 || at == game.size()) {
                    RevealDataSource fresh;
                    fresh.setPeriod(period);
                    fresh.setExtraMetric(oi);
                    if (withWarmup) fresh.setWarmup(warm);
                    fresh.reset(std::vector<KlineBar>(game.begin(), game.begin() + static_cast<std::ptrdiff_t>(at)));
                    expectSameRows(grown, fresh, what + " after " + std::to_string(at));
                }
            }
        }
    }
}

// A reset with the bars the source already holds recomputes nothing but is still heard;
// a bar that differs in any field is taken.
TEST(RevealDataSource, ResetTakesBarsThatDifferInAnyField) {
    const auto bars = test::barsOf(test::randomPrices(80, 5));
    RevealDataSource s;
    Spy spy(s);
    s.reset(bars);
    s.reset(bars);
    // reset() notifies even when the bars are equal, whereas setWarmup(), setParams() and
    // setExtraMetric() are silent for an equal argument.
    EXPECT_EQ(spy.calls, 2);
    RevealDataSource fresh;
    fresh.reset(bars);
    expectSameRows(s, fresh, "the same bars");

    const struct {
        const char* what;
        void (*change)(KlineBar&);
    } cases[] = {
        {"close", [](KlineBar& b) { b.close += 0.5; }},
        {"volume", [](KlineBar& b) { b.volume += 1; }},
        {"date", [](KlineBar& b) { b.date = "2024-03-01"; }},
        {"groups", [](KlineBar& b) { b.groups ^= KlineBar::kWeekStart; }},
        {"extra", [](KlineBar& b) { b.extra = 7.0; }},
    };
    for (const auto& c : cases) {
        auto changed = bars;
        // The changed bar lies in the middle, so a check of the bar count or the end bars alone
        // would miss it and keep the old rows.
        c.change(changed[40]);
        s.reset(changed);
        RevealDataSource want;
        want.reset(changed);
        expectSameRows(s, want, c.what);
        // Going back tests the other direction: the source now holds the changed bars and must
        // give them up again.
        s.reset(bars);
        expectSameRows(s, fresh, std::string(c.what) + " and back");
    }
}

// A week that begins in the warm-up and ends in the game is a game row.
TEST(RevealDataSource, AStraddlingGroupCountsAsRevealed) {
    std::vector<KlineBar> warm;
    for (int i = -7; i < 0; ++i) warm.push_back(bar(i, 10, 10.5));
    // Marks at positions 0 and 5 make two warm-up weeks, positions 0 to 4 and 5 to 6.
    warm[0].groups = KlineBar::kWeekStart;
    warm[5].groups = KlineBar::kWeekStart;  // a week starting two bars before the game
    RevealDataSource s;
    s.setPeriod(VtPeriod::week);
    s.setWarmup(warm);
    EXPECT_EQ(s.rowCount(), 2);
    EXPECT_EQ(s.warmupCount(), 2);
    std::vector<KlineBar> game{bar(0, 11, 12), bar(1, 12, 13)};
    game[1].groups = KlineBar::kWeekStart;
    s.appendBars(std::span(game).first(1));
    // The first game bar has no week mark, so it joins the open row: the row count stays 2 while
    // the warm-up count falls from 2 to 1. A warm-up count read before an append may be out of
    // date after it.
    EXPECT_EQ(s.rowCount(), 2);
    EXPECT_EQ(s.warmupCount(), 1);
    // This counts revealed bars, not rows, and leaves out the two warm-up bars that share the row.
    EXPECT_EQ(s.barCount(), 1);
    EXPECT_FALSE(std::isnan(s.storedValue(kSeriesAverage, 1)));  // the average price starts here
    EXPECT_TRUE(std::isnan(s.storedValue(kSeriesAverage, 0)));
    s.appendBars(std::span(game).subspan(1));
    EXPECT_EQ(s.rowCount(), 3);
    EXPECT_EQ(s.spanOfRow(1), (RowSpan{5, 7}));
}

// The first revealed bars set the base of the benchmark line however they arrive.
TEST(RevealDataSource, BenchmarkBaseComesWithTheFirstRevealedBars) {
    auto first = bar(0, 10, 20);
    first.benchmark = 1.1;
    auto second = bar(1, 20, 21);
    second.benchmark = 1.2;
    auto warm = bar(-1, 9, 9.5);
    warm.benchmark = 1.0;

    RevealDataSource s;
    s.setWarmup({warm});
    EXPECT_TRUE(std::isnan(s.storedValue(kSeriesBench, 0)));  // no base yet
    const std::vector<KlineBar> step{first};
    s.appendBars(step);
    // The base is the first revealed close, 20, not the warm-up close of 9.5. It also works
    // backwards: row 0, NaN until now, becomes 1.0 * 20 = 20, so an append can change rows ahead
    // of those it adds.
    EXPECT_EQ(s.axisBase(), 20);
    EXPECT_DOUBLE_EQ(s.storedValue(kSeriesBench, 1), 1.1 * 20);
    EXPECT_DOUBLE_EQ(s.storedValue(kSeriesBench, 0), 1.0 * 20);
    const std::vector<KlineBar> step2{second};
    s.appendBars(step2);
    EXPECT_EQ(s.axisBase(), 20);  // later bars leave it alone
    EXPECT_DOUBLE_EQ(s.storedValue(kSeriesBench, 2), 1.2 * 20);

    RevealDataSource reset;
    reset.setWarmup({warm});
    reset.reset({first, second});
    expectSameRows(s, reset, "append vs reset");
    // Without revealed bars there is no base, even though a warm-up was set.
    reset.reset({});
    EXPECT_EQ(reset.axisBase(), 0);
}

// A new warm-up is taken when anything in it differs, and rebuilds the rows with it.
TEST(RevealDataSource, WarmupChangesInAnyFieldAreTaken) {
    std::vector<KlineBar> warm{bar(-2, 10, 11, 500), bar(-1, 11, 12, 600)};
    RevealDataSource s;
    Spy spy(s);
    s.setWarmup(warm);
    EXPECT_EQ(spy.calls, 1);
    EXPECT_EQ(s.rowCount(), 2);  // rows and indicators, even before any bar is revealed
    // An EMA starts on the first bar, so the second row has a value although the period is 5.
    EXPECT_FALSE(std::isnan(s.storedValue(kSeriesEma5, 1)));
    s.setWarmup(warm);
    EXPECT_EQ(spy.calls, 1);

    auto quieter = warm;
    quieter[1].volume = 1;
    s.setWarmup(quieter);
    EXPECT_EQ(spy.calls, 2);
    EXPECT_EQ(s.storedValue(kSeriesVolume, 1), 1);

    s.reset({bar(0, 12, 13)});
    auto dated = quieter;
    dated[0].date = "2024-03-01";
    s.setWarmup(dated);
    // The reset in between notified as well, which takes the count from 2 to 4.
    EXPECT_EQ(spy.calls, 4);
    EXPECT_EQ(s.view()[0].date, "2024-03-01");

    auto gap = dated;
    gap[0].close = NaN;
    s.setWarmup(gap);
    EXPECT_EQ(spy.calls, 5);
    // A plain == would find the NaN different from itself and rebuild the rows on each such call.
    s.setWarmup(gap);  // NaN matches NaN: nothing changed
    EXPECT_EQ(spy.calls, 5);
}

TEST(RevealDataSource, ParametersRelabelAndRecompute) {
    const auto p = test::randomPrices(60, 4);
    RevealDataSource s;
    Spy spy(s);
    s.reset(test::barsOf(p));
    const auto params = VtIndicatorParams::defaults().copyWith({.ma = VtIndicatorParams::Triple{7, 14, 28}, .wr = 10});
    s.setParams(params);
    EXPECT_EQ(spy.calls, 2);
    // Keys name the slot and stay as they are, while labels show the period: the first slot is
    // still ma5 but reads MA7. Look a series up by key or constant, not by label.
    EXPECT_EQ(s.seriesProperties()[kSeriesMa5].key, "ma5");
    EXPECT_EQ(s.seriesProperties()[kSeriesMa5].label, "MA7");
    EXPECT_EQ(s.seriesProperties()[kSeriesWr].label, "WR10");
    // A 7-bar average has its first full window at position 6.
    EXPECT_TRUE(std::isnan(s.storedValue(kSeriesMa5, 5)));
    EXPECT_FALSE(std::isnan(s.storedValue(kSeriesMa5, 6)));
    s.setParams(params);
    EXPECT_EQ(spy.calls, 2);
}

TEST(RevealDataSource, ExtraMetricSetsItsSeriesAndHowGroupsMergeIt) {
    std::vector<KlineBar> bars;
    for (int i = 0; i < 6; ++i) {
        bars.push_back(bar(i, 10, 11));
        bars.back().extra = 10.0 * (i + 1);
    }
    RevealDataSource s;
    Spy spy(s);
    s.setPeriod(VtPeriod::week);
    // No bar has a week mark, and the rows then take five bars each. Row 0 holds bars 0 to 4 with
    // extras 10 to 50, which sum to 150 and end with 50; bar 5 opens row 1.
    s.reset(bars);
    EXPECT_EQ(s.storedValue(kSeriesExtra, 0), 150);  // summed without a metric
    const VtExtraMetric oi{QStringLiteral("oi"), QStringLiteral("持仓量"), QStringLiteral("手"), 0};
    s.setExtraMetric(oi);
    EXPECT_EQ(spy.calls, 3);
    EXPECT_EQ(s.seriesProperties()[kSeriesExtra].label, "持仓量");
    EXPECT_EQ(s.seriesProperties()[kSeriesExtra].decimals, 0);
    EXPECT_EQ(s.storedValue(kSeriesExtra, 0), 50);  // open interest keeps the last value
    s.setExtraMetric(oi);
    EXPECT_EQ(spy.calls, 3);
    s.setExtraMetric(std::nullopt);
    EXPECT_EQ(s.seriesProperties()[kSeriesExtra].label, "第三个数");
    EXPECT_EQ(s.storedValue(kSeriesExtra, 0), 150);
}

TEST(RevealDataSource, MinuteDaysMarkDayRows) {
    RevealDataSource s;
    s.setWarmup({bar(-1, 9, 10)});
    s.reset({bar(0, 10, 11), bar(1, 11, 12), bar(2, 12, 13)});
    EXPECT_TRUE(s.minuteDayRows().empty());
    EXPECT_FALSE(s.minuteDotsVisible());
    Spy spy(s);
    // Flags go by revealed bar, and the one warm-up row shifts bar i to row i + 1. Bars 0 and 2
    // give rows 1 and 3, and the fourth flag has no bar and is ignored.
    s.setMinuteDays({true, false, true, true});  // one more than there are bars
    EXPECT_EQ(spy.calls, 1);
    EXPECT_EQ(s.minuteDayRows(), (std::vector<int>{1, 3}));
    EXPECT_TRUE(s.minuteDotsVisible());
    s.setMinuteDays({true, false, true, true});
    EXPECT_EQ(spy.calls, 1);
    // The dots show while some bars are marked and others are not. With all three marked they are
    // hidden.
    s.setMinuteDays({true, true, true});
    EXPECT_FALSE(s.minuteDotsVisible());
    s.setPeriod(VtPeriod::week);
    EXPECT_TRUE(s.minuteDayRows().empty());
}

TEST(RevealDataSource, ExtentOfClampsAndSkipsGaps) {
    RevealDataSource s;
    std::vector<KlineBar> bars;
    // Bar i gets a high of 11.5 + i and a low of 9 + i before the edits below.
    for (int i = 0; i < 6; ++i) bars.push_back(bar(i, 10 + i, 10.5 + i));
    bars[2].high = NaN;
    bars[4].high = 30;
    bars[5].high = 30;
    bars[1].low = 2;
    s.reset(bars);
    EXPECT_EQ(s.extentOf(5, 2), std::nullopt);
    // The range is cut to rows 0 to 5. Rows 4 and 5 share the high of 30 and the earlier one wins;
    // the missing high of row 2 is passed over.
    const auto e = s.extentOf(-3, 10);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->hi, 30);
    EXPECT_EQ(e->hiRow, 4);
    EXPECT_EQ(e->lo, 2);
    EXPECT_EQ(e->loRow, 1);
    EXPECT_EQ(e->firstClose, 10.5);
    EXPECT_EQ(e->lastClose, 15.5);
    EXPECT_EQ(s.extentOf(2, 2), std::nullopt);  // only a missing high there
}

// Value ranges for auto-scaling follow appends and resets (cached blocks of earlier rows
// stay valid, changed ones are dropped).
TEST(RevealDataSource, ValueRangesFollowTheRows) {
    RevealDataSource s;
    std::vector<KlineBar> bars;
    for (int i = 0; i < 200; ++i) bars.push_back(bar(i, 10, 11));
    s.reset(bars);
    const std::vector<int> highs{kSeriesHigh};
    // This read comes before the append so that the cache is filled; otherwise the later reads
    // would not show whether old blocks are handled properly.
    EXPECT_EQ(s.valueRange(highs, 0, 199).max, 12);
    auto spike = bar(200, 10, 50);
    s.appendBars(std::span(&spike, 1));
    EXPECT_EQ(s.valueRange(highs, 0, 200).max, 51);
    EXPECT_EQ(s.valueRange(highs, 0, 199).max, 12);

    // A growing week whose high rises within the same row.
    RevealDataSource w;
    w.setPeriod(VtPeriod::week);
    std::vector<KlineBar> days;
    // 64 rows (one whole block of the range cache); the last week has three days.
    for (int i = 0; i < 318; ++i) days.push_back(bar(i, 10, 11));
    w.reset(days);
    // The 318 days make 63 weeks of five and leave three days for row 63, the last.
    const int last = w.rowCount() - 1;
    EXPECT_EQ(w.valueRange(highs, 0, last).max, 12);
    auto high = bar(318, 10, 70);
    // The fourth day of that week goes into row 63, so the row count stays the same while a full
    // block changes. If the block were kept because no row was added, the maximum would stay at
    // 12.
    w.appendBars(std::span(&high, 1));
    EXPECT_EQ(w.rowCount() - 1, last);  // the same, still growing, row
    EXPECT_EQ(w.valueRange(highs, 0, last).max, 71);
}

// A bad bar leaves a gap in the lines, not the end of them.
TEST(RevealDataSource, ABadPriceDoesNotEndTheIndicatorLines) {
    const auto p = test::randomPrices(60, 8);
    auto bars = test::barsOf(p);
    bars[20].close = NaN;
    RevealDataSource s;
    s.reset(bars);
    EXPECT_TRUE(std::isnan(s.storedValue(kSeriesEma5, 20)));
    // Row 59 lies well past the windows that hold bar 20, but a recursion that had taken in the
    // NaN would still be NaN here.
    for (int series : {kSeriesEma5, kSeriesMacdDea, kSeriesK, kSeriesRsi6, kSeriesAtr, kSeriesMa5}) {
        EXPECT_FALSE(std::isnan(s.storedValue(series, 59))) << series;
    }
}

}  // namespace
}  // namespace vt
