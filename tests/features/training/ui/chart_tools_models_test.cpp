// The pure parts of the chart tools: legend items, the indicator catalogue and its
// texts, the settings dialog's draft, the minute panel's readout and reply handling,
// and where the drawing tools float.

#include "features/training/ui/chart_legend_items.h"
#include "features/training/ui/chart_settings_draft.h"
#include "features/training/ui/indicator_catalog.h"
#include "features/training/ui/intraday_texts.h"
#include "features/training/ui/ref_tools_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace vt {
namespace {

// Feeds small tables of input to plain functions and value types and compares the results with
// exact text, counts or coordinates. Builder functions supply a bar, a settings value and a
// three-minute day, and a case then changes what it is about. Lists are joined into one string, so
// a missing, extra or misplaced entry fails the same comparison. The settings draft and the
// request counter carry state from call to call, so the order of calls in their tests is itself
// part of what is checked.
QString u(const char* s) { return QString::fromUtf8(s); }

// The change, the volume ratio and the extra value stay unset, so a case has to set them before
// the legend shows them. The volume 12345 reads as 1.2万.
VtBarReadout plainReadout() {
    VtBarReadout r;
    r.open = 10;
    r.high = 11;
    r.low = 9.5;
    r.close = 10.5;
    r.volume = 12345;
    r.barNumber = 7;
    return r;
}

// The legend needs at least one entry to show anything, even for a valid bar. The value 10.123 is
// shown as 10.12.
const std::vector<VtLegendEntry> kOneEntry{{QStringLiteral("ma5"), 10.123, QColor(0x4A9EFF), {}, std::nullopt}};

QString joined(const std::vector<LegendItem>& items) {
    QStringList out;
    for (const auto& i : items) out << i.text();
    return out.join(QLatin1Char('|'));
}

// The result points into the caller's vector, so that vector must outlive it; passing a temporary
// would leave a dangling pointer. The first match wins, and no match gives null.
const LegendItem* itemStarting(const std::vector<LegendItem>& items, const QString& label) {
    for (const auto& i : items)
        if (i.text().startsWith(label)) return &i;
    return nullptr;
}

TEST(ChartLegendItems, ReadoutThenEntries) {
    struct Case {
        const char* name;
        std::function<void(VtBarReadout&)> edit;
        std::optional<VtExtraMetric> metric;
        const char* text;
    };
    // The metric supplies the label and the unit: with it an extra value of 321 reads "持仓 321手",
    // placed after the volume and before the entries.
    const VtExtraMetric oi{QStringLiteral("oi"), QStringLiteral("持仓"), QStringLiteral("手"), 0};
    // Volume changes form with its size: 9999 stays whole, 12345 becomes 1.2万, 123456789 becomes
    // 1.23亿, and NaN becomes a dash. Decimals are chosen per price, so an open of 0.5 reads 0.500
    // while the other prices of that bar keep two.
    const Case cases[] = {
        {"plain bar: no change, no ratio", [](VtBarReadout&) {}, std::nullopt,
         "第 7 根 #7|开 10.00|高 11.00|低 9.50|收 10.50|量 1.2万|ma5 10.12"},
        {"warm-up bar", [](VtBarReadout& r) { r.barNumber.reset(); r.isWarmup = true; }, std::nullopt,
         "预热段|开 10.00|高 11.00|低 9.50|收 10.50|量 1.2万|ma5 10.12"},
        {"minute hint, change, ratio", [](VtBarReadout& r) { r.hasIntraday = true; r.changePct = 1.234; r.volumeRatio = 1.5; r.volume = NAN; },
         std::nullopt, "第 7 根 #7|双击看分时|开 10.00|高 11.00|低 9.50|收 10.50|涨跌 +1.23%|量 —|量比 1.50|ma5 10.12"},
        {"extra value without a metric stays out", [](VtBarReadout& r) { r.extra = 321; }, std::nullopt,
         "第 7 根 #7|开 10.00|高 11.00|低 9.50|收 10.50|量 1.2万|ma5 10.12"},
        {"extra value with its metric", [](VtBarReadout& r) { r.extra = 321; }, oi,
         "第 7 根 #7|开 10.00|高 11.00|低 9.50|收 10.50|量 1.2万|持仓 321手|ma5 10.12"},
        {"small prices take three decimals", [](VtBarReadout& r) { r.open = 0.5; r.volume = 9999; }, std::nullopt,
         "第 7 根 #7|开 0.500|高 11.00|低 9.50|收 10.50|量 9999|ma5 10.12"},
        {"hundreds of millions", [](VtBarReadout& r) { r.volume = 123456789; }, std::nullopt,
         "第 7 根 #7|开 10.00|高 11.00|低 9.50|收 10.50|量 1.23亿|ma5 10.12"},
    };
    for (const Case& c : cases) {
        // A new bar for each case, so that one case's edit cannot leak into the next.
        VtBarReadout r = plainReadout();
        c.edit(r);
        EXPECT_EQ(joined(chartLegendItems(r, kOneEntry, c.metric)), u(c.text)) << c.name;
    }
}

TEST(ChartLegendItems, NothingWithoutEntries) {
    // A valid bar alone is not enough: without entries the legend stays empty, bar number and
    // prices included.
    EXPECT_TRUE(chartLegendItems(plainReadout(), {}, std::nullopt).empty());
    EXPECT_TRUE(chartLegendItems(std::nullopt, {}, std::nullopt).empty());
}

TEST(ChartLegendItems, ColoursOfChangeAndRatio) {
    struct Case {
        std::optional<double> change;
        std::optional<double> ratio;
        const char* label;
        const char* text;
        VtColor role;
    };
    // These are the edges of the colour rules. A change of 0.0 counts as up. A change of -0.001
    // rounds to 0.00 but keeps its minus sign and the down colour, because both follow the value
    // before rounding. A ratio takes the up colour from 1.00, so 0.99 stays in the text colour.
    const Case cases[] = {
        {0.0, {}, "涨跌", "涨跌 +0.00%", VtColor::up},
        {-0.001, {}, "涨跌", "涨跌 -0.00%", VtColor::down},
        {-2.5, {}, "涨跌", "涨跌 -2.50%", VtColor::down},
        {{}, 1.0, "量比", "量比 1.00", VtColor::up},
        {{}, 0.99, "量比", "量比 0.99", VtColor::text},
    };
    for (const Case& c : cases) {
        VtBarReadout r = plainReadout();
        r.changePct = c.change;
        r.volumeRatio = c.ratio;
        // The list is kept in a variable because the item found below points into it.
        const auto items = chartLegendItems(r, kOneEntry, std::nullopt);
        const LegendItem* item = itemStarting(items, u(c.label));
        ASSERT_NE(item, nullptr) << c.text;
        EXPECT_EQ(item->text(), u(c.text));
        // The last run holds the value; the label before it may have a style of its own.
        EXPECT_EQ(item->runs.back().style.role, c.role) << c.text;
    }
    const auto items = chartLegendItems(plainReadout(), kOneEntry, std::nullopt);
    EXPECT_EQ(items.front().key, QStringLiteral("legend-barno"));
    EXPECT_EQ(items.back().runs.front().style.color, QColor(0x4A9EFF)) << "an entry's label takes its line's colour";
}

TEST(IndicatorCatalog, OfferedEntriesInPaneOrder) {
    const auto labels = [](const auto& catalog) {
        QStringList out;
        for (const auto& e : catalog) out << e.label;
        return out.join(QLatin1Char(' '));
    };
    EXPECT_EQ(labels(overlayCatalog(false)), QStringLiteral("MA EMA BOLL SAR"));
    // Passing true adds the benchmark at the end and leaves the other four where they were.
    EXPECT_EQ(labels(overlayCatalog(true)), u("MA EMA BOLL SAR 大盘"));
    EXPECT_EQ(labels(subCatalog(std::nullopt)), QStringLiteral("MACD KDJ RSI WR CCI BIAS ATR"));
    // The extra indicator takes its label from the argument and stands between RSI and WR, not at
    // the end.
    EXPECT_EQ(labels(subCatalog(u("持仓"))), u("MACD KDJ RSI 持仓 WR CCI BIAS ATR"));
}

TEST(IndicatorCatalog, Summaries) {
    using O = VtOverlay;
    using S = VtSubIndicator;
    EXPECT_EQ(catalogSummary(overlayCatalog(false), std::vector<O>{}), u("无"));
    EXPECT_EQ(catalogSummary(overlayCatalog(false), std::vector<O>{O::boll}), u("BOLL"));
    // Catalogue order, not the order chosen.
    EXPECT_EQ(catalogSummary(overlayCatalog(false), std::vector<O>{O::boll, O::ema, O::ma}), u("MA +2"));
    // Entries the game does not offer do not count.
    EXPECT_EQ(catalogSummary(overlayCatalog(false), std::vector<O>{O::benchmark}), u("无"));
    // The benchmark was chosen first, but SAR comes earlier in the catalogue, so SAR is named and
    // the benchmark becomes the +1.
    EXPECT_EQ(catalogSummary(overlayCatalog(true), std::vector<O>{O::benchmark, O::sar}), u("SAR +1"));
    // Without a label the extra indicator is not offered, so it is neither named nor counted: ATR
    // stands without a +1.
    EXPECT_EQ(catalogSummary(subCatalog(std::nullopt), std::vector<S>{S::extra, S::atr}), u("ATR"));
    // Three are chosen, but the extra one is not offered here, which leaves ATR and KDJ. The next
    // call offers it and counts 3.
    EXPECT_EQ(chosenSubCount(subCatalog(std::nullopt), {S::extra, S::atr, S::kdj}), 2);
    EXPECT_EQ(chosenSubCount(subCatalog(u("持仓")), {S::extra, S::atr, S::kdj}), 3);
}

TEST(IndicatorCatalog, ToggleMovesToTheEnd) {
    using O = VtOverlay;
    // Switching off removes the entry and keeps the order of the rest. Switching it on again
    // appends it, so two toggles turn {ma, ema} into {ema, ma}.
    EXPECT_EQ(toggledIn(std::vector<O>{O::ma, O::ema}, O::ma), (std::vector<O>{O::ema}));
    EXPECT_EQ(toggledIn(std::vector<O>{O::ema}, O::ma), (std::vector<O>{O::ema, O::ma}));
}

TEST(IndicatorCatalog, TruncationNote) {
    struct Case {
        int chosen;
        int hidden;
        bool volume;
        const char* note;
    };
    // The number drawn is chosen minus hidden: 4 - 2 = 2 and 3 - 1 = 2. With nothing hidden and
    // the volume pane in place the note is empty, and a displaced volume pane alone has its own
    // wording.
    const Case cases[] = {
        {0, 0, false, ""},
        {3, 0, false, ""},
        {4, 2, true, "副图选了 4 格，图不够高只画出 2 格，量图让了位 —— 关掉几个，或把窗口拉高"},
        {0, 0, true, "量图让了位 —— 关掉几个副图，或把窗口拉高"},
        {3, 1, false, "副图选了 3 格，图不够高只画出 2 格 —— 关掉几个，或把窗口拉高"},
    };
    for (const Case& c : cases) EXPECT_EQ(subTruncationNote(c.chosen, c.hidden, c.volume), u(c.note)) << c.note;
}

// MA is the one overlay switched on, so a draft made from this starts with exactly one parameter
// row.
ChartSettings settings(VtChartMode mode = VtChartMode::candle) {
    ChartSettings s;
    s.mode = mode;
    s.overlays = {VtOverlay::ma};
    return s;
}

QStringList rowLabels(const ChartSettingsDraft& d) {
    QStringList out;
    for (const auto& r : d.paramRows()) out << r.label;
    return out;
}

TEST(ChartSettingsDraft, AxisAndStyleLeaveTheTimeShare) {
    ChartSettingsDraft d(settings(VtChartMode::timeshare), VtIndicatorChoices::forWarmup(250));
    // Picking an axis switches a time-share chart back to candles.
    d.tapAxis(VtPriceAxis::percent);
    EXPECT_EQ(d.value().mode, VtChartMode::candle);
    // Tapping the mode after the axis keeps both choices, so the last tap decides the mode and the
    // percent axis survives it.
    d.tapMode(VtChartMode::timeshare);
    EXPECT_EQ(d.value().mode, VtChartMode::timeshare);
    EXPECT_EQ(d.value().axis, VtPriceAxis::percent);
    // A candle style also ends the time-share mode, even when the style picked is the plain line.
    d.tapStyle(VtCandleStyle::line);
    EXPECT_EQ(d.value().mode, VtChartMode::candle);
    EXPECT_EQ(d.styleNote(), u("只画收盘价，去掉影线的噪声看趋势"));
    EXPECT_EQ(d.axisNote(), u("相对本局第一根的涨跌幅 —— 与大盘叠加同一个锚，跑赢多少一眼可读"));
}

TEST(ChartSettingsDraft, ParameterRowsFollowTheChoices) {
    ChartSettingsDraft d(settings(), VtIndicatorChoices::forWarmup(250));
    EXPECT_EQ(rowLabels(d), QStringList{u("均线 MA")});
    // MA is on from the start, so this tap switches it off. Only SAR is left after the next one.
    d.tapOverlay(VtOverlay::ma);
    d.tapOverlay(VtOverlay::sar);
    EXPECT_TRUE(d.paramRows().empty()) << "SAR alone has no periods";
    // KDJ is tapped before MACD, the reverse of the catalogue, and BOLL before MA. The expected
    // rows can therefore tell tap order from fixed order.
    d.tapSub(VtSubIndicator::kdj);
    d.tapSub(VtSubIndicator::macd);
    d.tapOverlay(VtOverlay::boll);
    d.tapOverlay(VtOverlay::ma);
    EXPECT_EQ(rowLabels(d), (QStringList{u("均线 MA"), u("布林带 BOLL"), u("随机指标 KDJ"), u("平滑异同 MACD")}))
        << "overlays in fixed order, sub-charts in the order turned on";
    // Off and on again moves KDJ behind MACD: {kdj, macd}, then {macd}, then {macd, kdj}.
    d.tapSub(VtSubIndicator::kdj);
    d.tapSub(VtSubIndicator::kdj);
    EXPECT_EQ(rowLabels(d).last(), u("随机指标 KDJ"));
    // SAR remains chosen although it adds no parameter row.
    EXPECT_EQ(d.value().overlays, (VtOverlaySet{VtOverlay::sar, VtOverlay::boll, VtOverlay::ma}));
}

TEST(ChartSettingsDraft, OnlyOfferedOptionsAreTaken) {
    ChartSettings s = settings();
    s.params.ma = {20, 60, 250};
    // A warm-up of 60 does not offer 20/60/250, so the stored setting is out of reach from the
    // start. The set 10/20/60 is still offered, so the longest period may equal the warm-up.
    ChartSettingsDraft d(s, VtIndicatorChoices::forWarmup(60));
    // The row is copied, so it keeps showing the state before the choices made below.
    const ParamRow ma = d.paramRows().front();
    EXPECT_EQ(ma.current, QStringLiteral("5/10/20")) << "clamped to the first allowed option";
    EXPECT_EQ(std::count(ma.options.begin(), ma.options.end(), QStringLiteral("20/60/250")), 0);
    // A refused choice leaves the clamped 5/10/20 in place; it does not bring back the stored
    // 20/60/250.
    d.chooseParam(ParamGroup::ma, QStringLiteral("20/60/250"));
    EXPECT_EQ(d.value().params.ma, (VtIndicatorParams::Triple{5, 10, 20})) << "an option not offered is refused";
    d.chooseParam(ParamGroup::ma, QStringLiteral("10/20/60"));
    EXPECT_EQ(d.value().params.ma, (VtIndicatorParams::Triple{10, 20, 60}));
    // Text that is no option at all is refused in the same way, and the last accepted choice
    // stays.
    d.chooseParam(ParamGroup::ma, QStringLiteral("abc"));
    EXPECT_EQ(d.value().params.ma, (VtIndicatorParams::Triple{10, 20, 60}));
}

// The second minute has no time, open, high or low, and the third has no last value, so summaries
// must skip gaps. The day's high is 10.4, its low 9.8 and its close 10.3, all taken from the third
// minute.
IntradayView day(std::optional<double> prevClose) {
    IntradayView v;
    v.available = true;
    v.scaleLabel = u("1 分钟");
    v.prevClose = prevClose;
    v.bars = {{QStringLiteral("09:30"), 10.0, 10.2, 9.9, 10.1, 5000, 10.05},
              {QString(), std::nullopt, std::nullopt, std::nullopt, 10.0, 200000, 10.06},
              {QStringLiteral("09:32"), 10.0, 10.4, 9.8, 10.3, 0, std::nullopt}};
    return v;
}

TEST(IntradayReadout, DayAndMinute) {
    struct Case {
        const char* name;
        std::optional<double> prev;
        // An index into the day's bars; null asks for the summary of the whole day.
        std::optional<int> hover;
        const char* text;
    };
    // The day's change is (10.3 - 10) / 10 = +3.00%. A previous close of 0 is treated like a
    // missing one, which avoids dividing by zero, and the change is left out. For a single minute
    // a missing time drops out of the text, while missing prices keep their place with a dash.
    const Case cases[] = {
        {"day against the previous close", 10.0, std::nullopt, "收 10.30 · 全天 +3.00% · 高 10.40 · 低 9.80"},
        {"day without a previous close", std::nullopt, std::nullopt, "收 10.30 · 高 10.40 · 低 9.80"},
        {"previous close of 0", 0.0, std::nullopt, "收 10.30 · 高 10.40 · 低 9.80"},
        {"a minute", 10.0, 0, "09:30 · 开 10.00 · 高 10.20 · 低 9.90 · 收 10.10 · +1.00% · 量 5000"},
        {"a minute without time or prices", 10.0, 1, "开 — · 高 — · 低 — · 收 10.00 · +0.00% · 量 20.0万"},
    };
    for (const Case& c : cases) EXPECT_EQ(intradayReadoutText(day(c.prev), c.hover), u(c.text)) << c.name;

    IntradayView noHigh = day(10.0);
    // With no high in any minute the day's high becomes a dash. The change stays, since it needs
    // only the last close and the previous one.
    for (auto& b : noHigh.bars) b.h.reset();
    EXPECT_EQ(intradayReadoutText(noHigh, std::nullopt), u("收 10.30 · 全天 +3.00% · 高 — · 低 9.80"));
    // A previous close of 10.5 lies above the last close of 10.3, so the change is negative. Its
    // value is the fourth run, and the index depends on that layout.
    const auto runs = intradayReadout(day(10.5), std::nullopt);
    EXPECT_EQ(runs[3].style.role, VtColor::down) << runs[3].text.toStdString();
}

TEST(IntradayReadout, BaselineNeverPressesTheLineToAnEdge) {
    struct Case {
        std::optional<double> prev;
        double baseline;
    };
    // A previous close of 9.5 is used as it stands, although it lies below the day's low of 9.8.
    // Null and 0 both fall back to 10.1, which lies inside the day's range of 9.8 to 10.4.
    const Case cases[] = {{9.5, 9.5}, {std::nullopt, 10.1}, {0.0, 10.1}};
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(intradayBaseline(day(c.prev)), c.baseline);
}

TEST(IntradayReadout, TickBoxesStayInside) {
    IntradayView v = day(10.0);
    // The bars have indexes 0 to 2, so the ticks at -1 and 3 point outside the day and must be
    // dropped.
    v.ticks = {{-1, u("前")}, {0, u("09:30")}, {1, u("09:31")}, {2, u("09:32")}, {3, u("后")}};
    // Three bars over 300 px stand at 0, 150 and 300. A box is 72 px wide and centred on its bar,
    // so the middle one starts at 114. The outer two are pushed inwards to 0 and 228.
    const auto boxes = intradayTickBoxes(v, 300);
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0], (IntradayTickBox{0, u("09:30")}));
    EXPECT_EQ(boxes[1], (IntradayTickBox{150 - 36, u("09:31")}));
    EXPECT_EQ(boxes[2], (IntradayTickBox{300 - 72, u("09:32")}));
    // A single bar leaves no distance to spread the ticks over, so no boxes are made.
    v.bars.resize(1);
    EXPECT_TRUE(intradayTickBoxes(v, 300).empty());
}

TEST(IntradayReply, Classified) {
    IntradayView closed;
    closed.reason = u("这一天没有分钟数据");
    IntradayView closedSilent;
    IntradayView one = day(10.0);
    // The day still says it is available, but one bar is too few to draw a line.
    one.bars.resize(1);
    struct Case {
        const char* name;
        IntradayView view;
        IntradayVerdict verdict;
    };
    // A reason from the server is passed on unchanged, and a fixed text stands in when there is
    // none. The accepted verdict carries no message.
    const Case cases[] = {
        {"not available, with the server's reason", closed, {false, u("这一天没有分钟数据")}},
        {"not available, no reason", closedSilent, {false, u("这一天的分钟线看不了")}},
        {"fewer than two bars", one, {false, u("这一天的分钟线取回来是空的")}},
        {"a day to show", day(10.0), {true, {}}},
    };
    for (const Case& c : cases) EXPECT_EQ(classifyIntraday(c.view), c.verdict) << c.name;
}

TEST(IntradayReply, OnlyTheNewestRequestCounts) {
    RequestCounter r;
    const int first = r.start();
    const int second = r.start();
    EXPECT_FALSE(r.isCurrent(first)) << "another day was asked for";
    EXPECT_TRUE(r.isCurrent(second));
    // Cancelling makes even the newest number stale, so a reply that arrives afterwards is
    // ignored.
    r.cancel();
    EXPECT_FALSE(r.isCurrent(second)) << "the panel was closed";
}

QStringList menuTexts(const std::vector<RefMenuItem>& items) {
    QStringList out;
    for (const auto& i : items) {
        QString t = i.kind == RefMenuItem::Kind::divider ? QStringLiteral("--") : i.text;
        if (i.checked) t += QStringLiteral("*");
        // Only actions are marked as off, so a title that cannot be chosen does not look like a
        // disabled entry.
        if (!i.enabled && i.kind == RefMenuItem::Kind::action) t += QStringLiteral("(off)");
        out << t;
    }
    return out;
}

TEST(RefMenu, EntriesByToolAndFlags) {
    struct Case {
        const char* name;
        std::optional<VtDrawTool> tool;
        RefMenuFlags flags;
        const char* texts;
    };
    // The compact flag adds a last section to the menu. Undo and clear appear there only when
    // there are lines, while the reference line stays listed and is disabled without a price.
    const Case cases[] = {
        {"row menu", std::nullopt, {}, "自动落点（放好再拖）|趋势线|黄金分割|--|手画（自己点位置）|横线|趋势线|黄金分割"},
        {"active tool checked", VtDrawTool::trend, {}, "自动落点（放好再拖）|趋势线|黄金分割|--|手画（自己点位置）|横线|趋势线*|黄金分割"},
        {"compact, no lines, no price", std::nullopt, {false, false, true},
         "自动落点（放好再拖）|趋势线|黄金分割|--|手画（自己点位置）|横线|趋势线|黄金分割|--|参考线(off)"},
        {"compact with lines", VtDrawTool::fib, {true, true, true},
         "自动落点（放好再拖）|趋势线|黄金分割|--|手画（自己点位置）|横线|趋势线|黄金分割*|--|撤|清|参考线"},
    };
    for (const Case& c : cases) {
        auto items = kRefMenuItems(c.tool, c.flags);
        // The hand-drawing labels are the tools' own.
        for (auto& i : items)
            if (i.action == RefToolAction::drawHLine) i.text = u("横线");
            else if (i.action == RefToolAction::drawTrend) i.text = u("趋势线");
            else if (i.action == RefToolAction::drawFib) i.text = u("黄金分割");
        EXPECT_EQ(menuTexts(items).join(QLatin1Char('|')), u(c.texts)) << c.name;
    }
    // Entry 5 follows a title, two automatic entries, a divider and a second title. It is checked
    // here with its real label, because the loop above overwrote the labels of the drawing tools.
    EXPECT_EQ(kRefMenuItems(std::nullopt)[5].text, vtLabel(VtDrawTool::hLine));
}

TEST(RefToolsPlacement, AwayFromTheReadout) {
    const QSizeF area(800, 500);
    const QRectF pane(0, 0, 730, 300);
    const double h = 200;
    struct Case {
        const char* name;
        std::optional<RefToolsPointer> pointer;
        double homeTop;
        // A null left means the full row at the given top; a left value means the small pill.
        RefToolsPlacement placed;
    };
    const Case cases[] = {
        {"no pointer over the price pane", std::nullopt, 24, {std::nullopt, 24}},
        // The box goes above the pointer low in the pane: its top at 280 - 8 - 200 = 72 >= 24 + 44.
        {"readout well below the tools", RefToolsPointer{{100, 280}, pane}, 24, {std::nullopt, 24}},
        // Pointer near the top: box at 20 + 12 = 32, below it 32 + 200 + 16 = 248 <= 500 - 48.
        {"room under the readout", RefToolsPointer{{100, 20}, pane}, 24, {std::nullopt, 248}},
    };
    for (const Case& c : cases) {
        // Starts empty for each case, so no remembered side influences the next placement.
        std::optional<bool> side;
        EXPECT_EQ(placeRefTools(c.pointer, area, c.homeTop, h, side), c.placed) << c.name;
    }
    // No room under it: the pill beside the box, on the pointer's side.
    std::optional<bool> side;
    // The box starts at 20 + 12 = 32, above 4 + 44 = 48, so it is in the way of the tools at home.
    // Below it they would start at 248, past the limit of 280 - 48 = 232, so only the pill is
    // left.
    const auto pill = placeRefTools(RefToolsPointer{{30, 20}, pane}, QSizeF(800, 280), 4, h, side);
    EXPECT_EQ(pill.top, 4);
    ASSERT_TRUE(pill.left);
    EXPECT_EQ(*pill.left, 800 - 138) << "the box starts at 42, no room for a 72 px pill left of it";
    EXPECT_EQ(side, false);
}

TEST(RefToolsPlacement, PillSideSticks) {
    const double w = 800;
    // The call reads and updates this value: null means no side chosen yet, true the left and
    // false the right.
    std::optional<bool> side;
    // Box from 300: room on both sides, the pointer left of the box's centre.
    EXPECT_EQ(refGrainLeft({310, 10}, 300, w, side), 4);
    EXPECT_EQ(side, true);
    // Pointer over the left slot while room stays: the side sticks, though the box moved.
    EXPECT_EQ(refGrainLeft({60, 10}, 80, w, side), 4);
    // The left slot loses its room: the other side.
    EXPECT_EQ(refGrainLeft({60, 10}, 40, w, side), w - 138);
    EXPECT_EQ(side, false);
    // Neither side has room: the larger room wins.
    std::optional<bool> none;
    EXPECT_EQ(refGrainLeft({300, 10}, 50, 300, none), 4);
}

TEST(RefToolsPlacement, ReadoutHeightEstimate) {
    EXPECT_EQ(refReadoutHeight({}), 18 * 4 + 14);
    // The empty readout takes four lines, 18 * 4 + 14 = 86. Three entries and five flags add one
    // line each, which gives twelve lines and 230.
    EXPECT_EQ(refReadoutHeight({3, true, true, true, true, true}), 18 * 12 + 14);
}

}  // namespace
}  // namespace vt
