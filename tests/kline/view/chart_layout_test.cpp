#include "view_fixture.h"

#include "kline/view/chart_widget.h"
#include "kline/view/renderer.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace vt {
namespace {

using test::ViewFixture;

TEST(ChartLayout, PanesShareHeightByWeightAndPointAxisSitsInItsPane) {
    ViewFixture f;  // 1000 x 600, weights 3, 1, 1, 1, point axis on the last pane
    f.chart->ensureLayout();
    const double axis = f.chart->theme().valueAxisWidth;
    EXPECT_EQ(f.pane("price").rect, QRectF(0, 0, 1000, 300));
    EXPECT_EQ(f.pane("price").graphArea, QRectF(0, 0, 1000 - axis, 300));
    EXPECT_EQ(f.pane("vol").rect, QRectF(0, 300, 1000, 100));
    EXPECT_EQ(f.pane("kdj").graphArea, QRectF(0, 500, 1000 - axis, 76));
    EXPECT_EQ(f.pane("kdj").pointAxisArea, QRectF(0, 576, 1000 - axis, 24));
    EXPECT_EQ(f.pane("kdj").valueAxisAreas.front(), QRectF(1000 - axis, 500, axis, 76));

    // Weight 0 hides a pane; the others take its room without a relayout call.
    f.pane("vol").heightWeight = 0;
    f.pane("macd").visible = false;
    f.chart->ensureLayout();
    EXPECT_FALSE(f.pane("vol").layoutReady);
    EXPECT_TRUE(f.pane("vol").rect.isEmpty());
    EXPECT_EQ(f.pane("price").rect, QRectF(0, 0, 1000, 450));
    EXPECT_EQ(f.pane("kdj").rect, QRectF(0, 450, 1000, 150));
}

TEST(ChartLayout, HitTests) {
    ViewFixture f;
    struct Case {
        QPointF p;
        const char* pane;  // graph area under p, or nullptr
    } cases[] = {
        {{0, 0}, "price"},    {{935.9, 299.9}, "price"}, {{936, 10}, nullptr},  // the axis column
        {{10, 300}, "vol"},   {{10, 575.9}, "kdj"},      {{10, 576}, nullptr},  // the point axis
        {{-1, 10}, nullptr},
    };
    for (const auto& c : cases) {
        ChartPane* got = f.chart->paneAt(c.p);
        if (!c.pane) {
            EXPECT_EQ(got, nullptr) << c.p.x() << "," << c.p.y();
        } else {
            ASSERT_TRUE(got && got->id == c.pane) << c.p.x() << "," << c.p.y();
        }
    }
    EXPECT_EQ(f.chart->valueAxisAt({950, 350})->pane->id, "vol");
    EXPECT_EQ(f.chart->pointAxisAt({100, 590})->id, "kdj");
    EXPECT_EQ(f.chart->splitterAt({100, 302}), 0);  // between price (index 0) and vol
    EXPECT_EQ(f.chart->splitterAt({100, 296}), 0);
    EXPECT_EQ(f.chart->splitterAt({100, 295}), std::nullopt);
    EXPECT_EQ(f.chart->splitterAt({100, 2}), std::nullopt);  // no splitter above the first pane
}

TEST(ChartLayout, VisibleRowsAndCoordinates) {
    ViewFixture f(200);
    // The fixture shows the last 60 rows: -0.5 past row 139 to row 199.
    EXPECT_EQ(f.chart->visibleRows(), (std::pair<int, int>{140, 199}));
    f.chart->pointViewport().setRange({-3.2, 4.7});
    EXPECT_EQ(f.chart->visibleRows(), (std::pair<int, int>{0, 4}));
    f.chart->pointViewport().setRange({250, 260});
    EXPECT_EQ(f.chart->visibleRows(), (std::pair<int, int>{250, 199}));

    f.chart->pointViewport().setRange({-0.5, 9.5});
    ChartPane& price = f.pane("price");
    ValueViewport& vv = *price.valueViewport("price");
    vv.setAutoScaling(false);
    vv.setRange({0, 30});
    const QPointF at = f.chart->screenPosition(price, vv, ChartCoord::chart(4.5, 10));
    EXPECT_DOUBLE_EQ(at.x(), price.graphArea.width() / 2);
    EXPECT_DOUBLE_EQ(at.y(), 200);
    auto back = f.chart->chartCoordAt(price, vv, at);
    ASSERT_TRUE(back);
    EXPECT_NEAR(back->x, 4.5, 1e-9);
    EXPECT_NEAR(back->y, 10, 1e-9);
    EXPECT_FALSE(f.chart->chartCoordAt(price, vv, {10, 310}));  // below the pane
    // Position coordinates sit 8 px right of and 2 px below the area's corner.
    EXPECT_EQ(f.chart->screenPosition(price, vv, ChartCoord::position(0, 0)), QPointF(8, 2));
}

TEST(ChartLayout, AutoScalesValuesToVisibleRowsOnPan) {
    ViewFixture f(200);
    ValueViewport& vv = *f.pane("price").valueViewport("price");
    const ChartRange before = *vv.range();
    f.chart->pointViewport().setRange({-0.5, 20.5});
    const ChartRange after = *vv.range();
    EXPECT_NE(before, after);
    // The fit covers every visible high and low.
    for (int row = 0; row <= 20; ++row) {
        EXPECT_LE(f.source->seriesValue("h", row), after.end);
        EXPECT_GE(f.source->seriesValue("l", row), after.start);
    }
    // A viewport the player scaled stays put.
    vv.setAutoScaling(false);
    f.chart->pointViewport().setRange({100.5, 150.5});
    EXPECT_EQ(*vv.range(), after);
}

TEST(ChartLayout, BlockAlignment) {
    struct Case {
        QPointF alignment;
        QRectF want;
    } cases[] = {
        {{0, 0}, {90, 45, 20, 10}},   // centred
        {{0, 1}, {90, 50, 20, 10}},   // under the anchor
        {{0, -1}, {90, 40, 20, 10}},  // above
        {{1, 0}, {100, 45, 20, 10}},  // right
        {{-1, 1}, {80, 50, 20, 10}},  // left and below
    };
    for (const auto& c : cases) EXPECT_EQ(Chart::blockAt({100, 50}, {20, 10}, c.alignment), c.want);
}

TEST(ChartLayout, MarkerHitTestsHonourPointerMode) {
    ViewFixture f;
    ChartPane& price = f.pane("price");
    ValueViewport& vv = *price.valueViewport("price");
    vv.setAutoScaling(false);
    vv.setRange({0, 30});
    ChartGraph& g = *price.graph("candle");
    g.markers.push_back(OverlayMarker::horizontalLine("line", ChartCoord::chart(150, 10), {}));
    auto ignored = OverlayMarker::horizontalLine("ignored", ChartCoord::chart(150, 20), {});
    ignored->pointer = MarkerPointer::Ignore;
    g.markers.push_back(ignored);
    EXPECT_EQ(f.chart->markerAt({300, 203})->marker->id, "line");  // y of 10 is 200
    EXPECT_FALSE(f.chart->markerAt({300, 206}));
    EXPECT_FALSE(f.chart->markerAt({300, 100}));  // the ignored one at y 100
}

// A tick right on the chart's top edge keeps its tick mark but loses a label that would
// be cut in half; ticks inside the axis keep theirs.
TEST(ChartRender, AxisLabelsCutByTheChartEdgeAreLeftOut) {
    ViewFixture f(200);
    f.chart->ensureLayout();
    ChartPane& price = f.pane("price");
    ValueViewport& vv = *price.valueViewport("price");
    const QRectF area = price.valueAxisAreas.front();
    const double top = vv.valueAt(0, area.height());
    const double mid = vv.valueAt(area.height() / 2, area.height());
    QImage img(1000, 600, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&img);
    const std::vector<double> ticks{top, mid};
    std::vector<QRectF> drawn;
    ValueAxisPaint ap{p, *f.chart, price, *price.valueAxes.front(), vv, area, ticks, std::nullopt, &drawn};
    ValueAxisRenderer().render(ap);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_NEAR(drawn.front().center().y(), area.top() + area.height() / 2, 0.5);
}

// Colours of a render: the last candle is drawn in its trend's colour.
TEST(ChartRender, PaintsCandlesInTrendColours) {
    ViewFixture f(200);
    ChartWidget w;
    w.setChart(f.chart);
    const QImage img = w.renderImage(QSize(1000, 600));
    const int last = 199;
    ChartPane& price = f.pane("price");
    ValueViewport& vv = *price.valueViewport("price");
    const double o = f.source->seriesValue("o", last), c = f.source->seriesValue("c", last);
    const QPointF mid = f.chart->screenPosition(price, vv, ChartCoord::chart(last, (o + c) / 2));
    const QColor px = img.pixelColor(mid.toPoint());
    const QColor want = c >= o ? QColor(0xC8, 0x35, 0x2E) : QColor(0x1F, 0x7A, 0x5C);
    if (std::abs(o - c) > (vv.range()->length() / 300) * 3) {
        EXPECT_EQ(px, want);
    }
    // Kept beside the other pictures in the build folder, for a look by eye.
    img.save(QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/..")).filePath(QStringLiteral("view_fixture.png")));
}

// Zoomed out, several bars share each pixel column: within a column, bars far apart keep
// the background between them, and each still shows in full.
TEST(ChartRender, ZoomedOutCandlesPaintOnlyTheirOwnPixels) {
    ViewFixture f(200);
    // Rising bars that take turns between two bands, about four to a column.
    std::vector<std::array<double, 4>> bars;
    for (int i = 0; i < 4000; ++i) {
        const double base = i % 2 == 0 ? 10 : 20;
        bars.push_back({base, base + 0.3, base - 0.1, base + 0.2});
    }
    f.source->setBars(bars);
    f.chart->pointViewport().setAutoScaling(false);
    f.chart->pointViewport().setRange({-0.5, 3999.5});
    ChartWidget w;
    w.setChart(f.chart);
    const QImage img = w.renderImage(QSize(1000, 600));
    ChartPane& price = f.pane("price");
    ValueViewport& vv = *price.valueViewport("price");
    const QColor rising(0xC8, 0x35, 0x2E);
    const int low = qRound(f.chart->screenPosition(price, vv, ChartCoord::chart(0, 10.1)).y());
    const int gap = qRound(f.chart->screenPosition(price, vv, ChartCoord::chart(0, 15)).y());
    const int high = qRound(f.chart->screenPosition(price, vv, ChartCoord::chart(0, 20.1)).y());
    const QRect area = price.graphArea.toAlignedRect();
    int columns = 0;
    for (int x = area.left() + 2; x < area.right() - 2; ++x, ++columns) {
        ASSERT_EQ(img.pixelColor(x, low), rising) << "x " << x;
        ASSERT_EQ(img.pixelColor(x, high), rising) << "x " << x;
        ASSERT_EQ(img.pixelColor(x, gap), QColor(Qt::white)) << "x " << x;
    }
    EXPECT_GT(columns, 500);
}

}  // namespace
}  // namespace vt
