/*
 * Puts the player's marks and the chart's chrome on the graphs as overlay markers, worked out anew
 * on each run from the controller's settings and data source. Both passes first remove the markers
 * whose ids they own and then add fresh ones, so repeated runs do not pile up duplicates. The
 * passes do not depend on each other's order: the high and low labels dodge wave labels whose
 * places are computed again from the settings, not read from the markers. Those labels also depend
 * on the visible rows and on the layout, so they hold only for the view they were built in.
 */
#include "kline/chart/marks.h"

#include "core/format/number_text.h"
#include "kline/chart/chart_controller.h"
#include "kline/chart/chart_ids.h"
#include "kline/chart/reveal_source.h"

#include <algorithm>

namespace vt {
namespace vtmarks {

bool isOurs(const QString& id) {
    if (id == vtid::kPositionCost || id == vtid::kTakeProfit || id == vtid::kStopLoss) return true;
    // Matching by prefix clears every numbered marker of a family, even when the last run made
    // more of them than the next one will.
    for (const QString* prefix :
         {&vtid::kFillPrefix, &vtid::kWavePrefix, &vtid::kStrategyPrefix, &vtid::kDrillPrefix, &vtid::kMinuteDayPrefix})
        if (id.startsWith(*prefix)) return true;
    return false;
}

bool isChrome(const QString& id) { return id.startsWith(vtid::kChromePrefix); }

QString waveText(double pct) {
    // Zero counts as a rise, so 0 gets a plus sign; `pct` is already a percentage, and 2.5 becomes
    // "+2.5%".
    return (pct >= 0 ? QStringLiteral("+") : QString()) + fmt::fixed(pct, 1) + QStringLiteral("%");
}

QString panelTitle(const QString& id, const VtIndicatorParams& p, const std::optional<VtExtraMetric>& metric) {
    auto n = [](int v) { return QString::number(v); };
    const auto pane = vtPaneOf(id);
    if (!pane) return QString();
    switch (*pane) {
    case VtPane::macd: return QStringLiteral("MACD(") + n(p.macd[0]) + "," + n(p.macd[1]) + "," + n(p.macd[2]) + ")";
    // Only the first number follows the parameters; the two threes are fixed text.
    case VtPane::kdj: return QStringLiteral("KDJ(") + n(p.kdj) + QStringLiteral(",3,3)");
    case VtPane::rsi: return QStringLiteral("RSI(") + n(p.rsi[0]) + "," + n(p.rsi[1]) + ")";
    case VtPane::atr: return QStringLiteral("ATR(") + n(p.atr) + ")";
    case VtPane::cci: return QStringLiteral("CCI(") + n(p.cci) + ")";
    case VtPane::bias: return QStringLiteral("BIAS(") + n(p.bias[0]) + "," + n(p.bias[1]) + "," + n(p.bias[2]) + ")";
    case VtPane::wr: return QStringLiteral("WR(") + n(p.wr) + ")";
    case VtPane::extra:
        if (!metric) return QString();
        return metric->unit.isEmpty() ? metric->label : metric->label + "(" + metric->unit + ")";
    case VtPane::price:
    case VtPane::volume: break;
    }
    return QString();
}

// With a 40 px block in a 300 px area, x = 10 would start at -10 and gives 1, x = 290 would end at
// 310 and gives -1, and x = 150 stays centred at 0. A block that just touches an edge stays
// centred, and the left edge is tested first.
QPointF extremeAlignment(double x, double w, double areaWidth, double v) {
    if (x - w / 2 < 0) return {1, v};
    if (x + w / 2 > areaWidth) return {-1, v};
    return {0, v};
}

double waveDodge(const QRectF& area, const QRectF& b, const std::vector<QRectF>& waves) {
    const QRectF* hit = nullptr;
    for (const QRectF& w : waves) {
        // The comparisons are strict, so blocks that merely touch do not count as overlapping.
        if (w.right() > b.left() && b.right() > w.left() && w.bottom() > b.top() && b.bottom() > w.top()) {
            hit = &w;
            break;
        }
    }
    if (!hit) return 0;
    // Both shifts include the 4 px gap. A block from 100 to 140 against a label from 120 to 160
    // gets right = 64 and left = -24; in an area from 0 to 300 both fit, so the shorter -24 wins
    // and the block ends at 116.
    const double right = hit->right() - b.left() + 4;
    const double left = hit->left() - b.right() - 4;
    const bool fitsRight = b.right() + right <= area.right();
    const bool fitsLeft = b.left() + left >= area.left();
    if (fitsLeft && (!fitsRight || -left <= right)) return left;
    if (fitsRight) return right;
    // Neither side has room, so the block goes to the edge opposite the half its centre is in.
    return b.center().x() > area.center().x() ? area.left() - b.left() : area.right() - b.right();
}

}  // namespace vtmarks

namespace {

using vtmarks::waveText;

// The few reads of the data source that marks and chrome make.
VtPeriod periodOf(const RevealDataSource& s) { return s.period(); }
const VtIndicatorParams& paramsOf(const RevealDataSource& s) { return s.params(); }
std::optional<double> lowAt(const RevealDataSource& s, int row) {
    const auto bar = s.barAtRow(row);
    return bar ? std::optional<double>(bar->low) : std::nullopt;
}

ChartPaint dashed(QColor c, double alpha, std::vector<double> dash) {
    return {QColor(), vtWithAlpha(c, alpha), 1, std::move(dash)};
}

// Changes the marker it is given and returns the same pointer, so a call can wrap the expression
// that creates the marker.
std::shared_ptr<OverlayMarker> ignoring(std::shared_ptr<OverlayMarker> m) {
    m->pointer = MarkerPointer::Ignore;
    return m;
}

// Where each wave label lands on screen, as the marks place them.
std::vector<QRectF> waveLabelBlocks(const VtChartController& c, const Chart& chart, const ChartPane& pane,
                                    const ValueViewport& vv, const VtPalette& t) {
    std::vector<QRectF> out;
    const RevealDataSource& s = c.source();
    const ChartLabelStyle style = *waveLabelTheme(t, t.up, c.uiScale()).label;
    for (const VtWaveMark& w : c.settings().positionMarks.waves) {
        const int row = s.viewRowOfBarIndex(w.fromBar);
        // A wave without a label price has no label to dodge.
        if (row < 0 || !(w.labelPrice > 0)) continue;
        const QPointF anchor = chart.screenPosition(pane, vv, ChartCoord::chart(row, w.labelPrice));
        // Text, coordinate and alignment must match those applyMarks gives the wave label; if they
        // drift apart, the high and low labels dodge a place where no label is drawn.
        out.push_back(Chart::blockAt(anchor, Chart::labelSize(waveText(w.pct), style), QPointF(0, w.pct >= 0 ? 1 : -1)));
    }
    return out;
}

void addPanelTitles(const VtChartController& c, Chart& chart, const VtPalette& t) {
    const MarkerTheme theme = panelTitleTheme(t, c.uiScale());
    for (const auto& pane : chart.panes()) {
        if (!pane->shown() || pane->graphs.empty()) continue;
        const QString title = vtmarks::panelTitle(pane->id, paramsOf(c.source()), c.settings().extraMetric);
        if (title.isEmpty()) continue;
        // The title goes on the pane's front graph because that is where applyChrome looks for
        // chrome to remove. Alignment (1, 1) puts the block to the right of and below its point.
        pane->graphs.front()->markers.push_back(ignoring(OverlayMarker::label(
            vtid::paneTitle(pane->id), title, ChartCoord::position(0, 0), QPointF(1, 1), theme)));
    }
}

void addExtremes(const VtChartController& c, Chart& chart, const VtPalette& t) {
    const RevealDataSource& s = c.source();
    const int R = c.revealedRows();
    const int W = s.warmupCount();
    // With fewer than two rows past the warm-up there is no range to label.
    if (R - W <= 1) return;
    const auto [first, last] = c.visibleRows(chart);
    // Restricts the search to visible, revealed rows outside the warm-up and before the tail. With
    // W = 20, R = 50, visible rows 0 to 60 and a tail from row 45, rows 20 to 44 remain.
    const int from = std::max(first, W);
    int to = std::min(last, R - 1);
    if (const int tail = c.tailStartRow(); to >= tail) to = tail - 1;
    if (from >= to) return;
    const auto e = s.extentOf(from, to);
    // A flat range would put both labels on one price; the negated test also rejects NaN.
    if (!e || !(e->hi > e->lo)) return;
    ChartGraph* candle = c.candleGraph();
    ChartPane* pane = chart.pane(vtPaneId(VtPane::price));
    ValueViewport* vv = pane ? pane->valueViewport(vtid::kPriceViewport) : nullptr;
    if (!candle || !vv || !chart.pointViewport().isValid() || !vv->isValid()) return;
    // The layout has to be brought up to date before graphArea is read, since the alignment and
    // the dodge are measured against it.
    chart.ensureLayout();
    const QRectF area = pane->graphArea;
    if (!pane->layoutReady || !(area.width() > 0)) return;
    const std::vector<QRectF> waves = waveLabelBlocks(c, chart, *pane, *vv, t);
    struct Extreme {
        const QString& id;
        int row;
        double value;
        QColor color;
        double v;
    };
    for (const Extreme& x :
         {Extreme{vtid::kHighLabel, e->hiRow, e->hi, t.up, -1}, Extreme{vtid::kLowLabel, e->loRow, e->lo, t.down, 1}}) {
        const QString text = vtPrice(x.value);
        // The size comes from a theme without a dodge, because the shift can be computed only once
        // the block's size is known; the final theme below carries it.
        const QSizeF size = Chart::labelSize(text, *extremeLabelTheme(t, x.color, c.uiScale()).label);
        const ChartCoord at = ChartCoord::chart(x.row, x.value);
        const QPointF anchor = chart.screenPosition(*pane, *vv, at);
        // extremeAlignment counts from the graph area's left edge, hence the subtraction.
        const QPointF align = vtmarks::extremeAlignment(anchor.x() - area.left(), size.width(), area.width(), x.v);
        const double dodge = vtmarks::waveDodge(area, Chart::blockAt(anchor, size, align), waves);
        candle->markers.push_back(
            ignoring(OverlayMarker::label(x.id, text, at, align, extremeLabelTheme(t, x.color, c.uiScale(), dodge))));
    }
}

void addStartLine(const VtChartController& c, const VtPalette& t) {
    const int W = c.source().warmupCount();
    ChartGraph* candle = c.candleGraph();
    if (W <= 0 || c.revealedRows() - W < 1 || !candle) return;
    // Half a row before W puts the line between the last warm-up row and the first revealed one:
    // 19.5 for W = 20.
    candle->markers.push_back(
        ignoring(OverlayMarker::verticalLine(vtid::kStartLine, ChartCoord::chart(W - 0.5, 0), startLineTheme(t))));
}

void addMinuteDayDots(const VtChartController& c, ChartGraph& graph, const VtPalette& t, int rows) {
    const MarkerTheme theme = minuteDayDotTheme(t);
    for (int row : c.source().minuteDayRows()) {
        // minuteDayRows returns ascending rows, so the first one beyond the revealed rows ends the
        // loop.
        if (row >= rows) break;
        const auto low = lowAt(c.source(), row);
        if (!low) continue;
        graph.markers.push_back(ignoring(OverlayMarker::label(vtid::minuteDay(row), QStringLiteral("·"),
                                                              ChartCoord::chart(row, *low), QPointF(0, 1), theme)));
    }
}

}  // namespace

void VtChartController::applyMarks() {
    if (!chart_ || !theme_) return;
    ChartGraph* g = candleGraph();
    if (!g) return;
    // Removal comes before any early skip below, so a mark whose setting was cleared disappears as
    // well.
    g->removeMarkersIf([](const OverlayMarker& m) { return vtmarks::isOurs(m.id); });
    const VtPalette& t = *theme_;
    const double s = uiScale_;
    const RevealDataSource& src = source();
    auto add = [g](std::shared_ptr<OverlayMarker> m) { g->markers.push_back(ignoring(std::move(m))); };
    const int R = revealedRows();
    // This is -1 when nothing is revealed, which is why the price lines below check R first.
    const int last = R - 1;
    const VtPositionMarks& pm = settings_.positionMarks;
    const std::vector<VtStrategyMark>& strategyMarks = settings_.strategyMarks;

    if (pm.cost && *pm.cost > 0 && R > 0)
        add(OverlayMarker::horizontalLine(vtid::kPositionCost, ChartCoord::chart(last, *pm.cost), costLineTheme(t)));
    const std::tuple<const QString&, std::optional<double>, QColor> brackets[] = {
        {vtid::kTakeProfit, pm.takeProfit, t.up}, {vtid::kStopLoss, pm.stopLoss, t.down}};
    for (const auto& [id, price, color] : brackets) {
        if (!price || !(*price > 0) || R == 0) continue;
        add(OverlayMarker::horizontalLine(id, ChartCoord::chart(last, *price),
                                          {dashed(color, 0.8, {2, 3}), std::nullopt, vtHandles(t)}));
    }

    // Ids use the position in the list, so a skipped level leaves a gap in the numbering rather
    // than renaming the later ones.
    for (size_t i = 0; i < strategyMarks.size(); ++i) {
        const VtStrategyMark& m = strategyMarks[i];
        if (!(m.price > 0) || R == 0) continue;
        const ChartCoord at = ChartCoord::chart(last, m.price);
        add(OverlayMarker::horizontalLine(vtid::strategyLevel(i), at, strategyLevelLineTheme(t, s)));
        // The level's label keeps the chart's own pointer handling.
        g->markers.push_back(OverlayMarker::label(vtid::strategyLabel(i), m.label, at, QPointF(0, 0),
                                                  strategyLevelLineTheme(t, s)));
    }

    for (size_t j = 0; j < pm.waves.size(); ++j) {
        const VtWaveMark& w = pm.waves[j];
        const QColor color = w.pct >= 0 ? t.up : t.down;
        const int bars[2] = {w.fromBar, w.toBar};
        for (int k = 0; k < 2; ++k) {
            const int row = src.viewRowOfBarIndex(bars[k]);
            // Each end is checked by itself, so a wave with one end outside the revealed rows
            // still shows the line of the other.
            if (row < 0 || row >= R) continue;
            add(OverlayMarker::verticalLine(vtid::waveLine(j, k), ChartCoord::chart(row, 0),
                                            {dashed(color, 0.45, {4, 4}), std::nullopt, vtHandles(t)}));
        }
        const int row = src.viewRowOfBarIndex(w.fromBar);
        // The label hangs on the starting bar alone; below the price for a rise, above it for a
        // fall.
        if (row < 0 || row >= R || !(w.labelPrice > 0)) continue;
        add(OverlayMarker::label(vtid::waveLabel(j), waveText(w.pct),
                                 ChartCoord::chart(row, w.labelPrice), QPointF(0, w.pct >= 0 ? 1 : -1),
                                 waveLabelTheme(t, color, s)));
    }

    for (size_t j = 0; j < pm.fills.size(); ++j) {
        const VtFillMark& f = pm.fills[j];
        // viewRowOfBarIndex clamps, so a fill outside the held bars lands on the first or last
        // row. Buys sit below their price and sells above it.
        add(OverlayMarker::label(vtid::fillMark(j), f.label,
                                 ChartCoord::chart(src.viewRowOfBarIndex(f.barIndex), f.price),
                                 QPointF(0, f.isBuy ? 1 : -1), fillMarkTheme(t, f.forced, f.isBuy, s)));
    }

    // The span holds row numbers of the day view, which would point at other bars in another
    // period.
    if (drillSpan_ && periodOf(src) == VtPeriod::day) {
        const int ends[2] = {drillSpan_->first, drillSpan_->second};
        for (int k = 0; k < 2; ++k) {
            if (ends[k] < 0 || ends[k] >= R) continue;
            add(OverlayMarker::verticalLine(vtid::drillLine(k), ChartCoord::chart(ends[k], 0),
                                            {dashed(t.textMuted, 0.85, {1, 3}), std::nullopt, vtHandles(t)}));
        }
    }

    if (src.minuteDotsVisible()) addMinuteDayDots(*this, *g, t, R);
    chart_->repaint(true);
}

void VtChartController::applyChrome() {
    if (!chart_ || !theme_) return;
    // Hidden panes are cleared too, although addPanelTitles skips them, so a pane that was hidden
    // keeps no old title.
    for (const auto& pane : chart_->panes()) {
        if (pane->graphs.empty()) continue;
        pane->graphs.front()->removeMarkersIf([](const OverlayMarker& m) { return vtmarks::isChrome(m.id); });
    }
    addPanelTitles(*this, *chart_, *theme_);
    addExtremes(*this, *chart_, *theme_);
    addStartLine(*this, *theme_);
    chart_->repaint(false);
}

}  // namespace vt
