/*
 * Turns a palette and a UI scale into paints, label styles and tick positions, and keeps the
 * crosshair label clear of neighbouring axes. The theme builders work from their arguments alone,
 * so a new palette or scale shows only after they are called again. The edge-aware tickers turn a
 * viewport and an axis length into ticks, and keep measured text sizes until the font size
 * changes. The two renderers share one VtLabelRects: the axis renderer adds the labels it drew and
 * the crosshair renderer reads them, so the axes have to be painted first.
 */
#include "kline/chart/chart_theme.h"

#include "kline/view/chart_text.h"
#include "kline/view/data_source.h"

#include <cmath>

namespace vt {
namespace {

// ChartPaint is filled by position: fill colour, line colour, line width, dash. stroke() passes an
// invalid QColor as the fill and fill() passes one as the line.
ChartPaint stroke(QColor c, double width = 1, std::vector<double> dash = {}) { return {QColor(), c, width, std::move(dash)}; }
ChartPaint fill(QColor c) { return {c, QColor(), 0, {}}; }
ChartPaint fillStroke(QColor f, QColor s, double width = 1) { return {f, s, width, {}}; }

ChartLabelStyle labelStyle(ChartTextStyle text, ChartPaint bg, QMarginsF padding, double radius) {
    return {text, std::move(bg), padding, radius, std::nullopt};
}

QMarginsF pad31() { return QMarginsF(3, 1, 3, 1); }

// A colour at `percent` opacity (replaced, not multiplied).
QColor vtAlpha(const QColor& c, double percent) { return vtWithAlpha(c, percent / 100.0); }

}  // namespace

ChartTextStyle vtCanvasText(double size, QColor color, int fontWeight, bool tabular) {
    return {size, color, fontWeight, tabular};
}

const VtChartColors& vtChartColors(const VtPalette&) {
    // Filled by position, so the entries must keep the declaration order of VtChartColors. The set
    // is built on the first call and the returned reference stays usable afterwards.
    static const VtChartColors colors{
        QColor::fromRgb(0x4A9EFF),  // line1
        QColor::fromRgb(0xE0A33D),  // line2
        QColor::fromRgb(0xB07AE8),  // line3
        QColor::fromRgb(0x58C9B9),  // ema5
        QColor::fromRgb(0xF2A65A),  // ema10
        QColor::fromRgb(0xD96BA0),  // ema20
        QColor::fromRgb(0x6FA8A0),  // boll
        QColor::fromRgb(0x5BB8D4),  // average
        QColor::fromRgb(0x8A93A6),  // benchmark
        QColor::fromRgb(0x7FB0E0),  // atr
        QColor::fromRgb(0xC9A227),  // cci
        QColor::fromRgb(0x56B7C4),  // extra
    };
    return colors;
}

QColor vtSeriesColor(const VtPalette& p, VtSeries series) {
    const VtChartColors& c = vtChartColors(p);
    switch (series) {
    case kSeriesMa5:
    case kSeriesMacdDif:
    case kSeriesK:
    case kSeriesRsi6:
    case kSeriesBias6: return c.line1;
    case kSeriesMa10:
    case kSeriesMacdDea:
    case kSeriesD:
    case kSeriesRsi12:
    case kSeriesBias12: return c.line2;
    case kSeriesMa20:
    case kSeriesJ:
    case kSeriesBias24:
    case kSeriesWr: return c.line3;
    case kSeriesEma5: return c.ema5;
    case kSeriesEma10: return c.ema10;
    case kSeriesEma20: return c.ema20;
    case kSeriesBollUpper:
    case kSeriesBollMiddle:
    case kSeriesBollLower: return c.boll;
    case kSeriesAverage: return c.average;
    case kSeriesBench: return c.benchmark;
    case kSeriesAtr: return c.atr;
    case kSeriesCci: return c.cci;
    case kSeriesExtra: return c.extra;
    case kSeriesClose: return p.text;
    case kSeriesSarUp: return p.up;
    case kSeriesSarDown: return p.down;
    default: return QColor();
    }
}

ChartHandles vtHandles(const VtPalette& p) { return ChartHandles::all({6, fillStroke(p.accent, p.bg, 1)}); }

// Text sizes and the value axis width grow with `s`; line widths, paddings, gaps and the point
// axis height do not.
ChartViewTheme buildChartTheme(const VtPalette& p, double s) {
    ChartViewTheme t;
    t.axis.line = stroke(p.border);
    t.axis.tickLength = 4;
    t.axis.tick = stroke(p.border);
    t.axis.rangeHighlight = fillStroke(vtAlpha(p.accent, 22), vtAlpha(p.accent, 65), 1);
    t.axis.label = labelStyle(vtCanvasText(10 * s, p.textMuted, 400, true), {}, QMarginsF(2, 2, 2, 2), 2);
    t.axis.labelGap = 5;
    t.crosshair.line = stroke(p.textMuted, 1, {4, 4});
    t.crosshair.label = labelStyle(vtCanvasText(10 * s, p.onAccent, 400, true),
                                   fill(p.accent), QMarginsF(4, 2, 4, 2), 2);
    t.crosshair.labelGap = 5;
    t.handles = ChartHandles::all({5, fillStroke(p.accent, p.bg, 1)});
    t.marker.shape = fillStroke(vtAlpha(p.accent, 35), p.accent, 1);
    t.marker.label = labelStyle(vtCanvasText(10 * s, p.text), fill(p.surface), QMarginsF(3, 3, 3, 3), p.radius);
    // The handles must be set before this copy, and the marker must be complete before t.graph and
    // t.area are taken from it below.
    t.marker.handles = t.handles;
    t.pane = fillStroke(p.surface, p.border, 1);
    t.splitter.line = stroke(p.border);
    t.splitter.handle = fillStroke(p.surfaceHigh, p.border, 1);
    t.splitter.handleLine = stroke(p.textMuted);
    t.splitter.handleWidth = 30;
    t.splitter.handleRadius = p.radius;
    t.graph = t.marker;
    t.grid.line = stroke(p.grid);
    t.grid.rangeFill = vtAlpha(p.accent, 14);
    t.candle = {fillStroke(p.up, p.up), fillStroke(p.down, p.down), 0.72};
    t.bar = {fill(vtAlpha(p.up, 55)), fill(vtAlpha(p.down, 55)), 0.8};
    t.line = {stroke(p.accent, 1.2), 0, fill(p.accent)};
    t.area = t.marker;
    t.placeholder = vtCanvasText(13 * s, p.textMuted);
    // Wide enough for a five-digit price or "-100.0%" at the largest UI scale.
    t.valueAxisWidth = std::round(58 * s);
    t.pointAxisHeight = 24;
    return t;
}

CandleTheme candleTheme(const VtPalette& p, bool hollow, VtBarTrend trend) {
    // Declaration order: up, down, flat.
    const int t = static_cast<int>(trend);
    // The trend picks one colour for both the rising and the falling paint. It relies on the
    // numeric order of VtBarTrend, so reordering that enum would change the colours.
    const QColor c = t == 0 ? p.up : t == 1 ? p.down : p.textMuted;
    CandleTheme out;
    // Hollow means a line without a fill, and applies to the rising paint; the falling one is
    // solid either way.
    out.rising = hollow ? stroke(c) : fillStroke(c, c);
    out.falling = fillStroke(c, c);
    out.barWidth = 0.72;
    return out;
}

MarkerTheme startLineTheme(const VtPalette& p) {
    return {stroke(vtAlpha(p.textSubtle, 50), 1, {2, 5}), std::nullopt, vtHandles(p)};
}

MarkerTheme waveLabelTheme(const VtPalette& p, QColor color, double s) {
    return {fillStroke(color, color),
            labelStyle(vtCanvasText(9 * s, p.onFill, 700, true), fill(vtAlpha(color, 85)), pad31(), 2), vtHandles(p)};
}

MarkerTheme extremeLabelTheme(const VtPalette& p, QColor color, double s, double dodgeX) {
    ChartLabelStyle l = labelStyle(vtCanvasText(10 * s, color, 700, true),
                                   fillStroke(vtAlpha(p.surface, 94), vtAlpha(color, 55), 1), pad31(), 3);
    if (dodgeX != 0) l.offset = QPointF(dodgeX, 0);
    return {fillStroke(color, color), l, vtHandles(p)};
}

MarkerTheme panelTitleTheme(const VtPalette& p, double s) {
    return {fillStroke(p.textSubtle, p.textSubtle),
            labelStyle(vtCanvasText(9 * s, p.textSubtle, 600), fill(vtAlpha(p.bg, 70)), pad31(), 2), vtHandles(p)};
}

MarkerTheme minuteDayDotTheme(const VtPalette& p) {
    return {fill(p.textMuted), labelStyle(vtCanvasText(8, vtAlpha(p.textMuted, 85), 700), {}, QMarginsF(), 0),
            vtHandles(p)};
}

MarkerTheme fillMarkTheme(const VtPalette& p, bool forced, bool isBuy, double s) {
    // Forced wins over the side: a forced sale gets the accent, not the down colour.
    const QColor c = forced ? p.accent : isBuy ? p.up : p.down;
    return {fillStroke(c, c, 1), labelStyle(vtCanvasText(9 * s, p.onFill, 700), fill(c), pad31(), 2), vtHandles(p)};
}

MarkerTheme strategyLevelLineTheme(const VtPalette& p, double s) {
    return {stroke(vtAlpha(p.text, 55), 1, {6, 3}),
            labelStyle(vtCanvasText(10 * s, p.textMuted), fill(vtAlpha(p.surface, 90)), pad31(), 2), vtHandles(p)};
}

MarkerTheme costLineTheme(const VtPalette& p) {
    return {stroke(vtAlpha(p.accent, 85), 1, {4, 4}), std::nullopt, vtHandles(p)};
}

// Both slots get the same paint, so the caller's colour holds whichever slot a bar is drawn with.
BarTheme volumeBarTheme(const VtPalette&, QColor color) {
    return {fill(vtAlpha(color, 55)), fill(vtAlpha(color, 55)), 0.8};
}

BarTheme macdBarTheme(const VtPalette& p, bool up) {
    const QColor c = vtAlpha(up ? p.up : p.down, 70);
    return {fill(c), fill(c), 0.8};
}

GridTheme referenceGridTheme(const VtPalette& p) { return {stroke(vtAlpha(p.textMuted, 32), 1, {3, 4}), QColor()}; }

LineTheme indicatorLineTheme(const VtPalette&, QColor color, double, bool dashed, double width) {
    return {stroke(color, width, dashed ? std::vector<double>{3, 3} : std::vector<double>{}), 0, {}};
}

MarkerTheme refLineTheme(const VtPalette& p) { return {stroke(vtAlpha(p.text, 75), 1), std::nullopt, vtHandles(p)}; }

MarkerTheme fibTheme(const VtPalette& p, double s) {
    return {stroke(vtAlpha(p.text, 45), 1, {3, 3}),
            labelStyle(vtCanvasText(10 * s, p.text, 400, true), fill(vtAlpha(p.surface, 90)), pad31(), 2), vtHandles(p)};
}

// ---- texts ----------------------------------------------------------------

int vtPriceDigits(double x) { return std::isnan(x) ? 3 : std::abs(x) >= 1 ? 2 : 3; }

// The digits are chosen from the unrounded value without its sign, so 0.9996 gives "1.000", 1
// gives "1.00" and -12.5 gives "-12.50".
QString vtPrice(double x) {
    if (std::isnan(x)) return QStringLiteral("—");
    return QString::number(x, 'f', vtPriceDigits(x));
}

QString vtFormatAxisLevel(double value, int precision) {
    if (!std::isfinite(value)) return QString::number(value);
    // std::round rounds halves away from zero.
    if (value == std::round(value)) return QString::number(value, 'f', 0);
    return QString::number(value, 'f', std::clamp(precision, 0, 12));
}

// ---- tickers ----------------------------------------------------------------

int VtLatestOrFit::spacingFor(int rows) {
    // One empty row per ten rows, held between 2 and 8: 20 rows give 2, 50 give 5, 200 give 8.
    return std::clamp(static_cast<int>(std::lround(rows * 0.1)), 2, 8);
}

// The range ends spacingFor() rows past the newest row. With W = 600, c is 60 rows. For 200 rows,
// E is 199 + 8 = 207 and rows 147 to 207 show. For 20 rows, E is 21 and D is 21.5, less than 60,
// so the view starts at -0.5 and the rows become wider than 10 px.
std::optional<ChartRange> VtLatestOrFit::getScale(const Chart& chart, const ChartPane& pane,
                                                  const PointViewport& viewport) const {
    const double W = pane.graphArea.width();
    if (W <= 0) return std::nullopt;
    const int n = chart.rowCount();
    double E = (n > 0 || !viewport.isValid()) ? n - 1.0 : viewport.range()->end;
    E += spacingFor(n);
    const double c = std::ceil(W / 10);
    if (n == 0) return ChartRange{E - c, E};
    const double B = -0.5;
    const double D = E - B;
    if (D >= c) return ChartRange{E - c, E};
    // Spanning at least W / 100 rows caps a row at 100 px. A single row at W = 600 has E = 2 and D
    // = 2.5, widened to 6, so the range is -0.5 to 5.5.
    return ChartRange{B, B + std::max(D, W / 100)};
}

// Both ends of the range count as inside. Levels come out in the order given, duplicates included.
std::vector<double> VtFixedTicker::valueTicks(const ValueViewport& viewport, double) const {
    std::vector<double> out;
    if (!viewport.isValid()) return out;
    for (double l : levels_)
        if (viewport.range()->start <= l && l <= viewport.range()->end) out.push_back(l);
    return out;
}

double VtEdgeSafeTicker::halfHeight() const {
    if (!halfHeight_) halfHeight_ = (charttext::measure(QStringLiteral("0"), vtCanvasText(fontSize_)).height() + 4) / 2;
    return *halfHeight_;
}

void VtEdgeSafeTicker::setFontSize(double size) {
    if (size == fontSize_) return;
    fontSize_ = size;
    halfHeight_.reset();
}

std::vector<double> VtEdgeSafeTicker::valueTicks(const ValueViewport& viewport, double size) const {
    if (size <= 0 || !viewport.range()) return {};
    const double a = viewport.range()->start, b = viewport.range()->end;
    if (!std::isfinite(a) || !std::isfinite(b) || b <= a) return roundTicks(a, b, size, spacing_);
    const double h = halfHeight();
    auto filtered = [&](double k) {
        std::vector<double> out;
        for (double t : roundTicks(a, b, size, k)) {
            // Both distances are in px. With a = 0, b = 100, size 200 and h = 9, a tick at 95 is
            // 10 px from the end and stays, while one at 96 is 8 px from it and goes.
            if ((t - a) / (b - a) * size >= h && (b - t) / (b - a) * size >= h) out.push_back(t);
        }
        return out;
    };
    auto out = filtered(spacing_);
    if (!out.empty()) return out;
    double k = spacing_;
    // If the edge test removed every tick, closer spacings are tried, as one of their ticks may
    // lie further inside. The limit is checked before halving: with h = 9, 26 becomes 13, and 13
    // is not above 18, so the search stops. An axis shorter than one label gets no ticks.
    while (size >= 2 * h && k > 2 * h) {
        k /= 2;
        out = filtered(k);
        if (!out.empty()) return out;
    }
    return {};
}

void VtEdgePointTicker::setFontSize(double size) {
    if (size == fontSize_) return;
    fontSize_ = size;
    widths_.clear();
}

std::vector<int> VtEdgePointTicker::pointTicks(const PointViewport& viewport, double size) const {
    std::vector<int> out;
    if (size <= 0 || !viewport.isValid()) return out;
    const double a = viewport.range()->start, b = viewport.range()->end;
    const double w = size / (b - a);
    // The number of rows that fills at least 100 px: 60 rows on 600 px are 10 px each, so step is
    // 10. Rows wider than 100 px give 1.
    const long step = std::max(static_cast<long>(std::ceil(100 / w)), 1L);
    const ChartTextStyle style = vtCanvasText(fontSize_);
    for (long i = static_cast<long>(std::trunc(a)); i < static_cast<long>(std::trunc(b)); ++i) {
        // Ticks sit on multiples of step rather than being counted from the left edge, so
        // scrolling does not move them to other rows. The second remainder makes a negative row's
        // result non-negative: -3 with step 10 gives 7.
        if (((i % step) + step) % step != 0) continue;
        const QString text = rowLabel_ ? rowLabel_(static_cast<int>(i)) : QString();
        if (!text.isEmpty()) {
            auto it = widths_.find(text);
            if (it == widths_.end()) it = widths_.insert(text, charttext::measure(text, style).width() + 4);
            const double x = (i - a) * w;
            // A label that would cross either end takes its tick with it. At x = 30 a width of 44
            // spans 8 to 52 and stays.
            if (x - *it / 2 < 0 || x + *it / 2 > size) continue;
        }
        out.push_back(static_cast<int>(i));
    }
    return out;
}

// ---- axis and crosshair renderers -------------------------------------------

void VtRecordingValueAxisRender::render(ValueAxisPaint& p) {
    std::vector<QRectF> drawn;
    // The base renderer reports its label rectangles through this pointer, which must be null
    // again before `drawn` goes out of scope. Records are appended; clear() empties the list, not
    // this method.
    p.drawnLabels = &drawn;
    ValueAxisRenderer::render(p);
    p.drawnLabels = nullptr;
    for (const QRectF& r : drawn) rects_.tickLabels.push_back({p.area, r});
}

VtPanelInsetCrosshairRender::Bounds VtPanelInsetCrosshairRender::boundsFor(const ChartPane& pane) const {
    Bounds b;
    if (rects_.tickLabels.empty()) return b;
    const QRectF& g = pane.graphArea;
    std::optional<double> belowTop, aboveBottom;
    for (const auto& r : rects_.tickLabels) {
        if (r.axisArea.top() >= g.bottom() - 0.5 && (!belowTop || r.axisArea.top() < *belowTop))
            belowTop = r.axisArea.top();
        if (r.axisArea.bottom() <= g.top() + 0.5 && (!aboveBottom || r.axisArea.bottom() > *aboveBottom))
            aboveBottom = r.axisArea.bottom();
    }
    // A second pass is needed because the nearest areas are known only after the first. Exact
    // equality works since the edges were copied from these same records. A label below with its
    // top at 198 gives lower = 195.
    for (const auto& r : rects_.tickLabels) {
        if (belowTop && r.axisArea.top() == *belowTop) b.lower = std::min(b.lower.value_or(INFINITY), r.label.top() - 3);
        if (aboveBottom && r.axisArea.bottom() == *aboveBottom)
            b.upper = std::max(b.upper.value_or(-INFINITY), r.label.bottom() + 3);
    }
    return b;
}

// Returns the label's centre. For an axis from 0 to 100 and a 16 px label, the limits 3 and 97
// keep it within 11 to 89; a `lower` of 90 reduces the 89 to 82.
double VtPanelInsetCrosshairRender::insetToPanel(const QRectF& axisArea, std::optional<double> lower,
                                                 const ChartLabelStyle& style, const QString& text,
                                                 std::optional<double> upper, double y) {
    const double h = Chart::labelSize(text, style).height();
    double top = axisArea.top() + 3;
    if (upper && *upper > top) top = *upper;
    double bottom = axisArea.bottom() - 3;
    if (lower && *lower < bottom) bottom = *lower;
    // Without enough room the label goes to the axis centre. The test also keeps the clamp below
    // valid, whose low limit must not exceed its high one.
    if (bottom - top < h) return axisArea.center().y();
    return std::clamp(y, top + h / 2, bottom - h / 2);
}

// bounds_ holds this pane's limits just for the base call, for valueLabelCenter() to read.
// Clearing it afterwards keeps them from being applied to another pane.
void VtPanelInsetCrosshairRender::drawValueLabels(CrosshairPaint& p) {
    bounds_ = boundsFor(p.pane);
    CrosshairRenderer::drawValueLabels(p);
    bounds_ = {};
}

double VtPanelInsetCrosshairRender::valueLabelCenter(const QRectF& axisArea, const ChartLabelStyle& style,
                                                     const QString& text, double y) const {
    return insetToPanel(axisArea, bounds_.lower, style, text, bounds_.upper, y);
}

}  // namespace vt
