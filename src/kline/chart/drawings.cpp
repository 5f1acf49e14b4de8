#include "kline/chart/drawings.h"

#include "design/button.h"
#include "design/icons.h"
#include "design/theme.h"
#include "kline/chart/chart_controller.h"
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

int refSeqOf(const QString& id) {
    const int at = id.indexOf(QLatin1String("ref-"));
    if (at < 0) return -1;
    bool ok = false;
    const int n = id.mid(at + 4).toInt(&ok);
    return ok ? n : -1;
}

// The row tables of the data source, read in one place.
namespace {
int rowCountOf(const RevealDataSource& s) { return static_cast<int>(s.spans().size()); }
int lastRawOfRow(const RevealDataSource& s, int row) { return s.spans()[static_cast<size_t>(row)].last; }
int rowOfRaw(const RevealDataSource& s, int raw) {
    const std::vector<int>& table = s.rawToRow();
    if (table.empty()) return 0;
    return table[static_cast<size_t>(std::clamp(raw, 0, static_cast<int>(table.size()) - 1))];
}
}  // namespace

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

QString hintText(VtDrawTool tool, int count) {
    if (count == 0) return vtLabel(tool) + QStringLiteral("：") + drawToolHint(tool);
    return QStringLiteral("还差 %1 下").arg(drawToolPoints(tool) - count);
}

}  // namespace vtdraw

namespace {

bool isRef(const OverlayMarker& m) { return m.id.startsWith(QLatin1String("ref-")); }
bool isPreview(const OverlayMarker& m) { return m.id.startsWith(QLatin1String("draw-preview-")); }

ChartGraph* drawGraph(const VtChartController& c) {
    if (!c.chart || c.chart->panes().empty()) return nullptr;
    return c.chart->panes().front()->graph(QStringLiteral("draw"));
}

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
        if (ChartGraph* g = p->graph(QStringLiteral("candle"))) return {p.get(), p->valueViewport(g->viewportId)};
    }
    return {};
}

std::optional<ChartCoord> priceCoordAt(const Chart& chart, QPointF position) {
    const PricePane pp = pricePane(chart);
    if (!pp.pane || !pp.viewport) return std::nullopt;
    return chart.chartCoordAt(*pp.pane, *pp.viewport, position);
}

QString takeId(VtChartController& c) { return QStringLiteral("ref-%1").arg(c.refSeq++); }

void addDrawing(VtChartController& c, ChartGraph& g, std::shared_ptr<OverlayMarker> marker) {
    marker->dragHandler = std::make_shared<VtDragHandler>(c, c.chart);
    c.drawingAnchors[marker->id] = vtdraw::anchorsOf(c.source(), *marker);
    g.markers.push_back(std::move(marker));
}

void afterDraw(VtChartController& c, Chart& chart) {
    chart.repaint(false);
    c.bump.bump();
}

void clearPreview(Chart& chart, ChartGraph* g) {
    if (g && g->removeMarkersIf(isPreview) > 0) chart.repaint(false);
}

void drawPreview(VtChartController& c, Chart& chart, const VtPalette& t, std::optional<QPointF> position) {
    ChartGraph* g = drawGraph(c);
    if (!g || c.drawPoints.empty()) return;
    g->removeMarkersIf(isPreview);
    auto dot = OverlayMarker::dot(QStringLiteral("draw-preview-dot"), c.drawPoints.front(), 4, refLineTheme(t));
    dot->pointer = MarkerPointer::Ignore;
    g->markers.push_back(dot);
    if (position) {
        if (const auto at = priceCoordAt(chart, *position)) {
            auto line = OverlayMarker::polyline(QStringLiteral("draw-preview-line"), {c.drawPoints.front(), *at},
                                                refLineTheme(t));
            line->pointer = MarkerPointer::Ignore;
            g->markers.push_back(line);
        }
    }
    chart.repaint(false);
}

}  // namespace

// ---- controller operations ---------------------------------------------------------

void VtChartController::beginDraw(VtDrawTool tool) {
    if (drawTool == tool) {
        cancelDraw();
        return;
    }
    drawTool = tool;
    drawPoints.clear();
    bump.bump();
}

void VtChartController::cancelDraw() {
    if (!drawTool && drawPoints.empty()) return;
    drawTool.reset();
    drawPoints.clear();
    if (chart) clearPreview(*chart, drawGraph(*this));
    bump.bump();
}

bool VtChartController::feedDrawPoint(QPointF position) {
    if (!drawTool || !chart || !theme) return false;
    if (!pricePane(*chart).pane) return false;
    const auto at = priceCoordAt(*chart, position);
    if (!at) return false;
    drawPoints.push_back(*at);
    const VtDrawTool tool = *drawTool;
    if (static_cast<int>(drawPoints.size()) < drawToolPoints(tool)) {
        drawPreview(*this, *chart, *theme, std::nullopt);
        bump.bump();
        return false;
    }
    ChartGraph* g = drawGraph(*this);
    clearPreview(*chart, g);
    if (g) {
        const QString id = takeId(*this);
        std::shared_ptr<OverlayMarker> m;
        switch (tool) {
        case VtDrawTool::hLine: m = OverlayMarker::horizontalLine(id, drawPoints[0], refLineTheme(*theme)); break;
        case VtDrawTool::trend:
            m = OverlayMarker::polyline(id, {drawPoints[0], drawPoints[1]}, refLineTheme(*theme));
            break;
        case VtDrawTool::fib:
            m = OverlayMarker::retracement(id, drawPoints[0], drawPoints[1], vtdraw::fibLevels(),
                                           fibTheme(*theme, uiScale));
            break;
        }
        addDrawing(*this, *g, std::move(m));
    }
    drawTool.reset();
    drawPoints.clear();
    afterDraw(*this, *chart);
    return true;
}

void VtChartController::updateDrawPreview(QPointF position) {
    if (!drawTool || drawPoints.empty() || !chart || !theme) return;
    drawPreview(*this, *chart, *theme, position);
}

void VtChartController::addRefLine(double price) {
    ChartGraph* g = drawGraph(*this);
    if (!chart || !theme || !(price > 0) || !g || revealedRows() == 0) return;
    addDrawing(*this, *g,
               OverlayMarker::horizontalLine(takeId(*this), ChartCoord::chart(revealedRows() - 1, price),
                                             refLineTheme(*theme)));
    chart->repaint(false);
    bump.bump();
}

void VtChartController::addTrendLine() {
    ChartGraph* g = drawGraph(*this);
    if (!chart || !theme || !g) return;
    const auto [first, last] = visibleRows(*chart);
    const auto e = source().extentOf(first, last);
    if (!e) return;
    addDrawing(*this, *g,
               OverlayMarker::polyline(takeId(*this),
                                       {ChartCoord::chart(first, e->firstClose), ChartCoord::chart(last, e->lastClose)},
                                       refLineTheme(*theme)));
    afterDraw(*this, *chart);
}

void VtChartController::addFib() {
    ChartGraph* g = drawGraph(*this);
    if (!chart || !theme || !g) return;
    const auto [a, b] = visibleRows(*chart);
    const int from = a + 2;
    const int to = b - 2 < a + 2 ? b : b - 2;
    const auto e = source().extentOf(from, to);
    if (!e || !(e->hi > e->lo)) return;
    const ChartCoord high = ChartCoord::chart(e->hiRow, e->hi), low = ChartCoord::chart(e->loRow, e->lo);
    // A rise is measured from its low, a fall from its high.
    const bool rise = e->hiRow >= e->loRow;
    addDrawing(*this, *g,
               OverlayMarker::retracement(takeId(*this), rise ? low : high, rise ? high : low, vtdraw::fibLevels(),
                                          fibTheme(*theme, uiScale)));
    afterDraw(*this, *chart);
}

void VtChartController::undoRefLine() {
    ChartGraph* g = drawGraph(*this);
    if (!g) return;
    MarkerList refs = refMarkers(*g);
    if (refs.empty()) return;
    const auto newest = std::max_element(refs.begin(), refs.end(), [](const auto& x, const auto& y) {
        return vtdraw::refSeqOf(x->id) < vtdraw::refSeqOf(y->id);
    });
    const OverlayMarker* gone = newest->get();
    drawingAnchors.erase(gone->id);
    g->removeMarkersIf([gone](const OverlayMarker& m) { return &m == gone; });
    chart->repaint(false);
    bump.bump();
}

void VtChartController::clearRefLines() {
    ChartGraph* g = drawGraph(*this);
    if (!g) return;
    for (const auto& m : refMarkers(*g)) drawingAnchors.erase(m->id);
    g->removeMarkersIf(isRef);
    chart->repaint(false);
    bump.bump();
}

int VtChartController::refLineCount() const {
    const ChartGraph* g = drawGraph(*this);
    return g ? static_cast<int>(refMarkers(*g).size()) : 0;
}

void VtChartController::remapDrawings() {
    ChartGraph* g = drawGraph(*this);
    if (!g) return;
    for (const auto& m : refMarkers(*g)) {
        const auto it = drawingAnchors.find(m->id);
        if (it == drawingAnchors.end()) continue;
        const std::vector<int>& anchors = it->second;
        for (size_t i = 0; i < m->coords.size() && i < anchors.size(); ++i) {
            if (m->coords[i].isChart() && anchors[i] >= 0) m->coords[i].x = vtdraw::rowOfRaw(source(), anchors[i]);
        }
    }
}

void VtChartController::restyleDrawings() {
    ChartGraph* g = drawGraph(*this);
    if (!g || !theme) return;
    for (const auto& m : g->markers) {
        if (!isRef(*m) && !isPreview(*m)) continue;
        m->theme = m->kind == MarkerKind::Retracement ? fibTheme(*theme, uiScale) : refLineTheme(*theme);
    }
    chart->repaint(false);
}

// ---- drag handler ---------------------------------------------------------------------

VtDragHandler::VtDragHandler(VtChartController& controller, std::weak_ptr<Chart> chart)
    : controller_(controller), chart_(std::move(chart)) {}

bool VtDragHandler::alive() const {
    // The controller disposes its chart before it goes, so a live chart vouches for it.
    const auto c = chart_.lock();
    return c && !c->disposed() && controller_.chart == c;
}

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
        const double dPoint = pointAt(p.x()) - pointAt(start_.x());
        const double dValue = valueAt(p.y()) - valueAt(start_.y());
        for (size_t i = 0; i < coords.size() && i < startCoords_.size(); ++i)
            coords[i] = ChartCoord::chart(startCoords_[i].x() + dPoint, startCoords_[i].y() + dValue);
    } else if (*handle_ < coords.size()) {
        coords[*handle_] = ChartCoord::chart(pointAt(p.x()), valueAt(p.y()));
    }
    controller_.chart->repaint(false);
}

void VtDragHandler::end() {
    if (marker_ && alive()) {
        // A drawing removed while it was dragged keeps no anchors.
        const auto it = controller_.drawingAnchors.find(marker_->id);
        if (it != controller_.drawingAnchors.end()) it->second = vtdraw::anchorsOf(controller_.source(), *marker_);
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
    setMouseTracking(true);
    setCursor(Qt::CrossCursor);
    hint_->onCancel = [this] { controller_.cancelDraw(); };
    if (parent) {
        parent->installEventFilter(this);
        setGeometry(parent->rect());
    }
    std::weak_ptr<bool> alive = alive_;
    listener_ = controller_.dataChanges().addListener([this, alive] {
        if (auto a = alive.lock(); a && *a) sync();
    });
    sync();
}

VtDrawLayer::~VtDrawLayer() {
    *alive_ = false;
    controller_.dataChanges().removeListener(listener_);
}

void VtDrawLayer::sync() {
    const bool drawing = controller_.drawTool.has_value();
    if (drawing) {
        hint_->setState(*controller_.drawTool, static_cast<int>(controller_.drawPoints.size()));
        if (parentWidget()) setGeometry(parentWidget()->rect());
        raise();
    } else {
        pressAt_.reset();
    }
    setVisible(drawing);
}

bool VtDrawLayer::eventFilter(QObject* watched, QEvent* e) {
    if (watched == parentWidget() && e->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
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

void VtDrawLayer::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton || !pressAt_) return;
    pressAt_.reset();
    controller_.feedDrawPoint(e->position());
}

}  // namespace vt
