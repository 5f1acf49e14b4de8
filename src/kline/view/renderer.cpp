/*
 * Paints a chart in two layers: paintBody draws panes, graphs, markers and axes, and
 * paintPointerLayer draws marker handles and the crosshair over them. paintBody runs the pre-paint
 * step and the layout first, then works pane by pane from the background up. The graph painters
 * gather shapes for the rows in view into shared static buffers and hand them to QPainter in
 * batches, so painting must stay on one thread. The body records the rectangles of its point
 * labels in the chart, and the crosshair reads them to blank the labels its own would cover.
 * pointerLayerBounds tells which region the pointer layer takes up.
 */
#include "kline/view/renderer.h"

#include "kline/view/chart_text.h"
#include "kline/view/data_source.h"
#include "kline/view/ticker.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <limits>

namespace vt {
namespace {

// Buffers reused frame after frame, so painting allocates nothing per bar.
struct Scratch {
    // In these pairs index 0 holds rising candles or bars above the base, index 1 falling candles
    // or bars below it. Each painter clears the lists it uses before filling them, as they still
    // hold the last graph's shapes.
    std::vector<QRectF> bodies[2];
    std::vector<QRectF> wicks[2];
    std::vector<QRectF> outlines[2];
    // Belongs to fillWholeRects alone, so its callers can pass in the other lists while it is
    // being filled.
    std::vector<QRect> whole;
    QPolygonF line;
    std::vector<double> ticks;
    std::vector<QLineF> lines;
};

// One instance serves all charts. A painter must be done with a buffer before it calls another
// that uses the same one: `line` serves both line graphs and polyline markers, `ticks` both
// reference grids and value axes.
Scratch& scratch() {
    static Scratch s;
    return s;
}

// Fills rectangles on whole pixels (no pen, no antialiasing). The raster engine fills
// integer rectangles straight as spans; the floating-point ones go the long way round,
// which shows once thousands of bars are in view.
// With an opaque brush only the union of the rectangles shows, so neighbours in the list
// that share their columns (a zoomed-out chart puts several bars into each pixel column)
// are joined where they overlap or touch: fewer, taller fills of the same pixels.
void fillWholeRects(QPainter& p, const std::vector<QRectF>& rects) {
    std::vector<QRect>& whole = scratch().whole;
    whole.clear();
    // Joining is exact only under these conditions. A translucent brush blends twice where
    // rectangles overlap, and a pen outlines each one, so there the list is drawn as it came.
    const bool join = p.pen().style() == Qt::NoPen && p.brush().style() == Qt::SolidPattern && p.brush().isOpaque() &&
                      p.compositionMode() == QPainter::CompositionMode_SourceOver && !p.testRenderHint(QPainter::Antialiasing);
    // Where the run of rectangles in the current columns starts (none: npos).
    constexpr std::size_t npos = std::numeric_limits<std::size_t>::max();
    // Index into `whole` of the first rectangle of the current run, with npos when no run is open.
    // An index stays good when push_back moves the storage, which an iterator would not.
    std::size_t column = npos;
    auto joinColumn = [&] {
        if (column >= whole.size() || whole.size() - column < 2) return;
        const auto first = whole.begin() + static_cast<std::ptrdiff_t>(column);
        // Sorted by top edge, each rectangle need only be compared with the last one kept.
        // QRect::bottom() is the last row inside, so rows 10..19 and 20..24 touch (20 <= 19 + 1)
        // and become 10..24, while 30..35 stays apart.
        std::sort(first, whole.end(), [](const QRect& a, const QRect& b) { return a.top() < b.top(); });
        auto out = first;
        for (auto it = first + 1; it != whole.end(); ++it) {
            if (it->top() <= out->bottom() + 1) out->setBottom(std::max(out->bottom(), it->bottom()));
            else *++out = *it;
        }
        whole.erase(out + 1, whole.end());
    };
    for (const QRectF& r : rects) {
        // The casts cut off fractions. The callers in this namespace round positions and use whole
        // widths beforehand, so nothing shifts here.
        const QRect q(static_cast<int>(r.x()), static_cast<int>(r.y()), static_cast<int>(r.width()), static_cast<int>(r.height()));
        const bool joins = join && !q.isEmpty();
        // A change of left edge or width ends the run. Only list neighbours are joined, so a wick
        // one pixel wide and a body five wide break the run each time, while one-pixel bodies
        // share their wick's column and the whole candle becomes one fill.
        if (!joins || column >= whole.size() || whole[column].left() != q.left() || whole[column].width() != q.width()) {
            joinColumn();
            column = joins ? whole.size() : npos;
        }
        whole.push_back(q);
    }
    // The last run has no successor to close it.
    joinColumn();
    p.drawRects(whole.data(), static_cast<int>(whole.size()));
}

const StandardValueTicker& standardValueTicker() {
    static const StandardValueTicker t(60);
    return t;
}

const StandardPointTicker& standardPointTicker() {
    static const StandardPointTicker t(80);
    return t;
}

const ValueAxisRenderer& standardAxisRenderer() {
    // Declared without const because render() is not a const method: paintBody casts the const
    // reference back, which the language allows only when the object itself is not const.
    static ValueAxisRenderer r;
    return r;
}

bool isNum(double v) { return std::isfinite(v); }

// Pixel grid: a 1-px line looks sharp on a half coordinate.
double crisp(double v) { return std::floor(v) + 0.5; }

QPen strokePen(const ChartPaint& paint) {
    QPen pen(paint.stroke);
    // Hairlines up to 1.5 px go through the raster engine's fast one-pixel stroker;
    // wider pens are stroked as outlines, several times slower.
    pen.setWidthF(paint.strokeWidth <= 1.5 ? 1.0 : paint.strokeWidth);
    // With a flat cap a line ends at its end point instead of half a pen width past it.
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::BevelJoin);  // round joins cost an arc per vertex
    if (!paint.dash.empty() && paint.strokeWidth > 0) {
        QList<qreal> pattern;
        // Qt measures dashes in pen widths, so lengths are divided by the stroke width: 6 at width
        // 2 gives 3. The lower bound keeps a zero entry positive, and the width test above keeps
        // the division from running on zero.
        for (double d : paint.dash) pattern << std::max(0.01, d / paint.strokeWidth);
        pen.setDashPattern(pattern);
    }
    return pen;
}

// Both ends are included. The default, 0 to -1, is the empty span, over which the painters' loops
// do not run at all.
struct RowSpan {
    int first = 0;
    int last = -1;
};

// Where rows and values land in a pane's graph area.
struct GraphMap {
    // Both viewports must have a range, since it is read here without a test. paintBody sees to
    // that: it calls the graph painters only after checking isValid() on both.
    GraphMap(const Chart& chart, const ChartPane& pane, const ValueViewport& vv)
        : area(pane.graphArea),
          pointWidth(chart.pointViewport().pointWidth(area.width())),
          start(chart.pointViewport().range()->start),
          top(vv.range()->end),
          perValue(area.height() / vv.range()->length()) {}

    // A whole row number gives the centre of that row's slot. With 8 px per row and a range
    // starting at 100, row 102 lands 16 px right of the area's left edge.
    double x(double row) const { return area.left() + (row - start) * pointWidth; }
    // Larger values lie higher, hence top minus value. For values up to 110 at 20 px per unit, 107
    // lands 60 px below the top edge.
    double y(double value) const { return area.top() + (top - value) * perValue; }
    // A bar body's share of the point width in whole pixels; odd from 3 up, so a wick sits in
    // the middle.
    double bodyWidth(double share) const {
        // With 8 px per row and a share of 0.8, 6.4 rounds to 6 and drops to 5, leaving two
        // columns on each side of the wick. A width of 2 stays 2, and however far the chart is
        // zoomed out a bar keeps one pixel.
        double w = std::max(1.0, std::round(pointWidth * share));
        if (w >= 3 && static_cast<int>(w) % 2 == 0) w -= 1;
        return w;
    }

    QRectF area;
    double pointWidth, start, top, perValue;
};

// Rows to draw: the visible ones plus one beyond each edge so lines run off the area.
RowSpan drawRows(const Chart& chart) {
    const PointViewport& pv = chart.pointViewport();
    const int n = chart.rowCount();
    if (!pv.isValid() || n == 0) return {};
    const auto& r = *pv.range();
    // A range of 10.4 to 20.2 gives rows 9 to 22 when that many exist. If the range lies wholly
    // before or well past the data, the clamps leave first above last, which draws nothing.
    return {std::max(0, static_cast<int>(std::floor(r.start)) - 1),
            std::min(n - 1, static_cast<int>(std::ceil(r.end)) + 1)};
}

// Works in two steps: the row loop sorts wicks, bodies and hollow frames into lists by direction,
// then each list is painted with one brush. This keeps pen and brush changes to a few per graph
// instead of several per candle.
void paintCandles(QPainter& p, const Chart& chart, const ChartPane& pane, const ChartGraph& g,
                  const ValueViewport& vv) {
    const ChartDataSource& src = *chart.dataSource();
    const auto& cols = g.columns(src);
    // The columns are read as open, high, low and close, in that order, so a graph that has fewer
    // than four draws nothing.
    if (cols.size() < 4) return;
    const CandleTheme& t = g.candleTheme ? *g.candleTheme : chart.theme().candle;
    const GraphMap m(chart, pane, vv);
    const double bw = m.bodyWidth(t.barWidth);
    Scratch& s = scratch();
    for (int k = 0; k < 2; ++k) {
        s.bodies[k].clear();
        s.wicks[k].clear();
        s.outlines[k].clear();
    }
    const ChartPaint* styles[2] = {&t.rising, &t.falling};
    // A theme may set just one of stroke and fill. The wick prefers the stroke and the body the
    // fill, and each falls back on the other colour.
    auto wickColor = [](const ChartPaint& st) { return st.hasStroke() ? st.stroke : st.fill; };
    auto bodyColor = [&](const ChartPaint& st) { return st.hasFill() ? st.fill : wickColor(st); };
    // Wicks and bodies of one colour go into one list, so a bar's two fills can join.
    std::vector<QRectF>* bodies[2];
    for (int k = 0; k < 2; ++k)
        bodies[k] = bodyColor(*styles[k]) == wickColor(*styles[k]) ? &s.wicks[k] : &s.bodies[k];
    const RowSpan rows = drawRows(chart);
    for (int row = rows.first; row <= rows.last; ++row) {
        // Each row belongs to one of the candle graphs: the others stop at its open.
        const double o = src.seriesValue(cols[0], row);
        if (!isNum(o)) continue;
        const double h = src.seriesValue(cols[1], row), l = src.seriesValue(cols[2], row), c = src.seriesValue(cols[3], row);
        if (!isNum(h) || !isNum(l) || !isNum(c)) continue;
        // A candle that closes where it opened counts as rising.
        const int k = c >= o ? 0 : 1;
        const double cx = m.x(row);
        // The left edge is rounded once and the wick placed from it in whole pixels, so the two
        // cannot drift apart through separate rounding. With a left edge of 100 and a width of 5
        // the wick takes column 102.
        const double left = std::round(cx - bw / 2);
        const double wickX = left + std::floor(bw / 2);
        double top = std::round(m.y(std::max(o, c))), bottom = std::round(m.y(std::min(o, c)));
        // An open and close on the same pixel row would leave no body; one pixel keeps the candle
        // visible as a dash.
        if (bottom - top < 1) bottom = top + 1;
        const double hy = std::round(m.y(h)), ly = std::round(m.y(l));
        // A wick without height is left out, so no empty rectangle reaches the fill.
        if (ly > hy) s.wicks[k].emplace_back(wickX, hy, 1, ly - hy);
        const ChartPaint& st = *styles[k];
        // Below three pixels a frame has no room for an inside, so such narrow candles are filled
        // even when the theme makes them hollow. A wider hollow one is inset by half a pixel and
        // made one smaller: a body at 100 that is 5 wide gives a frame from 100.5 to 104.5, which
        // a one-pixel pen puts on columns 100 to 104.
        if (st.hasFill() || bw < 3) {
            bodies[k]->emplace_back(left, top, bw, bottom - top);
        } else {
            // Hollow: the frame only, and the wick stops at the body.
            s.outlines[k].emplace_back(left + 0.5, top + 0.5, bw - 1, std::max(0.0, bottom - top - 1));
        }
    }
    p.setRenderHint(QPainter::Antialiasing, false);
    for (int k = 0; k < 2; ++k) {
        const ChartPaint& st = *styles[k];
        const QColor wick = wickColor(st);
        // Wicks come before bodies and frames, because a wick runs the full height from high to
        // low and the body has to cover its middle part.
        p.setPen(Qt::NoPen);
        if (!s.wicks[k].empty()) {
            p.setBrush(wick);
            fillWholeRects(p, s.wicks[k]);
        }
        // This list stays empty when wick and body share a colour, as the bodies then went into
        // the wick list and are already painted.
        if (!s.bodies[k].empty()) {
            p.setBrush(bodyColor(st));
            fillWholeRects(p, s.bodies[k]);
        }
        if (!s.outlines[k].empty()) {
            // Clear the wick behind the hollow body, then frame it.
            const QColor bg = chart.theme().pane.fill;
            p.setBrush(bg.isValid() ? bg : QColor(Qt::transparent));
            p.drawRects(s.outlines[k].data(), static_cast<int>(s.outlines[k].size()));
            QPen pen(wick);
            pen.setWidthF(1);
            p.setPen(pen);
            p.setBrush(Qt::NoBrush);
            p.drawRects(s.outlines[k].data(), static_cast<int>(s.outlines[k].size()));
        }
    }
}

// Bars grow from the graph's base value, up with the `above` style and down with the `below`
// style. As with candles, rectangles are gathered by style first and painted in batches
// afterwards.
void paintBars(QPainter& p, const Chart& chart, const ChartPane& pane, const ChartGraph& g, const ValueViewport& vv) {
    const ChartDataSource& src = *chart.dataSource();
    const auto& cols = g.columns(src);
    if (cols.empty()) return;
    const BarTheme& t = g.barTheme ? *g.barTheme : chart.theme().bar;
    const GraphMap m(chart, pane, vv);
    const double bw = m.bodyWidth(t.barWidth);
    Scratch& s = scratch();
    s.bodies[0].clear();
    s.bodies[1].clear();
    // The base is rounded once for all bars, so they stand on one common pixel row.
    const double baseY = std::round(m.y(g.base));
    const RowSpan rows = drawRows(chart);
    for (int row = rows.first; row <= rows.last; ++row) {
        const double v = src.seriesValue(cols[0], row);
        // A value equal to the base has no height and no side, so it leaves no mark; one that
        // differs slightly still gets the one-pixel minimum below.
        if (!isNum(v) || v == g.base) continue;
        const double cx = m.x(row);
        const double left = std::round(cx - bw / 2);
        const double vy = std::round(m.y(v));
        // With the base at y 100 and the value at y 70, the bar starts at 70 and is 30 high. Below
        // the base the rectangle starts at the base itself, since QRectF grows downwards.
        if (v > g.base) s.bodies[0].emplace_back(left, vy, bw, std::max(1.0, baseY - vy));
        else s.bodies[1].emplace_back(left, baseY, bw, std::max(1.0, vy - baseY));
    }
    p.setRenderHint(QPainter::Antialiasing, false);
    const ChartPaint* styles[2] = {&t.above, &t.below};
    for (int k = 0; k < 2; ++k) {
        if (s.bodies[k].empty()) continue;
        const ChartPaint& st = *styles[k];
        p.setPen(st.hasStroke() ? strokePen(st) : QPen(Qt::NoPen));
        p.setBrush(st.hasFill() ? QBrush(st.fill) : QBrush(Qt::NoBrush));
        // The whole-pixel fill suits bars without an outline. With a stroke each bar needs its own
        // border, so the rectangles go to QPainter unjoined.
        if (!st.hasStroke() && st.hasFill())
            fillWholeRects(p, s.bodies[k]);
        else
            p.drawRects(s.bodies[k].data(), static_cast<int>(s.bodies[k].size()));
    }
}

// Draws the line first and the point marks in a second pass, so the marks lie over the line.
// Either part may be missing from the theme.
void paintLine(QPainter& p, const Chart& chart, const ChartPane& pane, const ChartGraph& g, const ValueViewport& vv) {
    const ChartDataSource& src = *chart.dataSource();
    const auto& cols = g.columns(src);
    if (cols.empty()) return;
    const LineTheme& t = g.lineTheme ? *g.lineTheme : chart.theme().line;
    const GraphMap m(chart, pane, vv);
    const RowSpan rows = drawRows(chart);
    QPolygonF& poly = scratch().line;
    p.setRenderHint(QPainter::Antialiasing, true);
    if (t.line.hasStroke()) {
        p.setPen(strokePen(t.line));
        p.setBrush(Qt::NoBrush);
        poly.resize(0);
        // Ends the current stretch at a gap. The values 1, 2, NaN, 5, NaN give one segment from 1
        // to 2; the lone 5 has nothing to connect to and shows only if points are drawn.
        auto flush = [&] {
            if (poly.size() >= 2) p.drawPolyline(poly);
            poly.resize(0);
        };
        for (int row = rows.first; row <= rows.last; ++row) {
            const double v = src.seriesValue(cols[0], row);
            if (!isNum(v)) {
                flush();
                continue;
            }
            poly.append(QPointF(m.x(row), m.y(v)));
        }
        // The last stretch usually ends with the rows rather than with a gap, so it still has to
        // be drawn.
        flush();
    }
    if (t.pointRadius > 0 && (t.point.hasFill() || t.point.hasStroke())) {
        p.setPen(t.point.hasStroke() ? strokePen(t.point) : QPen(Qt::NoPen));
        p.setBrush(t.point.hasFill() ? QBrush(t.point.fill) : QBrush(Qt::NoBrush));
        const double r = t.pointRadius;
        for (int row = rows.first; row <= rows.last; ++row) {
            const double v = src.seriesValue(cols[0], row);
            if (!isNum(v)) continue;
            p.drawEllipse(QPointF(m.x(row), m.y(v)), r, r);
        }
    }
}

// Draws horizontal lines at the levels of this graph's own ticker, apart from the pane's guides in
// paintPaneGrid. They belong to the graph's viewport, so they move with its scale.
void paintGrid(QPainter& p, const Chart& chart, const ChartPane& pane, const ChartGraph& g, const ValueViewport& vv) {
    if (!g.levels) return;
    const GridTheme& t = g.gridTheme ? *g.gridTheme : chart.theme().grid;
    const QRectF a = pane.graphArea;
    std::vector<double>& ticks = scratch().ticks;
    ticks = g.levels->valueTicks(vv, a.height());
    if (ticks.empty() || !t.line.hasStroke()) return;
    // Shades the band from the first level to the last, before the lines so that they stay on top.
    // Taking the smaller y and the absolute difference makes it work whether the ticker lists
    // levels upwards or downwards.
    if (t.rangeFill.isValid() && t.rangeFill.alpha() > 0 && ticks.size() >= 2) {
        const double y0 = a.top() + vv.positionOf(ticks.front(), a.height());
        const double y1 = a.top() + vv.positionOf(ticks.back(), a.height());
        p.fillRect(QRectF(a.left(), std::min(y0, y1), a.width(), std::abs(y1 - y0)), t.rangeFill);
    }
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(strokePen(t.line));
    for (double v : ticks) {
        // positionOf gives an offset from the top of the area, so the area's top is added before
        // snapping.
        const double y = crisp(a.top() + vv.positionOf(v, a.height()));
        p.drawLine(QPointF(a.left(), y), QPointF(a.right(), y));
    }
}

// Draws one marker inside the clip that paintBody sets to the graph area. Coordinates go through
// screenPosition, which turns them into pixels; isChart() tells whether a coordinate's y can be
// read as a value on the scale.
void paintMarker(QPainter& p, const Chart& chart, const ChartPane& pane, const ChartGraph& g, const ValueViewport& vv,
                 const OverlayMarker& m) {
    // Several kinds below read coords[0] without a further test.
    if (m.coords.empty()) return;
    const QRectF a = pane.graphArea;
    const ChartPaint& shape = m.theme.shape;
    switch (m.kind) {
    case MarkerKind::Line: {
        if (!shape.hasStroke()) return;
        const QPointF c = chart.screenPosition(pane, vv, m.coords[0]);
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(strokePen(shape));
        // Each ray runs from the anchor to that edge of the graph area. With left and right both
        // set the line spans the whole width; with left alone it stops at the anchor.
        if (m.rays.left || m.rays.right) {
            const double y = crisp(c.y());
            p.drawLine(QPointF(m.rays.left ? a.left() : c.x(), y), QPointF(m.rays.right ? a.right() : c.x(), y));
        }
        if (m.rays.top || m.rays.bottom) {
            const double x = crisp(c.x());
            p.drawLine(QPointF(x, m.rays.top ? a.top() : c.y()), QPointF(x, m.rays.bottom ? a.bottom() : c.y()));
        }
        break;
    }
    case MarkerKind::Label: {
        const ChartLabelStyle& style = chart.labelStyleOf(m);
        chartpaint::drawLabel(p, chart.labelRect(pane, g, m), m.text, style);
        break;
    }
    case MarkerKind::Polyline: {
        // A polyline needs two points, and one still being drawn may have fewer.
        if (!shape.hasStroke() || m.coords.size() < 2) return;
        QPolygonF& poly = scratch().line;
        poly.resize(0);
        for (const auto& c : m.coords) poly.append(chart.screenPosition(pane, vv, c));
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(strokePen(shape));
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(poly);
        break;
    }
    case MarkerKind::Retracement: {
        if (m.coords.size() < 2) return;
        const QPointF s = chart.screenPosition(pane, vv, m.coords[0]);
        const QPointF e = chart.screenPosition(pane, vv, m.coords[1]);
        // The level lines start at whichever anchor is further left, so the direction in which the
        // marker was drawn does not matter.
        const double x0 = std::min(s.x(), e.x());
        p.setRenderHint(QPainter::Antialiasing, false);
        if (shape.hasStroke()) p.setPen(strokePen(shape));
        const double v0 = m.coords[0].y, v1 = m.coords[1].y;
        for (double lv : m.levels) {
            // Level 0 sits at the second anchor and level 1 at the first, and other levels are
            // spaced between or beyond them in proportion.
            const double y = crisp(e.y() + (s.y() - e.y()) * lv);
            if (shape.hasStroke()) p.drawLine(QPointF(x0, y), QPointF(a.right(), y));
            // A price can be worked out only if both anchors hold chart values. From 100 to 120,
            // level 0.382 gives 120 + (100 - 120) * 0.382 = 112.36, labelled 0.382 and 112.36.
            // Levels 0 and 1 are written without decimals, and prices below 1 get three instead of
            // two.
            if (m.theme.label && m.coords[0].isChart() && m.coords[1].isChart()) {
                const double price = v1 + (v0 - v1) * lv;
                const QString text = QString::number(lv, 'f', lv == 0 || lv == 1 ? 0 : 3) + QStringLiteral("  ") +
                                     QString::number(price, 'f', std::abs(price) >= 1 ? 2 : 3);
                const QSizeF size = Chart::labelSize(text, *m.theme.label);
                chartpaint::drawLabel(p, Chart::blockAt(QPointF(x0 + 2, y - 1), size, QPointF(1, -1)), text,
                                      *m.theme.label);
                // drawLabel leaves its own pen in the painter, so the next level's line needs this
                // one again.
                if (shape.hasStroke()) p.setPen(strokePen(shape));
            }
        }
        if (shape.hasStroke()) {
            // The slanted line between the anchors needs smoothing, unlike the level lines. Its
            // dashes are set on a copy, which leaves the marker's theme alone.
            p.setRenderHint(QPainter::Antialiasing, true);
            ChartPaint diag = shape;
            diag.dash = {3, 3};
            p.setPen(strokePen(diag));
            p.drawLine(s, e);
        }
        break;
    }
    case MarkerKind::Dot: {
        const QPointF c = chart.screenPosition(pane, vv, m.coords[0]);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(shape.hasStroke() ? strokePen(shape) : QPen(Qt::NoPen));
        // Without a fill the dot takes the stroke colour, so it is solid either way.
        p.setBrush(shape.hasFill() ? QBrush(shape.fill) : QBrush(shape.stroke));
        p.drawEllipse(c, 3.5, 3.5);
        break;
    }
    }
}

// Draws a round grip on each chart coordinate of the focused marker. pointerLayerBounds derives
// its region from the same handle size, so a change to how large grips are drawn belongs in both.
void paintHandles(QPainter& p, const Chart& chart, const MarkerFocus& f) {
    if (!f || !f.pane || !f.graph) return;
    // The marker's graph decides the scale; without a valid one its values have no place on
    // screen.
    const ValueViewport* vv = f.pane->valueViewport(f.graph->viewportId);
    if (!vv || !vv->isValid()) return;
    const ChartHandleStyle& h = f.marker->theme.handles.move;
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(h.paint.hasStroke() ? strokePen(h.paint) : QPen(Qt::NoPen));
    p.setBrush(h.paint.hasFill() ? QBrush(h.paint.fill) : QBrush(Qt::NoBrush));
    for (const auto& c : f.marker->coords) {
        if (!c.isChart()) continue;
        p.drawEllipse(chart.screenPosition(*f.pane, *vv, c), h.size / 2, h.size / 2);
    }
}

// Expects the pane to have a point axis and the chart a data source, both of which paintBody
// checks. The axis line is drawn even when no range is known yet; ticks and labels need one.
void paintPointAxis(QPainter& p, const Chart& chart, const ChartPane& pane) {
    const PointAxis& axis = *pane.pointAxis;
    const QRectF a = pane.pointAxisArea;
    const AxisTheme& t = chart.theme().axis;
    p.setRenderHint(QPainter::Antialiasing, false);
    if (t.line.hasStroke()) {
        p.setPen(strokePen(t.line));
        const double y = crisp(a.top());
        p.drawLine(QPointF(a.left(), y), QPointF(a.right(), y));
    }
    const PointViewport& pv = chart.pointViewport();
    if (!pv.isValid()) return;
    const PointTicker& ticker = axis.ticker ? *axis.ticker : standardPointTicker();
    const std::vector<int> rows = ticker.pointTicks(pv, a.width());
    const ChartLabelStyle& ls = t.label;
    for (int row : rows) {
        const double x = a.left() + pv.positionOf(row, a.width());
        // A ticker may return rows outside the visible range, and their labels would spill over
        // the neighbouring areas.
        if (x < a.left() || x > a.right()) continue;
        if (t.tick.hasStroke()) {
            p.setPen(strokePen(t.tick));
            p.drawLine(QPointF(crisp(x), a.top()), QPointF(crisp(x), a.top() + t.tickLength));
        }
        // The axis's own label function goes before the source's labels. drawPointLabel makes the
        // same choice, so the crosshair names a row just as the axis does.
        const QString text = axis.label ? axis.label(row) : chart.dataSource()->pointLabelAt(row);
        if (text.isEmpty()) continue;
        const QSizeF size = Chart::labelSize(text, ls);
        const QRectF block = Chart::blockAt(QPointF(x, a.top() + t.tickLength), size, QPointF(0, 1));
        chartpaint::drawLabel(p, block, text, ls);
        // Kept for drawPointLabel, which blanks the labels its own would overlap. paintBody
        // empties the list at the start of each pass.
        chart.pointLabelRects().push_back(block);
    }
}

// Faint guide lines at the first axis's ticks and the point axis's rows.
void paintPaneGrid(QPainter& p, const Chart& chart, const ChartPane& pane, const std::vector<int>& pointRows) {
    const GridTheme& g = chart.theme().grid;
    if (!g.line.hasStroke()) return;
    const QRectF a = pane.graphArea;
    p.setRenderHint(QPainter::Antialiasing, false);
    ChartPaint solid = g.line;
    // Guides are drawn solid even if the theme's grid line is dashed. The change is made on a
    // copy, as the theme also serves paintGrid.
    solid.dash.clear();
    p.setPen(strokePen(solid));
    std::vector<QLineF>& lines = scratch().lines;
    lines.clear();
    if (!pane.valueAxes.empty()) {
        // Only the first axis gives horizontal guides; two axes with different scales would
        // produce two sets of lines that do not match.
        const ValueAxis& axis = *pane.valueAxes.front();
        const ValueViewport* vv = pane.valueViewport(axis.viewportId);
        if (vv && vv->isValid()) {
            const ValueTicker& ticker = axis.ticker ? *axis.ticker : standardValueTicker();
            for (double v : ticker.valueTicks(*vv, a.height())) {
                const double y = a.top() + vv->positionOf(v, a.height());
                // Guides within a pixel of the top or bottom edge are skipped, as they would
                // thicken the pane's border.
                if (y <= a.top() + 1 || y >= a.bottom() - 1) continue;
                lines.emplace_back(a.left(), crisp(y), a.right(), crisp(y));
            }
        }
    }
    const PointViewport& pv = chart.pointViewport();
    // No validity test is needed for the point viewport, because paintBody leaves pointRows empty
    // when it has no range.
    for (int row : pointRows) {
        const double x = a.left() + pv.positionOf(row, a.width());
        if (x <= a.left() || x >= a.right()) continue;
        lines.emplace_back(crisp(x), a.top(), crisp(x), a.bottom());
    }
    if (!lines.empty()) p.drawLines(lines.data(), static_cast<int>(lines.size()));
}

// An empty chart says so, quietly, in the middle of its first pane.
void paintNoData(QPainter& p, const Chart& chart) {
    const QString& text = chart.noDataText();
    const ChartTextStyle& style = chart.theme().placeholder;
    if (text.isEmpty() || !style.color.isValid() || style.color.alpha() == 0 || !chart.dataSource() ||
        chart.rowCount() > 0)
        return;
    // Looks for the first pane that is shown and laid out, and stops there. If the text does not
    // fit in it, nothing is drawn; later panes are not tried.
    for (const auto& pane : chart.panes()) {
        if (!pane->shown() || !pane->layoutReady) continue;
        const QRectF a = pane->graphArea;
        const QSizeF size = charttext::measure(text, style);
        if (size.width() > a.width() || size.height() > a.height()) return;
        const QPointF topLeft(std::round(a.center().x() - size.width() / 2),
                              std::round(a.center().y() - size.height() / 2));
        charttext::draw(p, topLeft, text, style);
        return;
    }
}

}  // namespace

// ---- value axis -------------------------------------------------------------------

void ValueAxisRenderer::render(ValueAxisPaint& ap) {
    QPainter& p = ap.painter;
    const AxisTheme& t = ap.chart.theme().axis;
    const QRectF a = ap.area;
    const ValueViewport& vv = ap.viewport;
    p.setRenderHint(QPainter::Antialiasing, false);
    if (t.line.hasStroke()) {
        p.setPen(strokePen(t.line));
        const double x = crisp(a.left());
        p.drawLine(QPointF(x, a.top()), QPointF(x, a.bottom()));
    }
    if (!vv.isValid()) return;
    if (ap.highlight && ap.highlight->valid()) {
        // The range's end is its higher value and so has the smaller y. The band starts one pixel
        // in, which keeps the axis line visible, and is at least one pixel high so that a single
        // price still shows.
        const double y0 = a.top() + vv.positionOf(ap.highlight->end, a.height());
        const double y1 = a.top() + vv.positionOf(ap.highlight->start, a.height());
        const QRectF band(a.left() + 1, y0, a.width() - 1, std::max(1.0, y1 - y0));
        const ChartPaint& hl = t.rangeHighlight;
        p.setPen(hl.hasStroke() ? strokePen(hl) : QPen(Qt::NoPen));
        p.setBrush(hl.hasFill() ? QBrush(hl.fill) : QBrush(Qt::NoBrush));
        p.drawRect(band);
    }
    const ChartLabelStyle& ls = t.label;
    for (double v : ap.ticks) {
        const double y = a.top() + vv.positionOf(v, a.height());
        // The half pixel of slack keeps a tick that sits right on the edge from being lost to
        // rounding.
        if (y < a.top() - 0.5 || y > a.bottom() + 0.5) continue;
        if (t.tick.hasStroke()) {
            p.setPen(strokePen(t.tick));
            p.drawLine(QPointF(a.left(), crisp(y)), QPointF(a.left() + t.tickLength, crisp(y)));
        }
        const QString text = ap.axis.format(v, vv.precision());
        if (text.isEmpty()) continue;
        // The text, not its block, is what lines up. With the area ending at 60, a gap of 4 and a
        // right padding of 6, the block ends at 62 and the text at 56, whatever the padding.
        const QSizeF size = Chart::labelSize(text, ls);
        // Right-aligned, so figures line up by their last digit.
        const QRectF block(a.right() - t.labelGap + ls.padding.right() - size.width(), y - size.height() / 2,
                           size.width(), size.height());
        // Labels may reach into a neighbouring pane, but one cut by the chart's own edge
        // reads as a different figure; the tick alone stays.
        if (block.top() < -0.5 || block.bottom() > ap.chart.size().height() + 0.5) continue;
        chartpaint::drawLabel(p, block, text, ls);
        // The list is optional; paintBody passes none.
        if (ap.drawnLabels) ap.drawnLabels->push_back(block);
    }
    if (ap.highlight && ap.highlight->valid()) {
        const ChartLabelStyle& cs = ap.chart.theme().crosshair.label;
        // These two labels stretch to the axis width, less a pixel on either side, so they hide a
        // shorter ordinary label completely.
        for (double v : {ap.highlight->end, ap.highlight->start}) {
            const QString text = ap.axis.format(v, vv.precision());
            if (text.isEmpty()) continue;
            const double y = a.top() + vv.positionOf(v, a.height());
            const QSizeF size = Chart::labelSize(text, cs);
            const QRectF block(a.left() + 1, y - size.height() / 2, std::max(size.width(), a.width() - 2),
                               size.height());
            chartpaint::drawLabel(p, block, text, cs);
            if (ap.drawnLabels) ap.drawnLabels->push_back(block);
        }
    }
}

// ---- crosshair -------------------------------------------------------------------

void CrosshairRenderer::render(CrosshairPaint& cp) {
    QPainter& p = cp.painter;
    const Chart& chart = cp.chart;
    const CrosshairTheme& t = chart.theme().crosshair;
    const PointViewport& pv = chart.pointViewport();
    const ChartDataSource* src = chart.dataSource();
    double x = cp.position.x();
    // Over a row the line snaps to the row's centre; where there is no row, as right of the last
    // bar, it follows the pointer.
    if (cp.row >= 0) x = cp.pane.graphArea.left() + pv.positionOf(cp.row, cp.pane.graphArea.width());
    p.setRenderHint(QPainter::Antialiasing, false);
    if (t.line.hasStroke()) {
        p.setPen(strokePen(t.line));
        for (const auto& pane : chart.panes()) {
            if (!pane->shown() || !pane->layoutReady) continue;
            const QRectF& a = pane->graphArea;
            // The right edge is left out, as a line there would fall on the first column of the
            // value axis.
            if (x >= a.left() && x < a.right()) p.drawLine(QPointF(crisp(x), a.top()), QPointF(crisp(x), a.bottom()));
        }
        const QRectF& a = cp.pane.graphArea;
        const double y = crisp(cp.position.y());
        p.drawLine(QPointF(a.left(), y), QPointF(a.right(), y));
    }
    if (cp.row >= 0 && src) {
        // Dots where the hovered row meets each line; the bar's range on the axis.
        p.setRenderHint(QPainter::Antialiasing, true);
        for (const auto& pane : chart.panes()) {
            if (!pane->shown() || !pane->layoutReady) continue;
            const QRectF& a = pane->graphArea;
            for (const auto& g : pane->graphs) {
                if (!g->visible || g->crosshairKeys.empty()) continue;
                const ValueViewport* vv = pane->valueViewport(g->viewportId);
                if (!vv || !vv->isValid()) continue;
                const auto& cols = g->crosshairColumns(*src);
                // Only graphs that carry their own line theme get a dot; those drawn with the
                // chart's default theme do not. Reading cols[0] relies on the test for empty
                // crosshair keys above.
                if (g->kind == GraphKind::Line && g->lineTheme && g->lineTheme->line.hasStroke()) {
                    const double v = src->seriesValue(cols[0], cp.row);
                    if (!isNum(v)) continue;
                    const double y = a.top() + vv->positionOf(v, a.height());
                    // The crosshair is painted without a clip, so a dot outside the graph area
                    // would land on an axis or in another pane.
                    if (y < a.top() || y > a.bottom()) continue;
                    p.setPen(Qt::NoPen);
                    p.setBrush(g->lineTheme->line.stroke);
                    p.drawEllipse(QPointF(x, y), 2.5, 2.5);
                }
            }
        }
    }
    drawValueLabels(cp);
    drawPointLabel(cp);
}

// Marks the hovered bar's range on each value axis of the pane, and labels the value at the
// pointer's height.
void CrosshairRenderer::drawValueLabels(CrosshairPaint& cp) {
    const ChartPane& pane = cp.pane;
    const Chart& chart = cp.chart;
    const ChartLabelStyle& style = chart.theme().crosshair.label;
    const ChartDataSource* src = chart.dataSource();
    for (size_t i = 0; i < pane.valueAxes.size() && i < pane.valueAxisAreas.size(); ++i) {
        const ValueAxis& axis = *pane.valueAxes[i];
        const QRectF& area = pane.valueAxisAreas[i];
        const ValueViewport* vv = pane.valueViewport(axis.viewportId);
        if (!vv || !vv->isValid()) continue;
        // The hovered bar's range, from the candle graph's crosshair keys.
        if (cp.row >= 0 && src) {
            std::optional<ChartRange> hl;
            for (const auto& g : pane.graphs) {
                // The graph must share this axis's viewport, or its values would be placed on the
                // wrong scale. The search ends at the first match, even if that graph has no
                // numbers for the row.
                if (g->kind != GraphKind::Candle || g->crosshairKeys.size() < 2 || g->viewportId != axis.viewportId)
                    continue;
                const auto& cols = g->crosshairColumns(*src);
                const double a = src->seriesValue(cols[0], cp.row), b = src->seriesValue(cols[1], cp.row);
                // Sorting the two values makes the order of the crosshair keys irrelevant. Equal
                // values give no band.
                if (isNum(a) && isNum(b) && a != b) hl = ChartRange{std::min(a, b), std::max(a, b)};
                break;
            }
            if (hl) {
                const ChartPaint& band = chart.theme().axis.rangeHighlight;
                const double y0 = area.top() + vv->positionOf(hl->end, area.height());
                const double y1 = area.top() + vv->positionOf(hl->start, area.height());
                // Cut to the axis area, so a bar partly out of view marks only its visible part
                // and one wholly out of view marks nothing.
                const double top = std::max(area.top(), y0), bottom = std::min(area.bottom(), y1);
                if (bottom > top) {
                    cp.painter.setRenderHint(QPainter::Antialiasing, false);
                    cp.painter.setPen(band.hasStroke() ? strokePen(band) : QPen(Qt::NoPen));
                    cp.painter.setBrush(band.hasFill() ? QBrush(band.fill) : QBrush(Qt::NoBrush));
                    cp.painter.drawRect(QRectF(area.left() + 1.5, top + 0.5, 3, std::max(1.0, bottom - top - 1)));
                }
            }
        }
        const double y = cp.position.y();
        if (y < area.top() || y > area.bottom()) continue;
        // The figure comes from the pointer's y through valueAt, the reverse of positionOf, not
        // from the hovered row.
        const QString text = axis.format(vv->valueAt(y - area.top(), area.height()), vv->precision());
        if (text.isEmpty()) continue;
        const QSizeF size = Chart::labelSize(text, style);
        const double cy = valueLabelCenter(area, style, text, y);
        const double w = std::max(size.width(), area.width() - 2);
        chartpaint::drawLabel(cp.painter, QRectF(area.left() + 1, cy - size.height() / 2, w, size.height()), text,
                              style);
    }
}

// Moves the label's centre so that it stays within the axis. On an axis from 0 to 200 a label 20
// high at y 5 is centred at 10 and spans 0 to 20. An axis lower than the label gets it in the
// middle, because std::clamp is undefined when its lower bound exceeds the upper.
double CrosshairRenderer::valueLabelCenter(const QRectF& axisArea, const ChartLabelStyle& style, const QString& text,
                                           double y) const {
    const double h = Chart::labelSize(text, style).height();
    if (axisArea.height() < h) return axisArea.center().y();
    return std::clamp(y, axisArea.top() + h / 2, axisArea.bottom() - h / 2);
}

// Labels the hovered row on the first shown pane that has a point axis, which need not be the pane
// under the pointer, and stops there.
void CrosshairRenderer::drawPointLabel(CrosshairPaint& cp) {
    if (cp.row < 0) return;
    const Chart& chart = cp.chart;
    for (const auto& pane : chart.panes()) {
        if (!pane->shown() || !pane->pointAxis || pane->pointAxisArea.isEmpty()) continue;
        const PointAxis& axis = *pane->pointAxis;
        const QString text = axis.label ? axis.label(cp.row) : chart.dataSource()->pointLabelAt(cp.row);
        if (text.isEmpty()) return;
        const QRectF a = pane->pointAxisArea;
        const ChartLabelStyle& style = chart.theme().crosshair.label;
        const QSizeF size = Chart::labelSize(text, style);
        const double x = a.left() + chart.pointViewport().positionOf(cp.row, a.width());
        // Near the ends the label slides inwards instead of being cut. The inner max keeps the
        // bounds in order when the label is wider than the axis; it then starts at the left edge.
        double left = std::clamp(x - size.width() / 2, a.left(), std::max(a.left(), a.right() - size.width()));
        const QRectF block(left, a.top() + 2, size.width(), size.height());
        // Axis labels that this one only partly covers would stick out beside it and read as part
        // of it, so each is painted over whole. Without a valid pane colour they are left
        // standing.
        const QColor blank = chart.theme().pane.fill;
        if (blank.isValid()) {
            for (const QRectF& r : chart.pointLabelRects())
                if (r.intersects(block)) cp.painter.fillRect(r.adjusted(-1, 0, 1, 0), blank);
        }
        chartpaint::drawLabel(cp.painter, block, text, style);
        return;
    }
}

// Adds up the strips the crosshair may draw in for a pointer position, and is empty when no pane
// is under it. It has to keep pace with render(): what is drawn beyond these strips is not part of
// the reported region.
QRegion CrosshairRenderer::bounds(const Chart& chart, QPointF position) const {
    QRegion r;
    const ChartPane* under = chart.paneAt(position);
    if (!under) return r;
    const QSizeF size = chart.size();
    const int x = static_cast<int>(std::floor(position.x()));
    const ChartPane& pane = *under;
    // The snapped line may sit up to half a row away from the pointer.
    const double half = chart.pointViewport().pointWidth(pane.graphArea.width()) / 2 + 4;
    // With 8 px per row, half a row plus 4 gives 8, so the strip is 17 px wide. The extra 4 leave
    // room for the dots, whose radius is 2.5. It covers the full height because the line crosses
    // all panes.
    const int hw = static_cast<int>(std::ceil(half));
    r += QRect(x - hw, 0, 2 * hw + 1, static_cast<int>(std::ceil(size.height())));
    const int y = static_cast<int>(std::floor(position.y()));
    // Two pixels above and below the pointer's row hold the horizontal line and its rounding.
    r += QRect(0, y - 2, static_cast<int>(std::ceil(size.width())), 5);
    for (const auto& a : pane.valueAxisAreas) r += a.toAlignedRect();
    for (const auto& p : chart.panes()) {
        if (p->shown() && p->pointAxis && !p->pointAxisArea.isEmpty()) {
            const QRectF& a = p->pointAxisArea;
            // The row label is centred near the pointer, so its strip reaches 100 px to each side.
            r += QRectF(x - 100, a.top(), 201, a.height()).toAlignedRect();
        }
    }
    return r;
}

// ---- body and pointer layer ------------------------------------------------------

namespace chartpaint {

void applyStroke(QPainter& p, const ChartPaint& paint) { p.setPen(paint.hasStroke() ? strokePen(paint) : QPen(Qt::NoPen)); }

// Paints an optional background and the text into a block the caller has already sized. It leaves
// its own pen, brush and antialiasing in the painter, so callers set theirs again before drawing
// on.
void drawLabel(QPainter& p, const QRectF& block, const QString& text, const ChartLabelStyle& style) {
    if (text.isEmpty()) return;
    const ChartPaint& bg = style.background;
    if (bg.hasFill() || bg.hasStroke()) {
        // Only rounded corners gain from smoothing; a plain rectangle would get blurred edges.
        p.setRenderHint(QPainter::Antialiasing, style.radius > 0);
        p.setPen(bg.hasStroke() ? strokePen(bg) : QPen(Qt::NoPen));
        p.setBrush(bg.hasFill() ? QBrush(bg.fill) : QBrush(Qt::NoBrush));
        // A border is centred on its path, so the half-pixel inset keeps a one-pixel border sharp
        // and inside the block.
        const QRectF r = bg.hasStroke() ? block.adjusted(0.5, 0.5, -0.5, -0.5) : block;
        if (style.radius > 0) p.drawRoundedRect(r, style.radius, style.radius);
        else p.drawRect(r);
    }
    const double textW = charttext::measure(text, style.text).width();
    const double innerW = block.width() - style.padding.left() - style.padding.right();
    // A block wider than its text (a stretched tag) keeps the text right-aligned.
    const double x = block.left() + style.padding.left() + std::max(0.0, innerW - textW);
    charttext::draw(p, QPointF(x, block.top() + style.padding.top()), text, style.text);
}

// Draws a panel from a small cache of finished images, since smoothing rounded corners on each
// repaint costs far more than copying pixels. Everything that affects the look is part of the key.
void drawPanel(QPainter& p, const QRectF& rect, const ChartPaint& paint, double radius) {
    if (rect.isEmpty()) return;
    struct Entry {
        QSize size;
        ChartPaint paint;
        double radius;
        qreal dpr;
        QImage image;
    };
    static std::vector<Entry> cache;
    const qreal dpr = p.device() ? p.device()->devicePixelRatioF() : 1;
    // Rounded up, so fractional sizes share an image: 99.2 and 99.8 both use the one 100 wide.
    const QSize size(static_cast<int>(std::ceil(rect.width())), static_cast<int>(std::ceil(rect.height())));
    auto it = std::find_if(cache.begin(), cache.end(), [&](const Entry& e) {
        return e.size == size && e.paint == paint && e.radius == radius && e.dpr == dpr;
    });
    if (it == cache.end()) {
        // At 16 entries the one added first goes, even if it is still in use; it is then drawn
        // anew at the next call.
        if (cache.size() >= 16) cache.erase(cache.begin());
        QImage img(size * dpr, QImage::Format_ARGB32_Premultiplied);
        // Set before the painter opens, so that drawing uses logical units: a 100 by 40 panel at a
        // ratio of 2 is 200 by 80 pixels but is still drawn as 100 by 40.
        img.setDevicePixelRatio(dpr);
        img.fill(Qt::transparent);
        QPainter ip(&img);
        ip.setRenderHint(QPainter::Antialiasing, true);
        ip.setPen(paint.hasStroke() ? strokePen(paint) : QPen(Qt::NoPen));
        ip.setBrush(paint.hasFill() ? QBrush(paint.fill) : QBrush(Qt::NoBrush));
        const QRectF r = QRectF(QPointF(0, 0), QSizeF(size)).adjusted(0.5, 0.5, -0.5, -0.5);
        if (radius > 0) ip.drawRoundedRect(r, radius, radius);
        else ip.drawRect(r);
        // The painter has to let go of the image before it is moved into the cache.
        ip.end();
        cache.push_back({size, paint, radius, dpr, std::move(img)});
        // push_back may have moved the entries, so the iterator is taken afresh.
        it = cache.end() - 1;
    }
    // Whole positions keep the image from being resampled between pixels.
    p.drawImage(QPointF(std::round(rect.left()), std::round(rect.top())), it->image);
}

int rowAtX(const Chart& chart, const ChartPane& pane, double x) {
    const PointViewport& pv = chart.pointViewport();
    if (!pv.isValid()) return -1;
    const double pt = pv.pointAt(x - pane.graphArea.left(), pane.graphArea.width());
    // Rounding NaN or infinity to an integer has no defined result, so both are turned away first.
    if (!std::isfinite(pt)) return -1;
    const int row = static_cast<int>(std::lround(pt));
    return row >= 0 && row < chart.rowCount() ? row : -1;
}

// The opening order matters: the pre-paint step comes before the layout so that whatever it
// changes is laid out in this same pass, and the label list is emptied before any axis adds to it.
void paintBody(QPainter& p, const Chart& chart, const MarkerFocus& dragged) {
    chart.runPrePaint();
    chart.ensureLayout();
    chart.pointLabelRects().clear();
    const ChartViewTheme& theme = chart.theme();
    const QRectF all(QPointF(0, 0), chart.size());
    if (theme.background.isValid() && theme.background.alpha() > 0) p.fillRect(all, theme.background);
    const PointViewport& pv = chart.pointViewport();
    const bool canDraw = pv.isValid() && chart.dataSource();

    // Rows the point axis labels, shared by every pane's vertical guides.
    std::vector<int> pointRows;
    for (const auto& pane : chart.panes()) {
        if (pane->shown() && pane->pointAxis && pv.isValid()) {
            const PointTicker& ticker = pane->pointAxis->ticker ? *pane->pointAxis->ticker : standardPointTicker();
            // If several panes have a point axis, the last one decides the guides for all of them.
            pointRows = ticker.pointTicks(pv, pane->pointAxisArea.width());
        }
    }

    for (const auto& paneP : chart.panes()) {
        const ChartPane& pane = *paneP;
        if (!pane.shown() || pane.rect.isEmpty()) continue;
        if (theme.pane.hasFill()) p.fillRect(pane.rect, theme.pane.fill);
        // A pane without a finished layout shows its background only, because its inner areas
        // cannot be relied on yet.
        if (!pane.layoutReady) continue;
        const QRectF a = pane.graphArea;
        paintPaneGrid(p, chart, pane, pointRows);
        p.save();
        // The painters include a row beyond each edge, so their shapes overrun the area; the clip
        // keeps them off the axes. It is lifted again before the axes are drawn.
        p.setClipRect(a);
        if (canDraw) {
            for (const auto& g : pane.graphs) {
                if (!g->visible) continue;
                const ValueViewport* vv = pane.valueViewport(g->viewportId);
                if (!vv || !vv->isValid()) continue;
                switch (g->kind) {
                case GraphKind::Candle: paintCandles(p, chart, pane, *g, *vv); break;
                case GraphKind::Bar: paintBars(p, chart, pane, *g, *vv); break;
                case GraphKind::Line: paintLine(p, chart, pane, *g, *vv); break;
                case GraphKind::ReferenceGrid: paintGrid(p, chart, pane, *g, *vv); break;
                }
            }
            // A second walk over the graphs puts all markers above all graphs; in one walk a later
            // graph would cover the markers of an earlier one.
            for (const auto& g : pane.graphs) {
                if (!g->visible) continue;
                const ValueViewport* vv = pane.valueViewport(g->viewportId);
                if (!vv || !vv->isValid()) continue;
                for (const auto& m : g->markers) paintMarker(p, chart, pane, *g, *vv, *m);
            }
        }
        p.restore();

        for (size_t i = 0; i < pane.valueAxes.size() && i < pane.valueAxisAreas.size(); ++i) {
            const ValueAxis& axis = *pane.valueAxes[i];
            const ValueViewport* vv = pane.valueViewport(axis.viewportId);
            // An axis whose viewport is not found still goes to its renderer, which takes a
            // viewport and not a pointer; this one serves all such axes.
            static const ValueViewport none(QString{});
            const ValueViewport& v = vv ? *vv : none;
            std::vector<double>& ticks = scratch().ticks;
            ticks.clear();
            if (v.isValid()) {
                const ValueTicker& ticker = axis.ticker ? *axis.ticker : standardValueTicker();
                ticks = ticker.valueTicks(v, pane.valueAxisAreas[i].height());
            }
            std::optional<ChartRange> highlight;
            // The dragged marker's values, so the player reads where it sits.
            if (dragged && dragged.pane == &pane && dragged.graph && dragged.graph->viewportId == axis.viewportId) {
                // The infinities are replaced by the first chart coordinate. If the marker has
                // none, lo stays above hi and no highlight is set.
                double lo = INFINITY, hi = -INFINITY;
                for (const auto& c : dragged.marker->coords)
                    if (c.isChart()) {
                        lo = std::min(lo, c.y);
                        hi = std::max(hi, c.y);
                    }
                // A marker at a single value would give a range of no length, so its end is lifted
                // by a tiny amount.
                if (lo <= hi) highlight = ChartRange{lo, hi > lo ? hi : lo + 1e-9};
            }
            ValueAxisPaint ap{p, chart, pane, axis, v, pane.valueAxisAreas[i], ticks, highlight, nullptr};
            ValueAxisRenderer* r = axis.renderer.get();
            if (r) r->render(ap);
            else const_cast<ValueAxisRenderer&>(standardAxisRenderer()).render(ap);
        }
        if (pane.pointAxis && !pane.pointAxisArea.isEmpty() && chart.dataSource()) paintPointAxis(p, chart, pane);
    }

    paintNoData(p, chart);

    // Pane frames and splitters last, over everything they border.
    p.setRenderHint(QPainter::Antialiasing, false);
    if (theme.pane.hasStroke() || theme.splitter.line.hasStroke()) {
        bool first = true;
        for (const auto& pane : chart.panes()) {
            if (!pane->shown() || pane->rect.isEmpty()) continue;
            // A splitter marks the border between two panes, so the first visible one has none
            // above it.
            if (!first && theme.splitter.line.hasStroke()) {
                p.setPen(strokePen(theme.splitter.line));
                // For a pane starting at 100 this gives 99.5, the pixel row just above it.
                const double y = crisp(pane->rect.top() - 0.5);
                p.drawLine(QPointF(0, y), QPointF(all.right(), y));
            }
            first = false;
        }
        if (theme.pane.hasStroke()) {
            p.setPen(strokePen(theme.pane));
            p.setBrush(Qt::NoBrush);
            // One frame goes around the whole chart, not around each pane, inset by half a pixel
            // to stay inside the widget.
            p.drawRect(all.adjusted(0.5, 0.5, -0.5, -0.5));
        }
    }
}

// Grips are drawn before the crosshair, so its lines and labels lie over them. They appear even
// when the crosshair is off or the pointer is outside the chart.
void paintPointerLayer(QPainter& p, const Chart& chart, const MarkerFocus& focus) {
    if (chart.disposed()) return;
    chart.ensureLayout();
    paintHandles(p, chart, focus);
    const auto& pos = chart.crosshairPosition();
    if (!pos || !chart.crosshairEnabled) return;
    const ChartPane* pane = chart.paneAt(*pos);
    if (!pane) return;
    // The row is -1 where the pointer is over no row; the renderer then draws the lines and value
    // labels but no dots and no row label.
    CrosshairPaint cp{p, chart, *pos, *pane, rowAtX(chart, *pane, pos->x())};
    chart.crosshairRenderer().render(cp);
}

QRegion pointerLayerBounds(const Chart& chart, const MarkerFocus& focus) {
    QRegion r;
    if (chart.disposed()) return r;
    if (focus && focus.pane && focus.graph) {
        if (const ValueViewport* vv = focus.pane->valueViewport(focus.graph->viewportId)) {
            // Half the grip's size plus two pixels for its outline and smoothed edge.
            const double s = focus.marker->theme.handles.move.size / 2 + 2;
            for (const auto& c : focus.marker->coords) {
                if (!c.isChart()) continue;
                const QPointF q = chart.screenPosition(*focus.pane, *vv, c);
                r += QRectF(q.x() - s, q.y() - s, 2 * s, 2 * s).toAlignedRect();
            }
        }
    }
    const auto& pos = chart.crosshairPosition();
    // The renderer reports its own region, so a replacement with other shapes can widen it.
    if (pos && chart.crosshairEnabled) r += chart.crosshairRenderer().bounds(chart, *pos);
    return r;
}

}  // namespace chartpaint
}  // namespace vt
