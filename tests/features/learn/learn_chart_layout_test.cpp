// The lesson chart's geometry and the placement rules of its labels.

#include "chart_fixtures.h"
#include "features/learn/ui/learn_chart_layout.h"

#include <gtest/gtest.h>

namespace vt {
namespace {

using test::learnBar;
using test::learnBars;

double rowHeight(double scale = 1) { return learnChartText(QStringLiteral("量"), 11 * scale).size.height(); }
double pitch(double scale = 1) { return rowHeight(scale) + 4; }
double half() { return learnChartText(QStringLiteral("0"), 10).size.height() / 2 + 4; }

LearnChartData withBars(std::vector<KlineBar> bars) {
    LearnChartData d;
    d.bars = std::move(bars);
    return d;
}

const LearnChartLabel* labelOf(const LearnChartLayout& l, LearnLabelKind kind, const QString& text) {
    for (const auto& label : l.labels)
        if (label.kind == kind && label.text == text) return &label;
    return nullptr;
}

std::vector<const LearnChartLabel*> labelsOf(const LearnChartLayout& l, LearnLabelKind kind) {
    std::vector<const LearnChartLabel*> out;
    for (const auto& label : l.labels)
        if (label.kind == kind) out.push_back(&label);
    return out;
}

// The width that gives this plot width with the axis kept (the gutter depends on the
// price texts, not on the width).
double widthForPlot(const LearnChartData& d, double plotWidth) {
    const LearnChartLayout probe = LearnChartLayout::compute(d, 1, 1000);
    return plotWidth + (1000 - probe.main.right());
}

TEST(LearnChartLayout, SlotsAndCandles) {
    // One bar: a single slot, centred.
    const auto one = LearnChartLayout::compute(withBars({learnBar(0, 10, 11, 9, 10.5)}), 1, 400);
    EXPECT_DOUBLE_EQ(one.slot, 40);
    EXPECT_DOUBLE_EQ(one.x0, one.main.width() / 2);
    EXPECT_DOUBLE_EQ(one.candles[0].body.width(), 28);

    // Many bars fill the width; the body is 70 % of the slot.
    const auto many = LearnChartLayout::compute(withBars(learnBars(100)), 1, 320);
    EXPECT_DOUBLE_EQ(many.slot, many.main.width() / 100);
    EXPECT_DOUBLE_EQ(many.x0, many.slot / 2);
    EXPECT_NEAR(many.candles[0].body.width(), many.slot * 0.7, 1e-9);
    const auto d100 = withBars(learnBars(100));
    const auto exact = LearnChartLayout::compute(d100, 1, widthForPlot(d100, 280));
    EXPECT_NEAR(exact.slot, 2.8, 1e-9);
    EXPECT_NEAR(exact.x0, 1.4, 1e-9);
    EXPECT_NEAR(exact.candles[0].body.width(), 1.96, 1e-9);

    // Few bars on a wide chart: 40 px slots, the group centred.
    const auto few = LearnChartLayout::compute(withBars(learnBars(5)), 1, 900);
    EXPECT_DOUBLE_EQ(few.slot, 40);
    EXPECT_DOUBLE_EQ(few.x0, (few.main.width() - 200) / 2 + 20);

    // A doji gets a 1 px body; wicks reach high and low.
    const auto doji = LearnChartLayout::compute(withBars({learnBar(0, 10, 12, 8, 10), learnBar(1, 9, 11, 8.5, 10)}), 1, 300);
    EXPECT_DOUBLE_EQ(doji.candles[0].body.height(), 1);
    EXPECT_DOUBLE_EQ(doji.candles[0].highY, doji.yOf(12));
    EXPECT_DOUBLE_EQ(doji.candles[1].body.top(), doji.yOf(10));
    EXPECT_DOUBLE_EQ(doji.candles[1].body.bottom(), doji.yOf(9));
}

TEST(LearnChartLayout, PriceRangeAxisAndBands) {
    // Everything at one price: ± 1 % of it, padded by 4 %; one axis value mid-chart.
    LearnChartData flat = withBars({learnBar(0, 10, 10, 10, 10), learnBar(1, 10, 10, 10, 10)});
    flat.levels = {{10, QString()}};
    flat.tags = {{0, 10, QStringLiteral("价")}};
    flat.lines = {{QString(), {10.0, 10.0}}};
    const auto f = LearnChartLayout::compute(flat, 1, 400);
    EXPECT_NEAR(f.lo, 9.9 - 0.2 * 0.04, 1e-9);
    EXPECT_NEAR(f.hi, 10.1 + 0.2 * 0.04, 1e-9);
    ASSERT_EQ(f.gridYs.size(), 1u);
    EXPECT_NEAR(f.gridYs[0], f.main.center().y(), 1e-9);
    ASSERT_EQ(labelsOf(f, LearnLabelKind::axis).size(), 1u);
    EXPECT_EQ(labelsOf(f, LearnLabelKind::axis)[0]->text, "10.00");

    // Lines, levels and tags widen the range; marks and zones do not.
    LearnChartData wide = withBars({learnBar(0, 1, 2, 0.5, 1.5)});
    wide.lines = {{QString(), {0.1, 9.0}}};  // only the first value belongs to a bar
    wide.levels = {{3, QString()}};
    wide.zones = {{0, 0, QString()}};
    const auto w = LearnChartLayout::compute(wide, 1, 400);
    EXPECT_NEAR(w.lo, 0.1 - 2.9 * 0.04, 1e-9);
    EXPECT_NEAR(w.hi, 3 + 2.9 * 0.04, 1e-9);
    const auto axis = labelsOf(w, LearnLabelKind::axis);
    ASSERT_EQ(axis.size(), 3u);
    EXPECT_EQ(axis[0]->text, "3.00");
    EXPECT_EQ(axis[1]->text, "1.55");
    EXPECT_EQ(axis[2]->text, "0.100");
    EXPECT_DOUBLE_EQ(axis[0]->rect.right(), 396);

    // No zones or marks: a half axis label above and below the 168 px price area.
    const auto plain = LearnChartLayout::compute(withBars(learnBars(20)), 1, 400);
    EXPECT_DOUBLE_EQ(plain.main.top(), half());
    EXPECT_DOUBLE_EQ(plain.main.height(), 168);
    EXPECT_DOUBLE_EQ(plain.size.height(), plain.main.bottom() + half());
    EXPECT_DOUBLE_EQ(plain.size.width(), 400);

    // Zones reserve their caption row even without captions.
    const auto zoned = LearnChartLayout::compute(wide, 1, 400);
    EXPECT_DOUBLE_EQ(zoned.main.top(), rowHeight() + 8 + 4);
    EXPECT_DOUBLE_EQ(zoned.zones[0].top(), 0);
    EXPECT_DOUBLE_EQ(zoned.zones[0].bottom(), zoned.size.height());

    // Too narrow for the axis: no gutter, no axis texts, no grid.
    const auto narrow = LearnChartLayout::compute(withBars(learnBars(10)), 1, 50);
    EXPECT_TRUE(narrow.gridYs.empty());
    EXPECT_TRUE(labelsOf(narrow, LearnLabelKind::axis).empty());
    EXPECT_DOUBLE_EQ(narrow.main.right(), 50);
    EXPECT_DOUBLE_EQ(narrow.main.top(), 4);
}

TEST(LearnChartLayout, MarkRows) {
    // Four marks on one bar: rows 0, 1, 2 and 2 again; the top band holds three rows.
    LearnChartData d = withBars(learnBars(12));
    for (const char* t : {"一", "二", "三", "四"}) d.marks.push_back({6, QString::fromUtf8(t), true});
    d.marks.push_back({6, QStringLiteral("下"), false});
    const auto l = LearnChartLayout::compute(d, 1, 400);
    EXPECT_DOUBLE_EQ(l.main.top(), 4 + 3 * pitch());
    const auto marks = labelsOf(l, LearnLabelKind::mark);
    ASSERT_EQ(marks.size(), 5u);
    const double tops[] = {1, 2, 3, 3};
    for (int k = 0; k < 4; ++k) EXPECT_DOUBLE_EQ(marks[k]->rect.top(), l.main.top() - tops[k] * pitch()) << k;
    EXPECT_DOUBLE_EQ(marks[4]->rect.top(), l.main.bottom() + 4);
    EXPECT_DOUBLE_EQ(l.size.height(), l.main.bottom() + pitch() + 4);
    // Leaders run from just above the wick to the label.
    ASSERT_TRUE(marks[0]->leader);
    EXPECT_DOUBLE_EQ(marks[0]->leader->y1(), l.candles[6].highY - 2);
    EXPECT_DOUBLE_EQ(marks[0]->leader->y2(), marks[0]->rect.bottom());

    // Neighbours 1 px apart collide (a placed box grows by 2 px); 2 px apart they only
    // touch and share row 0. Without an axis every width here is exact.
    const double w = learnChartText(QStringLiteral("甲"), 11).size.width() + 4;
    for (const auto& [gap, rows] : {std::pair{1.0, 2}, std::pair{2.0, 1}, std::pair{3.0, 1}}) {
        LearnChartData pair = withBars({learnBar(0, 100, 101, 99, 100.5), learnBar(1, 100, 101, 99, 100.5),
                                        learnBar(2, 100, 101, 99, 100.5), learnBar(3, 100, 101, 99, 100.5)});
        pair.marks = {{1, QStringLiteral("甲"), true}, {2, QStringLiteral("甲"), true}};
        const auto p = LearnChartLayout::compute(pair, 1, 4 * (w + gap));
        ASSERT_TRUE(p.gridYs.empty()) << "the axis must be dropped";
        const auto m = labelsOf(p, LearnLabelKind::mark);
        EXPECT_EQ(m[1]->rect.top() < m[0]->rect.top() ? 2 : 1, rows) << gap;
    }
}

TEST(LearnChartLayout, LowerPanels) {
    const LearnChartData base = withBars(learnBars(20));
    const auto plain = LearnChartLayout::compute(base, 1, 400);

    LearnChartData vol = base;
    vol.sub = LearnChartSub{QStringLiteral("vol"), {}, std::nullopt, {}};
    const auto v = LearnChartLayout::compute(vol, 1, 400);
    EXPECT_TRUE(v.volRect());
    EXPECT_DOUBLE_EQ(v.size.height(), plain.size.height() + 8 + 56);
    EXPECT_DOUBLE_EQ(v.subLo, 0);
    EXPECT_DOUBLE_EQ(v.subHi, 1);

    LearnChartData ind = base;
    ind.sub = LearnChartSub{QStringLiteral("macd"), {{QStringLiteral("DIF"), {1.0}}, {QStringLiteral("DEA"), {2.0}}}, std::nullopt, {}};
    const auto i = LearnChartLayout::compute(ind, 1, 400);
    EXPECT_FALSE(i.volRect());
    EXPECT_DOUBLE_EQ(i.size.height(), plain.size.height() + 8 + pitch() + 64);
    const auto legend = labelsOf(i, LearnLabelKind::subLegend);
    ASSERT_EQ(legend.size(), 2u);
    EXPECT_EQ(legend[1]->colorIndex, 1);
    EXPECT_DOUBLE_EQ(legend[0]->rect.top(), legend[1]->rect.top());

    // The height does not depend on the panel's values.
    LearnChartData other = ind;
    other.sub->series[0].second = {500.0, -3.0};
    other.sub->hist = LearnSeries{1.0, 2.0};
    EXPECT_DOUBLE_EQ(LearnChartLayout::compute(other, 1, 400).size.height(), i.size.height());

    // An all-positive histogram still reaches down to zero before the 6 % padding.
    LearnChartData hist = base;
    hist.sub = LearnChartSub{QStringLiteral("macd"), {}, LearnSeries{2.0, 5.0, std::nullopt}, {}};
    const auto h = LearnChartLayout::compute(hist, 1, 400);
    EXPECT_NEAR(h.subLo, -0.3, 1e-9);
    EXPECT_NEAR(h.subHi, 5.3, 1e-9);
    EXPECT_DOUBLE_EQ(h.size.height(), plain.size.height() + 8 + 64);  // no series, no legend row

    // Legend chips wrap onto a second row when the first is full.
    LearnChartData many = base;
    many.sub = LearnChartSub{QStringLiteral("x"), {}, std::nullopt, {}};
    for (int k = 0; k < 8; ++k) many.sub->series.push_back({QStringLiteral("很长的指标名%1").arg(k), {1.0}});
    const auto m = LearnChartLayout::compute(many, 1, 300);
    const auto chips = labelsOf(m, LearnLabelKind::subLegend);
    EXPECT_GT(chips.back()->rect.top(), chips.front()->rect.top());
    EXPECT_GT(m.sub->top(), chips.back()->rect.bottom());
}

TEST(LearnChartLayout, TagSides) {
    // Bars across the width at 10..11; the last one reaches further. A tag on the last
    // bar tries its right side first, clamped over the last bar, and keeps it while the
    // left side covers at least as many candles.
    std::vector<KlineBar> bars;
    for (int i = 0; i < 29; ++i) bars.push_back(learnBar(i, 10.2, 11, 10, 10.8));
    bars.push_back(learnBar(29, 10, 12, 9, 11));
    LearnChartData busy = withBars(bars);
    busy.tags = {{29, 10.5, QStringLiteral("最后")}};
    const auto b = LearnChartLayout::compute(busy, 1, 400);
    const auto* tag = labelOf(b, LearnLabelKind::tag, QStringLiteral("最后"));
    ASSERT_TRUE(tag);
    EXPECT_DOUBLE_EQ(tag->rect.right(), b.main.right());
    EXPECT_GT(tag->rect.right(), b.candles[29].x);

    // Earlier bars far above: the left side covers fewer candles and wins.
    for (int i = 0; i < 29; ++i) bars[i] = learnBar(i, 20.2, 21, 20, 20.8);
    bars[29] = learnBar(29, 10, 21, 9, 11);
    LearnChartData clear = withBars(bars);
    clear.tags = {{29, 10, QStringLiteral("最后")}};
    const auto c = LearnChartLayout::compute(clear, 1, 400);
    tag = labelOf(c, LearnLabelKind::tag, QStringLiteral("最后"));
    EXPECT_LT(tag->rect.right(), c.candles[29].x);
    ASSERT_TRUE(tag->leader);
    EXPECT_DOUBLE_EQ(tag->leader->x1(), c.candles[29].x - c.candles[29].body.width() / 2);
    EXPECT_DOUBLE_EQ(tag->leader->x2(), tag->rect.right());

    // Just left of the middle: the left side first.
    LearnChartData mid = withBars(learnBars(30));
    mid.tags = {{14, 1000, QStringLiteral("中")}};
    const auto m = LearnChartLayout::compute(mid, 1, 600);
    tag = labelOf(m, LearnLabelKind::tag, QStringLiteral("中"));
    EXPECT_LT(tag->rect.right(), m.candles[14].x);
}

TEST(LearnChartLayout, TagsAvoidEarlierTagsAndStayAboveTheBand) {
    // Candles far above the tags, so no side is preferred for covering fewer of them; an
    // unlabelled level at 10 stretches the price range down to the tags.
    std::vector<KlineBar> bars;
    for (int i = 0; i < 30; ++i) bars.push_back(learnBar(i, 20.2, 21, 20, 20.8));
    LearnChartData d = withBars(bars);
    d.levels = {{10, QString()}};
    d.tags = {{20, 15, QStringLiteral("甲")}, {21, 15, QStringLiteral("乙")}};
    const auto l = LearnChartLayout::compute(d, 1, 400);
    const auto* a = labelOf(l, LearnLabelKind::tag, QStringLiteral("甲"));
    const auto* b = labelOf(l, LearnLabelKind::tag, QStringLiteral("乙"));
    EXPECT_DOUBLE_EQ(a->rect.center().y(), l.yOf(15));
    EXPECT_DOUBLE_EQ(b->rect.top(), a->rect.bottom() + 1);

    // At the bottom of the price range a pushed tag comes back to end at the band's bottom.
    d.tags = {{20, 10, QStringLiteral("甲")}, {21, 10, QStringLiteral("乙")}, {22, 10, QStringLiteral("丙")}};
    const auto bottom = LearnChartLayout::compute(d, 1, 400);
    EXPECT_DOUBLE_EQ(labelOf(bottom, LearnLabelKind::tag, QStringLiteral("乙"))->rect.bottom(), bottom.size.height());
    EXPECT_DOUBLE_EQ(labelOf(bottom, LearnLabelKind::tag, QStringLiteral("丙"))->rect.bottom(), bottom.size.height());
}

TEST(LearnChartLayout, LevelLabelsAvoidOtherLabelsOnly) {
    LearnChartData d = withBars(learnBars(30));
    const double p = d.bars[25].close;  // the line runs through the candles
    d.levels = {{p, QStringLiteral("一线")}, {p, QStringLiteral("二线")}, {p, QStringLiteral("三线")},
                {p, QStringLiteral("四线")}, {p, QStringLiteral("五线")}, {p, QString()}};
    const auto l = LearnChartLayout::compute(d, 1, 400);
    const auto levels = labelsOf(l, LearnLabelKind::level);
    ASSERT_EQ(levels.size(), 5u);
    const double y = l.yOf(p);
    const double rh = rowHeight();
    EXPECT_DOUBLE_EQ(levels[0]->rect.bottom(), y - 1);  // right above, over the candles
    EXPECT_DOUBLE_EQ(levels[0]->rect.right(), l.main.right() - 4);
    EXPECT_DOUBLE_EQ(levels[1]->rect.top(), y + 1);  // right below
    EXPECT_DOUBLE_EQ(levels[2]->rect.left(), 4);     // left above
    EXPECT_DOUBLE_EQ(levels[2]->rect.bottom(), y - 1);
    EXPECT_DOUBLE_EQ(levels[3]->rect.top(), y + 1);  // left below
    EXPECT_EQ(levels[4]->rect, levels[0]->rect.translated(levels[0]->rect.width() - levels[4]->rect.width(), 0))
        << "all taken: back to right above";
    EXPECT_DOUBLE_EQ(levels[4]->rect.height(), rh);
}

TEST(LearnChartLayout, ZoneCaptions) {
    LearnChartData d = withBars(learnBars(50));
    d.zones = {{10, 11, QStringLiteral("窄")}, {20, 40, QStringLiteral("一段很长很长很长很长很长很长很长很长的说明")}};
    const auto l = LearnChartLayout::compute(d, 1, widthForPlot(d, 300));
    EXPECT_NEAR(l.slot, 6, 1e-9);
    EXPECT_FALSE(labelOf(l, LearnLabelKind::zone, QStringLiteral("窄")));  // 12 px band: no room
    const auto zones = labelsOf(l, LearnLabelKind::zone);
    ASSERT_EQ(zones.size(), 1u);
    EXPECT_DOUBLE_EQ(zones[0]->rect.left(), l.zones[1].left() + 4);
    EXPECT_DOUBLE_EQ(zones[0]->rect.top(), 4);
    EXPECT_LE(zones[0]->rect.width(), l.zones[1].width() - 8);
}

TEST(LearnChartLayout, PanelLevels) {
    LearnChartData d = withBars(learnBars(20));
    d.sub = LearnChartSub{QStringLiteral("kdj"), {{QStringLiteral("K"), {50.0}}}, std::nullopt, {20, 80, 50}};
    const auto l = LearnChartLayout::compute(d, 1, 400);
    const auto levels = labelsOf(l, LearnLabelKind::subLevel);
    ASSERT_EQ(levels.size(), 3u);
    EXPECT_EQ(levels[0]->text, "80");
    EXPECT_EQ(levels[1]->text, "50");
    EXPECT_EQ(levels[2]->text, "20");
    EXPECT_LT(levels[0]->rect.top(), levels[2]->rect.top());
    EXPECT_DOUBLE_EQ(levels[0]->rect.right(), 396);

    d.sub->levels = {-0.5, 0, -100, 0.5};
    const auto texts = LearnChartLayout::compute(d, 1, 400);
    QStringList got;
    for (const auto* label : labelsOf(texts, LearnLabelKind::subLevel)) got << label->text;
    EXPECT_EQ(got, (QStringList{QStringLiteral("0.50"), QStringLiteral("0"), QStringLiteral("\u22120.50"),
                                QStringLiteral("\u2212100")}));

    // Close levels are pushed apart, each under the one before.
    d.sub->series[0].second = {0.0, 100.0};
    d.sub->levels = {50, 50.1};
    const auto close = LearnChartLayout::compute(d, 1, 400);
    const auto pushed = labelsOf(close, LearnLabelKind::subLevel);
    EXPECT_DOUBLE_EQ(pushed[1]->rect.top(), pushed[0]->rect.bottom() + 1);

    // Without an axis they end 4 px inside the price area.
    const auto narrow = LearnChartLayout::compute(d, 1, 50);
    ASSERT_TRUE(narrow.gridYs.empty());
    EXPECT_DOUBLE_EQ(labelsOf(narrow, LearnLabelKind::subLevel)[0]->rect.right(), narrow.main.right() - 4);
}

TEST(LearnChartLayout, TextScaleGrowsTheBands) {
    LearnChartData d = withBars(learnBars(20));
    d.marks = {{3, QStringLiteral("标记"), true}};
    const auto normal = LearnChartLayout::compute(d, 1, 400);
    const auto large = LearnChartLayout::compute(d, 1.5, 400);
    EXPECT_DOUBLE_EQ(large.scale, 1.5);
    EXPECT_GT(large.main.top(), normal.main.top());
    EXPECT_GT(labelsOf(large, LearnLabelKind::mark)[0]->rect.width(), labelsOf(normal, LearnLabelKind::mark)[0]->rect.width());
}

}  // namespace
}  // namespace vt
