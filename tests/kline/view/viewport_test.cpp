#include "kline/view/data_source.h"
#include "kline/view/ticker.h"
#include "kline/view/viewport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vt {
namespace {

TEST(PointViewport, ConvertsBetweenPixelsAndPoints) {
    PointViewport pv;
    EXPECT_TRUE(std::isnan(pv.pointAt(10, 100)));
    pv.setRange({-0.5, 9.5});  // ten rows in 500 px: 50 px each
    struct Case {
        double x, point;
    } cases[] = {{0, -0.5}, {25, 0}, {250, 4.5}, {500, 9.5}, {475, 9}};
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(pv.pointAt(c.x, 500), c.point) << c.x;
        EXPECT_DOUBLE_EQ(pv.positionOf(c.point, 500), c.x) << c.point;
    }
    EXPECT_DOUBLE_EQ(pv.pointWidth(500), 50);
}

TEST(PointViewport, NotifiesOnlyOnChange) {
    PointViewport pv;
    int calls = 0;
    pv.addListener([&] { ++calls; });
    pv.setRange({0, 10});
    pv.setRange({0, 10});
    pv.setRange({1, 10});
    pv.clearRange();
    pv.clearRange();
    EXPECT_EQ(calls, 3);
}

TEST(ValueViewport, ConvertsTopDown) {
    ValueViewport vv("v");
    vv.setRange({10, 20});
    EXPECT_DOUBLE_EQ(vv.positionOf(20, 200), 0);
    EXPECT_DOUBLE_EQ(vv.positionOf(10, 200), 200);
    EXPECT_DOUBLE_EQ(vv.valueAt(50, 200), 17.5);
}

class Cols : public ChartTable {
public:
    Cols() : ChartTable({{"h", "", 2}, {"l", "", 2}, {"x", "", 2}}) {}
};

TEST(ValueViewport, FitsWithMarginsAndFixedEnds) {
    Cols src;
    const double rows[][3] = {{12, 10, NAN}, {15, 11, NAN}, {14, 9, NAN}, {100, 1, NAN}};
    for (int i = 0; i < 4; ++i) src.appendRow(i, rows[i]);
    auto keys = std::make_shared<std::vector<QString>>(std::vector<QString>{"h", "l"});
    struct Case {
        const char* name;
        ChartMargin start, end;
        std::optional<double> fixedStart, fixedEnd;
        int first, last;
        double height;
        ChartRange want;
    } cases[] = {
        // 9..15 over 100 px, no margins.
        {"plain", {}, {}, {}, {}, 0, 2, 100, {9, 15}},
        // 10 % below (10 px) and 44 px above leave 46 px for 6 units.
        {"price margins", {0.1, 0}, {0, 44}, {}, {}, 0, 2, 100, {9 - 10 * 6.0 / 46, 15 + 44 * 6.0 / 46}},
        // A fixed bottom takes no margin; the top keeps 5 %.
        {"fixed start", {0.05, 0}, {0.05, 0}, 0.0, {}, 0, 2, 100, {0, 15 + 5 * 15.0 / 95}},
        {"both fixed", {0.05, 0}, {0.05, 0}, 0.0, 100.0, 0, 3, 100, {0, 100}},
        // Rows outside the table are ignored.
        {"clamped rows", {}, {}, {}, {}, -5, 1, 100, {10, 15}},
        // Margins larger than the pane shrink to keep 40 % for data.
        {"short pane", {0, 30}, {0, 30}, {}, {}, 0, 2, 50, {9 - 15 * 6.0 / 20, 15 + 15 * 6.0 / 20}},
    };
    for (const auto& c : cases) {
        ValueViewport vv("p");
        vv.keys = keys;
        vv.marginStart = c.start;
        vv.marginEnd = c.end;
        vv.fixedStart = c.fixedStart;
        vv.fixedEnd = c.fixedEnd;
        auto r = vv.fitRange(src, c.first, c.last, c.height);
        ASSERT_TRUE(r) << c.name;
        EXPECT_NEAR(r->start, c.want.start, 1e-9) << c.name;
        EXPECT_NEAR(r->end, c.want.end, 1e-9) << c.name;
    }
}

TEST(ValueViewport, FlatOrMissingValues) {
    Cols src;
    const double flat[] = {5, 5, NAN};
    src.appendRow(0, flat);
    ValueViewport vv("p");
    vv.marginStart = vv.marginEnd = {};
    vv.keys = std::make_shared<std::vector<QString>>(std::vector<QString>{"h", "l"});
    auto r = vv.fitRange(src, 0, 0, 100);
    ASSERT_TRUE(r);
    EXPECT_LT(r->start, 5);
    EXPECT_GT(r->end, 5);
    // Only NaN: nothing to fit, the range stays.
    vv.keys = std::make_shared<std::vector<QString>>(std::vector<QString>{"x"});
    vv.setRange({1, 2});
    EXPECT_FALSE(vv.fitRange(src, 0, 0, 100));
    EXPECT_FALSE(vv.autoScale(src, 0, 0, 100));
    EXPECT_EQ(*vv.range(), (ChartRange{1, 2}));
}

TEST(Tickers, RoundValuesAtMinimumSpacing) {
    struct Case {
        double a, b, size, spacing;
        std::vector<double> want;
    } cases[] = {
        {0, 100, 100, 26, {0, 50, 100}},            // 26 px is 26 units: step 50
        {0, 100, 500, 60, {0, 20, 40, 60, 80, 100}},  // 60 px = 12 units: step 20
        {9.87, 10.33, 300, 60, {9.9, 10.0, 10.1, 10.2, 10.3}},
        {-1, 1, 200, 26, {-1, -0.5, 0, 0.5, 1}},  // 0.26 units needed: 0.25 is too close
        {5, 5, 100, 26, {}},
        {0, 1, 0, 26, {}},
    };
    for (const auto& c : cases) {
        auto got = roundTicks(c.a, c.b, c.size, c.spacing);
        ASSERT_EQ(got.size(), c.want.size()) << c.a << ".." << c.b;
        for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], c.want[i], 1e-9);
    }
    // No negative zero, which would print as "-0.00".
    for (double v : roundTicks(-0.3, 0.3, 100, 20)) EXPECT_FALSE(v == 0 && std::signbit(v));
}

TEST(Tickers, PointTicksAtRoundSteps) {
    PointViewport pv;
    pv.setRange({-0.5, 99.5});
    StandardPointTicker t(80);
    // 1000 px for 100 rows: 10 px a row, so every 10th row (80 px rounds up to a step of 10).
    auto rows = t.pointTicks(pv, 1000);
    ASSERT_EQ(rows.size(), 10u);
    EXPECT_EQ(rows.front(), 0);
    EXPECT_EQ(rows[1], 10);
    EXPECT_TRUE(t.pointTicks(pv, 0).empty());
}

}  // namespace
}  // namespace vt
