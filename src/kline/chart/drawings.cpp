/*
 * Places, previews, drags and removes the user's drawings on the price chart, and provides the
 * mouse layer for placing them. VtDrawLayer passes clicks to the controller, where feedDrawPoint()
 * collects points until the tool has enough, then builds a marker and hands it to addDrawing().
 * drawingAnchors_ ties each drawing to raw bars, so that remapDrawings() can find its rows again
 * after they are regrouped; a finished drag renews these anchors. The layer and its hint bar take
 * the tool and the point count from the controller whenever dataChanges() signals.
 */
#include "kline/chart/drawings.h"

#include "design/button.h"
#include "design/icons.h"
#include "design/theme.h"
#include "kline/chart/chart_controller.h"
#include "kline/chart/chart_ids.h"
#include "kline/chart/reveal_source.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace vt {
namespace vtdraw {

const std::vector<double>& fibLevels() {
    static const std::vector<double> levels{0, 0.236, 0.382, 0.5, 0.618, 1};
    return levels;
}

// Gives the number behind the prefix, or -1 if the prefix is missing or no whole number follows
// it. undoRefLine() finds the newest drawing by this number.
int refSeqOf(const QString& id) {
    const int at = id.indexOf(vtid::kDrawingPrefix);
    if (at < 0) return -1;
    bool ok = false;
    const int n = id.mid(at + vtid::kDrawingPrefix.size()).toInt(&ok);
    return ok ? n : -1;
}

// The row tables of the data source, read in one place.
namespace {
int rowCountOf(const RevealDataSource& s) { return static_cast<int>(s.spans().size()); }
int lastRawOfRow(const RevealDataSource& s, int row) { return s.spans()[static_cast<size_t>(row)].last; }
// An index outside the table is moved to its nearer end, so an anchor past the end of the data
// still gets a row. An empty table gives row 0.
int rowOfRaw(const RevealDataSource& s, int raw) {
    const std::vector<int>& table = s.rawToRow();
    if (table.empty()) return 0;
    return table[static_cast<size_t>(std::clamp(raw, 0, static_cast<int>(table.size()) - 1))];
}
}  // namespace

// Gives one entry per coordinate, so the indices match marker.coords; -1 marks a coordinate that
// is not a chart coordinate. The x is rounded to the nearest row and clamped, then replaced by
// that row's last raw bar: with five raw bars a row, x = 3.6 becomes row 4 and anchor 24.
std::vector<int> anchorsOf(const RevealDataSource& s, const OverlayMarker& marker) {
    std::vector<int> out;
    out.reserve(marker.coords.size());
    const int rows = rowCountOf(s);
    for (const ChartCoord& c : marker.coords) {
        if (!c.isChart()) {
            out.push_back(-1);
        } else if (rows == 0) {
            out.push_back(0);
        } else {
            const long row = std::clamp(std::lround(c.x), 0L, static_cast<long>(rows - 1));
            out.push_back(lastRawOfRow(s, static_cast<int>(row)));
        }
    }
    return out;
}

// Before the first point the text names the tool and how to use it. After that it counts the
// points left: two needed and one placed gives 1.
QString hintText(VtDrawTool tool, int count) {
    if (count == 0) return vtLabel(tool) + QStringLiteral("：") + drawToolHint(tool);
    return QStringLiteral("还差 %1 下").arg(drawToolPoints(tool) - count);
}

}  // namespace vtdraw

namespace {

bool isRef(const OverlayMarker& m) { return m.id.startsWith(vtid::kDrawingPrefix); }
bool isPreview(const OverlayMarker& m) { return m.id.startsWith(vtid::kPreviewPrefix); }

MarkerList refMarkers(const ChartGraph& g) {
    MarkerList out;
    for (const auto& m : g.markers)
        if (isRef(*m)) out.push_back(m);
    return out;
}

struct PricePane {
    ChartPane* pane = nullptr;
    ValueViewport* viewport = nullptr;
};

// The first pane that holds the candles, with the candles' value viewport.
PricePane pricePane(const Chart& chart) {
    for (const auto& p : chart.panes()) {
        if (ChartGraph* g = p->graph(vtid::kCandle)) return {p.get(), p->valueViewport(g->viewportId)};
    }
    return {};
}

// Measures against the candles' pane and value scale, whichever pane the position lies over. Gives
// nothing if no pane holds the candles.
std::optional<ChartCoord> priceCoordAt(const Chart& chart, QPointF position) {
    const PricePane pp = pricePane(chart);
    if (!pp.pane || !pp.viewport) return std::nullopt;
    return chart.chartCoordAt(*pp.pane, *pp.viewport, position);
}

void clearPreview(Chart& chart, ChartGraph* g) {
    if (g && g->removeMarkersIf(isPreview) > 0) chart.repaint(false);
}

// The first point placed, and a line from it to the pointer.
void drawPreview(ChartGraph* g, const std::vector<ChartCoord>& points, Chart& chart, const VtPalette& t,
                 std::optional<QPointF> position) {
    if (!g || points.empty()) return;
    // The old preview goes first, so repeated pointer moves replace the dot and line instead of
    // piling them up.
    g->removeMarkersIf(isPreview);
    auto dot = OverlayMarker::dot(vtid::kPreviewDot, points.front(), 4, refLineTheme(t));
    dot->pointer = MarkerPointer::Ignore;
    g->markers.push_back(dot);
    if (position) {
        if (const auto at = priceCoordAt(chart, *position)) {
            auto line = OverlayMarker::polyline(vtid::kPreviewLine, {points.front(), *at}, refLineTheme(t));
            line->pointer = MarkerPointer::Ignore;
            g->markers.push_back(line);
        }
    }
    chart.repaint(false);
}

}  // namespace

// ---- controller operations ---------------------------------------------------------

ChartGraph* VtChartController::drawGraph() const {
    if (!chart_ || chart_->panes().empty()) return nullptr;
    return chart_->panes().front()->graph(vtid::kDraw);
}

// The number grows with each drawing, which is what lets undoRefLine() take the highest as the
// newest.
QString VtChartController::takeDrawingId() { return vtid::drawing(refSeq_++); }

// The marker must already have its final id and coords: the id is the key of its anchors, and the
// anchors are worked out from the coords. Both are read before the marker is moved into the graph.
void VtChartController::addDrawing(ChartGraph& g, std::shared_ptr<OverlayMarker> marker) {
    marker->dragHandler = std::make_shared<VtDragHandler>(*this, chart_);
    drawingAnchors_[marker->id] = vtdraw::anchorsOf(source(), *marker);
    g.markers.push_back(std::move(marker));
}

void VtChartController::afterDraw() {
    chart_->repaint(false);
    bump_.bump();
}

void VtChartController::beginDraw(VtDrawTool tool) {
    // Choosing the active tool again switches drawing off.
    if (drawTool_ == tool) {
        cancelDraw();
        return;
    }
    drawTool_ = tool;
    drawPoints_.clear();
    bump_.bump();
}

void VtChartController::cancelDraw() {
    // With nothing to cancel, listeners are not signalled.
    if (!drawTool_ && drawPoints_.empty()) return;
    drawTool_.reset();
    drawPoints_.clear();
    if (chart_) clearPreview(*chart_, drawGraph());
    bump_.bump();
}

// Returns true when the drawing is finished, and false when the point was merely stored or could
// not be placed. A failed call leaves the points collected so far as they are.
bool VtChartController::feedDrawPoint(QPointF position) {
    if (!drawTool_ || !chart_ || !theme_) return false;
    if (!pricePane(*chart_).pane) return false;
    const auto at = priceCoordAt(*chart_, position);
    if (!at) return false;
    drawPoints_.push_back(*at);
    const VtDrawTool tool = *drawTool_;
    if (static_cast<int>(drawPoints_.size()) < drawToolPoints(tool)) {
        drawPreview(drawGraph(), drawPoints_, *chart_, *theme_, std::nullopt);
        bump_.bump();
        return false;
    }
    ChartGraph* g = drawGraph();
    clearPreview(*chart_, g);
    if (g) {
        const QString id = takeDrawingId();
        std::shared_ptr<OverlayMarker> m;
        switch (tool) {
        case VtDrawTool::hLine: m = OverlayMarker::horizontalLine(id, drawPoints_[0], refLineTheme(*theme_)); break;
        // The second point is read here and for fib, so drawToolPoints() must ask for at least two
        // with these tools.
        case VtDrawTool::trend:
            m = OverlayMarker::polyline(id, {drawPoints_[0], drawPoints_[1]}, refLineTheme(*theme_));
            break;
        case VtDrawTool::fib:
            m = OverlayMarker::retracement(id, drawPoints_[0], drawPoints_[1], vtdraw::fibLevels(),
                                           fibTheme(*theme_, uiScale_));
            break;
        }
        addDrawing(*g, std::move(m));
    }
    // The tool and points are reset before afterDraw() signals, so listeners already find drawing
    // ended.
    drawTool_.reset();
    drawPoints_.clear();
    afterDraw();
    return true;
}

void VtChartController::updateDrawPreview(QPointF position) {
    if (!drawTool_ || drawPoints_.empty() || !chart_ || !theme_) return;
    drawPreview(drawGraph(), drawPoints_, *chart_, *theme_, position);
}

void VtChartController::addRefLine(double price) {
    ChartGraph* g = drawGraph();
    // Written as !(price > 0) so that NaN is refused along with zero and negatives. The row check
    // keeps revealedRows() - 1 from becoming -1 below.
    if (!chart_ || !theme_ || !(price > 0) || !g || revealedRows() == 0) return;
    addDrawing(*g, OverlayMarker::horizontalLine(takeDrawingId(), ChartCoord::chart(revealedRows() - 1, price),
                                                 refLineTheme(*theme_)));
    chart_->repaint(false);
    bump_.bump();
}

void VtChartController::addTrendLine() {
    ChartGraph* g = drawGraph();
    if (!chart_ || !theme_ || !g) return;
    const auto [first, last] = visibleRows(*chart_);
    const auto e = source().extentOf(first, last);
    if (!e) return;
    // Joins the first and last visible closes, so the line is fixed by the view at the time of the
    // call.
    addDrawing(*g, OverlayMarker::polyline(takeDrawingId(),
                                           {ChartCoord::chart(first, e->firstClose), ChartCoord::chart(last, e->lastClose)},
                                           refLineTheme(*theme_)));
    afterDraw();
}

void VtChartController::addFib() {
    ChartGraph* g = drawGraph();
    if (!chart_ || !theme_ || !g) return;
    const auto [a, b] = visibleRows(*chart_);
    // Two rows are trimmed from each side of the view: 100 to 160 becomes 102 to 158. In a narrow
    // view the right side keeps its rows: for 10 to 13, 11 would lie before 12, so `to` stays 13.
    const int from = a + 2;
    const int to = b - 2 < a + 2 ? b : b - 2;
    const auto e = source().extentOf(from, to);
    // A retracement needs a real price span; the test refuses a flat stretch and NaN.
    if (!e || !(e->hi > e->lo)) return;
    const ChartCoord high = ChartCoord::chart(e->hiRow, e->hi), low = ChartCoord::chart(e->loRow, e->lo);
    // A rise is measured from its low, a fall from its high.
    const bool rise = e->hiRow >= e->loRow;
    addDrawing(*g, OverlayMarker::retracement(takeDrawingId(), rise ? low : high, rise ? high : low,
                                              vtdraw::fibLevels(), fibTheme(*theme_, uiScale_)));
    afterDraw();
}

void VtChartController::undoRefLine() {
    ChartGraph* g = drawGraph();
    if (!g) return;
    MarkerList refs = refMarkers(*g);
    if (refs.empty()) return;
    const auto newest = std::max_element(refs.begin(), refs.end(), [](const auto& x, const auto& y) {
        return vtdraw::refSeqOf(x->id) < vtdraw::refSeqOf(y->id);
    });
    // `refs` shares ownership of the markers, so `gone` stays valid while the graph drops its own
    // entry. Comparing addresses removes exactly this marker.
    const OverlayMarker* gone = newest->get();
    drawingAnchors_.erase(gone->id);
    g->removeMarkersIf([gone](const OverlayMarker& m) { return &m == gone; });
    chart_->repaint(false);
    bump_.bump();
}

void VtChartController::clearRefLines() {
    ChartGraph* g = drawGraph();
    if (!g) return;
    // The anchors go first, because their keys are read from the markers that the next step
    // removes. Preview markers are kept.
    for (const auto& m : refMarkers(*g)) drawingAnchors_.erase(m->id);
    g->removeMarkersIf(isRef);
    chart_->repaint(false);
    bump_.bump();
}

int VtChartController::refLineCount() const {
    const ChartGraph* g = drawGraph();
    return g ? static_cast<int>(refMarkers(*g).size()) : 0;
}

// Sets each x from its raw-bar anchor and leaves the price alone. An anchor of 24 made on row 4 at
// five bars a row lands on row 2 at ten bars a row. It has to run after the source's row table has
// changed, and it does not repaint.
void VtChartController::remapDrawings() {
    ChartGraph* g = drawGraph();
    if (!g) return;
    for (const auto& m : refMarkers(*g)) {
        const auto it = drawingAnchors_.find(m->id);
        if (it == drawingAnchors_.end()) continue;
        const std::vector<int>& anchors = it->second;
        for (size_t i = 0; i < m->coords.size() && i < anchors.size(); ++i) {
            if (m->coords[i].isChart() && anchors[i] >= 0) m->coords[i].x = vtdraw::rowOfRaw(source(), anchors[i]);
        }
    }
}

void VtChartController::restyleDrawings() {
    ChartGraph* g = drawGraph();
    if (!g || !theme_) return;
    for (const auto& m : g->markers) {
        if (!isRef(*m) && !isPreview(*m)) continue;
        // Retracements carry labels, so their theme also depends on the UI scale.
        m->theme = m->kind == MarkerKind::Retracement ? fibTheme(*theme_, uiScale_) : refLineTheme(*theme_);
    }
    chart_->repaint(false);
}

// ---- drag handler ---------------------------------------------------------------------

VtDragHandler::VtDragHandler(VtChartController& controller, std::weak_ptr<Chart> chart)
    : controller_(controller), chart_(std::move(chart)) {}

// The order of the tests matters: controller_ is a plain reference and may be touched only once
// the chart is known to exist and not to be disposed.
bool VtDragHandler::alive() const {
    // The controller disposes its chart before it goes, so a live chart vouches for it.
    const auto c = chart_.lock();
    return c && !c->disposed() && controller_.chart() == c;
}

// Records the start of a drag and decides what it moves: the first point within kHandleRadius of
// the pointer, or the whole drawing if none is that near. A marker without chart coordinates
// refuses the drag.
std::optional<DragSession> VtDragHandler::tryScale(const QRectF& area, OverlayMarker& marker,
                                                   PointViewport& pointViewport, QPointF position,
                                                   ValueViewport& valueViewport) {
    if (!alive()) return std::nullopt;
    std::vector<QPointF> coords;
    for (const ChartCoord& c : marker.coords)
        if (c.isChart()) coords.emplace_back(c.x, c.y);
    if (coords.empty()) return std::nullopt;
    marker_ = &marker;
    pointViewport_ = &pointViewport;
    valueViewport_ = &valueViewport;
    area_ = area;
    start_ = position;
    startCoords_ = std::move(coords);
    handle_.reset();
    for (size_t i = 0; i < startCoords_.size(); ++i) {
        const QPointF at(area.left() + pointViewport.positionOf(startCoords_[i].x(), area.width()),
                         area.top() + valueViewport.positionOf(startCoords_[i].y(), area.height()));
        if (std::hypot(at.x() - position.x(), at.y() - position.y()) <= kHandleRadius) {
            handle_ = i;
            break;
        }
    }
    // Both callbacks hold `self`, so the handler lives at least as long as the drag session.
    std::shared_ptr<VtDragHandler> self = shared_from_this();
    return DragSession{[self](const DragUpdate& u) { self->update(u.position); }, [self] { self->end(); }};
}

void VtDragHandler::update(QPointF p) {
    if (!marker_ || !pointViewport_ || !valueViewport_ || !alive()) return;
    const double w = area_.width(), h = area_.height();
    auto pointAt = [&](double x) { return pointViewport_->pointAt(x - area_.left(), w); };
    auto valueAt = [&](double y) { return valueViewport_->valueAt(y - area_.top(), h); };
    std::vector<ChartCoord>& coords = marker_->coords;
    if (!handle_) {
        // The shift is measured from the start of the drag, not from the last move, so no rounding
        // adds up. At 10 px a row, 35 px to the right add 3.5 rows; nothing snaps to whole rows
        // here.
        const double dPoint = pointAt(p.x()) - pointAt(start_.x());
        const double dValue = valueAt(p.y()) - valueAt(start_.y());
        for (size_t i = 0; i < coords.size() && i < startCoords_.size(); ++i)
            coords[i] = ChartCoord::chart(startCoords_[i].x() + dPoint, startCoords_[i].y() + dValue);
    } else if (*handle_ < coords.size()) {
        coords[*handle_] = ChartCoord::chart(pointAt(p.x()), valueAt(p.y()));
    }
    controller_.chart()->repaint(false);
}

// Renews the anchors from the dragged position; without this the next remapDrawings() would put
// the drawing back on its old rows.
void VtDragHandler::end() {
    if (marker_ && alive()) {
        // A drawing removed while it was dragged keeps no anchors.
        const auto it = controller_.drawingAnchors_.find(marker_->id);
        if (it != controller_.drawingAnchors_.end()) it->second = vtdraw::anchorsOf(controller_.source(), *marker_);
    }
    marker_ = nullptr;
    handle_.reset();
}

// ---- hint bar --------------------------------------------------------------------------

namespace {
constexpr char32_t kTouchGlyph = 0xE913;  // touch_app
constexpr double kPadX = 12, kPadY = 6, kIcon = 14, kGap = 4;

VtTextStyle hintStyle() { return VtTextStyle(12, 400, VtColor::accent); }
}  // namespace

VtDrawHint::VtDrawHint(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("draw-hint"));
    auto* cancel = new VtButton(QStringLiteral("取消"), VtButtonKind::text, this);
    cancel->setObjectName(QStringLiteral("draw-hint-cancel"));
    cancel->setStyleFn([](const QWidget* w) {
        VtButtonStyle s;
        s.foreground = vtAll(vtPalette(w).textMuted);
        s.padding = QMarginsF(8, 2, 8, 2);
        s.minHeight = 0;
        return s;
    });
    // onCancel is looked up at the click, so it may be set after construction, as VtDrawLayer
    // does.
    connect(cancel, &QAbstractButton::clicked, this, [this] {
        if (onCancel) onCancel();
    });
    cancel_ = cancel;
    vtOnThemeChange(this, [this] {
        updateGeometry();
        update();
    });
}

void VtDrawHint::setState(VtDrawTool tool, int count) {
    const QString next = vtdraw::hintText(tool, count);
    if (next == text_) return;
    text_ = next;
    update();
}

QString VtDrawHint::text() const { return text_; }

// The tallest of icon, text and button decides the height: 14, 17 and 24 px give 24 + 12 = 36. The
// layer stretches the bar to its own width, so 240 is a nominal value.
QSize VtDrawHint::sizeHint() const {
    const QFontMetricsF fm(hintStyle().font(vtTextScale(this)));
    const double h = std::max({kIcon, fm.height(), static_cast<double>(cancel_->sizeHint().height())}) + 2 * kPadY;
    return QSize(240, static_cast<int>(std::ceil(h)));
}

void VtDrawHint::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    const QSize b = cancel_->sizeHint();
    cancel_->setGeometry(width() - static_cast<int>(kPadX) - b.width(), (height() - b.height()) / 2, b.width(),
                         b.height());
}

void VtDrawHint::paintEvent(QPaintEvent*) {
    const VtPalette& pal = vtPalette(this);
    QPainter p(this);
    p.fillRect(rect(), vtWithAlpha(pal.bg, 0.86));
    const double mid = height() / 2.0;
    vtPaintIcon(p, QRectF(kPadX, mid - kIcon / 2, kIcon, kIcon), kTouchGlyph, pal.accent, kIcon);
    const VtTextStyle style = hintStyle();
    const QFont font = style.font(vtTextScale(this));
    const double left = kPadX + kIcon + kGap;
    // The text gets the room between icon and button and is elided to fit it. A bar too narrow for
    // any text stops here with just its background and icon.
    const double right = cancel_->geometry().left() - kGap;
    if (right <= left) return;
    p.setFont(font);
    p.setPen(style.resolve(pal));
    const QFontMetricsF fm(font);
    const QString shown = fm.elidedText(text_, Qt::ElideRight, right - left);
    p.drawText(QRectF(left, 0, right - left, height()), Qt::AlignLeft | Qt::AlignVCenter, shown);
}

// ---- drawing layer --------------------------------------------------------------------

VtDrawLayer::VtDrawLayer(VtChartController& controller, QWidget* parent)
    : QWidget(parent), controller_(controller), hint_(new VtDrawHint(this)) {
    setObjectName(QStringLiteral("draw-layer"));
    // Without tracking, moves would arrive only with a button held, and the preview line follows
    // moves made with none.
    setMouseTracking(true);
    setCursor(Qt::CrossCursor);
    hint_->onCancel = [this] { controller_.cancelDraw(); };
    if (parent) {
        // The layer is not in a layout, so it watches its parent's resize events to keep covering
        // it.
        parent->installEventFilter(this);
        setGeometry(parent->rect());
    }
    listener_ = controller_.dataChanges().listen([this] { sync(); });
    sync();
}

VtDrawLayer::~VtDrawLayer() = default;

// Brings the layer in line with the controller: visible and above its siblings while a tool is
// active, hidden otherwise. Dropping pressAt_ keeps a press made before a cancel from placing a
// point later.
void VtDrawLayer::sync() {
    const bool drawing = controller_.drawTool().has_value();
    if (drawing) {
        hint_->setState(*controller_.drawTool(), static_cast<int>(controller_.drawPoints().size()));
        if (parentWidget()) setGeometry(parentWidget()->rect());
        raise();
    } else {
        pressAt_.reset();
    }
    setVisible(drawing);
}

bool VtDrawLayer::eventFilter(QObject* watched, QEvent* e) {
    if (watched == parentWidget() && e->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
    // The resize is observed but not consumed, so the parent still handles it.
    return QWidget::eventFilter(watched, e);
}

void VtDrawLayer::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    const int h = hint_->sizeHint().height();
    hint_->setGeometry(0, height() - h, width(), h);
}

void VtDrawLayer::mouseMoveEvent(QMouseEvent* e) {
    if (e->buttons() == Qt::NoButton) controller_.updateDrawPreview(e->position());
}

void VtDrawLayer::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) pressAt_ = e->position();
}

// A point is placed on release, at the release position, and only if the left press also began on
// this layer. The layer fills its parent from the origin, so its positions are the parent's too.
// The press is forgotten first because feeding the point may end the drawing.
void VtDrawLayer::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton || !pressAt_) return;
    pressAt_.reset();
    controller_.feedDrawPoint(e->position());
}

}  // namespace vt
