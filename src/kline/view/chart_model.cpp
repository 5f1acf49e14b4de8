/*
 * Builds markers and graphs, lays the panes out over the view's area, and converts between screen
 * pixels and chart coordinates, which the hit tests build on. Changes of the data or the point
 * viewport arrive through two listeners, which refit the value viewports and then ask the host for
 * a repaint. Point scaling goes before value scaling, because the value fit depends on the rows in
 * view. Layout is lazy: changes mark it dirty, and conversions and hit tests bring it up to date
 * before they read pane rectangles. Lookups by id are linear, take the first match and return null
 * when there is none.
 */
#include "kline/view/chart_model.h"

#include "kline/view/chart_text.h"
#include "kline/view/data_source.h"
#include "kline/view/renderer.h"

#include <algorithm>
#include <cmath>

namespace vt {

// ---- markers ---------------------------------------------------------------

std::shared_ptr<OverlayMarker> OverlayMarker::line(QString id, ChartCoord at, MarkerRays rays, MarkerTheme theme) {
    auto m = std::make_shared<OverlayMarker>();
    m->id = std::move(id);
    m->kind = MarkerKind::Line;
    m->coords = {at};
    m->rays = rays;
    m->theme = std::move(theme);
    return m;
}

std::shared_ptr<OverlayMarker> OverlayMarker::horizontalLine(QString id, ChartCoord at, MarkerTheme theme) {
    // The rays are given in the order left, right, top, bottom. With both horizontal rays on, the
    // x of the coordinate no longer matters to the hit test.
    return line(std::move(id), at, {true, true, false, false}, std::move(theme));
}

std::shared_ptr<OverlayMarker> OverlayMarker::verticalLine(QString id, ChartCoord at, MarkerTheme theme) {
    return line(std::move(id), at, {false, false, true, true}, std::move(theme));
}

std::shared_ptr<OverlayMarker> OverlayMarker::label(QString id, QString text, ChartCoord at, QPointF alignment,
                                                    MarkerTheme theme) {
    auto m = std::make_shared<OverlayMarker>();
    m->id = std::move(id);
    m->kind = MarkerKind::Label;
    m->coords = {at};
    m->text = std::move(text);
    m->alignment = alignment;
    m->theme = std::move(theme);
    return m;
}

std::shared_ptr<OverlayMarker> OverlayMarker::polyline(QString id, std::vector<ChartCoord> points,
                                                       MarkerTheme theme) {
    auto m = std::make_shared<OverlayMarker>();
    m->id = std::move(id);
    m->kind = MarkerKind::Polyline;
    m->coords = std::move(points);
    m->theme = std::move(theme);
    return m;
}

std::shared_ptr<OverlayMarker> OverlayMarker::retracement(QString id, ChartCoord start, ChartCoord end,
                                                          std::vector<double> levels, MarkerTheme theme) {
    auto m = std::make_shared<OverlayMarker>();
    m->id = std::move(id);
    m->kind = MarkerKind::Retracement;
    // The order matters: markerAt puts level 0 at the end coordinate and level 1 at the start.
    m->coords = {start, end};
    m->levels = std::move(levels);
    m->theme = std::move(theme);
    return m;
}

std::shared_ptr<OverlayMarker> OverlayMarker::dot(QString id, ChartCoord at, double size, MarkerTheme theme) {
    auto m = std::make_shared<OverlayMarker>();
    m->id = std::move(id);
    m->kind = MarkerKind::Dot;
    m->coords = {at};
    m->size = size;
    m->theme = std::move(theme);
    return m;
}

// ---- graphs ----------------------------------------------------------------

std::shared_ptr<ChartGraph> ChartGraph::candle(QString id, QString viewport, std::vector<QString> keys,
                                               std::optional<CandleTheme> theme) {
    auto g = std::make_shared<ChartGraph>();
    g->id = std::move(id);
    g->kind = GraphKind::Candle;
    g->viewportId = std::move(viewport);
    g->keys = std::move(keys);
    g->candleTheme = std::move(theme);
    return g;
}

std::shared_ptr<ChartGraph> ChartGraph::bar(QString id, QString viewport, QString key, std::optional<BarTheme> theme) {
    auto g = std::make_shared<ChartGraph>();
    g->id = std::move(id);
    g->kind = GraphKind::Bar;
    g->viewportId = std::move(viewport);
    g->keys = {std::move(key)};
    g->barTheme = std::move(theme);
    return g;
}

std::shared_ptr<ChartGraph> ChartGraph::line(QString id, QString viewport, QString key,
                                             std::optional<LineTheme> theme) {
    auto g = std::make_shared<ChartGraph>();
    g->id = std::move(id);
    g->kind = GraphKind::Line;
    g->viewportId = std::move(viewport);
    // The key is copied here because the next line moves it away; swapping the two forms would
    // leave keys with an emptied string.
    g->keys = {key};
    g->crosshairKeys = {std::move(key)};
    g->lineTheme = std::move(theme);
    return g;
}

std::shared_ptr<ChartGraph> ChartGraph::referenceGrid(QString id, QString viewport,
                                                      std::shared_ptr<const ValueTicker> levels,
                                                      std::optional<GridTheme> theme) {
    auto g = std::make_shared<ChartGraph>();
    g->id = std::move(id);
    g->kind = GraphKind::ReferenceGrid;
    g->viewportId = std::move(viewport);
    g->levels = std::move(levels);
    g->gridTheme = std::move(theme);
    return g;
}

// The pointer is borrowed from the markers list, so it must not be kept past the marker's removal.
OverlayMarker* ChartGraph::marker(const QString& id) const {
    for (const auto& m : markers)
        if (m->id == id) return m.get();
    return nullptr;
}

int ChartGraph::removeMarkersIf(const std::function<bool(const OverlayMarker&)>& pred) {
    const auto before = markers.size();
    // The remaining markers keep their order, which markerAt relies on to decide which one is on
    // top.
    std::erase_if(markers, [&](const auto& m) { return pred(*m); });
    return static_cast<int>(before - markers.size());
}

const std::vector<int>& ChartGraph::columns(const ChartDataSource& source) const {
    // The cache is checked by source address and key counts. Adding or removing a key resolves
    // everything again, but replacing a key in place with another keeps the old columns.
    if (resolvedFor_ != &source || resolvedKeys_ != keys.size() || resolvedCrosshairKeys_ != crosshairKeys.size()) {
        resolvedFor_ = &source;
        columns_.clear();
        crosshairColumns_.clear();
        // One entry is pushed per key, so positions match: for a candle graph, columns 0 to 3 are
        // open, high, low and close.
        for (const auto& k : keys) columns_.push_back(source.indexOfKey(k));
        for (const auto& k : crosshairKeys) crosshairColumns_.push_back(source.indexOfKey(k));
        resolvedKeys_ = keys.size();
        resolvedCrosshairKeys_ = crosshairKeys.size();
    }
    return columns_;
}

const std::vector<int>& ChartGraph::crosshairColumns(const ChartDataSource& source) const {
    // Called for its side effect: it refreshes both caches, so the crosshair columns are current
    // before they are returned.
    columns(source);
    return crosshairColumns_;
}

QString defaultValueText(double value, int precision) {
    // NaN and infinities become an empty text instead of "nan" or "inf".
    if (!std::isfinite(value)) return QString();
    // Precision is held to 0..12 decimals: 3.14159 with precision 2 gives "3.14", and a precision
    // of -1 is treated as 0.
    return QString::number(value, 'f', std::clamp(precision, 0, 12));
}

// ---- panes ----------------------------------------------------------------

ValueViewport* ChartPane::valueViewport(const QString& vid) const {
    for (const auto& v : valueViewports)
        if (v->id() == vid) return v.get();
    return nullptr;
}

ChartGraph* ChartPane::graph(const QString& gid) const {
    for (const auto& g : graphs)
        if (g->id == gid) return g.get();
    return nullptr;
}

// ---- chart ----------------------------------------------------------------

Chart::Chart(ChartSetup setup)
    : source_(setup.source),
      panes_(std::move(setup.panes)),
      pointViewport_(setup.pointViewport ? std::move(setup.pointViewport) : std::make_shared<PointViewport>()),
      crosshair_(setup.crosshair ? std::move(setup.crosshair) : std::make_shared<CrosshairRenderer>()),
      theme_(std::move(setup.theme)),
      prePaint_(std::move(setup.prePaint)),
      noDataText_(std::move(setup.noDataText)) {
    // Subscribing waits until the members are set, since the callback captures this and uses them.
    // Without a source the chart still works and reports zero rows.
    if (source_) sourceListener_ = source_->listen([this] { onDataChanged(); });
    // No null check is needed: the initializer creates a point viewport when the setup brings
    // none.
    pointListener_ = pointViewport_->listen([this] { onPointViewportChanged(); });
}

Chart::~Chart() = default;

// Empties the panes but keeps them in the list, so lookups by pane id still work. The point
// listener stays connected; a later viewport change then skips the refit, because the source is
// null, and just asks for a repaint.
void Chart::dispose() {
    sourceListener_.reset();
    source_ = nullptr;
    prePaint_ = nullptr;
    disposed_ = true;
    for (const auto& p : panes_) {
        p->graphs.clear();
        p->valueAxes.clear();
        p->pointAxis.reset();
    }
    crosshairPos_.reset();
    // Comes last so the host finds the emptied state, and asks for a relayout because the removed
    // axes change the pane areas.
    repaint(true);
}

ChartPane* Chart::pane(const QString& id) const {
    for (const auto& p : panes_)
        if (p->id == id) return p.get();
    return nullptr;
}

// The value axis width comes from the theme and is not part of the signature ensureLayout
// compares, so the dirty flag is what makes a new width take effect.
void Chart::setTheme(ChartViewTheme theme) {
    theme_ = std::move(theme);
    layoutDirty_ = true;
    repaint(true);
}

int Chart::rowCount() const { return source_ ? source_->rowCount() : 0; }

void Chart::repaint(bool relayout) {
    // The counter moves even when no host is set, so a change made before a view attaches can
    // still be noticed.
    ++revision_;
    if (relayout) layoutDirty_ = true;
    if (host_) host_->chartNeedsPaint(relayout);
}

// Leaves the revision alone, so pointer movement does not make the chart body look changed.
void Chart::repaintOverlay() {
    if (host_) host_->chartOverlayChanged();
}

void Chart::runPrePaint() const {
    if (prePaint_) prePaint_();
}

void Chart::setSize(QSizeF size) {
    if (size == size_) return;
    size_ = size;
    layoutDirty_ = true;
    ensureLayout();
    // A wider or narrower graph area changes what auto-scaling shows.
    if (pointViewport_->isAutoScaling()) {
        if (const ChartPane* p = firstShownPane()) resetPointAutoScale(*p);
    }
    // Needed even when the point range is not auto-scaled, because the value fit is also given the
    // height of the graph area.
    rescaleValueViewports();
}

// All panes share one column width, taken from the shown pane with the most axes, so their graph
// areas end at the same x and rows line up. With a width of 60, panes with one and two axes both
// reserve 120. The count starts at 1, so a chart without axes still reserves one column.
double Chart::valueAxisColumnWidth() const {
    size_t axes = 1;
    for (const auto& p : panes_)
        if (p->shown()) axes = std::max(axes, p->valueAxes.size());
    return theme_.valueAxisWidth * static_cast<double>(axes);
}

void Chart::ensureLayout() const {
    // Pane weights and visibility are plain fields; a change to them shows up here.
    static thread_local std::vector<double> sig;
    // The buffer is reused between calls to avoid an allocation each time, so it must be emptied
    // first.
    sig.clear();
    for (const auto& p : panes_) {
        // A hidden pane counts as weight 0, so toggling visibility changes the signature while a
        // new weight on a hidden pane does not. A shown pane of weight 3 with a 24 high point axis
        // and one value axis adds 3, 24, 1.
        sig.push_back(p->shown() ? p->heightWeight : 0);
        // -1 marks a missing point axis and keeps it apart from one with height 0.
        sig.push_back(p->pointAxis ? p->pointAxis->height : -1);
        sig.push_back(static_cast<double>(p->valueAxes.size()));
    }
    if (!layoutDirty_ && laidOutSize_ == size_ && sig == layoutSignature_) return;
    layoutSignature_ = sig;
    layoutNow();
}

void Chart::layoutNow() const {
    // Cleared before the early return below, so a chart with no size is not laid out again on
    // every call.
    layoutDirty_ = false;
    laidOutSize_ = size_;
    const double W = size_.width(), H = size_.height();
    const double axisW = valueAxisColumnWidth();
    double total = 0;
    for (const auto& p : panes_) {
        // Every pane is reset first, hidden ones too, so a pane skipped later holds empty
        // rectangles and not those of an earlier layout.
        p->layoutReady = false;
        p->rect = p->graphArea = p->pointAxisArea = QRectF();
        p->valueAxisAreas.clear();
        if (p->shown()) total += p->heightWeight;
    }
    if (total <= 0 || W <= 0 || H <= 0) return;
    double acc = 0;
    for (const auto& p : panes_) {
        if (!p->shown()) continue;
        // Rounding the running total, not each height, makes one pane's bottom equal the next
        // one's top, with no gap or overlap. Weights 3, 1, 1 over a height of 101 give edges 0,
        // 61, 81, 101.
        const double top = std::round(acc / total * H);
        acc += p->heightWeight;
        const double bottom = std::round(acc / total * H);
        p->rect = QRectF(0, top, W, bottom - top);
        double graphBottom = bottom;
        if (p->pointAxis) {
            // The axis cannot outgrow its pane: in a pane 20 high, an axis of 24 takes all 20, the
            // graph area gets height 0 and the pane is not marked ready.
            const double h = std::min(p->pointAxis->height, bottom - top);
            graphBottom = bottom - h;
            p->pointAxisArea = QRectF(0, graphBottom, std::max(0.0, W - axisW), h);
        }
        p->graphArea = QRectF(0, top, std::max(0.0, W - axisW), std::max(0.0, graphBottom - top));
        // Axes fill the shared column from its left edge, so a pane with fewer axes than the
        // widest leaves the right part empty.
        for (size_t i = 0; i < p->valueAxes.size(); ++i)
            p->valueAxisAreas.push_back(QRectF(W - axisW + static_cast<double>(i) * theme_.valueAxisWidth, top,
                                               theme_.valueAxisWidth, graphBottom - top));
        p->layoutReady = p->graphArea.width() > 0 && p->graphArea.height() > 0;
    }
}

const ChartPane* Chart::firstShownPane() const {
    for (const auto& p : panes_)
        if (p->shown()) return p.get();
    return nullptr;
}

void Chart::resetPointAutoScale(const ChartPane& pane) {
    ensureLayout();
    // Set even if no range is found below, so that the next data change tries again.
    pointViewport_->setAutoScaling(true);
    const PointAutoScale* s = pointViewport_->autoScaleStrategy();
    std::optional<ChartRange> r;
    if (s) {
        r = s->getScale(*this, pane, *pointViewport_);
    } else if (rowCount() > 0) {
        // Each row is one unit wide and centred on its index, so ten rows give -0.5 to 9.5 and the
        // outer rows are seen whole.
        r = ChartRange{-0.5, rowCount() - 0.5};
    }
    // With no rows or an unusable result the old range stays.
    if (r && r->valid()) pointViewport_->setRange(*r);
}

std::pair<int, int> Chart::visibleRows() const {
    const int last = rowCount() - 1;
    if (last < 0) return {0, -1};
    if (!pointViewport_->isValid()) return {0, last};
    const auto& r = *pointViewport_->range();
    // A row counts when its centre lies in the range: 2.3 to 7.8 gives rows 3 to 7. If no centre
    // does, first ends up above end, as 4.2 to 4.8 gives (5, 4), so callers should loop while
    // first <= end.
    const int first = std::max(static_cast<int>(std::ceil(r.start)), 0);
    const int end = std::min(static_cast<int>(std::floor(r.end)), last);
    return {first, end};
}

void Chart::rescaleValueViewports() {
    // Without a point range nothing is drawn, so there is nothing to fit.
    if (!source_ || rescaling_ || !pointViewport_->isValid()) return;
    ensureLayout();
    // Blocks nested calls while viewports are being fitted, since a fit may trigger code that
    // leads back here.
    rescaling_ = true;
    // Scale to every row that is at least partly visible.
    const int first = static_cast<int>(std::floor(pointViewport_->range()->start + 0.5));
    // A row spans half a unit to either side of its index, so a range of 2.3 to 7.8 covers rows 2
    // to 8, wider than what visibleRows returns. The bounds are not clamped to the data, so
    // autoScale can receive rows below 0 or past the last one.
    const int last = static_cast<int>(std::ceil(pointViewport_->range()->end - 0.5));
    bool changed = false;
    for (const auto& p : panes_) {
        if (!p->shown()) continue;
        const double h = p->graphArea.height();
        for (const auto& v : p->valueViewports) {
            // The compound assignment still calls autoScale after an earlier change; a
            // short-circuiting || would skip the remaining viewports.
            if (v->isAutoScaling()) changed |= v->autoScale(*source_, first, last, h);
        }
    }
    rescaling_ = false;
    if (changed) repaint(false);
}

// Repaints even when no value fit changed, because the point range itself has moved.
void Chart::onPointViewportChanged() {
    rescaleValueViewports();
    repaint(false);
}

void Chart::onDataChanged() {
    if (pointViewport_->isAutoScaling()) {
        if (const ChartPane* p = firstShownPane()) resetPointAutoScale(*p);
    }
    // Runs whether or not the point range was reset: new values in the visible rows can need
    // another fit while the range stays the same.
    rescaleValueViewports();
    repaint(false);
}

// A coordinate that is not in chart units is a pixel offset from the inset corner of the graph
// area: (10, 5) in an area starting at (0, 100) lands on (18, 107). The result may lie outside the
// pane, and neither viewport is checked for a range here.
QPointF Chart::screenPosition(const ChartPane& pane, const ValueViewport& viewport, const ChartCoord& c) const {
    ensureLayout();
    const QRectF& a = pane.graphArea;
    if (!c.isChart()) return a.topLeft() + kPositionInset + QPointF(c.x, c.y);
    return {a.left() + pointViewport_->positionOf(c.x, a.width()), a.top() + viewport.positionOf(c.y, a.height())};
}

std::optional<ChartCoord> Chart::chartCoordAt(const ChartPane& pane, const ValueViewport& viewport, QPointF p) const {
    ensureLayout();
    const QRectF& a = pane.graphArea;
    // The right and bottom edges are excluded, matching inside().
    if (!pane.layoutReady || p.x() < a.left() || p.x() >= a.right() || p.y() < a.top() || p.y() >= a.bottom())
        return std::nullopt;
    if (!pointViewport_->isValid() || !viewport.isValid()) return std::nullopt;
    return ChartCoord::chart(pointViewport_->pointAt(p.x() - a.left(), a.width()),
                             viewport.valueAt(p.y() - a.top(), a.height()));
}

// Skips the bounds and range checks of chartCoordAt, so the caller has to see to them.
double Chart::pointAtX(const ChartPane& pane, double x) const {
    ensureLayout();
    return pointViewport_->pointAt(x - pane.graphArea.left(), pane.graphArea.width());
}

// Half-open, unlike QRectF::contains, so a point on the edge shared by two panes belongs to the
// lower one alone.
static bool inside(const QRectF& r, QPointF p) {
    return p.x() >= r.left() && p.x() < r.right() && p.y() >= r.top() && p.y() < r.bottom();
}

ChartPane* Chart::paneAt(QPointF p) const {
    ensureLayout();
    for (const auto& pane : panes_)
        if (pane->shown() && pane->layoutReady && inside(pane->graphArea, p)) return pane.get();
    return nullptr;
}

std::optional<Chart::AxisHit> Chart::valueAxisAt(QPointF p) const {
    ensureLayout();
    for (const auto& pane : panes_) {
        if (!pane->shown()) continue;
        // The areas were filled in the order of valueAxes, so the index found here is also the
        // index of the axis.
        for (size_t i = 0; i < pane->valueAxisAreas.size(); ++i)
            if (inside(pane->valueAxisAreas[i], p)) return AxisHit{pane.get(), static_cast<int>(i)};
    }
    return std::nullopt;
}

ChartPane* Chart::pointAxisAt(QPointF p) const {
    ensureLayout();
    // Does not ask for layoutReady, so the axis still answers when it has taken the pane's whole
    // height.
    for (const auto& pane : panes_)
        if (pane->shown() && pane->pointAxis && inside(pane->pointAxisArea, p)) return pane.get();
    return nullptr;
}

std::optional<int> Chart::splitterAt(QPointF p) const {
    ensureLayout();
    constexpr double kGrab = 4;
    // Remembers the last shown pane, so hidden ones in between are passed over: with pane 1
    // hidden, the edge between panes 0 and 2 returns 0. The top edge of the first shown pane is no
    // splitter.
    int above = -1;
    for (int i = 0; i < static_cast<int>(panes_.size()); ++i) {
        const auto& pane = panes_[static_cast<size_t>(i)];
        if (!pane->shown()) continue;
        if (above >= 0 && std::abs(p.y() - pane->rect.top()) <= kGrab && p.x() >= 0 && p.x() < size_.width())
            return above;
        above = i;
    }
    return std::nullopt;
}

// Alignment 0 centres the block on the anchor, and 1 or -1 shifts it by half its size. For anchor
// (100, 50) and size 40 by 20, (0, 1) gives left 80 and top 50, and (1, 0) gives left 100 and top
// 40.
QRectF Chart::blockAt(QPointF anchor, QSizeF size, QPointF alignment) {
    const double w = size.width(), h = size.height();
    const double left = anchor.x() - w / 2 + w / 2 * alignment.x();
    const double top = anchor.y() - h / 2 + h / 2 * alignment.y();
    return {left, top, w, h};
}

QSizeF Chart::labelSize(const QString& text, const ChartLabelStyle& style) {
    const QSizeF t = charttext::measure(text, style.text);
    return {t.width() + style.padding.left() + style.padding.right(),
            t.height() + style.padding.top() + style.padding.bottom()};
}

// The marker's own style replaces the theme's as a whole; fields are not merged. The fallback is
// static so that the returned reference stays valid.
const ChartLabelStyle& Chart::labelStyleOf(const OverlayMarker& marker) const {
    if (marker.theme.label) return *marker.theme.label;
    static const ChartLabelStyle none;
    return theme_.marker.label ? *theme_.marker.label : none;
}

QRectF Chart::labelRect(const ChartPane& pane, const ChartGraph& graph, const OverlayMarker& marker) const {
    const ValueViewport* vv = pane.valueViewport(graph.viewportId);
    // An empty rectangle contains no point, so such a label cannot be hit.
    if (!vv || marker.coords.empty()) return {};
    const ChartLabelStyle& style = labelStyleOf(marker);
    QPointF anchor = screenPosition(pane, *vv, marker.coords.front());
    if (style.offset) anchor += *style.offset;
    return blockAt(anchor, labelSize(marker.text, style), marker.alignment);
}

namespace {

double segmentDistance(QPointF p, QPointF a, QPointF b) {
    const QPointF d = b - a;
    const double len2 = d.x() * d.x() + d.y() * d.y();
    // Projects p onto the line as a fraction of the segment. A segment of zero length takes 0,
    // which turns the result into the distance to a.
    double t = len2 > 0 ? ((p.x() - a.x()) * d.x() + (p.y() - a.y()) * d.y()) / len2 : 0;
    // Clamping makes points beyond an end measure to that end: from (0, 0) to (10, 0), the point
    // (13, 4) has t 1.3, cut to 1, and distance 5.
    t = std::clamp(t, 0.0, 1.0);
    const QPointF q = a + d * t - p;
    return std::hypot(q.x(), q.y());
}

}  // namespace

std::optional<Chart::MarkerHit> Chart::markerAt(QPointF p) const {
    ensureLayout();
    constexpr double kSlop = 5;
    // Panes, graphs and markers are walked from the back of their lists, so where several overlap
    // the last one wins.
    for (auto pit = panes_.rbegin(); pit != panes_.rend(); ++pit) {
        ChartPane& pane = **pit;
        if (!pane.shown() || !pane.layoutReady || !inside(pane.graphArea, p)) continue;
        const QRectF& a = pane.graphArea;
        for (auto git = pane.graphs.rbegin(); git != pane.graphs.rend(); ++git) {
            ChartGraph& g = **git;
            if (!g.visible) continue;
            const ValueViewport* vv = pane.valueViewport(g.viewportId);
            // Positions need both ranges, so without them no marker answers, even one placed by
            // pixel offset.
            if (!vv || !vv->isValid() || !pointViewport_->isValid()) continue;
            for (auto mit = g.markers.rbegin(); mit != g.markers.rend(); ++mit) {
                const OverlayMarker& m = **mit;
                // Skipping an ignoring marker lets the one beneath it answer.
                if (m.pointer == MarkerPointer::Ignore || m.coords.empty()) continue;
                bool hit = false;
                switch (m.kind) {
                case MarkerKind::Line: {
                    const QPointF c = screenPosition(pane, *vv, m.coords[0]);
                    const bool horiz = m.rays.left || m.rays.right;
                    const bool vert = m.rays.top || m.rays.bottom;
                    // Both directions are tested, so a cross can be grabbed by either arm. A side
                    // without a ray ends at the anchor: with just the right ray from x 100, hits
                    // start at 95.
                    if (horiz) {
                        const double x0 = m.rays.left ? a.left() : c.x(), x1 = m.rays.right ? a.right() : c.x();
                        hit |= std::abs(p.y() - c.y()) <= kSlop && p.x() >= x0 - kSlop && p.x() <= x1 + kSlop;
                    }
                    if (vert) {
                        const double y0 = m.rays.top ? a.top() : c.y(), y1 = m.rays.bottom ? a.bottom() : c.y();
                        hit |= std::abs(p.x() - c.x()) <= kSlop && p.y() >= y0 - kSlop && p.y() <= y1 + kSlop;
                    }
                    // Without rays the anchor point is all that is left to hit.
                    if (!horiz && !vert) hit = std::hypot(p.x() - c.x(), p.y() - c.y()) <= kSlop;
                    break;
                }
                case MarkerKind::Label:
                    hit = labelRect(pane, g, m).contains(p);
                    break;
                case MarkerKind::Polyline:
                    // Writing i + 1 < size avoids the unsigned wrap that size - 1 would give on an
                    // empty list.
                    for (size_t i = 0; i + 1 < m.coords.size() && !hit; ++i)
                        hit = segmentDistance(p, screenPosition(pane, *vv, m.coords[i]),
                                              screenPosition(pane, *vv, m.coords[i + 1])) <= kSlop;
                    // The loop never runs for a single point, so it is tested as a segment of zero
                    // length.
                    if (m.coords.size() == 1)
                        hit = segmentDistance(p, screenPosition(pane, *vv, m.coords[0]),
                                              screenPosition(pane, *vv, m.coords[0])) <= kSlop;
                    break;
                case MarkerKind::Retracement: {
                    if (m.coords.size() < 2) break;
                    const QPointF s = screenPosition(pane, *vv, m.coords[0]);
                    const QPointF e = screenPosition(pane, *vv, m.coords[1]);
                    // Level lines reach from the leftmost anchor to the right edge of the graph
                    // area, not just to the second anchor.
                    const double x0 = std::min(s.x(), e.x()), x1 = a.right();
                    for (double lv : m.levels) {
                        // With the start at y 200 and the end at y 100, level 0 lies at 100, 0.5
                        // at 150 and 1 at 200; levels above 1 go past the start.
                        const double y = e.y() + (s.y() - e.y()) * lv;
                        if (std::abs(p.y() - y) <= kSlop && p.x() >= x0 - kSlop && p.x() <= x1) hit = true;
                    }
                    // The line joining the two anchors can be hit too, in addition to the levels.
                    hit |= segmentDistance(p, s, e) <= kSlop;
                    break;
                }
                case MarkerKind::Dot: {
                    const QPointF c = screenPosition(pane, *vv, m.coords[0]);
                    // The reach is a fixed 9 pixels, whatever the marker's size, which is in value
                    // units.
                    hit = std::hypot(p.x() - c.x(), p.y() - c.y()) <= kSlop + 4;
                    break;
                }
                }
                // The marker is returned as a shared pointer and outlives its removal from the
                // graph; pane and graph are borrowed.
                if (hit) return MarkerHit{&pane, &g, *mit};
            }
        }
    }
    return std::nullopt;
}

void Chart::setCrosshairPosition(std::optional<QPointF> p) {
    // An unmoved pointer, or one that is still away, causes no overlay repaint.
    if (p == crosshairPos_) return;
    crosshairPos_ = p;
    repaintOverlay();
}

}  // namespace vt
