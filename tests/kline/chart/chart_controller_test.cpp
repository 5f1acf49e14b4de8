/*
 * Checks the chart controller's rules without a visible window: which panes fit a given height,
 * which setter calls change nothing, how bars are revealed, labelled and selected, and when
 * listeners are told. Built supplies a controller with a sized chart for tests that need panes or
 * a viewport; the others use a bare controller. Counter counts notifications. Those raised inside
 * a frame::Scope wait, so such tests close the scope and drain events before expecting them.
 */
#include "chart_fixture.h"

#include "kline/chart/chart_controller.h"
#include "kline/chart/reveal_source.h"
#include "kline/view/frame.h"
#include "support/async.h"

#include <gtest/gtest.h>

namespace vt {
namespace {

using test::walkBars;

// Counts notifications of dataChanges.
struct Counter {
    explicit Counter(Listenable& l) : l_(l) { id_ = l.addListener([this] { ++n; }); }
    // The callback holds a pointer to this counter, so it must be removed here. The Listenable
    // therefore has to outlive the counter.
    ~Counter() { l_.removeListener(id_); }
    int n = 0;

private:
    Listenable& l_;
    Listenable::ListenerId id_;
};

// A controller with its chart built, as the view builds it.
struct Built {
    VtChartController c;
    explicit Built(int bars = 60) : c(walkBars(bars)) {
        // The order matters: applyTheme is ignored while there is no chart, so the chart is built
        // first. The size then gives the viewport a width to work with.
        c.buildChart(VtPalette::light());
        c.onChartBuilt();
        c.applyTheme(VtPalette::light());
        c.chart()->setSize(QSizeF(1000, 600));
        test::drainEvents();
    }
    ChartPane& pane(const char* id) { return *c.chart()->pane(QString::fromLatin1(id)); }
};

TEST(ChartControllerFit, SubPanesAndVolumeByHeight) {
    using S = VtSubIndicator;
    struct Case {
        std::set<S> subs;
        bool volume;
        double height;
        // The fit is the number of sub panes shown, then whether volume is shown. Volume gives way
        // before a chosen sub pane does: at 350 px both subs stay and volume goes.
        VtPaneFit want;
    } cases[] = {
        {{S::macd, S::kdj}, true, 600, {2, true}},
        {{S::macd, S::kdj}, true, 350, {2, false}},
        {{S::macd, S::kdj, S::rsi}, true, 300, {1, false}},
        {{S::macd}, true, 318, {1, true}},
        {{}, true, 176, {0, true}},
        {{}, true, 170, {0, false}},
        {{S::macd, S::kdj, S::rsi, S::atr, S::cci, S::bias, S::wr, S::extra}, true, 800, {7, false}},  // extra without a metric
        {{S::macd}, false, 600, {1, false}},
        {{S::extra}, true, 600, {0, true}},
    };
    for (const auto& c : cases) {
        // A volume of 0 makes every bar's volume 0, and the volume pane is then left out even at
        // 600 px.
        VtChartController ctl(walkBars(10, 0, 3, c.volume ? 1e6 : 0));
        ctl.setSubIndicators(c.subs);
        ctl.setViewHeight(c.height);
        EXPECT_EQ(ctl.fit(), c.want) << c.height << " px, " << c.subs.size() << " subs";
    }
    // With a metric, eight chosen panes fit at 800 and the volume pane gives way.
    VtChartController ctl(walkBars(10));
    ctl.setExtraMetric(VtExtraMetric{"oi", "持仓", "手", 0});
    ctl.setSubIndicators({S::macd, S::kdj, S::rsi, S::atr, S::cci, S::bias, S::wr, S::extra});
    ctl.setViewHeight(800);
    EXPECT_EQ(ctl.fit(), (VtPaneFit{8, false}));
    // No height yet: everything chosen.
    VtChartController fresh(walkBars(10));
    fresh.setSubIndicators({S::macd});
    EXPECT_EQ(fresh.fit(), (VtPaneFit{1, true}));
}

TEST(ChartControllerFit, ExtraWithoutMetricCountsNowhere) {
    Built b;
    b.c.setSubIndicators({VtSubIndicator::extra, VtSubIndicator::macd});
    EXPECT_EQ(b.c.effectiveSubs(), (std::vector<VtSubIndicator>{VtSubIndicator::macd}));
    // The extra pane is not counted as hidden either, because it is missing for want of a metric,
    // not for want of room.
    EXPECT_EQ(b.c.hiddenSubCount(), 0);
    // The pane still exists in the chart, so the lookup works; a weight of 0 marks it as not
    // shown.
    EXPECT_EQ(b.pane("p-extra").heightWeight, 0);
    EXPECT_EQ(b.pane("p-macd").heightWeight, 1.5);
}

TEST(ChartControllerFit, WeightsAndThePointAxisFollowTheFit) {
    Built b;
    b.c.setSubIndicators({VtSubIndicator::kdj, VtSubIndicator::macd});
    EXPECT_EQ(b.pane("p-price").heightWeight, 3);
    EXPECT_EQ(b.pane("p-macd").heightWeight, 1.5);
    EXPECT_EQ(b.pane("p-kdj").heightWeight, 1.5);
    // Volume weighs 0.75 beside sub panes, but 1 when it is the only pane under the price.
    EXPECT_EQ(b.pane("p-vol").heightWeight, 0.75);
    EXPECT_TRUE(b.pane("p-vol").pointAxis);
    EXPECT_FALSE(b.pane("p-price").pointAxis);
    // Short view: no room for volume or subs; the bar numbers go under the price pane.
    b.c.setViewHeight(150);
    test::drainEvents();
    EXPECT_EQ(b.c.lastFit(), (VtPaneFit{0, false}));
    EXPECT_EQ(b.pane("p-vol").heightWeight, 0);
    EXPECT_TRUE(b.pane("p-price").pointAxis);
    EXPECT_FALSE(b.pane("p-vol").pointAxis);
    // Both chosen sub panes count as hidden: 2 chosen less 0 that fit. The choice itself is kept.
    EXPECT_EQ(b.c.hiddenSubCount(), 2);
    EXPECT_TRUE(b.c.volumeHiddenForRoom());
}

TEST(ChartControllerFit, HeightsReportedDuringALayoutApplyOnceAfterTheFrame) {
    Built b;
    b.c.setSubIndicators({VtSubIndicator::macd});
    // Counting starts after the sub-indicator is chosen, so only the height changes are heard.
    Counter changes(b.c.dataChanges());
    {
        // The scope stands for a layout in progress; heights set inside it are held back until it
        // has closed and events are drained.
        frame::Scope layout;
        b.c.setViewHeight(300);
        b.c.setViewHeight(250);
        b.c.setViewHeight(200);
        EXPECT_EQ(b.pane("p-macd").heightWeight, 1.5);  // not during the layout
    }
    test::drainEvents();
    // Applied once, for the last height: 200 px keeps only the volume pane.
    EXPECT_EQ(b.c.lastFit(), (VtPaneFit{0, true}));
    EXPECT_EQ(b.pane("p-macd").heightWeight, 0);
    EXPECT_EQ(b.pane("p-vol").heightWeight, 1);
    EXPECT_EQ(changes.n, 1);
}

TEST(ChartController, NoOpRules) {
    VtChartController c(walkBars(20));
    Counter changes(c.dataChanges());

    c.setPeriods({VtPeriod::day, VtPeriod::week});
    c.setPeriod(VtPeriod::month);  // becomes day, the current period: nothing
    EXPECT_EQ(changes.n, 0);
    EXPECT_EQ(c.period(), VtPeriod::day);

    // An empty list is ignored, so the earlier two periods stay.
    c.setPeriods({});
    EXPECT_EQ(c.settings().periods, (std::vector<VtPeriod>{VtPeriod::day, VtPeriod::week}));
    c.setPeriod(VtPeriod::week);
    EXPECT_EQ(c.period(), VtPeriod::week);
    // The current period, week, is no longer offered, so the controller falls back to day.
    c.setPeriods({VtPeriod::day});
    EXPECT_EQ(c.period(), VtPeriod::day);

    // A negative count is raised to 0.
    c.setTailBars(-3);
    EXPECT_EQ(c.settings().tailBars, 0);

    // The none entry is dropped, which leaves an empty set.
    c.setSubIndicators({VtSubIndicator::none});
    EXPECT_TRUE(c.settings().subs.empty());

    // Set once before the count is cleared, so that the same value further down is a repeat and
    // must stay silent.
    c.setMinuteDays({true, false});
    changes.n = 0;
    c.setParams(VtIndicatorParams::defaults());
    c.setPriceAxis(VtPriceAxis::normal);
    c.setCandleStyle(VtCandleStyle::solid);
    c.setChartMode(VtChartMode::candle);
    c.setExtraMetric(std::nullopt);
    c.setPositionMarks(VtPositionMarks{});
    c.setStrategyMarks({});
    c.setMinuteDays({true, false});
    EXPECT_EQ(changes.n, 0);

    // Leaving timeshare through the same candle style still counts.
    c.setChartMode(VtChartMode::timeshare);
    changes.n = 0;
    // The style is already solid, but the call also moves the mode from timeshare back to candle,
    // and that change is what gets notified.
    c.setCandleStyle(VtCandleStyle::solid);
    EXPECT_EQ(c.settings().mode, VtChartMode::candle);
    EXPECT_EQ(changes.n, 1);
}

TEST(ChartController, RevealTakesOnlyNewerBars) {
    VtChartController c(walkBars(10));
    Counter changes(c.dataChanges());
    EXPECT_EQ(c.reveal(walkBars(5, 3)), 0);  // indices 3..7, all shown already
    EXPECT_EQ(changes.n, 0);
    EXPECT_EQ(c.revealedCount(), 10);
    // Before the chart exists the data still moves on.
    EXPECT_EQ(c.reveal(walkBars(3, 9)), 2);
    EXPECT_EQ(c.revealedCount(), 12);
    EXPECT_EQ(changes.n, 1);
}

TEST(ChartController, ResetClearsMarksDrawingsAndSelectionButKeepsSettings) {
    Built b;
    VtChartController& c = b.c;
    c.setWarmup(walkBars(5, -5));
    c.setExtraMetric(VtExtraMetric{"oi", "持仓", "手", 0});
    c.setPositionMarks(VtPositionMarks{10.0, 11.0, 9.0, {}, {}});
    c.setStrategyMarks({VtStrategyMark{10, "买点"}});
    c.setTailBars(3);
    c.selectBar(4);
    c.setPeriod(VtPeriod::week);
    // The span is set after the change to weeks, since it marks the days behind a weekly or
    // monthly bar.
    c.setDrillSpan(2);
    ASSERT_TRUE(c.drillSpan());
    c.reset(walkBars(40));
    EXPECT_EQ(c.settings().positionMarks, VtPositionMarks{});
    EXPECT_TRUE(c.settings().strategyMarks.empty());
    // Tail bars go back to 0 along with the marks, while the period, the extra metric and the
    // warm-up bars survive the reset.
    EXPECT_EQ(c.settings().tailBars, 0);
    EXPECT_FALSE(c.drillSpan());
    EXPECT_FALSE(c.drillHint().value());
    EXPECT_FALSE(c.selectedRow().value());
    EXPECT_EQ(c.period(), VtPeriod::week);
    EXPECT_TRUE(c.settings().extraMetric);
    EXPECT_EQ(c.source().warmup().size(), 5u);
}

TEST(ChartController, ApplyThemeBeforeTheChartIsIgnored) {
    VtChartController c(walkBars(10));
    c.applyTheme(VtPalette::dark());
    // The early palette is not remembered for later; the theme stays empty.
    EXPECT_FALSE(c.theme());
    Built b;
    b.c.applyTheme(VtPalette::dark());
    EXPECT_EQ(b.c.theme(), VtPalette::dark());
    EXPECT_EQ(b.c.chart()->theme().pane.fill, VtPalette::dark().surface);
}

TEST(ChartController, BumpWaitsForTheFrameAndDiesWithTheController) {
    // Held by pointer so that the controller can be destroyed in mid-test with a notification
    // still waiting.
    auto c = std::make_unique<VtChartController>(walkBars(10));
    int heard = 0;
    auto id = c->dataChanges().addListener([&] { ++heard; });
    c->setHoverRow(3);  // outside a frame: at once
    EXPECT_EQ(heard, 1);
    {
        frame::Scope paint;
        c->setHoverRow(4);
        c->setHoverRow(5);
        EXPECT_EQ(heard, 1);
    }
    test::drainEvents();
    EXPECT_EQ(heard, 3);  // one per call, no merging
    {
        frame::Scope paint;
        c->setHoverRow(6);
    }
    // The listener is removed while the notifier still exists; the notification for row 6 is
    // already waiting at this point.
    c->dataChanges().removeListener(id);
    c->dispose();
    c.reset();
    test::drainEvents();  // the waiting notification finds the notifier gone
    EXPECT_EQ(heard, 3);
}

TEST(ChartController, PercentAxisLabelsAgainstTheFirstClose) {
    VtChartController c;
    EXPECT_EQ(c.formatPrice(11, 2), "11.00");
    c.setPriceAxis(VtPriceAxis::percent);
    EXPECT_EQ(c.formatPrice(11, 2), "11.00");  // no revealed bars
    auto bars = walkBars(3);
    // The walk opens at 10 but closes elsewhere, so the first close is fixed to give round
    // results: 11 / 10 - 1 = +10.0%.
    bars[0].close = 10;
    c.reset(bars);
    EXPECT_EQ(c.formatPrice(11, 2), "+10.0%");
    EXPECT_EQ(c.formatPrice(10, 2), "+0.0%");
    EXPECT_EQ(c.formatPrice(9, 2), "-10.0%");
    c.setPriceAxis(VtPriceAxis::normal);
    EXPECT_EQ(c.formatPrice(9, 2), "9.00");
    c.setChartMode(VtChartMode::timeshare);
    // Timeshare mode labels in percent even though the axis setting is normal.
    EXPECT_EQ(c.formatPrice(9, 2), "-10.0%");
}

TEST(ChartController, VisibleRowsFitAllAndFollow) {
    VtChartController empty;
    empty.buildChart(VtPalette::light());
    // The last row lies before the first, so a loop from first to last runs zero times.
    EXPECT_EQ(empty.visibleRows(*empty.chart()), (std::pair<int, int>{0, -1}));

    Built b(300);
    // Following the newest bar: 10 px a row, the last bar 8 rows in from the right.
    const ChartRange r = *b.c.chart()->pointViewport().range();
    // Rows count from 0, so the newest of 300 bars is row 299 and the range ends at 307. Revealing
    // one more moves the end to 308 without any further call.
    EXPECT_NEAR(r.end, 299 + 8, 1e-9);
    b.c.reveal(walkBars(1, 300));
    EXPECT_NEAR(b.c.chart()->pointViewport().range()->end, 300 + 8, 1e-9);

    Built one(1);
    const ChartRange before = *one.c.chart()->pointViewport().range();
    // With a single bar there is nothing to fit, and the range stays as it was.
    one.c.fitAll();
    EXPECT_EQ(*one.c.chart()->pointViewport().range(), before);

    b.c.setWarmup(walkBars(20, -20));
    b.c.fitAll();
    // The 20 warm-up bars take rows 0 to 19, so the fitted range starts at the left edge of row
    // 20, which is 19.5. With 301 bars the last row is 320 and the range ends at 320.5.
    EXPECT_EQ(*b.c.chart()->pointViewport().range(), (ChartRange{19.5, 20 + 301 - 0.5}));
    b.c.reveal(walkBars(1, 301));
    // The fit holds after a reveal: the end grows by one row and the start stays put.
    EXPECT_EQ(*b.c.chart()->pointViewport().range(), (ChartRange{19.5, 20 + 302 - 0.5}));
}

TEST(ChartController, SelectionDrillAndHints) {
    Built b(30);
    VtChartController& c = b.c;
    c.selectBar(-1);
    EXPECT_FALSE(c.selectedRow().value());
    // Thirty bars have rows 0 to 29, so 30 is just out of range and is ignored, as -1 was.
    c.selectBar(30);
    EXPECT_FALSE(c.selectedRow().value());
    // With nothing selected, the drill row falls back to the newest bar.
    EXPECT_EQ(c.drillRow(), 29);
    c.selectBar(7);
    EXPECT_EQ(c.drillRow(), 7);
    EXPECT_EQ(c.sessionRowOf(7), 7);
    EXPECT_FALSE(c.sessionRowOf(30));

    struct Case {
        // The rows count five bars before the opening, passed as 5 below, so row 5 is #1 and row 7
        // is #3. A span from 3 to 9 is cut to #1–#5 and says so; 0 to 4 lies wholly before the
        // opening.
        int first, last;
        VtPeriod period;
        const char* want;
    } hints[] = {
        {5, 9, VtPeriod::week, "这一周在日线上是 #1–#5 这几根"},
        {3, 9, VtPeriod::week, "这一周在日线上是 #1–#5 这几根（开头几根在开局之前）"},
        {0, 4, VtPeriod::month, "这一个月在日线上是开局之前的那几根"},
        {7, 7, VtPeriod::week, "这一周在日线上只有 #3 这一根"},
    };
    for (const auto& h : hints)
        EXPECT_EQ(VtChartController::drillHintFor(h.first, h.last, h.period, 5), QString::fromUtf8(h.want));
}

TEST(ChartController, BarNumbersOnlyWhereBarsAre) {
    Built b(30);
    b.c.setWarmup(walkBars(10, -10));
    const PointAxis& axis = *b.pane("p-vol").pointAxis;
    EXPECT_EQ(axis.label(0), "");  // warm-up
    // Ten warm-up bars fill rows 0 to 9, so row 10 is the first numbered bar and row 39 is the
    // thirtieth.
    EXPECT_EQ(axis.label(10), "#1");
    EXPECT_EQ(axis.label(39), "#30");
    EXPECT_EQ(axis.label(40), "");  // past the newest bar
}

TEST(ChartController, DisposeLeavesNothingBehind) {
    auto b = std::make_unique<Built>();
    std::shared_ptr<Chart> chart = b->c.chart();  // a view may still hold it
    {
        // Views and readouts that are still listening when the controller goes.
        VtChartController& c = b->c;
        Counter data(c.dataChanges()), source(c.source()), hover(c.hoverPosition()), hint(c.drillHint());
        {
            frame::Scope paint;
            c.setHoverRow(3);  // waits for the end of the frame
        }
        c.dispose();
        // A second dispose must do nothing.
        c.dispose();
        EXPECT_FALSE(c.chart());
        EXPECT_TRUE(chart->disposed());
        test::drainEvents();
        c.setHoverPosition(QPointF(5, 5));
        c.setDrillSpan(2);
        c.setHoverRow(4);
        c.reset(walkBars(20));
        // Bar 20 follows bars 0 to 19, so the data still moves on after dispose, but in silence.
        EXPECT_EQ(c.reveal(walkBars(1, 20)), 1);
        // All four counters stay at 0, including for the hovered row that was waiting when dispose
        // ran.
        EXPECT_EQ(std::vector<int>({data.n, source.n, hover.n, hint.n}), std::vector<int>({0, 0, 0, 0}));
    }
    // The counters have left scope by now, since they remove themselves from listenables the
    // controller owns. The chart then outlives the controller, and moving its crosshair must not
    // reach back into it.
    b.reset();
    chart->setCrosshairPosition(QPointF(10, 10));
    test::drainEvents();
}

}  // namespace
}  // namespace vt
