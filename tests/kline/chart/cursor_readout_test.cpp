/*
 * Tests what the chart tells the user about one bar: formatted texts, the controller's readout,
 * legend entries and pane lines for the hovered row, and the widgets that show them. Tests on the
 * controller set the hover row and then ask for values, which come from the last row when nothing
 * is hovered. Rows count the warm-up bars first, so a bar's number is its row less the warm-up
 * bars, plus one. The widget tests also set a pointer position, which decides where a box goes and
 * whether it is shown.
 */
#include "marks_fixture.h"

#include "core/format/number_text.h"
#include "kline/chart/candle_chart.h"
#include "kline/chart/drawings.h"
#include "kline/chart/reveal_source.h"
#include "kline/chart/vt_cursor_readout.h"
#include "kline/chart/vt_cursor_readout_panel.h"
#include "kline/model/indicator_params.h"
#include "kline/view/chart_widget.h"

#include <QTest>

#include <gtest/gtest.h>

#include <limits>

namespace vt {
namespace {

using test::BuiltChart;
using test::makeBar;
using test::zigzagBars;

// NaN marks a missing close or volume in the bars. It is unequal to itself, so the tests check it
// with std::isnan or by its dash text.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The unit changes at 10000 (万, one decimal) and at 100000000 (亿, two decimals); below that the
// volume is a whole number. The unit is picked before rounding: 99994 / 10000 = 9.9994 reads
// "10.0万", and 9999 stays plain. Halves round up, so 0.5 gives "1".
TEST(ReadoutText, VolumeText) {
    struct Case {
        double v;
        const char* text;
    };
    const Case cases[] = {
        {123456789, "1.23亿"}, {100000000, "1.00亿"}, {1.5e12, "15000.00亿"}, {56789, "5.7万"},
        {10000, "1.0万"},      {15500, "1.6万"},      {99994, "10.0万"},      {9999, "9999"},
        {0.5, "1"},            {0, "0"},              {kNaN, "—"},            {kInf, "—"},
    };
    for (const Case& c : cases) EXPECT_EQ(vtVolumeText(c.v), QString::fromUtf8(c.text)) << c.v;
}

// Without digits an entry follows the price rule: three decimals below 1 in size, two from 1 up.
// 2.675 is stored slightly below its written value and must still give "2.68", and the exact tie
// 81.25 goes up to "81.3". A negative value that rounds to zero loses its sign, and NaN gives a
// bare dash without the suffix.
TEST(ReadoutText, LegendEntryText) {
    struct Case {
        double value;
        std::optional<int> digits;
        const char* suffix;
        const char* text;
    };
    const Case cases[] = {
        {0.5, {}, "", "0.500"},      {12.5, {}, "", "12.50"},    {-0.5, {}, "", "-0.500"},
        {-1, {}, "", "-1.00"},       {2.675, {}, "", "2.68"},    {0.0005, {}, "", "0.001"},
        {3.14159, 2, "%", "3.14%"},  {-0.004, 2, "%", "0.00%"},  {81.25, 1, "", "81.3"},
        {kNaN, 2, "%", "—"},         {kNaN, {}, "", "—"},        {1e9, 3, "", "1000000000.000"},
    };
    for (const Case& c : cases) {
        const VtLegendEntry e{"x", c.value, Qt::red, QString::fromLatin1(c.suffix), c.digits};
        EXPECT_EQ(e.text(), QString::fromUtf8(c.text)) << c.value;
    }
}

// The box goes 12 px right of and below the pointer, or 8 px to the other side once past 62 % of
// the pane. The result is then held inside the pane, and the left and top edges win when the box
// does not fit.
TEST(ReadoutText, BoxBesideThePointer) {
    // The limits for this size are 0.62 × 800 = 496 across and 0.62 × 400 = 248 down.
    const QSizeF pane(800, 400);
    struct Case {
        const char* name;
        QPointF pointer;
        QSizeF size;
        double h;
        QPointF at;
    };
    // The expected points are written as sums to show the rule at work: 600 - 8 - 148 is pointer,
    // gap and box width. In the exact case the pointer at 484 puts the box's left edge on 484 + 12
    // = 496, the limit itself, which does not yet flip it.
    const Case cases[] = {
        {"right and below", {100, 50}, pane, 120, {112, 62}},
        {"past 62 % across: left of the pointer", {600, 50}, pane, 120, {600 - 8 - 148, 62}},
        {"past 62 % down: above the pointer", {100, 300}, pane, 120, {112, 300 - 8 - 120}},
        {"at 62 % exactly stays right", {484, 50}, pane, 120, {496, 62}},
        {"kept inside on the right", {160, 50}, QSizeF(300, 400), 120, {300 - 148, 62}},
        {"kept inside at the bottom", {100, 135}, QSizeF(800, 250), 120, {112, 250 - 120}},
        {"narrower than the box", {50, 50}, QSizeF(100, 400), 120, {0, 62}},
        {"lower than the box", {50, 10}, QSizeF(800, 90), 120, {62, 0}},
        {"near the left edge flipped", {10, 50}, QSizeF(20, 400), 120, {0, 62}},
    };
    for (const Case& c : cases) EXPECT_EQ(vtCursorReadoutRect(c.pointer, c.size, c.h), c.at) << c.name;
}

// VtSubIndicator has an extra value, yet "p-extra" maps to nothing, like the volume and price
// panes. The extra pane can therefore not be found through this mapping.
TEST(ReadoutText, SubOfPanel) {
    EXPECT_EQ(vtSubOfPanel("p-macd"), VtSubIndicator::macd);
    EXPECT_EQ(vtSubOfPanel("p-wr"), VtSubIndicator::wr);
    EXPECT_EQ(vtSubOfPanel("p-extra"), std::nullopt);
    EXPECT_EQ(vtSubOfPanel("p-vol"), std::nullopt);
    EXPECT_EQ(vtSubOfPanel("p-price"), std::nullopt);
}

// Closes and volumes chosen for the change and volume-ratio rules, with a zero close,
// a missing close and volume, a huge volume and a run of zero volumes.
std::vector<KlineBar> readoutBars() {
    // Each pair is a close and a volume. Its place in the list is the row number used in the
    // tables below, so a pair put in the middle shifts the expected results.
    const double rows[][2] = {{10, 1000},  {10.5, 2000}, {10.5, 0},   {9.45, 3000}, {9.45, 0},   {9.45, 2500},
                              {0, 0},      {10, 0},      {kNaN, kNaN}, {11, 1.5e12}, {11, 100},  {11, 0},
                              {11, 0},     {11, 0},      {11, 0},     {11, 0},      {11, 100}};
    std::vector<KlineBar> bars;
    int i = 0;
    // Open, high, low and close all take the same value, so only the close-to-close change and the
    // volume differ from bar to bar.
    for (const auto& r : rows) bars.push_back(makeBar(i++, r[0], r[0], r[0], r[0], r[1]));
    return bars;
}

// The change compares a close with the one before it; the ratio divides a volume by the mean of
// the five before it. Row 5: (1000 + 2000 + 0 + 3000 + 0) / 5 = 1200, and 2500 / 1200 = 2.08.
TEST(Readout, ChangeAndVolumeRatioByRow) {
    BuiltChart t(readoutBars());
    struct Case {
        int row;
        const char* change;  // "" for none
        const char* ratio;   // "" for none
        const char* volume;
    };
    // Row 7 has no change because the close before it is 0, and row 9 none because that close is
    // missing. Row 10 has no ratio since the missing volume of row 8 is among its five, and row 16
    // none since its five are all 0. Row 14 is the first whose five start after row 8.
    const Case cases[] = {
        {0, "", "", "1000"},           {1, "+5.00%", "", "2000"},   {2, "+0.00%", "", "0"},
        {3, "-10.00%", "", "3000"},    {4, "+0.00%", "", "0"},      {5, "+0.00%", "2.08", "2500"},
        {6, "-100.00%", "0.00", "0"},  {7, "", "0.00", "0"},        {8, "", "", "—"},
        {9, "", "", "15000.00亿"},     {10, "+0.00%", "", "100"},   {14, "+0.00%", "0.00", "0"},
        {15, "+0.00%", "0.00", "0"},   {16, "+0.00%", "", "100"},
    };
    for (const Case& c : cases) {
        t.c.setHoverRow(c.row);
        const auto r = t.c.readout();
        ASSERT_TRUE(r) << c.row;
        EXPECT_EQ(r->row, c.row);
        // A missing value becomes an empty string here, which keeps "no change known" apart from a
        // real change of "+0.00%".
        EXPECT_EQ(r->changePct ? vtChangePctText(*r->changePct) : QString(), QString::fromUtf8(c.change)) << c.row;
        EXPECT_EQ(r->volumeRatio ? fmt::fixed(*r->volumeRatio, 2) : QString(), QString::fromUtf8(c.ratio)) << c.row;
        EXPECT_EQ(vtVolumeText(r->volume), QString::fromUtf8(c.volume)) << c.row;
        // This chart has no warm-up bars, so the bar number is simply the row plus one.
        EXPECT_EQ(r->barNumber, c.row + 1);
        EXPECT_FALSE(r->isWarmup);
    }
    // A missing close must come through as NaN and not as 0, which row 6 shows to be a real value
    // here.
    t.c.setHoverRow(8);
    EXPECT_TRUE(std::isnan(t.c.readout()->close));
    EXPECT_EQ(vtPrice(t.c.readout()->close), "—");
}

// Two warm-up bars take rows 0 and 1, so bars 0 to 5 are rows 2 to 7, and bars[3] with its extra
// value is row 5.
TEST(Readout, RowChoiceWarmupExtraAndIntraday) {
    std::vector<KlineBar> bars = zigzagBars(6);
    bars[3].extra = 1234.56;
    BuiltChart t(bars, zigzagBars(2, -2));
    // Away from the chart: the last row.
    ASSERT_TRUE(t.c.readout());
    EXPECT_EQ(t.c.readout()->row, 7);
    EXPECT_EQ(t.c.readout()->barNumber, 6);
    t.c.setHoverRow(1);
    EXPECT_TRUE(t.c.readout()->isWarmup);
    EXPECT_FALSE(t.c.readout()->barNumber);
    t.c.setHoverRow(2);
    EXPECT_FALSE(t.c.readout()->isWarmup);
    EXPECT_EQ(t.c.readout()->barNumber, 1);
    t.c.setHoverRow(5);
    EXPECT_EQ(t.c.readout()->extra, 1234.56);
    EXPECT_FALSE(t.c.readout()->hasIntraday);
    // The flags are counted by bar and leave out the warm-up: flag 3 belongs to row 3 + 2 = 5.
    t.c.setMinuteDays({false, false, false, true, false, false});
    EXPECT_TRUE(t.c.readout()->hasIntraday);
    t.c.setHoverRow(4);
    EXPECT_FALSE(t.c.readout()->hasIntraday);
    EXPECT_FALSE(t.c.readout()->extra);

    // A controller without bars has no row to fall back on, so its three queries must come back
    // empty.
    VtChartController empty;
    EXPECT_FALSE(empty.readout());
    EXPECT_TRUE(empty.legendEntries(VtPalette::light()).empty());
    EXPECT_FALSE(empty.paneReadoutRows("p-vol", VtPalette::light()));
}

std::vector<QString> labelsOf(const std::vector<VtLegendEntry>& entries) {
    std::vector<QString> out;
    for (const auto& e : entries) out.push_back(e.label);
    return out;
}

// The overlay entries come first, then those of the panes. The indexes used below follow from
// that: 0-2 MA, 3-5 EMA, 6-8 the bands, 9 the benchmark, 10 SAR, 11-12 MACD and 13-15 KDJ.
TEST(Legend, EntriesFollowOverlaysAndPanes) {
    std::vector<KlineBar> bars = zigzagBars(40);
    for (auto& b : bars) b.benchmark = 1;  // drawn times the first close
    bars[39].benchmark = 0;
    BuiltChart t(bars);
    const VtPalette& pal = VtPalette::light();
    const RevealDataSource& s = t.c.source();
    // Names that contain periods are read from the source, so this test does not depend on the
    // default periods.
    auto label = [&](const char* key) { return s.seriesProperties()[static_cast<size_t>(s.indexOfKey(key))].label; };

    // Before any setting is changed, only the three moving averages are listed.
    EXPECT_EQ(labelsOf(t.c.legendEntries(pal)), (std::vector<QString>{label("ma5"), label("ma10"), label("ma20")}));

    t.c.setOverlays({VtOverlay::ma, VtOverlay::ema, VtOverlay::boll, VtOverlay::benchmark, VtOverlay::sar});
    t.c.setSubIndicators({VtSubIndicator::kdj, VtSubIndicator::macd, VtSubIndicator::extra});
    const std::vector<QString> expected = {label("ma5"), label("ma10"), label("ma20"), label("e5"), label("e10"),
                                           label("e20"), "上轨", "中轨", "下轨", "对大盘", "SAR",
                                           "DIF", "DEA", "K", "D", "J"};  // macd before kdj; extra without a metric: none
    // Row 20 has enough bars before it for a finite MA5. The equality check on that value would
    // fail on NaN.
    t.c.setHoverRow(20);
    const auto entries = t.c.legendEntries(pal);
    EXPECT_EQ(labelsOf(entries), expected);
    EXPECT_EQ(entries[0].color, QColor(0x4A, 0x9E, 0xFF));
    EXPECT_EQ(entries[0].value, s.storedValue(s.indexOfKey("ma5"), 20));
    // No digits means the entry uses the price rule for its decimals; the percent and indicator
    // entries carry a fixed count.
    EXPECT_FALSE(entries[0].digits);
    const VtLegendEntry& bench = entries[9];
    EXPECT_EQ(bench.suffix, "%");
    EXPECT_EQ(bench.digits, 2);
    const double close = bars[20].close, first = bars[0].close;
    // With a benchmark of 1 the drawn benchmark equals the first close, so the entry is the
    // close's percentage distance from that first close.
    EXPECT_NEAR(bench.value, (close / first - 1) * 100, 1e-9);
    EXPECT_EQ(entries[11].digits, 3);  // DIF
    EXPECT_EQ(entries[13].digits, 1);  // K
    // A benchmark of 0 reads as missing.
    t.c.setHoverRow(39);
    EXPECT_EQ(t.c.legendEntries(pal)[9].text(), "—");

    // The SAR entry takes the side the SAR is on.
    int rising = 0, falling = 0;
    // The SAR sits in two series, "sru" and "srd". A finite "sru" gives the entry its value and
    // the up colour; otherwise both come from the "srd" side.
    for (int row = 0; row < t.c.revealedRows(); ++row) {
        t.c.setHoverRow(row);
        const VtLegendEntry sar = t.c.legendEntries(pal)[10];
        const double up = s.storedValue(s.indexOfKey("sru"), row);
        EXPECT_EQ(sar.color, std::isfinite(up) ? pal.up : pal.down) << row;
        const double expectedValue = std::isfinite(up) ? up : s.storedValue(s.indexOfKey("srd"), row);
        // Rows where neither series has a value give NaN on both sides, which plain equality would
        // reject.
        EXPECT_TRUE(sar.value == expectedValue || (std::isnan(sar.value) && std::isnan(expectedValue))) << row;
        (std::isfinite(up) ? rising : falling) += std::isfinite(sar.value);
    }
    // Both counts must be above zero, or the loop would have passed without trying one of the two
    // colours.
    EXPECT_GT(rising, 0);
    EXPECT_GT(falling, 0);

    // Labels follow the periods.
    VtIndicatorParams params;
    // The first entry must be renamed by the new periods without the overlays being set again.
    params.ma = {7, 14, 28};
    t.c.setParams(params);
    EXPECT_EQ(t.c.legendEntries(pal)[0].label, "MA7");
}

// paneReadoutRows gives the lines for one pane at the hovered row, or nothing when the pane has no
// lines to show. No row is hovered at first, so the volume lines are those of the last bar, row
// 11.
TEST(Legend, PaneReadoutLines) {
    std::vector<KlineBar> bars = zigzagBars(12);
    bars[11].volume = 5000;
    bars[6].volume = 500;
    bars[11].extra = 98765.4;
    BuiltChart t(bars);
    const VtPalette& pal = VtPalette::light();

    const auto vol = t.c.paneReadoutRows("p-vol", pal);
    ASSERT_TRUE(vol);
    ASSERT_EQ(vol->size(), 2u);
    EXPECT_EQ((*vol)[0], (VtPaneReadoutLine{pal.text, "量", "5000"}));
    EXPECT_EQ((*vol)[1].label, "量比");
    EXPECT_EQ((*vol)[1].color, pal.up);  // well above the five bars before
    t.c.setHoverRow(6);
    EXPECT_EQ(t.c.paneReadoutRows("p-vol", pal)->at(1).color, pal.text);  // a slow rise: below 1
    t.c.setHoverRow(2);
    // The ratio needs five earlier bars, so on an early row its line is left out and not shown as
    // a dash.
    EXPECT_EQ(t.c.paneReadoutRows("p-vol", pal)->size(), 1u);  // no ratio before row 5

    t.c.setHoverRow(11);
    EXPECT_FALSE(t.c.paneReadoutRows("p-extra", pal));  // no metric
    // The metric supplies the line's label, its unit and the number of decimals; the bar supplies
    // only the value. The pane needs both, so it gives nothing before this call and nothing on row
    // 10.
    t.c.setExtraMetric(VtExtraMetric{"oi", "持仓量", "手", 1});
    EXPECT_EQ(*t.c.paneReadoutRows("p-extra", pal),
              (std::vector<VtPaneReadoutLine>{{pal.text, "持仓量", "98765.4手"}}));
    t.c.setHoverRow(10);
    EXPECT_FALSE(t.c.paneReadoutRows("p-extra", pal));  // the bar has no value

    // Row 10 is still hovered. The KDJ pane was not switched on in this test: the lines are found
    // by pane id alone.
    const auto kdj = t.c.paneReadoutRows("p-kdj", pal);
    ASSERT_TRUE(kdj);
    ASSERT_EQ(kdj->size(), 3u);
    EXPECT_EQ((*kdj)[0].label, "K");
    EXPECT_EQ((*kdj)[0].color, QColor(0x4A, 0x9E, 0xFF));
    const RevealDataSource& s = t.c.source();
    // The expected text is built as a legend entry with one decimal, which ties the pane's number
    // format to the legend's.
    EXPECT_EQ((*kdj)[2].text, VtLegendEntry({"J", s.storedValue(s.indexOfKey("j"), 10), {}, {}, 1}).text());
    EXPECT_FALSE(t.c.paneReadoutRows("p-price", pal));
    EXPECT_FALSE(t.c.paneReadoutRows("p-nothing", pal));
}

// ---- panels -------------------------------------------------------------------------------

std::vector<QString> lineTexts(const VtReadoutPanel& p) {
    std::vector<QString> out;
    for (const auto& l : p.lines()) out.push_back(l.text());
    return out;
}

// The result points into the panel's own list, so look it up again after a refresh, as the test
// below does. A missing line gives null.
const VtReadoutPanel::Line* lineWithKey(const VtReadoutPanel& p, const char* key) {
    for (const auto& l : p.lines())
        if (l.key == QLatin1String(key)) return &l;
    return nullptr;
}

// One warm-up bar shifts the rows by one: hovered row 6 is bar 5, with the close of 9.45 and
// volume of 2500 from readoutBars.
TEST(ReadoutPanel, CursorReadoutLines) {
    std::vector<KlineBar> bars = readoutBars();
    bars[5].extra = 12.345;
    BuiltChart t(bars, {makeBar(-1, 10, 10, 10, 10, 10)});
    std::vector<bool> minutes(bars.size(), false);
    minutes[5] = true;
    t.c.setMinuteDays(minutes);
    // The host is declared before the panel so that the panel, its child, is destroyed first. The
    // other way round the host would delete an object on the stack.
    QWidget host;
    VtCursorReadout panel(t.c, &host);
    const VtLegendEntry ma{"MA5", 9.876, Qt::blue, {}, {}};
    panel.setContent(VtExtraMetric{"oi", "持仓量", "手", 2}, {ma});

    t.c.setHoverRow(6);  // bar 5
    // This panel is tested without an overlay, so its lines are rebuilt by hand after the hover
    // row changes.
    panel.refresh();
    EXPECT_EQ(lineTexts(panel), (std::vector<QString>{"第 6 根 · #6", "+0.00%", "开 9.45 | 高 9.45", "低 9.45 | 收 9.45",
                                                      "量 2500", "量比 2.08", "持仓量 12.35手", "MA5 9.88",
                                                      "· 双击看这天分时"}));
    ASSERT_TRUE(lineWithKey(panel, "cursor-readout-barno"));
    ASSERT_TRUE(lineWithKey(panel, "cursor-readout-intraday"));
    EXPECT_EQ(lineWithKey(panel, "cursor-readout-intraday")->spaceAbove, 2);
    EXPECT_EQ(panel.objectName(), "cursor-readout");
    // The box lies over the chart, so it must let mouse events through or it would cut off the
    // hover that drives it.
    EXPECT_TRUE(panel.testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(panel.boxGeometry().width(), kVtReadoutWidth);

    // A warm-up row: no bar number, no change, a warm-up line.
    t.c.setHoverRow(0);
    panel.refresh();
    EXPECT_FALSE(lineWithKey(panel, "cursor-readout-barno"));
    EXPECT_EQ(lineTexts(panel).front(), "预热段");
}

TEST(ReadoutPanel, OverlayPlacesTheBoxBesideThePointer) {
    BuiltChart t(zigzagBars(80));
    t.c.setSubIndicators({VtSubIndicator::macd});
    // Runs the callbacks queued for after the frame, so that the MACD pane is ready before its
    // area is read.
    frame::flushPostFrameCallbacks();
    QWidget host;
    host.resize(1000, 600);
    ChartWidget view(&host);
    // The view fills the host from its corner, so points in the chart can be compared directly
    // with the box geometry.
    view.setGeometry(host.rect());
    view.setChart(t.c.chart());
    VtCursorOverlay overlay(t.c, &host);
    host.show();

    // Both steps are needed: the row picks the values and the position places the box.
    auto hover = [&](QPointF p) {
        t.c.setHoverRow(t.c.hoverRowAt(p));
        t.c.setHoverPosition(p);
    };
    const ChartPane& price = t.pane("p-price");
    const QRectF a = price.graphArea;

    // On the newest bar, near the right edge: left of the pointer, 8 px away.
    const QPointF right(std::round(t.at(79, 10).x()), a.top() + 40);
    // Guards the test itself: if the newest bar were not past the limit, the box would rightly
    // stay on the right of the pointer.
    ASSERT_GT(right.x(), a.left() + 0.62 * a.width());
    hover(right);
    ASSERT_TRUE(overlay.cursorReadout()->isVisible());
    EXPECT_FALSE(overlay.paneReadout()->isVisible());
    QRectF box = overlay.cursorReadout()->boxGeometry();
    EXPECT_EQ(box.right(), right.x() - 8);
    EXPECT_EQ(box.top(), right.y() + 12);
    EXPECT_EQ(lineTexts(*overlay.cursorReadout()).front(), "第 80 根 · #80");
    // Moving within the row only moves the box; another row brings its own values.
    hover(right + QPointF(1, 30));
    EXPECT_EQ(overlay.cursorReadout()->boxGeometry().top(), right.y() + 42);
    hover(QPointF(std::round(t.at(40, 10).x()), a.top() + 40));
    EXPECT_EQ(lineTexts(*overlay.cursorReadout()).front(), "第 41 根 · #41");
    EXPECT_EQ(overlay.cursorReadout()->boxGeometry().left(), std::round(t.at(40, 10).x()) + 12);

    // Over the MACD pane near its bottom: the pane's lines, above the pointer.
    const QRectF m = t.pane("p-macd").graphArea;
    // Four pixels above the bottom edge there is no room below the pointer, so the box has to flip
    // upwards.
    const QPointF low(m.left() + 40, m.bottom() - 4);
    hover(low);
    EXPECT_FALSE(overlay.cursorReadout()->isVisible());
    ASSERT_TRUE(overlay.paneReadout()->isVisible());
    box = overlay.paneReadout()->boxGeometry();
    EXPECT_EQ(box.left(), low.x() + 12);
    // The expected height is two lines of 18 px plus 14 px, so the top lies 8 + 50 = 58 px above
    // the pointer. In a pane too low for that the box stops at the pane's top.
    EXPECT_NEAR(box.top(), std::max(m.top(), low.y() - 8 - (18.0 * 2 + 14)), 0.5);
    EXPECT_EQ(lineTexts(*overlay.paneReadout()).size(), 2u);

    // Pointer away: nothing.
    t.c.setHoverPosition(std::nullopt);
    EXPECT_FALSE(overlay.cursorReadout()->isVisible());
    EXPECT_FALSE(overlay.paneReadout()->isVisible());
}

// The chart view carries the readouts and the drawing layer over its chart.
TEST(ReadoutPanel, TheChartViewShowsThemOverItsChart) {
    VtChartController c(zigzagBars(80));
    c.setExtraMetric(VtExtraMetric{"oi", "持仓量", "手", 0});
    VtCandleChart view(c);
    // The view holds a metric of its own, set here to the controller's so that the two agree.
    view.extraMetric = c.settings().extraMetric;
    view.resize(1000, 600);
    view.show();
    // Here the view is given only the controller and no ready chart, so it must be on screen
    // before the chart is looked up.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    frame::flushPostFrameCallbacks();
    ASSERT_TRUE(c.chart());
    auto* readout = view.findChild<VtCursorReadout*>(QStringLiteral("cursor-readout"));
    auto* layer = view.findChild<VtDrawLayer*>(QStringLiteral("draw-layer"));
    ASSERT_TRUE(readout && layer);
    EXPECT_FALSE(readout->isVisible());

    // The point is worked out from the middle of row 30 and rounded to whole pixels, because a
    // real mouse event carries those. The box is later compared with the rounded point.
    const ChartPane& price = *c.chart()->pane(QStringLiteral("p-price"));
    const QPoint p = QPointF(price.graphArea.left() + c.chart()->pointViewport().positionOf(30, price.graphArea.width()),
                             price.graphArea.top() + 50)
                         .toPoint();
    QTest::mouseMove(view.chartView(), p);
    ASSERT_EQ(c.hoverRow(), 30);
    ASSERT_TRUE(readout->isVisible());
    EXPECT_EQ(lineTexts(*readout).front(), "第 31 根 · #31");
    EXPECT_EQ(readout->boxGeometry().topLeft(), QPointF(p + QPoint(12, 12)));

    // The layer covers the whole view while a tool is active, so the click goes to it and not to
    // the chart. A horizontal line needs one point, so that click also ends the mode and hides the
    // layer.
    c.beginDraw(VtDrawTool::hLine);
    ASSERT_TRUE(layer->isVisible());
    EXPECT_EQ(layer->geometry(), view.rect());
    QTest::mouseClick(layer, Qt::LeftButton, {}, p);
    EXPECT_EQ(c.refLineCount(), 1);
    EXPECT_FALSE(layer->isVisible());
}

}  // namespace
}  // namespace vt
