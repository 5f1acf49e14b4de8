#include "kline/chart/chart_theme.h"
#include "kline/view/chart_text.h"
#include "kline/view/data_source.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vt {
namespace {

TEST(PriceText, DigitsAndDash) {
    struct Case {
        double x;
        const char* want;
    } cases[] = {{NAN, "—"}, {12.3, "12.30"}, {0.5, "0.500"}, {-1, "-1.00"}, {1, "1.00"}, {-0.25, "-0.250"}};
    for (const auto& c : cases) EXPECT_EQ(vtPrice(c.x), QString::fromUtf8(c.want)) << c.x;
    EXPECT_EQ(vtPriceDigits(NAN), 3);
}

TEST(AxisText, LevelsDropDecimalsOnlyForWholeNumbers) {
    struct Case {
        double v;
        int precision;
        const char* want;
    } cases[] = {{50.0, 1, "50"}, {-100.0, 1, "-100"}, {12.5, 1, "12.5"}, {0.0, 3, "0"}, {0.125, 2, "0.13"}};
    for (const auto& c : cases) EXPECT_EQ(vtFormatAxisLevel(c.v, c.precision), c.want) << c.v;
}

TEST(ChartTheme, RiseIsRedFallIsGreenInBothPalettes) {
    for (const VtPalette* p : {&VtPalette::light(), &VtPalette::dark()}) {
        EXPECT_GT(p->up.red(), p->up.green());
        EXPECT_GT(p->down.green(), p->down.red());
        const ChartViewTheme t = buildChartTheme(*p, 1);
        EXPECT_EQ(t.candle.rising.fill, p->up);
        EXPECT_EQ(t.candle.falling.fill, p->down);
        const CandleTheme hollowUp = candleTheme(*p, true, static_cast<VtBarTrend>(0));
        EXPECT_FALSE(hollowUp.rising.hasFill());
        EXPECT_EQ(hollowUp.rising.stroke, p->up);
        EXPECT_EQ(hollowUp.falling.fill, p->up);
        EXPECT_EQ(candleTheme(*p, false, static_cast<VtBarTrend>(2)).rising.fill, p->textMuted);
    }
    EXPECT_EQ(buildChartTheme(VtPalette::dark(), 1).crosshair.label.text.color, QColor(0xFF2A1C02u));
    EXPECT_EQ(buildChartTheme(VtPalette::light(), 1).crosshair.label.text.color, QColor(Qt::white));
    EXPECT_DOUBLE_EQ(buildChartTheme(VtPalette::light(), 1.22).axis.label.text.size, 12.2);
}

class Rows : public ChartTable {
public:
    explicit Rows(int n) : ChartTable({{"c", "", 2}}) {
        for (int i = 0; i < n; ++i) {
            const double v[] = {1.0 * i};
            appendRow(i, v);
        }
    }
};

TEST(LatestOrFit, FollowsTheNewestBarOrFitsAFew) {
    struct Case {
        int rows;
        double width;
        std::optional<ChartRange> current;
        std::optional<ChartRange> want;
    } cases[] = {
        {5, 600, {}, ChartRange{-0.5, 6}},     // r 2, c 60, few bars from the left edge
        {300, 600, {}, ChartRange{247, 307}},  // r 8
        {0, 600, {}, ChartRange{-59, 1}},      // E = -1 + 2
        {0, 600, ChartRange{10, 20}, ChartRange{-38, 22}},  // no rows: keep the current end
        {1, 50, {}, ChartRange{-0.5, 2}},      // r 2, c 5, D 2.5 < 5: starts at the left edge
        {5, 0, {}, std::nullopt},
    };
    for (const auto& c : cases) {
        Rows src(c.rows);
        auto pane = std::make_shared<ChartPane>("p", 1);
        ChartSetup setup;
        setup.source = &src;
        setup.panes = {pane};
        setup.theme.valueAxisWidth = 60;
        Chart chart(std::move(setup));
        chart.setSize(QSizeF(c.width + 60, 300));
        chart.ensureLayout();
        PointViewport pv;
        if (c.current) pv.setRange(*c.current);
        auto got = VtLatestOrFit().getScale(chart, *pane, pv);
        ASSERT_EQ(got.has_value(), c.want.has_value()) << c.rows << " rows";
        if (got) {
            EXPECT_DOUBLE_EQ(got->start, c.want->start) << c.rows << " rows";
            EXPECT_DOUBLE_EQ(got->end, c.want->end) << c.rows << " rows";
        }
    }
}

TEST(Tickers, FixedLevelsInRange) {
    ValueViewport vv("v");
    VtFixedTicker t({20, 50, 80});
    EXPECT_TRUE(t.valueTicks(vv, 100).empty());
    vv.setRange({30, 90});
    EXPECT_EQ(t.valueTicks(vv, 100), (std::vector<double>{50, 80}));
}

TEST(Tickers, EdgeSafeKeepsLabelsInsideAndNeverHalvesOnATinyAxis) {
    VtEdgeSafeTicker t(10);
    ValueViewport vv("v");
    vv.setRange({0, 1000});
    const double h = (charttext::measure("0", vtCanvasText(10)).height() + 4) / 2;
    for (double size : {40.0, 80.0, 200.0}) {
        for (double v : t.valueTicks(vv, size)) {
            EXPECT_GE(v / 1000 * size, h) << size;
            EXPECT_GE((1000 - v) / 1000 * size, h) << size;
        }
    }
    // Shorter than one label: no labels at all.
    EXPECT_TRUE(t.valueTicks(vv, h * 1.5).empty());
    // 0 at the very bottom is never labelled (its label would hang out of the axis).
    auto ticks = t.valueTicks(vv, 200);
    ASSERT_FALSE(ticks.empty());
    EXPECT_GT(ticks.front(), 0);
}

TEST(Tickers, EdgePointTicker) {
    // Rows 0..9 labelled "#1".. ; row 3 has no label.
    auto label = [](int row) { return row == 3 ? QString() : QStringLiteral("#%1").arg(row + 1); };
    VtEdgePointTicker t(label, 10);
    PointViewport pv;
    pv.setRange({0, 10});
    // 100 px a row: every row may be labelled, but row 0's label would cross the left
    // end, and row 10 (= trunc(b)) is never labelled.
    auto rows = t.pointTicks(pv, 1000);
    EXPECT_EQ(rows, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    // 20 px a row: one label per 5 rows; the empty label still keeps its tick.
    pv.setRange({-0.5, 49.5});
    VtEdgePointTicker sparse([](int row) { return row == 25 ? QString() : QStringLiteral("#%1").arg(row + 1); }, 10);
    EXPECT_EQ(sparse.pointTicks(pv, 1000), (std::vector<int>{0, 5, 10, 15, 20, 25, 30, 35, 40, 45}));
    EXPECT_GT(sparse.cachedWidths(), 0);
    sparse.setFontSize(10);
    EXPECT_GT(sparse.cachedWidths(), 0);  // same size: cache kept
    sparse.setFontSize(12);
    EXPECT_EQ(sparse.cachedWidths(), 0);
}

TEST(CrosshairInset, KeepsTheValueLabelInsideItsPane) {
    const ChartLabelStyle style = buildChartTheme(VtPalette::light(), 1).crosshair.label;
    const double h = Chart::labelSize("12.34", style).height();
    const QRectF axis(900, 100, 60, 100);
    struct Case {
        std::optional<double> lower, upper;
        double y, want;
    } cases[] = {
        {{}, {}, 150, 150},
        {{}, {}, 100, 103 + h / 2},             // 3 px inside the top
        {{}, {}, 199, 197 - h / 2},             // and the bottom
        {{}, 120.0, 101, 120 + h / 2},          // below the neighbour's lowest tick label
        {180.0, {}, 199, 180 - h / 2},          // above the next pane's top tick label
        {{}, 190.0, 150, 150},                  // no room left: the axis's middle
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(VtPanelInsetCrosshairRender::insetToPanel(axis, c.lower, style, "12.34", c.upper, c.y), c.want)
            << c.y;
}

TEST(CrosshairInset, BoundsComeFromTheNearestNeighbourAxes) {
    VtLabelRects rects;
    ChartPane pane("p", 1);
    pane.graphArea = QRectF(0, 100, 900, 100);
    rects.tickLabels = {
        {QRectF(900, 0, 60, 50), QRectF(905, 40, 40, 14)},     // far above
        {QRectF(900, 50, 60, 50), QRectF(905, 90, 40, 14)},    // right above: reaches down to 104
        {QRectF(900, 50, 60, 50), QRectF(905, 60, 40, 14)},
        {QRectF(900, 100, 60, 100), QRectF(905, 140, 40, 14)},  // the pane's own
        {QRectF(900, 200, 60, 50), QRectF(905, 194, 40, 14)},   // right below: starts at 194
        {QRectF(900, 250, 60, 50), QRectF(905, 240, 40, 14)},
    };
    VtPanelInsetCrosshairRender r(rects);
    auto b = r.boundsFor(pane);
    EXPECT_EQ(b.upper, 104 + 3);
    EXPECT_EQ(b.lower, 194 - 3);
    rects.clear();
    b = r.boundsFor(pane);
    EXPECT_FALSE(b.upper);
    EXPECT_FALSE(b.lower);
}

}  // namespace
}  // namespace vt
