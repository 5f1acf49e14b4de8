#include "design/mini_line_chart.h"

#include "support/async.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vt {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

MiniSeries line(std::vector<double> values) { return MiniSeries(std::move(values), Qt::black, 1.2); }

TEST(MiniLineChart, DrawableOnlyWithTwoPointsAndEqualLengths) {
    const struct {
        std::vector<MiniSeries> series;
        bool ok;
    } cases[] = {
        {{}, false},
        {{line({})}, false},
        {{line({1})}, false},
        {{line({1, 2})}, true},
        {{line({1, 2, 3}), line({1, 2, 3})}, true},
        {{line({1, 2, 3}), line({1, 2})}, false},
        {{line({1, 2}), line({1, 2, 3})}, false},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(MiniLineChart::ok(cases[i].series), cases[i].ok) << i;
}

// Where the lowest and highest value, the baseline and a middle value land in a 100 x 50 box.
TEST(MiniLineChart, TheRangeHoldsTheBaselineAndEveryValue) {
    const struct {
        std::vector<std::vector<double>> series;
        double baseline;
        double lo, hi;
        double yBaseline;
    } cases[] = {
        {{{1.0, 1.2, 0.9}}, 1, 0.9, 1.2, 50 * (1 - 0.1 / 0.3)},
        {{{2, 3}, {1, 4}}, 0, 0, 4, 50},    // every series counts; the baseline at the bottom
        {{{1, 1, 1}}, 1, 1, 1, 50},         // all on the baseline: span 1, everything on the bottom edge
        {{{5, 5}}, 1, 1, 5, 50},            // above the baseline: the line on top, the baseline below
        {{{-3, -3}}, 0, -3, 0, 0},          // below the baseline: the baseline on top
        {{{10, 11}}, 1000, 10, 1000, 0},    // a far baseline presses the data to the other edge
        {{{1, kNaN, 3}}, 2, 1, 3, 25},      // a value that is not finite is left out of the range
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        std::vector<MiniSeries> series;
        for (const auto& v : c.series) series.push_back(line(v));
        const MiniScale s = MiniScale::of(series, c.baseline, QSizeF(100, 50));
        EXPECT_DOUBLE_EQ(s.lo, c.lo) << i;
        EXPECT_DOUBLE_EQ(s.hi, c.hi) << i;
        EXPECT_NEAR(s.y(c.baseline), c.yBaseline, 1e-9) << i;
        EXPECT_NEAR(s.y(s.hi), c.hi == c.lo ? 50 : 0, 1e-9) << i;
    }
    const MiniScale s = MiniScale::of({line({0, 1, 2, 3, 4})}, 0, QSizeF(200, 50));
    EXPECT_DOUBLE_EQ(s.x(0), 0);
    EXPECT_DOUBLE_EQ(s.x(2), 100);
    EXPECT_DOUBLE_EQ(s.x(4), 200);
    EXPECT_DOUBLE_EQ(s.y(0), 50);
    EXPECT_DOUBLE_EQ(s.y(4), 0);
}

TEST(MiniLineChart, ThePointUnderAnX) {
    const struct {
        double x, width;
        int count;
        std::optional<int> index;
    } cases[] = {
        {0, 100, 5, 0},      {100, 100, 5, 4},   {49, 100, 5, 2},     {51, 100, 5, 2},
        {12.5, 100, 5, 1},   // halfway between two points picks the later one
        {12.4, 100, 5, 0},   {-30, 100, 5, 0},   {130, 100, 5, 4},    // outside: clamped
        {50, 100, 1, std::nullopt},                                   // one point: nothing to point at
        {50, 0, 5, std::nullopt},                                     // a box without width
        {kNaN, 100, 5, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(miniIndexAt(c.x, c.width, c.count), c.index) << c.x << " " << c.width;

    // The pointer line stands where the chart puts that point.
    MiniPointLine l;
    l.resize(300, 40);
    EXPECT_FALSE(l.lineX(300));
    l.setPoint(3, 7);
    EXPECT_EQ(l.lineX(300), 150);
    EXPECT_EQ(l.lineX(300), MiniScale::of({line({0, 1, 2, 3, 4, 5, 6})}, 0, QSizeF(300, 40)).x(3));
    l.setPoint(0, 1);
    EXPECT_FALSE(l.lineX(300));
}

std::vector<std::pair<QPointF, QPointF>> ends(const std::vector<QLineF>& lines) {
    std::vector<std::pair<QPointF, QPointF>> out;
    for (const QLineF& l : lines) out.emplace_back(l.p1(), l.p2());
    return out;
}

TEST(MiniLineChart, SegmentsFromEdgeToEdgeBrokenByGaps) {
    const MiniScale s = MiniScale::of({line({0, 10})}, 0, QSizeF(100, 10));
    // Two values: one straight segment from the left edge to the right edge.
    EXPECT_EQ(ends(miniSegments({0, 10}, s)), (std::vector<std::pair<QPointF, QPointF>>{{{0, 10}, {100, 0}}}));

    const MiniScale five = MiniScale::of({line({0, 10, 0, 10, 0})}, 0, QSizeF(100, 10));
    EXPECT_EQ(miniSegments({0, 10, 0, 10, 0}, five).size(), 4u);
    // A value that is not finite ends one line; the next value starts another.
    EXPECT_EQ(ends(miniSegments({0, 10, kNaN, 10, 0}, five)),
              (std::vector<std::pair<QPointF, QPointF>>{{{0, 10}, {25, 0}}, {{75, 0}, {100, 10}}}));
}

TEST(MiniLineChart, PointsSharingAPixelColumnFoldToItsExtremes) {
    // 1,001 points across 10 px: each column keeps its lowest and highest point, and the
    // line still starts and ends at its own first and last value.
    std::vector<double> v;
    for (int i = 0; i <= 1000; ++i) v.push_back(std::sin(i * 0.37) * (i % 7));
    const MiniScale s = MiniScale::of({line(v)}, 0, QSizeF(10, 100));
    const std::vector<QLineF> segs = miniSegments(v, s);
    EXPECT_LE(segs.size(), 2u * 11u + 2u);
    EXPECT_EQ(segs.front().p1(), QPointF(0, s.y(v.front())));
    EXPECT_EQ(segs.back().p2(), QPointF(10, s.y(v.back())));
    double top = 1e9, bottom = -1e9;
    for (const QLineF& l : segs) {
        top = std::min({top, l.p1().y(), l.p2().y()});
        bottom = std::max({bottom, l.p1().y(), l.p2().y()});
    }
    EXPECT_DOUBLE_EQ(top, 0);        // the highest value is still drawn
    EXPECT_DOUBLE_EQ(bottom, 100);   // and the lowest
    // On a screen of twice the pixels, twice the columns.
    EXPECT_GT(miniSegments(v, s, 2).size(), segs.size());
}

TEST(MiniLineChart, DashesOfThreeWithGapsOfThree) {
    const struct {
        std::vector<QLineF> path;
        std::vector<std::pair<QPointF, QPointF>> dashes;
    } cases[] = {
        // 14 px: dashes at 0–3, 6–9 and 12–14.
        {{QLineF(0, 0, 14, 0)}, {{{0, 0}, {3, 0}}, {{6, 0}, {9, 0}}, {{12, 0}, {14, 0}}}},
        // Shorter than a dash: one short dash.
        {{QLineF(0, 0, 2, 0)}, {{{0, 0}, {2, 0}}}},
        // A dash carries round a corner, in two pieces.
        {{QLineF(0, 0, 2, 0), QLineF(2, 0, 2, 5)}, {{{0, 0}, {2, 0}}, {{2, 0}, {2, 1}}, {{2, 4}, {2, 5}}}},
        // A new stretch (after a gap in the values) starts with a dash again.
        {{QLineF(0, 0, 4, 0), QLineF(10, 0, 14, 0)}, {{{0, 0}, {3, 0}}, {{10, 0}, {13, 0}}}},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(ends(miniDashes(cases[i].path)), cases[i].dashes) << i;
}

TEST(MiniLineChart, TakesNoRoomUnlessDrawable) {
    MiniLineChart empty({line({1})}, 0, Qt::gray, 84);
    EXPECT_EQ(empty.sizeHint(), QSize(0, 0));
    MiniLineChart chart({line({1, 2})}, 0, Qt::gray, 84);
    EXPECT_EQ(chart.sizeHint().height(), 84);
    chart.setChartHeight(190);
    EXPECT_EQ(chart.sizeHint().height(), 190);
}

// Paints the chart, lets the window paint, and says whether a new picture was drawn.
bool repaints(MiniLineChart& chart, const std::function<void()>& change) {
    test::drainEvents();
    const int before = chart.paintCount();
    change();
    chart.repaint();
    return chart.paintCount() != before;
}

TEST(MiniLineChart, DrawsAgainOnlyForANewListColourWidthDashOrBaseline) {
    auto values = std::make_shared<const std::vector<double>>(std::vector<double>{1, 2, 3});
    MiniLineChart chart({MiniSeries(values, Qt::red, 2)}, 1, Qt::gray, 60);
    chart.resize(120, 60);
    chart.show();
    test::drainEvents();
    EXPECT_GE(chart.paintCount(), 1);
    EXPECT_FALSE(repaints(chart, [&] { chart.setSeries({MiniSeries(values, Qt::red, 2)}); }));
    EXPECT_FALSE(repaints(chart, [&] { chart.setBaseline(1, Qt::gray); }));
    EXPECT_FALSE(repaints(chart, [&] { chart.update(0, 0, 2, 2); }));  // a sliver is copied, not drawn again
    EXPECT_TRUE(repaints(chart, [&] { chart.setSeries({MiniSeries(std::vector<double>{1, 2, 3}, Qt::red, 2)}); }));
    EXPECT_TRUE(repaints(chart, [&] { chart.setSeries({MiniSeries(values, Qt::blue, 2)}); }));
    EXPECT_TRUE(repaints(chart, [&] { chart.setSeries({MiniSeries(values, Qt::blue, 2, 3.0)}); }));
    EXPECT_TRUE(repaints(chart, [&] { chart.setSeries({MiniSeries(values, Qt::blue, 1.2, 3.0)}); }));  // a new width
    EXPECT_TRUE(repaints(chart, [&] { chart.setBaseline(2, Qt::gray); }));
    EXPECT_TRUE(repaints(chart, [&] { chart.setBaseline(kNaN, Qt::gray); }));
    EXPECT_TRUE(repaints(chart, [&] { chart.setBaseline(kNaN, Qt::gray); }));  // NaN never equals itself
}

TEST(MiniLineChart, LinesOnTheEdgesTheScaleGives) {
    // Every value on the baseline: the line and the baseline lie on the bottom edge.
    QImage img(40, 20, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::white);
    {
        QPainter p(&img);
        MiniLineChart::paint(p, QSizeF(40, 20), {MiniSeries(std::vector<double>{3, 3, 3}, Qt::black, 2)}, 3, Qt::black);
    }
    EXPECT_NE(img.pixelColor(20, 19), QColor(Qt::white));
    EXPECT_EQ(img.pixelColor(20, 2), QColor(Qt::white));
    // Values above the baseline: the line on top, the baseline at the bottom, nothing between.
    img.fill(Qt::white);
    {
        QPainter p(&img);
        MiniLineChart::paint(p, QSizeF(40, 20), {MiniSeries(std::vector<double>{5, 5}, Qt::black, 2)}, 1, Qt::black);
    }
    EXPECT_NE(img.pixelColor(20, 0), QColor(Qt::white));
    EXPECT_NE(img.pixelColor(20, 19), QColor(Qt::white));
    EXPECT_EQ(img.pixelColor(20, 10), QColor(Qt::white));
}

}  // namespace
}  // namespace vt
