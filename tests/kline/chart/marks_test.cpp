/*
 * Checks the markers the chart controller puts on its graphs and the functions that place their
 * labels. Most tests build a chart, call a controller setter and then look markers up by id to
 * compare coordinates, text and style. Callers give bar indexes counted from the session's start,
 * while marker coordinates are rows that include the warm-up bars, so expected rows are shifted by
 * the warm-up count. Setters may replace markers, so a pointer taken before such a call has to be
 * fetched again. The geometry tests pass plain rectangles to the placement functions, except the
 * last two, which use a laid-out chart and, for the crosshair, a real paint that records the tick
 * labels.
 */
#include "marks_fixture.h"

#include "kline/chart/marks.h"
#include "kline/model/indicator_params.h"

#include "kline/view/chart_widget.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>

namespace vt {
namespace {

using test::BuiltChart;
using test::makeBar;
using test::zigzagBars;

// Returns ids in the graph's own order, so comparing with an expected list checks order as well as
// presence. A marker that matches two prefixes is listed twice, so the prefixes passed together
// should not overlap.
std::vector<QString> idsWith(const ChartGraph& g, std::initializer_list<const char*> prefixes) {
    std::vector<QString> out;
    for (const auto& m : g.markers)
        for (const char* p : prefixes)
            if (m->id.startsWith(QLatin1String(p))) out.push_back(m->id);
    return out;
}

// Ownership decides which markers a rebuild may remove. Fixed names must match whole, so
// "pos-costly" is nobody's although it begins with "pos-cost", and a bare "pos-" is not enough
// either. Reference lines and draw previews belong to neither family.
TEST(MarkIds, EachFamilyHasOneOwner) {
    struct Case {
        const char* id;
        bool marks, chrome;
    };
    const Case cases[] = {
        {"pos-cost", true, false},   {"pos-tp", true, false},       {"pos-sl", true, false},
        {"pos-costly", false, false}, {"pos-fill-0", true, false},  {"pos-wave-3-1", true, false},
        {"pos-wave-3-t", true, false}, {"strat-0", true, false},    {"strat-2-t", true, false},
        {"drill-1", true, false},    {"mday-41", true, false},      {"chrome-hi", false, true},
        {"chrome-title-p-kdj", false, true}, {"ref-3", false, false}, {"draw-preview-dot", false, false},
        {"pos-", false, false},      {"", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(vtmarks::isOurs(QString::fromLatin1(c.id)), c.marks) << c.id;
        EXPECT_EQ(vtmarks::isChrome(QString::fromLatin1(c.id)), c.chrome) << c.id;
    }
}

// Ten warm-up bars shift everything by ten rows: the fill at bar 12 belongs at row 22, and the
// wave from bar 5 to 20 runs from row 15 to 30.
TEST(Marks, PlacesPositionStrategyWavesAndFills) {
    BuiltChart t(zigzagBars(60), zigzagBars(10, -10));
    VtPositionMarks m;
    m.cost = 10.42;
    m.takeProfit = 11.5;
    m.stopLoss = 9.8;
    // The fields are bar, price, buy, forced and label text.
    m.fills = {{12, 10.1, true, false, "买"}, {30, 10.9, false, true, "强平"}};
    // The third wave has a label price of 0, so it gets its two lines but no "-t" label.
    m.waves = {{5, 20, 12.5, 11.2}, {20, 40, -3.04, 9.5}, {41, 50, 1, 0}};
    t.c.setPositionMarks(m);
    // The second level has no price and is skipped, yet the third keeps its place in the input:
    // its id is strat-2, not strat-1.
    t.c.setStrategyMarks({{10.8, "入场"}, {0, "无价"}, {11.9, "止盈"}});

    const int last = t.c.revealedRows() - 1;  // 69: ten warm-up rows, sixty session rows
    ASSERT_EQ(last, 69);
    // The order is part of the check. Strategy levels come between the brackets and the waves
    // although they were set last, so a rebuild has to place the families in a fixed order and not
    // append the newest.
    const std::vector<QString> expected = {
        "pos-cost", "pos-tp", "pos-sl", "strat-0", "strat-0-t", "strat-2", "strat-2-t",
        "pos-wave-0-0", "pos-wave-0-1", "pos-wave-0-t", "pos-wave-1-0", "pos-wave-1-1", "pos-wave-1-t",
        "pos-wave-2-0", "pos-wave-2-1", "pos-fill-0", "pos-fill-1"};
    EXPECT_EQ(idsWith(t.candle(), {"pos-", "strat-"}), expected);

    struct Where {
        const char* id;
        ChartCoord at;
        MarkerKind kind;
    };
    // Price lines are anchored at the last row. The wave lines carry the value 0, since their row
    // is what places them, and the wave label sits at the wave's first row at the given label
    // price.
    const Where where[] = {
        {"pos-cost", ChartCoord::chart(last, 10.42), MarkerKind::Line},
        {"pos-tp", ChartCoord::chart(last, 11.5), MarkerKind::Line},
        {"pos-sl", ChartCoord::chart(last, 9.8), MarkerKind::Line},
        {"strat-2", ChartCoord::chart(last, 11.9), MarkerKind::Line},
        {"strat-2-t", ChartCoord::chart(last, 11.9), MarkerKind::Label},
        {"pos-wave-0-0", ChartCoord::chart(15, 0), MarkerKind::Line},   // bar 5 + 10 warm-up rows
        {"pos-wave-0-1", ChartCoord::chart(30, 0), MarkerKind::Line},
        {"pos-wave-0-t", ChartCoord::chart(15, 11.2), MarkerKind::Label},
        {"pos-fill-0", ChartCoord::chart(22, 10.1), MarkerKind::Label},
        {"pos-fill-1", ChartCoord::chart(40, 10.9), MarkerKind::Label},
    };
    for (const Where& w : where) {
        const OverlayMarker* mk = t.marker(t.candle(), w.id);
        ASSERT_TRUE(mk) << w.id;
        EXPECT_EQ(mk->coords.front(), w.at) << w.id;
        EXPECT_EQ(mk->kind, w.kind) << w.id;
    }

    const VtPalette& pal = VtPalette::light();
    // Brackets: dashed 2 on 3 off at 80 %; take-profit in the rise colour.
    const OverlayMarker* tp = t.marker(t.candle(), "pos-tp");
    EXPECT_EQ(tp->theme.shape.dash, (std::vector<double>{2, 3}));
    EXPECT_EQ(tp->theme.shape.stroke, vtWithAlpha(pal.up, 0.8));
    EXPECT_EQ(t.marker(t.candle(), "pos-sl")->theme.shape.stroke, vtWithAlpha(pal.down, 0.8));

    // Wave labels: the signed change with one decimal, below for a rise, above for a fall.
    EXPECT_EQ(t.marker(t.candle(), "pos-wave-0-t")->text, "+12.5%");
    // In an alignment, y = 1 puts the label below its anchor and -1 puts it above.
    EXPECT_EQ(t.marker(t.candle(), "pos-wave-0-t")->alignment, QPointF(0, 1));
    // The change of -3.04 is rounded to one decimal.
    EXPECT_EQ(t.marker(t.candle(), "pos-wave-1-t")->text, "-3.0%");
    EXPECT_EQ(t.marker(t.candle(), "pos-wave-1-t")->alignment, QPointF(0, -1));
    EXPECT_EQ(t.marker(t.candle(), "pos-wave-1-0")->theme.shape.stroke, vtWithAlpha(pal.down, 0.45));

    // Fills: a buy below its price in the rise colour, a forced fill above it in the accent.
    const OverlayMarker* buy = t.marker(t.candle(), "pos-fill-0");
    EXPECT_EQ(buy->text, "买");
    EXPECT_EQ(buy->alignment, QPointF(0, 1));
    EXPECT_EQ(buy->theme.label->background.fill, pal.up);
    const OverlayMarker* forced = t.marker(t.candle(), "pos-fill-1");
    EXPECT_EQ(forced->alignment, QPointF(0, -1));
    EXPECT_EQ(forced->theme.label->background.fill, pal.accent);

    // Only the strategy labels answer the pointer.
    for (const auto& mk : t.candle().markers) {
        if (!vtmarks::isOurs(mk->id)) continue;
        // Both ends of the id are tested because wave labels end in "-t" too.
        const bool answers = mk->id.startsWith(QLatin1String("strat-")) && mk->id.endsWith(QLatin1String("-t"));
        EXPECT_EQ(mk->pointer == MarkerPointer::Default, answers) << mk->id.toStdString();
    }
}

// No warm-up here, so a row equals its bar index. Zero and negative prices leave out their lines
// without holding back the wave, which still gets both lines and its label.
TEST(Marks, PricesNotAboveZeroDrawNothing) {
    BuiltChart t(zigzagBars(20));
    VtPositionMarks m;
    m.cost = 0;
    m.takeProfit = 0;
    m.stopLoss = -1;
    m.waves = {{-30, 3, 2, 10}};  // before the first bar: clamped to row 0
    t.c.setPositionMarks(m);
    EXPECT_EQ(idsWith(t.candle(), {"pos-"}), (std::vector<QString>{"pos-wave-0-0", "pos-wave-0-1", "pos-wave-0-t"}));
    EXPECT_EQ(t.marker(t.candle(), "pos-wave-0-0")->coords.front(), ChartCoord::chart(0, 0));
}

// Mixes the setters in an order that makes each family be rebuilt while the others are present. A
// rebuild that removed too little would leave duplicates, and one that removed too much would take
// the chrome, the note or the drawing with it.
TEST(Marks, EachFamilyIsReplacedOnlyByItsOwner) {
    BuiltChart t(zigzagBars(40), zigzagBars(5, -5));
    // Somebody else's markers on the candle graph and a drawing on the draw graph.
    t.candle().markers.push_back(OverlayMarker::label("note", "x", ChartCoord::chart(3, 10), {}, {}));
    t.c.addRefLine(10.2);
    VtPositionMarks m;
    m.cost = 10.3;
    m.fills = {{2, 10.1, true, false, "B"}};
    t.c.setPositionMarks(m);
    // Kept as a list of ids, so the later comparisons also catch a changed order or a second copy.
    const auto chromeBefore = idsWith(t.candle(), {"chrome-"});
    ASSERT_FALSE(chromeBefore.empty());

    // Repeated and interleaved rebuilds leave exactly one set of each family.
    t.c.setStrategyMarks({{10.5, "L"}});
    t.c.setMinuteDays(std::vector<bool>(40, false));
    // Going to two tail bars and back rebuilds twice and ends in the starting state, so the chrome
    // must match the list taken before.
    t.c.setTailBars(2);
    t.c.setTailBars(0);
    EXPECT_EQ(idsWith(t.candle(), {"pos-", "strat-"}),
              (std::vector<QString>{"pos-cost", "strat-0", "strat-0-t", "pos-fill-0"}));
    EXPECT_EQ(idsWith(t.candle(), {"chrome-"}), chromeBefore);
    EXPECT_TRUE(t.marker(t.candle(), "note"));
    EXPECT_EQ(t.c.refLineCount(), 1);

    // Clearing the marks leaves the chrome, the drawing and the stranger.
    t.c.setPositionMarks({});
    t.c.setStrategyMarks({});
    EXPECT_TRUE(idsWith(t.candle(), {"pos-", "strat-"}).empty());
    EXPECT_EQ(idsWith(t.candle(), {"chrome-"}), chromeBefore);
    EXPECT_TRUE(t.marker(t.candle(), "note"));
    EXPECT_EQ(t.c.refLineCount(), 1);
}

// Setting marks equal to the current ones must change nothing, neither the chart's revision nor
// the marker objects.
TEST(Marks, EqualMarksCostNothing) {
    BuiltChart t(zigzagBars(40));
    VtPositionMarks m;
    m.cost = 10.3;
    m.fills.assign(20, VtFillMark{4, 10.1, true, false, "B"});
    t.c.setPositionMarks(m);
    t.c.setStrategyMarks({{10.5, "L"}});
    // Read after both setters have run once, so that a change in the number can come only from the
    // repeated calls.
    const quint64 revision = t.c.chart()->revision();
    const OverlayMarker* cost = t.marker(t.candle(), "pos-cost");
    // A separate copy is passed, so the setter has to compare contents, including the twenty
    // fills, and not addresses.
    t.c.setPositionMarks(VtPositionMarks(m));
    t.c.setStrategyMarks({{10.5, "L"}});
    EXPECT_EQ(t.c.chart()->revision(), revision);
    EXPECT_EQ(t.marker(t.candle(), "pos-cost"), cost);  // the same marker, not a rebuilt one
}

// The span outlives a change of period but its two lines do not: they appear on the day chart and
// go again on the return to weeks.
TEST(Marks, DrillLinesOnlyOnTheDayChart) {
    BuiltChart t(zigzagBars(40), zigzagBars(5, -5));
    t.c.setPeriod(VtPeriod::week);
    const int weekRow = 3;
    // Called while the week chart is shown, so the row counts weeks. The span it stores is what
    // the day chart uses further down.
    t.c.setDrillSpan(weekRow);
    ASSERT_TRUE(t.c.drillSpan());
    EXPECT_TRUE(idsWith(t.candle(), {"drill-"}).empty());
    t.c.setPeriod(VtPeriod::day);
    ASSERT_EQ(idsWith(t.candle(), {"drill-"}), (std::vector<QString>{"drill-0", "drill-1"}));
    // The span's ends serve directly as row coordinates on the day chart.
    EXPECT_EQ(t.marker(t.candle(), "drill-0")->coords.front(), ChartCoord::chart(t.c.drillSpan()->first, 0));
    EXPECT_EQ(t.marker(t.candle(), "drill-1")->coords.front(), ChartCoord::chart(t.c.drillSpan()->second, 0));
    t.c.setPeriod(VtPeriod::week);
    EXPECT_TRUE(idsWith(t.candle(), {"drill-"}).empty());
}

// Dots tell days with minute data from days without, so both kinds must be present: two flags of
// ten give two dots, ten of ten give none.
TEST(Marks, MinuteDotsOnlyWhenSomeDaysHaveMinutes) {
    BuiltChart t(zigzagBars(10));
    std::vector<bool> days(10, false);
    days[2] = days[7] = true;
    t.c.setMinuteDays(days);
    ASSERT_EQ(idsWith(t.candle(), {"mday-"}), (std::vector<QString>{"mday-2", "mday-7"}));
    const OverlayMarker* dot = t.marker(t.candle(), "mday-7");
    EXPECT_EQ(dot->text, "·");
    // zigzagBars gives the same values for the same arguments, so building the bars again yields
    // the low that the chart was given. The dot hangs below it.
    EXPECT_EQ(dot->coords.front(), ChartCoord::chart(7, zigzagBars(10)[7].low));
    EXPECT_EQ(dot->alignment, QPointF(0, 1));
    t.c.setMinuteDays(std::vector<bool>(10, true));
    EXPECT_TRUE(idsWith(t.candle(), {"mday-"}).empty());
}

// ---- chrome -------------------------------------------------------------------------

TEST(Chrome, PaneTitles) {
    VtIndicatorParams p;
    // This number changes just the first figure of the KDJ title, where the two threes stay fixed.
    p.kdj = 14;
    p.macd = {8, 17, 5};
    // The third field is the unit. It goes in parentheses after the name, and an empty unit leaves
    // the parentheses out, as the metric below shows.
    const VtExtraMetric oi{"oi", "持仓量", "手", 0};
    const VtExtraMetric plain{"x", "换手", "", 2};
    struct Case {
        const char* pane;
        std::optional<VtExtraMetric> metric;
        const char* title;
    };
    // The metric matters to the extra pane alone: without one its title is empty, and the price
    // pane stays untitled even when one is passed.
    const Case cases[] = {
        {"p-macd", {}, "MACD(8,17,5)"}, {"p-kdj", {}, "KDJ(14,3,3)"},   {"p-rsi", {}, "RSI(6,12)"},
        {"p-atr", {}, "ATR(14)"},       {"p-cci", {}, "CCI(14)"},       {"p-bias", {}, "BIAS(6,12,24)"},
        {"p-wr", {}, "WR(14)"},         {"p-extra", oi, "持仓量(手)"},  {"p-extra", plain, "换手"},
        {"p-extra", {}, ""},            {"p-price", oi, ""},            {"p-vol", {}, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(vtmarks::panelTitle(QString::fromLatin1(c.pane), p, c.metric), QString::fromUtf8(c.title)) << c.pane;

    BuiltChart t(zigzagBars(60));
    t.c.setSubIndicators({VtSubIndicator::macd, VtSubIndicator::kdj});
    // Reads the title from the pane's first graph. "(none)" tells a missing marker from one with
    // an empty text.
    const auto title = [&](const char* pane) -> QString {
        const ChartGraph& g = *t.pane(pane).graphs.front();
        const OverlayMarker* m = g.marker(QStringLiteral("chrome-title-") + QLatin1String(pane));
        return m ? m->text : QStringLiteral("(none)");
    };
    EXPECT_EQ(title("p-kdj"), "KDJ(9,3,3)");
    // A fresh set of parameters with one number changed, so after the setter KDJ shows 14 while
    // MACD keeps its defaults 12, 26 and 9.
    VtIndicatorParams kdj14;
    kdj14.kdj = 14;
    t.c.setParams(kdj14);
    EXPECT_EQ(title("p-kdj"), "KDJ(14,3,3)");
    EXPECT_EQ(title("p-macd"), "MACD(12,26,9)");
    EXPECT_EQ(title("p-rsi"), "(none)");  // not shown
    EXPECT_EQ(title("p-price"), "(none)");
    const OverlayMarker* m = t.pane("p-kdj").graphs.front()->marker(QStringLiteral("chrome-title-p-kdj"));
    // Anchored at the pane's origin and aligned to the right of and below it, so the title does
    // not move with the bars or the scale.
    EXPECT_EQ(m->coords.front(), ChartCoord::position(0, 0));
    EXPECT_EQ(m->alignment, QPointF(1, 1));
}

TEST(Chrome, HighAndLowLabels) {
    // Bars 0..9 of a gentle rise with a spike; equal highs at bars 3 and 6.
    std::vector<KlineBar> bars;
    const double highs[] = {10.2, 10.3, 10.4, 12.0, 10.5, 10.6, 12.0, 10.7, 10.8, 10.9};
    // Lows rise by 0.1 a bar from 9.5, except at bar 4, which drops to 9.0 and is the single
    // lowest.
    for (int i = 0; i < 10; ++i) bars.push_back(makeBar(i, 10, highs[i], 9.5 + (i == 4 ? -0.5 : 0.1 * i), 10.1));
    BuiltChart t(bars, {makeBar(-1, 10, 30, 1, 10)});  // the warm-up bar's extremes never count
    const OverlayMarker* hi = t.marker(t.candle(), "chrome-hi");
    const OverlayMarker* lo = t.marker(t.candle(), "chrome-lo");
    ASSERT_TRUE(hi && lo);
    EXPECT_EQ(hi->text, "12.00");
    EXPECT_EQ(hi->coords.front(), ChartCoord::chart(4, 12.0));  // the first of the equal highs (row 1 + 3)
    EXPECT_EQ(hi->alignment.y(), -1);
    EXPECT_EQ(lo->text, "9.00");
    // Bar 4 is row 5 after the one warm-up row.
    EXPECT_EQ(lo->coords.front(), ChartCoord::chart(5, 9.0));
    EXPECT_EQ(lo->alignment.y(), 1);
    EXPECT_EQ(hi->theme.label->text.color, VtPalette::light().up);
    EXPECT_EQ(lo->theme.label->text.color, VtPalette::light().down);
    // The start line sits between the warm-up row and the first session row.
    ASSERT_TRUE(t.marker(t.candle(), "chrome-start"));
    // Halfway between row 0, the warm-up bar, and row 1, the first session bar.
    EXPECT_EQ(t.marker(t.candle(), "chrome-start")->coords.front(), ChartCoord::chart(0.5, 0));

    // Tail bars are never labelled: the spike at bar 6 is left out with four tail bars.
    t.c.setTailBars(4);
    // Bars 0 to 5 remain, so the first 12.00 at bar 3 still wins. The marker is looked up again
    // because the change of tail bars can replace the one `hi` points to.
    EXPECT_EQ(t.marker(t.candle(), "chrome-hi")->coords.front(), ChartCoord::chart(4, 12.0));
    t.c.setTailBars(7);  // bars 0..2 remain
    // With bars 0 to 2 left the highest is bar 2 at 10.40.
    EXPECT_EQ(t.marker(t.candle(), "chrome-hi")->text, "10.40");
}

// The labels need at least two session rows and a high above the low. One session bar gets none
// although it spans 9 to 11, and warm-up bars do not make up the count.
TEST(Chrome, NoExtremesWithoutARange) {
    struct Case {
        const char* name;
        std::vector<KlineBar> bars;
        std::vector<KlineBar> warmup;
    };
    const Case cases[] = {
        {"one session row", {makeBar(0, 10, 11, 9, 10)}, zigzagBars(5, -5)},
        {"warm-up only", {}, zigzagBars(5, -5)},
        {"flat", {makeBar(0, 10, 10, 10, 10), makeBar(1, 10, 10, 10, 10), makeBar(2, 10, 10, 10, 10)}, {}},
    };
    for (const Case& c : cases) {
        BuiltChart t(c.bars, c.warmup);
        EXPECT_FALSE(t.marker(t.candle(), "chrome-hi")) << c.name;
        EXPECT_FALSE(t.marker(t.candle(), "chrome-lo")) << c.name;
    }
    // Without warm-up rows there is no boundary for the start line to mark.
    BuiltChart noWarmup(zigzagBars(10));
    EXPECT_FALSE(noWarmup.marker(noWarmup.candle(), "chrome-start"));
}

// ---- label geometry ---------------------------------------------------------------------

TEST(LabelGeometry, ExtremeLabelsStayInsideTheArea) {
    // The anchor's x, the label's width and the width of the area.
    struct Case {
        double x, w, width;
        QPointF align;
    };
    // A label 40 wide reaches 20 to each side when centred. At x = 10 it would start at -10 and at
    // x = 490 it would end at 510, so both turn inwards; at 20 and 480 it just touches the edge
    // and stays centred.
    const Case cases[] = {
        {10, 40, 500, {1, -1}},   // would cross the left edge: to the right of the anchor
        {20, 40, 500, {0, -1}},   // exactly fits centred
        {490, 40, 500, {-1, -1}}, // would cross the right edge: to the left
        {480, 40, 500, {0, -1}},
        {250, 40, 500, {0, -1}},
    };
    for (const Case& c : cases) EXPECT_EQ(vtmarks::extremeAlignment(c.x, c.w, c.width, -1), c.align) << c.x;
    // The last argument passes through as the vertical alignment.
    EXPECT_EQ(vtmarks::extremeAlignment(10, 40, 500, 1), QPointF(1, 1));
}

// waveDodge returns how far to move a block sideways so that it clears the wave label by 4, or 0
// if they do not overlap. It takes the shorter way that stays inside the area.
TEST(LabelGeometry, WaveDodge) {
    const QRectF area(0, 0, 400, 300);
    const QRectF wave(100, 100, 40, 16);  // the wave label
    struct Case {
        const char* name;
        QRectF block;
        std::vector<QRectF> waves;
        double shift;
    };
    // For the block from 95 to 125, going left of the wave at 100 takes 29 and going right of 140
    // takes 49, so it goes left. From 105 to 135 both ways take 39 and left wins. When neither
    // side fits, the block goes flush to the area's edge away from its own half: one centred at
    // 320 of 400 moves to 0.
    const Case cases[] = {
        {"no overlap", QRectF(200, 100, 30, 16), {wave}, 0},
        {"touching edges do not overlap", QRectF(140, 100, 30, 16), {wave}, 0},
        {"left is shorter", QRectF(95, 105, 30, 16), {wave}, 100 - 125 - 4},
        {"right is shorter", QRectF(130, 105, 30, 16), {wave}, 140 - 130 + 4},
        {"a tie goes left", QRectF(105, 105, 30, 16), {wave}, 100 - 135 - 4},
        {"left would leave the area", QRectF(5, 100, 30, 16), {QRectF(0, 100, 40, 16)}, 40 - 5 + 4},
        {"right would leave the area", QRectF(370, 100, 30, 16), {QRectF(360, 100, 40, 16)}, 360 - 400 - 4},
        {"neither fits, right half: flush left", QRectF(220, 0, 200, 16), {QRectF(0, 0, 400, 16)}, -220},
        {"neither fits, left half: flush right", QRectF(-10, 0, 200, 16), {QRectF(0, 0, 400, 16)}, 210},
        {"first overlapping wave counts", QRectF(95, 105, 30, 16), {QRectF(300, 0, 5, 5), wave, QRectF(90, 90, 100, 100)},
         100 - 125 - 4},
    };
    for (const Case& c : cases) {
        const double shift = vtmarks::waveDodge(area, c.block, c.waves);
        EXPECT_DOUBLE_EQ(shift, c.shift) << c.name;
        // The "neither" cases are picked out by the start of their name, so keep that word when
        // renaming them. There the wave spans the whole width and an overlap is bound to remain.
        if (c.shift != 0 && std::string(c.name).rfind("neither", 0) != 0) {
            const QRectF moved = c.block.translated(shift, 0);
            // Checks the first overlapped wave and then stops, since that is the one dodged. In
            // the last case the block moves to 66 to 96 and still overlaps the third rectangle,
            // which starts at 90.
            for (const QRectF& w : c.waves)
                if (w.intersects(c.block)) {
                    EXPECT_FALSE(w.intersects(moved)) << c.name;
                    break;
                }
            EXPECT_TRUE(area.contains(moved)) << c.name;
        }
    }
}

TEST(LabelGeometry, HighLabelDodgesAWaveLabelOnTheChart) {
    BuiltChart t(zigzagBars(40));
    const OverlayMarker* hi = t.marker(t.candle(), "chrome-hi");
    ASSERT_TRUE(hi);
    // A fall whose label sits right on the high label, above the same anchor.
    const ChartCoord h = hi->coords.front();
    VtPositionMarks m;
    // There is no warm-up, so the high label's row can be used as the wave's first bar. The
    // negative change puts the wave label above its price, as the high label is.
    m.waves = {{static_cast<int>(h.x), static_cast<int>(h.x) + 3, -4.2, h.y}};
    t.c.setPositionMarks(m);
    // Fetched again after the setter. The offset checked below is what carries the sideways shift.
    hi = t.marker(t.candle(), "chrome-hi");
    const OverlayMarker* wave = t.marker(t.candle(), "pos-wave-0-t");
    ASSERT_TRUE(hi && wave && hi->theme.label->offset);
    ChartPane& price = t.pane("p-price");
    const QRectF hiRect = t.c.chart()->labelRect(price, t.candle(), *hi);
    const QRectF waveRect = t.c.chart()->labelRect(price, t.candle(), *wave);
    EXPECT_FALSE(hiRect.intersects(waveRect));
    // The smaller of the two distances is the actual gap, so the check holds whichever side the
    // label moved to.
    EXPECT_NEAR(std::min(std::abs(hiRect.right() - waveRect.left()), std::abs(waveRect.right() - hiRect.left())), 4,
                1e-9);
    EXPECT_TRUE(price.graphArea.contains(hiRect));
}

// The crosshair's value label, wherever the pointer is in a pane, stays inside its own
// axis and clear of the tick labels that the panes around it drew in the same paint.
TEST(LabelGeometry, CrosshairLabelClearsTheTickLabelsOfItsNeighbours) {
    BuiltChart t(zigzagBars(120), {}, QSizeF(1000, 420));
    t.c.setSubIndicators({VtSubIndicator::macd, VtSubIndicator::kdj});
    // Runs the queued callbacks after the panes have changed, before their areas are used.
    frame::flushPostFrameCallbacks();
    // The price axis scaled by hand so that round prices sit on both of its ends.
    ValueViewport& price = *t.pane("p-price").valueViewport(QStringLiteral("price"));
    // Turned off first so that the range set next stays in force.
    price.setAutoScaling(false);
    price.setRange({9, 12});
    ChartLayers layers;
    QImage img(QSize(1000, 420), QImage::Format_ARGB32_Premultiplied);
    {
        QPainter p(&img);
        // Painting is what fills the tick label records read below, so it has to come before them.
        layers.paint(p, *t.c.chart(), QRegion(0, 0, 1000, 420), 1, {}, {}, {});
    }
    const auto& records = t.c.labelRects().tickLabels;
    ASSERT_FALSE(records.empty());
    // Some tick labels reach over their axis into the next pane's: those are the ones to dodge.
    const auto crossing = std::count_if(records.begin(), records.end(), [](const auto& r) {
        return r.label.top() < r.axisArea.top() || r.label.bottom() > r.axisArea.bottom();
    });
    // Without a label that reaches over its axis the checks below would pass with nothing to
    // dodge.
    ASSERT_GT(crossing, 0);
    // The bounds come from this renderer type, so the test stops if the chart uses another.
    const auto* inset = dynamic_cast<const VtPanelInsetCrosshairRender*>(&t.c.chart()->crosshairRenderer());
    ASSERT_TRUE(inset);
    const ChartLabelStyle& style = t.c.chart()->theme().crosshair.label;
    int checked = 0;
    for (const auto& pane : t.c.chart()->panes()) {
        // Hidden panes are left out, and front() needs at least one axis area.
        if (!pane->shown() || pane->valueAxisAreas.empty()) continue;
        const QRectF axis = pane->valueAxisAreas.front();
        const auto bounds = inset->boundsFor(*pane);
        const double h = Chart::labelSize("12.34", style).height();
        // Walks the pointer down the axis a pixel at a time, both ends included, as the label is
        // pushed inwards mainly near them.
        for (double y = axis.top(); y <= axis.bottom(); y += 1) {
            const double c = VtPanelInsetCrosshairRender::insetToPanel(axis, bounds.lower, style, "12.34", bounds.upper, y);
            // insetToPanel returns the label's centre, so the rectangle starts half a height above
            // it. The height is measured with the same text and style as were passed in.
            const QRectF label(axis.left(), c - h / 2, axis.width(), h);
            EXPECT_GE(label.top(), axis.top()) << pane->id.toStdString() << " y " << y;
            EXPECT_LE(label.bottom(), axis.bottom()) << pane->id.toStdString() << " y " << y;
            for (const auto& r : records) {
                // The pane's own tick labels are skipped: the crosshair label may cover those.
                if (r.axisArea == axis) continue;
                EXPECT_FALSE(label.intersects(r.label)) << pane->id.toStdString() << " y " << y;
            }
            ++checked;
        }
    }
    // Guards against a pass in which panes were skipped or too short for the loop to have tested
    // much.
    EXPECT_GT(checked, 300);
}

}  // namespace
}  // namespace vt
